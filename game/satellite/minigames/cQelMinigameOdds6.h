#pragma once
// Minigame 6's odds table: seven lines of balloon counts.

#include "game/satellite/minigames/cQelMinigameOdds.h"

class cQelMinigameOdds6 : public cQelMinigameOddsBase {
    VX_DTI_DECLARE(cQelMinigameOdds6)

public:
    s32 getLineCount() const override { return 7; }
};
