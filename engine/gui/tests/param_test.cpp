// Parameter values, track evaluation and the variables' range rule.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/gui/GUIBytes.h"
#include "engine/gui/cGUIObject.h"
#include "engine/gui/cGUIVariable.h"
#include "engine/gui/nGUIParam.h"
#include "engine/gui/sGUI.h"
#include "engine/gui/tests/gui_support.h"
#include "engine/math/VxCurve.h"

namespace param_test {

namespace {

// Each test builds a small track or parameter by hand, applies it to a fresh mInst through the
// property descriptor that desc() finds, and compares the field that was written. Tracks made by
// track() point into the caller's key vector and into mPool, so both have to stay unchanged while
// a binding to the track is evaluated. The integer property Value and the float property Alpha
// stand for the two number types that tracks write here.
class ParamTest : public ::testing::Test {
protected:
    void SetUp() override {
        mGui = new sGUI(sGUI::Values{16, 1024, 1024, 0});
        mEntry = sGUI::findParamTable(mGui->getInstanceParams(), cTestInst::DTI.getId());
    }
    void TearDown() override { delete mGui; }
    const nGUI::ParamDesc* desc(const char* name) const { return sGUI::findParam(mEntry, name); }

    // A track over pool bytes built here.
    nGUI::Track track(u8 type, std::vector<nGUI::Key>& keys, const std::vector<u32>& words) {
        // Every call refills the one shared pool and may move it, so a track built earlier must
        // not be evaluated after the next call.
        mPool.assign(words.size() * 4, 0);
        for (size_t i = 0; i < words.size(); ++i) nGUI::wr32(mPool.data() + 4 * i, words[i]);
        nGUI::Track t{};
        t.mType = type;
        // The count is a single byte, so a key list of more than 255 entries would wrap.
        t.mKeyCount = static_cast<u8>(keys.size());
        t.mpKeys = keys.data();
        t.mpValues = mPool.data();
        return t;
    }
    // Copies the bit pattern, not the number, so floats can travel in the same list of 32-bit
    // words as integers.
    static u32 bits(f32 f) {
        u32 w;
        std::memcpy(&w, &f, 4);
        return w;
    }

    sGUI* mGui = nullptr;
    const nGUI::ParamClass* mEntry = nullptr;
    std::vector<u8> mPool;
    cTestInst mInst;
};

TEST_F(ParamTest, IntegerTrackInterpolatesAndRamps) {
    std::vector<nGUI::Key> keys{{0, 3, 0, nullptr}, {10, 0, 0, nullptr}};
    nGUI::Track t = track(1, keys, {10, 20});
    // The binding keeps the last key found (mLastKey) between calls, so the cases below share
    // state and their order matters.
    nGUI::TrackBinding b{&t, 0, &mInst, desc("Value")};
    struct Case {
        f32 frame;
        // Kind 3 is linear and integers drop the fraction: frame 5 gives 10 + 10 * 0.5 = 15, and
        // frame 2.5 gives 12.5, stored as 12. Frame 12 lies past the last key and holds its value
        // 20.
        u32 value;
    } cases[] = {{5, 15}, {10, 20}, {12, 20}, {2.5f, 12}};
    for (const Case& c : cases) {
        nGUI::evaluateTrack(c.frame, c.frame - 1, &b, false);
        EXPECT_EQ(mInst.mValue, c.value) << c.frame;
    }
    EXPECT_EQ(b.mLastKey, 0u);  // a frame before the hinted key searched from key 0 again

    // Kind 1 counts up from the key's own value by one per frame and ignores the next key's value.
    // At frame 9.7 it is 5.7 frames past frame 4, so 7 + 5.7 is stored as 12.
    std::vector<nGUI::Key> ramp{{4, 1, 0, nullptr}, {20, 0, 0, nullptr}};
    nGUI::Track r = track(1, ramp, {7, 0});
    nGUI::TrackBinding rb{&r, 0, &mInst, desc("Value")};
    nGUI::evaluateTrack(9.7f, 8.7f, &rb, false);
    EXPECT_EQ(mInst.mValue, 12u);
}

TEST_F(ParamTest, TriggersSingleKeysAndFloats) {
    // A kind 2 key writes its value as the frame reaches it. Going from 9 to 10 sets 5; going from
    // 10 to 11 has already passed it and must leave the property alone.
    std::vector<nGUI::Key> keys{{0, 0, 0, nullptr}, {10, 2, 0, nullptr}};
    nGUI::Track t = track(2, keys, {bits(1.0f), bits(5.0f)});
    nGUI::TrackBinding b{&t, 0, &mInst, desc("Alpha")};
    nGUI::evaluateTrack(10, 9, &b, false);
    EXPECT_EQ(mInst.mAlpha, 5.0f);
    // Cleared by hand so that a repeated write of 5 would show.
    mInst.mAlpha = 0;
    nGUI::evaluateTrack(11, 10, &b, false);
    EXPECT_EQ(mInst.mAlpha, 0.0f);

    // A lone key at frame 0 is not written by an ordinary evaluation, even when the frame comes
    // from -1; passing true as the last argument forces the write.
    std::vector<nGUI::Key> one{{0, 0, 0, nullptr}};
    nGUI::Track s = track(2, one, {bits(3.0f)});
    nGUI::TrackBinding sb{&s, 0, &mInst, desc("Alpha")};
    nGUI::evaluateTrack(0, -1, &sb, false);
    EXPECT_EQ(mInst.mAlpha, 0.0f);
    nGUI::evaluateTrack(0, -1, &sb, true);
    EXPECT_EQ(mInst.mAlpha, 3.0f);

    // Smooth at the first key uses v0 for v-1; ease out; curve kind 8.
    std::vector<nGUI::Key> smooth{{0, 5, 0, nullptr}, {10, 5, 0, nullptr}};
    nGUI::Track h = track(2, smooth, {bits(0.0f), bits(10.0f)});
    nGUI::TrackBinding hb{&h, 0, &mInst, desc("Alpha")};
    nGUI::evaluateTrack(5, 4, &hb, false);
    EXPECT_NEAR(mInst.mAlpha, 5.0f, 1e-5f);
    // The key holds a raw pointer to these 64 bytes, so the vector must outlive the evaluations
    // that use it.
    std::vector<u8> curve(64);
    const f32 c[16] = {0, 0.5f, 1, 1, 1, 1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0};
    for (u32 i = 0; i < 16; ++i) nGUI::wr32(curve.data() + 4 * i, bits(c[i]));
    // The curve turns the position between the keys into a blend factor. Frame 5 is position 0.5,
    // where the curve's value is 1, so the result is already the full 10.
    std::vector<nGUI::Key> ck{{0, 8, 0, curve.data()}, {10, 0, 0, nullptr}};
    nGUI::Track ct = track(2, ck, {bits(0.0f), bits(10.0f)});
    nGUI::TrackBinding cb{&ct, 0, &mInst, desc("Alpha")};
    nGUI::evaluateTrack(5, 4, &cb, false);
    EXPECT_NEAR(mInst.mAlpha, 10.0f, 1e-5f);
    // The block holds the eight positions first, then the eight values.
    VxHermiteCurve expected;
    for (u32 i = 0; i < 8; ++i) {
        expected.mX[i] = c[i];
        expected.mY[i] = c[8 + i];
    }
    nGUI::evaluateTrack(2.5f, 2, &cb, false);
    EXPECT_NEAR(mInst.mAlpha, 10.0f * evaluateHermiteCurve(expected, 0.25f), 1e-5f);
    // A plain linear blend would give exactly 2.5 here, so a larger value shows that the curve is
    // really applied.
    EXPECT_GT(mInst.mAlpha, 2.5f);
}

TEST_F(ParamTest, SmoothEndsAndEqualFirstFrames) {
    // Kind 5 on the last pair repeats the last key in place of v[i+2].
    std::vector<nGUI::Key> keys{{0, 5, 0, nullptr}, {10, 5, 0, nullptr}, {20, 5, 0, nullptr}};
    nGUI::Track t = track(2, keys, {bits(0.0f), bits(10.0f), bits(40.0f)});
    nGUI::TrackBinding b{&t, 0, &mInst, desc("Alpha")};
    // Halfway between 10 and 40, with neighbours 0 and the repeated 40, the weights are -1/16,
    // 9/16, 9/16 and -1/16: (90 + 360 - 40) / 16 = 25.625.
    nGUI::evaluateTrack(15, 14, &b, false);
    EXPECT_NEAR(mInst.mAlpha, 25.625f, 1e-4f);

    // Two first keys on one frame: before them the next key's value, no
    // division by zero.
    std::vector<nGUI::Key> same{{5, 3, 0, nullptr}, {5, 3, 0, nullptr}, {9, 0, 0, nullptr}};
    nGUI::Track e = track(2, same, {bits(1.0f), bits(7.0f), bits(9.0f)});
    nGUI::TrackBinding eb{&e, 0, &mInst, desc("Alpha")};
    nGUI::evaluateTrack(2, 1, &eb, false);
    EXPECT_EQ(mInst.mAlpha, 7.0f);
    // The same keys with integer values must also answer 7, the second key's value, not 1.
    nGUI::Track ei = track(1, same, {1, 7, 9});
    nGUI::TrackBinding eib{&ei, 0, &mInst, desc("Value")};
    nGUI::evaluateTrack(2, 1, &eib, false);
    EXPECT_EQ(mInst.mValue, 7u);
}

TEST_F(ParamTest, ParametersConvertByPropertyType) {
    u8 vec[16];
    const f32 v[4] = {255.9f, 128.0f, 0.0f, 300.0f};
    for (u32 i = 0; i < 4; ++i) nGUI::wr32(vec + 4 * i, bits(v[i]));
    nGUI::applyParameter(&mInst, nGUI::Param{4, desc("Color"), "Color", 0, vec, nullptr});
    // Each component is truncated and cut to its low byte, not clamped, with the first one in the
    // lowest byte: 255.9 gives FF, 128 gives 80, and 300 (0x12C) gives 2C.
    EXPECT_EQ(mInst.mColor, 0x2C0080FFu);

    u8 word[4];
    nGUI::wr32(word, 9);
    nGUI::applyParameter(&mInst, nGUI::Param{1, desc("Alpha"), "Alpha", 0, word, nullptr});
    EXPECT_EQ(mInst.mAlpha, 0.0f);  // an integer does not reach a float property
    nGUI::applyParameter(&mInst, nGUI::Param{1, desc("Value"), "Value", 0, word, nullptr});
    EXPECT_EQ(mInst.mValue, 9u);
    // Type 18 takes its value from the fourth field, so the data pointer may be null.
    nGUI::applyParameter(&mInst, nGUI::Param{18, desc("Value"), "Value", 44, nullptr, nullptr});
    EXPECT_EQ(mInst.mValue, 44u);
    // Neither call may write: type 5 does not apply to this property, and the second parameter has
    // no descriptor. The word still holds 9, so a stray write would replace the 44.
    nGUI::applyParameter(&mInst, nGUI::Param{5, desc("Value"), "Value", 0, word, nullptr});
    nGUI::applyParameter(&mInst, nGUI::Param{1, nullptr, "Value", 0, word, nullptr});
    EXPECT_EQ(mInst.mValue, 44u);
    u8 yes = 1;
    // The flag is cleared first, so finding it set afterwards proves that the parameter wrote it.
    mInst.mFlags &= ~cGUIInstance::FLAG_VISIBLE;
    nGUI::applyParameter(&mInst, nGUI::Param{3, desc("Visible"), "Visible", 0, &yes, nullptr});
    EXPECT_TRUE(mInst.mFlags & cGUIInstance::FLAG_VISIBLE);
}

// A vector parameter sets a two-float property from its first two values:
// a polygon's size.
TEST_F(ParamTest, AVectorSetsATwoFloatProperty) {
    // Polygons are GUI objects, so their table is looked up among the object parameters and not in
    // mEntry, which belongs to the instance class.
    const nGUI::ParamClass* polygon = sGUI::findParamTable(mGui->getObjectParams(), cGUIObjPolygon::DTI.getId());
    ASSERT_NE(polygon, nullptr);
    u8 vec[16];
    const f32 v[4] = {640.0f, 96.5f, 7.0f, 8.0f};
    for (u32 i = 0; i < 4; ++i) nGUI::wr32(vec + 4 * i, bits(v[i]));
    cGUIObjPolygon p;
    nGUI::applyParameter(&p, nGUI::Param{4, sGUI::findParam(polygon, "Size"), "Size", 0, vec, nullptr});
    EXPECT_EQ(p.mSize[0], 640.0f);
    EXPECT_EQ(p.mSize[1], 96.5f);
}

}  // namespace

}  // namespace param_test
