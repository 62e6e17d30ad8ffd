#pragma once
// The game control of one station. So far its hold reasons, the start it
// is asked for and its readiness (ready when not busy); the modes come
// with the station game control's own work. Frame thread only.

#include "engine/core/VxObject.h"

class cQelCockpitSatellite;
class cQelViewControl;

class cQelGameControlSatellite : public VxObject {
    VX_DTI_DECLARE(cQelGameControlSatellite)

public:
    enum eHold : u32 { HOLD_TEST = 1, HOLD_ERROR = 2, HOLD_ADJUST = 4, HOLD_RESET = 5, HOLD_ATTENDANT = 6 };

    cQelGameControlSatellite() = default;
    explicit cQelGameControlSatellite(s32 station, cQelViewControl* view = nullptr,
                                      cQelCockpitSatellite* cockpit = nullptr)
        : mStation(station), mpView(view), mpCockpit(cockpit) {}

    // Clears the state; the game control is busy until it has started.
    virtual void reset();
    virtual void requestStart() { mStartRequest = true; }
    virtual void update();
    virtual bool isReady() const { return !mBusy; }
    virtual void stop();

    virtual void holdForError() { hold(HOLD_ERROR); }
    virtual void holdForTestMode() { hold(HOLD_TEST); }
    virtual void holdForAdjust() { hold(HOLD_ADJUST); }
    virtual void holdForReset() { hold(HOLD_RESET); }
    // The attendant hold is kept whether or not the game runs.
    virtual void holdForAttendant() { mHolds |= 1u << HOLD_ATTENDANT; }
    virtual void releaseError() { release(HOLD_ERROR); }
    virtual void releaseTestMode() { release(HOLD_TEST); }
    virtual void releaseAdjust() { release(HOLD_ADJUST); }
    virtual void releaseAttendant() { mHolds &= ~(1u << HOLD_ATTENDANT); }

    bool isHeld(u32 reason) const { return (mHolds >> reason) & 1u; }
    bool isHeldForAttendant() const { return isHeld(HOLD_ATTENDANT); }
    bool isPaused() const { return mHolds != 0; }
    bool isStarted() const { return mStarted; }
    s32 getStation() const { return mStation; }
    cQelCockpitSatellite* getCockpit() const { return mpCockpit; }

private:
    void hold(u32 reason);
    void release(u32 reason);

    s32 mStation = -1;
    cQelViewControl* mpView = nullptr;
    cQelCockpitSatellite* mpCockpit = nullptr;
    u32 mHolds = 0;
    bool mStartRequest = false;
    bool mStarted = false;
    bool mBusy = true;
};
