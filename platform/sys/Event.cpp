#include "platform/sys/Event.h"

#include "platform/sys/Fatal.h"

namespace platform {

Event::Event(bool manualReset, bool initiallySet)
    : mManualReset(manualReset), mSet(initiallySet), mWaiters(0), mReleases(0), mGeneration(0) {
    checkSystemCall(pthread_mutex_init(&mMutex, nullptr), "pthread_mutex_init");
    detail::initMonotonicCondition(&mCond);
}

Event::~Event() {
    checkSystemCall(pthread_cond_destroy(&mCond), "pthread_cond_destroy");
    checkSystemCall(pthread_mutex_destroy(&mMutex), "pthread_mutex_destroy");
}

void Event::set() {
    checkSystemCall(pthread_mutex_lock(&mMutex), "pthread_mutex_lock");
    if (mManualReset) {
        mSet = true;
        ++mGeneration;
        checkSystemCall(pthread_cond_broadcast(&mCond), "pthread_cond_broadcast");
    } else if (mWaiters > mReleases) {
        // Hand the signal straight to one waiter; the event stays unset.
        ++mReleases;
        checkSystemCall(pthread_cond_signal(&mCond), "pthread_cond_signal");
    } else {
        mSet = true;
    }
    checkSystemCall(pthread_mutex_unlock(&mMutex), "pthread_mutex_unlock");
}

void Event::reset() {
    checkSystemCall(pthread_mutex_lock(&mMutex), "pthread_mutex_lock");
    mSet = false;
    checkSystemCall(pthread_mutex_unlock(&mMutex), "pthread_mutex_unlock");
}

bool Event::wait(uint32_t timeoutMs) {
    checkSystemCall(pthread_mutex_lock(&mMutex), "pthread_mutex_lock");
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
    checkSystemCall(pthread_mutex_unlock(&mMutex), "pthread_mutex_unlock");
    return released;
}

uint32_t Event::waiterCount() const {
    checkSystemCall(pthread_mutex_lock(&mMutex), "pthread_mutex_lock");
    const uint32_t n = mWaiters;
    checkSystemCall(pthread_mutex_unlock(&mMutex), "pthread_mutex_unlock");
    return n;
}

}  // namespace platform
