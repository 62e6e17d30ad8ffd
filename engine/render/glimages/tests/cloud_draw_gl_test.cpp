// Cloud puffs drawn on the GL back end through the primitive system: a
// billboard puff and an oriented one, with an atlas whose upper half is
// opaque and lower half clear, shaded by the cloud's colours. The upper
// halves show in the colour the shading gives, the lower halves and the
// space around them stay black.
#include "engine/render/glimages/tests/EffectPictureFixture.h"

#include <cstring>
#include <memory>
#include <vector>

#include "engine/math/VxMatrixOps.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/primitive/sPrimitive.h"
#include "engine/render/texture/rTexture.h"
#include "engine/world/rCloud.h"
#include "engine/world/uCloud.h"

namespace cloud_draw_gl_test {

using namespace glrender;

namespace {

constexpr u32 kTags = 4096;
constexpr u32 kSize = 64;

class CloudDrawGl : public effectpicture::PictureFixture {
protected:
    void SetUp() override {
        const bool ready = setUpPicture(kSize, kTags);
        if (IsSkipped()) return;
        ASSERT_TRUE(ready);
        // White texels, opaque in the upper half only.
        std::vector<u8> texels(8 * 8 * 4, 255);
        for (u32 i = 32; i < 64; ++i) texels[i * 4 + 3] = 0;
        atlas = new rTexture();
        atlas->mRefCount = 1;
        atlas->setTexture(new nDraw::Texture(8, 8, 1, 1, 7, 0, 0, nullptr, texels.data()));
    }
    void releasePictureTextures() override {
        if (atlas) atlas->release();
        atlas = nullptr;
    }

    // A one-puff shape at (x, 0, 0): half size 200, the whole atlas, faded
    // in at once; colour A grey, colour B blue, no sunlight.
    rCloud* shape(bool oriented) {
        auto* s = new rCloud();
        s->mRefCount = 1;
        s->mSeed = 1;
        s->mPuffNum = 1;
        s->mOriented = oriented ? 1 : 0;
        s->mPuffSize[0] = 200;
        const u16 rect[4] = {0, 0, 65535, 65535};
        std::memcpy(s->mPuffRect[0], rect, sizeof rect);
        s->mFadeSpeed = 1.0f;
        s->mGrowSpeed = 0.0f;
        s->mSunScale0 = s->mSunScale1 = s->mSunScale2 = 0.0f;
        s->mColorA = 0xFF646464u;
        s->mColorB = 0xFFC80000u;
        s->setCloudTexture(atlas);
        return s;
    }

    Image drawClouds() {
        rCloud* billboardShape = shape(false);
        rCloud* orientedShape = shape(true);
        uCloud billboard, oriented;
        // Placed before the moves: an oriented puff's corners are made there.
        billboard.mPos = {-300.0f, 0.0f, 0.0f, 1.0f};
        oriented.mPos = {300.0f, 0.0f, 0.0f, 1.0f};
        for (uCloud* c : {&billboard, &oriented}) {
            c->setResource(c == &billboard ? billboardShape : orientedShape);
            c->setupPuffs();
            c->mStandBy = false;
            for (int i = 0; i < 4; ++i) c->move();
        }

        const VxMatrix view =
            matrixLookAtLH({0.0f, 0.0f, -1000.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f});
        const Image image = drawPicture(view, matrixPerspectiveLH(10.0f, 10000.0f, 1.0f, 1.0f), 0x10000, 64,
                                        [&](cDraw* d, sPrimitive&) {
                                            billboard.draw(d);
                                            oriented.draw(d);
                                        });
        billboardShape->release();
        orientedShape->release();
        return image;
    }

    rTexture* atlas = nullptr;
};

}  // namespace

TEST_F(CloudDrawGl, BothPuffKindsShowTheirAtlasUpright) {
    const Image image = drawClouds();
    ASSERT_EQ(image.width, kSize);
    // The shading: colours A and B mixed halfway by height (the shade range
    // is +-10000 around the cloud), (50, 50, 150), fully opaque.
    for (const u32 x : {14u, 50u}) {
        EXPECT_TRUE(isColour(image, x, 26, 50, 50, 150, 255, 4)) << "upper half at " << x;
        EXPECT_TRUE(isColour(image, x, 38, 0, 0, 0, 255, 1)) << "lower half at " << x;
    }
    EXPECT_TRUE(isColour(image, 32, 26, 0, 0, 0, 255, 1)) << "between the puffs";
    EXPECT_TRUE(isColour(image, 14, 4, 0, 0, 0, 255, 1)) << "above the billboard";
}

}  // namespace cloud_draw_gl_test
