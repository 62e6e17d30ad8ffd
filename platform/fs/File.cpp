/*
 * Wraps a file descriptor, serves positioned reads on helper threads and looks up the sector size
 * of a volume. File hands its transfers to the loops in FileIo and keeps errno when one fails. An
 * AsyncRead stores its own request and puts its address on the pool's queue; a helper runs it,
 * stores the result and wakes wait. The queue owns nothing, so the request, its buffer and the
 * open file must last until the read is done.
 */
#include "platform/fs/File.h"

#include "platform/fs/FileIo.h"
#include "platform/fs/Path.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <string>
#include <thread>

namespace platform::fs {

namespace {

// Zero means no override. Relaxed order is enough, as no other data depends on this value.
std::atomic<uint32_t> gSectorOverride{0};

}  // namespace

File::~File() { close(); }

bool File::open(const char* path, unsigned access, Creation creation) {
    // Closing comes before the checks, so a refused open also leaves the object without a file.
    close();
    if (!path || !*path || (access & (kRead | kWrite)) == 0) {
        mError = ENOENT;
        return false;
    }
    int flags = O_CLOEXEC;
    if ((access & kRead) && (access & kWrite))
        flags |= O_RDWR;
    else if (access & kWrite)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    if (creation == Creation::CreateAlways)
        flags |= O_CREAT | O_TRUNC;
    else if (creation == Creation::OpenAlways)
        flags |= O_CREAT;

    const std::string native = resolvePath(path);
    int fd;
    do {
        fd = ::open(native.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        mError = errno;
        return false;
    }
    struct stat st;
    // Opening a folder for reading succeeds on Linux, so the kind is checked afterwards, on the
    // descriptor rather than the path, which could name something else by now. The error is saved
    // before the close below can change errno.
    const int statError = fstat(fd, &st) == 0 ? (S_ISDIR(st.st_mode) ? EISDIR : 0) : errno;
    if (statError != 0) {
        ::close(fd);
        mError = statError;
        return false;
    }
    mFd = fd;
    mError = 0;
    return true;
}

bool File::close() {
    if (mFd < 0) return true;
    // Linux releases the descriptor even when close reports an error.
    const int rc = ::close(mFd);
    // Cleared whatever close reported: the number may soon belong to another file, and a second
    // close would hit that one.
    mFd = -1;
    if (rc != 0 && errno != EINTR) {
        mError = errno;
        return false;
    }
    return true;
}

int64_t File::read(void* buffer, size_t n) {
    const int64_t got = readFull(mFd, buffer, n);
    if (got < 0) mError = errno;
    return got;
}

int64_t File::write(const void* buffer, size_t n) {
    // On failure part of the data may already be in the file and the position moved; the -1 does
    // not tell how much.
    if (!writeFull(mFd, buffer, n)) {
        mError = errno;
        return -1;
    }
    return static_cast<int64_t>(n);
}

int64_t File::readAt(void* buffer, size_t n, uint64_t offset) const {
    const int64_t got = readFullAt(mFd, buffer, n, offset);
    if (got < 0) mError = errno;
    return got;
}

int64_t File::seek(int64_t offset, int whence) {
    const off_t pos = lseek(mFd, static_cast<off_t>(offset), whence);
    if (pos < 0) {
        mError = errno;
        return -1;
    }
    return pos;
}

int64_t File::size() const {
    struct stat st;
    if (fstat(mFd, &st) != 0) {
        mError = errno;
        return -1;
    }
    return st.st_size;
}

bool File::truncate(uint64_t length) {
    int rc;
    do {
        rc = ftruncate(mFd, static_cast<off_t>(length));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        mError = errno;
        return false;
    }
    return true;
}

// The helper threads that serve asynchronous reads. Created on first use and
// never destroyed, so reads queued while the process exits cannot meet a
// destroyed queue.
struct AsyncPool {
    static constexpr int kThreads = 2;

    std::mutex mutex;
    std::condition_variable ready;
    std::deque<AsyncRead*> queue;

    static AsyncPool& get() {
        static AsyncPool* pool = [] {
            auto* p = new AsyncPool();
            for (int i = 0; i < kThreads; ++i) std::thread([p] { p->serve(); }).detach();
            return p;
        }();
        return *pool;
    }

    void push(AsyncRead* r) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            queue.push_back(r);
        }
        // Notified after the mutex is released, so the woken thread does not have to wait for it.
        ready.notify_one();
    }

    [[noreturn]] void serve() {
        for (;;) {
            AsyncRead* r;
            {
                std::unique_lock<std::mutex> lock(mutex);
                // The condition also covers reads queued before this thread began to wait, and
                // wake-ups without cause.
                ready.wait(lock, [this] { return !queue.empty(); });
                r = queue.front();
                queue.pop_front();
            }
            // Run outside the lock so that both threads can read at once. r must not be used after
            // this call, since its owner may have destroyed it.
            r->run();
        }
    }
};

// The queue or a helper may still hold this object's address, so it cannot go before the read has
// finished.
AsyncRead::~AsyncRead() { wait(); }

bool AsyncRead::start(const File& file, void* buffer, size_t n, uint64_t offset) {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // A finished read has mPending clear but mUncollected set until wait returns its result.
        // This refusal leaves the stored result and error as they are.
        if (mPending || mUncollected) return false;
        if (!file.isOpen()) {
            mResult = -1;
            mError = EBADF;
            return false;
        }
        // Only the number is copied: if the file were closed before the read ran, the number could
        // by then stand for another file.
        mFd = file.fd();
        mBuffer = buffer;
        mCount = n;
        mOffset = offset;
        mPending = true;
        mUncollected = true;
        mResult = 0;
        mError = 0;
    }
    // Queued once the fields are complete, as a helper may run the read before push returns.
    AsyncPool::get().push(this);
    return true;
}

void AsyncRead::run() {
    // Reads without the mutex, so isPending can answer meanwhile. The fields stay put because
    // start refuses while a read is pending. errno belongs to this thread, so it is taken here for
    // the owner.
    const int64_t got = readFullAt(mFd, mBuffer, mCount, mOffset);
    const int error = got < 0 ? errno : 0;
    std::lock_guard<std::mutex> lock(mMutex);
    mResult = got;
    mError = error;
    mPending = false;
    // Notify under the lock: the owner may destroy the request as soon as
    // it sees mPending clear.
    mDone.notify_all();
}

bool AsyncRead::isPending() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mPending;
}

int64_t AsyncRead::wait() {
    std::unique_lock<std::mutex> lock(mMutex);
    mDone.wait(lock, [this] { return !mPending; });
    mUncollected = false;
    return mResult;
}

int AsyncRead::error() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mError;
}

uint32_t volumeSectorSize(const char* path) {
    const uint32_t forced = gSectorOverride.load(std::memory_order_relaxed);
    if (forced != 0) return forced;
    constexpr uint32_t kDefault = 512;
    struct stat st;
    if (!path || stat(resolvePath(path).c_str(), &st) != 0) return kDefault;
    const unsigned maj = major(st.st_dev);
    const unsigned min = minor(st.st_dev);
    if (maj == 0) return kDefault;  // tmpfs, overlay and other volumes without a device
    char sysPath[96];
    const char* forms[] = {"/sys/dev/block/%u:%u/queue/logical_block_size",
                           "/sys/dev/block/%u:%u/../queue/logical_block_size"};  // a partition
    // A whole disk has its queue folder directly below its own entry. A partition has none there,
    // so the first open fails and the second form finds the disk's through the parent folder.
    for (const char* form : forms) {
        snprintf(sysPath, sizeof sysPath, form, maj, min);
        FILE* f = fopen(sysPath, "re");
        if (!f) continue;
        unsigned value = 0;
        const int got = fscanf(f, "%u", &value);
        fclose(f);
        // Accepts powers of two from 512 up: 4096 & 4095 is 0 and passes, while 520 & 519 is 512
        // and does not.
        if (got == 1 && value >= 512 && (value & (value - 1)) == 0) return value;
    }
    return kDefault;
}

void overrideSectorSize(uint32_t bytes) { gSectorOverride.store(bytes, std::memory_order_relaxed); }

}  // namespace platform::fs
