// Shadow regions: the world shape each kind builds and its attenuation.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/VxConstants.h"
#include "engine/shadow/uShadowRegions.h"

namespace {

VxVector4 at(f32 x, f32 y, f32 z, f32 r = 0.0f) { return {x, y, z, r}; }

// A point at `degrees` off +Z, `distance` away, in the XZ plane.
VxVector4 offAxis(f32 degrees, f32 distance) {
    const f32 a = degrees * kVxDegToRad;
    return {std::sin(a) * distance, 0.0f, std::cos(a) * distance, 0.0f};
}

}  // namespace

TEST(ShadowRegion, PointFallsOffWithDistance) {
    uPointShadowRegion region;
    region.movePassB();
    struct Case {
        VxVector4 sphere;
        f32 attenuation;
    };
    const Case cases[] = {
        {at(50, 0, 0), 1.0f},   {at(0, 1550, 0), 0.5f},     {at(0, 0, 3000), 0.0f},
        {at(3100, 0, 0), 0.0f}, {at(150, 0, 0, 100), 1.0f},
    };
    for (const Case& c : cases) EXPECT_NEAR(region.getAttenuation(c.sphere), c.attenuation, 1e-5f) << c.sphere.x;
    VxVector4 sphere;
    ASSERT_TRUE(region.getBoundingSphere(&sphere));
    EXPECT_EQ(sphere.w, 3000.0f);
    region.mIntensity = 0.5f;
    EXPECT_NEAR(region.getAttenuation(at(0, 1550, 0)), 0.25f, 1e-5f);
}

TEST(ShadowRegion, CapsuleWithOneEndIsAPoint) {
    uCapsuleShadowRegion capsule;
    capsule.mPosA = capsule.mPosB = at(10, 20, 30);
    capsule.movePassB();
    uPointShadowRegion point;
    point.mPos = at(10, 20, 30);
    point.movePassB();
    for (const VxVector4& p : {at(10, 20, 80), at(10, 1570, 30), at(3100, 0, 0)})
        EXPECT_NEAR(capsule.getAttenuation(p), point.getAttenuation(p), 1e-5f);

    // A segment: the distance is taken to the nearest point on it.
    capsule.mPosB = at(1010, 20, 30);
    capsule.movePassB();
    EXPECT_NEAR(capsule.getAttenuation(at(500, 1570, 30)), 0.5f, 1e-5f);
    EXPECT_NEAR(capsule.mBoundsMin.x, 10.0f - 3000.0f, 1e-3f);
    EXPECT_NEAR(capsule.mBoundsMax.x, 1010.0f + 3000.0f, 1e-3f);
}

TEST(ShadowRegion, SpotConeAndSoftBorder) {
    uSpotShadowRegion spot;
    spot.movePassB();
    EXPECT_NEAR(spot.getAttenuation(at(0, 0, 1000)), 1.0f - 900.0f / 2900.0f, 1e-4f);
    // 12.5 degrees: between the inner (10) and outer (15) cone, faded by the
    // cosine ratio.
    const f32 cosOuter = std::cos(15.0f * kVxDegToRad);
    const f32 cosInner = std::cos(10.0f * kVxDegToRad);
    const f32 c = std::cos(12.5f * kVxDegToRad);
    EXPECT_NEAR(spot.getAttenuation(offAxis(12.5f, 50.0f)), 1.0f - (c - cosInner) / (cosOuter - cosInner), 1e-3f);
    EXPECT_EQ(spot.getAttenuation(offAxis(16.0f, 50.0f)), 0.0f);
    EXPECT_EQ(spot.getAttenuation(at(0, 0, 3100)), 0.0f);
    // The sphere passes through the apex and the rim of the cone.
    VxVector4 sphere;
    spot.getBoundingSphere(&sphere);
    EXPECT_NEAR(sphere.z, 1500.0f, 1e-3f);
    const f32 t = std::tan(15.0f * kVxDegToRad);
    EXPECT_NEAR(sphere.w, std::sqrt(t * t + 0.25f) * 3000.0f, 1e-2f);

    // Aiming at a point: the direction is normalised.
    spot.mTargetMode = true;
    spot.mTargetPos = at(0, 500, 0);
    spot.movePassB();
    EXPECT_NEAR(spot.worldDir.y, 1.0f, 1e-6f);
    EXPECT_NEAR(spot.getAttenuation(at(0, 50, 0)), 1.0f, 1e-5f);
    // Aiming at the apex itself keeps the zero vector.
    spot.mTargetPos = at(0, 0, 0);
    spot.movePassB();
    EXPECT_EQ(spot.worldDir.x, 0.0f);
    EXPECT_EQ(spot.worldDir.z, 0.0f);
}

TEST(ShadowRegion, CuboidDecaysTowardsItsFaces) {
    uCuboidShadowRegion box;
    box.movePassB();
    struct Case {
        VxVector4 p;
        f32 attenuation;
    };
    const Case cases[] = {
        {at(450, 0, 0), 0.5f},  {at(400, 0, 0), 1.0f},    {at(600, 0, 0), 0.0f},
        {at(0, -450, 0), 0.5f}, {at(450, 450, 0), 0.25f}, {at(0, 0, 500, 1000), 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(box.getAttenuation(c.p), c.attenuation, 1e-5f) << c.p.x << " " << c.p.y << " " << c.p.z;
}

TEST(ShadowRegion, CuboidUnevenFacesAndAdjustCenter) {
    uCuboidShadowRegion box;
    box.mLeftFace = 100.0f;
    box.mRightFace = 300.0f;
    box.movePassB();
    // The box spans -100 .. +300 along X.
    EXPECT_NEAR(box.getAttenuation(at(100, 0, 0)), 1.0f, 1e-5f);
    EXPECT_NEAR(box.getAttenuation(at(-80, 0, 0)), 0.5f, 1e-4f);
    EXPECT_NEAR(box.getAttenuation(at(280, 0, 0)), 0.5f, 1e-4f);
    const f32 before = box.getAttenuation(at(-90, 0, 0));
    box.adjustCenter();
    EXPECT_NEAR(box.mCenter.x, 100.0f, 1e-5f);
    EXPECT_EQ(box.mLeftFace, 200.0f);
    EXPECT_EQ(box.mRightFace, 200.0f);
    box.movePassB();
    EXPECT_NEAR(box.getAttenuation(at(-90, 0, 0)), before, 1e-4f);

    // A turned box: a quarter turn about Y maps its X axis onto -Z.
    box.setAngle(at(0, kVxHalfPi, 0));
    EXPECT_NEAR(box.getAngle().y, kVxHalfPi, 1e-4f);
    EXPECT_GE(box.mQuat.w, 0.0f);
    box.mCenter = at(0, 0, 0);
    box.movePassB();
    EXPECT_NEAR(box.getAttenuation(at(0, 0, 180)), 0.5f, 1e-3f);
    // A flat box has no inverse: the identity is used.
    box.mTopFace = box.mBottomFace = 0.0f;
    box.movePassB();
    EXPECT_EQ(box.worldToBox.m[1][1], 1.0f);
}
