/*
 * Defines the type data that places cQelGameControlMiniGameChange under VxObject.
 */
#include "game/satellite/cQelGameControlMiniGameChange.h"

VX_DTI_DEFINE(cQelGameControlMiniGameChange, VxObject, 0);
