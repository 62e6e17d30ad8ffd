// Clears of part of a target on the GL back end: the clear's quad for depth
// and stencil alone, with and without a colour target bound, and for colour.
#include "testing/GlRenderFixture.h"

#include <memory>
#include <vector>

#include "engine/render/device/TextureView.h"
#include "engine/render/draw/cDraw.h"

namespace gl_clear_test {

using namespace glrender;

namespace {

// Records clears limited to part of a 64 x 64 target, runs the recorded list on the GL back end
// and checks that no batch failed and the driver reported no error. Each test records into a cDraw
// between the render system's beginFrame and endFrame, and executes the list only after endFrame.
// The tag vector is the list's storage, so it has to outlive the execution.
class GlClear : public GlRenderFixture {};

}  // namespace

TEST_F(GlClear, DepthAndStencilOfPartOfATargetRunWithoutADriverError) {
    make();
    // A fatal assertion inside make() returns only from make(), so the test has to stop itself
    // here.
    ASSERT_FALSE(HasFatalFailure());
    auto* colour = new nDraw::Texture(64, 64, 1, 1, 7, 2, 0, nullptr, nullptr);
    auto* depth = new nDraw::Texture(64, 64, 1, 1, 15, 5, 0, nullptr, nullptr);
    std::vector<nDraw::CommandTag> tags(1u << 12);
    const f32 none[4] = {0, 0, 0, 0};
    for (const bool withColour : {false, true}) {
        SCOPED_TRACE(withColour ? "with colour" : "depth alone");
        render->beginFrame();
        auto draw = std::make_unique<cDraw>();
        draw->beginFrame(tags.data(), static_cast<u32>(tags.size()));
        draw->setRenderTarget(withColour ? colour->getRenderTargetView(0) : nullptr, depth->getDepthStencilView(0), 0);
        const s32 part[4] = {8, 8, 40, 48};
        draw->setViewport(part);
        for (const u32 flags : {0x10u, 0x20u, 0x30u}) draw->clear(flags, none, 0.25f, 3);
        EXPECT_EQ(draw->getStatus() & cDraw::STATUS_BATCH_FAILED, 0u);
        const u32 n = draw->finish();
        // One tag is expected for each of the three flag values, so binding the targets and
        // setting the viewport must add none.
        EXPECT_EQ(n, 3u);
        render->endFrame();
        render->executeList(draw->getTags(), n);
        EXPECT_TRUE(noDriverError());
    }
    colour->release();
    depth->release();
}

// The quad writes the clear's colour channel for channel, inside the
// viewport only; the rest keeps the whole target's clear.
TEST_F(GlClear, ColourOfPartOfATargetKeepsEachChannel) {
    make();
    ASSERT_FALSE(HasFatalFailure());
    auto* colour = new nDraw::Texture(64, 64, 1, 1, 7, 2, 0, nullptr, nullptr);
    std::vector<nDraw::CommandTag> tags(1u << 12);
    render->beginFrame();
    auto draw = std::make_unique<cDraw>();
    draw->beginFrame(tags.data(), static_cast<u32>(tags.size()));
    draw->setRenderTarget(colour->getRenderTargetView(0), nullptr, 0);
    // The rectangles are left, top, right, bottom, with right and bottom exclusive: part covers
    // columns 8 to 39 and rows 8 to 47.
    const s32 whole[4] = {0, 0, 64, 64}, part[4] = {8, 8, 40, 48};
    const f32 none[4] = {0, 0, 0, 0}, four[4] = {0.2f, 0.4f, 0.6f, 0.8f};
    draw->setViewport(whole);
    draw->clear(0xF, none, 1.0f, 0);
    // The whole clear has to come first, since it would otherwise wipe the part's colour.
    draw->setViewport(part);
    draw->clear(0xF, four, 1.0f, 0);
    EXPECT_EQ(draw->getStatus() & cDraw::STATUS_BATCH_FAILED, 0u);
    const u32 n = draw->finish();
    render->endFrame();
    render->executeList(draw->getTags(), n);
    EXPECT_TRUE(noDriverError());
    const Image image = readBack(colour->getHandle());
    ASSERT_EQ(image.width, 64u);
    // Four different values expose swapped channels: 0.2, 0.4, 0.6 and 0.8 times 255 give 51, 102,
    // 153 and 204.
    EXPECT_TRUE(isColour(image, 20, 30, 51, 102, 153, 204, 1));
    EXPECT_TRUE(isColour(image, 8, 8, 51, 102, 153, 204, 1));
    EXPECT_TRUE(isColour(image, 39, 47, 51, 102, 153, 204, 1));
    // Column 40 and row 48 are the first ones outside the part.
    EXPECT_TRUE(isColour(image, 40, 30, 0, 0, 0, 0, 0));
    EXPECT_TRUE(isColour(image, 20, 48, 0, 0, 0, 0, 0));
    EXPECT_TRUE(isColour(image, 4, 4, 0, 0, 0, 0, 0));
    colour->release();
}

}  // namespace gl_clear_test
