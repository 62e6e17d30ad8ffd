/*
 * Defines the VxDTI entry of cQelMinigameBase, marked abstract, under cQelGameBaseSatellite.
 */
#include "game/satellite/minigames/cQelMinigameBase.h"

VX_DTI_DEFINE(cQelMinigameBase, cQelGameBaseSatellite, VxDTI::ATTR_ABSTRACT);
