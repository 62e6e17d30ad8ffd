#pragma once
// Runs the lucky challenge on the center (versions 1 and 2 by the pending
// event's kind): a preparation of the field, a bet time, then balls until
// a boss pocket, all lucky pockets done (version 1) or three balls
// (version 2), and the results. Its mode object is the emergency's in its
// lucky role, taken over from the emergency when the challenge follows it.
// Frame thread only.

#include "game/center/flow/QelCenterNames.h"
#include "game/center/flow/cQelCenterVoiceQueue.h"
#include "game/center/stage/cQelCenterBetClock.h"
#include "game/common/cQelGameControlBase.h"

class cQelAdditionalResultGroupCenter;
class cQelDataCenter;
class cQelEmergencyCenter;
class cQelRoulette;
class cQelSatelliteGameManager;

class cQelLuckyChallengeControlCenter : public cQelGameControlBase {
    VX_DTI_DECLARE(cQelLuckyChallengeControlCenter)

public:
    explicit cQelLuckyChallengeControlCenter(cQelRoulette* roulette = nullptr,
                                             cQelSatelliteGameManager* manager = nullptr,
                                             cQelViewControl* owner = nullptr)
        : mpRoulette(roulette), mpManager(manager), mpOwner(owner) {}
    ~cQelLuckyChallengeControlCenter() override;

    // Takes the emergency's mode object over and switches it to its lucky
    // role.
    void takeOver(cQelEmergencyCenter* mode);
    void init() override;
    void update() override;
    void end() override;
    void suspend() override;

    // The LED pattern of the lucky pockets hit so far (18-20 as bits 0-2)
    // with the one hit last.
    static s32 ledPatternOf(const u8 hit[3], s32 last);

    cQelRoulette* mpRoulette;
    cQelSatelliteGameManager* mpManager;
    cQelViewControl* mpOwner;
    cQelEmergencyCenter* mpMode = nullptr;
    cQelAdditionalResultGroupCenter* mpResults = nullptr;
    cQelCenterBetClock mTimerB, mTimerA;
    u32 mPhase = 0;
    u32 mStep = 0;
    s32 mPocketKind = -1;
    s32 mPocket = -1;
    u32 mMoveNumber = 0;
    u32 mBall = 0;
    u32 mWaitFrames = 0;
    u8 mWheelReached = 0;
    u8 mTakenOver = 0;
    cQelCenterVoiceQueue mVoice;
    u8 mLuckyHit[3] = {};
    s32 mVersion = 1;
    u8 mLastShownTime = 0;

private:
    cQelDataCenter* data() const;
    bool allIn(u8 code) const;
    void both(s32 command);
    bool bothDone() const;
};
