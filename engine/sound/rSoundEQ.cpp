#include "engine/sound/rSoundEQ.h"

VX_DTI_DEFINE(rSoundEQ, cResource, 0);
