#pragma once
// One open file, read and written with positioned system calls, plus
// asynchronous reads served by helper threads.
//
// Paths go through resolvePath (Path.h). Errors are the system's errno
// values, kept by the object (error()) after each failing call.

#include <stddef.h>
#include <stdint.h>

#include <condition_variable>
#include <mutex>

namespace platform::fs {

class File {
public:
    // Access bits.
    static constexpr unsigned kRead = 1;
    static constexpr unsigned kWrite = 2;

    enum class Creation : uint8_t {
        OpenExisting,  // fails when the file is missing
        CreateAlways,  // creates, or truncates an existing file
        OpenAlways,  // opens, or creates a missing file
    };

    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens a regular file (a folder is refused with EISDIR). A file that is
    // already open is closed first.
    bool open(const char* path, unsigned access, Creation creation);
    // False when the system reported an error while closing.
    bool close();
    bool isOpen() const { return mFd >= 0; }

    // Reads at the file position until n bytes or the end of the file;
    // the count read, or -1.
    int64_t read(void* buffer, size_t n);
    // Writes all n bytes at the file position; n, or -1.
    int64_t write(const void* buffer, size_t n);
    // Reads at offset without moving the file position, until n bytes or
    // the end of the file; the count read, or -1.
    int64_t readAt(void* buffer, size_t n, uint64_t offset) const;
    // lseek; the new position, or -1.
    int64_t seek(int64_t offset, int whence);
    // Size in bytes, or -1.
    int64_t size() const;
    // Sets the size; the file position stays.
    bool truncate(uint64_t length);

    int error() const { return mError; }
    int fd() const { return mFd; }

private:
    int mFd = -1;
    mutable int mError = 0;
};

// One asynchronous positioned read. start() queues it on the helper threads
// and returns at once; the destination must stay valid, and the file open,
// until wait() has returned. Destroying a pending request waits for it.
class AsyncRead {
public:
    AsyncRead() = default;
    ~AsyncRead();
    AsyncRead(const AsyncRead&) = delete;
    AsyncRead& operator=(const AsyncRead&) = delete;

    // False (nothing queued) when the file is not open, or when the last read
    // has not been collected by wait() yet (still pending, or completed with
    // its result unread): a result is never lost to a newer read.
    bool start(const File& file, void* buffer, size_t n, uint64_t offset);
    bool isPending() const;
    // Blocks until the pending read is done; its count (short at the end of
    // the file), or -1 with error() set. Without a pending read, the result
    // of the last one.
    int64_t wait();
    int error() const;

private:
    friend struct AsyncPool;
    void run();

    mutable std::mutex mMutex;
    std::condition_variable mDone;
    int mFd = -1;
    void* mBuffer = nullptr;
    size_t mCount = 0;
    uint64_t mOffset = 0;
    bool mPending = false;
    bool mUncollected = false;  // started, and wait() has not returned its result yet
    int64_t mResult = 0;
    int mError = 0;
};

// Bytes per sector of the volume that holds path (a file or a folder): the
// block device's logical block size, 512 when the volume has no block device
// or the system does not tell.
uint32_t volumeSectorSize(const char* path);
// Makes volumeSectorSize answer bytes for every path (0 restores the system's
// answer). For tests of the large-sector fallback.
void overrideSectorSize(uint32_t bytes);

}  // namespace platform::fs
