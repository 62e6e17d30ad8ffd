/*
 * Expands packed state descriptions into the device's descriptor structs and creates the state
 * objects from them. The constructors share one path: unpack the bit fields, compare the codes
 * with their table sizes, fill the descriptor, create the object through renderDevice(), then hash
 * the descriptor with updateCRC(). A code out of range ends the constructor early, so the handles
 * stay null and no CRC is computed there. Without a device only the creation is skipped, and the
 * CRC is still computed. The destructors release whichever handles were made.
 */
#include "engine/render/device/DeviceStates.h"

#include <cstdio>

#include "engine/render/device/sRender.h"
#include "platform/gpu/Device.h"

VX_DTI_DEFINE_NAMED(nDraw::RasterizerState, "nDraw::RasterizerState", nDraw::Resource, 0);
VX_DTI_DEFINE_NAMED(nDraw::BlendState, "nDraw::BlendState", nDraw::Resource, 0);
VX_DTI_DEFINE_NAMED(nDraw::DepthStencilState, "nDraw::DepthStencilState", nDraw::Resource, 0);
VX_DTI_DEFINE_NAMED(nDraw::SamplerState, "nDraw::SamplerState", nDraw::Resource, 0);

namespace gpu = platform::gpu;

namespace nDraw {

namespace {

// Takes width bits starting at shift: bits(0x1A, 3, 3) is (0x1A >> 3) & 7 = 3. The width has to
// stay below 32, because shifting a 32-bit one by 32 is undefined.
u32 bits(u32 word, u32 shift, u32 width) { return (word >> shift) & ((1u << width) - 1); }

// Table sizes, used as exclusive bounds: a code equal to its size is already refused. The bit
// fields can hold larger values than the tables have entries, so a code must be compared before it
// is cast to an enumeration.
constexpr u32 kFactorCodes = 17;
constexpr u32 kBlendOpCodes = 5;
constexpr u32 kComparisonCodes = 8;
constexpr u32 kStencilOpCodes = 8;
constexpr u32 kFilterCodes = 18;
constexpr u32 kAddressCodes = 5;
// Inclusive, unlike the counts above: 16 is accepted and 17 refused, although the five-bit field
// reaches 31.
constexpr u32 kAnisotropyMax = 16;

// Only reports. The caller has to return by itself, and the null handles are what marks the object
// as refused.
void refuse(const VxObject* object, const char* what) {
    std::fprintf(stderr, "%s: description refused: %s\n", object->getDTI()->getName(), what);
}

// Fills one stencil face, or returns false and leaves it untouched if one of the four codes is 8
// or more. The casts rely on the engine's codes being numbered like the gpu enumerations.
bool faceFrom(u32 fail, u32 depthFail, u32 pass, u32 func, gpu::StencilFace* face) {
    if (fail >= kStencilOpCodes || depthFail >= kStencilOpCodes || pass >= kStencilOpCodes || func >= kComparisonCodes)
        return false;
    face->fail = static_cast<gpu::StencilOp>(fail);
    face->depthFail = static_cast<gpu::StencilOp>(depthFail);
    face->pass = static_cast<gpu::StencilOp>(pass);
    face->func = static_cast<gpu::Comparison>(func);
    return true;
}

}  // namespace

// ---- RasterizerState ----

RasterizerState::RasterizerState(const Desc& desc) : mDesc(desc) {
    // A mode of 0x191, for example, gives fill 1 (solid), cull 2 (back), bit 6 clear (front faces
    // clockwise), and depth clip and scissor on.
    const u32 fill = bits(desc.mode, 0, 3), cull = bits(desc.mode, 3, 3);
    if (fill > 1 || cull > 2) {
        refuse(this, "fill or cull mode outside its table");
        return;
    }
    gpu::RasterizerDesc d;
    d.fill = static_cast<gpu::FillMode>(fill);
    d.cull = static_cast<gpu::CullMode>(cull);
    d.frontCounterClockwise = bits(desc.mode, 6, 1);
    d.depthBias = desc.depthBias;
    d.depthBiasClamp = desc.depthBiasClamp;
    d.slopeScaledDepthBias = desc.slopeScaledDepthBias;
    d.depthClip = bits(desc.mode, 7, 1);
    d.scissor = bits(desc.mode, 8, 1);
    d.multisample = bits(desc.mode, 9, 1);
    d.antialiasedLines = bits(desc.mode, 10, 1);
    gpu::Device* dev = renderDevice();
    if (dev)
        sRender::checkResult(dev->createRasterizerState(d, &mpRasterizerState[0]),
                             "IRender->getDevice()->CreateRasterizerState(&desc,&mpRasterizerState[0])"
                             "RasterizerState::RasterizerState() 0");
    // The second object differs from the first only in its winding, so the same descriptor is
    // reused. The XOR works as a toggle because the field holds 0 or 1.
    d.frontCounterClockwise ^= 1;
    if (dev)
        sRender::checkResult(dev->createRasterizerState(d, &mpRasterizerState[1]),
                             "IRender->getDevice()->CreateRasterizerState(&desc,&mpRasterizerState[1])"
                             "RasterizerState::RasterizerState() 1");
    // This runs after the toggle, so the hashed winding is that of variant 1. It is so for every
    // object, hence equal descriptions still give equal input.
    updateCRC(&d, sizeof d);
}

RasterizerState::~RasterizerState() {
    for (gpu::RasterizerState* s : mpRasterizerState)
        if (s) s->release();
}

// ---- BlendState ----

BlendState::BlendState(const Desc& desc) : mDesc(desc) {
    // One enable bit per target, while the factors and operations are shared. A mode of 0xA0802
    // gives enables 1 (target 0 only), source 4 (SRC_ALPHA), destination 5 (INV_SRC_ALPHA) and
    // operation 0 (ADD).
    const u32 enables = bits(desc.mode, 1, 8);
    const u32 src = bits(desc.mode, 9, 8), dest = bits(desc.mode, 17, 8), op = bits(desc.mode, 25, 7);
    const u32 srcAlpha = bits(desc.alpha, 0, 8), destAlpha = bits(desc.alpha, 8, 8), opAlpha = bits(desc.alpha, 16, 7);
    // The factors and operations reach the device only for enabled targets.
    if (enables &&
        (src >= kFactorCodes || dest >= kFactorCodes || srcAlpha >= kFactorCodes || destAlpha >= kFactorCodes ||
         op >= kBlendOpCodes || opAlpha >= kBlendOpCodes)) {
        refuse(this, "blend factor or operation outside its table");
        return;
    }
    // Checked for disabled targets too, because the write mask is passed on whether or not the
    // target blends.
    for (u8 mask : desc.writeMask)
        if (mask > gpu::kWriteAll) {
            refuse(this, "write mask beyond the four channels");
            return;
        }
    gpu::BlendDesc d;
    d.alphaToCoverage = bits(desc.mode, 0, 1);
    d.independentBlend = 0;
    for (u32 k = 0; k < gpu::kTargetSlots; ++k) {
        gpu::TargetBlend& t = d.targets[k];
        t.enable = bits(enables, k, 1);
        t.writeMask = desc.writeMask[k];
        if (t.enable) {
            t.src = static_cast<gpu::BlendFactor>(src);
            t.dest = static_cast<gpu::BlendFactor>(dest);
            t.op = static_cast<gpu::BlendOp>(op);
            t.srcAlpha = static_cast<gpu::BlendFactor>(srcAlpha);
            t.destAlpha = static_cast<gpu::BlendFactor>(destAlpha);
            t.opAlpha = static_cast<gpu::BlendOp>(opAlpha);
        } else {
            // Source times one plus destination times zero, the same as no blending. With all
            // targets disabled the description's codes were not range-checked, so they must not be
            // cast here; they also stay out of the CRC.
            t.src = t.srcAlpha = gpu::BlendFactor::One;
            t.dest = t.destAlpha = gpu::BlendFactor::Zero;
            t.op = t.opAlpha = gpu::BlendOp::Add;
        }
        // Without independent blend the device applies target 0's enable
        // and mask to every target.
        if (t.enable != d.targets[0].enable || t.writeMask != d.targets[0].writeMask) d.independentBlend = 1;
    }
    if (gpu::Device* dev = renderDevice())
        sRender::checkResult(dev->createBlendState(d, &mpBlendState),
                             "IRender->getDevice()->CreateBlendState(&desc,&mpBlendState)BlendState::BlendState()");
    updateCRC(&d, sizeof d);
}

BlendState::~BlendState() {
    if (mpBlendState) mpBlendState->release();
}

// ---- DepthStencilState ----

DepthStencilState::DepthStencilState(const Desc& desc) : mDesc(desc) {
    gpu::DepthStencilDesc d;
    const u32 w0 = desc.depth, w1 = desc.stencil;
    const u32 func = bits(w0, 2, 4);
    // The front face straddles both words: fail and depth-fail come from word 0, pass and
    // comparison from word 1. These codes are checked even when stencil is disabled, since they
    // are copied into the descriptor either way. After a failure d may be half filled, but it is
    // dropped.
    if (func >= kComparisonCodes ||
        !faceFrom(bits(w0, 23, 4), bits(w0, 27, 4), bits(w1, 0, 4), bits(w1, 4, 4), &d.front) ||
        !faceFrom(bits(w1, 8, 4), bits(w1, 12, 4), bits(w1, 16, 4), bits(w1, 20, 4), &d.back)) {
        refuse(this, "comparison or stencil operation outside its table");
        return;
    }
    d.depthEnable = bits(w0, 0, 1);
    d.depthWrite = bits(w0, 1, 1);
    d.depthFunc = static_cast<gpu::Comparison>(func);
    d.stencilEnable = bits(w0, 6, 1);
    // Both masks use their full eight bits, so no value is out of range and none needs a check.
    d.stencilReadMask = bits(w0, 7, 8);
    d.stencilWriteMask = bits(w0, 15, 8);
    if (gpu::Device* dev = renderDevice())
        sRender::checkResult(dev->createDepthStencilState(d, &mpDepthStencilState),
                             "IRender->getDevice()->CreateDepthStencilState(&desc,&mpDepthStencilState)"
                             "DepthStencilState::DepthStencilState()");
    updateCRC(&d, sizeof d);
}

DepthStencilState::~DepthStencilState() {
    if (mpDepthStencilState) mpDepthStencilState->release();
}

// ---- SamplerState ----

SamplerState::SamplerState(const Desc& desc) : mDesc(desc) {
    const u32 filter = bits(desc.mode, 0, 8);
    const u32 u = bits(desc.mode, 8, 3), v = bits(desc.mode, 11, 3), w = bits(desc.mode, 14, 3);
    const u32 anisotropy = bits(desc.mode, 17, 5), comparison = bits(desc.mode, 22, 4);
    // Each field must be in range even if the chosen filter makes no use of it, for example the
    // comparison of a plain point filter.
    if (filter >= kFilterCodes || u >= kAddressCodes || v >= kAddressCodes || w >= kAddressCodes ||
        anisotropy > kAnisotropyMax || comparison >= kComparisonCodes) {
        refuse(this, "filter, address mode, anisotropy or comparison outside its table");
        return;
    }
    gpu::SamplerDesc d;
    // Codes 0-7: bit 0 linear mip, bit 1 linear magnification, bit 2 linear
    // minification; 8 anisotropic; 9-17 the same with comparison.
    const u32 variant = filter % 9;
    // Codes 0-7 are used directly as the device's filter bits, so both layouts have to stay the
    // same. Filter 16 gives 16 % 9 = 7, all three linear, plus the comparison flag below; filter
    // 17 gives 8, anisotropic with comparison.
    d.filter = variant == 8
        ? gpu::kFilterAnisotropic | gpu::kFilterMinLinear | gpu::kFilterMagLinear | gpu::kFilterMipLinear
        : variant;
    if (filter >= 9) d.filter |= gpu::kFilterComparison;
    d.addressU = static_cast<gpu::AddressMode>(u);
    d.addressV = static_cast<gpu::AddressMode>(v);
    d.addressW = static_cast<gpu::AddressMode>(w);
    d.mipLodBias = desc.mipLodBias;
    d.maxAnisotropy = anisotropy;
    d.comparison = static_cast<gpu::Comparison>(comparison);
    for (int i = 0; i < 4; ++i) d.borderColour[i] = desc.borderColour[i];
    d.minLod = desc.minLod;
    d.maxLod = desc.maxLod;
    if (gpu::Device* dev = renderDevice())
        sRender::checkResult(dev->createSamplerState(d, &mpSamplerState),
                             "IRender->getDevice()->CreateSamplerState(&desc,&mpSamplerState)"
                             "SamplerState::SamplerState()");
    updateCRC(&d, sizeof d);
}

SamplerState::~SamplerState() {
    if (mpSamplerState) mpSamplerState->release();
}

}  // namespace nDraw
