// The second lucky challenge at a station: the betting screen's rules (one
// character, bet steps, the 1000 limit, the free credit), its windows and
// counters, and the hits and wins it shows from the payout object.

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/scene/sUnit.h"
#include "game/common/QelLinkCodec.h"
#include "game/common/cExtGUIVariable.h"
#include "game/common/cQelDataCommonSatellite.h"
#include "game/common/cQelDataSatellite.h"
#include "game/common/uExtGUIButton.h"
#include "game/common/uExtGUICounter.h"
#include "game/satellite/cQelLuckyChallengeSatellite2Cockpit.h"
#include "game/satellite/cQelPayoutGames.h"
#include "testing/WidgetLayout.h"

using namespace widget_test;

namespace {

const char* const kLuckyPaths[] = {"st\\rlt\\lucky\\gui\\baseflm",          "st\\rlt\\lucky\\gui\\basetitle",
                                   "st\\rlt\\lucky\\gui\\v2_rule_pk",       "st\\rlt\\lucky\\gui\\bet_btn",
                                   "st\\rlt\\lucky\\gui\\v2_rule_bet",      "st\\rlt\\lucky\\gui\\v2_window_base",
                                   "st\\rlt\\lucky\\gui\\v2_window_pkrate", "st\\rlt\\lucky\\gui\\v2_window_cnt",
                                   "st\\rlt\\lucky\\gui\\v2_window_betwin"};

class TestLuckyCockpit : public cQelLuckyChallengeSatellite2Cockpit {
public:
    ~TestLuckyCockpit() override { releaseUnits(); }
    cQelDataSatellite* getData() const override { return mpData; }
    void requestSe(s32 number) override { mSe.push_back(number); }
    void setBetKeys(bool on) override { mKeys = on; }
    bool isKeyPressed(u32 key) const override { return mKeys && mPressed.count(key); }

    cQelDataSatellite* mpData = nullptr;
    std::vector<s32> mSe;
    bool mKeys = false;
    std::set<u32> mPressed;
};

class LuckyCockpit : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sGui = new sGUI(sGUI::Values{256, 16384, 16384, 1});
        sResources = new Resources();
        LayoutDesc d;
        d.mParts = {"insanm", "insmlt", "insnum_1", "insnum_2", "insnum_3", "insnum_4", "insnum_5"};
        d.mVars = {{"figure", &cExtGUIVarFigure::DTI}};
        for (const char* path : kLuckyPaths) sResources->put(path, d);
    }
    static void TearDownTestSuite() {
        delete sResources;
        delete sGui;
    }
    void SetUp() override {
        qelLink::initStationWord(mWord);
        qelLink::resetStationBlock(mBlock);
        mpData = new cQelDataSatellite(1, mCommon.getSettingsBlock(), mCommon.getCommonBlock(), mWord, mBlock);
        const u8 table[4] = {};
        mPayout.setupFrom(1, table);
        mCockpit.mpData = mpData;
        mCockpit.setup(1, &mPayout);
        mCockpit.openBetWindow();
    }
    void TearDown() override {
        mCockpit.releaseUnits();
        frame();
        delete mpData;
    }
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
        ++mPayout.mCounter[2 + pocket];
        mPayout.judge();
        mCockpit.addHit(pocket);
    }
    bool drawn(cQelLuckyChallengeSatellite2Cockpit::eWindow kind, u32 c) const {
        uExtGUICounter* counter = mCockpit.getCounter(kind, c);
        return counter && counter->isActiveAndDrawOn();
    }

    static inline sGUI* sGui = nullptr;
    static inline Resources* sResources = nullptr;
    sUnit mUnits{16, 256};
    cQelDataCommonSatellite mCommon;
    u8 mWord[qelLink::kStationWordSize] = {};
    u8 mBlock[qelLink::kStationBlockSize] = {};
    cQelDataSatellite* mpData = nullptr;
    cQelPayoutLuckyChallenge2 mPayout;
    TestLuckyCockpit mCockpit;
};

using W = cQelLuckyChallengeSatellite2Cockpit;

TEST_F(LuckyCockpit, KeysNameTheCharactersInScreenOrder) {
    EXPECT_EQ(W::keyCharacter(64), 0u);
    EXPECT_EQ(W::keyCharacter(65), 1u);
    EXPECT_EQ(W::keyCharacter(66), 3u);
    EXPECT_EQ(W::keyCharacter(67), 2u);
    EXPECT_EQ(W::keyCharacter(63), W::kNone);
    EXPECT_EQ(W::keyCharacter(68), W::kNone);
    const std::pair<u32, s32> digits[] = {{0, 1}, {9, 1}, {10, 2}, {1000, 4}, {10000, 5}, {999999, 5}};
    for (auto [value, n] : digits) EXPECT_EQ(W::windowDigits(value), n) << value;
}

TEST_F(LuckyCockpit, FirstTouchChoosesTheCharacterAndStepsAddToItsBet) {
    mpData->addCredit(500);
    const u32 step = mpData->getBetStep();
    ASSERT_GT(step, 0u);
    // Rates shown before betting; nothing can be touched yet.
    EXPECT_EQ(mCockpit.getValue(W::WIN_RATE, 0), 600u);
    EXPECT_EQ(mCockpit.getValue(W::WIN_RATE, 3), 120u);
    touch(64);
    EXPECT_EQ(mCockpit.getSelected(), W::kNone);

    mCockpit.startBetting();
    frame();
    for (u32 c = 0; c < 4; ++c) EXPECT_TRUE(mCockpit.getBetButton(c)->isEnabled()) << c;
    touch(67);  // Selka
    EXPECT_EQ(mCockpit.getSelected(), 2u);
    EXPECT_EQ(mCockpit.getValue(W::WIN_BET, 2), step);
    EXPECT_EQ(mpData->getStockRowB(2), step);
    EXPECT_EQ(mPayout.mBet4[2], static_cast<s32>(step));
    EXPECT_EQ(mPayout.mBet, step);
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
    EXPECT_EQ(mCockpit.getSelected(), 2u);
    EXPECT_EQ(mCockpit.mSe.size(), 1u);
    touch(67);
    EXPECT_EQ(mCockpit.getValue(W::WIN_BET, 2), 2 * step);
    EXPECT_EQ(mCockpit.getSelectedBet(), 2 * step);
}

TEST_F(LuckyCockpit, ABetReachingTheLimitOrAStepAboveTheCreditDisablesTheButton) {
    mpData->addCredit(5000);
    qelLink::wr16(mCommon.getSettingsBlock(), qelLink::set::kMaxBet, 300);
    for (u32 i = 0; i < 10 && mpData->getBetStep() != 300; ++i) mpData->nextBetStep();
    ASSERT_EQ(mpData->getBetStep(), 300u);
    const u32 step = mpData->getBetStep();
    mCockpit.startBetting();
    u32 touches = 0;
    while (mCockpit.getValue(W::WIN_BET, 0) < W::kBetLimit && touches < 50) {
        touch(64);
        ++touches;
    }
    // A step that would pass 1000 places only the rest.
    EXPECT_EQ(mCockpit.getValue(W::WIN_BET, 0), 1000u);
    EXPECT_EQ(touches, (1000 + step - 1) / step);
    EXPECT_EQ(mpData->getStockRowB(0), 1000u);
    // Disabled once its press animation has played.
    for (u32 i = 0; i < 20 && mCockpit.getBetButton(0)->getPhase() == uExtGUIButton::PHASE_PRESSED; ++i) frame();
    frame();
    EXPECT_EQ(mCockpit.getBetButton(0)->getPhase(), uExtGUIButton::PHASE_DISABLED);
    const size_t sounds = mCockpit.mSe.size();
    touch(64);
    EXPECT_EQ(mCockpit.mSe.size(), sounds);
}

TEST_F(LuckyCockpit, ACreditShortOfOneStepDisablesEveryButton) {
    mpData->addCredit(mpData->getBetStep() - 1);
    mCockpit.startBetting();
    touch(65);
    EXPECT_EQ(mCockpit.getSelected(), W::kNone);
    EXPECT_TRUE(mCockpit.mSe.empty());
    EXPECT_EQ(mpData->getStockRowB(1), 0u);
    for (u32 c = 0; c < 4; ++c) EXPECT_EQ(mCockpit.getBetButton(c)->getPhase(), uExtGUIButton::PHASE_DISABLED) << c;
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
    mCockpit.closeBetWindow();
    EXPECT_FALSE(mCockpit.mKeys);
    EXPECT_TRUE(mCockpit.isWindowOpen());
    // A ball for another character raises only its hit counter.
    result(0);
    frame();
    EXPECT_EQ(mCockpit.getValue(W::WIN_HITS, 0), 1u);
    EXPECT_TRUE(drawn(W::WIN_HITS, 0));
    EXPECT_EQ(mCockpit.getValue(W::WIN_WIN, 0), 0u);
    EXPECT_FALSE(drawn(W::WIN_WIN, 1));
    // Two balls for the chosen one.
    result(1);
    frame();
    EXPECT_EQ(mCockpit.getValue(W::WIN_WIN, 1), bet * 2);
    EXPECT_TRUE(drawn(W::WIN_WIN, 1));
    result(1);
    frame();
    EXPECT_EQ(mCockpit.getSelectedHits(), 2u);
    EXPECT_EQ(mCockpit.getValue(W::WIN_WIN, 1), bet * 4);
    // Result 4 sets no hit and zeroes every win in the payout.
    mCockpit.addHit(4);
    ++mPayout.mCounter[6];
    mPayout.judge();
    EXPECT_EQ(mPayout.mWin4[1], 0);
    EXPECT_EQ(mCockpit.getSelectedHits(), 2u);

    mCockpit.hideWindows();
    EXPECT_EQ(mCockpit.getPocketRule(), nullptr);
    EXPECT_FALSE(mCockpit.getWindowBase()->isActiveAndDrawOn());
}

TEST_F(LuckyCockpit, RatesGreyWhenBettingClosedWithoutAChoice) {
    mCockpit.startBetting();
    frame();
    EXPECT_EQ(mCockpit.getRateWindow(0)->getPhase(), uExtGUIButton::PHASE_ENABLED);
    mCockpit.closeBetWindow();
    frame();
    for (u32 c = 0; c < 4; ++c) {
        EXPECT_EQ(mCockpit.getRateWindow(c)->getPhase(), uExtGUIButton::PHASE_DISABLED) << c;
        EXPECT_EQ(mCockpit.getBetButton(c)->getPhase(), uExtGUIButton::PHASE_HIDDEN) << c;
    }
    EXPECT_EQ(mCockpit.getSelectedBet(), 0u);
    EXPECT_EQ(mCockpit.getSelectedHits(), 0u);
}

}  // namespace
