/*
 * Defines the class records for two tables otherwise written in headers.
 */
#include "game/satellite/minigames/cQelMinigameOdds2.h"

VX_DTI_DEFINE(cQelMinigameOdds2, cQelMinigameOddsBase, 0);
VX_DTI_DEFINE(cQelMinigameOdds3, cQelMinigameOddsBase, 0);
