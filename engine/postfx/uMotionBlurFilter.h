#pragma once
// The motion blur filter: the scene blurred along each pixel's screen
// motion. Every draw builds a velocity map (a full-screen pass for the
// camera's motion, then the units that draw velocities, in a section of
// their own) and blurs by one of two methods: reconstruction (tile maxima
// of the velocities, their neighbourhood, and a rebuild of every pixel) or
// stretch (the scene prepared into a work texture and smeared along the
// velocities by weighted iterations).
//
// movePassC (unit pass C) keeps the work textures matching the resolution
// properties; draw runs in the draw pass and touches only the context and
// mWidth / mHeight.

#include "engine/scene/uFilter.h"

namespace nDraw {
class Texture;
}

class uMotionBlurFilter : public uFilter {
    VX_DTI_DECLARE(uMotionBlurFilter)

public:
    static constexpr u32 kScreenPassTechnique = 0x316ADA8Bu;
    static constexpr u32 OBJ_INPUT_A = 790, OBJ_INPUT_B = 792, OBJ_INPUT_C = 811, OBJ_INPUT_D = 812;
    static constexpr u32 OBJ_PASS_VARIANT = 1196, OBJ_RESOLUTION = 1607;
    static constexpr u32 OBJ_MOTION = 575, OBJ_MOTION_REFERENCE = 351, OBJ_CULL = 352;
    static constexpr u32 OBJ_BLEND = 371, OBJ_BLEND_COMPOSITE = 404, OBJ_DEPTH = 422, OBJ_DEPTH_VELOCITY = 426;
    static constexpr u32 OBJ_RASTER = 431;
    static constexpr u32 kSet = 22, kVelocitySet = 1, kSourceSet = 24;
    static constexpr u16 kVelocityDrawMode = 0x20;
    static constexpr u32 kVelocityOption = 1u << 10;
    static constexpr u32 kTileSize = 20;
    // The iterations are bounded: each one is a full-screen pass.
    static constexpr u32 kMaxFeedback = 64;

    uMotionBlurFilter();
    ~uMotionBlurFilter() override;

    void registerProperties(VxPropertyList* list) override;
    void movePassC() override;
    void draw(cDraw* draw) override;

    bool getReconstructBlur() const { return mReconstructBlur; }
    // Stores the method and has the next movePassC rebuild the textures.
    void setReconstructBlur(bool on) {
        mReconstructBlur = on;
        mCurrentVelocityResolution = -1;
    }

    // The work-texture scale of mResolution and the velocity divisor of
    // mVelocityResolution (1 for values outside 0-3 as for 0).
    static f32 resolutionScale(s32 resolution);
    static u32 velocityDivisor(s32 resolution);
    // The weight of stretch iteration i of count + 1 (they sum to 0.25).
    static f32 iterationWeight(u32 i, u32 count);
    // r scaled from a render of w x h to a texture of tw x th, truncated.
    static void scaleRect(const s32 r[4], u32 w, u32 h, u32 tw, u32 th, s32 out[4]);

    nDraw::Texture* mpTempTexture = nullptr;
    nDraw::Texture* mpBlurTempTexture = nullptr;
    nDraw::Texture* mpVelocityMap = nullptr;
    nDraw::Texture* mpVelocityDepth = nullptr;
    nDraw::Texture* mpTileMax = nullptr;
    nDraw::Texture* mpNeighborMax = nullptr;
    f32 mDepthLimit = 3000.0f;
    f32 mFBLimit = 0.05f;
    f32 mFBScale = 0.5f;
    f32 mFBDepthBias = 20.0f;
    bool mStretchBlur = true;
    bool mCameraBlur = false;
    bool mMedianBlur = false;
    bool mReconstructBlur = true;
    u32 mFeedbackNum = 0;
    s32 mSampleLevel = 1;
    s32 mResolution = 0;
    s32 mCurrentResolution = -1;
    s32 mVelocityResolution = 0;
    s32 mCurrentVelocityResolution = -1;
    f32 mOBLimit = 0.1f;
    f32 mSBScale = 0.5f;
    f32 mSBDepthBias = 20.0f;
    f32 mRBScale = 0.5f;
    u32 mWidth = 0;
    u32 mHeight = 0;

private:
    struct Frame;
    void releaseTextures();
    // The steps both methods open with; false when the draw records nothing.
    bool begin(cDraw* draw, Frame* f);
    void end(cDraw* draw, const Frame& f);
    void velocitySection(cDraw* draw, const Frame& f);
    void drawReconstruct(cDraw* draw);
    void drawStretch(cDraw* draw);
};
