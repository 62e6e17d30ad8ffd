/*
 * Keeps a deadline that clear() pushes forward and poll() checks, either called by the owner or
 * from a monitor thread. The first clear() arms it and starts that thread if one is wanted. The
 * state is shared under mMutex; mQuit and mWake end the thread.
 */
#include "platform/backup/BackupWatchdog.h"

#include "platform/backup/BackupLog.h"
#include "platform/time/Clock.h"

#include <stdlib.h>

namespace platform {

BackupWatchdog::BackupWatchdog(uint32_t timeoutMs, Expiry expiry, bool monitor)
    : mTimeoutMs(timeoutMs ? timeoutMs : 1), mExpiry(expiry), mMonitor(monitor) {}

BackupWatchdog::~BackupWatchdog() {
    mQuit.store(true, std::memory_order_release);
    mWake.set();
    mThread.join();
}

bool BackupWatchdog::clear() {
    std::lock_guard<std::mutex> lock(mMutex);
    mLastClearMs = milliseconds();
    ++mClearCount;
    mArmed = true;
    mExpiryPending = false;
    if (mMonitor && !mThreadStarted) {
        if (!mThread.create(&BackupWatchdog::monitorEntry, this, 0, "WatchdogMonitor", false)) return false;
        mThreadStarted = true;
    }
    return true;
}

int BackupWatchdog::status() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return (mArmed ? kStatusRunning : 0) | (mExpired ? kStatusExpired : 0);
}

uint64_t BackupWatchdog::clearCount() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mClearCount;
}

bool BackupWatchdog::stop() {
    std::lock_guard<std::mutex> lock(mMutex);
    mArmed = false;
    mExpired = false;
    mExpiryPending = false;
    return true;
}

bool BackupWatchdog::poll() {
    uint32_t elapsed;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (!mArmed || mExpiryPending) return false;
        // Unsigned subtraction stays right across the wrap of the clock: 0x23 - 0xFFFFFFC0 is 99
        // ms.
        elapsed = milliseconds() - mLastClearMs;
        if (elapsed < mTimeoutMs) return false;
        mExpired = true;
        mExpiryPending = true;
    }
    // The lock is released by now, so a slow log does not hold up clear() or status().
    backupLog("watchdog expired: not cleared for %u ms (time-out %u ms)", elapsed, mTimeoutMs);
    if (mExpiry == Expiry::Abort) abort();
    return true;
}

void BackupWatchdog::monitorEntry(void* self) {
    BackupWatchdog* w = static_cast<BackupWatchdog*>(self);
    // Polls at a quarter of the time-out, within 1 to 250 ms: 20 gives 5, 5000 gives 250.
    uint32_t period = w->mTimeoutMs / 4;
    if (period > 250) period = 250;
    if (period == 0) period = 1;
    while (!w->mQuit.load(std::memory_order_acquire)) {
        w->mWake.wait(period);
        // Checked again after the wait, so the destructor's wake does not cause another poll.
        if (w->mQuit.load(std::memory_order_acquire)) break;
        w->poll();
    }
}

}  // namespace platform
