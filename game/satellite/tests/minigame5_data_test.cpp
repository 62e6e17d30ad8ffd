// Minigame 5's data resource against good, foreign and short files.

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "game/satellite/minigames/rQelMinigame5.h"

namespace {

// Checks the data resource's file form by passing it through streams held in memory. One helper
// saves a resource and returns the written bytes, the other loads such bytes into a resource and
// reports whether they were accepted. The first test pins the 16 bytes of a fresh resource and
// loads them back; the second damages the same bytes to build files that a load must refuse.
std::vector<u8> minigame5DataSaved(rQelMinigame5& r) {
    VxMemoryStream stream;
    EXPECT_TRUE(r.save(&stream));
    return std::vector<u8>(stream.getBuffer(), stream.getBuffer() + stream.tell());
}

bool minigame5DataLoadInto(rQelMinigame5& r, std::vector<u8> bytes) {
    VxMemoryStream stream(reinterpret_cast<char*>(bytes.data()), static_cast<u32>(bytes.size()), 1);
    return r.load(&stream);
}

}  // namespace

TEST(Minigame5Data, FreshValuesSaveAndLoadBack) {
    rQelMinigame5 r;
    EXPECT_STREQ(r.getExtension(), "mg5");
    EXPECT_EQ(r.mAttr, 22u);
    const std::vector<u8> bytes = minigame5DataSaved(r);
    const std::vector<u8> want = {'M', 'G', '5', 0, 2, 0, 0, 0, 5, 0, 0, 0, 4, 0, 0, 0};
    EXPECT_EQ(bytes, want);
    rQelMinigame5 back;
    // The saved values equal a fresh resource's 5 and 4, so 99 is put in first to prove that the
    // load writes both.
    back.mValueA = back.mValueB = 99;
    ASSERT_TRUE(minigame5DataLoadInto(back, bytes));
    EXPECT_EQ(back.mValueA, 5);
    EXPECT_EQ(back.mValueB, 4);

    rQelMinigame5 negative;
    negative.mValueA = -7;
    negative.mValueB = 0x12345678;
    ASSERT_TRUE(minigame5DataLoadInto(back, minigame5DataSaved(negative)));
    EXPECT_EQ(back.mValueA, -7);
    EXPECT_EQ(back.mValueB, 0x12345678);
}

TEST(Minigame5Data, ForeignOrShortFilesAreRefusedWithBothValuesZero) {
    rQelMinigame5 good;
    const std::vector<u8> bytes = minigame5DataSaved(good);
    struct Case {
        const char* what;
        std::vector<u8> file;
    };
    std::vector<Case> cases = {{"version 1", bytes}, {"version 3", bytes}, {"magic", bytes},
                               {"empty", {}},        {"head only", {}},    {"short body", {}}};
    cases[0].file[4] = 1;
    cases[1].file[4] = 3;
    cases[2].file[2] = '6';
    cases[4].file.assign(bytes.begin(), bytes.begin() + 8);
    // One byte short: the first value is complete at bytes 8 to 11, yet it must read 0 too.
    cases[5].file.assign(bytes.begin(), bytes.begin() + 15);
    for (const Case& c : cases) {
        rQelMinigame5 r;
        EXPECT_FALSE(minigame5DataLoadInto(r, c.file)) << c.what;
        EXPECT_EQ(r.mValueA, 0) << c.what;
        EXPECT_EQ(r.mValueB, 0) << c.what;
    }
}
