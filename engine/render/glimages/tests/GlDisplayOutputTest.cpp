// The render system's display output on the GL back end: the primary
// scene's picture letter-boxed into the back buffer by the screen technique
// of the engine's shader package, compared with a reference picture.
#include "testing/GlRenderFixture.h"

#include <vector>

#include "engine/render/device/Scene.h"

namespace gl_display_output_test {

using namespace glrender;

namespace {

class GlDisplayOutput : public GlRenderFixture {};

// The game's picture: 4 x 3 blocks of colour in a white frame.
std::vector<u8> gamePicture(u32 w, u32 h) {
    std::vector<u8> texels(static_cast<size_t>(w) * h * 4);
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x) {
            u8* t = &texels[(static_cast<size_t>(y) * w + x) * 4];
            const u32 block = (y / (h / 3)) * 4 + x / (w / 4);
            const bool frame = x < 4 || y < 4 || x >= w - 4 || y >= h - 4;
            t[0] = frame ? 255 : static_cast<u8>(block * 21);
            t[1] = frame ? 255 : static_cast<u8>(255 - block * 21);
            t[2] = frame ? 255 : static_cast<u8>((block % 3) * 120);
            t[3] = 255;
        }
    return texels;
}

}  // namespace

TEST_F(GlDisplayOutput, LetterBoxes1440x1080Into1920x1080) {
    make();
    // A 1920 x 1080 back buffer showing a 4:3 screen.
    render->setAspect(1);
    render->setScreenSize(sRender::Size{1920, 1080}, true, true);
    render->resetDevice();
    ASSERT_EQ(render->mPresentRect.left, 240);
    ASSERT_EQ(render->mPresentRect.right, 1680);
    ASSERT_EQ(render->mScreenSize.w, 1440u);
    ASSERT_EQ(render->mScreenSize.h, 1080u);

    // The scene's last target (set 24) holds the game's picture; the frame
    // copies it into the output texture the display shows.
    nDraw::Scene* scene = render->getPrimaryScene();
    ASSERT_NE(scene, nullptr);
    nDraw::Texture* image = scene->getSetTexture(24, 0);
    ASSERT_NE(image, nullptr);
    ASSERT_NE(image->getHandle(), nullptr);
    TextureDesc desc;
    image->getHandle()->getDesc(&desc);
    ASSERT_EQ(desc.width, 1440u);
    ASSERT_EQ(desc.height, 1080u);
    ASSERT_EQ(desc.format, Format::Rgba8Unorm);
    const std::vector<u8> picture = gamePicture(1440, 1080);
    render->getDeviceContext()->updateSubresource(image->getHandle(), 0, nullptr, picture.data(), 1440 * 4, 0);

    frame();
    EXPECT_TRUE(noDriverError());
    const Image shown = backBuffer();
    ASSERT_EQ(shown.width, 1920u);
    ASSERT_EQ(shown.height, 1080u);
    // Bars cleared to zero left and right, the frame's edges at the present
    // rectangle.
    EXPECT_TRUE(isColour(shown, 0, 500, 0, 0, 0, 0));
    EXPECT_TRUE(isColour(shown, 239, 500, 0, 0, 0, 0));
    EXPECT_TRUE(isColour(shown, 240, 500, 255, 255, 255, 255));
    EXPECT_TRUE(isColour(shown, 1679, 500, 255, 255, 255, 255));
    EXPECT_TRUE(isColour(shown, 1680, 500, 0, 0, 0, 0));
    EXPECT_TRUE(isColour(shown, 1919, 500, 0, 0, 0, 0));
    EXPECT_TRUE(isColour(shown, 250, 10, 0, 255, 0, 255));  // block 0 on top
    EXPECT_TRUE(isColour(shown, 1670, 1070, 231, 24, 240, 255));  // block 11 at the bottom right
    EXPECT_TRUE(matchesReference("gl_render_display_letterbox_1440x1080_in_1920x1080", shown));

    // The same frame again shows the same picture.
    frame();
    const Image again = backBuffer();
    EXPECT_EQ(again.rgba, shown.rgba) << "the same frame showed two different pictures";
    EXPECT_TRUE(noDriverError());
}

TEST_F(GlDisplayOutput, AScreenOfTheBackBuffersSizeShowsTheImageTexelForTexel) {
    make();
    // No bars: the image goes onto the whole back buffer as it is, every
    // channel and alpha too, row 0 on top, in a window and full screen (at
    // a size of the display's modes).
    render->setAspect(0);
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full);
        render->setScreenSize(sRender::Size{640, 480}, full, true);
        render->resetDevice();
        ASSERT_EQ(render->mPresentRect.left, 0);
        ASSERT_EQ(render->mPresentRect.right, 640);
        nDraw::Scene* scene = render->getPrimaryScene();
        ASSERT_NE(scene, nullptr);
        nDraw::Texture* image = scene->getSetTexture(24, 0);
        ASSERT_NE(image, nullptr);
        std::vector<u8> picture = gamePicture(640, 480);
        for (size_t i = 3; i < picture.size(); i += 4) picture[i] = static_cast<u8>((i / 4) % 251);
        render->getDeviceContext()->updateSubresource(image->getHandle(), 0, nullptr, picture.data(), 640 * 4, 0);
        frame();
        EXPECT_TRUE(noDriverError());
        const Image shown = backBuffer();
        ASSERT_EQ(shown.width, 640u);
        ASSERT_EQ(shown.height, 480u);
        EXPECT_TRUE(shown.rgba == picture) << "the back buffer does not hold the image as it is";
        EXPECT_TRUE(isColour(shown, 10, 10, 0, 255, 0, (10 * 640 + 10) % 251));  // block 0 on top
    }
}

TEST_F(GlDisplayOutput, AWindowWithSRGBShowsThroughTheGammaCopy) {
    make();
    render->setAspect(0);
    render->setScreenSize(sRender::Size{64, 48}, false, true);
    render->resetDevice();
    render->setGamma(2.0f);
    nDraw::Scene* scene = render->getPrimaryScene();
    ASSERT_NE(scene, nullptr);
    nDraw::Texture* image = scene->getSetTexture(24, 0);
    ASSERT_NE(image, nullptr);
    TextureDesc desc;
    image->getHandle()->getDesc(&desc);
    ASSERT_EQ(desc.format, Format::Rgba8Unorm);
    std::vector<u8> grey(static_cast<size_t>(desc.width) * desc.height * 4, 64);
    render->getDeviceContext()->updateSubresource(image->getHandle(), 0, nullptr, grey.data(), desc.width * 4, 0);
    // Without sRGB output the plain copy; with it the colour is raised to
    // 1 / Gamma: (64 / 255)^0.5 of 255 is 128.
    const struct {
        bool srgb;
        int shown;
    } cases[] = {{false, 64}, {true, 128}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.srgb);
        render->mSRGBEnable = c.srgb;
        frame();
        EXPECT_TRUE(noDriverError());
        const Image shown = backBuffer();
        ASSERT_EQ(shown.width, 64u);
        EXPECT_TRUE(isColour(shown, 32, 24, c.shown, c.shown, c.shown, 64, 2));
    }
}

}  // namespace gl_display_output_test
