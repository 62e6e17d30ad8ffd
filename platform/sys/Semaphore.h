#pragma once

#include "platform/sys/Wait.h"

#include <stdint.h>

namespace platform {

// A counting semaphore. The count lies between 0 and the maximum; wait()
// takes one unit, release() gives units back.
class Semaphore {
public:
    // maximum is raised to at least 1 and initial clamped into [0, maximum].
    // The name (its first 63 characters) only labels the semaphore for
    // diagnostics; it is not shared with other processes.
    Semaphore(int32_t initial, int32_t maximum, const char* name = nullptr);
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Adds count units. False, with the count unchanged, when count is not
    // positive or the result would exceed the maximum. previous (when given)
    // receives the count before a successful release.
    bool release(int32_t count = 1, int32_t* previous = nullptr);
    // True once a unit was taken, false when the timeout passed first.
    bool wait(uint32_t timeoutMs = kInfinite);

    const char* name() const { return mName; }

private:
    static constexpr int kNameSize = 64;

    pthread_mutex_t mMutex;
    pthread_cond_t mCond;
    int32_t mCount;
    int32_t mMaximum;
    char mName[kNameSize];
};

}  // namespace platform
