// The drawing rules the 2D effect kinds share: priorities and sort keys,
// colour blends between buffers, screen wrapping with copies across the
// edges, and a sprite quad's texel corners.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "engine/effect/Effect2DDraw.h"

using namespace Effect2DDraw;

namespace {

TEST(Fx2dDrawTest, PrioritiesAndSortKeys) {
    struct Case {
        s64 order, owner;
        bool drawn;
        u32 want;
    } cases[] = {
        {3, 4, true, 7},   {0x7FFF, 0, true, 0},          {0x9000, 0, true, 0x7FFE},
        {0, -1, false, 0}, {2, 0xFFFFFFFF, true, 0x7FFE},
    };
    for (const Case& c : cases) {
        u32 p = 0xDEAD;
        EXPECT_EQ(drawPriority(c.order, c.owner, &p), c.drawn) << c.order << " " << c.owner;
        if (c.drawn) {
            EXPECT_EQ(p, c.want) << c.order << " " << c.owner;
        }
    }
    EXPECT_EQ(sortKey(3, 0x7FFE, 0x1ABC), (3u << 27) | (0x7FFEu << 12) | 0xABCu);
}

TEST(Fx2dDrawTest, ColourBlendsEachByteWithAnArithmeticShift) {
    EXPECT_EQ(blendColour(0x00FF0010u, 0xFF00FF10u, 0), 0x00FF0010u);
    EXPECT_EQ(blendColour(0x00FF0010u, 0xFF00FF10u, 256), 0xFF00FF10u);
    // Half way: 0 -> 255 gives 127, 255 -> 0 gives 255 + (-255*128 >> 8) = 127.
    EXPECT_EQ(blendColour(0x00FF0000u, 0xFF00FF00u, 128), 0x7F7F7F00u);
}

TEST(Fx2dDrawTest, AxisWrapKeepsTheFraction) {
    struct Case {
        f32 x;
        u32 size;
        f32 want;
    } cases[] = {
        {10.5f, 100, 10.5f},   {-10.25f, 100, 89.75f}, {250.5f, 100, 50.5f},
        {-250.0f, 100, 50.0f}, {100.0f, 100, 100.0f},  {-0.5f, 100, -0.5f},  // trunc(-0.5) is 0: inside
        {37.0f, 0, 37.0f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(wrapAxis(c.x, c.size), c.want) << c.x << " " << c.size;
    EXPECT_TRUE(std::isfinite(wrapAxis(3.0e20f, 640)));
}

TEST(Fx2dDrawTest, ItemsReachingTheEdgesGetCopies) {
    const Box box{-10, -10, 10, 10};
    f32 out[9][2];
    // A corner with both wraps: itself, one horizontal, one vertical and
    // one diagonal copy, its own position last.
    u32 n = wrapCopies(3, 5, 5, box, 640, 480, out);
    ASSERT_EQ(n, 4u);
    std::set<std::pair<f32, f32>> got;
    for (u32 i = 0; i < n; ++i) got.insert({out[i][0], out[i][1]});
    EXPECT_EQ(got, (std::set<std::pair<f32, f32>>{{5, 5}, {645, 5}, {5, 485}, {645, 485}}));
    EXPECT_EQ(out[n - 1][0], 5.0f);
    EXPECT_EQ(out[n - 1][1], 5.0f);
    // Horizontal wrap only: the position wraps in x, no vertical copy.
    n = wrapCopies(1, -635, 5, box, 640, 480, out);
    ASSERT_EQ(n, 2u);
    EXPECT_FLOAT_EQ(out[1][0], 5.0f);
    EXPECT_FLOAT_EQ(out[0][0], 645.0f);
    // No wrap, or an item well inside: one draw.
    EXPECT_EQ(wrapCopies(0, 5, 5, box, 640, 480, out), 1u);
    EXPECT_EQ(wrapCopies(3, 300, 200, box, 640, 480, out), 1u);
    // A box wider than the screen reaches both sides.
    EXPECT_EQ(wrapCopies(3, 300, 200, Box{-400, -300, 400, 300}, 640, 480, out), 9u);
    // A screen of no size does not wrap.
    EXPECT_EQ(wrapCopies(3, 5, 5, box, 0, 0, out), 1u);
}

TEST(Fx2dDrawTest, SpriteTexelCorners) {
    struct Case {
        u32 type;
        s32 want[4][2];
    } cases[] = {
        {0, {{10, 20}, {42, 20}, {10, 36}, {42, 36}}},
        {TYPE_MIRROR_U, {{41, 20}, {9, 20}, {41, 36}, {9, 36}}},
        {TYPE_MIRROR_V, {{10, 35}, {42, 35}, {10, 19}, {42, 19}}},
        {TYPE_ROTATE, {{41, 20}, {42, 36}, {10, 20}, {11, 36}}},
        {TYPE_ROTATE | TYPE_MIRROR_U | TYPE_MIRROR_V, {{8, 35}, {9, 19}, {41, 35}, {42, 19}}},
    };
    for (const Case& c : cases) {
        s32 uv[4][2];
        spriteTexels(10, 20, 32, 16, c.type, uv);
        for (u32 i = 0; i < 4; ++i) {
            EXPECT_EQ(uv[i][0], c.want[i][0]) << std::hex << c.type << " corner " << i;
            EXPECT_EQ(uv[i][1], c.want[i][1]) << std::hex << c.type << " corner " << i;
        }
    }
}

}  // namespace
