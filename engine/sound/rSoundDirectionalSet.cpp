#include "engine/sound/rSoundDirectionalSet.h"

VX_DTI_DEFINE(rSoundDirectionalSet, cResource, 0);
