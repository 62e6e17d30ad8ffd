#pragma once

#include <pthread.h>

namespace platform {

// A lock the owning thread may take again (a critical section): every
// lock() or successful tryLock() needs its own unlock(). A lock call the
// system refuses (unlocking a lock this thread does not hold, destroying a
// held one, resources run out) ends the process (fatalSystemError).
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
