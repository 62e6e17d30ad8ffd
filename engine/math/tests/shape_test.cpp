/*
 * Pins the defaults and copy rules of the hit record and the memory layout of the shapes. The
 * tests are independent and build their own values.
 */
#include <gtest/gtest.h>

#include <cstddef>

#include "engine/math/VxShape.h"

TEST(VxShape, FreshHitRecord) {
    const VxHitResult r;
    EXPECT_EQ(r.point.x, 0.0f);
    EXPECT_EQ(r.normal.z, 0.0f);
    // The largest finite float, so a fresh record is farther than any nearer hit compared with it.
    EXPECT_EQ(r.separation, 3.4028235e38f);
    EXPECT_EQ(r.param, 0.0f);
    EXPECT_EQ(r.hit, 0);
}

TEST(VxShape, SetHitResultClearsWAndKeepsSeparation) {
    VxHitResult r;
    // The 9 and 7 in w are there to show that they are not carried over.
    r.setHitResult({1, 2, 3, 9}, {0, 1, 0, 7}, 12.5f, 4.0f, 0);
    EXPECT_EQ(r.point.x, 1.0f);
    EXPECT_EQ(r.point.z, 3.0f);
    EXPECT_EQ(r.point.w, 0.0f);
    EXPECT_EQ(r.normal.y, 1.0f);
    EXPECT_EQ(r.normal.w, 0.0f);
    EXPECT_EQ(r.separation, 12.5f);  // no clamping with hit 0
    EXPECT_EQ(r.param, 4.0f);
    EXPECT_EQ(r.hit, 0);
}

TEST(VxShape, CopyHitResultPointsClearsW) {
    VxHitResult src;
    src.point = {1, 2, 3, 5};
    src.normal = {0, 0, 1, 6};
    src.separation = -0.25f;
    src.param = 2.0f;
    src.hit = 1;
    VxHitResult dst;
    VxHitResult& ret = dst.copyHitResultPoints(src);
    EXPECT_EQ(&ret, &dst);
    EXPECT_EQ(dst.point.y, 2.0f);
    EXPECT_EQ(dst.point.w, 0.0f);
    EXPECT_EQ(dst.normal.z, 1.0f);
    EXPECT_EQ(dst.normal.w, 0.0f);
    EXPECT_EQ(dst.separation, -0.25f);
    EXPECT_EQ(dst.param, 2.0f);
    EXPECT_EQ(dst.hit, 1);
}

TEST(VxShape, ScalarsShareTheWWord) {
    // The radius is the fourth component itself, so a write through either name shows in the
    // other.
    VxSphere s{{1, 2, 3, 4}};
    EXPECT_EQ(s.r, 4.0f);
    s.r = 5.0f;
    EXPECT_EQ(s.pos.w, 5.0f);

    VxPlane p{{0, 1, 0, -2}};
    EXPECT_EQ(p.dist, -2.0f);
    VxRayY ry{{1, 2, 3, -1}};
    EXPECT_EQ(ry.dir, -1.0f);

    EXPECT_EQ(sizeof(VxSphere), 16u);
    EXPECT_EQ(sizeof(VxPlane), 16u);
    EXPECT_EQ(sizeof(VxRayY), 16u);
    // Two 16-byte points come before the radius, and a 64-byte matrix before the extent.
    EXPECT_EQ(offsetof(VxCapsule, r), 32u);
    EXPECT_EQ(offsetof(VxOBB, extent), 64u);
    EXPECT_EQ(sizeof(VxPlaneXZ), 4u);
}
