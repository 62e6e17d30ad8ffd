// Speaker sets: each channel's point per coordinate mode, its directional
// weight from the speaker's facing, and the directional curve in linear
// gain.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/math/VxConstants.h"
#include "engine/sound/cSoundSpeakerSet.h"

namespace speaker_set_test {

namespace {

// The shape tables hold floats as raw 32-bit words, so values go in by bit pattern, not by numeric
// conversion.
u32 bits(f32 f) {
    u32 b;
    std::memcpy(&b, &f, 4);
    return b;
}

using Tables = cSoundShapeTables;

// Curve 0: 0 dB at 0, -96 dB at pi, no points. Curve 1: -6 dB at 0, -96 dB
// at pi, one point (0.5, -6 dB).
Tables curves() {
    // A curve's words are its point count and its levels at 0 and at pi; the number after them is
    // where its points begin in table D. A point's position is a fraction of pi, so 0.5 is a
    // quarter turn.
    Tables t;
    t.mC.push_back({{0, bits(0.0f), bits(-96.0f)}, Tables::kNone});
    t.mC.push_back({{1, bits(-6.0f), bits(-96.0f)}, 0});
    t.mD.push_back({{bits(0.5f), bits(-6.0f)}});
    return t;
}

// Appends one speaker to table B and returns an entry of one channel that refers to it by index. b
// turns the speaker's facing, in radians.
Tables::TableA withSpeaker(Tables& t, u32 kind, f32 x, f32 y, f32 z, u32 curve, f32 b = 0.0f) {
    Tables::TableB s;
    const f32 v[6] = {x, y, z, 0.0f, b, 0.0f};
    for (int i = 0; i < 6; ++i) s.mValue[i] = bits(v[i]);
    s.mC = curve;
    t.mB.push_back(s);
    return {kind, 1, static_cast<u32>(t.mB.size() - 1)};
}

// The translation goes in the fourth row, the layout for row vectors multiplied from the left.
VxMatrix translation(f32 x, f32 y, f32 z) {
    VxMatrix m = vxIdentity();
    m.m[3][0] = x, m.m[3][1] = y, m.m[3][2] = z;
    return m;
}

const f32 kMinus6 = std::pow(10.0f, -6.0f / 20.0f);

TEST(SoundSpeakerSet, PointsAndWeightsPerMode) {
    struct Case {
        const char* what;
        u32 kind;
        f32 x, y, z;
        u32 curve;
        f32 b;
        VxVector4 source;  // translation of the source's matrix
        VxVector4 wantPos;
        f32 wantWeight;
    };
    const u32 none = Tables::kNone;
    // The listener is at the origin. Mode 0 negates x and z, so (0, 0, -10) lands at (0, 0, 10)
    // and, unturned, faces back to the origin. Turned by half pi it is side-on, and curve 0 gives
    // 0.5 there. Without a curve the weight stays 1.
    const Case cases[] = {
        {"mode 0 mirrors", 0, 1, 2, 3, none, 0, {0, 0, 0, 0}, {-1, 2, -3, 0}, 1.0f},
        {"mode 1 is raw", 1, 1, 2, 3, none, 0, {5, 0, 0, 0}, {1, 2, 3, 0}, 1.0f},
        {"mode 2 follows the source", 2, 1, 2, 3, none, 0, {5, 0, 0, 0}, {6, 2, 3, 0}, 1.0f},
        {"mode 3 around the source", 3, 1, 0, 0, none, 0, {0, 0, 10, 0}, {1, 0, 10, 0}, 1.0f},
        {"mode 0 facing the listener", 0, 0, 0, -10, 1, 0, {0, 0, 0, 0}, {0, 0, 10, 0}, kMinus6},
        {"mode 0 facing away", 0, 0, 0, 10, 1, 0, {0, 0, 0, 0}, {0, 0, -10, 0}, 0.0f},
        {"mode 0 turned a quarter", 0, 0, 0, -10, 0, kVxHalfPi, {0, 0, 0, 0}, {0, 0, 10, 0}, 0.5f},
        {"at the listener", 0, 0, 0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, 1.0f},
        {"mode 1 facing the listener", 1, 0, 0, -10, 1, 0, {0, 0, 0, 0}, {0, 0, -10, 0}, kMinus6},
        {"mode 3 turned to the listener", 3, 0, 0, 0, 1, 0, {0, 0, 10, 0}, {0, 0, 10, 0}, kMinus6},
    };
    for (const Case& c : cases) {
        // withSpeaker appends to the tables, so each case starts from fresh ones and its speaker
        // is entry 0 of table B.
        Tables t = curves();
        const Tables::TableA entry = withSpeaker(t, c.kind, c.x, c.y, c.z, c.curve, c.b);
        const auto p = cSoundSpeakerSet::getSpeakerPoint(
            t, &entry, 0, vxIdentity(), translation(c.source.x, c.source.y, c.source.z), vxVector(0, 0, 0));
        EXPECT_NEAR(p.mPos.x, c.wantPos.x, 1e-4f) << c.what;
        EXPECT_NEAR(p.mPos.y, c.wantPos.y, 1e-4f) << c.what;
        EXPECT_NEAR(p.mPos.z, c.wantPos.z, 1e-4f) << c.what;
        EXPECT_NEAR(p.mWeight, c.wantWeight, 1e-4f) << c.what;
    }
}

TEST(SoundSpeakerSet, MissingEntriesAndChannelsAnswerTheOriginAtFullWeight) {
    Tables t = curves();
    Tables::TableA entry = withSpeaker(t, 1, 1, 2, 3, Tables::kNone);
    entry.mCount = 6;  // five speakers more than the table holds
    // Channels 1 and 5 are within the entry's count but past the end of table B; channel 6 is past
    // the count itself.
    for (u32 channel : {1u, 5u, 6u}) {
        const auto p =
            cSoundSpeakerSet::getSpeakerPoint(t, &entry, channel, vxIdentity(), vxIdentity(), vxVector(0, 0, 0));
        EXPECT_EQ(p.mPos.x, 0.0f);
        EXPECT_EQ(p.mWeight, 1.0f);
    }
    const auto p = cSoundSpeakerSet::getSpeakerPoint(t, nullptr, 0, vxIdentity(), vxIdentity(), vxVector(0, 0, 0));
    EXPECT_EQ(p.mPos.z, 0.0f);
    EXPECT_EQ(p.mWeight, 1.0f);
}

TEST(SoundSpeakerSet, DirectionalCurveInLinearGain) {
    Tables t = curves();
    struct Case {
        u32 curve;
        f32 c, want;
    };
    // c is the cosine of the angle off the facing, and 2 is held to 1. Gains are blended linearly
    // after conversion from dB: curve 0 at a quarter turn is halfway from 1 to almost 0, so 0.5.
    // For curve 1, -0.7071 is 0.75 of pi, halfway from the point at 0.5 to the end, so half of
    // 0.501. The -96 dB end is about 0.000016, within the tolerance of 0.
    const Case cases[] = {
        {0, 1.0f, 1.0f},
        {0, 2.0f, 1.0f},
        {0, 0.0f, 0.5f},
        {0, -1.0f, 0.0f},  // no points
        {1, 0.7071068f, kMinus6},
        {1, 0.0f, kMinus6},  // up to the point, flat
        {1, -0.7071068f, kMinus6 * 0.5f},  // from the point to pi
    };
    for (const Case& c : cases)
        EXPECT_NEAR(cSoundSpeakerSet::evalDirectionalCurve(t, t.mC[c.curve], c.c), c.want, 1e-4f)
            << "curve " << c.curve << " at " << c.c;
    // A point count past table D ends the walk at its end.
    t.mC[1].mValue[0] = 1000;
    EXPECT_NEAR(cSoundSpeakerSet::evalDirectionalCurve(t, t.mC[1], -0.7071068f), kMinus6 * 0.5f, 1e-4f);
}

}  // namespace

}  // namespace speaker_set_test
