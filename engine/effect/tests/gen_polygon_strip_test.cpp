// Polygon-strip particles: ribbons recorded as a history of edge pairs
// across the particle's width and drawn as bands of sections from a head
// colour to a tail colour.

#include <gtest/gtest.h>

#include <cstring>

#include "engine/effect/cParticleGeneratorPolygonStrip.h"
#include "engine/effect/tests/particle_family_support.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/render/primitive/cPrim.h"
#include "engine/render/primitive/sPrimitive.h"

namespace gen_polygon_strip_test {

using namespace fxtest;

namespace {

using G = cParticleGeneratorPolygonStrip;
using SP = PolygonStripParticle;

struct Strip {
    u8 points = 4;  // N
    u8 samples = 1;  // M
    u8 columns = 0;  // C
    f32 width = 2.0f;
    f32 widthStep = 0.0f;
    f32 pivot = 0.5f;
    u16 followSteps = 0;
};

// A strip block: size 1, level 1, head colour 0xFF000000 and tail colour
// 0xFFFFFFFF (its own range), the cross axis +X, facing +Z (turned onto
// the motion along +Y).
Bytes stripBlock(const Strip& s) {
    Bytes p(G::kParamBytes + 16);
    FamilyFixture::paths(p, false);
    p[3] = 6;
    put32(p, 4, 1u);  // a depth key per section
    put32(p, 0x0C, 5);
    putF(p, 0x20, 1.0f);
    putF(p, 0x28, 1.0f);
    put32(p, 0x48, 0xFF000000u);
    put32(p, 0x4C, 0xFF000000u);
    p[0x170] = s.points;
    p[0x171] = static_cast<u8>(1u | (s.columns << 4));
    p[0x173] = s.samples;
    put16(p, 0x174, 0x600);  // cross axis +X, facing +Z
    putF(p, 0x17C, s.pivot);
    put32(p, 0x180, 0xFFFFFFFFu);
    put32(p, 0x184, 0xFFFFFFFFu);
    put16(p, 0x18C, s.followSteps);
    putF(p, 0x1C0, s.width);
    putF(p, 0x1C8, s.widthStep);
    return p;
}

class PolygonStripTest : public FamilyFixture {
protected:
    uEffect* start(const Strip& s) {
        FamilyEntry e;
        e.kind = 15;
        e.run = 1;
        e.repeat = 1;
        return play(e, stripBlock(s));
    }
    static G* gen(uEffect* e) { return static_cast<G*>(e->getGenerators()); }
    static SP* first(uEffect* e) { return static_cast<SP*>(gen(e)->mpFirst); }
    // A three-point strip stepped to its first draw: two frames (the
    // first one handed to `afterFirst`), the current step shown, the trail
    // recorded and a history of two points. Null when it did not start.
    template <class AfterFirst>
    uEffect* startDrawnRibbon(AfterFirst afterFirst) {
        Strip s;
        s.points = 3;
        uEffect* e = start(s);
        if (!e) return nullptr;
        frame(e);
        afterFirst(e);
        frame(e);
        showCurrentStep(e);
        gen(e)->postMove();
        first(e)->mHistoryCount = 2;
        return e;
    }
    uEffect* startDrawnRibbon() {
        return startDrawnRibbon([](uEffect*) {});
    }
    // Draws the generator on its own with a scratch block of its size and
    // answers the records it pushed.
    std::vector<nPrim::Record> drawRecords(G* g, u32 alpha = 256) {
        primitives();
        cPrim* c = mPrim->getContext(draw->getWorkerIndex());
        c->bindDrawContext(draw.get());
        c->pushLayer(1);
        std::vector<VxVector4> work(g->scratchSize() / 16 + 1);
        g->draw(draw.get(), alpha, work.data());
        const cPrimTagList::Layer* layer = c->mTagList.getTopLayer();
        std::vector<nPrim::Record> out;
        for (u32 i = 0; layer && i < layer->mCount; ++i) out.push_back(layer->mpRecords[i]);
        c->popLayer();
        return out;
    }
    static VxVector4 vertex(const nPrim::Record& r, u32 i) {
        f32 v[3];
        std::memcpy(v, static_cast<const u8*>(r.mpVertices) + 32 * i, 12);
        return {v[0], v[1], v[2], 0};
    }
    static u32 colour(const nPrim::Record& r, u32 i) {
        return readLE32(static_cast<const u8*>(r.mpVertices) + 32 * i + 12);
    }
};

TEST(PolygonStripMath, GradientAndCubic) {
    EXPECT_EQ(G::gradientColor(0xFF000000u, 0xFFFFFFFFu, 0.0f), 0xFF000000u);
    EXPECT_EQ(G::gradientColor(0xFF000000u, 0xFFFFFFFFu, 1.0f), 0xFFFFFFFFu);
    EXPECT_EQ(G::gradientColor(0xFF000000u, 0xFFFFFFFFu, 0.5f), 0xFF7F7F7Fu);
    // The cubic passes through its four points at 0-3.
    const VxVector4 p[4] = {{0, 0, 0, 0}, {1, 2, 0, 0}, {3, 1, 0, 0}, {4, 5, 0, 0}};
    for (u32 i = 0; i < 4; ++i) {
        const VxVector4 k = G::cubic(p[0], p[1], p[2], p[3], static_cast<f32>(i));
        EXPECT_NEAR(k.x, p[i].x, 1e-5f);
        EXPECT_NEAR(k.y, p[i].y, 1e-5f);
    }
}

TEST_F(PolygonStripTest, PivotSharesTheWidthBetweenTheEdges) {
    struct Case {
        f32 pivot, a, b;
    } cases[] = {{0.0f, 2.0f, 0.0f}, {1.0f, 0.0f, -2.0f}, {0.5f, 1.0f, -1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pivot);
        Strip s;
        s.pivot = c.pivot;
        uEffect* e = start(s);
        ASSERT_NE(e, nullptr) << std::hex << mStartFlags << " " << mMissing;
        frame(e);
        SP* p = first(e);
        ASSERT_NE(p, nullptr);
        const VxVector4 at = p->mPos[p->current()];
        EXPECT_NEAR(p->mEdges[p->current()][0].x - at.x, c.a, 1e-5f);
        EXPECT_NEAR(p->mEdges[p->current()][1].x - at.x, c.b, 1e-5f);
        EXPECT_NEAR(p->mEdges[p->current()][0].y, at.y, 1e-5f);
        hide(e);
    }
}

TEST_F(PolygonStripTest, ARibbonDrawsOnceTwoPointsAreRecorded) {
    // Room for three points: two recorded ones are not yet a full history,
    // so the tail stays where it was recorded.
    uEffect* e = startDrawnRibbon([this](uEffect* born) {
        showCurrentStep(born);
        // The birth frame's step recorded one point: no length yet.
        EXPECT_EQ(first(born)->mHistoryCount, 1u);
        EXPECT_TRUE(drawRecords(gen(born)).empty());
    });
    ASSERT_NE(e, nullptr);
    // With two points on record it draws one straight section.
    const std::vector<nPrim::Record> r = drawRecords(gen(e));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].mVertexNum, 4u);
    EXPECT_EQ(r[0].mIndexNum, 4u);
    EXPECT_EQ(r[0].mHeader & 31u, 3u);
    // Head colour on the newest corners, tail colour on the oldest; the
    // newest pair lies one step (+Y) ahead of the oldest.
    EXPECT_EQ(colour(r[0], 0), 0xFF000000u);
    EXPECT_EQ(colour(r[0], 1), 0xFFFFFFFFu);
    EXPECT_EQ(colour(r[0], 2), 0xFF000000u);
    EXPECT_NEAR(vertex(r[0], 0).y - vertex(r[0], 1).y, 1.0f, 1e-5f);
    EXPECT_NEAR(vertex(r[0], 0).x - vertex(r[0], 2).x, 2.0f, 1e-5f);
    hide(e);
}

TEST_F(PolygonStripTest, RibbonBindsTheEntryTexture) {
    const nDraw::Texture* t = lendEntryTexture();
    uEffect* e = startDrawnRibbon();
    ASSERT_NE(e, nullptr);
    const std::vector<nPrim::Record> r = drawRecords(gen(e));
    ASSERT_EQ(r.size(), 1u);
    const nPrim::StateEntry* state = mPrim->getStateEntry((r[0].mHeader >> 16) & 0x3FFu);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->mpSource[0], t);
    hide(e);
}

TEST_F(PolygonStripTest, SamplesAndColumnsSetTheSections) {
    struct Case {
        u8 samples, columns;
        u32 sections, vertices;
    } cases[] = {{1, 0, 3, 4},
                 {2, 0, 6, 4},
                 {1, 2, 3, 8},
                 {1, 3, 3, 10},
                 {0, 0, 0, 0},
                 // More than three columns draw nothing, however many the block asks.
                 {1, 4, 0, 0},
                 {2, 15, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.samples} << " " << int{c.columns});
        Strip s;
        s.samples = c.samples;
        s.columns = c.columns;
        uEffect* e = start(s);
        ASSERT_NE(e, nullptr);
        for (int f = 0; f < 5; ++f) frame(e);
        showCurrentStep(e);
        gen(e)->postMove();
        ASSERT_EQ(first(e)->mHistoryCount, 4u);
        const std::vector<nPrim::Record> r = drawRecords(gen(e));
        ASSERT_EQ(r.size(), c.sections);
        for (const nPrim::Record& k : r) EXPECT_EQ(k.mVertexNum, c.vertices);
        hide(e);
    }
}

TEST(PolygonStripMath, ColoursBlendAndFade) {
    SP p{};
    p.mBufferSelect = ParticleRecord::SELECT_CURRENT;  // slot 1 current, slot 0 previous
    p.mColor[0][0] = 0x00000000u;
    p.mColor[1][0] = 0xFF0000FFu;
    p.mColor[0][1] = p.mColor[1][1] = 0x80FFFFFFu;
    p.mVertexValue[0] = 0;
    p.mVertexValue[1] = 256;
    struct Case {
        u32 f, fade;
        bool drawn;
        u32 head, tail;
        s32 level;
    } cases[] = {
        {256, 256, true, 0xFF0000FFu, 0x80FFFFFFu, 256},
        {128, 256, true, 0x7F00007Fu, 0x80FFFFFFu, 128},
        // The fade scales both alphas.
        {256, 128, true, 0x7F0000FFu, 0x40FFFFFFu, 256},
        // Both alphas faded to 0: nothing to draw.
        {256, 0, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.f << " " << c.fade);
        G::DrawValues v{};
        ASSERT_EQ(G::computeStripColors(p, &v, c.f, c.fade), c.drawn);
        if (!c.drawn) continue;
        EXPECT_EQ(v.mHead, c.head);
        EXPECT_EQ(v.mTail, c.tail);
        EXPECT_EQ(v.mLevel, c.level);
    }
}

TEST(PolygonStripMath, TextureCornersFollowThePatternFlags) {
    G g;
    SP p{};
    struct Case {
        u16 flags;
        bool turned;
        f32 corners[4][2];
    } cases[] = {
        {0, false, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},     {0x100, false, {{1, 0}, {0, 0}, {1, 1}, {0, 1}}},
        {0x200, false, {{0, 1}, {1, 1}, {0, 0}, {1, 0}}}, {0x1000, true, {{1, 0}, {1, 1}, {0, 0}, {0, 1}}},
        {0x1100, true, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        p.mPatternState.mPatternFlags = c.flags;
        f32 uv[4][2];
        EXPECT_EQ(g.getStripUvRect(p, uv), c.turned);
        for (u32 i = 0; i < 4; ++i) {
            EXPECT_EQ(uv[i][0], c.corners[i][0]) << i;
            EXPECT_EQ(uv[i][1], c.corners[i][1]) << i;
        }
    }
}

// The drawn band carries the texture along u, or along v when the pattern
// flags turn it a quarter; a mirrored u runs from 1 at the head to 0.
TEST_F(PolygonStripTest, TextureRunsAlongTheBand) {
    struct Case {
        u16 flags;
        f32 uv[4][2];
    } cases[] = {
        {0, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
        {0x100, {{1, 0}, {0, 0}, {1, 1}, {0, 1}}},
        {0x1000, {{1, 0}, {1, 1}, {0, 0}, {0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        uEffect* e = startDrawnRibbon();
        ASSERT_NE(e, nullptr);
        first(e)->mPatternState.mPatternFlags = c.flags;
        const std::vector<nPrim::Record> r = drawRecords(gen(e));
        ASSERT_EQ(r.size(), 1u);
        for (u32 i = 0; i < 4; ++i) {
            const u8* q = static_cast<const u8*>(r[0].mpVertices) + 32 * i;
            EXPECT_EQ(static_cast<s16>(readLE16(q + 16)), static_cast<s16>(c.uv[i][0] * 4096.0f)) << i;
            EXPECT_EQ(static_cast<s16>(readLE16(q + 18)), static_cast<s16>(c.uv[i][1] * 4096.0f)) << i;
        }
        hide(e);
    }
}

TEST_F(PolygonStripTest, ShrinkingWidthEndsTheRibbon) {
    Strip s;
    s.width = 1.0f;
    s.widthStep = -0.4f;
    uEffect* e = start(s);
    ASSERT_NE(e, nullptr);
    frame(e);  // birth step: 0.6
    ASSERT_NE(first(e), nullptr);
    EXPECT_NEAR(first(e)->mWidth[first(e)->current()], 0.6f, 1e-5f);
    frame(e);  // 0.2
    ASSERT_NE(first(e), nullptr);
    frame(e);  // -0.2: released
    EXPECT_EQ(first(e), nullptr);
    hide(e);
}

TEST_F(PolygonStripTest, FollowStepsHaltTheRibbon) {
    Strip s;
    s.followSteps = 2;
    uEffect* e = start(s);
    ASSERT_NE(e, nullptr);
    frame(e);
    frame(e);
    SP* p = first(e);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->mFlags & SP::HALTED, SP::HALTED);
    const u32 count = p->mHistoryCount;
    const VxVector4 head = p->mEdges[p->current()][0];
    frame(e);
    frame(e);
    EXPECT_EQ(p->mHistoryCount, count);
    EXPECT_FLOAT_EQ(p->mEdges[p->current()][0].y, head.y);
    // An emitter move still shifts it.
    gen(e)->addEmitterMove({0, 0, 3, 0});
    EXPECT_FLOAT_EQ(p->mEdges[p->current()][0].z, head.z + 3.0f);
    EXPECT_FLOAT_EQ(gen(e)->history(p)[0].z, head.z + 3.0f);
    hide(e);
}

TEST_F(PolygonStripTest, PointListFollowsTheHistoryAndTheRate) {
    // A four-point history along +Y at 0, 0.5, 1.5, 3 (newest first).
    Strip st;
    uEffect* e = start(st);
    ASSERT_NE(e, nullptr);
    frame(e);
    SP* p = first(e);
    ASSERT_NE(p, nullptr);
    G* g = gen(e);
    VxVector4* h = g->history(p);
    const f32 ys[4] = {0.0f, 0.5f, 1.5f, 3.0f};
    for (u32 i = 0; i < 4; ++i) h[i] = h[4 + i] = {0.0f, ys[i], 0.0f, 0.0f};
    g->mFrameFraction = 0.5f;
    struct Case {
        const char* name;
        u16 count;
        f32 rate;
        std::vector<f32> out;
    } cases[] = {
        // Full history: the tail slides half way toward its neighbour.
        {"full", 4, 1.0f, {0.0f, 0.5f, 1.5f, 2.25f}},
        // Not yet full: the tail stays where it was recorded.
        {"filling", 3, 1.0f, {0.0f, 0.5f, 1.5f}},
        // Rate 3: only points farther than the square root of 0.9 from the
        // last kept one stay.
        {"thinned", 4, 3.0f, {0.0f, 1.5f, 3.0f}},
        {"one point", 1, 1.0f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p->mHistoryCount = c.count;
        e->mDeltaTimeRate = c.rate;
        VxVector4 a[8], b[8];
        const u32 n = g->buildPointList(p, a, b);
        ASSERT_EQ(n, c.out.size());
        for (u32 i = 0; i < n; ++i) {
            EXPECT_FLOAT_EQ(a[i].y, c.out[i]) << i;
            EXPECT_FLOAT_EQ(b[i].y, c.out[i]) << i;
        }
    }
    e->mDeltaTimeRate = 1.0f;
    hide(e);
}

}  // namespace

}  // namespace gen_polygon_strip_test
