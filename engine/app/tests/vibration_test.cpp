// Vibration requests and their resource, on the manual clock.

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "engine/app/rVibration.h"
#include "engine/app/sPad.h"
#include "engine/app/tests/input_support.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxPropertyList.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/sVibration.h"
#include "engine/scene/uCamera.h"
#include "engine/scene/uCoord.h"

namespace vibration_test {

namespace {

// The bytes of a vibration file: n list entries, then the records.
class VibFile {
public:
    // The data starts as a zeroed entry list and records are appended after it, so with at least
    // one entry a record's offset is never 0, which leaves 0 free to mean "no part". An entry that
    // is never filled in reads as having no parts.
    explicit VibFile(u32 entries, u16 fps = 30) : mData(entries * rVibration::kEntrySize), mFps(fps) {}

    // Two motor ramps, each with a start value, an end value and a duration. The result is the
    // record's offset from the start of the data, header not counted, which is what entry()
    // expects. Bytes not written here stay 0.
    u32 padRecord(f32 s1, f32 e1, u32 d1, f32 s2, f32 e2, u32 d2, f32 nearDist = 0, f32 farDist = 0) {
        const u32 at = static_cast<u32>(mData.size());
        mData.resize(at + rVibration::kRecordSize);
        // The top bit of the flags word switches distance attenuation on. It is set as soon as
        // either distance is above 0, so the default arguments give a record that is felt equally
        // everywhere.
        put32(at, nearDist > 0 || farDist > 0 ? 0x80000000u : 0);
        putF(at + 8, nearDist);
        putF(at + 12, farDist);
        putF(at + 16, s1);
        putF(at + 20, e1);
        put32(at + 24, d1);
        putF(at + 32, s2);
        putF(at + 36, e2);
        put32(at + 40, d2);
        return at;
    }
    // Shares the first 16 bytes with a pad record (flags, near, far), then holds the amplitude per
    // axis, the factor that scales it for the camera's target, and the timing. The amplitude's w
    // is not stored.
    u32 cameraRecord(VxVector4 amplitude, f32 targetFactor, u32 period, u32 duration, u32 fadeOut, f32 nearDist = 0,
                     f32 farDist = 0) {
        const u32 at = static_cast<u32>(mData.size());
        mData.resize(at + rVibration::kRecordSize);
        put32(at, nearDist > 0 || farDist > 0 ? 0x80000000u : 0);
        putF(at + 8, nearDist);
        putF(at + 12, farDist);
        putF(at + 16, amplitude.x);
        putF(at + 20, amplitude.y);
        putF(at + 24, amplitude.z);
        putF(at + 28, targetFactor);
        put32(at + 32, period);
        put32(at + 36, duration);
        put32(at + 40, fadeOut);
        return at;
    }
    // Kind 1 for each part with a record (offset 0: no part).
    void entry(u32 i, u32 padOffset, u32 cameraOffset) {
        // The offset takes the upper 24 bits and the kind the low 8. With one entry of 16 bytes
        // the first record is at 16, so its word is 16 << 8 | 1 = 0x1001.
        put32(i * rVibration::kEntrySize, padOffset ? (padOffset << 8 | 1) : 0);
        put32(i * rVibration::kEntrySize + 4, cameraOffset ? (cameraOffset << 8 | 1) : 0);
    }
    // Writes both words unchanged, for tests that need a kind other than 1, an offset outside the
    // data or an entry with neither part.
    void rawEntry(u32 i, u32 padWord, u32 cameraWord) {
        put32(i * rVibration::kEntrySize, padWord);
        put32(i * rVibration::kEntrySize + 4, cameraWord);
    }

    // Puts the 16-byte header before the data: magic, version, data size, then rate and entry
    // count as 16-bit values, low byte first. The count comes from the caller, not from the
    // constructor, so a well-formed file needs the same number in both places.
    std::vector<u8> bytes(u32 entries) const {
        std::vector<u8> out(16 + mData.size());
        auto w32 = [&](u32 at, u32 v) {
            for (int i = 0; i < 4; ++i) out[at + i] = static_cast<u8>(v >> (8 * i));
        };
        w32(0, rVibration::kMagic);
        w32(4, rVibration::kVersion);
        w32(8, static_cast<u32>(mData.size()));
        out[12] = static_cast<u8>(mFps);
        out[13] = static_cast<u8>(mFps >> 8);
        out[14] = static_cast<u8>(entries);
        out[15] = static_cast<u8>(entries >> 8);
        std::memcpy(out.data() + 16, mData.data(), mData.size());
        return out;
    }

    // A loaded resource (count 1; the test releases it).
    rVibration* load(u32 entries) const {
        auto* r = new rVibration;
        const std::vector<u8> b = bytes(entries);
        EXPECT_TRUE(r->loadFromMemory(b.data(), static_cast<u32>(b.size())));
        return r;
    }

private:
    // Stores low byte first whatever the host's byte order. There is no bounds check: the four
    // bytes must already exist, so the record functions resize mData before they write.
    void put32(u32 at, u32 v) {
        for (int i = 0; i < 4; ++i) mData[at + i] = static_cast<u8>(v >> (8 * i));
    }
    // Copies the float's bits through memcpy, since reading them through a cast pointer would
    // break the language's aliasing rules.
    void putF(u32 at, f32 v) {
        u32 bits;
        std::memcpy(&bits, &v, 4);
        put32(at, bits);
    }

    std::vector<u8> mData;
    u16 mFps;
};

// A camera that looks from its eye field to its target field.
class TestCamera : public uCamera {
public:
    // Built from the fields at each call, so a test that moves the eye or target sees the new view
    // without any cached matrix in between.
    VxMatrix* getViewMatrix(VxMatrix* out) override {
        *out = matrixLookAt(mCameraPos, mTargetPos, mCameraUp);
        return out;
    }
    VxMatrix* getProjectionMatrix(VxMatrix* out) override {
        *out = VxMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
        return out;
    }
};

class TestCoord : public uCoord {};

class VibrationTest : public testing::Test {
protected:
    void SetUp() override {
        mClock.tick(1);
        mVibration.update();  // the clock is running from here on
    }
    void TearDown() override {
        // Live requests hold references to their resources, so they are dropped first; the release
        // below then gives up the fixture's own reference.
        mVibration.stopAll();
        for (rVibration* r : mResources) r->release();
    }
    // Hands the reference from load() to the fixture, which releases it in TearDown even when an
    // ASSERT leaves the test early.
    rVibration* keep(rVibration* r) {
        mResources.push_back(r);
        return r;
    }
    // The clock moves before the update, so the update sees these milliseconds as its delta. A
    // request is evaluated at its elapsed time before that delta is added: its first frame shows
    // time 0, its second shows the length of the first.
    void frame(u32 ms) {
        mClock.tick(ms);
        mVibration.update();
    }

    // Declared before mVibration, so it is built first and destroyed last, and the clock exists
    // for the vibration system's whole life.
    ClockedMain mClock;  // 30 frames per second
    sVibration mVibration;
    std::vector<rVibration*> mResources;
};

}  // namespace

TEST_F(VibrationTest, ANinthRequestAnswersMinusOne) {
    VibFile f(2);
    const u32 pad = f.padRecord(1, 1, 1000, 1, 1, 1000);
    f.entry(0, pad, 0);
    f.rawEntry(1, 0, 0);  // no part
    rVibration* r = keep(f.load(2));
    // No default resource has been set yet, so a null resource leaves nothing to play.
    EXPECT_EQ(mVibration.request(0, 0, sVibration::target(1, 0), nullptr), -1) << "no resource";
    EXPECT_EQ(mVibration.request(2, 0, sVibration::target(1, 0), r), -1) << "past the list";
    EXPECT_EQ(mVibration.request(1, 0, sVibration::target(1, 0), r), -1) << "an entry without parts";
    std::set<s32> ids;
    // The same entry may run several times at once: each request takes a slot and gets an id of
    // its own. No frame runs in between, so none of them can end and free a slot.
    for (int i = 0; i < 8; ++i) ids.insert(mVibration.request(0, 0, sVibration::target(1, 0), r));
    EXPECT_EQ(ids.size(), 8u);
    EXPECT_EQ(ids.count(-1), 0u);
    EXPECT_EQ(mVibration.request(0, 0, sVibration::target(1, 0), r), -1);
    EXPECT_EQ(mVibration.getPadVibrationNum(), 8u);
    mVibration.cancel(*ids.begin());
    // Ids that name no live request are ignored; the count below falls by one for the three calls.
    mVibration.cancel(-1);
    mVibration.cancel(12345);
    EXPECT_EQ(mVibration.getPadVibrationNum(), 7u);
    // Seven live requests with one reference each, plus the fixture's own.
    EXPECT_EQ(r->getRefCount(), 8);
    mVibration.stopAll();
    EXPECT_EQ(r->getRefCount(), 1);

    // The form's request uses the default resource.
    mVibration.setVibration(r);
    mVibration.mVibPad = 2;
    VxPropertyList list;
    mVibration.registerProperties(&list);
    ASSERT_TRUE(list.findByName("Request")->invoke());
    // After stopAll the new request lands in slot 0, and its pad mask is the value of mVibPad, so
    // the property's action reads that field when invoked.
    EXPECT_EQ(mVibration.getRequest(0).mPadMask, 2);
    mVibration.setVibration(nullptr);

    // Pad viewports above 11 wrap.
    VxProperty* viewports = list.findByName("mPadViewportNo");
    ASSERT_TRUE(viewports);
    // The property covers an array; the index picks the element that setInteger writes.
    viewports->setIndex(1);
    ASSERT_TRUE(viewports->setInteger(12));
    EXPECT_EQ(mVibration.mPadViewportNo[1], 11u);
    // The same 12 now gives another result: from a value below the top it stopped at 11, but from
    // 11 it goes on to 0.
    ASSERT_TRUE(viewports->setInteger(12));
    EXPECT_EQ(mVibration.mPadViewportNo[1], 0u);
    ASSERT_TRUE(viewports->setInteger(5));
    EXPECT_EQ(mVibration.mPadViewportNo[1], 5u);
}

TEST_F(VibrationTest, OnlyTheTopPriorityIsFeltThenTheLowerResumesAtItsOwnTime) {
    VibFile f(2);
    const u32 low = f.padRecord(0.0f, 1.0f, 1000, 0, 0, 1000);  // rises over a second
    const u32 high = f.padRecord(0.9f, 0.9f, 300, 0, 0, 300);
    f.entry(0, low, 0);
    f.entry(1, high, 0);
    rVibration* r = keep(f.load(2));
    // The masks are bits: 1 is pad 0 and 2 is pad 1. The two requests share no pad, yet the lower
    // one is silent, because the top priority is taken over the whole system and not per pad.
    ASSERT_GE(mVibration.request(0, 3, sVibration::target(1, 0), r), 0);
    ASSERT_GE(mVibration.request(1, 5, sVibration::target(2, 0), r), 0);
    frame(100);
    EXPECT_FALSE(mVibration.isPadOutputActive(0)) << "pad 0 only has the lower priority";
    ASSERT_TRUE(mVibration.isPadOutputActive(1));
    EXPECT_FLOAT_EQ(mVibration.getPadOutput(1).mLow, 0.9f);
    frame(100);
    frame(100);
    frame(100);  // the high request's ramps finish here
    frame(100);  // and it ends
    // Five frames of 100 evaluate at 0, 100, 200, 300 and 400. The high request lasts 300, so it
    // still plays in the fourth frame and is gone in the fifth.
    ASSERT_TRUE(mVibration.isPadOutputActive(0));
    EXPECT_FALSE(mVibration.isPadOutputActive(1));
    // The low request went on meanwhile: evaluated at 400 units.
    EXPECT_NEAR(mVibration.getPadOutput(0).mLow, 0.4f, 1e-5f);

    // Equal top priorities combine: the larger value per motor.
    mVibration.stopAll();
    // In the first frame this request gives 0.9 and the rising one 0.0, so pad 0 gets 0.9. A sum
    // would give the same here; the ramp has not begun to climb.
    ASSERT_GE(mVibration.request(1, 7, sVibration::target(1, 0), r), 0);
    ASSERT_GE(mVibration.request(0, 7, sVibration::target(1, 0), r), 0);
    frame(100);
    EXPECT_FLOAT_EQ(mVibration.getPadOutput(0).mLow, 0.9f);
    // Takes effect at once, without a frame: the query itself looks at the switch.
    mVibration.mPadVibrationEnable = false;
    EXPECT_FALSE(mVibration.isPadOutputActive(0));
}

TEST_F(VibrationTest, DistanceAttenuatesLinearlyBetweenNearAndFar) {
    VibFile f(1);
    const u32 pad = f.padRecord(1, 1, 10000, 1, 1, 10000, 100.0f, 300.0f);
    const u32 camera = f.cameraRecord({0, 10, 0, 0}, 0.5f, 100, 10000, 0, 100.0f, 300.0f);
    f.entry(0, pad, camera);
    rVibration* r = keep(f.load(1));
    struct Case {
        f32 distance;
        f32 gain;
    };
    // The gain is (far - distance) / (far - near), held between 0 and 1: at 200 it is (300 - 200)
    // / (300 - 100) = 0.5. Both limits and a point beyond each are covered.
    for (const Case c : {Case{50, 1.0f}, Case{100, 1.0f}, Case{200, 0.5f}, Case{300, 0.0f}, Case{450, 0.0f}}) {
        // No camera: the listener is at the origin.
        const s32 id = mVibration.requestAt(0, 0, VxVector4{c.distance, 0, 0, 0}, sVibration::target(1, 1), r);
        ASSERT_GE(id, 0);
        const sVibration::Request* req = nullptr;
        // An id does not tell its slot, so the slots are searched. mParts is tested as well, so
        // that a slot with no parts cannot match by its id alone.
        for (u32 i = 0; i < sVibration::kSlots; ++i)
            if (mVibration.getRequest(i).mParts && mVibration.getRequest(i).mId == id) req = &mVibration.getRequest(i);
        ASSERT_TRUE(req);
        // The gains are already set when requestAt returns; no frame has run.
        EXPECT_FLOAT_EQ(req->mPadGain[0], c.gain) << c.distance;
        EXPECT_FLOAT_EQ(req->mCameraGain[0], c.gain) << c.distance;
        EXPECT_FLOAT_EQ(req->mPadGain[1], 1.0f) << "not in the mask";
        mVibration.cancel(id);
    }

    // With a camera, the listener is its eye.
    sCamera cameras;
    TestCamera camera1;
    camera1.mCameraPos = {1000, 0, 0, 0};
    camera1.mTargetPos = {1000, 0, 100, 0};
    camera1.movePassB();
    cameras.setViewportCamera(0, &camera1);
    // The source is 200 from the eye at x = 1000, hence a gain of 0.5. Measured from the origin it
    // would be 1200 away and silent.
    const s32 id = mVibration.requestAt(0, 0, VxVector4{1200, 0, 0, 0}, sVibration::target(1, 1), r);
    frame(10);
    EXPECT_FLOAT_EQ(mVibration.getPadOutput(0).mLow, 0.5f);
    mVibration.cancel(id);
}

TEST_F(VibrationTest, AUnitCarriesItsVibrationAndFreezesItWhenItDies) {
    VibFile f(1);
    f.entry(0, f.padRecord(1, 1, 10000, 1, 1, 10000, 100.0f, 300.0f), 0);
    rVibration* r = keep(f.load(1));
    TestCoord unit;
    unit.mPos = {200, 0, 0, 0};
    // Nothing moves the unit by itself here, so each change of position needs both matrices
    // rebuilt, local before world.
    unit.updateLocalMatrix();
    unit.updateWorldMatrix();
    const s32 id = mVibration.requestOnUnit(0, 0, &unit, -1, sVibration::target(1, 0), r);
    ASSERT_GE(id, 0);
    frame(10);
    EXPECT_FLOAT_EQ(mVibration.getPadOutput(0).mLow, 0.5f);
    unit.mPos = {250, 0, 0, 0};
    unit.updateLocalMatrix();
    unit.updateWorldMatrix();
    frame(10);
    // (300 - 250) / 200 = 0.25: the unit's position is read again in each frame, not just at the
    // request.
    EXPECT_FLOAT_EQ(mVibration.getPadOutput(0).mLow, 0.25f);
    unit.kill();
    // The origin would give full gain, so an output that stays at 0.25 shows the dead unit is no
    // longer followed.
    unit.mPos = {0, 0, 0, 0};
    unit.updateLocalMatrix();
    unit.updateWorldMatrix();
    frame(10);
    EXPECT_FLOAT_EQ(mVibration.getPadOutput(0).mLow, 0.25f) << "frozen where last seen";
    EXPECT_EQ(mVibration.requestOnUnit(0, 0, &unit, -1, sVibration::target(1, 0), r), -1) << "a dying unit";
    EXPECT_EQ(mVibration.getPadVibrationNum(), 1u);
}

TEST_F(VibrationTest, FinishAllFadesOverItsTimeAndFrees) {
    VibFile f(1);
    // The ramps are constant and far longer than the fade, so any drop in the output comes from
    // finishAll.
    f.entry(0, f.padRecord(1, 1, 100000, 1, 1, 100000), 0);
    rVibration* r = keep(f.load(1));  // base rate 30 = the main system's
    ASSERT_GE(mVibration.request(0, 0, sVibration::target(1, 0), r), 0);
    frame(100);
    EXPECT_FLOAT_EQ(mVibration.getPadOutput(0).mLow, 1.0f);
    mVibration.finishAll(0.0005f);  // too short: nothing
    frame(100);
    EXPECT_FLOAT_EQ(mVibration.getPadOutput(0).mLow, 1.0f);
    mVibration.finishAll(0.5f);
    frame(250);
    // The fade counts the current frame before it scales the output, unlike the ramps: 1 - 250 /
    // 500 = 0.5, then 1 - 450 / 500 = 0.1, and at 500 the request is freed.
    EXPECT_FLOAT_EQ(mVibration.getPadOutput(0).mLow, 0.5f);
    frame(200);
    EXPECT_NEAR(mVibration.getPadOutput(0).mLow, 0.1f, 1e-5f);
    frame(50);
    EXPECT_FALSE(mVibration.isPadOutputActive(0));
    EXPECT_EQ(mVibration.getPadVibrationNum(), 0u);
    EXPECT_EQ(r->getRefCount(), 1);

    // A long frame does not wrap the fade back to its start.
    ASSERT_GE(mVibration.request(0, 0, sVibration::target(1, 0), r), 0);
    mVibration.finishAll(60.0f);
    frame(59000);
    // 66000 ms in total is past the 60000 of the fade but short of the record's 100000, so only
    // the fade can free the request. Held in 16 bits the count would wrap to 464, close to the
    // start of the fade.
    frame(7000);
    EXPECT_EQ(mVibration.getPadVibrationNum(), 0u);
}

TEST_F(VibrationTest, NothingMovesWithATimeScaleOfZeroOrWhilePaused) {
    VibFile f(1);
    f.entry(0, f.padRecord(0, 1, 1000, 0, 0, 1000), 0);
    rVibration* r = keep(f.load(1));
    ASSERT_GE(mVibration.request(0, 0, sVibration::target(1, 0), r), 0);
    frame(100);
    frame(100);
    // The second frame evaluates the ramp at 100 of 1000, about 0.1. Starting from 0, a single
    // frame would still show 0.
    const f32 at = mVibration.getPadOutput(0).mLow;
    EXPECT_GT(at, 0.0f);
    mVibration.mDeltaTimeScale = 0.0f;
    frame(100);
    // Two frames of 100 ran before the scale became 0; the third adds nothing and the request
    // stays alive.
    EXPECT_EQ(mVibration.getRequest(0).mElapsed, 200u);
    mVibration.mDeltaTimeScale = 1.0f;
    mClock.main().mPause = true;
    frame(100);
    EXPECT_EQ(mVibration.getRequest(0).mElapsed, 200u);
    mClock.main().mPause = false;
    frame(100);
    EXPECT_EQ(mVibration.getRequest(0).mElapsed, 300u);
}

TEST_F(VibrationTest, CameraShakeSkipsViewportsEightToEleven) {
    VibFile f(1);
    const u32 camera = f.cameraRecord({0, 10, 0, 0}, 0.5f, 400, 10000, 0);
    f.entry(0, 0, camera);
    rVibration* r = keep(f.load(1));
    // Every bit is set, for pads and cameras alike, so what stays inactive below is left out by
    // the system and not by the mask.
    ASSERT_GE(mVibration.request(0, 0, 0xFFFFFFFFu, r), 0);
    frame(100);  // evaluated at 0
    frame(100);  // at 100: a quarter of the period, the top of the sine
    for (u32 i = 0; i < 8; ++i) {
        ASSERT_TRUE(mVibration.isCameraOutputActive(i)) << i;
        // sin(2π · 100 / 400) = 1, so the eye gets the full amplitude of 10 and the target 10 ·
        // 0.5 = 5.
        EXPECT_FLOAT_EQ(mVibration.getCameraOutput(i).mEyeOffset.y, 10.0f);
        EXPECT_FLOAT_EQ(mVibration.getCameraOutput(i).mTargetOffset.y, 5.0f);
    }
    for (u32 i = 8; i < 12; ++i) EXPECT_FALSE(mVibration.isCameraOutputActive(i)) << i;
    EXPECT_EQ(mVibration.getRequest(0).mPadMask, 0) << "no pad part";

    // The shaken view: the eye moves by the offset in camera space.
    TestCamera cam;
    cam.mCameraPos = {0, 0, -100, 0};
    cam.mTargetPos = {0, 0, 0, 0};
    cam.movePassB();
    VxMatrix plain, shaken;
    cam.getViewMatrix(&plain);
    mVibration.getShakenViewMatrix(&shaken, 0, &cam);
    // The camera looks straight along z, so its own up direction matches world y and the expected
    // view can be written with world positions.
    const VxMatrix expected = matrixLookAt(VxVector4{0, 10, -100, 0}, VxVector4{0, 5, 0, 0}, cam.mCameraUp);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(shaken.m[i][j], expected.m[i][j], 1e-4f) << i << j;
    // Viewport 9 has no shake, so the result must equal the plain view.
    mVibration.getShakenViewMatrix(&shaken, 9, &cam);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(shaken.m[i][j], plain.m[i][j], 1e-4f) << i << j;
}

TEST_F(VibrationTest, APeriodOfZeroGivesNoOffset) {
    VibFile f(1);
    // The phase is elapsed time divided by the period, so a period of 0 needs a case of its own.
    // The request still counts as active; just its offset is 0.
    f.entry(0, 0, f.cameraRecord({5, 5, 5, 0}, 1.0f, 0, 1000, 0));
    rVibration* r = keep(f.load(1));
    ASSERT_GE(mVibration.request(0, 0, sVibration::target(0, 1), r), 0);
    frame(100);
    frame(100);
    ASSERT_TRUE(mVibration.isCameraOutputActive(0));
    // An exact comparison also catches a NaN, which is equal to nothing.
    EXPECT_EQ(mVibration.getCameraOutput(0).mEyeOffset.x, 0.0f);
}

TEST_F(VibrationTest, WorkersNeverShareASlot) {
    VibFile f(1);
    f.entry(0, f.padRecord(1, 1, 1000, 1, 1, 1000), 0);
    rVibration* r = keep(f.load(1));
    // Switched on before the first worker starts and off after the last has joined, so it covers
    // all the concurrent requests.
    setParallelSection(true);
    // Each worker writes its own element and the results are read after the joins, so the vector
    // needs no lock.
    std::vector<s32> ids(16, -2);
    std::vector<std::thread> workers;
    for (int i = 0; i < 16; ++i)
        workers.emplace_back([&, i] { ids[i] = mVibration.request(0, 0, sVibration::target(1, 0), r); });
    for (std::thread& t : workers) t.join();
    setParallelSection(false);
    std::set<s32> started;
    u32 refused = 0;
    for (s32 id : ids) {
        if (id < 0)
            ++refused;
        else
            started.insert(id);
    }
    EXPECT_EQ(started.size(), 8u);
    EXPECT_EQ(refused, 8u);
    std::set<s32> slots;
    for (u32 i = 0; i < sVibration::kSlots; ++i) slots.insert(mVibration.getRequest(i).mId);
    // Two workers given the same slot would leave one returned id in no slot, and the sets would
    // differ.
    EXPECT_EQ(slots, started);
}

TEST_F(VibrationTest, ValuesAboveOneAreHeldAtTheMotorsTop) {
    InstalledInput input;
    input->connectController(0, platform::input::kSubtypeGamepad);
    sPad pads;
    VibFile f(1);
    f.entry(0, f.padRecord(1.5f, 1.5f, 1000, 0.25f, 0.25f, 1000), 0);
    rVibration* r = keep(f.load(1));
    ASSERT_GE(mVibration.request(0, 0, sVibration::target(1, 0), r), 0);
    mClock.tick(16);
    // Order matters: the vibration update computes the outputs, and the pads then send them to the
    // backend.
    mVibration.update();
    pads.update();
    const std::vector<platform::input::HeadlessBackend::Rumble> sent = input->rumbleLog(0);
    ASSERT_FALSE(sent.empty());
    // 1.5 · 65535 is about 98302, which cut to 16 bits would be 32766, a weaker rumble than asked
    // for. The other motor's 0.25 · 65535 = 16383.75 loses its fraction.
    EXPECT_EQ(sent.back().left, 65535) << "not wrapped into 16 bits";
    EXPECT_EQ(sent.back().right, 16383);
}

// ---- The resource ----

TEST(VibrationResource, RefusesFilesThatReachPastTheirData) {
    VibFile good(1);
    // C++ does not fix which argument is evaluated first, so either record may come first in the
    // data. The file is valid both ways, since the entry stores the offsets returned.
    good.entry(0, good.padRecord(0, 1, 10, 0, 1, 10), good.cameraRecord({1, 2, 3, 0}, 0.5f, 10, 100, 5));
    const std::vector<u8> bytes = good.bytes(1);

    struct Case {
        const char* what;
        std::vector<u8> bytes;
        bool loads;
    };
    std::vector<Case> cases;
    cases.push_back({"whole", bytes, true});
    // The header still states the full data size, so the missing byte must be noticed against the
    // stream.
    cases.push_back({"one byte short", std::vector<u8>(bytes.begin(), bytes.end() - 1), false});
    cases.push_back({"header only", std::vector<u8>(bytes.begin(), bytes.begin() + 16), false});
    cases.push_back({"shorter than a header", std::vector<u8>(bytes.begin(), bytes.begin() + 15), false});
    cases.push_back({"empty", {}, false});
    {
        std::vector<u8> b = bytes;
        b[0] ^= 1;
        cases.push_back({"magic", b, false});
    }
    {
        std::vector<u8> b = bytes;
        b[4] ^= 1;
        cases.push_back({"version", b, false});
    }
    {
        std::vector<u8> b = bytes;
        // Byte 14 is the low byte of the entry count. 200 · 16 = 3200 bytes of list, while the
        // data holds 16 + 2 · 44 = 104.
        b[14] = 200;  // 200 entries of 16 bytes do not fit
        cases.push_back({"list past the data", b, false});
    }
    {
        VibFile f(1);
        f.entry(0, f.padRecord(0, 1, 10, 0, 1, 10), 0);
        std::vector<u8> b = f.bytes(1);
        // The record starts 43 bytes before the end: one byte past the data.
        const u32 size = static_cast<u32>(b.size() - 16);
        // The data is 16 + 44 = 60 bytes, so the record is placed at 17 and would end at 61. The
        // word replaces entry 0's pad word, which follows the 16-byte header.
        const u32 word = (size - 43) << 8 | 1;
        for (int i = 0; i < 4; ++i) b[16 + i] = static_cast<u8>(word >> (8 * i));
        cases.push_back({"pad record past the data", b, false});
    }
    {
        VibFile f(1);
        // The largest offset 24 bits can hold, with kind 1, so the record is checked.
        f.rawEntry(0, 0, 0xFFFFFF00u | 1);
        cases.push_back({"camera record past the data", f.bytes(1), false});
    }
    {
        VibFile f(1);
        f.rawEntry(0, 0xFFFFFF00u | 2, 0);  // kind 2 is never read
        cases.push_back({"an unread record", f.bytes(1), true});
    }
    {
        // Bytes 8 to 15 stay 0: no data, no rate and no entries.
        std::vector<u8> b(16, 0);
        b[0] = 'V';
        b[1] = 'I';
        b[2] = 'B';
        b[4] = 0x24;
        b[5] = 0x08;
        b[6] = 0x11;
        b[7] = 0x20;
        cases.push_back({"no data", b, false});
    }
    for (const Case& c : cases) {
        // A new resource for each case, so nothing from an earlier load can affect the result.
        rVibration r;
        VxMemoryStream stream(const_cast<u8*>(c.bytes.data()), static_cast<u32>(c.bytes.size()),
                              VxMemoryStream::FLAG_READ);
        EXPECT_EQ(r.load(&stream), c.loads) << c.what;
    }

    rVibration r;
    ASSERT_TRUE(r.loadFromMemory(bytes.data(), static_cast<u32>(bytes.size())));
    EXPECT_EQ(r.mBaseFps, 30.0f);
    EXPECT_EQ(r.mListNum, 1u);
    EXPECT_EQ(r.getResourceSize(), 120u + r.getDataSize());
    rVibration::CameraRecord cam;
    rVibration::Entry e;
    ASSERT_TRUE(r.getEntry(0, &e));
    EXPECT_FALSE(r.getEntry(1, &e));
    ASSERT_TRUE(r.getCameraRecord(e.cameraOffset(), &cam));
    EXPECT_EQ(cam.mPeriod, 10u);
    EXPECT_EQ(cam.mFadeOut, 5u);
    EXPECT_FLOAT_EQ(cam.mAmplitude.z, 3.0f);
    // Offset 0 means "no part" and is refused before the output pointer is used, so null is
    // acceptable here.
    EXPECT_FALSE(r.getPadRecord(0, nullptr));
    // Ten bytes from the end there is no room for a 44-byte record.
    EXPECT_FALSE(r.getCameraRecord(r.getDataSize() - 10, &cam));

    // Saved, it reads back as the same bytes.
    VxMemoryStream out;
    ASSERT_TRUE(r.save(&out));
    EXPECT_EQ(out.tell(), bytes.size());
    EXPECT_EQ(std::memcmp(out.getBuffer(), bytes.data(), bytes.size()), 0);
    // Never loaded, so there is nothing to write and save reports failure.
    rVibration empty;
    EXPECT_FALSE(empty.save(&out));
}

namespace {
// A game's vibration system with masks of its own.
class GameVibration : public sVibration {
public:
    // Bits 1 and 2. Both masks differ from the base class's 1, so the test can tell which version
    // was called.
    u32 getDefaultPadMask() override { return 6; }
    u32 getDefaultCameraMask() override { return 2; }
};
}  // namespace

TEST(VibrationMasksTest, ADerivedSystemsDefaultMasksReachItOnceCreated) {
    {
        // While a base class constructor runs, virtual calls reach the base's own versions, so the
        // overrides cannot supply these values yet.
        GameVibration plain;  // construction alone: the base class's defaults
        EXPECT_EQ(plain.mVibPad, 1u);
        EXPECT_EQ(plain.mVibCamera, 1u);
    }
    // The derived masks can be read once the object is complete, which is why a derived system is
    // made through create().
    std::unique_ptr<GameVibration> created = sVibration::create<GameVibration>();
    EXPECT_EQ(created->mVibPad, 6u);
    EXPECT_EQ(created->mVibCamera, 2u);
}

}  // namespace vibration_test
