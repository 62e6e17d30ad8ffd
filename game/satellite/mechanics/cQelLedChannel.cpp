/*
 * Turns one lamp channel's table of timed colours into the colour to show now, held or faded
 * between entries. setup() takes the table and rewinds it; step() adds the elapsed ms, wraps or
 * ends at the end marker and leaves the colour for getColour(). Without a usable table step()
 * gives black.
 */
#include "game/satellite/mechanics/cQelLedChannel.h"

namespace qel_led_channel {

u8 part(u32 rgb, u32 shift) { return static_cast<u8>((rgb >> shift) & 0xFFu); }

// From a towards b by num / den, in unsigned integers with the division last.
u8 fade(u8 a, u8 b, u32 num, u32 den) {
    // Splitting by direction keeps the unsigned difference from wrapping. The quotient is cut, so
    // the result stays on a's side: halfway from 0 to 255 is 127, from 255 to 0 it is 128.
    if (b >= a) return static_cast<u8>(a + (static_cast<u32>(b - a) * num) / den);
    return static_cast<u8>(a - (static_cast<u32>(a - b) * num) / den);
}

}  // namespace qel_led_channel

void cQelLedChannel::setup(const cQelLedPatterns::Channel& channel) {
    mpSteps = channel.mpSteps;
    // A table needs at least one colour and the end marker, whose top byte holds the loop target.
    mStepCount = channel.mpSteps && channel.mCount >= 2 ? channel.mCount : 0;
    mMode = channel.mMode;
    mStepIndex = 0;
    mElapsed = 0;
    mLoop = mStepCount ? mpSteps[mStepCount - 1].mColour >> 24 : 0;
}

u32 cQelLedChannel::getColour() const {
    return (static_cast<u32>(mColour[0]) << 16) | (static_cast<u32>(mColour[1]) << 8) | mColour[2];
}

void cQelLedChannel::setColour(u32 rgb) {
    mColour[0] = qel_led_channel::part(rgb, 16);
    mColour[1] = qel_led_channel::part(rgb, 8);
    mColour[2] = qel_led_channel::part(rgb, 0);
    mColour[3] = 0xFF;
}

void cQelLedChannel::step(u32 d) {
    if (mStepCount == 0) {
        setColour(0);
        return;
    }
    const u32 last = mStepCount - 1;  // the end marker
    const u32 period = mpSteps[last].mTime;
    mElapsed += d;
    while (mElapsed >= period) {
        mElapsed -= period;
        if (mLoop == cQelLedPatterns::kLoopOnce) {
            mStepCount = 0;  // idle from the next cycle; this one keeps its colour
            return;
        }
        // A loop target other than 0 drops the overshoot: with a period of 300 and the target at
        // 100, 320 becomes 100. Target 0 keeps it, giving 20.
        if (mLoop != 0) mElapsed = mLoop < last ? mpSteps[mLoop].mTime : 0;
        if (period == 0) break;
    }
    u32 i = 0;
    while (i + 1 < last && mpSteps[i + 1].mTime <= mElapsed) ++i;
    const u32 from = mpSteps[i].mColour & 0xFFFFFFu;
    if (mMode != cQelLedPatterns::MODE_FADE) {
        setColour(from);
        return;
    }
    u32 to;
    if (i + 1 < last)
        to = mpSteps[i + 1].mColour & 0xFFFFFFu;
    else if (mLoop == cQelLedPatterns::kLoopOnce)
        to = from;  // a one-shot holds its last step
    else
        to = mpSteps[mLoop < last ? mLoop : 0].mColour & 0xFFFFFFu;
    if (to == from) {
        setColour(from);
        return;
    }
    // After the last colour, i + 1 is the end marker, so its time sets the length of the closing
    // fade.
    const u32 t0 = mpSteps[i].mTime;
    const u32 den = mpSteps[i + 1].mTime - t0;
    const u32 num = mElapsed - t0;
    if (den == 0) {
        setColour(to);
        return;
    }
    using qel_led_channel::fade;
    using qel_led_channel::part;
    setColour((static_cast<u32>(fade(part(from, 16), part(to, 16), num, den)) << 16) |
              (static_cast<u32>(fade(part(from, 8), part(to, 8), num, den)) << 8) |
              fade(part(from, 0), part(to, 0), num, den));
}
