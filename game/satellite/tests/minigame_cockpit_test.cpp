// A minigame's cockpit: the game-change key, the bet count it hands to the
// payout object and the bet panel, the bet phase from bet time to the odds
// table, the win multiplier roulette and the dice-chance display.

#include <gtest/gtest.h>

#include <set>

#include "engine/scene/sUnit.h"
#include "game/common/QelLinkCodec.h"
#include "game/common/cExtGUIVariable.h"
#include "game/common/uExtGUIButton.h"
#include "game/common/uQelGUIMultiDisp.h"
#include "game/satellite/minigames/cQelMinigameCptUI2.h"
#include "game/satellite/minigames/uQelMinigameBetTime3.h"
#include "game/satellite/records/cQelPayoutMinigame.h"
#include "game/satellite/state/cQelDataCommonSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/tests/MinigameTestSupport.h"
#include "testing/WidgetLayout.h"

using namespace widget_test;

namespace {

// Drives a cockpit and its bet panel frame by frame over a test seat, with touches, sounds, flying
// medals and payout figures replaced by test doubles. The fixture builds the cockpit in SetUp,
// openBetTime brings it to a panel that takes bets, and betNom makes one bet and passes the
// resulting stock to setBetCount by hand. In each frame the cockpit is updated first and the units
// after it, so the panel runs on what the cockpit has just done. The payout double counts ten
// times the bet, and its judge reports one appearance from a bet of 20 upwards.
class MinigameCockpitPayout : public cQelPayoutMinigame {
public:
    const char* getTablePath() const override { return ""; }
    s32 getCounterValue() const override { return static_cast<s32>(mBet * 10); }
    bool judge() override {
        mAppearCount = mBet >= 20 ? 1 : 0;
        return true;
    }
};

// A flying medal: plays a few frames and goes.
class MinigameCockpitEffect : public cUnit {
public:
    void move() override {
        if (++mFrames == 6) kill();
    }
    u32 mFrames = 0;
};

class MinigameCockpitPanel : public uQelMinigameBetTime3 {
public:
    using uQelMinigameBetTime3::uQelMinigameBetTime3;
    // An area stays touched on every frame until the test clears the set, so a single tap means
    // one frame followed by a clear.
    bool isTouched(u32 area) const override { return mTouched.count(area) != 0; }
    bool isMainButton() const override { return false; }
    void playSe(s32) override {}
    void registerTouchArea(u32) override {}
    cUnit* createMedalEffect(s32) override {
        auto* e = new MinigameCockpitEffect();
        // The medal has to join the unit lists, or its move would not run and it would not kill
        // itself on its sixth frame.
        sUnit::getInstance()->addUnit(14, e, 1);
        return e;
    }
    std::set<u32> mTouched;
};

class MinigameCockpitCockpit : public cQelMinigameCptUI2 {
public:
    uQelMinigameBetTime3* createBetTime(bool variant) override {
        // The panel is kept as well as returned, because the tests touch it and read its state
        // directly.
        mPanel = new MinigameCockpitPanel(mStation, mUnitIndex, this, variant);
        return mPanel;
    }
    void setTouchRow(bool on) override { mTouchRow = on; }
    void playSe(s32 id) override { mSe.push_back(id); }
    // The list is not cleared between frames, so this answers for the whole life of the cockpit; a
    // new SetUp starts an empty one with the new cockpit.
    bool played(s32 id) const { return std::find(mSe.begin(), mSe.end(), id) != mSe.end(); }
    MinigameCockpitPanel* mPanel = nullptr;
    bool mTouchRow = false;
    std::vector<s32> mSe;
};

class MinigameCockpit : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sGui = new sGUI(sGUI::Values{64, 4096, 4096, 1});
        sResources = new Resources();
        LayoutDesc d;
        d.mParts = {"insmlt", "insanm", "insnum_1", "insnum_2", "insnum_3", "insnum_4", "insnum_5", "insnum_6"};
        d.mVars = {{"figure", &cExtGUIVarFigure::DTI}};
        for (const char* name :
             {"btn_gamechange",   "bet_mdl",         "stock_mdl",       "dicemachine",    "baseflm",
              "baseflmeff",       "baseflmeff2",     "win_x_ntc",       "win_x_bln",      "win_x_dim",
              "minibet_base",     "minibet_btn_nom", "minibet_btn_one", "minibet_btn_re", "minibet_btn_win",
              "minibet_btn_lock", "minibet_tobin",   "minibet_mini6",   "minibet_dice",   "payout_test"})
            sResources->put(std::string("st\\mini\\cmn\\gui\\") + name, d);
        sResources->put("st\\beginner\\gui\\bln_bet", d);
    }
    static void TearDownTestSuite() {
        delete sResources;
        delete sGui;
    }
    // Tests also call this in mid-test to start over. The seat data and the cockpit are made anew,
    // but mPayout and mAccepted keep their values, so a repeated case must set the payout fields
    // it relies on.
    void SetUp() override {
        mData.reset();
        mSeat->addCredit(1000);
        mCockpit = std::make_unique<MinigameCockpitCockpit>();
        mCockpit->mStation = 0;
        mCockpit->mUnitIndex = 1;
        mCockpit->setPayout(&mPayout);
        mCockpit->setSeatData(mSeat.get(), &mCommon);
        mCockpit->loadCounterLayout(0, "st\\mini\\cmn\\gui\\payout_test");
        mCockpit->setup();
    }
    void frame(u32 n = 1) {
        for (u32 i = 0; i < n; ++i) {
            // The update stands left of the or so that it runs on every frame; the other way round
            // it would be skipped once mAccepted was true.
            mAccepted = mCockpit->update() || mAccepted;
            mUnits.update();
            mUnits.updatePassB();
        }
    }
    // Bet time up to the open panel.
    MinigameCockpitPanel* openBetTime(u32 threshold) {
        mCockpit->setStationValues(false, threshold);
        mCockpit->onRequest(2);
        mCockpit->openBetTime(false);
        // The panel pointer is null until the cockpit has called createBetTime, and state 10 is
        // the panel taking bets. The limit of 50 frames turns a panel that never opens into a
        // failed check instead of an endless loop.
        for (u32 n = 0; n < 50 && !(mCockpit->mPanel && mCockpit->mPanel->getState() == 10); ++n) frame();
        EXPECT_EQ(mCockpit->getBetPhase(), 2);
        // The first frame of taking bets sets the buttons, so a touch may follow only after it.
        frame();
        return mCockpit->mPanel;
    }
    void betNom(MinigameCockpitPanel* p) {
        p->mTouched = {1};
        frame();
        p->mTouched.clear();
        // The touch has only moved credit into the seat's stock; the payout and the roulette learn
        // of the bet through this call.
        mCockpit->setBetCount(mSeat->getUnitBet(1));
        frame(3);
    }

    static inline sGUI* sGui = nullptr;
    static inline Resources* sResources = nullptr;
    sUnit mUnits{16, 64};
    MinigameSeat mData;
    cQelDataCommonSatellite& mCommon = mData.mCommon;
    // This refers to the pointer inside mData and not to the seat itself, so it still names the
    // right seat after a reset has replaced it.
    std::unique_ptr<cQelDataSatellite>& mSeat = mData.mSeat;
    MinigameCockpitPayout mPayout;
    // Declared after the units, the seat data and the payout, so it is destroyed before the
    // objects it points at.
    std::unique_ptr<MinigameCockpitCockpit> mCockpit;
    bool mAccepted = false;
};

}  // namespace

TEST_F(MinigameCockpit, TheChangeKeyIsTakenOnlyWithoutStock) {
    mCockpit->onRequest(2);
    EXPECT_TRUE(mCockpit->mTouchRow);
    ASSERT_NE(mCockpit->getChangeButton(), nullptr);
    ASSERT_TRUE(mSeat->addUnitBet(1, 10));
    mCockpit->setChangeKey(true);
    frame();
    EXPECT_FALSE(mAccepted);
    EXPECT_FALSE(mCockpit->played(14));

    SetUp();
    // SetUp has given the seat 1000 credits; the second reset leaves it with neither credit nor
    // stock. The cockpit must then be given the new seat, as it still holds the one from before
    // the reset.
    mData.reset();
    mCockpit->setSeatData(mSeat.get(), &mCommon);
    mCockpit->setChangeKey(true);
    frame();
    EXPECT_TRUE(mAccepted);
    EXPECT_TRUE(mCockpit->played(14));
}

TEST_F(MinigameCockpit, LinkFlag128HidesTheChangeButtonEveryFrame) {
    mCockpit->onRequest(2);
    frame();
    EXPECT_NE(mCockpit->getChangeButton()->getFlags() & cUnit::FLAG_DISPLAY, 0u);
    // The flag is read again on each update, so one frame is enough for either change to show; the
    // button is hidden, not deleted, until request 4 takes it away.
    mSeat->setLinkFlag(128, true);
    frame();
    EXPECT_EQ(mCockpit->getChangeButton()->getFlags() & cUnit::FLAG_DISPLAY, 0u);
    mSeat->setLinkFlag(128, false);
    frame();
    EXPECT_NE(mCockpit->getChangeButton()->getFlags() & cUnit::FLAG_DISPLAY, 0u);
    mCockpit->onRequest(4);
    EXPECT_EQ(mCockpit->getChangeButton(), nullptr);
    EXPECT_FALSE(mCockpit->mTouchRow);
}

TEST_F(MinigameCockpit, BetCountFeedsThePayoutTheCountersAndThePanelOnce) {
    MinigameCockpitPanel* p = openBetTime(1000);
    p->stopBets();  // keeps the queue still while it is read
    EXPECT_TRUE(mCockpit->setBetCount(20));
    EXPECT_EQ(mPayout.mBet, 20u);
    EXPECT_EQ(mCockpit->getBetCounterValue(), 20u);
    // The payout double turns the bet of 20 into 20 * 10 = 200.
    EXPECT_EQ(mCockpit->getPayoutCounterValue(), 200u);
    EXPECT_EQ(mCockpit->getChangeButton(), nullptr);
    EXPECT_EQ(p->getAward(0).mStock, 20);
    EXPECT_EQ(p->getAward(0).mDice, 1);
    // The same count again is no change: it returns false and queues no further award.
    EXPECT_FALSE(mCockpit->setBetCount(20));
    EXPECT_EQ(p->getAward(0).mStock, 20);
}

TEST_F(MinigameCockpit, DiceChanceCountsUpToNine) {
    auto* chance = mCockpit->getDiceChance();
    ASSERT_NE(chance, nullptr);
    // Each pair is a step and the count after it, carried on from the step before: 3 + 10 stops at
    // 9, 9 - 4 gives 5, and 5 - 9 stops at 0. Negative steps go through the cockpit's useDice,
    // which takes the number as a positive one.
    const std::pair<s32, s32> steps[] = {{3, 3}, {0, 3}, {10, 9}, {-4, 5}, {-9, 0}, {-1, 0}};
    for (auto [n, count] : steps) {
        if (n >= 0)
            chance->addDice(n);
        else
            mCockpit->useDice(-n);
        EXPECT_EQ(chance->getCount(), count) << n;
    }
    // The count changes at once, while the display catches up over the following frames and only
    // then clears the dirty mark.
    EXPECT_TRUE(chance->isDirty());
    for (u32 i = 0; i < 20 && chance->isDirty(); ++i) frame();
    EXPECT_FALSE(chance->isDirty());
}

TEST_F(MinigameCockpit, RouletteCyclesAndStopsOnTheMultiplierKind) {
    struct Case {
        s32 kind;
        s32 look;
        bool dim;
    };
    // The looks run with the kind, 10019 + kind, so kind 4 gives 10023. Of these three kinds only
    // 4 plays the dim.
    for (const Case c : {Case{2, 10021, false}, Case{4, 10023, true}, Case{1, 10020, false}}) {
        SetUp();
        mPayout.mDrawnKind = c.kind;
        // With this threshold and the station's both at 0, the single bet below is enough to start
        // the roulette.
        mPayout.mMultiplierThreshold = 0;
        MinigameCockpitPanel* p = openBetTime(0);
        EXPECT_EQ(mCockpit->getRouletteState(), 10);
        betNom(p);
        ASSERT_TRUE(mCockpit->played(112));
        for (u32 n = 0; n < 50 && mCockpit->getRouletteState() != 30; ++n) frame();
        ASSERT_EQ(mCockpit->getRouletteState(), 30);
        std::vector<s32> indices;
        for (u32 n = 0; n < 32; ++n) {
            frame();
            indices.push_back(mCockpit->getRouletteIndex());
        }
        // One step every fourth frame, 0 to 6 and round again.
        for (u32 n = 3; n < 32; n += 4) EXPECT_EQ(indices[n], static_cast<s32>(((n + 1) / 4) % 7)) << n;
        // Between two steps the index holds. Frames 0 to 2 show 0, frame 3 shows 1, and frame 27
        // is the seventh step, which wraps back to 0.
        EXPECT_EQ(indices[1], indices[2]);

        mCockpit->closeBetTime();
        bool dimmed = false;
        for (u32 n = 0; n < 300 && !mCockpit->isBetTimeDone(); ++n) {
            frame();
            // The dim has to be caught while state 42 lasts, because it has stopped again by the
            // time bet time is done.
            if (mCockpit->getRouletteState() == 42) dimmed = dimmed || mCockpit->getWinDim()->isPlaying();
        }
        EXPECT_TRUE(mCockpit->isBetTimeDone()) << c.kind;
        EXPECT_EQ(mSeat->getUnitValue(1), static_cast<u32>(c.kind));
        EXPECT_EQ(mCockpit->getWinBalloon()->getItemA(0)->getChildSequenceId(), static_cast<u32>(c.look));
        EXPECT_EQ(dimmed, c.dim) << c.kind;
        EXPECT_FALSE(mCockpit->getWinDim()->isPlaying());
        EXPECT_EQ(mCockpit->getBetTime(), nullptr);
        EXPECT_TRUE(mPayout.mStarted);
    }
}
