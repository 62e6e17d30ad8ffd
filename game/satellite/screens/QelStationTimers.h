#pragma once
// The satellite's side of the shared count-down timers: 30 frames a
// second, the station's layouts, and the tick of the last seconds as a
// station sound (effect 64) for a timer whose station tick is on. The
// satellite program's timers take them from its start (a static
// initialiser of the satellite's layer). Frame thread only.

#include "game/common/uQelCommonTimer.h"

const uQelCommonTimerBase::ProgramSettings& qelStationTimerSettings();
