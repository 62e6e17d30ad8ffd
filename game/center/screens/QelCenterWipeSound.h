#pragma once
// The center's side of its wipe: the covering sound plays on the center's
// sound object. The center program's wipes take it from its start (a
// static initialiser of the center's layer). Frame thread only.

#include "engine/base/VxTypes.h"

// Plays sound effect `se` on the center's sound object, when it exists.
void qelCenterWipeSound(s32 se);
