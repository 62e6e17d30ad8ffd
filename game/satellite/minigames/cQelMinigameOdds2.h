#pragma once
// The odds tables of minigames 2 and 3: seven lines each; minigame 2's
// ladder shows at most two dice lines.

#include "game/satellite/minigames/cQelMinigameOdds.h"

class cQelMinigameOdds2 : public cQelMinigameOddsBase {
    VX_DTI_DECLARE(cQelMinigameOdds2)

public:
    cQelMinigameOdds2() { setMaxDice(2); }
    s32 getLineCount() const override { return 7; }
};

class cQelMinigameOdds3 : public cQelMinigameOddsBase {
    VX_DTI_DECLARE(cQelMinigameOdds3)

public:
    s32 getLineCount() const override { return 7; }
};
