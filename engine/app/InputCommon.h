#pragma once
// Pieces the keyboard, mouse, pad and vibration systems share: what they
// read of the main system, the two-step device read and the repeat rule of
// keys and mouse buttons.

#include "engine/base/VxTypes.h"
#include "platform/input/Input.h"

namespace nInput {

// The main system's millisecond clock (0 without a main system).
u64 mainClockMs();
// The main system's frame rate (60 without one).
f32 mainFrameRate();
// The main system is paused and no single step is pending.
bool mainPaused();

// Attempts at acquiring a device that keeps answering InputLost before the
// read gives up for the frame.
constexpr u32 kAcquireAttempts = 8;

// Polls the device; when the poll fails, acquires it again, repeating while
// it answers InputLost (at most kAcquireAttempts times, then Failed).
// *polled tells whether the poll succeeded (the answer is then Ok).
platform::input::Access pollOrAcquire(platform::input::Backend& input, platform::input::DeviceId id, bool* polled);

// The repeat rule of a key or button at `now`: a press pulses and starts
// its time base; while held, it pulses each time `start` milliseconds have
// passed since the base and moves the base so that the next pulse comes
// `interval` later; a key that is up has no base. Returns the pulse.
bool repeatPulse(bool down, bool wasDown, u64* base, u64 now, u32 start, u32 interval);

}  // namespace nInput
