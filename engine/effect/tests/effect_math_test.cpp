// The effect math helpers.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/effect/EffectMath.h"
#include "engine/effect/ParticleRandomTable.h"
#include "engine/math/VxConstants.h"

namespace {

TEST(EffectMath, BasisVectorsTurned) {
    EXPECT_EQ(getBasisVector(6).z, 1.0f);
    const VxVector4 none = getBasisVector(7);
    EXPECT_EQ(none.x + none.y + none.z, 0.0f);
    // Kind 4 is +Z; a quarter turn about Y carries (0, 0, 1) to (1, 0, 0).
    const VxVector4 r = rotateBasisVector({0, kVxHalfPi, 0, 0}, 0, 4);
    EXPECT_NEAR(r.x, 1.0f, 1e-6);
    EXPECT_NEAR(r.y, 0.0f, 1e-6);
    EXPECT_NEAR(r.z, 0.0f, 1e-6);
    // The matrices of the orders themselves are held in engine/math's tests.
}

// An attached light's (or fade axis's) record: the kind word's axis kind
// (bits 12-15) turned by the three angles in the order of bits 8-11, then
// by the matrix's rows 0-2 without its translation.
TEST(EffectMath, AttachedLightDirectionFromItsRecord) {
    // local is the direction expected before the matrix. In 0x4600 bits 12-15 are 4 (+Z) and bits
    // 8-11 are 6, an order that leaves the axis alone even with angles that are not zero.
    struct Case {
        const char* name;
        u32 kind;
        VxVector4 angles;
        VxVector4 local;
    } cases[] = {
        {"+Z unturned", 0x4000, {0, 0, 0, 0}, {0, 0, 1, 0}},
        {"+X unturned (kind word 0)", 0x0000, {0, 0, 0, 0}, {1, 0, 0, 0}},
        {"-Y unturned", 0x3000, {0, 0, 0, 0}, {0, -1, 0, 0}},
        {"+Z a quarter turn about Y", 0x4000, {0, kVxHalfPi, 0, 0}, {1, 0, 0, 0}},
        {"an order that turns nothing", 0x4600, {0.5f, 1.0f, 1.5f, 0}, {0, 0, 1, 0}},
    };
    // Each axis has its own scale, so mixed-up rows would show, and the translation 5, 6, 7 would
    // show if it leaked in: +Z must become (0, 0, 4) and -Y (0, -3, 0).
    VxMatrix m = vxIdentity();
    m.m[0][0] = 2.0f, m.m[1][1] = 3.0f, m.m[2][2] = 4.0f;
    m.m[3][0] = 5.0f, m.m[3][1] = 6.0f, m.m[3][2] = 7.0f;
    for (const Case& c : cases) {
        u8 record[16];
        writeLE32(record, c.kind);
        const f32 a[3] = {c.angles.x, c.angles.y, c.angles.z};
        std::memcpy(record + 4, a, 12);
        VxVector4 out[3];
        updateAttachedLightPosition(out, record, sizeof record, m);
        EXPECT_NEAR(out[0].x, c.local.x, 1e-6) << c.name;
        EXPECT_NEAR(out[0].y, c.local.y, 1e-6) << c.name;
        EXPECT_NEAR(out[0].z, c.local.z, 1e-6) << c.name;
        EXPECT_EQ(out[0].w, 0.0f) << c.name;
        // Slots 1 and 2 hold the same turned direction, scaled and not normalised; slot 0 above
        // stays free of the matrix.
        for (u32 k = 1; k < 3; ++k) {
            EXPECT_NEAR(out[k].x, 2.0f * c.local.x, 1e-6) << c.name;
            EXPECT_NEAR(out[k].y, 3.0f * c.local.y, 1e-6) << c.name;
            EXPECT_NEAR(out[k].z, 4.0f * c.local.z, 1e-6) << c.name;
            EXPECT_EQ(out[k].w, 0.0f) << c.name;
        }
    }
    // A record too short for its angles gives no direction at all.
    u8 shortRecord[8] = {0, 0x40, 0, 0, 0, 0, 0, 0};
    VxVector4 out[3];
    updateAttachedLightPosition(out, shortRecord, sizeof shortRecord, m);
    // Squares cannot cancel, so a zero sum means x, y and z are all zero. Eight bytes hold the
    // kind word and just one of the three angles.
    for (const VxVector4& v : out) EXPECT_EQ(v.x * v.x + v.y * v.y + v.z * v.z, 0.0f);
}

TEST(EffectMath, ParticleSlots) {
    EffectParticle p;
    p.mPos[0] = {0, 0, 0, 0};
    p.mPos[1] = {10, 20, 30, 0};
    p.mFlags = 1u << 24;  // current slot 0, other slot 1
    EXPECT_FLOAT_EQ(lerpRangeVector(p, 0.5f).y, 10.0f);
    p.mFlags = (1u << 24) | (1u << 25);
    EXPECT_FLOAT_EQ(lerpRangeVector(p, 0.5f).z, 30.0f);  // both bits equal: the slot itself
    // With both bits set the current slot is 1, so the write lands there, and the 9 passed as w is
    // stored as 0.
    setParticleCurrentPos(p, {1, 2, 3, 9});
    EXPECT_EQ(p.mPos[1].x, 1.0f);
    EXPECT_EQ(p.mPos[1].w, 0.0f);
}

TEST(EffectMath, SortKeys) {
    // Starting from all ones shows what the packing clears: the result 0x1fff001f has bits 5-15
    // and 29-31 at zero.
    ParticleDrawRecord r{0xFFFFFFFFu, 0};
    packParticleSortKey(r, 0x800, 0x1300, 7);
    EXPECT_EQ(r.mSort, 0x03ff001fu | (7u << 26));
    EXPECT_EQ(r.mValue, 7u);
    ParticleDrawRecord out;
    applySortKeyFlags(out, ParticleDrawRecord{0x1u << 26, 5}, 0x200);
    EXPECT_EQ(out.mSort, (1u << 26) | (1u << 27));
    EXPECT_EQ(out.mValue, 5u);
}

TEST(EffectMath, RandomFlipsAndColours) {
    u32 counter = 100;
    EXPECT_EQ(randomFlipFlags(0, &counter), 0u);
    EXPECT_EQ(counter, 100u);
    // Three requests take three draws, moving the counter from 100 to 103. It moves before the
    // table is read, so the first draw uses index 101, whose lowest bit decides flag 0x4.
    const u32 flipped = randomFlipFlags(0x10 | 0x800 | 0x400, &counter);
    EXPECT_EQ(counter, 103u);
    EXPECT_EQ(flipped & 0xC10u, 0xC10u);  // the requests stay
    EXPECT_EQ(flipped & 0x4u, (ParticleRandomTable::integerAt(101) & 1u) ? 0x4u : 0u);

    const u32 same[2] = {0x11223344u, 0x11223344u};
    for (u32 flags : {0x0u, 0x20u, 0x1u, 0x11u}) EXPECT_EQ(pickRandomColor(same, flags, &counter), same[0]) << flags;
    const u32 pair[2] = {0x00000000u, 0xFFFFFFFFu};
    counter = 0;
    const u32 c = pickRandomColor(pair, 0x1, &counter);
    // A table value below 1 keeps t within 0 to 255. With 0.5, t is 128 and the channel is (128 *
    // 255) >> 8 = 127.
    const u32 t = static_cast<u32>(ParticleRandomTable::floatAt(1) * 256.0f);
    EXPECT_EQ(c & 0xFF, (t * 255) >> 8);
    EXPECT_EQ(c >> 24, c & 0xFF);  // one draw for every channel
    for (u32 i = 0; i < ParticleRandomTable::kSize; ++i) {
        const f32 f = ParticleRandomTable::floats()[i];
        ASSERT_TRUE(f > 0.0f && f < 1.0f) << i;
    }
}

TEST(EffectMath, QuadCorners) {
    const s32 pixel[2] = {0, 0};
    const f32 ones[4] = {1, 1, 1, 1};
    VxVector4 c[4];
    buildQuadCorners(c, 0, 4, pixel, ones, vxIdentity(), 1, 1, nullptr, 0);
    const f32 expect[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(c[i].x, expect[i][0]) << i;
        EXPECT_EQ(c[i].y, expect[i][1]) << i;
    }
    buildQuadCorners(c, 0, 4, pixel, ones, vxIdentity(), 1, 1, nullptr, 0x1000);
    // Flag 0x1000 reorders the corners: the i-th expected corner moves to slot[i], so c[0] is now
    // (-1, -1) and c[1] is (-1, 1).
    const int slot[4] = {1, 3, 0, 2};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(c[slot[i]].x, expect[i][0]) << i;
        EXPECT_EQ(c[slot[i]].y, expect[i][1]) << i;
    }
    // A pixel pivot on a texture of no size takes the centre, like no texture.
    const s16 noSize[2] = {0, -4};
    const s32 px[2] = {5, 5};
    VxVector4 d[4];
    // A width of 0 cannot be divided by, so x must match the quad built without a texture, and y
    // must still be a number with the height of -4.
    buildQuadCorners(c, 9, 4, px, ones, vxIdentity(), 1, 1, noSize, 0);
    buildQuadCorners(d, 0, 4, px, ones, vxIdentity(), 1, 1, nullptr, 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(c[i].x, d[i].x);
        EXPECT_FALSE(std::isnan(c[i].y));
    }
    const s16 size[2] = {10, 10};
    buildQuadCorners(c, 9, 4, px, ones, vxIdentity(), 1, 1, size, 0);
    EXPECT_FLOAT_EQ(c[0].x, -1.0f);  // pixel 5 of 10: the centre again
}

}  // namespace
