#pragma once
// Base of the small collision records (tree nodes, collider parameters)
// that are created and freed through their own class records. No fields,
// no properties; its own record creates nothing.

#include "engine/core/VxObject.h"

namespace nCollision {

class cAllocaterIntermediate : public VxObject {
    VX_DTI_DECLARE(cAllocaterIntermediate)

public:
    void registerProperties(VxPropertyList*) override {}
};

}  // namespace nCollision
