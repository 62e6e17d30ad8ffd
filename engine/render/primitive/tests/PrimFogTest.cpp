// The scene's fog on flushed primitive batches, on the null device with the
// built package: which fog the scene binds for a batch's fog class and flags
// bit 12, the fog blend switch's variant, the fog block the primitive
// programs read, how often the scene is asked within a chunk, and that the
// programs are found whatever fog is bound.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/render/primitive/sPrimitive.h"
#include "engine/render/scene/sScene.h"
#include "engine/scene/sUnit.h"
#include "engine/world/uColorFog.h"
#include "testing/DrawFixture.h"

using namespace drawtest;

namespace {

constexpr u32 kPair = 1229, kBlend = 1202;

// A colour fog that counts the draws it is asked to fog.
class CountingFog : public uColorFog {
public:
    uintptr_t writeFogParameters(cDraw* draw) override {
        ++asked;
        return uColorFog::writeFogParameters(draw);
    }
    u32 asked = 0;
};

class PrimFog : public DrawFixture {
protected:
    void SetUp() override {
        DrawFixture::SetUp();
        if (HasFatalFailure()) return;
        vertices.assign(32 * 64, 0);
        basicState(*draw, colourTexture(), nullptr);
        scene = std::make_unique<sScene>();
        units = sUnit::create<sUnit>();
        draw->mDrawModeAny = 1;
        draw->mView = 0;
    }
    void TearDown() override {
        units.reset();
        scene.reset();
        DrawFixture::TearDown();
    }

    CountingFog* addFog() {
        auto* fog = new CountingFog();
        EXPECT_TRUE(units->addUnit(0, fog, 0));
        fog->mDistanceType = 1;
        fog->mRangeBase = true;
        for (int i = 0; i < 2; ++i) {
            units->update();
            units->updatePassC();
            units->updatePassB();
            scene->update();
        }
        return fog;
    }

    // One flush of the given records (kind, blend mode, flags), nearest last.
    struct Prim {
        u32 kind, blend, flags;
    };
    void flush(const std::vector<Prim>& prims) {
        sPrimitive prim(0x10000, 64 * nPrim::kTagSize);
        prim.beginFrame();
        ASSERT_EQ(primPushLayer(draw.get(), nullptr, 0, 1), 0u);
        cPrim* c = prim.beginContext(draw.get(), 17, nullptr);
        ASSERT_NE(c, nullptr);
        s32 depth = 1000;
        for (const Prim& p : prims) {
            nPrim::Record r{};
            initPrimDrawRecord(&r, p.kind, p.blend << 5, p.flags, makePrimSortKey(17, depth, 0), nullptr, nullptr,
                               vertices.data(), 0, 4, 0);
            depth -= 100;  // a depth bucket of its own: one batch each
            ASSERT_EQ(pushDrawCommands(&c->mTagList, &r, 1), 0u);
        }
        ASSERT_EQ(primFlush(draw.get(), nullptr, 0), 0u);
        EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u) << "a primitive program is missing";
    }

    u32 variant(u32 slot) const { return draw->getBinding(slot).mKey & 0xFFFu; }
    // The fog block's three words: fog, blend, class.
    std::vector<f32> fogBlock() const {
        const auto* b = reinterpret_cast<const f32*>(draw->getBinding(nPrim::kFogBlock).mValue);
        return b ? std::vector<f32>{b[0], b[1], b[2]} : std::vector<f32>{};
    }

    std::vector<u8> vertices;
    std::unique_ptr<sScene> scene;
    std::unique_ptr<sUnit> units;
};

}  // namespace

TEST_F(PrimFog, TheFogClassAndBit12ChooseTheFogAndItsBlend) {
    CountingFog* fog = addFog();
    struct Case {
        const char* what;
        Prim prim;
        bool diffuseBlend;
        u32 pair, blend;  // variants after the flush
        f32 code, blendCode, fogClass;
    };
    // The range-based colour fog with a constant colour: pair 1231, code 1.
    const Case cases[] = {
        {"blend 0: class 2, a solid object", {2, 0, 0}, false, 1231, 1981, 1, 2, 2},
        {"blend 2: class 3, towards white", {2, 2, 0}, false, 1231, 1982, 1, 3, 3},
        {"blend 1: class 1, the fog's own blend", {2, 1, 0}, false, 1231, 1202, 1, 0, 1},
        {"class 1 keeps the fog's diffuse blend", {2, 1, 0}, true, 1231, 1203, 1, 1, 1},
        {"class 2 overrides it", {2, 0, 0}, true, 1231, 1981, 1, 2, 2},
        {"bit 0: lighting mode 3, class 2 whatever the blend", {2, 2, 1u}, false, 1231, 1981, 1, 2, 2},
        {"bit 12: no fog", {2, 0, 1u << 12}, false, 1229, 1202, 0, 0, 0},
        {"kind 11: class 0, no fog", {11, 0, 0}, false, 1229, 1202, 0, 0, 0},
    };
    for (const Case& c : cases) {
        fog->mDiffuseBlend = c.diffuseBlend;
        flush({c.prim});
        EXPECT_EQ(variant(kPair), c.pair) << c.what;
        EXPECT_EQ(variant(kBlend), c.blend) << c.what;
        EXPECT_EQ(fogBlock(), (std::vector<f32>{c.code, c.blendCode, c.fogClass})) << c.what;
    }
}

TEST_F(PrimFog, ThePairVariantNamesTheFogKind) {
    CountingFog* fog = addFog();
    struct Case {
        s32 colourType, distanceType;
        bool range;
        u32 pair;
        f32 code;
    };
    const Case cases[] = {
        {0, 1, true, 1231, 1},  {0, 1, false, 1232, 2}, {1, 1, true, 1233, 3},
        {1, 1, false, 1234, 4}, {1, 4, true, 1235, 5},  {1, 4, false, 1236, 6},
    };
    for (const Case& c : cases) {
        fog->mFogColorType = c.colourType;
        fog->mDistanceType = c.distanceType;
        fog->mRangeBase = c.range;
        fog->movePassB();
        flush({{2, 0, 0}});
        EXPECT_EQ(variant(kPair), c.pair) << c.colourType << " " << c.distanceType << " " << c.range;
        ASSERT_EQ(fogBlock().size(), 3u);
        EXPECT_EQ(fogBlock()[0], c.code) << c.pair;
    }
    // A screen-pass fog (render type 2) fogs no object.
    fog->mRenderType = 2;
    flush({{2, 0, 0}});
    EXPECT_EQ(variant(kPair), kPair);
    EXPECT_EQ(fogBlock()[0], 0.0f);

    // The codes of the pair's and the blend switch's other variants.
    EXPECT_EQ(nPrim::fogCodeOf(1238), nPrim::FOG_SCATTER);
    EXPECT_EQ(nPrim::fogCodeOf(0xA2B), nPrim::FOG_SKY);
    EXPECT_EQ(nPrim::fogCodeOf(1237), nPrim::FOG_NONE);
    EXPECT_EQ(nPrim::fogCodeOf(1229), nPrim::FOG_NONE);
    EXPECT_EQ(nPrim::fogBlendCodeOf(1202), nPrim::FOG_BLEND_PLAIN);
}

TEST_F(PrimFog, WithoutAFogUnitNothingIsFogged) {
    // Left over from an earlier draw: a fog on the pair and a blend variant.
    draw->setFunction(kPair, 0x5095A4CFu);
    draw->setFunction(kBlend, cDraw::shaderObjectId(1982));
    flush({{2, 0, 0}, {2, 2, 0}, {2, 1, 0}});
    EXPECT_EQ(variant(kPair), kPair);
    // The last batch (class 1) leaves the blend switch at its own entry.
    EXPECT_EQ(variant(kBlend), kBlend);
    EXPECT_EQ(fogBlock(), (std::vector<f32>{0, 0, 1}));
}

TEST_F(PrimFog, TheSceneIsAskedOncePerFogChoiceInAChunk) {
    CountingFog* fog = addFog();
    // Three class-2 batches, then class 3, then class 3 with bit 12, then
    // class 3 again: four choices.
    flush({{2, 0, 0}, {2, 0, 1u << 8}, {2, 5, 0}, {2, 2, 0}, {2, 2, 1u << 12}, {2, 3, 0}});
    EXPECT_EQ(fog->asked, 3u);  // the bit-12 batch asks with class mask 0, which the fog does not take
    EXPECT_EQ(variant(kBlend), 1982u);
    // A batch moved to target set 21 (flags bit 21) is asked again: the fog
    // may apply to one set and not another.
    fog->asked = 0;
    flush({{2, 0, 0}, {2, 0, 1u << 21}});
    EXPECT_EQ(fog->asked, 2u);
}
