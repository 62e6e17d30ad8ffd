/*
 * Registers cQelVersion under VxObject, with no attribute flags set.
 */
#include "game/common/cQelVersion.h"

VX_DTI_DEFINE(cQelVersion, VxObject, 0);
