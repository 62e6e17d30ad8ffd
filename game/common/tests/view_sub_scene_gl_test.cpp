// A scene picture on a seat's screen, drawn on OpenGL (llvmpipe, headless)
// with the engine's shader package: a render target filled with a known
// colour is shown through a view on a screen under an orthographic camera;
// the rectangle lands on its pixels, the mask's alpha cuts the picture and
// the black flag darkens it. Skips where EGL offers no 4.5 context.

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "engine/math/VxMatrixOps.h"
#include "engine/render/device/Query.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/primitive/sPrimitive.h"
#include "engine/render/texture/rTexture.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/sUnit.h"
#include "game/common/uQelViewSubScene.h"
#include "testing/GlRenderFixture.h"

namespace glrender {
namespace view_sub_scene_gl {

constexpr u32 kScreenW = 128, kScreenH = 72;
// The view's rectangle on the screen.
constexpr s32 kViewLeft = 32, kViewTop = 16, kViewWidth = 64, kViewHeight = 40;

class ViewSubSceneGl : public GlRenderFixture {
protected:
    void SetUp() override {
        GlRenderFixture::SetUp();
        if (IsSkipped()) return;
        make();
        ASSERT_FALSE(HasFatalFailure());
        screen = new nDraw::Texture(kScreenW, kScreenH, 1, 1, 7, 2, 0, nullptr, nullptr);
        picture = new rTexture();
        picture->setTexture(new nDraw::Texture(32, 32, 1, 1, 7, 2, 0, nullptr, nullptr));
        // Opaque on the left half, clear on the right.
        const u8 texels[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 255, 255, 255, 0};
        mask = new rTexture();
        mask->setTexture(new nDraw::Texture(4, 1, 1, 1, 7, 0, 0, nullptr, texels));
        ASSERT_NE(screen->getHandle(), nullptr);
        ASSERT_NE(picture->getTexture()->getHandle(), nullptr);
        ASSERT_NE(mask->getTexture()->getHandle(), nullptr);
        tags.assign(4096, nDraw::CommandTag{});
    }

    void TearDown() override {
        if (screen) screen->release();
        if (picture) picture->release();
        if (mask) mask->release();
        GlRenderFixture::TearDown();
    }

    // A texture of the given RGBA texels, and a white 4 x 4 mask.
    static rTexture* textureOf(u32 w, u32 h, const u8* texels) {
        auto* t = new rTexture();
        t->setTexture(new nDraw::Texture(w, h, 1, 1, 7, 0, 0, nullptr, texels));
        return t;
    }
    static rTexture* whiteMask() {
        const std::vector<u8> white(4 * 4 * 4, 0xFF);
        return textureOf(4, 4, white.data());
    }

    // One frame: the picture filled with its colour, then the screen cleared
    // to grey and the views drawn on it through the primitive system.
    Image drawFrame(uQelViewSubScene* view) { return drawFrame({view}); }
    Image drawFrame(std::initializer_list<uQelViewSubScene*> views) {
        return drawFrameWith([&](cDraw* draw) {
            for (uQelViewSubScene* view : views) view->draw(draw);
        });
    }
    template <class Record>
    Image drawFrameWith(const Record& record) {
        render->beginFrame();
        auto draw = std::make_unique<cDraw>();
        draw->beginFrame(tags.data(), static_cast<u32>(tags.size()));
        const f32 red[4] = {200 / 255.0f, 40 / 255.0f, 40 / 255.0f, 1.0f};
        draw->mSortWord = 0;
        draw->setRenderTarget(picture->getTexture()->getRenderTargetView(0), nullptr, 0);
        const s32 pictureViewport[4] = {0, 0, 32, 32};
        draw->setView(vxIdentity(), vxIdentity(), pictureViewport, 0.0f);
        draw->clear(0xF, red, 1.0f, 0);

        draw->setRenderTarget(screen->getRenderTargetView(0), nullptr, 0);
        const s32 viewport[4] = {0, 0, static_cast<s32>(kScreenW), static_cast<s32>(kScreenH)};
        // The seat's camera: orthographic, looking down the z axis.
        const VxMatrix camera = matrixLookAt(vxVector(0.0f, 0.0f, -700.0f, 1.0f), vxVector(0.0f, 0.0f, 0.0f, 1.0f),
                                             vxVector(0.0f, 1.0f, 0.0f, 0.0f));
        draw->setView(camera, matrixOrthographic(300.0f, 170.0f, 1.0f, 10000.0f), viewport, 0.0f);
        const f32 grey[4] = {0.25f, 0.25f, 0.25f, 1.0f};
        // The clears sort before every primitive of the frame.
        draw->mSortWord = 0;
        draw->clear(0xF, grey, 1.0f, 0);
        sPrimitive prim(0x10000, 64 * nPrim::kTagSize);
        prim.beginFrame();
        EXPECT_EQ(primPushLayer(draw.get(), nullptr, 0, 1), 0u);
        record(draw.get());
        EXPECT_EQ(primFlush(draw.get(), nullptr, 0), 0u);
        EXPECT_EQ(prim.getDroppedNum(), 0u);
        EXPECT_EQ(draw->getStatus() & cDraw::STATUS_BATCH_FAILED, 0u);
        const u32 n = draw->finish();
        render->endFrame();
        render->executeList(draw->getTags(), n);
        return readBack(screen->getHandle());
    }

    nDraw::Texture* screen = nullptr;
    rTexture* picture = nullptr;
    rTexture* mask = nullptr;
    std::vector<nDraw::CommandTag> tags;
};

TEST_F(ViewSubSceneGl, ThePictureFillsItsRectangleThroughTheMask) {
    struct Case {
        const char* what;
        bool masked, black;
        int left[3], right[3];
    };
    const Case cases[] = {
        {"plain", false, false, {200, 40, 40}, {200, 40, 40}},
        {"masked", true, false, {200, 40, 40}, {64, 64, 64}},
        {"black", true, true, {25, 5, 5}, {64, 64, 64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uQelViewSubScene view;
        view.setTextures(c.masked ? mask : nullptr, picture);
        view.setBlack(c.black);
        view.setPosition(kViewLeft, kViewTop);
        view.setSize(kViewWidth, kViewHeight);
        const Image image = drawFrame(&view);
        EXPECT_TRUE(noDriverError());
        ASSERT_EQ(image.width, kScreenW);
        // Inside the rectangle, on the mask's opaque and clear texels.
        EXPECT_TRUE(isColour(image, kViewLeft + 8, kViewTop + 20, c.left[0], c.left[1], c.left[2], 255, 2));
        EXPECT_TRUE(isColour(image, kViewLeft + 56, kViewTop + 20, c.right[0], c.right[1], c.right[2], 255, 2));
        // Its corners' pixels are in, the ones beside them out.
        EXPECT_TRUE(isColour(image, kViewLeft, kViewTop, c.left[0], c.left[1], c.left[2], 255, 2));
        EXPECT_TRUE(isColour(image, kViewLeft - 1, kViewTop, 64, 64, 64, 255));
        EXPECT_TRUE(isColour(image, kViewLeft, kViewTop - 1, 64, 64, 64, 255));
        EXPECT_TRUE(isColour(image, kViewLeft, kViewTop + kViewHeight - 1, c.left[0], c.left[1], c.left[2], 255, 2));
        EXPECT_TRUE(isColour(image, kViewLeft, kViewTop + kViewHeight, 64, 64, 64, 255));
        EXPECT_TRUE(isColour(image, kViewLeft + kViewWidth, kViewTop + 20, 64, 64, 64, 255));
        view.setTextures(nullptr, nullptr);
    }
}

// The views' cuts leave the screen as drawing every view blended, whole,
// gives it: an opaque view drawn over another (the dice strip over a
// minigame view) hides its top rows, or all of it, or (not across its whole
// width) nothing. The picture under it is a pattern shown larger than it
// is, so that every pixel left samples between texels as it did.
TEST_F(ViewSubSceneGl, AViewUnderAnOpaqueOneLeavesTheScreenAsDrawnWhole) {
    constexpr u32 kPatternW = 16, kPatternH = 16;
    std::vector<u8> texels(kPatternW * kPatternH * 4);
    for (u32 y = 0; y < kPatternH; ++y)
        for (u32 x = 0; x < kPatternW; ++x) {
            u8* t = &texels[(y * kPatternW + x) * 4];
            t[0] = static_cast<u8>(x * 16 + y);
            t[1] = static_cast<u8>(y * 15);
            t[2] = static_cast<u8>((x ^ y) * 13);
            t[3] = 255;
        }
    rTexture* pattern = textureOf(kPatternW, kPatternH, texels.data());
    rTexture* white = whiteMask();
    struct Case {
        const char* what;
        s32 overLeft, overHeight;
        u32 underRows;  // the rows the view under it is left
    };
    // The view under it is 40 rows: a cut after 10 of them is a whole word
    // (1024) of its texture coordinates.
    const Case cases[] = {
        {"its top rows hidden", 0, kViewTop + 10, 30},
        {"hidden whole", 0, kViewTop + kViewHeight, 0},
        {"not across its width", kViewLeft + 1, kViewTop + 10, kViewHeight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uQelViewSubScene over, under;
        over.setTextures(white, picture);
        over.setPosition(c.overLeft, 0);
        over.setSize(static_cast<s32>(kScreenW) - c.overLeft, c.overHeight);
        over.setDepth(100);
        under.setTextures(white, pattern);
        under.setPosition(kViewLeft, kViewTop);
        under.setSize(kViewWidth, kViewHeight);
        under.setDepth(200);
        const Image whole = drawFrame({&under, &over});
        for (uQelViewSubScene* v : {&over, &under}) v->setOpaque(true);
        under.setOver(&over);
        uQelViewSubScene::Quad q;
        EXPECT_EQ(under.drawView(nullptr, pattern, &q), c.underRows > 0);
        if (c.underRows > 0) {
            EXPECT_EQ(static_cast<u32>(q.mRect.bottom - q.mRect.top), c.underRows);
        }
        const Image cut = drawFrame({&under, &over});
        EXPECT_TRUE(noDriverError());
        ASSERT_EQ(cut.width, whole.width);
        ASSERT_EQ(cut.rgba.size(), whole.rgba.size());
        size_t differing = 0;
        for (size_t i = 0; i < cut.rgba.size(); ++i) differing += cut.rgba[i] != whole.rgba[i];
        EXPECT_EQ(differing, 0u);
        // The pattern shows below the view over it, the view's red over it.
        EXPECT_TRUE(isColour(cut, kViewLeft + 4, c.overHeight - 1, 200, 40, 40, 255, 2));
        if (c.underRows > 0) {
            EXPECT_FALSE(isColour(cut, kViewLeft + 4, kViewTop + kViewHeight - 2, 64, 64, 64, 255, 8));
        }
        for (uQelViewSubScene* v : {&over, &under}) v->setTextures(nullptr, nullptr);
    }
    pattern->release();
    white->release();
}

// A view whose quad can be given its texture coordinates and recorded as
// it stands.
class PlacedView : public uQelViewSubScene {
public:
    void setUv(f32 u0, f32 v0, f32 u1, f32 v1) {
        mUv[0] = {u0, v0};
        mUv[1] = {u1, v0};
        mUv[2] = {u0, v1};
        mUv[3] = {u1, v1};
    }
    using uQelViewSubScene::recordQuad;
};

// A quad that shows its picture texel for texel reads it at the texel
// centres unfiltered: the screen as the filtered read gives it, byte for
// byte, each pixel its texel. Any other quad (larger, smaller, mirrored, or
// a band whose first row falls between texels, as the dice strip's does)
// keeps the filtered read. The picture is noise, so that a read that takes
// a neighbour shows.
TEST_F(ViewSubSceneGl, AViewShownTexelForTexelReadsItsTexelsAsTheFilterDoes) {
    constexpr u32 kPatternW = 16, kPatternH = 16;
    std::vector<u8> texels(kPatternW * kPatternH * 4);
    u32 seed = 12345;
    for (size_t i = 0; i < texels.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        texels[i] = (i % 4 == 3) ? 255 : static_cast<u8>(seed >> 16);
    }
    rTexture* pattern = textureOf(kPatternW, kPatternH, texels.data());
    rTexture* white = whiteMask();
    struct Case {
        const char* what;
        s32 w, h;
        f32 u0, v0, u1, v1;
        bool texelForTexel;
    };
    const Case cases[] = {
        {"texel for texel", 16, 16, 0.0f, 0.0f, 1.0f, 1.0f, true},
        {"a band from a texel's edge", 16, 8, 0.0f, 0.25f, 1.0f, 0.75f, true},
        {"shown larger", kViewWidth, kViewHeight, 0.0f, 0.0f, 1.0f, 1.0f, false},
        {"shown smaller", 8, 8, 0.0f, 0.0f, 1.0f, 1.0f, false},
        {"mirrored", 16, 16, 1.0f, 0.0f, 0.0f, 1.0f, false},
        // Five rows for five texels' span, from 0.2 of a texel on.
        {"a band between texels", 16, 5, 0.0f, 0.3f, 1.0f, 0.6125f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlacedView view;
        view.setTextures(white, pattern);
        view.setOpaque(true);
        view.setPosition(kViewLeft, kViewTop);
        view.setSize(c.w, c.h);
        view.setUv(c.u0, c.v0, c.u1, c.v1);
        uQelViewSubScene::Quad q;
        ASSERT_TRUE(view.drawView(nullptr, pattern, &q));
        EXPECT_EQ(q.mTexelForTexel, c.texelForTexel);
        const Image shown = drawFrameWith([&](cDraw* draw) { EXPECT_TRUE(view.recordQuad(draw, q)); });
        q.mTexelForTexel = false;
        const Image filtered = drawFrameWith([&](cDraw* draw) { EXPECT_TRUE(view.recordQuad(draw, q)); });
        EXPECT_TRUE(noDriverError());
        ASSERT_EQ(shown.rgba.size(), filtered.rgba.size());
        size_t differing = 0;
        for (size_t i = 0; i < shown.rgba.size(); ++i) differing += shown.rgba[i] != filtered.rgba[i];
        EXPECT_EQ(differing, 0u) << "the screen as the filtered read gives it";
        if (c.texelForTexel) {
            const u32 firstRow = static_cast<u32>(c.v0 * kPatternH);
            for (u32 y = 0; y < static_cast<u32>(c.h); y += 3)
                for (u32 x = 0; x < static_cast<u32>(c.w); x += 5) {
                    const u8* t = &texels[((firstRow + y) * kPatternW + x) * 4];
                    EXPECT_TRUE(isColour(shown, kViewLeft + x, kViewTop + y, t[0], t[1], t[2], 255, 0))
                        << x << ", " << y;
                }
        }
        view.setTextures(nullptr, nullptr);
    }
    pattern->release();
    white->release();
}

// ---- A scene left undrawn while its view is hidden ----

// Fills its viewport with a texture (any of the frame's choosing), counting
// the times it is drawn.
class SceneFill : public cUnit {
public:
    SceneFill(u32 view, s32 w, s32 h) : mW(w), mH(h) {
        mDrawMode = 1;
        setDrawView(1u << view);
    }

    void draw(cDraw* d) override {
        ++mDraws;
        sPrimitive* primitives = sPrimitive::getInstance();
        if (!primitives || !mpTexture) return;
        // A query over the draw (an occlusion test would count its samples).
        if (mpQuery) {
            d->beginQuery(mpQuery);
            d->endQuery(mpQuery);
        }
        cPrim* c = primitives->beginContext(d, 1, this);
        ASSERT_NE(c, nullptr);
        const nPrim::StateEntry entry{2u, {mpTexture, nullptr, nullptr, nullptr}};
        u32 index = findPrimStateEntry(&c->mStateWindow, entry);
        if (!index) index = addPrimStateEntry(&c->mStateWindow, entry);
        ASSERT_NE(index, 0u);
        for (u32 k = 0; k < 4; ++k) {
            Vertex& v = mVertices[k];
            v = Vertex{static_cast<f32>((k & 1) * mW),
                       static_cast<f32>((k >> 1) * mH),
                       0.5f,
                       {255, 255, 255, 255},
                       static_cast<s16>((k & 1) * 4096),
                       static_cast<s16>((k >> 1) * 4096),
                       0,
                       0,
                       {}};
        }
        nPrim::Record r{};
        initPrimDrawRecord(&r, 11, (index & 0x3FFu) << 16, 1u << 3, makePrimSortKey(17, 100, 0), nullptr, nullptr,
                           mVertices, 0, 4, 0);
        EXPECT_EQ(pushDrawCommands(&c->mTagList, &r, 1), 0u);
    }

    nDraw::Texture* mpTexture = nullptr;
    nDraw::Query* mpQuery = nullptr;
    u32 mDraws = 0;

private:
    // The primitives' 32-byte vertex.
    struct Vertex {
        f32 x, y, z;
        u8 rgba[4];
        s16 u, v, shading, level;
        u8 spare[8];
    };
    static_assert(sizeof(Vertex) == nPrim::kVertexSize);
    s32 mW, mH;
    Vertex mVertices[4] = {};
};

// Whole frames of the render system: a panel's scene (viewport 1) draws
// into its texture, which a view on the screen (viewport 0) shows; an
// opaque view over it shows another scene's texture (viewport 2). While
// the view over it hides it whole, the panel's viewport is off.
class ViewSceneShownGl : public GlRenderFixture {
protected:
    static constexpr u32 kPanelView = 1, kOverView = 2;
    static constexpr s32 kPanelW = 64, kPanelH = 32;

    void SetUp() override {
        GlRenderFixture::SetUp();
        if (IsSkipped()) return;
        make();
        ASSERT_FALSE(HasFatalFailure());
        render->setScreenSize(sRender::Size{kScreenW, kScreenH}, false, true);
        render->resetDevice();
        primitives = new sPrimitive(0x10000, 256 * nPrim::kTagSize);
        cameras = new sCamera;
        units = new sUnit(2, 16);
        cameras->reset();
        cameras->mBGColor = 0xFFFF0000u;  // opaque blue (A B G R)
        const auto solid = [](u8 r, u8 g, u8 b) {
            std::vector<u8> texels(4 * 4 * 4);
            for (u32 i = 0; i < 16; ++i) {
                texels[i * 4 + 0] = r;
                texels[i * 4 + 1] = g;
                texels[i * 4 + 2] = b;
                texels[i * 4 + 3] = 255;
            }
            return new nDraw::Texture(4, 4, 1, 1, 7, 0, 0, nullptr, texels.data());
        };
        red = solid(255, 0, 0);
        green = solid(0, 255, 0);
        white = solid(255, 255, 255);
        mask = new rTexture();
        mask->setTexture(solid(255, 255, 255));
        // The scenes before the screen that shows them.
        cameras->getViewport(0).mPriority = 3;
        const char* paths[2] = {"view\\panel_BM", "view\\over_BM"};
        for (u32 i = 0; i < 2; ++i) {
            auto* t = new rRenderTargetTexture;
            ASSERT_TRUE(t->setPath(paths[i]));
            ASSERT_TRUE(t->createTarget(1, kPanelW, kPanelH, 1, 7, false));
            sCamera::Viewport& v = cameras->getViewport(i + 1);
            v.mVisible = true;
            v.mMode = 1;
            v.mPriority = static_cast<u8>(i + 1);
            v.mRegion = {0, 0, kPanelW, kPanelH};
            v.setSceneTexture(t, kPanelW, kPanelH);
            targets[i] = t;
        }
        panel = new SceneFill(kPanelView, kPanelW, kPanelH);
        panel->mpTexture = red;
        auto* overFill = new SceneFill(kOverView, kPanelW, kPanelH);
        overFill->mpTexture = white;
        under = new uQelViewSubScene();
        over = new uQelViewSubScene();
        under->setTextures(mask, targets[0]);
        over->setTextures(mask, targets[1]);
        under->setPosition(kViewLeft, kViewTop);
        under->setSize(kViewWidth, kViewHeight);
        under->setDepth(200);
        over->setPosition(0, 0);
        over->setDepth(100);
        for (uQelViewSubScene* v : {under, over}) {
            v->setOpaque(true);
            v->setDrawView(1u << 0);
        }
        under->setOver(over);
        ASSERT_TRUE(units->addUnit(0, panel, 0));
        ASSERT_TRUE(units->addUnit(0, overFill, 0));
        ASSERT_TRUE(units->addUnit(1, under, 0));
        ASSERT_TRUE(units->addUnit(1, over, 0));
    }

    void TearDown() override {
        if (under) under->setTextures(nullptr, nullptr);
        if (over) over->setTextures(nullptr, nullptr);
        delete units;
        delete cameras;
        delete primitives;
        for (rRenderTargetTexture* t : targets)
            if (t) t->release();
        for (nDraw::Texture* t : {red, green, white})
            if (t) t->release();
        if (mask) mask->release();
        GlRenderFixture::TearDown();
    }

    // One frame with the view over the panel's `rows` high: the panel's
    // scene is drawn only where its view shows some of it.
    Image frameWithOver(s32 rows) {
        over->setSize(static_cast<s32>(kScreenW), rows);
        cameras->getViewport(kPanelView).mVisible = !under->isHiddenWhole();
        units->update();
        primitives->beginFrame();
        frame();
        EXPECT_TRUE(noDriverError());
        return backBuffer();
    }

    sPrimitive* primitives = nullptr;
    sCamera* cameras = nullptr;
    sUnit* units = nullptr;
    nDraw::Texture *red = nullptr, *green = nullptr, *white = nullptr;
    rTexture* mask = nullptr;
    rRenderTargetTexture* targets[2] = {};
    SceneFill* panel = nullptr;
    uQelViewSubScene *under = nullptr, *over = nullptr;
};

// Hidden whole, the panel's scene records no draw while the picture on the
// screen is the view over it; what the panel's scene changed meanwhile
// shows in the first frame its view shows again, as every frame after it
// shows it.
TEST_F(ViewSceneShownGl, AHiddenViewsSceneIsNotDrawnAndShowsRightInItsFirstFrameBack) {
    constexpr u32 kX = kViewLeft + kViewWidth / 2, kY = kViewTop + kViewHeight - 4;
    const Image before = frameWithOver(8);
    EXPECT_EQ(panel->mDraws, 1u);
    EXPECT_TRUE(isColour(before, kX, kY, 255, 0, 0, 255, 2)) << "the panel's red";
    EXPECT_TRUE(isColour(before, kX, 4, 255, 255, 255, 255, 2)) << "the view over it";

    panel->mpTexture = green;
    for (u32 i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Image hidden = frameWithOver(kViewTop + kViewHeight);
        EXPECT_FALSE(cameras->getViewport(kPanelView).mVisible);
        EXPECT_EQ(panel->mDraws, 1u) << "no draw of the hidden panel's scene";
        EXPECT_TRUE(isColour(hidden, kX, kY, 255, 255, 255, 255, 2));
        EXPECT_TRUE(isColour(hidden, kX, kViewTop + kViewHeight + 4, 0, 0, 255, 255, 2)) << "the screen below";
    }

    const Image back = frameWithOver(kViewTop + 10);
    EXPECT_EQ(panel->mDraws, 2u);
    EXPECT_TRUE(isColour(back, kX, kY, 0, 255, 0, 255, 2)) << "the green drawn while hidden, at once";
    const Image after = frameWithOver(kViewTop + 10);
    ASSERT_EQ(back.rgba.size(), after.rgba.size());
    size_t differing = 0;
    for (size_t i = 0; i < back.rgba.size(); ++i) differing += back.rgba[i] != after.rgba[i];
    EXPECT_EQ(differing, 0u) << "the first frame back as the next";
}

// A view the view over it hides the top of reads its scene's texture only
// below: the scene is drawn there alone (the texture's rows above keep
// what they held), and the screen is as with the scene drawn whole. The
// panel's picture is a pattern shown larger than it is, so that the rows
// the view reads sample between texels. A scene whose draws could tell (a
// query among them) is drawn whole.
TEST_F(ViewSceneShownGl, APartlyShownViewsSceneIsDrawnWhereItIsReadAndTheScreenStaysAsWhole) {
    const auto pattern = [](u8 salt) {
        std::vector<u8> texels(16 * 16 * 4);
        for (u32 y = 0; y < 16; ++y)
            for (u32 x = 0; x < 16; ++x) {
                u8* t = &texels[(y * 16 + x) * 4];
                t[0] = static_cast<u8>(x * 16 + y + salt);
                t[1] = static_cast<u8>(y * 15 + salt);
                t[2] = static_cast<u8>((x ^ y) * 13 + salt);
                t[3] = 255;
            }
        return new nDraw::Texture(16, 16, 1, 1, 7, 0, 0, nullptr, texels.data());
    };
    nDraw::Texture* first = pattern(0);
    nDraw::Texture* second = pattern(90);
    auto* query = new nDraw::Query(0);
    constexpr s32 kOverRows = kViewTop + 10;
    // The rows of the panel's texture: of the view's 40 screen rows for
    // its 32, the 30 left show rows 8 on (and the filter's neighbours).
    over->setSize(static_cast<s32>(kScreenW), kOverRows);
    VxRect read;
    ASSERT_TRUE(under->getReadRect(kPanelW, kPanelH, &read));
    EXPECT_EQ(read.top, 6);
    EXPECT_EQ(read.bottom, kPanelH);
    EXPECT_EQ(read.left, 0);
    EXPECT_EQ(read.right, kPanelW);
    const auto drawWith = [&](nDraw::Texture* picture, bool part) {
        panel->mpTexture = picture;
        cameras->getViewport(kPanelView).mReadRect = part ? read : VxRect{0, 0, 0, 0};
        const Image screen = frameWithOver(kOverRows);
        return std::make_pair(screen, readBack(targets[0]->getTexture()->getHandle()));
    };
    const auto row = [](const Image& image, u32 y) {
        const auto at = image.rgba.begin() + static_cast<std::ptrdiff_t>(y * image.width * 4);
        return std::vector<u8>(at, at + image.width * 4);
    };
    struct Case {
        const char* what;
        nDraw::Query* query;
        bool cut;
    };
    const Case cases[] = {{"read in part", nullptr, true}, {"a query among its draws", query, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        panel->mpQuery = c.query;
        const auto before = drawWith(first, false);
        const auto part = drawWith(second, true);
        const auto whole = drawWith(second, false);
        ASSERT_EQ(part.first.rgba.size(), whole.first.rgba.size());
        size_t differing = 0;
        for (size_t i = 0; i < part.first.rgba.size(); ++i) differing += part.first.rgba[i] != whole.first.rgba[i];
        EXPECT_EQ(differing, 0u) << "the screen as with the scene drawn whole";
        ASSERT_EQ(part.second.height, static_cast<u32>(kPanelH));
        for (u32 y = 0; y < static_cast<u32>(kPanelH); ++y) {
            SCOPED_TRACE(y);
            const bool inside = static_cast<s32>(y) >= read.top;
            if (inside || !c.cut) {
                EXPECT_EQ(row(part.second, y), row(whole.second, y)) << "drawn";
            } else {
                EXPECT_EQ(row(part.second, y), row(before.second, y)) << "left as it was";
                EXPECT_NE(row(part.second, y), row(whole.second, y));
            }
        }
    }
    panel->mpQuery = nullptr;
    query->release();
    first->release();
    second->release();
}

}  // namespace view_sub_scene_gl
}  // namespace glrender
