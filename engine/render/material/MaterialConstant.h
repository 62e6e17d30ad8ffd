#pragma once
// The material whose technique draws its base colour and textures without
// lighting. It sets up its draws as every material does.
//
// Frame thread (and the recording threads, which only read it).

#include "engine/render/material/Material.h"

namespace nDraw {

class MaterialConstant : public Material {
    VX_DTI_DECLARE(MaterialConstant)

public:
    static constexpr u32 kKindId = 0x56870A9Eu;

    MaterialConstant() { mKindId = kKindId; }
    ~MaterialConstant() override = default;
};

}  // namespace nDraw
