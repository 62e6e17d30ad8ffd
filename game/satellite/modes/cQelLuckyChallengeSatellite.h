#pragma once
// The first lucky challenge at a station. The seat bets on any of the four
// characters; each character's sunken chest rises one level per hit of its
// pocket, the two coins on its way are collected at the first and second
// hit, and a chest that reaches its third hit is salvaged and pays the
// character's treasure. Result 6 hits all four characters, result 7 is a
// chance that multiplies the treasures. The step flow (72-88) is that of
// the second version; the game is recorded with message type 6.
//
// Frame thread only.

#include "game/satellite/modes/cQelLuckyChallengeBaseSatellite.h"

class cQelLuckyChallengeSatelliteCockpit;
class cQelPayoutLuckyChallenge;
class uQelLuckyChallengeSatelliteChest;
class uQelLuckyChallengeSatelliteResultChest;

class cQelLuckyChallengeSatellite : public cQelLuckyChallengeBaseSatellite {
    VX_DTI_DECLARE(cQelLuckyChallengeSatellite)

public:
    static constexpr s32 kAll = 6;
    static constexpr s32 kChance = 7;
    static constexpr u32 kChanceFrames = 90;

    explicit cQelLuckyChallengeSatellite(s32 station = 0);
    ~cQelLuckyChallengeSatellite() override;

    bool init() override;
    void update() override;
    void end() override;
    void endBetTime() override { mSubStep = kSubSignalled; }
    void setResultPocket(s32 pocket) override;

    cQelPayoutLuckyChallenge* getPayout() const { return mpPayout; }
    cQelLuckyChallengeSatelliteCockpit* getCockpit() const { return mpCockpit; }
    uQelLuckyChallengeSatelliteChest* getChest(u32 c) const;
    uQelLuckyChallengeSatelliteResultChest* getResultChest(u32 c) const;
    cUnit* getCoin(u32 c, u32 row) const { return c < kCharacters && row < 2 ? mCoins[c][row].get() : nullptr; }
    u32 getResultWin() const { return mResultWin; }
    enum eScreen : u32 { SCR_WIPE, SCR_TITLE, SCR_CANCEL, SCR_RULE, SCR_GOAL, SCR_CLEAR, SCR_RESULT, kScreens };
    cUnit* getScreen(u32 i) const { return i < kScreens ? mScreens[i].get() : nullptr; }

protected:
    virtual void preparePayout();
    virtual cQelLuckyChallengeSatelliteCockpit* createCockpit();
    // The camera: a cut changed with a blend, the current frame, and the
    // last frame of cut 1 (what the rule screen waits for).
    virtual void changeCameraCut(s32 cut);
    virtual f32 getCameraFrame() const;
    virtual f32 getCut1EndFrame() const;

    // What each step's work does, frame by frame.
    enum class ePrepare : s32 {
        CloseTitle = 0,
        WaitTitleGone = 2,
        BuildStage = 3,
        StartCamera = 4,
        WaitWipeOut = 5,
        ShowRule = 6,
        WaitRule = 7,
    };
    enum class eBall : s32 {
        PocketIn = 2,
        RaiseChests = 3,
        WaitChests = 4,
        ShowGoal = 5,
        WaitGoal = 6,
        Chance = 7,
        Done = 11,
    };
    enum class eResult : s32 {
        WaitWipeIn = 2,
        ShowClear = 3,
        ShowResultChests = 4,
        WaitResultChests = 5,
        ShowResult = 6,
        WaitResult = 7,
        WaitResultGone = 8,
    };
    void entryWork(s32 step);
    void stepWork(s32 step);
    void prepareBetWork();
    void betTimeWork();
    void ballWork();
    void resultWork();
    void showChestSize(u32 c, bool force);
    void finish();
    bool chestsAtRest() const;

    u32 mFrames = 0;
    u32 mResultWin = 0;
    f32 mCut1End = 0.0f;
    cQelPayoutLuckyChallenge* mpPayout = nullptr;
    cQelLuckyChallengeSatelliteCockpit* mpCockpit = nullptr;
    UnitLink mChests[kCharacters];
    UnitLink mResultChests[kCharacters];
    UnitLink mCoins[kCharacters][2];
    UnitLink mScreens[kScreens];
};
