/*
 * Repeats system calls until a whole transfer is done, and builds the replacement of a file from
 * them. The public reads and writes share two loops, where an offset of -1 stands for the file
 * position. A replacement goes through a temporary file in the target's own folder, so that a
 * rename can put it in place, and errno is carried past the cleanup so the caller sees the step
 * that failed.
 */
#include "platform/fs/FileIo.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>

namespace platform::fs {

namespace {

// Linux moves at most this much in one read or write call.
constexpr size_t kMaxTransfer = 0x7FFFF000;
// Tries at a free name for the new file before giving up.
constexpr int kNameTries = 64;

// Keeps temporary names apart between threads of one process; the process id in the name does so
// between processes.
std::atomic<unsigned> gTempCounter{0};

// A request of 0x80000000 bytes goes as 0x7FFFF000 and then 0x1000.
size_t chunkOf(size_t left) { return left < kMaxTransfer ? left : kMaxTransfer; }

// One read (at < 0: at the file position), repeated while interrupted.
ssize_t readOnce(int fd, char* out, size_t n, int64_t at) {
    for (;;) {
        const ssize_t got = at < 0 ? ::read(fd, out, n) : ::pread(fd, out, n, static_cast<off_t>(at));
        if (got >= 0 || errno != EINTR) return got;
    }
}

ssize_t writeOnce(int fd, const char* in, size_t n, int64_t at) {
    for (;;) {
        const ssize_t put = at < 0 ? ::write(fd, in, n) : ::pwrite(fd, in, n, static_cast<off_t>(at));
        if (put >= 0 || errno != EINTR) return put;
    }
}

int64_t readLoop(int fd, void* buffer, size_t n, int64_t at) {
    char* out = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < n) {
        // With a start offset of 100 and 30 bytes in, the next read is at 130. At the file
        // position no sum is needed, as each read moves it.
        const ssize_t got = readOnce(fd, out + done, chunkOf(n - done), at < 0 ? -1 : at + static_cast<int64_t>(done));
        if (got < 0) return -1;
        // Zero means the end of the file, so the caller gets a short count, not an error.
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    return static_cast<int64_t>(done);
}

bool writeLoop(int fd, const void* buffer, size_t n, int64_t at) {
    const char* in = static_cast<const char*>(buffer);
    size_t done = 0;
    while (done < n) {
        const ssize_t put = writeOnce(fd, in + done, chunkOf(n - done), at < 0 ? -1 : at + static_cast<int64_t>(done));
        if (put < 0) return false;
        // A write that takes nothing sets no errno, and trying again could loop forever; the error
        // is set here instead.
        if (put == 0) {
            errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(put);
    }
    return true;
}

bool syncFolder(const std::string& folder) {
    // The folder is empty when the target has no slash, which means the current folder.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = fsync(fd) == 0;
    // Saved because the close below may change errno.
    const int e = errno;
    ::close(fd);
    errno = e;
    return ok;
}

// Creates the new file beside target: its descriptor and name, or -1.
int createBeside(const std::string& folder, const std::string& name, unsigned mode, std::string& temp) {
    for (int i = 0; i < kNameTries; ++i) {
        char suffix[48];
        snprintf(suffix, sizeof suffix, ".%d.%u.tmp", static_cast<int>(getpid()), gTempCounter.fetch_add(1));
        // For folder "/a/", name "b", process 12 and counter 0 this gives "/a/.b.12.0.tmp".
        temp = folder + "." + name + suffix;
        int fd;
        do {
            // O_EXCL refuses a name that exists, so a leftover file or another writer's is not
            // opened.
            fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
        } while (fd < 0 && errno == EINTR);
        // Only a taken name is worth another try. When the tries run out, errno is still EEXIST.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Puts temp at target; with keepExisting a file already at target stays.
// moved tells whether temp's name is gone.
bool putInPlace(const std::string& temp, const std::string& target, bool keepExisting, bool& moved) {
    moved = false;
    if (!keepExisting) return moved = rename(temp.c_str(), target.c_str()) == 0;
    if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return moved = true;
    // An existing target counts as success, but moved stays false so the caller removes the unused
    // file.
    if (errno == EEXIST) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the no-replace rename: a hard link refuses an
    // existing name as well.
    return link(temp.c_str(), target.c_str()) == 0 || errno == EEXIST;
}

}  // namespace

int64_t readFull(int fd, void* buffer, size_t n) { return readLoop(fd, buffer, n, -1); }

int64_t readFullAt(int fd, void* buffer, size_t n, uint64_t offset) {
    return readLoop(fd, buffer, n, static_cast<int64_t>(offset));
}

bool writeFull(int fd, const void* buffer, size_t n) { return writeLoop(fd, buffer, n, -1); }

bool writeFullAt(int fd, const void* buffer, size_t n, uint64_t offset) {
    return writeLoop(fd, buffer, n, static_cast<int64_t>(offset));
}

bool readToEnd(int fd, std::string& out) {
    // Data goes to out piece by piece, so a failed read leaves there what came before it.
    char buffer[1 << 14];
    for (;;) {
        const ssize_t got = readOnce(fd, buffer, sizeof buffer, -1);
        if (got < 0) return false;
        if (got == 0) return true;
        out.append(buffer, static_cast<size_t>(got));
    }
}

bool replaceFileAtomically(const std::string& target, unsigned mode, Replace how, FillFile fill, void* context) {
    // "a/b/c" splits into "a/b/" and "c". The folder keeps its slash, so a file name can be joined
    // straight on.
    const size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temp;
    const int fd = createBeside(folder, name, mode, temp);
    if (fd < 0) return false;

    // The contents are flushed before the rename; otherwise a crash could leave the target's name
    // on a file whose data never reached the disk. A fill that returns false should leave errno
    // set, as the next line reads it.
    bool ok = fill(fd, context) && fsync(fd) == 0;
    int error = ok ? 0 : errno;
    // The descriptor is closed in every case, but its error counts only when nothing failed
    // earlier.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    bool moved = false;
    if (ok && !putInPlace(temp, target, how == Replace::KeepExisting, moved)) {
        ok = false;
        error = errno;
    }
    // Besides failures this covers a target that was kept, and the hard link, where the file has
    // two names and only the temporary one goes.
    if (!moved) unlink(temp.c_str());
    if (ok && !syncFolder(folder)) {
        ok = false;
        error = errno;
    }
    // unlink and the folder flush may have changed errno, so the saved error is put back; after
    // success it is 0.
    errno = error;
    return ok;
}

}  // namespace platform::fs
