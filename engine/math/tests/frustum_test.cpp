/*
 * Checks VxFrustum by building one view with a far plane and one without, then asking for sphere,
 * box and oriented-box verdicts that can be worked out by hand. Both views look along -z with a 90
 * degree opening, so the half width of the view equals the depth. The fixture rebuilds them before
 * each test. The later tests copy a frustum, move the copy with a matrix and compare it with the
 * original, which therefore has to stay unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/math/VxConstants.h"
#include "engine/math/VxFrustum.h"
#include "engine/math/VxMatrixOps.h"

namespace frustum_test {

namespace {

// The radius is stored in the w of pos, next to the centre.
VxSphere sphere(float x, float y, float z, float r) {
    VxSphere s;
    s.pos = VxVector4{x, y, z, r};
    return s;
}

VxAABB box(float x0, float y0, float z0, float x1, float y1, float z1) {
    return VxAABB{{x0, y0, z0, 0}, {x1, y1, z1, 0}};
}

// Rows 0 to 2 of coord are the box axes and row 3 its centre; ex, ey and ez are half sizes along
// those axes.
VxOBB obb(const VxMatrix& coord, float ex, float ey, float ez) { return VxOBB{coord, {ex, ey, ez, 0}}; }

class FrustumTest : public testing::Test {
protected:
    void SetUp() override {
        mWithFar.frustumFromFovFar(kVxPi / 2.0f, 1.0f, 1.0f, 100.0f);
        mNoFar.frustumFromFov(kVxPi / 2.0f, 1.0f, 1.0f);
    }
    VxFrustum mWithFar;
    VxFrustum mNoFar;
};

}  // namespace

TEST_F(FrustumTest, BuildsUnitPlanes) {
    const float h = std::sqrt(0.5f);
    // The normals point into the view, so a point inside has a positive distance to each plane. At
    // (0, 0, -2.5) the near plane gives 2.5 - 1 = 1.5 and the far plane -2.5 + 100 = 97.5.
    const VxVector4 expected[6] = {{0, h, -h, 0},  {0, -h, -h, 0}, {h, 0, -h, 0},
                                   {-h, 0, -h, 0}, {0, 0, -1, -1}, {0, 0, 1, 100}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(mWithFar.mPlanes[i].x, expected[i].x, 1e-6f) << "plane " << i;
        EXPECT_NEAR(mWithFar.mPlanes[i].y, expected[i].y, 1e-6f) << "plane " << i;
        EXPECT_NEAR(mWithFar.mPlanes[i].z, expected[i].z, 1e-6f) << "plane " << i;
        EXPECT_NEAR(mWithFar.mPlanes[i].w, expected[i].w, 1e-6f) << "plane " << i;
    }
    EXPECT_EQ(mWithFar.mNoFarPlane, 0);
    EXPECT_EQ(mNoFar.mNoFarPlane, 1);
    EXPECT_EQ(mNoFar.mPlanes[VxFrustum::kFar].w, 1.0f);  // the unused far plane holds the near distance
}

TEST_F(FrustumTest, SphereTest) {
    EXPECT_TRUE(mWithFar.frustumTestSphere(sphere(0, 0, -2.5f, 1)));
    EXPECT_FALSE(mWithFar.frustumTestSphere(sphere(0, 0, 1, 1)));
    // The centre is at distance -1 from the near plane, so the sphere is kept only once its radius
    // exceeds 1; contact alone does not count.
    EXPECT_FALSE(mWithFar.frustumTestSphere(sphere(0, 0, 0, 1)));  // touching the near plane from outside
    EXPECT_TRUE(mWithFar.frustumTestSphere(sphere(0, 0, 0, 1.001f)));
    EXPECT_FALSE(mWithFar.frustumTestSphere(sphere(0, 0, -102, 1)));  // beyond the far plane
    EXPECT_FALSE(mWithFar.frustumTestSphere(sphere(10, 0, -3, 1)));  // beside the view
}

TEST_F(FrustumTest, NoFarPlaneIsHonouredByEveryTest) {
    EXPECT_TRUE(mNoFar.frustumTestSphere(sphere(0, 0, -2.5f, 1)));
    EXPECT_TRUE(mNoFar.frustumTestSphere(sphere(0, 0, -500, 1)));
    EXPECT_TRUE(mNoFar.frustumTestBox(box(-1, -1, -501, 1, 1, -499)));
    EXPECT_TRUE(mNoFar.frustumTestOrientedBox(obb(matrixFromEuler({0, 0, 0, 0}, {0, 0, -500, 0}), 1, 1, 1)));
    EXPECT_FALSE(mNoFar.frustumTestSphere(sphere(0, 0, 1, 1)));  // the near plane still counts
    // The same box is rejected once there is a far plane: its nearest face, z = -499, lies 399
    // behind it.
    EXPECT_FALSE(mWithFar.frustumTestBox(box(-1, -1, -501, 1, 1, -499)));
}

TEST_F(FrustumTest, BoxTest) {
    EXPECT_TRUE(mWithFar.frustumTestBox(box(-1, -1, -5, 1, 1, -3)));
    // The box test accepts contact, unlike the sphere test: the face at z = -1 has distance 0.
    // Moving it to -0.99 gives -0.01 and a miss.
    EXPECT_TRUE(mWithFar.frustumTestBox(box(-1, -1, -1, 1, 1, 0)));  // touching the near plane from outside
    EXPECT_FALSE(mWithFar.frustumTestBox(box(-1, -1, -0.99f, 1, 1, 0)));
    // None of the corners lies inside the frustum, so a test that looked for contained corners
    // would miss this overlap.
    EXPECT_TRUE(mWithFar.frustumTestBox(box(-100, -100, -200, 100, 100, 0)));  // enclosing the frustum
    EXPECT_FALSE(mWithFar.frustumTestBox(box(5, -1, -4, 6, 1, -3)));  // beside the view
}

TEST_F(FrustumTest, OrientedBoxUsesItsOrientation) {
    // Axis-aligned oriented boxes agree with the box test.
    const VxAABB boxes[] = {box(-1, -1, -5, 1, 1, -3), box(-1, -1, -1, 1, 1, 0), box(5, -1, -4, 6, 1, -3)};
    for (const VxAABB& b : boxes) {
        const VxVector4 c{(b.minpos.x + b.maxpos.x) / 2, (b.minpos.y + b.maxpos.y) / 2, (b.minpos.z + b.maxpos.z) / 2,
                          0};
        const VxOBB o = obb(matrixFromEuler({0, 0, 0, 0}, c), (b.maxpos.x - b.minpos.x) / 2,
                            (b.maxpos.y - b.minpos.y) / 2, (b.maxpos.z - b.minpos.z) / 2);
        EXPECT_EQ(mWithFar.frustumTestOrientedBox(o), mWithFar.frustumTestBox(b));
    }
    // A thin box parallel to the right plane and outside it: its axis-aligned
    // bounds cross the plane, the box itself does not.
    const VxOBB thin = obb(matrixFromEuler({0, kVxPi / 4.0f, 0, 0}, {6, 0, -4, 0}), 3.0f, 0.1f, 0.1f);
    // The long axis runs parallel to the right plane and adds no reach. The centre is at (-6 + 4)
    // * 0.707 = -1.41 and the thickness adds only 0.1, so the box stays outside.
    EXPECT_FALSE(mWithFar.frustumTestOrientedBox(thin));
    // The half size 2.2 is (3 + 0.1) * 0.707 rounded up. The corner x = 3.8, z = -6.2 is at +1.7
    // from the right plane, hence the different verdict.
    EXPECT_TRUE(mWithFar.frustumTestBox(box(6 - 2.2f, -0.1f, -4 - 2.2f, 6 + 2.2f, 0.1f, -4 + 2.2f)));
    const VxOBB inside = obb(matrixFromEuler({0, kVxPi / 4.0f, 0, 0}, {0, 0, -10, 0}), 3.0f, 0.1f, 0.1f);
    EXPECT_TRUE(mWithFar.frustumTestOrientedBox(inside));
}

// A frustum moved into the world with the camera's matrix accepts exactly the
// spheres whose camera-space copies the unmoved frustum accepts.
TEST_F(FrustumTest, TransformMovesPlanesWithTheCamera) {
    const VxMatrix cameraToWorld = matrixFromEuler({0.3f, 1.2f, -0.2f, 0}, {10, -4, 7, 0});
    VxFrustum world;
    world.copyFrustum(mWithFar);
    world.transformFrustum(cameraToWorld);
    // The sphere test compares plane distances with a radius, so the normals must still have unit
    // length after the move.
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(vxLength3(world.mPlanes[i]), 1.0f, 1e-5f);

    for (float x = -60; x <= 60; x += 7.5f)
        for (float z = -120; z <= 20; z += 6.5f) {
            const VxVector4 cameraPos{x, 0.25f * x, z, 0};
            const VxVector4 worldPos = vxTransformPoint(cameraPos, cameraToWorld);
            const VxSphere inWorld = sphere(worldPos.x, worldPos.y, worldPos.z, 1.5f);
            const VxSphere inCamera = sphere(cameraPos.x, cameraPos.y, cameraPos.z, 1.5f);
            // The matrix only rotates and translates, so one radius serves in both spaces. The
            // verdicts must match exactly, with no tolerance for samples that just touch a plane.
            EXPECT_EQ(world.frustumTestSphere(inWorld), mWithFar.frustumTestSphere(inCamera)) << x << "," << z;
        }
    // The no-far flag survives copy and transform; its unused plane is left alone.
    VxFrustum noFarWorld;
    noFarWorld.copyFrustum(mNoFar);
    noFarWorld.transformFrustum(cameraToWorld);
    EXPECT_EQ(noFarWorld.mNoFarPlane, 1);
    const VxVector4 farAhead = vxTransformPoint({0, 0, -1000, 0}, cameraToWorld);
    EXPECT_TRUE(noFarWorld.frustumTestSphere(sphere(farAhead.x, farAhead.y, farAhead.z, 1)));
}

TEST_F(FrustumTest, SingularTransformKeepsThePlanes) {
    VxMatrix tiny = vxIdentity();
    // The determinant is 1e-39, whose reciprocal overflows a float; a check for exactly zero would
    // let this matrix through.
    for (int i = 0; i < 3; ++i) tiny.m[i][i] = 1e-13f;  // determinant too small to divide by
    for (const VxMatrix& m : {VxMatrix{}, tiny}) {
        VxFrustum f;
        f.copyFrustum(mWithFar);
        f.transformFrustum(m);
        for (int i = 0; i < 6; ++i) {
            EXPECT_NEAR(f.mPlanes[i].x, mWithFar.mPlanes[i].x, 1e-6f);
            EXPECT_NEAR(f.mPlanes[i].y, mWithFar.mPlanes[i].y, 1e-6f);
            EXPECT_NEAR(f.mPlanes[i].z, mWithFar.mPlanes[i].z, 1e-6f);
            EXPECT_NEAR(f.mPlanes[i].w, mWithFar.mPlanes[i].w, 1e-6f);
        }
    }
}

}  // namespace frustum_test
