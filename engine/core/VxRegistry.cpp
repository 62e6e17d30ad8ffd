/*
 * Keeps the path of one INI file and turns the text of its keys into bools, numbers and strings.
 * The typed getters share readValue, which tries the file first and the fallback table second;
 * writeInt formats its number and goes through writeString, where the do-not-write list is
 * applied. The constructor and each accepted setPath end in pathChanged, which moves the platform
 * settings folder along with the path.
 */
#include "engine/core/VxRegistry.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/VxFile.h"
#include "platform/fs/Folder.h"
#include "platform/fs/Path.h"
#include "platform/ini/PlatformSettings.h"
#include "platform/ini/Profile.h"

VX_DTI_DEFINE(VxRegistry, VxObject, 0);

namespace {

// Indexed by path kind, so the order must match PATH_CONFIG_XML = 0 and PATH_CONFIG_INI = 1.
const char* const kFileNames[] = {"config.xml", "config.ini"};

// Built before the program entry, pointing at config.ini in the current folder.
VxRegistry sRegistry;

}  // namespace

VxRegistry& VxRegistry::getInstance() { return sRegistry; }

VxRegistry::VxRegistry() {
    const std::string current = platform::fs::currentFolder();
    // The 12 counts the backslash, the ten characters of config.ini and the NUL, so a folder of up
    // to 248 characters fits.
    if (current.empty() || current.size() + 12 > sizeof(mPath)) {
        std::strcpy(mPath, "config.ini");  // the folder is unknown: stay relative to it
    } else {
        std::snprintf(mPath, sizeof(mPath), "%s\\%s", current.c_str(), "config.ini");
    }
    VxFile::createFolders(mPath);
    pathChanged();
}

void VxRegistry::setPath(s32 kind, const char* subFolder, s32 folderChoice) {
    mPathKind = kind;
    if (kind < 0) return;
    char path[kPathLength];
    if (kind == PATH_CONFIG_XML || kind == PATH_CONFIG_INI) {
        std::string base;
        if (folderChoice == FOLDER_LOCAL_APP_DATA) {
            char folder[kPathLength];
            if (VxFile::getLocalAppDataFolder(folder, sizeof(folder))) base = folder;
        } else {
            base = platform::fs::currentFolder();
        }
        if (base.empty()) return;  // never fall back to the root folder
        const int n = subFolder
            ? std::snprintf(path, sizeof(path), "%s\\%s\\%s", base.c_str(), subFolder, kFileNames[kind])
            : std::snprintf(path, sizeof(path), "%s\\%s", base.c_str(), kFileNames[kind]);
        // snprintf returns the full length even when it cuts the text: 259 fits with its NUL, 260
        // is refused before mPath is touched.
        if (n < 0 || n >= static_cast<int>(sizeof(path))) return;
        std::memcpy(mPath, path, static_cast<size_t>(n) + 1);
        VxFile::createFolders(mPath);
    } else if (kind == PATH_EXPLICIT) {
        if (!subFolder || std::strlen(subFolder) >= kPathLength) return;
        std::strcpy(mPath, subFolder);
    } else {
        return;
    }
    pathChanged();
}

void VxRegistry::pathChanged() {
    // platform.ini lives beside the settings file.
    const std::string path = platform::fs::toSlashes(mPath);
    // C:/game/config.ini gives C:/game; a bare config.ini has no slash and gives an empty folder
    // name.
    const size_t cut = path.find_last_of('/');
    platform::ini::setPlatformSettingsFolder(cut == std::string::npos ? "" : path.substr(0, cut).c_str());
}

bool VxRegistry::readValue(const char* section, const char* key, char* out) const {
    if (platform::ini::readString(mPath, section, key, "", out, kValueLength) > 0) return true;
    if (mpFallback && section && key) {
        for (const Fallback* f = mpFallback; f->mSection; ++f) {
            if (f->mKey && std::strcmp(f->mSection, section) == 0 && std::strcmp(f->mKey, key) == 0) {
                const char* value = f->mValue ? f->mValue : "";
                const size_t n = std::min<size_t>(std::strlen(value), kValueLength - 1);
                std::memcpy(out, value, n);
                out[n] = '\0';
                // The first matching entry decides: an empty value there counts as missing, and
                // later entries for the same pair are not tried.
                return n > 0;
            }
        }
    }
    return false;
}

bool VxRegistry::getBool(const char* section, const char* key, bool def) const {
    char value[kValueLength];
    if (!readValue(section, key, value)) return def;
    using platform::fs::equalsNoCase;
    if (equalsNoCase(value, "on") || equalsNoCase(value, "true")) return true;
    if (equalsNoCase(value, "off") || equalsNoCase(value, "false")) return false;
    // Text without leading digits reads 0, so "yes" is false whatever def is.
    return std::strtol(value, nullptr, 10) != 0;
}

s32 VxRegistry::getInt(const char* section, const char* key, s32 def) const {
    char value[kValueLength];
    if (!readValue(section, key, value)) return def;
    // The clamp matters where long has 64 bits: 3000000000 becomes 2147483647 instead of wrapping
    // in the cast.
    const long n = std::strtol(value, nullptr, 10);
    if (n > INT_MAX) return INT_MAX;
    if (n < INT_MIN) return INT_MIN;
    return static_cast<s32>(n);
}

f32 VxRegistry::getFloat(const char* section, const char* key, f32 def) const {
    char value[kValueLength];
    if (!readValue(section, key, value)) return def;
    // def covers only a missing value; text that is no number reads 0.
    return std::strtof(value, nullptr);
}

VxString VxRegistry::getString(const char* section, const char* key, const char* def) const {
    char value[kValueLength];
    if (!readValue(section, key, value)) return VxString(def);
    return VxString(value);
}

bool VxRegistry::writeInt(const char* section, const char* key, s32 value) {
    char text[16];
    std::snprintf(text, sizeof(text), "%d", value);
    return writeString(section, key, text);
}

bool VxRegistry::writeString(const char* section, const char* key, const char* text) {
    // Names are compared with their letter case, and a listed pair returns false before the file
    // is touched.
    if (mpDoNotWrite && section && key) {
        for (const Key* k = mpDoNotWrite; k->mSection; ++k) {
            if (k->mKey && std::strcmp(k->mSection, section) == 0 && std::strcmp(k->mKey, key) == 0) return false;
        }
    }
    return platform::ini::writeString(mPath, section, key, text);
}
