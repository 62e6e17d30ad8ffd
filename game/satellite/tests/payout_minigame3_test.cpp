// Minigame 3's payout object: the spots of the first cast from the count
// windows, upgrades of the chosen spot, the giant announcement, and the
// fish values.

#include <gtest/gtest.h>

#include "game/satellite/records/cQelPayoutMinigame3.h"

namespace {

using PayoutMinigame3Payout = cQelPayoutMinigame3;

cQelPayoutRange fixed(f32 v) {
    cQelPayoutRange r;
    r.mLower = r.mUpper = r.mCentre = v;
    return r;
}

// Counts 3, 2, 2 for kinds 3, 4, 5 and sizes 2, 4, 9.
PayoutMinigame3Payout makePayout() {
    PayoutMinigame3Payout p;
    p.mRange[0] = fixed(3);
    p.mRange[1] = fixed(2);
    p.mRange[2] = fixed(2);
    p.mRange[3] = fixed(2);
    p.mRange[4] = fixed(4);
    p.mRange[5] = fixed(9);
    p.mRange[6] = fixed(30);
    p.mRange[8] = fixed(150.7f);
    return p;
}

}  // namespace

TEST(PayoutMinigame3, FirstCastTrimsTheCountsToFourSpots) {
    PayoutMinigame3Payout p = makePayout();
    p.mSpot[2].mKind = 6;  // a big spot stays
    p.drawSpots();
    // 3 + 2 + 2 trimmed from the last count first: 2, 1, 1; only three
    // spots of kind 2 are there to take them.
    EXPECT_EQ(p.mSpot[0].mKind, 3);
    EXPECT_EQ(p.mSpot[1].mKind, 3);
    EXPECT_EQ(p.mSpot[2].mKind, 6);
    EXPECT_EQ(p.mSpot[3].mKind, 4);
    EXPECT_EQ(p.mSpot[0].mSize, 2);
    EXPECT_EQ(p.mSpot[3].mSize, 4);
    EXPECT_EQ(p.mSpot[2].mSize, 1);
}

TEST(PayoutMinigame3, ChosenSpotsUpgradeOthersKeepTheirKind) {
    PayoutMinigame3Payout p = makePayout();
    p.drawSpots();
    const s32 before[4] = {p.mSpot[0].mKind, p.mSpot[1].mKind, p.mSpot[2].mKind, p.mSpot[3].mKind};
    for (f32& u : p.mUpgrade) u = 1.0f;
    p.mPlays = 1;
    p.mChosen = 1;
    p.drawSpots();
    EXPECT_EQ(p.mSpot[1].mKind, before[1] + 1);
    for (s32 i : {0, 2, 3}) EXPECT_EQ(p.mSpot[i].mKind, before[i]) << i;
    // A spot of kind 5 or 6 goes giant; all four when 5 is chosen.
    p.mSpot[0].mKind = 5;
    p.mSpot[1].mKind = 6;
    p.mSpot[2].mKind = 2;
    p.mSpot[3].mKind = 4;
    p.mChosen = PayoutMinigame3Payout::ALL_SPOTS;
    p.drawSpots();
    EXPECT_EQ(p.mSpot[0].mKind, 7);
    EXPECT_EQ(p.mSpot[1].mKind, 7);
    EXPECT_EQ(p.mSpot[2].mKind, 3);
    EXPECT_EQ(p.mSpot[3].mKind, 5);
}

TEST(PayoutMinigame3, AnnouncementTurnsTheChosenSpotGiantOnTheCallAfterItIsDue) {
    PayoutMinigame3Payout p = makePayout();
    p.mRange[0] = fixed(1);  // first cast: one spot of kind 3, three of kind 2
    p.mRange[1] = fixed(0);
    p.mRange[2] = fixed(0);
    p.drawSpots();
    p.mNoticePlay = 2;
    p.mNoticeState = 1;
    p.mChosen = 0;
    p.mPlays = 1;
    p.drawSpots();
    EXPECT_EQ(p.mNoticeState, 1);
    p.mPlays = 2;
    p.drawSpots();  // due now
    EXPECT_EQ(p.mNoticeState, 2);
    EXPECT_TRUE(p.mNoticeFlag);
    p.mChosen = 2;
    p.mPlays = 3;
    p.drawSpots();
    EXPECT_EQ(p.mSpot[2].mKind, 7);
    EXPECT_EQ(p.mSpot[2].mSize, 1);
    EXPECT_EQ(p.mNoticeState, 3);  // spent

    // A spot of kind 5 or above cancels an armed announcement.
    PayoutMinigame3Payout q = makePayout();
    q.drawSpots();
    q.mNoticePlay = 5;
    q.mNoticeState = 1;
    q.mPlays = 1;
    q.mChosen = 3;
    q.drawSpots();
    EXPECT_EQ(q.mNoticeState, 0);
}

TEST(PayoutMinigame3, FishValues) {
    PayoutMinigame3Payout p = makePayout();
    EXPECT_EQ(p.getFishValue(0), 0);
    EXPECT_EQ(p.getFishValue(3), 1);
    EXPECT_EQ(p.getFishValue(6), 30);
    EXPECT_EQ(p.getFishValue(7), 150);
    p.mPoint[999] = 77;
    EXPECT_EQ(p.getTableWin(5000), 77);
}
