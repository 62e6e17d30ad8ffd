#pragma once
// A minigame's button: a request to disable it made before it has been
// shown waits and is applied on the first frame on which it is enabled
// (a later request replaces it). Frame thread only.

#include "game/common/uExtGUIButton.h"

class uQelMinigameButton : public uExtGUIButton {
    VX_DTI_DECLARE(uQelMinigameButton)

public:
    uQelMinigameButton() = default;
    void move() override;
    void setEnable(bool on);
    bool hasPendingEnable() const { return mPending != 0; }

private:
    u8 mPendingValue = 0;
    u8 mPending = 0;
};
