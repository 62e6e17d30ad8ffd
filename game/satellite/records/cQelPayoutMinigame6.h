#pragma once
// Minigame 6's payout object, the balloons: the cumulative win of 0 to 99
// odds lines, the balloon stacks drawn for each roll, the Mystro draw, the
// change price of the backed character, the achieved total of the special
// bonus and the balloon count carried over games toward it (kept in the
// seat's data), and the counters of every balloon popped. Frame thread
// only.

#include "game/common/cQelPayoutRange.h"
#include "game/satellite/records/cQelPayoutMinigame.h"

class cQelPayoutMinigame6 : public cQelPayoutMinigame {
    VX_DTI_DECLARE(cQelPayoutMinigame6)

public:
    // A lane's stack drawn at the start: empty, one or two balloons, or
    // three with the lane's own top.
    enum StackDraw : s32 { STACK_NONE = 0, STACK_ONE = 1, STACK_TWO = 2, STACK_THREE = 3 };
    static constexpr u32 kLines = 100;
    static constexpr u32 kRow = 30;
    static constexpr u32 kFeverColumns = 32;
    static constexpr u32 kBonusGoal = 500;
    static constexpr u32 kMinimumPops = 28;
    static constexpr f64 kSpecialScale = 0.47281323877068554;

    cQelPayoutMinigame6() { mKind = 11; }

    const char* getTablePath() const override { return "st\\payout\\minigame6"; }
    const VxDTI* getTableClass() const override;
    const char* getGameName() const override { return "青空トランポリン"; }
    f64 getSpecialScale() const override { return kSpecialScale; }
    s32 getTableValue(u32 index) const override { return index < kLines ? mLineWin[index] : mLineWin[kLines - 1]; }
    s32 getCounterValue() const override { return mAchievement; }
    s32 getAchievementCount() const override { return mBonusCount; }
    void start() override;
    // Before the start (with a bet): the achieved total of the bet added,
    // the line wins and the dice; after it, the stacks of the next roll.
    bool judge() override;
    // The carry toward the bonus and the bonus value go to the seat's data,
    // then the common settlement.
    void end() override;

    // The carry and the achieved total from the seat's data of the slot.
    void takeCarry(u16 carry, u16 bonusValue, u16 settingValue);
    // 4 (a burst), 3 (a fever icon) or 2 (a character icon).
    s32 drawMystro(bool fever);
    // 0, 1, 2, 3, 4, 0, ...
    s32 nextFeverColour();
    // The bonus progress: carry plus this game's balloons, at most 500; 0
    // for a game started without a bet.
    u32 getBonusProgress() const;
    bool isBonusDue() const;

    // Tunables and tables.
    f32 mChangeRate = 0.0f;
    cQelPayoutRange mMystro[4];  // normal pair, fever pair
    cQelPayoutRange mStackRange[4];
    s32 mRowTable[kRow] = {};
    s32 mFeverTable[4][kFeverColumns] = {};
    f32 mRainbowShare = 0.5f;
    u16 mSettingValue = 0;

    // State.
    s32 mLineWin[kLines] = {};
    s32 mStack[12] = {};  // lane x 3 + row, row 0 the top
    s32 mAchievement = 0;
    u32 mCarry = 0;
    u32 mPreviousBet = 0;
    u32 mChangePrice = 0;
    u8 mStartedWithBet = 0;
    s32 mFeverColour = 0;

    // Counters the game raises.
    s32 mGames = 0;
    s32 mFeverGames = 0;
    s32 mResultCount[6] = {};
    s32 mDiceGiven = 0;
    s32 mDicePopped = 0;
    s32 mBonusCount = 0;
    u32 mPops = 0;
    u32 mFeverPops = 0;
    u32 mFeverStockPops[5] = {};
    u32 mGoldPops = 0;
    u32 mCharaPops = 0;
    u32 mFeverBalloonPops = 0;
    u32 mMystroPops = 0;
    u32 mRainbowPops = 0;
    u32 mBarboPops = 0;
    s32 mFeverTimes = 0;
    s32 mChanges = 0;

protected:
    void readTable(const rQelPayoutMinigame& table) override;
    void writeOwnLogHeader(VxStream* stream) override;
    void writeOwnLogColumns(VxStream* stream) override;
};
