#pragma once
// The depth-of-field filter: three distances along the view (near, focal,
// far) and a lens model give, at every draw, the screen depths of the
// planes and the circle-of-confusion terms the shaders blur by. The blur
// method reduces the scene to half size, blurs it with a separable
// five-tap Gaussian mBlurCount times and composites it back over the
// scene with one of three programs (mType 0, 1, 2). The sprite method
// (mbGSDOF) sends one point per texel of a half-size grid through a sprite
// program that spreads it by a diaphragm texture into a floating-point
// accumulation target, and blends that over the scene.
//
// movePassC (unit passes) makes the work textures and loads the diaphragm;
// draw runs in the draw pass with the thread's context and writes only
// mCoCScale and mCoCBias.

#include "engine/math/VxVector.h"
#include "engine/scene/uFilter.h"

class cResource;
namespace nDraw {
class BlendState;
class DepthStencilState;
class Texture;
}  // namespace nDraw

class uDOFFilter : public uFilter {
    VX_DTI_DECLARE(uDOFFilter)

public:
    static constexpr u32 kDiscTaps = 8;
    static constexpr u32 kScreenPassTechnique = 0x316ADA8Bu;
    static constexpr u32 OBJ_INPUT_A = 790, OBJ_INPUT_B = 792, OBJ_INPUT_C = 811, OBJ_INPUT_D = 812;
    static constexpr u32 OBJ_INPUT_E = 911, OBJ_INPUT_SAMPLER = 511;
    static constexpr u32 OBJ_SAMPLER_POINT = 360, OBJ_SAMPLER_LINEAR = 361;
    static constexpr u32 OBJ_DOWN_SWITCH = 1194, OBJ_PASS_VARIANT = 1196;
    static constexpr u32 OBJ_DOF = 680, OBJ_BLUR = 510;
    static constexpr u32 OBJ_BLEND = 371, OBJ_BLEND_COMPOSITE = 404, OBJ_BLEND_SPRITE = 421;
    static constexpr u32 OBJ_DEPTH = 422, OBJ_RASTER = 431;
    static constexpr u32 kCompositeSet = 22;
    // The sprite method: its program, the format of the ramp stream (one
    // float a vertex) and the composite's pass variant.
    static constexpr u32 kSpriteTechnique = 0x55045AABu;
    static constexpr u32 kSpriteFormat = 0x7D107049u;
    static constexpr u32 kSpriteComposite = 2083, kSpriteCompositeKey = 0xB8F92823u;
    static constexpr u32 kRampLength = 4096;
    // Property attribute of the terms every draw recomputes.
    static constexpr u32 kAttrComputed = 0x1;
    static constexpr const char* kDiaphragmPath = "system\\texture\\diaphragm_MM";
    // The Poisson disc of the mType 0 composite, in work-texture texels.
    static constexpr f32 kDisc[kDiscTaps][2] = {{0.0f, 0.0f},
                                                {0.527837f, -0.085868f},
                                                {-0.040088f, 0.536087f},
                                                {-0.670445f, -0.179949f},
                                                {-0.419418f, -0.616039f},
                                                {0.440453f, -0.639399f},
                                                {-0.757088f, 0.349334f},
                                                {0.574619f, 0.685879f}};

    // Screen depths of the three planes.
    struct Depths {
        f32 focal = 0.0f, nearDepth = 0.0f, farDepth = 0.0f;
    };

    uDOFFilter();
    ~uDOFFilter() override;

    void registerProperties(VxPropertyList* list) override;
    void movePassC() override;
    void draw(cDraw* draw) override;

    // The planes projected through the context's current view, clamped to
    // 0..1; a far depth not beyond the near one is moved just past it.
    Depths focusDepths(const cDraw* draw) const;
    // mCoCScale and mCoCBias from the current view and the focal depth.
    void updateCoC(const cDraw* draw, f32 focalDepth);
    // Block 680 as the blur method writes it: the colour, depths, limits
    // and spans; with `lens` also the disc taps, the reciprocal sizes and
    // the lens terms.
    void writeBlurConstants(cDraw* draw, const Depths& d, bool lens) const;
    void drawBlur(cDraw* draw);
    void drawSprites(cDraw* draw);
    // The four regions of the accumulation target the sprites land in, for
    // a scene of w x h.
    static void spriteViewports(u32 w, u32 h, s32 out[4][4]);

    u32 getBlurCount() const { return mBlurCount; }
    void setBlurCount(u32 count) {
        if (count != mBlurCount) mBlurCount = count;
    }
    f32 getFocal() const { return mFocal; }
    void setFocal(f32 focal) { mFocal = focal; }
    f32 getNear() const { return mNear; }
    // Not beyond the focal plane, not nearer than the camera of viewport 0,
    // not below 0.
    void setNear(f32 value);
    f32 getFar() const { return mFar; }
    // Not nearer than the focal plane, not beyond the camera of viewport 0.
    void setFar(f32 value);
    bool getGSDOF() const { return mbGSDOF; }
    void setGSDOF(bool on) { mbGSDOF = on; }

    u32 mBlurCount = 1;
    u32 mType = 1;
    u32 mBlurType = 2;
    bool mbGSDOF = false;
    VxVector4 mGradateColor = {1.0f, 1.0f, 1.0f, 0.0f};
    f32 mBlurSize = 1.0f;
    nDraw::Texture* mpTempTexture[2] = {};
    f32 mAperture = 1.0f;
    f32 mFocalLength = 0.8f;
    f32 mLowCoCScale = 1.0f;
    f32 mCoCScale = 0.953756f;
    f32 mCoCBias = 0.267385f;
    f32 mFarBlurLimit = 1.0f;
    f32 mNearBlurLimit = 1.0f;
    f32 mNear = 200.0f;
    f32 mFar = 200000.0f;
    f32 mFocal = 1000.0f;
    nDraw::Texture* mpTempAccTexture = nullptr;
    // Blends the accumulated sprites over the scene by their alpha.
    nDraw::BlendState* mpCompositeBlendState = nullptr;
    // No depth test or writes while the sprites accumulate.
    nDraw::DepthStencilState* mpSpriteDepthState = nullptr;
    // The diaphragm texture (an rTexture), one reference held.
    cResource* mpDiaphragm = nullptr;
};
