#include "platform/sys/Semaphore.h"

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
    pthread_mutex_init(&mMutex, nullptr);
    detail::initMonotonicCondition(&mCond);
}

Semaphore::~Semaphore() {
    pthread_cond_destroy(&mCond);
    pthread_mutex_destroy(&mMutex);
}

bool Semaphore::release(int32_t count, int32_t* previous) {
    if (count <= 0) return false;
    pthread_mutex_lock(&mMutex);
    const bool fits = count <= mMaximum - mCount;
    if (fits) {
        if (previous) *previous = mCount;
        mCount += count;
        if (count == 1)
            pthread_cond_signal(&mCond);
        else
            pthread_cond_broadcast(&mCond);
    }
    pthread_mutex_unlock(&mMutex);
    return fits;
}

bool Semaphore::wait(uint32_t timeoutMs) {
    pthread_mutex_lock(&mMutex);
    if (mCount == 0 && timeoutMs != 0) {
        const detail::Deadline deadline = detail::deadlineAfter(timeoutMs);
        while (mCount == 0 && detail::waitUntil(&mCond, &mMutex, deadline)) {}
    }
    const bool taken = mCount > 0;
    if (taken) --mCount;
    pthread_mutex_unlock(&mMutex);
    return taken;
}

}  // namespace platform
