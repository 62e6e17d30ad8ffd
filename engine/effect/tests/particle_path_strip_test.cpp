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

// Two-slot points (slot s of point i at [2 i + s]) from a list of
// previous and current positions.
std::vector<VxVector4> slots(const std::vector<VxVector4>& previous, const std::vector<VxVector4>& current) {
    std::vector<VxVector4> out;
    for (size_t i = 0; i < previous.size(); ++i) {
        out.push_back(previous[i]);
        out.push_back(current[i]);
    }
    return out;
}

// The strip point output: blended between the slots into records whose
// position alone is written (w 0 in 16-byte records); smoothed only from
// four points on; trimmed of collapsed ends, a trimmed run of two or three
// widened to four before it is smoothed.
TEST(ParticleStripTest, PointOutputBlendsTrimsAndSmooths) {
    const std::vector<VxVector4> was = {{0, 0, 0, 9}, {1, 0, 0, 9}, {2, 0, 0, 9}, {3, 0, 0, 9}, {4, 0, 0, 9}};
    const std::vector<VxVector4> now = {{0, 2, 0, 9}, {1, 2, 0, 9}, {2, 2, 0, 9}, {3, 2, 0, 9}, {4, 2, 0, 9}};
    const std::vector<VxVector4> pts = slots(was, now);
    std::vector<VxVector4> scratch(16);
    std::vector<u8> out(64 * 16, 0xEE);
    for (const auto& [t, y] : {std::pair{0.0f, 0.0f}, std::pair{1.0f, 2.0f}, std::pair{0.25f, 0.5f}}) {
        ASSERT_EQ(blendPoints32(out.data(), pts.data(), 5, 0, 1, t), 5u);
        EXPECT_FLOAT_EQ(positions(out, 32, 5)[3].y, y) << t;
    }
    EXPECT_EQ(out[32 + 12], 0xEE) << "a 32-byte record keeps what follows x, y and z";
    ASSERT_EQ(blendPoints(out.data(), 16, pts.data(), 5, 0, 1, 1.0f), 5u);
    EXPECT_FLOAT_EQ(positions(out, 16, 5)[1].w, 0.0f);

    // Three points are never smoothed; five with two between make 13.
    EXPECT_EQ(smoothPoints64(out.data(), pts.data(), 3, 0, 1, 1.0f, 2, scratch.data()), 3u);
    ASSERT_EQ(smoothPoints32(out.data(), pts.data(), 5, 0, 1, 1.0f, 2, scratch.data()), 13u);
    EXPECT_FLOAT_EQ(positions(out, 32, 13)[12].x, 4.0f);

    // Collapsed ends dropped: the run of the three distinct points.
    const std::vector<VxVector4> ends = {{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, {2, 0, 0, 0}};
    const std::vector<VxVector4> still = slots(ends, ends);
    ASSERT_EQ(trimPoints64(out.data(), still.data(), 5, 0, 1, 0.5f, scratch.data()), 3u);
    EXPECT_FLOAT_EQ(positions(out, 64, 3)[2].x, 2.0f);

    struct Case {
        const char* name;
        std::vector<VxVector4> points;
        u32 subdivisions, count;
        std::vector<f32> everyOtherX;  // the widened points, at every (subdivisions + 1)th record
    };
    const Case cases[] = {
        {"a run of two widened evenly", {{0, 0, 0, 0}, {0, 0, 0, 0}, {3, 0, 0, 0}, {3, 0, 0, 0}}, 1, 7, {0, 1, 2, 3}},
        {"a run of three", {{0, 0, 0, 0}, {3, 0, 0, 0}, {6, 0, 0, 0}, {6, 0, 0, 0}}, 1, 7, {0, 2, 4, 6}},
        {"nothing kept", {{1, 1, 1, 0}, {1, 1, 1, 0}, {1, 1, 1, 0}, {1, 1, 1, 0}}, 1, 0, {}},
        {"fewer than four only trimmed", {{0, 0, 0, 0}, {0, 0, 0, 0}, {3, 0, 0, 0}}, 2, 2, {0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<VxVector4> two = slots(c.points, c.points);
        const u32 n = static_cast<u32>(c.points.size());
        ASSERT_EQ(trimSmoothPoints32(out.data(), two.data(), n, 0, 1, 1.0f, c.subdivisions, scratch.data()), c.count);
        const u32 step = c.points.size() < 4 ? 1 : c.subdivisions + 1;
        const auto got = positions(out, 32, c.count);
        for (size_t i = 0; i < c.everyOtherX.size(); ++i) EXPECT_NEAR(got[i * step].x, c.everyOtherX[i], 1e-5f) << i;
    }
}

// A trail's history ring read newest first, copied or smoothed.
TEST(ParticleStripTest, TrailHistoryNewestFirst) {
    // The newest point at the head, 2: (2), then 1, 0, 4, 3.
    const VxVector4 ring[] = {{0, 0, 0, 5}, {1, 0, 0, 5}, {2, 0, 0, 5}, {3, 0, 0, 5}, {4, 0, 0, 5}};
    std::vector<u8> out(64 * 16, 0xEE);
    std::vector<VxVector4> scratch(8);
    ASSERT_EQ(copyTrailHistory(out.data(), 64, ring, 2, 5), 5u);
    const f32 xs[] = {2, 1, 0, 4, 3};
    const auto p = positions(out, 64, 5);
    for (u32 i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(p[i].x, xs[i]) << i;
    EXPECT_EQ(smoothTrailHistory(out.data(), 64, ring, 2, 3, 2, scratch.data()), 3u) << "three are only copied";
    ASSERT_EQ(smoothTrailHistory(out.data(), 64, ring, 2, 5, 1, scratch.data()), 9u);
    const auto q = positions(out, 64, 9);
    for (u32 i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(q[2 * i].x, xs[i]) << i;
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
