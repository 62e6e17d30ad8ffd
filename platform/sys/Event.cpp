#include "platform/sys/Event.h"

namespace platform {

Event::Event(bool manualReset, bool initiallySet)
    : mManualReset(manualReset), mSet(initiallySet), mWaiters(0), mReleases(0), mGeneration(0) {
    pthread_mutex_init(&mMutex, nullptr);
    detail::initMonotonicCondition(&mCond);
}

Event::~Event() {
    pthread_cond_destroy(&mCond);
    pthread_mutex_destroy(&mMutex);
}

void Event::set() {
    pthread_mutex_lock(&mMutex);
    if (mManualReset) {
        mSet = true;
        ++mGeneration;
        pthread_cond_broadcast(&mCond);
    } else if (mWaiters > mReleases) {
        // Hand the signal straight to one waiter; the event stays unset.
        ++mReleases;
        pthread_cond_signal(&mCond);
    } else {
        mSet = true;
    }
    pthread_mutex_unlock(&mMutex);
}

void Event::reset() {
    pthread_mutex_lock(&mMutex);
    mSet = false;
    pthread_mutex_unlock(&mMutex);
}

bool Event::wait(uint32_t timeoutMs) {
    pthread_mutex_lock(&mMutex);
    bool released = false;
    if (mSet) {
        if (!mManualReset) mSet = false;
        released = true;
    } else if (timeoutMs != 0) {
        const detail::Deadline deadline = detail::deadlineAfter(timeoutMs);
        const uint64_t generation = mGeneration;
        ++mWaiters;
        bool timedOut = false;
        for (;;) {
            if (mManualReset) {
                released = mSet || mGeneration != generation;
            } else if (mReleases > 0) {
                --mReleases;
                released = true;
            } else if (mSet) {
                mSet = false;
                released = true;
            }
            // A release handed out while the time ran out still counts.
            if (released || timedOut) break;
            timedOut = !detail::waitUntil(&mCond, &mMutex, deadline);
        }
        --mWaiters;
    }
    pthread_mutex_unlock(&mMutex);
    return released;
}

uint32_t Event::waiterCount() const {
    pthread_mutex_lock(&mMutex);
    const uint32_t n = mWaiters;
    pthread_mutex_unlock(&mMutex);
    return n;
}

}  // namespace platform
