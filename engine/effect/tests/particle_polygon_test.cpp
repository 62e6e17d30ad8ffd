// Polygon particles: the quad builder and the quad and cell emission against
// hand-computed corners, and the polygon family played by an effect unit,
// stepped frame by frame and drawn through the primitive system on the null
// device.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "engine/effect/PolygonQuad.h"
#include "engine/effect/cParticleGeneratorPolygon.h"
#include "engine/effect/tests/particle_family_support.h"
#include "engine/render/primitive/cPrim.h"

using namespace fxtest;
using PolygonQuad::PolygonCorner;

namespace {

// ---- Quad builder ----

PolygonParticle quadParticle() {
    PolygonParticle p{};
    p.mBufferSelect = ParticleRecord::SELECT_PREVIOUS;  // current slot 0
    p.mScaleX[0] = p.mScaleX[1] = 2.0f;
    p.mScaleY[0] = p.mScaleY[1] = 1.0f;
    p.mVertexValue[0] = p.mVertexValue[1] = 300;
    p.mTangentSign = 1.0f;
    return p;
}

PolygonQuad::PolygonDrawSetup plainSetup() {
    PolygonQuad::PolygonDrawSetup s{};
    for (f32& c : s.mCornerScale) c = 1.0f;
    s.mQuadColor = 0x80FF0000u;
    return s;
}

constexpr PolygonQuad::BuildInputs kPlaneZ{1.0f, 256, 4, false, nullptr, 0};

TEST(PolygonQuadTest, TextureRectangles) {
    struct Case {
        const char* name;
        u32 flags;
        bool scroll;
        f32 ua, va, ub, vb;
    } cases[] = {
        {"whole texture", 0, false, 0, 0, 1, 1},
        {"mirror U", 0x100, false, 1, 0, 0, 1},
        {"mirror V", 0x200, false, 0, 1, 1, 0},
        {"scroll wraps", 0, true, -0.75f, 0.5f, 0.25f, 1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        struct {
            PolygonParticle p;
            f32 state[8];
        } r{quadParticle(), {1.25f, -1.5f, 0, 0, 0, 0, 0, 1}};
        r.p.mPatternState.mPatternFlags = static_cast<u16>(c.flags);
        if (c.scroll)
            r.p.mUvStateOffset =
                static_cast<u16>(reinterpret_cast<const u8*>(r.state) - reinterpret_cast<const u8*>(&r.p));
        PolygonCorner q[4];
        PolygonQuad::buildQuad(r.p, q, vxIdentity(), plainSetup(), kPlaneZ);
        EXPECT_FLOAT_EQ(q[0].mU, c.ua);
        EXPECT_FLOAT_EQ(q[0].mV, c.va);
        EXPECT_FLOAT_EQ(q[3].mU, c.ub);
        EXPECT_FLOAT_EQ(q[3].mV, c.vb);
        EXPECT_FLOAT_EQ(q[1].mU, c.ub);
        EXPECT_FLOAT_EQ(q[2].mV, c.vb);
    }
}

TEST(PolygonQuadTest, CornersValueAndLitVectors) {
    PolygonParticle p = quadParticle();
    p.mVertexValue[1] = 100;  // previous
    VxMatrix m = vxIdentity();
    vxSetRow(m, 3, {10, 0, 0, 1});
    PolygonQuad::BuildInputs in = kPlaneZ;
    in.mBlend256 = 128;
    in.mLit = true;
    p.mMirrorParity = 1;
    PolygonCorner q[4];
    PolygonQuad::buildQuad(p, q, m, plainSetup(), in);
    // Centred, in the XY plane: (-2, 1), (2, 1), (-2, -1), (2, -1) about x 10.
    const f32 xs[4] = {8, 12, 8, 12}, ys[4] = {1, 1, -1, -1};
    for (u32 k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(q[k].mPos[0], xs[k]) << k;
        EXPECT_FLOAT_EQ(q[k].mPos[1], ys[k]) << k;
        EXPECT_EQ(q[k].mColor, 0x80FF0000u);
        EXPECT_EQ(q[k].mValue, 200u);  // 100 + (200 x 128 >> 8)
    }
    EXPECT_FLOAT_EQ(q[0].mNormal.z, 1.0f);
    EXPECT_FLOAT_EQ(q[0].mTangent.x, 1.0f);
    EXPECT_EQ(q[0].mParity, 1u);
    // A plane kind without a basis puts every corner on the origin.
    in.mPlaneKind = 9;
    PolygonQuad::buildQuad(p, q, m, plainSetup(), in);
    for (const PolygonCorner& c : q) EXPECT_FLOAT_EQ(c.mPos[0], 10.0f);
    EXPECT_FLOAT_EQ(q[0].mNormal.x, 0.0f);
    EXPECT_FLOAT_EQ(q[0].mTangent.x, 0.0f);  // corners 0 and 1 coincide: unnormalised zero
}

// Quads recorded straight into a primitive context.
class PolygonEmitTest : public EffectDrawFixture {
protected:
    cPrim* open() {
        primitives();
        newFrame();
        basicState(*draw, mTarget, nullptr);
        EXPECT_EQ(primPushLayer(draw.get(), nullptr, 0, 1), 0u);
        return sPrimitive::getInstance()->beginContext(draw.get(), 17, this);
    }
    void close() { EXPECT_EQ(primFlush(draw.get(), nullptr, 0), 0u); }
    static const nPrim::Record* record(cPrim* c, u32 i) {
        const cPrimTagList::Layer* top = c->mTagList.getTopLayer();
        return top && i < top->mCount ? &top->mpRecords[i] : nullptr;
    }
    static PolygonCorner corner(f32 x, f32 y, f32 u, f32 v) {
        PolygonCorner k{};
        k.mPos[0] = x, k.mPos[1] = y;
        k.mU = u, k.mV = v;
        k.mColor = 0xFF00FF00u;
        k.mValue = 7;
        return k;
    }
};

TEST_F(PolygonEmitTest, QuadVerticesAndDrawRecord) {
    cPrim* c = open();
    ASSERT_NE(c, nullptr);
    ParticleRecord p{};
    p.mPattern = 255;
    p.mDrawState = 6u << 5;
    PolygonCorner q[4] = {corner(0, 0, 1.0f, -0.5f), corner(1, 0, 0, 0), corner(0, 1, 0, 0), corner(1, 1, 0, 0)};
    q[0].mNormal = {0, 0, 1, 0};
    ASSERT_TRUE(PolygonQuad::emitQuad(c, 0x7FFF, p, q, 5, false));
    // Kind 19 (count 6) when the second draw word has bits 27 and 11; kind 3
    // (count 4) with bit 27 alone; a negative key draws nothing.
    p.mDrawState2 = (1u << 27) | (1u << 11);
    ASSERT_TRUE(PolygonQuad::emitQuad(c, 40000, p, q, 5, true));
    p.mDrawState2 = 1u << 27;
    ASSERT_TRUE(PolygonQuad::emitQuad(c, 12, p, q, 5, false));
    EXPECT_FALSE(PolygonQuad::emitQuad(c, -1, p, q, 5, false));
    const nPrim::Record* r0 = record(c, 0);
    const nPrim::Record* r1 = record(c, 1);
    const nPrim::Record* r2 = record(c, 2);
    ASSERT_TRUE(r0 && r1 && r2);
    EXPECT_EQ(record(c, 3), nullptr);
    EXPECT_EQ(r0->mHeader & 31u, 3u);
    EXPECT_EQ((r0->mHeader >> 5) & 0x7FFu, 6u);
    EXPECT_EQ(r0->mVertexNum, 4u);
    EXPECT_EQ(r0->mIndexNum, 4u);
    EXPECT_EQ(r1->mHeader & 31u, 19u);
    EXPECT_EQ(r1->mIndexNum, 6u);
    EXPECT_EQ((r1->mKey >> 12) & 0x7FFFu, 0x7FFEu);  // a key past the range is held at 0x7FFE
    EXPECT_EQ(r2->mHeader & 31u, 3u);
    EXPECT_EQ((r2->mKey >> 12) & 0x7FFFu, 12u);
    const auto* v = static_cast<const u8*>(r0->mpVertices);
    EXPECT_EQ(readLE32(v + 12), 0xFF00FF00u);
    EXPECT_EQ(static_cast<s16>(readLE16(v + 16)), 4096);
    EXPECT_EQ(static_cast<s16>(readLE16(v + 18)), -2048);
    EXPECT_EQ(readLE16(v + 20), 5u + 0x8000u);
    EXPECT_EQ(readLE16(v + 22), 7u);
    EXPECT_EQ(static_cast<s8>(v[31]), 127);
    // Lit: the normal's bytes; unlit leaves them as they were.
    const auto* lit = static_cast<const u8*>(r1->mpVertices);
    EXPECT_EQ(static_cast<s8>(lit[26]), 127);
    close();
}

TEST_F(PolygonEmitTest, SubdividedQuadCellsFollowTheBilinearGrid) {
    cPrim* c = open();
    ASSERT_NE(c, nullptr);
    ParticleRecord p{};
    // A trapezoid: top edge 0..4, bottom edge 1..3.
    PolygonCorner q[4] = {corner(0, 0, 0, 0), corner(4, 0, 1, 0), corner(1, 2, 0, 1), corner(3, 2, 1, 1)};
    EXPECT_EQ(PolygonQuad::writeSubdividedQuad(c, p, q, 0, 0x7FFF, 1, false), 4u);
    // Column by column, top row first: cell 1 is the lower left one.
    struct Cell {
        u32 index;
        f32 x[4], y[4], u[4], v[4];
    } cells[] = {
        {0, {0, 2, 0.5f, 2}, {0, 0, 1, 1}, {0, 0.5f, 0, 0.5f}, {0, 0, 0.5f, 0.5f}},
        {1, {0.5f, 2, 1, 2}, {1, 1, 2, 2}, {0, 0.5f, 0, 0.5f}, {0.5f, 0.5f, 1, 1}},
        {3, {2, 3.5f, 2, 3}, {1, 1, 2, 2}, {0.5f, 1, 0.5f, 1}, {0.5f, 0.5f, 1, 1}},
    };
    for (const Cell& cell : cells) {
        const nPrim::Record* r = record(c, cell.index);
        ASSERT_NE(r, nullptr);
        const auto* v = static_cast<const u8*>(r->mpVertices);
        for (u32 k = 0; k < 4; ++k) {
            SCOPED_TRACE(testing::Message() << cell.index << " corner " << k);
            f32 pos[3];
            std::memcpy(pos, v + 32 * k, 12);
            EXPECT_FLOAT_EQ(pos[0], cell.x[k]);
            EXPECT_FLOAT_EQ(pos[1], cell.y[k]);
            EXPECT_EQ(static_cast<s16>(readLE16(v + 32 * k + 16)), static_cast<s16>(cell.u[k] * 4096.0f));
            EXPECT_EQ(static_cast<s16>(readLE16(v + 32 * k + 18)), static_cast<s16>(cell.v[k] * 4096.0f));
        }
    }
    // Every cell has its own key from its upper-left corner.
    EXPECT_EQ(record(c, 4), nullptr);
    close();
}

// ---- Generators ----

// A polygon particle block: facing kind +Z, half sizes 2 x 1, full corner
// scales.
Bytes polygonBlock() {
    // Long enough for the sheet's strand settings too.
    Bytes p(0x280);
    FamilyFixture::paths(p, false);
    p[3] = 6;
    put32(p, 4, 1);  // a depth key per quad
    put32(p, 0x0C, 5);
    putF(p, 0x20, 1.0f);
    putF(p, 0x28, 1.0f);
    put32(p, 0x48, 0xFF405060u);
    put32(p, 0x4C, 0xFF405060u);
    put32(p, 0x1A0, 4);
    putF(p, 0x1C0, 2.0f);
    putF(p, 0x1C8, 1.0f);
    for (u32 k = 0; k < 4; ++k) putF(p, 0x1E0 + 4 * k, 1.0f);
    return p;
}

class PolygonTest : public FamilyFixture {
protected:
    static FamilyEntry still(u32 kind, u32 lite = 0) {
        FamilyEntry s;
        s.kind = kind;
        s.lite = lite;
        s.motion = 0;
        s.run = 1;
        s.repeat = 1;
        return s;
    }
};

TEST_F(PolygonTest, GeneratorKindAndEntryByteChooseTheClass) {
    struct Case {
        u32 kind, lite, fade;
        const char* name;
        u8 variant;
    } cases[] = {
        {2, 0, 0, "cParticleGeneratorPolygon", 2},        {2, 0, 1, "cParticleGeneratorPolygon", 27},
        {2, 1, 1, "cParticleGeneratorLitePolygon", 2},    {23, 0, 0, "cParticleGeneratorAxisPolygon", 11},
        {23, 0, 1, "cParticleGeneratorAxisPolygon", 35},  {17, 0, 0, "cParticleGeneratorClothPolygon", 18},
        {17, 0, 1, "cParticleGeneratorClothPolygon", 42}, {18, 0, 0, "cParticleGeneratorAdhesion", 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes p = polygonBlock();
        put16(p, 2, static_cast<u16>(c.fade));
        uEffect* e = play(still(c.kind, c.lite), p);
        ASSERT_NE(e, nullptr) << std::hex << mStartFlags << " " << mMissing;
        auto* g = static_cast<cParticleGeneratorPolygon*>(e->getGenerators());
        EXPECT_EQ(std::string(g->getDTI()->getName()), c.name);
        EXPECT_EQ(g->mDrawVariant, c.variant);
        hide(e);
    }
}

TEST_F(PolygonTest, KindsWordAndGrowth) {
    // Kinds 0x62: facing +Y, rotation order 6, third kind 0 (not 6): new
    // particles carry 0x4000. A growth of -0.5 ends a 2-wide particle on the
    // step its scale reaches 0; the Y scale without growth stays fixed.
    Bytes p = polygonBlock();
    put32(p, 0x1A0, 0x62);
    putF(p, 0x1D0, -0.5f);
    FamilyEntry s = still(2);
    s.run = 0;
    s.repeat = 0;
    uEffect* e = play(s, p);
    ASSERT_NE(e, nullptr);
    auto* g = static_cast<cParticleGeneratorPolygon*>(e->getGenerators());
    EXPECT_EQ(g->mKinds >> 16, 0x026u);
    const u32 counts[] = {1, 2, 3, 3, 3};
    for (u32 f = 0; f < 5; ++f) {
        frame(e);
        EXPECT_EQ(g->mLiveCount, counts[f]) << f;
    }
    for (const auto* q : live<PolygonParticle>(g)) {
        EXPECT_NE(q->mDirFlags & 0x4000u, 0u);
        EXPECT_FLOAT_EQ(q->mScaleX[q->current()], 2.0f - 0.5f * static_cast<f32>(q->mAge));
        EXPECT_FLOAT_EQ(q->mScaleY[q->current()], 1.0f);
        EXPECT_NE(q->mFlags & PolygonParticle::GROW_X, 0u);
        EXPECT_EQ(q->mFlags & PolygonParticle::GROW_Y, 0u);
        EXPECT_EQ(q->mColor[q->current()], 0xFF405060u);
    }
}

TEST_F(PolygonTest, QuadIsDrawnWithItsCorners) {
    uEffect* e = play(still(2), polygonBlock());
    ASSERT_NE(e, nullptr);
    frame(e);
    auto* g = static_cast<cParticleGeneratorPolygon*>(e->getGenerators());
    showCurrentStep(e);
    const Frame f = drawFrame(0);
    EXPECT_EQ(g->mDrawnNum, 1u);
    ASSERT_EQ(f.draws.size(), 1u);
    const std::vector<u8> v = vertexBytes(f.draws[0], 4);
    ASSERT_EQ(v.size(), 128u);
    // Half sizes 2 x 1 in the emitter frame's first two axes.
    const f32 xs[4] = {-2, 2, -2, 2}, ys[4] = {1, 1, -1, -1};
    const s16 us[4] = {0, 4096, 0, 4096}, vs[4] = {0, 0, 4096, 4096};
    for (u32 k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        f32 pos[3];
        std::memcpy(pos, v.data() + 32 * k, 12);
        const VxVector4 at = vxTransformVector({xs[k], ys[k], 0, 0}, g->mScaledMatrix);
        EXPECT_NEAR(pos[0], at.x, 1e-5f);
        EXPECT_NEAR(pos[1], at.y, 1e-5f);
        EXPECT_NEAR(pos[2], at.z, 1e-5f);
        EXPECT_EQ(readLE32(v.data() + 32 * k + 12), 0xFF405060u);
        EXPECT_EQ(static_cast<s16>(readLE16(v.data() + 32 * k + 16)), us[k]);
        EXPECT_EQ(static_cast<s16>(readLE16(v.data() + 32 * k + 18)), vs[k]);
        EXPECT_EQ(readLE16(v.data() + 32 * k + 20), 5u + 0x8000u);
        EXPECT_EQ(readLE16(v.data() + 32 * k + 22), 256u);
    }
}

// A cycle tessellates when the owner tessellates and the generator takes
// part (draw-state bit 11): the plain and axis forms then hand the draw's
// particle context the polygon tessellation command (frame position; the
// owner's edge and inner division and texture level, 0; its positive and
// negative height, depth mask and centre) before their quads.
TEST_F(PolygonTest, TessellatedCyclesHandTheContextTheTessellationCommand) {
    struct Case {
        const char* name;
        u32 kind, lite;
        bool ownerTess, takesPart, command;
    };
    const Case cases[] = {
        {"plain", 2, 0, true, true, true},
        {"axis", 23, 0, true, true, true},
        {"the owner does not", 2, 0, false, true, false},
        {"not taking part", 2, 0, true, false, false},
        {"the lean form has none", 2, 1, true, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        uEffect* e = play(still(k.kind, k.lite), polygonBlock());
        ASSERT_NE(e, nullptr);
        e->mTessEnable = k.ownerTess ? 1u : 0u;
        e->mTessNegativeHeight = 30.0f;
        e->mTessDepthMask = 0.5f;
        e->mTessCenter = 0.25f;
        auto* g = static_cast<cParticleGeneratorPolygon*>(e->getGenerators());
        if (k.takesPart) g->mDrawStateFlags |= cParticleGenerator::DRAW_STATE_TESS_PART;
        frame(e);
        g->update();
        EXPECT_EQ((g->mDrawStateFlags & cParticleGenerator::DRAW_STATE_TESS) != 0, k.command);
        showCurrentStep(e);
        primitives();
        newFrame();
        basicState(*draw, mTarget, nullptr);
        draw->mView = 0;
        ASSERT_EQ(primPushLayer(draw.get(), nullptr, 0, 1), 0u);
        // The context keeps its parameters from draw to draw: start this
        // one without the slot.
        if (cPrim* before = mPrim->getContext(draw->getWorkerIndex())) before->mParams.mParam[8] = nullptr;
        g->draw(draw.get(), 256, nullptr);
        const cPrim* c = mPrim->getContext(draw->getWorkerIndex());
        ASSERT_NE(c, nullptr);
        const void* command = c->mParams.mParam[8];
        EXPECT_EQ(command != nullptr, k.command);
        if (command) {
            f32 w[12];
            std::memcpy(w, command, sizeof w);
            const f32 expect[12] = {g->mScaledMatrix.m[3][0],
                                    g->mScaledMatrix.m[3][1],
                                    g->mScaledMatrix.m[3][2],
                                    0.0f,
                                    e->mTessEdgeDivision,
                                    e->mTessInnerDivision,
                                    e->mTessTextureLevel,
                                    0.0f,
                                    e->mTessPositiveHeight,
                                    30.0f,
                                    0.5f,
                                    0.25f};
            for (u32 i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(w[i], expect[i]) << "word " << i;
        }
        EXPECT_EQ(primFlush(draw.get(), nullptr, 0), 0u);
        hide(e);
    }
}

// The update of a frame without steps turns every polygon's direction
// pair to its motion direction, normalised.
TEST_F(PolygonTest, UpdateWithoutStepsAlignsTheDirections) {
    FamilyEntry s = still(2);
    s.motion = 2;
    s.speed = 3.0f;
    uEffect* e = play(s, polygonBlock());
    ASSERT_NE(e, nullptr);
    frame(e);
    auto* g = static_cast<cParticleGeneratorPolygon*>(e->getGenerators());
    auto* p = static_cast<PolygonParticle*>(g->mpFirst);
    ASSERT_NE(p, nullptr);
    p->mDirection[0] = p->mDirection[1] = {5, 6, 7, 0};
    g->updateChildGenerator();
    const ParticleMotion* m = g->motionOf(p);
    ASSERT_NE(m, nullptr);
    const VxVector4 unit = cParticleGenerator::unitOrSame(m->mDir);
    for (u32 slot = 0; slot < 2; ++slot) {
        EXPECT_FLOAT_EQ(p->mDirection[slot].x, unit.x) << slot;
        EXPECT_FLOAT_EQ(p->mDirection[slot].y, unit.y) << slot;
        EXPECT_FLOAT_EQ(p->mDirection[slot].z, unit.z) << slot;
    }
    hide(e);
}

TEST_F(PolygonTest, QuadsBindTheEntryTexture) {
    const nDraw::Texture* t = lendEntryTexture();
    uEffect* e = play(still(2), polygonBlock());
    ASSERT_NE(e, nullptr);
    frame(e);
    showCurrentStep(e);
    const Frame f = drawFrame(0);
    ASSERT_EQ(f.draws.size(), 1u);
    EXPECT_TRUE(binds(f.draws[0], t));
}

TEST_F(PolygonTest, LookAtBelongsToTheFacingPathsAndThePassValueScalesAlpha) {
    // Facing kind 0 with the look-at bit: the same corners as without it;
    // half the pass value halves the alpha (255 to 127).
    struct Case {
        u32 kinds;
        f32 transparency;
        u32 alpha;
    } cases[] = {{4, 1.0f, 255}, {4u | (1u << 29), 1.0f, 255}, {4, 0.5f, 127}};
    std::vector<u8> first;
    for (const Case& c : cases) {
        Bytes p = polygonBlock();
        put32(p, 0x1A0, c.kinds);
        uEffect* e = play(still(2), p);
        ASSERT_NE(e, nullptr);
        frame(e);
        for (f32& t : e->mTransparency) t = c.transparency;
        showCurrentStep(e);
        const Frame f = drawFrame(0);
        hide(e);
        ASSERT_EQ(f.draws.size(), 1u);
        std::vector<u8> v = vertexBytes(f.draws[0], 4);
        ASSERT_EQ(v.size(), 128u);
        EXPECT_EQ(readLE32(v.data() + 12) >> 24, c.alpha);
        for (u32 k = 0; k < 4; ++k) v[32 * k + 15] = 0;  // compare without the alpha
        if (first.empty()) first = v;
        EXPECT_EQ(v, first) << c.kinds;
    }
}

TEST_F(PolygonTest, SubdivisionByDistanceAndLiteIgnoresIt) {
    // Two subdivisions: nine cells when always subdivided, one quad when
    // the particle is farther than the distance; the lean form never
    // subdivides.
    struct Case {
        u32 lite;
        u32 distance;
        u32 quads;
    } cases[] = {{0, 0, 9}, {0, 1, 1}, {1, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lite << " " << c.distance);
        Bytes p = polygonBlock();
        put32(p, 0x1A0, 4u | (2u << 24));
        put32(p, 0x1B8, c.distance);
        FamilyEntry s = still(2, c.lite);
        s.speed = 0.0f;
        uEffect* e = play(s, p);
        ASSERT_NE(e, nullptr);
        // Away from the eye (the view's eye is the origin).
        e->getGenerators()->addEmitterMove({0, 0, -5, 0});
        frame(e);
        e->getGenerators()->addEmitterMove({0, 0, -5, 0});
        showCurrentStep(e);
        drawFrame(0);
        hide(e);
        EXPECT_EQ(static_cast<cParticleGeneratorPolygon*>(e->getGenerators())->mDrawnNum, c.quads);
    }
}

TEST_F(PolygonTest, AxisMovesAndAdhesionMarksProjection) {
    Bytes p = polygonBlock();
    putF(p, 0x1F0, 1.0f);  // axis x
    putF(p, 0x208 + 8, 0.25f);  // axis change y
    uEffect* e = play(still(23), p);
    ASSERT_NE(e, nullptr);
    frame(e);
    frame(e);
    auto* a = static_cast<const AxisPolygonParticle*>(e->getGenerators()->mpFirst);
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->mAxisU[a->current()].x, 1.0f);
    EXPECT_FLOAT_EQ(a->mAxisU[a->current()].y, 0.5f);
    hide(e);

    // Adhesion: projected at the next pass after birth (and at every pass
    // with the block's bit); a growing scale marks it again. The
    // generator's own steps, without the effect's adhesion pass that takes
    // the mark.
    struct Case {
        u8 always;
        f32 grow;
        u8 flags;
    } cases[] = {{0, 0.0f, 1}, {1, 0.0f, 0x11}, {0, 0.5f, 1}};
    for (const Case& c : cases) {
        Bytes b = polygonBlock();
        b[0x1F1] = c.always;
        putF(b, 0x1D0, c.grow);
        uEffect* ad = play(still(18), b);
        ASSERT_NE(ad, nullptr);
        frame(ad);
        ad->getGenerators()->restart();
        ad->getGenerators()->step();
        auto* q = static_cast<PolygonParticle*>(ad->getGenerators()->mpLast);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->mAdhesionFlags, c.flags);
        q->mAdhesionFlags = 0;  // as a pass leaves it
        ad->getGenerators()->step();
        EXPECT_EQ(q->mAdhesionFlags, c.grow != 0.0f ? 1u : 0u);
        EXPECT_EQ(static_cast<cParticleGeneratorAdhesion*>(ad->getGenerators())->mMaxAdhesionTriangles, 16u);
        hide(ad);
    }
    EXPECT_EQ(cParticleGeneratorAdhesion::getUpAxis(2).z, 1.0f);
    EXPECT_EQ(cParticleGeneratorAdhesion::getUpAxis(6).y, 1.0f);
    EXPECT_EQ(cParticleGeneratorAdhesion::getUpAxis(7).y, 0.0f);
}

TEST_F(PolygonTest, LiveAxisAndRotationTracksDriveEveryStep) {
    // Two linear keys: x from 1 at age 0 to 11 at age 10.
    auto track = [](Bytes& p, u32 field) {
        const u32 at = static_cast<u32>(p.size());
        put32(p, field, at);
        put32(p, at, 2);
        put32(p, at + 4 + 28, 10);
        putF(p, at + 4 + 4, 1.0f);
        putF(p, at + 4 + 28 + 4, 11.0f);
        p.resize(at + 4 + 56);
    };
    Bytes p = polygonBlock();
    track(p, 0x1BC);
    track(p, 0x1AC);
    uEffect* e = play(still(23), p);
    ASSERT_NE(e, nullptr);
    for (int f = 0; f < 3; ++f) frame(e);
    const auto* a = static_cast<const AxisPolygonParticle*>(e->getGenerators()->mpFirst);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a->mFlags & PolygonParticle::AXIS_TRACK, 0u);
    EXPECT_NE(a->mFlags & PolygonParticle::ROTATION_TRACK, 0u);
    EXPECT_FLOAT_EQ(a->mAxisU[a->current()].x, 1.0f + static_cast<f32>(a->mAge));
    EXPECT_FLOAT_EQ(a->mRotation[a->current()].x, 1.0f + static_cast<f32>(a->mAge));
    EXPECT_FLOAT_EQ(a->mAxisU[a->previous()].x, static_cast<f32>(a->mAge));
}

// A spin (drawn from the pairs at +0x188) decays by the block's factor
// every step (+0x1a4; the sheet's at +0x1ac): after k steps the angle is
// 0.5 (1 + f + ... + f^(k-1)) and the spin 0.5 f^k, so with f = 0.5 the
// angle is 1 - 2 x spin.
TEST_F(PolygonTest, SpinDecaysByTheBlocksFactor) {
    struct Case {
        const char* name;
        u32 kind, lite, factorField;
    } cases[] = {
        {"polygon", 2, 0, 0x1A4},
        {"lite", 2, 1, 0x1A4},
        {"axis", 23, 0, 0x1A4},
        {"cloth", 17, 0, 0x1AC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes p = polygonBlock();
        putF(p, 0x198, 0.5f);  // spin about Z
        putF(p, c.factorField, 0.5f);
        uEffect* e = play(still(c.kind, c.lite), p);
        ASSERT_NE(e, nullptr);
        for (int f = 0; f < 4; ++f) frame(e);
        const auto* a = static_cast<const PolygonParticle*>(e->getGenerators()->mpFirst);
        ASSERT_NE(a, nullptr);
        EXPECT_NE(a->mFlags & PolygonParticle::SPIN, 0u);
        EXPECT_LE(a->mSpin.z, 0.125f);
        EXPECT_FLOAT_EQ(a->mRotation[a->current()].z, 1.0f - 2.0f * a->mSpin.z);
        EXPECT_FLOAT_EQ(a->mRotation[a->current()].z - a->mRotation[a->previous()].z, 2.0f * a->mSpin.z);
        hide(e);
    }
}

TEST(ClothPolygonTest, RootEdgeByFacingKind) {
    VxMatrix m = vxIdentity();
    struct Case {
        u32 kind;
        VxVector4 a, b, d;
    } cases[] = {
        {0, {0, -2, 0, 0}, {0, 2, 0, 0}, {1, 0, 0, 0}}, {1, {0, 2, 0, 0}, {0, -2, 0, 0}, {-1, 0, 0, 0}},
        {2, {2, 0, 0, 0}, {-2, 0, 0, 0}, {0, 1, 0, 0}}, {3, {-2, 0, 0, 0}, {2, 0, 0, 0}, {0, -1, 0, 0}},
        {6, {-2, 0, 0, 0}, {2, 0, 0, 0}, {0, 0, 1, 0}}, {5, {2, 0, 0, 0}, {-2, 0, 0, 0}, {0, 0, -1, 0}},
        {7, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        VxVector4 out[4];
        cParticleGeneratorClothPolygon::buildClothRootSettings(out, m, 2.0f, 0.5f, c.kind);
        const VxVector4 expected[4] = {c.a, c.b, c.d, vxScale(c.d, 0.5f)};
        for (u32 k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(out[k].x, expected[k].x) << c.kind << " " << k;
            EXPECT_FLOAT_EQ(out[k].y, expected[k].y) << c.kind << " " << k;
            EXPECT_FLOAT_EQ(out[k].z, expected[k].z) << c.kind << " " << k;
        }
    }
    // Node copies, cloth record, columns and both phase histories.
    EXPECT_EQ(cParticleGeneratorClothPolygon::clothExtraSize(3, 4),
              (3u * 4u * 32u + 224u + 3u * (4u * 32u + 16u) + 3u * 4u + 4u * 4u + 15u) & ~15u);
}

TEST_F(PolygonTest, BrokenBlocksAreRefused) {
    // A block too short for the family, an axis block without its vector
    // settings, and a sheet too large for a particle's record.
    Bytes cloth = polygonBlock();
    cloth[0x1A2] = 255;
    cloth[0x1A3] = 255;
    auto cut = [](u32 size) {
        Bytes b = polygonBlock();
        b.resize(size);
        return b;
    };
    struct Case {
        u32 kind;
        Bytes block;
    } cases[] = {{2, cut(0x100)}, {23, cut(0x1F0)}, {17, cloth}, {17, cut(0x27F)}};
    for (const Case& c : cases) EXPECT_EQ(play(still(c.kind), c.block), nullptr) << c.kind;
}

}  // namespace

namespace {

// ---- Broken bytes ----

// Particle blocks of seeded random bytes (with and without the texture and
// pattern paths) for every kind of both families: the effect either does
// not start or steps and draws without reading outside its memory.
TEST_F(PolygonTest, RandomParticleBlocksNeverCrash) {
    u32 state = 12345;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    const u32 kinds[][2] = {{1, 0}, {1, 1}, {12, 0}, {2, 0}, {2, 1}, {17, 0}, {18, 0}, {23, 0}};
    u32 started = 0;
    for (u32 round = 0; round < 6; ++round) {
        for (const auto& k : kinds) {
            Bytes p(0x240);
            for (u8& b : p) b = static_cast<u8>(next());
            // Small counts and kinds keep some of the blocks playable.
            if (round % 2) {
                std::fill(p.begin() + 112, p.begin() + 0x170, u8{0});
                FamilyFixture::paths(p, round % 4 == 1);
                p[0x171] = static_cast<u8>(next() % 8);
                p[0x1A2] = static_cast<u8>(next() % 4);
                p[0x1A3] = static_cast<u8>(next() % 4);
                put16(p, 0x3E, static_cast<u16>(next() % 0x300));
                put16(p, 0x1AE, static_cast<u16>(next() % 0x300));
                put32(p, 0x1A8, next() % 0x300);
            }
            FamilyEntry s = still(k[0], k[1]);
            s.run = 0;
            s.repeat = 0;
            uEffect* e = play(s, p);
            if (!e) continue;
            ++started;
            for (int f = 0; f < 4; ++f) frame(e);
            showCurrentStep(e);
            drawFrame(0);
            hide(e);
        }
    }
    EXPECT_GT(started, 0u);
}

}  // namespace
