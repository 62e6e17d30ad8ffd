#pragma once
// Renders the scene mirrored in a plane into a render-target texture
// resource, which materials and other units sample as a planar reflection.
// The mirrored camera comes from the recorder's current camera; the units
// drawn are those whose draw mode takes part in reflection passes (bit 1).
// The result can be softened with a separable Gaussian blur of 2 to 7 taps.
// Settings on the frame thread; draw on a recording thread.

#include "engine/math/VxVector.h"
#include "engine/scene/cUnit.h"

class cResource;
namespace nDraw {
class Texture;
}

class uReflectionMap : public cUnit {
    VX_DTI_DECLARE(uReflectionMap)

public:
    static constexpr u32 kBlurTechnique = 0x316ADA8Bu;
    static constexpr u32 kBlurFormat = 0x43DAD008u;
    static constexpr u32 kBlurStride = 20;
    static constexpr u32 kMaxTaps = 7;
    static constexpr u32 OBJ_KERNEL = 510, OBJ_SAMPLER = 511, OBJ_SAMPLER_DEFAULT = 360, OBJ_SOURCE = 790;
    static constexpr u32 OBJ_VARIANT = 1196, kAcross = 1893, kAcrossKey = 0xF83FF765u, kDown = 1894,
                         kDownKey = 0x0BE9C766u;

    uReflectionMap();
    // Releases the resource and both pooled textures.
    ~uReflectionMap() override;

    void registerProperties(VxPropertyList* list) override;
    void draw(cDraw* draw) override;

    // The mirrored view of a camera (eye, inverse view matrix) in the plane
    // through mPos with normal mNormal (used as set).
    VxMatrix mirroredView(const f32 eye[3], const VxMatrix& inverseView) const;
    // n taps at k - n/2 (rounded down): offsets (k - n/2) / width and
    // normalised Gaussian weights of standard deviation sigma.
    static void blurKernel(u32 n, f32 sigma, u32 width, f32* offsets, f32* weights);

    cResource* getReflectionMap() const { return mpReflectionMap; }
    // Releases the old resource and textures; for a resource with a texture
    // takes the depth target and the blur scratch texture of its size.
    void setReflectionMap(cResource* resource);
    nDraw::Texture* getDepthStencil() const { return mpDepthStencil; }
    nDraw::Texture* getTempTexture() const { return mTempTexture; }

    VxVector4 mPos{0.0f, 0.0f, 0.0f, 0.0f};
    VxVector4 mNormal{0.0f, 1.0f, 0.0f, 0.0f};
    u32 mBlurTap = 1;
    f32 mBlurDispersion = 2.0f;

private:
    void setReflectionMapProperty(cResource* const* resource) { setReflectionMap(resource ? *resource : nullptr); }
    void releaseAll();
    void blur(cDraw* draw, nDraw::Texture* target);

    cResource* mpReflectionMap = nullptr;
    nDraw::Texture* mpDepthStencil = nullptr;
    nDraw::Texture* mTempTexture = nullptr;
};
