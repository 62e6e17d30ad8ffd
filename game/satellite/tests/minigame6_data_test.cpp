// Minigame 6's data resource against good, foreign and short files.

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "game/satellite/minigames/rQelMinigame6.h"

namespace {

// Saves the resource to bytes in memory, which the tests compare, alter or cut short before
// loading them into another resource. The stream position after the save gives the number of bytes
// copied.
std::vector<u8> minigame6DataSaved(rQelMinigame6& r) {
    VxMemoryStream stream;
    EXPECT_TRUE(r.save(&stream));
    return std::vector<u8>(stream.getBuffer(), stream.getBuffer() + stream.tell());
}

// Taking the bytes by value gives the stream a writable copy that outlives it, so the caller's
// const bytes stay unchanged.
bool minigame6DataLoadInto(rQelMinigame6& r, std::vector<u8> bytes) {
    VxMemoryStream stream(reinterpret_cast<char*>(bytes.data()), static_cast<u32>(bytes.size()), 1);
    return r.load(&stream);
}

}  // namespace

TEST(Minigame6Data, ANewResourceDriftsAtThreeQuartersAndSavesTwelveBytes) {
    rQelMinigame6 r;
    EXPECT_STREQ(r.getExtension(), "mg6");
    EXPECT_FLOAT_EQ(r.mFeverSpeed, 0.75f);
    const std::vector<u8> bytes = minigame6DataSaved(r);
    // Magic, then version 1 and the speed, both little-endian: 00 00 40 3F is 0x3F400000, or
    // 0.75f.
    const std::vector<u8> expected = {'M', 'G', '6', 0, 1, 0, 0, 0, 0x00, 0x00, 0x40, 0x3F};
    EXPECT_EQ(bytes, expected);
}

TEST(Minigame6Data, SaveThenLoadGivesTheSameSpeedZeroIncluded) {
    // These values are exact in binary, so the comparison needs no tolerance. Zero must load with
    // success, since a refused load leaves zero too.
    for (f32 speed : {1.25f, 0.0f, -0.5f}) {
        rQelMinigame6 out;
        out.mFeverSpeed = speed;
        rQelMinigame6 in;
        ASSERT_TRUE(minigame6DataLoadInto(in, minigame6DataSaved(out)));
        EXPECT_EQ(in.mFeverSpeed, speed);
    }
}

TEST(Minigame6Data, ForeignShortAndEmptyFilesAreRefusedWithSpeedZero) {
    rQelMinigame6 good;
    good.mFeverSpeed = 2.0f;
    const std::vector<u8> bytes = minigame6DataSaved(good);
    std::vector<u8> version2 = bytes;
    version2[4] = 2;
    std::vector<u8> otherMagic = bytes;
    otherMagic[2] = '5';
    // The cuts end inside the speed (10), right after the version (8) and inside the magic (3).
    const std::vector<std::vector<u8>> broken = {version2,
                                                 otherMagic,
                                                 std::vector<u8>(bytes.begin(), bytes.begin() + 10),
                                                 std::vector<u8>(bytes.begin(), bytes.begin() + 8),
                                                 std::vector<u8>(bytes.begin(), bytes.begin() + 3),
                                                 {}};
    for (size_t i = 0; i < broken.size(); ++i) {
        // A new resource starts at 0.75, so a zero afterwards shows that the refused load cleared
        // it.
        rQelMinigame6 r;
        EXPECT_FALSE(minigame6DataLoadInto(r, broken[i])) << i;
        EXPECT_EQ(r.mFeverSpeed, 0.0f) << i;
    }
    rQelMinigame6 r;
    EXPECT_FALSE(r.load(nullptr));
    // Set to nonzero first, so that the zero can only come from unload().
    r.mFeverSpeed = 3.0f;
    r.unload();
    EXPECT_EQ(r.mFeverSpeed, 0.0f);
}
