/*
 * Supplies the tick counter, the millisecond reading and the processor time of the process. The
 * first two use an installed manual clock if there is one and the system's monotonic clock
 * otherwise; processor time comes from the system in either case.
 */
#include "platform/time/Clock.h"

#include <time.h>

namespace platform {

namespace {

constexpr uint64_t kTicksPerSecond = 1000000000ull;
constexpr uint64_t kTicksPerMs = 1000000ull;

std::atomic<ManualClock*> gClock{nullptr};

uint64_t systemTicks() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * kTicksPerSecond + static_cast<uint64_t>(ts.tv_nsec);
}

}  // namespace

void ManualClock::advanceMs(uint32_t ms) { mTicks.fetch_add(static_cast<uint64_t>(ms) * kTicksPerMs); }

void ManualClock::advanceTicks(uint64_t ticks) { mTicks.fetch_add(ticks); }

// Stores the difference, relying on unsigned wrap-round. At 5,000,000 ticks (5 ms), setMs(2)
// stores 2 - 5 = 4294967293, and ms() adds 5 again to get 2.
void ManualClock::setMs(uint32_t ms) { mMsOffset.store(ms - static_cast<uint32_t>(mTicks.load() / kTicksPerMs)); }

uint64_t ManualClock::ticks() const { return mTicks.load(); }

uint32_t ManualClock::ms() const { return static_cast<uint32_t>(mTicks.load() / kTicksPerMs) + mMsOffset.load(); }

// Release pairs with the acquire in the readers, so a thread that sees the pointer also sees the
// constructed clock.
void installClock(ManualClock* clock) { gClock.store(clock, std::memory_order_release); }

uint64_t performanceCounter() {
    if (const ManualClock* c = gClock.load(std::memory_order_acquire)) return c->ticks();
    return systemTicks();
}

uint64_t performanceFrequency() { return kTicksPerSecond; }

double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

uint32_t milliseconds() {
    if (const ManualClock* c = gClock.load(std::memory_order_acquire)) return c->ms();
    return static_cast<uint32_t>(systemTicks() / kTicksPerMs);
}

}  // namespace platform
