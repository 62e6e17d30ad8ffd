// The 2D effect's ribbons drawn on the GL back end: a 2D effect unit of
// one entry whose particle is a ribbon of two points, drawn through the
// primitive system's screen kinds into the picture.
#include <gtest/gtest.h>

#include <memory>

#include "engine/effect/tests/fx2d_kind_support.h"
#include "engine/effect/uEffect2D.h"
#include "engine/render/glimages/tests/EntryPictureFixture.h"

namespace effect2d_strips_gl_test {

using glrender::Image;
using namespace fx2dkind;
using Effect2DStripsGl = effectentry::EntryPictureFixture;

// A ribbon of two points: the second 400 along +X from the first, 60 wide
// on each side at both ends, orange, showing the soft spot.
TEST_F(Effect2DStripsGl, RibbonsAreBandsOfTheirWidth) {
    fx->allocWorkBuffer(0x10000);
    Entry e;
    e.kind = 1;
    e.strip(2, 2);
    e.shape = Bytes(kShape2Bytes);
    putF(e.shape, SH2_LENGTH, 400.0f);
    const u32 s = stripFieldsAt(1);
    putF(e.kindBlock, s + S_HEAD_WIDTH, 60.0f);
    putF(e.kindBlock, s + S_TAIL_WIDTH, 60.0f);
    effectentry::spotPaths(e.kindBlock);
    put32(e.kindBlock, 32, 0xFF40A0FFu);
    put32(e.kindBlock, 36, 0xFF40A0FFu);
    put32(e.header, 0, 1);  // group
    put32(e.header, 4, 1);  // material
    put32(e.header, 8, 4);  // capacity
    putF(e.header, 16, 320.0f);  // the place on the screen
    putF(e.header, 20, 360.0f);
    auto res = std::make_unique<rEffect2D>();
    ASSERT_TRUE(res->load(fxtest::Stream(e.build())));
    auto u = std::make_unique<uEffect2D>();
    u->mModeFlags |= uEffect2D::MODE_SCHEDULER;
    u->setResource(res.get());
    u->move();
    ASSERT_TRUE(u->isStarted()) << std::hex << u->mModeFlags << " entries " << res->getEntryCount();
    u->update();
    const VxMatrix view = matrixLookAtLH({0.0f, 0.0f, -2.5f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f});
    const Image image = drawPicture(view, matrixPerspectiveLH(0.1f, 100.0f, 0.8f, 1.0f), 0x100000, 4096,
                                    [&](cDraw* d, sPrimitive&) { u->draw(d); });
    const effectentry::Coverage c = effectentry::coverageOf(image);
    // The screen kinds map the primitive system's virtual screen (1280 x
    // 720) onto the picture: the ribbon runs 400 along X from (320, 360)
    // and is 120 across (60 each side), faded towards its ends by the soft
    // spot it shows.
    const f32 sx = 64.0f / 1280.0f, sy = 64.0f / 720.0f;
    ASSERT_GT(c.pixels, 20u) << "no ribbon drawn";
    EXPECT_NEAR(0.5f * (c.minX + c.maxX + 1), (320.0f + 200.0f) * sx, 1.5f) << "not along its length";
    EXPECT_NEAR(0.5f * (c.minY + c.maxY + 1), 360.0f * sy, 1.5f) << "not at its place";
    EXPECT_LE(c.maxX - c.minX + 1, static_cast<u32>(400.0f * sx) + 1) << "longer than its points";
    EXPECT_LE(c.maxY - c.minY + 1, static_cast<u32>(120.0f * sy) + 1) << "wider than its width";
    EXPECT_GT(c.maxX - c.minX, 2 * (c.maxY - c.minY)) << "not a band along its points";
    const u8* mid = image.at(static_cast<u32>(520.0f * sx), static_cast<u32>(360.0f * sy));
    EXPECT_GT(mid[0], mid[1]);
    EXPECT_GT(mid[1], mid[2]) << "not the ribbon's orange";
    EXPECT_TRUE(matchesReference("gl_effect2d_ribbon", image, 3, 8));
    u.reset();
}

}  // namespace effect2d_strips_gl_test
