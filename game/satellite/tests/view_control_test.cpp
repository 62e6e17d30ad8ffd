// The sub-screen views: the views and viewports prepare makes, the view
// modes with the dice view's slide, and the exchange of minigame views,
// stepped frame by frame.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/core/rArchive.h"
#include "engine/core/sResource.h"
#include "engine/render/texture/rTexture.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/sUnit.h"
#include "engine/scene/uOrthoCamera.h"
#include "game/common/uQelViewSubScene.h"
#include "game/satellite/screens/cQelViewControl.h"

namespace {

// The fixture loads the view archive, prepares a cQelViewControl and steps it one update at a
// time. The engine managers are plain members that are never handed to the control, so they must
// exist before prepare runs. Tests send a request for one seat, advance a counted number of
// frames, then read the views, and also the viewports of mCamera that the same control switches.
class ViewControl : public ::testing::Test {
protected:
    void SetUp() override {
        mResources.setRootDirectory(std::filesystem::path(QEL_SOUND_NATIVE).parent_path().c_str());
        mArchive = mResources.getResource(&rArchive::DTI, "arch\\st\\view_ctrl", sResource::REQ_LOAD_NOW);
        ASSERT_NE(mArchive, nullptr);
        mViews = std::make_unique<cQelViewControl>();
        mViews->prepare();
    }
    // The order matters: the first call is the control's own reset, while the second destroys the
    // object through the unique_ptr. Units are deleted next, and the archive requested in SetUp is
    // given back last.
    void TearDown() override {
        mViews->reset();
        mViews.reset();
        mUnits.deleteAllUnits();
        mResources.releaseResource(mArchive);
    }
    // Mode requests show their effect after an update, not at the call, so even an immediate
    // change is tested with frames(1).
    void frames(u32 n) {
        for (u32 i = 0; i < n; ++i) mViews->update();
    }
    u32 diceHeight(u32 seat) const { return mViews->getDiceView(seat)->getHeight(); }
    VxRect rect(u32 seat, u32 view) const { return mViews->getMiniView(seat, view)->getRect(); }
    // VxRect holds edges, while the expectations are written as position and size, so 256, 208,
    // 768, 512 means right 1024 and bottom 720.
    static void expectRect(const VxRect& r, s32 x, s32 y, s32 w, s32 h) {
        EXPECT_EQ(r.left, x);
        EXPECT_EQ(r.top, y);
        EXPECT_EQ(r.right - r.left, w);
        EXPECT_EQ(r.bottom - r.top, h);
    }

    sUnit mUnits{24, 32};
    sCamera mCamera;
    sResource mResources;
    cResource* mArchive = nullptr;
    std::unique_ptr<cQelViewControl> mViews;
};

TEST_F(ViewControl, PrepareMakesHiddenViewsAndTheViewportTable) {
    struct Case {
        u32 viewport;
        u8 priority, display;
        s32 texture;  // -1: the display itself
        s32 w, h;
    };
    // Viewports 0 to 5 belong to seat 0 on display 1, and 6 to 11 to seat 1 on display 0, so a
    // seat 1 viewport is its seat 0 counterpart plus 6. Only a sample of the twelve is listed.
    const Case cases[] = {{0, 9, 1, 1, 1280, 552},   {1, 10, 1, 9, 1280, 512}, {4, 11, 1, 5, 768, 512},
                          {5, 13, 1, -1, 1280, 720}, {6, 2, 0, 2, 1280, 552},  {10, 4, 0, 8, 768, 512},
                          {11, 6, 0, -1, 1280, 720}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.viewport);
        const sCamera::Viewport& vp = mCamera.getViewport(c.viewport);
        EXPECT_EQ(vp.mPriority, c.priority);
        EXPECT_EQ(vp.mDisplay, c.display);
        EXPECT_EQ(vp.mRegion.right, c.w);
        EXPECT_EQ(vp.mRegion.bottom, c.h);
        // Viewports that render into a texture start switched off, as no view shows them yet. The
        // two that draw to a display start on.
        EXPECT_EQ(vp.mVisible, c.texture < 0);
        if (c.texture >= 0) {
            EXPECT_EQ(vp.mMode, 1);
            EXPECT_EQ(vp.getSceneTexture(), mViews->getTexture(static_cast<u32>(c.texture)));
        } else {
            ASSERT_NE(mCamera.getViewportCamera(c.viewport), nullptr);
            EXPECT_TRUE(mCamera.getViewportCamera(c.viewport)->isKindOf(&uOrthoCamera::DTI));
        }
    }
    EXPECT_EQ(mCamera.mBGColor, 0xFF000000u);
    for (u32 seat = 0; seat < 2; ++seat) {
        uQelViewDiceScene* dice = mViews->getDiceView(seat);
        ASSERT_NE(dice, nullptr);
        EXPECT_FALSE(dice->getDraw());
        // The draw view is a bit mask with the bit of the seat's display viewport: 1 << 5 is 0x20
        // and 1 << 11 is 0x800.
        EXPECT_EQ(dice->getDrawView(), seat ? 0x800u : 0x20u);
        EXPECT_EQ(dice->getMoveLine(), 1u);
        EXPECT_EQ(dice->getUnitGroup(), seat ? 0x90000u : 0x50000u);
        EXPECT_EQ(dice->getGameTexture(), mViews->getTexture(1 + seat));
        EXPECT_EQ(dice->getAlphaTexture(), mViews->getTexture(0));
        EXPECT_EQ(diceHeight(seat), 184u);
        expectRect(rect(seat, 0), 256, 208, 768, 512);
        expectRect(rect(seat, 1), 1032, 384, 240, 160);
        expectRect(rect(seat, 2), 1032, 552, 240, 160);
        expectRect(mViews->getLuckyView(seat)->getRect(), 0, 208, 1280, 512);
    }
}

TEST_F(ViewControl, TheDiceViewSlidesLargeInSixteenFramesAndBackAgain) {
    mViews->requestMode1(0);
    frames(1);
    ASSERT_TRUE(mViews->isMode1(0));
    EXPECT_TRUE(mViews->getDiceView(0)->getDraw());
    EXPECT_TRUE(mViews->getMiniView(0, 2)->getDraw());
    EXPECT_FALSE(mViews->getLuckyView(0)->getDraw());
    EXPECT_TRUE(mCamera.getViewport(3).mVisible);
    EXPECT_FALSE(mCamera.getViewport(1).mVisible);

    mViews->requestMode3(0);
    for (u32 f = 1; f <= 16; ++f) {
        frames(1);
        // The strip grows 23 rows a frame from 184, which is 8 * 23: 207 at f = 1 and 552 at f =
        // 16. The mode is still not reported in frame 16, although the full height is reached.
        EXPECT_EQ(diceHeight(0), (f + 8) * 23) << f;
        EXPECT_FALSE(mViews->isMode3(0)) << f;
        EXPECT_TRUE(mViews->getMiniView(0, 0)->isBlack());
    }
    // One more frame after the slide completes the mode change, so the whole passage takes 17
    // updates.
    frames(1);
    EXPECT_TRUE(mViews->isMode3(0));
    EXPECT_EQ(mViews->getDiceView(0)->getRect().bottom, 552);
    EXPECT_EQ(mViews->getMode(1), 0);  // the other seat is untouched

    mViews->requestMode1(0);
    for (u32 f = 1; f <= 16; ++f) {
        frames(1);
        // The way back mirrors the growth: 529 at f = 1, down to 184 at f = 16, again with a 17th
        // frame before the mode is reported.
        EXPECT_EQ(diceHeight(0), (24 - f) * 23) << f;
        EXPECT_FALSE(mViews->isMode1(0)) << f;
    }
    frames(1);
    EXPECT_TRUE(mViews->isMode1(0));
    EXPECT_FALSE(mViews->getMiniView(0, 0)->isBlack());
}

// The dice strip is drawn over the seat's other views, opaque: enlarged, it
// hides the upper small minigame view whole and the large one's top rows.
TEST_F(ViewControl, TheEnlargedDiceStripCoversTheMinigameViews) {
    ASSERT_NE(mViews->getDiceView(0)->getGameTexture(), nullptr);
    // The texture resource can exist without a device texture behind it. The test is then skipped,
    // not failed.
    if (!mViews->getDiceView(0)->getGameTexture()->getTexture()) GTEST_SKIP() << "no device textures";
    mViews->requestMode1(0);
    frames(1);
    EXPECT_TRUE(mViews->getDiceView(0)->isOpaque());
    uQelViewSubScene::Quad q;
    for (u32 v = 0; v < 3; ++v) {
        SCOPED_TRACE(v);
        EXPECT_EQ(mViews->getMiniView(0, v)->getCover(), mViews->getDiceView(0)->getRect());
        // drawView fills the quad with the part of the view left to draw, and returns false when
        // nothing is left. The small strip ends above row 208, where the minigame views begin.
        ASSERT_TRUE(mViews->getMiniView(0, v)->drawView(nullptr, nullptr, &q)) << "the small strip hides nothing";
        EXPECT_EQ(q.mRect, mViews->getMiniView(0, v)->getRect());
    }
    mViews->requestMode3(0);
    frames(18);
    ASSERT_TRUE(mViews->isMode3(0));
    EXPECT_FALSE(mViews->getMiniView(0, 1)->drawView(nullptr, nullptr, &q)) << "the upper view, hidden whole";
    ASSERT_TRUE(mViews->getMiniView(0, 0)->drawView(nullptr, nullptr, &q));
    // The large view spans rows 208 to 720. The strip covers it down to row 552, which leaves 720
    // - 552 = 168 rows.
    expectRect(q.mRect, 256, 552, 768, 168);
    ASSERT_TRUE(mViews->getMiniView(0, 2)->drawView(nullptr, nullptr, &q));
    // The lower small view begins exactly at row 552, where the strip ends, so it keeps its full
    // size.
    expectRect(q.mRect, 1032, 552, 240, 160);
    EXPECT_EQ(mViews->getMiniView(1, 1)->getCover(), VxRect{}) << "the other seat's views are not drawn";
}

// The scene of a view the enlarged dice strip hides whole is not drawn (its
// viewport is off) while the view stays on, and is drawn again from the
// first frame the shrinking strip leaves some of it; a swap that moves
// another view under the strip hides that one's scene instead.
TEST_F(ViewControl, AViewHiddenWholeLeavesItsSceneUndrawnUntilItShowsAgain) {
    if (!mViews->getDiceView(0)->getGameTexture()->getTexture()) GTEST_SKIP() << "no device textures";
    const auto scenes = [this] {
        u32 on = 0;
        // The first viewport listed ends up in the highest bit, so 0b1110 means minigames A, B and
        // C are on and the lucky view is off.
        for (u32 vp : {2u, 3u, 4u, 1u}) on = on << 1 | (mCamera.getViewport(vp).mVisible ? 1u : 0u);
        return on;  // minigames A, B, C, then the lucky view
    };
    mViews->requestMode1(0);
    frames(1);
    EXPECT_EQ(scenes(), 0b1110u);
    mViews->requestMode3(0);
    frames(15);
    // After 15 frames the strip is 23 * 23 = 529 rows high, while the upper view reaches row 544,
    // so 15 rows still show. The next frame brings 552 and hides it.
    EXPECT_EQ(scenes(), 0b1110u) << "the strip still sliding leaves the upper view's bottom rows";
    frames(1);
    ASSERT_EQ(diceHeight(0), 552u);
    EXPECT_EQ(scenes(), 0b1010u) << "the upper view hidden whole";
    EXPECT_TRUE(mViews->getMiniView(0, 1)->getDraw());
    EXPECT_TRUE(mCamera.getViewport(9).mVisible == false) << "the other seat's scenes stay as they were";
    frames(5);
    EXPECT_EQ(scenes(), 0b1010u);
    mViews->requestMode1(0);
    frames(1);
    ASSERT_LT(diceHeight(0), 552u);
    EXPECT_EQ(scenes(), 0b1110u) << "back in the first frame of the shrink";
    frames(20);
    ASSERT_TRUE(mViews->isMode1(0));
    mViews->startSwapUpper(0);
    // A swap needs 17 frames, so 40 leaves a margin. The assertions below make sure it has ended
    // before the mode changes.
    frames(40);
    ASSERT_FALSE(mViews->isSwapping(0));
    ASSERT_EQ(mViews->getMiniViewRole(0, 0), 1);
    mViews->requestMode3(0);
    frames(18);
    EXPECT_EQ(scenes(), 0b0110u) << "minigame A, now the upper view, hidden whole";
    mViews->requestMode0(0);
    frames(1);
    EXPECT_EQ(scenes(), 0u);
}

// Each seat's scenes are drawn only where their views read them: the small
// dice strip reads the band of its 552 rows it shows, the enlarged strip
// all of them, and the large minigame view under the enlarged strip the
// rows below it; a view shown whole reads its whole scene.
TEST_F(ViewControl, EachScenesReadRectangleIsWhatItsViewShows) {
    if (!mViews->getDiceView(0)->getGameTexture()->getTexture()) GTEST_SKIP() << "no device textures";
    const auto read = [this](u32 viewport) { return mCamera.getViewport(viewport).mReadRect; };
    mViews->requestMode1(0);
    frames(1);
    // The band from row 286 to 470, with the filter's neighbours.
    EXPECT_EQ(read(0), (VxRect{0, 284, 1280, 472}));
    EXPECT_EQ(read(2), (VxRect{0, 0, 768, 512})) << "the large minigame view";
    EXPECT_EQ(read(3), (VxRect{0, 0, 768, 512})) << "a small one, shown smaller";
    EXPECT_EQ(read(6), VxRect{}) << "the other seat's views are not drawn";
    mViews->requestMode3(0);
    frames(18);
    ASSERT_EQ(diceHeight(0), 552u);
    EXPECT_EQ(read(0), (VxRect{0, 0, 1280, 552}));
    // The visible 168 rows begin at scene row 512 - 168 = 344, and two neighbouring rows above
    // make it 342. The bottom stays at 512, the scene's edge.
    EXPECT_EQ(read(2), (VxRect{0, 342, 768, 512})) << "its 168 rows below the strip";
    EXPECT_EQ(read(4), (VxRect{0, 0, 768, 512}));
    mViews->requestMode0(0);
    frames(1);
    EXPECT_EQ(read(0), VxRect{});
    EXPECT_EQ(read(2), VxRect{});
}

TEST_F(ViewControl, ModeThreeFromAnyOtherModeIsAtOnce) {
    // Each pass ends in mode 0, so the next starts from a known mode. The slide belongs to the
    // change from mode 1; here mode 3 is reached in one frame and the strip stays at 184 rows.
    for (s32 from : {0, 2}) {
        SCOPED_TRACE(from);
        if (from == 2) mViews->requestMode2(1);
        frames(1);
        mViews->requestMode3(1);
        frames(1);
        EXPECT_TRUE(mViews->isMode3(1));
        EXPECT_EQ(diceHeight(1), 184u);
        mViews->requestMode0(1);
        frames(1);
        EXPECT_TRUE(mViews->isMode0(1));
        EXPECT_FALSE(mViews->getDiceView(1)->getDraw());
    }
}

TEST_F(ViewControl, ASwapWithTheUpperViewTakesSeventeenFramesAndASecondUndoesIt) {
    mViews->requestMode1(0);
    frames(1);
    mViews->startSwapUpper(0);
    EXPECT_TRUE(mViews->isSwapping(0));
    EXPECT_EQ(mViews->getMiniView(0, 1)->getDepth(), 32510);
    frames(1);
    // The pulse draws the view in by one pixel on each side: 1032 becomes 1033 and the width 240
    // becomes 238.
    expectRect(rect(0, 1), 1033, 385, 238, 158);  // the first pulse
    mViews->startSwapUpper(0);  // ignored while it runs
    mViews->startSwapLower(1);  // the other seat's own
    frames(7);  // to step 10
    // At step 10 both views have gone one sixteenth of the way. The horizontal distance is 776, so
    // 48.5 pixels: 256 + 48.5 gives 304 and 1032 - 48.5 gives 983, both with the fraction dropped.
    // The width changes by 528 / 16 = 33.
    expectRect(rect(0, 0), 304, 219, 735, 490);
    expectRect(rect(0, 1), 983, 373, 273, 182);
    frames(8);  // steps 12 to 24, then 25
    expectRect(rect(0, 1), 256, 208, 768, 512);
    expectRect(rect(0, 0), 1032, 384, 240, 160);
    // The rectangles have arrived after 16 frames, but the swap counts as running until the 17th.
    EXPECT_TRUE(mViews->isSwapping(0));
    frames(1);
    EXPECT_FALSE(mViews->isSwapping(0));
    EXPECT_EQ(mViews->getMiniViewRole(0, 1), 0);
    EXPECT_EQ(mViews->getMiniViewRole(0, 0), 1);
    EXPECT_EQ(mViews->findMiniViewOfRole(0, 0), 1u);
    EXPECT_TRUE(mViews->isSwapping(1));  // started a frame later, also 17 frames
    frames(1);
    EXPECT_FALSE(mViews->isSwapping(1));
    EXPECT_EQ(mViews->getMiniViewRole(1, 2), 0);

    // The swap acts on roles, not on view numbers: view 1 is now the large one and view 0 the
    // upper one, so the same call puts both back.
    mViews->startSwapUpper(0);
    frames(17);
    EXPECT_EQ(mViews->getMiniViewRole(0, 0), 0);
    EXPECT_EQ(mViews->getMiniViewRole(0, 1), 1);
    expectRect(rect(0, 0), 256, 208, 768, 512);
}

TEST(ViewDiceScene, TheHeightIsLimitedAndShowsTheBandAboveTheBottom) {
    struct Case {
        u32 height, shown;
        f32 top, bottom;
    };
    // Heights are held between 184 and the master height of 552. The band ends 82 rows above the
    // bottom while there is room; from 470 upward its top stays at 0 and its bottom moves down
    // instead.
    const Case cases[] = {
        {100, 184, (552.0f - 184 - 82) / 552, (552.0f - 82) / 552},
        {207, 207, (552.0f - 207 - 82) / 552, (552.0f - 82) / 552},
        {470, 470, 0.0f, 470.0f / 552},  // 470 + 82 is the whole picture
        {600, 552, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        uQelViewDiceScene dice;
        dice.setMasterHeight(552);
        dice.setHeight(c.height);
        EXPECT_EQ(dice.getHeight(), c.shown);
        EXPECT_FLOAT_EQ(dice.getUv(0).v, c.top);
        EXPECT_FLOAT_EQ(dice.getUv(3).v, c.bottom);
        EXPECT_FLOAT_EQ(dice.getUv(3).u, 1.0f);
    }
    uQelViewDiceScene dice;
    dice.setMasterHeight(552);
    dice.setHeight(184);
    dice.down();
    // One step is 10 rows. The second up would give 174, but the lower limit holds it at 184.
    EXPECT_EQ(dice.getHeight(), 194u);
    EXPECT_EQ(dice.getRect().right, 1200);
    dice.up();
    dice.up();
    EXPECT_EQ(dice.getHeight(), 184u);
}

TEST(ViewSubScene, TheQuadCarriesColourTechniqueAndDepth) {
    uQelViewSubScene view;
    uQelViewSubScene::Quad q;
    ASSERT_TRUE(view.drawView(nullptr, nullptr, &q));
    EXPECT_EQ(q.mColour, 0xFFFFFFFFu);
    EXPECT_EQ(q.mTechnique, 1u);
    EXPECT_EQ(q.mDepth, 32766u);
    view.setBlack(true);
    view.setDepth(0x7FFF);
    ASSERT_TRUE(view.drawView(nullptr, nullptr, &q));
    // Black here is a dark grey with full alpha, so a blackened view still covers what is behind
    // it.
    EXPECT_EQ(q.mColour, 0xFF202020u);
    // The quad's depth runs against the view's: the largest view depth, 0x7FFF, gives 0. A
    // negative depth means the view is not drawn at all.
    EXPECT_EQ(q.mDepth, 0u);
    view.setDepth(-1);
    EXPECT_FALSE(view.drawView(nullptr, nullptr, &q));
    view.setPosition(10, 20);
    view.setSize(30, 40);
    EXPECT_EQ(view.getRect().right, 40);
    EXPECT_EQ(view.getRect().bottom, 60);
}

TEST(ViewControlResources, AMissingViewTextureEndsTheProgram) {
    // EXPECT_DEATH runs the block in a child process and matches the pattern against its error
    // output. The block loads no archive, so prepare cannot find its textures.
    EXPECT_DEATH(
        {
            sResource resources;
            cQelViewControl views;
            views.prepare();
        },
        "view.white_AM");
}

}  // namespace
