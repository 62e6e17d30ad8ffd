#include "platform/sys/Mutex.h"

namespace platform {

RecursiveMutex::RecursiveMutex() {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mMutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

RecursiveMutex::~RecursiveMutex() { pthread_mutex_destroy(&mMutex); }

void RecursiveMutex::lock() { pthread_mutex_lock(&mMutex); }

bool RecursiveMutex::tryLock() { return pthread_mutex_trylock(&mMutex) == 0; }

void RecursiveMutex::unlock() { pthread_mutex_unlock(&mMutex); }

}  // namespace platform
