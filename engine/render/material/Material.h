#pragma once
// The base of the device-side materials: what a draw sets up for the
// material of a primitive. The kinds (null, standard, constant, ...) derive
// from it.
//
// Made and released by the thread that owns the material; read by any.

#include "engine/render/device/Resource.h"

namespace nDraw {

class Material : public Resource {
    VX_DTI_DECLARE(Material)

public:
    Material() = default;
    ~Material() override = default;

    // CRC-32 (register started at all ones) of the material's name: the key
    // the material file's lookup compares.
    u32 mNameKey = 0;
    // The material's control number, 0-255.
    u32 ID = 0;
};

}  // namespace nDraw
