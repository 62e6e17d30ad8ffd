/*
 * Defines the class record that places cQelLuckySoundQueue under cQelSoundQueue.
 */
#include "game/center/cQelLuckySoundQueue.h"

VX_DTI_DEFINE(cQelLuckySoundQueue, cQelSoundQueue, 0);
