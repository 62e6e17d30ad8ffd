/*
 * Registers the abstract sound base with the engine's type system.
 */
#include "game/common/cQelSound.h"

VX_DTI_DEFINE(cQelSound, VxObject, VxDTI::ATTR_ABSTRACT);
