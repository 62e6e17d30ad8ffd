/*
 * Runs a worker thread whose life is a small state machine under mLock: start() moves a created
 * thread to running, routine() calls run() on the new thread, and join() raises the end flag and
 * waits. The flag is atomic, so run() can poll it without taking the lock.
 */
#include "engine/core/VxThread.h"

#include <cstdio>
#include <cstring>

VX_DTI_DEFINE(VxThread, VxObject, 0);

VxThread::VxThread(u32 stackSize, u32 userValue, const char* name) : mUserValue(userValue) {
    const char* text = name ? name : "VxThread";
    std::strncpy(mName, text, kNameLength);
    mName[kNameLength] = '\0';
    mCreated = mThread.create(&VxThread::routine, this, stackSize, mName, true);
    // Failure leaves the object looking already joined: the raised flag makes join() return before
    // it touches mThread, and start() skips resume().
    if (!mCreated) {
        std::fprintf(stderr, "VxThread: cannot create thread \"%s\" (stack %u bytes)\n", mName, stackSize);
        mEndRequested.store(true, std::memory_order_release);
        mState = STATE_ENDED;
    }
}

VxThread::~VxThread() { join(); }

void VxThread::run(u32) {}

void VxThread::routine(void* self) {
    VxThread* t = static_cast<VxThread*>(self);
    if (t->isEndRequested()) return;
    {
        platform::ScopedLock lock(t->mLock);
        t->mState = STATE_RUNNING;
    }
    t->run(t->mUserValue);
    platform::ScopedLock lock(t->mLock);
    t->mState = STATE_ENDED;
}

s32 VxThread::start() {
    platform::ScopedLock lock(mLock);
    if (mState == STATE_CREATED && mCreated && !isEndRequested()) {
        mState = STATE_RUNNING;
        mThread.resume();
    }
    return 0;
}

void VxThread::join() {
    {
        platform::ScopedLock lock(mLock);
        if (isEndRequested()) return;
        mEndRequested.store(true, std::memory_order_release);
        // A thread that never started is let go without running run().
        if (mState == STATE_CREATED) mState = STATE_RUNNING;
    }
    // From inside run() the request is all that can be done.
    if (mCreated && platform::currentThreadId() == mThread.id()) return;
    // The lock is released by now, because routine() takes it to store STATE_ENDED; waiting with
    // it held would never finish.
    mThread.join();
    platform::ScopedLock lock(mLock);
    mState = STATE_ENDED;
}

void VxThread::setPriority(s32 priority) {
    if (mCreated) mThread.setPriority(priority);
}

s32 VxThread::getState() const {
    platform::ScopedLock lock(mLock);
    return mState;
}
