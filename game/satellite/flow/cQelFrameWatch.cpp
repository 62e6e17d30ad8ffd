/*
 * Notices when the frame loop stops beating and writes one line at the stall and one at the
 * recovery. The frame thread packs its position into one 64-bit atomic and raises a beat counter;
 * the watch's thread wakes at intervals, compares the counter with the last one seen and adds up
 * the time without change. Those two atomics are all that passes from the loop to the look, so
 * neither thread waits for a lock.
 */
#include "game/satellite/flow/cQelFrameWatch.h"

#include <cstdio>

#include "platform/sys/Event.h"
#include "platform/sys/Thread.h"
#include "platform/time/Clock.h"

namespace {

// Each number is kept one above itself, so that -1 (none) packs as 0; the
// flow's state in 16 bits, the rest in 8 bits each.
u64 packField(s32 value, u32 bits) { return static_cast<u64>(static_cast<u32>(value + 1) & ((1u << bits) - 1u)); }
// The inverse of packField: a stored 0 comes back as -1, and a full 8-bit field as 254, the
// largest value that survives the round trip.
s32 unpackField(u64 packed, u32 shift, u32 bits) {
    return static_cast<s32>((packed >> shift) & ((1u << bits) - 1u)) - 1;
}

}  // namespace

cQelFrameWatch::cQelFrameWatch() = default;

cQelFrameWatch::~cQelFrameWatch() { stop(); }

// Seat 0 takes bits 16 to 39 and seat 1 bits 40 to 63, so the word is full. Flow 5 with no
// stations packs as 6.
u64 cQelFrameWatch::pack(const Where& where) {
    u64 packed = packField(where.flow, 16);
    for (u32 seat = 0; seat < 2; ++seat) {
        const u32 shift = 16 + 24 * seat;
        packed |= packField(where.station[seat], 8) << shift;
        packed |= packField(where.state[seat], 8) << (shift + 8);
        packed |= packField(where.step[seat], 8) << (shift + 16);
    }
    return packed;
}

cQelFrameWatch::Where cQelFrameWatch::unpack(u64 packed) {
    Where where;
    where.flow = unpackField(packed, 0, 16);
    for (u32 seat = 0; seat < 2; ++seat) {
        const u32 shift = 16 + 24 * seat;
        where.station[seat] = unpackField(packed, shift, 8);
        where.state[seat] = unpackField(packed, shift + 8, 8);
        where.step[seat] = unpackField(packed, shift + 16, 8);
    }
    return where;
}

void cQelFrameWatch::beat(const Where& where) {
    // The position is stored before the counter is released, so a look that sees this beat reads
    // this position or a newer one.
    mWhere.store(pack(where), std::memory_order_relaxed);
    mBeats.fetch_add(1, std::memory_order_release);
}

std::string cQelFrameWatch::look(u32 nowMs) {
    const u64 beats = mBeats.load(std::memory_order_acquire);
    // The first look has nothing to compare with, so it just sets the starting point.
    if (!mLooked) {
        mLooked = true;
        mSeenBeats = beats;
        mSinceMs = mLastLookMs = nowMs;
        mStoodMs = 0;
        return {};
    }
    // A look this late: the whole program was held back meanwhile, and
    // the loop with it. What stood before counts on; the gap does not.
    if (nowMs - mLastLookMs > kGapMs) {
        // Example: standing since 10000, last look at 18000, now 60000. 8 s are kept, the 42 s gap
        // is dropped, and the count goes on from 60000.
        mStoodMs += mLastLookMs - mSinceMs;
        mSinceMs = nowMs;
    }
    mLastLookMs = nowMs;
    // Unsigned differences stay right when the millisecond counter wraps.
    const u32 stood = mStoodMs + (nowMs - mSinceMs);
    char line[256];
    if (beats != mSeenBeats) {
        const bool wasStalled = mStalled;
        mStalled = false;
        mSeenBeats = beats;
        mSinceMs = nowMs;
        mStoodMs = 0;
        if (!wasStalled) return {};
        std::snprintf(line, sizeof line, "sQelSystem: the frame loop goes on after standing %u s\n",
                      static_cast<unsigned>(stood / 1000));
        return line;
    }
    // Before the first frame there is no loop to stand.
    if (mStalled || beats == 0 || stood < kStallMs) return {};
    // Stays set until a beat is seen, so a long stall gives one line and not one a second.
    mStalled = true;
    const Where w = unpack(mWhere.load(std::memory_order_relaxed));
    int n = std::snprintf(line, sizeof line, "sQelSystem: the frame loop has stood for %u s, the flow in state %d",
                          static_cast<unsigned>(stood / 1000), static_cast<int>(w.flow));
    // snprintf returns the length it wanted to write, so n can pass the buffer's size; the test
    // keeps line + n inside it.
    for (u32 seat = 0; seat < 2 && n > 0 && static_cast<size_t>(n) < sizeof line; ++seat) {
        if (w.station[seat] < 0) continue;
        n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), ", station %d in state %d step %d",
                           static_cast<int>(w.station[seat]), static_cast<int>(w.state[seat]),
                           static_cast<int>(w.step[seat]));
    }
    if (n > 0 && static_cast<size_t>(n) < sizeof line - 1)
        std::snprintf(line + n, sizeof line - static_cast<size_t>(n), "\n");
    return line;
}

bool cQelFrameWatch::start() {
    if (mpThread) return true;
    mEnd.store(false);
    // The event must exist before the thread does, since run waits on it at once.
    mpWake = std::make_unique<platform::Event>(false, false);
    mpThread = std::make_unique<platform::Thread>();
    if (!mpThread->create(&cQelFrameWatch::run, this, 0, "QelFrameWatch", false)) {
        mpThread.reset();
        mpWake.reset();
        return false;
    }
    return true;
}

void cQelFrameWatch::stop() {
    if (!mpThread) return;
    // The flag is set before the wake, so the woken thread finds it and ends; the event is freed
    // after the join because the thread may still be using it.
    mEnd.store(true);
    mpWake->set();
    mpThread->join();
    mpThread.reset();
    mpWake.reset();
}

void cQelFrameWatch::run(void* self) {
    auto* watch = static_cast<cQelFrameWatch*>(self);
    while (!watch->mEnd.load()) {
        watch->mpWake->wait(kLookMs);
        if (watch->mEnd.load()) break;
        const std::string line = watch->look(platform::milliseconds());
        if (line.empty()) continue;
        std::fputs(line.c_str(), stdout);
        std::fflush(stdout);
    }
}
