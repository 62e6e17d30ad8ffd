// Sub-mixer presets: the binary file byte for byte, the fader-number
// index, the priority rule, the XML form, and files that are refused.

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/sound/rSoundSubMixer.h"

namespace sub_mixer_resource_test {

namespace {

// The length comes from tell(), the position after the last write, and the bytes are copied out
// before the stream and its buffer go away.
std::vector<u8> saved(rSoundSubMixer& preset) {
    VxMemoryStream out;
    EXPECT_TRUE(preset.save(&out));
    return std::vector<u8>(out.getBuffer(), out.getBuffer() + out.tell());
}

// Takes the bytes by value, so each load reads a private copy. The preset comes in as the base
// class, and the XML test relies on load reaching the derived class through it.
bool loadInto(rSoundSubMixer& preset, std::vector<u8> bytes) {
    VxMemoryStream in(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    return preset.load(&in);
}

// Sets only the number and the volume; the other fields keep their defaults, which the tests
// partly check.
rSoundSubMixer::Fader fader(u8 id, f32 vol) {
    rSoundSubMixer::Fader f;
    f.mFaderID = id;
    f.mVol = vol;
    return f;
}

TEST(SubMixerResource, TheBinaryFileKeepsEveryFieldWhereItsLayoutSays) {
    rSoundSubMixer empty;
    const std::vector<u8> bare = saved(empty);
    // The fixed part is 68 bytes and ends with the fader count at offset 64. One fader brings the
    // file to 88 bytes, so each takes 20.
    ASSERT_EQ(bare.size(), 68u);
    EXPECT_EQ(std::vector<u8>(bare.begin(), bare.begin() + 8), (std::vector<u8>{'S', 'M', 'X', 'R', 1, 0, 0, 0}));
    rSoundSubMixer back;
    ASSERT_TRUE(loadInto(back, bare));
    // Even without faders the index has one entry, for number 0, and it says that no fader is
    // there.
    EXPECT_EQ(back.getFaderIndexCount(), 1u);
    EXPECT_EQ(back.getFaderIndex(0), rSoundSubMixer::kNoFader);

    rSoundSubMixer preset;
    preset.mPriority = 3;
    preset.mActive = false;
    preset.mEQPreset[8] = 12;
    preset.mReverbPreset[2] = 4;
    rSoundSubMixer::Fader f = fader(0, 1.5f);
    f.mSendID = -1;
    f.mEqNo = 2;
    f.mAbs = true;
    f.mTransitionTime = 100;
    f.mCurve = 3;
    f.mSustainTime = 200;
    f.mReleaseTime = 50;
    preset.addFader(f);
    const std::vector<u8> bytes = saved(preset);
    ASSERT_EQ(bytes.size(), 88u);
    EXPECT_EQ(bytes[8], 0u);
    EXPECT_EQ(bytes[9], 3u);
    // Presets are stored four bytes apart: EQ entry 8 lies at 12 + 32 = 44, the last slot before
    // the reverb presets begin at 48.
    EXPECT_EQ(bytes[12 + 4 * 8], 12u);
    EXPECT_EQ(bytes[48 + 4 * 2], 4u);
    EXPECT_EQ(bytes[64], 1u);
    // The fader starts with its number 0 and two FF bytes, then 1.5f, which is 0x3FC00000 stored
    // low byte first. The float begins at offset 71, so the fields are packed without alignment
    // padding.
    EXPECT_EQ(std::vector<u8>(bytes.begin() + 68, bytes.begin() + 75),
              (std::vector<u8>{0x00, 0xFF, 0xFF, 0x00, 0x00, 0xC0, 0x3F}));

    ASSERT_TRUE(loadInto(back, bytes));
    ASSERT_EQ(back.getFaderCount(), 1u);
    const rSoundSubMixer::Fader& g = *back.getFader(0);
    EXPECT_EQ(g.mVol, 1.5f);
    EXPECT_EQ(g.mSendID, -1);
    EXPECT_EQ(g.mEqNo, 2);
    // Not set above, so this is the default of -2 surviving the round trip.
    EXPECT_EQ(g.mEqEffectNo, -2);
    EXPECT_TRUE(g.mAbs);
    EXPECT_EQ(g.mTransitionTime, 100u);
    EXPECT_EQ(g.mCurve, 3);
    EXPECT_EQ(g.mSustainTime, 200u);
    EXPECT_EQ(g.mReleaseTime, 50u);
    EXPECT_TRUE(g.mSetFlag);
    EXPECT_FALSE(back.mActive);
    EXPECT_EQ(back.mPriority, 3);
    EXPECT_EQ(back.mEQPreset[8], 12);
    EXPECT_EQ(back.mReverbPreset[2], 4);
}

TEST(SubMixerResource, TheIndexMapsEachFaderNumberToItsLastFader) {
    rSoundSubMixer preset;
    preset.addFader(fader(3, 0));
    preset.addFader(fader(7, 0));
    ASSERT_TRUE(preset.buildFaderIndex());
    // The position in the vector is the fader number and the value is the place in the fader list.
    // Highest number 7 gives eight entries, with 0xFFFF where no fader has that number.
    EXPECT_EQ(preset.mFaderIndex, (std::vector<u16>{0xFFFF, 0xFFFF, 0xFFFF, 0, 0xFFFF, 0xFFFF, 0xFFFF, 1}));

    preset.clearFaders();
    preset.addFader(fader(5, 0));
    preset.addFader(fader(1, 0));
    preset.addFader(fader(5, 0));
    ASSERT_TRUE(preset.buildFaderIndex());
    // Number 5 was added at places 0 and 2, and the later one wins. Number 9 lies past the end of
    // the table and still gives kNoFader.
    EXPECT_EQ(preset.getFaderIndex(5), 2u);
    EXPECT_EQ(preset.getFaderIndex(9), rSoundSubMixer::kNoFader);
}

// The object called is the preset already held and the argument is the newcomer. Incoming -1 and
// -2 count as open and pass over 5, but -3 does not: it is compared as an ordinary priority and
// loses to -1.
TEST(SubMixerResource, APresetReplacesOneOfLowerOrEqualPriorityOrWhenItsOwnIsOpen) {
    struct Case {
        s8 held, incoming;
        bool accepted;
    } cases[] = {{3, 3, true}, {4, 3, false}, {2, 5, true}, {5, -1, true}, {5, -2, true}, {-1, -3, false}};
    for (const Case& c : cases) {
        rSoundSubMixer held, incoming;
        held.mPriority = c.held;
        incoming.mPriority = c.incoming;
        // The casts make the s8 priorities print as numbers instead of characters.
        EXPECT_EQ(held.acceptsOver(incoming), c.accepted) << int(c.held) << " <- " << int(c.incoming);
    }
}

TEST(SubMixerResource, RefusedFilesKeepTheFadersThePresetHad) {
    rSoundSubMixer good;
    good.addFader(fader(2, -6.0f));
    good.addFader(fader(4, -3.0f));
    const std::vector<u8> bytes = saved(good);

    std::vector<u8> magic = bytes, version = bytes, cut(bytes.begin(), bytes.end() - 1), count = bytes;
    magic[0] = 'X';
    version[4] = 2;
    // Stored low byte first, this is 0x7FFFFFFF faders, about 43 GB at 20 bytes each, in a file of
    // 68 + 2 * 20 = 108 bytes.
    count[64] = 0xFF, count[65] = 0xFF, count[66] = 0xFF, count[67] = 0x7F;  // far more faders than bytes
    for (const std::vector<u8>& bad : {magic, version, cut, count, std::vector<u8>{}}) {
        rSoundSubMixer preset;
        // Number 9 occurs in none of the files, which hold 2 and 4, so a partly applied load would
        // show.
        preset.addFader(fader(9, 1.0f));
        EXPECT_FALSE(loadInto(preset, bad));
        ASSERT_EQ(preset.getFaderCount(), 1u);
        EXPECT_EQ(preset.getFader(0)->mFaderID, 9u);
    }
}

TEST(SubMixerResource, TheXmlFormHoldsTheSameObjectAndARefusedDocumentChangesNothing) {
    rSoundSubMixerXml preset;
    preset.mPriority = 6;
    preset.mEQPreset[0] = 3;
    // The volume -12.5 is exact in binary, which lets the value read back from text be compared
    // with EXPECT_EQ.
    rSoundSubMixer::Fader f = fader(7, -12.5f);
    f.mAbs = true;
    f.mReleaseTime = 40;
    preset.addFader(f);
    VxMemoryStream out;
    ASSERT_TRUE(preset.save(&out));
    std::vector<u8> xml(out.getBuffer(), out.getBuffer() + out.tell());

    rSoundSubMixerXml back;
    ASSERT_TRUE(loadInto(back, xml));
    ASSERT_EQ(back.getFaderCount(), 1u);
    EXPECT_EQ(back.getFader(0)->mFaderID, 7u);
    EXPECT_EQ(back.getFader(0)->mVol, -12.5f);
    EXPECT_TRUE(back.getFader(0)->mAbs);
    EXPECT_EQ(back.getFader(0)->mReleaseTime, 40u);
    EXPECT_EQ(back.mPriority, 6);
    EXPECT_EQ(back.mEQPreset[0], 3);
    EXPECT_EQ(back.getFaderIndexCount(), 0u);  // an XML load builds no index

    // Half the document leaves its elements unclosed. The preset still holds the fader of the
    // first load, so a count of 1 shows that the failed load neither cleared nor added any.
    std::vector<u8> broken(xml.begin(), xml.begin() + static_cast<long>(xml.size() / 2));
    EXPECT_FALSE(loadInto(back, broken));
    EXPECT_EQ(back.getFaderCount(), 1u);
}

}  // namespace

}  // namespace sub_mixer_resource_test
