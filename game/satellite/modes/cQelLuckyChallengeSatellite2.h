#pragma once
// The lucky challenge at a station. The base keeps what the control reads
// of both versions: the result pocket of the last ball (-1 none, 0-3 a
// character, 4 the losing result), the win and the end flag.
//
// The second version: the seat bets on one of four characters (its
// betting screen, cQelLuckyChallengeSatellite2Cockpit); each hit of the
// chosen character adds bet x rate / 100 to the win, and one result 4
// loses everything. The control pushes the steps 72 (entrance) to 88 (clear
// the link values); the mode runs each step's entry work once and its step
// work every frame until it returns to idle. Results leave through the
// payout object (settled once) and the seat data (lucky value, link
// counter, last-game message 10).
//
// Frame thread only.

#include "engine/scene/UnitLink.h"
#include "game/satellite/modes/cQelLuckyChallengeBaseSatellite.h"

class cQelLuckyChallengeSatellite2Cockpit;
class cQelPayoutLuckyChallenge2;
class uQelLuckyChallengeSatellite2Result;

class cQelLuckyChallengeSatellite2 : public cQelLuckyChallengeBaseSatellite {
    VX_DTI_DECLARE(cQelLuckyChallengeSatellite2)

public:
    explicit cQelLuckyChallengeSatellite2(s32 station = 0);
    ~cQelLuckyChallengeSatellite2() override;

    bool init() override;
    void update() override;
    void end() override;
    void suspend() override;
    void resume() override { mSuspended = 0; }
    void endBetTime() override { mSubStep = kSubSignalled; }
    void setResultPocket(s32 pocket) override;

    bool isSuspended() const { return mSuspended != 0; }
    u32 getBetWin() const { return mBetWin; }
    cQelPayoutLuckyChallenge2* getPayout() const { return mpPayout; }
    cQelLuckyChallengeSatellite2Cockpit* getCockpit() const { return mpCockpit; }
    cUnit* getScreen(u32 i) const { return i < kScreens ? mScreens[i].get() : nullptr; }
    enum eScreen : u32 { SCR_WIPE, SCR_TITLE, SCR_CANCEL, SCR_CLEAR, SCR_RULE, SCR_RESULT, SCR_LOSE, kScreens };

protected:
    // The payout object prepared for the station.
    virtual void preparePayout();
    virtual cQelLuckyChallengeSatellite2Cockpit* createCockpit();
    // What each step's work does, frame by frame.
    enum class ePrepare : s32 {
        CloseTitle = 0,
        WaitTitleGone = 2,
        BuildStage = 3,
        StartWipeOut = 4,
        WaitWipeOut = 5,
        ShowRule = 6,
        WaitRule = 7,
        WaitBetRule = 8,
        StartBetting = 12,
        Done = 15,
    };
    enum class eBall : s32 {
        PocketIn = 2,
        Landed = 3,
        Counted = 4,
        Done = 15,
    };
    enum class eResult : s32 {
        WaitWipeIn = 2,
        WaitWipeOut = 3,
        ShowVerdict = 4,
        WaitLoseOpen = 5,
        WaitLoseClosed = 6,
        WaitClear = 7,
        WaitMotions = 8,
        ShowResult = 9,
        WaitResult = 10,
        WaitResultGone = 11,
        Settle = 14,
        Done = 15,
    };
    void entryWork(s32 step);
    void stepWork(s32 step);
    void resultWork();
    void prepareBetWork();
    void finish();
    u32 chosenWin() const;

    u8 mSuspended = 0;
    u32 mBetWin = 0;
    cQelPayoutLuckyChallenge2* mpPayout = nullptr;
    cQelLuckyChallengeSatellite2Cockpit* mpCockpit = nullptr;
    UnitLink mScreens[kScreens];
};
