#include "engine/gui/tests/gui_support.h"

VX_DTI_DEFINE(cTestInst, cGUIInstance, 0);
VX_DTI_DEFINE(cTestAbstractInst, cGUIInstance, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE(cTestLeafInst, cTestAbstractInst, 0);
VX_DTI_DEFINE(cTestEmbedded, VxObject, 0);
