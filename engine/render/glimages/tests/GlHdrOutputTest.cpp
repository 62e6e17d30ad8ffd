// The colour a one-colour frame shows, in each HDR mode of the scene and
// with the windowed gamma copy: the camera's background goes through the
// scene passes (for an HDR scene the range-compressed main target and its
// composite) and the display output, and must be sRGB-encoded once, as a
// plain scene shows it, whatever route it takes.
#include "testing/GlRenderFixture.h"

#include <cmath>

#include "engine/render/device/Scene.h"
#include "engine/scene/sCamera.h"

namespace gl_hdr_output_test {

using namespace glrender;

namespace hdr_output_gl_test {

class GlHdrOutput : public GlRenderFixture {};

// What a stored byte shows through the windowed gamma copy's exponent.
u8 shownByte(u8 stored, f32 exponent) {
    return static_cast<u8>(std::lround(std::pow(stored / 255.0, static_cast<double>(exponent)) * 255.0));
}

TEST_F(GlHdrOutput, AOneColourFrameIsEncodedOnceInEveryHdrModeAndGamma) {
    const struct {
        u32 hdr;
        f32 gamma;
    } cases[] = {{0, 1.0f}, {1, 1.0f}, {1, 2.2f}, {0, 2.2f}};
    const u8 colour[3] = {0xC0, 0x40, 0x20};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "HDR mode " << c.hdr << ", Gamma " << c.gamma);
        make(c.hdr);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(render->mSRGBEnable);
        render->setGamma(c.gamma);
        sCamera cameras;
        cameras.reset();
        cameras.mBGColor = 0xFF000000u | colour[2] << 16 | colour[1] << 8 | colour[0];  // A B G R
        render->setScreenSize(sRender::Size{160, 120}, false, true);
        render->resetDevice();
        for (int i = 0; i < 2; ++i) frame();
        EXPECT_TRUE(noDriverError());
        ASSERT_EQ(render->getPrimaryScene()->getHDRMode(), static_cast<s32>(c.hdr));
        const Image shown = backBuffer();
        ASSERT_EQ(shown.width, 160u);
        // The window's gamma copy raises the encoded colour to 1 / Gamma.
        const f32 e = 1.0f / c.gamma;
        for (const auto& [x, y] : {std::pair{80u, 60u}, {3u, 3u}, {156u, 116u}})
            EXPECT_TRUE(isColour(shown, x, y, shownByte(colour[0], e), shownByte(colour[1], e), shownByte(colour[2], e),
                                 255, 2))
                << x << "," << y << " shows " << int(shown.at(x, y)[0]) << " " << int(shown.at(x, y)[1]) << " "
                << int(shown.at(x, y)[2]);
        delete shader;
        shader = nullptr;
        delete render;
        render = nullptr;
    }
}

}  // namespace hdr_output_gl_test

}  // namespace gl_hdr_output_test
