#pragma once
// Base of the game's sound request objects (the seat sound of the
// satellite and the sound objects of the games). Frame thread only.

#include "engine/core/VxObject.h"

class cQelSound : public VxObject {
    VX_DTI_DECLARE(cQelSound)

public:
    cQelSound() = default;
    ~cQelSound() override = default;
};
