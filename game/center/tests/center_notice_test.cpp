// The center's banner notices: how long each stays, what it counts, its two
// copies turned to both sides, and one without its layout.

#include <gtest/gtest.h>

#include <vector>

#include "engine/gui/cGUIObject.h"
#include "engine/scene/UnitLink.h"
#include "engine/scene/sUnit.h"
#include "game/center/screens/uQelCenterNotice.h"
#include "game/center/sound/cQelSoundCenter.h"
#include "game/center/tests/CenterUnitFrames.h"
#include "game/common/uExtGUICounter.h"
#include "testing/WidgetLayout.h"

using namespace widget_test;

namespace {

// Overrides playSe so that each sound number a notice asks for is kept in order, which lets a test
// compare the whole sequence and notice a repeated or extra sound.
class SeLog : public cQelSoundCenter {
public:
    void playSe(s32 n) override { mSe.push_back(n); }
    std::vector<s32> mSe;
};

struct NoticeFixture : center_units_test::UnitFrames {
    sGUI gui{sGUI::Values{64, 4096, 4096, 1}};
    Resources resources;
    SeLog sound;

    // Each description starts as a copy of anim and replaces one list, so mlt keeps anim's items
    // and count keeps its part. Null_rot is in all of them because turn() looks it up by that
    // name.
    void SetUp() override {
        LayoutDesc anim;
        anim.mParts = {"insanm"};
        anim.mItems = {"Null_rot", "setmlt"};
        LayoutDesc mlt = anim;
        mlt.mParts = {"insmlt"};
        LayoutDesc count = anim;
        count.mItems = {"Null_rot", "setnum_blue", "setnum_red"};
        resources.put("ct\\jp\\pre\\ntc\\gui\\title", anim);
        resources.put("ct\\cmn\\ntc\\gui\\startend_start", mlt);
        resources.put("ct\\cmn\\ntc\\gui\\startend_end", anim);
        resources.put("ct\\cmn\\ntc\\gui\\result_achieve", anim);
        resources.put("ct\\cmn\\ntc\\gui\\startend_cnt", count);
        resources.put("ct\\jp\\ntc\\gui\\jpc_ntc_ball", anim);
    }
    template <class T>
    T* add(T* notice) {
        EXPECT_TRUE(units.addUnit(12, notice, 0x400000));
        return notice;
    }
    // Gives the turn in degrees (57.29578 is 180 / pi). A missing copy or object gives -1, which
    // fails the comparison with 90 or 270 instead of crashing the test.
    static f32 turn(uExtGUIInstantDisp* d) {
        cGUIObject* o = d ? d->findObjectByName("Null_rot") : nullptr;
        return o ? static_cast<cGUIObj2D*>(o)->mRotation[2] * 57.29578f : -1.0f;
    }
};

TEST_F(NoticeFixture, BannersCountOnlyFramesWithBothCopiesShownThenCloseAndGo) {
    struct Case {
        uQelCenterNotice* notice;
        int shown;  // frames counted before the close
        bool bothCounted;
    };
    const Case cases[] = {{new uQelCenterNoticeTitle(), 120, true},
                          {new uQelCenterNoticeStart(), 60, true},
                          {new uQelCenterNoticeEnd(), 60, true},
                          {new uQelCenterNoticeAddBall(), 180, false}};
    for (const Case& c : cases) {
        // The link reads null once the unit is gone, while c.notice would still hold the old
        // address.
        UnitLink link(add(c.notice));
        frame();
        uExtGUIInstantDisp* a = c.notice->getCopy(0);
        uExtGUIInstantDisp* b = c.notice->getCopy(1);
        ASSERT_TRUE(a && b) << c.notice->getName();
        EXPECT_NEAR(turn(a), 90.0f, 1e-3f);
        EXPECT_NEAR(turn(b), 270.0f, 1e-3f);
        EXPECT_EQ(a->getUnitGroup(), 0x400000u);
        int opening = 0;
        // The limit of 20 frames makes a notice that never opens fail at the assertion below
        // instead of hanging the test.
        while (!a->isOpen() && opening < 20) {
            frame();
            ++opening;
        }
        ASSERT_TRUE(a->isOpen());
        int shown = 1;  // the frame that saw both open counted already
        // The limit of 400 lies well above the longest case, 180, so a notice that never closes
        // ends the loop and fails the count.
        while (link.get() && (a->isOpen() || b->isOpen()) && shown < 400) {
            frame();
            if (a->isOpen()) ++shown;
        }
        EXPECT_NEAR(shown, c.shown, 2) << c.notice->getName();
        // Closing takes some frames of its own, so the notice gets up to 30 more before it has to
        // be gone.
        for (int f = 0; f < 30 && link.get(); ++f) frame();
        EXPECT_EQ(link.get(), nullptr) << "gone once closed";
    }
    EXPECT_EQ(sound.mSe, std::vector<s32>({12}));  // START's sound
}

TEST_F(NoticeFixture, APerfectBannerRaisesItsFlagAndStaysUp) {
    auto* n = add(new uQelCenterNoticePerfect());
    UnitLink link(n);
    for (int f = 0; f < 100; ++f) frame();
    EXPECT_EQ(n->mDone, 0);
    // The flag has to rise somewhere between frames 101 and 160. The 300 frames after that show
    // that this banner, unlike the four above, does not close by itself.
    for (int f = 0; f < 60; ++f) frame();
    EXPECT_EQ(n->mDone, 1);
    for (int f = 0; f < 300; ++f) frame();
    EXPECT_NE(link.get(), nullptr);
    EXPECT_TRUE(n->getCopy(0)->isOpen());
    ASSERT_NE(n->mpRot[1], nullptr);
}

TEST_F(NoticeFixture, ACountShowsItsNumberUntilItsFirstFrameThenItsSecondsAndHidesAtZero) {
    auto* n = add(new uQelCenterNoticeCount());
    n->setColour(0);
    // Three seconds are 180 frames. The first frame leaves 179, and 179 / 60 in whole numbers is
    // 2, so 3 is never seen after a frame.
    n->setNumber(3);
    UnitLink link(n);
    frame();
    auto* c = static_cast<uExtGUICounterPlus*>(n->getCopy(0));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getValue(), 2u);  // its first frame counted 179 frames left
    std::vector<u32> seen = {c->getValue()};
    // 200 frames outlast the 180 of the count. Storing a value only when it changes reduces them
    // to the steps 2, 1, 0.
    for (int f = 0; f < 200; ++f) {
        frame();
        if (c->getValue() != seen.back()) seen.push_back(c->getValue());
    }
    EXPECT_EQ(seen, std::vector<u32>({2, 1, 0}));
    EXPECT_EQ(c->getFlags() & cUnit::FLAG_DISPLAY, 0u);
    EXPECT_NE(link.get(), nullptr);

    auto* m = add(new uQelCenterNoticeCount());
    // With mManual set the number does not run down: 400 frames are more than the 300 that five
    // seconds would take, and it still reads 5. A later setNumber shows at once, with no frame in
    // between.
    m->mManual = 1;
    m->setNumber(5);
    frame();
    auto* mc = static_cast<uExtGUICounterPlus*>(m->getCopy(1));
    ASSERT_NE(mc, nullptr);
    for (int f = 0; f < 400; ++f) frame();
    EXPECT_EQ(mc->getValue(), 5u);
    m->setNumber(4);
    EXPECT_EQ(mc->getValue(), 4u);
    EXPECT_NE(mc->getFlags() & cUnit::FLAG_DISPLAY, 0u);
}

TEST_F(NoticeFixture, ANoticeWithoutItsLayoutShowsNothingAndGoes) {
    // The notice has to remove itself within two frames, and the link lets the test ask about it
    // after that.
    UnitLink link(add(new uQelCenterNoticeBallShot()));
    frame();
    frame();
    EXPECT_EQ(link.get(), nullptr);
}

}  // namespace
