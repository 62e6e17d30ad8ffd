#include "engine/scene/uGrassEffect.h"

VX_DTI_DEFINE(uGrassEffect, cUnit, VxDTI::ATTR_ABSTRACT);
