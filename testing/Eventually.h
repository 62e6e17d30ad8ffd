#pragma once
// Waiting in tests for what another thread, another process or the kernel
// brings about. The bound only keeps a broken program from hanging the
// test: it is long enough that a loaded machine never reaches it while the
// code is right, and every wait ends as soon as its condition holds. The
// time is the system's own (a manual clock that a test installs does not
// move it).

#include <stdint.h>

#include <algorithm>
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

// A longer bound written for the plain build, in this build's time.
constexpr int stretched(int plainMs) { return plainMs * kSlowdown; }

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

// Looks at the condition until it holds: true, or false when it still does
// not once boundMs have passed. It looks again half a millisecond after the
// first miss, then twice as long after each further miss, up to
// kLongestStepMs apart: a wait that ends at once ends as soon as before, and
// one that lasts seconds (a program's start, a cabinet's lamps) reads its
// logs or files a hundred times a second instead of two thousand, which was
// most of a test process's processor time. Its end comes at most one step
// after the condition came to hold.
inline constexpr int kLongestStepMs = 10;

template <class F>
bool eventually(F condition, int boundMs = kPatienceMs) {
    const Deadline deadline(boundMs);
    std::chrono::microseconds step(500);
    const std::chrono::microseconds longest = std::chrono::milliseconds(kLongestStepMs);
    while (!condition()) {
        if (deadline.passed()) return condition();
        std::this_thread::sleep_for(step);
        step = std::min(step * 2, longest);
    }
    return true;
}

// The same, looking every step (for a caller whose condition must be seen
// at a steady rate, or cheaply often).
template <class F>
bool eventually(F condition, int boundMs, std::chrono::microseconds step) {
    const Deadline deadline(boundMs);
    while (!condition()) {
        if (deadline.passed()) return condition();
        std::this_thread::sleep_for(step);
    }
    return true;
}

}  // namespace testing_wait
