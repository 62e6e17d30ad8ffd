/*
 * Defines the tile counter's class record, with uExtGUICounterPlus as its parent.
 */
#include "game/satellite/minigames/uMinigame4CounterPlus.h"

VX_DTI_DEFINE(uMinigame4CounterPlus, uExtGUICounterPlus, 0);
