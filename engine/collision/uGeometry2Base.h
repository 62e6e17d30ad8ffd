#pragma once
// The base of the geometry units that carry rGeometry2 lists. Abstract: it
// adds only its class record.

#include "engine/scene/cUnit.h"

class uGeometry2Base : public cUnit {
    VX_DTI_DECLARE(uGeometry2Base)

public:
    uGeometry2Base() = default;
};
