// A radial-blur filter particle on the GL back end: a list of one filter
// entry made here by the effect-list writer is moved through the unit
// passes, so that the effect system hands the particle's request to the
// shared blur unit, and that unit is drawn over a small scene picture:
// black with one white square off the centre.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/effect/cParticleGeneratorFilter.h"
#include "engine/postfx/uMultiFilter.h"
#include "engine/postfx/uRadialBlurFilter.h"
#include "engine/render/device/Scene.h"
#include "engine/render/glimages/tests/EntryPictureFixture.h"

namespace effect_filters_gl_test {

using namespace effectentry;
using G = cParticleGeneratorFilter;

constexpr u32 kPicture = EntryPictureFixture::kPictureSize;
// The white square of the scene picture: columns and rows 40-47, up and
// right of the centre on the screen's diagonal.
constexpr s32 kSquare[4] = {40, 16, 48, 24};

class EffectFiltersGl : public EntryPictureFixture {
protected:
    // The list started at the origin and moved `frames` frames through the
    // unit passes. The filters size their own targets by the screen, which
    // is the picture here.
    uEffect* run(const Bytes& file, u32 frames) {
        render->mScreenSize = {kPicture, kPicture};
        uEffect* e = play(file, 0);
        for (u32 k = 0; k < frames; ++k) {
            units->update();
            units->updatePassC();
            units->updatePassB();
        }
        return e;
    }
    // The filter unit of the kind for the effect's layer, holding one
    // request.
    uMultiFilter* unitOf(u32 kind) const {
        uMultiFilter* unit = fx->getFilterGroup(kind).mpUnits[0];
        EXPECT_NE(unit, nullptr) << "no filter unit of kind " << kind;
        if (unit) {
            EXPECT_EQ(unit->mEntry, 1u);
        }
        return unit;
    }
    // The unit drawn over the scene picture in a scene of the flags; the
    // target of the unit's pass read back.
    Image drawOver(uMultiFilter* unit, u32 sceneFlags) {
        auto* sc = new nDraw::Scene(kPicture, kPicture, 0, 0, sceneFlags, 0.0f, 0, 1, 1, 0);
        render->beginFrame();
        auto d = std::make_unique<cDraw>();
        d->beginFrame(tags.data(), static_cast<u32>(tags.size()));
        d->setScene(sc);
        const s32 whole[4] = {0, 0, static_cast<s32>(kPicture), static_cast<s32>(kPicture)};
        d->setView(vxIdentity(), vxIdentity(), whole, 1.0f);
        d->mTargetSize = kPicture | kPicture << 16;
        d->mDrawModeMask = 1;  // the main view's draw mode
        unit->selectPassTarget(d.get());
        const u32 set = d->mSortWord & 0x1Fu;
        EXPECT_NE(sc->getSetTexture(set, 0), nullptr);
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
    static EntryDesc filterEntry() {
        EntryDesc s;
        s.kind = 9;
        s.capacity = 1;
        s.run = 1;
        s.repeat = 1;
        s.motion = 0;
        return s;
    }
};

// The grey level of a pixel (the red channel; the pictures are grey).
u32 grey(const Image& image, u32 x, u32 y) { return image.at(x, y)[0]; }

// A radial blur about the screen's centre: eight samples from the pixel
// toward the centre over 0.3 of the way (from 1 to 0.7 of the pixel's
// distance), the plain blend, the fade colour white so that the blurred
// picture keeps its brightness.
Bytes blurBlock() {
    Bytes p(G::kParamBytes, 0);
    putF(p, 0x28, 1.0f);
    p[0x40] = G::BLUR;
    p[0x60] = 0;
    p[0x61] = 8;
    p[0x62] = 0;
    putF(p, 0x64, 1.0f);
    putF(p, 0x68, -0.3f);
    putF(p, 0x90, 0.5f);
    putF(p, 0x94, 0.5f);
    for (u32 k = 0; k < 4; ++k) putF(p, G::kSettings + 0x24 + 4 * k, 1.0f);
    return p;
}

// The square smears along the line to the centre, not across it: the
// pixels beyond the square's outer corner, away from the centre, catch
// its light, those beside it across the line stay dark, and the square
// itself is dimmed by the samples it takes from the black between it and
// the centre.
TEST_F(EffectFiltersGl, RadialBlursSmearTheSquareAlongTheLineToTheCentre) {
    uEffect* e = run(listFile(filterEntry(), blurBlock()), 3);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->getGenerators()->mpFirst, nullptr);
    uMultiFilter* unit = unitOf(G::BLUR);
    ASSERT_NE(unit, nullptr);
    const auto* param = static_cast<const uRadialBlurFilter::Param*>(unit->getParam(0));
    EXPECT_EQ(param->mSamples, 8u);
    EXPECT_FLOAT_EQ(param->mBlurWidth, -0.3f);
    const Image image = drawOver(unit, nDraw::Scene::FLAG_READABLE_DEPTH);
    // The square's outer corner is (48, 16); the centre (32, 32).
    const u32 beyond = grey(image, 52, 12), across = grey(image, 52, 28), inside = grey(image, 44, 20);
    EXPECT_GT(beyond, 24u) << "the square is not smeared away from the centre";
    EXPECT_GT(beyond, across + 16) << "the smear does not run along the line to the centre";
    EXPECT_LT(inside, 250u) << "the square is not blurred";
    EXPECT_GT(inside, beyond) << "the square is not brighter than its smear";
    EXPECT_LE(grey(image, 8, 56), 4u) << "the far corner caught light";
    EXPECT_TRUE(matchesReference("gl_effect_filter_radial_blur", image, 3, 8));
}

}  // namespace effect_filters_gl_test
