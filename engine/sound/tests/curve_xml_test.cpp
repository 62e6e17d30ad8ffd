// The editable curve and speaker-set documents: their defaults, what a
// save writes and a load reads back, and documents that cannot be read.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/sound/rSoundCurveXml.h"
#include "engine/sound/rSoundSpeakerSetXml.h"

namespace curve_xml_test {

namespace {

template <class R>
std::string saved(R& r) {
    // The text is taken by length from the stream's buffer, so it needs no terminator there. A
    // failed save is reported but still returns whatever was written.
    VxMemoryStream out;
    EXPECT_TRUE(r.save(&out));
    return std::string(reinterpret_cast<const char*>(out.getBuffer()), out.tell());
}

template <class R>
bool loadText(R& r, const std::string& text) {
    // The cast only satisfies the stream's pointer type: it is opened for reading alone. The text
    // has to stay alive until load returns.
    VxMemoryStream in(const_cast<char*>(text.data()), static_cast<u32>(text.size()), VxMemoryStream::FLAG_READ);
    return r.load(&in);
}

TEST(CurveXml, ANewCurveSavesDisabledFromZeroToSilenceAndReadsBack) {
    rSoundCurveXml fresh;
    const std::string text = saved(fresh);
    EXPECT_NE(text.find("SoundCurve"), std::string::npos);
    rSoundCurveXml back;
    // Each setting is moved away from its default first, and a point is added, so the checks below
    // pass only if loading overwrites the values and removes the point.
    back.mEnable = true;
    back.mCurve.mMaxDistance = 5.0f;
    back.mCurve.addPoint(0.5f, -3.0f);
    ASSERT_TRUE(loadText(back, text));
    EXPECT_FALSE(back.mEnable);
    EXPECT_FLOAT_EQ(back.mCurve.mMaxDistance, 1000.0f);
    EXPECT_FLOAT_EQ(back.mCurve.mZeroDistValue, 0.0f);
    EXPECT_FLOAT_EQ(back.mCurve.mMaxDistValue, -96.0f);
    EXPECT_EQ(back.mCurve.getPointNum(), 0u);
}

TEST(CurveXml, PointsPastTheEndAreWrittenAtItAndKeepTheirDistance) {
    rSoundCurveXml curve;
    curve.mEnable = true;
    curve.mCurve.addPoint(0.25f, -6.0f);
    curve.mCurve.addPoint(1.5f, -40.0f);
    const std::string text = saved(curve);
    // Saving limits the distance in the document only: the curve in memory stays at 1.5, while the
    // one read back has 1.0.
    EXPECT_FLOAT_EQ(curve.mCurve.getPoint(1)->mDistance, 1.5f);

    rSoundCurveXml back;
    ASSERT_TRUE(loadText(back, text));
    EXPECT_TRUE(back.mEnable);
    ASSERT_EQ(back.mCurve.getPointNum(), 2u);
    EXPECT_FLOAT_EQ(back.mCurve.getPoint(0)->mDistance, 0.25f);
    EXPECT_FLOAT_EQ(back.mCurve.getPoint(0)->mValue, -6.0f);
    EXPECT_FLOAT_EQ(back.mCurve.getPoint(1)->mDistance, 1.0f);

    // More points than a saved curve holds: refused, nothing written.
    for (u32 i = 0; i < 31; ++i) curve.mCurve.addPoint(0.5f, 0.0f);
    // The two points from before and 31 new ones make 33. The count has to be checked ahead of any
    // output, or tell() would not be 0.
    VxMemoryStream out;
    EXPECT_FALSE(curve.save(&out));
    EXPECT_EQ(out.tell(), 0u);

    // A broken document keeps what was loaded.
    EXPECT_FALSE(loadText(back, text.substr(0, text.size() / 2)));
    EXPECT_EQ(back.mCurve.getPointNum(), 2u);
}

TEST(CurveXml, DirectionalCurvesStartAsFourDisabledAndRoundTrip) {
    rSoundDirectionalCurveXml fresh;
    ASSERT_EQ(fresh.getCurveNum(), 4u);
    for (u32 i = 0; i < 4; ++i) EXPECT_FALSE(fresh.getCurve(i)->mEnable);

    // Only curve 2 is changed, so curve 3 still being disabled after loading shows that settings
    // stay with their own index.
    fresh.getCurve(2)->mEnable = true;
    fresh.getCurve(2)->mPiRadianValue = -12.0f;
    fresh.getCurve(2)->addPoint(0.5f, -4.0f);
    const std::string text = saved(fresh);
    EXPECT_NE(text.find("SoundDirectionalCurve"), std::string::npos);

    rSoundDirectionalCurveXml back;
    ASSERT_TRUE(loadText(back, text));
    ASSERT_EQ(back.getCurveNum(), 4u);
    EXPECT_TRUE(back.getCurve(2)->mEnable);
    EXPECT_FLOAT_EQ(back.getCurve(2)->mPiRadianValue, -12.0f);
    ASSERT_EQ(back.getCurve(2)->getPointNum(), 1u);
    EXPECT_FLOAT_EQ(back.getCurve(2)->getPoint(0)->mAngle, 0.5f);
    EXPECT_FALSE(back.getCurve(3)->mEnable);

    // The text stops inside the opening tag, and the four curves loaded before must remain.
    EXPECT_FALSE(loadText(back, "<class name="));
    EXPECT_EQ(back.getCurveNum(), 4u);
}

TEST(SpeakerSetXml, SpeakersRoundTripAndCurvesAreCounted) {
    rSoundSpeakerSetXml set;
    set.mCoordinate = 3;
    // Index 5 is the last speaker; index 6 is refused further down.
    set.mSpeakerPosition[5] = {1.0f, 2.0f, 3.0f, 0.0f};
    set.mSpeakerOrientation[1] = {0.0f, 1.5f, 0.0f, 0.0f};
    const std::string text = saved(set);
    EXPECT_NE(text.find("SoundSpeakerSet"), std::string::npos);

    rSoundSpeakerSetXml back;
    ASSERT_TRUE(loadText(back, text));
    EXPECT_EQ(back.mCoordinate, 3u);
    EXPECT_FLOAT_EQ(back.mSpeakerPosition[5].z, 3.0f);
    EXPECT_FLOAT_EQ(back.mSpeakerOrientation[1].y, 1.5f);
    EXPECT_EQ(back.getDirectionalCurve(0), nullptr);

    // The test owns the reference that comes with new, and the speaker set counts its own.
    auto* curve = new rSoundDirectionalCurveXml;
    back.setDirectionalCurve(2, curve);
    back.setDirectionalCurve(6, curve);  // no such speaker
    EXPECT_EQ(back.getDirectionalCurve(2), curve);
    EXPECT_EQ(back.getDirectionalCurve(6), nullptr);
    // Emptying the slot gives back the set's reference, and the release after it drops the test's.
    // The refused call for speaker 6 must not have taken one, or the curve would never be freed.
    back.setDirectionalCurve(2, nullptr);
    curve->release();

    // Forty characters are too few for a whole document, so the load fails and the coordinate
    // stays 3.
    EXPECT_FALSE(loadText(back, text.substr(0, 40)));
    EXPECT_EQ(back.mCoordinate, 3u);
}

}  // namespace

}  // namespace curve_xml_test
