// Minigame 6's payout object, cockpit and notice on their own: stacks and
// Mystro draws, the achieved total and the carry kept in the seat's data,
// the table win paid only beyond the highest count, and the selection of
// the backed character with its price.

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/VxRandom.h"
#include "game/common/rQelPayoutMinigame.h"
#include "game/satellite/minigames/cQelMinigame6UI.h"
#include "game/satellite/minigames/uQelMinigame6Balloon.h"
#include "game/satellite/minigames/uQelMinigame6Notice.h"
#include "game/satellite/records/cQelPayoutMinigame6.h"
#include "game/satellite/records/cQelPayoutSatellite.h"
#include "game/satellite/tests/PayoutTestSupport.h"
#include "game/satellite/tests/minigame_screens_fixture.h"

namespace {

class Payout6 : public ::testing::Test {
protected:
    void SetUp() override {
        rQelPayoutMinigame6 table;
        mPayout.setupWith(0, 1, table, false, 1000, 0);
    }
    void fixRange(cQelPayoutRange& r, f32 v) { r.mLower = r.mUpper = r.mCentre = v; }
    PayoutNoLink mLink;
    cQelPayoutSatellite mSystem{&mLink};
    cQelPayoutMinigame6 mPayout;
};

}  // namespace

TEST_F(Payout6, StacksFollowEachLanesDrawThenTheLanesSwap) {
    // Every lane draws 3: lane 0 (3, 1, 1), lane 1 (2, 1, 1), lanes 2 and 3
    // (1, 1, 1); the swaps only exchange whole lanes.
    for (auto& r : mPayout.mStackRange) fixRange(r, 3.0f);
    mPayout.mStarted = 1;
    mPayout.judge();
    s32 mystro = 0, fever = 0, gold = 0;
    for (s32 l = 0; l < 4; ++l) {
        EXPECT_EQ(mPayout.mStack[l * 3 + 1], 1);
        EXPECT_EQ(mPayout.mStack[l * 3 + 2], 1);
        const s32 top = mPayout.mStack[l * 3];
        mystro += top == 3;
        fever += top == 2;
        gold += top == 1;
    }
    EXPECT_EQ(mystro, 1);
    EXPECT_EQ(fever, 1);
    EXPECT_EQ(gold, 2);
    // Draws 0, 1 and 2.
    const s32 expect[3][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    for (s32 d = 0; d < 3; ++d) {
        for (auto& r : mPayout.mStackRange) fixRange(r, static_cast<f32>(d));
        mPayout.judge();
        for (s32 l = 0; l < 4; ++l)
            for (s32 r = 0; r < 3; ++r) EXPECT_EQ(mPayout.mStack[l * 3 + r], expect[d][r]) << d;
    }
}

TEST_F(Payout6, MystroDrawsAndFeverColours) {
    for (s32 i = 0; i < 4; ++i) fixRange(mPayout.mMystro[i], 0.0f);
    EXPECT_EQ(mPayout.drawMystro(false), 2);
    fixRange(mPayout.mMystro[3], 2.0f);
    EXPECT_EQ(mPayout.drawMystro(false), 2);
    EXPECT_EQ(mPayout.drawMystro(true), 3);
    fixRange(mPayout.mMystro[0], 2.0f);
    EXPECT_EQ(mPayout.drawMystro(false), 4);
    const s32 colours[7] = {0, 1, 2, 3, 4, 0, 1};
    for (s32 c : colours) EXPECT_EQ(mPayout.nextFeverColour(), c);
}

TEST_F(Payout6, TheAchievedTotalGrowsWithTheBetDoubledBelowTheCarryLimit) {
    mPayout.takeCarry(0, 0, 10);
    EXPECT_EQ(mPayout.mAchievement, 200);  // 20 x the setting
    mPayout.mBet = 30;
    mPayout.judge();
    EXPECT_EQ(mPayout.mAchievement, 200 + 2 * (30 - 10));
    mPayout.mBet = 40;
    mPayout.judge();
    EXPECT_EQ(mPayout.mAchievement, 240 + 2 * 10);
    // A carry at the limit grows it once only.
    mPayout.takeCarry(472, 900, 10);
    EXPECT_EQ(mPayout.mAchievement, 900);
    mPayout.mBet = 50;
    mPayout.judge();
    EXPECT_EQ(mPayout.mAchievement, 910);
    // The line wins and the start's change price.
    EXPECT_EQ(mPayout.getTableValue(0), 0);
    mPayout.mChangeRate = 0.25f;
    mPayout.start();
    EXPECT_EQ(mPayout.mChangePrice, 13u);
}

TEST_F(Payout6, TheBonusProgressAndWhenItIsDue) {
    mPayout.takeCarry(490, 100, 10);
    mPayout.mBet = 10;
    mPayout.start();
    mPayout.mPops = 9;
    EXPECT_EQ(mPayout.getBonusProgress(), 499u);
    EXPECT_FALSE(mPayout.isBonusDue());
    mPayout.mPops = 30;
    EXPECT_EQ(mPayout.getBonusProgress(), 500u);
    EXPECT_TRUE(mPayout.isBonusDue());
    mPayout.mBonusCount = 1;
    EXPECT_FALSE(mPayout.isBonusDue());
    // A game started without a bet shows no progress and never gets it.
    cQelPayoutMinigame6 idle;
    idle.takeCarry(490, 100, 10);
    idle.start();
    idle.mPops = 30;
    EXPECT_EQ(idle.getBonusProgress(), 0u);
    EXPECT_FALSE(idle.isBonusDue());
}

namespace {

using Minigame6Screens = MinigameScreens;

class Minigame6PartsNotice : public uQelMinigame6Notice {
public:
    bool isLaneTouched(s32 lane) const override { return ((mTouched >> lane) & 1u) != 0; }
    cQelDataSatellite* getSeat() const override { return mpSeat; }
    void playCue(s32 cue) override { mCues.push_back(cue); }
    u32 mTouched = 0;
    cQelDataSatellite* mpSeat = nullptr;
    std::vector<s32> mCues;
};

}  // namespace

TEST_F(Minigame6Screens, TheTableWinPaysOnlyBeyondTheHighestCountPaid) {
    cQelPayoutMinigame6 payout;
    for (u32 i = 0; i < cQelPayoutMinigame6::kLines; ++i) payout.mLineWin[i] = static_cast<s32>(7 * i);
    for (u32 width : {5u, 10u}) {
        cQelMinigame6UI ui;
        ui.setPayout6(&payout);
        ui.setLineWidth(width);
        EXPECT_EQ(ui.getTableWin(width - 1), 0);
        EXPECT_EQ(ui.getTableWin(2 * width), 14) << width;
        EXPECT_EQ(ui.getTableWin(2 * width), 0);
        EXPECT_EQ(ui.getTableWin(width), 0);
        EXPECT_EQ(ui.getTableWin(3 * width + 1), 7);
        // Past the last line the last line's win stands.
        EXPECT_EQ(ui.getTableWin(1000 * width), 7 * 99 - 21);
    }
    cQelMinigame6UI ui;
    ui.addBalloons(600);
    ui.addBalloons(500);
    EXPECT_EQ(ui.getBalloonTotal(), 1100u);
    EXPECT_EQ(ui.getShownTotal(), 999u);
}

TEST_F(Minigame6Screens, TheSelectionIsFreeInTheFirstGameAndCostsItsPriceLater) {
    cQelPayoutMinigame6 payout;
    auto* n = new Minigame6PartsNotice();
    n->setPayout(&payout);
    n->mpSeat = mData.mSeat.get();
    n->setUnitIndex(1);
    mUnits.addUnit(8, n, 1);
    UnitLink link;
    link = n;
    frame();
    n->openSelection();
    EXPECT_TRUE(n->isSelectionOpen());
    // The backed lane itself does nothing; two lanes pick the lower other.
    n->mTouched = 1u;
    frame();
    EXPECT_FALSE(n->isSelectionChanged());
    n->mTouched = 0xCu;
    frame();
    EXPECT_TRUE(n->isSelectionChanged());
    EXPECT_EQ(n->getSelected(), 2);
    EXPECT_EQ(n->getPrevSelected(), 0);
    EXPECT_FALSE(n->isSelectionOpen());
    EXPECT_EQ(payout.mChanges, 1);
    EXPECT_EQ(payout.mBet, 0u);
    // It opens again only after the next roll starts.
    n->openSelection();
    EXPECT_FALSE(n->isSelectionOpen());
    n->startRoll();
    // Later games: a change needs credit room of the price.
    payout.mGames = 1;
    payout.mChangePrice = 30;
    n->openSelection();
    n->mTouched = 1u;
    frame();
    EXPECT_EQ(n->getSelected(), 2);
    mData.mSeat->addCredit(100);
    frame();
    EXPECT_EQ(n->getSelected(), 0);
    EXPECT_EQ(payout.mBet, 30u);
    EXPECT_EQ(payout.mCounterA, 30);
    EXPECT_EQ(mData.mSeat->getCreditRoom(), 70u);
}

TEST_F(Minigame6Screens, PopupsStopAtThirtyUntilTheScreenIsClearAndMarkersAtThirty) {
    auto* n = new Minigame6PartsNotice();
    mUnits.addUnit(8, n, 1);
    UnitLink link;
    link = n;
    frame();
    for (s32 i = 0; i < 40; ++i) n->showScorePopup({0, 0, 0, 0}, i);
    EXPECT_EQ(n->getPopupsMade(), 30);
    for (int f = 0; f < 200; ++f) frame();
    EXPECT_EQ(n->getPopupsMade(), 0);
    std::vector<UnitLink> balloons(31);
    for (s32 i = 0; i < 31; ++i) {
        auto* b = new uQelMinigame6RainbowBalloon();
        mUnits.addUnit(12, b, 1);
        balloons[static_cast<size_t>(i)] = b;
        n->addGoodMarker(b);
    }
    frame();
    EXPECT_EQ(n->countMarkers(), 30);
    // A marker whose balloon is gone goes too.
    balloons[0].get()->kill();
    for (int f = 0; f < 4; ++f) frame();
    EXPECT_EQ(n->countMarkers(), 29);
    n->clearMarkers();
    EXPECT_EQ(n->countMarkers(), 0);
}
