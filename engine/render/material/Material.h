#pragma once
// A material of a model: the device-side object that the draws of a
// primitive use. This holds what the model loader needs of it so far: the
// name key it is found by and its control number. Reference counted like
// every device resource; created and released on the loading thread, read
// by the draws.

#include "engine/render/device/Resource.h"

namespace nDraw {

class Material : public Resource {
    VX_DTI_DECLARE(Material)

public:
    Material() = default;
    ~Material() override = default;

    // CRC-32 (register started at all ones) of the material's name.
    u32 mNameKey = 0;
    // The material's control number, 0-255.
    u32 ID = 0;
};

// The material that stands in for a name no material file holds.
class MaterialNull : public Material {
    VX_DTI_DECLARE(MaterialNull)

public:
    MaterialNull() = default;
    ~MaterialNull() override = default;
};

}  // namespace nDraw
