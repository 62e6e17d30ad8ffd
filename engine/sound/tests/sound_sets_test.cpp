// The curve set and the directional set: their files read from hand-made
// bytes, refused when broken without losing what was loaded, written back
// byte for byte, and their factors in the positional mix.

#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/sound/rSoundCurveSet.h"
#include "engine/sound/rSoundDirectionalSet.h"
#include "engine/sound/sSoundVoice.h"
#include "engine/sound/tests/SoundFiles.h"
#include "engine/sound/tests/SoundTestSupport.h"

namespace sound_sets_test {

namespace {

using sound_files::append;
using sound_files::put;
using sound_files::putF;

void appendF(std::vector<u8>& b, f32 f) { putF(b, b.size(), f); }

template <class R>
bool loadBytes(R& r, std::vector<u8> bytes) {
    VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    return r.load(&s);
}

template <class R>
std::vector<u8> saveBytes(R& r) {
    VxMemoryStream s(0x100, VxMemoryStream::FLAG_WRITE | VxMemoryStream::FLAG_GROW);
    EXPECT_TRUE(r.save(&s));
    return std::vector<u8>(s.getBuffer(), s.getBuffer() + s.tell());
}

// A good file, every shorter prefix of it, and the given patches of it
// (offset, 32-bit value) are each refused by a set that holds the good
// file, which still answers `check` afterwards.
template <class R, class Check>
void expectBrokenFilesRefused(const std::vector<u8>& good, std::vector<std::vector<u8>> broken,
                              std::initializer_list<std::pair<size_t, u32>> patches, Check check) {
    for (size_t n = 1; n < good.size(); ++n) broken.emplace_back(good.begin(), good.begin() + static_cast<long>(n));
    for (const auto& [at, value] : patches) {
        broken.push_back(good);
        put(broken.back(), at, value, 4);
    }
    for (size_t i = 0; i < broken.size(); ++i) {
        R set;
        ASSERT_TRUE(loadBytes(set, good));
        EXPECT_FALSE(loadBytes(set, broken[i])) << "file " << i;
        check(set, i);
    }
}

// Entries: 0 = (-1, 0, 1, -1), 1 = (1, -1, 7, 1); curve 0 from 1 at 0 to 0
// at 100 without points; curve 1 over 50: 0.5 at 0, 1 at t 0.2, 0.4 at
// t 0.6, 0.1 at 50 and beyond.
std::vector<u8> curveSetFile(u32 version = 2) {
    std::vector<u8> b;
    append(b, 0x52534353, 4);
    append(b, version, 4);
    append(b, 2, 4);
    append(b, 2, 4);
    for (s32 c : {-1, 0, 1, -1, 1, -1, 7, 1}) append(b, static_cast<u32>(c) & 0xFFFF, 2);
    const size_t offsets = b.size();
    append(b, 0, 4);
    append(b, 0, 4);
    put(b, offsets, static_cast<u32>(b.size()), 4);
    append(b, 0, 4);
    appendF(b, 100.0f);
    appendF(b, 1.0f);
    appendF(b, 0.0f);
    put(b, offsets + 4, static_cast<u32>(b.size()), 4);
    append(b, 2, 4);
    appendF(b, 50.0f);
    appendF(b, 0.5f);
    appendF(b, 0.1f);
    for (f32 f : {0.2f, 1.0f, 0.6f, 0.4f}) appendF(b, f);
    return b;
}

TEST(SoundCurveSet, LooksUpColumnsOneToThreeByDistance) {
    rSoundCurveSet set;
    EXPECT_EQ(set.getCurveValue(1, 0, 10.0f), 1.0f);  // nothing loaded
    ASSERT_TRUE(loadBytes(set, curveSetFile()));
    EXPECT_EQ(set.getEntryNum(), 2u);
    EXPECT_EQ(set.getCurveNum(), 2u);
    struct Case {
        u32 column;
        s32 entry;
        f32 distance, want;
    };
    const Case cases[] = {
        {1, 0, 0.0f, 1.0f},   {1, 0, 50.0f, 0.5f},  // no points: straight, mean at half
        {1, 0, 100.0f, 0.0f}, {1, 0, 250.0f, 0.0f},  // at and past the maximum
        {2, 0, 5.0f, 0.75f},  {2, 0, 10.0f, 1.0f},  // 0.5 -> 1 over t 0..0.2, then the point
        {2, 0, 20.0f, 0.7f},  {2, 0, 40.0f, 0.25f},  // between the points, then to the end
        {2, 0, 50.0f, 0.1f},  {3, 0, 10.0f, 1.0f},  // column 3 holds -1
        {0, 0, 10.0f, 1.0f},  {1, 1, 10.0f, 1.0f},  // column 0 is never looked up; -1 in column 1
        {2, 1, 10.0f, 1.0f},  {3, 1, 25.0f, 0.55f},  // curve 7 is not in the set; column 3 of entry 1
        {1, 2, 10.0f, 1.0f},  {1, -1, 10.0f, 1.0f},  // entries outside the table
    };
    for (const Case& c : cases)
        EXPECT_NEAR(set.getCurveValue(c.column, c.entry, c.distance), c.want, 1e-5f)
            << "column " << c.column << " entry " << c.entry << " at " << c.distance;
}

TEST(SoundCurveSet, WritesTheFileItRead) {
    rSoundCurveSet set;
    ASSERT_TRUE(loadBytes(set, curveSetFile()));
    EXPECT_EQ(saveBytes(set), curveSetFile());
}

TEST(SoundCurveSet, BrokenFilesKeepTheLoadedSet) {
    std::vector<u8> badMagic = curveSetFile();
    badMagic[0] = 'X';
    expectBrokenFilesRefused<rSoundCurveSet>(curveSetFile(), {curveSetFile(1), {}, badMagic},
                                             {
                                                 {32, 0x7FFFFFF0},  // a curve offset past the end
                                                 {8, 0x40000000},  // an entry count larger than the file
                                                 {56, 0x10000000},  // a point count larger than the file
                                             },
                                             [](const rSoundCurveSet& set, size_t i) {
                                                 EXPECT_NEAR(set.getCurveValue(2, 0, 40.0f), 0.25f, 1e-5f)
                                                     << "file " << i;
                                             });
}

// Elements 3 (curve 0), 1 (curve 1), 5 (no curve); curve 0: 0 -> 1 at 0,
// 0.2 at pi, no points; curve 1: 1 at 0, 0 at pi, points (0.5, 0.8) and
// (0.9, 0.6).
std::vector<u8> directionalSetFile(u32 version = 2) {
    std::vector<u8> b;
    append(b, 0x52534453, 4);
    append(b, version, 4);
    append(b, 3, 4);
    append(b, 2, 4);
    const u32 curves = 16 + 12 * 3, points = curves + 20 * 2;
    const u32 elements[3][3] = {{3, 0xAA, curves}, {1, 0xBB, curves + 20}, {5, 0, 0xFFFFFFFFu}};
    for (const auto& e : elements)
        for (u32 w : e) append(b, w, 4);
    append(b, 0, 4);
    appendF(b, 1.0f);
    appendF(b, 0.2f);
    append(b, 0xCC, 4);
    append(b, 0xFFFFFFFFu, 4);
    append(b, 2, 4);
    appendF(b, 1.0f);
    appendF(b, 0.0f);
    append(b, 0xDD, 4);
    append(b, points, 4);
    for (f32 f : {0.5f, 0.8f, 0.9f, 0.6f}) appendF(b, f);
    return b;
}

TEST(SoundDirectionalSet, EvaluatesElementsByAngle) {
    rSoundDirectionalSet set;
    ASSERT_TRUE(loadBytes(set, directionalSetFile()));
    struct Case {
        s32 element;
        f32 x, want;
    };
    const Case cases[] = {
        {3, 0.0f, 1.0f},  {3, 0.5f, 0.6f}, {3, 1.0f, 0.2f},  // no points: straight from 0 to pi
        {3, -0.5f, 1.0f}, {3, 2.0f, 0.2f},  // outside 0..1
        {1, 0.25f, 0.9f}, {1, 0.5f, 0.8f}, {1, 0.7f, 0.7f},  // through the points
        {1, 0.95f, 0.3f}, {1, 1.0f, 0.0f},  // last point at 0.9, pi's value at 1
        {5, 0.5f, 1.0f},  {0, 0.5f, 1.0f}, {9, 0.5f, 1.0f},  // no curve; numbers not in the set
        {-1, 0.5f, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(set.evaluate(c.element, c.x), c.want, 1e-5f) << "element " << c.element << " at " << c.x;
}

TEST(SoundDirectionalSet, WritesTheFileItRead) {
    rSoundDirectionalSet set;
    ASSERT_TRUE(loadBytes(set, directionalSetFile()));
    EXPECT_EQ(saveBytes(set), directionalSetFile());
}

TEST(SoundDirectionalSet, BrokenFilesKeepTheLoadedSet) {
    expectBrokenFilesRefused<rSoundDirectionalSet>(directionalSetFile(), {directionalSetFile(1), {}},
                                                   {
                                                       {24, 17},  // an element's curve not at a curve entry
                                                       {24, 52 + 40},  // past the curve table
                                                       {88, 0x7FFFFFF0},  // a point array past the end
                                                       {72, 3},  // one point more than the file holds
                                                   },
                                                   [](const rSoundDirectionalSet& set, size_t i) {
                                                       EXPECT_NEAR(set.evaluate(1, 0.7f), 0.7f, 1e-5f) << "file " << i;
                                                   });
}

class SoundSetsInTheMix : public sound_test::SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        make(2);
        mVoice.bind(mSound.get(), 0);
        mVoice.mState = sSound::Voice::STATE_ACTIVE;
        mVoice.mPosMode = sSound::Voice::POS_WORLD;
        mVoice.mChannels = 1;
        mVoice.mPos = {0.0f, 0.0f, 20.0f, 0.0f};
        mVoice.mSendVolume = mVoice.mSendLevel = 1.0f;
        mVoice.mLfeVolume = mVoice.mLfeLevel = 1.0f;
        for (auto& row : mVoice.mListenerGain)
            for (f32& g : row) g = 1.0f;
    }
    struct Mix {
        f32 mFront = 0.0f, mLfe = 0.0f, mSend = 0.0f;
    };
    Mix mix() {
        mVoice.mPanPending = 1;
        mVoice.computeMix();
        Mix m;
        for (u32 j = 0; j < 8; ++j)
            if (j != 3) m.mFront += mVoice.mMatrix[0][j];
        m.mLfe = mVoice.mMatrix[0][3];
        m.mSend = mVoice.mChannelSend[0];
        return m;
    }
    template <class R>
    R* bindSet(std::vector<u8> bytes) {
        R* r = new R();
        EXPECT_TRUE(loadBytes(*r, bytes));
        cResource* c = r;
        if constexpr (std::is_same_v<R, rSoundCurveSet>)
            mSound->setCurveSet(&c);
        else
            mSound->setDirectionalSet(&c);
        r->release();
        return r;
    }
    sSound::SeVoice mVoice;
};

TEST_F(SoundSetsInTheMix, CurvesScaleVolumeSendAndLfeByDistance) {
    const Mix plain = mix();
    ASSERT_GT(plain.mFront, 0.0f);
    mVoice.mVolumeCurve = mVoice.mSendCurve = mVoice.mLfeCurve = 0;
    EXPECT_NEAR(mix().mFront, plain.mFront, 1e-5f);  // no set bound: factors of 1
    bindSet<rSoundCurveSet>(curveSetFile());
    // Entry 0 at distance 20: column 1 curve 0 gives 0.8, column 2 curve 1
    // gives 1 - 0.6 * (0.4 - 0.2) / 0.4 = 0.7, column 3 holds -1.
    const Mix curved = mix();
    EXPECT_NEAR(curved.mFront, plain.mFront * 0.8f, 1e-5f);
    EXPECT_NEAR(curved.mSend, plain.mSend * 0.7f, 1e-5f);
    EXPECT_NEAR(curved.mLfe, plain.mLfe, 1e-5f);
    mVoice.mVolumeCurve = -1;
    EXPECT_NEAR(mix().mFront, plain.mFront, 1e-5f);
}

TEST_F(SoundSetsInTheMix, TheDirectionCurveScalesByPanAngle) {
    bindSet<rSoundDirectionalSet>(directionalSetFile());
    // Element 3 runs straight from 1 at 0 to 0.2 at pi: a quarter turn gives
    // 0.6, whether the panner places the source at the side or the fixed pan
    // does.
    for (u32 posMode : {u32(sSound::Voice::POS_WORLD), u32(sSound::Voice::POS_NONE)}) {
        mVoice.mPosMode = posMode;
        mVoice.mPan = posMode == sSound::Voice::POS_NONE ? 0 : -1;
        mVoice.mPos = {20.0f, 0.0f, 0.0f, 0.0f};
        mVoice.mDirCurve = -1;
        const Mix plain = mix();
        mVoice.mDirCurve = 3;
        const Mix turned = mix();
        EXPECT_NEAR(turned.mFront, plain.mFront * 0.6f, 1e-4f) << "mode " << posMode;
        EXPECT_NEAR(turned.mSend, plain.mSend * 0.6f, 1e-4f) << "mode " << posMode;
        mVoice.mDirCurve = 9;  // not in the set
        EXPECT_NEAR(mix().mFront, plain.mFront, 1e-5f) << "mode " << posMode;
    }
}

}  // namespace

}  // namespace sound_sets_test
