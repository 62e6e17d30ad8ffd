// Lens-flare particles: a row of screen-space elements per source along
// the line through the viewport's centre, faded at the viewport's edges,
// each element one quad of packed vertices with its own draw record.

#include <gtest/gtest.h>

#include <cstring>

#include "engine/effect/ParticleFade.h"
#include "engine/effect/cParticleGeneratorLensFlare.h"
#include "engine/effect/tests/particle_family_support.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/render/primitive/cPrim.h"
#include "engine/render/primitive/sPrimitive.h"

namespace gen_lens_flare_test {

using namespace fxtest;

namespace {

using G = cParticleGeneratorLensFlare;

struct Element {
    u32 colour = 0xFF808080u;
    f32 along = 0.0f;
    f32 size = 1.0f;
    u16 flags = 0;
};

// A flare block of the given elements: level 1, size 1, a depth per
// primitive, no fade settings, edge margin `margin`.
Bytes flareBlock(const std::vector<Element>& elements, u16 margin = 0) {
    Bytes p(G::kElementBase + 32 * elements.size() + 16);
    p[3] = 6;
    put32(p, 4, 1u);
    putF(p, 0x20, 1.0f);
    putF(p, 0x28, 1.0f);
    put16(p, 64, static_cast<u16>(elements.size() | (4u << 8)));
    put16(p, 66, margin);
    // The entry's animation and texture paths.
    putText(p, 160, "fx\\anim");
    putText(p, 224, "fx\\tex");
    for (size_t i = 0; i < elements.size(); ++i) {
        const size_t at = G::kElementBase + 32 * i;
        put16(p, at + 2, elements[i].flags);
        put32(p, at + 4, elements[i].colour);
        putF(p, at + 16, elements[i].size);
        putF(p, at + 20, elements[i].along);
    }
    return p;
}

class LensFlareTest : public FamilyFixture {
protected:
    uEffect* start(const Bytes& p) {
        FamilyEntry s;
        s.kind = 7;
        s.run = 1;
        s.repeat = 1;
        s.motion = 0;
        return play(s, p);
    }
    // A camera at `eye` looking along -Z, 90 degrees over 64 x 64 pixels.
    void camera(const VxVector4& eye) {
        const VxMatrix view = matrixLookAt(eye, vxVector(eye.x, eye.y, eye.z - 1.0f, 0), vxVector(0, 1, 0, 0));
        const VxMatrix proj = matrixPerspective(1.0f, 10000.0f, kVxHalfPi, 1.0f);
        const s32 vp[4] = {0, 0, 64, 64};
        draw->setView(view, proj, vp, 1.0f);
    }
    // Draws the generator on its own and answers the records it pushed.
    std::vector<nPrim::Record> drawRecords(G* g, u32 alpha = 256) {
        primitives();
        cPrim* c = mPrim->getContext(draw->getWorkerIndex());
        c->bindDrawContext(draw.get());
        c->pushLayer(1);
        const cPrimTagList::Layer* layer = c->mTagList.getTopLayer();
        const u32 before = layer ? layer->mCount : 0;
        g->draw(draw.get(), alpha, nullptr);
        layer = c->mTagList.getTopLayer();
        std::vector<nPrim::Record> out;
        for (u32 i = before; layer && i < layer->mCount; ++i) out.push_back(layer->mpRecords[i]);
        c->popLayer();
        return out;
    }
    static f32 vertexX(const nPrim::Record& r) {
        f32 x;
        std::memcpy(&x, r.mpVertices, 4);
        return x;
    }
    static f32 vertexY(const nPrim::Record& r) {
        f32 y;
        std::memcpy(&y, static_cast<const u8*>(r.mpVertices) + 4, 4);
        return y;
    }
};

TEST(LensFlareWriters, EdgeFadeScalesOverTheMargin) {
    struct Case {
        f32 x, y, margin;
        u32 alpha, out;
    } cases[] = {
        {32, 32, 40, 256, 256},  // inside: no fade
        {-10, 32, 40, 256, 192},  // 10 px left of a 40 px margin: x int(0.75 x 256)
        {74, 32, 40, 256, 192},  // 10 px right
        {-10, -20, 40, 256, (192u * 128u) >> 8},  // both axes
        {-40, 32, 40, 256, 0},  // at the margin
        {32, 32, 0, 256, 256},  // margin 0 inside
        {-1, 32, 0, 256, 0},  // margin 0 outside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.margin);
        EXPECT_EQ(G::edgeFade(c.x, c.y, 64, 64, c.margin, c.alpha), c.out);
    }
}

TEST(LensFlareWriters, TextureCoordinatesByFlag) {
    const u16 rect[4] = {10, 20, 4, 8};
    auto uv = [](u32 u, u32 v) { return u | v << 16; };
    struct Case {
        u32 flags;
        u32 out[4];
    } cases[] = {
        {0, {uv(10, 20), uv(14, 20), uv(10, 28), uv(14, 28)}},
        {G::ELEMENT_FLIP_U, {uv(13, 20), uv(9, 20), uv(13, 28), uv(9, 28)}},
        {G::ELEMENT_FLIP_V, {uv(10, 27), uv(14, 27), uv(10, 19), uv(14, 19)}},
        {G::ELEMENT_TURNED, {uv(13, 20), uv(14, 28), uv(10, 20), uv(11, 28)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        u32 out[4];
        G::elementTexCoords(rect, c.flags, out);
        for (u32 k = 0; k < 4; ++k) EXPECT_EQ(out[k], c.out[k]) << k;
    }
}

TEST(LensFlareWriters, VerticesPackSizeRotationAndCorners) {
    const u16 rect[4] = {0, 0, 16, 8};
    const u32 uv[4] = {1, 2, 3, 4};
    u8 v[128];
    G::writeElementVertices(v, 12.5f, 7.0f, 0x80112233u, uv, 0x1234, 1.5f, 1024, rect, 4, 4, 130);
    const s8 cx[4] = {-1, 3, -1, 3}, cy[4] = {-1, -1, 1, 1};
    for (u32 k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const u8* q = v + 32 * k;
        f32 x, y;
        std::memcpy(&x, q, 4);
        std::memcpy(&y, q + 4, 4);
        EXPECT_FLOAT_EQ(x, 12.5f);
        EXPECT_FLOAT_EQ(y, 7.0f);
        EXPECT_EQ(readLE32(q + 12), 0x80112233u);
        EXPECT_EQ(readLE32(q + 16), uv[k]);
        EXPECT_EQ(readLE32(q + 20), 0x12348000u);
        EXPECT_EQ(readLE32(q + 24), 384u | (1024u << 16));
        const u32 corner = readLE32(q + 28);
        EXPECT_EQ(static_cast<s8>(corner & 0xFF), cx[k]);
        EXPECT_EQ(static_cast<s8>((corner >> 8) & 0xFF), cy[k]);
        EXPECT_EQ(corner & (1u << 20), 1u << 20);
        EXPECT_EQ(corner >> 24, 2u);
    }
}

TEST_F(LensFlareTest, SetupRefusesNoElementsAndCutRecords) {
    EXPECT_EQ(start(flareBlock({})), nullptr);
    Bytes cut = flareBlock({Element{}, Element{}});
    cut.resize(G::kElementBase + 40);
    EXPECT_EQ(start(cut), nullptr);
    uEffect* e = start(flareBlock({Element{}}));
    ASSERT_NE(e, nullptr) << std::hex << mStartFlags << " " << mMissing;
    EXPECT_EQ(static_cast<G*>(e->getGenerators())->mDrawType, 7u);
    hide(e);
}

TEST_F(LensFlareTest, ElementsLieOnTheLineThroughTheCentre) {
    // The source at the origin seen from (2, 0, 10): x = (1 - 0.2) x 32 = 25.6.
    uEffect* e = start(flareBlock({{0xFF808080u, 0.0f}, {0xFF808080u, 0.5f}, {0xFF808080u, 1.0f}}));
    ASSERT_NE(e, nullptr);
    frame(e);
    showCurrentStep(e);
    camera(vxVector(2, 0, 10, 0));
    auto* g = static_cast<G*>(e->getGenerators());
    const std::vector<nPrim::Record> r = drawRecords(g);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_NEAR(vertexX(r[0]), 25.6f, 1e-3f);
    EXPECT_NEAR(vertexX(r[1]), 32.0f, 1e-3f);
    EXPECT_NEAR(vertexX(r[2]), 64.0f - 25.6f, 1e-3f);
    for (const nPrim::Record& k : r) {
        EXPECT_NEAR(vertexY(k), 32.0f, 1e-3f);
        EXPECT_EQ(k.mVertexNum, 4u);
        EXPECT_EQ(k.mIndexNum, 6u);
        EXPECT_EQ(k.mHeader & 31u, 0xDu);
        EXPECT_EQ(k.mFlags & (1u << 22), 1u << 22);
        // A depth per primitive asked for: every element sorts at 0.
        EXPECT_EQ((k.mKey >> 12) & 0x7FFFu, 0u);
    }
    hide(e);
}

TEST_F(LensFlareTest, HiddenSourcesAndTransparentElementsDrawNothing) {
    uEffect* e = start(flareBlock({{0x00FFFFFFu, 0.0f}, {0xFF808080u, 0.0f}}));
    ASSERT_NE(e, nullptr);
    frame(e);
    showCurrentStep(e);
    auto* g = static_cast<G*>(e->getGenerators());
    camera(vxVector(0, 0, 10, 0));
    // The transparent element makes no command; the other one does.
    EXPECT_EQ(drawRecords(g).size(), 1u);
    // Behind the eye (looking away along -Z from z = -10): nothing.
    camera(vxVector(0, 0, -10, 0));
    EXPECT_EQ(drawRecords(g).size(), 0u);
    // An effect alpha of 0 draws nothing either.
    camera(vxVector(0, 0, 10, 0));
    EXPECT_EQ(drawRecords(g, 0).size(), 0u);
    hide(e);
}

TEST_F(LensFlareTest, OcclusionRecordsFollowTheSystemSwitch) {
    Bytes p = flareBlock({{0xFF808080u, 0.0f}});
    put32(p, G::kFadeRecord, ParticleFade::FLAG_POSITION);
    for (u32 k = 0; k < 4; ++k) putF(p, 96 + 4 * k, static_cast<f32>(k + 1));
    uEffect* e = start(p);
    ASSERT_NE(e, nullptr);
    frame(e);
    showCurrentStep(e);
    auto* g = static_cast<G*>(e->getGenerators());
    camera(vxVector(0, 0, 10, 0));
    // Switched on: the element is marked for the occlusion record, which
    // carries the source and the four occlusion values.
    std::vector<nPrim::Record> r = drawRecords(g);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].mFlags & (1u << 31), 1u << 31);
    ASSERT_NE(r[0].mpParams, nullptr);
    const auto* rec = static_cast<const f32*>(r[0].mpParams->mParam[G::kOcclusionSlot]);
    ASSERT_NE(rec, nullptr);
    EXPECT_FLOAT_EQ(rec[4], 1.0f);
    EXPECT_FLOAT_EQ(rec[7], 4.0f);
    // Switched off: no flare at all.
    mFx->mOcclusionParticleDraw = false;
    EXPECT_TRUE(drawRecords(g).empty());
    mFx->mOcclusionParticleDraw = true;
    hide(e);
}

}  // namespace

}  // namespace gen_lens_flare_test
