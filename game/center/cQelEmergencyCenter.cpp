/*
 * Defines the class record; the behaviour is inline in the header.
 */
#include "game/center/cQelEmergencyCenter.h"

VX_DTI_DEFINE(cQelEmergencyCenter, cQelGameBase, 0);
