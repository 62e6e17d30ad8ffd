#pragma once

#include <stdint.h>

#include <atomic>

namespace platform {

// High-resolution monotonic counter in ticks of performanceFrequency() per
// second (nanoseconds).
uint64_t performanceCounter();
uint64_t performanceFrequency();

// Processor time the whole process has used (every thread), in seconds.
double processCpuSeconds();

// Milliseconds on the monotonic clock, wrapping round at 2^32 (about
// 49.7 days): compare readings by their unsigned difference.
uint32_t milliseconds();

// A clock that only moves when told to. While installed, performanceCounter()
// and milliseconds() read it instead of the system's clock. The millisecond
// reading follows the counter (one per 1,000,000 ticks) from an offset that
// setMs() moves, so setting it never turns the counter back.
// Any thread may read or advance it.
class ManualClock {
public:
    explicit ManualClock(uint64_t startTicks = 0) : mTicks(startTicks), mMsOffset(0) {}
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    void advanceMs(uint32_t ms);
    void advanceTicks(uint64_t ticks);
    // Makes the millisecond reading ms; the counter stays. Not atomic with
    // an advance made at the same time on another thread.
    void setMs(uint32_t ms);

    uint64_t ticks() const;
    uint32_t ms() const;

private:
    std::atomic<uint64_t> mTicks;
    std::atomic<uint32_t> mMsOffset;
};

// Puts clock in place of the system's clock; null restores the system's.
// The clock must stay alive while installed.
void installClock(ManualClock* clock);

}  // namespace platform
