/*
 * Defines the class record for the tree type, with VxTree as parent.
 */
#include "engine/collision/VxTreeDTI.h"

namespace VxCollisionUtil {
VX_DTI_DEFINE_NAMED(VxTreeDTI, "VxCollisionUtil::VxTreeDTI", VxTree, 0);
}  // namespace VxCollisionUtil
