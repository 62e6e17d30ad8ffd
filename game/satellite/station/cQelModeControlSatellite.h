#pragma once
// The controls of the station's event game types: lucky challenge (3),
// jackpot challenge (5), jackpot wait (6) and premium game (7). Each creates
// its mode in init and relays the center's progress to it: a step waits for
// a center code of the station, posts a step to the mode, waits where it
// must until the mode is idle again, answers a station phase and sets the
// seat's lamp. A suspension is carried out only together with an end
// request. A mode that is not built in counts as prepared and idle, so the
// relay still answers the center. Frame thread only.

#include "engine/scene/UnitLink.h"
#include "game/common/cQelGameControlBase.h"
#include "game/satellite/records/QelSeatSources.h"
#include "game/satellite/station/cQelGameBaseSatellite.h"

class cQelCockpitSatellite;

class cQelModeControlSatellite : public cQelGameControlBase, public QelSeatSources {
    VX_DTI_DECLARE(cQelModeControlSatellite)

public:
    ~cQelModeControlSatellite() override;

    void init() override;
    void update() override;
    void end() override { cQelGameBaseSatellite::destroy(mpMode); }
    void suspend() override { mSuspendRequest = true; }
    void resume() override { mResumeRequest = true; }

    cQelGameBaseSatellite* getMode() const { return mpMode; }
    s32 getStation() const { return mStation; }
    s32 getState() const { return mState; }
    s32 getSubState() const { return mSubState; }
    // The lamp of a win (12 for none, then 7-10 by size).
    static s32 winLamp(u32 win);

protected:
    cQelModeControlSatellite(s32 station, cQelGameBaseSatellite::eModeKind kind);

    // Where the controls meet the cabinet.
    virtual void setLamp(s32 pattern, s32 following) {
        mLamp = pattern;
        mFollowingLamp = following;
    }
    virtual void setHopperPayoutAllowed(bool on) { mHopperAllowed = on; }
    virtual void setUnitGroup(bool on);

    // The state handler of the control.
    virtual void step() = 0;
    // Where the suspension leaves the control (state, sub-state).
    virtual void suspendedState() {
        mState = 8;
        mSubState = 43;
    }
    // Where the end request starts the play.
    virtual void startPlay() { go(2, 3); }
    // The mode's end has been reported to the center.
    virtual bool isModeReported() const { return mpMode && mpMode->isResultSent(); }

    bool code(u32 c) const;
    bool idle() const { return !mpMode || mpMode->isIdle(); }
    void post(s32 step) {
        if (mpMode) mpMode->requestStep(step);
    }
    void phase(u32 p);
    // Lamp a on even stations, b on odd ones.
    void lamp(s32 even, s32 odd, s32 following = -1) { setLamp((mStation & 1) ? odd : even, following); }
    // What the two jackpot relays share: the final hold's resume (state 8),
    // the lamps by the center's byte D during the play (3 gives 48 / 39, 0
    // gives lampAtZero) and the early end on code 39 while waiting in 21 or
    // 29. True when the frame's step is done with that.
    bool jackpotShared(s32 lampAtZero);
    // Center code 1 at the end of play: the seat flag or the reserved entry
    // by the center's mode byte, station phase 1, ended.
    bool endOfPlay();
    void go(s32 state, s32 sub) {
        mState = state;
        mSubState = sub;
    }
    // The two kinds of relay step: on the center's code post the step (0:
    // none) and go on; once the mode is idle answer the phase and go on. A
    // state of kKeep keeps the state. True when the step was taken.
    static constexpr s32 kKeep = -1;
    bool onCode(u32 c, s32 step, s32 state, s32 sub);
    bool onIdle(u32 answer, s32 state, s32 sub);

    s32 mStation;
    cQelGameBaseSatellite::eModeKind mKind;
    cQelGameBaseSatellite* mpMode = nullptr;
    s32 mState = 0;
    s32 mSubState = 0;
    s32 mLamp = -1;
    s32 mFollowingLamp = -1;
    bool mHopperAllowed = true;
};

class cQelJpChallengeControlSatellite : public cQelModeControlSatellite {
    VX_DTI_DECLARE(cQelJpChallengeControlSatellite)

public:
    explicit cQelJpChallengeControlSatellite(s32 station = 0)
        : cQelModeControlSatellite(station, cQelGameBaseSatellite::MODE_JP_CHALLENGE) {}
    void init() override;

protected:
    void step() override;

private:
    u8 mByteD = 0;
};

class cQelJpWaitControlSatellite : public cQelModeControlSatellite {
    VX_DTI_DECLARE(cQelJpWaitControlSatellite)

public:
    explicit cQelJpWaitControlSatellite(s32 station = 0)
        : cQelModeControlSatellite(station, cQelGameBaseSatellite::MODE_JP_WAIT) {}

protected:
    void step() override;
};

class cQelPremiumGameControlSatellite : public cQelModeControlSatellite {
    VX_DTI_DECLARE(cQelPremiumGameControlSatellite)

public:
    explicit cQelPremiumGameControlSatellite(s32 station = 0)
        : cQelModeControlSatellite(station, cQelGameBaseSatellite::MODE_PREMIUM) {}
    void init() override;

protected:
    void step() override;
    void suspendedState() override { go(16, 0); }
    void startPlay() override { go(1, 0); }
};

class cQelLuckyChallengeControlSatellite : public cQelModeControlSatellite {
    VX_DTI_DECLARE(cQelLuckyChallengeControlSatellite)

public:
    cQelLuckyChallengeControlSatellite() : cQelLuckyChallengeControlSatellite(0, nullptr) {}
    cQelLuckyChallengeControlSatellite(s32 station, cQelCockpitSatellite* cockpit);
    ~cQelLuckyChallengeControlSatellite() override;
    void init() override;
    void end() override;
    s32 getLastPocket() const { return mLastPocket; }

protected:
    void step() override;
    void suspendedState() override { go(7, 36); }
    void startPlay() override { go(1, 2); }
    bool isModeReported() const override { return mpMode && mpMode->isEnd(); }
    virtual void showBetButtons();
    virtual void hideBetButtons();
    virtual bool isNoticeGone(const UnitLink& link) const { return link.get() == nullptr; }

private:
    void pocket();

    cQelCockpitSatellite* mpCockpit;
    UnitLink mBetTimeNotice;
    UnitLink mGameStartNotice;
    UnitLink mGameEndNotice;
    UnitLink mPocketNotice;
    UnitLink mAllMessage;
    UnitLink mLuckyMessage;
    UnitLink mBetTimer;
    s32 mLastPocket = -1;
    u32 mFrame = 0;
};
