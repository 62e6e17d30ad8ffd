// Fog on scene models on the GL back end: two lit bars from the model
// writer with a standard material, one near the camera and one far from
// it, recorded by the unit manager's draw pass. A colour fog turns the far
// bar to the fog colour and touches the near one only a little; without a
// fog unit (or with one that selects no fog) the picture is the unfogged
// one; the sky's fog unit dims and tints both by the sky's fog constants.
#include "GlBarScene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/math/VxShapeOps.h"
#include "engine/model/rModel.h"
#include "engine/model/rModelWriter.h"
#include "engine/model/uModel.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/material/MaterialStd.h"
#include "engine/render/material/rMaterial.h"
#include "engine/render/scene/sScene.h"
#include "engine/scene/sUnit.h"
#include "engine/scene/uInfiniteLight.h"
#include "engine/scene/uLight.h"
#include "engine/world/rSky.h"
#include "engine/world/uColorFog.h"
#include "engine/world/uSky.h"
#include "engine/world/uSkyFog.h"

namespace sky_fog_gl_test {

using namespace glrender;
using namespace glbar;

namespace {

// The material's albedo (0.8, 0.6, 0.4) under the ambient 0.25 alone: the
// bars' fronts, which face the camera and not the light above.
constexpr f32 kShade[3] = {0.2f, 0.15f, 0.1f};

class SkyFogGl : public GlBarScene {
protected:
    void SetUp() override {
        GlRenderFixture::SetUp();
        if (IsSkipped()) return;
        makeScene(1u << 29);  // the material takes the scene's fog (draw class 1)
        ASSERT_FALSE(HasFatalFailure());
        addBar(kNear);
        addBar(kFar);
        addLights();
        ASSERT_FALSE(HasFatalFailure());
        frameUpdate();
    }

    // One frame of all units into the colour and depth targets.
    Image drawScene() {
        const f32 background[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        return drawFrame(view, proj, background);
    }

    void pixelOf(const VxVector4& p, u32* px, u32* py) const { GlBarScene::pixelOf(view, proj, p, px, py); }
    // The middle of the lower half's front face of a bar standing at `base`.
    static VxVector4 front(const VxVector4& base) { return {base.x, base.y + 0.5f, base.z + kHalf, 1.0f}; }
    f32 distanceTo(const VxVector4& p) const {
        const f32 d[3] = {p.x - kEye.x, p.y - kEye.y, p.z - kEye.z};
        return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    }
    ::testing::AssertionResult colourAt(const Image& image, const VxVector4& p, const f32 rgb[3]) const {
        u32 px = 0, py = 0;
        pixelOf(p, &px, &py);
        auto byte = [](f32 v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
        return isColour(image, px, py, byte(rgb[0]), byte(rgb[1]), byte(rgb[2]), 255, 3);
    }

    static constexpr VxVector4 kEye{0.0f, 1.0f, 5.0f, 1.0f};
    static constexpr VxVector4 kNear{0.0f, 0.0f, 0.0f, 0.0f};
    static constexpr VxVector4 kFar{2.0f, 0.0f, -10.0f, 0.0f};
    const VxMatrix view = matrixLookAt(kEye, vxVector(0.0f, 1.0f, 0.0f, 0), vxVector(0, 1, 0, 0));
    const VxMatrix proj = matrixPerspective(0.5f, 100.0f, 1.0471976f, 1.0f);
};

}  // namespace

TEST_F(SkyFogGl, WithoutAFogUnitTheBarsKeepTheirShade) {
    const Image plain = drawScene();
    EXPECT_TRUE(noDriverError());
    EXPECT_TRUE(colourAt(plain, front(kNear), kShade));
    EXPECT_TRUE(colourAt(plain, front(kFar), kShade));

    // A colour fog with neither distance nor height selects the no-fog
    // variant: the same picture.
    auto* fog = new uColorFog();
    ASSERT_TRUE(units->addUnit(0, fog, 0));
    fog->mColor = {0.2f, 0.9f, 0.3f, 0.0f};
    const Image none = drawScene();
    EXPECT_EQ(plain.rgba, none.rgba);
}

TEST_F(SkyFogGl, ColourFogTakesTheFarBarAndBarelyTouchesTheNearOne) {
    auto* fog = new uColorFog();
    ASSERT_TRUE(units->addUnit(0, fog, 0));
    fog->mColor = {0.2f, 0.9f, 0.3f, 0.0f};
    fog->mDistanceType = 1;  // linear from start to end
    fog->mStart = 4.0f;
    // By the distance from the eye the far bar lies past the end; by the
    // view depth (the camera looks down -z) a farther end leaves it half way.
    struct Case {
        bool rangeBase;
        f32 end;
        f32 farAmount;
    };
    for (const Case k : {Case{true, 14.0f, 1.0f}, Case{false, 24.0f, 0.5375f}}) {
        fog->mRangeBase = k.rangeBase;
        fog->mEnd = k.end;
        const Image image = drawScene();
        EXPECT_TRUE(noDriverError());
        auto fogged = [&](const VxVector4& p, f32 out[3]) {
            const f32 d = k.rangeBase ? distanceTo(p) : kEye.z - p.z;
            const f32 t = std::clamp((d - fog->mStart) / (fog->mEnd - fog->mStart), 0.0f, 1.0f);
            const f32 c[3] = {fog->mColor.x, fog->mColor.y, fog->mColor.z};
            for (int i = 0; i < 3; ++i) out[i] = kShade[i] * (1.0f - t) + c[i] * t;
            return t;
        };
        f32 nearColour[3], farColour[3];
        const f32 nearAmount = fogged(front(kNear), nearColour);
        EXPECT_NEAR(fogged(front(kFar), farColour), k.farAmount, 1.0e-4f) << k.rangeBase;
        EXPECT_LT(nearAmount, 0.1f);
        EXPECT_GT(nearAmount, 0.0f);
        EXPECT_TRUE(colourAt(image, front(kNear), nearColour)) << k.rangeBase;
        EXPECT_TRUE(colourAt(image, front(kFar), farColour)) << k.rangeBase;
    }

    // Killed, the fog leaves the bars as they were.
    fog->kill();
    const Image after = drawScene();
    EXPECT_TRUE(colourAt(after, front(kFar), kShade));
}

TEST_F(SkyFogGl, HeightFogFillsTheLayerBelowItsStart) {
    auto* fog = new uColorFog();
    ASSERT_TRUE(units->addUnit(0, fog, 0));
    fog->mHeightType = 1;  // a layer alone, no distance fog
    fog->mHeightStart = 1.0f;
    fog->mHeightEnd = 0.0f;
    fog->mHeightDensity = 1.0f;
    fog->mHeightColor = {0.9f, 0.1f, 0.1f, 0.0f};
    const Image image = drawScene();
    EXPECT_TRUE(noDriverError());
    // Half way down the layer at y 0.5: half the height colour; above the
    // layer's start at y 1.5 nothing.
    f32 half[3];
    const f32 c[3] = {fog->mHeightColor.x, fog->mHeightColor.y, fog->mHeightColor.z};
    for (int i = 0; i < 3; ++i) half[i] = (kShade[i] + c[i]) * 0.5f;
    EXPECT_TRUE(colourAt(image, front(kNear), half));
    EXPECT_TRUE(colourAt(image, {kNear.x, 1.5f, kHalf, 1.0f}, kShade));
}

TEST_F(SkyFogGl, SkyFogDimsAndTintsByTheSkysFogConstants) {
    auto* res = new rSky();
    res->mRefCount = 1;
    auto* sky = new uSky();
    ASSERT_TRUE(units->addUnit(0, sky, 0));
    sky->setResource(res);
    // The sky itself is not drawn here: its fog alone is looked at, and
    // without the sky's block on the recorder the scattering angle is a
    // right angle.
    sky->setDrawMode(0);
    // Thick air, so that a few metres of it show.
    sky->mFogRayleighScale = 2.0e5f;
    sky->mFogMieScale = 2.0e5f;
    // Noon, with a sun dim enough that its scattered light stays in range.
    sky->mTime = 12u * 3600u * 1000u;
    sky->mFogSunColorScale = {0.1f, 0.1f, 0.1f, 0.0f};
    sky->setUseFog(true);
    ASSERT_NE(sky->getFogUnit(), nullptr);
    const Image image = drawScene();
    EXPECT_TRUE(noDriverError());
    const f32* f = sky->getFogBlock();
    EXPECT_GT(f[2], 0.0f) << "no sunlight to scatter";

    auto fogged = [&](const VxVector4& p, f32 out[3]) {
        const f32 metres = distanceTo(p) * 0.01f;
        for (int i = 0; i < 3; ++i) {
            const f32 e = std::exp(-f[8 + i] * metres);
            const f32 phase = f[16 + i] + f[20 + i] / std::pow(std::max(f[24], 1.0e-4f), 1.5f);
            out[i] = kShade[i] * e + f[i] * phase * f[12 + i] * (1.0f - e);
        }
    };
    f32 nearColour[3], farColour[3];
    fogged(front(kNear), nearColour);
    fogged(front(kFar), farColour);
    EXPECT_TRUE(colourAt(image, front(kNear), nearColour));
    EXPECT_TRUE(colourAt(image, front(kFar), farColour));
    // The far bar is fogged more than the near one.
    f32 nearShift = 0.0f, farShift = 0.0f;
    for (int i = 0; i < 3; ++i) {
        nearShift += std::fabs(nearColour[i] - kShade[i]);
        farShift += std::fabs(farColour[i] - kShade[i]);
    }
    EXPECT_GT(farShift, nearShift + 0.02f);

    sky->setUseFog(false);
    const Image after = drawScene();
    EXPECT_TRUE(colourAt(after, front(kFar), kShade));
    sky->kill();
    frameUpdate();
    res->release();
}

}  // namespace sky_fog_gl_test
