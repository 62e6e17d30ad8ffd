// The sky drawn on the GL back end with the engine's shader package: the
// optical-depth tables, scatter maps, dome and sun of one morning frame,
// checked by the colours the scattering gives (blue overhead, brighter
// towards the horizon, the sun's disc) and against a reference picture; and
// a night frame, dark but for the starry-sky colour.
#include "testing/GlRenderFixture.h"

#include <memory>
#include <vector>

#include "engine/math/VxMatrixOps.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/texture/rTexture.h"
#include "engine/world/rSky.h"
#include "engine/world/uSky.h"

namespace sky_draw_gl_test {

using namespace glrender;

namespace {

constexpr u32 kTags = 4096;
constexpr u32 kWidth = 96, kHeight = 64;

class SkyDrawGl : public GlRenderFixture {
protected:
    void SetUp() override {
        GlRenderFixture::SetUp();
        if (IsSkipped()) return;
        make();
        ASSERT_FALSE(HasFatalFailure());
        // The sun: a white disc of 16 x 16 texels, transparent around it.
        std::vector<u8> texels(16 * 16 * 4);
        for (u32 y = 0; y < 16; ++y)
            for (u32 x = 0; x < 16; ++x) {
                const f32 dx = static_cast<f32>(x) - 7.5f, dy = static_cast<f32>(y) - 7.5f;
                const u8 v = dx * dx + dy * dy < 49.0f ? 255 : 0;
                u8* t = &texels[(y * 16 + x) * 4];
                t[0] = t[1] = t[2] = t[3] = v;
            }
        sunTexture = new rTexture();
        sunTexture->mRefCount = 1;
        sunTexture->setTexture(new nDraw::Texture(16, 16, 1, 1, 7, 0, 0, nullptr, texels.data()));
        const std::vector<u8> white(8 * 8 * 4, 255);
        starTexture = new rTexture();
        starTexture->mRefCount = 1;
        starTexture->setTexture(new nDraw::Texture(8, 8, 1, 1, 7, 0, 0, nullptr, white.data()));
        target = new nDraw::Texture(kWidth, kHeight, 1, 1, 7, 2, 0, nullptr, nullptr);
        ASSERT_NE(target->getHandle(), nullptr);
        sky = new rSky();
        sky->mRefCount = 1;
        sky->setTextures(sunTexture, nullptr);
        // A dimmer sun keeps the picture within the 8-bit target.
        sky->mSunRadiance = {6.0f, 6.0f, 6.0f, 0.0f};
        sky->mStarrySkyColor[0] = {0.0f, 0.0f, 1.0f, 0.0f};
        sky->mStarrySkyColor[1] = {0.0f, 0.0f, 1.0f, 0.0f};
        sky->mStarrySkyColor[2] = {0.0f, 0.0f, 1.0f, 0.0f};
        sky->mStarrySkyColor[3] = {0.0f, 0.0f, 1.0f, 0.0f};
    }

    void TearDown() override {
        if (sky) sky->release();
        if (sunTexture) sunTexture->release();
        if (starTexture) starTexture->release();
        if (target) target->release();
        GlRenderFixture::TearDown();
    }

    // One frame of a sky at `time`, seen from 1 m above the ground looking
    // east (-X) and 20 degrees up.
    Image drawSky(u32 time, f32 starryIntensity = 1.0f, f32 cloudiness = 0.0f, rTexture* stars = nullptr) {
        uSky unit;
        // Stars 20 times their default size, a few pixels wide here.
        unit.setStarTexture(stars);
        unit.mStarSize = 40.0f;
        unit.mStarrySkyIntensity = starryIntensity;
        // A cloud layer from 1000 m to 1500 m when cloudiness is set.
        unit.mCloudiness = cloudiness;
        unit.mCloudThickness = 500.0f;
        unit.mCloudScattering = 1.0f;
        unit.setResource(sky);
        unit.startup();
        unit.mTime = time;
        unit.move();
        render->beginFrame();
        auto draw = std::make_unique<cDraw>();
        std::vector<nDraw::CommandTag> tags(kTags);
        draw->beginFrame(tags.data(), kTags);
        draw->setRenderTarget(target->getRenderTargetView(0), nullptr, 0);
        const VxVector4 eye{0.0f, 100.0f, 0.0f, 1.0f};
        const VxVector4 at{-0.94f, 100.34f, 0.0f, 1.0f};
        view = matrixLookAtLH(eye, at, {0.0f, 1.0f, 0.0f, 0.0f});
        projection = matrixPerspectiveLH(10.0f, 100000.0f, 1.2f, static_cast<f32>(kWidth) / kHeight);
        const s32 viewport[4] = {0, 0, static_cast<s32>(kWidth), static_cast<s32>(kHeight)};
        draw->setView(view, projection, viewport, 1.0f);
        const f32 black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        draw->clear(0xF, black, 1.0f, 0);
        unit.draw(draw.get());
        sun = unit.getSunDirection();
        EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);
        const u32 n = draw->finish();
        render->endFrame();
        render->executeList(draw->getTags(), n);
        EXPECT_TRUE(noDriverError());
        return readBack(target->getHandle());
    }

    // The pixel a world direction projects to.
    bool pixelOf(const VxVector4& d, u32* x, u32* y) const {
        const VxVector4 c = vxTransform4(vxTransformVector(d, view), projection);
        if (c.w <= 0.0f) return false;
        const f32 px = (c.x / c.w * 0.5f + 0.5f) * kWidth, py = (0.5f - c.y / c.w * 0.5f) * kHeight;
        if (px < 0.0f || py < 0.0f || px >= kWidth || py >= kHeight) return false;
        *x = static_cast<u32>(px);
        *y = static_cast<u32>(py);
        return true;
    }

    static VxVector4 vxTransform4(const VxVector4& v, const VxMatrix& m) {
        return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + m.m[3][0],
                v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + m.m[3][1],
                v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + m.m[3][2],
                v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + m.m[3][3]};
    }

    static int brightness(const Image& image, u32 x, u32 y) {
        const u8* p = image.at(x, y);
        return p[0] + p[1] + p[2];
    }

    rSky* sky = nullptr;
    rTexture* sunTexture = nullptr;
    rTexture* starTexture = nullptr;
    nDraw::Texture* target = nullptr;
    VxMatrix view = vxIdentity(), projection = vxIdentity();
    VxVector4 sun{};
};

}  // namespace

TEST_F(SkyDrawGl, MorningSkyIsBlueBrightensTowardsTheHorizonAndShowsTheSun) {
    const Image image = drawSky(8u * 3600000u);
    ASSERT_EQ(image.width, kWidth);
    ASSERT_GT(sun.y, 0.1f);

    // High up and away from the sun: air scattering makes it blue.
    const u32 cx = kWidth - 4, top = 2;
    const u8* high = image.at(cx, top);
    EXPECT_GT(high[2], high[0] * 13 / 10) << "blue over red at the top";
    EXPECT_GT(high[2], 40);
    // Near the horizon the longer path scatters more light.
    u32 hx = 0, hy = 0;
    ASSERT_TRUE(pixelOf({-0.9f, 0.03f, 0.3f, 0.0f}, &hx, &hy));
    EXPECT_GT(brightness(image, hx, hy), brightness(image, hx, top));

    // The sun's disc: its centre is near white.
    u32 sx = 0, sy = 0;
    ASSERT_TRUE(pixelOf(sun, &sx, &sy)) << "the sun is in view";
    EXPECT_GT(brightness(image, sx, sy), 700);
    EXPECT_GT(brightness(image, sx, sy), brightness(image, sx, top) + 100);

    EXPECT_TRUE(matchesReference("gl_render_sky_morning", image, 3, 8));
}

TEST_F(SkyDrawGl, NightSkyKeepsOnlyTheStarryColour) {
    const Image image = drawSky(0, 40.0f);
    ASSERT_EQ(image.width, kWidth);
    ASSERT_LT(sun.y, 0.0f);
    // No sunlight scatters; the starry-sky ramp (blue x 40 x 0.01) shows.
    for (const u32 y : {2u, kHeight / 2})
        for (const u32 x : {2u, kWidth / 2}) {
            const u8* p = image.at(x, y);
            EXPECT_LT(p[0], 8) << x << "," << y;
            EXPECT_LT(p[1], 8) << x << "," << y;
            EXPECT_GT(p[2], 60) << x << "," << y;
        }
}

TEST_F(SkyDrawGl, ACloudLayerWhitensTheSkyOverhead) {
    const Image clear = drawSky(8u * 3600000u);
    const Image cloudy = drawSky(8u * 3600000u, 1.0f, 0.8f);
    ASSERT_EQ(cloudy.width, kWidth);
    // The layer's scattered sunlight (blurred across the map) adds to every
    // channel overhead, about evenly: the blue of the clear sky turns greyer.
    const u32 x = kWidth - 4, y = 2;
    EXPECT_GT(brightness(cloudy, x, y), brightness(clear, x, y) + 30);
    const u8 *c = cloudy.at(x, y), *b = clear.at(x, y);
    EXPECT_LT(static_cast<int>(c[2]) * b[0], static_cast<int>(b[2]) * c[0]) << "blue over red falls";
}

TEST_F(SkyDrawGl, StarsShowAtNightOnly) {
    auto starPixels = [](const Image& image) {
        u32 n = 0;
        for (u32 y = 0; y < kHeight; ++y)
            for (u32 x = 0; x < kWidth; ++x)
                if (image.at(x, y)[0] > 24) ++n;
        return n;
    };
    // At midnight the random field's stars light some pixels (the sky
    // itself has no red); by day none are drawn.
    const Image night = drawSky(0, 1.0f, 0.0f, starTexture);
    EXPECT_GT(starPixels(night), 0u);
    const Image day = drawSky(12u * 3600000u, 1.0f, 0.0f, starTexture);
    const Image dayPlain = drawSky(12u * 3600000u);
    u32 differing = 0;
    for (size_t i = 0; i < day.rgba.size(); ++i) differing += day.rgba[i] != dayPlain.rgba[i];
    EXPECT_EQ(differing, 0u) << "no star drawn by day";
}

}  // namespace sky_draw_gl_test
