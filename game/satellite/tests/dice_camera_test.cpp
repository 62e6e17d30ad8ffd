// The dice board's cameras: the course camera's glide between the squares
// of its camera list, the follow camera's trailing, the item camera's
// flight, the action camera's framing, the multi camera's blend, and the
// controller that puts one of them into the seat's viewport.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/math/VxMatrixOps.h"
#include "engine/scene/rCameraList.h"
#include "engine/scene/rCameraListWriter.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/uCoord.h"
#include "game/satellite/dice/cQelDiceCamera.h"
#include "game/satellite/dice/uQelDiceCamera.h"
#include "game/satellite/tests/DiceTestSupport.h"

using namespace dice_test;

namespace {

constexpr f32 kTol = 1e-3f;
constexpr const char* kCourseList = "st\\sugo\\map1\\map1";

void expectNear(const VxVector4& v, f32 x, f32 y, f32 z, f32 tol = kTol) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

// A cut of `frames` key frames; the eye of frame j is (j + base, 0, 0) and
// its target (j + base, 1, 0).
rCameraListWriter::CutDesc cut(u32 frames, f32 base) {
    rCameraListWriter::CutDesc c;
    c.mFrameCount = frames;
    c.mEye.mFormat = nMotion::FORMAT_F32;
    c.mEye.mKeys = {{0, {base, 0.0f, 0.0f, 0.0f}}};
    c.mTarget.mFormat = nMotion::FORMAT_F32;
    c.mTarget.mKeys = {{0, {base, 1.0f, 0.0f, 0.0f}}};
    if (frames > 1) {
        const f32 last = base + static_cast<f32>(frames - 1);
        c.mEye.mKeys.push_back({frames - 1, {last, 0.0f, 0.0f, 0.0f}});
        c.mTarget.mKeys.push_back({frames - 1, {last, 1.0f, 0.0f, 0.0f}});
    }
    c.mOrientation.mKeys = {{0, {0.0f, 0.0f, 0.0f, 1.0f}}};
    c.mFov.mKeys = {{0, 40.0f}};
    return c;
}

std::string cameraList(const std::vector<rCameraListWriter::CutDesc>& cuts) {
    rCameraListWriter w;
    for (const auto& c : cuts) EXPECT_TRUE(w.addCut(&c));
    std::vector<u8> out;
    EXPECT_TRUE(w.build(&out));
    return std::string(out.begin(), out.end());
}

class DiceCamera : public ::testing::Test, public DiceSeatFixture {
protected:
    // The list made resident, as the board's archive would.
    void putList(const char* path, const std::vector<rCameraListWriter::CutDesc>& cuts) {
        mBoard.put(path, "lcm", cameraList(cuts));
        cResource* r = mBoard.resources().getResource(&rCameraList::DTI, path, sResource::REQ_LOAD_NOW);
        ASSERT_NE(r, nullptr);
        mResident.push_back(r);
    }
    void TearDown() override {
        for (cResource* r : mResident) r->release();
    }
    std::vector<cResource*> mResident;
    sCamera mCameras;
};

TEST_F(DiceCamera, TheCourseCameraTakesFourCamerasKeyByKeyAndGlides) {
    // Squares 0-2 from the first camera, 3 from the second, 4-5 from the
    // third and 6 from the fourth; the fifth camera is not read.
    putList(kCourseList, {cut(3, 0.0f), cut(1, 10.0f), cut(2, 20.0f), cut(1, 30.0f), cut(4, 40.0f)});
    cQelDiceCamera camera(1, 0);
    camera.loadCameraData(kCourseList);
    uQelDiceCameraCourse* course = camera.getCourse();
    ASSERT_NE(course, nullptr);
    const f32 xs[] = {0, 1, 2, 10, 20, 21, 30, 0};
    for (u32 i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        expectNear(course->mPosition[i], xs[i], 0.0f, 0.0f);
        expectNear(course->mTarget[i], xs[i], i < 7 ? 1.0f : 0.0f, 0.0f);
    }

    camera.setSquare(2);
    camera.setMode(cQelDiceCamera::MODE_COURSE);
    frame();
    expectNear(course->mCameraPos, 2, 0, 0);
    camera.moveCourseCamera(2, 4, 1);  // to square 3 (x 10) in four frames
    frame(2);
    expectNear(course->mCameraPos, 6, 0, 0);
    expectNear(course->mTargetPos, 6, 1, 0);
    frame(2);
    expectNear(course->mCameraPos, 10, 0, 0);
    frame(3);
    expectNear(course->mCameraPos, 10, 0, 0);  // the glide has ended
    camera.moveCourseCamera(3, 2, -1);  // back to square 2
    frame(2);
    expectNear(course->mCameraPos, 2, 0, 0);

    // A second list leaves the first data.
    putList("st\\sugo\\map2\\map2", {cut(1, 99.0f)});
    camera.loadCameraData("st\\sugo\\map2\\map2");
    expectNear(course->mPosition[0], 0, 0, 0);
    EXPECT_STREQ(camera.getCameraDataPath(), kCourseList);
}

TEST_F(DiceCamera, AMissingCourseListLeavesTheCameraAtTheOrigin) {
    cQelDiceCamera camera(1, 0);
    camera.loadCameraData("st\\sugo\\none\\none");
    EXPECT_FALSE(camera.getCourse()->isLoaded());
    camera.setSquare(5);
    frame();
    expectNear(camera.getCourse()->mCameraPos, 0, 0, 0);
}

TEST_F(DiceCamera, TheFollowCameraTrailsItsTargetUntilTheTargetDies) {
    auto* piece = new uCoord();
    mUnits.addUnit(3, piece, 0);
    piece->mPos = {100.0f, 0.0f, 50.0f, 0.0f};
    piece->updateLocalMatrix();  // as a model does in its move
    piece->updateWorldMatrix();
    cQelDiceCamera camera(1, 0);
    camera.setFollowTarget(piece);
    camera.setMode(cQelDiceCamera::MODE_FOLLOW);
    uQelDiceCameraFollow* follow = camera.getFollow();
    follow->m_vOffset = {0.0f, 10.0f, 0.0f, 0.0f};
    frame();
    expectNear(follow->mTargetPos, 100, 10, 50);
    // (0, 0, -300) turned by y 20 degrees keeps z = -300 cos 20 degrees; the
    // z turn leaves z alone; the length stays 300.
    const VxVector4 d = {follow->mCameraPos.x - 100.0f, follow->mCameraPos.y - 10.0f, follow->mCameraPos.z - 50.0f, 0};
    EXPECT_NEAR(d.z, -300.0f * std::cos(0.34906587f), kTol);
    EXPECT_NEAR(vxLength3(d), 300.0f, kTol);

    piece->kill();
    frame(2);
    EXPECT_EQ(follow->getTargetModel(), nullptr);
    expectNear(follow->mTargetPos, 0, 0, 0);
    follow->m_vAngle = {};
    frame();
    expectNear(follow->mCameraPos, 0, 0, -300);
}

TEST_F(DiceCamera, TheItemFlightEndsWhenTheSlowerOfEyeAndLookAtArrives) {
    auto* panel = new uCoord();
    mUnits.addUnit(3, panel, 0);
    panel->mPos = {0.0f, 0.0f, 30.0f, 0.0f};
    panel->updateLocalMatrix();
    panel->updateWorldMatrix();
    cQelDiceCamera camera(1, 0);
    camera.setMode(cQelDiceCamera::MODE_FREE);
    uFreeCamera* free = camera.getFree();
    // The panel at (0, 0, 30): the look-at goal (0, 16, 30) is 100 away (20
    // frames at speed 5); the eye goal, (0, 20, 200) turned by 180 degrees
    // from the panel, (0, 20, -170), is 50 away
    // (5 frames at speed 10).
    free->mTargetPos = {0.0f, 116.0f, 30.0f, 0.0f};
    free->mCameraPos = {0.0f, 20.0f, -220.0f, 0.0f};
    camera.setItemTarget(panel, 180.0f, {});
    camera.setMode(cQelDiceCamera::MODE_ITEM);
    uQelDiceCameraItem* item = camera.getItem();
    EXPECT_EQ(camera.getCurrent(), item);
    frame();  // planning
    EXPECT_EQ(item->mLookFrames, 20);
    EXPECT_EQ(item->mEyeFrames, 5);
    frame(5);
    expectNear(item->mCameraPos, 0, 20, -170);
    expectNear(item->mTargetPos, 0, 91, 30);
    EXPECT_TRUE(item->isFlying());
    frame(15);
    expectNear(item->mTargetPos, 0, 16, 30);
    EXPECT_FALSE(item->isFlying());
}

TEST_F(DiceCamera, TheActionCameraFramesThePointFromTheYaw) {
    cQelDiceCamera camera(1, 0);
    uQelDiceCameraAction* action = camera.getAction();
    auto* panel = new uCoord();
    mUnits.addUnit(3, panel, 0);
    // Eye offset (220 sin 0 + 0, 20 + 20, 220 cos 0 + 10) = (0, 40, 230).
    struct Case {
        f32 yaw;
        f32 eyeZ, lookZ;
    } cases[] = {{0.0f, 230.0f, 10.0f}, {180.0f, -230.0f, -10.0f}};
    for (const Case& c : cases) {
        camera.setItemTarget(panel, c.yaw, {100.0f, 0.0f, 0.0f, 0.0f});
        camera.setMode(cQelDiceCamera::MODE_ACTION);
        expectNear(action->mCameraPos, 100, 40, c.eyeZ);
        expectNear(action->mTargetPos, 100, 20, c.lookZ);
        EXPECT_EQ(camera.getItemTarget(), nullptr) << "dropped";
    }
    // Without a target nothing moves.
    action->aim(nullptr, 90.0f, {}, {});
    expectNear(action->mCameraPos, 100, 40, -230);
}

TEST_F(DiceCamera, TheMultiCameraBlendsCourseToActionAndBackInFourteenFrames) {
    cQelDiceCamera camera(64, 1);
    auto* panel = new uCoord();
    mUnits.addUnit(3, panel, 0);
    camera.getCourse()->mEye = {0.0f, 100.0f, -300.0f, 0.0f};
    frame();  // the course camera stands at its eye, looking at the origin
    camera.setItemTarget(panel, 0.0f, {0.0f, 0.0f, 0.0f, 0.0f});
    camera.setMode(cQelDiceCamera::MODE_MULTI);
    uQelDiceCameraMulti* multi = camera.getMulti();
    EXPECT_EQ(mCameras.getViewportCamera(6), multi) << "the odd seat's viewport";
    VxMatrix course, action, view;
    camera.getCourse()->getViewMatrix(&course);
    camera.getAction()->getViewMatrix(&action);
    multi->getViewMatrix(&view);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(view.m[r][c], course.m[r][c], kTol);
    frame(13);
    EXPECT_TRUE(multi->mBlending);
    frame();
    EXPECT_FALSE(multi->mBlending);
    EXPECT_EQ(multi->mRatio, 1.0f);
    multi->getViewMatrix(&view);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(view.m[r][c], action.m[r][c], kTol);

    camera.setItemTarget(panel, 0.0f, {});
    camera.setMode(cQelDiceCamera::MODE_MULTI_R);
    frame(14);
    EXPECT_FALSE(multi->mBlending);
    multi->getViewMatrix(&view);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(view.m[r][c], course.m[r][c], kTol);
}

TEST_F(DiceCamera, EachModePutsItsCameraIntoTheSeatsViewport) {
    cQelDiceCamera camera(1, 0);
    EXPECT_EQ(camera.getCurrent(), camera.getFree());
    const struct {
        s32 mode;
        cUnit* unit;
    } cases[] = {
        {cQelDiceCamera::MODE_COURSE, camera.getCourse()}, {cQelDiceCamera::MODE_FOLLOW, camera.getFollow()},
        {cQelDiceCamera::MODE_FREE, camera.getFree()},     {cQelDiceCamera::MODE_ITEM, camera.getItem()},
        {cQelDiceCamera::MODE_ACTION, camera.getAction()},
    };
    for (const auto& c : cases) {
        camera.setMode(c.mode);
        EXPECT_EQ(camera.getCurrent(), c.unit) << c.mode;
        EXPECT_EQ(mCameras.getViewportCamera(0), c.unit) << c.mode;
    }
    // A scheduler's camera takes the viewport.
    auto* other = new uFreeCamera();
    mUnits.addUnit(10, other, 0);
    camera.setActiveCamera(other);
    EXPECT_EQ(mCameras.getViewportCamera(0), other);

    // A motion row without its list still becomes the seat's camera.
    camera.playMotion(3);
    EXPECT_EQ(camera.getMode(), cQelDiceCamera::MODE_MOTION);
    EXPECT_EQ(mCameras.getViewportCamera(0), camera.getMotion());
    EXPECT_EQ(camera.getMotion()->mCut, 1u);
}

TEST_F(DiceCamera, TheControllerKillsItsCameras) {
    auto* camera = new cQelDiceCamera(1, 0);
    UnitLink course;
    course = camera->getCourse();
    delete camera;
    EXPECT_FALSE(course.get() && course->isActive());
}

}  // namespace
