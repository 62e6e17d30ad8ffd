// Path travel, arc-length look-ups, strip subdivision and the wide-run
// search.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/effect/ParticlePath.h"
#include "engine/effect/ParticleStrip.h"

namespace {

using namespace ParticlePath;
using namespace ParticleStrip;

TEST(ParticlePathTest, AxisTravelStopsOrRunsOnPastTheEnds) {
    struct Case {
        f32 d;
        bool looping;
        f32 expectedY;
        u32 result;
    } cases[] = {
        {-1, false, 0, END_REACHED},  {-1, true, -1, END_REACHED}, {3, false, 3, 0},
        {12, false, 10, END_REACHED}, {12, true, 12, END_REACHED}, {10, false, 10, 0},
    };
    for (const Case& c : cases) {
        const Travel t = alongAxis({0, 1, 0, 0}, c.d, 10.0f, c.looping);
        EXPECT_FLOAT_EQ(t.mOffset.y, c.expectedY) << c.d;
        EXPECT_EQ(t.mResult, c.result) << c.d;
    }
}

TEST(ParticlePathTest, PolylineTravelByDistance) {
    const VxVector4 pts[] = {{0, 0, 0, 0}, {4, 0, 0, 0}, {4, 3, 0, 0}};
    const VxVector4 owner{10, 20, 30, 0};
    struct Case {
        f32 d;
        VxVector4 expected;
        u32 result;
    } cases[] = {
        {0, {10, 20, 30, 0}, 0},           {2, {12, 20, 30, 0}, 0},           {5, {14, 21, 30, 0}, 0},
        {7, {14, 23, 30, 0}, END_REACHED}, {9, {14, 23, 30, 0}, END_REACHED},
    };
    for (const Case& c : cases) {
        const Travel t = alongPolyline(pts, 3, 7.0f, c.d, owner);
        EXPECT_FLOAT_EQ(t.mOffset.x, c.expected.x) << c.d;
        EXPECT_FLOAT_EQ(t.mOffset.y, c.expected.y) << c.d;
        EXPECT_EQ(t.mResult, c.result) << c.d;
    }
    EXPECT_EQ(alongPolyline(nullptr, 0, 7.0f, 1.0f, owner).mOffset.x, 10.0f);
}

TEST(ParticlePathTest, ParameterAtLengthAndWrapping) {
    const f32 table[] = {1, 3, 6, 10};
    EXPECT_FLOAT_EQ(pathParameterAtLength(table, 4, 0.5f, 0), 0.5f);
    EXPECT_FLOAT_EQ(pathParameterAtLength(table, 4, 4.5f, 0), 2.5f);
    EXPECT_FLOAT_EQ(pathParameterAtLength(table, 4, 4.5f, 2.2f), 2.5f);
    EXPECT_FLOAT_EQ(pathParameterAtLength(table, 4, 11.0f, 0), 4.0f);
    // A closed path walked backwards by a quarter sits three quarters along.
    EXPECT_FLOAT_EQ(wrapDistance(-2.5f, 10.0f), 7.5f);
    EXPECT_FLOAT_EQ(wrapDistance(23.0f, 10.0f), 3.0f);
    EXPECT_FLOAT_EQ(wrapDistance(5.0f, 0.0f), 0.0f);
    EXPECT_EQ(lengthTableSize(3, 5), 64u);
}

TEST(ParticlePathTest, ArcLengthsOfStraightCurvesAreTheirChords) {
    // Keys evenly on a line: both curves run straight, so the lengths are
    // the distances along it.
    f32 out[4];
    const f32 total = hermiteArcLengths(out, {0, 0, 0, 0}, {4, 0, 0, 0}, {8, 0, 0, 0}, 1.0f, 4);
    EXPECT_NEAR(total, 5.0f, 1e-5f);
    EXPECT_NEAR(out[3], 5.0f, 1e-5f);
    for (u32 k = 0; k + 1 < 4; ++k) EXPECT_LT(out[k], out[k + 1]);

    const VxVector4 window[4] = {{0, 0, 0, 0}, {2, 0, 0, 0}, {4, 0, 0, 0}, {6, 0, 0, 0}};
    const f32 cubic = cubicArcLengths(out, window, 1, 0.0f, 4);
    EXPECT_NEAR(cubic, 2.0f, 1e-5f);
    EXPECT_NEAR(out[1], 1.0f, 1e-5f);
}

std::vector<VxVector4> positions(const std::vector<u8>& out, u32 stride, u32 n) {
    std::vector<VxVector4> p(n);
    for (u32 i = 0; i < n; ++i) std::memcpy(&p[i], out.data() + i * stride, sizeof(VxVector4));
    return p;
}

TEST(ParticleStripTest, SubdivisionKeepsPointsAndInsertsBetweenThem) {
    const VxVector4 line[] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}};
    std::vector<u8> out(64 * 8, 0xEE);
    ASSERT_EQ(subdivideStrip32(out.data(), line, 3, 1), 5u);
    const auto p = positions(out, 32, 5);
    // The last segment's window folds back to the point before the last,
    // so its curve bows out past the straight line (1.625, not 1.5).
    const f32 xs[] = {0, 0.5f, 1, 1.625f, 2};
    for (u32 i = 0; i < 5; ++i) EXPECT_NEAR(p[i].x, xs[i], 1e-5f) << i;
    EXPECT_EQ(out[32 + 16], 0xEE) << "only the position of a record is written";

    // r = 0 copies; one point writes one; none writes nothing.
    ASSERT_EQ(subdivideStrip64(out.data(), line, 3, 0), 3u);
    EXPECT_FLOAT_EQ(positions(out, 64, 3)[2].x, 2.0f);
    ASSERT_EQ(subdivideStrip64(out.data(), line, 1, 4), 1u);
    EXPECT_EQ(subdivide(out.data(), 16, line, 0, 4), 0u);

    // Two points: one segment that is both first and last, inside the input.
    const VxVector4 two[] = {{0, 0, 0, 0}, {0, 3, 0, 0}};
    ASSERT_EQ(subdivideStrip32(out.data(), two, 2, 2), 4u);
    const auto q = positions(out, 32, 4);
    EXPECT_FLOAT_EQ(q[0].y, 0.0f);
    EXPECT_FLOAT_EQ(q[3].y, 3.0f);
    EXPECT_TRUE(q[1].y > 0.0f && q[1].y < q[2].y && q[2].y < 3.0f);

    // A bent strip passes through its points and bulges between them.
    const VxVector4 bent[] = {{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 0, 0, 0}, {3, 1, 0, 0}};
    ASSERT_EQ(subdivideStrip32(out.data(), bent, 4, 3), 13u);
    const auto b = positions(out, 32, 13);
    for (u32 i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(b[i * 4].y, bent[i].y);
}

TEST(ParticleStripTest, WideRunSearch) {
    struct Case {
        std::vector<f32> xs;
        bool found;
        u32 first, end;
    } cases[] = {
        {{0, 0.1f, 0.2f, 0.3f}, false, 3, 0},
        {{0, 0.1f, 2, 4, 4.1f, 6}, true, 1, 3},
        {{0, 2, 4, 6}, true, 0, 3},
        {{0, 0.1f, 0.2f, 5}, true, 2, 3},
    };
    for (const Case& c : cases) {
        const u32 n = static_cast<u32>(c.xs.size());
        for (u32 stride : {16u, 32u, 64u}) {
            std::vector<u8> recs(stride * n, 0);
            for (u32 i = 0; i < n; ++i) {
                const VxVector4 p{c.xs[i], 0, 0, 0};
                std::memcpy(recs.data() + i * stride, &p, sizeof p);
            }
            ParticleStrip::Run run{};
            // Scale 2: segments longer than sqrt(0.4) count.
            EXPECT_EQ(findWideRun(recs.data(), stride, n - 1, 2.0f, &run), c.found);
            EXPECT_EQ(run.mFirst, c.first);
            EXPECT_EQ(run.mEnd, c.end);
        }
    }
}

}  // namespace
