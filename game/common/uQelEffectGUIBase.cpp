/*
 * Registers the class as abstract; the behaviour is that of its parent.
 */
#include "game/common/uQelEffectGUIBase.h"

VX_DTI_DEFINE(uQelEffectGUIBase, uExtGUIInstantDisp, VxDTI::ATTR_ABSTRACT);
