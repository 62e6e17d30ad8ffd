// Immediate primitives under the scene's colour fog on the GL back end: a
// strip far behind the fog's end takes the fog by its blend mode's fog
// class (an alpha-blended one turns into the fog's colour, an added one
// fades out, a multiplying one fades towards white and so leaves the target
// as it was), a strip in front of the fog's start keeps its colour, and
// without a fog unit nothing changes.
#include "testing/GlRenderFixture.h"

#include <memory>
#include <vector>

#include "engine/math/VxMatrixOps.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/primitive/sPrimitive.h"
#include "engine/render/scene/sScene.h"
#include "engine/scene/sUnit.h"
#include "engine/world/uColorFog.h"

namespace prim_fog_gl_test {

using namespace glrender;

namespace {

constexpr u32 kSize = 64;
constexpr u32 kTags = 4096;

// A 32-byte primitive vertex: position, colour, texture coordinates and two
// spare floats.
struct PrimVertex {
    f32 x, y, z;
    u8 rgba[4];
    f32 u, v, spare[2];
};
static_assert(sizeof(PrimVertex) == nPrim::kVertexSize);

// A world-space quad facing the camera at depth z, as a strip.
std::vector<PrimVertex> quad(f32 l, f32 t, f32 r, f32 b, f32 z) {
    const u8 c[4] = {51, 204, 51, 255};
    return {{l, t, z, {c[0], c[1], c[2], c[3]}, 0, 0, {}},
            {r, t, z, {c[0], c[1], c[2], c[3]}, 1, 0, {}},
            {l, b, z, {c[0], c[1], c[2], c[3]}, 0, 1, {}},
            {r, b, z, {c[0], c[1], c[2], c[3]}, 1, 1, {}}};
}

class PrimFogGl : public GlRenderFixture {
protected:
    void SetUp() override {
        GlRenderFixture::SetUp();
        if (IsSkipped()) return;
        make();
        ASSERT_FALSE(HasFatalFailure());
        scene = std::make_unique<sScene>();
        units = sUnit::create<sUnit>();
        target = new nDraw::Texture(kSize, kSize, 1, 1, 7, 2, 0, nullptr, nullptr);
        ASSERT_NE(target->getHandle(), nullptr);
        tags.assign(kTags, nDraw::CommandTag{});
    }

    void TearDown() override {
        units.reset();
        scene.reset();
        if (target) target->release();
        GlRenderFixture::TearDown();
    }

    // A linear, range-based fog of a magenta colour from 100 to 500 units.
    void addFog() {
        auto* fog = new uColorFog();
        ASSERT_TRUE(units->addUnit(0, fog, 0));
        fog->mColor = {0.9f, 0.1f, 0.5f, 0.0f};
        fog->mDistanceType = 1;
        fog->mRangeBase = true;
        fog->mStart = 100.0f;
        fog->mEnd = 500.0f;
    }

    // One frame over a grey clear: a near strip (20 units away) on the left
    // and a far one (2000 away) on the right, both green, both in the given
    // blend mode.
    Image drawStrips(u32 blend) {
        render->beginFrame();
        units->update();
        units->updatePassC();
        units->updatePassB();
        scene->update();
        auto draw = std::make_unique<cDraw>();
        draw->beginFrame(tags.data(), kTags);
        const s32 viewport[4] = {0, 0, static_cast<s32>(kSize), static_cast<s32>(kSize)};
        draw->setRenderTarget(target->getRenderTargetView(0), nullptr, 0);
        const VxMatrix view = matrixLookAt({0, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 0});
        const VxMatrix proj = matrixPerspective(1.0f, 10000.0f, 1.0471976f, 1.0f);
        draw->setView(view, proj, viewport, 1.0f);
        draw->mDrawModeAny = 1;
        draw->mView = 0;
        const f32 grey[4] = {0.25f, 0.25f, 0.25f, 1.0f};
        draw->clear(0xF, grey, 1.0f, 0);

        sPrimitive prim(0x10000, 64 * nPrim::kTagSize);
        prim.beginFrame();
        EXPECT_EQ(primPushLayer(draw.get(), nullptr, 0, 1), 0u);
        cPrim* c = prim.beginContext(draw.get(), 17, nullptr);
        EXPECT_NE(c, nullptr);
        if (!c) return Image{};
        // The left half of the view at 20 units is x 0 to 11.5; at 2000, 0
        // to -1150 is the right half.
        const std::vector<PrimVertex> strips[2] = {quad(11.0f, 5.0f, 1.0f, -5.0f, 20.0f),
                                                   quad(-100.0f, 500.0f, -1100.0f, -500.0f, 2000.0f)};
        const s32 depths[2] = {20, 2000};
        for (u32 i = 0; i < 2; ++i) {
            nPrim::Record r{};
            initPrimDrawRecord(&r, 2, blend << 5, 0, makePrimSortKey(17, depths[i], 0), nullptr, nullptr,
                               strips[i].data(), 0, 4, 0);
            EXPECT_EQ(pushDrawCommands(&c->mTagList, &r, 1), 0u);
        }
        EXPECT_EQ(primFlush(draw.get(), nullptr, 0), 0u);
        EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);
        const u32 n = draw->finish();
        render->endFrame();
        render->executeList(draw->getTags(), n);
        return readBack(target->getHandle());
    }

    // The pixels at the middle of the near and the far strip.
    static constexpr u32 kNearX = 16, kFarX = 48, kY = 32;

    std::unique_ptr<sScene> scene;
    std::unique_ptr<sUnit> units;
    nDraw::Texture* target = nullptr;
    std::vector<nDraw::CommandTag> tags;
};

}  // namespace

TEST_F(PrimFogGl, TheFarStripTakesTheFogByItsFogClass) {
    addFog();
    struct Case {
        const char* what;
        u32 blend;
        u8 nearRgb[3], farRgb[3];
    };
    const Case cases[] = {
        // Alpha blended (class 2): the far strip in the fog's colour.
        {"alpha blend", 0, {51, 204, 51}, {230, 26, 128}},
        // Added (class 1): the far strip adds nothing.
        {"additive", 1, {115, 255, 115}, {64, 64, 64}},
        // Multiplied (class 3): towards white, the target as it was.
        {"multiply", 3, {13, 51, 13}, {64, 64, 64}},
    };
    for (const Case& c : cases) {
        const Image image = drawStrips(c.blend);
        EXPECT_TRUE(noDriverError());
        ASSERT_EQ(image.width, kSize);
        EXPECT_TRUE(isColour(image, kNearX, kY, c.nearRgb[0], c.nearRgb[1], c.nearRgb[2], 255, 3)) << c.what;
        EXPECT_TRUE(isColour(image, kFarX, kY, c.farRgb[0], c.farRgb[1], c.farRgb[2], 255, 3)) << c.what;
        // Outside both strips: the clear.
        EXPECT_TRUE(isColour(image, kNearX, 2, 64, 64, 64, 255, 3)) << c.what;
    }
}

TEST_F(PrimFogGl, WithoutAFogUnitTheStripsKeepTheirColours) {
    struct Case {
        u32 blend;
        u8 rgb[3];
    };
    const Case cases[] = {{0, {51, 204, 51}}, {1, {115, 255, 115}}, {3, {13, 51, 13}}};
    for (const Case& c : cases) {
        const Image image = drawStrips(c.blend);
        EXPECT_TRUE(noDriverError());
        ASSERT_EQ(image.width, kSize);
        EXPECT_TRUE(isColour(image, kNearX, kY, c.rgb[0], c.rgb[1], c.rgb[2], 255, 3)) << c.blend;
        EXPECT_TRUE(isColour(image, kFarX, kY, c.rgb[0], c.rgb[1], c.rgb[2], 255, 3)) << c.blend;
    }
}

}  // namespace prim_fog_gl_test
