#pragma once
// The center's side of the shared count-down timers: 60 frames a second,
// the tick of the last seconds through the center's sound object (sound
// effect 11), the center's game-timer layout and no station tick settings.
// The center program's timers take them from its start (a static
// initialiser of the center's layer). Frame thread only.

#include "game/common/uQelCommonTimer.h"

const uQelCommonTimerBase::ProgramSettings& qelCenterTimerSettings();
