#pragma once
// An instant display that can be told to close as soon as it is open and
// to kill itself once it has closed. Frame thread only.

#include "game/common/uExtGUIInstantDisp.h"

class uMinigameExtGUIInstantDisp : public uExtGUIInstantDisp {
    VX_DTI_DECLARE(uMinigameExtGUIInstantDisp)

public:
    uMinigameExtGUIInstantDisp() = default;
    void move() override;
    void setCloseWhenOpen(bool on) { mCloseWhenOpen = on ? 1 : 0; }
    void setKillWhenClosed(bool on) { mKillWhenClosed = on ? 1 : 0; }

private:
    u8 mCloseWhenOpen = 0;
    u8 mKillWhenClosed = 0;
};
