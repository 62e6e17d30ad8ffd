/*
 * Defines the type's abstract class record, with VxObject as its parent.
 */
#include "engine/collision/cAllocaterIntermediate.h"

namespace nCollision {
VX_DTI_DEFINE_NAMED(cAllocaterIntermediate, "nCollision::cAllocaterIntermediate", VxObject, VxDTI::ATTR_ABSTRACT);
}  // namespace nCollision
