#pragma once
// The satellite's side of the shared notices: their sounds are the seat's
// sound requests (cQelSoundSatellite) and their target effects are the
// flying icons. The satellite program's notices take both from its start (a
// static initialiser of the satellite's layer). Frame thread only.

#include "engine/base/VxTypes.h"

class cUnit;

// Requests sound effect `se` for seat `seat` of this satellite.
void qelStationNoticeSound(s32 seat, s32 se);
// Places a flying icon at its start, from where it flies; another unit is
// left alone.
void qelStationNoticeLaunch(cUnit* target);
