// Trail particles: each particle's recent positions kept as a history and
// drawn as a ribbon of two vertices a point.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/effect/cParticleGeneratorTrail.h"
#include "engine/effect/tests/particle_family_support.h"
#include "engine/render/primitive/cPrim.h"
#include "engine/render/primitive/sPrimitive.h"

namespace gen_trail_test {

using namespace fxtest;

namespace {

using G = cParticleGeneratorTrail;

struct TrailDesc {
    u16 N = 4;
    u16 interval = 1;
    u8 sub = 0, extra = 0, profile = 0;
    f32 jitter = 0.0f;
    f32 repeat = 0.0f;
    u32 drawFlags = 0;
    u16 attack = 0, sustain = 0, release = 0;
    bool patterns = false;  // the fixture's pattern table of two frames
    u16 patternFlags = 0;
    f32 patternStep = 0.0f;
};

Bytes trailBlock(const TrailDesc& d) {
    Bytes p(G::kParamBytes);
    FamilyFixture::paths(p, d.patterns);
    p[3] = 6;
    put32(p, 4, d.drawFlags);
    put16(p, 0x50, d.patternFlags);
    putF(p, 0x58, d.patternStep);
    put32(p, 0x0C, 5);
    putF(p, 0x20, 1.0f);  // level
    putF(p, 0x28, 1.0f);  // size
    put32(p, 0x48, 0xFF102030u);
    put32(p, 0x4C, 0xFF102030u);
    put16(p, 0x170, d.N);
    p[0x172] = static_cast<u8>(d.sub | (d.extra << 4));
    p[0x173] = d.profile;
    put16(p, 0x174, d.interval);
    putF(p, 0x184, d.jitter);
    putF(p, 0x188, d.repeat);
    putF(p, 0x190, 2.0f);  // width factor
    put16(p, 0x1A4, d.attack);
    put16(p, 0x1A8, d.sustain);
    put16(p, 0x1AC, d.release);
    return p;
}

// A one-shot schedule stops emitting after its first step, which ends the
// recording of a trail without an envelope: a long attack keeps it going.
void keepRecording(TrailDesc& d) {
    d.profile = 1;
    d.attack = 1000;
    d.release = 10;
}

class TrailTest : public FamilyFixture {
protected:
    // One particle (one-shot), or one a step while `continuous`.
    uEffect* playTrail(const TrailDesc& d, bool continuous = false, f32 speed = 1.0f) {
        FamilyEntry s;
        s.kind = 26;
        s.run = continuous ? 0 : 1;
        s.repeat = continuous ? 0 : 1;
        s.speed = speed;
        return play(s, trailBlock(d));
    }
    static G* gen(uEffect* e) { return static_cast<G*>(e->getGenerators()); }
    static const G::Particle* first(uEffect* e) { return static_cast<const G::Particle*>(gen(e)->mpFirst); }
};

// The fade of a faded draw: the draw's one fade, or with a per-particle
// record the fade where the particle is drawn (between its two steps).
TEST(TrailFadeTest, PerParticleFadeIsTakenAtTheBlendedPosition) {
    G::TrailFadeState state{};
    ParticleFade::DrawFade& fade = state.mFade;
    fade.mSettings.mFadeFlags = ParticleFade::FLAG_DISTANCE;
    fade.mSettings.mFadeNearEnd = 4.0f;
    fade.mSettings.mFadeFarStart = 100.0f;
    fade.mSettings.mFadeFarEnd = 200.0f;
    fade.mEye = {0, 0, 0, 0};
    state.mResult = 77;
    G::Particle p{};
    p.mBufferSelect = 2;  // previous slot 1, current slot 0
    p.mPos[p.previous()] = {1, 0, 0, 0};
    p.mPos[p.current()] = {3, 0, 0, 0};
    // One fade for the draw: whatever the particle, the draw's value.
    EXPECT_EQ(G::evaluateTrailFade(&state, p, 0.5f, 256), 77u);
    EXPECT_FLOAT_EQ(state.mPosition.x, 2.0f);
    fade.mSettings.mFadeFlags |= ParticleFade::FLAG_PER_PARTICLE;
    struct Case {
        f32 t;
        u32 alpha, fade;
    } cases[] = {{0.5f, 256, 128}, {1.0f, 256, 192}, {0.0f, 256, 64}, {0.5f, 128, 64}};
    for (const Case& c : cases) EXPECT_EQ(G::evaluateTrailFade(&state, p, c.t, c.alpha), c.fade) << c.t;
}

// With the position flag a particle's draw carries its blended position
// and the shader word in a draw parameter of its own; without it the
// context's record words.
TEST_F(TrailTest, FadePositionGoesToTheDrawParameter) {
    primitives();
    newFrame();
    cPrim context;
    int other = 0;
    context.mParams.mParam[0] = &other;
    G::TrailFadeState state{};
    state.mFade.mSettings.mShaderWord = 0x5EEDu;
    state.mPosition = {1, 2, 3, 0};
    EXPECT_EQ(G::writeFadeDrawParam(state, draw.get(), &context), &context.mParams);
    state.mFade.mSettings.mFadeFlags = ParticleFade::FLAG_POSITION;
    const nPrim::ParamSet* set = G::writeFadeDrawParam(state, draw.get(), &context);
    ASSERT_NE(set, &context.mParams);
    EXPECT_EQ(set->mParam[0], &other);
    const auto* block = static_cast<const u8*>(set->mParam[1]);
    ASSERT_NE(block, nullptr);
    f32 xyz[3];
    std::memcpy(xyz, block, 12);
    EXPECT_EQ((std::vector<f32>{xyz[0], xyz[1], xyz[2]}), (std::vector<f32>{1, 2, 3}));
    EXPECT_EQ(readLE32(block + 12), 0x5EEDu);
}

TEST_F(TrailTest, BlocksWithoutAUsableHistoryAreRefused) {
    FamilyEntry s;
    s.kind = 26;
    TrailDesc d;
    d.N = 1;
    EXPECT_EQ(play(s, trailBlock(d)), nullptr);
    d.N = 4;
    d.interval = 0;
    EXPECT_EQ(play(s, trailBlock(d)), nullptr);
    Bytes cut = trailBlock(TrailDesc{});
    cut.resize(G::kParamBytes - 2);
    EXPECT_EQ(play(s, cut), nullptr);
    uEffect* e = play(s, trailBlock(TrailDesc{}));
    ASSERT_NE(e, nullptr) << std::hex << mStartFlags << " " << mMissing;
    EXPECT_EQ(gen(e)->mDrawType, 13);
    hide(e);
}

TEST_F(TrailTest, HistoryGrowsEveryIntervalUntilFull) {
    TrailDesc d;
    d.N = 4;
    d.interval = 3;
    keepRecording(d);
    uEffect* e = playTrail(d);
    ASSERT_NE(e, nullptr);
    frame(e);
    const G::Particle* p = first(e);
    ASSERT_NE(p, nullptr);
    const VxVector4 birth = gen(e)->history(p)[0];
    for (int f = 0; f < 12; ++f) {
        const u32 age = p->mAge;
        SCOPED_TRACE(age);
        EXPECT_EQ(p->entryCount(), std::min(age / 3 + 2, 4u));
        // The head is the particle itself.
        const VxVector4 head = gen(e)->history(p)[p->entryCount() - 1];
        EXPECT_FLOAT_EQ(head.y, p->mPos[p->current()].y);
        // Before the history is full the tail stays at the birth place.
        if (age / 3 + 2 <= 4) {
            EXPECT_FLOAT_EQ(gen(e)->history(p)[0].y, birth.y);
            EXPECT_EQ(p->mConsumedLength, 0.0f);
        }
        frame(e);
    }
    hide(e);
}

TEST_F(TrailTest, FullHistorySlidesAndShiftsItsTail) {
    TrailDesc d;
    d.N = 3;
    d.interval = 2;
    keepRecording(d);
    uEffect* e = playTrail(d);
    ASSERT_NE(e, nullptr);
    frame(e);
    const G::Particle* p = first(e);
    ASSERT_NE(p, nullptr);
    while (p->mAge < 3) frame(e);
    // Age 3 (full, between samples): C[0] slid half way toward C[1].
    const VxVector4* C = gen(e)->history(p);
    f32 before0 = C[0].y, before1 = C[1].y, consumed = p->mConsumedLength;
    frame(e);  // age 4: a sample step shifts the history
    EXPECT_EQ(p->mAge, 4u);
    EXPECT_FLOAT_EQ(C[0].y, before1);
    EXPECT_NEAR(p->mConsumedLength - consumed, std::fabs(before1 - before0), 1e-4f);
    before0 = C[0].y;
    before1 = C[1].y;
    consumed = p->mConsumedLength;
    frame(e);  // age 5: r = 1, slides by 1 / (2 - 1 + 1)
    EXPECT_FLOAT_EQ(C[0].y, before0 + (before1 - before0) * 0.5f);
    EXPECT_NEAR(p->mConsumedLength - consumed, std::fabs(before1 - before0) * 0.5f, 1e-4f);
    // Moving the origin moves the history and leaves the consumed length.
    consumed = p->mConsumedLength;
    const f32 c2 = C[2].y;
    gen(e)->addEmitterMove({0.0f, 10.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(C[2].y, c2 + 10.0f);
    EXPECT_EQ(p->mConsumedLength, consumed);
    hide(e);
}

TEST_F(TrailTest, FirstJitterIsPerpendicularToZ) {
    TrailDesc d;
    d.jitter = 3.0f;
    uEffect* e = playTrail(d);
    ASSERT_NE(e, nullptr);
    G* g = gen(e);
    G::Particle probe{};
    probe.mJitterScale = 3.0f;
    g->pickJitterVelocity(&probe, {0.0f, 0.0f, 1.0f, 0.0f});
    EXPECT_EQ(probe.mJitterVelocity.z, 0.0f);
    g->pickJitterVelocity(&probe, {0.0f, 1.0f, 0.0f, 0.0f});
    EXPECT_EQ(probe.mJitterVelocity.y, 0.0f);
    // Along Y with no Z the drift is along Z only, and zero without a scale.
    probe.mJitterScale = 0.0f;
    g->pickJitterVelocity(&probe, {0.3f, 0.4f, 0.5f, 0.0f});
    EXPECT_EQ(vxLength3(probe.mJitterVelocity), 0.0f);
    hide(e);
}

TEST_F(TrailTest, WrapPointsKeepAlongWithinRange) {
    TrailPoint pts[8]{};
    auto fill = [&](std::initializer_list<f32> along) {
        u32 i = 0;
        for (f32 a : along) {
            pts[i] = TrailPoint{};
            pts[i].mPos[0] = static_cast<f32>(i);
            pts[i++].mAlong = a;
        }
        return i;
    };
    // At or below 255 nothing changes.
    u32 n = fill({0.5f, 100.0f, 255.0f});
    EXPECT_EQ(G::insertWrapPoints(pts, n, 2), 3u);
    EXPECT_EQ(pts[2].mAlong, 255.0f);
    // No room for a seam: 255 from the first point that cannot be fixed.
    n = fill({0.5f, 200.0f, 300.0f, 400.0f});
    EXPECT_EQ(G::insertWrapPoints(pts, n, 0), 4u);
    EXPECT_EQ(pts[1].mAlong, 200.0f);
    EXPECT_EQ(pts[2].mAlong, 255.0f);
    EXPECT_EQ(pts[3].mAlong, 255.0f);
    // One seam: a copy of the point before, its along cut to its fraction.
    n = fill({0.5f, 200.25f, 300.0f});
    ASSERT_EQ(G::insertWrapPoints(pts, n, 1), 4u);
    EXPECT_EQ(pts[2].mPos[0], pts[1].mPos[0]);
    EXPECT_FLOAT_EQ(pts[2].mAlong, 0.25f);
    EXPECT_FLOAT_EQ(pts[3].mAlong, 100.0f);
    for (u32 i = 0; i < 4; ++i) EXPECT_LE(pts[i].mAlong, 255.0f);
}

TEST_F(TrailTest, TextureWordsEncodeAlongCoordinates) {
    EXPECT_EQ(G::textureWord(0.0f), 0x8001u);
    EXPECT_EQ(G::textureWord(128.0f), 0x0001u);
    EXPECT_EQ(G::textureWord(255.0f), 0x7F01u);
}

TEST_F(TrailTest, RibbonEndsAreSoftWithOrWithoutEnvelope) {
    for (u8 profile : {u8{0}, u8{1}}) {
        SCOPED_TRACE(profile);
        TrailDesc d;
        d.N = 6;
        d.profile = profile;
        d.attack = 100;
        d.sustain = 100;
        d.release = 100;
        uEffect* e = playTrail(d, true);
        ASSERT_NE(e, nullptr);
        for (int f = 0; f < 8; ++f) frame(e);
        const G::Particle* p = first(e);
        ASSERT_NE(p, nullptr);
        TrailPoint pts[16]{};
        const u32 n = gen(e)->buildTrailPoints(*p, pts);
        ASSERT_EQ(n, 6u);
        gen(e)->computeTrailColors(*p, pts, 0xC0102030u, gen(e)->computeTrailTimeRange(*p), n, 0);
        EXPECT_EQ(pts[0].mColor >> 24, 0u);
        EXPECT_EQ(pts[5].mColor >> 24, 0u);
        if (profile == 0) {
            EXPECT_EQ(pts[1].mColor >> 24, 0x60u);
            EXPECT_EQ(pts[4].mColor >> 24, 0x60u);
            EXPECT_EQ(pts[2].mColor, 0xC0102030u);
        }
        hide(e);
        e->kill();
        mUnits->update();
    }
}

TEST_F(TrailTest, WithoutEnvelopeStoppingEndsRecordingAtOnce) {
    TrailDesc d;
    uEffect* e = playTrail(d, true);
    ASSERT_NE(e, nullptr);
    frame(e);
    const G::Particle* p = first(e);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->mTrailState & G::STATE_RECORDING);
    gen(e)->cParticleGenerator::requestStop(true);
    frame(e);
    EXPECT_FALSE(p->mTrailState & G::STATE_RECORDING);
    const u16 last = p->mLastRecordAge;
    frame(e);
    EXPECT_EQ(p->mLastRecordAge, last);
    hide(e);
}

TEST_F(TrailTest, PatternAnimationEndsTheTrailOnlyWhenItReportsItsEnd) {
    // One frame a step through two frames: holding at the last frame the
    // trail lives on; reporting its end, the trail ends with it.
    for (u16 flags : {u16{0x1}, u16{0x1 | 0x8}}) {
        SCOPED_TRACE(flags);
        TrailDesc d;
        keepRecording(d);
        d.patterns = true;
        d.patternFlags = flags;
        d.patternStep = 1.0f;
        uEffect* e = playTrail(d);
        ASSERT_NE(e, nullptr);
        frame(e);
        ASSERT_NE(first(e), nullptr);
        EXPECT_EQ(first(e)->mPatternState.mPatternCount, 2u);
        EXPECT_NE(first(e)->mBufferSelect & ParticleRecord::SELECT_PATTERN_LIVE, 0);
        for (int k = 0; k < 4; ++k) frame(e);
        EXPECT_EQ(gen(e)->mLiveCount, (flags & 0x8) ? 0u : 1u);
        hide(e);
        e->kill();
        mUnits->update();
    }
}

TEST_F(TrailTest, RibbonBindsTheEntryTexture) {
    const nDraw::Texture* t = lendEntryTexture();
    TrailDesc d;
    d.N = 4;
    keepRecording(d);
    uEffect* e = playTrail(d);
    ASSERT_NE(e, nullptr);
    for (int f = 0; f < 5; ++f) frame(e);
    showCurrentStep(e);
    const Frame f = drawFrame(0);
    ASSERT_EQ(f.draws.size(), 1u);
    EXPECT_TRUE(binds(f.draws[0], t));
    // The texture words are texture repeats in 8.8 fixed point: the state
    // holds the texture with the scale 1/256, not the texture itself
    // (whose scale is its size in texels).
    const nPrim::StateEntry& state = primitives()->getContext(0)->mStateRecord;
    ASSERT_EQ(state.mFlags, 1u);
    const auto* holder = static_cast<const nPrim::TextureHolder*>(state.mpSource[0]);
    EXPECT_EQ(holder->mpTexture, t);
    EXPECT_EQ(holder->mValue[0], 1.0f / 256.0f);
    EXPECT_EQ(holder->mValue[1], 1.0f / 256.0f);
}

TEST_F(TrailTest, RibbonIsDrawnAsOneStripOfTwoVerticesAPoint) {
    TrailDesc d;
    d.N = 4;
    keepRecording(d);
    uEffect* e = playTrail(d);
    ASSERT_NE(e, nullptr);
    for (int f = 0; f < 5; ++f) frame(e);
    showCurrentStep(e);
    const Frame f = drawFrame(0);
    ASSERT_EQ(f.draws.size(), 1u);
    const std::vector<u8> v = vertexBytes(f.draws[0], 8);
    ASSERT_EQ(v.size(), 8u * 32u);
    for (u32 i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const u8* e0 = v.data() + i * 64;
        const u8* e1 = e0 + 32;
        EXPECT_EQ(std::memcmp(e0, e1, 12), 0);  // one position for both edges
        // Half-widths: -16 and +16 times the width (2 x size 1).
        EXPECT_EQ(static_cast<s16>(readLE16(e0 + 24)), -32);
        EXPECT_EQ(static_cast<s16>(readLE16(e1 + 24)), 32);
        EXPECT_EQ(readLE16(e0 + 20), 5u + 0x8000u);
        // The ribbon runs along +Y: its tangent is (0, 127, 0).
        EXPECT_EQ(static_cast<s8>(e0[29]), 127);
        EXPECT_EQ(e0[28], 0);
        // Edge 0 carries the across coordinate (vMax 1), edge 1 vMin (0).
        EXPECT_EQ(readLE16(e0 + 18), G::textureWord(1.0f));
        EXPECT_EQ(readLE16(e1 + 18), G::textureWord(0.0f));
    }
    // Soft ends: the first and last points transparent.
    EXPECT_EQ(v[15], 0u);
    EXPECT_EQ(v[3 * 64 + 15], 0u);
    // No alpha, nothing drawn.
    hide(e);
    EXPECT_TRUE(drawFrame(0).draws.empty());
}

TEST_F(TrailTest, SmoothingNeedsFourEntries) {
    TrailDesc d;
    d.N = 6;
    d.sub = 2;
    keepRecording(d);
    uEffect* e = playTrail(d);
    ASSERT_NE(e, nullptr);
    frame(e);
    const G::Particle* p = first(e);
    ASSERT_NE(p, nullptr);
    TrailPoint pts[32]{};
    for (int f = 0; f < 6; ++f) {
        const u32 count = p->entryCount();
        SCOPED_TRACE(count);
        gen(e)->mFrameFraction = 1.0f;  // the current step
        const u32 n = gen(e)->buildSmoothTrailPoints(*p, pts, 2);
        EXPECT_EQ(n, count < 4 ? count : count + 2 * (count - 1));
        // The control points stay on the curve: the last one is the head.
        EXPECT_FLOAT_EQ(pts[n - 1].mPos[1], p->mPos[p->current()].y);
        frame(e);
    }
    hide(e);
}

TEST_F(TrailTest, TrimmingDropsRibbonsOfShortSegments) {
    TrailDesc d;
    d.drawFlags = 0x20000;
    // Every segment shorter than sqrt(0.1).
    uEffect* e = playTrail(d, true, 0.1f);
    ASSERT_NE(e, nullptr);
    for (int f = 0; f < 5; ++f) frame(e);
    showCurrentStep(e);
    const Frame f = drawFrame(0);
    EXPECT_TRUE(f.draws.empty());
    hide(e);
}

// The eight variants by name: each draws with its own point builder
// whatever the block's flags say, and the dispatcher picks the one of the
// draw type, the subdivisions and the trim flag. The ribbon: six entries
// of a trail moving 1 a step (long segments), or 0.1 a step (short ones).
TEST_F(TrailTest, TheEightVariantsAndTheirChoice) {
    using Variant = void (G::*)(cDraw*, u32, void*);
    struct Case {
        const char* name;
        f32 speed;
        Variant variant;  // null: the dispatcher
        u8 sub;
        u32 drawFlags;
        u32 vertices;  // of the one ribbon, 0 none
    };
    // Six entries: straight 6 points, smooth 6 + 2 x 5.
    const Case cases[] = {
        {"straight", 1.0f, &G::drawTrailStraight, 2, 0x20000, 12},
        {"smooth", 1.0f, &G::drawTrailSmooth, 2, 0, 32},
        {"trimmed, long segments", 1.0f, &G::drawTrailTrimmed, 0, 0, 12},
        {"trimmed, short segments", 0.1f, &G::drawTrailTrimmed, 0, 0, 0},
        {"straight, short segments", 0.1f, &G::drawTrailStraight, 0, 0x20000, 12},
        {"trimmed smooth", 1.0f, &G::drawTrailTrimmedSmooth, 2, 0, 32},
        {"trimmed smooth, short segments", 0.1f, &G::drawTrailTrimmedSmooth, 2, 0, 0},
        {"dispatch: smooth", 1.0f, nullptr, 2, 0, 32},
        {"dispatch: trimmed", 0.1f, nullptr, 0, 0x20000, 0},
        {"dispatch: trimmed smooth", 1.0f, nullptr, 2, 0x20000, 32},
        {"dispatch: straight", 0.1f, nullptr, 0, 0, 12},
    };
    TrailPoint work[64]{};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrailDesc d;
        d.N = 6;
        d.sub = c.sub;
        d.drawFlags = c.drawFlags;
        keepRecording(d);
        uEffect* e = playTrail(d, false, c.speed);
        ASSERT_NE(e, nullptr);
        for (int f = 0; f < 8; ++f) frame(e);
        showCurrentStep(e);
        G* g = gen(e);
        ASSERT_EQ(first(e)->entryCount(), 6u);
        primitives();
        newFrame();
        basicState(*draw, mTarget, nullptr);
        ASSERT_EQ(primPushLayer(draw.get(), nullptr, 0, 1), 0u);
        if (c.variant)
            (g->*c.variant)(draw.get(), 256, work);
        else
            g->draw(draw.get(), 256, work);
        const cPrim* ctx = mPrim->getContext(draw->getWorkerIndex());
        const cPrimTagList::Layer* layer = ctx->mTagList.getTopLayer();
        ASSERT_NE(layer, nullptr);
        const u32 records = static_cast<u32>(ctx->mTagList.mpRecordWrite - layer->mpRecords);
        EXPECT_EQ(records, c.vertices ? 1u : 0u);
        if (records) {
            EXPECT_EQ(layer->mpRecords[0].mVertexNum, c.vertices);
        }
        EXPECT_EQ(g->mDrawnNum, records);
        EXPECT_EQ(primFlush(draw.get(), nullptr, 0), 0u);
        hide(e);
    }
}

}  // namespace

}  // namespace gen_trail_test
