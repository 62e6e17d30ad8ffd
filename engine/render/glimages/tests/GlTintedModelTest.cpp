// A model part drawn as a particle draws it, on the GL back end: the
// content tool's crate through the primitive context's model draw, tinted
// by the particle's colour, in the bar scene's light, with and without the
// scene's colour fog; compared with a reference picture.
#include "GlBarScene.h"

#include <string>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/render/primitive/cPrim.h"
#include "engine/world/uColorFog.h"

namespace gl_tinted_model_test {

using namespace glrender;
using namespace glbar;

namespace tinted_model_gl_test {

constexpr f32 kFog[3] = {0.9f, 0.1f, 0.5f};

class GlTintedModel : public GlBarScene {
protected:
    void SetUp() override {
        GlRenderFixture::SetUp();
        if (IsSkipped()) return;
        makeScene(0);
        ASSERT_FALSE(HasFatalFailure());
        const std::string base = std::string(QEL_CONTENT_ROOT) + "/nativeDX11/model/static_crate";
        std::vector<u8> mod = fileBytes(base + ".mod"), mrl = fileBytes(base + ".mrl");
        ASSERT_FALSE(mod.empty());
        ASSERT_FALSE(mrl.empty());
        crate = new rModel();
        VxMemoryStream s(mod.data(), static_cast<u32>(mod.size()), VxMemoryStream::FLAG_READ);
        ASSERT_TRUE(crate->load(&s));
        crate->postLoad();
        crateMaterials = new rMaterial();
        VxMemoryStream ms(mrl.data(), static_cast<u32>(mrl.size()), VxMemoryStream::FLAG_READ);
        ASSERT_TRUE(crateMaterials->load(&ms));
        ASSERT_TRUE(crateMaterials->postLoad());
        // The particle's model: resolved by the unit system, drawn only by
        // the primitive context.
        unit = new uBaseModel();
        ASSERT_TRUE(units->addUnit(0, unit, 0));
        unit->setModel(crate);
        unit->setMaterialData(crateMaterials);
        unit->setDrawView(0);
        addLights();
        ASSERT_FALSE(HasFatalFailure());
        frameUpdate();
        ASSERT_EQ(unit->getMaterialNum(), 1u);
    }
    void TearDown() override {
        units.reset();
        if (crateMaterials) crateMaterials->release();
        if (crate) crate->release();
        GlBarScene::TearDown();
    }

    // One frame: the crate drawn once as a particle's model part in `tint`.
    Image drawTinted(const u8 tint[4]) {
        render->beginFrame();
        frameUpdate();
        auto draw = std::make_unique<cDraw>();
        draw->beginFrame(tags.data(), glbar::kTags);
        draw->setRenderTarget(colour->getRenderTargetView(0), depth->getDepthStencilView(0), 0);
        const s32 viewport[4] = {0, 0, static_cast<s32>(glbar::kSize), static_cast<s32>(glbar::kSize)};
        draw->setView(view, proj, viewport, 1.0f);
        draw->mSortWord = 0;
        const f32 sky[4] = {0.1f, 0.2f, 0.4f, 1.0f};
        draw->clear(0x3F, sky, 1.0f, 0);
        draw->mDrawModeAny = 1;
        draw->mView = 0;
        cPrim prim;
        prim.bindDrawContext(draw.get());
        const u32 mode[3] = {0, 0, 0};
        prim.beginModelPrimitive(draw.get(), unit, vxVector(0, 0.5f, 0, 1), ~0u, mode, 0);
        draw->mSortWord = 12;
        prim.drawModelPrimitive(draw.get(), 0, vxIdentity(), tint, 256, 0, 0, 0, 1.0f, nullptr);
        EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u) << "a draw found no program";
        const u32 n = draw->finish();
        render->endFrame();
        render->executeList(draw->getTags(), n);
        return readBack(colour->getHandle());
    }

    const u8* centre(const Image& image) const {
        u32 px = 0, py = 0;
        pixelOf(view, proj, VxVector4{0.0f, 0.5f, 0.5f, 1.0f}, &px, &py);
        return image.at(px, py);
    }

    const VxMatrix view = matrixLookAt(vxVector(1.5f, 2.5f, 3.5f, 0), vxVector(0, 0.5f, 0, 0), vxVector(0, 1, 0, 0));
    const VxMatrix proj = matrixPerspective(0.5f, 100.0f, 1.0471976f, 1.0f);
    rModel* crate = nullptr;
    rMaterial* crateMaterials = nullptr;
    uBaseModel* unit = nullptr;
};

// The tint scales the crate's colour channel by channel; under a fog that
// ends before it, the tinted crate takes the fog's colour.
TEST_F(GlTintedModel, AParticlesModelPartTakesItsTintAndTheFog) {
    const u8 white[4] = {255, 255, 255, 255}, red[4] = {255, 0, 0, 255};
    const Image plain = drawTinted(white);
    EXPECT_TRUE(noDriverError());
    const Image tinted = drawTinted(red);
    const u8 *p = centre(plain), *t = centre(tinted);
    EXPECT_GT(p[1], 20) << "the untinted crate";
    EXPECT_NEAR(t[0], p[0], 2);
    EXPECT_LE(t[1], 1);
    EXPECT_LE(t[2], 1);

    auto* fog = new uColorFog();
    ASSERT_TRUE(units->addUnit(0, fog, 0));
    fog->mColor = {kFog[0], kFog[1], kFog[2], 0.0f};
    fog->mDistanceType = 1;  // linear from start to end
    fog->mRangeBase = true;
    fog->mStart = 0.0f;
    fog->mEnd = 1.0f;
    frameUpdate();
    const Image fogged = drawTinted(red);
    EXPECT_TRUE(noDriverError());
    const u8* f = centre(fogged);
    EXPECT_TRUE(isColour(fogged, 0, 0, 26, 51, 102, 255, 3)) << "the sky is not fogged";
    EXPECT_NEAR(f[0], 230, 3);
    EXPECT_NEAR(f[1], 26, 3);
    EXPECT_NEAR(f[2], 128, 3);
    EXPECT_TRUE(matchesReference("gl_render_model_tinted_fogged_particle_part", fogged));
}

}  // namespace tinted_model_gl_test

}  // namespace gl_tinted_model_test
