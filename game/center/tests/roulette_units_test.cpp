// The roulette's units on the center screen: the ball-in icon's kind cycle
// and its window for the kind the ball fell in, the boss's attack-point
// counts over the pockets, the recovery notice, the boss-generation notice
// and its dismissal, and the roulette creating and waiting on them.

#include <gtest/gtest.h>

#include <vector>

#include "engine/gui/cGUIObject.h"
#include "engine/scene/UnitLink.h"
#include "engine/scene/sUnit.h"
#include "game/center/roulette/cQelRoulette.h"
#include "game/center/roulette/uQelRouletteBallIn.h"
#include "game/center/roulette/uQelRouletteDraskGeneration.h"
#include "game/center/roulette/uQelRoulettePocket.h"
#include "game/center/roulette/uQelRoulettePocketBossAttackPoint.h"
#include "game/center/roulette/uQelRoulettePocketRecovery.h"
#include "game/center/screens/QelCenterUnits.h"
#include "game/center/sound/cQelSoundCenter.h"
#include "game/center/tests/CenterGameHarness.h"
#include "game/center/tests/CenterUnitFrames.h"
#include "game/common/uExtGUIInstantDisp.h"
#include "testing/WidgetLayout.h"

namespace roulette_units_test {

using namespace widget_test;

// Effect numbers are kept in call order, so a test compares the whole list and catches a missing,
// extra or swapped sound at once.
class SeLog : public cQelSoundCenter {
public:
    void playSe(s32 n) override { mSe.push_back(n); }
    // Voices count as finished, so nothing that waits for one holds up a test.
    bool isVoiceDone(s32) const override { return true; }
    std::vector<s32> mSe;
};

struct RouletteUnits : center_units_test::UnitFrames {
    sGUI gui{sGUI::Values{64, 4096, 4096, 1}};
    Resources resources;
    SeLog sound;

    // Tests call this before the units look for their layouts; leaving it out is how a late
    // archive is played. The two descriptions differ in the part name alone.
    void putAll() {
        LayoutDesc mlt;
        mlt.mParts = {"insmlt"};
        mlt.mItems = {"Null_rot", "setmlt", "setmlt0", "setmlt17", "setmlt_a", "setmlt_b"};
        mlt.mSequences.push_back(10026);
        mlt.mSequences.push_back(10027);
        // Copied after both sequences were pushed, so the second description carries them too.
        LayoutDesc anim = mlt;
        anim.mParts = {"insanm"};
        resources.put(uQelRouletteBallIn::kIconLayout, mlt);
        resources.put(uQelRouletteBallIn::kGlowLayout, mlt);
        resources.put(uQelRouletteBallIn::kBossGlowLayout, anim);
        resources.put(uQelRoulettePocketBossAttackPoint::kLayout, mlt);
        resources.put(uQelRoulettePocketRecovery::kLayout, anim);
        resources.put(uQelRouletteDraskGeneration::kLayout, anim);
        resources.put(uQelRouletteDraskGeneration::kDimLayout, anim);
    }
    template <class T>
    T* add(T* unit, u32 line = 13) {
        EXPECT_TRUE(units.addUnit(line, unit, 0x40000));
        return unit;
    }
    // Reads the item from the display's first part. A missing display or item gives -2, which
    // matches no expected sequence, so the check fails instead of following a null pointer.
    static s32 item(uExtGUIInstantDisp* d, const char* name) {
        auto* it = d ? uExtGUI::findItem(d->getPart(0), name) : nullptr;
        return it ? static_cast<s32>(it->getChildSequenceId()) : -2;
    }
    // Converts the third rotation component from radians to degrees. -999 marks a missing display
    // or object and lies far from the angles compared here.
    static f32 turn(uExtGUI* d) {
        cGUIObject* o = d ? d->findObjectByName("Null_rot") : nullptr;
        return o ? static_cast<cGUIObj2D*>(o)->mRotation[2] * 57.29578f : -999.0f;
    }
    // Tests the condition before running a frame, so one that already holds costs 0 frames. Giving
    // up returns the limit itself, which is why callers that must not time out expect a result
    // below 400.
    template <class F>
    int until(F done, int limit = 400) {
        int n = 0;
        while (!done() && n < limit) {
            frame();
            ++n;
        }
        return n;
    }
};

TEST(RouletteBallInCycle, KindsStepInTheirOrderByMode) {
    struct Case {
        s32 mode;
        std::vector<s32> kinds;  // from kind 0, one step each
    };
    // Kind 2 leads back to 0 in the first round and on to the special kinds in the second: 4 in
    // mode 1, 5 in mode 2, 4 then 6 in mode 3, 4 then 5 in mode 4. Kind and mode alone cannot tell
    // the rounds apart; the toggle does.
    const Case cases[] = {{1, {3, 1, 2, 0, 3, 1, 2, 4, 0}},
                          {2, {3, 1, 2, 0, 3, 1, 2, 5, 0}},
                          {3, {3, 1, 2, 0, 3, 1, 2, 4, 6, 0}},
                          {4, {3, 1, 2, 0, 3, 1, 2, 4, 5, 0}}};
    for (const Case& c : cases) {
        // Both start afresh for each mode, since a toggle left over from the previous list would
        // begin in the wrong round.
        bool toggle = false;
        s32 kind = 0;
        for (s32 want : c.kinds) {
            kind = uQelRouletteBallIn::nextCycleKind(kind, c.mode, toggle);
            EXPECT_EQ(kind, want) << "mode " << c.mode;
        }
    }
    bool toggle = false;
    EXPECT_EQ(uQelRouletteBallIn::nextCycleKind(4, 2, toggle), 4);  // mode 2 stays at the boss
    // Kinds 0 to 3 map to 10020 plus the kind, but 4 to 7 do not follow that sum: 4 gives 10026
    // and 5 gives 10024. Kind 8 gives the same sequence as kind 0.
    const s32 seq[] = {10020, 10021, 10022, 10023, 10026, 10024, 10025, 10027, 10020};
    for (s32 k = 0; k < 9; ++k) EXPECT_EQ(uQelRouletteBallIn::sequenceOf(k), seq[k]) << k;
}

TEST_F(RouletteUnits, BallInWindowShowsTheKindTurnedToThePocketAndGoesOnceClosed) {
    putAll();
    struct Case {
        s32 kind;
        s32 items;  // sequence of the window's items; 1 where they keep the layout's own
        std::vector<s32> se;
    };
    // Kind 4 differs from the others twice: the window's items keep the layout's own sequence, and
    // the sounds are 18 and 19. The icon still changes to that kind's sequence.
    const Case cases[] = {{2, 10022, {14, 15}}, {7, 10026, {14, 15}}, {4, 1, {18, 19}}};
    for (const Case& c : cases) {
        sound.mSe.clear();
        auto* ballIn = add(new uQelRouletteBallIn());
        UnitLink link(ballIn);
        ballIn->loadLayouts();
        ballIn->startCycle(1);
        frame();
        ASSERT_NE(ballIn->getIcon(), nullptr);
        ballIn->mWheelAngle = 0.5f;
        ballIn->show(c.kind, 0.25f);
        frame();
        uExtGUIInstantDisp* w = ballIn->getWindow();
        ASSERT_NE(w, nullptr) << c.kind;
        EXPECT_EQ(w->getPriority(), 5900u);
        EXPECT_EQ(sound.mSe, c.se);
        // The wheel's 0.5 and the 0.25 passed to show add up to 0.75 radians, about 42.97 degrees,
        // so the window stands at about 137.03.
        EXPECT_NEAR(ballIn->mNoticeAngle, 180.0f - 0.75f * 57.295776f, 1e-3f);
        EXPECT_NEAR(turn(w), ballIn->mNoticeAngle, 1e-3f);
        EXPECT_EQ(item(w, "setmlt17"), c.items) << c.kind;
        EXPECT_EQ(item(ballIn->getIcon(), "setmlt"), uQelRouletteBallIn::sequenceOf(c.kind));
        // Showing a kind ends the cycle that was started in mode 1.
        EXPECT_EQ(ballIn->mCycleMode, 0);
        // The window is closed only after the wait for its opening, so the closing starts from the
        // open state.
        until([&] { return w->isOpen(); });
        ballIn->closeWindow();
        EXPECT_LT(until([&] { return ballIn->isWindowGone(); }), 400);
        ballIn->reset();
        EXPECT_EQ(ballIn->mKind, -1);
        ballIn->kill();
        frame();
    }
}

TEST_F(RouletteUnits, AttackPointCountRaisesOnlyWhenItGrowsAndKeepsDigitsAbove16) {
    putAll();
    auto* n = add(new uQelRoulettePocketBossAttackPoint(3));
    UnitLink link(n);
    n->setPriority(1004);
    frame();
    EXPECT_EQ(item(n, "setmlt_a"), 10023);
    EXPECT_EQ(item(n, "setmlt_b"), 10020);
    until([&] { return n->isOpen(); });
    struct Step {
        u32 count;
        s32 a, b;
        bool raised;
    };
    // A count below ten shows in setmlt_a as 10020 plus the count, so 5 gives 10025. For 12,
    // setmlt_a goes to 10020 and setmlt_b to 12 + 10011 = 10023. 17 is past the limit and leaves
    // the items of 5 standing, yet it still raises because 17 is more than 5.
    const Step steps[] = {{12, 10020, 10023, true}, {5, 10025, 10020, false}, {17, 10025, 10020, true}};
    for (const Step& s : steps) {
        n->setCount(s.count);
        EXPECT_EQ(item(n, "setmlt_a"), s.a) << s.count;
        EXPECT_EQ(item(n, "setmlt_b"), s.b) << s.count;
        EXPECT_EQ(n->mRaise, s.raised) << s.count;
        // A raise lifts the priority by 50 above the 1004 set earlier, and the old value returns
        // once the raise is over.
        EXPECT_EQ(n->getPriority(), s.raised ? 1054u : 1004u) << s.count;
        until([&] { return !n->mRaise; });
        EXPECT_EQ(n->getPriority(), 1004u);
    }
    // The items still show 5, so a raise here would mean that the count had been compared with
    // what is shown and not with the last count set.
    n->setCount(17);  // unchanged: nothing
    EXPECT_FALSE(n->mRaise);
}

TEST_F(RouletteUnits, PocketNoticesFollowTheWheelAndTheRecoveryGoesOnceShown) {
    putAll();
    auto* pocket = add(new uQelRoulettePocket(), 12);
    pocket->mBaseAngle = 0.5f;
    // Kinds 0 and 1 pick their own entry, 7 and 2; kind 5 takes the sum of all four, 16; kind 6
    // gets no notice.
    const u32 counts[4] = {7, 2, 3, 4};
    struct Case {
        s32 kind;
        s32 digit;  // -1 no notice
    };
    for (const Case c : {Case{0, 10027}, Case{1, 10022}, Case{5, 10020}, Case{6, -1}}) {
        pocket->setKindNow(c.kind);
        pocket->showAttackPoint(3, counts);
        frame();
        auto* n = static_cast<uQelRoulettePocketBossAttackPoint*>(pocket->mAttackPoint.get());
        if (c.digit < 0) {
            EXPECT_EQ(n, nullptr);
            continue;
        }
        ASSERT_NE(n, nullptr) << c.kind;
        EXPECT_EQ(item(n, "setmlt_a"), c.kind == 5 ? 10020 : c.digit);
        if (c.kind == 5) {
            EXPECT_EQ(item(n, "setmlt_b"), 16 + 10011);  // 7+2+3+4
        }
        EXPECT_EQ(n->getPriority(), 1003u);
        // Changed while the notice is already up, so the next frame has to carry the new angle
        // over to it. The result is -(0.5 + 0.25) radians, about -42.97 degrees, without the half
        // turn the ball-in window adds.
        pocket->mWheelAngle = 0.25f;
        frame();
        EXPECT_NEAR(n->getAngle(), -0.75f * 57.295776f, 1e-3f);
        EXPECT_NEAR(turn(n), n->getAngle(), 1e-3f);
        // The old notice must be gone before the next kind is set; the null check for kind 6
        // depends on it.
        pocket->removeAttackPoint();
        frame();
    }
    pocket->showRecovery();
    frame();
    ASSERT_NE(pocket->mRecovery.get(), nullptr);
    // Nothing removes the recovery notice here: it has to leave by itself.
    EXPECT_LT(until([&] { return pocket->mRecovery.get() == nullptr; }), 400);
}

TEST_F(RouletteUnits, BossGenerationOpensAfterItsDimClosesAfter90FramesAndWaitsForItsDismissal) {
    for (bool withLayouts : {true, false}) {
        if (withLayouts) putAll();
        sound.mSe.clear();
        auto* g = add(new uQelRouletteDraskGeneration());
        UnitLink link(g);
        frame();
        EXPECT_EQ(sound.mSe, std::vector<s32>{16});
        if (withLayouts) {
            auto* a = qelCenterUnits::displayOf(g->mNotice[0]);
            auto* b = qelCenterUnits::displayOf(g->mNotice[1]);
            ASSERT_TRUE(a && b);
            // The two notices stand half a turn apart. Both already exist after the first frame,
            // but the first is still hidden.
            EXPECT_NEAR(turn(a), 90.0f, 1e-3f);
            EXPECT_NEAR(turn(b), 270.0f, 1e-3f);
            EXPECT_EQ(a->getPhase(), uExtGUIInstantDisp::PHASE_HIDDEN);
        }
        until([&] { return g->mStep == uQelRouletteDraskGeneration::Step::Shown; });
        until([&] { return g->mStep == uQelRouletteDraskGeneration::Step::Closing; });
        EXPECT_GE(g->mFrames, uQelRouletteDraskGeneration::kShownFrames);
        EXPECT_LT(until([&] { return g->isFirstNoticeGone(); }), 400);
        // Extra frames after the first notice has gone give the unit time to leave by itself,
        // which it must not do.
        frame(10);
        EXPECT_NE(link.get(), nullptr);  // stays until dismissed
        g->dismiss();
        frame(2);
        EXPECT_EQ(link.get(), nullptr);
    }
}

TEST_F(RouletteUnits, RouletteStartsTheCycleShowsTheBallAndWaitsForTheBossNotice) {
    putAll();
    center_game_test::Blocks b;
    // The roulette is given a pointer into the blocks, so they are declared first and destroyed
    // after it.
    cQelRoulette roulette{&b.data};
    roulette.init();  // no pocket model: the ball-in unit alone
    ASSERT_NE(roulette.getBallIn(), nullptr);
    roulette.setGameType(3);
    ASSERT_TRUE(roulette.requestStep(cQelRoulette::kNormalBallIn));
    roulette.update();
    frame();
    // Game type 3 with the normal ball-in step runs the cycle in mode 2.
    EXPECT_EQ(roulette.getBallIn()->mCycleMode, 2);
    roulette.setBallIn(4, 4, false);
    roulette.setBallKind(1);
    roulette.update();
    frame();
    ASSERT_NE(roulette.getBallIn()->getWindow(), nullptr);
    int n = 0;
    // The roulette is updated before the units' frame, as in the steps above. The count bounds the
    // loop, so a roulette that never becomes idle fails the check below instead of hanging the
    // test.
    while (!roulette.isIdle() && n++ < 400) {
        roulette.update();
        frame();
    }
    EXPECT_TRUE(roulette.isIdle());
    EXPECT_TRUE(roulette.getBallIn()->isWindowGone());

    ASSERT_TRUE(roulette.requestStep(cQelRoulette::kNormalBossGeneration));
    roulette.update();
    frame();
    ASSERT_NE(roulette.getDraskGeneration(), nullptr);
    roulette.update();
    EXPECT_FALSE(roulette.isDraskGenerated());  // waits for the notice
    n = 0;
    while (!roulette.isIdle() && n++ < 400) {
        roulette.update();
        frame();
    }
    // Idle does not mean that the notice has left the screen; it stays until the next ball-in
    // step.
    EXPECT_TRUE(roulette.isIdle());
    // The next ball dismisses the notice.
    ASSERT_TRUE(roulette.requestStep(cQelRoulette::kNormalBallIn));
    roulette.update();
    frame(3);
    EXPECT_EQ(roulette.getDraskGeneration(), nullptr);
    roulette.end();
}

}  // namespace roulette_units_test

namespace roulette_units_test {

// The notice's layouts come with an archive that may load after the
// roulette has started: a layout missing at the first look is found later.
TEST_F(RouletteUnits, ALayoutThatArrivesLaterIsUsedOnceItIsThere) {
    auto* ballIn = add(new uQelRouletteBallIn());
    UnitLink link(ballIn);
    ballIn->loadLayouts();
    ballIn->startCycle(1);
    frame();
    // loadLayouts found nothing, and starting the cycle without an icon has to be harmless.
    EXPECT_EQ(ballIn->getIcon(), nullptr);
    putAll();
    // loadLayouts is not called a second time, so the missing layouts must be looked up again from
    // here on.
    ballIn->show(1, 0.0f);
    frame();
    EXPECT_NE(ballIn->getIcon(), nullptr);
    EXPECT_NE(ballIn->getWindow(), nullptr);
    ballIn->kill();
    frame(2);
}

}  // namespace roulette_units_test
