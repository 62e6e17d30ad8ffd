// The content tool's skinned walker on the GL back end: its layout of
// position, normal, four joint bytes and four weight bytes drawn through
// the standard material, bound to the palette (legs swung, hips raised) and
// without it (the bind pose), lit by the bar scene's lights; compared with
// a reference picture.
#include "GlBarScene.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/math/VxConstants.h"

namespace gl_walker_test {

using namespace glrender;
using namespace glbar;

namespace walker_gl_test {

template <class R>
R* loadBuilt(const std::string& path) {
    std::vector<u8> bytes = fileBytes(path);
    EXPECT_FALSE(bytes.empty()) << path << " is not built";
    if (bytes.empty()) return nullptr;
    auto* r = new R();
    VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    EXPECT_TRUE(r->load(&s)) << path;
    r->postLoad();
    return r;
}

class GlWalker : public GlBarScene {
protected:
    void SetUp() override {
        GlRenderFixture::SetUp();
        if (IsSkipped()) return;
        makeScene(0);
        ASSERT_FALSE(HasFatalFailure());
        const std::string base = std::string(QEL_CONTENT_ROOT) + "/nativeDX11/model/skinned_walker";
        walkerModel = loadBuilt<rModel>(base + ".mod");
        walkerMaterials = loadBuilt<rMaterial>(base + ".mrl");
        ASSERT_NE(walkerModel, nullptr);
        ASSERT_NE(walkerMaterials, nullptr);
        walker = new uModel();
        ASSERT_TRUE(units->addUnit(0, walker, 0));
        walker->setModel(walkerModel);
        walker->setMaterialData(walkerMaterials);
        addLights();
        ASSERT_FALSE(HasFatalFailure());
        frameUpdate();
        ASSERT_EQ(walker->getJointNum(), 4u);
    }
    void TearDown() override {
        units.reset();
        if (walkerMaterials) walkerMaterials->release();
        if (walkerModel) walkerModel->release();
        GlBarScene::TearDown();
    }

    // The legs turned `legs` radians about x in opposition, the hips `lift`
    // above their bind place.
    Image drawWalker(f32 legs, f32 lift) {
        const f32 h = legs * 0.5f;
        walker->getJoint(2)->mQuat = {std::sin(h), 0.0f, 0.0f, std::cos(h)};
        walker->getJoint(3)->mQuat = {-std::sin(h), 0.0f, 0.0f, std::cos(h)};
        walker->getJoint(1)->mTrans.y = hipsHeight + lift;
        const f32 sky[4] = {0.1f, 0.2f, 0.4f, 1.0f};
        return drawFrame(view, proj, sky);
    }

    u32 walkerPixels(const Image& image) const {
        u32 n = 0;
        for (u32 y = 0; y < image.height; ++y)
            for (u32 x = 0; x < image.width; ++x) n += !isColour(image, x, y, 26, 51, 102, 255, 3);
        return n;
    }

    ::testing::AssertionResult skyAt(const Image& image, f32 x, f32 y, f32 z) const {
        u32 px = 0, py = 0;
        pixelOf(view, proj, VxVector4{x, y, z, 1.0f}, &px, &py);
        return isColour(image, px, py, 26, 51, 102, 255, 3);
    }

    // In front of the walker and to its right, a little below its hips.
    const VxMatrix view = matrixLookAt(vxVector(1.6f, 0.8f, 3.0f, 0), vxVector(0, 0.9f, 0, 0), vxVector(0, 1, 0, 0));
    const VxMatrix proj = matrixPerspective(0.5f, 100.0f, 1.0471976f, 1.0f);
    rModel* walkerModel = nullptr;
    rMaterial* walkerMaterials = nullptr;
    uModel* walker = nullptr;
    f32 hipsHeight = 0.0f;
};

// Posed through the palette, the walker's legs swing out of their bind
// place and its body rises with the hips; without the palette it draws its
// bind pose. Both find their programs and draw both meshes.
TEST_F(GlWalker, TheSkinnedLayoutDrawsPosedThroughThePaletteAndInItsBindPoseWithout) {
    hipsHeight = walker->getJoint(1)->mTrans.y;
    const Image posed = drawWalker(0.7f, 0.2f);
    EXPECT_TRUE(noDriverError());
    EXPECT_EQ(drawn, 2u);
    ASSERT_EQ(posed.width, glbar::kSize);
    EXPECT_GT(walkerPixels(posed), 2000u);
    EXPECT_TRUE(matchesReference("gl_render_model_skinned_walker_posed", posed));

    const Image still = drawWalker(0.0f, 0.0f);
    EXPECT_EQ(drawn, 2u);
    // The body rose: its bind-pose top edge shows sky once posed, but the
    // walker where it stands; the feet left their bind place.
    EXPECT_FALSE(skyAt(still, 0.0f, 1.75f, 0.0f));
    EXPECT_FALSE(skyAt(posed, 0.0f, 1.95f, 0.0f));
    EXPECT_TRUE(skyAt(still, 0.0f, 1.95f, 0.0f));
    EXPECT_FALSE(skyAt(still, -0.2f, 0.05f, 0.0f));
    EXPECT_TRUE(skyAt(posed, -0.2f, 0.05f, 0.0f));

    // Without the palette the same layout draws its bind pose whatever the
    // joints hold.
    render->mSkinningBorder = 0;
    const Image unskinned = drawWalker(0.7f, 0.2f);
    EXPECT_TRUE(noDriverError());
    EXPECT_EQ(drawn, 2u);
    EXPECT_FALSE(skyAt(unskinned, -0.2f, 0.05f, 0.0f));
    EXPECT_TRUE(skyAt(unskinned, 0.0f, 1.95f, 0.0f));
}

}  // namespace walker_gl_test

}  // namespace gl_walker_test
