// Camera lists (loading, the checks of the file, the cut views) and the
// motion camera that plays them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxPropertyList.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/scene/rCameraList.h"
#include "engine/scene/rCameraListWriter.h"
#include "engine/scene/uMotionCamera.h"

namespace {

using Writer = rCameraListWriter;

// Frames lie 1 apart and tags 10 apart, so a match within this tolerance still pins down the exact
// frame and cut.
constexpr f32 kTol = 1e-3f;

// Hands the stream a writable copy, because the caller's bytes are const. Copy and stream are gone
// on return, so a loaded list must stand without them: the tests go on sampling it afterwards.
bool loadInto(rCameraList* list, const std::vector<u8>& bytes) {
    std::vector<u8> copy = bytes;
    VxMemoryStream s(copy.data(), static_cast<u32>(copy.size()), VxMemoryStream::FLAG_READ);
    return list->load(&s);
}

// A cut of `frames` frames whose eye x is the frame and eye y the tag.
Writer::CutDesc cut(u32 frames, f32 tag) {
    Writer::CutDesc c;
    c.mFrameCount = frames;
    c.mEye.mFormat = nMotion::FORMAT_F32;
    c.mEye.mKeys = {{0, {0.0f, tag, -700.0f, 0.0f}}};
    // The second key holds its own frame number as x, so interpolation gives x equal to the frame
    // all along the cut. A one-frame cut skips it, as it would fall on frame 0 again, and for zero
    // frames the test keeps frames - 1 from wrapping round.
    if (frames > 1) c.mEye.mKeys.push_back({frames - 1, {static_cast<f32>(frames - 1), tag, -700.0f, 0.0f}});
    c.mTarget.mKeys = {{0, {0.0f, tag, 0.0f, 0.0f}}};
    c.mOrientation.mKeys = {{0, {0.0f, 0.0f, 0.0f, 1.0f}}};
    c.mFov.mKeys = {{0, 40.0f}};
    return c;
}

// A null entry goes to the writer as it is and keeps its place, so the position in the vector is
// the cut's number in the loaded list.
std::vector<u8> build(const std::vector<const Writer::CutDesc*>& cuts) {
    Writer w;
    for (const Writer::CutDesc* c : cuts) EXPECT_TRUE(w.addCut(c));
    std::vector<u8> out;
    EXPECT_TRUE(w.build(&out));
    return out;
}

// Three 100-frame cuts tagged 0, 10 and 20.
std::vector<u8> threeCuts() {
    const Writer::CutDesc a = cut(100, 0), b = cut(100, 10), c = cut(100, 20);
    return build({&a, &b, &c});
}

// Copies the bytes because `at` need not be aligned for a u32. The four bytes from `at` on have to
// lie inside the file.
u32 rd32(const std::vector<u8>& f, size_t at) {
    u32 v;
    std::memcpy(&v, f.data() + at, 4);
    return v;
}
void wr32(std::vector<u8>& f, size_t at, u32 v) { std::memcpy(f.data() + at, &v, 4); }

class MotionCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        mList = new rCameraList();
        ASSERT_TRUE(loadInto(mList, threeCuts()));
        // move() leaves the pose alone while the camera is not displayed, so without this switch
        // step() would change nothing.
        mCamera.setDisplaySwitch(true);
        mCamera.setCameraList(mList);
        mList->release();  // the camera's reference is the only one
    }
    // One frame; the eye x is the frame shown and y the cut's tag.
    void step() { mCamera.move(); }

    // Valid after SetUp only while the camera holds the list; a test that gives the camera another
    // list must take its own reference first.
    rCameraList* mList = nullptr;
    uMotionCamera mCamera;
};

TEST(CameraList, HeaderChecks) {
    rCameraList list;
    std::vector<u8> file = build({});
    EXPECT_TRUE(loadInto(&list, file));
    EXPECT_EQ(0u, list.getCutCount());
    EXPECT_FALSE(list.getCut(0));
    file[4] = 4;
    EXPECT_FALSE(loadInto(&list, file));
    // A refused load also drops what the earlier good load left, so the list ends up empty instead
    // of keeping old cuts.
    EXPECT_EQ(nullptr, list.getBlock());
    file[4] = 5;
    file[0] = 'X';
    EXPECT_FALSE(loadInto(&list, file));
    EXPECT_FALSE(list.save(nullptr));
    EXPECT_STREQ("lcm", list.getExtension());
    EXPECT_EQ(18u, list.getAttr());
}

TEST(CameraList, CutViewsSampleTheTracks) {
    const Writer::CutDesc a = cut(100, 5), none = cut(0, 7);
    rCameraList list;
    ASSERT_TRUE(loadInto(&list, build({&a, nullptr, &none})));
    EXPECT_EQ(3u, list.getCutCount());
    const rCameraList::Cut c = list.getCut(0);
    ASSERT_TRUE(c);
    EXPECT_EQ(100u, c.getFrameCount());
    EXPECT_NEAR(42.0f, c.getPosition(42.0f).x, kTol);
    EXPECT_NEAR(5.0f, c.getTarget(42.0f).y, kTol);
    // Frame 500 is past the end, so the track holds its last key, x = 99.
    EXPECT_NEAR(99.0f, c.getPosition(500.0f).x, kTol);
    EXPECT_FALSE(list.getCut(1));  // absent
    EXPECT_FALSE(list.getCut(2));  // no frames: absent as well
    EXPECT_FALSE(list.getCut(3));
}

// Every damaged field is refused whole; a file cut short anywhere too.
TEST(CameraList, DamagedFilesAreRefused) {
    // The two cuts together hold quantised vector keys with bounds, scalar keys and per-frame
    // keys, so each kind of data that the table below damages is present in the good file.
    Writer::CutDesc quantised = cut(100, 0);
    quantised.mEye.mFormat = nMotion::FORMAT_U16;
    quantised.mFov.mFormat = 4;
    quantised.mFov.mKeys = {{0, 30.0f}, {99, 60.0f}};
    Writer::CutDesc perFrame = cut(4, 0);
    perFrame.mTarget.mFormat = nMotion::FORMAT_F32_FRAMES;
    perFrame.mTarget.mKeys = {{0, {0, 0, 0, 0}}, {3, {3, 0, 0, 0}}};
    const std::vector<u8> good = build({&quantised, &perFrame});
    rCameraList list;
    ASSERT_TRUE(loadInto(&list, good));

    // The table of cut offsets starts at byte 8 with four bytes a cut. The constants added below
    // are the places of tracks within a cut; the eye and target tracks, for instance, lie 36 bytes
    // apart, at 44 and 80.
    const size_t cut0 = rd32(good, 8), cut1 = rd32(good, 12);
    const size_t eye = cut0 + 44, fov = cut0 + 152, target1 = cut1 + 80;
    struct Case {
        const char* what;
        size_t at;
        u32 value;
    };
    const u32 size = static_cast<u32>(good.size());
    // Each case changes one field of a good file. Values such as size - 16 still point inside the
    // file, so checking only where the data starts would let them through; it is the end of the
    // data that does not fit.
    const Case cases[] = {
        {"cut count past the table", 6, 0xFFFF},
        {"cut past the end", 8, size - 8},
        {"cut offset not aligned", 8, static_cast<u32>(cut0 + 2)},
        {"unknown vector key type", eye, 16},
        {"unknown scalar key type", fov, 6},
        {"keys past the end", eye + 12, size - 4},
        {"bounds past the end", eye + 32, size - 16},
        {"scalar keys past the end", fov + 16, size},
        {"per-frame keys past the end", cut1 + 32, 1000},
        {"per-frame keys moved to the end", target1 + 12, size - 16},
    };
    for (const Case& c : cases) {
        std::vector<u8> bad = good;
        // The count is two bytes wide. A four-byte write at 6 would also spoil the first cut
        // offset at 8, and the refusal would no longer show that the count is checked.
        if (c.at == 6) {
            bad[6] = bad[7] = 0xFF;
        } else {
            wr32(bad, c.at, c.value);
        }
        EXPECT_FALSE(loadInto(&list, bad)) << c.what;
    }
    // A key run whose end mark is gone runs to the end of the file.
    std::vector<u8> noEnd = good;
    const size_t keys = rd32(good, eye + 12);
    // Eye keys are 8 bytes long, and byte 6 is set in each slot up to the end of the file, so that
    // nothing after the real keys can pass for an end mark either.
    for (size_t k = keys; k + 8 <= noEnd.size(); k += 8) noEnd[k + 6] = 1;
    EXPECT_FALSE(loadInto(&list, noEnd));
    // Tries each length from 0 to one byte short of the whole, so the loss of the last byte alone
    // is enough for a refusal.
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(loadInto(&list, std::vector<u8>(good.begin(), good.begin() + static_cast<long>(n)))) << n;
}

TEST_F(MotionCameraTest, PlaysACutAndHoldsItsLastFrame) {
    EXPECT_FLOAT_EQ(100.0f, mCamera.getCutFrameCount());
    std::vector<f32> shown;
    // The first step shows frame 0, so step 100 shows frame 99 and the three steps after it must
    // show 99 again.
    for (int i = 0; i < 103; ++i) {
        step();
        shown.push_back(mCamera.mCameraPos.x);
    }
    for (int i = 0; i < 100; ++i) EXPECT_NEAR(static_cast<f32>(i), shown[static_cast<size_t>(i)], kTol) << i;
    EXPECT_NEAR(99.0f, shown.back(), kTol);
    EXPECT_EQ(0u, mCamera.mCut);
    EXPECT_NEAR(40.0f, mCamera.mFov, kTol);
    EXPECT_NEAR(1.0f, mCamera.mCameraUp.y, kTol);
}

TEST_F(MotionCameraTest, RepeatGoesOnToTheNextCut) {
    mCamera.mRepeat = true;
    std::vector<f32> tags;
    for (int loop = 0; loop < 4; ++loop) {
        // With repeat on, a 100-frame cut takes 99 steps, frames 0 to 98; the next step already
        // shows frame 0 of the following cut. The fourth round wraps from cut 2 back to cut 0.
        for (int i = 0; i < 99; ++i) {
            step();
            EXPECT_NEAR(static_cast<f32>(i), mCamera.mCameraPos.x, kTol);
        }
        tags.push_back(mCamera.mCameraPos.y);
    }
    EXPECT_EQ((std::vector<f32>{0, 10, 20, 0}), tags);

    mCamera.mCutRepeat = true;
    mCamera.mCut = 1;
    mCamera.mFrame = 0.0f;
    // More than two rounds of 99 steps, so the end of the cut is crossed twice with mRepeat still
    // on, and mCutRepeat has to win over it.
    for (int i = 0; i < 200; ++i) step();
    EXPECT_EQ(1u, mCamera.mCut);
    EXPECT_NEAR(10.0f, mCamera.mCameraPos.y, kTol);
}

TEST_F(MotionCameraTest, MissingCutsLeaveThePose) {
    step();
    step();
    const VxVector4 before = mCamera.mCameraPos;
    // The list has cuts 0 to 2, so 3 is the first number past its end.
    mCamera.mCut = 3;
    step();
    EXPECT_EQ(before.x, mCamera.mCameraPos.x);
    EXPECT_FLOAT_EQ(0.0f, mCamera.getCutFrameCount());

    // A one-frame cut never moves the camera.
    ASSERT_TRUE(mList->addRef());  // kept for the end of the test
    auto* single = new rCameraList();
    const Writer::CutDesc one = cut(1, 3);
    ASSERT_TRUE(loadInto(single, build({&one})));
    mCamera.setCameraList(single);
    single->release();
    // mCut is still 3 from above. Left so, the step would be skipped for a missing cut and the
    // one-frame case would go untested.
    mCamera.mCut = 0;
    step();
    EXPECT_EQ(before.y, mCamera.mCameraPos.y);

    // Nor does a camera that is not displayed.
    mCamera.setCameraList(mList);
    mList->release();
    mCamera.setDisplaySwitch(false);
    step();
    EXPECT_EQ(before.y, mCamera.mCameraPos.y);
}

TEST(MotionCamera, ProjectionClampsTheAngle) {
    uMotionCamera camera;
    struct Case {
        f32 fov, zoom, angle;
    };
    // The angle is mFov plus mZoom, held between 0.01 and 179.99 degrees: 170 + 20 = 190 and 5 -
    // 10 = -5 are clamped, 30 + 10 = 40 is used as it is.
    for (const Case& c : {Case{170, 20, 179.99f}, Case{5, -10, 0.01f}, Case{30, 10, 40}}) {
        camera.mFov = c.fov;
        camera.mZoom = c.zoom;
        VxMatrix p;
        camera.getProjectionMatrix(&p);
        // The cotangent runs from below 0.0001 to above 11000 over these cases, so the tolerance
        // is scaled by the value.
        EXPECT_NEAR(1.0f / std::tan(c.angle * 0.5f * kVxDegToRad), p.m[1][1], 1e-3f * p.m[1][1]) << c.fov;
    }
    camera.mFov = 60.0f;
    camera.mZoom = 0.0f;
    camera.mAspect = 16.0f / 9.0f;
    // With type 1 the angle spans the width: the plain cotangent, about 1.73, moves to the x term,
    // and the y term is that times the aspect, about 3.08.
    camera.mFovType = 1;
    VxMatrix p;
    camera.getProjectionMatrix(&p);
    const f32 cot = 1.0f / std::tan(30.0f * kVxDegToRad);
    EXPECT_NEAR(cot, p.m[0][0], 1e-4f);
    EXPECT_NEAR(cot * 16.0f / 9.0f, p.m[1][1], 1e-4f);
}

TEST(MotionCamera, RollAndTrackShift) {
    uMotionCamera camera;
    VxMatrix plain;
    camera.getViewMatrix(&plain);

    camera.mRoll = 90.0f;
    VxMatrix rolled;
    camera.getViewMatrix(&rolled);
    // The picture turns a quarter: the right axis takes the up axis's place,
    // while the back axis and the eye stay.
    for (int i = 0; i < 3; ++i) {
        // Each column of the rotation part is one camera axis. Absolute values are compared, so
        // the check holds for a roll in either direction.
        EXPECT_NEAR(std::fabs(plain.m[i][1]), std::fabs(rolled.m[i][0]), kTol) << i;
        EXPECT_NEAR(plain.m[i][2], rolled.m[i][2], kTol) << i;
        EXPECT_NEAR(plain.m[3][2], rolled.m[3][2], kTol);
    }
    const VxVector4 up = {0.0f, 1.0f, 0.0f, 1.0f};
    // The transformed point includes the translation; taking m[3][0] off leaves only the turned up
    // direction, which now lies along x with length 1.
    EXPECT_NEAR(1.0f, std::fabs(vxTransformPoint(up, rolled).x - rolled.m[3][0]), kTol);

    camera.mRoll = 0.0f;
    // The shift runs along the line of sight and takes the eye from z = -700 to -800, so the view
    // direction, and with it the rotation, must equal the plain one.
    camera.mTrackPos = {0.0f, 0.0f, 100.0f, 0.0f};
    camera.mTrackLink = true;
    camera.move();
    VxMatrix back;
    camera.getViewMatrix(&back);
    camera.movePassB();
    EXPECT_NEAR(-800.0f, camera.getWorldEye().z, kTol);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(plain.m[i][j], back.m[i][j], kTol);
}

TEST(MotionCamera, PropertiesAndListReferences) {
    uMotionCamera camera;
    VxPropertyList props;
    camera.registerProperties(&props);
    for (const char* name : {"mFov", "mFovType", "mpParent", "mParentNo", "mOffsetPos", "mTrackPos", "mTrackTarget",
                             "mTrackLink", "mZoom", "mRoll", "mpCameraList", "mCut", "mFrame", "mSpeed", "mRepeat",
                             "mCutRepeat", "mShowPath", "mShowLineOfSight"})
        EXPECT_NE(nullptr, props.findByName(name)) << name;

    auto* list = new rCameraList();
    ASSERT_TRUE(loadInto(list, threeCuts()));
    camera.setCameraList(list);
    camera.setCameraList(list);
    // One reference from new and one from the camera: setting the same list again must not add a
    // third.
    EXPECT_EQ(2, list->getRefCount());
    camera.setCameraList(nullptr);
    EXPECT_EQ(1, list->getRefCount());
    list->release();
}

}  // namespace
