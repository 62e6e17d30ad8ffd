#pragma once
// The medal counter above a tile of the desert pitfall: the replaying
// counter of the game screens under a class of its own, so the notice's
// tile counters are told from other counters. Frame thread only.

#include "game/common/uExtGUICounter.h"

class uMinigame4CounterPlus : public uExtGUICounterPlus {
    VX_DTI_DECLARE(uMinigame4CounterPlus)
};
