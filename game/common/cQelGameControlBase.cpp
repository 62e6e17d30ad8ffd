/*
 * Registers the control base, whose methods are all inline.
 */
#include "game/common/cQelGameControlBase.h"

VX_DTI_DEFINE(cQelGameControlBase, VxObject, 0);
