#pragma once
// The station side of the emergency: the main-game control posts requests
// 64 to 70 as the center's codes arrive (64 and 66 end at once, 65 intro,
// 67 start countdown, 68 attacks on, 69 end, 70 result). Between 68 and 69
// every press of the attack button costs one credit, reported to the
// center through the seat's final-bet byte; at the result the station's
// win from the center is shown and credited through the payout object.
// Frame thread only.

#include "engine/scene/UnitLink.h"
#include "game/satellite/station/cQelGameBaseSatellite.h"

class cQelDataSatellite;
class cQelPayoutEmergency;
class cUnit;

class cQelEmergencySatellite : public cQelGameBaseSatellite {
    VX_DTI_DECLARE(cQelEmergencySatellite)

public:
    static constexpr u32 kMoveLine = 13;
    static constexpr u32 kScreenLayer = 30;
    static constexpr s32 kRepeatGuard = 20;
    static constexpr s32 kDone = 100;

    explicit cQelEmergencySatellite(s32 station = -1);
    ~cQelEmergencySatellite() override = default;

    bool init() override;
    void update() override;
    void end() override;
    void suspend() override { mSuspended = 1; }

    bool areAttacksActive() const { return mAttacksActive != 0; }
    cQelPayoutEmergency* getPayout() const { return mpPayout; }
    s32 getResultSubState() const { return mResultSub; }
    u32 getWin() const { return mWin; }
    cUnit* getCall() const { return mCall.get(); }
    cUnit* getButton() const { return mButton.get(); }
    cUnit* getResultHit() const { return mResultHit.get(); }
    cUnit* getResultTotal() const { return mResultTotal.get(); }

protected:
    virtual cQelDataSatellite* seat() const;
    virtual cQelPayoutEmergency* createPayout();
    // Whether the attack area (86) of the station was touched this frame.
    virtual bool isAttackTouched() const;
    virtual void setTouchAreas(bool on);
    virtual void playEffect(s32 n);
    // The game timer: set up by the mode, its time given by the center.
    virtual cUnit* createTimer();
    virtual void openTimer(cUnit* timer);
    virtual void closeTimer(cUnit* timer);
    virtual void showTime(cUnit* timer, u32 seconds);

private:
    u32 layerBits() const;
    u64 groupMask() const;
    void handleAttackButton();
    void runIntro();
    void runStartCountdown();
    void runEnd();
    void runResult();
    bool counterDone();

    u8 mAttacksActive = 0;
    s32 mRepeatGuard = 0;
    u8 mSuspended = 0;
    cQelPayoutEmergency* mpPayout = nullptr;
    s32 mResultSub = 0;
    s32 mResultCounter = 0;
    UnitLink mDim;
    s32 mCountdownSub = 0;
    UnitLink mCountdown;
    UnitLink mStartNotice;
    s32 mEndSub = 0;
    UnitLink mEndNotice;
    UnitLink mCall;
    UnitLink mWindow;
    s32 mIntroSub = 0;
    UnitLink mButton;
    UnitLink mTimer;
    UnitLink mResultBase;
    UnitLink mResultHit;
    UnitLink mResultWin;
    UnitLink mResultTotal;
    u32 mWin = 0;
    UnitLink mVerdict;
};
