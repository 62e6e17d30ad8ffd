#include "engine/scene/uFilter.h"

VX_DTI_DEFINE(uFilter, cUnit, VxDTI::ATTR_ABSTRACT);
