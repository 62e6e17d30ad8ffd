#pragma once

#include <pthread.h>
#include <stdint.h>
#include <time.h>

namespace platform {

// Timeout value that waits without limit.
constexpr uint32_t kInfinite = 0xFFFFFFFF;

namespace detail {

// Point on the monotonic clock at which a wait gives up.
struct Deadline {
    bool infinite;
    timespec at;
};

// Deadline timeoutMs milliseconds from now (kInfinite: none).
Deadline deadlineAfter(uint32_t timeoutMs);

// Initialises a condition variable that measures its timeouts on the
// monotonic clock, so changes of the wall clock do not stretch waits.
void initMonotonicCondition(pthread_cond_t* cond);

// Waits on cond (mutex held); false once the deadline has passed.
// Spurious wake-ups return true: callers re-check their predicate.
bool waitUntil(pthread_cond_t* cond, pthread_mutex_t* mutex, const Deadline& deadline);

}  // namespace detail
}  // namespace platform
