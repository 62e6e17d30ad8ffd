#pragma once
// The bloom filter: a glow around the bright parts of the image. The
// quarter-size HDR image (or, with a stencil ID, a copy of the current
// target) is cut at a threshold, reduced over four levels (1/4 to 1/32 of
// the screen), each level blurred with a kernel whose spread is
// mBloomDispersion, the levels combined and the glow added to the image in
// the filter's place of the frame. A bloom's state is a parameter block:
// the filter owns one, the multi-bloom filter one per entry, and both draw
// it through drawBloom.
//
// draw runs in the unit manager's draw pass with the thread's context; the
// class-wide CTR emulation flag is read only while drawing.

#include "engine/math/VxVector.h"
#include "engine/scene/uFilter.h"

namespace nDraw {
class Texture;
}

class uBloomFilter : public uFilter {
    VX_DTI_DECLARE(uBloomFilter)

public:
    static constexpr u32 kLevels = 4;
    static constexpr u32 kTechnique = 0x236FCAA7u;
    // Passes of the bloom program.
    enum : u32 {
        PASS_COMPOSITE = 0,
        PASS_BRIGHT = 1,
        PASS_DOWN = 2,
        PASS_BLUR = 3,
        PASS_CONE_BLUR = 4,
        PASS_COMBINE = 5,
        PASS_BRIGHT_CTR = 6,
    };
    static constexpr u32 OBJ_INPUT_A = 790, OBJ_INPUT_C = 811, OBJ_INPUT_D = 812, OBJ_TARGET_COPY = 795;
    static constexpr u32 OBJ_BLOOM = 673, OBJ_BLUR = 674;
    static constexpr u32 OBJ_BLEND = 371, OBJ_BLEND_ADD = 378, OBJ_DEPTH = 422, OBJ_DEPTH_STENCIL = 509;
    static constexpr u32 OBJ_RASTER = 431;

    struct Param {
        nDraw::Texture* mpRTGlare[kLevels];
        nDraw::Texture* mpRTBloom[kLevels];
        VxVector4 mBloomColor;
        f32 mBloomDispersion;
        f32 mBloomThrethold;
        f32 mStartZ, mEndZ;
        VxVector4 mPos;
        VxVector4 mFadeAxis;
        f32 mInnerAngle, mOuterAngle, mAngleFadeMin;
        f32 mEdgeFadeWidth, mEdgeFadeMin;
        s32 mStencilID;
        u8 mAttenuationEnable;
        u8 mAngleFadeEnable;
        u8 mAngleFadeTwoSided, mAngleFadeTakeLower;
        u8 mEdgeFadeEnable;
        bool mConeFilter;
        bool mLegacy;

        // The defaults (colour white, dispersion 8, threshold 1, no stencil
        // ID, fades off, cone filter on); the textures and the two angle
        // options stay.
        void reset();
        // The distance fade's range; on when either value is not 0.
        void setFadeRange(f32 start, f32 end);
        // The eight work textures for a render size.
        void createTargets(u32 width, u32 height);
        void releaseTargets();
        bool hasTargets() const;
        // Every field but the textures.
        void assign(const Param& from);
    };

    uBloomFilter();
    ~uBloomFilter() override;

    void registerProperties(VxPropertyList* list) override;
    void draw(cDraw* draw) override;
    // The render size.
    virtual void getTargetSize(s32* width, s32* height) const;

    // One complete bloom of the block at an intensity, in the owner's place.
    static void drawBloom(cDraw* draw, const uFilter& owner, Param& param, f32 intensity);
    // The chain that leaves the glow in mpRTBloom[0].
    static void drawBloomChain(cDraw* draw, Param& param);
    // The blur weights of a level (8 taps) for a dispersion.
    static void levelWeights(u32 level, f32 dispersion, f32 weights[8]);

    static bool sCTREmulation;

    Param mParam{};
};
