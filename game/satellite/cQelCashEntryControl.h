#pragma once
// The cash entry panel of a station. So far the enable byte the station
// game control raises and the suspension, which takes effect at once.
// Frame thread only.

#include "game/common/cQelGameControlBase.h"
#include "game/satellite/QelSeatSources.h"

class cQelCashEntryControl : public cQelGameControlBase, public QelSeatSources {
    VX_DTI_DECLARE(cQelCashEntryControl)

public:
    cQelCashEntryControl() : cQelCashEntryControl(0) {}
    explicit cQelCashEntryControl(s32 station) : mStation(station) { takeSeatSources(station); }

    void suspend() override { mSuspended = true; }
    void resume() override { mSuspended = false; }

    void setEnabled(bool on) { mEnabled = on; }
    bool isEnabled() const { return mEnabled; }

private:
    s32 mStation;
    bool mEnabled = false;
};
