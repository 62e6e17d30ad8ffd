/*
 * Looks up one setting at a time: the environment variable first, then the key in platform.ini,
 * then the caller's default. The integer and boolean readers build on the text lookup and pass it
 * an empty default, so empty text tells them that neither source gave a value. The folder is
 * shared state behind one mutex; values are not cached, so a lookup that gets past the environment
 * reads the file again.
 */
#include "platform/ini/PlatformSettings.h"

#include "platform/fs/Path.h"
#include "platform/ini/Profile.h"

#include <errno.h>
#include <stdlib.h>

#include <mutex>

namespace platform::ini {

namespace {

// Function-local, so that settings set by static initialisers of other files
// find them constructed.
std::mutex& settingsMutex() {
    static std::mutex mutex;
    return mutex;
}

std::string& settingsFolder() {
    static std::string folder;
    return folder;
}

char upper(char c) {
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
    return '_';
}

}  // namespace

void setPlatformSettingsFolder(const char* folder) {
    std::lock_guard<std::mutex> lock(settingsMutex());
    std::string& stored = settingsFolder();
    stored = platform::fs::toSlashes(folder);
    while (stored.size() > 1 && stored.back() == '/') stored.pop_back();
}

// Returns a copy built under the lock, so a later change of the folder cannot touch a path already
// handed out.
std::string platformSettingsPath() {
    std::lock_guard<std::mutex> lock(settingsMutex());
    const std::string& folder = settingsFolder();
    if (folder.empty()) return "platform.ini";
    // The root folder keeps its only slash when it is stored, so adding another would give
    // "//platform.ini".
    return folder == "/" ? "/platform.ini" : folder + "/platform.ini";
}

std::string platformSettingVariable(const char* section, const char* key) {
    std::string name = "QEL_";
    for (const char* s = section ? section : ""; *s; ++s) name += upper(*s);
    name += '_';
    for (const char* k = key ? key : ""; *k; ++k) name += upper(*k);
    return name;
}

std::string platformSetting(const char* section, const char* key, const char* def) {
    const char* env = getenv(platformSettingVariable(section, key).c_str());
    if (env && *env) return env;
    char value[1024];
    // A count of 0 means missing or empty, and both fall through to the default. Values are cut to
    // 1023 characters.
    if (readString(platformSettingsPath().c_str(), section, key, "", value, sizeof value) > 0) return value;
    return def ? def : "";
}

int32_t platformSettingInt(const char* section, const char* key, int32_t def) {
    const std::string text = platformSetting(section, key, "");
    if (text.empty()) return def;
    char* end = nullptr;
    errno = 0;
    const long value = strtol(text.c_str(), &end, 10);
    // "/dev/ttyS4" has no leading digits, so end stays at the start and the default is returned.
    // The INT32 comparisons matter where long has 64 bits: 3000000000 parses without ERANGE but
    // does not fit.
    if (end == text.c_str() || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return def;
    return static_cast<int32_t>(value);
}

bool platformSettingBool(const char* section, const char* key, bool def) {
    const std::string text = platformSetting(section, key, "");
    if (text.empty()) return def;
    using platform::fs::equalsNoCase;
    if (equalsNoCase(text.c_str(), "on") || equalsNoCase(text.c_str(), "true")) return true;
    if (equalsNoCase(text.c_str(), "off") || equalsNoCase(text.c_str(), "false")) return false;
    // Text without leading digits parses as 0 and so gives false, not def.
    return strtol(text.c_str(), nullptr, 10) != 0;
}

}  // namespace platform::ini
