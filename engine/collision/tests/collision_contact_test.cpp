/*
 * Checks small geometry helpers for collision contacts against inputs whose answers can be worked
 * out by hand: clipping, box sections, interval overlap, box features, triangle weights and line
 * distances. The helpers answer with a bool, count, code or distance and write further results
 * through pointers, so the tests check both. No state passes between tests; they share only the
 * constant box and the vector comparison. The two box tests rest on one face numbering, in which a
 * mask of face bits names a face, an edge or a corner.
 */
#include <gtest/gtest.h>

#include "engine/collision/tests/ConvexTestSupport.h"

#include <cmath>

#include "engine/collision/VxCollisionContact.h"
#include "engine/math/VxDistance.h"
#include "engine/math/VxShapeOps.h"

namespace collision_contact_test {

namespace {

using convex_test::v3;

void expectVec(const VxVector4& a, const VxVector4& b, float tol = 1e-5f) { convex_test::expectVec(a, b, tol); }

// Three different side lengths, so a result with two axes swapped cannot pass by symmetry.
const VxAABB kBox{v3(0, 0, 0), v3(1, 2, 3)};

TEST(VxCollisionContactClip, KeepsThePositiveSide) {
    const VxPlane plane{{v3(1, 0, 0, -1)}};  // x >= 1
    const VxVector4 square[4] = {v3(0, 0, 0), v3(2, 0, 0), v3(2, 2, 0), v3(0, 2, 0)};
    // Cutting a convex polygon with one plane adds at most one corner, so four points need room
    // for five.
    VxVector4 out[5];
    float dist[5];
    int n = -1;
    ASSERT_TRUE(clipPolygonPlane(plane, square, 4, out, dist, &n));
    ASSERT_EQ(n, 4);
    // prev = last point (0,2) is behind: the first edge enters at (1,0).
    expectVec(out[0], v3(1, 0, 0));
    EXPECT_EQ(dist[0], 0.0f);
    expectVec(out[1], v3(2, 0, 0));
    EXPECT_FLOAT_EQ(dist[1], 1.0f);
    expectVec(out[2], v3(2, 2, 0));
    expectVec(out[3], v3(1, 2, 0));

    // Distance here is x - 5, at best -3 for this square, so nothing survives. The count must
    // still be written as 0 rather than left at the earlier 4.
    const VxPlane far{{v3(1, 0, 0, -5)}};
    EXPECT_FALSE(clipPolygonPlane(far, square, 4, out, dist, &n));
    EXPECT_EQ(n, 0);
    const VxPlane behind{{v3(1, 0, 0, 5)}};
    ASSERT_TRUE(clipPolygonPlane(behind, square, 4, out, dist, &n));
    EXPECT_EQ(n, 4);
    EXPECT_FALSE(clipPolygonPlane(behind, square, 0, out, dist, &n));

    // A point exactly on the plane is kept once, with no extra crossing after it.
    const VxVector4 tri[3] = {v3(1, 0, 0), v3(2, 1, 0), v3(0, 1, 0)};
    // The distances are 0, 1 and -1. The on-plane corner is kept as itself, (2, 1) is kept, and
    // the edge back to (0, 1) crosses at (1, 1): three points, not four.
    ASSERT_TRUE(clipPolygonPlane(plane, tri, 3, out, dist, &n));
    ASSERT_EQ(n, 3);
    expectVec(out[0], v3(1, 0, 0));
    EXPECT_EQ(dist[0], 0.0f);
    expectVec(out[1], v3(2, 1, 0));
    expectVec(out[2], v3(1, 1, 0));
}

TEST(VxCollisionContactObb, PlaneCutsTheBoxIntoFaceSegments) {
    VxOBB box{vxIdentity(), v3(1, 1, 1)};
    const VxPlane mid{{v3(0, 1, 0, 0)}};  // y = 0 through the centre
    VxLineSegment seg[6];
    // The top and bottom faces are parallel to the cut and give no segment. Each side face gives
    // one across its full width of 2, hence the squared length of 4 below.
    ASSERT_EQ(obbPlaneSection(box, mid, seg), 4);  // the four side faces
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(seg[i].p0.y, 0.0f, 1e-5f);
        EXPECT_NEAR(seg[i].p1.y, 0.0f, 1e-5f);
        EXPECT_NEAR(vxDistanceSq3(seg[i].p0, seg[i].p1), 4.0f, 1e-4f);
    }
    const VxPlane miss{{v3(0, 1, 0, -5)}};
    EXPECT_EQ(obbPlaneSection(box, miss, seg), 0);
}

TEST(VxCollisionContactInterval, Cases) {
    struct Case {
        float a0, a1, b0, b1;
        int result;
        float amount;
        int side;
    };
    // Result 0 means apart, with the gap as amount: 3..4 against 1..2 gives 3 - 2 = 1. Result 1
    // means overlapping, with the smaller overlap negated: 0..4 against 3..5 gives -(4 - 3) = -1.
    // Side is 1 when the first interval lies on the lower side, otherwise 0. Result 2 writes
    // neither output, so the preset 99 stays.
    const Case cases[] = {
        {3, 4, 1, 2, 0, 1, 0},  {0, 1, 2, 4, 0, 1, 1},   {1, 2, 0, 1, 0, 0, 0},  // touching: apart by 0
        {0, 2, 1, 3, 1, -1, 1}, {1, 3, 0, 2, 1, -1, 0},  // equal overlaps: side 0
        {0, 4, 3, 5, 1, -1, 1}, {2, 2, 5, 5, 2, 99, 99}, {1, 3, 1, 3, 2, 99, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a0 << " " << c.a1 << " " << c.b0 << " " << c.b1);
        float amount = 99;
        int side = 99;
        EXPECT_EQ(intervalOverlap(c.a0, c.a1, c.b0, c.b1, &amount, &side), c.result);
        EXPECT_FLOAT_EQ(amount, c.amount);
        EXPECT_EQ(side, c.side);
    }
}

TEST(VxCollisionContactBox, FeaturesByFaceBits) {
    // Bits 1 and 2 are minimum and maximum X, 4 and 8 the same for Y, 16 and 32 for Z. An edge is
    // where two faces of different axes meet, so 9 = 1 + 8 is minimum X with maximum Y. Three axis
    // pairs with four choices each give these twelve masks.
    const unsigned edgeMasks[] = {5, 6, 9, 10, 17, 18, 20, 24, 33, 34, 36, 40};
    for (unsigned m : edgeMasks) {
        SCOPED_TRACE(m);
        VxLineSegment e, segs[4];
        ASSERT_TRUE(aabbEdgeFromFaces(&e, kBox, m));
        EXPECT_EQ(aabbFeatureSegments(segs, kBox, m), 1);
        // Runs along the third axis from its minimum to its maximum.
        const VxVector4 d = vxSub3(e.p1, e.p0);
        EXPECT_GT(d.x + d.y + d.z, 0.0f);
        // The edge's midpoint lies on the surface, and the outcode counts that as inside: 0.
        EXPECT_EQ(aabbOutcode(kBox, vxScale(vxAdd(e.p0, e.p1), 0.5f)), 0u);
    }
    VxLineSegment e;
    EXPECT_FALSE(aabbEdgeFromFaces(&e, kBox, 3));  // min and max X
    EXPECT_FALSE(aabbEdgeFromFaces(&e, kBox, 1));

    VxVector4 c[4];
    ASSERT_TRUE(aabbFaceCorners(&c[0], &c[1], &c[2], &c[3], kBox, 32));
    expectVec(c[0], v3(0, 2, 3));
    expectVec(c[1], v3(1, 2, 3));
    expectVec(c[2], v3(1, 0, 3));
    expectVec(c[3], v3(0, 0, 3));
    EXPECT_FALSE(aabbFaceCorners(&c[0], &c[1], &c[2], &c[3], kBox, 5));

    VxVector4 corner;
    ASSERT_TRUE(aabbCornerFromFaces(&corner, kBox, 21));
    expectVec(corner, v3(0, 0, 0));
    ASSERT_TRUE(aabbCornerFromFaces(&corner, kBox, 42));
    expectVec(corner, v3(1, 2, 3));
    ASSERT_TRUE(aabbCornerFromFaces(&corner, kBox, 26));  // max X, max Y, min Z
    expectVec(corner, v3(1, 2, 0));
    // 7 has three bits, but two are the opposite X faces and none is a Z face, so no corner
    // matches.
    EXPECT_FALSE(aabbCornerFromFaces(&corner, kBox, 7));

    VxLineSegment segs[4];
    // One bit yields the face's four edges as a closed loop; three bits yield the three edges
    // leaving that corner.
    EXPECT_EQ(aabbFeatureSegments(segs, kBox, 8), 4);
    expectVec(segs[3].p1, segs[0].p0);
    ASSERT_EQ(aabbFeatureSegments(segs, kBox, 42), 3);
    float total = 0;
    for (int i = 0; i < 3; ++i) {
        const VxLineSegment& s = segs[i];
        expectVec(s.p0, v3(1, 2, 3));
        total += std::sqrt(vxDistanceSq3(s.p0, s.p1));
    }
    EXPECT_FLOAT_EQ(total, 6.0f);  // 1 + 2 + 3
    EXPECT_EQ(aabbFeatureSegments(segs, kBox, 0), 0);
    EXPECT_EQ(aabbFeatureSegments(segs, kBox, 63), 0);
}

TEST(VxCollisionContactBox, EdgeCandidatesAndDistance) {
    std::uint8_t flags[12];
    aabbEdgeCandidates(0, flags);
    for (std::uint8_t f : flags) EXPECT_EQ(f, 1);
    aabbEdgeCandidates(8, flags);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(flags[i], (i == 0 || i == 4 || i == 8 || i == 9) ? 1 : 0) << i;
    // Every outside bit marks the four edges of its own face.
    for (unsigned bit = 0; bit < 6; ++bit) {
        // Edge numbering is checked through geometry: an edge must be flagged exactly when its
        // midpoint matches that of one of the face's own segments.
        aabbEdgeCandidates(1u << bit, flags);
        for (int i = 0; i < 12; ++i) {
            VxLineSegment e;
            const std::uint8_t all[12] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
            ASSERT_TRUE(aabbEdge(kBox, &e, all, i));
            const VxVector4 mid = vxScale(vxAdd(e.p0, e.p1), 0.5f);
            VxLineSegment face[4];
            aabbFeatureSegments(face, kBox, 1u << bit);
            bool onFace = false;
            for (const VxLineSegment& f : face)
                onFace = onFace || vxDistanceSq3(vxScale(vxAdd(f.p0, f.p1), 0.5f), mid) < 1e-6f;
            EXPECT_EQ(flags[i] != 0, onFace) << "bit " << bit << " edge " << i;
        }
    }
    aabbEdgeCandidates(16, flags);
    VxLineSegment e;
    // An edge whose flag is 0 is refused. Edge 0 is not on the minimum Z face, while edge 4 is.
    EXPECT_FALSE(aabbEdge(kBox, &e, flags, 0));
    EXPECT_TRUE(aabbEdge(kBox, &e, flags, 4));

    // A segment parallel to edge 0 (top back edge), one above it.
    const VxLineSegment seg{v3(-1, 3, 3), v3(2, 3, 3)};
    float t = -1;
    const unsigned code = aabbOutcode(kBox, seg.p0);
    EXPECT_FLOAT_EQ(aabbEdgeSegmentDistance(kBox, seg, code | 8u, &t), 1.0f);
    EXPECT_GE(t, 0.0f);
    EXPECT_FLOAT_EQ(aabbEdgeSegmentDistanceB(kBox, seg, 8u, &t), 1.0f);
    // Below minimum Z: measured against the near face's edges.
    const VxLineSegment low{v3(0.5f, 1, -2), v3(0.5f, 1, -2)};
    // The result is a squared distance. The nearest edges are 0.5 away in x and 2 in z, so 0.25 +
    // 4 = 4.25; those along x are 1 away in y and give 5.
    EXPECT_FLOAT_EQ(aabbEdgeSegmentDistance(kBox, low, 16u, nullptr), 4.25f);  // (0.5, 1, 0) to edges at z 0
}

TEST(VxCollisionContactTriangle, WeightsAndRegions) {
    const VxTriangle tri{v3(0, 0, 0), v3(1, 0, 0), v3(0, 1, 0)};
    float w0, w1, w2;
    EXPECT_EQ(triangleBarycentric(tri, v3(0.25f, 0.25f, 0), &w0, &w1, &w2), 0u);
    EXPECT_FLOAT_EQ(w0, 0.5f);
    EXPECT_FLOAT_EQ(w1, 0.25f);
    EXPECT_FLOAT_EQ(w2, 0.25f);
    // Each code bit marks a negative weight: 1 for w2, 2 for w1, 4 for w0. Here w2 = y = -1, so
    // the code is 1.
    EXPECT_EQ(triangleBarycentric(tri, v3(0.5f, -1, 0), nullptr, nullptr, nullptr), 1u);
    EXPECT_EQ(triangleBarycentric(tri, v3(-1, 0.5f, 0), nullptr, nullptr, nullptr), 2u);
    EXPECT_EQ(triangleBarycentric(tri, v3(1, 1, 0), nullptr, nullptr, nullptr), 4u);
    // No area: finite weights.
    const VxTriangle flat{v3(0, 0, 0), v3(1, 0, 0), v3(2, 0, 0)};
    triangleBarycentric(flat, v3(1, 1, 0), &w0, &w1, &w2);
    EXPECT_TRUE(std::isfinite(w0) && std::isfinite(w1) && std::isfinite(w2));

    int codes[2];
    // e1 = v2 - v0 (weight r), e2 = v1 - v0 (weight s).
    triangleRegionCodes(codes, tri, v3(0.2f, 0.2f, 0), v3(-1, 0.5f, 0));
    EXPECT_EQ(codes[0], 0);
    EXPECT_EQ(codes[1], 2);
    // Bits combine when two weights are negative: (2, -0.5) has w0 = 1 - 2 + 0.5 = -0.5 and w2 =
    // -0.5, giving 4 + 1 = 5.
    triangleRegionCodes(codes, tri, v3(2, 2, 0), v3(2, -0.5f, 0));
    EXPECT_EQ(codes[0], 4);
    EXPECT_EQ(codes[1], 5);
    triangleRegionCodes(codes, tri, v3(-0.5f, 2, 0), v3(0.5f, 0.5f, 0));
    EXPECT_EQ(codes[0], 6);
    // (0.5, 0.5) lies on the edge where w0 is exactly 0, which counts as inside.
    EXPECT_EQ(codes[1], 0);
}

TEST(VxCollisionContactLines, PlanePlaneAndVerticalLine) {
    VxLine line{};
    const VxPlane floor{{v3(0, 1, 0, 0)}};
    const VxPlane wall{{v3(1, 0, 0, -2)}};  // x = 2
    ASSERT_TRUE(planePlaneLine(floor, wall, &line));
    // The direction follows the cross product of the normals in argument order: (0, 1, 0) x (1, 0,
    // 0) = (0, 0, -1). The z of the start point is left unchecked, since any point along the line
    // would do.
    expectVec(line.dir, v3(0, 0, -1));
    EXPECT_NEAR(line.from.x, 2.0f, 1e-5f);
    EXPECT_NEAR(line.from.y, 0.0f, 1e-5f);
    EXPECT_FALSE(planePlaneLine(floor, floor, &line));
    const VxPlane ceiling{{v3(0, -1, 0, 3)}};
    EXPECT_FALSE(planePlaneLine(floor, ceiling, &line));  // opposite: no line

    // Vertical line at x = 1, z = 0 against the X axis shifted to z = 2.
    const VxLine xAxis{v3(0, 5, 2), v3(1, 0, 0)};
    EXPECT_NEAR(lineYLineDistanceSq(v3(1, 0, 0, 1), xAxis), 4.0f, 1e-5f);
    // Parallel: a vertical line against a vertical line.
    const VxLine vertical{v3(3, 0, 4), v3(0, 1, 0)};
    // Parallel lines have no single closest pair, so the answer is the squared gap in x and z: 9 +
    // 16 = 25.
    EXPECT_NEAR(lineYLineDistanceSq(v3(0, 0, 0, 1), vertical), 25.0f, 1e-5f);
}

}  // namespace

}  // namespace collision_contact_test
