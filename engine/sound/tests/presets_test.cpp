// The reverb and equaliser preset files, their identifier lookup, and the
// blends of the output layer's EQs and reverb slots towards them, frame by
// frame.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/sound/cSoundMultiBandEQ.h"
#include "engine/sound/rSoundEQ.h"
#include "engine/sound/rSoundReverb.h"
#include "engine/sound/tests/SoundTestSupport.h"

namespace presets_test {

namespace {

// Appends the low byte first whatever the byte order of the host, so 32 becomes 20 00 00 00.
void put32(std::vector<u8>& b, u32 v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<u8>(v >> (8 * i)));
}
void putF(std::vector<u8>& b, f32 f) {
    u32 v;
    std::memcpy(&v, &f, 4);
    put32(b, v);
}
// Builds twelve bytes: the magic at 0 to 3, the version at 4, a zero at 5, the entry count at 6
// and 7 with its low byte first, and a 32-bit 32. The case with too large a count patches bytes 6
// and 7, so it depends on this layout.
std::vector<u8> header(const char* magic, u8 version, u16 count) {
    std::vector<u8> b(magic, magic + 4);
    b.push_back(version);
    b.push_back(0);
    b.push_back(static_cast<u8>(count));
    b.push_back(static_cast<u8>(count >> 8));
    put32(b, 32);
    return b;
}

struct Reverb {
    u32 id;
    f32 levelDb;
    s32 room;
};
// Each entry adds 64 bytes after the header, and the order of the puts is the layout of the
// record. The last float, -400, is read back as mRoomLF, and the 0.01 as the reflections delay.
std::vector<u8> reverbFile(const std::vector<Reverb>& entries, u8 version = 1) {
    std::vector<u8> b = header("REVR", version, static_cast<u16>(entries.size()));
    for (const Reverb& e : entries) {
        put32(b, e.id);
        putF(b, e.levelDb);
        put32(b, static_cast<u32>(e.room));
        put32(b, static_cast<u32>(-100));  // RoomHF
        for (f32 f : {1.5f, 0.5f}) putF(b, f);
        put32(b, static_cast<u32>(-2000));  // Reflections
        putF(b, 0.01f);
        put32(b, static_cast<u32>(-1000));  // Reverb
        for (f32 f : {0.03f, 90.0f, 80.0f, 4000.0f, 100.0f, 20000.0f, -400.0f}) putF(b, f);
    }
    return b;
}

struct Eq {
    u32 id, category, enable;
    f32 lowGain;
};
// An entry is five words and twelve floats, 68 bytes. The second float is the one the tests vary
// and read back as the gain of the low band. Passing another magic over valid entries gives a
// foreign file.
std::vector<u8> eqFile(const std::vector<Eq>& entries, const char* magic = "EQUR") {
    std::vector<u8> b = header(magic, 1, static_cast<u16>(entries.size()));
    for (const Eq& e : entries) {
        put32(b, e.id);
        put32(b, e.category);
        put32(b, e.enable);
        put32(b, 1);  // low shelf
        put32(b, 3);  // high shelf
        for (f32 f : {120.0f, e.lowGain, 0.7f, 500.0f, 0.0f, 0.7f, 2000.0f, 0.0f, 0.7f, 6000.0f, 0.0f, 0.7f})
            putF(b, f);
    }
    return b;
}

template <class R>
bool loadInto(R& r, std::vector<u8> bytes) {
    // The stream reads the local bytes, which end with this call, so a preset looked up later must
    // not point into them.
    VxMemoryStream in(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    return r.load(&in);
}

TEST(PresetFiles, IdentifiersFindTheirLastEntryAndForeignFilesKeepThePresets) {
    rSoundReverb reverb;
    ASSERT_TRUE(loadInto(reverb, reverbFile({{3, 0, -1}, {7, 0, -2}, {3, 0, -3}})));
    EXPECT_EQ(reverb.findData(5), nullptr);
    ASSERT_NE(reverb.findData(7), nullptr);
    EXPECT_EQ(reverb.findData(7)->mRoom, -2);
    EXPECT_EQ(reverb.findData(3)->mRoom, -3);  // the later duplicate
    EXPECT_FLOAT_EQ(reverb.findData(7)->mRoomLF, -400.0f);
    EXPECT_EQ(reverb.findData(8), nullptr);

    std::vector<u8> cut = reverbFile({{1, 0, -9}});
    cut.pop_back();
    std::vector<u8> manyMore = reverbFile({{1, 0, -9}});
    // A count of 65535 over a single entry asks for far more data than the file holds.
    manyMore[6] = 0xFF, manyMore[7] = 0xFF;
    for (const std::vector<u8>& bad :
         {reverbFile({{1, 0, -9}}, 2), cut, manyMore, eqFile({{1, 0, 0, 0}}), std::vector<u8>{}}) {
        EXPECT_FALSE(loadInto(reverb, bad));
        ASSERT_NE(reverb.findData(7), nullptr);
        // The count is of entries and not of distinct identifiers, so the duplicate 3 makes it
        // three. Finding it unchanged shows that the refused file did not replace the presets
        // already held.
        EXPECT_EQ(reverb.getDataCount(), 3u);
    }

    rSoundEQ eq;
    ASSERT_TRUE(loadInto(eq, eqFile({{0, 8, 1, 3.0f}, {2, 8, 5, -3.0f}})));
    EXPECT_EQ(eq.findData(1), nullptr);
    ASSERT_NE(eq.findData(2), nullptr);
    EXPECT_EQ(eq.findData(2)->mEnable, 5u);
    EXPECT_FALSE(loadInto(eq, eqFile({{4, 8, 1, 0}}, "REVR")));
    EXPECT_NE(eq.findData(2), nullptr);

    // Identifiers too large for the index are still found, in order.
    ASSERT_TRUE(loadInto(eq, eqFile({{70000, 8, 1, 1.0f}, {5, 8, 1, 2.0f}})));
    ASSERT_NE(eq.findData(70000), nullptr);
    EXPECT_FLOAT_EQ(eq.findData(70000)->mLowGain, 1.0f);
    EXPECT_FLOAT_EQ(eq.findData(5)->mLowGain, 2.0f);
}

// Holds three EQ presets and one reverb preset. EQ preset 1 names EQ 8, preset 2 names EQ 0, and
// preset 3 names 12, which is no EQ of the layer. Reverb preset 4 has a level of -6 dB and a room
// of -1000.
class PresetBlends : public sound_test::SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        make(2);
        mEq = new rSoundEQ();
        mReverb = new rSoundReverb();
        ASSERT_TRUE(loadInto(*mEq, eqFile({{1, 8, 5, 6.0f}, {2, 0, 1, -6.0f}, {3, 12, 1, 0.0f}})));
        ASSERT_TRUE(loadInto(*mReverb, reverbFile({{4, -6.0f, -1000}})));
        // The setters take the address of a cResource pointer. The address of a derived pointer
        // does not convert to that, hence the two locals.
        cResource* eq = mEq;
        cResource* reverb = mReverb;
        mSound->setEQ(&eq);
        mSound->setReverb(&reverb);
    }
    void TearDown() override {
        // The sound system is told to hold no presets before the test releases its own references,
        // and both happen while mSound still exists.
        cResource* none = nullptr;
        mSound->setEQ(&none);
        mSound->setReverb(&none);
        mEq->release();
        mReverb->release();
        SoundTest::TearDown();
    }
    cSoundMultiBandEQ* eq(u32 target) { return layer()->getEq(target); }

    rSoundEQ* mEq = nullptr;
    rSoundReverb* mReverb = nullptr;
};

TEST_F(PresetBlends, ABlendOfNoTimeAppliesThePresetAtTheNextFrameToTheEqItNames) {
    mSound->selectEqPreset(1, 0.0f);
    EXPECT_FALSE(eq(8)->getEnable());
    mSound->update();
    EXPECT_TRUE(eq(8)->getEnable());
    EXPECT_EQ(eq(8)->getBandEnable(), 5u);  // low and mid-high
    EXPECT_FLOAT_EQ(eq(8)->getGain(0), 6.0f);
    EXPECT_EQ(eq(8)->getLowType(), 1u);
    EXPECT_FALSE(eq(0)->getEnable());  // only the main EQ was named

    // A preset that names no EQ, or does not exist, changes nothing.
    mSound->selectEqPreset(3, 0.0f);
    mSound->selectEqPreset(9, 0.0f);
    mSound->update();
    // Preset 3 carries a gain of 0, so a reading still at 6 shows that it did not land on this EQ.
    EXPECT_FLOAT_EQ(eq(8)->getGain(0), 6.0f);
}

TEST_F(PresetBlends, ABlendMovesTheBandsStepByStepAndEndsOnThePreset) {
    mSound->selectEqPreset(2, 4.0f);  // four frames of one millisecond without a main system
    std::vector<f32> gains;
    for (int i = 0; i < 5; ++i) {
        mSound->update();
        gains.push_back(eq(0)->getGain(0));
    }
    // From 0 to -6 dB in four frames is -1.5 dB a frame. The fifth update finds the blend
    // finished: the gain stays at -6 instead of running past it, and the state is back at 0.
    EXPECT_NEAR(gains[0], -1.5f, 1e-5f);
    EXPECT_NEAR(gains[1], -3.0f, 1e-5f);
    EXPECT_NEAR(gains[2], -4.5f, 1e-5f);
    EXPECT_FLOAT_EQ(gains[3], -6.0f);
    EXPECT_FLOAT_EQ(gains[4], -6.0f);
    EXPECT_EQ(mSound->getEqBlend(0).mBlendState, 0u);
}

TEST_F(PresetBlends, AReverbSlotTakesThePresetsLevelAsAGainAndWholeRoomValues) {
    mSound->selectReverbPreset(4, 1, 2.0f);
    mSound->update();
    const sSound::NativeSystemXAudio2* l = layer();
    // Halfway from the slot's defaults: Room from -10000 to -1000.
    EXPECT_FLOAT_EQ(l->getReverbParam(1).room, -5500.0f);
    mSound->update();
    // The file holds decibels and the slot a gain: 10 to the power of -6/20 is 0.501187.
    EXPECT_NEAR(l->getReverbLevel(1), 0.501187f, 1e-5f);
    EXPECT_FLOAT_EQ(l->getReverbParam(1).room, -1000.0f);
    EXPECT_FLOAT_EQ(l->getReverbParam(1).reflectionsDelay, 0.01f);

    // Beyond the four slots, or without presets held, nothing is asked.
    mSound->selectReverbPreset(4, 4, 0.0f);
    cResource* none = nullptr;
    mSound->setReverb(&none);
    mSound->selectReverbPreset(4, 0, 0.0f);
    EXPECT_EQ(mSound->getReverbBlend(0).mBlendState, 0u);
}

}  // namespace

TEST(PresetFiles, UnitGainAndTheDefaultLevelOfAPreset) {
    EXPECT_EQ(sSound::UnitGain, 1.0f);
    // The level of the unit gain is exactly 0 dB; no gain at all is the
    // silence level, not minus infinity.
    EXPECT_EQ(rSoundReverb::DefaultLevel, 0.0f);
    EXPECT_EQ(sSound::gainToDb(0.0f), sSound::kSilenceDb);
    rSoundReverb::cSoundReverbData data;
    EXPECT_EQ(data.mOutputLevel, rSoundReverb::DefaultLevel);
}

}  // namespace presets_test
