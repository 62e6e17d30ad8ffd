#pragma once
// The image plane filter: a texture laid over the viewport of its pass,
// tinted, moved, scaled and turned about the screen centre, and combined
// with the scene by one of sixteen blend kinds (1-6 by the hardware blend
// state, 7-16 in the program over a copy of the target). A cube-map texture
// is drawn as a background that turns with the camera. Draw pass only.

#include "engine/math/VxVector.h"
#include "engine/scene/uFilter.h"

class cResource;

class uImagePlaneFilter : public uFilter {
    VX_DTI_DECLARE(uImagePlaneFilter)

public:
    static constexpr u32 kImageTechnique = 0x135F0AA8u;
    static constexpr u32 OBJ_BLOCK = 676, OBJ_ORIENTATION = 353, OBJ_IMAGE = 790, OBJ_CUBE = 791, OBJ_COPY = 811;
    static constexpr u32 OBJ_PROGRAM = 2043, OBJ_SAMPLER = 511, OBJ_DOWN_SWITCH = 1194;
    static constexpr u32 kBlendKinds = 17;

    uImagePlaneFilter() = default;
    ~uImagePlaneFilter() override;

    void registerProperties(VxPropertyList* list) override;
    void draw(cDraw* draw) override;

    // The texture-coordinate matrix for a texture of aspect k (height /
    // width): screen (u, v, 0, 1) x M gives the texture coordinate.
    VxMatrix textureMatrix(f32 k) const;
    // The blend-state object and the program entry of a blend kind.
    static void blendKind(s32 type, u32* blendObject, u32* program);

    VxVector4 mColor = {1.0f, 1.0f, 1.0f, 1.0f};
    cResource* mpTexture = nullptr;
    f32 mPos[2] = {0.0f, 0.0f};
    f32 mScale[2] = {1.0f, 1.0f};
    f32 mAngle = 0.0f;
    s32 mBlendType = 1;
};
