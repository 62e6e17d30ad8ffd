/*
 * Shared helpers for input devices: null-tolerant reads of the main system, a poll that falls back
 * to acquiring, and a pulse timer whose state lives with the caller.
 */
#include "engine/app/InputCommon.h"

#include "engine/app/sMain.h"

namespace nInput {

u64 mainClockMs() {
    const sMain* main = sMain::getInstance();
    return main ? main->mTimer : 0;
}

f32 mainFrameRate() {
    const sMain* main = sMain::getInstance();
    return main ? main->mFps : 60.0f;
}

bool mainPaused() {
    const sMain* main = sMain::getInstance();
    return main && main->isFramePaused();
}

platform::input::Access pollOrAcquire(platform::input::Backend& input, platform::input::DeviceId id, bool* polled) {
    using platform::input::Access;
    if (input.poll(id) == Access::Ok) {
        if (polled) *polled = true;
        return Access::Ok;
    }
    if (polled) *polled = false;
    for (u32 attempt = 0; attempt < kAcquireAttempts; ++attempt) {
        const Access answer = input.acquire(id);
        // An Ok here comes with *polled false: the device was acquired, but its poll failed.
        if (answer != Access::InputLost) return answer;
    }
    return Access::Failed;
}

bool repeatPulse(bool down, bool wasDown, u64* base, u64 now, u32 start, u32 interval) {
    if (!down) {
        *base = 0;
        return false;
    }
    // The press itself (not a base of 0: the clock may read 0 then).
    if (!wasDown) {
        *base = now;
        return true;
    }
    // With start 500 and interval 100, a press at 1000 pulses again at 1500; the base becomes
    // 1100, so the next pulse is due at 1600.
    if (now - *base >= start) {
        *base = now + interval - start;
        return true;
    }
    return false;
}

}  // namespace nInput
