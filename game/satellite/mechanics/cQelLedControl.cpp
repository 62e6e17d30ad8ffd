#include "game/satellite/mechanics/cQelLedControl.h"

VX_DTI_DEFINE(cQelLedControl, VxObject, 0);
