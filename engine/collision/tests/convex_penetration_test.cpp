// The polytope expansion's depth and normal against closed forms: two
// overlapping axis-aligned boxes (the axis of least overlap), a sphere in a
// box (the nearest face, from outside or inside), an oriented box through a
// triangle's plane; and shapes that come within the margin without
// overlapping, whose gap is no depth.

#include <gtest/gtest.h>

#include "engine/collision/tests/ConvexTestSupport.h"

#include <cmath>
#include <random>

#include "engine/collision/VxCollisionEpa.h"
#include "engine/collision/VxCollisionGjk.h"
#include "engine/collision/VxGeometry.h"
#include "engine/math/VxShapeOps.h"
#include "engine/math/VxVectorOps.h"

namespace convex_penetration_test {

using convex_test::v3;

float uni(std::mt19937& rng, float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }

VxVector4 axisVector(int axis, float sign) {
    VxVector4 n = v3(0, 0, 0);
    (axis == 0 ? n.x : axis == 1 ? n.y : n.z) = sign;
    return n;
}

float comp(const VxVector4& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// Boxes overlapping on every axis, the least overlap clearly the least: the
// depth is that overlap and A's normal points along that axis towards B.
TEST(ConvexPenetration, BoxBoxDepthIsTheLeastOverlap) {
    std::mt19937 rng(11);
    int checked = 0;
    for (int i = 0; i < 200; ++i) {
        const VxVector4 ca = v3(uni(rng, -1, 1), uni(rng, -1, 1), uni(rng, -1, 1));
        const VxVector4 ha = v3(uni(rng, 0.5f, 1.5f), uni(rng, 0.5f, 1.5f), uni(rng, 0.5f, 1.5f));
        const VxVector4 hb = v3(uni(rng, 0.5f, 1.5f), uni(rng, 0.5f, 1.5f), uni(rng, 0.5f, 1.5f));
        const VxVector4 off = v3(uni(rng, -2, 2), uni(rng, -2, 2), uni(rng, -2, 2));
        const VxVector4 cb = vxAdd(ca, off);
        float over[3];
        for (int k = 0; k < 3; ++k) over[k] = comp(ha, k) + comp(hb, k) - std::fabs(comp(off, k));
        int least = 0;
        for (int k = 1; k < 3; ++k)
            if (over[k] < over[least]) least = k;
        float second = kVxFloatMax;
        for (int k = 0; k < 3; ++k)
            if (k != least) second = std::fmin(second, over[k]);
        // Overlapping, by a clear least axis, and deeper than the margin's
        // rounding of the corners matters.
        if (over[least] < 0.05f || second - over[least] < 0.05f) continue;
        VxGeomAABB a, b;
        a.mAABB = VxAABB{vxSub3(ca, ha), vxAdd(ca, ha)};
        b.mAABB = VxAABB{vxSub3(cb, hb), vxAdd(cb, hb)};
        VxCollisionGjk gjk;
        VxHitResult ra, rb;
        SCOPED_TRACE(testing::Message() << "case " << i);
        ASSERT_TRUE(gjk.penetrateConvex(a, b, &ra, &rb));
        ++checked;
        const VxVector4 n = axisVector(least, comp(off, least) < 0.0f ? -1.0f : 1.0f);
        EXPECT_NEAR(ra.separation, -over[least], 2e-3f);
        EXPECT_EQ(rb.separation, ra.separation);
        EXPECT_GT(vxDot3(ra.normal, n), 0.999f);
        convex_test::expectVec(rb.normal, vxScale(ra.normal, -1.0f), 1e-6f);
        // The points lie on the boxes' surfaces, the depth apart.
        EXPECT_NEAR(vxLength3(vxSub3(ra.point, rb.point)), over[least], 2e-3f);
    }
    EXPECT_GT(checked, 40);
}

// A sphere in or at a box: with the centre outside, depth = r - distance to
// the box and the normal along the nearest points; with the centre inside,
// depth = r + distance to the nearest face and the normal that face's.
TEST(ConvexPenetration, SphereBoxDepthByWhereTheCentreLies) {
    std::mt19937 rng(23);
    int outside = 0, inside = 0, unseeded = 0;
    for (int i = 0; i < 300; ++i) {
        const VxVector4 h = v3(uni(rng, 0.5f, 1.5f), uni(rng, 0.5f, 1.5f), uni(rng, 0.5f, 1.5f));
        VxGeomAABB box;
        box.mAABB = VxAABB{vxScale(h, -1.0f), h};
        const VxVector4 c = v3(uni(rng, -2, 2), uni(rng, -2, 2), uni(rng, -2, 2));
        const float r = uni(rng, 0.3f, 0.8f);
        VxGeomSphere sphere;
        sphere.mSphere.pos = c;
        sphere.mSphere.r = r;
        const VxVector4 clamped = v3(std::fmax(-h.x, std::fmin(c.x, h.x)), std::fmax(-h.y, std::fmin(c.y, h.y)),
                                     std::fmax(-h.z, std::fmin(c.z, h.z)));
        const float dist = vxLength3(vxSub3(c, clamped));
        float depth = 0.0f;
        VxVector4 n{};  // from the sphere towards the box
        if (dist > 0.0f) {
            depth = r - dist;
            if (depth < 0.05f) continue;
            n = vxNormalize3(vxSub3(clamped, c));
            ++outside;
        } else {
            float face[3];
            for (int k = 0; k < 3; ++k) face[k] = comp(h, k) - std::fabs(comp(c, k));
            int least = 0;
            for (int k = 1; k < 3; ++k)
                if (face[k] < face[least]) least = k;
            bool clear = true;
            for (int k = 0; k < 3; ++k)
                if (k != least && face[k] - face[least] < 0.05f) clear = false;
            if (!clear) continue;
            depth = r + face[least];
            n = axisVector(least, comp(c, least) < 0.0f ? 1.0f : -1.0f);
            ++inside;
        }
        VxCollisionGjk gjk;
        VxHitResult rs, rb;
        SCOPED_TRACE(testing::Message() << "case " << i);
        if (!gjk.penetrateConvex(sphere, box, &rs, &rb)) {
            // A search that ends touching goes on until its simplex encloses
            // the origin (the centre out at a corner or an edge), so nearly
            // every overlap gets its depth; a polytope that the expansion
            // still refuses gives no result, the records as preset.
            EXPECT_EQ(rs.hit, 0);
            EXPECT_EQ(rs.separation, kVxFloatMax);
            ++unseeded;
            continue;
        }
        EXPECT_NEAR(rs.separation, -depth, 5e-3f);
        EXPECT_GT(vxDot3(rs.normal, n), 0.995f);
    }
    EXPECT_GT(outside, 20);
    EXPECT_GT(inside, 10);
    EXPECT_LT(unseeded, (outside + inside) / 50);
}

// An oriented box pushed through a large triangle's plane: the depth is
// how far its lowest corner lies below the plane, the normal the plane's.
TEST(ConvexPenetration, OrientedBoxThroughATrianglePlane) {
    const VxTriangle tri{v3(-20, 0, -20), v3(0, 0, 20), v3(20, 0, -20)};
    struct Case {
        float angle;  // about z
        float height;  // of the centre above the plane
    };
    const Case cases[] = {{0.0f, 0.6f}, {0.3f, 0.5f}, {0.7f, 0.9f}, {0.0f, 0.1f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.angle << " " << k.height);
        VxOBB box{vxIdentity(), v3(1.0f, 0.8f, 0.5f)};
        const float c = std::cos(k.angle), s = std::sin(k.angle);
        box.coord.m[0][0] = c;
        box.coord.m[0][1] = s;
        box.coord.m[1][0] = -s;
        box.coord.m[1][1] = c;
        box.coord.m[3][1] = k.height;
        const float lowest = k.height - (std::fabs(s) * 1.0f + c * 0.8f);
        VxCollisionGjk gjk;
        VxHitResult rb, rt;
        ASSERT_TRUE(gjk.penetrate(box, tri, &rb, &rt));
        EXPECT_NEAR(rb.separation, lowest, 5e-3f);
        EXPECT_GT(vxDot3(rb.normal, v3(0, -1, 0)), 0.999f);
        EXPECT_NEAR(rt.point.y, 0.0f, 1e-3f);
        // Cast from above, it starts in contact and reports the same.
        VxHitResult cb;
        ASSERT_TRUE(gjk.castShapes(box, tri, v3(0, -1, 0), &cb, nullptr, true));
        EXPECT_EQ(cb.param, 0.0f);
        EXPECT_NEAR(cb.separation, lowest, 5e-3f);
    }
}

// Shapes within the margin but apart are in contact for the solver; the
// gap between them is reported as a positive separation and the normals
// still point from each shape towards the other.
TEST(ConvexPenetration, GapWithinTheMarginIsNoDepth) {
    const float gaps[] = {0.02f, 0.05f};
    for (float gap : gaps) {
        SCOPED_TRACE(gap);
        VxGeomAABB a;
        a.mAABB = VxAABB{v3(-1, -1, -1), v3(1, 1, 1)};
        VxGeomSphere b;
        b.mSphere.pos = v3(1.5f + gap, 0.2f, -0.1f);
        b.mSphere.r = 0.5f;
        VxCollisionGjk gjk;
        VxHitResult ra, rb;
        ASSERT_TRUE(gjk.penetrateConvex(a, b, &ra, &rb));
        EXPECT_NEAR(ra.separation, gap, 2e-3f);
        EXPECT_GT(ra.normal.x, 0.99f);
        EXPECT_LT(rb.normal.x, -0.99f);
        // The box and triangle query gives the same.
        const VxTriangle tri{v3(1 + gap, -1, -1), v3(1 + gap, 1, -1), v3(1 + gap, 0, 1)};
        VxHitResult tb, tt;
        ASSERT_TRUE(gjk.intersectAABBTriangle(a.mAABB, tri, &tb, &tt));
        EXPECT_NEAR(tb.separation, gap, 2e-3f);
        EXPECT_GT(tb.normal.x, 0.99f);
    }
}

// Shapes apart beyond the margin: no penetration, the closest points.
TEST(ConvexPenetration, ApartGivesClosestPoints) {
    VxGeomSphere s;
    s.mSphere.pos = v3(3, 0, 0);
    s.mSphere.r = 1.0f;
    VxGeomAABB box;
    box.mAABB = VxAABB{v3(-1, -1, -1), v3(1, 1, 1)};
    VxCollisionGjk gjk;
    VxHitResult rs, rb;
    EXPECT_FALSE(gjk.penetrateConvex(s, box, &rs, &rb));
    EXPECT_EQ(rs.hit, 0);
    convex_test::expectVec(rb.point, v3(1, 0, 0), 0.02f);
    EXPECT_NEAR(rs.separation, 1.0f, 0.02f);
}

}  // namespace convex_penetration_test
