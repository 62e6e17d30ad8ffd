// What a scene picture records on its seat's screen: one screen quad of the
// primitive system with the picture and its mask, the corners of its
// rectangle, its texture coordinates and colour, sorted by its depth.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/math/VxMatrixOps.h"
#include "engine/render/device/Texture.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/primitive/sPrimitive.h"
#include "engine/render/texture/rTexture.h"
#include "game/common/uQelViewSubScene.h"
#include "testing/DrawFixture.h"

namespace view_sub_scene_test {

// The null device with the shader package; a recorder with a 1280 x 720
// pixel view under identity matrices, and a primitive system with one open
// layer.
class ViewSubSceneRecord : public drawtest::DrawFixture {
protected:
    void SetUp() override {
        DrawFixture::SetUp();
        if (HasFatalFailure()) return;
        prim = std::make_unique<sPrimitive>(0x10000, 64 * nPrim::kTagSize);
        prim->beginFrame();
        const s32 viewport[4] = {0, 0, 1280, 720};
        draw->setView(vxIdentity(), vxIdentity(), viewport, 0.0f);
        primPushLayer(draw.get(), nullptr, 0, 1);
    }
    void TearDown() override {
        prim.reset();
        DrawFixture::TearDown();
    }
    const cPrimTagList::Layer* layer() const { return prim->getContext(0)->mTagList.getTopLayer(); }
    std::unique_ptr<sPrimitive> prim;
};

struct Vertex {
    f32 x, y, z;
    u32 colour;
    s16 u, v;  // texture coordinates x 4096
};

Vertex vertexOf(const nPrim::Record& r, u32 k) {
    Vertex out{};
    const auto* p = static_cast<const u8*>(r.mpVertices) + nPrim::kVertexSize * k;
    std::memcpy(&out, p, sizeof out);
    return out;
}

rTexture* picture(u32 w, u32 h) {
    auto* t = new rTexture();
    t->setTexture(new nDraw::Texture(w, h, 1, 1, 7, 2, 0, nullptr, nullptr));
    return t;
}

}  // namespace view_sub_scene_test

using namespace view_sub_scene_test;

TEST_F(ViewSubSceneRecord, OneScreenQuadWithThePictureTheMaskAndTheDepth) {
    rTexture* game = picture(64, 32);
    rTexture* mask = picture(8, 8);
    struct Case {
        const char* what;
        bool masked, black;
        s32 depth;
        u32 targetSet, key, colour;
    };
    const Case cases[] = {
        {"plain", false, false, 32766, 1, 32766, 0xFFFFFFFFu},
        {"masked", true, false, 32511, 17, 32511, 0xFFFFFFFFu},
        {"black", true, true, 31486, 17, 31486, 0xFF202020u},
        {"front", false, false, 0x7FFF, 1, 0, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prim->beginFrame();
        primPushLayer(draw.get(), nullptr, 0, 1);
        uQelViewSubScene view;
        view.setTextures(c.masked ? mask : nullptr, game);
        view.setBlack(c.black);
        view.setDepth(c.depth);
        view.setPosition(256, 208);
        view.setSize(768, 512);
        view.draw(draw.get());
        const cPrimTagList::Layer* top = layer();
        ASSERT_NE(top, nullptr);
        ASSERT_EQ(top->mCount, 1u);
        const nPrim::Record& r = *top->mpSort[0].mpRecord;
        EXPECT_EQ(r.mHeader & 31u, 11u) << "a screen quad";
        EXPECT_EQ(r.mVertexNum, 4u);
        EXPECT_EQ(top->mpSort[0].mKey >> 27, c.targetSet) << "the technique number";
        EXPECT_EQ((top->mpSort[0].mKey >> 12) & 0x7FFFu, c.key);
        const nPrim::StateEntry* e = prim->getStateEntry((r.mHeader >> 16) & 0x3FFu);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->mpSource[0], game->getTexture());
        if (c.masked) {
            EXPECT_EQ(e->mFlags, 2u | 4u);
            ASSERT_NE(e->mpSource[1], nullptr);
            EXPECT_EQ(static_cast<const nPrim::TextureHolder*>(e->mpSource[1])->mpTexture, mask->getTexture());
        } else {
            EXPECT_EQ(e->mFlags, 2u);
        }
        // Corners top-left, top-right, bottom-left, bottom-right in pixels
        // of the view, with the unit's coordinates.
        const f32 xs[2] = {256.0f, 1024.0f};
        const f32 ys[2] = {208.0f, 720.0f};
        for (u32 k = 0; k < 4; ++k) {
            const Vertex v = vertexOf(r, k);
            EXPECT_EQ(v.x, xs[k & 1]) << k;
            EXPECT_EQ(v.y, ys[k >> 1]) << k;
            EXPECT_EQ(v.colour, c.colour) << k;
            EXPECT_EQ(v.u, static_cast<s16>(view.getUv(k).u * 4096.0f)) << k;
            EXPECT_EQ(v.v, static_cast<s16>(view.getUv(k).v * 4096.0f)) << k;
        }
    }
    game->release();
    mask->release();
}

TEST_F(ViewSubSceneRecord, NothingForANegativeDepthOrWithoutAPicture) {
    rTexture* game = picture(16, 16);
    uQelViewSubScene view;
    view.draw(draw.get());
    EXPECT_EQ(layer()->mCount, 0u) << "no game texture";
    view.setTextures(nullptr, game);
    view.setDepth(-1);
    view.draw(draw.get());
    EXPECT_EQ(layer()->mCount, 0u) << "a negative depth";
    // A texture resource without its device texture records nothing.
    auto* empty = new rTexture();
    view.setDepth(10);
    EXPECT_TRUE(view.drawView(draw.get(), empty));
    EXPECT_EQ(layer()->mCount, 0u);
    view.setTextures(nullptr, nullptr);
    empty->release();
    game->release();
}

TEST_F(ViewSubSceneRecord, TheDiceStripShowsItsBand) {
    rTexture* game = picture(1280, 552);
    uQelViewDiceScene dice;
    dice.setTextures(nullptr, game);
    dice.setMasterHeight(552);
    dice.setHeight(184);
    dice.setSize(1280, 184);
    dice.draw(draw.get());
    ASSERT_EQ(layer()->mCount, 1u);
    const nPrim::Record& r = *layer()->mpSort[0].mpRecord;
    EXPECT_EQ(vertexOf(r, 0).v, static_cast<s16>(286.0f / 552.0f * 4096.0f));
    EXPECT_EQ(vertexOf(r, 3).v, static_cast<s16>(470.0f / 552.0f * 4096.0f));
    EXPECT_EQ(vertexOf(r, 3).y, 184.0f);
    dice.setTextures(nullptr, nullptr);
    game->release();
}
