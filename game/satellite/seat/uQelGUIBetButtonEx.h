#pragma once
// The cockpit's bet-change and all re-bet buttons: an instant display whose
// shown step plays sequence 1 while armed (lit) and 7 while not (grey), and
// whose replay is the press animation 10012 from its first frame.
//
// Frame thread only.

#include "game/common/uExtGUIInstantDisp.h"
#include "game/satellite/seat/cQelCockpitSatellite.h"

class cQelCockpitSatellite::uQelGUIBetButtonEx : public uExtGUIInstantDisp {
    VX_DTI_DECLARE(uQelGUIBetButtonEx)

public:
    uQelGUIBetButtonEx() = default;
    ~uQelGUIBetButtonEx() override;

    void playShown() override { playSequence(mArmed ? kSeqShown : kSeqDisabled, false); }
    void playReplay() override { playSequence(kSeqPressed, true); }

    bool isArmed() const { return mArmed != 0; }
    void setArmed(bool on) { mArmed = on ? 1 : 0; }

private:
    u8 mArmed = 0;
};
