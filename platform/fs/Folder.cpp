/*
 * Carries out file and folder operations with Linux system calls, on paths that resolvePath has
 * mapped to the names on disk. Work on something that exists uses the fully resolved path, while
 * creating and renaming go through creationPath, which resolves the folder part and keeps the last
 * name as the caller spelled it. Both describe and FolderScan::open build their records with fill.
 * A scan reads, filters and sorts the whole folder in open, so next only walks a list held in
 * memory.
 */
#include "platform/fs/Folder.h"

#include "platform/fs/FileIo.h"
#include "platform/fs/Path.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace platform::fs {

namespace {

// Splits a slash path at its last separator: folder ("" for none) and name.
void splitLast(const std::string& path, std::string& folder, std::string& name) {
    // The folder keeps its separator: "data/a.arc" gives "data/" and "a.arc", and "/x" gives "/"
    // and "x", so a file in the root is not mistaken for one without a folder. A path ending in a
    // slash gives an empty name.
    const size_t cut = path.find_last_of('/');
    if (cut == std::string::npos) {
        folder.clear();
        name = path;
    } else {
        folder = path.substr(0, cut + 1);
        name = path.substr(cut + 1);
    }
}

int64_t birthTime(const char* path, const struct stat& st) {
#ifdef STATX_BTIME
    struct statx sx;
    // A successful call is not enough: the mask tells whether the file system supplied a birth
    // time. Without the bit the status-change time from st is used, as it is when statx fails, for
    // example on a link whose target is missing.
    if (statx(AT_FDCWD, path, 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)) return sx.stx_btime.tv_sec;
#else
    (void)path;
#endif
    return st.st_ctim.tv_sec;
}

void fill(FolderEntry& entry, const std::string& name, const char* nativePath, const struct stat& st) {
    entry.name = name;
    entry.folder = S_ISDIR(st.st_mode);
    entry.regular = S_ISREG(st.st_mode);
    // Sizes are reported for plain files only; the st_size of a folder or a link is not a content
    // length.
    entry.size = entry.regular ? static_cast<uint64_t>(st.st_size) : 0;
    // By this test "." and ".." count as hidden too.
    entry.hidden = !name.empty() && name[0] == '.';
    // Looks at the mode bits, not at the caller's rights: 0444 is read-only, 0644 is not.
    entry.readOnly = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    entry.creation = birthTime(nativePath, st);
    entry.lastAccess = st.st_atim.tv_sec;
    entry.lastWrite = st.st_mtim.tv_sec;
}

// An inode number is unique only within its device, so both have to agree.
bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The target of a create or rename: the folder part resolved, the name as given.
std::string creationPath(const char* path) {
    std::string folder, name;
    splitLast(toSlashes(path), folder, name);
    if (folder.empty()) return name;
    // With "Resource" on disk, "resource/New.bin" becomes "Resource/New.bin". Resolving the whole
    // path instead would swap the last name for an existing spelling, and a rename that changes
    // only letter case would do nothing.
    std::string resolved = resolvePath(folder.c_str());
    if (!resolved.empty() && resolved.back() != '/') resolved += '/';
    return resolved + name;
}

bool copyContents(int in, int out) {
    char buffer[1 << 16];
    for (;;) {
        // A 100000-byte file takes three rounds: 65536 bytes, then 34464, then 0, which ends the
        // loop. A short piece is written like a full one.
        const int64_t got = readFull(in, buffer, sizeof buffer);
        if (got < 0) return false;
        if (got == 0) return true;
        if (!writeFull(out, buffer, static_cast<size_t>(got))) return false;
    }
}

}  // namespace

bool exists(const char* path) {
    struct stat st;
    if (!path || !*path) {
        errno = ENOENT;
        return false;
    }
    // stat follows links, so a link whose target is gone does not count as existing here, although
    // isLink still reports it.
    return stat(resolvePath(path).c_str(), &st) == 0;
}

bool isFolder(const char* path) {
    struct stat st;
    if (!path || !*path) {
        errno = ENOENT;
        return false;
    }
    return stat(resolvePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isLink(const char* path) {
    struct stat st;
    if (!path || !*path) {
        errno = ENOENT;
        return false;
    }
    // A trailing slash makes lstat follow the link and describe the folder behind it, so slashes
    // are trimmed first. The length test keeps "/" itself.
    std::string native = resolvePath(path);
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    return lstat(native.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool copyFile(const char* from, const char* to) {
    if (!from || !to || !*from || !*to) {
        errno = ENOENT;
        return false;
    }
    const std::string source = resolvePath(from);
    std::string target = resolvePath(to);
    struct stat targetStat;
    // An existing target keeps its spelling on disk, so copying to "DST.BIN" replaces "dst.bin".
    // If nothing can be reached there, the new file gets the caller's spelling.
    if (stat(target.c_str(), &targetStat) != 0) target = creationPath(to);

    const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st;
    // Opening a folder for reading succeeds on Linux, so the kind is checked on the open
    // descriptor. Anything but a plain file is refused with EISDIR.
    const int statError = fstat(in, &st) == 0 ? (S_ISREG(st.st_mode) ? 0 : EISDIR) : errno;
    if (statError != 0) {
        const int e = statError;
        close(in);
        errno = e;
        return false;
    }
    // The new file starts with mode 0600 and gets the source's bits only once its contents are
    // complete.
    const bool ok = replaceFileAtomically(target, 0600, Replace::Always, [&](int out) {
        if (!copyContents(in, out)) return false;
        fchmod(out, st.st_mode & 07777);
        // The times are set after the last write, because writing would move the last-write time
        // to now.
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        futimens(out, times);
        return true;
    });
    // close may change errno, so the result of the copy is saved across it.
    const int e = errno;
    close(in);
    errno = e;
    return ok;
}

bool moveFile(const char* from, const char* to) {
    if (!from || !to || !*from || !*to) {
        errno = ENOENT;
        return false;
    }
    const std::string source = resolvePath(from);
    struct stat sourceStat;
    // lstat makes a link count as itself: the link is moved, not what it points at.
    if (lstat(source.c_str(), &sourceStat) != 0) return false;
    const std::string existing = resolvePath(to);
    struct stat targetStat;
    // rename silently replaces an existing target, so the refusal has to come first. The source
    // itself is let through: for "sub.txt" to "SUB.txt" the lookup finds sub.txt again, with the
    // same device and inode.
    if (lstat(existing.c_str(), &targetStat) == 0 && !sameFile(sourceStat, targetStat)) {
        errno = EEXIST;
        return false;
    }
    // A missing target, or the source itself under another letter case.
    return rename(source.c_str(), creationPath(to).c_str()) == 0;
}

bool deleteFile(const char* path) {
    if (!path || !*path) {
        errno = ENOENT;
        return false;
    }
    const std::string native = resolvePath(path);
    struct stat st;
    // A link to a folder is not a folder to lstat, so the link can be deleted here and its target
    // stays.
    if (lstat(native.c_str(), &st) != 0) return false;
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    return unlink(native.c_str()) == 0;
}

bool createFolder(const char* path) {
    if (!path || !*path) {
        errno = ENOENT;
        return false;
    }
    struct stat st;
    // mkdir alone would accept "made" beside "Made", since Linux tells them apart. The lookup
    // without regard to case finds the existing one first.
    if (stat(resolvePath(path).c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return mkdir(creationPath(path).c_str(), 0777) == 0;
}

bool removeFolder(const char* path) {
    if (!path || !*path) {
        errno = ENOENT;
        return false;
    }
    return rmdir(resolvePath(path).c_str()) == 0;
}

std::string currentFolder() {
    std::string out(256, '\0');
    for (;;) {
        // getcwd reports ERANGE when the buffer is too small; the buffer then doubles from 256
        // bytes until the path fits. Any other error ends the loop with an empty result.
        if (getcwd(out.data(), out.size())) {
            out.resize(strlen(out.c_str()));
            return out;
        }
        if (errno != ERANGE) return std::string();
        out.resize(out.size() * 2);
    }
}

bool setCurrentFolder(const char* path) {
    if (!path || !*path) {
        errno = ENOENT;
        return false;
    }
    return chdir(resolvePath(path).c_str()) == 0;
}

std::string localAppDataFolder() {
    const char* xdg = getenv("XDG_DATA_HOME");
    // A relative value is ignored, as it would point somewhere else after each change of the
    // current folder. The same test applies to HOME, with the user database as the last resort.
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = getenv("HOME");
    std::string base;
    if (home && home[0] == '/') {
        base = home;
    } else if (const passwd* pw = getpwuid(getuid())) {
        base = pw->pw_dir ? pw->pw_dir : "";
    }
    if (base.empty()) return std::string();
    if (base.back() == '/') base.pop_back();
    return base + "/.local/share";
}

bool describe(const char* path, FolderEntry& entry) {
    if (!path || !*path) {
        errno = ENOENT;
        return false;
    }
    const std::string native = resolvePath(path);
    struct stat st;
    if (stat(native.c_str(), &st) != 0) return false;
    std::string folder, name;
    // Without the trim, "res/" would split into "res/" and an empty name.
    std::string trimmed = native;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    splitLast(trimmed, folder, name);
    fill(entry, name, native.c_str(), st);
    return true;
}

bool FolderScan::open(const char* pattern) {
    // Drops the previous scan first, so after a failed open the object is closed and holds no old
    // entries.
    close();
    if (!pattern || !*pattern) {
        errno = ENOENT;
        return false;
    }
    std::string folder, mask;
    splitLast(toSlashes(pattern), folder, mask);
    const std::string nativeFolder = folder.empty() ? std::string("./") : resolvePath(folder.c_str());
    DIR* dir = opendir(nativeFolder.c_str());
    if (!dir) return false;
    std::string prefix = nativeFolder;
    if (prefix.back() != '/') prefix += '/';
    while (dirent* e = readdir(dir)) {
        if (!matchPattern(mask.c_str(), e->d_name)) continue;
        const std::string full = prefix + e->d_name;
        struct stat st;
        // stat describes what a link points at. When that target is missing, lstat describes the
        // link itself, so a dangling link is still listed, neither as folder nor as plain file and
        // with size 0.
        if (stat(full.c_str(), &st) != 0 && lstat(full.c_str(), &st) != 0) continue;  // vanished meanwhile
        FolderEntry entry;
        fill(entry, e->d_name, full.c_str(), st);
        mEntries.push_back(std::move(entry));
    }
    closedir(dir);
    if (mEntries.empty()) {
        errno = ENOENT;
        return false;
    }
    std::sort(mEntries.begin(), mEntries.end(), [](const FolderEntry& a, const FolderEntry& b) {
        const int c = strcasecmp(a.name.c_str(), b.name.c_str());
        // Names that differ only in case fall back to byte order, so "README" comes before
        // "readme" whatever order readdir returned them in.
        return c != 0 ? c < 0 : a.name < b.name;
    });
    mNext = 0;
    mOpen = true;
    return true;
}

bool FolderScan::next(FolderEntry& entry) {
    // At the end entry is left untouched and errno is ENOENT; further calls give the same answer
    // until the next open.
    if (!mOpen || mNext >= mEntries.size()) {
        errno = ENOENT;
        return false;
    }
    entry = mEntries[mNext++];
    return true;
}

void FolderScan::close() {
    mEntries.clear();
    mNext = 0;
    mOpen = false;
}

}  // namespace platform::fs
