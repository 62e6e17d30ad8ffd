/*
 * Defines the class record that places cQelJpCenter under cQelGameBase.
 */
#include "game/center/cQelJpCenter.h"

VX_DTI_DEFINE(cQelJpCenter, cQelGameBase, 0);
