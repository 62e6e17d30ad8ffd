#pragma once
// The material that stands for "no material": the default that material
// lookups answer when nothing else matches. It sets nothing up.
//
// Made once by the shader system; read by any thread.

#include "engine/core/VxObject.h"

namespace nDraw {

class MaterialNull : public VxObject {
    VX_DTI_DECLARE(MaterialNull)

public:
    MaterialNull() = default;
    ~MaterialNull() override = default;
};

}  // namespace nDraw
