// Billboard quads drawn on the GL back end through the primitive system: the
// particle writers give all four vertices the quad's centre and carry the
// corners in the vertex, so the vertex program must spread them. Seen by a
// camera from above and to the side, a quad still shows as a square with
// area round its centre, facing the camera; a turned quad shows as a
// diamond, and the texture's rectangle in texels lands on the corners.
#include "engine/render/glimages/tests/EffectPictureFixture.h"

#include <cstring>
#include <memory>
#include <vector>

#include "engine/base/VxBytes.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/primitive/sPrimitive.h"

namespace billboard_quad_gl_test {

using namespace glrender;

constexpr u32 kTags = 4096;
constexpr u32 kSize = 64;
constexpr u32 kTexels = 16;
constexpr u32 kPackedCorners = 0x400000u;  // draw flag: corners in bytes 28-29

// One billboard quad's four vertices at `centre` (corners top left, top
// right, bottom left, bottom right), in the packed layout: u and v in
// texels, size 8.8, turn in 4096ths, corner offsets as signed bytes.
std::vector<u8> packedQuad(const f32 centre[3], u32 colour, u32 w, u32 h, f32 size, u32 turn) {
    std::vector<u8> out(4 * nPrim::kVertexSize, 0);
    const s8 cx = static_cast<s8>(w >> 3), cy = static_cast<s8>(h >> 3);
    const s8 corners[4][2] = {
        {static_cast<s8>(-cx), cy}, {cx, cy}, {static_cast<s8>(-cx), static_cast<s8>(-cy)}, {cx, static_cast<s8>(-cy)}};
    const u16 uv[4][2] = {
        {0, 0}, {static_cast<u16>(w), 0}, {0, static_cast<u16>(h)}, {static_cast<u16>(w), static_cast<u16>(h)}};
    for (u32 k = 0; k < 4; ++k) {
        u8* v = out.data() + k * nPrim::kVertexSize;
        std::memcpy(v, centre, 12);
        writeLE32(v + 12, colour);
        writeLE16(v + 16, uv[k][0]);
        writeLE16(v + 18, uv[k][1]);
        writeLE16(v + 20, 0x8000);
        writeLE16(v + 24, static_cast<u16>(size * 256.0f));
        writeLE16(v + 26, static_cast<u16>(turn & 0xFFF));
        v[28] = static_cast<u8>(corners[k][0]);
        v[29] = static_cast<u8>(corners[k][1]);
        v[31] = static_cast<u8>(-128);
    }
    return out;
}

// A sized quad: the corners in sixteenths of a world unit as 16-bit
// values (`half` is in units), the turn unmasked.
std::vector<u8> sizedQuad(const f32 centre[3], u32 colour, s16 half, s16 turn) {
    std::vector<u8> out(4 * nPrim::kVertexSize, 0);
    const s16 h = static_cast<s16>(half * 16), m = static_cast<s16>(-h);
    const s16 corners[4][2] = {{m, h}, {h, h}, {m, m}, {h, m}};
    for (u32 k = 0; k < 4; ++k) {
        u8* v = out.data() + k * nPrim::kVertexSize;
        std::memcpy(v, centre, 12);
        writeLE32(v + 12, colour);
        writeLE16(v + 20, 0x8000);
        writeLE16(v + 24, static_cast<u16>(turn));
        writeLE16(v + 26, static_cast<u16>(corners[k][0]));
        writeLE16(v + 28, static_cast<u16>(corners[k][1]));
        writeLE16(v + 30, static_cast<u16>(-128));
    }
    return out;
}

struct Quad {
    std::vector<u8> vertices;
    u32 kind;
    u32 flags;
    bool textured;
};

// Covered pixels along the row and the column through the picture's centre
// (pixels that are not the black clear).
struct Spread {
    u32 across = 0;
    u32 down = 0;
};

bool covered(const Image& image, u32 x, u32 y) {
    const u8* p = image.at(x, y);
    return p[0] > 8 || p[1] > 8 || p[2] > 8;
}

Spread spreadOf(const Image& image) {
    Spread s;
    for (u32 i = 0; i < kSize; ++i) {
        s.across += covered(image, i, kSize / 2) ? 1u : 0u;
        s.down += covered(image, kSize / 2, i) ? 1u : 0u;
    }
    return s;
}

u32 area(const Image& image) {
    u32 n = 0;
    for (u32 y = 0; y < kSize; ++y)
        for (u32 x = 0; x < kSize; ++x) n += covered(image, x, y) ? 1u : 0u;
    return n;
}

class BillboardQuadGl : public effectpicture::PictureFixture {
protected:
    void SetUp() override {
        const bool ready = setUpPicture(kSize, kTags);
        if (IsSkipped()) return;
        ASSERT_TRUE(ready);
        // A 16 x 16 texture: its left half white, its right half blue, so
        // the texture's rectangle shows which way the corners went.
        std::vector<u8> texels(kTexels * kTexels * 4, 255);
        for (u32 y = 0; y < kTexels; ++y)
            for (u32 x = kTexels / 2; x < kTexels; ++x) {
                texels[(y * kTexels + x) * 4 + 0] = 0;
                texels[(y * kTexels + x) * 4 + 1] = 0;
            }
        halves = new nDraw::Texture(kTexels, kTexels, 1, 1, 7, 0, 0, nullptr, texels.data());
        ASSERT_NE(halves->getHandle(), nullptr);
    }

    void releasePictureTextures() override {
        if (halves) halves->release();
        halves = nullptr;
    }

    // The quads through one frame, seen from up, right and in front of the
    // origin, cleared to black.
    Image draw(const std::vector<Quad>& quads) {
        const VxMatrix view =
            matrixLookAtLH({300.0f, 250.0f, -350.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f});
        return drawPicture(
            view, matrixPerspectiveLH(10.0f, 10000.0f, 1.0f, 1.0f), 0x10000, 64, [&](cDraw* d, sPrimitive& prim) {
                cPrim* c = prim.beginContext(d, 17, nullptr);
                EXPECT_NE(c, nullptr);
                if (!c) return;
                const u32 textured = addPrimStateEntry(&c->mStateWindow, {2u, {halves, nullptr, nullptr, nullptr}});
                EXPECT_NE(textured, 0u);
                s32 depth = 300;
                for (const Quad& q : quads) {
                    nPrim::Record r{};
                    const u32 header = q.textured ? textured << 16 : 0u;
                    initPrimDrawRecord(&r, q.kind, header, q.flags, makePrimSortKey(17, depth--, 0), nullptr, nullptr,
                                       q.vertices.data(), 0, 4, 6);
                    EXPECT_EQ(pushDrawCommands(&c->mTagList, &r, 1), 0u);
                }
            });
    }

    nDraw::Texture* halves = nullptr;
};

const f32 kOrigin[3] = {0.0f, 0.0f, 0.0f};

// A textured quad of a 16-texel pattern at size 12: 96 world units each side
// of its centre, a square on the screen although the camera looks at it from
// above and to the side; the texture's left half on the quad's left.
TEST_F(BillboardQuadGl, PackedCornersSpreadIntoAScreenSquareFacingTheCamera) {
    const Image image = draw({{packedQuad(kOrigin, 0xFFFFFFFFu, kTexels, kTexels, 12.0f, 0), 4, kPackedCorners, true}});
    ASSERT_EQ(image.width, kSize);
    const Spread s = spreadOf(image);
    EXPECT_GT(s.across, 8u) << "the quad has no width";
    EXPECT_GT(s.down, 8u) << "the quad has no height";
    EXPECT_NEAR(static_cast<f32>(s.across), static_cast<f32>(s.down), 1.0f) << "the quad does not face the camera";
    // Left of the centre the white half, right of it the blue one.
    EXPECT_TRUE(isColour(image, kSize / 2 - s.across / 4, kSize / 2, 255, 255, 255, 255, 2));
    EXPECT_TRUE(isColour(image, kSize / 2 + s.across / 4, kSize / 2, 0, 0, 255, 255, 2));
    EXPECT_TRUE(isColour(image, 1, 1, 0, 0, 0, 255, 1)) << "the corner of the picture";
    EXPECT_TRUE(matchesReference("gl_billboard_packed_quad", image));
}

// A quad turned an eighth of a turn (512 units) covers a diamond:
// along the centre's row and column it reaches sqrt 2 further, with the
// same area.
TEST_F(BillboardQuadGl, ATurnedQuadIsADiamondOfTheSameArea) {
    const Image upright =
        draw({{packedQuad(kOrigin, 0xFF00FF00u, kTexels, kTexels, 12.0f, 0), 4, kPackedCorners, false}});
    const Image turned =
        draw({{packedQuad(kOrigin, 0xFF00FF00u, kTexels, kTexels, 12.0f, 512), 4, kPackedCorners, false}});
    const Spread a = spreadOf(upright), b = spreadOf(turned);
    ASSERT_GT(a.across, 4u);
    EXPECT_NEAR(static_cast<f32>(b.across) / static_cast<f32>(a.across), 1.41421f, 0.15f);
    EXPECT_NEAR(static_cast<f32>(area(turned)) / static_cast<f32>(area(upright)), 1.0f, 0.1f);
    EXPECT_TRUE(matchesReference("gl_billboard_turned_quad", turned));
}

// Sized quads carry their corners in sixteenths of a unit (16-bit) and no size: one
// of 96 units each side covers what the packed quad of 96 units covers.
TEST_F(BillboardQuadGl, SizedCornersCoverWhatTheSameSizeOfPackedCornersCovers) {
    const Image packed =
        draw({{packedQuad(kOrigin, 0xFFFF0000u, kTexels, kTexels, 12.0f, 0), 4, kPackedCorners, false}});
    const Image sized = draw({{sizedQuad(kOrigin, 0xFFFF0000u, 96, 0), 4, 0u, false}});
    const Spread p = spreadOf(packed), s = spreadOf(sized);
    ASSERT_GT(p.across, 8u);
    EXPECT_NEAR(static_cast<f32>(s.across), static_cast<f32>(p.across), 1.0f);
    EXPECT_NEAR(static_cast<f32>(s.down), static_cast<f32>(p.down), 1.0f);
    EXPECT_TRUE(matchesReference("gl_billboard_sized_quad", sized));
}

}  // namespace billboard_quad_gl_test
