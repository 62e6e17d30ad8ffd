#pragma once
// The conditional lock of the systems: a critical section that is taken only
// while the owner's own flag (mLockAlways) or the process-wide parallel
// section flag (gParallelSection, on while the job dispatcher runs a batch on
// more than one thread) is on. While both are off, locking costs two tests
// and takes nothing.
//
// lock() and unlock() each decide anew, so neither flag may change while a
// lock taken (or skipped) under them is still to be released; the main
// system switches the engine-wide flag only between job batches. Guard
// remembers its own decision and releases exactly what it took.

#include <atomic>

#include "platform/sys/Mutex.h"

// On while a batch of jobs runs on more than one thread; gParallelHeaps is
// its twin that the heaps which lock in parallel runs consult. Only the job
// dispatcher writes them, through setParallelSection, between batches.
extern std::atomic<bool> gParallelSection;
extern std::atomic<bool> gParallelHeaps;
void setParallelSection(bool on);
inline bool isParallelSection() { return gParallelSection.load(std::memory_order_acquire); }
inline bool isParallelHeaps() { return gParallelHeaps.load(std::memory_order_acquire); }

class VxSystemLock {
public:
    VxSystemLock() = default;
    VxSystemLock(const VxSystemLock&) = delete;
    VxSystemLock& operator=(const VxSystemLock&) = delete;

    // True when lock() would take the critical section now.
    bool isActive() const;
    void lock();
    void unlock();

    // The owner's own flag (off after construction; set only by the
    // constructors of the systems that are locked on every call).
    void setLockAlways(bool on) { mLockAlways.store(on, std::memory_order_release); }
    bool isLockAlways() const { return mLockAlways.load(std::memory_order_acquire); }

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
    std::atomic<bool> mLockAlways{false};
};
