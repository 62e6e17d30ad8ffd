// Requests by full file path, the archive build and the remote-source
// record of the resource manager.

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "engine/core/VxFile.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/sResource.h"

// Turns a file name from disk into a resource request, and walks the resource folder to request an
// archive for each description file found there. A request by file is split into a relative path,
// an extension and a folder kind; extension and kind choose the class, and getResource does the
// rest. The archive build keeps its own stack of folders instead of recursing, and scanFolder
// feeds both that stack and the list of names to request. The remote-source record at the end only
// holds bounded texts with their lengths.
VX_DTI_DEFINE_NAMED(sResource::RemoteInfo, "sResource::RemoteInfo", VxObject, 0);

namespace {

bool resourceFileIsSeparator(char c) { return c == '\\' || c == '/'; }

// The text after `folder` and one separator when `path` begins with the
// folder (letter case and the kind of separator do not matter); else null.
const char* afterFolder(const char* path, const char* folder) {
    const size_t length = std::strlen(folder);
    // Without this an unset folder would match every path that starts with a separator.
    if (length == 0) return nullptr;
    for (size_t i = 0; i < length; ++i) {
        const char a = path[i];
        const char b = folder[i];
        if (a == '\0') return nullptr;
        if (resourceFileIsSeparator(a) && resourceFileIsSeparator(b)) continue;
        const char la = (a >= 'A' && a <= 'Z') ? static_cast<char>(a + 32) : a;
        const char lb = (b >= 'A' && b <= 'Z') ? static_cast<char>(b + 32) : b;
        if (la != lb) return nullptr;
    }
    // The folder must end at a separator in the path: with folder "C:\res", "c:/RES/a.tex" gives
    // "a.tex", but "C:\res2\a.tex" gives null.
    if (!resourceFileIsSeparator(path[length])) return nullptr;
    return path + length + 1;
}

// The file name: the text after the last separator.
const char* fileNameOf(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p) {
        if (resourceFileIsSeparator(*p)) name = p + 1;
    }
    return name;
}

}  // namespace

// ---- Requests by file ----

bool sResource::splitFilePath(const char* filePath, FileSplit* out) {
    if (!out) return false;
    out->mFilePath = filePath;
    out->mPath[0] = '\0';
    out->mExtension = out->mPath;
    out->mKind = FOLDER_RESOURCE;
    if (!filePath) return false;

    const char* relative = afterFolder(filePath, mResourcePath.getText());
    // Declared outside the branch because relative may point into it until the text is copied to
    // mPath.
    char copied[kFilePathSize];
    if (relative) {
        out->mKind = FOLDER_RESOURCE;
    } else if ((relative = afterFolder(filePath, mNativePath.getText()))) {
        out->mKind = FOLDER_NATIVE;
    } else {
        // From elsewhere: copied into the temp folder first.
        const char* name = fileNameOf(filePath);
        // A path that ends in a separator has no file name to copy.
        if (!*name) return false;
        char folder[kFilePathSize];
        char target[kFilePathSize];
        int n = std::snprintf(folder, sizeof(folder), "%s\\temp", mResourcePath.getText());
        if (n < 0 || static_cast<u32>(n) >= sizeof(folder)) return false;
        n = std::snprintf(target, sizeof(target), "%s\\%s", folder, name);
        if (n < 0 || static_cast<u32>(n) >= sizeof(target)) return false;
        VxFile::createFolders(target);
        if (!VxFile::copyFile(filePath, target)) return false;
        // The copy lies under the resource folder, so from here it is named like any other
        // resource, relative to that folder.
        n = std::snprintf(copied, sizeof(copied), "temp\\%s", name);
        if (n < 0 || static_cast<u32>(n) >= sizeof(copied)) return false;
        relative = copied;
        out->mKind = FOLDER_TEMP;
    }

    const size_t length = std::strlen(relative);
    if (length >= sizeof(out->mPath)) return false;
    // Resource paths separate their folders with backslashes.
    for (size_t i = 0; i <= length; ++i) out->mPath[i] = relative[i] == '/' ? '\\' : relative[i];
    // The first dot counts, so "chr\pl.arc.xml" splits into "chr\pl" and "arc.xml".
    char* dot = std::strchr(out->mPath, '.');
    if (!dot) {
        out->mPath[0] = '\0';
        return false;
    }
    *dot = '\0';
    // Points into this same struct, so a copied FileSplit would still refer to the original's
    // text.
    out->mExtension = dot + 1;
    return true;
}

cResource* sResource::getResourceByFilePath(const char* filePath, const VxDTI* base, u32 flags) {
    FileSplit split;
    if (!splitFilePath(filePath, &split)) return nullptr;
    // Temp files are looked up among the non-native classes, like those of the resource folder.
    const VxDTI* dti =
        findClassByExtension(split.mExtension, split.mKind == FOLDER_NATIVE, base ? base : &cResource::DTI);
    return dti ? getResource(dti, split.mPath, flags) : nullptr;
}

// ---- The archive build ----

void sResource::buildArchives() { buildArchives(VxDTI::findByName("rArchive")); }

void sResource::buildArchives(const VxDTI* archiveClass) {
    mBuildComplete = false;
    VxString* stack = new VxString[kFolderStackSize];
    VxString* names = new VxString[kArchiveNameCount];
    u32 stackCount = 0;
    stack[stackCount++] = "";  // the resource folder itself
    while (stackCount > 0) {
        // Taken as a copy, since the first push in scanFolder reuses this slot.
        const VxString folder = stack[--stackCount];
        stack[stackCount].release();
        // The names are requested and cleared folder by folder, so the limit of 1024 applies to
        // one folder, not to the whole walk.
        u32 nameCount = 0;
        scanFolder(folder.getText(), stack, &stackCount, names, &nameCount);
        for (u32 i = 0; i < nameCount; ++i) {
            if (archiveClass) {
                // A null result is passed over, so one failed archive does not end the walk.
                if (cResource* archive = getResource(archiveClass, names[i].getText(), REQ_LOAD_NOW))
                    archive->release();
            }
            names[i].release();
        }
    }
    delete[] names;
    delete[] stack;
    mBuildComplete = true;
}

// The folder is empty or starts with a backslash: "" searches "C:\res\*" and "\chr" searches
// "C:\res\chr\*".
void sResource::scanFolder(const char* folder, VxString* stack, u32* stackCount, VxString* names, u32* nameCount) {
    char pattern[kFilePathSize];
    const int n = std::snprintf(pattern, sizeof(pattern), "%s%s\\*", mResourcePath.getText(), folder);
    if (n < 0 || static_cast<u32>(n) >= sizeof(pattern)) return;
    VxFile::FileInfo info;
    for (bool more = info.findNext(pattern); more; more = info.findNext()) {
        const char* name = info.mName.getText();
        // Skips "." and "..", which would lead the walk round in circles, and other names that
        // begin with a dot.
        if (name[0] == '.' || name[0] == '\0') continue;
        if (info.mAttr & VxFile::FileInfo::ATTR_FOLDER) {
            if (*stackCount < kFolderStackSize) stack[(*stackCount)++].format("%s\\%s", folder, name);
            continue;
        }
        const char* dot = std::strchr(name, '.');
        if (!dot || strcasecmp(dot + 1, "arc.xml") != 0 || *nameCount >= kArchiveNameCount) continue;
        // "pl00.arc.xml" in "\chr" becomes "\chr\pl00"; normalising the path later drops the
        // leading backslash.
        names[(*nameCount)++].format("%s\\%.*s", folder, static_cast<int>(dot - name), name);
    }
}

// ---- The remote-source record ----

namespace {

// Returns the length stored, not that of the source: 70 characters give 63 and a terminator in the
// last byte. Null gives an empty text.
u32 copyText(char* out, const char* text) {
    u32 n = 0;
    if (text) {
        for (; n < sResource::RemoteInfo::kTextSize - 1 && text[n]; ++n) out[n] = text[n];
    }
    out[n] = '\0';
    return n;
}

}  // namespace

sResource::RemoteInfo::RemoteInfo() : mFileName{}, mPCName{}, mFolderName{} {
    mFileNameLength = copyText(mFileName, "remote.xml");
}

void sResource::RemoteInfo::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_BOOL>(this, "mEnable", &mEnable, VxProperty::ATTR_READONLY | VxProperty::ATTR_NOSAVE);
    // The texts go through their setters so that the size limit holds and the stored length
    // follows each change.
    list->addAccessor<VX_TYPE_CSTRING, &RemoteInfo::getPCName, &RemoteInfo::setPCName>(this, "mPCName");
    list->addAccessor<VX_TYPE_CSTRING, &RemoteInfo::getFolderName, &RemoteInfo::setFolderName>(this, "mFolderName");
}

void sResource::RemoteInfo::setPCName(const char* text) { mPCNameLength = copyText(mPCName, text); }

void sResource::RemoteInfo::setFolderName(const char* text) { mFolderNameLength = copyText(mFolderName, text); }
