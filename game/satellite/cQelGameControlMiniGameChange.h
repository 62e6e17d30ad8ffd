#pragma once
// Tracks the player's taps on the station's minigame panels that ask for a
// change of minigame. So far its enable switch and the cancel of an armed
// change. Frame thread only.

#include "engine/core/VxObject.h"

class cQelGameControlMiniGameChange : public VxObject {
    VX_DTI_DECLARE(cQelGameControlMiniGameChange)

public:
    cQelGameControlMiniGameChange() : cQelGameControlMiniGameChange(0) {}
    explicit cQelGameControlMiniGameChange(s32 station) : mStation(station) {}

    void update() {}
    void setEnabled(bool on) { mEnabled = on; }
    bool isEnabled() const { return mEnabled; }
    // Drops a change that is armed but not yet active.
    void cancelIfArmed() {
        if (mArmed && !mActive) mArmed = false;
    }
    bool isTapped(u32 unit) const { return unit < 3 && mTapped[unit]; }

private:
    s32 mStation;
    bool mEnabled = false;
    bool mArmed = false;
    bool mActive = false;
    bool mTapped[3] = {};
};
