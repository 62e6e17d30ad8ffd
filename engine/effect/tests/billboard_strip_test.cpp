// Billboard strips end to end: an effect list of one strip entry played by an
// effect unit, its particles' trails read back and their quads recorded
// through the primitive system on the null device. Also the trail snapshot,
// the trail point helpers, the kernel's colour along a trail, the position
// command of faded draws and the per-particle fade axis of the billboards.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/effect/ParticleDrawOps.h"
#include "engine/effect/ParticleFade.h"
#include "engine/effect/ParticleStrip.h"
#include "engine/effect/ParticleTrack.h"
#include "engine/effect/cParticleGeneratorBillboardStrip.h"
#include "engine/effect/tests/particle_family_support.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/primitive/cPrim.h"

using namespace fxtest;

namespace billboard_strip_test {

using Strip = cParticleGeneratorBillboardStrip;
using StripParticle = Strip::StripParticle;

constexpr u32 kStart = 0xFF204060u;
constexpr u32 kEnd = 0x80A0C0E0u;

struct StripDesc {
    u32 points = 4;
    u32 subSteps = 0;
    u32 fadeKind = 0;  // colour fade kind along the trail
    u32 fadePoint = 0;
    bool trim = false;
    bool fadeSwitch = false;
    u32 fadeFlags = 0;
    f32 nearStart = 0.0f;
    f32 angleStart = 0.5f, angleEnd = 1.0f;
};

// The quads of one draw: centre and colour.
struct Quad {
    f32 x, y, z;
    u32 colour;
};

class BillboardStripTest : public FamilyFixture {
protected:
    static Bytes stripBlock(const StripDesc& s) {
        Bytes p(0x240);
        put32(p, 4, 1u | (s.trim ? Strip::ENTRY_TRIM : 0u));  // a depth key per quad
        put32(p, 0x0C, 5);
        p[3] = 6;
        putF(p, 0x20, 1.0f);  // vertex value
        putF(p, 0x28, 2.0f);  // size
        put32(p, 0x48, kStart);
        put32(p, 0x4C, kStart);
        paths(p, true);
        putF(p, 0x190, 1.0f);  // no spin damping
        p[0x1A1] = static_cast<u8>(s.points);
        put16(p, 0x1A2, static_cast<u16>(s.fadeKind));
        p[0x1A3] = static_cast<u8>(s.fadePoint);
        put32(p, 0x1A8, kEnd);
        put32(p, 0x1AC, kEnd);
        p[0x1B0] = static_cast<u8>(s.subSteps);
        if (s.fadeSwitch) put16(p, 2, 1);
        put16(p, 0x3E, 0x1F0);
        put32(p, 0x1F0, s.fadeFlags);
        putF(p, 0x1F0 + 16, s.nearStart);
        putF(p, 0x1F0 + 20, s.nearStart + 0.001f);
        putF(p, 0x1F0 + 24, 1e5f);  // far start and end
        putF(p, 0x1F0 + 28, 2e5f);
        putF(p, 0x1F0 + 32, s.angleStart);
        putF(p, 0x1F0 + 36, s.angleEnd);
        put32(p, 0x1F0 + 44, 0x5EEDu);  // the shader word of the position command
        return p;
    }
    Strip* playStrip(const StripDesc& s, u16 capacity = 1) {
        FamilyEntry e;
        e.kind = 19;
        e.capacity = capacity;
        uEffect* fx = play(e, stripBlock(s));
        if (!fx) return nullptr;
        mEffect = fx;
        return static_cast<Strip*>(fx->getGenerators());
    }
    std::vector<Quad> quads(u32 expected) {
        const Frame f = drawFrame(0, mEffect);
        if (expected == 0) {
            EXPECT_TRUE(f.of(Call::DrawIndexed).empty());
            return {};
        }
        EXPECT_EQ(f.draws.size(), 1u);
        if (f.draws.empty()) return {};
        const std::vector<u8> v = vertexBytes(f.draws[0], 4 * expected);
        EXPECT_EQ(v.size(), 128u * expected);
        std::vector<Quad> out;
        for (size_t q = 0; q + 128 <= v.size(); q += 128) {
            Quad d{};
            std::memcpy(&d.x, v.data() + q, 12);
            d.colour = readLE32(v.data() + q + 12);
            out.push_back(d);
        }
        // Highest first: along the trail from the particle back to its birth.
        std::sort(out.begin(), out.end(), [](const Quad& a, const Quad& b) { return a.y > b.y; });
        return out;
    }
    uEffect* mEffect = nullptr;
};

u32 blend(u32 a, u32 b, f32 w) { return ParticleTrack::blendColor8(a, b, static_cast<u32>(w * 256.0f)); }

// A particle moving one unit up a step leaves a trail of the places it had
// the steps before (held at its birth point while it is young); a quad stands
// at every point, and at even places between two points with sub-steps. The
// colour runs from the start colour toward the end colour by the fade kind;
// with trimming, the trail's collapsed end makes no quads.
TEST_F(BillboardStripTest, QuadsStandAtEveryPointOfTheTrail) {
    struct Case {
        const char* name;
        StripDesc desc;
        u32 frames;
    };
    StripDesc plain;
    StripDesc sub = plain;
    sub.subSteps = 1;
    StripDesc ramp = plain;
    ramp.fadeKind = 1;
    StripDesc rampSub = ramp;
    rampSub.subSteps = 1;
    StripDesc trimmed = plain;
    trimmed.trim = true;
    const Case cases[] = {
        {"plain, grown", plain, 6},      {"plain, young", plain, 2},
        {"sub-steps", sub, 6},           {"ramp", ramp, 6},
        {"ramp, sub-steps", rampSub, 6}, {"trimmed, young", trimmed, 2},
        {"trimmed, grown", trimmed, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Strip* g = playStrip(c.desc);
        ASSERT_NE(g, nullptr);
        for (u32 k = 0; k < c.frames; ++k) frame(mEffect);
        showCurrentStep(mEffect);
        ASSERT_EQ(g->mLiveCount, 1u);
        const auto* p = static_cast<const StripParticle*>(g->mpFirst);
        const f32 y = p->mPos[p->current()].y;
        const u32 n = c.desc.points;
        // The trail by the formula: point i stood i steps back, not before
        // the birth point.
        std::vector<f32> trail;
        for (u32 i = 0; i < n; ++i) trail.push_back(std::max(y - static_cast<f32>(i), 0.0f));
        if (c.desc.trim) {
            while (trail.size() >= 2 && trail[trail.size() - 1] == trail[trail.size() - 2]) trail.pop_back();
            if (trail.size() < 2) trail.clear();
        }
        // Expected quads: the points, the half-way places between them, and
        // their colours.
        std::vector<Quad> want;
        const u32 m = static_cast<u32>(trail.size());
        auto colourAt = [&](u32 i) {
            if (!c.desc.fadeKind) return kStart;
            return blend(kStart, kEnd,
                         i == 0          ? 0.0f
                             : i < m - 1 ? static_cast<f32>(i) / static_cast<f32>(m - 1)
                                         : 1.0f);
        };
        for (u32 i = 0; i < m; ++i) {
            const u32 here = i + 1 == m && c.desc.fadeKind ? kEnd : colourAt(i);
            want.push_back({0.0f, trail[i], 0.0f, here});
            if (c.desc.subSteps && i + 1 < m) {
                const u32 next = colourAt(i + 1);
                want.push_back({0.0f, (trail[i] + trail[i + 1]) * 0.5f, 0.0f,
                                c.desc.fadeKind ? blend(colourAt(i), next, 0.5f) : kStart});
            }
        }
        const std::vector<Quad> got = quads(static_cast<u32>(want.size()));
        EXPECT_EQ(g->getDrawnNum(), want.size());
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_FLOAT_EQ(got[i].y, want[i].y) << "quad " << i;
            // Quads at the same place (a young trail) may come in any order.
            if (i == 0 || got[i].y != got[i - 1].y) {
                EXPECT_EQ(got[i].colour, want[i].colour) << "quad " << i;
            }
        }
        hide(mEffect);
    }
}

// Without the effect's draw work there is nowhere to blend a trail into:
// nothing is drawn, whatever the particles.
TEST_F(BillboardStripTest, NoPositionBufferDrawsNothing) {
    Strip* g = playStrip({}, 4);
    ASSERT_NE(g, nullptr);
    for (u32 k = 0; k < 4; ++k) frame(mEffect);
    ASSERT_GT(g->mLiveCount, 0u);
    EXPECT_GE(mEffect->mWorkSize, 64u * 4u);
    mEffect->mWorkSize = 0;
    quads(0);
    EXPECT_EQ(g->getDrawnNum(), 0u);
}

// The trail's draw work is reserved through the effect's work reservation
// (which refuses what the effect system's slice cannot hold), 64 bytes a
// point.
TEST_F(BillboardStripTest, TrailWorkIsReservedFromTheEffect) {
    StripDesc s;
    s.points = 16;
    ASSERT_NE(playStrip(s), nullptr);
    EXPECT_EQ(mEffect->mWorkSize, 16u * 64u);
    EXPECT_FALSE(mEffect->mModeFlags & uBaseEffect::MODE_WORK_OVERFLOW);
}

// The draw variant follows the fade switch; a faded strip takes the frame's
// distance fade, or each particle's, and draws nothing faded out.
TEST_F(BillboardStripTest, FadedTrailsTakeTheDistanceFade) {
    constexpr u32 kDistance = ParticleFade::FLAG_DISTANCE;
    struct Case {
        const char* name;
        u32 flags;
        f32 nearStart;
        u32 quads;
    };
    const Case cases[] = {
        {"frame, in range", kDistance, -1.0f, 2},
        {"frame, too near", kDistance, 1e4f, 0},
        {"per particle, in range", kDistance | ParticleFade::FLAG_PER_PARTICLE, -1.0f, 2},
        {"per particle, too near", kDistance | ParticleFade::FLAG_PER_PARTICLE, 1e4f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StripDesc s;
        s.points = 2;
        s.fadeSwitch = true;
        s.fadeFlags = c.flags;
        s.nearStart = c.nearStart;
        Strip* g = playStrip(s);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->mDrawVariant, Strip::DRAW_FADED_TRAILS);
        for (u32 k = 0; k < 4; ++k) frame(mEffect);
        showCurrentStep(mEffect);
        const std::vector<Quad> got = quads(c.quads);
        for (const Quad& q : got) EXPECT_EQ(q.colour >> 24, 255u);
        hide(mEffect);
    }
    Strip* plain = playStrip({});
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->mDrawVariant, Strip::DRAW_TRAILS);
}

// The snapshot blends both colours byte by byte and scales their alpha; two
// transparent colours give nothing to draw and leave the row unwritten.
TEST_F(BillboardStripTest, TrailSnapshot) {
    Strip* g = playStrip({});
    ASSERT_NE(g, nullptr);
    frame(mEffect);
    auto* p = static_cast<StripParticle*>(g->mpFirst);
    ASSERT_NE(p, nullptr);
    struct Case {
        u32 prevStart, curStart, prevEnd, curEnd;
        u32 f, alpha;
        bool drawn;
        u32 start, end;
    };
    const Case cases[] = {
        // 0x10 toward 0xF0 by half: 0x80 in every byte.
        {0x10101010u, 0xF0F0F0F0u, 0x10101010u, 0xF0F0F0F0u, 128, 256, true, 0x80808080u, 0x80808080u},
        // The alpha byte scaled by the pass alpha.
        {0xFF112233u, 0xFF112233u, 0x80445566u, 0x80445566u, 0, 128, true, 0x7F112233u, 0x40445566u},
        // Only the end visible: still drawn.
        {0x00112233u, 0x00112233u, 0xFF445566u, 0xFF445566u, 256, 256, true, 0x00112233u, 0xFF445566u},
        {0x00112233u, 0x00112233u, 0x00445566u, 0x00445566u, 256, 256, false, 0, 0},
        {0xFF112233u, 0xFF112233u, 0xFF445566u, 0xFF445566u, 256, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.prevStart << " " << c.curStart << " alpha " << c.alpha);
        const u32 cur = p->current(), prev = p->previous();
        p->mTrailColor[prev][0] = c.prevStart;
        p->mTrailColor[cur][0] = c.curStart;
        p->mTrailColor[prev][1] = c.prevEnd;
        p->mTrailColor[cur][1] = c.curEnd;
        p->mQuadRow[prev][0] = 2.0f;
        p->mQuadRow[cur][0] = 4.0f;
        p->mQuadRow[prev][1] = 1.0f;
        p->mQuadRow[cur][1] = 2.0f;
        ParticleKernels::QuadSnapshot snap{};
        snap.mSize = -1.0f;
        snap.mAngle = -1.0f;
        EXPECT_EQ(g->buildTrailSnapshot(*p, &snap, 0.25f, c.f, c.alpha), c.drawn);
        if (!c.drawn) {
            EXPECT_EQ(snap.mSize, -1.0f);
            EXPECT_EQ(snap.mAngle, -1.0f);
            continue;
        }
        EXPECT_EQ(snap.mColorStart, c.start);
        EXPECT_EQ(snap.mColorEnd, c.end);
        EXPECT_FLOAT_EQ(snap.mSize, 2.5f);
        EXPECT_FLOAT_EQ(snap.mAngle, 1.25f);
    }
}

// A strip entry whose particle block ends before the family's fields is
// refused.
TEST_F(BillboardStripTest, ShortBlocksAreRefused) {
    FamilyEntry e;
    e.kind = 19;
    Bytes shortBlock(0x1B0);
    paths(shortBlock, false);
    EXPECT_EQ(play(e, shortBlock), nullptr);
    EXPECT_NE(mStartFlags, 0u);
}

// The point kinds that orient their points (1 from the point motion block's
// word at +0x60, 4 and 6 from its word at +0x30) give the particle matrices
// their rotation order, facing axis and axis kind in the draw flags; the
// quality thinning's remainder and the numbering by cycles in the emission
// flags stay as they were.
TEST_F(BillboardStripTest, OrientingPointKindsLeaveTheEmissionFlags) {
    struct Case {
        u8 pointKind;
        u32 wordAt;
    };
    for (const Case c : {Case{1, 0x60}, Case{4, 0x30}, Case{6, 0x30}}) {
        SCOPED_TRACE(c.pointKind);
        Bytes p = stripBlock({});
        p[0x1A0] = c.pointKind;
        put32(p, Strip::kStripParamBytes + c.wordAt, 0x2B4u);  // axis kind 2, order 11, facing 4
        FamilyEntry e;
        e.kind = 19;
        uEffect* fx = play(e, p);
        ASSERT_NE(fx, nullptr);
        auto* strip = static_cast<Strip*>(fx->getGenerators());
        ASSERT_NE(strip, nullptr);
        const u32 thinning = 0x5Au << 16, byCycles = 1u << 25;
        strip->mEmitFlags |= thinning | byCycles;
        strip->update();
        EXPECT_EQ(strip->mEmitFlags & (0xFFu << 16 | byCycles), thinning | byCycles);
        EXPECT_EQ(strip->mDrawFlags & 0x0FFF0000u, 0xBu << 16 | 4u << 20 | 2u << 24);
    }
}

// The trail helpers: the blend of two slots, and the trim that drops the
// collapsed ends.
TEST(BillboardStripPoints, BlendAndTrim) {
    // Slot 0 the previous step, slot 1 the current one.
    auto two = [](std::initializer_list<std::pair<f32, f32>> ys) {
        std::vector<VxVector4> v;
        for (const auto& [a, b] : ys) {
            v.push_back({0, a, 0, 7});
            v.push_back({0, b, 0, 7});
        }
        return v;
    };
    struct Case {
        const char* name;
        std::vector<VxVector4> points;
        f32 t;
        bool trim;
        std::vector<f32> want;
    };
    const Case cases[] = {
        {"previous", two({{0, 4}, {1, 5}}), 0.0f, false, {0, 1}},
        {"current", two({{0, 4}, {1, 5}}), 1.0f, false, {4, 5}},
        {"quarter", two({{0, 4}, {1, 5}}), 0.25f, false, {1, 2}},
        {"trim the tail", two({{3, 3}, {2, 2}, {1, 1}, {1, 1}}), 1.0f, true, {3, 2, 1}},
        {"trim both ends", two({{3, 3}, {3, 3}, {2, 2}, {1, 1}, {1, 1}}), 1.0f, true, {3, 2, 1}},
        {"all collapsed", two({{1, 1}, {1, 1}, {1, 1}}), 1.0f, true, {}},
        {"three points kept", two({{3, 3}, {2, 2}, {1, 1}}), 0.5f, true, {3, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const u32 n = static_cast<u32>(c.points.size() / 2);
        std::vector<VxVector4> out(n, VxVector4{9, 9, 9, 9});
        const u32 got = c.trim ? ParticleStrip::trimPoints16(out.data(), c.points.data(), n, 0, 1, c.t)
                               : ParticleStrip::blendPoints16(out.data(), c.points.data(), n, 0, 1, c.t);
        ASSERT_EQ(got, c.want.size());
        for (u32 i = 0; i < got; ++i) {
            EXPECT_FLOAT_EQ(out[i].y, c.want[i]) << i;
            EXPECT_EQ(out[i].w, 0.0f);
        }
    }
}

// The position command of faded draws: the particle's position and the
// fade block's shader word, carried as the second handle of a copy of the
// context's texture set; nothing without the block's position flag.
TEST_F(BillboardStripTest, PositionCommandCarriesTheParticlePosition) {
    primitives();
    newFrame();
    cPrim context;
    int other = 0;
    context.mParams.mParam[0] = &other;
    ParticleFade::DrawFade fade{};
    fade.mSettings.mShaderWord = 0x5EEDu;
    EXPECT_EQ(cBillboardGeneratorBase::positionCommand(draw.get(), &context, fade, {1, 2, 3, 0}), nullptr);
    fade.mSettings.mFadeFlags = ParticleFade::FLAG_POSITION;
    const nPrim::ParamSet* set = cBillboardGeneratorBase::positionCommand(draw.get(), &context, fade, {1, 2, 3, 0});
    ASSERT_NE(set, nullptr);
    EXPECT_NE(set, &context.mParams);
    EXPECT_EQ(set->mParam[0], &other);
    EXPECT_EQ(context.mParams.mParam[1], nullptr);
    const auto* block = static_cast<const u8*>(set->mParam[1]);
    ASSERT_NE(block, nullptr);
    f32 xyz[3];
    std::memcpy(xyz, block, 12);
    EXPECT_EQ(xyz[0], 1.0f);
    EXPECT_EQ(xyz[1], 2.0f);
    EXPECT_EQ(xyz[2], 3.0f);
    EXPECT_EQ(readLE32(block + 12), 0x5EEDu);
}

// Faded one by one with the view-angle fade, a particle is faded against
// its own fade axis: the one whose axis faces the eye is drawn in full, the
// one whose axis faces away is not drawn.
TEST_F(BillboardStripTest, EachParticleFadesAgainstItsOwnAxis) {
    StripDesc s;
    s.points = 1;
    s.fadeSwitch = true;
    s.fadeFlags = ParticleFade::FLAG_ANGLE | ParticleFade::FLAG_PER_PARTICLE;
    Strip* g = playStrip(s, 2);
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(g->hasFadeRecords());
    for (u32 k = 0; k < 3; ++k) frame(mEffect);
    showCurrentStep(mEffect);
    ASSERT_EQ(g->mLiveCount, 2u);
    const f32* eye = draw->getEyePosition();
    bool toward = true;
    f32 keptY = 0.0f;
    for (ParticleRecord* r = g->mpFirst; r; r = r->mpNext, toward = !toward) {
        const VxVector4& at = r->mPos[r->current()];
        VxVector4 d{eye[0] - at.x, eye[1] - at.y, eye[2] - at.z, 0.0f};
        if (!toward) d = vxScale(d, -1.0f);
        if (toward) keptY = at.y;
        cParticleGenerator::FadeRecord* f = g->fadeRecordOf(r);
        f->mWorld[0] = f->mWorld[1] = d;
    }
    const std::vector<Quad> got = quads(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FLOAT_EQ(got[0].y, keptY);
    EXPECT_EQ(got[0].colour, kStart);
}

}  // namespace billboard_strip_test

namespace billboard_strip_test {

// The manager block's culling record: read only when the tests ask for it
// and the record lies inside the bytes that may be read.
TEST(ParticleCullingRecord, ReadWhenAskedAndInside) {
    Bytes a(0x100);
    put32(a, 0xA0, 0x5u << 16);  // sphere and distance
    put16(a, 0xBE, 0xC0);
    for (u32 k = 0; k < 3; ++k) {
        putF(a, 0xC0 + 4 * k, -1.0f - static_cast<f32>(k));
        putF(a, 0xD0 + 4 * k, 1.0f + static_cast<f32>(k));
    }
    putF(a, 0xE0, 2.5f);
    putF(a, 0xE4, 400.0f);
    struct Case {
        const char* name;
        u32 bytes;
        bool off;
        u8 tests;
    };
    const Case cases[] = {
        {"inside", 0x100, false, 0x5},
        {"the record cut", 0xE7, false, 0},
        {"exactly inside", 0xE8, false, 0x5},
        {"switched off", 0x100, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cParticleGenerator g;
        g.initCulling(a.data(), c.bytes, c.off);
        EXPECT_EQ(g.mCullTests, c.tests);
        if (!c.tests) continue;
        EXPECT_EQ(g.mCullRadius, 2.5f);
        EXPECT_EQ(g.mCullDistance2, 400.0f);
        EXPECT_EQ(g.mCullBoxMin.z, -3.0f);
        EXPECT_EQ(g.mCullBoxMax.y, 2.0f);
    }
    Bytes none = a;
    put32(none, 0xA0, 0);
    cParticleGenerator g;
    g.initCulling(none.data(), 0x100, false);
    EXPECT_EQ(g.mCullTests, 0u);
}

// The effect draws a generator only where its culling tests let it: beyond
// the squared distance, or with a box the view does not see, nothing.
TEST_F(BillboardStripTest, CullingTestsHideTheGenerator) {
    Strip* g = playStrip({}, 2);
    ASSERT_NE(g, nullptr);
    for (u32 k = 0; k < 3; ++k) frame(mEffect);
    showCurrentStep(mEffect);
    // The eye and the way it looks, from the view the draw sets, and the
    // emitter's squared distance from it.
    drawFrame(0, mEffect);
    const VxMatrix* inv = draw->getInverseViewMatrix();
    ASSERT_NE(inv, nullptr);
    const VxVector4 eye{inv->m[3][0], inv->m[3][1], inv->m[3][2], 0.0f};
    const VxVector4 at{g->mScaledMatrix.m[3][0], g->mScaledMatrix.m[3][1], g->mScaledMatrix.m[3][2], 0.0f};
    const f32 eyeDistance2 = vxDot3(vxSub(at, eye), vxSub(at, eye));
    struct Case {
        const char* name;
        u8 tests;
        f32 distance2;
        VxVector4 boxCentre;
        bool drawn;
    };
    const Case cases[] = {
        {"no tests", 0, 0.0f, {}, true},
        {"near enough", cParticleManager::CULL_DISTANCE, eyeDistance2 + 1.0f, {}, true},
        {"too far", cParticleManager::CULL_DISTANCE, eyeDistance2 - 1.0f, {}, false},
        {"sphere in view", cParticleManager::CULL_SPHERE, 0.0f, {}, true},
        {"box in view", cParticleManager::CULL_BOX, 0.0f, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g->mCullTests = c.tests;
        g->mCullDistance2 = c.distance2;
        g->mCullRadius = 0.5f;
        g->mCullBoxMin = vxSub(c.boxCentre, {0.5f, 0.5f, 0.5f, 0.0f});
        g->mCullBoxMax = vxAdd(c.boxCentre, {0.5f, 0.5f, 0.5f, 0.0f});
        const Frame f = drawFrame(0, mEffect);
        EXPECT_EQ(!f.of(Call::DrawIndexed).empty(), c.drawn);
    }
    // Seen by a camera at z = -10 looking along +z (its frustum in the
    // draw's cull block), spheres and boxes round the emitter at the origin
    // are seen; those behind the camera are not.
    const VxMatrix view =
        matrixLookAtLH({0.0f, 0.0f, -10.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f});
    const s32 viewport[4] = {0, 0, 64, 64};
    draw->setView(view, matrixPerspectiveLH(0.1f, 100.0f, 1.0f, 1.0f), viewport, 1.0f);
    struct Shape {
        const char* name;
        u8 tests;
        VxVector4 offset;  // of the box from the emitter
        f32 radius;
        bool seen;
    };
    const Shape shapes[] = {
        {"sphere round the emitter", cParticleManager::CULL_SPHERE, {}, 1.0f, true},
        {"box round the emitter", cParticleManager::CULL_BOX, {}, 0.0f, true},
        {"box behind the camera", cParticleManager::CULL_BOX, {0.0f, 0.0f, -30.0f, 0.0f}, 0.0f, false},
        {"box far to the side", cParticleManager::CULL_BOX, {500.0f, 0.0f, 0.0f, 0.0f}, 0.0f, false},
        {"either test seen",
         cParticleManager::CULL_BOX | cParticleManager::CULL_SPHERE,
         {500.0f, 0.0f, 0.0f, 0.0f},
         1.0f,
         true},
    };
    const VxVector4 origin{0, 0, 0, 0};
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        g->mCullTests = s.tests;
        g->mCullRadius = s.radius;
        g->mCullBoxMin = vxSub(s.offset, {0.5f, 0.5f, 0.5f, 0.0f});
        g->mCullBoxMax = vxAdd(s.offset, {0.5f, 0.5f, 0.5f, 0.0f});
        EXPECT_EQ(!g->isCulled(draw.get(), origin, 1.0f), s.seen);
    }
}

}  // namespace billboard_strip_test

namespace billboard_strip_test {

// A particle's frames left count down with its life envelope (a hold of
// 100 frames and no fade-out), one a frame; with no envelope there is no
// end to count to.
TEST_F(BillboardStripTest, RemainingLifeCountsDownWithTheEnvelope) {
    for (u32 appear : {1u, 0u}) {
        SCOPED_TRACE(appear);
        FamilyEntry e;
        e.kind = 19;
        e.capacity = 1;
        e.appear = appear;
        uEffect* fx = play(e, stripBlock({}));
        ASSERT_NE(fx, nullptr);
        auto* g = static_cast<Strip*>(fx->getGenerators());
        frame(fx);
        const ParticleRecord* p = g->mpFirst;
        ASSERT_NE(p, nullptr);
        const s32 first = g->remainingLife(p);
        if (appear == 0) {
            EXPECT_EQ(first, -1);
            hide(fx);
            continue;
        }
        EXPECT_GT(first, 90);
        EXPECT_LE(first, 100);
        for (s32 k = 1; k <= 3; ++k) {
            frame(fx);
            ASSERT_EQ(g->mpFirst, p);
            EXPECT_EQ(g->remainingLife(p), first - k);
        }
        hide(fx);
    }
}

}  // namespace billboard_strip_test

namespace billboard_strip_test {

// The visibility gate of a generator with culling tests, seen by no camera
// at all (so hidden everywhere): the effect's mode pauses it (nothing
// moves), stops it or finishes it; a stopping generator that does not
// hold is not paused; without tests the effect's own pause rules.
TEST_F(BillboardStripTest, VisibilityModesPauseStopOrFinish) {
    struct Case {
        const char* name;
        u8 tests;
        u32 mode;  // the effect's visibility mode
        bool ending;
        u32 effectResult;  // the effect's own visibility result
        u32 want;
        bool active;
    };
    constexpr u8 kSphere = cParticleManager::CULL_SPHERE;
    const Case cases[] = {
        {"no mode", kSphere, 0, false, 0, cParticleGenerator::VISIBLE, true},
        {"pause", kSphere, 1, false, 0, cParticleGenerator::VISIBILITY_PAUSED, false},
        {"pause, but stopping", kSphere, 1, true, 0, cParticleGenerator::VISIBLE, true},
        {"stop", kSphere, 2, false, 0, cParticleGenerator::VISIBILITY_STOP, true},
        {"finish", kSphere, 3, false, 0, cParticleGenerator::VISIBILITY_FINISH, true},
        {"no tests", 0, 1, false, 0, cParticleGenerator::VISIBILITY_NONE, true},
        {"no tests, the effect paused", 0, 1, false, 1, cParticleGenerator::VISIBILITY_PAUSED, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Strip* g = playStrip({}, 2);
        ASSERT_NE(g, nullptr);
        frame(mEffect);
        g->mCullTests = c.tests;
        mEffect->mStateFlags =
            (mEffect->mStateFlags & ~(0xFu << 20 | 0xFu << 28)) | c.mode << 20 | c.effectResult << 28;
        if (c.ending) {
            g->mFlags |= cParticleGenerator::FLAG_ENDING;
            g->mMode &= ~cParticleGenerator::MODE_HOLD;
        }
        EXPECT_EQ(g->updateVisibility(), c.want);
        EXPECT_EQ((g->mFlags & cParticleGenerator::FLAG_ACTIVE) != 0, c.active);
        if (c.want == cParticleGenerator::VISIBILITY_PAUSED && c.tests) {
            // Paused by its own tests: a frame moves nothing (the effect's
            // own pause is the effect's to keep).
            const ParticleRecord* p = g->mpFirst;
            ASSERT_NE(p, nullptr);
            const f32 y = p->mPos[p->current()].y;
            const u32 age = p->mAge;
            frame(mEffect);
            EXPECT_EQ(p->mAge, age);
            EXPECT_EQ(p->mPos[p->current()].y, y);
        }
        if (c.want == cParticleGenerator::VISIBILITY_FINISH) {
            frame(mEffect);
            EXPECT_EQ(g->mpFirst, nullptr);
        }
        mEffect->mStateFlags &= ~(0xFu << 20 | 0xFu << 28);
        hide(mEffect);
    }
}

}  // namespace billboard_strip_test

namespace billboard_strip_test {

// An effect that tints what its billboards hand it and counts the calls.
struct TintingEffect : uEffect {
    void adjustParticleColors(cParticleGenerator*, u32* colours, u32 count, s32* value) override {
        ++mCalls;
        mLastCount = count;
        for (u32 k = 0; k < count; ++k) colours[k] = 0xFF0000FFu + k;
        *value = 77;
    }
    u32 mCalls = 0, mLastCount = 0;
};

// With the entry's owner-colour bits (particle block word +0x18, bits 0-3)
// the effect's colour hook gets every billboard's colours (the strip's two)
// and vertex value at birth, into both slots, and after every step; without
// them it is never asked.
TEST_F(BillboardStripTest, TheOwnersColourHookTintsTheParticles) {
    struct Case {
        u32 kind;
        u32 hook;
        u32 count;
    };
    for (const Case& c : {Case{0, 1, 1}, Case{19, 1, 2}, Case{20, 1, 1}, Case{0, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " hook " << c.hook);
        FamilyEntry s;
        s.kind = c.kind;
        s.capacity = 1;
        Bytes p = stripBlock({});
        put32(p, 0x18, c.hook);
        if (c.kind == 20) {
            putF(p, 0x180, 16.0f);  // width and height
            putF(p, 0x190, 16.0f);
        }
        rEffectList* l = list(familyList(s, p));
        auto* e = new TintingEffect();
        e->setDrawMode(1);
        ASSERT_TRUE(mUnits->addUnit(0, e, 0));
        ASSERT_TRUE(e->startFree(l, ~0u, ~0u, {0, 0, 0, 1}, {0, 0, 0, 0}, 0));
        mUnits->update();
        frame(e);
        const ParticleRecord* r = e->getGenerators()->mpFirst;
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(e->mLastCount, c.count);
        const u32 callsAfterFirst = e->mCalls;
        frame(e);
        if (!c.hook) {
            EXPECT_EQ(e->mCalls, 0u);
            continue;
        }
        EXPECT_GT(e->mCalls, callsAfterFirst);
        EXPECT_EQ(r->mVertexValue[0], 77);
        EXPECT_EQ(r->mVertexValue[1], 77);
        if (c.kind == 19) {
            const auto* q = static_cast<const StripParticle*>(r);
            for (u32 slot = 0; slot < 2; ++slot) {
                EXPECT_EQ(q->mTrailColor[slot][0], 0xFF0000FFu);
                EXPECT_EQ(q->mTrailColor[slot][1], 0xFF000100u);
            }
        } else if (c.kind == 20) {
            const auto* q = static_cast<const cParticleGeneratorSizeBillboard::SizeParticle*>(r);
            EXPECT_EQ(q->mColor[0], 0xFF0000FFu);
            EXPECT_EQ(q->mColor[1], 0xFF0000FFu);
        } else {
            const auto* q = static_cast<const cParticleGeneratorBillboard::Particle*>(r);
            EXPECT_EQ(q->mColor[0], 0xFF0000FFu);
            EXPECT_EQ(q->mColor[1], 0xFF0000FFu);
        }
    }
}

}  // namespace billboard_strip_test

namespace billboard_strip_test {

// The draw variant each billboard class chooses at its update by the fade
// switch (particle block u16 +2, bit 0): the light form takes the sized
// numbers although it draws plain quads.
TEST_F(BillboardStripTest, EachClassChoosesItsDrawVariant) {
    using B = cBillboardGeneratorBase;
    struct Case {
        u32 kind, lite;
        bool faded;
        u8 variant;
    };
    const Case cases[] = {
        {0, 0, false, B::DRAW_QUADS},        {0, 0, true, B::DRAW_FADED_QUADS},
        {20, 0, false, B::DRAW_SIZED_QUADS}, {20, 0, true, B::DRAW_FADED_SIZED_QUADS},
        {0, 1, false, B::DRAW_SIZED_QUADS},  {0, 1, true, B::DRAW_FADED_SIZED_QUADS},
        {19, 0, false, Strip::DRAW_TRAILS},  {19, 0, true, Strip::DRAW_FADED_TRAILS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " lite " << c.lite << " faded " << c.faded);
        FamilyEntry s;
        s.kind = c.kind;
        s.lite = c.lite;
        StripDesc d;
        d.fadeSwitch = c.faded;
        Bytes p = stripBlock(d);
        if (c.kind == 20) {
            putF(p, 0x180, 16.0f);
            putF(p, 0x190, 16.0f);
        }
        uEffect* e = play(s, p);
        ASSERT_NE(e, nullptr);
        frame(e);
        EXPECT_EQ(static_cast<B*>(e->getGenerators())->mDrawVariant, c.variant);
        hide(e);
    }
}

}  // namespace billboard_strip_test
