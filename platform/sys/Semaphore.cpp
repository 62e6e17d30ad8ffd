#include "platform/sys/Semaphore.h"

#include "platform/sys/Fatal.h"

#include <string.h>

namespace platform {

Semaphore::Semaphore(int32_t initial, int32_t maximum, const char* name) {
    mMaximum = maximum < 1 ? 1 : maximum;
    mCount = initial < 0 ? 0 : (initial > mMaximum ? mMaximum : initial);
    mName[0] = '\0';
    if (name) {
        strncpy(mName, name, kNameSize - 1);
        mName[kNameSize - 1] = '\0';
    }
    checkSystemCall(pthread_mutex_init(&mMutex, nullptr), "pthread_mutex_init");
    detail::initMonotonicCondition(&mCond);
}

Semaphore::~Semaphore() {
    checkSystemCall(pthread_cond_destroy(&mCond), "pthread_cond_destroy");
    checkSystemCall(pthread_mutex_destroy(&mMutex), "pthread_mutex_destroy");
}

bool Semaphore::release(int32_t count, int32_t* previous) {
    if (count <= 0) return false;
    checkSystemCall(pthread_mutex_lock(&mMutex), "pthread_mutex_lock");
    const bool fits = count <= mMaximum - mCount;
    if (fits) {
        if (previous) *previous = mCount;
        mCount += count;
        if (count == 1)
            checkSystemCall(pthread_cond_signal(&mCond), "pthread_cond_signal");
        else
            checkSystemCall(pthread_cond_broadcast(&mCond), "pthread_cond_broadcast");
    }
    checkSystemCall(pthread_mutex_unlock(&mMutex), "pthread_mutex_unlock");
    return fits;
}

bool Semaphore::wait(uint32_t timeoutMs) {
    checkSystemCall(pthread_mutex_lock(&mMutex), "pthread_mutex_lock");
    if (mCount == 0 && timeoutMs != 0) {
        const detail::Deadline deadline = detail::deadlineAfter(timeoutMs);
        while (mCount == 0 && detail::waitUntil(&mCond, &mMutex, deadline)) {}
    }
    const bool taken = mCount > 0;
    if (taken) --mCount;
    checkSystemCall(pthread_mutex_unlock(&mMutex), "pthread_mutex_unlock");
    return taken;
}

}  // namespace platform
