// The hit plane of a collider node's triangle: the unit normal of its
// corners' cross product, left short when the triangle has no area; the
// identity as the move matrix changes nothing for a stored face.

#include <gtest/gtest.h>

#include "engine/collision/VxGeometry.h"
#include "engine/collision/cCollisionNode.h"
#include "engine/collision/rCollision.h"
#include "engine/collision/sCollisionHit.h"

namespace hit_plane_test {

TEST(HitPlaneTest, ColliderNodeTriangleGivesTheUnitNormalOfItsCorners) {
    nCollision::cCollisionNodeObject node;
    VxGeomTriangle tri, line;
    // (c - a) x (b - a) = (0, 0, 2) x (2, 0, 0) = (0, 4, 0).
    tri.mTriangle = VxTriangle{{0, 0, 0, 0}, {2, 0, 0, 0}, {0, 0, 2, 0}};
    line.mTriangle = VxTriangle{{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}};
    ASSERT_EQ(node.addGeometry(&tri, false), 0);
    ASSERT_EQ(node.addGeometry(&line, false), 1);
    sCollision::SbcInfo hit;
    VxVector4 n{9, 9, 9, 9};
    hit.setColliderNodeHit(&node, 0);
    hit.getHitPlane(&n);
    EXPECT_FLOAT_EQ(n.x, 0.0f);
    EXPECT_FLOAT_EQ(n.y, 1.0f);
    EXPECT_FLOAT_EQ(n.z, 0.0f);
    EXPECT_EQ(n.w, 0.0f);
    // Three corners on one line: the short cross product as it is, zero.
    hit.setColliderNodeHit(&node, 1);
    hit.getHitPlane(&n);
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_EQ(n.y, 0.0f);
    EXPECT_EQ(n.z, 0.0f);
    EXPECT_EQ(n.w, 0.0f);
    node.removeGeometry(1, false);
    node.removeGeometry(0, false);
}

TEST(HitPlaneTest, StoredFaceUnderTheIdentityKeepsItsNormal) {
    rCollision::Triangle face{};
    face.mNormal = {0.6f, 0.8f, 0, 0};
    const VxMatrix identity = vxIdentity();
    sCollision::SbcInfo hit;
    hit.mTriangleRecord = &face;
    hit.mHasMatrix = 1;
    hit.mCurMatrix = &identity;
    VxVector4 n;
    hit.getHitPlane(&n);
    EXPECT_EQ(n.x, 0.6f);
    EXPECT_EQ(n.y, 0.8f);
    EXPECT_EQ(n.w, 0.0f);
}

}  // namespace hit_plane_test
