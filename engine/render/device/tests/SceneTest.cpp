// Render-target sets: targets by flags and modes, the accumulation format,
// the set table, pooled targets shared between scenes, and sets that the
// device can bind as they stand.
#include <vector>

#include "RenderFixture.h"
#include "engine/core/VxDTI.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/TextureView.h"

using namespace rendertest;

namespace {

using nDraw::Scene;

// Builds scenes on a null device and checks which render targets come out of a given mix of HDR
// mode, anti-alias mode, flags and accumulation settings. A test first tells the device which
// sample counts it supports, has the renderer read its capabilities again, then constructs a scene
// and compares its public target pointers with what the set table answers. Binding the sets to the
// context lets the device's misuse counters judge whether colour and depth fit together. The
// remaining tests cover the pure format choices, the sharing of pooled memory between two scenes,
// and empty or tiny scenes.
constexpr u32 W = 320, H = 180;

// Filled by position, so the order of the fields matters to the tables below. Trailing values may
// be left out: {2, 0, 0x8} is HDR 2 with flag 0x8, and keeps count 1, mode 3 and translucent 0.
struct SceneArgs {
    s32 hdr = 2;
    s32 aa = 0;
    u32 flags = 0;
    s32 count = 1;
    s32 mode = 3;
    s32 translucent = 0;
};

class Scenes : public RenderFixture {
protected:
    // Starts from plain, non-sRGB output whatever the base fixture chose, so the format numbers
    // expected below hold. A test that wants sRGB turns it on itself before making its scene.
    void SetUp() override {
        RenderFixture::SetUp();
        render->mSRGBEnable = false;
        render->createCaps();
    }
    // Sample support of the null device, then the capabilities read again.
    void setSamples(Format format, u32 count, u32 levels) {
        // The order matters: createCaps has to run after the device's answer changes, or the
        // renderer would go on with the support it read earlier. Zero levels means the count is
        // not supported.
        device->setSampleLevels(format, count, levels);
        render->createCaps();
    }
    // The caller owns the reference it gets back and has to release it. The 0.0f and the colour
    // are the same for all scenes made here, since no test varies them.
    Scene* make(const SceneArgs& a, u32 w = W, u32 h = H) {
        return new Scene(w, h, a.hdr, a.aa, a.flags, 0.0f, 0xFF404040, a.count, a.mode, a.translucent);
    }
    // Binds a set's colour slots and depth target as the recorder does.
    void bindSet(const Scene* s, u32 set) {
        TargetView* views[4] = {};
        u32 n = 0;
        for (u32 slot = 0; slot < 4; ++slot)
            if (nDraw::RenderTargetView* v = s->getTargetTexture(set, slot)) views[n++] = v->getHandle();
        nDraw::DepthStencilView* d = s->getDepthTarget(set);
        // A set may have no depth target, as set 20 does, or no colour at all; it is still bound,
        // with a null depth or a count of 0.
        context->setRenderTargets(n, views, d ? d->getHandle() : nullptr);
    }
};

u32 samples(const nDraw::Texture* t) {
    u32 count = 0, quality = 0;
    // The mode sits from bit 8 upwards in the misc flags, so 0x200 shifts down to mode 2, which
    // stands for 4 samples. A mode of 0 gives 1 sample, not 0.
    nDraw::Texture::msaaSamples(t->getMSAAMode() >> 8, &count, &quality);
    return count;
}

// The misc bits a target was asked for, without the format's default modes.
u32 askedMisc(const nDraw::Texture* t) {
    // The decode mode occupies the bits from 12 and the encode mode those from 20. A format that
    // decodes 15 and encodes 11 thus has the defaults 0xB0F000.
    const u32 defaults = (nDraw::Texture::formatDefaultDecode(t->getFormat()) << 12) |
        (nDraw::Texture::formatDefaultEncode(t->getFormat()) << 20);
    // A requested bit that is also a default bit is cleared too, so the result tells nothing about
    // modes that were asked for explicitly. Use it for bits outside the two mode fields.
    return t->getMiscFlags() & ~defaults;
}

// Each case makes one scene and runs its own check, then binds the scene's sets, so that a wrong
// pairing of targets shows up even where the check does not look at it.
TEST_F(Scenes, TargetsFollowFlagsAndModes) {
    struct Case {
        const char* what;
        SceneArgs args;
        bool fourSamples;  // the device has 4 samples for the main format
        // A plain function pointer, so the lambdas cannot capture. A failing ASSERT inside one
        // returns from the lambda alone: the loop still binds and releases the scene and goes on
        // to the next case.
        void (*check)(const Scene*);
    };
    const Case cases[] = {
        {"HDR 2, bloom: R11G11B10 at half and quarter size, misc F only",
         {2, 0, 0x8},
         true,
         [](const Scene* s) {
             for (const nDraw::Texture* t : {s->mpHDRTarget, s->mpHDRTargetQuarter}) {
                 ASSERT_NE(t, nullptr);
                 EXPECT_EQ(t->getFormat(), 38u);
                 EXPECT_EQ(askedMisc(t), 0u);
             }
             EXPECT_EQ(s->mpHDRTarget->getWidth(), W / 2);
             EXPECT_EQ(s->mpHDRTarget->getHeight(), H / 2);
             EXPECT_EQ(s->mpHDRTargetQuarter->getWidth(), W / 4);
             EXPECT_EQ(s->mpHDRTargetQuarter->getHeight(), H / 4);
         }},
        {"screen-relative bloom keeps F",
         {2, 0, 0x8 | 0x100},
         true,
         [](const Scene* s) { EXPECT_EQ(askedMisc(s->mpHDRTarget), 2u); }},
        {"HDR 0 bloom: base format with the bloom modes",
         {0, 0, 0x8},
         true,
         [](const Scene* s) {
             EXPECT_EQ(s->mpHDRTarget->getFormat(), 7u);
             // The mask keeps both mode fields. 0x211000 splits into encode 2 (0x200000) and
             // decode 17 (0x11000).
             EXPECT_EQ(s->mpHDRTarget->getMiscFlags() & 0xFFF000, 0x211000u);
         }},
        {"anti-alias 2 without 4 samples: nothing multisampled, mode 0",
         {2, 2, 0},
         false,
         [](const Scene* s) {
             EXPECT_EQ(s->getAntiAliasMode(), 0);
             EXPECT_EQ(samples(s->mpRTMainTarget), 1u);
             EXPECT_EQ(samples(s->mpZPrepass), 1u);
             // Without multisampling both names point to one depth buffer, so code must not treat
             // them as two objects to release or clear separately.
             EXPECT_EQ(s->mpDepthStencil, s->mpRTDepthStencil);
         }},
        {"anti-alias 2 with 4 samples: main, depth and prepass multisampled",
         {2, 2, 0},
         true,
         [](const Scene* s) {
             EXPECT_EQ(s->getAntiAliasMode(), 2);
             EXPECT_EQ(samples(s->mpRTMainTarget), 4u);
             EXPECT_EQ(samples(s->mpRTDepthStencil), 4u);
             EXPECT_EQ(samples(s->mpZPrepass), 4u);
             EXPECT_EQ(samples(s->mpMainTarget), 1u);
             EXPECT_EQ(samples(s->mpDepthStencil), 1u);
             // A multisampled depth buffer cannot be paired with single-sampled colour, so the
             // resolved targets get a depth buffer of their own.
             EXPECT_NE(s->mpDepthStencil, s->mpRTDepthStencil);
         }},
        {"deferred lighting drops the mode before the check",
         {2, 2, 0x4000},
         true,
         [](const Scene* s) {
             // The device does support 4 samples in this case, so the mode of 0 can only come from
             // flag 0x4000.
             EXPECT_EQ(s->getAntiAliasMode(), 0);
             EXPECT_EQ(samples(s->mpRTMainTarget), 1u);
             EXPECT_EQ(s->mpDepthStencil, s->mpRTDepthStencil);
             ASSERT_NE(s->mpGBuffer, nullptr);
             EXPECT_EQ(s->getSetTexture(4, 0), s->mpGBuffer);
         }},
        {"translucent mode 0: half-size buffers on the pooled reduction depth, reused by the reduction flag",
         {2, 0, 0x4000 | 0x2000 | 0x20, 1, 3, 0},
         true,
         [](const Scene* s) {
             for (const nDraw::Texture* t :
                  {s->mpGBufferTrans, s->mpDSFBufferTrans, s->mpReductionDepth, s->mpLightAccumulationTrans0}) {
                 ASSERT_NE(t, nullptr);
                 EXPECT_EQ(t->getWidth(), W / 2);
                 EXPECT_EQ(t->getHeight(), H / 2);
             }
             EXPECT_TRUE(s->mpReductionDepth->isPooled());
             EXPECT_EQ(s->mpDepthStencilTrans, nullptr);
             // One half-size depth serves both the translucent buffers (sets 8 and 9) and the
             // reduced main target (set 19), because all of them measure W / 2 by H / 2.
             EXPECT_EQ(s->getSetDepth(8), s->mpReductionDepth);
             EXPECT_EQ(s->getSetDepth(9), s->mpReductionDepth);
             EXPECT_EQ(s->getSetDepth(19), s->mpReductionDepth);
             // Taken apart, this is decode 13 (0xD000), encode 1 (0x100000) and the top bit, which
             // the float main target carries as well.
             EXPECT_EQ(s->mpMainTargetReduction->getMiscFlags(), 0x8010D000u);
         }},
        {"translucent mode 2: full-size buffers with their own depth",
         {2, 0, 0x4000 | 0x2000, 1, 3, 2},
         true,
         [](const Scene* s) {
             ASSERT_NE(s->mpDepthStencilTrans, nullptr);
             EXPECT_EQ(s->mpGBufferTrans->getWidth(), W);
             // Neither translucent mode 0 nor the reduction flag 0x20 is given, so nothing asks
             // for a half-size depth.
             EXPECT_EQ(s->mpReductionDepth, nullptr);
             EXPECT_EQ(s->getSetDepth(8), s->mpDepthStencilTrans);
         }},
        {"accumulation mode 1, count 2, capability bit 3: two R11G11B10 targets",
         {2, 0, 0x4000, 2, 1},
         true,
         [](const Scene* s) {
             ASSERT_NE(s->mpLightAccumulation1, nullptr);
             EXPECT_EQ(s->mpLightAccumulation0->getFormat(), 38u);
             EXPECT_EQ(s->mpLightAccumulation1->getFormat(), 38u);
             EXPECT_EQ(s->getSetTexture(7, 1), s->mpLightAccumulation1);
             // Two targets are bound in set 7, but the resolve answer is a single texture, the
             // first of them.
             EXPECT_EQ(s->getSetResolve(7), s->mpLightAccumulation0);
         }},
        {"accumulation count 3 makes no accumulation target",
         {2, 0, 0x4000, 3, 1},
         true,
         [](const Scene* s) { EXPECT_EQ(s->mpLightAccumulation0, nullptr); }},
        {"set 19 without the reduction flag: the full-size main target",
         {2, 0, 0},
         true,
         [](const Scene* s) {
             EXPECT_EQ(s->getSetTexture(19, 0), s->mpRTMainTarget);
             EXPECT_EQ(s->getSetDepth(19), s->mpRTDepthStencil);
             EXPECT_EQ(s->getSetResolve(19), s->mpMainTarget);
         }},
        {"set 19 with it: the half-size reduction target",
         {2, 0, 0x20},
         true,
         [](const Scene* s) {
             EXPECT_EQ(s->getSetTexture(19, 0), s->mpMainTargetReduction);
             EXPECT_EQ(s->getSetDepth(19), s->mpReductionDepth);
             // The reduction target is drawn to and read as one and the same texture, so the set
             // names it as its own resolve target.
             EXPECT_EQ(s->getSetResolve(19), s->mpMainTargetReduction);
             EXPECT_EQ(s->mpMainTargetReduction->getWidth(), W / 2);
         }},
        {"float target: R16G16B16A16 main, base post",
         {1, 0, 0x800},
         true,
         [](const Scene* s) {
             EXPECT_EQ(s->mpRTMainTarget->getFormat(), 2u);
             // Flag 0x800 changes the main target and not the post target, so the two differ in
             // format here and cannot be swapped for one another.
             EXPECT_EQ(s->mpRTPostTarget->getFormat(), 7u);
             EXPECT_NE(s->mpRTMainTarget->getMiscFlags() & 0x80000000u, 0u);
         }},
        {"readable depth: read-only depth and stencil, the depth texture a second reference",
         {2, 0, 0x10},
         true,
         [](const Scene* s) {
             ASSERT_NE(s->mpDepthStencilRO, nullptr);
             EXPECT_EQ(s->mpDepthTexture, s->mpDepthStencilRO);
             // Its own, the depth texture's and the stencil view's, which shares it.
             EXPECT_EQ(s->mpDepthStencilRO->getRefCount(), 3);
             // 0x10000 is the decode bit that makes a readable depth texture show its stencil
             // part: with it the shader view has the format X24TypelessG8Uint instead of
             // R24UnormX8Typeless.
             EXPECT_EQ(s->mpStencilRO->getDecodeMode(), 0x10000u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Has to come before make. The zero is written out because an earlier case may have left
        // support switched on in the same device.
        setSamples(Format::Rg11B10Float, 4, c.fourSamples ? 1 : 0);
        Scene* s = make(c.args);
        c.check(s);
        for (u32 set = 0; set < Scene::kSetCount; ++set) bindSet(s, set);
        // The total is not cleared between cases, so after a first failure the later ones fail
        // too; the first trace reported names the case at fault.
        EXPECT_EQ(device->misuseTotal(), 0u);
        s->release();
    }
}

// With the renderer's sRGB output the bloom targets are sRGB targets, their
// colour stored range-reduced and sRGB-encoded (encode 7), and every pass
// that reads them decodes that: decode 18, not the plain targets' 17. A
// scene of plain targets (a viewport's texture) keeps 2 and 17.
TEST_F(Scenes, SRGBBloomTargetsTakeTheirOwnDecode) {
    render->mSRGBEnable = true;
    struct Case {
        u32 flags;
        u32 format, encode, decode;
    };
    // The same bloom flag is tried twice, with and without FLAG_LINEAR_TARGETS. Renderer output
    // stays sRGB in both, so the flag alone accounts for the change from format 9 to format 7.
    for (const Case c : {Case{0x8, 9, 7, 18}, Case{0x8 | Scene::FLAG_LINEAR_TARGETS, 7, 2, 17}}) {
        SCOPED_TRACE(c.flags);
        Scene* s = make({1, 0, c.flags});
        for (const nDraw::Texture* t : {s->mpHDRTarget, s->mpHDRTargetQuarter}) {
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->getFormat(), c.format);
            // The getters return the modes at their place in the misc flags, hence the shifts:
            // encode 7 arrives as 0x700000 and decode 18 as 0x12000.
            EXPECT_EQ(t->getEncodeMode() >> 20, c.encode);
            EXPECT_EQ(t->getDecodeMode() >> 12, c.decode);
        }
        s->release();
    }
}

TEST_F(Scenes, TheSetTable) {
    Scene* s = make({2, 0, 0x4 | 0x10000 | 0x20000 | 0x100000 | 0x4000});
    struct Row {
        u32 set;
        nDraw::Texture* slot0;
        nDraw::Texture* depth;
        nDraw::Texture* resolve;
    };
    // Built after the scene, since the rows copy its pointers. The scene has no multisampling;
    // with it, sets 2, 3 and 18 would answer differently.
    const Row rows[] = {
        {0, nullptr, nullptr, nullptr},
        {1, nullptr, nullptr, nullptr},
        {2, s->mpZPrepass, s->mpBackFaceDepthStencil, nullptr},
        {3, s->mpZPrepass, s->mpRTDepthStencil, nullptr},
        {5, s->mpGBuffer, s->mpDepthStencil, s->mpGBuffer},
        {6, s->mpLightMask, s->mpDepthStencil, s->mpLightMask},
        {10, s->mpAmbientMask, s->mpDepthStencil, s->mpAmbientMask},
        {11, s->mpTanBuffer, s->mpRTDepthStencil, s->mpMainTarget},
        {12, s->mpRTMainTarget, s->mpRTDepthStencil, s->mpMainTarget},
        {17, s->mpRTMainTarget, s->mpRTDepthStencil, s->mpMainTarget},
        {18, s->mpZPrepass, s->mpRTDepthStencil, nullptr},
        {20, s->mpRTMainTarget, nullptr, s->mpMainTarget},
        {21, s->mpRTPostTarget, s->mpDepthStencil, s->mpPostTarget},
        {24, s->mpRTPostTarget, s->mpDepthStencil, s->mpPostTarget},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.set);
        EXPECT_EQ(s->getSetTexture(r.set, 0), r.slot0);
        EXPECT_EQ(s->getSetDepth(r.set), r.depth);
        EXPECT_EQ(s->getSetResolve(r.set), r.resolve);
        EXPECT_EQ(s->getSetTexture(r.set, 2), nullptr);
        EXPECT_EQ(s->getSetTexture(r.set, 3), nullptr);
        if (r.slot0) {
            // View 0 is level 0 of slice 0, so binding a set draws to the largest level of its
            // target.
            EXPECT_EQ(s->getTargetTexture(r.set, 0), r.slot0->getRenderTargetView(0));
        }
        if (r.depth) {
            EXPECT_EQ(s->getDepthTarget(r.set), r.depth->getDepthStencilView(0));
        }
    }
    // Sets 25-31 lie past the table: nothing to bind or resolve.
    for (u32 set = 25; set < 32; ++set) {
        EXPECT_FALSE(Scene::isSetInTable(set));
        EXPECT_EQ(s->getTargetTexture(set, 0), nullptr);
        EXPECT_EQ(s->getDepthTarget(set), nullptr);
        EXPECT_EQ(s->getSetResolve(set), nullptr);
    }
    // A set has slots 0 to 3. Index 4 has to answer null although set 12 does have a target, and
    // not run on into the data of another set.
    EXPECT_EQ(s->getTargetTexture(12, 4), nullptr);
    s->release();
}

TEST_F(Scenes, MultisampledSetsPairTargetsOfOneSampleCount) {
    // Both formats need support: HDR 2 scenes have an R11G11B10 main target, HDR 0 scenes an RGBA8
    // one.
    setSamples(Format::Rg11B10Float, 4, 1);
    setSamples(Format::Rgba8Unorm, 4, 1);
    const SceneArgs scenes[] = {
        {2, 2, 0x10000},
        {2, 2, 0x10 | 0x10000},
        {2, 2, 0x4 | 0x8 | 0x10 | 0x20 | 0x200 | 0x10000 | 0x20000 | 0x100000},
        {0, 2, 0x10 | 0x100000 | 0x100},
        {1, 2, 0x800 | 0x10 | 0x10000},
        {2, 0, 0xFFFFFFFF, 2, 1, 0},
        {2, 0, 0xFFFFFFFF, 2, 2, 2},
    };
    for (const SceneArgs& a : scenes) {
        SCOPED_TRACE(testing::Message() << "flags " << std::hex << a.flags << " AA " << a.aa);
        Scene* s = make(a);
        for (u32 set = 0; set < Scene::kSetCount; ++set) {
            SCOPED_TRACE(set);
            bindSet(s, set);
            // A device needs the colour and depth targets bound together to agree in sample count.
            // The set is bound first, then the two counters that such a mismatch would raise are
            // read.
            EXPECT_EQ(device->misuseCount(Misuse::TargetSamples), 0u);
            EXPECT_EQ(device->misuseCount(Misuse::TargetSize), 0u);
        }
        // The depth of sets 2, 3 and 18 is kept: the prepass colour goes.
        if (a.aa == 2 && (a.flags & 0x10000)) {
            EXPECT_EQ(s->getSetDepth(2), s->mpBackFaceDepthStencil);
            EXPECT_EQ(s->getSetTexture(2, 0), nullptr);
        }
        // With flag 0x10 set 3 uses the single-sampled depth, which does not go with the 4-sample
        // prepass colour. Without the flag the set keeps its multisampled depth.
        if (a.aa == 2 && (a.flags & 0x10)) {
            EXPECT_EQ(s->getSetDepth(3), s->mpDepthStencil);
            EXPECT_EQ(s->getSetTexture(3, 0), nullptr);
            EXPECT_EQ(s->getSetTexture(18, 0), nullptr);
        }
        // The last set is still bound here; unbinding it first keeps the context from pointing at
        // targets of a scene that is being released.
        context->clearState();
        s->release();
    }
}

TEST_F(Scenes, AccumulationFormats) {
    struct Case {
        s32 hdr, count, mode;
        u32 caps;
        u32 format;
        s32 modeAfter;
    };
    // Reading the rows for HDR 2, count 2, mode 1: bit 3 gives format 38, otherwise bit 1 gives 2,
    // otherwise bit 2 gives 6. Mode 2 prefers 2 to 38 when all four bits are set. Where modes 1
    // and 2 find nothing usable, the answer is format 7 and the mode is rewritten to 3. Modes
    // outside the range, such as 4 and -1, also give 7 but are left as they were.
    const Case cases[] = {
        {2, 1, 0, 0xF, 7, 0}, {2, 2, 0, 0xF, 6, 0}, {1, 2, 3, 0xF, 7, 3},  {2, 2, 3, 0x0, 7, 3},
        {2, 1, 1, 0x2, 2, 1}, {2, 0, 1, 0x0, 7, 3}, {2, 2, 1, 0xF, 38, 1}, {2, 2, 1, 0x6, 2, 1},
        {2, 2, 1, 0x4, 6, 1}, {1, 2, 1, 0x4, 7, 3}, {2, 2, 2, 0xF, 2, 2},  {2, 2, 2, 0x8, 38, 2},
        {2, 2, 2, 0x4, 6, 2}, {2, 1, 2, 0x8, 7, 3}, {2, 1, 4, 0xF, 7, 4},  {2, 2, -1, 0xF, 7, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "hdr " << c.hdr << " count " << c.count << " mode " << c.mode << " caps "
                                        << c.caps);
        // The function may rewrite the mode through its pointer, so it gets a copy. Misc starts at
        // 99 to prove that the call writes the 0.
        s32 mode = c.mode;
        u32 misc = 99;
        EXPECT_EQ(Scene::chooseAccumulationFormat(c.hdr, c.count, &mode, c.caps, &misc), c.format);
        EXPECT_EQ(mode, c.modeAfter);
        EXPECT_EQ(misc, 0u);
    }
}

TEST_F(Scenes, MultisampleModesByFormat) {
    setSamples(Format::Rgba8Unorm, 2, 1);
    setSamples(Format::Rgba8Unorm, 8, 0);
    struct Case {
        s32 mode;
        u32 format;
        u32 misc;
    };
    // Mode 1 means 2 samples, which RGBA8 has here, and format 9 rests on the same device format.
    // Mode 3 means 8 samples, set to unsupported above. Format 15 was given no support, and modes
    // 9 and -1 are out of range; these all fall back to 0.
    const Case cases[] = {{0, 7, 0}, {1, 7, 0x100}, {1, 9, 0x100}, {3, 7, 0}, {1, 15, 0}, {9, 7, 0}, {-1, 7, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " format " << c.format);
        Scene s;
        EXPECT_EQ(s.checkMSAAMode(c.mode, c.format), c.misc);
    }
}

TEST_F(Scenes, PooledTargetsOfTwoScenesShareOneDeviceTexture) {
    Scene* a = make({2, 0, 0x4 | 0x20 | 0x4000 | 0x2000});
    const u32 tableAfterOne = render->getSharedTextureCount();
    Scene* b = make({2, 0, 0x4 | 0x20 | 0x4000 | 0x2000});
    // Sharing saves device memory, not table places: a sharer takes an entry of its own, so the
    // second scene doubles the count.
    EXPECT_EQ(render->getSharedTextureCount(), 2 * tableAfterOne);
    for (auto field : {&Scene::mpLightMask, &Scene::mpReductionDepth, &Scene::mpGBuffer, &Scene::mpGBufferTrans,
                       &Scene::mpZPrepass}) {
        ASSERT_NE(a->*field, nullptr);
        EXPECT_NE(a->*field, b->*field);
        const nDraw::Texture* ta = a->*field;
        const nDraw::Texture* tb = b->*field;
        // Both handles are compared because a colour target and a depth target keep their texture
        // in different ones; the pair covers either kind.
        EXPECT_TRUE(ta->getHandle() == tb->getHandle() && ta->getDepthStencil() == tb->getDepthStencil());
    }
    // Full and half-size G-buffers are different descriptions.
    EXPECT_NE(a->mpGBuffer->getHandle(), a->mpGBufferTrans->getHandle());
    // The scene that made the memory goes first, while the other still uses it. This works because
    // a sharer holds a reference to its source.
    a->release();
    b->release();
    runFrame();
    EXPECT_EQ(render->getSharedTextureCount(), 0u);
}

TEST_F(Scenes, RegistryCreationMakesAnEmptyScene) {
    const VxDTI* dti = VxDTI::findByName("nDraw::Scene");
    ASSERT_NE(dti, nullptr);
    // Cleared before the object is made, so the empty log checked below speaks for newInstance and
    // the getters alone.
    device->clearLog();
    VxObject* o = dti->newInstance();
    ASSERT_NE(o, nullptr);
    Scene* s = static_cast<Scene*>(o);
    EXPECT_TRUE(s->isEmpty());
    EXPECT_EQ(s->getHDRMode(), 1);
    EXPECT_EQ(s->getLightAccumulationCount(), 1);
    EXPECT_EQ(s->getLightAccumulationMode(), 3);
    for (u32 set = 0; set < 32; ++set) EXPECT_EQ(s->getTargetTexture(set, 0), nullptr);
    EXPECT_TRUE(device->callLog().empty());
    s->release();
    // Tiny scenes still make every part at least one pixel wide.
    Scene* tiny = make({2, 0, 0x8 | 0x20}, 2, 2);
    // A quarter of 2 is 0 in whole numbers, and a texture of width 0 cannot be made, so the size
    // is raised to 1.
    EXPECT_EQ(tiny->mpHDRTargetQuarter->getWidth(), 1u);
    tiny->release();
}

}  // namespace
