#pragma once
// The payout objects of the single minigames, on the shared minigame base.
// So far: minigame 2 (the shuffle bingo) and minigame 5 (the escape run).
// Frame thread only.

#include "game/common/cQelPayoutRange.h"
#include "game/satellite/cQelPayoutMinigame.h"

class cQelPayoutMinigame2 : public cQelPayoutMinigame {
    VX_DTI_DECLARE(cQelPayoutMinigame2)

public:
    static constexpr u32 kPoints = 101;
    cQelPayoutMinigame2() { mKind = 7; }

    const char* getTablePath() const override { return "st\\payout\\minigame2"; }
    const char* getGameName() const override { return "シャッフルビンゴ"; }
    void start() override;
    // Before the start: the point values and the dice of the bet added
    // since the last judge; after it, the achievement value again.
    bool judge() override;
    s32 getPointValue(u32 index) const { return index < kPoints ? mPoint[index] : 0; }
    s32 getTableValue(u32 index) const override { return getPointValue(index); }

    // A card's shuffle (card 0-3, higher cards use the last range): its
    // outcome code and the number of lines.
    s32 shuffle(u32 card, bool flagged);
    // One more shuffle of the current card, paid with the amount.
    void extraBet(u32 amount);
    // A result of n lines (0-8 counted by number).
    void lineResult(u32 lines, bool flagged);

    cQelPayoutRange mLines[4];
    f32 mOutcome0 = 0.0f;
    f32 mAchievementTable = 0.0f;
    f32 mAchievementValue = 0.0f;
    f32 mAchievementRatio = 0.0f;
    s32 mAchievementWin = 0;
    s32 mPoint[kPoints] = {};
    u32 mPreviousBet = 0;
    u32 mCard = 0;
    s32 mOutcome = 0;
    u32 mRandomBits = 0;
    u32 mCardCount[2][4] = {};
    u32 mShuffleCount[4] = {};
    u32 mLineCount[2][9] = {};
    u32 mTotalLines = 0;

protected:
    void readTable(const rQelPayoutMinigame& table) override;
};

class cQelPayoutMinigame5 : public cQelPayoutMinigame {
    VX_DTI_DECLARE(cQelPayoutMinigame5)

public:
    static constexpr u32 kPoints = 41;
    static constexpr u32 kRooms = 21;
    static constexpr u32 kRoomOffset = 1772;
    static constexpr u32 kRoomSize = 44;
    cQelPayoutMinigame5() { mKind = 10; }

    const char* getTablePath() const override { return "st\\payout\\minigame5"; }
    const char* getGameName() const override { return "メカGrummから逃げろ"; }
    void start() override;
    // Before the start (with a bet): the point values and the dice; after
    // it, the next room once the game has reached the room counter.
    bool judge() override;
    s32 getPointValue(u32 index) const { return index < kPoints ? mPoint[index] : 0; }
    s32 getTableValue(u32 index) const override { return getPointValue(index); }

    // The doors of the room at the room counter: 0 closed, 1 safe, 2 a
    // trap, 3 the way on; the counter moves to the next room.
    void stepRoom();

    f32 mWeight[kPoints] = {};
    f32 mWinRatio = 0.0f;
    s32 mPoint[kPoints] = {};
    u32 mPreviousBet = 0;
    s32 mRoomWin = 0;
    s32 mSelection = -1;
    u32 mRoomCounter = 0;
    // The room the game is in; set by the minigame control.
    u32 mReportedRoom = 0;
    s32 mDoor[4] = {};

protected:
    void readTable(const rQelPayoutMinigame& table) override;

private:
    s32 mRoomKind[kRooms][4] = {};
    f32 mRoomChance[kRooms][2] = {};
};
