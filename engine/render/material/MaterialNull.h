#pragma once
// The material that stands for "no material": the default that material
// lookups answer when nothing else matches. It sets nothing up.
//
// Made once by the shader system; read by any thread.

#include "engine/render/material/Material.h"

namespace nDraw {

class MaterialNull : public Material {
    VX_DTI_DECLARE(MaterialNull)

public:
    static constexpr u32 kKindId = 0x4AF70A8Cu;

    MaterialNull() { mKindId = kKindId; }
    ~MaterialNull() override = default;
};

}  // namespace nDraw
