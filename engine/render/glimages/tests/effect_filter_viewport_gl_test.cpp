// A radial-blur filter particle drawn into a scene smaller than the screen
// on the GL back end, with the linear copy of a linear-colour renderer: the
// copy keeps the screen's size, and the blur must still read the scene's
// picture where it lies in the copy.
#include <gtest/gtest.h>

#include <memory>

#include "engine/effect/cParticleGeneratorFilter.h"
#include "engine/postfx/uMultiFilter.h"
#include "engine/postfx/uRadialBlurFilter.h"
#include "engine/render/device/Scene.h"
#include "engine/render/glimages/tests/EntryPictureFixture.h"

namespace effect_filter_viewport_gl_test {

using namespace effectentry;
using G = cParticleGeneratorFilter;

// The screen, and the smaller scene drawn into its top-left corner.
constexpr u32 kScreen = EntryPictureFixture::kPictureSize;
constexpr u32 kScene = kScreen / 2;
// The white square: up and right of the scene's centre on its diagonal.
constexpr s32 kSquare[4] = {20, 8, 24, 12};

class EffectFilterViewportGl : public EntryPictureFixture {
protected:
    // The blur list moved a few frames through the unit passes with the
    // renderer in linear colour, so that the blur makes its linear copy at
    // the screen's size.
    uMultiFilter* blurUnit() {
        render->mScreenSize = {kScreen, kScreen};
        render->mSRGBEnable = true;
        EntryDesc s;
        s.kind = 9;
        s.capacity = 1;
        s.run = 1;
        s.repeat = 1;
        s.motion = 0;
        uEffect* e = play(listFile(s, blurBlock()), 0);
        EXPECT_NE(e, nullptr);
        for (u32 k = 0; k < 3; ++k) {
            units->update();
            units->updatePassC();
            units->updatePassB();
        }
        render->mSRGBEnable = false;
        return fx->getFilterGroup(G::BLUR).mpUnits[0];
    }
    // As the filter pictures' blur: eight samples toward the centre over
    // 0.3 of the way, the plain blend, white fade colour.
    static Bytes blurBlock() {
        Bytes p(G::kParamBytes, 0);
        putF(p, 0x28, 1.0f);
        p[0x40] = G::BLUR;
        p[0x61] = 8;
        putF(p, 0x64, 1.0f);
        putF(p, 0x68, -0.3f);
        putF(p, 0x90, 0.5f);
        putF(p, 0x94, 0.5f);
        for (u32 k = 0; k < 4; ++k) putF(p, G::kSettings + 0x24 + 4 * k, 1.0f);
        return p;
    }
    // The unit drawn over a black scene of kScene pixels with the white
    // square; the scene's target read back.
    Image drawOver(uMultiFilter* unit) {
        auto* sc = new nDraw::Scene(kScene, kScene, 0, 0, nDraw::Scene::FLAG_READABLE_DEPTH, 0.0f, 0, 1, 1, 0);
        render->beginFrame();
        auto d = std::make_unique<cDraw>();
        d->beginFrame(tags.data(), static_cast<u32>(tags.size()));
        d->setScene(sc);
        const s32 whole[4] = {0, 0, static_cast<s32>(kScene), static_cast<s32>(kScene)};
        d->setView(vxIdentity(), vxIdentity(), whole, 1.0f);
        d->mTargetSize = kScene | kScene << 16;
        d->mDrawModeMask = 1;
        unit->selectPassTarget(d.get());
        const u32 set = d->mSortWord & 0x1Fu;
        const f32 black[4] = {0.0f, 0.0f, 0.0f, 1.0f}, white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        d->setViewport(whole);
        d->clear(0xF, black, 1.0f, 0);
        d->setViewport(kSquare);
        d->clear(0xF, white, 1.0f, 0);
        d->setViewport(whole);
        unit->draw(d.get());
        EXPECT_EQ(d->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);
        const u32 n = d->finish();
        render->endFrame();
        render->executeList(d->getTags(), n);
        EXPECT_TRUE(noDriverError());
        Image image = readBack(sc->getSetTexture(set, 0)->getHandle());
        sc->release();
        return image;
    }
};

u32 grey(const Image& image, u32 x, u32 y) { return image.at(x, y)[0]; }

// The square stays where it was and smears away from the scene's centre;
// the far corner stays dark.
TEST_F(EffectFilterViewportGl, BlurInASceneSmallerThanTheScreenReadsTheScene) {
    uMultiFilter* unit = blurUnit();
    ASSERT_NE(unit, nullptr);
    const auto* param = static_cast<const uRadialBlurFilter::Param*>(unit->getParam(0));
    ASSERT_NE(param->mpLinearRTexture, nullptr) << "no linear copy: the case is not shown";
    EXPECT_EQ(param->mpLinearRTexture->getWidth(), kScreen);
    const Image image = drawOver(unit);
    ASSERT_EQ(image.width, kScene);
    const u32 inside = grey(image, 22, 10), beyond = grey(image, 25, 6), across = grey(image, 26, 14);
    EXPECT_GT(inside, 64u) << "the square is gone: the blur read the wrong area";
    EXPECT_GT(beyond, 12u) << "the square is not smeared away from the centre";
    EXPECT_GT(beyond, across) << "the smear does not run along the line to the centre";
    EXPECT_LE(grey(image, 4, 28), 4u) << "the far corner caught light";
    EXPECT_TRUE(matchesReference("gl_effect_filter_radial_blur_small_scene", image, 3, 8));
}

}  // namespace effect_filter_viewport_gl_test
