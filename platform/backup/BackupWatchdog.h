#pragma once
// The backup board's watchdog, in software. It is armed by the first
// clear() and expects the next clear() within its time-out; when the time-out
// passes without one, the expiry is logged once or the process is aborted,
// as configured. stop() disarms it until the next clear().
//
// Time comes from platform::milliseconds(), so a ManualClock drives it in
// tests. The deadline is checked by poll(): with a monitor, a thread of the
// watchdog's own (started by the first clear()) polls a few times per
// time-out; without one, the owner polls.

#include "platform/sys/Event.h"
#include "platform/sys/Thread.h"

#include <stdint.h>

#include <atomic>
#include <mutex>

namespace platform {

class BackupWatchdog {
public:
    // What an expiry does.
    enum class Expiry : uint8_t {
        Log,  // one message per expiry; the next clear() re-arms
        Abort,  // the message, then the process ends with SIGABRT
    };

    // Status bits.
    static constexpr int kStatusRunning = 0x1;  // armed: cleared and not stopped since
    static constexpr int kStatusExpired = 0x2;  // an expiry happened since the last stop()

    // A time-out of 0 counts as 1 ms.
    BackupWatchdog(uint32_t timeoutMs, Expiry expiry, bool monitor);
    ~BackupWatchdog();
    BackupWatchdog(const BackupWatchdog&) = delete;
    BackupWatchdog& operator=(const BackupWatchdog&) = delete;

    // Restarts the time-out (arming the watchdog on first use). False only
    // when the monitor thread cannot be started.
    bool clear();
    // The status bits.
    int status() const;
    // Disarms the watchdog and forgets an expiry.
    bool stop();
    // Checks the deadline now; true when the watchdog expired on this call.
    bool poll();

    // Clears so far (diagnostics and tests).
    uint64_t clearCount() const;

    uint32_t timeoutMs() const { return mTimeoutMs; }
    Expiry expiry() const { return mExpiry; }

private:
    static void monitorEntry(void* self);

    const uint32_t mTimeoutMs;
    const Expiry mExpiry;
    const bool mMonitor;
    mutable std::mutex mMutex;
    uint32_t mLastClearMs = 0;
    uint64_t mClearCount = 0;
    bool mArmed = false;
    bool mExpired = false;  // since the last stop()
    bool mExpiryPending = false;  // expired since the last clear()
    bool mThreadStarted = false;
    std::atomic<bool> mQuit{false};
    Event mWake{false};
    Thread mThread;
};

}  // namespace platform
