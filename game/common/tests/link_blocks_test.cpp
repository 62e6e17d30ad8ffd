// The settings block and its tag-8 encoding and decoding.

#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/VxDTI.h"
#include "game/common/QelLinkCodec.h"

using namespace qelLink;

namespace {

TEST(LinkBlocks, SettingsDefaultsImage) {
    u8 s[kSettingsBlockSize];
    std::memset(s, 0xCC, sizeof s);
    initSettingsBlock(s);
    u8 e[kSettingsBlockSize] = {};
    e[8] = 1;
    e[12] = 5;
    std::memset(e + 16, 0xFF, 80);
    e[100] = 0x10, e[101] = 0x27;  // 10000
    e[104] = 0xE8, e[105] = 0x03;  // 1000
    e[108] = 1, e[110] = 1;
    e[112] = 20, e[113] = 5, e[114] = 100, e[117] = 20;
    for (int i = 0; i < 6; ++i) {
        e[120 + 2 * i] = 10;
        e[134 + i] = 1;
        e[144 + 4 * i] = 0x20, e[145 + 4 * i] = 0xA1, e[146 + 4 * i] = 0x07;  // 500000
        e[188 + 2 * i] = 20;
    }
    e[132] = 0xE8, e[133] = 0x03;
    e[174] = 1;
    std::memset(e + 175, 20, 8);
    e[186] = 30;
    EXPECT_EQ(0, std::memcmp(s, e, sizeof s));
}

TEST(LinkBlocks, EncodeRoundTrip) {
    u8 s[kSettingsBlockSize];
    initSettingsBlock(s);
    s[set::kClosingOn] = 1;
    wr16(s, set::kBetStep + 4, 50);
    wr32(s, set::kGaugeLimit + 8, 70000);
    wr16(s, set::kTimer + 6, 30);
    u8 even[kSeatRecordSize], odd[kSeatRecordSize];
    std::memset(even, 1, sizeof even);
    std::memset(odd, 2, sizeof odd);
    u8 m[kInitialSettingsSize];
    encodeInitialSettings(m, s, even, odd);
    u8 back[kSettingsBlockSize];
    initSettingsBlock(back);
    ASSERT_TRUE(decodeInitialSettings(back, m, sizeof m));
    EXPECT_EQ(0, std::memcmp(s, back, sizeof s));
    EXPECT_EQ(1, m[kSeatRecordOffset]);
    EXPECT_EQ(2, m[kSeatRecordOffset + kSeatRecordSize]);
    EXPECT_EQ(kBatchCodeNone, m[kSeatBatchOffset]);
    EXPECT_EQ(kBatchCodeNone, m[kSeatBatchOffset + 1]);
}

// Medal batch numbers outside the station block travel as 5-bit codes in
// bytes the messages leave unused: the word's flags byte keeps its own bits.
TEST(LinkBlocks, MedalBatchCodes) {
    struct Case {
        u32 batch, known, back;
    };
    const Case cases[] = {
        {kBatchUnknown, kBatchUnknown, kBatchUnknown},
        {0, kBatchUnknown, 0},
        {9, kBatchUnknown, 9},
        {30, kBatchUnknown, 30},  // the largest number a code names alone
        {31, kBatchUnknown, 0},
        {31, 31, 31},  // a larger one against the number the reader knows
        {62, 31, 31},  // numbers 31 apart share their code: the known one is taken
        {5, 37, 5},  // another code than the known number's
    };
    for (const Case& c : cases) {
        const u32 code = encodeBatchCode(c.batch);
        EXPECT_LE(code, kBatchCodeMask);
        EXPECT_EQ(decodeBatchCode(code, c.known), c.back) << c.batch << " known " << c.known;
    }
    u8 w[kStationWordSize] = {};
    initStationWord(w);
    w[word::kFlags] = 3;
    setStoredBatchCode(w, encodeBatchCode(12));
    EXPECT_EQ(w[word::kFlags] & 7, 3);
    EXPECT_EQ(getStoredBatchCode(w), 13u);
    setStoredBatchCode(w, kBatchCodeNone);
    EXPECT_EQ(w[word::kFlags], 3);
}

}  // namespace

#include <fstream>
#include <sstream>
#include <string>

namespace {

// The classes of the records and the node are registered as the class table
// lists them.
TEST(LinkBlocks, RegisteredAsTheClassTableHasThem) {
    std::string root = QEL_TEST_DATA_DIR;
    root.resize(root.rfind("/game/common/tests"));
    std::ifstream in(root + "/tools/registry_audit/classes.tsv");
    ASSERT_TRUE(in.good());
    std::string line;
    u32 checked = 0;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string set, name, parent, attr;
        if (!std::getline(f, set, '\t') || !std::getline(f, name, '\t') || !std::getline(f, parent, '\t') ||
            !std::getline(f, attr))
            continue;
        const bool mine = name.rfind("cQelData", 0) == 0 || name.rfind("cQelSharedMemory", 0) == 0 ||
            name.rfind("cQelNetworkSharedMemory", 0) == 0 || name == "cQelRecordBase" ||
            name == "nQelNetwork::cQelListener";
        if (!mine) continue;
        const VxDTI* dti = VxDTI::findByName(name.c_str(), &VxObject::DTI);
        if (!dti) continue;  // not registered in this program
        ASSERT_NE(nullptr, dti->mpParent) << name;
        EXPECT_EQ(parent, dti->mpParent->mName) << name;
        EXPECT_EQ(static_cast<u32>(std::stoul(attr)), dti->getAttr()) << name;
        ++checked;
    }
    EXPECT_GE(checked, 23u);
}

}  // namespace
