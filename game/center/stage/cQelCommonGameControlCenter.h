#pragma once
// Runs one ball game on the center: the normal game (kind 1, also during
// the title), the emergency sea battle (kind 2) and the boss battle
// (kind 4). It starts its mode object, waits for the director's go, runs
// the bet time, a production lottery, up to twenty balls on the physical
// wheel with the pocket-kind bookkeeping, revivals, the centre-pocket
// event, the emergency's lucky device and the results. Each step goes to
// the stations as the common block's command bytes and waits for their
// answers, and to the roulette and the mode object as numbered commands
// that both must complete.
//
// Created by the center game control at a change of game. Frame thread
// only.

#include "engine/scene/UnitLink.h"
#include "game/center/flow/QelCenterNames.h"
#include "game/center/flow/cQelCenterVoiceLottery.h"
#include "game/center/stage/cQelCenterBetClock.h"
#include "game/common/cQelGameControlBase.h"

class cQelAdditionalResultGroupCenter;
class cQelCenterGameServices;
class cQelDataCenter;
class cQelGameBase;
class cQelRoulette;
class cQelSatelliteGameManager;

class cQelCommonGameControlCenter : public cQelGameControlBase {
    VX_DTI_DECLARE(cQelCommonGameControlCenter)

public:
    static constexpr s32 kNormal = 1, kEmergency = 2, kBoss = 4;
    static constexpr u32 kStations = 6, kPockets = 18;

    explicit cQelCommonGameControlCenter(s32 kind = kNormal, cQelRoulette* roulette = nullptr,
                                         cQelSatelliteGameManager* manager = nullptr, cQelViewControl* owner = nullptr);
    ~cQelCommonGameControlCenter() override;

    void init() override;
    void update() override;
    // Releases the results and the mode object (unless handed over).
    void end() override;
    // The abort: disables the kind's unit groups, aborts the mode object
    // and the roulette, says suspended and empties the voice queue.
    void suspend() override;

    cQelGameBase* getMode() const { return mpMode; }
    // The lucky challenge takes the emergency's mode object over: it is
    // then neither ended nor deleted here.
    cQelGameBase* handOverMode() {
        mModeHandedOver = true;
        return mpMode;
    }
    cQelCenterVoiceQueue& getVoice() { return mLottery.mVoice; }
    // The entries the game collected (the normal game's emergency draw).
    const u8* getEntries() const { return mEntry; }

    s32 mKind;
    cQelRoulette* mpRoulette;
    cQelSatelliteGameManager* mpManager;
    cQelViewControl* mpOwner;
    cQelGameBase* mpMode = nullptr;
    cQelAdditionalResultGroupCenter* mpResults = nullptr;
    cQelCenterBetClock mTimerB, mTimerA;
    UnitLink mNotice;
    UnitLink mBossNotice;
    u32 mPhase = 0;
    u32 mStep = 0;
    s32 mProduction = -1;
    s32 mChaseBall = 0;
    s32 mPocket = -1;
    s32 mHitPocket = 0;
    u32 mMoveNumber = 0;
    u32 mBall = 0;
    u32 mWaitFrames = 0;
    u8 mTraceOn = 0;
    u32 mTraceFrames = 0;
    s32 mBossParam = 24;
    u8 mEntry[kStations] = {};
    u8 mWheelReached = 0;
    s32 mPocketTable[kPockets] = {};
    u8 mLastShownTime = 0;
    u8 mBetVoiceDone = 0;
    s32 mBallWait = 420;
    u8 mResultsTaken = 0;
    // The voice lotteries with the fields they read (pocket kind, kinds
    // seen, lucky device stopped) and the voice queue.
    cQelCenterVoiceLottery mLottery;

private:
    cQelDataCenter* data() const;
    cQelCenterGameServices* devices() const;
    bool allIn(u8 code) const;
    void both(s32 command);
    bool bothDone() const;
    void modeOnly(s32 command);
    bool modeDone() const;
    s32 pick(s32 normal, s32 emergency, s32 boss) const;
    bool anyEntry() const;
    void rotatePocketKinds();
    void setModeBall(u32 number);
    void setModeBallKind(s32 kind);
    void clearModeBallKind();
    void startBallMove(u32 move);
    void openNotice(UnitLink& link, const char* layout);
    void killNotice(UnitLink& link);

    void phaseBetTime();
    void phaseBeforeFirstBall();
    void phaseBall();
    void phaseAfterBall();
    void phaseLuckyDevice();
    void phaseAfterLastBall();
    void phaseResults();

    bool mModeHandedOver = false;
    u8 mResultsStarted = 0;
};
