// The station side of the boss battle: its requests driven as the
// main-game control posts them, with the center's common block steered by
// the test and a screen that answers at once and records what it was told.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gui/cGUIObject.h"
#include "game/common/rQelPayoutMinigameCommon.h"
#include "game/common/uExtGUICounter.h"
#include "game/satellite/modes/cQelBossBattleSatellite2.h"
#include "game/satellite/modes/cQelBossBattleSatelliteUI2.h"
#include "game/satellite/records/cQelPayoutGames.h"
#include "game/satellite/tests/FlyingIconSupport.h"
#include "game/satellite/tests/SpecialModeSupport.h"

namespace {

// Tests the boss battle at three depths. Mode runs the real step logic against Screen, which logs
// the calls it gets and answers most waits at once, so the order of the log and the number of
// frames can be checked. GaugeScreen runs the gauge bookkeeping alone, and LayoutScreen builds
// real displays from small layouts so that digits and looks can be read back. In all three the
// SpecialSeat plays the center: a test changes hit points, counts or flags there, then updates the
// mode or screen, which reads them through seat().
class Screen : public cQelBossBattleSatelliteUI2 {
public:
    Screen(cQelDataSatellite* s, std::vector<std::string>* log) : mpSeatData(s), mpLog(log) {}
    void loadLayouts() override {}
    void showTitleCall() override { note("title"); }
    void closeTitleCall() override { note("close title"); }
    bool isTitleCallGone() override { return true; }
    void showBattleScreen() override { note("battle"); }
    void showRoundStart() override { note("round"); }
    void refreshPerTypeDisplays() override { note("refresh"); }
    // This and isJackpotIconGone are the two waits a test can hold back; the other queries answer
    // true, so the remaining frame counts come from the mode and its gauge.
    bool arePortraitsOpen() override { return portraitsOpen; }
    void closePerTypeDisplays() override { note("close types"); }
    bool arePerTypeDisplaysGone() override { return true; }
    void showAttack(s32 type) override { note("attack " + std::to_string(type)); }
    void hideGauge() override { note("hide gauge"); }
    // This call and the next leave no entry, so the exact log comparisons below do not list them.
    void closeNavi() override {}
    void closeAttackDisplays() override {}
    void showBossResult(bool defeated) override { note(defeated ? "result defeated" : "result not"); }
    void closeBossResult() override { note("close result"); }
    bool isBossResultGone() override { return true; }
    void launchJackpotIcon() override { note("icon"); }
    bool isJackpotIconGone() override { return iconGone; }
    void showResultBase() override { note("base"); }
    void showResultPoint() override { note("point"); }
    void showResultWin() override { note("win"); }
    void showResultTotal() override { note("total"); }
    bool isResultBaseOpen() override { return true; }
    bool areResultValuesOpen() override { return true; }
    void closeResultScreens() override { note("close screens"); }
    bool areResultScreensGone() override { return true; }
    void note(const std::string& s) { mpLog->push_back(s); }

    bool portraitsOpen = true;
    bool iconGone = true;

protected:
    // updateGauge is not replaced in this class, so the inherited gauge runs here and follows the
    // hit points of the test's seat.
    cQelDataSatellite* seat() const override { return mpSeatData; }
    cQelDataSatellite* mpSeatData;
    std::vector<std::string>* mpLog;
};

class Mode : public cQelBossBattleSatellite2 {
public:
    Mode(SpecialSeat& s, std::vector<std::string>* log) : cQelBossBattleSatellite2(0, nullptr), mSeat(s), mpLog(log) {}
    // The cast holds because createScreen makes nothing but a Screen; use it after init().
    Screen* screen() const { return static_cast<Screen*>(getScreen()); }

protected:
    cQelDataSatellite* seat() const override { return mSeat.data; }
    cQelBossBattleSatelliteUI2* createScreen() override { return new Screen(mSeat.data, mpLog); }
    // These hooks need mSeat and mCommon, which do not exist until the base constructor has
    // finished; that is why SetUp calls init() as a step of its own.
    cQelPayoutBossBattle* createPayout() override {
        auto* p = new cQelPayoutBossBattle();
        p->setupFrom(0, mCommon.getBlock());
        return p;
    }
    // Held by reference, so the seat must outlive the mode; the fixture destroys the mode in
    // TearDown, before its own members go.
    SpecialSeat& mSeat;
    std::vector<std::string>* mpLog;
    rQelPayoutMinigameCommon mCommon;
};

class BossBattle : public ::testing::Test {
protected:
    void SetUp() override {
        mode = new Mode(seat, &log);
        ASSERT_TRUE(mode->init());
        ASSERT_NE(nullptr, mode->getPayout());
        EXPECT_EQ(0, mode->getPayout()->mRank);
        EXPECT_EQ(500, mode->getPayout()->mJackpotCount);
    }
    void TearDown() override { destroyMode(mode); }
    // Posts the request and runs frames until the mode is idle again (at
    // most `limit`); the frames it took.
    s32 run(s32 request, s32 limit = 1000) {
        EXPECT_TRUE(mode->requestStep(request));
        s32 n = 0;
        while (!mode->isIdle() && n < limit) {
            mode->update();
            ++n;
        }
        mode->update();  // the idle frame that resets the sub-state
        return n;
    }
    bool has(const std::string& s) const {
        for (const std::string& l : log)
            if (l == s) return true;
        return false;
    }

    SpecialSeat seat{0};
    std::vector<std::string> log;
    Mode* mode = nullptr;
};

}  // namespace

TEST_F(BossBattle, IntroHoldsTheTitleCallFor150Frames) {
    EXPECT_EQ(154, run(35));  // 150 counted, then three hand-overs
    EXPECT_EQ((std::vector<std::string>{"title", "close title", "battle"}), log);
    EXPECT_EQ(-1, mode->getSubState());
    // Bets closed waits for the portraits.
    mode->screen()->portraitsOpen = false;
    // With the portraits held shut the request stays open for as many frames as are run, and the
    // first frame after they open completes it.
    mode->requestStep(36);
    for (int i = 0; i < 5; ++i) mode->update();
    EXPECT_FALSE(mode->isIdle());
    mode->screen()->portraitsOpen = true;
    mode->update();
    EXPECT_TRUE(mode->isIdle());
    EXPECT_EQ(1, run(37));
}

TEST_F(BossBattle, AttacksCountTheCentersPointsByType) {
    seat.setCounts(1, 2, 3, 4);  // count0..count3
    seat.setBossHp(20);
    struct Case {
        s32 type;
        s32 points;
    };
    // Type 0 uses count1, type 1 count0, 2 count2, 3 count3, 5 all, 4 none.
    s32 total = 0;
    // With counts 1, 2, 3 and 4 the total runs 2, 3, 6, 10, 20, 20. Type 4 adds no points but
    // still raises its own counter and the number of drops, which ends at 6.
    for (const Case& c : {Case{0, 2}, Case{1, 1}, Case{2, 3}, Case{3, 4}, Case{5, 10}, Case{4, 0}}) {
        mode->setAttack(c.type);
        total += c.points;
        EXPECT_EQ(total, mode->getPayout()->mAttackPoints) << c.type;
        EXPECT_EQ(1, mode->getPayout()->mCounter[c.type]) << c.type;
    }
    EXPECT_EQ(6, mode->getPayout()->mHipDrops);
    // A negative type changes nothing at all, so the attack type read afterwards is still the 4
    // from the last row.
    mode->setAttack(-1);  // ignored
    EXPECT_EQ(6, mode->getPayout()->mHipDrops);
    EXPECT_EQ(4, mode->getAttackType());
}

TEST_F(BossBattle, ABallWaitsForTheGaugeThenEndsWhileTheBossLives) {
    seat.setBossHp(20);
    mode->requestStep(38);
    mode->update();
    EXPECT_EQ(0, mode->getSubState());  // waiting for the pocket
    for (int i = 0; i < 10; ++i) mode->update();
    EXPECT_FALSE(mode->isIdle());
    // The attack reaches the screen inside setAttack itself, before another frame is run.
    mode->setAttack(1);
    EXPECT_TRUE(has("attack 1"));
    // One expected change: the gauge settles 60 frames after it.
    seat.setBossHp(18);
    s32 n = 0;
    while (!mode->isIdle() && n < 500) mode->update(), ++n;
    EXPECT_GE(n, 60);
    EXPECT_LT(n, 70);
    EXPECT_FALSE(mode->isDefeated());
}

TEST_F(BossBattle, TheBossPocketShowsTheNotDefeatedResultFor60Frames) {
    seat.setBossHp(20);
    mode->requestStep(38);
    mode->update();
    // Type 4 expects no hit, so the hit points stay at 20 and the frames counted are those of the
    // result display.
    mode->setAttack(4);
    s32 n = 0;
    while (!mode->isIdle() && n < 500) mode->update(), ++n;
    EXPECT_TRUE(has("result not"));
    EXPECT_TRUE(has("close result"));
    EXPECT_FALSE(has("icon"));
    EXPECT_GE(n, 60);
    EXPECT_LT(n, 66);
    // Counter 6 counts jackpot chances and must stay at 0 when the boss has not fallen.
    EXPECT_EQ(0, mode->getPayout()->mCounter[6]);
}

TEST_F(BossBattle, HitPointsAtZeroWaitForTheDefeatedFlagThenTheIconCountsAChance) {
    seat.setBossHp(1);
    mode->requestStep(38);
    mode->update();
    mode->setAttack(0);
    mode->update();  // the gauge sees its expected change (0 to 1 here)
    seat.setBossHp(0);
    // 200 frames are well past the 60 the gauge needs to settle, so what still holds the mode is
    // the missing flag and not the gauge.
    for (int i = 0; i < 200; ++i) mode->update();
    EXPECT_EQ(3, mode->getSubState());  // the center has not said yet
    EXPECT_FALSE(mode->isIdle());
    // Held back before the flag is set; otherwise the icon would count as gone at once and the
    // wait in sub-state 4 could not be seen.
    mode->screen()->iconGone = false;
    seat.setFlagB(true);
    for (int i = 0; i < 100; ++i) mode->update();
    EXPECT_TRUE(mode->isDefeated());
    EXPECT_TRUE(has("hide gauge"));
    EXPECT_TRUE(has("result defeated"));
    EXPECT_TRUE(has("icon"));
    EXPECT_EQ(4, mode->getSubState());  // waiting for the flying icon
    // The chance is counted when the icon has gone, not when it is launched.
    EXPECT_EQ(0, mode->getPayout()->mCounter[6]);
    mode->screen()->iconGone = true;
    mode->update();
    mode->update();
    EXPECT_TRUE(mode->isIdle());
    EXPECT_EQ(1, mode->getPayout()->mCounter[6]);

    // Attacks after the fall only store the type.
    const s32 points = mode->getPayout()->mAttackPoints;
    // The log is emptied so that a single screen call made by the attack after the fall would
    // show.
    log.clear();
    mode->setAttack(2);
    EXPECT_EQ(2, mode->getAttackType());
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(points, mode->getPayout()->mAttackPoints);
    // Next ball: done at once; end of play counts a second chance and pays
    // no points; the result ends at once.
    EXPECT_EQ(1, run(40));
    // The ball does not wait for a pocket this time: no attack is set after the request, yet it
    // ends in one frame.
    EXPECT_EQ(1, run(38));
    EXPECT_EQ(1, run(45));
    EXPECT_EQ(2, mode->getPayout()->mCounter[6]);
    EXPECT_TRUE(mode->getPayout()->mJackpot);
    // A won jackpot replaces the payment by points, so the win stays at 0.
    EXPECT_EQ(0u, mode->getPayout()->mBaseWin);
    EXPECT_EQ(1, mode->getPayout()->mEnded);
    log.clear();
    EXPECT_EQ(1, run(47));
    EXPECT_TRUE(log.empty());
}

TEST_F(BossBattle, EndOfPlayPaysRateTimesPointsAndTheResultCountsItUp) {
    cQelPayoutBossBattle* p = mode->getPayout();
    // The payout's rank is 0, so this entry is its rate. Type 0 scores count1, which is 3, and 3
    // points at 30 give the 90 expected below. The rate has to be in place before request 45,
    // which works out the win.
    p->mRankTable[0] = 30;
    seat.setCounts(0, 3, 0, 0);
    seat.setBossHp(20);
    mode->setAttack(0);  // 3 points
    EXPECT_EQ(1, run(45));
    EXPECT_EQ(90u, p->mBaseWin);
    EXPECT_EQ(90u, p->mFinalWin);
    EXPECT_EQ(0u, p->mBet);
    EXPECT_FALSE(p->mJackpot);
    EXPECT_EQ(1, p->mEnded);
    log.clear();
    const s32 n = run(47);
    EXPECT_EQ((std::vector<std::string>{"base", "point", "win", "total"}), log);
    // The four result stages take at least 175 frames together. There is no upper bound here but
    // the 1000 of run(), and the log shows that closing the screens is left to request 48.
    EXPECT_GE(n, 15 + 15 + 25 + 120);
    EXPECT_EQ(1, run(48));
    EXPECT_TRUE(has("close screens"));
}

TEST_F(BossBattle, ASuspendedBattleStaysStopped) {
    mode->requestStep(35);
    // The suspend comes before the first update, so even the title call must not appear. 300
    // frames would be enough for the whole intro of 154, which shows that resume() does not start
    // it again.
    mode->suspend();
    mode->resume();
    for (int i = 0; i < 300; ++i) mode->update();
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(mode->isIdle());
}

namespace {
// The real screen's gauge bookkeeping, without displays.
class GaugeScreen : public cQelBossBattleSatelliteUI2 {
public:
    explicit GaugeScreen(cQelDataSatellite* s) : cQelBossBattleSatelliteUI2(0), mpSeatData(s) {}

protected:
    cQelDataSatellite* seat() const override { return mpSeatData; }
    cQelDataSatellite* mpSeatData;
};

// Frames until updateGauge answers true (at most 500).
s32 framesToSettle(cQelBossBattleSatelliteUI2& ui) {
    // The call that answers true is counted as well: a gauge that is already settled gives 1. A
    // result of 500 means it did not settle.
    s32 n = 1;
    while (!ui.updateGauge() && n < 500) ++n;
    return n;
}
}  // namespace

TEST(BossBattleGauge, ExpectedChangesThenSixtyFramesOfSettling) {
    SpecialSeat seat(0);
    GaugeScreen ui(seat.data);
    seat.setBossHp(24);
    EXPECT_TRUE(ui.updateGauge());  // nothing expected: settled
    // The low byte of the gauge word holds the hit points last seen.
    EXPECT_EQ(24u, ui.getGaugeWord() & 0xFF);

    // All four attack: four changes are waited for.
    ui.setExpectedHits(5);
    // Each value is held for 100 frames, longer than the settling time, so the false answers prove
    // that the gauge waits for the fourth change and not for time to pass.
    for (u8 hp : {22, 20, 18}) {
        seat.setBossHp(hp);
        for (int i = 0; i < 100; ++i) EXPECT_FALSE(ui.updateGauge()) << int(hp);
    }
    seat.setBossHp(16);
    // One call sees the fourth change and 60 more settle it. Below, the call that sees the change
    // is made separately, which leaves 60.
    EXPECT_EQ(61, framesToSettle(ui));

    // A change to 0 ends the wait at once.
    ui.setExpectedHits(5);
    // Four changes were expected again, but at 0 no further one can come, so the remaining hits
    // are cleared.
    seat.setBossHp(0);
    EXPECT_FALSE(ui.updateGauge());
    EXPECT_EQ(0u, ui.getGaugeWord() & cQelBossBattleSatelliteUI2::kGaugeHitsMask);
    EXPECT_EQ(60, framesToSettle(ui));
}

TEST(BossBattleGauge, TheHalfMarkAndTheToggle) {
    SpecialSeat seat(0);
    GaugeScreen ui(seat.data);
    struct Case {
        u8 hp;
        bool low;
    };
    u32 toggle = ui.getGaugeWord() & cQelBossBattleSatelliteUI2::kGaugeToggle;
    // Full strength is 24, so 13 is still above half and 12 is low; going back up to 20 clears the
    // mark again. Neighbouring rows use different hit points because the toggle is expected to
    // flip at each update.
    for (const Case& c : {Case{24, false}, Case{13, false}, Case{12, true}, Case{3, true}, Case{20, false}}) {
        seat.setBossHp(c.hp);
        ui.updateGauge();
        const u32 w = ui.getGaugeWord();
        EXPECT_EQ(c.low, (w & cQelBossBattleSatelliteUI2::kGaugeLow) != 0) << int(c.hp);
        EXPECT_NE(toggle, w & cQelBossBattleSatelliteUI2::kGaugeToggle) << int(c.hp);
        toggle = w & cQelBossBattleSatelliteUI2::kGaugeToggle;
    }
}

namespace {
// The real screen on small test layouts.
class LayoutScreen : public cQelBossBattleSatelliteUI2 {
public:
    LayoutScreen(cQelDataSatellite* s, cQelPayoutBossBattle* p) : cQelBossBattleSatelliteUI2(0, p), mpSeatData(s) {}

protected:
    cQelDataSatellite* seat() const override { return mpSeatData; }
    cQelDataSatellite* mpSeatData;
};

class BossScreen : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        widget_test::LayoutDesc s;
        // One description serves all the layouts, so each of them carries the parts and items of
        // the others too; a test has to look up the part that belongs to the display it checks.
        s.mParts = {"insanm",         "insmlt",         "base",           "bar",          "plus",
                    "gauge",          "insnum_white_1", "insnum_white_2", "insnum_red_1", "insnum_red_2",
                    "insnum_point_1", "insnum_point_2", "insnum_win_1",   "insnum_win_2", "insnum_win_3",
                    "insnum_1",       "insnum_2",       "insnum_3",       "insnum_4"};
        s.mItems = {"setnum", "setmlt", "setnum_white", "setnum_red", "setbar"};
        for (u32 d = 10000; d <= 10016; ++d) s.mSequences.push_back(d);
        SpecialLayouts::setUp(
            {"st\\boss\\gui\\gauge",        "st\\boss\\gui\\gauge_num",      "st\\boss\\gui\\gauge_sub",
             "st\\boss\\gui\\wall",         "st\\boss\\gui\\atkpoint",       "st\\boss\\gui\\cha_icon",
             "st\\boss\\gui\\result_base",  "st\\boss\\gui\\result_win",     "st\\boss\\gui\\result_point",
             "st\\boss\\gui\\result_total", "st\\boss\\gui\\titlecall_rule", "st\\boss\\gui\\wait_rule",
             "st\\boss\\gui\\titlecall",    "st\\boss\\gui\\titlemini",      "st\\boss\\gui\\navi",
             "st\\boss\\gui\\boss_result",  "st\\boss\\gui\\attack_pk",      "st\\boss\\gui\\attack_1",
             "st\\boss\\gui\\attack_4_1",   "st\\boss\\gui\\attack_4_2",     "st\\boss\\gui\\attack_4_3",
             "st\\cmn\\gui\\get_jp"},
            s);
    }
    static void TearDownTestSuite() { SpecialLayouts::tearDown(); }
    void frame(u32 n = 1) { runFrames<cQelGameBaseSatellite>(nullptr, units, n); }
    // An empty path stands for no unit, a unit that is no uGUI or one without a resource, so a
    // failed comparison shows what was found instead of crashing.
    static std::string path(cUnit* u) {
        auto* g = dynamic_cast<uGUI*>(u);
        return g && g->getResource() ? g->getResource()->getPath() : "";
    }
    // Gives -1 if the unit or the item is missing, a value no sequence of these layouts has.
    static s32 item(cUnit* u, const char* part, const char* name) {
        auto* g = dynamic_cast<uExtGUI*>(u);
        auto* it = g ? uExtGUI::findItem(g->findAnimationPart(part), name) : nullptr;
        return it ? static_cast<s32>(it->getChildSequenceId()) : -1;
    }
    // False means that the digit is hidden or that it is not there.
    static bool visible(cUnit* u, const char* part) {
        auto* g = dynamic_cast<uExtGUI*>(u);
        auto* it = g ? uExtGUI::findItem(g->findAnimationPart(part), "setnum") : nullptr;
        return it && it->isVisible();
    }

    sUnit units{16, 64};
    SpecialSeat seat{0};
    cQelPayoutBossBattle payout;
};
}  // namespace

TEST_F(BossScreen, TheStrengthDisplayFollowsTheCount) {
    struct Case {
        u32 count;
        const char* layout;
        s32 look;
    };
    LayoutScreen ui(seat.data, &payout);
    ui.loadLayouts();
    for (const Case& c : {Case{0, "attack_4_1", 10016}, Case{2, "attack_1", 10021}, Case{5, "attack_4_1", 10021},
                          Case{9, "attack_4_2", 10022}, Case{16, "attack_4_3", 10026}, Case{17, "", -1}}) {
        // All four attack: the count is the sum of the center's four counts.
        const u32 c0 = c.count > 15 ? 15 : c.count;
        seat.setCounts(c0, c.count - c0, 0, 0);
        ui.showAttack(5);
        frame();
        cUnit* strength = ui.getDisplay(cQelBossBattleSatelliteUI2::L_STRENGTH);
        if (c.layout[0] == 0) {
            // The same screen is used for all rows, so after 16 has shown a strength display, 17
            // must also take that one away.
            EXPECT_EQ(nullptr, strength) << c.count;
        } else {
            EXPECT_EQ(std::string("st\\boss\\gui\\") + c.layout, path(strength)) << c.count;
            EXPECT_EQ(c.look, item(strength, "insmlt", "setmlt")) << c.count;
        }
        // The attack display depends on the type alone and keeps its look for all counts, 17
        // included.
        EXPECT_EQ(10024, item(ui.getDisplay(cQelBossBattleSatelliteUI2::L_ATTACK), "insmlt", "setmlt"));
    }
}

TEST_F(BossScreen, ResultDigitsHideAboveTheValueAndKeepTooLongValues) {
    LayoutScreen ui(seat.data, &payout);
    ui.loadLayouts();
    payout.mCountedPoints = 7;
    payout.mUnitValue = 1000;  // one digit too many for the rate
    payout.mProduct = 350;
    ui.showResultPoint();
    ui.showResultWin();
    ui.showResultTotal();
    cUnit* points = ui.getDisplay(cQelBossBattleSatelliteUI2::L_RESULT_POINTS);
    // A digit is shown by sequence 10000 plus its value, so 7 is 10007.
    EXPECT_EQ(10007, item(points, "insnum_point_1", "setnum"));
    EXPECT_FALSE(visible(points, "insnum_point_2"));
    cUnit* rate = ui.getDisplay(cQelBossBattleSatelliteUI2::L_RESULT_RATE);
    // 1000 does not fit the three digits, and then none is changed: the third stays visible as the
    // layout made it.
    EXPECT_TRUE(visible(rate, "insnum_win_3"));  // untouched
    cUnit* total = ui.getDisplay(cQelBossBattleSatelliteUI2::L_RESULT_TOTAL);
    // Digits are numbered from the lowest: 350 puts 0 in the first, 5 in the second and 3 in the
    // third, and hides the fourth.
    EXPECT_EQ(10000, item(total, "insnum_1", "setnum"));
    EXPECT_EQ(10005, item(total, "insnum_2", "setnum"));
    EXPECT_EQ(10003, item(total, "insnum_3", "setnum"));
    EXPECT_FALSE(visible(total, "insnum_4"));
}

TEST_F(BossScreen, TheHalfMarkTurnsTheCountersRed) {
    LayoutScreen ui(seat.data, &payout);
    ui.loadLayouts();
    // Starts just above half, so that the later drop to 12 crosses the mark while the displays
    // already exist.
    seat.setBossHp(13);
    ui.showBattleScreen();
    frame();
    ui.updateGauge();
    auto* max = dynamic_cast<uExtGUICounter*>(ui.getDisplay(cQelBossBattleSatelliteUI2::L_MAX_COUNTER));
    ASSERT_NE(nullptr, max);
    seat.setBossHp(12);  // exactly half: low
    ui.updateGauge();
    EXPECT_NE(0u, ui.getGaugeWord() & cQelBossBattleSatelliteUI2::kGaugeLow);
    EXPECT_EQ(10021, item(ui.getDisplay(cQelBossBattleSatelliteUI2::L_GAUGE_SUB), "insmlt", "setmlt"));
}

// The jackpot right won from the boss flies to the stock: the icon is made
// with the notice, placed at its start (its jingle) once the notice has
// been held its 30 frames, and registers the right when its flight ends.
TEST_F(BossScreen, TheJackpotRightFliesOnceItsNoticeLaunchesIt) {
    flying_icon_test::Flights flights;
    LayoutScreen ui(seat.data, &payout);
    ui.loadLayouts();
    ui.launchJackpotIcon();
    ASSERT_NE(nullptr, ui.getDisplay(cQelBossBattleSatelliteUI2::L_JP_NOTICE));
    ASSERT_NE(nullptr, ui.getDisplay(cQelBossBattleSatelliteUI2::L_JP_ICON));
    frame(20);
    EXPECT_TRUE(flights.mEvents.empty()) << "made, but not launched before the notice has been held";
    u32 n = 0;
    while (!ui.isJackpotIconGone() && n++ < 200) frame();
    EXPECT_TRUE(ui.isJackpotIconGone());
    // The whole list is compared: the right is held and released once each, in this order and
    // after the jingle.
    EXPECT_EQ((std::vector<std::string>{"jingle 0 5", "holdRightA 0", "releaseHeldRightA 0"}), flights.mEvents);
}
