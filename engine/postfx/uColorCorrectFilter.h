#pragma once
// The colour-correction filter: the scene colour of its pass recoloured by
// a 4x4 colour matrix (the product of up to sixteen correctors), three tone
// curves baked each frame into a one-texel-high lookup texture, a gamma per
// channel and a volume lookup texture, each skipped when neutral, and faded
// by the camera's distance from a world position.
//
// Everything the pass reads is a parameter block (Param) drawn by the free
// drawColorCorrectPass, so the multi-filter and the particle filter
// generator share it. Colours are row vectors on the left of the matrix:
// (r, g, b, 1) x M, row 3 an added offset, A x B applies A first.
//
// move (unit pass) composes the matrix; draw runs in the draw pass.

#include "engine/core/VxObject.h"
#include "engine/math/VxCurve.h"
#include "engine/math/VxVector.h"
#include "engine/scene/uFilter.h"

class cResource;
namespace nDraw {
class Texture;
}

class uColorCorrectFilter : public uFilter {
    VX_DTI_DECLARE(uColorCorrectFilter)

public:
    static constexpr u32 kCorrectorNum = 16;
    static constexpr u32 kKindNum = 23;
    static constexpr u32 OBJ_MATRIX = 669, OBJ_GAMMA = 670, OBJ_WEIGHT = 671, OBJ_CURVE = 512;
    static constexpr u32 OBJ_SOURCE = 790, OBJ_VOLUME = 793, OBJ_TONE_MAP = 909;
    static constexpr u32 OBJ_VOLUME_SAMPLER = 2007, OBJ_PASS_VARIANT = 1196;
    static constexpr u32 OBJ_BLEND = 371, OBJ_BLEND_CHANNEL = 391;
    static constexpr u32 kScreenPassTechnique = 0x316ADA8Bu;
    static constexpr u32 kCurveFormat = 0x43DAD008u;

    // One corrector's settings: a kind (1-23; 0 none) and two factors.
    struct CorrectorParam {
        bool mEnable = true;
        u32 mType = 0;
        VxVector4 mFactor = {0.5f, 0.5f, 0.5f, 0.0f};
        VxVector4 mFactor2 = {1.0f, 1.0f, 1.0f, 0.0f};
        // The kind's matrix (the identity outside 1-23); mEnable is not
        // looked at.
        VxMatrix buildMatrix() const;
    };

    // A corrector as an object of the property system.
    class Corrector : public VxObject {
        VX_DTI_DECLARE(Corrector)

    public:
        void registerProperties(VxPropertyList* list) override;
        CorrectorParam mParam;
    };

    // Everything the pass reads.
    struct Param {
        // The defaults; frees nothing (owners call it on a new block only).
        void reset();
        // Both distances; the fade is on when either bit pattern is set.
        void setFadeRange(f32 start, f32 end);
        // The tone-map texture by the renderer's and scene's state (one
        // held before is released).
        void createToneMap();
        // mMatrix from the block's own corrector records.
        void buildMatrix();
        void release();
        // Every field but the tone-map texture and the volume reference.
        void assign(const Param& other);
        // The work resource a block makes itself: its tone map. (The volume
        // reference is kept by assign and never made by a block, so it
        // cannot be asked for here.)
        bool hasResources() const { return mpToneMap != nullptr; }

        CorrectorParam mCorrectorParam[kCorrectorNum];
        VxVector4 mPos = {};
        VxMatrix mMatrix = vxIdentity();
        VxHermiteCurve mToneCurveR, mToneCurveG, mToneCurveB;
        VxVector4 mGamma = {1.0f, 1.0f, 1.0f, 0.0f};
        nDraw::Texture* mpToneMap = nullptr;
        f32 mStartZ = 0.0f, mEndZ = 0.0f;
        u32 mAttenuationEnable = 0;
        VxVector4 mFadeAxis = {};
        f32 mInnerAngle = 0.0f, mOuterAngle = 0.0f, mAngleFadeMin = 0.0f;
        bool mAngleFadeEnable = false, mAngleFadeTwoSided = false, mAngleFadeTakeLower = false;
        bool mEdgeFadeEnable = false;
        f32 mEdgeFadeWidth = 0.0f, mEdgeFadeMin = 0.0f;
        u32 mVolumeInterpolateQuality = 0;
        cResource* mpVolumeColorCorrect = nullptr;
    };

    // The linear curve: keys (0, 0) and (1, 1), the rest at (1, 1).
    static VxHermiteCurve linearCurve();
    // A tone-map lookup texture: 256 texels of format 7, or with sRGB
    // output 1024 of format 9 (format 6 for an HDR mode 2 scene on a device
    // with 10-bit targets).
    static nDraw::Texture* newToneMap();
    // The three curves baked into a lookup texture (red, green, blue into
    // their own channels, cleared white first) in render-target set `set`
    // at sort value 1000, before the post-process passes.
    static void bakeToneCurves(cDraw* draw, nDraw::Texture* target, const VxHermiteCurve* const curves[3], u32 set);
    // The product of the enabled records of non-zero kind, index order.
    static VxMatrix composeMatrix(const CorrectorParam* const* records, u32 count);

    uColorCorrectFilter();
    ~uColorCorrectFilter() override;

    void registerProperties(VxPropertyList* list) override;
    void move() override;
    void draw(cDraw* draw) override;

    const VxHermiteCurve& getToneCurveRGB() const { return mParam.mToneCurveR; }
    void setToneCurveRGB(const VxHermiteCurve& curve);
    f32 getStartZ() const { return mParam.mStartZ; }
    f32 getEndZ() const { return mParam.mEndZ; }
    void setStartZ(f32 value) { mParam.setFadeRange(value, mParam.mEndZ); }
    void setEndZ(f32 value) { mParam.setFadeRange(mParam.mStartZ, value); }

    Corrector mCorrector[kCorrectorNum];
    Param mParam;
};

// The whole colour-correction pass of a block at the owner's pass, priority
// and layer, scaled by weight; nothing when the block is neutral.
void drawColorCorrectPass(cDraw* draw, const uFilter* owner, uColorCorrectFilter::Param* param, f32 weight);
