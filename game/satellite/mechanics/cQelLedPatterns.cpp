/*
 * Builds the step tables of the lamp patterns and answers lookups by number. Small builder
 * functions turn a period and a few colours into nine channel tables, and buildAll assigns one
 * such result to each pattern number. The catalogue object keeps those tables and a second,
 * pointer-based view of them, which is what get() hands out. It is created by whichever of the
 * three lookups comes first and is not changed afterwards, so the pointers stay good while the
 * program runs.
 */
#include "game/satellite/mechanics/cQelLedPatterns.h"

#include <vector>

namespace qel_led_patterns {

constexpr u32 K = 0x000000;
constexpr u32 W = 0xFFFFFF;
constexpr u32 R = 0xFF0000;
constexpr u32 G = 0x00FF00;
constexpr u32 B = 0x0000FF;
constexpr u32 Y = 0xFFFF00;
constexpr u32 C = 0x00FFFF;
constexpr u32 M = 0xFF00FF;
constexpr u32 O = 0xFFA500;  // orange
constexpr u32 I = 0x4B0082;  // indigo
constexpr u32 kViolet = 0xA500C0;
constexpr u32 kRose = 0xFF0080;
constexpr u32 kCream = 0xFFFF80;
constexpr u32 kDeepBlue = 0x2500C1;
constexpr u32 kSky = 0x0080FF;

using Table = std::vector<sQelLedStep>;

// One pattern as the builders make it, owning its tables. The period and the one-shot flag repeat
// what the end markers already say, so that the lookups need not read a table; the builders must
// keep both in step.
struct Built {
    Table mTable[cQelLedPatterns::kSeatChannels];
    u32 mMode = cQelLedPatterns::MODE_STEP;
    bool mOneShot = false;
    u32 mPeriod = 0;
};

// Distance of a channel from the centre channel 4 (0 to 4).
u32 distance(u32 channel) { return channel >= 4 ? channel - 4 : 4 - channel; }

// Appends the end marker, so it must come after the last real step. The loop value goes into the
// top byte: close(t, 17000, 1) appends {17000, 0x01000000}, and kLoopOnce gives 0xFF000000.
void close(Table& t, u32 period, u32 loop) { t.push_back({period, loop << 24}); }

// Gives each of the nine channels its own copy of the table, end marker included.
void allChannels(Built& b, const Table& t) {
    for (Table& own : b.mTable) own = t;
}

// Equal segments of the colours, on every channel.
Built sequence(u32 period, bool oneShot, u32 mode, std::initializer_list<u32> colours, u32 loop = 0) {
    Built b;
    b.mMode = mode;
    b.mOneShot = oneShot;
    b.mPeriod = period;
    Table t;
    const u32 n = static_cast<u32>(colours.size());
    u32 i = 0;
    // Multiplying before dividing spreads the rounding over the segments instead of letting it add
    // up: six colours in 6200 ms start at 0, 1033, 2066, 3100, 4133 and 5166.
    for (const u32 c : colours) t.push_back({period * i++ / n, c});
    // A one-shot takes the play-once marker, whatever loop the caller passed.
    close(t, period, oneShot ? cQelLedPatterns::kLoopOnce : loop);
    allChannels(b, t);
    return b;
}

// Two colours taking turns every half milliseconds, on every channel.
Built blink(u32 period, bool oneShot, u32 on, u32 off, u32 half) {
    Built b;
    b.mOneShot = oneShot;
    b.mPeriod = period;
    Table t;
    // Even steps are on, odd ones off, and half must not be 0 or the loop would never end. With
    // 8000 and 250 there are 32 steps, the last one off at 7750, so the one-shot ends dark. Each
    // one-shot blink in the catalogue has an even number of halves for this.
    for (u32 at = 0, k = 0; at < period; at += half, ++k) t.push_back({at, (k & 1) ? off : on});
    close(t, period, oneShot ? cQelLedPatterns::kLoopOnce : 0);
    allChannels(b, t);
    return b;
}

// A ripple from the centre: a channel turns the colour at start + its
// distance times pace (black before) and holds it to the period; played once.
Built ripple(u32 period, u32 colour, u32 start, u32 pace) {
    Built b;
    b.mOneShot = true;
    b.mPeriod = period;
    for (u32 j = 0; j < cQelLedPatterns::kSeatChannels; ++j) {
        Table& t = b.mTable[j];
        const u32 at = start + distance(j) * pace;
        // A channel that turns at 0 ms gets no black step, because two steps would then share the
        // start time 0. With start 0 that is channel 4 alone; with start 50 every channel begins
        // black.
        if (at > 0) t.push_back({0, K});
        // The turn has to lie before the period to keep the times ascending. For pattern 6 (start
        // 0, pace 50) channel 4 turns at 0 ms, channels 3 and 5 at 50 ms, and channels 0 and 8 at
        // 200 ms.
        t.push_back({at, colour});
        close(t, period, cQelLedPatterns::kLoopOnce);
    }
    return b;
}

// A running light: nine equal segments; channel j shows colours[(s + j) % 9]
// in segment s, so the light runs from channel 8 towards channel 0 and the
// two sides of the seat differ.
Built wave(u32 period, u32 mode, const u32 (&colours)[9]) {
    Built b;
    b.mMode = mode;
    b.mPeriod = period;
    for (u32 j = 0; j < cQelLedPatterns::kSeatChannels; ++j) {
        Table& t = b.mTable[j];
        // In the 30100 ms rainbow, segment 1 starts at 3344 ms; channel 0 then shows colours[1],
        // orange, and channel 8 shows colours[0], red, which channel 0 had in segment 0.
        for (u32 s = 0; s < 9; ++s) t.push_back({period * s / 9, colours[(s + j) % 9]});
        close(t, period, 0);
    }
    return b;
}

// A light of the colour running over black.
Built chase(u32 period, u32 mode, u32 colour, u32 trail = K) {
    // The trail sits one channel behind the light as it moves down: in segment 2 the light is on
    // channel 7 and the trail on channel 8. Passing the same colour twice makes the light two
    // channels wide.
    const u32 colours[9] = {colour, trail, K, K, K, K, K, K, K};
    return wave(period, mode, colours);
}

// The index is the number callers ask for, so entries must keep their places. The vector starts
// with kCount default entries; a number left unassigned would have empty tables without even an
// end marker.
std::vector<Built> buildAll() {
    constexpr u32 S = cQelLedPatterns::MODE_STEP;
    constexpr u32 F = cQelLedPatterns::MODE_FADE;
    const u32 rainbow[9] = {R, O, Y, G, C, B, I, M, W};
    std::vector<Built> p(cQelLedPatterns::kCount);
    p[0] = sequence(100, false, S, {K});
    p[1] = wave(30100, F, rainbow);
    p[2] = sequence(16750, false, S, {W, R, Y, G, C, B, M, O, I, W});
    p[3] = sequence(2000, false, S, {W});
    // The four steps start at 0, 4250, 8500 and 12750 ms. Restarting at step 1 means going back to
    // 4250, so white shows only in the first pass.
    p[4] = blink(8000, true, Y, K, 250);
    // A white start, then red, green and blue over and over (loop at step 1).
    p[5] = sequence(17000, false, S, {W, R, G, B}, 1);
    p[6] = ripple(1000, R, 0, 50);
    p[7] = sequence(2000, false, F, {Y, K});
    p[8] = sequence(400, false, F, {W, K});
    p[9] = sequence(4000, false, F, {R, B});
    p[10] = sequence(800, false, F, {G, K});
    p[11] = sequence(2000, false, F, {C, K});
    p[12] = blink(1000, false, R, K, 500);
    p[13] = ripple(5000, G, 50, 50);
    p[14] = blink(1100, false, Y, K, 550);
    p[15] = chase(800, F, R, R);
    p[16] = chase(800, F, B, B);
    p[17] = sequence(600, false, F, {M, K});
    p[18] = sequence(6200, false, S, {R, Y, G, C, B, M});
    p[19] = blink(10000, true, R, K, 250);
    p[20] = blink(10000, true, G, K, 250);
    p[21] = blink(10000, true, B, K, 250);
    p[22] = blink(10000, true, Y, K, 250);
    p[23] = blink(1200, false, O, K, 600);
    p[24] = ripple(5650, C, 0, 100);
    const u32 pulse[6] = {R, G, B, Y, C, M};
    // Fills 25 to 30, one pulse per colour; the loop near the end fills 60 to 65 from the same
    // colour list.
    for (u32 k = 0; k < 6; ++k) p[25 + k] = sequence(1090, false, F, {pulse[k], K});
    p[31] = blink(4000, true, W, K, 200);
    p[32] = ripple(6400, M, 0, 80);
    p[33] = sequence(2000, false, F, {B});
    p[34] = sequence(1500, false, F, {O, I});
    p[35] = blink(1500, false, kViolet, K, 750);
    p[36] = chase(900, F, R, Y);
    p[37] = chase(600, F, Y, O);
    p[38] = chase(300, F, W, Y);
    p[39] = chase(640, F, M, R);
    p[40] = blink(200, false, W, K, 100);
    p[41] = blink(750, false, kRose, K, 375);
    p[42] = sequence(500, false, S, {W});
    p[43] = blink(1000, false, G, Y, 500);
    p[44] = sequence(3900, false, S, {kCream, Y, O});
    p[45] = chase(900, F, B, C);
    p[46] = chase(600, F, C, G);
    p[47] = chase(300, F, W, C);
    p[48] = chase(640, F, G, B);
    p[49] = sequence(100, true, S, {W});
    p[50] = ripple(5650, Y, 0, 100);
    p[51] = chase(4400, S, W);
    p[52] = chase(300, F, G);
    p[53] = blink(2000, false, R, B, 1000);
    p[54] = sequence(4000, false, F, {kDeepBlue, kSky});
    p[55] = ripple(5000, W, 0, 100);
    p[56] = blink(2000, false, C, M, 1000);
    p[57] = sequence(3200, false, F, {W, O});
    p[58] = blink(3000, true, M, K, 150);
    p[59] = sequence(5000, false, F, {R, G, B});
    for (u32 k = 0; k < 6; ++k) p[60 + k] = chase(8700, S, pulse[k]);
    p[66] = sequence(12000, false, S, {R, B, G, W});
    return p;
}

// The pattern view points into the tables of mBuilt. mBuilt is declared with its initialiser, so
// it is complete before the constructor body takes the pointers; resizing a table later, or
// copying this object, would leave pointers that do not belong to it.
struct Catalogue {
    std::vector<Built> mBuilt = buildAll();
    cQelLedPatterns::Pattern mPattern[cQelLedPatterns::kCount];
    Catalogue() {
        for (s32 n = 0; n < cQelLedPatterns::kCount; ++n) {
            const Built& b = mBuilt[static_cast<size_t>(n)];
            for (u32 j = 0; j < cQelLedPatterns::kSeatChannels; ++j) {
                cQelLedPatterns::Channel& c = mPattern[n].mChannel[j];
                c.mpSteps = b.mTable[j].data();
                // The count includes the end marker, so the last real step is at mCount - 2.
                c.mCount = static_cast<u32>(b.mTable[j].size());
                c.mMode = b.mMode;
            }
        }
    }
};

const Catalogue& catalogue() {
    // A function-local static is constructed once even when several threads arrive together; the
    // others wait until it is complete.
    static const Catalogue c;
    return c;
}

}  // namespace qel_led_patterns

// The range check comes before the catalogue is touched, so a request such as -1 (no pattern)
// returns null without building anything.
const cQelLedPatterns::Pattern* cQelLedPatterns::get(s32 number) {
    if (number < 0 || number >= kCount) return nullptr;
    return &qel_led_patterns::catalogue().mPattern[number];
}

bool cQelLedPatterns::isOneShot(s32 number) {
    if (number < 0 || number >= kCount) return false;
    return qel_led_patterns::catalogue().mBuilt[static_cast<size_t>(number)].mOneShot;
}

u32 cQelLedPatterns::getPeriod(s32 number) {
    if (number < 0 || number >= kCount) return 0;
    return qel_led_patterns::catalogue().mBuilt[static_cast<size_t>(number)].mPeriod;
}
