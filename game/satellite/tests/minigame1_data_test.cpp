// Minigame 1's data resource against good, foreign and short files.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxPropertyList.h"
#include "game/satellite/minigames/rQelMinigame1.h"

namespace {

// Copies just the bytes written, up to the stream's position, before the stream and its buffer go
// away.
std::vector<u8> saved(rQelMinigame1& r) {
    VxMemoryStream stream;
    EXPECT_TRUE(r.save(&stream));
    return std::vector<u8>(stream.getBuffer(), stream.getBuffer() + stream.tell());
}

// Takes the bytes by value because the stream wants a writable pointer; the copy outlives the
// stream, and the caller's bytes stay as they were.
bool loadInto(rQelMinigame1& r, std::vector<u8> bytes) {
    VxMemoryStream stream(reinterpret_cast<char*>(bytes.data()), static_cast<u32>(bytes.size()), 1);
    return r.load(&stream);
}

// Compares floats by their bit pattern, which a plain == can't do: it treats 0 and -0 as equal.
u32 bits(f32 f) {
    u32 b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

}  // namespace

TEST(Minigame1Data, SavesSixteenBytesAndLoadsThemBackBitForBit) {
    rQelMinigame1 r;
    EXPECT_STREQ(r.getExtension(), "mg1");
    r.m_Data.BasePos = {-12.75f, 3.0e-39f};  // a denormal too
    const std::vector<u8> bytes = saved(r);
    // Four bytes of magic, then version 1 with its low byte first. Two floats of four bytes
    // follow, which makes 8 + 8 = 16.
    const std::vector<u8> head = {'M', 'G', '1', 0, 1, 0, 0, 0};
    ASSERT_EQ(bytes.size(), 16u);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));
    // The top byte of -12.75 is 0xC1, so it is made unsigned before the shift by 24, which would
    // otherwise reach the sign bit of an int.
    EXPECT_EQ(bytes[8] | bytes[9] << 8 | bytes[10] << 16 | static_cast<u32>(bytes[11]) << 24, bits(-12.75f));

    rQelMinigame1 back;
    ASSERT_TRUE(loadInto(back, bytes));
    EXPECT_EQ(bits(back.m_Data.BasePos.x), bits(-12.75f));
    EXPECT_EQ(bits(back.m_Data.BasePos.y), bits(3.0e-39f));
}

TEST(Minigame1Data, ForeignOrShortFilesAreRefusedAndChangeNothing) {
    rQelMinigame1 good;
    good.m_Data.BasePos = {1.0f, 2.0f};
    const std::vector<u8> bytes = saved(good);
    struct Case {
        const char* what;
        std::vector<u8> file;
    };
    // The first three start as full good files and get one byte changed below; the others start
    // empty, and two of them are filled with a cut copy.
    std::vector<Case> cases = {{"version 0", bytes}, {"version 2", bytes}, {"magic", bytes},
                               {"empty", {}},        {"head only", {}},    {"short body", {}}};
    cases[0].file[4] = 0;
    cases[1].file[4] = 2;
    cases[2].file[2] = '2';
    cases[4].file.assign(bytes.begin(), bytes.begin() + 8);
    // Thirteen bytes hold the head, all of x and one byte of y, so a load that stored x before it
    // had y would be caught.
    cases[5].file.assign(bytes.begin(), bytes.begin() + 13);
    for (const Case& c : cases) {
        rQelMinigame1 r;
        // Differs from the file's 1 and 2 in both coordinates, so even a partial write shows.
        r.m_Data.BasePos = {7.0f, 8.0f};
        EXPECT_FALSE(loadInto(r, c.file)) << c.what;
        EXPECT_EQ(r.m_Data.BasePos.x, 7.0f) << c.what;
        EXPECT_EQ(r.m_Data.BasePos.y, 8.0f) << c.what;
    }
}

TEST(Minigame1Data, ThePositionIsAPointProperty) {
    rQelMinigame1 r;
    VxPropertyList list;
    r.registerProperties(&list);
    const VxProperty* p = list.find(VX_TYPE_POINTF, "m_Data.BasePos");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(r.mAttr, 22u);
}
