/*
 * Checks how subtractRect splits what is left of A once B is cut out: it fills an array of up to
 * four rectangles and returns how many it wrote. Fixed cases pin the count, the order and the
 * exact pieces, and a second group feeds it empty rectangles. The last test sweeps B over a small
 * grid and compares the pieces with sets of unit cells, which serve as the independent answer.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "engine/math/VxRect.h"

namespace {

// Right and bottom are exclusive, so {0, 0, 2, 1} gives (0,0) and (1,0). An empty or inverted
// rectangle gives an empty set because the loops never start.
std::set<std::pair<int, int>> cells(const VxRect& r) {
    std::set<std::pair<int, int>> s;
    for (int x = r.left; x < r.right; ++x)
        for (int y = r.top; y < r.bottom; ++y) s.insert({x, y});
    return s;
}

}  // namespace

TEST(SubtractRect, WorkedValues) {
    const VxRect a{0, 0, 10, 10};
    VxRect out[4];

    // B lies inside A: the left and right strips keep the full height 0 to 10, and the top and
    // bottom pieces only fill the columns 3 to 6 between them.
    ASSERT_EQ(subtractRect(a, {3, 3, 6, 6}, out), 4);
    EXPECT_EQ(out[0], (VxRect{0, 0, 3, 10}));
    EXPECT_EQ(out[1], (VxRect{6, 0, 10, 10}));
    EXPECT_EQ(out[2], (VxRect{3, 0, 6, 3}));
    EXPECT_EQ(out[3], (VxRect{3, 6, 6, 10}));

    ASSERT_EQ(subtractRect(a, {10, 0, 20, 10}, out), 1);  // touching edge
    EXPECT_EQ(out[0], a);
    EXPECT_EQ(subtractRect(a, {-1, -1, 11, 11}, out), 0);
    EXPECT_EQ(subtractRect(a, a, out), 0);

    ASSERT_EQ(subtractRect(a, {-1, -1, 4, 4}, out), 2);  // covers the top-left corner
    EXPECT_EQ(out[0], (VxRect{0, 4, 10, 10}));
    EXPECT_EQ(out[1], (VxRect{4, 0, 10, 4}));
}

TEST(SubtractRect, EmptyRectangleRemovesNothing) {
    const VxRect a{0, 0, 10, 10};
    VxRect out[4];
    // No area, both axes inverted, and only the vertical axis inverted (top 8, bottom 3).
    for (const VxRect& b : {VxRect{5, 5, 5, 5}, VxRect{6, 6, 4, 4}, VxRect{2, 8, 7, 3}}) {
        ASSERT_EQ(subtractRect(a, b, out), 1);
        EXPECT_EQ(out[0], a);
    }
}

// Over every placement of B on a small grid (all sixteen combinations of the
// sides that stick out), the pieces are non-empty, never overlap and cover
// exactly A minus B.
TEST(SubtractRect, PiecesTileTheDifferenceForEveryPlacement) {
    // The grid runs from 0 to 8, so B can stick out of A by up to two cells, touch it or miss it
    // on each side.
    const VxRect a{2, 2, 6, 6};
    const auto cellsA = cells(a);
    std::set<int> seen;
    for (int bl = 0; bl <= 8; ++bl)
        for (int br = bl + 1; br <= 8; ++br)
            for (int bt = 0; bt <= 8; ++bt)
                for (int bb = bt + 1; bb <= 8; ++bb) {
                    const VxRect b{bl, bt, br, bb};
                    VxRect out[4];
                    const int n = subtractRect(a, b, out);
                    ASSERT_GE(n, 0);
                    ASSERT_LE(n, 4);
                    auto want = cellsA;
                    for (const auto& c : cells(b)) want.erase(c);
                    std::set<std::pair<int, int>> got;
                    // The set merges cells that two pieces share while total counts them twice, so
                    // the two sizes agree only without overlap.
                    size_t total = 0;
                    for (int i = 0; i < n; ++i) {
                        EXPECT_LT(out[i].left, out[i].right);
                        EXPECT_LT(out[i].top, out[i].bottom);
                        const auto c = cells(out[i]);
                        total += c.size();
                        got.insert(c.begin(), c.end());
                    }
                    ASSERT_EQ(got, want) << bl << "," << bt << "," << br << "," << bb;
                    ASSERT_EQ(total, got.size())
                        << "overlapping pieces for " << bl << "," << bt << "," << br << "," << bb;
                    // One bit for each side of A left uncovered: B = {3, 3, 5, 5} sets all four
                    // (15), and a B covering A sets none.
                    seen.insert((a.left < bl) << 3 | (br < a.right) << 2 | (a.top < bt) << 1 | (bb < a.bottom));
                }
    EXPECT_EQ(seen.size(), 16u);
}
