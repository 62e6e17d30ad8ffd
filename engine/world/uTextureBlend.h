#pragma once
// A scene unit that, in every main draw, blends two source textures into a
// destination texture on the device: one full-target quad per mip level
// (and per face of a cube map) with the blend program, which reads both
// sources and the blend factor. Other draws then sample the destination as
// an ordinary texture. Settings on the frame thread; draw on a recording
// thread, which only reads them.

#include "engine/scene/cUnit.h"

class cResource;
namespace nDraw {
class Texture;
}

class uTextureBlend : public cUnit {
    VX_DTI_DECLARE(uTextureBlend)

public:
    static constexpr u32 kTechnique = 0x78108BC2u;
    static constexpr u32 kVertexFormat = 0xFA33504Eu;
    static constexpr u32 kVertexStride = 28;
    static constexpr u32 OBJ_BLEND_BLOCK = 735, OBJ_LEVEL_BLOCK = 356;
    static constexpr u32 OBJ_SOURCE0 = 938, OBJ_SOURCE1 = 939, OBJ_CUBE_SOURCE0 = 940, OBJ_CUBE_SOURCE1 = 941;

    // Draws in sections of kind 1 only.
    uTextureBlend();
    // Releases the three textures.
    ~uTextureBlend() override;

    void registerProperties(VxPropertyList* list) override;
    // Nothing unless all three textures are set and the sources are of the
    // destination's kind (a flat texture or a cube map, never a volume).
    void draw(cDraw* draw) override;

    // The four corner directions (strip order) of cube face f; a flat
    // texture uses face 0.
    static const f32 (*faceDirections(u32 face))[3];

    cResource* mpDestTex = nullptr;
    cResource* mpSrcTex0 = nullptr;
    cResource* mpSrcTex1 = nullptr;
    u32 mBlendMode = 0;  // stored only
    f32 mBlendFactor = 0.5f;
};
