#pragma once
// Lets the player of a station bring a small minigame view to the main view
// by touching it, or brings a requested game unit there. The touch areas
// come back only once the view control has finished the move. Frame thread
// only.

#include "engine/scene/UnitLink.h"
#include "game/common/cQelGameControlBase.h"
#include "game/satellite/state/QelSatelliteNames.h"

class cQelGameControlSwapMinigame : public cQelGameControlBase {
    VX_DTI_DECLARE(cQelGameControlSwapMinigame)

public:
    cQelGameControlSwapMinigame() : cQelGameControlSwapMinigame(0, nullptr) {}
    cQelGameControlSwapMinigame(s32 station, cQelViewControl* view) : mStation(station), mpView(view) {}
    ~cQelGameControlSwapMinigame() override;

    void update() override;
    void end() override;

    void setTouch(bool on);
    bool isTouchEnabled() const { return mTouch; }
    // Brings the unit (0-2) to the main view.
    void setRequestedUnit(s32 unit) { mRequested = unit; }
    s32 getRequestedUnit() const { return mRequested; }
    s32 getState() const { return mState; }

protected:
    virtual void setAreas(bool on);
    virtual bool isAreaTouched(u32 area) const;
    // The view position (0 main, 1 upper, 2 lower) of a unit.
    virtual s32 positionOf(u32 unit) const;
    virtual bool isViewBusy() const;
    // Brings the view at position 1 or 2 to the main view.
    virtual void swapWith(s32 position);
    virtual void playSe(s32 number);

private:
    s32 mStation;
    cQelViewControl* mpView;
    s32 mRequested = 3;
    bool mTouch = true;
    s32 mState = 0;
    u32 mFrame = 0;
    UnitLink mGui;
};
