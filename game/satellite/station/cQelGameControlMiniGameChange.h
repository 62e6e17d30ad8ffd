#pragma once
// Watches the three game-unit panels of a station for a tap that asks to
// change the minigame of a unit without stock. The tapped slot is reported
// for one frame; the change stays armed until a unit has gone into the
// minigame selection (kind 1) and left it again. Frame thread only.

#include "engine/core/VxObject.h"
#include "game/satellite/records/QelSeatSources.h"

class cQelGameControlMiniGameChange : public VxObject, public QelSeatSources {
    VX_DTI_DECLARE(cQelGameControlMiniGameChange)

public:
    cQelGameControlMiniGameChange() : cQelGameControlMiniGameChange(0) {}
    explicit cQelGameControlMiniGameChange(s32 station) : mStation(station) { takeSeatSources(station); }

    void update();
    bool isTapped(u32 slot) const { return slot < 3 && mTapped[slot]; }
    void cancelIfIdle() {
        if (mArmed && !mActive) mArmed = false;
    }
    void cancelIfArmed() { cancelIfIdle(); }
    void setEnabled(bool on);
    bool isEnabled() const { return mEnabled; }
    bool isArmed() const { return mArmed; }
    bool isActive() const { return mActive; }

protected:
    // Whether the panel of the slot was touched in this frame.
    virtual bool isPanelTapped(u32 slot) const;

private:
    s32 mStation;
    bool mTapped[3] = {};
    bool mArmed = false;
    bool mActive = false;
    bool mEnabled = true;
};
