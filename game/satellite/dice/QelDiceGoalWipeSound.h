#pragma once
// The satellite's side of the dice game's goal wipe: its sound object is
// the dice game's (cQelSoundDicegame). The satellite program's goal wipes
// take it from its start (a static initialiser of the satellite's layer).
// Frame thread only.

#include "engine/base/VxTypes.h"

class cQelSound;

// Plays dice game sound `number` on `sound`, a cQelSoundDicegame; another
// sound object is left alone.
void qelDiceGoalWipeSound(cQelSound* sound, s32 number);
