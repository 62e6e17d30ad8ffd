/*
 * Registers the type information of cQelDiceGameBase under its parent, cQelGameBaseSatellite.
 */
#include "game/satellite/dice/cQelDiceGameBase.h"

VX_DTI_DEFINE(cQelDiceGameBase, cQelGameBaseSatellite, 0);
