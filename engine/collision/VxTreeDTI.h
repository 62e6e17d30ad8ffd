#pragma once
// A tree of objects under the class record the collision resources name;
// everything else is the tree's own (engine/core/VxTree.h).

#include "engine/core/VxTree.h"

namespace VxCollisionUtil {

class VxTreeDTI : public VxTree {
    VX_DTI_DECLARE(VxTreeDTI)
};

}  // namespace VxCollisionUtil
