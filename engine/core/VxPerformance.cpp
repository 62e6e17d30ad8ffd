/*
 * Turns the platform's high-resolution counter into seconds and seeds a set of millisecond
 * readings. VxPerformance::init stores the reciprocal frequency and the start time that update
 * later relies on, so init has to come first.
 */
#include "engine/core/VxPerformance.h"

#include <atomic>

#include "platform/time/Clock.h"

VX_DTI_DEFINE(VxPerformanceCounter, VxObject, 0);
VX_DTI_DEFINE(VxPerformance, VxObject, 0);
VX_DTI_DEFINE(VxPerformanceTimer, VxObject, 0);

namespace {
// Any thread may fill it; they all write the same value.
std::atomic<u64> sFrequency{0};
}  // namespace

u64 VxPerformanceCounter::getCount() { return platform::performanceCounter(); }

u64 VxPerformanceCounter::getFrequency() {
    // Relaxed order is enough because no other data is published through this value.
    u64 f = sFrequency.load(std::memory_order_relaxed);
    if (f == 0) {
        f = platform::performanceFrequency();
        sFrequency.store(f, std::memory_order_relaxed);
    }
    return f;
}

void VxPerformanceCounter::init(bool flag) {
    mStartCount = getCount();
    mCurrentCount = mStartCount;
    mDiff = 0;
    mReference[0] = flag ? mStartCount : 0;
    mReference[1] = flag ? mStartCount : 0;
}

void VxPerformance::init(bool flag) {
    mFrequency = VxPerformanceCounter::getFrequency();
    // With a frequency of 0 the reciprocal is 0 too, so computed times stay 0 instead of becoming
    // infinite.
    mInvFrequency = mFrequency ? 1.0 / static_cast<f64>(mFrequency) : 0.0;
    mCounter.init(flag);
    mElapsedTime = 0.0f;
    mStartTime = static_cast<f64>(mCounter.mStartCount) * mInvFrequency;
    mCurrentTime = mStartTime;
}

void VxPerformance::update() {
    mCounter.mCurrentCount = VxPerformanceCounter::getCount();
    // Unsigned subtraction wraps, so start 0xFFFFFFF0 and current 0x100000010 give 0x20; gaps of
    // 2^32 counts or more lose their high part.
    mCounter.mDiff = static_cast<u32>(mCounter.mCurrentCount) - static_cast<u32>(mCounter.mStartCount);
    mCurrentTime = static_cast<f64>(mCounter.mCurrentCount) * mInvFrequency;
    mElapsedTime = static_cast<f32>(mCurrentTime - mStartTime);
}

void VxPerformanceTimer::start() {
    const u32 now = platform::milliseconds();
    mStartTime = now;
    mCurrentTime = now;
    mReading[0] = now;
    mReading[1] = now;
    mElapsedTime = 0;
}
