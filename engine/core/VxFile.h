#pragma once
// The engine's file object and the file layer's free operations.
//
// Paths are written the engine's way ("%s\\%s.%s"); the platform layer maps
// them onto the system's (separators, letter case). Every path handed to the
// system, except copyFile's, first passes the path check: after an optional
// leading pair of backslashes, a path with two separators in a row (any mix
// of '\' and '/') is refused, and so is a path of 260 characters or more.
//
// A file opens in one of six modes. Mode 18 reads in whole 2048-byte
// sectors at an emulated position and can leave the middle of a read to the
// platform's helper threads (readAsync, then wait). Failing to open a file
// through open(), and a failed read or write outside mode 18, end the
// program with "Failed open file. %s %d"; tryOpen() reports a missing file
// instead. Short or failed reads in mode 18 come back as short counts.

#include "engine/core/VxObject.h"
#include "engine/core/VxString.h"
#include "platform/fs/File.h"
#include "platform/fs/Folder.h"

// The parts of a path that makeAbsolutePath fills.
struct VxFilePath {
    char mFullPath[260];
    char mFolder[256];  // everything before the last backslash
    char mDrive[3];  // the text before the first colon (2 characters), "\\\\" for a network path
    char mFileName[256];  // after the last backslash
    char mBaseName[256];  // the file name up to its first '.'
    char mExtension[256];  // the text after that '.'
};

// Makes a path absolute and normalises it (Linux absolute paths, drive
// paths and network paths stay where they are; any other is put behind the
// base folder, or the process's current folder while no base folder is set).
// Returns out->mFullPath, the empty text when the result would not fit.
const char* makeAbsolutePath(VxFilePath* out, const char* path);

class VxFile : public VxObject {
    VX_DTI_DECLARE(VxFile)

public:
    class FileInfo;

    enum Mode : s32 {
        MODE_CLOSED = 16,
        MODE_READ = 17,  // read an existing file, shared read
        MODE_READ_SECTOR = 18,  // the same, sector-aligned with an emulated position
        MODE_WRITE_CREATE = 19,  // write, always created anew
        MODE_WRITE_OPEN = 20,  // write, opened or created
        MODE_READ_WRITE_CREATE = 21,  // read and write, always created anew
        MODE_READ_WRITE_OPEN = 22,  // read and write, opened or created
    };
    enum Origin : s32 { ORIGIN_BEGIN = 1, ORIGIN_CURRENT = 2, ORIGIN_END = 3 };

    static constexpr u32 kSectorSize = 2048;
    static constexpr u32 kPathLength = 260;

    VxFile();
    // Opens at once when a path is given.
    VxFile(const char* path, s32 mode);
    ~VxFile() override;
    VxFile(const VxFile&) = delete;
    VxFile& operator=(const VxFile&) = delete;

    // Closes first, then opens; a file that cannot be opened ends the
    // program through the fatal-error handler.
    virtual bool open(const char* path, s32 mode, u32 unused = 0);
    // Waits for a pending read, releases the file and the sector buffer.
    virtual void close();
    // The bytes read: in mode 18 at most the bytes left before the size,
    // fewer when the system delivers fewer (the last error tells why).
    virtual u32 read(void* buffer, u32 count);
    // Mode 18: reads the partial first and last sectors now and leaves the
    // whole sectors between them to complete later; returns the count at
    // once. Other modes: read().
    virtual u32 readAsync(void* buffer, u32 count);
    // Mode 18: waits until a pending read has completed. False when it came
    // up short or failed (the last error tells why); true otherwise.
    virtual bool wait();
    virtual bool isReadPending() const;
    virtual u32 write(const void* buffer, u32 count);
    // Origin 1: to the distance (clamped to the size in mode 18); origin 2:
    // forward by the distance, clamped to the size; origin 3: the size less
    // the distance, 0 when the distance is not smaller. Returns the new
    // position; other origins return 0 and do not move.
    virtual u32 seek(u32 distance, s32 origin);
    virtual u32 tell();
    virtual u32 getSize();
    // Sets the end of the file at length; the position stays.
    virtual bool setLength(u32 length);
    virtual bool isReadable() const { return isReadableMode(mMode); }
    virtual bool isWritable() const { return isWritableMode(mMode); }
    virtual bool isAsync() const { return isAsyncMode(mMode); }
    virtual bool isReadableMode(s32 mode) const;
    virtual bool isWritableMode(s32 mode) const;
    virtual bool isAsyncMode(s32 mode) const { return mode == MODE_READ_SECTOR; }

    // open() without the fatal ending: false, with the last error set, when
    // the file cannot be opened (2 for a missing file).
    bool tryOpen(const char* path, s32 mode);

    s32 getMode() const { return mMode; }
    const char* getPath() const { return mPath; }
    u32 getLastError() const { return mLastError; }

    // --- The file layer. Each records its last system error value. ---
    static u32 getLastSystemError();
    // The path check: copies the path into out (kPathLength bytes); false,
    // with out empty, when the path is refused.
    static bool checkPath(char* out, const char* path);
    // True for a path that stays inside the folder it is relative to: not
    // empty, not absolute (no leading separator, no colon), no ".." part.
    static bool isContainedPath(const char* path);

    static bool exists(const char* path);
    // Copies, replacing an existing target.
    static bool copyFile(const char* from, const char* to);
    // Moves or renames; fails when the target exists.
    static bool moveFile(const char* from, const char* to);
    static bool deleteFile(const char* path);
    // Deletes the folder and everything below it except entries whose
    // names begin with '.' (and so the folders that hold them). True when
    // the folder did not exist or was processed; false when it vanished
    // meanwhile. Symbolic links are removed, never followed.
    static bool deleteFolder(const char* path);
    // One folder; false when the path exists or creation fails.
    static bool createFolder(const char* path);
    // Every missing folder along the folder part of a path.
    static void createFolders(const char* path);
    // Sets the process's current folder and remembers the text as the base
    // folder of makeAbsolutePath. False (nothing changed) when the folder
    // cannot be entered or the text is 260 characters or longer.
    static bool setCurrentFolder(const char* path);
    // The remembered base folder; empty until setCurrentFolder.
    static const char* getCurrentFolder();
    // The user's local application-data folder; false when unknown or too
    // long for out (size bytes).
    static bool getLocalAppDataFolder(char* out, u32 size);

private:
    bool openFile(const char* path, s32 mode, bool fatal);
    u32 readSectorMode(void* buffer, u32 count, bool async);
    // Reads the sector at offset into the sector buffer; the bytes it got.
    u32 readSector(u32 offset);
    [[noreturn]] void fail();

    platform::fs::File mFile;
    s32 mMode = MODE_CLOSED;
    u32 mSize = 0;  // mode 18
    u32 mPosition = 0;  // mode 18
    char mPath[kPathLength] = {};
    platform::fs::AsyncRead mAsync;  // mode 18: the read whose middle completes later
    u32 mPendingCount = 0;  // bytes that read was asked for; 0: none to collect
    u8* mpSectorBuffer = nullptr;  // mode 18: kSectorSize bytes of TEMPORARY memory
    u32 mLastError = 0;
};

// One entry of a folder enumeration.
class VxFile::FileInfo : public VxObject {
    VX_DTI_DECLARE(FileInfo)

public:
    static constexpr u32 ATTR_FOLDER = 0x01;
    static constexpr u32 ATTR_ARCHIVE = 0x02;
    static constexpr u32 ATTR_HIDDEN = 0x04;
    static constexpr u32 ATTR_NORMAL = 0x08;
    static constexpr u32 ATTR_READONLY = 0x10;
    static constexpr u32 ATTR_SYSTEM = 0x20;

    FileInfo() = default;
    ~FileInfo() override = default;

    // All read-only: mName, mSize, mAttr, "Type", mCreation, mLastAccess,
    // mLastWrite.
    void registerProperties(VxPropertyList* list) override;

    // With a pattern ("folder\\*.ext"): starts a new enumeration; without,
    // continues the last one. False when there is no (further) entry.
    bool findNext(const char* pattern = nullptr);
    // "Folder" for a folder; otherwise the text after the first '.' of the
    // name, empty when the name has none or begins with it.
    const char* getType() const;

    u64 mSize = 0;
    VxString mName;
    u32 mAttr = 0;
    s64 mCreation = 0;  // seconds since 1970
    s64 mLastAccess = 0;
    s64 mLastWrite = 0;
    u32 mLastError = 0;

private:
    platform::fs::FolderScan mSearch;
};
