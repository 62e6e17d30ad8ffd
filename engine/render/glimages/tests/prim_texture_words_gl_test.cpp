// The texture words of the quad and strip kinds on the GL back end: a
// world quad (kind 3, and as a quad patch, kind 19) and a screen line strip
// (kind 9) carry their texture coordinates as signed 16-bit words times
// 4096, as the effects write them, and show the texture they bind.
#include "testing/GlRenderFixture.h"

#include <memory>
#include <vector>

#include "engine/math/VxMatrixOps.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/primitive/sPrimitive.h"

namespace prim_texture_words_gl_test {

using namespace glrender;

// Position, colour, u and v times 4096, the shading word and the level,
// then the bytes the lit kinds use.
struct WordVertex {
    f32 x, y, z;
    u8 rgba[4];
    s16 u, v, shading, level;
    u8 spare[8];
};
static_assert(sizeof(WordVertex) == nPrim::kVertexSize);

constexpr u32 kSize = 64;
constexpr u32 kTags = 4096;

s16 word(f32 t) { return static_cast<s16>(t * 4096.0f); }

class PrimTextureWordsGl : public GlRenderFixture {
protected:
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

    // One frame cleared to black with one primitive of the kind over the
    // checker state.
    Image drawOne(u32 kind, const std::vector<WordVertex>& vertices, u32 indices = 0) {
        render->beginFrame();
        auto draw = std::make_unique<cDraw>();
        draw->beginFrame(tags.data(), kTags);
        const s32 viewport[4] = {0, 0, static_cast<s32>(kSize), static_cast<s32>(kSize)};
        draw->setRenderTarget(target->getRenderTargetView(0), nullptr, 0);
        draw->setView(vxIdentity(), vxIdentity(), viewport, 0.0f);
        const f32 black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        draw->clear(0xF, black, 1.0f, 0);
        sPrimitive prim(0x10000, 64 * nPrim::kTagSize);
        prim.beginFrame();
        EXPECT_EQ(primPushLayer(draw.get(), nullptr, 0, 1), 0u);
        cPrim* c = prim.beginContext(draw.get(), 17, nullptr);
        EXPECT_NE(c, nullptr);
        if (!c) return Image{};
        const u32 state = addPrimStateEntry(&c->mStateWindow, {2u, {checker, nullptr, nullptr, nullptr}});
        EXPECT_NE(state, 0u);
        nPrim::Record r{};
        initPrimDrawRecord(&r, kind, state << 16, 0, makePrimSortKey(17, 100, 0), nullptr, nullptr, vertices.data(), 0,
                           static_cast<u32>(vertices.size()), indices);
        EXPECT_EQ(pushDrawCommands(&c->mTagList, &r, 1), 0u);
        EXPECT_EQ(primFlush(draw.get(), nullptr, 0), 0u);
        EXPECT_EQ(draw->getStatus() & cDraw::STATUS_BATCH_FAILED, 0u);
        const u32 n = draw->finish();
        render->endFrame();
        render->executeList(draw->getTags(), n);
        EXPECT_TRUE(noDriverError());
        return readBack(target->getHandle());
    }

    // How many of the row's pixels are white and how many blue.
    static void countRow(const Image& image, u32 y, u32* white, u32* blue) {
        *white = *blue = 0;
        for (u32 x = 0; x < image.width; ++x) {
            const u8* p = image.at(x, y);
            if (p[0] > 200 && p[1] > 200 && p[2] > 200) ++*white;
            if (p[0] < 50 && p[1] < 50 && p[2] > 200) ++*blue;
        }
    }

    nDraw::Texture* checker = nullptr;
    nDraw::Texture* target = nullptr;
    std::vector<nDraw::CommandTag> tags;
};

// The world quad over most of the view (clip space through the identity
// camera), the whole texture on it, corners 0-3 as the shape builders number
// them.
std::vector<WordVertex> worldQuad() {
    const u8 white[4] = {255, 255, 255, 255};
    auto at = [&](f32 x, f32 y, f32 u, f32 v) {
        return WordVertex{x, y, 0.5f, {white[0], white[1], white[2], white[3]}, word(u), word(v), -32768, 256, {}};
    };
    return {at(-0.75f, 0.75f, 0, 0), at(0.75f, 0.75f, 1, 0), at(-0.75f, -0.75f, 0, 1), at(0.75f, -0.75f, 1, 1)};
}

// The quad shows the checker: both texel colours on a row across it, and
// the four cells of its top row in order (filtered at their centres).
TEST_F(PrimTextureWordsGl, WorldQuadShowsItsTexture) {
    const Image image = drawOne(3, worldQuad());
    ASSERT_EQ(image.width, kSize);
    u32 white = 0, blue = 0;
    countRow(image, 14, &white, &blue);
    EXPECT_GE(white, 8u) << "the quad shows no white texels";
    EXPECT_GE(blue, 8u) << "the quad shows no blue texels: flat in one texel";
    // Top row, cells 12 pixels wide from x = 8: white, blue, white, blue.
    EXPECT_TRUE(isColour(image, 14, 14, 255, 255, 255, 255, 40));
    EXPECT_TRUE(isColour(image, 26, 14, 0, 0, 255, 255, 40));
    EXPECT_TRUE(isColour(image, 38, 14, 255, 255, 255, 255, 40));
    EXPECT_TRUE(isColour(image, 50, 14, 0, 0, 255, 255, 40));
    EXPECT_TRUE(isColour(image, 2, 2, 0, 0, 0, 255)) << "outside the quad";
    EXPECT_TRUE(matchesReference("gl_prim_words_quad", image));

    // As a quad patch (kind 19: six indices, two three-point patches
    // through the tessellating pass, whose programs are cache files) the
    // same quad with the same texture.
    shader->setDynamicShaderLoading(true);
    const Image patch = drawOne(19, worldQuad(), 6);
    EXPECT_TRUE(isColour(patch, 14, 14, 255, 255, 255, 255, 40));
    EXPECT_TRUE(isColour(patch, 26, 14, 0, 0, 255, 255, 40));
    EXPECT_TRUE(matchesReference("gl_prim_words_quad", patch));
}

// A screen line strip across the view, its u running over the texture:
// the line shows the checker's row, white and blue in turn.
TEST_F(PrimTextureWordsGl, ScreenStripShowsItsTexture) {
    std::vector<WordVertex> strip;
    const u32 points = 9;
    for (u32 i = 0; i < points; ++i) {
        const f32 t = static_cast<f32>(i) / static_cast<f32>(points - 1);
        strip.push_back(
            WordVertex{8.0f + 48.0f * t, 32.5f, 0.5f, {255, 255, 255, 255}, word(t), word(0.1f), -32768, 256, {}});
    }
    const Image image = drawOne(9, strip);
    ASSERT_EQ(image.width, kSize);
    u32 white = 0, blue = 0;
    countRow(image, 32, &white, &blue);
    EXPECT_GE(white, 8u) << "the strip shows no white texels";
    EXPECT_GE(blue, 8u) << "the strip shows no blue texels";
    EXPECT_TRUE(matchesReference("gl_prim_words_screen_strip", image));
}

}  // namespace prim_texture_words_gl_test
