// State objects: descriptions expanded from their bit fields, identity by
// CRC, and descriptions refused for codes outside their tables.
#include "engine/render/device/DeviceStates.h"
#include "RenderFixture.h"

using namespace rendertest;

namespace {

// Packs descriptions into bit words, creates state objects from them and reads back what the
// device received through getHandle() and getDesc(). The constexpr helpers place the fields and do
// not mask them, so a test can pass a code outside its table as long as it fits its field. Valid
// descriptions are compared field by field, and refused ones must leave the device's call log
// empty. The remaining tests compare CRCs of equal and differing descriptions and create objects
// by class name. Each test releases the objects it makes.
class DeviceStates : public RenderFixture {};

// Rasterizer word 0: fill, cull and the flag bits.
constexpr u32 raster(u32 fill, u32 cull, u32 flags) { return fill | (cull << 3) | flags; }

// Blend word 0 and word 1.
constexpr u32 blendMode(u32 enables, u32 src, u32 dest, u32 op, bool alphaToCoverage = false) {
    // Bit 0 is alpha to coverage, bits 1 to 8 enable targets 0 to 7, bits 9 to 16 hold the source
    // factor, 17 to 24 the destination factor, and the operation starts at 25. For example
    // blendMode(0x2, 4, 5, 1, true) is 0x020A0805: target 1 enabled, factors 4 and 5, operation 1.
    return (alphaToCoverage ? 1u : 0u) | (enables << 1) | (src << 9) | (dest << 17) | (op << 25);
}
// One byte for each factor, then the operation: blendAlpha(2, 3, 4) is 0x040302.
constexpr u32 blendAlpha(u32 src, u32 dest, u32 op) { return src | (dest << 8) | (op << 16); }

// Depth-stencil word 0: depth enable and write, comparison, stencil bits.
constexpr u32 depthWord(u32 enable, u32 write, u32 func, u32 stencilEnable = 0, u32 readMask = 0xFF,
                        u32 writeMask = 0xFF, u32 frontFail = 0, u32 frontDepthFail = 0) {
    // The comparison has the four bits 2 to 5, so the bad code 8 sets bit 5 and leaves the stencil
    // enable in bit 6 alone; 16 would spill into it. The masks take eight bits each from 7 and 15,
    // the two front operations four bits each from 23 and 27.
    return enable | (write << 1) | (func << 2) | (stencilEnable << 6) | (readMask << 7) | (writeMask << 15) |
        (frontFail << 23) | (frontDepthFail << 27);
}
constexpr u32 stencilWord(u32 frontPass, u32 frontFunc, u32 backFail, u32 backDepthFail, u32 backPass, u32 backFunc) {
    // Six fields of four bits, lowest first: stencilWord(4, 5, 6, 7, 1, 2) is 0x217654.
    return frontPass | (frontFunc << 4) | (backFail << 8) | (backDepthFail << 12) | (backPass << 16) | (backFunc << 20);
}

constexpr u32 samplerMode(u32 filter, u32 u, u32 v, u32 w, u32 anisotropy = 1, u32 comparison = 0) {
    // The filter has eight bits, each address mode three, the anisotropy five from bit 17, and the
    // comparison starts at bit 22. The address code 5 and the anisotropy 17 used below thus stay
    // inside their fields.
    return filter | (u << 8) | (v << 11) | (w << 14) | (anisotropy << 17) | (comparison << 22);
}

}  // namespace

TEST_F(DeviceStates, EqualDescriptionsGiveEqualCrcs) {
    const nDraw::BlendState::Desc blend{blendMode(1, 4, 5, 0), blendAlpha(1, 0, 0), {0xF, 0xF, 0xF, 0xF, 0, 0, 0, 0}};
    nDraw::BlendState::Desc otherBlend = blend;
    // A single mask of a single target is enough to change the CRC.
    otherBlend.writeMask[1] = 0x7;
    const nDraw::RasterizerState::Desc raster1{raster(1, 2, 0x80), 0, 0.0f, 0.0f};
    const nDraw::RasterizerState::Desc raster2{raster(1, 1, 0x80), 0, 0.0f, 0.0f};
    const nDraw::DepthStencilState::Desc depth1{depthWord(1, 1, 3), 0};
    const nDraw::DepthStencilState::Desc depth2{depthWord(1, 0, 3), 0};
    const nDraw::SamplerState::Desc sampler1{samplerMode(7, 0, 0, 0), 0.0f, 0.0f, 1000.0f, {0, 0, 0, 0}};
    nDraw::SamplerState::Desc sampler2 = sampler1;
    // The level limits lie outside the packed word; the CRC has to cover them as well.
    sampler2.maxLod = 4.0f;

    // Takes over the three objects: a and b come from equal descriptions, other from one that
    // differs in one field. All three are released here, so callers pass fresh objects.
    const auto check = [](nDraw::Resource* a, nDraw::Resource* b, nDraw::Resource* other) {
        EXPECT_EQ(a->mCRC, b->mCRC) << a->getDTI()->getName();
        EXPECT_NE(a->mCRC, other->mCRC) << a->getDTI()->getName();
        for (nDraw::Resource* r : {a, b, other}) r->release();
    };
    check(new nDraw::BlendState(blend), new nDraw::BlendState(blend), new nDraw::BlendState(otherBlend));
    check(new nDraw::RasterizerState(raster1), new nDraw::RasterizerState(raster1),
          new nDraw::RasterizerState(raster2));
    check(new nDraw::DepthStencilState(depth1), new nDraw::DepthStencilState(depth1),
          new nDraw::DepthStencilState(depth2));
    check(new nDraw::SamplerState(sampler1), new nDraw::SamplerState(sampler1), new nDraw::SamplerState(sampler2));
}

TEST_F(DeviceStates, RasterizerVariantsHaveOppositeFrontFaces) {
    // 0x40 is the bit for counter-clockwise front faces; both settings run to show that the two
    // handles swap with it.
    for (const u32 ccw : {0u, 0x40u}) {
        nDraw::RasterizerState* s =
            new nDraw::RasterizerState({raster(0, 1, ccw | 0x80 | 0x100 | 0x400), -3, 0.5f, 2.0f});
        ASSERT_TRUE(s->isValid());
        RasterizerDesc d0, d1;
        // One state object holds two device states. Handle 0 follows the flag and handle 1 is its
        // opposite: with 0x40 set, d0 reads 1 and d1 reads 0.
        s->getHandle(0)->getDesc(&d0);
        s->getHandle(1)->getDesc(&d1);
        EXPECT_EQ(d0.frontCounterClockwise, ccw ? 1u : 0u);
        EXPECT_EQ(d1.frontCounterClockwise, ccw ? 0u : 1u);
        EXPECT_EQ(d0.fill, FillMode::Wireframe);
        EXPECT_EQ(d0.cull, CullMode::Front);
        EXPECT_EQ(d0.depthBias, -3);
        EXPECT_EQ(d0.depthBiasClamp, 0.5f);
        EXPECT_EQ(d0.slopeScaledDepthBias, 2.0f);
        EXPECT_EQ(d0.depthClip, 1u);
        EXPECT_EQ(d0.scissor, 1u);
        // Flag 0x200 is the one left out between 0x100 and 0x400, and multisample is the one field
        // that reads 0.
        EXPECT_EQ(d0.multisample, 0u);
        EXPECT_EQ(d0.antialiasedLines, 1u);
        s->release();
    }
}

TEST_F(DeviceStates, DisabledBlendTargetsCopyAndKeepTheirMask) {
    // Target 1 blends; target 0 is off with factor bits set all the same.
    const nDraw::BlendState::Desc desc{
        blendMode(0x2, 4, 5, 1, true), blendAlpha(2, 3, 4), {0x5, 0xF, 0x3, 0xF, 0xF, 0xF, 0xF, 0xF}};
    nDraw::BlendState* s = new nDraw::BlendState(desc);
    ASSERT_TRUE(s->isValid());
    BlendDesc d;
    s->getHandle()->getDesc(&d);
    EXPECT_EQ(d.alphaToCoverage, 1u);
    // The factors and operation are shared by all targets, but the enable bit of target 0 is
    // clear. It gets One, Zero and Add, a plain copy, instead of codes 4, 5 and 1.
    const TargetBlend& off = d.targets[0];
    EXPECT_EQ(off.enable, 0u);
    EXPECT_EQ(off.src, BlendFactor::One);
    EXPECT_EQ(off.dest, BlendFactor::Zero);
    EXPECT_EQ(off.op, BlendOp::Add);
    EXPECT_EQ(off.srcAlpha, BlendFactor::One);
    EXPECT_EQ(off.destAlpha, BlendFactor::Zero);
    EXPECT_EQ(off.opAlpha, BlendOp::Add);
    // The write mask still counts with blending off.
    EXPECT_EQ(off.writeMask, 0x5u);
    // Enables 0x2 has bit 1 set, which is target 1. Here the codes are looked up: 4 is SrcAlpha, 5
    // InvSrcAlpha and operation 1 Subtract.
    const TargetBlend& on = d.targets[1];
    EXPECT_EQ(on.enable, 1u);
    EXPECT_EQ(on.src, BlendFactor::SrcAlpha);
    EXPECT_EQ(on.dest, BlendFactor::InvSrcAlpha);
    EXPECT_EQ(on.op, BlendOp::Subtract);
    // The alpha codes 2, 3 and 4 come from the second word, apart from the colour codes.
    EXPECT_EQ(on.srcAlpha, BlendFactor::SrcColour);
    EXPECT_EQ(on.destAlpha, BlendFactor::InvSrcColour);
    EXPECT_EQ(on.opAlpha, BlendOp::Max);
    EXPECT_EQ(d.targets[2].writeMask, 0x3u);
    s->release();
}

TEST_F(DeviceStates, TargetsThatDifferBlendIndependently) {
    struct Case {
        u32 enables;
        u8 masks[8];
        u32 independent;
    };
    // Targets count as different when either their enable bits or their write masks differ.
    // Enables 0x01 with equal masks is enough, and so is one mask of 0 among 0xF with blending off
    // everywhere.
    const Case cases[] = {
        {0x00, {0xF, 0xF, 0xF, 0xF, 0xF, 0xF, 0xF, 0xF}, 0},
        {0xFF, {0x7, 0x7, 0x7, 0x7, 0x7, 0x7, 0x7, 0x7}, 0},
        {0x00, {0xF, 0x0, 0xF, 0xF, 0xF, 0xF, 0xF, 0xF}, 1},  // a clear writing some slots only
        {0x01, {0xF, 0xF, 0xF, 0xF, 0xF, 0xF, 0xF, 0xF}, 1},
    };
    for (const Case& c : cases) {
        nDraw::BlendState::Desc desc{blendMode(c.enables, 4, 5, 0), 0, {}};
        for (int k = 0; k < 8; ++k) desc.writeMask[k] = c.masks[k];
        nDraw::BlendState* s = new nDraw::BlendState(desc);
        BlendDesc d;
        s->getHandle()->getDesc(&d);
        EXPECT_EQ(d.independentBlend, c.independent) << c.enables;
        s->release();
    }
}

TEST_F(DeviceStates, DepthStencilFieldsFromTheirBits) {
    for (const u32 write : {0u, 1u}) {
        // Neighbouring fields get different codes, so a field read from the wrong bits shows up.
        // Front fail is 2 and depth fail 3 in the first word; the second word holds 4 and 5 for
        // the front, then 6, 7, 1 and 2 for the back.
        nDraw::DepthStencilState* s =
            new nDraw::DepthStencilState({depthWord(1, write, 6, 1, 0x0F, 0xF0, 2, 3), stencilWord(4, 5, 6, 7, 1, 2)});
        ASSERT_TRUE(s->isValid());
        DepthStencilDesc d;
        s->getHandle()->getDesc(&d);
        EXPECT_EQ(d.depthEnable, 1u);
        EXPECT_EQ(d.depthWrite, write);  // 0: write mask ZERO
        EXPECT_EQ(d.depthFunc, Comparison::GreaterEqual);
        EXPECT_EQ(d.stencilEnable, 1u);
        EXPECT_EQ(d.stencilReadMask, 0x0Fu);
        EXPECT_EQ(d.stencilWriteMask, 0xF0u);
        EXPECT_EQ(d.front.fail, StencilOp::Replace);
        EXPECT_EQ(d.front.depthFail, StencilOp::IncrSat);
        EXPECT_EQ(d.front.pass, StencilOp::DecrSat);
        EXPECT_EQ(d.front.func, Comparison::NotEqual);
        EXPECT_EQ(d.back.fail, StencilOp::Incr);
        EXPECT_EQ(d.back.depthFail, StencilOp::Decr);
        EXPECT_EQ(d.back.pass, StencilOp::Zero);
        EXPECT_EQ(d.back.func, Comparison::Equal);
        s->release();
    }
}

TEST_F(DeviceStates, SamplerFiltersAndFields) {
    struct Case {
        u32 code;
        u32 filter;
    };
    // Codes 0 to 7 are three bits: 4 for min, 2 for mag, 1 for mip. Code 8 is anisotropic with all
    // three linear. From 9 on the same order repeats with comparison added, so 16 is 9 + 7 and 17
    // is 9 + 8.
    const Case cases[] = {
        {0, 0},
        {1, kFilterMipLinear},
        {2, kFilterMagLinear},
        {4, kFilterMinLinear},
        {7, kFilterMinLinear | kFilterMagLinear | kFilterMipLinear},
        {8, kFilterAnisotropic | kFilterMinLinear | kFilterMagLinear | kFilterMipLinear},
        {9, kFilterComparison},
        {16, kFilterComparison | kFilterMinLinear | kFilterMagLinear | kFilterMipLinear},
        {17, kFilterComparison | kFilterAnisotropic | kFilterMinLinear | kFilterMagLinear | kFilterMipLinear},
    };
    for (const Case& c : cases) {
        // Address codes 0, 3 and 4 differ for each axis, so swapped axes would fail. Anisotropy 16
        // and comparison 7 are the highest accepted codes, one below those refused in the next
        // test.
        nDraw::SamplerState* s =
            new nDraw::SamplerState({samplerMode(c.code, 0, 3, 4, 16, 7), -1.0f, 2.0f, 8.0f, {0.25f, 0.5f, 0.75f, 1}});
        ASSERT_TRUE(s->isValid()) << c.code;
        SamplerDesc d;
        s->getHandle()->getDesc(&d);
        EXPECT_EQ(d.filter, c.filter) << c.code;
        EXPECT_EQ(d.addressU, AddressMode::Wrap);
        EXPECT_EQ(d.addressV, AddressMode::Border);
        EXPECT_EQ(d.addressW, AddressMode::MirrorOnce);
        EXPECT_EQ(d.maxAnisotropy, 16u);
        EXPECT_EQ(d.comparison, Comparison::Always);
        EXPECT_EQ(d.mipLodBias, -1.0f);
        EXPECT_EQ(d.minLod, 2.0f);
        EXPECT_EQ(d.maxLod, 8.0f);
        EXPECT_EQ(d.borderColour[2], 0.75f);
        s->release();
    }
}

TEST_F(DeviceStates, CodesOutsideTheTablesAreRefused) {
    struct Case {
        const char* what;
        // A function and not an object, so that nothing is created until the loop has cleared the
        // call log.
        nDraw::Resource* (*make)();
        bool valid;
    };
    const Case cases[] = {
        {"fill 2",
         []() -> nDraw::Resource* {
             return new nDraw::RasterizerState({raster(2, 0, 0), 0, 0, 0});
         },
         false},
        {"cull 3",
         []() -> nDraw::Resource* {
             return new nDraw::RasterizerState({raster(1, 3, 0), 0, 0, 0});
         },
         false},
        {"factor 17",
         []() -> nDraw::Resource* {
             // Target 0 has to be enabled for this: factors of disabled targets are not looked up,
             // as a case below shows.
             return new nDraw::BlendState({blendMode(1, 17, 0, 0), 0, {}});
         },
         false},
        {"alpha factor 200",
         []() -> nDraw::Resource* {
             return new nDraw::BlendState({blendMode(1, 1, 0, 0), blendAlpha(200, 0, 0), {}});
         },
         false},
        {"operation 5",
         []() -> nDraw::Resource* {
             return new nDraw::BlendState({blendMode(1, 1, 0, 5), 0, {}});
         },
         false},
        {"garbage factors of disabled targets never reach the device",
         []() -> nDraw::Resource* {
             // With all enables clear the codes 99 and the alpha word are ignored, so the state is
             // valid.
             return new nDraw::BlendState({blendMode(0, 99, 99, 99), 0xFFFFFFFF, {}});
         },
         true},
        {"write mask 0x1F",
         []() -> nDraw::Resource* {
             // Masks have four bits and 0x1F has a fifth. It is refused although both words are 0
             // and no target blends.
             return new nDraw::BlendState({0, 0, {0xF, 0x1F, 0, 0, 0, 0, 0, 0}});
         },
         false},
        {"depth comparison 8",
         []() -> nDraw::Resource* {
             return new nDraw::DepthStencilState({depthWord(1, 1, 8), 0});
         },
         false},
        {"stencil operation 8",
         []() -> nDraw::Resource* {
             return new nDraw::DepthStencilState({depthWord(1, 1, 1, 1, 0xFF, 0xFF, 8), 0});
         },
         false},
        {"back comparison 15",
         []() -> nDraw::Resource* {
             // 0xF00000 puts 15 into the back comparison at bit 20. The stencil enable is off
             // here, and the code is still refused.
             return new nDraw::DepthStencilState({depthWord(1, 1, 1), 0xF00000});
         },
         false},
        {"filter 18",
         []() -> nDraw::Resource* {
             return new nDraw::SamplerState({samplerMode(18, 0, 0, 0), 0, 0, 0, {}});
         },
         false},
        {"address 5",
         []() -> nDraw::Resource* {
             return new nDraw::SamplerState({samplerMode(0, 0, 5, 0), 0, 0, 0, {}});
         },
         false},
        {"anisotropy 17",
         []() -> nDraw::Resource* {
             return new nDraw::SamplerState({samplerMode(8, 0, 0, 0, 17), 0, 0, 0, {}});
         },
         false},
        {"comparison 8",
         []() -> nDraw::Resource* {
             return new nDraw::SamplerState({samplerMode(9, 0, 0, 0, 1, 8), 0, 0, 0, {}});
         },
         false},
    };
    for (const Case& c : cases) {
        device->clearLog();
        nDraw::Resource* r = c.make();
        bool valid = false;
        // as<>() gives null for the classes the object is not, so just one of the four lines sets
        // valid. An object of none of them would stay false.
        if (auto* s = r->as<nDraw::RasterizerState>()) valid = s->isValid();
        if (auto* s = r->as<nDraw::BlendState>()) valid = s->isValid();
        if (auto* s = r->as<nDraw::DepthStencilState>()) valid = s->isValid();
        if (auto* s = r->as<nDraw::SamplerState>()) valid = s->isValid();
        EXPECT_EQ(valid, c.valid) << c.what;
        // A refused description asks nothing of the device.
        if (!c.valid) {
            EXPECT_EQ(device->callTotal(), 0u) << c.what;
        }
        r->release();
    }
}

TEST_F(DeviceStates, RegistryCreationMakesStatesWithoutADeviceState) {
    for (const char* name : {"nDraw::RasterizerState", "nDraw::BlendState", "nDraw::DepthStencilState",
                             "nDraw::SamplerState", "nDraw::RenderTargetView", "nDraw::DepthStencilView"}) {
        const VxDTI* dti = VxDTI::findByName(name);
        ASSERT_NE(dti, nullptr) << name;
        nDraw::Resource* r = static_cast<nDraw::Resource*>(dti->newInstance());
        ASSERT_NE(r, nullptr) << name;
        // No description was given, so the CRC stays 0 and, as checked after the loop, the device
        // is never called.
        EXPECT_EQ(r->mCRC, 0u);
        r->release();
    }
    EXPECT_EQ(device->callTotal(), 0u);
}
