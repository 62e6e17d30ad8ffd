/*
 * Checks the free and orthographic cameras: their projections, a parent that carries them, flying
 * by pad, and the refresh of the viewport that shows them. The tests call the steps by hand:
 * move() applies the pad and drops a dead parent, and movePassB() brings the world eye and target
 * and the viewport's planes up to date, so those are read after it. The flying tests write raw
 * stick and button values into a pad system and check the pose after each move().
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/app/sPad.h"
#include "engine/core/VxPropertyList.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/uCoord.h"
#include "engine/scene/uFreeCamera.h"
#include "engine/scene/uOrthoCamera.h"

namespace camera_unit_test {

namespace {

constexpr f32 kTol = 1e-3f;

void expectVector(const VxVector4& v, f32 x, f32 y, f32 z) {
    EXPECT_NEAR(v.x, x, kTol);
    EXPECT_NEAR(v.y, y, kTol);
    EXPECT_NEAR(v.z, z, kTol);
}

TEST(CameraUnits, Defaults) {
    uFreeCamera free;
    expectVector(free.mCameraPos, 0, 200, -700);
    expectVector(free.mTargetPos, 0, 200, 0);
    EXPECT_FLOAT_EQ(free.mFov, 40.0f);
    EXPECT_FLOAT_EQ(free.mNearPlane, 16.0f);
    EXPECT_FLOAT_EQ(free.mFarPlane, 4000000.0f);
    EXPECT_FLOAT_EQ(free.mAspect, 1.0f);
    VxMatrix p;
    free.getProjectionMatrix(&p);
    // The field of view is the full vertical angle, so its half, 20 degrees, goes into the
    // cotangent.
    EXPECT_NEAR(p.m[1][1], 1.0f / std::tan(20.0f * kVxDegToRad), 1e-4f);
    free.movePassB();
    expectVector(free.getWorldEye(), 0, 200, -700);
    expectVector(free.getWorldTarget(), 0, 200, 0);

    uOrthoCamera ortho;
    expectVector(ortho.mCameraPos, 0, 0, -700);
    expectVector(ortho.mTargetPos, 0, 0, 0);
    ortho.getProjectionMatrix(&p);
    // A view 500 wide and 500 high: clip x = 2 x / 500.
    EXPECT_NEAR(p.m[0][0], 2.0f / 500.0f, 1e-7f);
    EXPECT_NEAR(p.m[1][1], 2.0f / 500.0f, 1e-7f);
    ortho.mScale = 2.0f;
    ortho.getProjectionMatrix(&p);
    // A scale of 2 halves the visible extent from 500 to 250, which doubles the matrix term from
    // 0.004 to 0.008.
    EXPECT_NEAR(p.m[0][0], 2.0f / 250.0f, 1e-7f);
    EXPECT_NEAR(p.m[1][1], 2.0f / 250.0f, 1e-7f);
    ortho.mScale = 0.0f;
    ortho.getProjectionMatrix(&p);
    // The extent is divided by the scale, so a scale of 0 needs handling of its own to keep
    // infinity out of the matrix.
    EXPECT_TRUE(std::isfinite(p.m[0][0]));
    VxVector4 target;
    ortho.getTargetPos(&target);
    expectVector(target, 0, 0, 0);
}

class Carrier : public uCoord {};

TEST(CameraUnits, LinksCarryTheEyeAndTargetUntilTheUnitDies) {
    Carrier parent;
    parent.mPos = {100.0f, 0.0f, 0.0f, 0.0f};
    // The local matrix takes up mPos and the world matrix is built from it, so the order matters;
    // the camera then reads the parent's 100 from the result.
    parent.updateLocalMatrix();
    parent.updateWorldMatrix();
    uFreeCamera camera;
    camera.setParent(&parent);
    VxMatrix view;
    camera.getViewMatrix(&view);
    camera.movePassB();
    expectVector(camera.getWorldEye(), 100, 200, -700);
    expectVector(camera.getWorldTarget(), 100, 200, 0);

    // The origin shift leaves the carried points alone.
    camera.shiftOrigin({5, 0, 0, 0}, {});
    expectVector(camera.mCameraPos, 0, 200, -700);
    expectVector(camera.mTargetPos, 5, 200, 0);

    parent.kill();
    // The dead parent is let go in move(). After that the eye's own position counts as a world
    // position again, so the 100 from the parent disappears.
    camera.move();
    EXPECT_EQ(camera.getParent(), nullptr);
    camera.movePassB();
    expectVector(camera.getWorldEye(), 0, 200, -700);
    camera.shiftOrigin({5, 0, 0, 0}, {});
    // Without a parent the eye shifts too, from 0 to 5, while the target takes its second shift,
    // from 5 to 10.
    expectVector(camera.mCameraPos, 5, 200, -700);
    expectVector(camera.mTargetPos, 10, 200, 0);
}

class FlyTest : public testing::Test {
protected:
    void SetUp() override {
        mCamera.mControlPad = 0;
        mCamera.mPadControl = true;
    }
    sPad::Pad& pad(u32 i) { return mPads.mPad[i]; }
    // The camera is never handed this object; that it exists is enough for move() to read the pads
    // in it.
    sPad mPads;
    uFreeCamera mCamera;
};

TEST_F(FlyTest, LeftStickSlidesInCameraAxes) {
    struct Case {
        s32 lx, ly;
        u32 on;
        f32 dx, dy;
    };
    // The camera looks along +z, so its right axis is -x in world space.
    const Case cases[] = {
        {8190, -8190, 0, 0, 0},  // under a step: no motion
        {8191, 0, 0, -2, 0},  // one step: 2 x speed
        {0, 8191, 0, 0, 2},  // vertical
        {16382, 0, 0, -4, 0},  // two steps
        {8191, 0, 0x100 | 0x200, -32, 0},  // L1 and R1: 16 times
        {8191, 0, 0x200, -8, 0},  // R1 alone: 4 times
    };
    for (const Case& c : cases) {
        // The pose is set again for each case because move() adds to whatever the last one left.
        mCamera.mCameraPos = {0, 200, -700, 0};
        mCamera.mTargetPos = {0, 200, 0, 0};
        mCamera.mCameraUp = {0, 1, 0, 0};
        pad(0).Lx = c.lx;
        pad(0).Ly = c.ly;
        pad(0).On = c.on;
        mCamera.move();
        expectVector(mCamera.mCameraPos, c.dx, 200 + c.dy, -700);
        // Eye and target move by the same amount, so sliding leaves the view direction and
        // distance unchanged.
        expectVector(mCamera.mTargetPos, c.dx, 200 + c.dy, 0);
    }
}

TEST_F(FlyTest, DollyStopsAtTwiceTheNearDistance) {
    pad(0).On = 0x400;  // L2
    pad(0).Ly = 8191 * 100;  // s = 1000 would pass the target
    mCamera.move();
    // 1000 forward from a distance of 700 would carry the eye through the target and turn the view
    // round. It stops at twice the near distance, 2 * 16 = 32, and the target stays put.
    EXPECT_NEAR(vxLength3(vxSub(mCamera.mTargetPos, mCamera.mCameraPos)), 32.0f, kTol);
    expectVector(mCamera.mTargetPos, 0, 200, 0);
    pad(0).Ly = -8191;  // backs away by 10
    mCamera.move();
    EXPECT_NEAR(vxLength3(vxSub(mCamera.mTargetPos, mCamera.mCameraPos)), 42.0f, kTol);
}

TEST_F(FlyTest, UpOnPadZeroTurnsAnotherPadsStickToForwardMotion) {
    mCamera.mControlPad = 3;
    pad(3).Ly = 8191;  // pushed up
    pad(0).On = 0x10;
    mCamera.move();
    // One step of the stick is worth 10 forward, from -700 to -690. With the button released
    // below, the same stick position slides the eye up by 2 instead.
    expectVector(mCamera.mCameraPos, 0, 200, -690);
    pad(0).On = 0;
    mCamera.move();
    expectVector(mCamera.mCameraPos, 0, 200 + 2, -690);
}

TEST_F(FlyTest, RightStickLooksAround) {
    // 8191 * 3 raw units make one degree.
    pad(0).Rx = 8191 * 90 * 3;  // 90 degrees to the right
    mCamera.move();
    expectVector(mCamera.mCameraPos, 0, 200, -700);
    // The view starts along +z with its right side at -x, so a quarter turn puts the target at x =
    // -700, level with the eye and still 700 away.
    expectVector(mCamera.mTargetPos, -700, 200, -700);
    pad(0).Rx = 0;
    pad(0).Ry = 8191 * 45 * 3;  // 45 degrees up
    mCamera.move();
    EXPECT_NEAR(mCamera.mTargetPos.y, 200.0f + 700.0f * std::sqrt(0.5f), 0.05f);
}

TEST_F(FlyTest, NoFlyingWithoutAValidPadOrTheSwitch) {
    pad(0).Lx = 8191;
    // The pads are numbered 0 to 3, so these are the numbers just outside either end and one far
    // out. The stick stays pushed throughout, so a pad read by mistake would show as motion.
    for (s32 number : {-1, 4, 1000}) {
        mCamera.mControlPad = number;
        mCamera.move();
        expectVector(mCamera.mCameraPos, 0, 200, -700);
    }
    mCamera.mControlPad = 0;
    mCamera.mPadControl = false;
    mCamera.move();
    expectVector(mCamera.mCameraPos, 0, 200, -700);
}

TEST(CameraUnits, MovePassBRefreshesTheViewportPlanes) {
    sCamera cameras;
    uFreeCamera camera;
    cameras.setViewportCamera(0, &camera);
    cameras.update();
    EXPECT_TRUE(cameras.isSphereVisible(0, {0, 200, 0, 0}, 1.0f));
    // The refresh takes the camera's new near distance at once.
    camera.mNearPlane = 1000.0f;
    camera.movePassB();
    // The near plane now lies 1000 from the eye, while the sphere at 700 reaches only to 701. No
    // cameras.update() comes between, so movePassB() alone must have rebuilt the planes.
    EXPECT_FALSE(cameras.isSphereVisible(0, {0, 200, 0, 0}, 1.0f));
}

}  // namespace

namespace {

TEST(CameraUnits, PropertyLists) {
    struct Case {
        uCamera* camera;
        std::vector<std::string> names;
    };
    uFreeCamera free;
    uOrthoCamera ortho;
    const Case cases[] = {
        {&free,
         {"mCameraPos", "mTargetPos", "mCameraUp", "mNearPlane", "mFarPlane", "mFov", "mAspect", "mpParent",
          "mParentNo", "mpTarget", "mTargetNo", "mControlPad", "mControlSpeed", "mPadControl"}},
        {&ortho,
         {"mCameraPos", "mTargetPos", "mCameraUp", "mNearPlane", "mFarPlane", "mScale", "mViewHeight", "mAspect"}},
    };
    for (const Case& c : cases) {
        // A new list for each camera, so that a name registered by one cannot satisfy the check of
        // the other.
        VxPropertyList list;
        c.camera->registerProperties(&list);
        for (const std::string& name : c.names) EXPECT_NE(list.findByName(name.c_str()), nullptr) << name;
    }
    VxPropertyList list;
    ortho.registerProperties(&list);
    // A parallel projection has no opening angle, so the inherited field is kept out of the list;
    // mScale and mViewHeight take its place.
    EXPECT_EQ(list.findByName("mFov"), nullptr);
}

}  // namespace

}  // namespace camera_unit_test
