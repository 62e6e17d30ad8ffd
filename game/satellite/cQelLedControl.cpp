/*
 * Defines the type data that places cQelLedControl under VxObject.
 */
#include "game/satellite/cQelLedControl.h"

VX_DTI_DEFINE(cQelLedControl, VxObject, 0);
