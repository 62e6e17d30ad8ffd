#pragma once

#include <pthread.h>

namespace platform {

// A lock the owning thread may take again (a critical section): every
// lock() or successful tryLock() needs its own unlock().
class RecursiveMutex {
public:
    RecursiveMutex();
    ~RecursiveMutex();
    RecursiveMutex(const RecursiveMutex&) = delete;
    RecursiveMutex& operator=(const RecursiveMutex&) = delete;

    void lock();
    // Takes the lock if it is free or already held by this thread.
    bool tryLock();
    void unlock();

private:
    pthread_mutex_t mMutex;
};

// Holds a RecursiveMutex for the lifetime of the scope.
class ScopedLock {
public:
    explicit ScopedLock(RecursiveMutex& mutex) : mMutex(mutex) { mMutex.lock(); }
    ~ScopedLock() { mMutex.unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    RecursiveMutex& mMutex;
};

}  // namespace platform
