#pragma once
// The payout objects of three minigames, on the shared minigame base:
// minigame 1 (the ball puzzle), 2 (the shuffle bingo) and 5 (the escape
// run). Minigames 3, 4 and 6 have theirs in cQelPayoutMinigame3.h,
// cQelPayoutMinigame4.h and cQelPayoutMinigame6.h. Frame thread only.

#include "game/common/cQelPayoutRange.h"
#include "game/satellite/records/cQelPayoutMinigame.h"

// Minigame 1, the ball puzzle: the line wins of its odds ladder, the
// per-turn lottery of Mystro blocks, blocks, bombs and dice marks from the
// balls on the grid, and the prize queue of the Mystro blocks.
class cQelPayoutMinigame1 : public cQelPayoutMinigame {
    VX_DTI_DECLARE(cQelPayoutMinigame1)

public:
    static constexpr u32 kLines = 100;
    static constexpr u32 kPrizes = 64;
    static constexpr u32 kChainBins = 11;
    static constexpr f64 kSpecialScale = 0.45226357921396587;

    // Ball counts of the grid, filled by the game before each preparation.
    enum BallCount : u32 {
        BALL_PLAIN0 = 0,  // unmarked colours 0-3 at 0-3
        BALL_KIND4 = 4,
        BALL_BLOCK = 5,
        BALL_MYSTRO = 6,
        BALL_MARKED0 = 7,  // marked colours 0-3 at 7-10
        BALL_DICE = 11,
        BALL_FREE = 12,
        BALL_COUNTS = 13
    };
    // Prize kinds of the queue.
    enum Prize : s32 {
        PRIZE_MEDALS = 0,
        PRIZE_PBALL = 1,
        PRIZE_FREE = 2,
        PRIZE_BOMB = 3,
        PRIZE_CHALLENGE = 4,
        PRIZE_NONE = 5
    };
    struct Entry {
        s32 mKind = PRIZE_NONE;
        s32 mAmount = 0;
    };

    cQelPayoutMinigame1() { mKind = 6; }

    const char* getTablePath() const override { return "st\\payout\\minigame1"; }
    const VxDTI* getTableClass() const override;
    const char* getGameName() const override { return "３ボールパズル"; }
    f64 getSpecialScale() const override { return kSpecialScale; }
    // The chain histogram, once started.
    void step() override;
    // Before the start: the counter value, the line wins and the dice of the
    // bet added since; after it, the lottery of the next turn.
    bool judge() override;
    s32 getTableValue(u32 index) const override { return index < kLines ? mLineWin[index] : 0; }
    s32 getCounterValue() const override { return static_cast<s32>(mBet * 10); }
    s32 getAchievementCount() const override { return static_cast<s32>(mChallengesWon); }

    void drawResults(u32 n);
    // The most recent prize (a challenge kept at the head comes last);
    // false with kind 5 when none waits.
    bool popResult(s32& kind, s32& amount);
    u32 getPrizeCount() const { return mPrizeCount; }
    const Entry& getPrize(u32 i) const { return mPrize[i < kPrizes ? i : 0]; }
    void clearBallCounts();

    // Tunables from the table.
    f32 mMystroChance = 0.0f;
    f32 mBlockChance = 0.0f;
    f32 mBombChance = 0.0f;
    s32 mMarkTarget[4] = {};
    f32 mPrizeWeight[10] = {};  // 1-9
    // Counters the game raises.
    u32 mRolls = 0;
    u32 mRollResults[6] = {};
    u32 mChainTotal = 0;
    u32 mAllClears = 0;
    u32 mChallengesWon = 0;
    u32 mMedalPrizes = 0;
    u32 mFreeBalls = 0;
    u32 mBombBalls = 0;
    u32 mChallengePrizes = 0;
    u32 mAddedMystro = 0;
    u32 mDiceWon = 0;
    u32 mBlocksTaken = 0;
    u32 mPBallPrizes = 0;
    u32 mBallCount[BALL_COUNTS] = {};
    // Outputs of a preparation.
    s32 mMarkQuota[4] = {};
    s32 mBombCount[5] = {};
    s32 mBlockCount = 0;
    s32 mMystroCount = 0;
    s32 mChallengePattern = 0;
    // Own state.
    s32 mLineWin[kLines] = {};
    u32 mPreviousBet = 0;
    u32 mChainAtPrepare = 0;
    u32 mChainAtRecord = 0;
    u32 mChainBins[kChainBins] = {};
    u32 mPrizeDraws = 0;
    Entry mPrize[kPrizes];
    u32 mPrizeCount = 0;
    // What the lottery has added to the board, over the game.
    u32 mAddedBombs = 0;
    u32 mAddedBlocks = 0;

protected:
    void readTable(const rQelPayoutMinigame& table) override;
    void writeOwnLogHeader(VxStream* stream) override;
    void writeOwnLogColumns(VxStream* stream) override;
};

class cQelPayoutMinigame2 : public cQelPayoutMinigame {
    VX_DTI_DECLARE(cQelPayoutMinigame2)

public:
    static constexpr u32 kPoints = 101;
    cQelPayoutMinigame2() { mKind = 7; }

    const char* getTablePath() const override { return "st\\payout\\minigame2"; }
    const VxDTI* getTableClass() const override;
    const char* getGameName() const override { return "シャッフルビンゴ"; }
    void start() override;
    // Before the start: the point values and the dice of the bet added
    // since the last judge; after it, the achievement value again.
    bool judge() override;
    s32 getPointValue(u32 index) const { return index < kPoints ? mPoint[index] : 0; }
    s32 getTableValue(u32 index) const override { return getPointValue(index); }
    s32 getAchievementWin() const override { return mAchievementWin; }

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
    void writeOwnLogHeader(VxStream* stream) override;
    void writeOwnLogColumns(VxStream* stream) override;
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
    const VxDTI* getTableClass() const override;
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
    // A door of the room: the room's door kinds (0 to 3).
    enum Door : s32 { DOOR_MECHA = 0, DOOR_STOP = 1, DOOR_PASS = 2, DOOR_GOAL = 3 };
    s32 mDoor[4] = {};

protected:
    void readTable(const rQelPayoutMinigame& table) override;
    void writeOwnLogHeader(VxStream* stream) override;
    void writeOwnLogColumns(VxStream* stream) override;

private:
    // The table's kinds of a room's door; the last two draw by the room's
    // chances, and any other passes.
    enum RoomKind : s32 { ROOM_MECHA = 1, ROOM_STOP = 2, ROOM_GOAL = 3, ROOM_STOP_OR_PASS = 4, ROOM_GOAL_OR_PASS = 5 };
    s32 mRoomKind[kRooms][4] = {};
    f32 mRoomChance[kRooms][2] = {};
};
