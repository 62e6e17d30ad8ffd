/*
 * Checks function curves from three sides: the state and properties of a curve and a key made by
 * name through the type registry, the value two neighbouring keys give at a frame, and the byte
 * form of a key. Segment and record tests work on bare key data from a small helper and set
 * tangents and end values by hand, so they need no curve object. Objects from the registry belong
 * to the caller and are held in a unique_ptr.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/VxDTI.h"
#include "engine/core/VxFCurve.h"
#include "engine/core/VxPropertyList.h"

namespace fcurve_test {

namespace {

// The object fills the list itself, so names come back in list order and a comparison with a
// vector also fails when two properties swap places.
std::vector<std::string> propertyNames(VxObject& object) {
    VxPropertyList list;
    object.registerProperties(&list);
    std::vector<std::string> names;
    for (u32 i = 0; i < list.getCount(); ++i) names.push_back(list.getAt(i)->getName());
    return names;
}

// Tangents and end values keep what the default constructor gives. The Hermite midpoint case
// counts on zero tangents.
VxFCurveKeyData key(s32 frame, u32 kind, f32 value) {
    VxFCurveKeyData k;
    k.mFrame = frame;
    k.mInterpolation = kind;
    k.mValue = value;
    return k;
}

TEST(FunctionCurve, ANewCurveHasTwoLinearKeysAtFrameZeroAndItsProperties) {
    std::unique_ptr<VxObject> made(VxDTI::findByName("VxFCurve")->newInstance());
    auto* curve = static_cast<VxFCurve*>(made.get());
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->mDefaultValue, 0.0f);
    ASSERT_EQ(curve->getKeyCount(), 2u);
    for (u32 i = 0; i < 2; ++i) {
        const VxFCurveKeyData& k = curve->getKey(i)->mData;
        EXPECT_EQ(k.mFrame, 0);
        EXPECT_EQ(k.mInterpolation, VxFCurveKeyData::KIND_LINEAR);
        EXPECT_EQ(k.mValue, 0.0f);
    }
    EXPECT_EQ(propertyNames(*curve), (std::vector<std::string>{"mKeys", "mDefaultValue"}));
    std::unique_ptr<VxObject> key(VxDTI::findByName("VxFCurve::Key")->newInstance());
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(propertyNames(*key),
              (std::vector<std::string>{"frame", "interpolation", "value", "rtany", "ltany", "right", "left", "rtanx",
                                        "ltanx"}));
    // A key set by name lands in its field.
    VxPropertyList list;
    key->registerProperties(&list);
    ASSERT_TRUE(list.findByName("rtanx")->setF32(2.5f));
    EXPECT_EQ(static_cast<VxFCurve::Key*>(key.get())->mData.mRtanx, 2.5f);
}

TEST(FunctionCurve, SegmentsOfEveryKind) {
    struct Case {
        const char* name;
        u32 kind;
        f32 x;
        f32 expected;
        f32 tolerance;
    };
    // Keys at frames 10 and 20 with values 1 and 3; the Hermite end values
    // are 1 (right of a) and 3 (left of b), every tangent 0.
    const Case cases[] = {
        {"default", VxFCurveKeyData::KIND_DEFAULT, 15.0f, 7.0f, 0.0f},
        {"step at the key", VxFCurveKeyData::KIND_STEP, 10.0f, 1.0f, 0.0f},
        {"step inside", VxFCurveKeyData::KIND_STEP, 19.0f, 1.0f, 0.0f},
        {"linear at the key", VxFCurveKeyData::KIND_LINEAR, 10.0f, 1.0f, 0.0f},
        {"linear inside", VxFCurveKeyData::KIND_LINEAR, 12.5f, 1.5f, 1e-6f},
        {"linear extrapolates", VxFCurveKeyData::KIND_LINEAR, 25.0f, 4.0f, 1e-6f},
        {"bezier midpoint", VxFCurveKeyData::KIND_BEZIER, 15.0f, 2.0f, 1e-5f},
        {"bezier stays within its keys", VxFCurveKeyData::KIND_BEZIER, 40.0f, 3.0f, 1e-5f},
        {"hermite midpoint", VxFCurveKeyData::KIND_HERMITE, 15.0f, 2.0f, 1e-6f},
        {"unknown kind", 5, 15.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        VxFCurveKeyData a = key(10, c.kind, 1.0f), b = key(20, VxFCurveKeyData::KIND_LINEAR, 3.0f);
        a.mRight = 1.0f;
        b.mLeft = 3.0f;
        // The linear cases give 1 + 2 * (12.5 - 10) / 10 = 1.5 and, beyond the second key at 25, 1
        // + 2 * 1.5 = 4. The default of 7 comes back for the default kind alone; the unknown kind
        // gives 0.
        EXPECT_NEAR(VxFCurve::evaluateSegment(c.x, &a, &b, 7.0f), c.expected, c.tolerance) << c.name;
    }
    // Hermite slopes count per segment span: 1 per frame over 10 frames.
    VxFCurveKeyData a = key(0, VxFCurveKeyData::KIND_HERMITE, 0.0f), b = key(10, 0, 0.0f);
    a.mRtany = 0.1f;
    b.mLtany = 0.1f;
    b.mLeft = 10.0f;
    // Two equal slopes cancel at the midpoint of a Hermite segment, which leaves the mean of the
    // end values 0 and 10.
    EXPECT_NEAR(VxFCurve::evaluateSegment(5.0f, &a, &b, 0.0f), 5.0f, 1e-5f);
    // A Bezier with handles towards the start rises early.
    VxFCurveKeyData p = key(0, VxFCurveKeyData::KIND_BEZIER, 0.0f), q = key(10, 0, 1.0f);
    p.mRtanx = 0.0f, p.mRtany = 1.0f;
    q.mLtanx = 0.0f, q.mLtany = 0.0f;
    // A straight line reaches 0.3 at frame 3 of 10, so a larger value sets the curve apart from a
    // linear one.
    EXPECT_GT(VxFCurve::evaluateSegment(3.0f, &p, &q, 0.0f), 0.3f);
}

TEST(FunctionCurve, KeyRecordsRoundTrip) {
    VxFCurveKeyData k = key(-4, 3, 1.25f);
    // The floats all differ, so mLeft or mLtanx read back from another field's place would show.
    // Byte 4 pins where the kind lies in the record.
    k.mRtany = 2, k.mLtany = 3, k.mRight = 4, k.mLeft = 5, k.mRtanx = 6, k.mLtanx = 7;
    u8 bytes[VxFCurveKeyData::kBytes];
    k.write(bytes);
    EXPECT_EQ(bytes[4], 3);
    VxFCurveKeyData back;
    back.read(bytes);
    EXPECT_EQ(back.mFrame, -4);
    EXPECT_EQ(back.mInterpolation, 3u);
    EXPECT_EQ(back.mLtanx, 7.0f);
    EXPECT_EQ(back.mLeft, 5.0f);
}

}  // namespace

}  // namespace fcurve_test
