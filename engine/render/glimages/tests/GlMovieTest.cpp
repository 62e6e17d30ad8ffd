// A movie unit drawn on the GL back end: a clip of one colour (given in
// video levels of Y, Cb and Cr) decoded, uploaded into the unit's plane
// textures and drawn through the screen technique's movie pass into a
// render target; the picture shows the colour the planes stand for, and a
// movie that is not playing clears its target.

#include "testing/GlRenderFixture.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/app/rMovie.h"
#include "engine/core/VxFile.h"
#include "engine/core/VxFileStream.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/texture/rTexture.h"
#include "engine/sound/uMovie.h"
#include "testing/AvClipWriter.h"
#include "testing/Eventually.h"

namespace gl_movie_test {

using namespace glrender;

namespace {

constexpr u32 kSize = 32;
constexpr u32 kTags = 1024;

class GlMovie : public GlRenderFixture {
protected:
    void SetUp() override {
        GlRenderFixture::SetUp();
        if (IsSkipped()) return;
        make();
        ASSERT_FALSE(HasFatalFailure());
        target = new rTexture();
        target->mRefCount = 1;
        target->setTexture(new nDraw::Texture(kSize, kSize, 1, 1, 7, 2, 0, nullptr, nullptr));
        ASSERT_NE(target->getTexture()->getRenderTargetView(0), nullptr);
        tags.assign(kTags, nDraw::CommandTag{});
    }
    void TearDown() override {
        unit.reset();
        if (movie) movie->release();
        if (target) target->release();
        GlRenderFixture::TearDown();
    }

    rMovie* diskMovie(const std::string& path) {
        auto* m = new rMovieOnDisk();
        m->mRefCount = 1;
        VxFile file;
        EXPECT_TRUE(file.tryOpen(path.c_str(), VxFile::MODE_READ));
        VxFileStream stream(&file);
        EXPECT_TRUE(m->load(&stream));
        return m;
    }

    // The unit's draw recorded and run alone; the target read back.
    Image drawUnit() {
        render->beginFrame();
        auto draw = std::make_unique<cDraw>();
        draw->beginFrame(tags.data(), kTags);
        unit->draw(draw.get());
        EXPECT_EQ(draw->getStatus() & cDraw::STATUS_BATCH_FAILED, 0u);
        EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);
        const u32 n = draw->finish();
        render->endFrame();
        render->executeList(draw->getTags(), n);
        return readBack(target->getTexture()->getHandle());
    }

    rTexture* target = nullptr;
    rMovie* movie = nullptr;
    std::unique_ptr<uMovie> unit = std::make_unique<uMovie>();
    std::vector<nDraw::CommandTag> tags;
};

TEST_F(GlMovie, PlanesBecomeTheirColourInTheTarget) {
    // Y 100, Cb 90, Cr 200: a red of (213, 54, 21) by the video matrix.
    testing_media::ClipDesc d;
    d.width = 16;
    d.height = 8;
    d.frames = 8;
    d.grey = [](int) { return static_cast<uint8_t>(100); };
    d.cb = 90;
    d.cr = 200;
    const std::string path = tree.root() + "/red.avi";
    ASSERT_TRUE(testing_media::writeClipWithSound(path, d));
    movie = diskMovie(path);
    unit->setRenderTarget(target);
    unit->setMovie(movie);
    ASSERT_TRUE(testing_wait::eventually([&] {
        unit->move();
        return unit->mStatus == uMovie::STATUS_READY;
    }));

    // Not playing yet: the target is cleared.
    Image image = drawUnit();
    ASSERT_TRUE(noDriverError());
    EXPECT_TRUE(isColour(image, kSize / 2, kSize / 2, 0, 0, 0, 0, 0));

    unit->play();
    ASSERT_TRUE(testing_wait::eventually([&] {
        clock.advanceMs(5);
        unit->move();
        return unit->isFrameReady();
    }));
    image = drawUnit();
    ASSERT_TRUE(noDriverError());
    for (const u32 x : {1u, kSize / 2, kSize - 2})
        for (const u32 y : {1u, kSize / 2, kSize - 2}) EXPECT_TRUE(isColour(image, x, y, 213, 54, 21, 255, 3));
}

}  // namespace

}  // namespace gl_movie_test
