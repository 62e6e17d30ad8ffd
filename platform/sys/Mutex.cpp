#include "platform/sys/Mutex.h"

#include "platform/sys/Fatal.h"

#include <errno.h>

namespace platform {

RecursiveMutex::RecursiveMutex() {
    pthread_mutexattr_t attr;
    checkSystemCall(pthread_mutexattr_init(&attr), "pthread_mutexattr_init");
    checkSystemCall(pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE), "pthread_mutexattr_settype");
    checkSystemCall(pthread_mutex_init(&mMutex, &attr), "pthread_mutex_init");
    pthread_mutexattr_destroy(&attr);
}

RecursiveMutex::~RecursiveMutex() { checkSystemCall(pthread_mutex_destroy(&mMutex), "pthread_mutex_destroy"); }

void RecursiveMutex::lock() { checkSystemCall(pthread_mutex_lock(&mMutex), "pthread_mutex_lock"); }

bool RecursiveMutex::tryLock() {
    const int rc = pthread_mutex_trylock(&mMutex);
    if (rc == EBUSY) return false;
    checkSystemCall(rc, "pthread_mutex_trylock");
    return true;
}

// Unlocking a lock this thread does not hold is a programming fault.
void RecursiveMutex::unlock() { checkSystemCall(pthread_mutex_unlock(&mMutex), "pthread_mutex_unlock"); }

}  // namespace platform
