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
#include "game/satellite/cQelGameBaseSatellite.h"

class cQelDataSatellite;
class cQelLuckyChallengeSatellite2Cockpit;
class cQelPayoutLuckyChallenge2;
class uQelLuckyChallengeSatellite2Result;

class cQelLuckyChallengeBaseSatellite : public cQelGameBaseSatellite {
    VX_DTI_DECLARE(cQelLuckyChallengeBaseSatellite)

public:
    explicit cQelLuckyChallengeBaseSatellite(s32 station = 0) : cQelGameBaseSatellite(station) {}

    virtual void endBetTime() {}
    virtual void setResultPocket(s32 pocket) { mResultPocket = pocket; }
    virtual void clearResultPocket() { mResultPocket = -1; }

    bool isEnd() const { return mEnd != 0; }
    s32 getResultPocket() const { return mResultPocket; }
    u32 getWin() const { return mWin; }

protected:
    s32 mResultPocket = -1;
    u32 mWin = 0;
    u8 mEnd = 0;
};

class cQelLuckyChallengeSatellite2 : public cQelLuckyChallengeBaseSatellite {
    VX_DTI_DECLARE(cQelLuckyChallengeSatellite2)

public:
    static constexpr u32 kCharacters = 4;
    static constexpr u32 kMotionRows = 7;
    // Motion of each character by row: waiting, entrance, after the
    // entrance, win, after the win, lose, after the lose.
    static const s32 kMotions[kMotionRows][kCharacters];

    explicit cQelLuckyChallengeSatellite2(s32 station = 0);
    ~cQelLuckyChallengeSatellite2() override;

    bool init() override;
    void update() override;
    void end() override;
    void suspend() override;
    void resume() override { mSuspended = 0; }
    void endBetTime() override { mSubStep = 2; }
    void setResultPocket(s32 pocket) override;

    s32 getSubStep() const { return mSubStep; }
    bool isSuspended() const { return mSuspended != 0; }
    u32 getBetWin() const { return mBetWin; }
    cQelPayoutLuckyChallenge2* getPayout() const { return mpPayout; }
    cQelLuckyChallengeSatellite2Cockpit* getCockpit() const { return mpCockpit; }
    cUnit* getScreen(u32 i) const { return i < kScreens ? mScreens[i].get() : nullptr; }
    enum eScreen : u32 { SCR_WIPE, SCR_TITLE, SCR_CANCEL, SCR_CLEAR, SCR_RULE, SCR_RESULT, SCR_LOSE, kScreens };

protected:
    // ---- Services ----
    virtual cQelDataSatellite* getData() const;
    virtual void requestLuckySe(s32 number);
    virtual void requestSe(s32 number);
    virtual void loadSoundBank();
    // The payout object prepared for the station.
    virtual void preparePayout();
    virtual cQelLuckyChallengeSatellite2Cockpit* createCockpit();
    // A screen or the result unit with the seat's placement on its line.
    virtual cUnit* addScreen(cUnit* unit, u32 line);
    // The stage scene (stage scheduler, ship, characters, camera): the
    // characters' motions as the mode sees them; -1 for a character that is
    // not on stage.
    virtual s32 getCharacterMotion(u32 character) const;
    virtual bool isCharacterMotionEnd(u32 character) const;
    virtual void changeCharacterMotion(u32 character, s32 motion);
    virtual void setCameraCut(s32 cut, f32 frame);
    virtual void setupMobs() {}
    virtual void releaseStage() {}

    void setCharacterMotions(u32 row);
    // Characters on the first row's motion that have played it move to the
    // second's; true while any still plays a first-row motion.
    bool advanceMotions(u32 fromA, u32 toA, s32 fromB = -1, s32 toB = -1);
    void startWipe();
    bool isWipeIn() const;
    bool isWipeOut() const;
    void entryWork(s32 step);
    void stepWork(s32 step);
    void resultWork();
    void prepareBetWork();
    void finish();
    u32 chosenWin() const;

    s32 mSubStep = 0;
    s32 mLastStep = 0;
    u8 mSuspended = 0;
    u32 mBetWin = 0;
    cQelPayoutLuckyChallenge2* mpPayout = nullptr;
    cQelLuckyChallengeSatellite2Cockpit* mpCockpit = nullptr;
    UnitLink mScreens[kScreens];
};
