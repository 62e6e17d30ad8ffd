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
    // The check on HasFatalFailure is needed because a failed ASSERT in the base SetUp only leaves
    // that function, and the code below would go on to use a recorder that may not exist. prim is
    // built and its frame begun before primPushLayer, which is not handed a primitive system, yet
    // layer() expects to find the pushed layer in prim.
    void SetUp() override {
        DrawFixture::SetUp();
        if (HasFatalFailure()) return;
        prim = std::make_unique<sPrimitive>(0x10000, 64 * nPrim::kTagSize);
        prim->beginFrame();
        const s32 viewport[4] = {0, 0, 1280, 720};
        draw->setView(vxIdentity(), vxIdentity(), viewport, 0.0f);
        primPushLayer(draw.get(), nullptr, 0, 1);
    }
    // prim goes first, while the fixture's recorder and device are still there; the base class
    // takes those down afterwards.
    void TearDown() override {
        prim.reset();
        DrawFixture::TearDown();
    }
    // Looks the layer up afresh on each call, so a test that begins another frame and pushes a new
    // layer does not read the old one.
    const cPrimTagList::Layer* layer() const { return prim->getContext(0)->mTagList.getTopLayer(); }
    std::unique_ptr<sPrimitive> prim;
};

// The leading bytes of a recorded vertex, copied raw by vertexOf, so the order and widths of the
// fields must follow the record. With 4096 standing for 1.0, the signed 16-bit coordinates stop
// just short of 8.0.
struct Vertex {
    f32 x, y, z;
    u32 colour;
    s16 u, v;  // texture coordinates x 4096
};

// Steps by the primitive system's own vertex size but copies only sizeof(Vertex) bytes, so
// anything behind the texture coordinates is ignored. memcpy avoids reading the raw bytes through
// a pointer of the wrong type. k is not checked against mVertexNum.
Vertex vertexOf(const nPrim::Record& r, u32 k) {
    Vertex out{};
    const auto* p = static_cast<const u8*>(r.mpVertices) + nPrim::kVertexSize * k;
    std::memcpy(&out, p, sizeof out);
    return out;
}

// A texture resource of the given size with no pixel data, which is enough since these tests look
// at records and not at pixels. The caller releases it.
rTexture* picture(u32 w, u32 h) {
    auto* t = new rTexture();
    t->setTexture(new nDraw::Texture(w, h, 1, 1, 7, 2, 0, nullptr, nullptr));
    return t;
}

}  // namespace view_sub_scene_test

using namespace view_sub_scene_test;

// The sort key carries the technique number from bit 27 up and a 15-bit depth field from bit 12.
// The depth goes in unchanged, 32511 as 32511, except for the front value 0x7FFF, which gives 0. A
// mask moves the technique from 1 to 17, and black changes only the vertex colour.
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
        // Starts every case with an empty layer; without it the quads would pile up and the count
        // of one would fail from the second case on.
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
        // Bits 16 to 25 of the header are the index of the state entry that holds the quad's
        // textures and flags.
        const nPrim::StateEntry* e = prim->getStateEntry((r.mHeader >> 16) & 0x3FFu);
        ASSERT_NE(e, nullptr);
        // The two sources are stored differently: the picture is the device texture itself, while
        // the mask sits behind a TextureHolder and has to be unwrapped before it is compared.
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
            // Bit 0 of k picks the column and bit 1 the row: k = 2 gives x = 256 and y = 208 + 512
            // = 720.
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
    // Back to a depth that draws, so the missing device texture is the one reason left for an
    // empty layer. drawView still returns true here: its result does not say that a quad was
    // recorded.
    view.setDepth(10);
    EXPECT_TRUE(view.drawView(draw.get(), empty));
    EXPECT_EQ(layer()->mCount, 0u);
    // The view outlives the releases below, so it gives up its textures first.
    view.setTextures(nullptr, nullptr);
    empty->release();
    game->release();
}

// The strip shows 184 rows of a 552-row picture, from row 286 to 286 + 184 = 470. In texture words
// that is 2122 to 3487, the fractions dropped by the cast. The position is never set, so the lower
// corners at y = 184 also show that it starts at 0.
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

// The opaque view's quad is drawn without blending; a view drawn over by an
// opaque one keeps only the rows it does not hide, and only where the cut
// falls on whole texture words; nothing when it is hidden whole.
TEST_F(ViewSubSceneRecord, AnOpaqueViewOverAnotherHidesItsRows) {
    rTexture* game = picture(768, 512);
    rTexture* mask = picture(8, 8);
    // Bits 5 to 15 of the header hold the blend number: 0 for the alpha blend, 5 for an opaque
    // view.
    const auto blendOf = [](const nPrim::Record& r) { return (r.mHeader >> 5) & 0x7FFu; };
    constexpr VxRect kLarge = {256, 208, 1024, 720}, kSmall = {1032, 384, 1272, 544};
    struct Case {
        const char* what;
        VxRect over, under;
        bool overOpaque, overDrawn;
        s32 overDepth;
        bool shown;
        s32 top, bottom;  // the rows it draws
        s16 vTop, vBottom;  // and their texture words
    };
    // kLarge is 512 rows high, 4096 / 512 = 8 words a row, so any whole row is a clean cut: hiding
    // 552 - 208 = 344 rows starts the texture at 2752. kSmall has 160 rows of 25.6 words. Hiding 5
    // rows gives 128 and is cut; hiding 7 gives 179.2, so the whole quad is drawn. A band in the
    // middle would leave two pieces, and one quad cannot show both.
    const Case cases[] = {
        {"the dice strip enlarged: 344 rows hidden",
         {0, 0, 1280, 552},
         kLarge,
         true,
         true,
         31486,
         true,
         552,
         720,
         2752,
         4096},
        {"the dice strip small: nothing hidden", {0, 0, 1280, 184}, kLarge, true, true, 31486, true, 208, 720, 0, 4096},
        {"hidden whole", {0, 0, 1280, 552}, kSmall, true, true, 31486, false, 0, 0, 0, 0},
        {"the bottom rows", {0, 700, 1280, 720}, kLarge, true, true, 31486, true, 208, 700, 0, 3936},
        {"a cut between words", {0, 0, 1280, 391}, kSmall, true, true, 31486, true, 384, 544, 0, 4096},
        {"a cut on words", {0, 0, 1280, 389}, kSmall, true, true, 31486, true, 389, 544, 128, 4096},
        {"not across the whole width", {300, 0, 1280, 552}, kLarge, true, true, 31486, true, 208, 720, 0, 4096},
        {"a band in the middle", {0, 300, 1280, 400}, kLarge, true, true, 31486, true, 208, 720, 0, 4096},
        {"a blended view over it", {0, 0, 1280, 720}, kLarge, false, true, 31486, true, 208, 720, 0, 4096},
        {"a view over it not drawn", {0, 0, 1280, 720}, kLarge, true, false, 31486, true, 208, 720, 0, 4096},
        {"a view drawn before it", {0, 0, 1280, 720}, kLarge, true, true, 32600, true, 208, 720, 0, 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prim->beginFrame();
        primPushLayer(draw.get(), nullptr, 0, 1);
        // under keeps a link to over through setOver. Locals are destroyed in reverse order, so
        // over, declared first, outlives it.
        uQelViewSubScene over, under;
        for (uQelViewSubScene* v : {&over, &under}) {
            v->setTextures(mask, game);
            v->setDraw(true);
        }
        over.setOpaque(c.overOpaque);
        over.setDraw(c.overDrawn);
        over.setDepth(c.overDepth);
        over.setPosition(c.over.left, c.over.top);
        over.setSize(c.over.right - c.over.left, c.over.bottom - c.over.top);
        under.setOpaque(true);
        // Lies between the two depths given to over: at 31486 over is drawn later and hides rows,
        // at 32600 it is drawn earlier and hides none.
        under.setDepth(32511);
        under.setPosition(c.under.left, c.under.top);
        under.setSize(c.under.right - c.under.left, c.under.bottom - c.under.top);
        under.setOver(&over);
        if (c.overDrawn) over.draw(draw.get());
        // Calls drawView directly for its result, which is false only for the view hidden whole.
        EXPECT_EQ(under.drawView(draw.get(), game), c.shown);
        const cPrimTagList::Layer* top = layer();
        ASSERT_NE(top, nullptr);
        // Entries are read in the order they were recorded, so under's quad is in slot 1 when over
        // was drawn and in slot 0 otherwise.
        const u32 first = c.overDrawn ? 1u : 0u;
        ASSERT_EQ(top->mCount, first + (c.shown ? 1u : 0u));
        if (c.overDrawn) {
            EXPECT_EQ(blendOf(*top->mpSort[0].mpRecord), c.overOpaque ? 5u : 0u) << "the view over it";
        }
        if (c.shown) {
            const nPrim::Record& r = *top->mpSort[first].mpRecord;
            EXPECT_EQ(blendOf(r), 5u) << "opaque, drawn without blending";
            EXPECT_EQ(vertexOf(r, 0).y, static_cast<f32>(c.top));
            EXPECT_EQ(vertexOf(r, 3).y, static_cast<f32>(c.bottom));
            EXPECT_EQ(vertexOf(r, 0).x, static_cast<f32>(c.under.left));
            EXPECT_EQ(vertexOf(r, 3).x, static_cast<f32>(c.under.right));
            for (u32 k = 0; k < 4; ++k) {
                // A cut moves the top or bottom edge together with its texture row, so the picture
                // is not squeezed; the columns keep the full 0 to 4096.
                EXPECT_EQ(vertexOf(r, k).v, k < 2 ? c.vTop : c.vBottom) << k;
                EXPECT_EQ(vertexOf(r, k).u, (k & 1) ? 4096 : 0) << k;
            }
        }
        for (uQelViewSubScene* v : {&over, &under}) v->setTextures(nullptr, nullptr);
    }
    game->release();
    mask->release();
}

// Both draws go into the same layer with no new frame between them, so slot 0 is the plain view
// and slot 1 the same view made opaque and black.
TEST_F(ViewSubSceneRecord, OnlyAnOpaqueViewIsDrawnWithoutBlending) {
    rTexture* game = picture(64, 32);
    uQelViewSubScene view;
    view.setTextures(nullptr, game);
    view.draw(draw.get());
    view.setOpaque(true);
    view.setBlack(true);
    view.draw(draw.get());
    ASSERT_EQ(layer()->mCount, 2u);
    EXPECT_EQ((layer()->mpSort[0].mpRecord->mHeader >> 5) & 0x7FFu, 0u) << "the alpha blend";
    EXPECT_EQ((layer()->mpSort[1].mpRecord->mHeader >> 5) & 0x7FFu, 5u) << "opaque, dark or not";
    view.setTextures(nullptr, nullptr);
    game->release();
}
