#include "engine/sound/rSoundReverb.h"

VX_DTI_DEFINE(rSoundReverb, cResource, 0);
