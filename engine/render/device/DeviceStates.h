#pragma once
// The fixed-function states of the pipeline, each built from a compact
// engine description whose bit fields index small tables (the shader
// package and material files store them). The constructor expands the
// description, makes the device state and sets mCRC to a CRC of the
// expanded description, so two objects of equal descriptions count as one
// state.
//
// A description with a code outside its table (it comes from a file) is
// refused: the object gets no device state and isValid() answers false.
// Objects made without a description (through the class registry) have
// none either.

#include "engine/render/device/Resource.h"

namespace platform::gpu {
class RasterizerState;
class BlendState;
class DepthStencilState;
class SamplerState;
}  // namespace platform::gpu

namespace nDraw {

class RasterizerState : public Resource {
    VX_DTI_DECLARE(RasterizerState)

public:
    // Word 0: bits 0-2 fill (0 wireframe, 1 solid), 3-5 cull (0 none, 1
    // front, 2 back), 6 front face counter-clockwise, 7 depth clip, 8
    // scissor, 9 multisample, 10 antialiased lines.
    struct Desc {
        u32 mode;
        s32 depthBias;
        f32 depthBiasClamp;
        f32 slopeScaledDepthBias;
    };

    RasterizerState() = default;
    explicit RasterizerState(const Desc& desc);
    ~RasterizerState() override;

    // Variant 0 as described, variant 1 with the other front face.
    platform::gpu::RasterizerState* getHandle(u32 variant) const { return mpRasterizerState[variant & 1]; }
    bool isValid() const { return mpRasterizerState[0] && mpRasterizerState[1]; }

    Desc mDesc{};
    platform::gpu::RasterizerState* mpRasterizerState[2] = {};
};

class BlendState : public Resource {
    VX_DTI_DECLARE(BlendState)

public:
    // Word 0: bit 0 alpha to coverage, bits 1-8 blend enable of targets
    // 0-7, 9-16 source colour factor, 17-24 destination colour factor,
    // 25-31 colour operation. Word 1: bits 0-7 source alpha factor, 8-15
    // destination alpha factor, 16-22 alpha operation. Factors 0-16 (ZERO,
    // ONE, SRC_COLOR, INV_SRC_COLOR, SRC_ALPHA, INV_SRC_ALPHA, DEST_ALPHA,
    // INV_DEST_ALPHA, DEST_COLOR, INV_DEST_COLOR, SRC_ALPHA_SAT,
    // BLEND_FACTOR, INV_BLEND_FACTOR, SRC1_COLOR, INV_SRC1_COLOR,
    // SRC1_ALPHA, INV_SRC1_ALPHA), operations 0-4 (ADD, SUBTRACT,
    // REV_SUBTRACT, MIN, MAX), the same for every target; write masks 0-15
    // per target.
    struct Desc {
        u32 mode;
        u32 alpha;
        u8 writeMask[8];
    };

    BlendState() = default;
    explicit BlendState(const Desc& desc);
    ~BlendState() override;

    platform::gpu::BlendState* getHandle() const { return mpBlendState; }
    bool isValid() const { return mpBlendState != nullptr; }

    Desc mDesc{};
    platform::gpu::BlendState* mpBlendState = nullptr;
};

class DepthStencilState : public Resource {
    VX_DTI_DECLARE(DepthStencilState)

public:
    // Word 0: bit 0 depth enable, 1 depth write, 2-5 depth comparison, 6
    // stencil enable, 7-14 stencil read mask, 15-22 stencil write mask,
    // 23-26 front stencil-fail operation, 27-30 front depth-fail operation.
    // Word 1: bits 0-3 front pass operation, 4-7 front comparison, 8-11,
    // 12-15, 16-19, 20-23 the same of the back face. Comparisons 0-7
    // (NEVER, LESS, EQUAL, LESS_EQUAL, GREATER, NOT_EQUAL, GREATER_EQUAL,
    // ALWAYS), stencil operations 0-7 (KEEP, ZERO, REPLACE, INCR_SAT,
    // DECR_SAT, INVERT, INCR, DECR).
    struct Desc {
        u32 depth;
        u32 stencil;
    };

    DepthStencilState() = default;
    explicit DepthStencilState(const Desc& desc);
    ~DepthStencilState() override;

    platform::gpu::DepthStencilState* getHandle() const { return mpDepthStencilState; }
    bool isValid() const { return mpDepthStencilState != nullptr; }

    Desc mDesc{};
    platform::gpu::DepthStencilState* mpDepthStencilState = nullptr;
};

class SamplerState : public Resource {
    VX_DTI_DECLARE(SamplerState)

public:
    // Word 0: bits 0-7 filter (0-17: MIN_MAG_MIP_POINT,
    // MIN_MAG_POINT_MIP_LINEAR, MIN_POINT_MAG_LINEAR_MIP_POINT,
    // MIN_POINT_MAG_MIP_LINEAR, MIN_LINEAR_MAG_MIP_POINT,
    // MIN_LINEAR_MAG_POINT_MIP_LINEAR, MIN_MAG_LINEAR_MIP_POINT,
    // MIN_MAG_MIP_LINEAR, ANISOTROPIC, then their comparison forms), 8-10,
    // 11-13, 14-16 address modes U, V, W (0-4: WRAP, MIRROR, CLAMP, BORDER,
    // MIRROR_ONCE), 17-21 maximum anisotropy (0-16), 22-25 comparison.
    struct Desc {
        u32 mode;
        f32 mipLodBias;
        f32 minLod;
        f32 maxLod;
        f32 borderColour[4];
    };

    SamplerState() = default;
    explicit SamplerState(const Desc& desc);
    ~SamplerState() override;

    platform::gpu::SamplerState* getHandle() const { return mpSamplerState; }
    bool isValid() const { return mpSamplerState != nullptr; }

    Desc mDesc{};
    platform::gpu::SamplerState* mpSamplerState = nullptr;
};

}  // namespace nDraw
