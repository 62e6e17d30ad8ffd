/*
 * Registers the lucky queue's type with cQelSoundQueue as its parent.
 */
#include "game/center/flow/cQelLuckySoundQueue.h"

VX_DTI_DEFINE(cQelLuckySoundQueue, cQelSoundQueue, 0);
