/*
 * Reads ring records line by line, turns each into one writer entry, and has the writer lay out
 * the bytes. read picks the record by its first word, checks its values and stops at the first
 * mistake; fps and priority go straight onto the writer, a ring goes through ringEntry, so source
 * order becomes entry order. ringEntry fills four zeroed blocks at fixed offsets and checks
 * nothing itself: the limits read enforces are what let it narrow frame counts to 16 bits and size
 * the point list.
 */
#include "tools/effect2d_content/Effect2DSource.h"

#include <cmath>
#include <cstring>
#include <sstream>

#include "engine/effect/Effect2DKinds.h"
#include "tools/effect2d_content/Effect2DWriter.h"

namespace effect2dsource {
namespace {

using Bytes = std::vector<u8>;

// Neither this nor the two helpers below grow the block or check its end; the caller sizes it
// first. Low byte first: 0x0801 becomes 01 08.
void put16(Bytes& b, size_t at, u16 v) {
    b[at] = static_cast<u8>(v);
    b[at + 1] = static_cast<u8>(v >> 8);
}
void put32(Bytes& b, size_t at, u32 v) {
    for (u32 i = 0; i < 4; ++i) b[at + i] = static_cast<u8>(v >> (8 * i));
}
// The float's bits go out unchanged: 1.0f is 0x3F800000, stored as 00 00 80 3F.
void putF(Bytes& b, size_t at, f32 v) {
    u32 w;
    std::memcpy(&w, &v, 4);
    put32(b, at, w);
}

// Base block: group, material, pool size, seed, start delay, angle.
constexpr u32 B_GROUP = 0, B_MATERIAL = 4, B_POOL = 8, B_SEED = 12, B_START_DELAY = 28, kBaseBytes = 112;
// Kind block (line strip): colours, intensity, scale; the strip fields at 80.
constexpr u32 K_COLOUR_A = 32, K_COLOUR_B = 36, K_INTENSITY = 40, K_SCALE = 48;
// Envelope mode 1: fade in, hold and fade out, each {base, range}.
constexpr u32 E_FADE_IN = 0, E_HOLD = 4, E_FADE_OUT = 8, kEnvelopeBytes = 20;
constexpr u8 kLineStrip = 3, kEnvelopeFade = 1, kMotionFollow = 0, kEmitOnce = 0, kOutline = 1;

struct Ring {
    u32 mPoints;
    u32 mColour;
    f32 mSize, mGrowth;
    u32 mFadeIn, mHold, mFadeOut, mDelay;
};

Effect2DWriter::Entry ringEntry(const Ring& r) {
    using namespace Effect2DKindBlock;
    Effect2DWriter::Entry e;
    Bytes base(kBaseBytes);
    put32(base, B_GROUP, 1);
    put32(base, B_MATERIAL, 1);
    put32(base, B_POOL, 1);
    put32(base, B_SEED, 1);
    put16(base, B_START_DELAY, static_cast<u16>(r.mDelay));

    // The kind block, then the outline's shape block behind it.
    const u32 strip = stripFieldsAt(kLineStrip);
    const u32 shapeAt = kindBlockBytes(kLineStrip);
    // The point list closes the block at 8 bytes a point, so 16 points add 128 bytes; whatever is
    // not written below stays zero.
    Bytes kind(shapeAt + SH1_POINTS + 8 * r.mPoints);
    put32(kind, K_COLOUR_A, r.mColour);
    put32(kind, K_COLOUR_B, r.mColour);
    putF(kind, K_INTENSITY, 1.0f);
    putF(kind, K_SCALE, 1.0f);
    // The outline kind sits in the low byte, the point count above it: 8 points give 0x0801.
    put16(kind, strip + S_WORD, static_cast<u16>(kOutline | r.mPoints << 8));
    // Counted from the start of the kind block, so it holds wherever the writer places the block.
    put32(kind, strip + S_SHAPE_BLOCK, shapeAt);
    putF(kind, shapeAt + SH1_EXTENT_X, r.mSize);
    putF(kind, shapeAt + SH1_EXTENT_Y, r.mSize);
    putF(kind, shapeAt + SH1_EXTENT_SPEED_X, r.mGrowth);
    putF(kind, shapeAt + SH1_EXTENT_SPEED_Y, r.mGrowth);
    for (u32 i = 0; i < r.mPoints; ++i) {
        // Multiplying by i first keeps the division in f64; 4 points give 0, 90, 180 and 270
        // degrees. The points lie on a circle of radius 1; the size is written only as the
        // extents.
        const f64 a = 2.0 * 3.141592653589793 * i / r.mPoints;
        putF(kind, shapeAt + SH1_POINTS + 8 * i, static_cast<f32>(std::cos(a)));
        putF(kind, shapeAt + SH1_POINTS + 8 * i + 4, static_cast<f32>(std::sin(a)));
    }

    Bytes env(kEnvelopeBytes);
    put16(env, E_FADE_IN, static_cast<u16>(r.mFadeIn));
    put16(env, E_HOLD, static_cast<u16>(r.mHold));
    put16(env, E_FADE_OUT, static_cast<u16>(r.mFadeOut));

    e.mBlock[0] = std::move(base);
    e.mBlock[1] = std::move(kind);
    e.mBlock[2] = std::move(env);
    // All zero, but not empty: an empty block would leave the motion word without an offset.
    e.mBlock[3] = Bytes(16);
    e.mMode[0] = kEmitOnce;
    e.mMode[1] = kLineStrip;
    e.mMode[2] = kEnvelopeFade;
    e.mMode[3] = kMotionFollow;
    return e;
}

// Read signed and wide, so that -1 is refused instead of wrapping and 40000 is seen whole. On a
// refusal *v keeps its value.
bool frames(std::istringstream& ls, u32* v) {
    s64 n;
    if (!(ls >> n) || n < 0 || n > 0x7FFF) return false;
    *v = static_cast<u32>(n);
    return true;
}

}  // namespace

bool read(const std::string& text, Effect2DWriter* writer, std::string* error) {
    *writer = Effect2DWriter{};
    std::istringstream in(text);
    std::string line;
    u32 lineNo = 0;
    auto fail = [&](const std::string& why) {
        *error = "line " + std::to_string(lineNo) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        // Blank and comment-only lines count too, so the number in an error matches the file.
        ++lineNo;
        std::istringstream ls(line.substr(0, line.find('#')));
        std::string word;
        if (!(ls >> word)) continue;
        if (word == "fps") {
            f32 fps;
            if (!(ls >> fps) || !(fps >= 1.0f && fps <= 240.0f)) return fail("fps <frame rate 1-240>");
            writer->mBaseFps = fps;
        } else if (word == "priority") {
            s64 n;
            if (!(ls >> n) || n < 0 || n > 0xFFFFFFFFll) return fail("priority <0-4294967295>");
            writer->mDrawPriority = static_cast<u32>(n);
        } else if (word == "ring") {
            Ring r{};
            std::string colour;
            s64 points;
            const char* usage = "ring <points 3-16> <colour, 8 hex digits> <size> <growth> <fade in> <hold> "
                                "<fade out> [<delay>], frames 0-32767";
            if (!(ls >> points >> colour >> r.mSize >> r.mGrowth) || points < kRingPointsMin ||
                points > kRingPointsMax || colour.size() != 8 ||
                colour.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                return fail(usage);
            if (!std::isfinite(r.mSize) || !std::isfinite(r.mGrowth) || r.mSize < 0.0f)
                return fail("the size is finite and not negative, the growth finite");
            if (!frames(ls, &r.mFadeIn) || !frames(ls, &r.mHold) || !frames(ls, &r.mFadeOut)) return fail(usage);
            // The delay is optional: skipping blanks reaches the end when it is absent, and the 0
            // from Ring r{} stands. Anything else there must start with a valid frame count.
            if (!(ls >> std::ws).eof() && !frames(ls, &r.mDelay)) return fail(usage);
            if (r.mFadeIn + r.mHold + r.mFadeOut == 0) return fail("a ring that never shows");
            r.mPoints = static_cast<u32>(points);
            r.mColour = static_cast<u32>(std::stoul(colour, nullptr, 16));
            // Tested before the push, so the 32nd ring is taken and the 33rd refused.
            if (writer->mEntries.size() == kRingsMax) return fail("more than 32 rings");
            writer->mEntries.push_back(ringEntry(r));
        } else {
            return fail("unknown record " + word);
        }
        // Catches what a number left behind as well: a delay of 2.5 reads as 2 and leaves .5.
        std::string rest;
        if (ls >> rest) return fail("more values than the record takes");
    }
    if (writer->mEntries.empty()) {
        lineNo = 0;
        *error = "an effect without rings";
        return false;
    }
    return true;
}

bool build(const std::string& text, std::vector<u8>* out, std::string* error) {
    Effect2DWriter w;
    return read(text, &w, error) && w.build(out, error);
}

}  // namespace effect2dsource
