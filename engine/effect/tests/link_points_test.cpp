// The links of the line kinds: the point lists in the work block, the
// link records' births and steps by layout, and the passes that rebuild
// every particle's points with the link kernels.

#include <gtest/gtest.h>

#include <vector>

#include "engine/effect/EffectMath.h"
#include "engine/effect/LinkLines.h"
#include "engine/effect/cParticleGenerator.h"
#include "engine/effect/tests/effect_support.h"

namespace link_points_test {

using fxtest::Bytes;
using fxtest::put16;
using fxtest::put32;
using fxtest::putF;
using LinkLines::LinkRecord;

constexpr f32 kEps = 1e-5f;
constexpr u32 kP = 0x100;  // the point motion block inside the particle block

void expectVec(const VxVector4& v, f32 x, f32 y, f32 z, const char* what) {
    EXPECT_NEAR(v.x, x, kEps) << what;
    EXPECT_NEAR(v.y, y, kEps) << what;
    EXPECT_NEAR(v.z, z, kEps) << what;
}

// A generator of link particles over a particle block of the test (its
// point motion block at kP), free-flight motion records for the
// particles' directions and a work block for the lists.
struct Linker : cParticleGenerator {
    explicit Linker(Bytes block, u16 count = 4) : mBlock(std::move(block)) {
        mpParticleParam = mBlock.data();
        mpBodyEnd = mBlock.data() + mBlock.size();
        mMode = (1u << 16) | (1u << 20);
        mMaxCount = count;
        mRunFlags = RUN_ACTIVE;
        mEmitFlags = 2u << 20;  // directions from +Y, rotation order 0
        EXPECT_TRUE(setupPool(sizeof(ParticleRecord), sizeof(LinkRecord)));
        EXPECT_TRUE(allocatePool());
        mWork.resize(4096);
        mpWork = mWork.data();
        mWorkSize = static_cast<u32>(mWork.size());
    }
    const u8* P() const { return mBlock.data() + kP; }
    ParticleRecord* at(const VxVector4& pos) {
        ParticleRecord* p = takeParticle(0);
        p->mPos[0] = p->mPos[1] = pos;
        p->mDirFlags = 0;
        return p;
    }
    // One step of the particle's slots, at `pos`.
    static void moveTo(ParticleRecord* p, const VxVector4& pos) {
        p->mBufferSelect ^= ParticleRecord::SELECT_CURRENT | ParticleRecord::SELECT_PREVIOUS;
        p->mPos[p->current()] = pos;
    }
    Bytes mBlock;
    std::vector<u8> mWork;
};

Bytes blockWith(u32 pBytes = 0x100) { return Bytes(kP + pBytes); }

TEST(LinkPointsTest, ListsAreLaidOutPerSlotBehindTheirEntries) {
    Linker g(blockWith(), 4);
    g.layoutLinkLists(LinkLines::KIND_CURVE, 8, true, 64);
    ASSERT_NE(g.mpLinkLists, nullptr);
    EXPECT_EQ(reinterpret_cast<u8*>(g.mpLinkLists), g.mWork.data() + 64);
    const u8* storage = reinterpret_cast<const u8*>(g.mpLinkLists + 4);
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_EQ(g.mpLinkLists[i].mKind, LinkLines::KIND_CURVE);
        EXPECT_EQ(g.mpLinkLists[i].mLinkPointCount, 8u);
        EXPECT_EQ(reinterpret_cast<const u8*>(g.mpLinkLists[i].mpLinkPoints), storage + i * 8 * 16);
    }
    EXPECT_EQ(cParticleGenerator::linkListsBytes(4, LinkLines::KIND_ROPE, 8), 4u * (16 + 8 * 32));
    // Not enabled, or a work block too small: no lists.
    g.layoutLinkLists(LinkLines::KIND_CURVE, 8, false, 0);
    EXPECT_EQ(g.mpLinkLists, nullptr);
    g.layoutLinkLists(LinkLines::KIND_ROPE, 200, true, 0);
    EXPECT_EQ(g.mpLinkLists, nullptr);
}

// A rope block: release mode, length base and speed, force, damping,
// stiffness and the length speed factor, no tracks, no ranges.
Bytes ropeBlock(u8 release, u16 flags, f32 length, f32 speed) {
    Bytes b = blockWith();
    put16(b, kP + 0, flags);
    put16(b, kP + 2, 3);
    put32(b, kP + 4, 5u << 8);  // end direction from -Z
    putF(b, kP + 0x08, length);
    putF(b, kP + 0x10, speed);
    putF(b, kP + 0x20, 2.0f);
    putF(b, kP + 0x28, 0.9f);
    putF(b, kP + 0x30, 0.5f);
    putF(b, kP + 0x68, 0.25f);
    putF(b, kP + 0x70, 1.0f);
    putF(b, kP + 0x80, 0.5f);
    put16(b, kP + 0x90, 2);  // release after two steps
    put16(b, kP + 0x94, 1);  // smoothing 1 / 2
    b[kP + 0xBE] = release;
    return b;
}

TEST(LinkPointsTest, RopeBirthPinsDrawsAndTurnsItsForces) {
    struct Case {
        const char* name;
        u8 release;
        u16 timerBase;
        u16 pin;
    } cases[] = {{"both pinned", 0, 2, 0xC0}, {"released at once", 1, 0, 0x80}, {"target later", 2, 2, 0xC0}};
    for (const Case& c : cases) {
        Bytes b = ropeBlock(c.release, 0x10, 2.0f, 0.0f);
        put16(b, kP + 0x90, c.timerBase);
        Linker g(std::move(b));
        ParticleRecord* p = g.at({0, 0, 0, 0});
        EXPECT_TRUE(g.initPointLinks(p, g.P(), cParticleGenerator::LINK_ROPE, 5)) << c.name;
        const LinkRecord& r = *g.linkRecordOf(p);
        EXPECT_EQ(r.mExtra.mLinkPin, c.pin) << c.name;
        EXPECT_TRUE(p->mFlags & cParticleGenerator::PARTICLE_LINK_PLACE) << c.name;
    }
    Linker g(ropeBlock(0, 0x10 | 0x1, -1.0f, 0.5f));
    g.mAxisScale = {2, 2, 2, 0};
    ParticleRecord* p = g.at({0, 0, 0, 0});
    ASSERT_TRUE(g.initPointLinks(p, g.P(), cParticleGenerator::LINK_ROPE, 5));
    const LinkRecord& r = *g.linkRecordOf(p);
    const LinkLines::LinkExtra& x = r.mExtra;
    EXPECT_EQ(x.mLinkPreSteps, 3u);
    EXPECT_EQ(x.mLinkLength[0], 0.0f);  // a negative length is none
    EXPECT_EQ(x.mLinkLength[1], 0.0f);
    EXPECT_EQ(x.mLinkPin, 0xC0u | LinkLines::PIN_LENGTH_SPEED);
    EXPECT_FLOAT_EQ(r.mLinkLengthSpeed, 0.5f);
    EXPECT_FLOAT_EQ(x.mLinkForce, 2.0f);
    EXPECT_FLOAT_EQ(x.mLinkDamping, 0.9f);
    EXPECT_FLOAT_EQ(x.mLinkStiffness, 0.5f);
    EXPECT_FLOAT_EQ(x.mLinkWindScale, 0.25f);
    EXPECT_FLOAT_EQ(x.mLinkWindFalloff, 0.25f);  // per point of 5
    // The start force scaled by the frame (flag bit 0), the end one turned
    // by the frame's axes (identity here).
    expectVec(x.mLinkDirStart[0], 0, 2, 0, "start");
    expectVec(x.mLinkDirEnd[1], 0, 0, -1, "end");
    // Along the particle's own direction (flag bit 2).
    Linker h(ropeBlock(0, 0x4, 1.0f, 0.0f));
    ParticleRecord* q = h.at({0, 0, 0, 0});
    q->mDirFlags = cParticleGenerator::PARTICLE_FACE;
    h.motionOf(q)->mDir = {3, 0, 0, 0};
    h.initPointLinks(q, h.P(), cParticleGenerator::LINK_ROPE, 5);
    expectVec(h.linkRecordOf(q)->mExtra.mLinkDirStart[1], 1, 0, 0, "along the particle");
    // A layout the kinds do not know only asks for a placement.
    ParticleRecord* u = h.at({0, 0, 0, 0});
    *h.linkRecordOf(u) = {};
    h.linkRecordOf(u)->mExtra.mLinkBend = 7.0f;
    EXPECT_FALSE(h.initPointLinks(u, h.P(), 5, 5));
    EXPECT_TRUE(u->mFlags & cParticleGenerator::PARTICLE_LINK_PLACE);
    EXPECT_EQ(h.linkRecordOf(u)->mExtra.mLinkBend, 7.0f);
    // A block too short for the rope is not read; the record is cleared of
    // what the slot's last particle left.
    Linker s(blockWith(0x40));
    ParticleRecord* t = s.at({0, 0, 0, 0});
    s.linkRecordOf(t)->mExtra.mLinkPreSteps = 999;
    EXPECT_FALSE(s.initPointLinks(t, s.P(), cParticleGenerator::LINK_ROPE, 5));
    EXPECT_EQ(s.linkRecordOf(t)->mExtra.mLinkPreSteps, 0u);
}

TEST(LinkPointsTest, RopeStepsMeasureReleaseAndGrow) {
    // Measured (release bit 2) with both ends pinned: a change below a
    // segment is taken at once, a larger one smoothed by half.
    Linker g(ropeBlock(4, 0, 0.0f, 0.0f));
    ParticleRecord* p = g.at({0, 4, 0, 0});
    g.initPointLinks(p, g.P(), cParticleGenerator::LINK_ROPE, 5);
    LinkRecord& r = *g.linkRecordOf(p);
    EXPECT_FLOAT_EQ(r.mExtra.mLinkLength[0], 4.0f);
    EXPECT_FLOAT_EQ(r.mLinkSmoothing, 0.5f);
    Linker::moveTo(p, {0, 5, 0, 0});
    g.stepRopeRecord(p, g.P(), 5);
    EXPECT_FLOAT_EQ(r.mExtra.mLinkLength[p->current()], 5.0f);
    Linker::moveTo(p, {0, 10, 0, 0});
    g.stepRopeRecord(p, g.P(), 5);
    EXPECT_FLOAT_EQ(r.mExtra.mLinkLength[p->current()], 7.5f);
    // With an end released the length stays.
    r.mExtra.mLinkPin = LinkLines::PIN_TARGET;
    Linker::moveTo(p, {0, 20, 0, 0});
    g.stepRopeRecord(p, g.P(), 5);
    EXPECT_FLOAT_EQ(r.mExtra.mLinkLength[p->current()], 7.5f);

    // Released after its countdown (release bit 1: the target end), the
    // length growing by a decaying speed.
    Linker h(ropeBlock(2, 0, 2.0f, 0.5f));
    ParticleRecord* q = h.at({0, 0, 0, 0});
    h.initPointLinks(q, h.P(), cParticleGenerator::LINK_ROPE, 5);
    LinkRecord& s = *h.linkRecordOf(q);
    const f32 lengths[3] = {2.5f, 2.75f, 2.875f};
    const u16 pins[3] = {0xC0, 0xC0, 0x40};
    for (u32 k = 0; k < 3; ++k) {
        Linker::moveTo(q, {0, 0, 0, 0});
        h.stepRopeRecord(q, h.P(), 5);
        EXPECT_FLOAT_EQ(s.mExtra.mLinkLength[q->current()], lengths[k]) << k;
        EXPECT_EQ(s.mExtra.mLinkPin & 0xC0, pins[k]) << k;
    }
}

// A curve block: word +0x50 (bits 8-11 6 = own angles, 12-15 arc), spin
// ranges, bend amount.
Bytes curveBlock(u32 word50, f32 spinZ, f32 bend) {
    Bytes b = blockWith();
    putF(b, kP + 0x48, spinZ);
    put32(b, kP + 0x50, word50);
    putF(b, kP + 0x58, bend);
    putF(b, kP + 0x68, 1.0f);  // spin kept every step
    return b;
}

TEST(LinkPointsTest, CurveAnglesFollowTheParticleOrSpin) {
    // Own angles (bits 8-11 = 6) with a spin about Z: the bend turns from
    // +Y a quarter turn a step.
    const f32 q = kVxPi * 0.5f;
    Linker g(curveBlock(6u << 8 | 1u << 12, q, 0.75f));
    ParticleRecord* p = g.at({0, 0, 0, 0});
    ASSERT_TRUE(g.initPointLinks(p, g.P(), cParticleGenerator::LINK_CURVE, 5));
    LinkRecord& r = *g.linkRecordOf(p);
    EXPECT_EQ(r.mExtra.mLinkArc, 1u);
    EXPECT_FLOAT_EQ(r.mExtra.mLinkBend, 0.75f);
    expectVec(r.mExtra.mLinkDirStart[0], 0, 1, 0, "birth");
    EXPECT_TRUE(p->mFlags & cParticleGenerator::PARTICLE_SPIN);
    Linker::moveTo(p, {0, 0, 0, 0});
    g.stepCurveRecord(p, g.P());
    const VxVector4 turned = rotateBasisVector({0, 0, q, 0}, 0, 2);
    expectVec(r.mExtra.mLinkDirStart[p->current()], turned.x, turned.y, turned.z, "one step");
    expectVec(r.mExtra.mLinkDirStart[p->previous()], 0, 1, 0, "the step before");

    // Following the particle's direction: the angles carry +Y onto it.
    Linker h(curveBlock(0, 0.0f, 1.0f));
    ParticleRecord* s = h.at({0, 0, 0, 0});
    s->mDirFlags = cParticleGenerator::PARTICLE_FACE;
    h.motionOf(s)->mDir = {0, 0, 2, 0};
    h.initPointLinks(s, h.P(), cParticleGenerator::LINK_CURVE, 5);
    LinkRecord& c = *h.linkRecordOf(s);
    expectVec(c.mExtra.mLinkDirStart[0], 0, 0, 1, "toward the particle");
    const VxVector4 back = rotateBasisVector(c.mLinkAngles, 0, 2);
    expectVec(back, 0, 0, 1, "angles");
    h.motionOf(s)->mDir = {-1, 0, 0, 0};
    Linker::moveTo(s, {0, 0, 0, 0});
    h.stepCurveRecord(s, h.P());
    expectVec(c.mExtra.mLinkDirStart[s->current()], -1, 0, 0, "after the turn");
}

TEST(LinkPointsTest, NoiseRenewsItsOffsetsOnItsCountdown) {
    Bytes b = curveBlock(6u << 8, 0.0f, 0.0f);
    putF(b, kP + 0x70, 0.5f);  // amounts
    putF(b, kP + 0x78, 0.25f);
    put16(b, kP + 0x88, 1);  // renewal every other step
    putF(b, kP + 0x90, 1.0f);  // noise scale x and its change
    putF(b, kP + 0xA8, 0.5f);
    for (const bool kept : {false, true}) {
        put16(b, kP + 0x52, kept ? 0x400 : 0);
        Linker g(b);
        g.mMotionRandomIndex = 77;
        ParticleRecord* p = g.at({0, 0, 0, 0});
        ASSERT_TRUE(g.initPointLinks(p, g.P(), cParticleGenerator::LINK_NOISE, 5));
        LinkRecord& r = *g.linkRecordOf(p);
        EXPECT_FLOAT_EQ(r.mExtra.mLinkNoiseAmount[0], 0.5f);
        EXPECT_FLOAT_EQ(r.mExtra.mLinkNoiseAmount[1], 0.25f);
        EXPECT_EQ(r.mExtra.mLinkRandomIndex, 77u);
        EXPECT_EQ(r.mExtra.mLinkNoiseFlags & 1u, 1u);
        r.mExtra.mLinkNoiseFlags = 0;  // the build took them
        const u16 renewed[3] = {0, 1, 0};
        for (u32 k = 0; k < 3; ++k) {
            Linker::moveTo(p, {0, 0, 0, 0});
            g.stepPointLinks(p, g.P(), cParticleGenerator::LINK_NOISE, 5);
            EXPECT_EQ(r.mExtra.mLinkNoiseFlags & 1u, kept ? 0u : renewed[k]) << k;
            r.mExtra.mLinkNoiseFlags = 0;
            EXPECT_FLOAT_EQ(r.mExtra.mLinkNoiseScale[p->current()].x, 1.0f + 0.5f * (k + 1)) << k;
        }
    }
}

TEST(LinkPointsTest, PassesRebuildEveryParticlesPoints) {
    Bytes b = ropeBlock(0, 0, 2.0f, 0.0f);
    Linker g(b);
    g.mScaledMatrix.m[3][0] = 3.0f;  // the anchor at the frame's position
    g.mFrameFraction = 0.5f;
    g.layoutLinkLists(LinkLines::KIND_STRAIGHT, 3, true, 0);
    ParticleRecord* a = g.at({1, 2, 0, 0});
    ParticleRecord* c = g.at({-1, 0, 0, 0});
    Linker::moveTo(c, {-1, 4, 0, 0});  // halfway at (-1, 2, 0)
    for (ParticleRecord* p : {a, c}) g.initStraightRecord(p, g.P());
    g.buildLinkStraights();
    const LinkLines::LinkList& la = g.mpLinkLists[a->mIndex];
    expectVec(la.mpLinkPoints[0], 1, 2, 0, "straight start");
    expectVec(la.mpLinkPoints[1], 2, 1, 0, "straight middle");
    expectVec(la.mpLinkPoints[2], 3, 0, 0, "straight anchor");
    expectVec(g.mpLinkLists[c->mIndex].mpLinkPoints[0], -1, 2, 0, "blended start");

    // Curves without a bend are straight as well.
    g.layoutLinkLists(LinkLines::KIND_CURVE, 3, true, 0);
    for (ParticleRecord* p : {a, c}) *g.linkRecordOf(p) = {};
    g.buildLinkCurves(LinkLines::LinkSettings{});
    expectVec(g.mpLinkLists[a->mIndex].mpLinkPoints[1], 2, 1, 0, "curve middle");

    // Ropes: a particle that asks for a placement is placed (its ends on
    // the particle and the anchor) and no longer asks.
    g.layoutLinkLists(LinkLines::KIND_ROPE, 4, true, 0);
    for (ParticleRecord* p : {a, c}) g.initPointLinks(p, g.P(), cParticleGenerator::LINK_ROPE, 4);
    c->mFlags &= ~cParticleGenerator::PARTICLE_LINK_PLACE;
    g.stepLinkRopes(g.P());
    EXPECT_FALSE(a->mFlags & cParticleGenerator::PARTICLE_LINK_PLACE);
    const LinkLines::LinkList& ra = g.mpLinkLists[a->mIndex];
    expectVec(ra.mpLinkPoints[0], 1, 2, 0, "rope start");
    expectVec(ra.mpLinkPoints[3], 3, 0, 0, "rope anchor");
    // The particle that was not placed steps from its untouched (zero)
    // points: pinned ends set, the free ones not on the line.
    expectVec(g.mpLinkLists[c->mIndex].mpLinkPoints[0], -1, 2, 0, "unplaced start");
}

}  // namespace link_points_test
