#pragma once

#include "platform/sys/Wait.h"

#include <stdint.h>

namespace platform {

// A signal threads wait for.
//  - Auto-reset: each set() releases exactly one waiter; with nobody
//    waiting the event stays set until one wait() takes it. Setting an
//    event that is already set changes nothing (sets do not add up).
//  - Manual-reset: set() releases every waiter and keeps releasing until
//    reset(). Threads waiting at the moment of set() are released even if
//    reset() follows at once.
// A lock or condition call the system refuses ends the process
// (fatalSystemError).
class Event {
public:
    explicit Event(bool manualReset, bool initiallySet = false);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void set();
    void reset();
    // True when released, false when the timeout passed first
    // (timeoutMs 0 only polls).
    bool wait(uint32_t timeoutMs = kInfinite);

    // Threads currently blocked in wait() (for diagnostics and tests).
    uint32_t waiterCount() const;

private:
    mutable pthread_mutex_t mMutex;
    pthread_cond_t mCond;
    bool mManualReset;
    bool mSet;
    uint32_t mWaiters;  // threads inside wait()
    uint32_t mReleases;  // auto-reset: waiters released by set() but not yet gone
    uint64_t mGeneration;  // manual-reset: counts set() calls
};

}  // namespace platform
