#pragma once
// The conditional lock of the systems: a critical section that is taken only
// while the owner's own multithread flag or the engine-wide multithreading
// flag (cSystem::setMultithread) is on. While both are off, locking costs two
// tests and takes nothing.
//
// lock() and unlock() each decide anew, so neither flag may change while a
// lock taken (or skipped) under them is still to be released; the main
// system switches the engine-wide flag only between job batches. Guard
// remembers its own decision and releases exactly what it took.

#include <atomic>

#include "platform/sys/Mutex.h"

class VxSystemLock {
public:
    VxSystemLock() = default;
    VxSystemLock(const VxSystemLock&) = delete;
    VxSystemLock& operator=(const VxSystemLock&) = delete;

    // True when lock() would take the critical section now.
    bool isActive() const;
    void lock();
    void unlock();

    // The owner's own multithread flag (off after construction).
    void setMultithread(bool on) { mMultithread.store(on, std::memory_order_release); }
    bool isMultithread() const { return mMultithread.load(std::memory_order_acquire); }

    class Guard {
    public:
        explicit Guard(VxSystemLock& lock);
        ~Guard();
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        platform::RecursiveMutex* mpTaken;
    };

private:
    platform::RecursiveMutex mLock;
    std::atomic<bool> mMultithread{false};
};
