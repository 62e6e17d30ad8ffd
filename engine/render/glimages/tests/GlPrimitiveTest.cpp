// Immediate primitives drawn by the primitive system on the GL back end with
// the engine's shader package: a textured, blended batch recorded, flushed
// and executed by the render system, compared with a reference picture.
#include "testing/GlRenderFixture.h"

#include <memory>
#include <vector>

#include "engine/math/VxMatrixOps.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/primitive/sPrimitive.h"

namespace gl_primitive_test {

using namespace glrender;

namespace {

// A 32-byte primitive vertex: position, colour, texture coordinates times
// 4096, the shading word and the level (signed 16-bit), eight spare bytes.
struct PrimVertex {
    f32 x, y, z;
    u8 rgba[4];
    s16 u, v, shading, level;
    u8 spare[8];
};
static_assert(sizeof(PrimVertex) == nPrim::kVertexSize);

// A quad as a strip (top left, top right, bottom left, bottom right), the
// whole texture over it: its edges given in clip space, its corners
// written, as screen primitives carry them, in pixels of the 64 x 64
// viewport (x right, y down).
std::vector<PrimVertex> quad(f32 cl, f32 ct, f32 cr, f32 cb, u8 red, u8 green, u8 blue, u8 alpha) {
    const f32 l = (cl + 1.0f) * 32.0f, r = (cr + 1.0f) * 32.0f, t = (1.0f - ct) * 32.0f, b = (1.0f - cb) * 32.0f;
    return {{l, t, 0.5f, {red, green, blue, alpha}, 0, 0, 0, 0, {}},
            {r, t, 0.5f, {red, green, blue, alpha}, 4096, 0, 0, 0, {}},
            {l, b, 0.5f, {red, green, blue, alpha}, 0, 4096, 0, 0, {}},
            {r, b, 0.5f, {red, green, blue, alpha}, 4096, 4096, 0, 0, {}}};
}

class GlPrimitive : public GlRenderFixture {
protected:
    static constexpr u32 kTags = 4096;
    static constexpr u32 kSize = 64;

    void SetUp() override {
        GlRenderFixture::SetUp();
        if (IsSkipped()) return;
        make();
        ASSERT_FALSE(HasFatalFailure());
        // A 4 x 4 checker of white and blue texels.
        std::vector<u8> texels(4 * 4 * 4);
        for (u32 i = 0; i < 16; ++i) {
            const bool white = ((i & 3) + (i >> 2)) % 2 == 0;
            texels[i * 4 + 0] = white ? 255 : 0;
            texels[i * 4 + 1] = white ? 255 : 0;
            texels[i * 4 + 2] = 255;
            texels[i * 4 + 3] = 255;
        }
        checker = new nDraw::Texture(4, 4, 1, 1, 7, 0, 0, nullptr, texels.data());
        target = new nDraw::Texture(kSize, kSize, 1, 1, 7, 2, 0, nullptr, nullptr);
        ASSERT_NE(checker->getHandle(), nullptr);
        ASSERT_NE(target->getHandle(), nullptr);
        tags.assign(kTags, nDraw::CommandTag{});
    }

    void TearDown() override {
        if (checker) checker->release();
        if (target) target->release();
        GlRenderFixture::TearDown();
    }

    // One frame of the batch: cleared to grey, then three strips through the
    // primitive system: two textured quads of one state (alpha blended, one
    // batch cut between them), a textured additive quad and an untextured
    // alpha-blended one over them all.
    Image drawBatch() {
        render->beginFrame();
        auto draw = std::make_unique<cDraw>();
        draw->beginFrame(tags.data(), kTags);
        const s32 viewport[4] = {0, 0, static_cast<s32>(kSize), static_cast<s32>(kSize)};
        // Strips keep to the scissor rectangle, which the view sets to its
        // viewport.
        draw->setRenderTarget(target->getRenderTargetView(0), nullptr, 0);
        draw->setView(vxIdentity(), vxIdentity(), viewport, 0.0f);
        const f32 grey[4] = {0.25f, 0.25f, 0.25f, 1.0f};
        draw->clear(0xF, grey, 1.0f, 0);

        sPrimitive prim(0x10000, 64 * nPrim::kTagSize);
        prim.beginFrame();
        EXPECT_EQ(primPushLayer(draw.get(), nullptr, 0, 1), 0u);
        cPrim* c = prim.beginContext(draw.get(), 17, nullptr);
        EXPECT_NE(c, nullptr);
        if (!c) return Image{};
        const u32 textured = addPrimStateEntry(&c->mStateWindow, {2u, {checker, nullptr, nullptr, nullptr}});
        EXPECT_NE(textured, 0u);
        const std::vector<PrimVertex> strips[4] = {
            quad(-0.9f, 0.9f, -0.1f, 0.1f, 255, 64, 64, 192),  // textured, alpha blended
            quad(0.1f, 0.9f, 0.9f, 0.1f, 255, 255, 255, 128),  // the same state: one batch with the first
            quad(-0.6f, 0.4f, 0.4f, -0.8f, 0, 160, 0, 255),  // textured, additive
            quad(-0.2f, 0.0f, 0.8f, -0.6f, 0, 0, 255, 128),  // untextured, alpha blended
        };
        const u32 headers[4] = {0u << 5 | textured << 16, 0u << 5 | textured << 16, 1u << 5 | textured << 16, 0u << 5};
        // Farther first: the later quads are nearer.
        const s32 depths[4] = {300, 300, 200, 100};
        for (u32 i = 0; i < 4; ++i) {
            nPrim::Record r{};
            initPrimDrawRecord(&r, 11, headers[i], 0, makePrimSortKey(17, depths[i], 0), nullptr, nullptr,
                               strips[i].data(), 0, 4, 0);
            EXPECT_EQ(pushDrawCommands(&c->mTagList, &r, 1), 0u);
        }
        EXPECT_EQ(primFlush(draw.get(), nullptr, 0), 0u);
        EXPECT_EQ(prim.getDroppedNum(), 0u);
        EXPECT_EQ(draw->getStatus() & cDraw::STATUS_BATCH_FAILED, 0u);
        batches = 0;
        for (u32 i = 0; i < draw->getTagNum(); ++i) {
            const auto* rec = static_cast<const nDraw::DrawRecord*>(draw->getTags()[i].record);
            if (rec && nDraw::commandKind(rec->header) == nDraw::CMD_DRAW_INDEXED) ++batches;
        }
        const u32 n = draw->finish();
        // The frame's dynamic buffers are given back before the list runs.
        render->endFrame();
        render->executeList(draw->getTags(), n);
        return readBack(target->getHandle());
    }

    nDraw::Texture* checker = nullptr;
    nDraw::Texture* target = nullptr;
    std::vector<nDraw::CommandTag> tags;
    u32 batches = 0;
};

}  // namespace

TEST_F(GlPrimitive, TexturedBlendedBatchAndTheSameFrameTwice) {
    const Image first = drawBatch();
    EXPECT_TRUE(noDriverError());
    ASSERT_EQ(first.width, kSize);
    EXPECT_EQ(batches, 3u);
    // Outside every quad: the clear.
    EXPECT_TRUE(isColour(first, 1, 1, 64, 64, 64, 255));
    // A white texel of the second quad at half its alpha over the clear.
    EXPECT_TRUE(isColour(first, 36, 4, 160, 160, 160, 255));
    // The untextured blue at half alpha over the clear.
    EXPECT_TRUE(isColour(first, 56, 40, 32, 32, 160, 255));
    // The additive quad adds green only.
    const u8* added = first.at(16, 48);
    EXPECT_EQ(added[0], 64);
    EXPECT_GT(added[1], 64);
    EXPECT_EQ(added[2], 64);
    EXPECT_TRUE(matchesReference("gl_render_primitive_textured_blended_batch", first));
    const Image second = drawBatch();
    EXPECT_EQ(first.rgba, second.rgba) << "the same frame drew two different pictures";
    EXPECT_TRUE(noDriverError());
}

}  // namespace gl_primitive_test
