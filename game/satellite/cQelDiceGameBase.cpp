/*
 * Defines the type data that places cQelDiceGameBase under cQelGameBaseSatellite.
 */
#include "game/satellite/cQelDiceGameBase.h"

VX_DTI_DEFINE(cQelDiceGameBase, cQelGameBaseSatellite, 0);
