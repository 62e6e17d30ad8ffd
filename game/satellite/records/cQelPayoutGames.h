#pragma once
// The payout objects of the games that are not minigames: boss battle,
// emergency event, both lucky challenges, jackpot challenge, premium game
// (which also settles the jackpot wait), chance 7, dice board game, the two
// premiere games and the bet on the boss. Set-up binds the station and
// copies the object's constants from the common payout table; end settles
// the game with the station's seat data, then commits. Frame thread only.

#include "game/common/cQelPayoutRange.h"
#include "game/satellite/records/cQelPayoutBase.h"

class cQelDataSatellite;

// The constants a set-up reads from the common payout table.
class cQelPayoutCommonGame : public cQelPayoutBase {
    VX_DTI_DECLARE(cQelPayoutCommonGame)

public:
    // Binds the station and reads the common table through the resource
    // manager; a table it cannot supply ends the program.
    void setup(s32 station);
    // The same from the table's block (the common table's size).
    void setupFrom(s32 station, const u8* block);

    void step() override {}
    const char* getClassName() const override { return getDTI()->getName(); }

    // The station's seat data, null without a game flow.
    cQelDataSatellite* seat() const;

protected:
    virtual void readCommon(const u8* block) { (void)block; }
};

class cQelPayoutBossBattle : public cQelPayoutCommonGame {
    VX_DTI_DECLARE(cQelPayoutBossBattle)

public:
    void writeLogHeader(VxStream* stream) override;
    void writeLogColumns(VxStream* stream) override;
    cQelPayoutBossBattle();
    bool judge() override;
    void end() override;
    const char* getGameName() const override { return "ボスバトル"; }
    void setRank(s32 rank, s32 jackpotCount);

    s32 mHipDrops = 0;
    s32 mAttackPoints = 0;
    s32 mJackpotCount = 500;
    s32 mRank = 0;
    s32 mUnitValue = 0;
    s32 mCountedPoints = 0;
    s32 mProduct = 0;
    s32 mRankTable[6] = {};
    bool mJackpot = false;

protected:
    void readCommon(const u8* block) override;
};

class cQelPayoutEmergency : public cQelPayoutCommonGame {
    VX_DTI_DECLARE(cQelPayoutEmergency)

public:
    cQelPayoutEmergency() { mKind = 2; }
    bool judge() override { return true; }
    void end() override;
    const char* getGameName() const override { return "緊急イベント"; }
};

class cQelPayoutLuckyChallenge : public cQelPayoutCommonGame {
    VX_DTI_DECLARE(cQelPayoutLuckyChallenge)

public:
    void writeLogHeader(VxStream* stream) override;
    void writeLogColumns(VxStream* stream) override;
    cQelPayoutLuckyChallenge();
    bool judge() override;
    void end() override;
    const char* getGameName() const override { return "ラッキーチャレンジ"; }
    void addCount() { ++mCount; }
    // The amount times the multiplier of the count (1-3; others use 1).
    s32 countedBonus(f32 amount) const;
    // A raw bonus down to the largest step of 100, 50, 30, 10 and 5 it
    // reaches (0 below 5).
    static s32 stepBonus(f32 raw);
    // Both lucky challenges' end: the win settled and shown, then committed.
    static void endLucky(cQelPayoutCommonGame* game);

    u8 mFailed = 0;
    s32 mBet4[4] = {};
    u8 mGoal = 0;
    s32 mCount = 0;
    s32 mTotalBonus = 0;
    s32 mBetCopy = 0;
    s32 mWin4[4] = {};
    s32 mFirstBonus[4] = {};
    s32 mSecondBonus[4] = {};
    s32 mBetCopy4[4] = {};
    f32 mWinOdds = 0.0f;
    f32 mBonusOdds = 0.0f;
    f32 mBonusSplit = 0.0f;
    f32 mCountMultiplier[3] = {};

protected:
    void readCommon(const u8* block) override;
};

class cQelPayoutLuckyChallenge2 : public cQelPayoutCommonGame {
    VX_DTI_DECLARE(cQelPayoutLuckyChallenge2)

public:
    void writeLogHeader(VxStream* stream) override;
    void writeLogColumns(VxStream* stream) override;
    cQelPayoutLuckyChallenge2();
    bool judge() override;
    void end() override;
    const char* getGameName() const override { return "ラッキーチャレンジ２"; }
    void addBet(u32 character, s32 amount);

    u8 mFailed = 0;
    s32 mTotalWin = 0;
    s32 mBet4[4] = {};
    s32 mWin4[4] = {};
    s32 mWeight[4] = {};

protected:
    void readCommon(const u8* block) override;
};

class cQelPayoutJpChallenge : public cQelPayoutCommonGame {
    VX_DTI_DECLARE(cQelPayoutJpChallenge)

public:
    void writeLogHeader(VxStream* stream) override;
    void writeLogColumns(VxStream* stream) override;
    cQelPayoutJpChallenge();
    bool judge() override;
    void end() override;
    const char* getGameName() const override { return "JPチャレンジ"; }
    void setRank(s32 rank, s32 jackpotCount);

    s32 mHits = 0;
    s32 mJackpotCount = 0;
    s32 mRank = 0;
    s32 mUnitValue = 0;
    s32 mHitsCopy = 0;
    s32 mProduct = 0;
    s32 mRankTable[5] = {};
    f32 mRatio = 0.0f;
    bool mJackpot = false;

protected:
    void readCommon(const u8* block) override;

private:
    s32 unitValue() const;
};

class cQelPayoutPremium : public cQelPayoutCommonGame {
    VX_DTI_DECLARE(cQelPayoutPremium)

public:
    void writeLogHeader(VxStream* stream) override;
    void writeLogColumns(VxStream* stream) override;
    static constexpr u32 kMaxChests = 100;
    // What a chest holds (mChestKind): medals, a boss, or one of the items
    // from kChestFirstItem on.
    static constexpr s32 kChestMedals = 0;
    static constexpr s32 kChestBoss = 1;
    static constexpr s32 kChestFirstItem = 2;
    static constexpr s32 kChestSecondItem = 3;
    cQelPayoutPremium();
    void start() override;
    bool judge() override;
    void end() override;
    const char* getGameName() const override { return "ＪＰプレミアム"; }
    void drawChests(s32 count);

    u8 mJackpotWon = 0;
    s32 mHeld = 0;
    s32 mChestCount = 0;
    s32 mJumpCount = 0;
    s32 mJumpWin = 0;
    s32 mBosses = 0;
    s32 mDice = 0;
    s32 mItems[4] = {};
    u8 mPremiumGame = 0;
    s32 mCurrentKind = 0;
    s32 mCurrentValue = 0;
    s32 mChestIndex = 0;
    u8 mDrawn = 0;
    s32 mChestKind[kMaxChests] = {};
    s32 mChestValue[kMaxChests] = {};
    u16 mValues[16] = {};
    f32 mChances[16] = {};

protected:
    void readCommon(const u8* block) override;
};

class cQelPayoutChance7 : public cQelPayoutCommonGame {
    VX_DTI_DECLARE(cQelPayoutChance7)

public:
    cQelPayoutChance7() { mKind = 12; }
    bool judge() override {
        mWords[4] = mWords[0];
        return true;
    }
    void end() override {}
    const char* getGameName() const override { return "チャンス７"; }
    s32 mWords[6] = {};
};

class cQelPayoutDicegame : public cQelPayoutCommonGame {
    VX_DTI_DECLARE(cQelPayoutDicegame)

public:
    cQelPayoutDicegame();
    bool judge() override { return true; }
    void end() override;
    const char* getGameName() const override { return "すごろく"; }
    // A result: the integer draw over the range, down to a multiple of the
    // step; the object ends (commits) once per result.
    s32 drawResult();

    s32 mResultKind = 0;
    s32 mResult = 0;
    // The board's own counts: throws by die kind, goals, medals of blocks.
    s32 mThrows[4] = {};
    s32 mGoals = 0;
    s32 mMedalTotal = 0;
    cQelPayoutRange mRange;
    f32 mStep = 5.0f;

protected:
    void readCommon(const u8* block) override;
};

// The common base of the two premiere games' payouts; made only as one of
// them.
class cQelPayoutPremiergame : public cQelPayoutCommonGame {
    VX_DTI_DECLARE(cQelPayoutPremiergame)

protected:
    cQelPayoutPremiergame() = default;
};

class cQelPayoutPremiergame1 : public cQelPayoutPremiergame {
    VX_DTI_DECLARE(cQelPayoutPremiergame1)

public:
    void writeLogHeader(VxStream* stream) override;
    void writeLogColumns(VxStream* stream) override;
    cQelPayoutPremiergame1() { mKind = 14; }
    bool judge() override;
    void end() override;
    const char* getGameName() const override { return "エクストラチャンス"; }
    // 5 x the medals for n coins (n 0-5); 0 above.
    s32 getOddsValue(u32 n) const;

    s32 mRate = 0;
    s32 mHeld = 0;
    s32 mBetCopy = 0;
    s32 mOdds[3] = {};
    f32 mRatio[3] = {};

protected:
    void readCommon(const u8* block) override;
};

class cQelPayoutPremiergame2 : public cQelPayoutPremiergame {
    VX_DTI_DECLARE(cQelPayoutPremiergame2)

public:
    static constexpr u32 kJumps = 7;
    cQelPayoutPremiergame2() { mKind = 15; }
    void start() override;
    bool judge() override { return true; }
    // Commits on every call; never logged.
    void end() override;
    const char* getClassName() const override { return nullptr; }
    const char* getGameName() const override { return "ジャンジャンジャンプ"; }

    f32 mScale = 1.0f;
    f32 mWeights[6] = {};
    s32 mBonus[1001] = {};
    s32 mJumpResult[kJumps] = {};
};

class cQelPayoutGrummNiBet : public cQelPayoutCommonGame {
    VX_DTI_DECLARE(cQelPayoutGrummNiBet)

public:
    cQelPayoutGrummNiBet();
    bool judge() override { return true; }
    void end() override;
    const char* getGameName() const override { return "Grummにベット"; }
    s32 mValue[2] = {};

protected:
    void readCommon(const u8* block) override;
};
