// The second lucky challenge at a station: the betting screen's rules (one
// character, bet steps, the 1000 limit, the free credit), its windows and
// counters, and the hits and wins it shows from the payout object.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "engine/gui/cGUIObject.h"
#include "engine/scene/sUnit.h"
#include "game/common/QelLinkCodec.h"
#include "game/common/cExtGUIVariable.h"
#include "game/common/uExtGUIButton.h"
#include "game/common/uExtGUICounter.h"
#include "game/common/uQelGUIMultiDisp.h"
#include "game/satellite/modes/cQelLuckyChallengeSatellite.h"
#include "game/satellite/modes/cQelLuckyChallengeSatellite2.h"
#include "game/satellite/modes/cQelLuckyChallengeSatellite2Cockpit.h"
#include "game/satellite/modes/cQelLuckyChallengeSatelliteCockpit.h"
#include "game/satellite/modes/uQelLuckyChallengeScreens.h"
#include "game/satellite/modes/uQelLuckyChallengeStage.h"
#include "game/satellite/records/cQelPayoutGames.h"
#include "game/satellite/state/cQelDataCommonSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/tests/PayoutTestSupport.h"
#include "game/satellite/tests/SeatTestSupport.h"
#include "testing/WidgetLayout.h"

using namespace widget_test;

namespace {

// One layout for every screen: the parts and items they all look up.
LayoutDesc luckyLayout() {
    // Each path handed to sLayouts.open() gets this same description, so a screen finds its parts
    // and its figure variable by name whichever layout it loads.
    LayoutDesc d;
    d.mParts = {"insanm", "insmlt", "insnum", "insnum_1", "insnum_2", "insnum_3", "insnum_4", "insnum_5", "insmlt_btm"};
    d.mVars = {{"figure", &cExtGUIVarFigure::DTI}};
    return d;
}

// Replaces the cockpit's outside world: the seat data comes from mpData, sounds are recorded in
// request order, and key presses come from mPressed instead of the hardware.
class TestLuckyCockpit : public cQelLuckyChallengeSatellite2Cockpit {
public:
    // Released here and not left to the base destructor, because by then this class's overrides no
    // longer apply to virtual calls.
    ~TestLuckyCockpit() override { releaseUnits(); }
    cQelDataSatellite* getData() const override { return mpData; }
    void requestSe(s32 number) override { mSe.push_back(number); }
    void setBetKeys(bool on) override { mKeys = on; }
    // A press counts only while the cockpit has switched its keys on, so a touch outside the bet
    // time is lost even though it is in mPressed.
    bool isKeyPressed(u32 key) const override { return mKeys && mPressed.count(key); }

    cQelDataSatellite* mpData = nullptr;
    std::vector<s32> mSe;
    bool mKeys = false;
    std::set<u32> mPressed;
};

// The layouts are opened once for the whole suite, while googletest builds a new fixture object
// for each test, so seat, payout, unit manager and cockpit start fresh every time.
class LuckyCockpit : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sLayouts.open(luckyLayout(),
                      {std::begin(cQelLuckyChallengeSatellite2Cockpit::kLayoutPaths),
                       std::end(cQelLuckyChallengeSatellite2Cockpit::kLayoutPaths)});
    }
    static void TearDownTestSuite() { sLayouts.close(); }
    void SetUp() override {
        const u8 table[4] = {};
        // The payout is set up before the cockpit receives its address, and mpData is assigned
        // before setup() because getData() returns null until then.
        mPayout.setupFrom(1, table);
        mCockpit.mpData = mpData;
        mCockpit.setup(1, &mPayout);
        mCockpit.openBetWindow();
    }
    void TearDown() override {
        // The units are released first and one more frame is run while the unit manager still
        // exists, so that it can process the release before the fixture's members are destroyed.
        mCockpit.releaseUnits();
        frame();
    }
    // The cockpit runs first and reads the presses, then the units run both their passes. Clearing
    // mPressed at the end makes a touch last exactly one frame, so two bet steps need two touches.
    void frame(u32 n = 1) {
        for (u32 i = 0; i < n; ++i) {
            mCockpit.update();
            mUnits.update();
            mUnits.updatePassB();
            mCockpit.mPressed.clear();
        }
    }
    // A touch on a key in the next frame.
    void touch(u32 key) {
        mCockpit.mPressed = {key};
        frame();
    }
    // The payout and the cockpit after one ball, as the mode tells them.
    void result(s32 pocket) {
        // Hits are counted from mCounter[2]: pocket 0 raises entry 2, pocket 3 entry 5. The
        // counter must rise before judge(), which works out the wins from it. The ball total in
        // mCounter[1] is left alone here.
        ++mPayout.mCounter[2 + pocket];
        mPayout.judge();
        mCockpit.addHit(pocket);
    }
    // False both for a counter that does not exist and for one that exists but is hidden, so a
    // false result does not tell the two apart.
    bool drawn(cQelLuckyChallengeSatellite2Cockpit::eWindow kind, u32 c) const {
        uExtGUICounter* counter = mCockpit.getCounter(kind, c);
        return counter && counter->isActiveAndDrawOn();
    }

    static inline seat_test::Layouts sLayouts;
    // The declaration order matters. mCommon, mBlock and mpData are initialised from mSeat and
    // must follow it. Destruction runs backwards, so the cockpit goes before the payout it points
    // to, and the unit manager goes last.
    sUnit mUnits{16, 256};
    seat_test::Seat mSeat;
    cQelDataCommonSatellite& mCommon = mSeat.mCommon;
    u8* mBlock = mSeat.mBlock;
    cQelDataSatellite* mpData = mSeat.mpData;
    cQelPayoutLuckyChallenge2 mPayout;
    TestLuckyCockpit mCockpit;
};

using W = cQelLuckyChallengeSatellite2Cockpit;

// The screen order differs from the character order at the end: key 66 is character 3 and key 67
// is character 2. Keys just outside 64 to 67 give kNone.
TEST_F(LuckyCockpit, KeysNameTheCharactersInScreenOrder) {
    EXPECT_EQ(W::keyCharacter(64), 0u);
    EXPECT_EQ(W::keyCharacter(65), 1u);
    EXPECT_EQ(W::keyCharacter(66), 3u);
    EXPECT_EQ(W::keyCharacter(67), 2u);
    EXPECT_EQ(W::keyCharacter(63), W::kNone);
    EXPECT_EQ(W::keyCharacter(68), W::kNone);
    // Zero still takes one digit, and the count stops at five: 10000 and 999999 both give 5.
    const std::pair<u32, s32> digits[] = {{0, 1}, {9, 1}, {10, 2}, {1000, 4}, {10000, 5}, {999999, 5}};
    for (auto [value, n] : digits) EXPECT_EQ(W::windowDigits(value), n) << value;
}

// Follows one bet through every place that keeps it: the window's counter, the seat data, the
// payout's entry for the character and the payout's total.
TEST_F(LuckyCockpit, FirstTouchChoosesTheCharacterAndStepsAddToItsBet) {
    mpData->addCredit(500);
    const u32 step = mpData->getBetStep();
    // With a step of zero the bet comparisons below would hold without any bet being placed, so
    // the test stops here instead.
    ASSERT_GT(step, 0u);
    // Rates shown before betting; nothing can be touched yet.
    EXPECT_EQ(mCockpit.getValue(W::WIN_RATE, 0), 600u);
    EXPECT_EQ(mCockpit.getValue(W::WIN_RATE, 3), 120u);
    // The bet window is open since SetUp(), but startBetting() has not been called, so the touch
    // must choose nobody.
    touch(64);
    EXPECT_EQ(mCockpit.getSelected(), W::kNone);

    mCockpit.startBetting();
    frame();
    for (u32 c = 0; c < 4; ++c) EXPECT_TRUE(mCockpit.getBetButton(c)->isEnabled()) << c;
    touch(67);  // Selka
    EXPECT_EQ(mCockpit.getSelected(), 2u);
    EXPECT_EQ(mCockpit.getValue(W::WIN_BET, 2), step);
    // The same step must reach the seat data and the payout as well as the screen. With one
    // character chosen, mBet4[2] and the total mBet are equal.
    EXPECT_EQ(mpData->getLuckyBet(2), step);
    EXPECT_EQ(mPayout.mBet4[2], static_cast<s32>(step));
    EXPECT_EQ(mPayout.mBet, step);
    // One accepted touch requests sound 6 exactly once. The list's size serves below to show that
    // a later touch was ignored.
    EXPECT_EQ(mCockpit.mSe, std::vector<s32>{6});
    EXPECT_EQ(mCockpit.getBetButton(2)->getPhase(), uExtGUIButton::PHASE_PRESSED);
    EXPECT_TRUE(drawn(W::WIN_BET, 2));
    EXPECT_FALSE(drawn(W::WIN_BET, 0));  // a zero counter is not drawn
    EXPECT_FALSE(drawn(W::WIN_HITS, 2));
    // The others are disabled, their rates grey, their touches ignored.
    for (u32 c : {0u, 1u, 3u}) {
        EXPECT_EQ(mCockpit.getBetButton(c)->getPhase(), uExtGUIButton::PHASE_DISABLED) << c;
        EXPECT_EQ(mCockpit.getRateWindow(c)->getPhase(), uExtGUIButton::PHASE_DISABLED) << c;
    }
    touch(64);
    // Key 64 belongs to a character that was not chosen: the selection stays at 2 and no second
    // sound is requested.
    EXPECT_EQ(mCockpit.getSelected(), 2u);
    EXPECT_EQ(mCockpit.mSe.size(), 1u);
    touch(67);
    // The second touch on the chosen character adds a step to the bet instead of replacing it.
    EXPECT_EQ(mCockpit.getValue(W::WIN_BET, 2), 2 * step);
    EXPECT_EQ(mCockpit.getSelectedBet(), 2 * step);
}

TEST_F(LuckyCockpit, ABetReachingTheLimitOrAStepAboveTheCreditDisablesTheButton) {
    mpData->addCredit(5000);
    // The maximum bet is set to 300 in the settings block first, so that advancing the step can
    // reach 300. The loop gives up after ten tries and the assertion after it reports that.
    qelLink::wr16(mCommon.getSettingsBlock(), qelLink::set::kMaxBet, 300);
    for (u32 i = 0; i < 10 && mpData->getBetStep() != 300; ++i) mpData->advanceBetStep();
    ASSERT_EQ(mpData->getBetStep(), 300u);
    const u32 step = mpData->getBetStep();
    mCockpit.startBetting();
    u32 touches = 0;
    // The bound of 50 touches keeps the test from hanging if the bet stops growing below the
    // limit.
    while (mCockpit.getValue(W::WIN_BET, 0) < W::kBetLimit && touches < 50) {
        touch(64);
        ++touches;
    }
    // A step that would pass 1000 places only the rest.
    EXPECT_EQ(mCockpit.getValue(W::WIN_BET, 0), 1000u);
    // The division rounds up. With a step of 300 the bet goes 300, 600, 900, 1000, which is (1000
    // + 299) / 300 = 4 touches, the last one adding only 100.
    EXPECT_EQ(touches, (1000 + step - 1) / step);
    EXPECT_EQ(mpData->getLuckyBet(0), 1000u);
    // Disabled once its press animation has played.
    for (u32 i = 0; i < 20 && mCockpit.getBetButton(0)->getPhase() == uExtGUIButton::PHASE_PRESSED; ++i) frame();
    frame();
    EXPECT_EQ(mCockpit.getBetButton(0)->getPhase(), uExtGUIButton::PHASE_DISABLED);
    // The sound count is taken before the extra touch, so an equal count afterwards shows that a
    // disabled button swallows the touch silently.
    const size_t sounds = mCockpit.mSe.size();
    touch(64);
    EXPECT_EQ(mCockpit.mSe.size(), sounds);
}

TEST_F(LuckyCockpit, ACreditShortOfOneStepDisablesEveryButton) {
    // One credit less than a step is the largest amount that still buys nothing, which puts the
    // test right at the boundary.
    mpData->addCredit(mpData->getBetStep() - 1);
    mCockpit.startBetting();
    touch(65);
    EXPECT_EQ(mCockpit.getSelected(), W::kNone);
    EXPECT_TRUE(mCockpit.mSe.empty());
    EXPECT_EQ(mpData->getLuckyBet(1), 0u);
    for (u32 c = 0; c < 4; ++c) EXPECT_EQ(mCockpit.getBetButton(c)->getPhase(), uExtGUIButton::PHASE_DISABLED) << c;
    // The missing credit makes exactly one step affordable, and all four buttons are enabled one
    // frame later. The cockpit therefore checks the credit during betting and not just when
    // betting starts.
    mpData->addCredit(1);
    frame();
    for (u32 c = 0; c < 4; ++c) EXPECT_EQ(mCockpit.getBetButton(c)->getPhase(), uExtGUIButton::PHASE_ENABLED) << c;
}

TEST_F(LuckyCockpit, HitsAndWinsFollowTheResults) {
    mpData->addCredit(100);
    mCockpit.startBetting();
    touch(65);  // Garvo, rate 200
    const u32 bet = mCockpit.getSelectedBet();
    ASSERT_GT(bet, 0u);
    // Closing the betting turns the keys off but leaves the window open, because the same window
    // goes on to show hits and wins.
    mCockpit.closeBetWindow();
    EXPECT_FALSE(mCockpit.mKeys);
    EXPECT_TRUE(mCockpit.isWindowOpen());
    // A ball for another character raises only its hit counter.
    result(0);
    frame();
    EXPECT_EQ(mCockpit.getValue(W::WIN_HITS, 0), 1u);
    EXPECT_TRUE(drawn(W::WIN_HITS, 0));
    // Character 0 was hit but carries no bet, so its win stays zero. The chosen character has no
    // hit yet, so its zero win counter is not drawn.
    EXPECT_EQ(mCockpit.getValue(W::WIN_WIN, 0), 0u);
    EXPECT_FALSE(drawn(W::WIN_WIN, 1));
    // Two balls for the chosen one.
    result(1);
    frame();
    // A rate of 200 is in hundredths of the bet, so each hit pays bet * 200 / 100. A bet of 10
    // shows 20 after one hit and 40 after two.
    EXPECT_EQ(mCockpit.getValue(W::WIN_WIN, 1), bet * 2);
    EXPECT_TRUE(drawn(W::WIN_WIN, 1));
    result(1);
    frame();
    EXPECT_EQ(mCockpit.getSelectedHits(), 2u);
    EXPECT_EQ(mCockpit.getValue(W::WIN_WIN, 1), bet * 4);
    // Result 4 sets no hit and zeroes every win in the payout.
    mCockpit.addHit(4);
    // Entry 6 is 2 + 4, the counter of result 4. judge() then clears the chosen character's win,
    // while the two hits on the cockpit's side remain.
    ++mPayout.mCounter[6];
    mPayout.judge();
    EXPECT_EQ(mPayout.mWin4[1], 0);
    EXPECT_EQ(mCockpit.getSelectedHits(), 2u);

    mCockpit.hideWindows();
    // Hiding removes the pocket rule altogether, whereas the window base still exists and is
    // merely no longer drawn.
    EXPECT_EQ(mCockpit.getPocketRule(), nullptr);
    EXPECT_FALSE(mCockpit.getWindowBase()->isActiveAndDrawOn());
}

TEST_F(LuckyCockpit, RatesGreyWhenBettingClosedWithoutAChoice) {
    mCockpit.startBetting();
    frame();
    // The enabled phase is checked first, so that the disabled phase below is known to come from
    // closing and not from the start.
    EXPECT_EQ(mCockpit.getRateWindow(0)->getPhase(), uExtGUIButton::PHASE_ENABLED);
    mCockpit.closeBetWindow();
    frame();
    for (u32 c = 0; c < 4; ++c) {
        EXPECT_EQ(mCockpit.getRateWindow(c)->getPhase(), uExtGUIButton::PHASE_DISABLED) << c;
        EXPECT_EQ(mCockpit.getBetButton(c)->getPhase(), uExtGUIButton::PHASE_HIDDEN) << c;
    }
    // With nobody chosen the selection is kNone, which is no valid index, so both getters must
    // answer zero without looking up a character.
    EXPECT_EQ(mCockpit.getSelectedBet(), 0u);
    EXPECT_EQ(mCockpit.getSelectedHits(), 0u);
}

}  // namespace

// ---- The mode ----

namespace {

// Layouts the mode's own screens look up, in addition to the cockpit's. The suites of both
// versions open this list.
const char* const kModePaths[] = {"st\\rlt\\lucky\\gui\\title",
                                  "st\\rlt\\lucky\\gui\\cancel",
                                  "st\\rlt\\lucky\\gui\\call_congratulations",
                                  "st\\rlt\\lucky\\gui\\v2_rule",
                                  "st\\cmn\\gui\\result_bad",
                                  "st\\rlt\\lucky\\gui\\v2_result_base",
                                  "st\\rlt\\lucky\\gui\\result_notbet",
                                  "st\\rlt\\lucky\\gui\\v2_result_pkrate",
                                  "st\\rlt\\lucky\\gui\\v2_result_bet",
                                  "st\\rlt\\lucky\\gui\\v2_result_cnt",
                                  "st\\rlt\\lucky\\gui\\v2_result_total",
                                  "st\\cmn\\wipe\\gui\\wipe_fade",
                                  "st\\rlt\\lucky\\gui\\v2_rule_bet"};

// The mode with its surroundings replaced: sounds are recorded, no sound bank is loaded, the
// cockpit is the recording one, and the characters' motions are plain variables that a test
// controls.
class LuckyChallengeTestMode : public cQelLuckyChallengeSatellite2 {
public:
    // The base class is constructed before mpData is set, so anything that needs the seat data has
    // to wait for init(), which the fixture calls afterwards.
    explicit LuckyChallengeTestMode(cQelDataSatellite* data) : cQelLuckyChallengeSatellite2(1), mpData(data) {}
    // end() is called while this class is still whole, so the mode's clean-up can still reach the
    // overrides and mpData.
    ~LuckyChallengeTestMode() override { end(); }

    cQelDataSatellite* getData() const override { return mpData; }
    void requestLuckySe(s32 n) override { mLuckySe.push_back(n); }
    void requestSe(s32 n) override { mSe.push_back(n); }
    void loadSoundBank() override {}
    cQelLuckyChallengeSatellite2Cockpit* createCockpit() override {
        auto* cockpit = new TestLuckyCockpit();
        cockpit->mpData = mpData;
        // mpBets is a second pointer for posting touches and does not own the cockpit, which is
        // handed to the mode. It stays null until the mode asks for a cockpit.
        mpBets = cockpit;
        return cockpit;
    }
    // Characters on stage: a motion each, ended when the test says so.
    s32 getCharacterMotion(u32 c) const override { return mOnStage ? mMotion[c] : -1; }
    bool isCharacterMotionEnd(u32 c) const override { return mEnded[c]; }
    // Starting a motion clears its end flag. Otherwise a wait for the new motion would pass at
    // once on the end of the previous one.
    void changeCharacterMotion(u32 c, s32 motion) override {
        mMotion[c] = motion;
        mEnded[c] = false;
    }
    void endMotions() {
        for (bool& e : mEnded) e = true;
    }

    cQelDataSatellite* mpData;
    TestLuckyCockpit* mpBets = nullptr;
    std::vector<s32> mLuckySe;
    std::vector<s32> mSe;
    // While this is false every character reports motion -1, and the steps run through without
    // waiting for motions. Tests about motions set it and then have to call endMotions()
    // themselves.
    bool mOnStage = false;
    s32 mMotion[4] = {};
    bool mEnded[4] = {};
};

// What the two modes' tests share: the mode stepped frame by frame with the
// unit manager, and a step run until the mode is idle again.
template <class Mode>
class ModeTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The pointer is cleared before the last frame because frame() updates the mode whenever
        // mpMode is set.
        delete mpMode;
        mpMode = nullptr;
        frame();  // the killed units go
    }
    void frame(u32 n = 1) {
        for (u32 i = 0; i < n; ++i) {
            // The mode runs before the units, as the cockpit does in the other fixture. Both
            // pointers are checked, since the mode may be gone already and the cockpit not made
            // yet.
            if (mpMode) mpMode->update();
            mUnits.update();
            mUnits.updatePassB();
            if (mpMode && mpMode->mpBets) mpMode->mpBets->mPressed.clear();
        }
    }
    // Posts the step and runs frames until the mode is idle again; the
    // frames taken (the limit when it never got there).
    u32 run(s32 step, u32 limit = 3000) {
        // A refused step is reported but does not stop the helper. The idle check after the loop
        // also reports a step that used up all its frames.
        EXPECT_TRUE(mpMode->requestStep(step)) << step;
        u32 n = 0;
        while (!mpMode->isIdle() && n < limit) {
            frame();
            ++n;
        }
        EXPECT_TRUE(mpMode->isIdle()) << "step " << step;
        return n;
    }
    // Up to the bet time with the touches (key codes, each one step), then
    // the pocket rule.
    void throughBetTime(std::initializer_list<u32> keys) {
        // Steps 72 to 75 finish by themselves, so run() can wait for them. Step 76 lasts until
        // endBetTime() is called and is therefore posted by hand.
        for (s32 step : {72, 73, 74, 75}) run(step);
        // A failed ASSERT inside a helper leaves only the helper. The calling test carries on, so
        // further failures after this one may be mere consequences.
        ASSERT_TRUE(mpMode->requestStep(76));
        frame();
        for (u32 key : keys) {
            // Assigning the set replaces its contents, and frame() empties it again, so each
            // listed key is one touch in a frame of its own. A repeated key adds another bet step.
            mpMode->mpBets->mPressed = {key};
            frame();
        }
        mpMode->endBetTime();
        frame();
        ASSERT_TRUE(mpMode->isIdle());
        run(78);
        run(79);
    }
    // One ball of the given result, then the step between balls.
    void ball(s32 pocket) {
        ASSERT_TRUE(mpMode->requestStep(80));
        // One frame lets step 80 begin before the result arrives. The step stays busy until
        // setResultPocket() supplies one.
        frame();
        mpMode->setResultPocket(pocket);
        for (u32 n = 0; !mpMode->isIdle() && n < 1000; ++n) frame();
        ASSERT_TRUE(mpMode->isIdle());
        run(81);
    }
    // Read straight from the seat's link block, so the tests see what the mode has written there
    // and not a value of its own.
    u32 linkCounter() const { return qelLink::rd32(mSeat.mBlock, qelLink::blk::kLinkCounter); }

    sUnit mUnits{16, 256};
    seat_test::Seat mSeat;
    cQelDataSatellite* mpData = mSeat.mpData;
    Mode* mpMode = nullptr;
};

class LuckyMode : public ModeTest<LuckyChallengeTestMode> {
protected:
    // Opens the cockpit's and the mode's paths with the shared description, then gives the win
    // counter's path a description of its own.
    static void SetUpTestSuite() {
        std::vector<const char*> paths(std::begin(cQelLuckyChallengeSatellite2Cockpit::kLayoutPaths),
                                       std::end(cQelLuckyChallengeSatellite2Cockpit::kLayoutPaths));
        paths.insert(paths.end(), std::begin(kModePaths), std::end(kModePaths));
        sLayouts.open(luckyLayout(), paths);
        LayoutDesc win;
        // The win counter looks for other names than the betting windows and has six digit parts
        // instead of five.
        win.mParts = {"fig_win", "fig_num1", "fig_num2", "fig_num3", "fig_num4", "fig_num5", "fig_num6"};
        win.mItems = {"num"};
        win.mVars = {{"figure", &cExtGUIVarFigure::DTI}};
        sLayouts.put("st\\cmn\\gui\\get_mdl_nm", win);
    }
    static void TearDownTestSuite() { sLayouts.close(); }
    void SetUp() override {
        mpMode = new LuckyChallengeTestMode(mpData);
        // init() is kept out of the constructor, and a failure here ends the set-up so that the
        // test body does not run with an unready mode.
        ASSERT_TRUE(mpMode->init());
    }
    // The lucky value is a 16 bit field in the link block, unlike the 32 bit link counter above.
    u32 luckyValue() const { return qelLink::rd16(mSeat.mBlock, qelLink::blk::kLuckyValue); }

    static inline seat_test::Layouts sLayouts;
};

}  // namespace

TEST_F(LuckyMode, AWinningBetIsPaidAfterTheResultTotals) {
    mpData->addCredit(1000);
    const u32 step = mpData->getBetStep();
    // Key 65 is character 1, and two touches make a bet of two steps.
    throughBetTime({65, 65});  // Garvo, rate 200, two steps
    EXPECT_EQ(mpMode->getCockpit()->getSelected(), 1u);
    EXPECT_EQ(mpMode->getPayout()->mBet4[1], static_cast<s32>(2 * step));
    EXPECT_NE(mpMode->getCockpit()->getPocketRule(), nullptr);

    ball(1);
    // One hit pays 2 * step * 200 / 100, which is 4 * step. The ball for character 0 that follows
    // must leave this value as it is.
    EXPECT_EQ(luckyValue(), 4 * step);  // the chosen character's win so far
    ball(0);
    EXPECT_EQ(luckyValue(), 4 * step);
    ball(1);
    // Bet times rate times hits, divided by 100. With a step of 10 that is 20 * 200 * 2 / 100 =
    // 80.
    const u32 win = 2 * step * 200 * 2 / 100;
    EXPECT_EQ(luckyValue(), win);

    // Step 85 is posted by hand and not through run(), because its screens have to be looked at
    // while the step is still going on.
    ASSERT_TRUE(mpMode->requestStep(85));
    frame();
    EXPECT_NE(mpMode->getScreen(LuckyChallengeTestMode::SCR_WIPE), nullptr);
    u32 n = 0;
    while (!mpMode->getScreen(LuckyChallengeTestMode::SCR_CLEAR) && n++ < 200) frame();
    ASSERT_NE(mpMode->getScreen(LuckyChallengeTestMode::SCR_CLEAR), nullptr);
    // By the time the clear screen exists, the win is already fixed and written to the link
    // counter, ahead of the result totals.
    EXPECT_EQ(mpMode->getWin(), win);
    EXPECT_EQ(linkCounter(), win);
    EXPECT_EQ(mpMode->mLuckySe.back(), 25);
    mpMode->getScreen(LuckyChallengeTestMode::SCR_CLEAR)->kill();  // its layout has played
    n = 0;
    while (!mpMode->getScreen(LuckyChallengeTestMode::SCR_RESULT) && n++ < 200) frame();
    auto* result =
        static_cast<uQelLuckyChallengeSatellite2Result*>(mpMode->getScreen(LuckyChallengeTestMode::SCR_RESULT));
    ASSERT_NE(result, nullptr);
    // The payout must stay open while the result screen is up. It is marked as ended only by the
    // time the step is idle.
    EXPECT_FALSE(mpMode->getPayout()->mEnded);
    n = 0;
    while (!mpMode->isIdle() && n++ < 1000) frame();
    EXPECT_TRUE(mpMode->isIdle());
    EXPECT_TRUE(mpMode->isEnd());
    EXPECT_TRUE(mpMode->getPayout()->mEnded);
    EXPECT_EQ(mpMode->getPayout()->mBaseWin, win);
    EXPECT_EQ(mpMode->getPayout()->mFinalWin, win);
    EXPECT_EQ(mpMode->getPayout()->mFailed, 0);

    // These two closing steps leave both the lucky value and the link counter at zero for whatever
    // follows.
    run(87);
    run(88);
    EXPECT_EQ(luckyValue(), 0u);
    EXPECT_EQ(linkCounter(), 0u);
}

// A ball in a lucky pocket comes with the lucky kind 7: it is one of the
// challenge's balls, but no character's hit and no loss, so two hits of the
// chosen character in three balls pay its rate twice.
TEST_F(LuckyMode, ALuckyPocketsBallIsABallOfTheChallengeButNoHit) {
    mpData->addCredit(1000);
    const u32 step = mpData->getBetStep();
    throughBetTime({64, 64});  // Tobin, rate 600, two steps
    ball(0);
    // With a step of 10 the bet is 20, so one hit pays 20 * 600 / 100 = 120 and two hits pay 240.
    // The ball with kind 7 between them must not change the 120.
    const u32 once = 2 * step * 600 / 100;
    EXPECT_EQ(luckyValue(), once);
    ball(7);
    EXPECT_EQ(luckyValue(), once);
    EXPECT_EQ(mpMode->getCockpit()->getSelectedHits(), 1u);
    ball(0);
    const u32 win = 2 * step * 600 * 2 / 100;
    EXPECT_EQ(luckyValue(), win);
    EXPECT_EQ(mpMode->getPayout()->mCounter[1], 3);  // balls
    EXPECT_EQ(mpMode->getPayout()->mCounter[2], 2);  // Tobin's hits
    EXPECT_EQ(mpMode->getPayout()->mCounter[6], 0);  // no loss

    // The lucky ball must also leave the ending alone: the clear screen appears as after any win,
    // and the full amount is recorded.
    ASSERT_TRUE(mpMode->requestStep(85));
    u32 n = 0;
    while (!mpMode->getScreen(LuckyChallengeTestMode::SCR_CLEAR) && n++ < 200) frame();
    ASSERT_NE(mpMode->getScreen(LuckyChallengeTestMode::SCR_CLEAR), nullptr);
    mpMode->getScreen(LuckyChallengeTestMode::SCR_CLEAR)->kill();  // its layout has played
    n = 0;
    while (!mpMode->isIdle() && n++ < 1000) frame();
    ASSERT_TRUE(mpMode->isEnd());
    EXPECT_EQ(mpMode->getWin(), win);
    EXPECT_EQ(mpMode->getPayout()->mBaseWin, win);
}

TEST_F(LuckyMode, ALastLosingResultShowsTheLoseScreenAndEndsWithoutTotals) {
    mpData->addCredit(1000);
    throughBetTime({64});
    ball(0);
    // A win must exist before the losing ball, otherwise the zero after it would prove nothing.
    EXPECT_GT(luckyValue(), 0u);
    ball(4);
    EXPECT_EQ(luckyValue(), 0u);
    EXPECT_EQ(mpMode->getPayout()->mWin4[0], 0);
    mpMode->mOnStage = true;  // the characters take part from here
    ASSERT_TRUE(mpMode->requestStep(85));
    u32 n = 0;
    while (!mpMode->getScreen(LuckyChallengeTestMode::SCR_LOSE) && n++ < 200) frame();
    ASSERT_NE(mpMode->getScreen(LuckyChallengeTestMode::SCR_LOSE), nullptr);
    // Sound 72 is the latest one requested at the moment the lose screen is present.
    EXPECT_EQ(mpMode->mSe.back(), 72);
    n = 0;
    while (mpMode->mMotion[0] != LuckyChallengeTestMode::kMotions[5][0] && n++ < 200) frame();
    EXPECT_EQ(mpMode->mMotion[2], LuckyChallengeTestMode::kMotions[5][2]);
    frame(3);
    // Three frames pass without progress because the end flags are still false. The sub step moves
    // on only after endMotions().
    EXPECT_EQ(mpMode->getSubStep(), 8);  // the lose motions still play
    mpMode->endMotions();
    frame();
    // One frame after the motions end, character 0 has moved from row 5 of kMotions to row 6.
    EXPECT_EQ(mpMode->mMotion[0], LuckyChallengeTestMode::kMotions[6][0]);
    while (!mpMode->isIdle() && n++ < 400) frame();
    EXPECT_TRUE(mpMode->isEnd());
    // No result screen is left at the end and the win is zero, yet the payout is still marked as
    // ended, so a loss is closed like any other game.
    EXPECT_EQ(mpMode->getScreen(LuckyChallengeTestMode::SCR_RESULT), nullptr);
    EXPECT_EQ(mpMode->getWin(), 0u);
    EXPECT_TRUE(mpMode->getPayout()->mEnded);
}

TEST_F(LuckyMode, NoBetWinsNothingAndShowsTheNoBetPanel) {
    mpData->addCredit(1000);
    // An empty key list runs the bet time without a touch, so no character is chosen and the ball
    // that follows can win nothing.
    throughBetTime({});
    ball(2);
    EXPECT_EQ(luckyValue(), 0u);
    ASSERT_TRUE(mpMode->requestStep(85));
    u32 n = 0;
    while (!mpMode->getScreen(LuckyChallengeTestMode::SCR_RESULT) && n++ < 200) frame();
    auto* result =
        static_cast<uQelLuckyChallengeSatellite2Result*>(mpMode->getScreen(LuckyChallengeTestMode::SCR_RESULT));
    ASSERT_NE(result, nullptr);
    // A game without a bet is neither won nor lost: both the clear and the lose screen are skipped
    // and the mode goes straight to the result.
    EXPECT_EQ(mpMode->getScreen(LuckyChallengeTestMode::SCR_CLEAR), nullptr);
    EXPECT_EQ(mpMode->getScreen(LuckyChallengeTestMode::SCR_LOSE), nullptr);
    while (!result->isDone() && n++ < 200) {
        // The base's state is taken before the frame runs. If it was open by then, that very frame
        // has to finish the result, with no counting in between.
        const bool shown = result->getBase()->isOpen();
        frame();
        if (shown) {
            EXPECT_TRUE(result->isDone());  // in the first move with the base shown
        }
    }
    // Also catches the loop above ending at its frame limit instead of at the result. The count
    // carries on from the earlier wait.
    EXPECT_TRUE(result->isDone());
    ASSERT_NE(result->getPanel(uQelLuckyChallengeSatellite2Result::PANEL_NO_BET), nullptr);
    EXPECT_TRUE(result->getPanel(uQelLuckyChallengeSatellite2Result::PANEL_NO_BET)->isActiveAndDrawOn());
    // Only the panel for a missing bet is made. The total panel does not exist at all, as opposed
    // to being hidden.
    EXPECT_EQ(result->getPanel(uQelLuckyChallengeSatellite2Result::PANEL_TOTAL), nullptr);
    while (!mpMode->isIdle() && n++ < 600) frame();
    EXPECT_TRUE(mpMode->isEnd());
    EXPECT_EQ(mpMode->getWin(), 0u);
}

TEST_F(LuckyMode, CancelRecordsAGameNotHeld) {
    mpData->addCredit(1000);
    // SetUp() has already called init(), so this also shows that the mode accepts a second call
    // before its first step.
    ASSERT_TRUE(mpMode->init());
    run(72);
    run(73);
    run(74);
    run(75);
    // Step 77 takes the place of the bet time and the balls, and the mode reaches its end straight
    // from here.
    const u32 frames = run(77);
    EXPECT_GE(frames, 90u);  // the cancel screen shows for 90 frames
    EXPECT_TRUE(mpMode->isEnd());
    // A cancelled game is recorded as failed and ended together, which distinguishes it from a
    // lost game, where only mEnded is checked as set.
    EXPECT_EQ(mpMode->getPayout()->mFailed, 1);
    EXPECT_TRUE(mpMode->getPayout()->mEnded);
    EXPECT_EQ(mpMode->getScreen(LuckyChallengeTestMode::SCR_RESULT), nullptr);
}

TEST_F(LuckyMode, EntranceWaitsForTheMotionsAndSuspensionHoldsTheSteps) {
    // Set before init() is called again, so that this second call finds the characters on stage
    // and gives them their waiting motion.
    mpMode->mOnStage = true;
    ASSERT_TRUE(mpMode->init());
    EXPECT_EQ(mpMode->mMotion[0], 39);  // waiting
    ASSERT_TRUE(mpMode->requestStep(72));
    frame(3);
    // The entrance motion depends on the character: 40 for character 0 and 38 for character 1. The
    // step stays busy until these motions end.
    EXPECT_EQ(mpMode->mMotion[0], 40);
    EXPECT_EQ(mpMode->mMotion[1], 38);
    EXPECT_FALSE(mpMode->isIdle());
    mpMode->endMotions();
    frame();
    // A single frame both starts the motion after the entrance and makes the mode idle.
    EXPECT_EQ(mpMode->mMotion[0], 41);
    EXPECT_TRUE(mpMode->isIdle());

    // A lucky value other than zero is written first, so that the zero after suspend() can only
    // come from suspending.
    mpData->setLuckyShortValue(77);
    mpMode->suspend();
    EXPECT_EQ(luckyValue(), 0u);
    // A suspended mode still accepts a step but does not finish it. One frame after resume() is
    // enough to complete it.
    ASSERT_TRUE(mpMode->requestStep(74));
    frame(5);
    EXPECT_FALSE(mpMode->isIdle());
    mpMode->resume();
    frame();
    EXPECT_TRUE(mpMode->isIdle());

    // A result of -1 is stored as given but counts as no ball, so the ball counter stays at zero.
    mpMode->setResultPocket(-1);
    EXPECT_EQ(mpMode->getResultPocket(), -1);
    EXPECT_EQ(mpMode->getPayout()->mCounter[1], 0);
}

TEST_F(LuckyMode, ScreensKeepTheirTimes) {
    auto* rule = new uQelLuckyChallengeSatellite2Rule();
    // The link turns null when its unit is gone, which the raw pointer cannot show. The loop below
    // asks the link before it uses the pointer.
    UnitLink ruleLink;
    ruleLink = rule;
    mUnits.addUnit(13, rule, 1);
    auto* cancel = new uQelLuckyChallengeSatelliteCancel();
    UnitLink cancelLink;
    cancelLink = cancel;
    mUnits.addUnit(13, cancel, 1);
    // Runs the unit manager alone. The mode takes no part in this test, so the screens are timed
    // purely by their own counters.
    auto step = [&] {
        mUnits.update();
        mUnits.updatePassB();
    };
    step();  // startup, opening
    u32 ruleShown = 0, cancelShown = 0, secondPageAt = 0, ruleCloseAt = 0, cancelCloseAt = 0;
    for (u32 i = 0; i < 600 && (ruleLink.get() || cancelLink.get()); ++i) {
        // The states are read before the step, so a frame counts as shown if the screen was open
        // when it began. The frame in which closing starts is therefore still counted.
        const bool ruleOpen = ruleLink.get() && rule->isOpen();
        const bool cancelOpen = cancelLink.get() && cancel->isOpen();
        const bool page = ruleLink.get() && rule->isSecondPage();
        step();
        if (ruleOpen) {
            ++ruleShown;
            if (!page && rule->isSecondPage()) secondPageAt = ruleShown;
            if (!ruleCloseAt && rule->getPhase() == uExtGUIInstantDisp::PHASE_CLOSING) ruleCloseAt = ruleShown;
        }
        if (cancelOpen) {
            ++cancelShown;
            if (!cancelCloseAt && cancel->getPhase() == uExtGUIInstantDisp::PHASE_CLOSING) cancelCloseAt = cancelShown;
        }
    }
    // The page turns in the 211th shown frame and closing starts in the 422nd, twice 211, so both
    // pages get the same time. The cancel screen starts closing in the 91st, after 90 complete
    // frames.
    EXPECT_EQ(secondPageAt, 211u);
    EXPECT_EQ(ruleCloseAt, 422u);
    EXPECT_EQ(cancelCloseAt, 91u);
    // Both screens leave the unit manager on their own after closing, as nothing in this test
    // kills them.
    EXPECT_EQ(ruleLink.get(), nullptr);
    EXPECT_EQ(cancelLink.get(), nullptr);
}

// The bet rule (a hold of 45 frames) and the win counter (closes after 60
// shown frames), both made by name as the programs register them.
TEST_F(LuckyMode, TheBetRuleHoldsAndTheWinCounterClosesAfterSixtyShownFrames) {
    // The unique_ptr holds each new object until its type has been checked. A failed assertion
    // returns from the test, and the objects are then still deleted.
    std::unique_ptr<VxObject> madeRule(VxDTI::findByName("uQelLuckyChallengeSatellite2ExplainBet")->newInstance());
    std::unique_ptr<VxObject> madeWin(VxDTI::findByName("uQelLuckyChallengeSatelliteWin")->newInstance());
    auto* rule = madeRule->as<uQelLuckyChallengeSatellite2ExplainBet>();
    auto* win = madeWin->as<uQelLuckyChallengeSatelliteWin>();
    ASSERT_NE(rule, nullptr);
    ASSERT_NE(win, nullptr);
    // Released only after both casts have succeeded. From here on the unit manager is to take the
    // units over, and deleting them here as well would destroy them twice.
    madeRule.release();
    madeWin.release();
    // The value is set before the unit is added, so it is in place when the startup frame runs.
    win->setWin(12345);
    EXPECT_EQ(win->getValue(), 12345u);
    UnitLink ruleLink, winLink;
    ruleLink = rule;
    winLink = win;
    mUnits.addUnit(13, rule, 1);
    mUnits.addUnit(13, win, 1);
    frame();  // startup, opening
    ASSERT_NE(rule->getResource(), nullptr);
    ASSERT_NE(win->getResource(), nullptr);
    // ruleFrames starts at 1 to count the startup frame that has just run, in which the hold was
    // not yet over.
    u32 winShown = 0, winCloseAt = 0, ruleFrames = 1;
    // The win counter removes itself, so it is reached through its link. The rule stays alive
    // until kill() below and can be asked directly.
    for (u32 i = 0; i < 300 && (winLink.get() || !rule->isHoldDone()); ++i) {
        const bool winOpen = winLink.get() && win->isOpen();
        frame();
        if (!rule->isHoldDone()) ++ruleFrames;
        if (winOpen) {
            ++winShown;
            if (!winCloseAt && win->getPhase() == uExtGUIInstantDisp::PHASE_CLOSING) winCloseAt = winShown;
        }
    }
    EXPECT_TRUE(rule->isHoldDone());
    EXPECT_EQ(ruleFrames, 44u);  // done in the 45th frame since it was added
    EXPECT_EQ(winCloseAt, 61u);
    EXPECT_EQ(winLink.get(), nullptr);
    // This counter has room for six digits, so 100000 gives 6 where the betting windows stop at 5.
    const std::pair<u32, s32> digits[] = {{0, 1}, {9, 1}, {10, 2}, {99999, 5}, {100000, 6}, {999999, 6}};
    for (auto [value, n] : digits) EXPECT_EQ(uQelLuckyChallengeSatelliteWin::digitsOf(value), n) << value;
    rule->kill();
    frame();
}

// ---- The first version's betting screen ----

namespace {

// Like the second version's recording cockpit, with a separate list for the lucky sounds. Stop
// requests are dropped, so mLuckySe holds just the sounds that were started.
class TestV1Cockpit : public cQelLuckyChallengeSatelliteCockpit {
public:
    ~TestV1Cockpit() override { releaseUnits(); }
    cQelDataSatellite* getData() const override { return mpData; }
    void requestSe(s32 number) override { mSe.push_back(number); }
    void requestLuckySe(s32 number) override { mLuckySe.push_back(number); }
    void stopLuckySe(s32) override {}
    void setBetKeys(bool on) override { mKeys = on; }
    bool isKeyPressed(u32 key) const override { return mKeys && mPressed.count(key); }

    cQelDataSatellite* mpData = nullptr;
    std::vector<s32> mSe;
    std::vector<s32> mLuckySe;
    bool mKeys = false;
    std::set<u32> mPressed;
};

// Here every test begins with betting already open, a step of 10 and 5000 credits, so bet() works
// from the first line of a test.
class LuckyV1Cockpit : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sLayouts.open(luckyLayout(),
                      {std::begin(cQelLuckyChallengeSatelliteCockpit::kLayoutPaths),
                       std::end(cQelLuckyChallengeSatelliteCockpit::kLayoutPaths)});
    }
    static void TearDownTestSuite() { sLayouts.close(); }
    void SetUp() override {
        // Coins from half the bet.
        setupLuckyPayout(mPayout, 1, 0.5f);
        // The step setting must be in the settings block before resetBetStep(), after which the
        // seat bets in steps of 10.
        qelLink::wr16(mSeat.mCommon.getSettingsBlock(), qelLink::set::kBetStep + 2, 10);
        mpData->resetBetStep();
        mpData->addCredit(5000);
        mCockpit.mpData = mpData;
        mCockpit.setup(1, &mPayout);
        // The map is opened before betting starts, because the treasures and coin icons are read
        // while the bets are being placed.
        mCockpit.openMap();
        mCockpit.startBetting();
    }
    void TearDown() override {
        mCockpit.releaseUnits();
        frame();
    }
    void frame(u32 n = 1) {
        for (u32 i = 0; i < n; ++i) {
            mCockpit.update();
            mUnits.update();
            mUnits.updatePassB();
            mCockpit.mPressed.clear();
        }
    }
    // Each touch gets a frame of its own, so the bet grows by times steps until the limit or the
    // credit stops it.
    void bet(u32 key, u32 times = 1) {
        for (u32 i = 0; i < times; ++i) {
            mCockpit.mPressed = {key};
            frame();
        }
    }
    // Gives -1 when the coin or its first item is missing, so a comparison with a label fails
    // cleanly instead of following a null pointer.
    static s32 label(uQelGUIMultiDisp* coin) {
        return coin && coin->getItemA(0) ? static_cast<s32>(coin->getItemA(0)->getChildSequenceId()) : -1;
    }

    static inline seat_test::Layouts sLayouts;
    sUnit mUnits{16, 256};
    seat_test::Seat mSeat;
    cQelDataSatellite* mpData = mSeat.mpData;
    cQelPayoutLuckyChallenge mPayout;
    TestV1Cockpit mCockpit;
};

}  // namespace

TEST_F(LuckyV1Cockpit, CoinLabelsAndMapTargets) {
    // A value between two coins takes the label of the smaller one: 7 is shown as a 5. coinValue()
    // leads back from a label to its coin for the five real values.
    const std::pair<u32, s32> labels[] = {{5, 10020}, {10, 10021}, {30, 10022}, {50, 10023}, {100, 10024}, {7, 10020}};
    for (auto [value, seq] : labels) EXPECT_EQ(cQelLuckyChallengeSatelliteCockpit::coinLabel(value), seq) << value;
    for (u32 value : {5u, 10u, 30u, 50u, 100u}) {
        const s32 seq = cQelLuckyChallengeSatelliteCockpit::coinLabel(value);
        EXPECT_EQ(cQelLuckyChallengeSatelliteCockpit::coinValue(seq), value) << seq;
    }
    // The first two map steps are 40 long and the last only 20, which is why the final move in the
    // map test takes half as many frames.
    EXPECT_FLOAT_EQ(cQelLuckyChallengeSatelliteCockpit::mapTarget(1), 40.0f);
    EXPECT_FLOAT_EQ(cQelLuckyChallengeSatelliteCockpit::mapTarget(2), 80.0f);
    EXPECT_FLOAT_EQ(cQelLuckyChallengeSatelliteCockpit::mapTarget(3), 100.0f);
}

TEST_F(LuckyV1Cockpit, BetsOnAllCharactersPlaceTreasuresAndCoins) {
    ASSERT_EQ(mpData->getBetStep(), 10u);
    bet(64);  // 10: treasure 30, coins 3 and 2 -> none
    // The treasure is three times the bet. The two coins are worth 30 and 20 hundredths of it,
    // rounded down to a coin of 5, 10, 30, 50 or 100, and a value under 5 gives no coin.
    EXPECT_EQ(mCockpit.getBet(0), 10u);
    EXPECT_EQ(mCockpit.getTreasure(0), 30u);
    EXPECT_FALSE(mCockpit.hasCoinIcon(0, 0));
    EXPECT_FALSE(mCockpit.hasCoinIcon(0, 1));
    bet(64);  // 20: coins 6 -> 5 and 4 -> none
    ASSERT_TRUE(mCockpit.hasCoinIcon(0, 0));
    EXPECT_EQ(label(mCockpit.getCoinIcon(0, 0)), 10020);
    EXPECT_FALSE(mCockpit.hasCoinIcon(0, 1));
    bet(64, 8);  // 100: coins 30 and 20 -> 10; the first coin relabelled
    EXPECT_EQ(label(mCockpit.getCoinIcon(0, 0)), 10022);
    EXPECT_EQ(mCockpit.getCoinIcon(0, 0)->getPart(0)->getSequence(), 10013);
    EXPECT_EQ(label(mCockpit.getCoinIcon(0, 1)), 10021);
    // Every character takes bets, each up to 1000.
    for (u32 key : {65u, 66u, 67u}) bet(key);
    for (u32 c = 1; c < 4; ++c) EXPECT_EQ(mCockpit.getBet(c), 10u) << c;
    // Character 1 already has 10, so 99 of these touches bring it to 1000 and the remaining 21 are
    // ignored.
    bet(65, 120);
    EXPECT_EQ(mCockpit.getBet(1), 1000u);
    EXPECT_EQ(mpData->getLuckyBet(1), 1000u);
    // Characters 2 and 3 contribute 10 each, which makes 1120 in all. The limit of 1000 applies to
    // each character and not to the sum.
    EXPECT_EQ(mCockpit.getTotalBet(), 1000u + 100u + 20u);
    EXPECT_EQ(mPayout.mBet, 1120u);
    const size_t sounds = mCockpit.mSe.size();
    bet(65);  // at the limit: ignored without a sound
    EXPECT_EQ(mCockpit.mSe.size(), sounds);
}

TEST_F(LuckyV1Cockpit, MapStepsCollectEachCoinOnceAndStopAtTheGoal) {
    bet(64, 10);  // coins 30 and 10
    mCockpit.closeBetWindow();
    u32 frames = 0;
    mCockpit.advanceMapIcon(0);
    mCockpit.advanceMapIcon(0);  // still moving: ignored
    while (mCockpit.getCoinTotal() == 0 && frames++ < 100) frame();
    // The loop stops on the coin total before the counter is raised again, so frames is the exact
    // number of frames run: one for each of the 40 units of the first map step.
    EXPECT_EQ(frames, 40u);
    EXPECT_EQ(mCockpit.getMapStep(0), 1u);
    EXPECT_EQ(mCockpit.getCoinTotal(), 30u);
    EXPECT_NE(mCockpit.getGetMark(0, 0), nullptr);
    EXPECT_EQ(mCockpit.mLuckySe.back(), 0);
    // The second step takes another 40 frames and collects the coin of 10, making 40. The first
    // coin must not be counted again.
    mCockpit.advanceMapIcon(0);
    frame(40);
    EXPECT_EQ(mCockpit.getCoinTotal(), 40u);
    mCockpit.advanceMapIcon(0);
    // The last step is 20 long and carries no coin, so just the map step changes.
    frame(20);
    EXPECT_EQ(mCockpit.getMapStep(0), 3u);
    mCockpit.advanceMapIcon(0);  // past the goal: nothing
    frame(5);
    EXPECT_EQ(mCockpit.getMapStep(0), 3u);
    EXPECT_EQ(mCockpit.getCoinTotal(), 40u);
    // A character without coins moves without collecting.
    mCockpit.advanceMapIcon(2);
    frame(40);
    // Character 2 has no bet and therefore no coins, but a hit still moves its icon.
    EXPECT_EQ(mCockpit.getMapStep(2), 1u);
    EXPECT_EQ(mCockpit.getCoinTotal(), 40u);
}

TEST_F(LuckyV1Cockpit, AChanceMultipliesTheTreasuresOneCharacterAfterAnother) {
    bet(64, 2);  // treasure 60
    bet(66, 1);  // treasure 30
    mCockpit.closeBetWindow();
    frame(5);
    mCockpit.applyChance();  // first chance: x 2
    EXPECT_EQ(mPayout.mCount, 1);
    // applyChance() sets the targets for all characters at once, while the treasures shown follow
    // one at a time. getCounting() names the character whose turn it is, and -1 means nobody.
    EXPECT_EQ(mCockpit.getTarget(0), 120u);
    EXPECT_EQ(mCockpit.getTarget(2), 60u);
    EXPECT_EQ(mCockpit.getCounting(), 0);
    frame();
    EXPECT_EQ(mCockpit.getTreasure(0), 120u);
    // Reading the grown treasure also uses it up: the first call gives character 0 and the second
    // -1, so one growth is reported once.
    EXPECT_EQ(mCockpit.takeGrownTreasure(), 0);
    EXPECT_EQ(mCockpit.takeGrownTreasure(), -1);
    EXPECT_EQ(mCockpit.getTreasure(2), 30u);  // still waiting for its turn
    u32 n = 0;
    while (mCockpit.getTreasure(2) != 60u && n++ < 100) frame();
    EXPECT_EQ(mCockpit.getTreasure(2), 60u);
    while (mCockpit.getCounting() >= 0 && n++ < 200) frame();
    EXPECT_EQ(mCockpit.getCounting(), -1);
    // The fourth chance and later multiply by 1: nothing grows.
    mCockpit.applyChance();  // x 3, pending
    mCockpit.applyChance();  // shows the pending 360 at once, then x 5
    // The second chance makes 120 * 3 = 360, and the third makes 360 * 5 = 1800. Each new chance
    // completes what is still pending first, so no multiplication is lost.
    EXPECT_EQ(mCockpit.getTreasure(0), 360u);
    EXPECT_EQ(mCockpit.getTarget(0), 1800u);
    mCockpit.applyChance();
    EXPECT_EQ(mCockpit.getTreasure(0), 1800u);
    // The fourth chance is still counted although it multiplies by 1. With target and treasure
    // equal, no character begins to count.
    EXPECT_EQ(mPayout.mCount, 4);
    EXPECT_EQ(mCockpit.getCounting(), -1);
}

TEST_F(LuckyV1Cockpit, StocksSlideToTheTopRowInThirtyFrames) {
    mCockpit.openPocketRule();
    EXPECT_TRUE(mCockpit.isSliding());
    u32 n = 0;
    while (mCockpit.isSliding() && n++ < 100) frame();
    // Adding a thirtieth thirty times need not give exactly 1 in floating point, so one extra
    // frame is allowed.
    EXPECT_GE(n, 30u);  // 30 steps of a thirtieth, give or take the rounding
    EXPECT_LE(n, 31u);
    EXPECT_FLOAT_EQ(mCockpit.getStockPosition(0).x, 400.0f);
    EXPECT_FLOAT_EQ(mCockpit.getStockPosition(3).x, 880.0f);
    EXPECT_FLOAT_EQ(mCockpit.getStockPosition(3).y, 44.0f);
}

// ---- The first version's mode ----

namespace {

// Added to the shared kModePaths, since this version has result panels and a rule screen of its
// own.
const char* const kV1ModePaths[] = {"st\\rlt\\lucky\\gui\\rule",           "st\\cmn\\gui\\startend_goal",
                                    "st\\rlt\\lucky\\gui\\result_base",    "st\\rlt\\lucky\\gui\\result_1",
                                    "st\\rlt\\lucky\\gui\\result_3",       "st\\rlt\\lucky\\gui\\result_total",
                                    "st\\rlt\\lucky\\gui\\result_treasure"};

// The first version's counterpart of the recording mode. It has no motion overrides, because these
// tests never wait for the characters.
class TestModeV1 : public cQelLuckyChallengeSatellite {
public:
    explicit TestModeV1(cQelDataSatellite* data) : cQelLuckyChallengeSatellite(1), mpData(data) {}
    ~TestModeV1() override { end(); }

    cQelDataSatellite* getData() const override { return mpData; }
    void requestLuckySe(s32 n) override { mLuckySe.push_back(n); }
    void stopLuckySe(s32) override {}
    void requestSe(s32 n) override { mSe.push_back(n); }
    void loadSoundBank() override {}
    // Fills the payout with the test's own values, taking the station from the mode and coins from
    // half the bet as in the cockpit tests.
    void preparePayout() override { setupLuckyPayout(*mpPayout, mStation, 0.5f); }
    cQelLuckyChallengeSatelliteCockpit* createCockpit() override {
        auto* cockpit = new TestV1Cockpit();
        cockpit->mpData = mpData;
        mpBets = cockpit;
        return cockpit;
    }

    cQelDataSatellite* mpData;
    TestV1Cockpit* mpBets = nullptr;
    std::vector<s32> mLuckySe;
    std::vector<s32> mSe;
};

class LuckyV1Mode : public ModeTest<TestModeV1> {
protected:
    static void SetUpTestSuite() {
        std::vector<const char*> paths(std::begin(cQelLuckyChallengeSatelliteCockpit::kLayoutPaths),
                                       std::end(cQelLuckyChallengeSatelliteCockpit::kLayoutPaths));
        paths.insert(paths.end(), std::begin(kModePaths), std::end(kModePaths));
        paths.insert(paths.end(), std::begin(kV1ModePaths), std::end(kV1ModePaths));
        sLayouts.open(luckyLayout(), paths);
    }
    static void TearDownTestSuite() { sLayouts.close(); }
    void SetUp() override {
        // The step and the credit are prepared before the mode is created, so init() already finds
        // them in the seat data.
        qelLink::wr16(mSeat.mCommon.getSettingsBlock(), qelLink::set::kBetStep + 2, 10);
        mpData->resetBetStep();
        mpData->addCredit(5000);
        mpMode = new TestModeV1(mpData);
        ASSERT_TRUE(mpMode->init());
    }

    static inline seat_test::Layouts sLayouts;
};

}  // namespace

TEST_F(LuckyV1Mode, ThreeHitsSalvageAChestAndPayItsTreasureWithTheCoins) {
    throughBetTime({64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 65});  // Tobin 100, Garvo 10
    cQelLuckyChallengeSatelliteCockpit* bets = mpMode->getCockpit();
    // Ten touches of 10 make a bet of 100, and three times that is the treasure of 300.
    EXPECT_EQ(bets->getTreasure(0), 300u);
    ASSERT_NE(mpMode->getChest(0), nullptr);
    EXPECT_TRUE(mpMode->getChest(0)->isAtRest());
    ASSERT_NE(mpMode->getCoin(0, 0), nullptr);  // Tobin's coins: 30 and 10
    ASSERT_NE(mpMode->getCoin(0, 1), nullptr);
    EXPECT_EQ(mpMode->getCoin(1, 0), nullptr);  // Garvo's bet buys no coin

    ball(0);
    // Each hit raises the chest one stage, and the third brings it up. After the first it stands
    // at -440.
    EXPECT_EQ(mpMode->getChest(0)->getHits(), 1u);
    EXPECT_FLOAT_EQ(mpMode->getChest(0)->getHeight(), -440.0f);
    // The first coin is collected (and, without a collect effect, gone).
    const auto* coin = static_cast<uQelLuckyChallengeSatelliteCoin*>(mpMode->getCoin(0, 0));
    EXPECT_TRUE(!coin || coin->isCollected());
    EXPECT_NE(mpMode->getCoin(0, 1), nullptr);
    ball(6);  // all four
    for (u32 c = 1; c < 4; ++c) EXPECT_EQ(mpMode->getChest(c)->getHits(), 1u) << c;
    // Result 6 counts as a hit for every character, so character 0 now has two and needs one more.
    EXPECT_EQ(mpMode->getChest(0)->getHits(), 2u);
    ball(7);  // a chance: treasures x 2
    // The treasure grows over some frames after the chance, so the new amount is read only after
    // waiting: 300 * 2 = 600.
    for (u32 n = 0; n < 20; ++n) frame();
    EXPECT_EQ(bets->getTreasure(0), 600u);
    ball(0);
    // The third hit salvages the chest, and the payout counts it as one goal.
    EXPECT_TRUE(mpMode->getChest(0)->isSalvaged());
    EXPECT_EQ(mpMode->getPayout()->mGoal, 1);
    for (u32 n = 0; n < 200; ++n) frame();  // the map icons come to rest
    const u32 coins = bets->getCoinTotal();
    EXPECT_EQ(coins, 40u);

    ASSERT_TRUE(mpMode->requestStep(85));
    u32 n = 0;
    while (!mpMode->getScreen(TestModeV1::SCR_CLEAR) && n++ < 300) frame();
    ASSERT_NE(mpMode->getScreen(TestModeV1::SCR_CLEAR), nullptr);
    // The payment is the salvaged treasure plus the collected coins, 600 + 40 = 640. Garvo's
    // treasure is left out because his chest had a single hit.
    EXPECT_EQ(linkCounter(), 600u + coins);
    mpMode->getScreen(TestModeV1::SCR_CLEAR)->kill();  // its layout has played
    while (!mpMode->getResultChest(0) && n++ < 300) frame();
    ASSERT_NE(mpMode->getResultChest(0), nullptr);
    // A result chest is made just for a salvaged one, so character 1 has none despite its bet.
    EXPECT_EQ(mpMode->getResultChest(1), nullptr);
    EXPECT_EQ(mpMode->mSe.back(), 71);
    while (!mpMode->isIdle() && n++ < 2000) frame();
    EXPECT_TRUE(mpMode->isIdle());
    EXPECT_TRUE(mpMode->isEnd());
    EXPECT_EQ(mpMode->getResultWin(), 600u + coins);
    EXPECT_TRUE(mpMode->getPayout()->mEnded);
    EXPECT_EQ(mpMode->getPayout()->mBaseWin, 600u + coins);
    run(87);
    run(88);
    EXPECT_EQ(linkCounter(), 0u);
}

TEST_F(LuckyV1Mode, NoSalvagedChestMeansNoResultChestAndTheLoseSound) {
    throughBetTime({64});
    // This ball hits a character without a bet, so it moves that chest but brings Tobin's no
    // closer.
    ball(2);
    ball(4);  // nothing in this version
    ASSERT_TRUE(mpMode->requestStep(85));
    u32 n = 0;
    while (!mpMode->isIdle() && n++ < 2000) frame();
    EXPECT_TRUE(mpMode->isEnd());
    for (u32 c = 0; c < 4; ++c) EXPECT_EQ(mpMode->getResultChest(c), nullptr);
    EXPECT_EQ(mpMode->getScreen(TestModeV1::SCR_CLEAR), nullptr);
    // The whole list is searched, since other sounds may have been requested after 72 by the time
    // the step is idle.
    EXPECT_NE(std::find(mpMode->mSe.begin(), mpMode->mSe.end(), 72), mpMode->mSe.end());
    EXPECT_EQ(mpMode->getResultWin(), 0u);
}

TEST_F(LuckyV1Mode, TheCancelRecordsTheGameAsNotHeld) {
    // The same steps as in the second version lead up to the cancel, and the payout ends with the
    // same two flags set.
    for (s32 step : {72, 73, 74, 75}) run(step);
    run(77);
    EXPECT_TRUE(mpMode->isEnd());
    EXPECT_EQ(mpMode->getPayout()->mFailed, 1);
    EXPECT_TRUE(mpMode->getPayout()->mEnded);
}
