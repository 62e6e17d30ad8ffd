#include "platform/sys/Wait.h"

#include "platform/sys/Fatal.h"

#include <errno.h>

namespace platform::detail {

Deadline deadlineAfter(uint32_t timeoutMs) {
    Deadline d{};
    if (timeoutMs == kInfinite) {
        d.infinite = true;
        return d;
    }
    d.infinite = false;
    clock_gettime(CLOCK_MONOTONIC, &d.at);
    d.at.tv_sec += static_cast<time_t>(timeoutMs / 1000);
    d.at.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
    if (d.at.tv_nsec >= 1000000000L) {
        d.at.tv_nsec -= 1000000000L;
        ++d.at.tv_sec;
    }
    return d;
}

void initMonotonicCondition(pthread_cond_t* cond) {
    pthread_condattr_t attr;
    checkSystemCall(pthread_condattr_init(&attr), "pthread_condattr_init");
    checkSystemCall(pthread_condattr_setclock(&attr, CLOCK_MONOTONIC), "pthread_condattr_setclock");
    checkSystemCall(pthread_cond_init(cond, &attr), "pthread_cond_init");
    pthread_condattr_destroy(&attr);
}

bool waitUntil(pthread_cond_t* cond, pthread_mutex_t* mutex, const Deadline& deadline) {
    if (deadline.infinite) {
        checkSystemCall(pthread_cond_wait(cond, mutex), "pthread_cond_wait");
        return true;
    }
    const int rc = pthread_cond_timedwait(cond, mutex, &deadline.at);
    if (rc == ETIMEDOUT) return false;
    checkSystemCall(rc, "pthread_cond_timedwait");
    return true;
}

}  // namespace platform::detail
