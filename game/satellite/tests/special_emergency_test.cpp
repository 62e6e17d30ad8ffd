// The station side of the emergency on small test layouts: requests 64 to
// 70 posted in order, the attack presses and what they cost, the center's
// countdown, and the result with its digits, its payout and its credit.
// On the layouts the content tool built, each request ends on its own as
// the center's countdown comes, with no layout that the station waits for
// playing on for ever: a station that stayed in a step held the center's
// station battle, and with it the whole cabinet.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/sUnit.h"
#include "game/common/cExtGUIVariable.h"
#include "game/common/rQelPayoutMinigameCommon.h"
#include "game/common/uExtGUIButton.h"
#include "game/common/uExtGUICounter.h"
#include "game/satellite/modes/cQelEmergencySatellite.h"
#include "game/satellite/records/cQelPayoutGames.h"
#include "game/satellite/tests/BuiltLayoutsSupport.h"
#include "game/satellite/tests/SpecialModeSupport.h"

using namespace widget_test;

namespace {

class SpecialEmergencyMode : public cQelEmergencySatellite {
public:
    explicit SpecialEmergencyMode(SpecialSeat& s) : cQelEmergencySatellite(0), mSeat(s) {}
    bool touched = false;
    bool areas = false;
    std::vector<s32> effects;
    std::vector<u32> times;
    bool timerShown = false;

protected:
    cQelDataSatellite* seat() const override { return mSeat.data; }
    cQelPayoutEmergency* createPayout() override {
        auto* p = new cQelPayoutEmergency();
        p->setupFrom(0, mCommon.getBlock());
        return p;
    }
    bool isAttackTouched() const override { return touched; }
    void setTouchAreas(bool on) override { areas = on; }
    void playEffect(s32 n) override { effects.push_back(n); }
    void showTime(cUnit* timer, u32 seconds) override {
        cQelEmergencySatellite::showTime(timer, seconds);
        times.push_back(seconds);
        timerShown = timer != nullptr;
    }
    SpecialSeat& mSeat;
    rQelPayoutMinigameCommon mCommon;
};

class Emergency : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        LayoutDesc s;
        s.mParts = {"insanm", "insmlt", "insnum_1", "insnum_2", "insnum_3", "insnum_BLU_1"};
        s.mItems = {"setnum", "setmlt", "setnum_BLU"};
        s.mVars = {{"size", &cExtGUIVarMultiple::DTI, 9}, {"look", &cGUIVarInt::DTI, 0}};
        for (u32 d = 10000; d <= 10010; ++d) s.mSequences.push_back(d);
        SpecialLayouts::setUp(
            {"st\\cmn\\sceneeff\\gui\\dim", "st\\rlt\\kinkyu\\gui\\call_final", "st\\rlt\\kinkyu\\gui\\window_final",
             "st\\rlt\\kinkyu\\gui\\btn_atk", "st\\cmn\\gui\\startend_cnt", "st\\cmn\\gui\\startend_start",
             "st\\cmn\\gui\\startend_end", "st\\cmn\\gui\\result_good", "st\\cmn\\gui\\result_bad",
             "st\\rlt\\kinkyu\\gui\\result_base", "st\\rlt\\kinkyu\\gui\\result_hit",
             "st\\rlt\\kinkyu\\gui\\result_win", "st\\rlt\\kinkyu\\gui\\result_total", "st\\cmn\\gui\\timegame"},
            s);
    }
    static void TearDownTestSuite() { SpecialLayouts::tearDown(); }
    void SetUp() override {
        mode = new SpecialEmergencyMode(seat);
        ASSERT_TRUE(mode->init());
        seat.data->setLinkFlag(4, false);
        seat.setCredit(100);
    }
    void TearDown() override { destroyMode(mode); }
    void frame(u32 n = 1) { runFrames(mode, units, n); }
    // Posts the request and runs frames until the mode is idle (at most
    // 2000); the frames taken.
    u32 run(s32 request) {
        EXPECT_TRUE(mode->requestStep(request)) << request;
        u32 n = 0;
        while (!mode->isIdle() && n < 2000) {
            frame();
            ++n;
            if (auto* call = dynamic_cast<uGUI*>(mode->getCall()); call && n > 10) call->setPlay(0);
        }
        EXPECT_TRUE(mode->isIdle()) << request;
        return n;
    }
    void toAttacks() {
        run(64);
        run(65);
        run(66);
        seat.setCountdown(3);
        mode->requestStep(67);
        frame(5);
        for (u8 c : {2, 1, 0}) {
            seat.setCountdown(c);
            frame(3);
        }
        u32 n = 0;
        while (!mode->isIdle() && n++ < 2000) frame();
        ASSERT_TRUE(mode->isIdle());
        run(68);
        ASSERT_TRUE(mode->areAttacksActive());
    }
    static s32 part(cUnit* u, const char* name) {
        auto* gui = dynamic_cast<uExtGUI*>(u);
        cGUIInstAnimation* p = gui ? gui->findAnimationPart(name) : nullptr;
        return p ? static_cast<s32>(p->getSequence()) : -1;
    }

    sUnit units{16, 64};
    SpecialSeat seat{0};
    SpecialEmergencyMode* mode = nullptr;
};

class BuiltStationBattle : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* path : {"arch\\st\\emergency", "arch\\st\\cmn_cockpit", "arch\\st\\cmn_notice"})
            ASSERT_TRUE(layouts.load(path)) << path << " is not built";
        seat.data->setLinkFlag(4, false);
        seat.setCredit(100);
        mode = new SpecialEmergencyMode(seat);
        ASSERT_TRUE(mode->init());
    }
    void TearDown() override {
        if (mode) destroyMode(mode);
        units.deleteAllUnits();
    }
    // Posts the request and runs frames (at most ten seconds' worth) until
    // the station is idle, with `each` before every frame; the frames taken.
    template <class Each>
    u32 run(s32 request, Each each) {
        EXPECT_TRUE(mode->requestStep(request)) << request;
        u32 n = 0;
        while (!mode->isIdle() && n < 600) {
            each(n);
            runFrames(mode, units);
            ++n;
        }
        return n;
    }

    BuiltLayouts layouts;
    sUnit units{16, 64};
    SpecialSeat seat{0};
    SpecialEmergencyMode* mode = nullptr;
};

}  // namespace

TEST_F(Emergency, PressesCostOneCreditEachAndRepeatWithin20FramesAreIgnored) {
    toAttacks();
    EXPECT_TRUE(mode->areas);
    auto* button = dynamic_cast<uExtGUIButton*>(mode->getButton());
    ASSERT_NE(nullptr, button);
    seat.setSecondsLeft(17);
    mode->touched = true;
    frame();
    EXPECT_EQ(99u, seat.data->getCredit());
    EXPECT_EQ(1u, seat.data->getFinalBet());
    EXPECT_EQ(1u, mode->getPayout()->mBet);
    frame(20);  // held: the guard counts down
    EXPECT_EQ(1u, mode->getPayout()->mBet);
    frame();
    EXPECT_EQ(2u, mode->getPayout()->mBet);
    EXPECT_EQ(2u, seat.data->getFinalBet());
    EXPECT_EQ(17u, mode->times.back());
    EXPECT_TRUE(mode->timerShown);

    // Without credit room the button is disabled and touches are ignored;
    // the time still follows the center.
    seat.setCredit(0);
    seat.setSecondsLeft(5);
    frame(30);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(2u, mode->getPayout()->mBet);
    EXPECT_EQ(5u, mode->times.back());
    mode->touched = false;

    // A press the seat cannot take (its one-byte attack count is full) is
    // neither charged nor counted.
    seat.setCredit(100);
    seat.block[qelLink::blk::kFinalBet] = 255;
    const u32 bets = mode->getPayout()->mBet;
    mode->touched = true;
    frame(25);
    mode->touched = false;
    EXPECT_EQ(bets, mode->getPayout()->mBet);
    EXPECT_EQ(100u, seat.data->getCredit());

    run(69);
    EXPECT_FALSE(mode->areAttacksActive());
    EXPECT_EQ(nullptr, mode->getButton());
}

TEST_F(Emergency, TheResultShowsHitsAndWinDigitsThenCreditsTheWin) {
    struct Case {
        u8 win;
        bool success;
        s32 hit1, hit2, total1, total2, total3;
    };
    for (const Case& c :
         {Case{120, true, 10000, 10004, 10000, 10002, 10001}, Case{7, false, 10002, 10010, 10007, 10010, 10010}}) {
        SCOPED_TRACE(c.win);
        TearDown();
        SetUp();
        toAttacks();
        mode->touched = true;
        frame();
        mode->touched = false;
        run(69);
        seat.setFlagB(c.success);
        seat.word[qelLink::word::kEmergency] = c.win;
        const u32 credit = seat.data->getCredit();
        EXPECT_TRUE(mode->requestStep(70));
        bool sawHit = false, sawTotal = false;
        for (u32 n = 0; n < 2000 && !mode->isIdle(); ++n) {
            frame();
            if (cUnit* hit = mode->getResultHit(); hit && !sawHit) {
                sawHit = true;
                EXPECT_EQ(c.hit1, part(hit, "insnum_1"));
                EXPECT_EQ(c.hit2, part(hit, "insnum_2"));
            }
            if (cUnit* total = mode->getResultTotal(); total && !sawTotal) {
                sawTotal = true;
                EXPECT_EQ(c.total1, part(total, "insnum_1"));
                EXPECT_EQ(c.total2, part(total, "insnum_2"));
                EXPECT_EQ(c.total3, part(total, "insnum_3"));
            }
        }
        ASSERT_TRUE(mode->isIdle());
        EXPECT_TRUE(sawHit && sawTotal);
        EXPECT_EQ(c.success ? 98 : 118, mode->effects.front());
        EXPECT_EQ(c.win, mode->getWin());
        EXPECT_EQ(credit + c.win, seat.data->getCredit());
        EXPECT_EQ(0u, seat.data->getFinalBet());  // moved into the totals
        EXPECT_EQ(c.win, mode->getPayout()->mFinalWin);
        EXPECT_EQ(1, mode->getPayout()->mEnded);
        EXPECT_FALSE(mode->areas);
    }
}

TEST_F(Emergency, AWinOfZeroWithoutPressesSettlesNothingButEnds) {
    toAttacks();
    run(69);
    seat.word[qelLink::word::kEmergency] = 0;
    run(70);
    EXPECT_EQ(0, mode->getPayout()->mEnded);
    EXPECT_EQ(100u, seat.data->getCredit());
}

TEST_F(Emergency, SuspendedItDoesNothing) {
    mode->requestStep(64);
    mode->suspend();
    frame(5);
    EXPECT_FALSE(mode->isIdle());
}

TEST_F(BuiltStationBattle, EveryStepOfTheCenterEndsOnItsOwn) {
    auto none = [](u32) {};
    // The final call: two and a half seconds, then the battle's window and
    // its attack button.
    EXPECT_LT(run(64, none), 600u);
    const u32 intro = run(65, none);
    EXPECT_GE(intro, 140u) << "the final call was not shown for its time";
    EXPECT_LT(intro, 600u) << "the final call plays on";
    EXPECT_NE(mode->getButton(), nullptr);
    EXPECT_LT(run(66, none), 600u);
    // The center counts three, two, one, start, a second apart.
    seat.setCountdown(3);
    EXPECT_LT(run(67, [&](u32 n) { seat.setCountdown(static_cast<u8>(n >= 180 ? 0 : 3 - n / 60)); }), 600u);
    EXPECT_LT(run(68, none), 600u);
    EXPECT_TRUE(mode->areAttacksActive());
    EXPECT_LT(run(69, none), 600u);
    EXPECT_FALSE(mode->areAttacksActive());
    seat.setFlagB(true);
    EXPECT_LT(run(70, none), 600u);
}
