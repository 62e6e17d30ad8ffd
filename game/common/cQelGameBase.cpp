/*
 * Registers the mode base as abstract; its methods are inline.
 */
#include "game/common/cQelGameBase.h"

VX_DTI_DEFINE(cQelGameBase, VxObject, VxDTI::ATTR_ABSTRACT);
