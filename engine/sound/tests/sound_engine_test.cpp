// Sound engines: the value curve, the curves' volumes and pitches as the
// requests the engine unit posts show, and the engine's file forms.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/sound/rSoundEngine.h"
#include "engine/sound/rSoundRequest.h"
#include "engine/sound/sSoundRing.h"
#include "engine/sound/tests/SoundFiles.h"
#include "engine/sound/tests/SoundTestSupport.h"
#include "engine/sound/uSoundEngine.h"

namespace sound_engine_test {

namespace {

// The data word is kept as raw bits because its type depends on the kind: value() reads it as a
// float gain, word() as a signed pitch.
struct Posted {
    u32 command, kind;
    u32 word;
};

class SoundEngine : public sound_test::SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        make(2);
        mRequest = new rSoundRequest;
        // The 7 set here is the request's own pitch, which the tests below find added to the pitch
        // of the curve.
        std::vector<u8> bytes = sound_files::requestBytes({sound_files::RequestDesc(4).set(44, 7, 4)}, {});
        VxMemoryStream in(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
        ASSERT_TRUE(mRequest->load(&in));
        mEngine = new rSoundEngine;
    }
    void TearDown() override {
        // The unit lets go of the engine first, while the fixture's reference still keeps it
        // alive.
        mUnit.setSoundEngine(nullptr);
        mEngine->release();
        mRequest->release();
        SoundTest::TearDown();
    }
    // One curve on request 4 with these points (volume x, dB, pitch x, pitch).
    void curve(std::initializer_list<std::array<f32, 4>> points) {
        // Makes the curve only once, so a second call in the same test refills it in place.
        if (mEngine->getCurveNum() == 0) {
            ASSERT_TRUE(mEngine->resizeCurves(1));
        }
        rSoundEngine::EngineCurveData& c = *mEngine->getCurve(0);
        // An empty list leaves the points as they are, since a resize to 0 is refused.
        if (points.size() != 0) {
            ASSERT_TRUE(c.resizePoints(static_cast<u32>(points.size())));
        }
        u32 i = 0;
        for (const auto& p : points) {
            rSoundEngine::EnginePointData& d = *c.getPoint(i++);
            d.mVolumeX = p[0], d.mVolumeY = p[1], d.mPitchX = p[2], d.mPitchY = static_cast<s32>(p[3]);
        }
        cResource* r = mRequest;
        c.setRequest(&r);
        c.mReqNo = 4;
        mUnit.setSoundEngine(mEngine);
        mUnit.playCurves();
    }
    // Sets the control value, steps the unit once and empties the ring, so each result holds the
    // requests of that one frame.
    std::vector<Posted> frame(f32 control) {
        mUnit.mCtrlParam = control;
        mUnit.move();
        std::vector<Posted> out;
        auto* ring = mSound->getSeRing();
        platform::ScopedLock hold(ring->mWriteLock);
        ring->forEachQueued([&](const auto& e) { out.push_back({e.mCommand, e.mKind, e.mData[0]}); });
        ring->discard();
        return out;
    }
    // The kind counts only for command 6; for other commands it is ignored, so has(p, 3) finds a
    // release of whatever kind.
    static bool has(const std::vector<Posted>& p, u32 command, u32 kind = 0) {
        for (const Posted& x : p)
            if (x.command == command && (command != 6 || x.kind == kind)) return true;
        return false;
    }
    static f32 value(const std::vector<Posted>& p, u32 kind) {
        for (const Posted& x : p)
            if (x.command == 6 && x.kind == kind) {
                f32 f;
                std::memcpy(&f, &x.word, 4);
                return f;
            }
        // No gain is negative, so -1 tells a missing volume post from a silent one.
        return -1.0f;
    }
    static s32 word(const std::vector<Posted>& p, u32 kind) {
        for (const Posted& x : p)
            if (x.command == 6 && x.kind == kind) return static_cast<s32>(x.word);
        // Lies far outside the pitches used here, so a missing post cannot pass for a real value.
        return -99999;
    }

    rSoundRequest* mRequest = nullptr;
    rSoundEngine* mEngine = nullptr;
    uSoundEngine mUnit;
};

TEST_F(SoundEngine, VolumesFollowTheCurveInGainAndStopOutsideIt) {
    // Volume and pitch have their own x axes: the volume runs from 0.5 to 1, the pitch from 0 to
    // 1.
    curve({{0.5f, -96.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 1.0f, 1200.0f}});
    std::vector<Posted> p = frame(0.75f);
    EXPECT_TRUE(has(p, 1));  // started
    // 0.75 is halfway between silence (-96 dB) and full gain, and the mix is made in gain: 0.5.
    // Halfway in decibels would be -48 dB, a gain of about 0.004.
    EXPECT_NEAR(value(p, 38), 0.5f, 1e-6f);
    EXPECT_EQ(word(p, 10), 900 + 7);  // the pitch between its points plus the request's own
    // Past the last volume point the sound is released instead of held at the end's volume, while
    // the pitch stays at its end value.
    p = frame(1.2f);
    EXPECT_TRUE(has(p, 3));  // released
    EXPECT_EQ(word(p, 10), 1200 + 7);  // the nearer end's pitch
    // Below the first volume point, at 0.5, it is released too, and no volume is posted.
    p = frame(0.0f);
    EXPECT_TRUE(has(p, 3));
    EXPECT_FALSE(has(p, 6, 38));
}

TEST_F(SoundEngine, ALoudPointIsCappedAndACurveOfOnePointNeverSounds) {
    // +10 dB is a gain of about 3.16, so the expected value is the ceiling, not the curve.
    curve({{0.0f, 10.0f, 0.0f, 0.0f}, {1.0f, 10.0f, 1.0f, 0.0f}});
    EXPECT_FLOAT_EQ(value(frame(0.5f), 38), 1.9953f);
    curve({{0.0f, 0.0f, 0.0f, 0.0f}});  // a resize to one point
    mEngine->getCurve(0)->resizePoints(1);
    std::vector<Posted> p = frame(0.5f);
    EXPECT_FALSE(has(p, 1));
    EXPECT_FALSE(has(p, 6, 38));
}

TEST_F(SoundEngine, WithoutPlayingOrItsModelTheUnitStopsOrDoesNothing) {
    curve({{0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 1.0f, 0.0f}});
    mUnit.stopAllCurves();
    // Takes the first stop out of the ring, so the one found in the next frame must have been
    // posted anew.
    frame(0.5f);
    std::vector<Posted> p = frame(0.5f);
    EXPECT_TRUE(has(p, 3));  // a stop every frame while not playing
    EXPECT_FALSE(has(p, 1));
    mUnit.mSoundEngineType = uSoundEngine::TYPE_MODEL;
    // Playing again, so the empty ring below is due to the missing model and not to the stop
    // above.
    mUnit.playCurves();
    EXPECT_TRUE(frame(0.5f).empty());  // no model: nothing, not even stops
}

TEST(SoundEngineFiles, TheValueCurveMapsAndTheArraysRefuseEmptiness) {
    rSoundEngineValue value;
    // Without points the value passes through unchanged.
    EXPECT_FLOAT_EQ(value.map(0.3f), 0.3f);
    ASSERT_TRUE(value.resizeValues(2));
    value.getValue(0)->mValueX = 0.0f, value.getValue(0)->mValueY = 0.0f;
    value.getValue(1)->mValueX = 2.0f, value.getValue(1)->mValueY = 1.0f;
    // 1 lies halfway between the points (0, 0) and (2, 1) and gives 0.5; inputs beyond the ends
    // take the value of the nearer end.
    EXPECT_FLOAT_EQ(value.map(1.0f), 0.5f);
    EXPECT_FLOAT_EQ(value.map(-1.0f), 0.0f);
    EXPECT_FLOAT_EQ(value.map(5.0f), 1.0f);
    // A value curve may be emptied, but the curves of an engine and the points of a curve refuse 0
    // and keep their old size.
    EXPECT_TRUE(value.resizeValues(0));
    EXPECT_EQ(value.getValueNum(), 0u);

    rSoundEngine engine;
    ASSERT_TRUE(engine.resizeCurves(2));
    EXPECT_FALSE(engine.resizeCurves(0));
    EXPECT_EQ(engine.getCurveNum(), 2u);
    ASSERT_TRUE(engine.getCurve(0)->resizePoints(3));
    EXPECT_FALSE(engine.getCurve(0)->resizePoints(0));
    EXPECT_EQ(engine.getCurve(0)->getPointNum(), 3u);
    // A new point starts at -96 dB, so points that nobody has filled in are silent.
    EXPECT_FLOAT_EQ(engine.getCurve(0)->getPoint(1)->mVolumeY, -96.0f);
    VxMemoryStream none;
    // Saving the plain engine reports success but writes no bytes; the binary form comes from
    // saveNative() of the XML class, as the next test shows.
    EXPECT_TRUE(engine.save(&none));
    EXPECT_EQ(none.tell(), 0u);
}

TEST(SoundEngineFiles, TheXmlFormRoundTripsAndWritesTheBinaryOne) {
    rSoundEngineXml xml;
    ASSERT_TRUE(xml.resizeCurves(1));
    ASSERT_TRUE(xml.getCurve(0)->resizePoints(2));
    xml.getCurve(0)->mReqNo = 12;
    // Only the second point is changed, so a loader that mixes up the order of the points would be
    // noticed.
    xml.getCurve(0)->getPoint(1)->mPitchY = 300;
    xml.getCurve(0)->getPoint(1)->mVolumeX = 0.8f;

    VxMemoryStream text;
    ASSERT_TRUE(xml.save(&text));
    std::vector<u8> bytes(text.getBuffer(), text.getBuffer() + text.tell());
    rSoundEngineXml back;
    VxMemoryStream in(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    ASSERT_TRUE(back.load(&in));
    ASSERT_EQ(back.getCurveNum(), 1u);
    EXPECT_EQ(back.getCurve(0)->mReqNo, 12u);
    EXPECT_EQ(back.getCurve(0)->getPoint(1)->mPitchY, 300);

    VxMemoryStream native;
    // The second path: the XML object writes the binary form, and the plain engine class reads it
    // back with the same numbers.
    ASSERT_TRUE(xml.saveNative(&native));
    std::vector<u8> bin(native.getBuffer(), native.getBuffer() + native.tell());
    rSoundEngine engine;
    VxMemoryStream binIn(bin.data(), static_cast<u32>(bin.size()), VxMemoryStream::FLAG_READ);
    ASSERT_TRUE(engine.load(&binIn));
    ASSERT_EQ(engine.getCurveNum(), 1u);
    ASSERT_EQ(engine.getCurve(0)->getPointNum(), 2u);
    EXPECT_EQ(engine.getCurve(0)->mReqNo, 12u);
    EXPECT_EQ(engine.getCurve(0)->getPoint(1)->mPitchY, 300);
    EXPECT_FLOAT_EQ(engine.getCurve(0)->getPoint(1)->mVolumeX, 0.8f);

    // Half a file is refused, and the curve from the good load stays.
    bin.resize(bin.size() / 2);
    VxMemoryStream cut(bin.data(), static_cast<u32>(bin.size()), VxMemoryStream::FLAG_READ);
    EXPECT_FALSE(engine.load(&cut));
    EXPECT_EQ(engine.getCurveNum(), 1u);
}

}  // namespace

}  // namespace sound_engine_test
