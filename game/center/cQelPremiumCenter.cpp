/*
 * Defines the class record; cQelGameBase is the parent class.
 */
#include "game/center/cQelPremiumCenter.h"

VX_DTI_DEFINE(cQelPremiumCenter, cQelGameBase, 0);
