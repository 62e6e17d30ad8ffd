// Texture-pattern animation: the start of a particle's pattern from the
// birth record and the pattern table, the frame steps, the wrapped texture
// offsets, and the polygon family animating its pattern frame by frame.

#include <gtest/gtest.h>

#include <cstring>

#include "engine/effect/ParticlePattern.h"
#include "engine/effect/PolygonQuad.h"
#include "engine/effect/PolylinePoints.h"
#include "engine/effect/cParticleGeneratorBillboardStrip.h"
#include "engine/effect/cParticleGeneratorLightShaft.h"
#include "engine/effect/cParticleGeneratorModel.h"
#include "engine/effect/cParticleGeneratorPolygon.h"
#include "engine/effect/cParticleGeneratorTrail.h"
#include "engine/effect/tests/particle_family_support.h"

namespace pattern_anim_test {

using namespace fxtest;
using ParticleDraw::PatternState;
using ParticlePattern::PatternAnimInit;

namespace {

// A pattern table of two rows: row 0 with four frames, row 1 with one.
Bytes patternTable() {
    // Two 32-byte row entries come first, each with the byte offset of its frames at +0 and a
    // 16-bit frame count at +4. The 24-byte frames follow: row 0's four start at 64, row 1's
    // single one at 64 + 4 * 24 = 160, and the table ends at 184. The starts tested here read the
    // offset and the count, so the frame entries themselves are left unfilled.
    Bytes t(64 + 5 * 24);
    put32(t, 0, 64);
    put16(t, 4, 4);
    put32(t, 32, 64 + 4 * 24);
    put16(t, 36, 1);
    return t;
}

// The pattern functions take the table's length as a 32-bit byte count next to the pointer.
u32 size(const Bytes& b) { return static_cast<u32>(b.size()); }

// Each case starts a polygon particle on a usable row and checks that the count comes from the
// table and that the step is stored as its remainder by that count.
TEST(PatternStartTest, FrameCountAndStepFromTheTableRow) {
    const Bytes table = patternTable();
    struct Case {
        u32 row;
        f32 step;
        u16 count;
        f32 stored;
    } cases[] = {
        {0, 7.5f, 4, 3.5f}, {0, -1.5f, 4, -1.5f}, {0, -9.0f, 4, -1.0f}, {1, 2.25f, 1, 0.25f}, {1, -0.5f, 1, -0.5f},
    };
    // The remainder keeps the sign of the step. With four frames 7.5 becomes 7.5 - 4 = 3.5, -1.5
    // stays, and -9 becomes -9 + 8 = -1; with one frame only the fraction is left, so 2.25 becomes
    // 0.25.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        PolygonParticle p{};
        p.mBufferSelect = ParticleRecord::SELECT_PREVIOUS;
        const PatternAnimInit init{0x3, c.row, 1.5f, c.step, 0.25f};
        // The result is false when the pattern starts on a table row; the kinds that reset for
        // want of one return true instead.
        EXPECT_FALSE(ParticlePattern::startPatternAnimPolygon(p, table.data(), size(table), init));
        EXPECT_EQ(p.mPatternState.mPatternFlags, 0x3);
        EXPECT_EQ(p.mPatternState.mPatternRow, c.row);
        EXPECT_EQ(p.mPatternState.mPatternCount, c.count);
        EXPECT_EQ(p.mPatternState.mPatternLast, c.count - 1);
        EXPECT_FLOAT_EQ(p.mPatternState.mPatternStep, c.stored);
        EXPECT_FLOAT_EQ(p.mPatternState.mPatternCursor, 1.5f);
        // Both buffered positions take the start value, so a blend between the previous and the
        // current slot shows no movement before the first step.
        EXPECT_FLOAT_EQ(p.mPatternPos[0], 1.5f);
        EXPECT_FLOAT_EQ(p.mPatternPos[1], 1.5f);
        EXPECT_FLOAT_EQ(p.mPatternInput, 0.25f);
        // The live bit is added to the selection bits the particle already had. Overwriting them
        // would lose which slot is the current one.
        EXPECT_EQ(p.mBufferSelect, ParticleRecord::SELECT_PREVIOUS | ParticleRecord::SELECT_PATTERN_LIVE);
    }
}

// The same two failures are given to a billboard, which goes on as a one-frame pattern, and to a
// polyline, which drops its pattern and says so by returning true.
TEST(PatternStartTest, WithoutAUsableRowCountedKindsGoLiveAndOthersReset) {
    const Bytes table = patternTable();
    const PatternAnimInit init{0x303, 0, 2.0f, 2.5f, 0.5f};
    // No table, and a row past the table's end.
    for (const Bytes* t : {static_cast<const Bytes*>(nullptr), &table}) {
        PatternAnimInit in = init;
        // Row 9 would begin at byte 9 * 32 = 288 of a 184-byte table, so the start has to turn it
        // down by the length before it reads the entry.
        if (t) in.mPatternRow = 9;
        const u8* data = t ? t->data() : nullptr;
        const u32 n = t ? size(*t) : 0;

        // The billboard start writes its state into raw bytes. It is copied out with memcpy
        // instead of read through a cast pointer, which avoids alignment and aliasing trouble;
        // PatternState must fit these 16 bytes.
        u8 state[16];
        f32 pos[2] = {7, 7}, input = 0;
        ParticleRecord b{};
        ParticlePattern::startPatternAnimBillboard(b, state, &pos[0], &pos[1], &input, data, n, in);
        PatternState s;
        std::memcpy(&s, state, sizeof s);
        EXPECT_EQ(s.mPatternCount, 1);
        EXPECT_EQ(s.mPatternLast, 0);
        // The fallback count of one still reduces the step: 2.5 leaves 0.5.
        EXPECT_FLOAT_EQ(s.mPatternStep, 0.5f);
        EXPECT_FLOAT_EQ(pos[0], 2.0f);
        EXPECT_FLOAT_EQ(input, 0.5f);
        EXPECT_NE(b.mBufferSelect & ParticleRecord::SELECT_PATTERN_LIVE, 0);

        PolylineParticle l{};
        // The live bit, the offset and the position are set to something other than their reset
        // values, so the checks below show that the reset really writes them.
        l.mBufferSelect = ParticleRecord::SELECT_PATTERN_LIVE;
        l.mUvStateOffset = 40;
        l.mPatternPos[0] = 3.0f;
        EXPECT_TRUE(ParticlePattern::startPatternAnimPolyline(l, data, n, in));
        EXPECT_EQ(l.mPatternState.mPatternFlags, 0x303) << "the flags stay";
        EXPECT_EQ(l.mPatternState.mPatternRow, 0);
        EXPECT_EQ(l.mPatternState.mPatternCount, 1);
        EXPECT_FLOAT_EQ(l.mPatternState.mPatternCursor, 0.0f);
        EXPECT_FLOAT_EQ(l.mPatternState.mPatternStep, 0.0f);
        EXPECT_FLOAT_EQ(l.mPatternPos[0], 0.0f);
        EXPECT_FLOAT_EQ(l.mPatternInput, 0.0f);
        EXPECT_EQ(l.mUvStateOffset, 0);
        EXPECT_EQ(l.mBufferSelect & ParticleRecord::SELECT_PATTERN_LIVE, 0);
    }
}

// Bit 0x100 turns the tangent sign negative and sets the second parity field; the first parity
// field is the exclusive or of bits 0x100 and 0x200, so with both set (0x300) it is 0 again.
TEST(PatternStartTest, PolygonMirrorFieldsFollowTheFlags) {
    struct Case {
        u32 flags;
        f32 sign;
        u8 parity, mirrorU;
    } cases[] = {{0, 1, 0, 0}, {0x100, -1, 1, 1}, {0x200, 1, 1, 0}, {0x300, -1, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        PolygonParticle p{};
        p.mUvStateOffset = 12;
        // No table is given, so the mirror fields must be set from the flags even when no row can
        // be found.
        ParticlePattern::startPatternAnimPolygon(p, nullptr, 0, {c.flags, 0, 0, 0, 0});
        EXPECT_FLOAT_EQ(p.mTangentSign, c.sign);
        EXPECT_EQ(p.mMirrorParity, c.parity);
        EXPECT_EQ(p.mMirrorParity2, c.mirrorU);
        EXPECT_EQ(p.mUvStateOffset, 0);
    }
}

// One start value goes through each layout's own start function. The layouts differ in where they
// keep the state, the two positions and the input, so every block gathers them and hands them to
// the same check.
TEST(PatternStartTest, EachLayoutKeepsItsPatternWhereItsRecordDoes) {
    // Row 0 of four frames; the step reduced by the count.
    const Bytes table = patternTable();
    const PatternAnimInit init{0x3, 0, 1.5f, 7.5f, 0.25f};
    const auto expectStarted = [](const PatternState& s, f32 pos0, f32 pos1, f32 input, u8 select) {
        EXPECT_EQ(s.mPatternFlags, 0x3);
        EXPECT_EQ(s.mPatternCount, 4);
        EXPECT_EQ(s.mPatternLast, 3);
        EXPECT_FLOAT_EQ(s.mPatternCursor, 1.5f);
        EXPECT_FLOAT_EQ(s.mPatternStep, 3.5f);
        EXPECT_FLOAT_EQ(pos0, 1.5f);
        EXPECT_FLOAT_EQ(pos1, 1.5f);
        EXPECT_FLOAT_EQ(input, 0.25f);
        EXPECT_NE(select & ParticleRecord::SELECT_PATTERN_LIVE, 0);
    };
    {
        SCOPED_TRACE("billboard strip");
        BillboardStripParticle p{};
        ParticlePattern::startPatternAnimBillboardStrip(p, table.data(), size(table), init);
        PatternState s;
        std::memcpy(&s, p.mPatternState, sizeof s);
        // The strip has its two positions in the fourth component of its first two quad rows, so
        // code that writes a whole row also overwrites a pattern position.
        expectStarted(s, p.mQuadRow[0][3], p.mQuadRow[1][3], p.mPatternInput, p.mBufferSelect);
    }
    {
        SCOPED_TRACE("size billboard");
        SizeBillboardParticle p{};
        ParticlePattern::startPatternAnimSizeBillboard(p, table.data(), size(table), init);
        PatternState s;
        std::memcpy(&s, p.mPatternState, sizeof s);
        expectStarted(s, p.mPatternPos[0], p.mPatternPos[1], p.mPatternInput, p.mBufferSelect);
    }
    {
        SCOPED_TRACE("light shaft");
        LightShaftParticle p{};
        ParticlePattern::startPatternAnimLightShaft(p, table.data(), size(table), init);
        expectStarted(p.mPatternState, p.mPatternPos[0], p.mPatternPos[1], p.mPatternInput, p.mBufferSelect);
        // Without a table: one frame, still live.
        LightShaftParticle q{};
        ParticlePattern::startPatternAnimLightShaft(q, nullptr, 0, init);
        EXPECT_EQ(q.mPatternState.mPatternCount, 1);
        // Against a count of one the step of 7.5 keeps only its fraction, 0.5.
        EXPECT_FLOAT_EQ(q.mPatternState.mPatternStep, 0.5f);
        EXPECT_NE(q.mBufferSelect & ParticleRecord::SELECT_PATTERN_LIVE, 0);
    }
    {
        SCOPED_TRACE("trail");
        TrailParticle p{};
        EXPECT_FALSE(ParticlePattern::startPatternAnimTrail(p, table.data(), size(table), init));
        expectStarted(p.mPatternState, p.mPatternPos[0], p.mPatternPos[1], p.mPatternInput, p.mBufferSelect);
        // Without a table it resets keeping the flags, and clears its
        // scroll switch before anything else.
        TrailParticle q{};
        q.mScrollOn = 1;
        EXPECT_TRUE(ParticlePattern::startPatternAnimTrail(q, nullptr, 0, init));
        EXPECT_EQ(q.mScrollOn, 0);
        EXPECT_EQ(q.mPatternState.mPatternFlags, 0x3);
        EXPECT_EQ(q.mPatternState.mPatternCount, 1);
        EXPECT_EQ(q.mBufferSelect & ParticleRecord::SELECT_PATTERN_LIVE, 0);
    }
    {
        SCOPED_TRACE("model");
        ModelParticle p{};
        EXPECT_FALSE(ParticlePattern::startPatternAnimModel(p, table.data(), size(table), init, 0x15));
        const ModelParticle::Anim& a = p.mAnim;
        // The model keeps the same values under other names in its animation block. They are put
        // in PatternState's field order here, so a change to either order has to be followed in
        // this line.
        const PatternState s{a.mPlayFlags, a.mSet, a.mFrameCount, a.mLastFrame, a.mFrame, a.mSpeed};
        expectStarted(s, a.mFrames[0], a.mFrames[1], a.mTrackInput, p.mBufferSelect);
        EXPECT_EQ(a.mOptions, 0x15) << "the channel mask follows the input";
        // Reset, the model clears its flags and mask too.
        ModelParticle q{};
        EXPECT_TRUE(ParticlePattern::startPatternAnimModel(q, nullptr, 0, init, 0x15));
        EXPECT_EQ(q.mAnim.mPlayFlags, 0);
        EXPECT_EQ(q.mAnim.mFrameCount, 1);
        EXPECT_EQ(q.mAnim.mLastFrame, 0);
        EXPECT_FLOAT_EQ(q.mAnim.mFrames[1], 0.0f);
        EXPECT_FLOAT_EQ(q.mAnim.mTrackInput, 0.0f);
        EXPECT_EQ(q.mAnim.mOptions, 0);
    }
}

// A pattern table of one row of three frames whose entries carry a
// texture rectangle (u16 words) and four floats from +8.
Bytes framedTable() {
    // One 32-byte row entry followed by three 24-byte frames, 104 bytes in all.
    Bytes t(32 + 3 * 24);
    put32(t, 0, 32);
    put16(t, 4, 3);
    for (u32 i = 0; i < 3; ++i) {
        const u32 e = 32 + 24 * i;
        put16(t, e, static_cast<u16>(16 * i));
        put16(t, e + 2, 8);
        put16(t, e + 4, 16);
        put16(t, e + 6, 32);
        // Float k of frame i is 0.25 * i + 0.125 * k, so every frame can be told apart: frame 1
        // holds 0.25, 0.375, 0.5, 0.625 and frame 2 holds 0.5, 0.625, 0.75, 0.875.
        for (u32 k = 0; k < 4; ++k) putF(t, e + 8 + 4 * k, 0.25f * static_cast<f32>(i) + 0.125f * static_cast<f32>(k));
    }
    return t;
}

// The two slots are given different frames, and the cursor in the state agrees with the current
// slot, so a lookup that used the wrong one of them would return another frame's values.
TEST(PatternRectTest, ShaftsAndTrailsTakeTheFrameTheirParticleShows) {
    const Bytes table = framedTable();
    LightShaftParticle s{};
    s.mBufferSelect = ParticleRecord::SELECT_CURRENT;
    // Unblended: the frame of the previous position.
    s.mPatternState = {0x2000, 0, 3, 2, 1.0f, 0.0f};
    // With SELECT_CURRENT set slot 1 is the current one, so the previous position is slot 0 and
    // the expected frame is 2.
    s.mPatternPos[0] = 2.0f, s.mPatternPos[1] = 1.0f;
    u32 rect[2];
    cParticleGeneratorLightShaft::getShaftPatternRect(s, table.data(), size(table), 1.0f, rect);
    // The four 16-bit words are packed in pairs, the first of each pair in the low half. Frame 2
    // has the words 32, 8, 16 and 32.
    EXPECT_EQ(rect[0], 32u | (8u << 16));
    EXPECT_EQ(rect[1], 16u | (32u << 16));
    const VxVector4 region = cParticleGeneratorLightShaft::getShaftPatternRegion(s, table.data(), size(table), 1.0f);
    EXPECT_FLOAT_EQ(region.x, 0.5f);
    EXPECT_FLOAT_EQ(region.w, 0.875f);
    // Without a table: no rectangle and the whole texture as the region.
    cParticleGeneratorLightShaft::getShaftPatternRect(s, nullptr, 0, 1.0f, rect);
    EXPECT_EQ(rect[0], 0u);
    EXPECT_EQ(rect[1], 0u);
    const VxVector4 whole = cParticleGeneratorLightShaft::getShaftPatternRegion(s, nullptr, 0, 1.0f);
    EXPECT_FLOAT_EQ(whole.z, 1.0f);
    EXPECT_FLOAT_EQ(whole.w, 1.0f);

    TrailParticle t{};
    t.mBufferSelect = ParticleRecord::SELECT_CURRENT;
    t.mPatternState = {0x2000, 0, 3, 2, 2.0f, 0.0f};
    // Slot 0, the previous one, shows frame 1 while the cursor already stands at 2; the floats
    // expected below are those of frame 1.
    t.mPatternPos[0] = 1.0f, t.mPatternPos[1] = 2.0f;
    f32 uv[4];
    cParticleGeneratorTrail::getPatternRect(t, table.data(), size(table), 1.0f, uv);
    for (u32 k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(uv[k], 0.25f + 0.125f * static_cast<f32>(k)) << k;
    // A row past the table's end keeps the whole texture.
    t.mPatternState.mPatternRow = 4;
    // Row 4 would start at byte 128, past the 104 bytes of this table, and the rectangle becomes 0
    // to 1 on both axes.
    cParticleGeneratorTrail::getPatternRect(t, table.data(), size(table), 1.0f, uv);
    EXPECT_FLOAT_EQ(uv[0], 0.0f);
    EXPECT_FLOAT_EQ(uv[3], 1.0f);
}

// Bit k of the mask belongs to channel k, so 0x5 moves channels 0 and 2. Channels outside the mask
// still get a pair, a zero one, and the list keeps its four entries.
TEST(ModelUvOffsetTest, MaskedChannelsTakeTheFrameOffsetAndScrollsFollowTheirStates) {
    const Bytes table = framedTable();
    // The particle shows frame 2: its origin less frame 0's, (0.5, 0.5).
    struct Case {
        const char* what;
        u8 mask;
        bool withTable;
        f32 expect[4][2];
    } cases[] = {
        {"mask 0101", 0x5, true, {{0.5f, 0.5f}, {0, 0}, {0.5f, 0.5f}, {0, 0}}},
        {"no mask", 0x0, true, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        {"no table", 0xF, false, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModelParticle p{};
        p.mBufferSelect = ParticleRecord::SELECT_CURRENT;
        // Both slots hold frame 2, so the blend of 0.5 cannot change the result. The offset is
        // frame 2's first two floats less frame 0's: (0.5, 0.625) - (0, 0.125) = (0.5, 0.5).
        p.mAnim = {0x2000, 0, 3, 2, 2.0f, 0.0f, {2.0f, 2.0f}, 0.0f, c.mask};
        ParticlePattern::UvOffsetList list{};
        // The case without a table still passes the table's size, so the null pointer alone must
        // be enough to leave the offsets at zero.
        ParticlePattern::buildTextureOffsets(p, &list, c.withTable ? table.data() : nullptr, size(table), 0.5f);
        ASSERT_EQ(list.mCount, 4u);
        for (u32 k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(list.mPairs[k][0], c.expect[k][0]) << k;
            EXPECT_FLOAT_EQ(list.mPairs[k][1], c.expect[k][1]) << k;
        }
    }
}

// With no table and an empty mask no frame offset is mixed in, and the pairs come from the scroll
// states alone. The part word decides how many there are and which state feeds which channel.
TEST(ModelUvOffsetTest, ScrollStatesOfChannelZeroAndTheExtraLayers) {
    // A record with the scroll state S0 and two extra layers behind it.
    struct Record {
        ModelParticle p;
        f32 s0[8];
        ModelParticle::UvLayer layers[2];
    } r{};
    r.p.mBufferSelect = ParticleRecord::SELECT_CURRENT;  // slot 1 current
    r.p.mAnim.mOptions = 0;
    // The particle finds its scroll blocks by 16-bit byte offsets from its own start. That is why
    // they sit in one Record with it, and why the offsets hold only for fields of this object.
    const auto offsetOf = [&r](const void* field) {
        return static_cast<u16>(static_cast<const u8*>(field) - reinterpret_cast<const u8*>(&r.p));
    };
    r.p.mUvBlock = offsetOf(r.s0);
    r.p.mUvLayers = offsetOf(r.layers);
    // S0 moves from (0.1, 0.2) to (0.3, 0.4); layer 0 from (0.5, 0) to
    // (0.7, 0); layer 1 stays at (-0.5, -0.25).
    const f32 s0[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    // The first pair is slot 0, the previous state, and the second is slot 1, the current one.
    // Only four of the eight floats are filled; the rest stay zero.
    std::memcpy(r.s0, s0, sizeof s0);
    r.layers[0].mUv[0][0] = 0.5f, r.layers[0].mUv[1][0] = 0.7f;
    r.layers[1].mUv[0][0] = r.layers[1].mUv[1][0] = -0.5f;
    r.layers[1].mUv[0][1] = r.layers[1].mUv[1][1] = -0.25f;
    struct Case {
        u16 partWord;  // bits 8-9 stepped layers, 10-11 layer mode
        bool fixed;
        u32 count;
        f32 expect[3][2];
    } cases[] = {
        {0u << 8, false, 1, {{0.2f, 0.3f}}},
        {2u << 8, false, 3, {{0.2f, 0.3f}, {0.6f, 0.0f}, {-0.5f, -0.25f}}},
        // Mode 2: channel 0 scrolls by layer 1 and channel 2 by S0.
        {2u << 8 | 2u << 10, false, 3, {{-0.5f, -0.25f}, {0.6f, 0.0f}, {0.2f, 0.3f}}},
        // Fixed: the current pairs unblended.
        {1u << 8, true, 2, {{0.3f, 0.4f}, {0.7f, 0.0f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.partWord);
        r.p.mPartWord = c.partWord;
        // With this flag set the builder takes the current pair as it is. Without it the two slots
        // are blended at 0.5, so S0 gives (0.2, 0.3) and layer 0 gives (0.6, 0).
        r.p.mFlags = c.fixed ? ModelParticle::UV_ANIMATED : 0u;
        ParticlePattern::UvOffsetList list{};
        ParticlePattern::buildTextureOffsets(r.p, &list, nullptr, 0, 0.5f);
        ASSERT_EQ(list.mCount, c.count);
        for (u32 k = 0; k < c.count; ++k) {
            EXPECT_NEAR(list.mPairs[k][0], c.expect[k][0], 1e-6f) << k;
            EXPECT_NEAR(list.mPairs[k][1], c.expect[k][1], 1e-6f) << k;
        }
    }
}

// Bit 0x1 lets the pattern run, 0x2 wraps it, 0x4 turns it backwards and 0x8 makes the result
// false when it is stopped at an end. Without 0x8 a held pattern still returns true.
TEST(PatternStepTest, AdvanceWrapsOrHoldsAtTheEnds) {
    struct Case {
        u16 flags;
        f32 cursor, step;
        bool result;
        f32 after;
    } cases[] = {
        {0x0, 1.0f, 1.0f, true, 1.0f},  // not running
        {0x1, 1.0f, 1.5f, true, 2.5f},  // forwards
        {0x3, 3.5f, 1.0f, true, 0.5f},  // loops
        {0x1, 3.5f, 1.0f, true, 3.99999f},  // holds the last frame
        {0x9, 3.5f, 1.0f, false, 3.99999f},  // and reports it
        {0x7, 0.5f, 1.0f, true, 3.5f},  // backwards, loops
        {0xD, 0.5f, 1.0f, false, 0.0f},  // backwards, reports the start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // All cases use four frames. Looping takes 3.5 + 1 = 4.5 to 0.5 and 0.5 - 1 = -0.5 to 3.5.
        // A forward hold stops just under 4, so the cursor still truncates to frame 3, while a
        // backward one stops at 0.
        PatternState s{c.flags, 0, 4, 3, c.cursor, c.step};
        EXPECT_EQ(ParticlePattern::stepFadeValue(s), c.result);
        EXPECT_FLOAT_EQ(s.mPatternCursor, c.after);
    }
}

// The run bit is clear in every case, so placing the cursor does not depend on it. Looping maps
// -0.5 to 3.5 and 5 to 1; otherwise the value is clamped, and bit 0x8 returns false only if
// clamping was needed.
TEST(PatternStepTest, SetFrameWrapsWhenLoopingElseClamps) {
    struct Case {
        u16 flags;
        f32 v;
        bool result;
        f32 after;
    } cases[] = {
        {0x2, -0.5f, true, 3.5f},     {0x2, 5.0f, true, 1.0f},   {0x0, -1.0f, true, 0.0f}, {0x0, 9.0f, true, 3.99999f},
        {0x8, 9.0f, false, 3.99999f}, {0x8, -1.0f, false, 0.0f}, {0x8, 2.0f, true, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        PatternState s{c.flags, 0, 4, 3, 0.0f, 0.0f};
        EXPECT_EQ(ParticlePattern::setPatternFrame(s, c.v), c.result);
        EXPECT_FLOAT_EQ(s.mPatternCursor, c.after);
    }
}

TEST(PatternOffsetTest, ComponentsAreWrappedOutsideMinusOneToOne) {
    // A component beyond the range is moved by a whole number, which leaves a repeating texture
    // looking the same: 1.25 - 2 = -0.75, 2.5 - 3 = -0.5 and -1.25 + 2 = 0.75. Exactly 1 and -1
    // belong to the range and stay.
    const f32 cases[][2] = {{1.25f, -0.75f}, {-1.25f, 0.75f}, {2.5f, -0.5f},
                            {1.0f, 1.0f},    {-1.0f, -1.0f},  {0.3f, 0.3f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(ParticlePattern::wrapUvOffset(c[0]), c[1]) << c[0];
    const f32 pairs[2][2] = {{0, 0}, {0.75f, -0.5f}};
    const f32 add[2] = {0.5f, -0.75f};
    f32 out[2];
    // The index picks the second pair, and the wrap comes after the addition: 0.75 + 0.5 = 1.25
    // gives -0.75, and -0.5 - 0.75 = -1.25 gives 0.75.
    ParticlePattern::offsetUvPair(pairs, 1, add, out);
    EXPECT_FLOAT_EQ(out[0], -0.75f);
    EXPECT_FLOAT_EQ(out[1], 0.75f);
}

// ---- The polygon family animating its pattern ----

Bytes animatedPolygon(u16 flags, f32 step) {
    Bytes p(0x220);
    FamilyFixture::paths(p, true);  // row 0 of the fixture's table has two frames
    p[3] = 6;
    put32(p, 0x0C, 5);
    putF(p, 0x20, 1.0f);
    putF(p, 0x28, 1.0f);
    put32(p, 0x48, 0xFF405060u);
    put32(p, 0x4C, 0xFF405060u);
    // The pattern flags are a 16-bit word at 0x50 and the step a float at 0x58. These are the two
    // values the tests below vary; everything else in the block is the same for both.
    put16(p, 0x50, flags);
    putF(p, 0x58, step);
    put32(p, 0x1A0, 4);
    putF(p, 0x1C0, 2.0f);
    putF(p, 0x1C8, 1.0f);
    for (u32 k = 0; k < 4; ++k) putF(p, 0x1E0 + 4 * k, 1.0f);
    return p;
}

class PatternPolygonTest : public FamilyFixture {
protected:
    // A single run without further repeats, so the generator has one particle and the tests can
    // follow its record through the frames.
    static FamilyEntry one() {
        FamilyEntry s;
        s.kind = 2;
        s.motion = 0;
        s.run = 1;
        s.repeat = 1;
        return s;
    }
};

TEST_F(PatternPolygonTest, LoopingPatternStepsEveryFrameAndWraps) {
    uEffect* e = play(one(), animatedPolygon(0x3 | 0x100, 0.75f));
    ASSERT_NE(e, nullptr) << std::hex << mStartFlags << " " << mMissing;
    // The cast is unchecked and holds only as long as the entry's kind makes a polygon generator.
    auto* g = static_cast<cParticleGeneratorPolygon*>(e->getGenerators());
    frame(e);
    ASSERT_EQ(g->mLiveCount, 1u);
    const auto* p = live<PolygonParticle>(g)[0];
    EXPECT_EQ(p->mPatternState.mPatternCount, 2);
    EXPECT_NE(p->mBufferSelect & ParticleRecord::SELECT_PATTERN_LIVE, 0);
    EXPECT_FLOAT_EQ(p->mTangentSign, -1.0f);
    EXPECT_NE(p->mDrawState & (1u << 26), 0u) << "the mirror reaches the draw words";
    // The position is read after the first frame instead of being assumed, so the expected
    // sequence does not depend on whether that frame already stepped the pattern.
    const f32 start = p->mPatternPos[p->current()];
    f32 expect = start;
    for (u32 f = 0; f < 4; ++f) {
        frame(e);
        ASSERT_EQ(g->mLiveCount, 1u);
        expect += 0.75f;
        // The row has two frames, so the position wraps at 2. Counted from 0 it would go 0.75,
        // 1.5, 2.25 - 2 = 0.25, 1.
        if (expect >= 2.0f) expect -= 2.0f;
        EXPECT_FLOAT_EQ(p->mPatternPos[p->current()], expect) << f;
        // The other slot must hold the position of the frame before. After a wrap the step is
        // undone through the end of the pattern: 0.25 - 0.75 is negative, so 0.25 + 1.25 = 1.5 is
        // expected.
        EXPECT_FLOAT_EQ(p->mPatternPos[p->previous()], expect - 0.75f < 0.0f ? expect + 1.25f : expect - 0.75f);
    }
    hide(e);
}

// The looping bit is left out and the reporting bit set, so the false result of the pattern step
// is what takes the particle away.
TEST_F(PatternPolygonTest, PatternThatReportsItsEndEndsTheParticle) {
    uEffect* e = play(one(), animatedPolygon(0x1 | 0x8, 1.0f));
    ASSERT_NE(e, nullptr);
    auto* g = static_cast<cParticleGeneratorPolygon*>(e->getGenerators());
    frame(e);
    ASSERT_EQ(g->mLiveCount, 1u);
    // One frame a step through two frames: the particle lives on frame 1
    // and ends with the step that passes the last frame.
    const auto* p = live<PolygonParticle>(g)[0];
    f32 last = p->mPatternPos[p->current()];
    // The limit of three frames keeps the loop finite if the particle never ends; the live count
    // then fails the check after it.
    for (u32 f = 0; f < 3 && g->mLiveCount; ++f) {
        // The position is read before the frame is run, because that frame may end the particle
        // and its record must not be read afterwards. So the value left in last is from the final
        // frame in which it lived.
        last = p->mPatternPos[p->current()];
        frame(e);
    }
    EXPECT_EQ(g->mLiveCount, 0u);
    EXPECT_FLOAT_EQ(last, 1.0f);
    hide(e);
}

}  // namespace

}  // namespace pattern_anim_test
