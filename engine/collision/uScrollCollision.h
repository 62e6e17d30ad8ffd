#pragma once
// The base of the scroll-collision units: units whose collision shapes the
// collision system's scroll registries file and query. Abstract.

#include "engine/scene/cUnit.h"

class uScrollCollision : public cUnit {
    VX_DTI_DECLARE(uScrollCollision)

public:
    uScrollCollision() = default;
};
