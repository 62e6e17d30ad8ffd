// The shapes' own query operations: each family reaches the pair's routine
// through the receiver, and the whole-shape forms go by the kind word.

#include <gtest/gtest.h>

#include "engine/collision/VxGeomCylinder.h"
#include "engine/collision/VxGeometry.h"
#include "engine/collision/VxShapeDispatch.h"

namespace shape_member_queries_test {

VxVector4 at(float x, float y, float z) { return VxVector4{x, y, z, 0.0f}; }

VxGeomSphere sphereAt(float x, float r) {
    VxGeomSphere s;
    s.mSphere.pos = VxVector4{x, 0.0f, 0.0f, r};
    return s;
}

TEST(ShapeMemberQueries, EachFamilyThroughTheReceiver) {
    const VxGeomSphere unit = sphereAt(0, 1);
    VxGeomAABB box;
    box.mAABB = VxAABB{at(1.5f, -1, -1), at(3, 1, 1)};
    VxGeomCylinder cylinder;
    cylinder.mCylinder = VxCylinder{at(0.5f, -1, 0), at(0.5f, 1, 0), 0.25f};

    // A cylinder is reached only through its own operation: the whole-shape
    // overlap does not dispatch its kind.
    EXPECT_TRUE(unit.testCylinder(&cylinder.mCylinder));
    EXPECT_FALSE(unit.testShape(cylinder));

    // Overlap, contact and penetration: the box 0.5 beyond the sphere.
    EXPECT_FALSE(unit.testAABB(&box.mAABB));
    EXPECT_FALSE(unit.testShape(box));
    VxHitResult r;
    EXPECT_FALSE(unit.collideAABB(&box.mAABB, &r));
    const VxGeomSphere wide = sphereAt(0, 2);
    EXPECT_TRUE(wide.testAABB(&box.mAABB));
    VxHitResult viaMember, viaTable;
    EXPECT_TRUE(wide.collideAABB(&box.mAABB, &viaMember));
    EXPECT_TRUE(VxShapeDispatch::collideShape(wide, box, &viaTable));
    EXPECT_EQ(viaMember.separation, viaTable.separation);
    EXPECT_EQ(viaMember.normal.x, viaTable.normal.x);
    EXPECT_TRUE(wide.depenetrateAABB(&box.mAABB, &viaMember));
    EXPECT_TRUE(wide.depenetrateShape(box, &viaTable));
    EXPECT_EQ(viaMember.separation, viaTable.separation);

    // Sweep: moving 1 along x the sphere meets the box after 0.5.
    VxHitResult swept;
    EXPECT_TRUE(unit.sweepAABB(&box.mAABB, at(1, 0, 0), &swept));
    EXPECT_NEAR(swept.param, 0.5f, 1e-4f);
    EXPECT_FALSE(unit.sweepAABB(&box.mAABB, at(-1, 0, 0), &swept));
    VxHitResult whole;
    EXPECT_TRUE(unit.sweepShape(box, at(1, 0, 0), &whole));
    EXPECT_EQ(whole.param, swept.param);

    // Pair sweep: two unit spheres 4 apart closing by 2 each meet halfway.
    const VxGeomSphere other = sphereAt(4, 1);
    VxHitResult a, b;
    EXPECT_TRUE(unit.sweepPairSphere(&other.mSphere, at(2, 0, 0), at(-2, 0, 0), &a, &b));
    EXPECT_NEAR(a.param, 0.5f, 1e-4f);
    EXPECT_TRUE(unit.sweepShapePair(other, at(2, 0, 0), at(-2, 0, 0), &a, &b));
    EXPECT_FALSE(unit.sweepPairSphere(&other.mSphere, at(0.5f, 0, 0), at(-0.5f, 0, 0), &a, &b));

    // A receiver without the pair answers false and writes nothing.
    VxGeomPlaneXZ floor;
    VxHitResult untouched;
    EXPECT_FALSE(floor.collideSphere(&unit.mSphere, &untouched));
    EXPECT_EQ(untouched.hit, 0);
    EXPECT_EQ(untouched.separation, VxHitResult{}.separation);
}

}  // namespace shape_member_queries_test
