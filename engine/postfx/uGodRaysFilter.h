#pragma once
// The god-rays filter: light shafts smeared from the bright parts of the
// scene toward a light's place on screen and blended over the image. The
// light is a world point (faded by its distance, and optionally by angle
// and screen edge) or a direction at a fixed distance from the eye. The
// rays are made at reduced size in one of three modes: a fixed-size polar
// map blurred along its radius (0), many taps accumulated into one target
// (1) or passes whose steps double, each reading the last (2). An optional
// 1 x 1 pass tests the light against the scene depth.
//
// One effect's state is a parameter block: the filter holds one, the multi
// god-rays filter one per entry, and both draw it through drawGodRaysPass.
// movePassB (frame thread) re-creates the work textures after a setting
// that sizes them changed; draw runs in the unit manager's draw pass with
// the thread's context and records nothing until then.

#include "engine/math/VxVector.h"
#include "engine/scene/uFilter.h"

namespace nDraw {
class Texture;
}

class uGodRaysFilter : public uFilter {
    VX_DTI_DECLARE(uGodRaysFilter)

public:
    static constexpr u32 kBlurLevels = 5;
    static constexpr u32 kScreenPassTechnique = 0x316ADA8Bu;

    // Flag-word fields.
    static constexpr u32 FLAG_MODE_MASK = 0xF, FLAG_QUALITY_SHIFT = 4, FLAG_QUALITY_MASK = 0xF0;
    static constexpr u32 FLAG_ITERATIVE_SHIFT = 8, FLAG_ITERATIVE_MASK = 0xFF00;
    static constexpr u32 FLAG_USE_POINT = 1u << 16, FLAG_USE_LDR = 1u << 17, FLAG_CUTOFF = 1u << 18;
    static constexpr u32 FLAG_USE_SHADOW = 1u << 19, FLAG_USE_GRAY = 1u << 20;
    static constexpr u32 FLAG_ANGLE_FADE = 1u << 24, FLAG_ANGLE_TWO_SIDED = 1u << 25, FLAG_ANGLE_TAKE_LOWER = 1u << 26,
                         FLAG_EDGE_FADE = 1u << 27;
    static constexpr u32 FLAG_OCCLUSION_ALPHA = 1u << 28, FLAG_OCCLUSION_BLUR_WIDTH = 1u << 29;

    // Shader objects.
    static constexpr u32 OBJ_PASS_VARIANT = 1196, OBJ_OCCLUSION_STAGE = 1917, OBJ_OCCLUSION_INPUT = 1985;
    static constexpr u32 OBJ_OCCLUSION_ALPHA = 2130, OBJ_OCCLUSION_WIDTH = 2132, OBJ_GRAY = 2134, OBJ_CUTOFF = 2136;
    static constexpr u32 OBJ_INPUT_A = 790, OBJ_INPUT_B = 792, OBJ_INPUT_SAMPLER = 511, OBJ_DEPTH_INPUT = 902;
    static constexpr u32 OBJ_OCCLUSION_FACTOR = 845;
    static constexpr u32 OBJ_PARAM = 688, OBJ_SPHERE = 647, OBJ_TAPS = 687;
    static constexpr u32 OBJ_BLEND = 371, OBJ_BLEND_ACCUMULATE = 421, OBJ_BLEND_ADD = 378, OBJ_BLEND_SHADOW = 690;
    // The sets and sort value of the work passes.
    static constexpr u32 kWorkSet = 20, kWorkSortValue = 2, kLDRSourceSet = 22;

    struct Param {
        VxVector4 mColor;
        VxVector4 mDirection;
        VxVector4 mPoint;
        u32 mFlags;
        f32 mMaskRadius;
        f32 mMaskWeight;
        f32 mDecay;
        f32 mThreshold;
        f32 mGamma;
        f32 mDirectionLength;
        nDraw::Texture* mpBlur[kBlurLevels];
        nDraw::Texture* mpFinal;
        nDraw::Texture* mpTempTexture;
        f32 mStartZ;
        f32 mEndZ;
        VxVector4 mFadeDirection;
        f32 mFadeInnerAngle;
        f32 mFadeOuterAngle;
        f32 mFadeMin;
        f32 mShadowFactor;
        f32 mScale;
        f32 mShadowThreshold;
        f32 mEdgeFadeMargin;
        f32 mEdgeFadeMin;
        nDraw::Texture* mpOcclusionFactor;
        f32 mOcclusionSphereRadius;
        f32 mOcclusionBlurWidthOffset;
        f32 mOcclusionBlurWidthScale;

        u32 mode() const { return mFlags & FLAG_MODE_MASK; }
        u32 quality() const { return (mFlags & FLAG_QUALITY_MASK) >> FLAG_QUALITY_SHIFT; }
        u32 iterativeNum() const { return (mFlags & FLAG_ITERATIVE_MASK) >> FLAG_ITERATIVE_SHIFT; }
        bool has(u32 flag) const { return (mFlags & flag) != 0; }

        // The defaults; the fade values and the angle-fade side bits stay,
        // the texture references are cleared (not released).
        void reset();
        // The mode's work textures, named after the owner's class, and the
        // occlusion factor while an occlusion switch is on.
        void createTargets(const VxObject& owner);
        void releaseTargets();
        bool hasTargets() const;
        // The textures the block's mode and occlusion switches draw with all
        // exist (a mode past the three needs none).
        bool hasModeTargets() const;
        // Every field but the eight work textures.
        void assign(const Param& from);
    };

    uGodRaysFilter();
    ~uGodRaysFilter() override;

    void registerProperties(VxPropertyList* list) override;
    void movePassB() override;
    void draw(cDraw* draw) override;

    // One god-rays effect of the block at a weight, composited in the
    // owner's place.
    static void drawGodRaysPass(cDraw* draw, const uFilter& owner, Param& param, f32 weight);
    // The light's position and weight before the view-direction factor
    // (distance, angle and edge fades of a point light).
    static VxVector4 lightPosition(const cDraw* draw, const Param& param, f32* weight);

    u32 getMode() const { return mParam.mode(); }
    void setMode(u32 value);
    u32 getQuality() const { return mParam.quality(); }
    void setQuality(u32 value);
    u32 getIterativeNum() const { return mParam.iterativeNum(); }
    void setIterativeNum(u32 value);
    bool getCutoff() const { return mParam.has(FLAG_CUTOFF); }
    void setCutoff(bool value) { setFlag(FLAG_CUTOFF, value); }
    bool getUseLDR() const { return mParam.has(FLAG_USE_LDR); }
    void setUseLDR(bool value) { setFlag(FLAG_USE_LDR, value); }
    bool getUseShadow() const { return mParam.has(FLAG_USE_SHADOW); }
    void setUseShadow(bool value);
    bool getUseGray() const { return mParam.has(FLAG_USE_GRAY); }
    void setUseGray(bool value) { setFlag(FLAG_USE_GRAY, value); }
    bool getUsePoint() const { return mParam.has(FLAG_USE_POINT); }
    void setUsePoint(bool value) { setFlag(FLAG_USE_POINT, value); }
    bool getUseOcclusionAlpha() const { return mParam.has(FLAG_OCCLUSION_ALPHA); }
    void setUseOcclusionAlpha(bool value) { setOcclusionFlag(FLAG_OCCLUSION_ALPHA, value); }
    bool getUseOcclusionBlurWidth() const { return mParam.has(FLAG_OCCLUSION_BLUR_WIDTH); }
    void setUseOcclusionBlurWidth(bool value) { setOcclusionFlag(FLAG_OCCLUSION_BLUR_WIDTH, value); }

    Param mParam{};
    bool mRebuild = true;

private:
    void setFlag(u32 flag, bool value);
    void setOcclusionFlag(u32 flag, bool value);
};
