#pragma once
// Folders and whole-file operations. Every path goes through resolvePath
// (Path.h). Each function returns false on failure and leaves the system's
// errno value in errno.

#include <stdint.h>

#include <string>
#include <vector>

namespace platform::fs {

// True when the path names an existing file or folder.
bool exists(const char* path);
bool isFolder(const char* path);
// True when the path itself is a symbolic link (whatever it points at).
bool isLink(const char* path);

// Copies a file, replacing an existing target. The copy is made beside the
// target and renamed over it, so a failed copy leaves the old target whole.
// Permissions and the last-write time come along.
bool copyFile(const char* from, const char* to);
// Moves or renames a file or folder. Fails with EEXIST when the target
// exists (under any letter case).
bool moveFile(const char* from, const char* to);
// Deletes one file (not a folder).
bool deleteFile(const char* path);
// Creates one folder; fails with EEXIST when the path exists.
bool createFolder(const char* path);
// Removes one empty folder.
bool removeFolder(const char* path);

// The process's current folder as the system reports it (empty on failure).
std::string currentFolder();
bool setCurrentFolder(const char* path);
// The user's local application-data folder: $XDG_DATA_HOME, else
// $HOME/.local/share. It may not exist yet.
std::string localAppDataFolder();

struct FolderEntry {
    std::string name;
    uint64_t size = 0;
    bool folder = false;
    bool hidden = false;  // the name begins with a dot
    bool readOnly = false;  // nobody may write it
    bool regular = false;  // a plain file
    // Seconds since 1970 (UTC). Creation is the birth time where the file
    // system keeps one, else the time of the last status change.
    int64_t creation = 0;
    int64_t lastAccess = 0;
    int64_t lastWrite = 0;
};

// The entries of one folder that match a pattern, like "data\\*.arc":
// everything up to the last separator names the folder, the rest is the
// pattern (see matchPattern). The entries come in byte order of their names
// compared without regard to case; "." and ".." are listed as well.
class FolderScan {
public:
    // False when the folder cannot be read (errno set) or nothing matches
    // (ENOENT).
    bool open(const char* pattern);
    // The next entry; false at the end.
    bool next(FolderEntry& entry);
    void close();
    bool isOpen() const { return mOpen; }

private:
    std::vector<FolderEntry> mEntries;
    size_t mNext = 0;
    bool mOpen = false;
};

// Reads the description of one path; false when it does not exist.
bool describe(const char* path, FolderEntry& entry);

}  // namespace platform::fs
