/*
 * Sweeps an axis-aligned box through VxCollisionMpr against four kinds of target whose near sides
 * share one plane, so a single set of expected numbers serves all of them. The sweep helper picks
 * the target by kind, and the tests loop over the table, naming the target in the trace when a
 * check fails. They cover a hit midway, misses, contact at the very end of the motion, and
 * degenerate input.
 */
#include <gtest/gtest.h>

#include "engine/collision/tests/ConvexTestSupport.h"

#include <cmath>

#include "engine/collision/VxCollisionMpr.h"

namespace collision_mpr_test {

namespace {

using convex_test::v3;

const VxAABB kBox{v3(-1, -1, -1), v3(1, 1, 1)};

struct Target {
    const char* name;
    int kind;  // 0 box, 1 capsule, 2 oriented box, 3 sphere
};

// Only kBox moves; the target's own motion is zero. Since kBox ends at x = 1, a motion of 10 along
// x closes the gap at fraction 3 / 10.
bool sweep(const VxCollisionMpr& mpr, int kind, const VxVector4& motion, VxHitResult& ra, VxHitResult& rb) {
    // Every target's near side lies at x = 4: a gap of 3 from the box.
    static const VxAABB box{v3(4, -1, -1), v3(6, 1, 1)};
    static const VxCapsule capsule{v3(5, -1, 0), v3(5, 1, 0), 1.0f};
    static const VxOBB obb = [] {
        VxOBB o{vxIdentity(), v3(1, 1, 1)};
        // Row 3 holds the translation. With a half extent of 1, a centre at x = 5 puts the near
        // face at 4.
        o.coord.m[3][0] = 5.0f;
        return o;
    }();
    static const VxSphere sphere = [] {
        VxSphere s{};
        s.pos = v3(5, 0, 0);
        // The radius shares storage with the fourth component of pos, so it must be written after
        // pos or the assignment would overwrite it.
        s.r = 1.0f;
        return s;
    }();
    const VxVector4 still = v3(0, 0, 0);
    switch (kind) {
        case 0: return mpr.sweepAABBAABB(kBox, box, motion, still, ra, rb);
        case 1: return mpr.sweepAABBCapsule(kBox, capsule, motion, still, ra, rb);
        case 2: return mpr.sweepAABBOBB(kBox, obb, motion, still, ra, rb);
        default: return mpr.sweepAABBSphere(kBox, sphere, motion, still, ra, rb);
    }
}

const Target kTargets[] = {{"box", 0}, {"capsule", 1}, {"obb", 2}, {"sphere", 3}};

TEST(VxCollisionMprTest, MovingBoxMeetsEachShapeAtTheGap) {
    const VxCollisionMpr mpr;
    for (const Target& t : kTargets) {
        SCOPED_TRACE(t.name);
        VxHitResult ra, rb;
        ASSERT_TRUE(sweep(mpr, t.kind, v3(10, 0, 0), ra, rb));
        EXPECT_NEAR(ra.param, 0.3f, 0.002f);
        EXPECT_EQ(rb.param, ra.param);
        EXPECT_NEAR(ra.normal.x, 1.0f, 0.01f);
        EXPECT_NEAR(rb.normal.x, -1.0f, 0.01f);
        // At fraction 0.3 the front face has travelled from 1 to 1 + 0.3 * 10 = 4, which is where
        // the unmoving target begins. Both results report that same world position, with opposite
        // normals.
        EXPECT_NEAR(ra.point.x, 4.0f, 0.02f);
        EXPECT_NEAR(rb.point.x, 4.0f, 0.02f);
        EXPECT_EQ(ra.hit, 1);
        EXPECT_EQ(ra.separation, 0.0f);
    }
}

TEST(VxCollisionMprTest, MissesAwayShortAndBeside) {
    const VxCollisionMpr mpr;
    // In order: away from the target, 2.5 towards it when 3 is needed, and sideways, which leaves
    // the gap along x unchanged.
    const VxVector4 motions[] = {v3(-10, 0, 0), v3(2.5f, 0, 0), v3(0, 0, 10)};
    for (const Target& t : kTargets) {
        for (const VxVector4& m : motions) {
            SCOPED_TRACE(testing::Message() << t.name << " motion " << m.x << " " << m.z);
            VxHitResult ra, rb;
            EXPECT_FALSE(sweep(mpr, t.kind, m, ra, rb));
            EXPECT_EQ(ra.hit, 0);
        }
    }
}

TEST(VxCollisionMprTest, ContactAtTheEndOfTheMotion) {
    const VxCollisionMpr mpr;
    // Flat faces meet exactly at the end; a curved surface is approached by
    // portals up to the tolerance inside it, so the fraction lands just past 1.
    for (const Target& t : {kTargets[0], kTargets[2]}) {
        SCOPED_TRACE(t.name);
        VxHitResult ra, rb;
        ASSERT_TRUE(sweep(mpr, t.kind, v3(3.0f, 0, 0), ra, rb));
        EXPECT_NEAR(ra.param, 1.0f, 0.002f);
    }
}

TEST(VxCollisionMprTest, DegenerateShapesStayFinite) {
    const VxCollisionMpr mpr;
    const VxAABB point{v3(0, 0, 0), v3(0, 0, 0)};
    VxOBB singular{};  // all-zero matrix: identity used for the direction
    singular.extent = v3(1, 1, 1);
    VxHitResult ra, rb;
    // Same centres, zero motion, zero-size shapes: terminates with finite values.
    mpr.sweepAABBAABB(point, point, v3(0, 0, 0), v3(0, 0, 0), ra, rb);
    EXPECT_TRUE(std::isfinite(ra.param) && std::isfinite(ra.point.x) && std::isfinite(ra.normal.x));
    mpr.sweepAABBOBB(point, singular, v3(1, 0, 0), v3(0, 0, 0), ra, rb);
    EXPECT_TRUE(std::isfinite(ra.param) && std::isfinite(ra.point.x) && std::isfinite(ra.normal.x));
}

}  // namespace

}  // namespace collision_mpr_test
