/*
 * Defines the class record for a table otherwise written in headers.
 */
#include "game/satellite/minigames/cQelMinigameOdds6.h"

VX_DTI_DEFINE(cQelMinigameOdds6, cQelMinigameOddsBase, 0);
