// Minigame 3's scene layout resource against good, foreign and short files.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "game/satellite/minigames/rQelMiniGame3.h"

namespace {

// Copies out just the bytes written, up to tell(), because the stream and its buffer end with this
// function.
std::vector<u8> minigame3DataSaved(rQelMiniGame3& r) {
    VxMemoryStream stream;
    EXPECT_TRUE(r.save(&stream));
    return std::vector<u8>(stream.getBuffer(), stream.getBuffer() + stream.tell());
}

// Takes the bytes by value because the stream wants memory it may write to; the caller's file
// stays as it was. False means that the resource refused the file.
bool minigame3DataLoadInto(rQelMiniGame3& r, std::vector<u8> bytes) {
    VxMemoryStream stream(reinterpret_cast<char*>(bytes.data()), static_cast<u32>(bytes.size()), 1);
    return r.load(&stream);
}

f32 floatAt(const std::vector<u8>& b, size_t at) {
    // Puts the lowest byte first: 00 00 A0 41 becomes 0x41A00000, which is 20.0. The top byte is
    // widened to u32 before the shift, as a set high bit would not fit in an int.
    const u32 bits = b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<u32>(b[at + 3]) << 24;
    f32 f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

}  // namespace

TEST(Minigame3Data, DefaultsSaveAtTheirOffsetsAndLoadBack) {
    rQelMiniGame3 r;
    EXPECT_STREQ(r.getExtension(), "mg3");
    EXPECT_EQ(r.mAttr, 22u);
    // Marks the reserved bytes 0xA0 to 0xAB and one unused w, so that a load or save that drops
    // them shows in the comparison at the end.
    for (u32 i = 0; i < 12; ++i) r.mData.reserved[i] = static_cast<u8>(0xA0 + i);
    r.mData.spot[1].w = 3.0f;
    const std::vector<u8> bytes = minigame3DataSaved(r);
    // 8 bytes of head and a block of 400.
    ASSERT_EQ(bytes.size(), 408u);
    const std::vector<u8> head = {'M', 'G', '3', 0, 9, 0, 0, 0};
    EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));
    struct Field {
        // Offsets count from the start of the file, head included: the hold time at 392 lies 384
        // bytes into the block.
        size_t at;
        f32 value;
    } fields[] = {{8, 20.0f},    {40, -20.0f},  {76, 5.5f},    {92, 90.0f},   {112, 10.0f}, {120, 20.0f},
                  {124, -28.0f}, {184, 80.0f},  {200, -13.0f}, {216, 60.0f},  {280, 60.0f}, {296, 12.0f},
                  {360, -72.0f}, {368, 123.5f}, {376, 130.0f}, {388, 115.0f}, {392, 2.5f}};
    for (const Field& f : fields) EXPECT_EQ(floatAt(bytes, f.at), f.value) << f.at;
    for (u32 i = 0; i < 12; ++i) EXPECT_EQ(bytes[396 + i], 0xA0 + i);

    rQelMiniGame3 back;
    // Wipes the defaults, so the values checked below can only come from the file.
    back.mData = {};
    ASSERT_TRUE(minigame3DataLoadInto(back, bytes));
    EXPECT_EQ(back.mData.wideViewTarget.z, 123.5f);
    EXPECT_EQ(back.mData.baseAngle[3], 115.0f);
    EXPECT_EQ(back.mData.holdSeconds, 2.5f);
    EXPECT_EQ(back.mData.reserved[11], 0xAB);
    EXPECT_EQ(minigame3DataSaved(back), bytes);  // the reserved bytes and w go back unchanged
}

TEST(Minigame3Data, ForeignOrShortFilesAreRefusedWithTheBlockCleared) {
    rQelMiniGame3 good;
    const std::vector<u8> bytes = minigame3DataSaved(good);
    struct Case {
        const char* what;
        std::vector<u8> file;
    };
    std::vector<Case> cases = {{"version 8", bytes}, {"version 10", bytes}, {"magic", bytes},
                               {"empty", {}},        {"head only", {}},     {"short block", {}}};
    // Byte 4 is the low byte of the version, byte 3 the last of the magic. The last two files stop
    // right after the head and one byte short of the full 408.
    cases[0].file[4] = 8;
    cases[1].file[4] = 10;
    cases[2].file[3] = 'X';
    cases[4].file.assign(bytes.begin(), bytes.begin() + 8);
    cases[5].file.assign(bytes.begin(), bytes.begin() + 407);
    for (const Case& c : cases) {
        rQelMiniGame3 r;
        EXPECT_FALSE(minigame3DataLoadInto(r, c.file)) << c.what;
        // A new resource starts with 2.5 here, so 0 proves that a refused load clears the block
        // instead of leaving the defaults.
        EXPECT_EQ(r.mData.holdSeconds, 0.0f) << c.what;
        EXPECT_EQ(r.mData.spot[0].x, 0.0f) << c.what;
    }
}
