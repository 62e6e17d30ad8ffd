// The fog units' drawing on the null device: the fog table's curve passes,
// the screen passes of both kinds, and the per-object fog switches.
#include <gtest/gtest.h>

#include "engine/render/device/Scene.h"
#include "engine/render/device/TextureView.h"
#include "engine/world/uColorFog.h"
#include "testing/DrawFixture.h"

namespace {

// Draws uColorFog and uLightScatteringFog into a scene made by sceneView and reads the outcome
// back from the shared draw context: recorded tags through drawTags, bound float blocks through
// block, and the shader flag through shaderFailed. The usual order is to set the fields, call
// movePassB, then draw or writeFogParameters. Tests that count tags note the tag number first, so
// that only what the fog itself records is looked at. Every test ends by detaching its scene from
// the draw context.
class FogDrawTest : public drawtest::DrawFixture {
protected:
    // The scene goes into the fixture's owned list, so callers do not delete it. The target size
    // packs the width into the low 16 bits and the height above them: 64 by 32 gives 0x200040.
    nDraw::Scene* sceneView(u32 w, u32 h, u32 flags) {
        render->mScreenSize = {w, h};
        auto* s = new nDraw::Scene(w, h, 1, 0, flags, 0.0f, 0, 1, 1, 0);
        owned.push_back(s);
        draw->setScene(s);
        const s32 viewport[4] = {0, 0, static_cast<s32>(w), static_cast<s32>(h)};
        draw->setView(vxIdentity(), vxIdentity(), viewport, 1.0f);
        draw->mTargetSize = w | h << 16;
        return s;
    }
    // Looks at top-level tags only. A tag may have no record, so that is checked before the header
    // is read. The pointers refer to entries of the draw context's own list; use them before
    // recording more.
    std::vector<const nDraw::CommandTag*> drawTags(u32 from) const {
        std::vector<const nDraw::CommandTag*> out;
        for (u32 i = from; i < draw->getTagNum(); ++i) {
            const auto* r = static_cast<const nDraw::DrawRecord*>(draw->getTags()[i].record);
            if (r && nDraw::commandKind(r->header) == nDraw::CMD_DRAW) out.push_back(&draw->getTags()[i]);
        }
        return out;
    }
    // The low four bits of mValue are not part of the address. A zero value comes out as null,
    // which callers rule out before indexing.
    const f32* block(u32 index) const {
        return reinterpret_cast<const f32*>(draw->getBinding(index).mValue & ~uintptr_t{15});
    }
    u32 shaderFailed() const { return draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED; }
};

constexpr u32 kReadable = nDraw::Scene::FLAG_READABLE_DEPTH;

}  // namespace

TEST_F(FogDrawTest, NothingWithoutReadableDepth) {
    sceneView(64, 32, 0);
    uColorFog fog;
    // These two settings record table draws and a screen pass in the next test, so the unchanged
    // tag count here comes from the scene's missing depth flag.
    fog.mRenderType = 2;
    fog.mFogColorType = 1;
    fog.movePassB();
    const u32 start = draw->getTagNum();
    fog.draw(draw.get());
    uLightScatteringFog scattering;
    scattering.mRenderType = 2;
    scattering.draw(draw.get());
    EXPECT_EQ(draw->getTagNum(), start);
    draw->setScene(nullptr);
}

TEST_F(FogDrawTest, FogTableChannelsAndScreenPass) {
    struct Case {
        s32 colorType, distanceType, renderType;
        u32 tableDraws, screenSet;
    };
    // Colour from the table: red, green and blue; the curve distance adds
    // alpha; render type 0 draws no screen pass.
    for (const Case& c : {Case{1, 1, 2, 3, 21}, Case{0, 4, 1, 1, 16}, Case{1, 4, 0, 4, 0}, Case{0, 1, 3, 0, 21}}) {
        sceneView(64, 32, kReadable);
        uColorFog fog;
        fog.mFogColorType = c.colorType;
        fog.mDistanceType = c.distanceType;
        fog.mRenderType = c.renderType;
        // The two curves get different values so that the bound block shows which one was written
        // last.
        fog.mBCurve.mY[1] = 0.25f;
        fog.mCurve.mY[1] = 0.75f;
        fog.movePassB();
        const u32 start = draw->getTagNum();
        fog.draw(draw.get());
        const auto d = drawTags(start);
        // Colour type 1 with distance type 4 gives 3 + 1 = 4 table draws, and render type 0 adds
        // none. Stopping on a wrong count keeps d[i] and d.back() in range.
        ASSERT_EQ(d.size(), c.tableDraws + (c.renderType ? 1u : 0u)) << c.colorType << c.distanceType;
        for (u32 i = 0; i < c.tableDraws; ++i) {
            EXPECT_EQ(d[i]->key, 1000u) << "set 0, sort value 1000";
            const auto* r = static_cast<const nDraw::DrawRecord*>(d[i]->record);
            EXPECT_EQ(r->renderState->colour[0]->getTexture(), fog.getFogTable());
        }
        if (c.renderType) {
            // The set sits in the key from bit 27 up; the table draws' 1000 is below 2^27, hence
            // their set 0.
            EXPECT_EQ(d.back()->key >> 27, c.screenSet);
        }
        if (c.tableDraws && c.colorType == 1) {
            // The last channel's points: alpha's curve with the curve
            // distance, else blue's.
            const f32* curve = block(nFogSlots::OBJ_CURVE);
            ASSERT_NE(curve, nullptr);
            // Index 5 is the y of the second group of four floats.
            EXPECT_EQ(curve[5], c.distanceType == 4 ? 0.75f : 0.25f);
        }
        EXPECT_EQ(shaderFailed(), 0u) << c.colorType << c.distanceType;
        draw->setScene(nullptr);
    }
}

TEST_F(FogDrawTest, ScatteringPasses) {
    struct Case {
        bool legacy;
        u32 draws;
    };
    for (const Case& c : {Case{false, 1}, Case{true, 2}}) {
        sceneView(64, 32, kReadable);
        uLightScatteringFog fog;
        fog.mRenderType = 2;
        fog.mLegacyMode = c.legacy;
        fog.movePassB();
        const u32 start = draw->getTagNum();
        fog.draw(draw.get());
        const auto d = drawTags(start);
        ASSERT_EQ(d.size(), c.draws) << c.legacy;
        EXPECT_EQ(d[0]->key >> 27, 21u);
        const f32* s = block(nFogSlots::OBJ_SCATTER_PARAMS);
        ASSERT_NE(s, nullptr);
        // Index 7 is the w of the second group of four; the expected 1 means g is 0 here.
        EXPECT_EQ(s[7], 1.0f) << "s1.w = 1 + g^2";
        EXPECT_EQ(shaderFailed(), 0u) << c.legacy;
        draw->setScene(nullptr);
    }
}

TEST_F(FogDrawTest, PerObjectFogSwitches) {
    sceneView(64, 32, kReadable);
    uColorFog fog;
    fog.mDistanceType = 2;
    fog.mDiffuseBlend = true;
    fog.movePassB();
    fog.writeFogParameters(draw.get());
    // Just the low twelve bits count here, 0x4C0 for the distance; the no-fog checks below compare
    // whole keys.
    EXPECT_EQ(draw->getBinding(nFogSlots::OBJ_DISTANCE).mKey & 0xFFFu, 0xF73624C0u & 0xFFFu);
    EXPECT_EQ(draw->getBinding(nFogSlots::OBJ_COLOUR).mKey & 0xFFFu, fog.mShaderColor & 0xFFFu);
    EXPECT_EQ(draw->getBinding(nFogSlots::OBJ_DIFFUSE).mKey & 0xFFFu, nFogSlots::kDiffuseBlend);
    const f32* c = block(nFogSlots::OBJ_FOG_PARAMS);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c[6], 1000.0f) << "c1.z = start";
    // Render type 1 applies only to draws into sets above 16.
    fog.mRenderType = 1;
    draw->setRenderTargetSet(12, false);
    // The render type changed after movePassB, which is not called again, so writeFogParameters
    // must pick it up by itself.
    fog.writeFogParameters(draw.get());
    EXPECT_EQ(draw->getBinding(nFogSlots::OBJ_COLOUR).mKey, nFogSlots::OBJ_COLOUR) << "the no-fog variant";
    EXPECT_EQ(draw->getBinding(nFogSlots::OBJ_DIFFUSE).mKey, nFogSlots::OBJ_DIFFUSE);
    draw->setScene(nullptr);
}
