#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/VxBounding.h"
#include "engine/math/VxMatrixOps.h"

namespace {

void expectVec(const VxVector4& v, float x, float y, float z, float w, float tol = 1e-5f) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
    EXPECT_EQ(v.w, w);
}

float dist(const VxVector4& a, const VxVector4& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

}  // namespace

TEST(Bounding, CapsuleBox) {
    VxCapsule c{{0, 0, 0, 7}, {2, 0, 0, 7}, 1.0f};
    VxAABB box;
    computeCylinderAABB(c, &box);
    expectVec(box.minpos, -1, -1, -1, 0, 0.0f);
    expectVec(box.maxpos, 3, 1, 1, 0, 0.0f);

    // End points in any order, and the cylinder record alike.
    const VxCylinder cyl{{4, -2, 1, 0}, {1, 3, -5, 0}, 0.5f};
    computeCylinderAABB(cyl, &box);
    expectVec(box.minpos, 0.5f, -2.5f, -5.5f, 0, 0.0f);
    expectVec(box.maxpos, 4.5f, 3.5f, 1.5f, 0, 0.0f);
}

TEST(Bounding, SegmentNearestParam) {
    const VxLineSegment seg{{0, 0, 0, 0}, {0, 0, 10, 0}};
    struct Case {
        VxVector4 point;
        float t;
    };
    const Case cases[] = {
        {{3, 1, 5, 0}, 5.0f},  // distance along the segment, not a fraction
        {{0, 0, -3, 0}, 0.0f},  // before the start
        {{1, 1, 12, 0}, 10.0f},  // beyond the end
    };
    for (const Case& c : cases) EXPECT_NEAR(segmentNearestParam(seg, c.point), c.t, 1e-6f);
    EXPECT_EQ(segmentNearestParam(VxLineSegment{{1, 1, 1, 0}, {1, 1, 1, 0}}, {5, 5, 5, 0}), 0.0f);
}

TEST(Bounding, TriangleCentreIsTheCircumcentre) {
    const VxTriangle right{{0, 0, 0, 0}, {4, 0, 0, 0}, {0, 3, 0, 0}};
    expectVec(triangleCenter(right), 2.0f, 1.5f, 0.0f, 0.0f);
    VxSphere s;
    triangleBoundingSphere(right, &s);
    EXPECT_NEAR(s.r, 2.5f, 1e-5f);

    // Triangles in general position: the centre lies in the plane, equally far
    // from every corner, including an obtuse one whose centre is outside.
    const VxMatrix place = matrixFromEuler({0.4f, -1.1f, 2.0f, 0}, {5, -3, 8, 0});
    const VxTriangle shapes[] = {
        {{0, 0, 0, 0}, {2, 0, 0, 0}, {1, 1.7320508f, 0, 0}},
        {{0, 0, 0, 0}, {6, 0, 0, 0}, {5, 1, 0, 0}},
        {{1, 2, 0, 0}, {-3, 0.5f, 0, 0}, {4, -1, 0, 0}},
    };
    for (const VxTriangle& local : shapes) {
        const VxTriangle t{vxTransformPoint(local.p0, place), vxTransformPoint(local.p1, place),
                           vxTransformPoint(local.p2, place)};
        const VxVector4 c = triangleCenter(t);
        EXPECT_EQ(c.w, 0.0f);
        const float r = dist(c, t.p0);
        EXPECT_NEAR(dist(c, t.p1), r, 1e-4f);
        EXPECT_NEAR(dist(c, t.p2), r, 1e-4f);
        const VxVector4 n = vxNormalize3(vxCross3(vxSub(t.p1, t.p0), vxSub(t.p2, t.p0)));
        EXPECT_NEAR(vxDot3(n, vxSub(c, t.p0)), 0.0f, 1e-4f);
        triangleBoundingSphere(t, &s);
        EXPECT_NEAR(s.r, r, 1e-4f);
    }
}

// Where no circumcentre can be found the centre is the first edge's
// midpoint; the sphere still holds every corner, also when the corner at p0
// is so sharp that the two bisectors count as parallel.
TEST(Bounding, DegenerateTrianglesStillBoundTheirCorners) {
    struct Case {
        VxTriangle t;
        bool atFirstMidpoint;
    };
    const Case cases[] = {
        {{{0, 0, 0, 0}, {1, 0, 0, 0}, {3, 0, 0, 0}}, true},  // collinear, p2 beyond p1
        {{{2, 2, 2, 0}, {2, 2, 2, 0}, {2, 2, 2, 0}}, true},  // one point
        {{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 4, 0, 0}}, true},  // first edge empty
        {{{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 0.004f, 0, 0}}, false},  // needle
        {{{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 0.2f, 0, 0}}, false},
    };
    for (const Case& c : cases) {
        const VxTriangle& t = c.t;
        if (c.atFirstMidpoint) {
            const VxVector4 mid{(t.p0.x + t.p1.x) / 2, (t.p0.y + t.p1.y) / 2, (t.p0.z + t.p1.z) / 2, 0};
            expectVec(triangleCenter(t), mid.x, mid.y, mid.z, 0.0f);
        }
        VxSphere s;
        triangleBoundingSphere(t, &s);
        ASSERT_TRUE(std::isfinite(s.r) && std::isfinite(s.pos.x) && std::isfinite(s.pos.y) && std::isfinite(s.pos.z));
        for (const VxVector4* p : {&t.p0, &t.p1, &t.p2}) EXPECT_LE(dist(s.pos, *p), s.r);
    }
}

TEST(Bounding, CopiesClearTheFourthWords) {
    const VxAABB box{{1, 2, 3, 9}, {4, 5, 6, 9}};
    VxAABB boxCopy;
    copyVector3Pair(&boxCopy, box);
    expectVec(boxCopy.minpos, 1, 2, 3, 0, 0.0f);
    expectVec(boxCopy.maxpos, 4, 5, 6, 0, 0.0f);

    VxOBB obb{matrixFromEuler({0.1f, 0.2f, 0.3f, 0}, {7, 8, 9, 0}), {1, 2, 3, 5}};
    obb.coord.m[0][3] = 0.25f;  // every matrix word is copied as it stands
    VxOBB obbCopy;
    copyObbShape(&obbCopy, obb);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(obbCopy.coord.m[r][c], obb.coord.m[r][c]);
    expectVec(obbCopy.extent, 1, 2, 3, 0, 0.0f);

    const VxCapsule cap{{1, 2, 3, 4}, {5, 6, 7, 8}, 0.75f};
    VxCapsule capCopy;
    copyCapsuleShape(&capCopy, cap);
    expectVec(capCopy.p0, 1, 2, 3, 0, 0.0f);
    expectVec(capCopy.p1, 5, 6, 7, 0, 0.0f);
    EXPECT_EQ(capCopy.r, 0.75f);
}
