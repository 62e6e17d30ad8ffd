// The simplex record's intake and reduction as the cylinder search relies
// on them: duplicate points are refused by the record's tolerance, and a
// triangle reduces to the feature nearest the origin with its witnesses.

#include <gtest/gtest.h>

#include <vector>

#include "engine/collision/VxCollisionGjk.h"

namespace simplex_core_test {

VxVector4 simplexPoint(float x, float y, float z) { return VxVector4{x, y, z, 0.0f}; }

TEST(SimplexCore, DuplicatePointsAreRefused) {
    struct Case {
        const char* what;
        std::vector<VxVector4> held;
        VxVector4 offered;
        bool accepted;
    };
    const Case cases[] = {
        {"within 0.001 of the one point on every axis",
         {simplexPoint(1, 2, 3)},
         simplexPoint(1.0009f, 1.9991f, 3.0005f),
         false},
        {"0.0011 off the one point on one axis", {simplexPoint(1, 2, 3)}, simplexPoint(1.0011f, 2, 3), true},
        {"0.03 from the segment (0.0009 squared)",
         {simplexPoint(0, 0, 0), simplexPoint(2, 0, 0)},
         simplexPoint(1, 0.03f, 0),
         false},
        {"0.04 from the segment", {simplexPoint(0, 0, 0), simplexPoint(2, 0, 0)}, simplexPoint(1, 0.04f, 0), true},
        {"in the triangle's plane",
         {simplexPoint(0, 0, 0), simplexPoint(1, 0, 0), simplexPoint(0, 1, 0)},
         simplexPoint(3, 3, 0.0005f),
         false},
        {"off the triangle's plane",
         {simplexPoint(0, 0, 0), simplexPoint(1, 0, 0), simplexPoint(0, 1, 0)},
         simplexPoint(3, 3, 0.01f),
         true},
    };
    for (const Case& c : cases) {
        VxCollisionGjk::Simplex s(0.001f);
        s.reset();
        for (const VxVector4& w : c.held) ASSERT_TRUE(VxCollisionGjk::addSupportPoint(s, w, w, simplexPoint(0, 0, 0)));
        const u32 before = s.count;
        EXPECT_EQ(VxCollisionGjk::addSupportPoint(s, c.offered, c.offered, simplexPoint(0, 0, 0)), c.accepted)
            << c.what;
        EXPECT_EQ(s.count, before + (c.accepted ? 1u : 0u)) << c.what;
        EXPECT_EQ(s.lastSupport.x, c.offered.x) << c.what;  // the last offer is kept either way
    }
}

TEST(SimplexCore, TriangleReducesToItsNearestEdge) {
    // The edge between the second and third points lies nearest the origin,
    // which sits below it in the triangle's plane z = 1.
    VxCollisionGjk::Simplex t(0.001f);
    t.reset();
    const VxVector4 a2 = simplexPoint(0, 5, 1), b2 = simplexPoint(-1, 1, 1), c2 = simplexPoint(1, 1, 1);
    VxCollisionGjk::addSupportPoint(t, a2, simplexPoint(10, 0, 0), simplexPoint(0, 0, 0));
    VxCollisionGjk::addSupportPoint(t, b2, simplexPoint(20, 0, 0), simplexPoint(0, 0, 0));
    VxCollisionGjk::addSupportPoint(t, c2, simplexPoint(30, 0, 0), simplexPoint(0, 0, 0));
    VxVector4 closest{};
    ASSERT_TRUE(VxCollisionGjk::solveSimplex(t, &closest, 0));
    EXPECT_FLOAT_EQ(closest.x, 0.0f);
    EXPECT_FLOAT_EQ(closest.y, 1.0f);
    EXPECT_FLOAT_EQ(closest.z, 1.0f);
    ASSERT_EQ(t.count, 2u);
    // The two points kept are the edge's, with their witnesses.
    const float kept[2] = {t.a[0].x, t.a[1].x};
    EXPECT_TRUE((kept[0] == 20 && kept[1] == 30) || (kept[0] == 30 && kept[1] == 20));
}

TEST(SimplexCore, SegmentKeepsWhatTheOriginProjectsOnto) {
    struct Case {
        const char* what;
        VxVector4 w0, w1;
        u32 kept;
        float firstWitness;  // a.x of the point left at index 0
        VxVector4 closest;
    };
    const Case cases[] = {
        {"projection exactly on w0", simplexPoint(0, 1, 0), simplexPoint(2, 1, 0), 2, 10, simplexPoint(0, 1, 0)},
        {"projection exactly on w1", simplexPoint(-2, 1, 0), simplexPoint(0, 1, 0), 2, 10, simplexPoint(0, 1, 0)},
        {"inside", simplexPoint(-1, 1, 0), simplexPoint(3, 1, 0), 2, 10, simplexPoint(0, 1, 0)},
        {"before w0", simplexPoint(1, 1, 0), simplexPoint(3, 1, 0), 1, 10, simplexPoint(1, 1, 0)},
        {"past w1", simplexPoint(-3, 1, 0), simplexPoint(-1, 1, 0), 1, 20, simplexPoint(-1, 1, 0)},
    };
    for (const Case& c : cases) {
        VxCollisionGjk::Simplex s(0.001f);
        s.reset();
        VxCollisionGjk::addSupportPoint(s, c.w0, simplexPoint(10, 0, 0), simplexPoint(0, 0, 0));
        VxCollisionGjk::addSupportPoint(s, c.w1, simplexPoint(20, 0, 0), simplexPoint(0, 0, 0));
        VxVector4 closest{};
        ASSERT_TRUE(VxCollisionGjk::solveSimplex(s, &closest, 0)) << c.what;
        EXPECT_EQ(s.count, c.kept) << c.what;
        EXPECT_EQ(s.a[0].x, c.firstWitness) << c.what;
        EXPECT_NEAR(closest.x, c.closest.x, 1e-6f) << c.what;
        EXPECT_NEAR(closest.y, c.closest.y, 1e-6f) << c.what;
        EXPECT_EQ(closest.w, 0.0f) << c.what;
        // Nothing offered since: false, with the same point.
        VxVector4 again{9, 9, 9, 9};
        EXPECT_FALSE(VxCollisionGjk::solveSimplex(s, &again, 1)) << c.what;
        EXPECT_EQ(again.x, closest.x) << c.what;
        EXPECT_EQ(again.y, closest.y) << c.what;
        EXPECT_EQ(s.count, c.kept) << c.what;
        // An offer, even a refused one, makes the next solve answer again.
        VxCollisionGjk::addSupportPoint(s, s.w[0], simplexPoint(0, 0, 0), simplexPoint(0, 0, 0));
        EXPECT_TRUE(VxCollisionGjk::solveSimplex(s, &again, 2)) << c.what;
    }
}

}  // namespace simplex_core_test
