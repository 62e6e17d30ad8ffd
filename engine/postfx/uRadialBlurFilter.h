#pragma once
// The radial blur filter: the image blurred along the lines toward a
// centre, the way light streaks out of a bright point, above a brightness
// threshold, tinted and optionally masked. The centre is a point on the
// screen (faded as it leaves a region) or a world position projected
// through the camera (faded by distance, facing, angle and screen edge);
// an optional 1 x 1 pass measures how much of a sphere around it the scene
// hides. One blur's state is a parameter block: the filter holds one, the
// multi blur filter one per entry, and both draw it through drawRadialBlur.
//
// draw runs in the unit manager's draw pass with the thread's context; the
// block's textures are made by the constructor (frame thread).

#include "engine/math/VxVector.h"
#include "engine/scene/uFilter.h"

class cResource;
namespace nDraw {
class Texture;
}

class uRadialBlurFilter : public uFilter {
    VX_DTI_DECLARE(uRadialBlurFilter)

public:
    static constexpr u32 kTechnique = 0x85247AA4u;
    static constexpr u32 kScreenPassTechnique = 0x316ADA8Bu;
    static constexpr u32 kMaxSamples = 15;
    static constexpr u32 kBlendStates = 11;
    static constexpr u32 kBlendObjects[kBlendStates] = {371, 374, 380, 397, 378, 402, 414, 413, 377, 381, 398};

    // Flag-word fields.
    static constexpr u32 FLAG_ANGLE_FADE = 0xFF, FLAG_ANGLE_TWO_SIDED = 0xFF00, FLAG_ANGLE_TAKE_LOWER = 0xFF0000;
    static constexpr u32 FLAG_EDGE_FADE = 1u << 24, FLAG_OCCLUSION_BLUR_WIDTH = 1u << 25,
                         FLAG_OCCLUSION_ALPHA = 1u << 26;

    // Shader objects.
    static constexpr u32 OBJ_INPUT_A = 790, OBJ_INPUT_C = 811, OBJ_INPUT_SAMPLER = 511;
    static constexpr u32 OBJ_OCCLUSION_FACTOR = 845, OBJ_DEPTH_INPUT = 902;
    static constexpr u32 OBJ_PASS_VARIANT = 1196, OBJ_OCCLUSION_STAGE = 1917, OBJ_OCCLUSION = 1985, OBJ_COLOUR = 1987,
                         OBJ_MASK = 1989, OBJ_BLEND_VARIANT = 1991, OBJ_WIDTH = 1993, OBJ_ALPHA = 1995;
    static constexpr u32 OBJ_CLAMP = 510, OBJ_SPHERE = 647, OBJ_RADIAL = 665;
    static constexpr u32 OBJ_BLEND = 371, OBJ_DEPTH = 422, OBJ_RASTER = 431;
    static constexpr u32 kSamplerBlur = 366;

    struct Param {
        VxVector4 mCenter;
        VxVector4 mWPos;
        VxVector4 mColor;
        f32 mMaskLT[2];
        f32 mMaskRB[2];
        u8 mMode;
        u8 mSamples;
        u8 mBlendStateType;
        u8 mMaskRect;
        f32 mBlurStart;
        f32 mBlurWidth;
        f32 mBrightThreshold;
        f32 mStartZ, mEndZ;
        f32 mStartH, mEndH;
        f32 mStartW, mEndW;
        f32 mMaskScale;
        cResource* mpMaskTexture;
        VxVector4 mFadeAxis;
        f32 mInnerAngle, mOuterAngle, mAngleFadeMin;
        u32 mFlags;
        f32 mEdgeFadeWidth, mEdgeFadeMin;
        nDraw::Texture* mpOcclusionFactor;
        f32 mOcclusionSphereRadius;
        f32 mOcclusionBlurWidthOffset;
        f32 mOcclusionBlurWidthScale;
        nDraw::Texture* mpLinearRTexture;

        bool has(u32 flag) const { return (mFlags & flag) != 0; }
        // The defaults; the mask reference and the textures become null
        // (not released), the fade fields stay.
        void reset();
        // Every field but the mask reference and the two textures.
        void assign(const Param& from);
        bool hasTargets() const;
        // The 1 x 1 occlusion factor, and the linear copy when the renderer
        // renders in linear colour; owner names them.
        void createTextures(const VxObject& owner);
        void releaseTextures();
    };

    // The effective centre, width and fade of a block in the current view.
    struct Centre {
        f32 x, y, width, fade;
    };

    uRadialBlurFilter();
    ~uRadialBlurFilter() override;

    void registerProperties(VxPropertyList* list) override;
    void draw(cDraw* draw) override;

    static Centre computeCentre(const cDraw* draw, const Param& param, f32 intensity);
    // One blur of the block at an intensity, in the owner's place.
    static void drawRadialBlur(cDraw* draw, const uFilter& owner, Param& param, f32 intensity);

    u32 getBlendStateType() const { return mParam.mBlendStateType; }
    void setBlendStateType(u32 v) { mParam.mBlendStateType = static_cast<u8>(v); }
    u32 getMode() const { return mParam.mMode; }
    void setMode(u32 v) { mParam.mMode = static_cast<u8>(v); }
    u32 getSamples() const { return mParam.mSamples; }
    void setSamples(u32 v) { mParam.mSamples = static_cast<u8>(v); }
    cResource* getMaskTexture() const { return mParam.mpMaskTexture; }
    void setMaskTexture(cResource* const* resource);
    bool getUseOcclusionBlurWidth() const { return mParam.has(FLAG_OCCLUSION_BLUR_WIDTH); }
    void setUseOcclusionBlurWidth(bool v);
    bool getUseOcclusionAlpha() const { return mParam.has(FLAG_OCCLUSION_ALPHA); }
    void setUseOcclusionAlpha(bool v);

    Param mParam{};
};
