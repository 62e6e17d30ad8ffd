/*
 * Builds a small facial animation in memory, saves and reloads it, and evaluates its curves. The
 * helpers turn a resource into bytes and back, so a test can damage single fields of a good file
 * and check that the load leaves nothing behind. Evaluation has two steps: findKeySegment picks
 * the key to the left of a frame, starting from a hint, and evaluateTrack works out the value in
 * that segment. The last test calls the curve function directly for each interpolation kind.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/animation/rFacialAnimation.h"
#include "engine/base/VxBytes.h"
#include "engine/core/VxMemoryStream.h"

namespace jointanim_facial_test {

namespace {

VxFCurveKeyData key(s32 frame, u32 kind, f32 value) {
    VxFCurveKeyData k;
    k.mFrame = frame;
    k.mInterpolation = kind;
    k.mValue = value;
    return k;
}

std::vector<u8> fileOf(rFacialAnimation& r) {
    // The stream starts at 64 bytes and has to grow, as the sample file takes 184.
    VxMemoryStream out(64, VxMemoryStream::FLAG_GROW);
    EXPECT_TRUE(r.save(&out));
    return std::vector<u8>(out.getBuffer(), out.getBuffer() + out.tell());
}

// The bytes are taken by value, so the stream works on a private copy and the caller's good file
// stays intact.
bool loadInto(rFacialAnimation* r, std::vector<u8> bytes) {
    VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    return r->load(&s);
}

// Track 0: linear 0 -> 10 over frames 0-10, then hold 5 from 20; track 1
// without keys, default 7.
rFacialAnimation* sample() {
    // The caller owns the returned reference and has to release it.
    auto* r = new rFacialAnimation;
    r->mMagic = rFacialAnimation::kMagic;
    r->mVersion = rFacialAnimation::kVersion;
    r->mEyeJointR = 21;
    r->mEyeJointL = 22;
    r->mSkipEyes = 1;
    r->mHeaderRest[34] = 0x5a;
    // The kind on a key rules the stretch to its right: key 0 is linear up to frame 10, and key 10
    // holds its value 10 until frame 20.
    std::vector<VxFCurveKeyData> keys = {key(0, 2, 0.0f), key(10, 1, 10.0f), key(20, 1, 5.0f)};
    rFacialAnimation::Track tracks[2];
    tracks[0].mKeyNum = 3;
    tracks[0].mpKeys = keys.data();
    tracks[1].mDefault = 7.0f;
    // The key vector and the track array end with this function while the tests read the keys
    // later, so setTracks has to take its own copy.
    EXPECT_TRUE(r->setTracks(tracks, 2));
    return r;
}

}  // namespace

TEST(FacialAnimation, SavesAndLoadsAndRefusesBadFilesWhole) {
    rFacialAnimation* src = sample();
    const std::vector<u8> good = fileOf(*src);
    // A header of 60 bytes, 8 for each track and 36 for each key make 184.
    ASSERT_EQ(good.size(), 60u + 8u + 3u * 36u + 8u);
    rFacialAnimation r;
    EXPECT_EQ(r.mFrameNum, 100u);
    ASSERT_TRUE(loadInto(&r, good));
    EXPECT_EQ(r.getTrackNum(), 2u);
    EXPECT_EQ(r.mEyeJointL, 22);
    EXPECT_TRUE(r.isEyeSkip());
    EXPECT_EQ(r.mHeaderRest[34], 0x5a);
    EXPECT_EQ(r.getKey(r.getTrack(0), 1)->mValue, 10.0f);
    // There are three keys, so index 3 is the first one out of range and gives null.
    EXPECT_EQ(r.getKey(r.getTrack(0), 3), nullptr);

    // The edits rely on the file layout: version at offset 4, track count at 8, and the key count
    // of track 0 at 60, right behind the header.
    struct Case {
        const char* what;
        void (*edit)(std::vector<u8>*);
    } cases[] = {
        {"another version", [](std::vector<u8>* b) { writeLE32(b->data() + 4, 1); }},
        {"keys cut short", [](std::vector<u8>* b) { b->resize(b->size() - 20); }},
        {"huge key count", [](std::vector<u8>* b) { writeLE32(b->data() + 60, 0x10000000); }},
        {"huge track count", [](std::vector<u8>* b) { writeLE32(b->data() + 8, 0xffffffffu); }},
    };
    for (const Case& c : cases) {
        // r still holds the good file when the first case starts, so a failed load has to clear
        // the old content and not just report false.
        std::vector<u8> bytes = good;
        c.edit(&bytes);
        EXPECT_FALSE(loadInto(&r, bytes)) << c.what;
        EXPECT_EQ(r.mMagic, 0u) << c.what;
        EXPECT_EQ(r.getTrackNum(), 0u) << c.what;
        EXPECT_EQ(r.getTrack(0), nullptr) << c.what;
    }
    // No tracks at all loads.
    rFacialAnimation empty;
    empty.mMagic = rFacialAnimation::kMagic;
    empty.mVersion = rFacialAnimation::kVersion;
    ASSERT_TRUE(loadInto(&r, fileOf(empty)));
    EXPECT_EQ(r.getTrackNum(), 0u);
    src->release();
}

TEST(FacialAnimation, FindsSegmentsAndEvaluatesThem) {
    rFacialAnimation* r = sample();
    const rFacialAnimation::Track* t = r->getTrack(0);
    // The search starts one segment before the hint and only moves forward: hint 2 gives segment 1
    // for frame 5, which reads the held 10 instead of 5. Hint 7 gives 6, past the three keys, and
    // the value is then that of the last key.
    struct Case {
        f32 frame;
        u32 hint, segment;
        f32 value;
    } cases[] = {
        {-5.0f, 0, 0, -5.0f},  // before the first key: segment 0 (linear extends)
        {5.0f, 0, 0, 5.0f},   {15.0f, 0, 1, 10.0f},  // hold
        {25.0f, 0, 2, 5.0f},  // beyond the last key
        {5.0f, 2, 1, 10.0f},  // never looks back past the hint
        {5.0f, 7, 6, 5.0f},  // hint past the end
    };
    for (const Case& c : cases) {
        const u32 seg = r->findKeySegment(t, c.frame, c.hint);
        EXPECT_EQ(seg, c.segment) << c.frame << " from " << c.hint;
        EXPECT_NEAR(r->evaluateTrack(t, c.frame, seg), c.value, 1e-5f) << c.frame;
    }
    // A track without keys gives its default for any segment.
    EXPECT_EQ(r->evaluateTrack(r->getTrack(1), 3.0f, 0), 7.0f);
    r->release();
}

TEST(FacialAnimation, CurveKeysOfEveryKind) {
    VxFCurveKeyData a = key(0, 0, 1.0f), b = key(10, 0, 3.0f);
    // Kind 0 returns the fallback passed as the last argument, 9 here.
    EXPECT_EQ(VxFCurve::evaluateSegment(5, &a, &b, 9.0f), 9.0f);
    a.mInterpolation = 1;
    EXPECT_EQ(VxFCurve::evaluateSegment(5, &a, &b, 9.0f), 1.0f);
    a.mInterpolation = 2;
    EXPECT_FLOAT_EQ(VxFCurve::evaluateSegment(5, &a, &b, 9.0f), 2.0f);
    // Bezier with handles on the straight line: the line itself.
    a.mInterpolation = 3;
    // Handles are offsets from their own key, a third of the 10 frames and of the value step 2. At
    // frame 2.5 the line gives 1 + 2 x 0.25 = 1.5.
    a.mRtanx = 10.0f / 3, a.mRtany = 2.0f / 3;
    b.mLtanx = -10.0f / 3, b.mLtany = -2.0f / 3;
    EXPECT_NEAR(VxFCurve::evaluateSegment(2.5f, &a, &b, 9.0f), 1.5f, 1e-4f);
    // Hermite from its own end values, flat tangents: the midpoint.
    a.mInterpolation = 4;
    a.mRight = 0.0f, b.mLeft = 4.0f;
    a.mRtany = b.mLtany = 0.0f;
    EXPECT_FLOAT_EQ(VxFCurve::evaluateSegment(5, &a, &b, 9.0f), 2.0f);
    // An unknown kind gives 0, not the fallback.
    a.mInterpolation = 9;
    EXPECT_EQ(VxFCurve::evaluateSegment(5, &a, &b, 9.0f), 0.0f);
    // Two keys on one frame stay finite.
    b.mFrame = 0;
    // The segment is now zero frames long, so a plain division by its length would not be finite;
    // the left key's value comes back.
    a.mInterpolation = 2;
    EXPECT_EQ(VxFCurve::evaluateSegment(0, &a, &b, 9.0f), 1.0f);
}

}  // namespace jointanim_facial_test
