#pragma once
// A plain layout of the sea battle on the center display (the stations'
// attack buttons, the final call): bound to its layout with playback
// stopped, it shows what the layout's own flow plays once it is started,
// until that flow ends (or the unit goes). Frame thread only.

#include "game/common/uExtGUI.h"

class uQelEmergencyCenterLayout : public uExtGUI {
    VX_DTI_DECLARE(uQelEmergencyCenterLayout)

public:
    uQelEmergencyCenterLayout() = default;
    ~uQelEmergencyCenterLayout() override = default;

    void setResource(rGUI* layout) override { bindLayout(layout); }
    // Starts or stops the layout's flow; the flow's end stops it too.
    void play(bool on) { startPlayback(on); }
};
