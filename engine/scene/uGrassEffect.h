#pragma once
// The common base of the units that act on grass (winds and marks). Frame
// thread only.

#include "engine/scene/cUnit.h"

class uGrassEffect : public cUnit {
    VX_DTI_DECLARE(uGrassEffect)
};
