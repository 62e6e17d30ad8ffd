#include "engine/sound/rSoundCurveSet.h"

VX_DTI_DEFINE(rSoundCurveSet, cResource, 0);
