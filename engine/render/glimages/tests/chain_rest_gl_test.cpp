// A chain that swung down onto a registered floor, drawn from the side on
// the GL back end: its links and nodes where the simulation left them, over
// the floor's edge, compared with a reference picture.
#include "testing/GlRenderFixture.h"

#include <cmath>
#include <memory>
#include <vector>

#include "engine/render/device/TextureView.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/primitive/sPrimitive.h"
#include "testing/ChainSceneFixture.h"

namespace chain_rest_gl_test {

using namespace glrender;

struct PrimVertex {
    f32 x, y, z;
    u8 rgba[4];
    f32 u, v, spare[2];
};
static_assert(sizeof(PrimVertex) == nPrim::kVertexSize);

constexpr u32 kPicture = 96;
constexpr u32 kTags = 4096;
// The side view: world x from -1 to 5 and y from -1.5 to 4.5 fill the picture.
constexpr f32 kLeft = -1.0f, kBottom = -1.5f, kSpan = 6.0f;

// Screen primitives carry pixels of the viewport (x right, y down).
f32 screenX(f32 x) { return (x - kLeft) / kSpan * static_cast<f32>(kPicture); }
f32 screenY(f32 y) { return (1.0f - (y - kBottom) / kSpan) * static_cast<f32>(kPicture); }

// A strip from a to b (world x, y) of the given half width in world units.
std::vector<PrimVertex> band(f32 ax, f32 ay, f32 bx, f32 by, f32 half, const u8 (&c)[4]) {
    f32 dx = bx - ax, dy = by - ay;
    const f32 l = std::sqrt(dx * dx + dy * dy);
    dx = l > 0 ? dx / l : 1.0f;
    dy = l > 0 ? dy / l : 0.0f;
    const f32 px = -dy * half, py = dx * half;
    auto at = [&](f32 x, f32 y) {
        return PrimVertex{screenX(x), screenY(y), 0.5f, {c[0], c[1], c[2], c[3]}, 0, 0, {}};
    };
    return {at(ax + px, ay + py), at(bx + px, by + py), at(ax - px, ay - py), at(bx - px, by - py)};
}

class ChainRestGl : public GlRenderFixture {
protected:
    void SetUp() override {
        GlRenderFixture::SetUp();
        if (IsSkipped()) return;
        make();
        ASSERT_FALSE(HasFatalFailure());
        target = new nDraw::Texture(kPicture, kPicture, 1, 1, 7, 2, 0, nullptr, nullptr);
        ASSERT_NE(target->getHandle(), nullptr);
        tags.assign(kTags, nDraw::CommandTag{});
    }
    void TearDown() override {
        if (target) target->release();
        GlRenderFixture::TearDown();
    }

    // The floor (its top face at floorY) and the chain's links and nodes,
    // on a dark clear.
    Image draw(const chain_scene::ChainScene& scene, f32 floorY) {
        render->beginFrame();
        auto d = std::make_unique<cDraw>();
        d->beginFrame(tags.data(), kTags);
        const s32 viewport[4] = {0, 0, static_cast<s32>(kPicture), static_cast<s32>(kPicture)};
        d->setRenderTarget(target->getRenderTargetView(0), nullptr, 0);
        d->setView(vxIdentity(), vxIdentity(), viewport, 0.0f);
        const f32 clear[4] = {0.1f, 0.1f, 0.15f, 1.0f};
        d->clear(0xF, clear, 1.0f, 0);
        sPrimitive prim(0x10000, 64 * nPrim::kTagSize);
        prim.beginFrame();
        EXPECT_EQ(primPushLayer(d.get(), nullptr, 0, 1), 0u);
        cPrim* c = prim.beginContext(d.get(), 17, nullptr);
        EXPECT_NE(c, nullptr);
        if (!c) return Image{};
        std::vector<std::vector<PrimVertex>> strips;
        std::vector<s32> depths;
        const u8 floorColour[4] = {150, 150, 150, 255}, link[4] = {230, 180, 40, 255}, node[4] = {220, 60, 60, 255};
        strips.push_back(band(kLeft, floorY - 1.0f, kLeft + kSpan, floorY - 1.0f, 1.0f, floorColour));
        depths.push_back(300);
        for (u32 i = 1; i < chain_scene::kNodes; ++i) {
            const VxVector4 a = scene.node(i - 1), b = scene.node(i);
            strips.push_back(band(a.x, a.y, b.x, b.y, 0.05f, link));
            depths.push_back(200);
        }
        const f32 r = 0.2f;
        for (u32 i = 0; i < chain_scene::kNodes; ++i) {
            const VxVector4 p = scene.node(i);
            strips.push_back(band(p.x - r, p.y, p.x + r, p.y, r, node));
            depths.push_back(100);
        }
        for (size_t i = 0; i < strips.size(); ++i) {
            nPrim::Record rec{};
            initPrimDrawRecord(&rec, 11, 0u << 5, 0, makePrimSortKey(17, depths[i], 0), nullptr, nullptr,
                               strips[i].data(), 0, 4, 0);
            EXPECT_EQ(pushDrawCommands(&c->mTagList, &rec, 1), 0u);
        }
        EXPECT_EQ(primFlush(d.get(), nullptr, 0), 0u);
        EXPECT_EQ(d->getStatus() & cDraw::STATUS_BATCH_FAILED, 0u);
        const u32 n = d->finish();
        render->endFrame();
        render->executeList(d->getTags(), n);
        return readBack(target->getHandle());
    }

    // The pixel of a world point of the side view.
    static const u8* pixel(const Image& image, f32 x, f32 y) {
        const auto px = static_cast<u32>(screenX(x));
        const auto py = static_cast<u32>(screenY(y));
        return image.at(std::min(px, kPicture - 1), std::min(py, kPicture - 1));
    }

    nDraw::Texture* target = nullptr;
    std::vector<nDraw::CommandTag> tags;
};

using chain_rest_gl_test::ChainRestGl;

TEST_F(ChainRestGl, ChainRestsOnTheFloorItSwungOnto) {
    const f32 floorY = 1.0f;
    chain_scene::ChainScene scene(floorY);
    ASSERT_TRUE(scene.unit.isReady());
    for (int f = 0; f < 400; ++f) scene.frame();
    const Image image = draw(scene, floorY);
    EXPECT_TRUE(noDriverError());
    ASSERT_EQ(image.width, chain_rest_gl_test::kPicture);
    // The tip node lies on the floor's top: red at its centre, the floor's
    // grey just under the node, the clear above it.
    const VxVector4 tip = scene.node(chain_scene::kNodes - 1);
    EXPECT_GT(pixel(image, tip.x, tip.y)[0], 200);
    EXPECT_LT(pixel(image, tip.x, tip.y)[1], 100);
    EXPECT_EQ(pixel(image, tip.x, floorY - 0.3f)[1], 150);
    EXPECT_LT(pixel(image, tip.x, floorY + 0.6f)[0], 40);
    EXPECT_TRUE(matchesReference("gl_chain_rest_on_floor", image));
}

}  // namespace chain_rest_gl_test
