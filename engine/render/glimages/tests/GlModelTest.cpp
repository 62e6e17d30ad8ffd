// A lit, skinned model on the GL back end: a two-joint bar from the model
// writer with a standard material, bent at its second joint, lit by an
// ambient and an infinite light of the scene and recorded by the unit
// manager's draw pass; compared with a reference picture.
#include "GlBarScene.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/math/VxConstants.h"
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

namespace gl_model_test {

using namespace glrender;
using namespace glbar;

namespace {

class GlModel : public GlBarScene {
protected:
    void SetUp() override {
        GlRenderFixture::SetUp();
        if (IsSkipped()) return;
        makeScene(0);
        ASSERT_FALSE(HasFatalFailure());
        bar = addBar(VxVector4{0.0f, 0.0f, 0.0f, 0.0f});
        ASSERT_EQ(bar->getMaterialNum(), 1u);
        ASSERT_TRUE(bar->getMaterial(0)->isKindOf(&nDraw::MaterialStd::DTI));
        ASSERT_NE(bar->getPaletteHandle(), sScene::kPaletteNone);
        addLights();
        ASSERT_FALSE(HasFatalFailure());
        // The units start on the first pass.
        frameUpdate();
    }

    // The camera above and to the right of the bar, 60 degrees, square.
    const VxMatrix view =
        matrixLookAt(vxVector(1.5f, 3.5f, 5.0f, 0), vxVector(-0.3f, 1.0f, 0, 0), vxVector(0, 1, 0, 0));
    const VxMatrix proj = matrixPerspective(0.5f, 100.0f, 1.0471976f, 1.0f);

    // One frame with the upper joint turned `degrees` about z.
    Image drawBar(f32 degrees) {
        const f32 h = degrees * kVxPi / 360.0f;
        bar->getJoint(1)->mQuat = {0.0f, 0.0f, std::sin(h), std::cos(h)};
        const f32 sky[4] = {0.1f, 0.2f, 0.4f, 1.0f};
        return drawFrame(view, proj, sky);
    }

    ::testing::AssertionResult colourAt(const Image& image, f32 x, f32 y, f32 z, int r, int g, int b) const {
        u32 px = 0, py = 0;
        pixelOf(view, proj, VxVector4{x, y, z, 1.0f}, &px, &py);
        return isColour(image, px, py, r, g, b, 255, 3);
    }

    uModel* bar = nullptr;
};

}  // namespace

// The material's albedo (0.8, 0.6, 0.4) under ambient 0.25 alone, and with
// the infinite light's 0.75 at full Lambert.
constexpr int kShade[3] = {51, 38, 26};
constexpr int kLit[3] = {204, 153, 102};
constexpr int kSky[3] = {26, 51, 102};

TEST_F(GlModel, LitSkinnedBarThroughTheUnitPassAndTheSameFrameTwice) {
    const Image first = drawBar(90.0f);
    EXPECT_TRUE(noDriverError());
    ASSERT_EQ(first.width, kSize);
    EXPECT_EQ(drawn, 1u);
    struct Probe {
        const char* what;
        f32 x, y, z;
        const int* rgb;
    };
    const Probe probes[] = {
        // The lower half stands where it was bound; its sides face away
        // from the light: ambient only.
        {"lower front", 0.0f, 0.4f, kHalf, kShade},
        {"lower right side", kHalf, 0.4f, 0.0f, kShade},
        // The upper half lies along -x from the turned joint; its side that
        // faced +x now faces the light above, its front still faces +z.
        {"upper top (turned normal)", -0.65f, 1.0f + kHalf, 0.0f, kLit},
        {"upper front", -0.65f, 1.0f, kHalf, kShade},
        // Where the upper half stood before the bend: nothing.
        {"unbent upper half", 0.0f, 1.75f, kHalf, kSky},
    };
    for (const Probe& p : probes) EXPECT_TRUE(colourAt(first, p.x, p.y, p.z, p.rgb[0], p.rgb[1], p.rgb[2])) << p.what;
    EXPECT_TRUE(matchesReference("gl_render_model_lit_skinned_bar", first));

    const Image second = drawBar(90.0f);
    EXPECT_EQ(first.rgba, second.rgba) << "the same frame drew two different pictures";
    EXPECT_TRUE(noDriverError());

    // Straightened again, the upper half stands above the lower one, its
    // sides dark like the lower ones.
    const Image straight = drawBar(0.0f);
    EXPECT_TRUE(colourAt(straight, 0.0f, 1.75f, kHalf, kShade[0], kShade[1], kShade[2]));
    EXPECT_TRUE(colourAt(straight, -0.65f, 1.0f + kHalf, 0.0f, kSky[0], kSky[1], kSky[2]));
}

}  // namespace gl_model_test
