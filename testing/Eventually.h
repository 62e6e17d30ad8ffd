#pragma once
// Waiting in tests for what another thread, another process or the kernel
// brings about. The bound only keeps a broken program from hanging the
// test: it is long enough that a loaded machine never reaches it while the
// code is right, and every wait ends as soon as its condition holds. The
// time is the system's own (a manual clock that a test installs does not
// move it).

#include <stdint.h>

#include <chrono>
#include <thread>

namespace testing_wait {

// How many times as long a program of this build takes for the same work:
// one built with the thread or address sanitizer runs several times slower
// (a whole program's start-up takes longer than the plain bound there).
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
inline constexpr int kSlowdown = 4;
#else
inline constexpr int kSlowdown = 1;
#endif

// How long a test waits for something that must happen.
inline constexpr int kPatienceMs = 30000 * kSlowdown;

// The time-out of a wait that what it waits for must end: one that is not
// woken never returns, and the test's own time-out reports it.
inline constexpr uint32_t kForeverMs = 0xFFFFFFFFu;

// The end of a wait, for loops that do more than look at one condition.
class Deadline {
public:
    explicit Deadline(int ms = kPatienceMs) : mEnd(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms)) {}
    bool passed() const { return std::chrono::steady_clock::now() > mEnd; }

private:
    std::chrono::steady_clock::time_point mEnd;
};

// Looks at the condition, about every step, until it holds: true, or false
// when it still does not once boundMs have passed.
template <class F>
bool eventually(F condition, int boundMs = kPatienceMs,
                std::chrono::microseconds step = std::chrono::microseconds(500)) {
    const Deadline deadline(boundMs);
    while (!condition()) {
        if (deadline.passed()) return condition();
        std::this_thread::sleep_for(step);
    }
    return true;
}

}  // namespace testing_wait
