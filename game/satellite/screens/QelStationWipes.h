#pragma once
// The satellite's side of the seat wipes: a wipe's covering sound is the
// seat's sound request (cQelSoundSatellite). The satellite program's wipes
// take it from its start (a static initialiser of the satellite's layer).
// Frame thread only.

#include "engine/base/VxTypes.h"

// Requests sound effect `se` for seat `seat` of this satellite.
void qelStationWipeSound(u32 seat, s32 se);
