#pragma once
// A watch over the satellite's frame loop, for the operator's log: the flow
// beats it once a frame with where it stands (its own state, and each
// station's state and step), and a thread of the watch's own looks once a
// second. When no beat has come for kStallMs the watch writes one line with
// where the loop stood at its last beat, and another line once the loop
// goes on. A program the machine held back whole (a look of the watch's
// itself late by more than kGapMs: the process was stopped, or every thread
// of it starved) has no stalled loop of its own: the time is not counted.
//
// Threads: beat is the frame thread's; look is the watch thread's (a test
// calls it with times of its own); start and stop are the owner's.

#include <atomic>
#include <memory>
#include <string>

#include "engine/base/VxTypes.h"

namespace platform {
class Event;
class Thread;
}  // namespace platform

class cQelFrameWatch {
public:
    static constexpr u32 kStallMs = 20000;
    static constexpr u32 kLookMs = 1000;
    static constexpr u32 kGapMs = 5000;

    // Where the frame loop stands (-1: none, as a station not yet made).
    struct Where {
        s32 flow = -1;
        s32 station[2] = {-1, -1};
        s32 state[2] = {-1, -1};
        s32 step[2] = {-1, -1};
    };

    cQelFrameWatch();
    ~cQelFrameWatch();
    cQelFrameWatch(const cQelFrameWatch&) = delete;
    cQelFrameWatch& operator=(const cQelFrameWatch&) = delete;

    // One frame of the loop, standing where `where` says.
    void beat(const Where& where);
    // The watch's look at nowMs (milliseconds on a monotonic clock): the
    // line to write to the log, or an empty text.
    std::string look(u32 nowMs);
    // The watch's thread, looking every kLookMs on the platform's clock and
    // writing its lines to the standard output; false when it cannot run.
    bool start();
    void stop();

    static u64 pack(const Where& where);
    static Where unpack(u64 packed);

private:
    static void run(void* self);

    std::atomic<u64> mBeats{0};
    std::atomic<u64> mWhere{0};
    // The look's own.
    bool mLooked = false;
    u64 mSeenBeats = 0;
    u32 mLastLookMs = 0;
    u32 mSinceMs = 0;  // the last beat seen, or the end of a gap
    u32 mStoodMs = 0;  // time counted as the loop standing
    bool mStalled = false;
    // The thread's.
    std::atomic<bool> mEnd{false};
    std::unique_ptr<platform::Event> mpWake;
    std::unique_ptr<platform::Thread> mpThread;
};
