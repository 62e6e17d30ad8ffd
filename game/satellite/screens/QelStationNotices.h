#pragma once
// The satellite's side of the shared notices: their sounds are the seat's
// sound requests (cQelSoundSatellite). The satellite program's notices take
// it from its start (a static initialiser of the satellite's layer). Frame
// thread only.

#include "engine/base/VxTypes.h"

// Requests sound effect `se` for seat `seat` of this satellite.
void qelStationNoticeSound(s32 seat, s32 se);
