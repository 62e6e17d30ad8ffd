#pragma once

namespace platform {

// Keeps a second copy of a program from running: the first process to
// acquire a name holds it until release() or exit; every later attempt,
// from this or another process of the same user, fails meanwhile.
// The lock is an flock() on a file in $XDG_RUNTIME_DIR (or /tmp).
class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // True when this object now holds the lock for name (a lock held
    // before under another name is given up first). Characters outside
    // [A-Za-z0-9._-] in name become '_'. Null or empty names fail.
    bool acquire(const char* name);
    void release();

    bool isHeld() const { return mFd >= 0; }
    // The lock file's path while held, else "".
    const char* path() const { return mPath; }

private:
    static constexpr int kPathSize = 512;

    int mFd = -1;
    char mPath[kPathSize] = {};
};

}  // namespace platform
