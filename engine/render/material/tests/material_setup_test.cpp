// What materials write into a recorder for their passes: pass counts by
// base colour, pass kind and view mask, the state of the first pass, the
// standard material's extra lighting pass, and animated constants bound
// from their frame-parity copy.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/render/device/DeviceStates.h"
#include "engine/render/device/Scene.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/material/CBuffer.h"
#include "engine/render/material/MaterialConstant.h"
#include "engine/render/material/MaterialStd.h"
#include "testing/MaterialFixture.h"

namespace material_setup_test {

using namespace materialtest;
using Parameter = nDraw::Material::Parameter;

namespace {

constexpr u32 kPassC = 0x66F2AA95u, kPassD = 0x76B01A92u, kPassB = 0x17E15AA3u;

// Fixture for the setup tests. The colour block is a member, not a local of withColour, because
// the parameters carry its raw address and the tests go on using the material after the helper has
// returned.
class MaterialSetup : public MaterialDrawFixture {
protected:
    // Gives the material a constant block of base colour `rgba` and a
    // function binding of kSlot to kFunctionA.
    void withColour(nDraw::Material& m, const f32 rgba[4]) {
        // Sixteen words make the 64 bytes that setParameters is told about below; the colour fills
        // the first four and the rest stay zero.
        colour.assign(16, 0);
        std::memcpy(colour.data(), rgba, 16);
        Parameter p[2];
        p[0].mWord0 = kConstants << 20 | nDraw::Material::PARAM_CONSTANT;
        p[0].mValue = reinterpret_cast<uintptr_t>(colour.data());
        p[1].mWord0 = kSlot << 20 | nDraw::Material::PARAM_FUNCTION;
        p[1].mValue = shader->getDefaults()[kFunctionA].mValue;
        p[1].mId = shader->getObjectId(kFunctionA);
        ASSERT_TRUE(m.setParameters(p, 2, reinterpret_cast<const u8*>(colour.data()), 64, true));
    }

    u32 set() const { return draw->mSortWord & 0x1Fu; }

    std::vector<u32> colour;
};

}  // namespace

TEST_F(MaterialSetup, BaseColourAlphaAndPassKindDecideTheFirstPass) {
    struct Case {
        f32 alpha;
        u32 kind;
        u32 passes;
        u32 set;
    };
    // The first two alphas bracket the cut-off, which lies above 0.0005 and no higher than 0.001.
    // Kind 3 is its own target set, while 25 and 31 both end in set 12.
    const Case cases[] = {
        {0.0005f, 12, 0, 12},  // transparent: no pass, nothing set up
        {0.001f, 3, 1, 3},
        {1.0f, 25, 1, 12},  // pass kind 25: the default target set
        {1.0f, 31, 1, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        draw->beginFrame(tags.data(), kTags);
        nDraw::Material m;
        const f32 rgba[4] = {1, 1, 1, c.alpha};
        withColour(m, rgba);
        EXPECT_EQ(m.setupDraw(draw.get(), c.kind), c.passes);
        EXPECT_EQ(set(), c.set);
    }
}

TEST_F(MaterialSetup, TheOrdinaryPassAppliesTheMaterialsState) {
    nDraw::MaterialConstant m;
    const f32 rgba[4] = {1, 1, 1, 1};
    withColour(m, rgba);
    const f32 factor[4] = {0.5f, 1.5f, 0.0f, 1.0f};
    m.setBlendState(nDraw::Material::kDefaultBlendId, factor);
    m.setStencilRef(9);
    // Raster-operation test on, function 3, alpha reference 0x40, flag S.
    m.mFlags1 = (m.mFlags1 & ~0x3FFF00u) | 1u << 8 | 3u << 9 | 1u << 13 | 0x40u << 14;
    ASSERT_EQ(m.setupDraw(draw.get(), 12), 1u);
    const cDraw::State& s = draw->getState();
    EXPECT_EQ(s.technique, nDraw::MaterialConstant::kKindId);
    EXPECT_EQ(s.techniqueWord, nDraw::MaterialConstant::kKindId & 0xFFFu);
    // Each factor becomes a byte, red lowest: 0.5 x 255 = 127.5 is cut to 0x7F, 1.5 is clamped to
    // 0xFF, 0 stays 0x00 and 1 gives 0xFF at the top.
    EXPECT_EQ(s.outputMerger.blendFactor, 0xFF00FF7Fu);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(s.outputMerger.blend), shader->getDefaults()[371].mValue);
    EXPECT_EQ(s.outputMerger.stateWord & 0xFFu, 9u);
    // The key holds the same settings at other positions: the function moves from bit 9 to bit 3
    // and the alpha reference from bit 14 to bit 11, with the two one-bit flags at 19 and 20. The
    // mask keeps bits 3 to 20, so other key bits can't fail the test.
    EXPECT_EQ(s.shaderKey & 0x1FFFF8u, 1u << 20 | 3u << 3 | 0x40u << 11 | 1u << 19);
    // The parameters are bound.
    EXPECT_EQ(draw->getBinding(kConstants).mValue, reinterpret_cast<uintptr_t>(m.getConstantData(kConstants)));
    EXPECT_EQ(draw->getBinding(kSlot).mKey, shader->getObjectId(kFunctionA));
    EXPECT_GE(m.getRefFrame(), 0);
}

TEST_F(MaterialSetup, TheViewMaskSelectsThePassHandler) {
    struct Case {
        u16 mask;
        u32 passes;
        u32 set;
        u32 technique;
    };
    // Every row is drawn with kind 12, so a set of 6 can only come from the handler. The material
    // has no constant block here, and the ordinary pass still counts as one.
    const Case cases[] = {
        {0x0004, 1, 6, kPassC},  // set 6 whatever the pass kind, then handler C
        {0x0100, 1, 6, kPassC},  {0x0020, 1, 12, kPassD},
        {0x0008, 1, 12, kPassB}, {0x0001, 1, 12, 0},  // the ordinary pass: the kind's technique
        {0x0040, 0, 12, 0},  // no handled bit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        draw->beginFrame(tags.data(), kTags);
        draw->beginSection(c.mask, "pass");
        nDraw::Material m;
        ASSERT_EQ(m.setupDraw(draw.get(), 12), c.passes);
        EXPECT_EQ(set(), c.set);
        if (c.passes) {
            EXPECT_EQ(draw->getState().technique, c.technique);
        }
    }
    // Handler C without bit 2 takes the second variant; set 14 it refuses.
    draw->beginFrame(tags.data(), kTags);
    // The same material and section serve both calls, so going from kind 13 to 14 is all that
    // turns one pass into none.
    draw->beginSection(0x100, "pass");
    nDraw::Material m;
    EXPECT_EQ(m.setupDraw(draw.get(), 13), 1u);
    EXPECT_EQ(draw->mTechniquePass, 3u);
    EXPECT_EQ(m.setupDraw(draw.get(), 14), 0u);
}

TEST_F(MaterialSetup, CasterDrawsTakeTheShadowPassRasterizerOfTheirCullMode) {
    // The shadow pass lists its three caster states (cull none, front,
    // back) in object 587, each as its address in two words. The
    // material's own state (the package's object 432) culls nothing.
    nDraw::RasterizerState none(nDraw::RasterizerState::Desc{1, 0, 0.0f, 0.0f});
    // The cull mode sits from bit 3 up in the first word: 0 none, 1 front, 2 back. The expectation
    // compares addresses, so the three must be separate objects that outlive the draws.
    nDraw::RasterizerState front(nDraw::RasterizerState::Desc{1 | 1 << 3, 0, 0.0f, 0.0f});
    nDraw::RasterizerState back(nDraw::RasterizerState::Desc{1 | 2 << 3, 0, 0.0f, 0.0f});
    nDraw::RasterizerState* casters[3] = {&none, &front, &back};
    for (const bool listed : {true, false}) {
        SCOPED_TRACE(listed ? "listed" : "none listed");
        draw->beginFrame(tags.data(), kTags);
        draw->beginSection(0x0008, "caster");
        f32* words = draw->writeConstantBlock(587);
        ASSERT_NE(words, nullptr);
        // Zeroed in both rounds: an entry of address 0 counts as not listed, and the second round
        // leaves all of them so.
        std::memset(words, 0, 4u * draw->getBlockWords(587));
        for (u32 i = 0; listed && i < 3; ++i) {
            const uintptr_t address = reinterpret_cast<uintptr_t>(casters[i]);
            // The block is made of 4-byte floats, so an 8-byte address is copied in as raw bytes
            // over two of them; the third caster starts at word 4.
            std::memcpy(words + 2 * i, &address, sizeof address);
        }
        nDraw::Material m;
        ASSERT_EQ(m.setupDraw(draw.get(), 12), 1u);
        const auto* own = reinterpret_cast<const nDraw::RasterizerState*>(shader->getDefaults()[432].mValue);
        // A material that culls nothing gets the first caster; with no address listed the pass
        // falls back to the material's own state.
        EXPECT_EQ(draw->getState().outputMerger.rasterizer, listed ? &none : own);
    }
}

TEST_F(MaterialSetup, TheMaskPassWritesTheChannelsTheStencilReferenceFallsIn) {
    struct Case {
        const char* name;
        f32 enable[4];
        u8 stencil;
        bool drawn;
        f32 channels[4];
    };
    // Channel 0 takes references 0-0.5, channel 2 0.6-1, channel 3 none.
    const Case cases[] = {
        {"low", {1, 0, 1, 1}, 100, true, {1, 0, 0, 0}},
        {"high", {1, 0, 1, 1}, 200, true, {0, 0, 1, 0}},
        {"channel off", {0, 0, 1, 1}, 100, false, {}},
        {"nothing enabled", {0, 0, 0, 0}, 100, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        draw->beginFrame(tags.data(), kTags);
        draw->beginSection(0x1000, "mask");
        f32* ranges = draw->writeConstantBlock(kMaskRanges);
        f32* channels = draw->writeConstantBlock(kMaskChannels);
        ASSERT_NE(ranges, nullptr);
        ASSERT_NE(channels, nullptr);
        // One group of four per channel, low and high bound first. As a fraction of 255, reference
        // 100 is about 0.39 and falls in channel 0, and 200 is about 0.78 and falls in channel 2.
        // Channel 3 has its low bound 2 above its high bound 1, so nothing fits.
        const f32 r[16] = {0, 0.5f, 0, 0, 2, 2, 0, 0, 0.6f, 1, 0, 0, 2, 1, 0, 0};
        std::memcpy(ranges, r, sizeof r);
        std::memcpy(channels + 4, c.enable, 16);
        nDraw::Material m;
        m.setStencilRef(c.stencil);
        ASSERT_EQ(m.setupDraw(draw.get(), 12), c.drawn ? 1u : 0u);
        // A channel that matches but isn't enabled doesn't count, and with no channel left there
        // is no pass and no block to read.
        if (!c.drawn) continue;
        // Read back through the binding, since the pass binds a block of its own: the result in
        // words 0 to 3, the enables carried over in 4 to 7.
        const auto* block = reinterpret_cast<const f32*>(draw->getBinding(kMaskChannels).mValue);
        EXPECT_NE(block, channels);  // a new block
        for (u32 i = 0; i < 4; ++i) {
            EXPECT_EQ(block[i], c.channels[i]) << i;
            EXPECT_EQ(block[4 + i], c.enable[i]) << i;
        }
        EXPECT_EQ(draw->getState().technique, 0x90AF1A94u);
        EXPECT_EQ(draw->getState().outputMerger.stateWord & 0xFFu, c.stencil);
    }
}

TEST_F(MaterialSetup, TheStandardMaterialAddsTheLightingPassUnderDeferredLighting) {
    nDraw::Scene scene;
    struct Case {
        const char* name;
        u32 sceneFlags;
        bool forcedForward;
        u16 mask;
        u32 passes;
    };
    // Two passes need three things at once: scene flag 0x4000, no forced forward rendering, and
    // the ordinary view. Each later row takes one of them away.
    const Case cases[] = {
        {"deferred", 0x4000, false, 1, 2},
        {"forward", 0, false, 1, 1},
        {"forced forward", 0x4000, true, 1, 1},
        {"other view", 0x4000, false, 0x0800, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        draw->beginFrame(tags.data(), kTags);
        draw->beginSection(c.mask, "pass");
        draw->setScene(&scene);  // a section starts without one
        scene.mFlags = c.sceneFlags;
        render->mDeferredLightingForcedForwardRendering = c.forcedForward;
        nDraw::MaterialStd m;
        EXPECT_EQ(m.setupDraw(draw.get(), 12), c.passes);
        EXPECT_EQ(set(), 12u);
        EXPECT_EQ(draw->getState().technique, nDraw::MaterialStd::kKindId);
        // Bit 0x100 is clear only in the first of two passes; a single pass has it set, and so has
        // the extra pass below.
        EXPECT_EQ(draw->getState().viewStatus & 0x100u, c.passes == 2 ? 0u : 0x100u);
    }
    render->mDeferredLightingForcedForwardRendering = false;

    // The extra pass draws into set 4 with the first-pass state's variant 1.
    nDraw::MaterialStd m;
    ASSERT_TRUE(m.beginPass(draw.get(), 0));
    EXPECT_EQ(set(), 4u);
    EXPECT_EQ(draw->mTechniquePass, 1u);
    EXPECT_NE(draw->getState().viewStatus & 0x100u, 0u);
    // Not when the view says so.
    draw->editState().viewStatus |= 0x200u;
    EXPECT_FALSE(m.beginPass(draw.get(), 0));
    // The scene is a local and the recorder outlives it, so the pointer has to go before this body
    // ends.
    draw->setScene(nullptr);
}

TEST_F(MaterialSetup, StandardVariantsDrawWithTheirOwnTechnique) {
    nDraw::MaterialStdEst est;
    nDraw::MaterialStdPN pn;
    nDraw::MaterialStdDM dm;
    const std::pair<nDraw::Material*, u32> kinds[] = {{&est, nDraw::MaterialStdEst::kKindId},
                                                      {&pn, nDraw::MaterialStdPN::kKindId},
                                                      {&dm, nDraw::MaterialStdDM::kKindId}};
    for (const auto& [material, id] : kinds) {
        ASSERT_EQ(material->setupDraw(draw.get(), 12), 1u);
        EXPECT_EQ(draw->getState().technique, id);
    }
    // Through the recorder the material is the shader object.
    draw->setShaderObject(&est);
    EXPECT_NE(draw->getStatus() & cDraw::STATUS_SINGLE_PASS, 0u);
    draw->endShaderObject();
}

TEST_F(MaterialSetup, AnimatedConstantsBindTheirParityCopy) {
    nDraw::CBuffer list;
    list.append(kConstants);
    const u32 words[16] = {7};
    list.store(kConstants, words, sizeof words);
    list.bind(draw.get(), kConstants);
    const cDraw::Binding& b = draw->getBinding(kConstants);
    // The binding points into the list's own copy, so the list has to live as long as the draw
    // uses it. The key is 0, unlike that of a function binding, which is the object id.
    EXPECT_EQ(b.mValue, reinterpret_cast<uintptr_t>(list.getCopy(kConstants, nDraw::CBuffer::currentParity())));
    EXPECT_EQ(b.mKey, 0u);
    EXPECT_EQ(*reinterpret_cast<const u32*>(b.mValue), 7u);
    // An unlisted object stays as bound.
    const uintptr_t before = draw->getBinding(kSecondConstants).mValue;
    list.bind(draw.get(), kSecondConstants);
    EXPECT_EQ(draw->getBinding(kSecondConstants).mValue, before);
}

}  // namespace material_setup_test
