#pragma once
// The bokeh filter: depth of field whose gather passes read a pattern of up
// to 25 taps (a 5 x 5 grid or a hexagon), so the pattern gives the blur its
// shape. It keeps the depth-of-field filter's focus and lens model and
// block, and draws its own way: a half-size three-level float image of the
// scene, a far layer gathered from it at a third of the render size, an
// optional near layer gathered after two depth reductions (a quarter and a
// fifth), both blended over the scene.
//
// movePassB builds the tap pattern, movePassC the work textures (unit
// passes); draw runs in the draw pass and writes only mCoCScale and
// mCoCBias besides the context.

#include "engine/postfx/uDOFFilter.h"

class uBokehFilter : public uDOFFilter {
    VX_DTI_DECLARE(uBokehFilter)

public:
    static constexpr u32 kMaxTaps = 25;
    static constexpr u32 kPresetNum = 3;
    static constexpr u32 OBJ_TAPS = 685;
    static constexpr u32 OBJ_MIP_SWITCH = 2108, OBJ_GATHER_SWITCH = 2115, OBJ_REDUCTION_SWITCH = 2120;
    static constexpr u32 OBJ_BLEND_LAYER = 374;
    // The built-in patterns: a count and 25 offset pairs (zero past it).
    struct Preset {
        u32 count;
        f32 taps[kMaxTaps][2];
    };
    static const Preset kPresets[kPresetNum];

    uBokehFilter();
    ~uBokehFilter() override;

    void registerProperties(VxPropertyList* list) override;
    void movePassB() override;
    void movePassC() override;
    void draw(cDraw* draw) override;

    // Block 685: the mip bias, this pass's mip value, the alpha scale, the
    // reduction's reciprocal and the first mTapCount taps of `taps`.
    void writeTapConstants(cDraw* draw, f32 mip, const f32 (*taps)[2]) const;
    // The composite's source rectangle over a target of cw x ch: the
    // viewport (fractions fl, ft, fr, fb of the pass target) widened
    // outward to whole texels of the third-size layers, bounded by the pass
    // target's size.
    static void layerSourceRect(u32 cw, u32 ch, const f32 frac[4], u32 wt, u32 ht, s32 out[4]);

    u32 mPreset = 0;
    u32 mPattern = 0x00EFFFEEu;
    f32 mMipScale = 0.5f;
    f32 mMipBias = 0.0f;
    f32 mMipScaleNear = 1.0f;
    f32 mMipScaleFar = 1.0f;
    f32 mAlphaScale = 10.0f;
    f32 mScale = 0.01f;
    f32 mScaleNear = 1.0f;
    f32 mScaleFar = 1.0f;
    bool mDisableNear = true;
    bool mDisableFar = false;
    bool mUseFarReduction = true;
    bool mCorrectReductionNoise = false;
    bool mFast = true;
    bool mFP16 = false;
    bool mDithering = false;
    f32 mTapPattern[kMaxTaps][2] = {};
    u32 mTapCount = 0;
    nDraw::Texture* mpNearTexture = nullptr;
    nDraw::Texture* mpFarTexture = nullptr;
    nDraw::Texture* mpNearReduction1 = nullptr;
    nDraw::Texture* mpNearReduction2 = nullptr;
    f32 mReductionFactor = 4.0f;

private:
    // One pass into a work texture (its level `level`): the viewport of the
    // pass target's fractions over it, the quad, and `clear` outside it.
    void workPass(cDraw* draw, nDraw::Texture* target, u32 level, const f32 frac[4], const s32 source[4],
                  const s32 size[2], const f32 clear[4]) const;
};
