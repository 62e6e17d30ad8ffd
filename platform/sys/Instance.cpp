#include "platform/sys/Instance.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr size_t kMaxNameLength = 128;

bool isUsableFolder(const char* path) {
    struct stat st;
    return path && path[0] == '/' && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

InstanceLock::~InstanceLock() { release(); }

bool InstanceLock::acquire(const char* name) {
    release();
    if (!name || name[0] == '\0') return false;

    char safe[kMaxNameLength + 1];
    size_t n = 0;
    for (; name[n] != '\0' && n < kMaxNameLength; ++n) {
        const char c = name[n];
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
            c == '_' || c == '-';
        safe[n] = ok ? c : '_';
    }
    safe[n] = '\0';

    // The runtime folder belongs to the user alone; in the shared /tmp the
    // user id keeps users apart.
    char path[kPathSize];
    int written;
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (isUsableFolder(runtime))
        written = snprintf(path, sizeof path, "%s/qel-%s.lock", runtime, safe);
    else
        written = snprintf(path, sizeof path, "/tmp/qel-%u-%s.lock", static_cast<unsigned>(getuid()), safe);
    if (written < 0 || static_cast<size_t>(written) >= sizeof path) return false;

    const int fd = open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    mFd = fd;
    memcpy(mPath, path, static_cast<size_t>(written) + 1);
    return true;
}

void InstanceLock::release() {
    if (mFd < 0) return;
    // The file stays: removing it could let two processes lock different
    // files of the same name.
    flock(mFd, LOCK_UN);
    close(mFd);
    mFd = -1;
    mPath[0] = '\0';
}

}  // namespace platform
