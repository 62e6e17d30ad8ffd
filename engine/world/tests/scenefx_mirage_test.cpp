// The mirage: its noise animation, textures by type and quality, the
// composite's order, the auxiliary passes' viewport and blur, and what the
// unit records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/model/rModel.h"
#include "engine/render/device/sRender.h"
#include "engine/world/tests/scenefx_fixture.h"
#include "engine/world/uMirage.h"

namespace {

// The plain tests check the noise offset wrap, the composite's sort order and the blur weights as
// pure arithmetic. The fixture tests go on to the unit itself: how move() advances the noise,
// which textures each type and quality creates, and which sections and draws are recorded per
// type. The draw test needs a scene and view set again in each frame, and uses a crate as the heat
// model. Wrapping jumps to the opposite limit instead of carrying the excess over.
TEST(Mirage, NoiseOffsetWraps) {
    EXPECT_EQ(uMirage::wrapOffset(vxVector(1.5f, -1.2f, 0.3f)).x, -1.0f);
    EXPECT_EQ(uMirage::wrapOffset(vxVector(1.5f, -1.2f, 0.3f)).y, 1.0f);
    EXPECT_EQ(uMirage::wrapOffset(vxVector(1.5f, -1.2f, 0.3f)).z, 0.3f);
    // The excess is lost: 1.01 becomes -1, not -0.99. Exactly 1 is still in range and stays.
    EXPECT_EQ(uMirage::wrapOffset(vxVector(1.01f, 0, 0)).x, -1.0f);
    EXPECT_EQ(uMirage::wrapOffset(vxVector(1.0f, 0, 0)).x, 1.0f);
}

TEST(Mirage, CompositeOrderAndBlurWeights) {
    uMirage m;
    EXPECT_EQ(m.mDrawMode, 1u);
    // The order is 32767 minus the near distance, 5000 by default, so nearer mirages get larger
    // values. It is clamped at both ends: 40000 would give -7233 and becomes 0, and -3 would give
    // 32770 and becomes 32767.
    EXPECT_EQ(m.compositeOrder(), 32767u - 5000u);
    m.mNear = 40000.0f;
    EXPECT_EQ(m.compositeOrder(), 0u);
    m.mNear = -3.0f;
    EXPECT_EQ(m.compositeOrder(), 32767u);
    f32 w[5];
    uMirage::blurWeights(1.0f, w);
    // A normalised Gaussian of width 1: the raw weights 1, 0.6065 and 0.1353 add up to 2.4836 over
    // five taps, so the centre is 1 / 2.4836 = 0.4026.
    const f32 expected[5] = {0.0545f, 0.2442f, 0.4026f, 0.2442f, 0.0545f};
    for (u32 i = 0; i < 5; ++i) EXPECT_NEAR(w[i], expected[i], 5e-5f) << i;
}

class MirageTest : public scenefxtest::SceneFxFixture {
protected:
    // Returns the model with one reference, which the caller must release. EXPECT is used because
    // a fatal ASSERT cannot be used in a function that returns a value.
    rModel* loadCrate() {
        const std::string bytes = drawtest::readFile(std::string(QEL_CONTENT_NATIVE) + "/model/static_crate.mod");
        data.assign(bytes.begin(), bytes.end());
        auto* m = new rModel();
        m->mRefCount = 1;
        VxMemoryStream s(data.data(), static_cast<u32>(data.size()), VxMemoryStream::FLAG_READ);
        EXPECT_TRUE(m->load(&s));
        m->postLoad();
        return m;
    }
    void view() {
        draw->setScene(scene(64, 64, 0));
        const s32 viewport[4] = {0, 0, 64, 64};
        draw->setView(vxIdentity(), vxIdentity(), viewport, 1.0f);
        // Width goes in the low 16 bits and height in the high 16.
        draw->mTargetSize = 64 | 64u << 16;
    }
    std::vector<std::string> sectionNames() const {
        std::vector<std::string> out;
        for (const auto* s : sections()) out.push_back(s->name);
        return out;
    }
    std::vector<u8> data;
};

TEST_F(MirageTest, NoiseMovesWithTheTexture) {
    uMirage m;
    m.setNoiseTexture(targetResource(4, 4, 1));
    m.mNoiseSpeed = 0.0f;
    m.mNoiseOffset = vxVector(1.5f, 0.25f, 0);
    // At speed 0 the result is the wrapped offset alone: 1.5 becomes -1 and 0.25 stays.
    m.move();
    EXPECT_EQ(m.mCurrentOffset.x, -1.0f);
    EXPECT_EQ(m.mCurrentOffset.y, 0.25f);
    m.mNoiseSpeed = 0.5f;
    // y becomes 0.25 + 0.5 * 1.6 = 1.05, which is past the limit.
    m.mNoiseDir = vxVector(0, 1.6f, 0, 0);
    m.move();
    EXPECT_EQ(m.mCurrentOffset.y, -1.0f) << "1.05 wraps to -1";
    m.setNoiseTexture(nullptr);
}

TEST_F(MirageTest, TexturesByTypeAndQuality) {
    render->mScreenSize = {1280, 720};
    uMirage m;
    m.setType(1);
    ASSERT_NE(m.mpRefractionMap, nullptr);
    EXPECT_EQ(m.mpRefractionMap->getWidth(), 1280u);
    EXPECT_EQ(m.mBlurBuffer, nullptr);
    // Each quality step halves both sides: 1280x720 becomes 320x180 at quality 2 and 640x360 at
    // quality 1.
    m.setQuality(2);
    EXPECT_EQ(m.mpRefractionMap->getWidth(), 320u);
    EXPECT_EQ(m.mMirageDepth->getHeight(), 180u);
    EXPECT_EQ(m.mPlaneBuffer->getHeight(), 180u);
    m.setType(2);
    EXPECT_NE(m.mBlurBuffer, nullptr);
    // Changing the type also frees what the new type does not use, here the blur buffer of type 2.
    m.setType(3);
    EXPECT_EQ(m.mBlurBuffer, nullptr);
    EXPECT_NE(m.mpHeatDepth, nullptr);
    nDraw::Texture* kept = m.mpRefractionMap;
    m.setType(4);
    EXPECT_EQ(m.getType(), 4u);
    EXPECT_EQ(m.mpRefractionMap, kept) << "type 4 leaves the textures";
    m.setType(0);
    EXPECT_EQ(m.mpRefractionMap, nullptr);

    // The auxiliary passes' share of the viewport.
    m.setType(1);
    m.setQuality(1);
    draw->mTargetSize = 1280 | 720u << 16;
    const s32 full[4] = {0, 0, 1280, 720};
    draw->setViewport(full);
    s32 scaled[4];
    // The target is 1280x720 and the refraction map 640x360, so a full viewport shrinks by half.
    uMirage::scaledViewport(draw.get(), m.mpRefractionMap, scaled);
    EXPECT_EQ(scaled[2], 640);
    EXPECT_EQ(scaled[3], 360);
}

TEST_F(MirageTest, CompositeAndAuxiliaryPasses) {
    render->mScreenSize = {64, 64};
    rModel* crate = loadCrate();
    uMirage m;
    m.setHeatModel(crate);
    struct Case {
        u32 type;
        bool refraction, depthBlend;
        std::vector<std::string> sections;
        u32 draws;
    };
    const u32 prims = crate->getPrimitiveNum();
    // One draw is the composite. Refraction adds one for type 1 and three for type 2; type 3 also
    // draws each primitive of the heat model, with refraction adding one more.
    const Case cases[] = {
        {0, false, false, {}, 1},
        {1, true, true, {"Mirage Section"}, 2},
        {2, true, false, {"Mirage Section"}, 4},
        {3, false, false, {"Heat depth"}, 1 + prims},
        {3, true, false, {"Heat depth", "Mirage Section"}, 2 + prims},
    };
    for (const Case& c : cases) {
        newFrame();
        // The last check leaves this call out after a new frame and expects nothing to be
        // recorded.
        view();
        m.setType(c.type);
        m.mRefraction = c.refraction;
        m.mDepthBlend = c.depthBlend;
        m.draw(draw.get());
        EXPECT_FALSE(shaderFailed()) << c.type;
        EXPECT_EQ(sectionNames(), c.sections) << c.type;
        EXPECT_EQ(draws().size(), c.draws) << c.type;
        EXPECT_EQ(executedDraws(), c.draws) << c.type << " " << c.refraction;
    }
    // Inside the mirage section, or without the scene's main texture, nothing.
    newFrame();
    view();
    draw->mDrawModeAny = uMirage::kMirageSection;
    m.draw(draw.get());
    EXPECT_EQ(draw->getTagNum(), 0u);
    newFrame();
    m.draw(draw.get());
    EXPECT_EQ(draw->getTagNum(), 0u);
    // The unit lets go of the crate before the test gives up its own reference.
    m.setHeatModel(nullptr);
    crate->release();
}

}  // namespace
