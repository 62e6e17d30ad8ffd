// The soak run's reading of the center's backup store: the newest sealed
// bank is the one read, and a store without one is refused with its
// reason. (The soak run itself reads the store the center program writes.)

#include <gtest/gtest.h>

#include <stdio.h>

#include <string>

#include "programs/tests/SoakCenterRecord.h"
#include "programs/tests/SoakTornWrite.h"
#include "testing/TempTree.h"

namespace soak_center_record_test {

using soak::SoakCenterRecord;

void put(std::string& image, size_t at, uint64_t v, int size) {
    for (int i = 0; i < size; ++i) image[at + size_t(i)] = char(v >> (8 * i));
}

// Bank b sealed at the stamp and counter, station 3 holding `credit` in
// its two words and income and coin totals that follow from it.
void seal(std::string& image, uint32_t b, int64_t stamp, uint8_t counter, uint32_t credit) {
    const size_t bank = size_t(b) * SoakCenterRecord::kBankSize;
    put(image, bank, SoakCenterRecord::kLayout, 4);
    image[bank + 4] = char(counter);
    put(image, bank + 8, uint64_t(stamp), 8);
    put(image, bank + SoakCenterRecord::kDataOffset + SoakCenterRecord::kCreditWords + 12, credit - 1, 4);
    put(image, bank + SoakCenterRecord::kDataOffset + SoakCenterRecord::kCreditWords + 36, 1, 4);
    for (uint32_t k = 0; k < 4; ++k)  // in, out, bet, won
        put(image, bank + SoakCenterRecord::kDataOffset + SoakCenterRecord::kIncomeWords + 4 * (6 * k + 3),
            credit * (k + 1), 4);
    for (uint32_t k = 0; k < 3; ++k)  // coins in, to credit, to stake
        put(image, bank + SoakCenterRecord::kDataOffset + SoakCenterRecord::kCoinHalfWords + 2 * (6 * k + 3),
            credit / 10 + k, 2);
    put(image, bank + SoakCenterRecord::kCrcOffset,
        crc32(image.data() + bank, SoakCenterRecord::kCrcOffset, SoakCenterRecord::kLayout), 4);
}

TEST(SoakCenterRecord, TheNewestSealedBankIsReadAndAStoreWithoutOneIsRefused) {
    testing_fs::TempTree dir;
    std::string image(32768, '\0');
    seal(image, 0, 1000, 1, 50);
    seal(image, 1, 1000, 2, 60);  // same second, sealed later
    seal(image, 2, 999, 9, 70);
    std::string torn = image;
    seal(torn, 3, 2000, 1, 80);
    torn[3 * 8192 + 100] ^= 1;  // the newest bank cut short: its CRC fails
    std::string spoilt = image;
    for (uint32_t b = 0; b < 3; ++b) spoilt[b * 8192 + SoakCenterRecord::kCrcOffset] ^= 0x5A;

    struct Case {
        const char* name;
        std::string bytes;
        uint32_t credit;  // 0: refused
        const char* reason;
    };
    const Case cases[] = {
        {"good", image, 60, ""},
        {"torn", torn, 60, ""},
        {"short", image.substr(0, 20000), 0, "short"},
        {"zero", std::string(32768, '\0'), 0, "no sealed bank"},
        {"spoilt", spoilt, 0, "no sealed bank"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(dir.write(c.name, c.bytes));
        soak::CenterCredits credits;
        std::string why;
        EXPECT_EQ(SoakCenterRecord::read(dir.path(c.name), &credits, &why), c.credit != 0) << c.name << ": " << why;
        if (c.credit) {
            EXPECT_EQ(credits.credit[3], c.credit) << c.name;
            EXPECT_EQ(credits.credit[0], 0u) << c.name;
            EXPECT_EQ(credits.medalsIn[3], c.credit) << c.name;
            EXPECT_EQ(credits.paidOut[3], 2 * c.credit) << c.name;
            EXPECT_EQ(credits.bet[3], 3 * c.credit) << c.name;
            EXPECT_EQ(credits.won[3], 4 * c.credit) << c.name;
            EXPECT_EQ(credits.medalsIn[2] + credits.won[4], 0u) << c.name;
            EXPECT_EQ(credits.coinsIn[3], c.credit / 10) << c.name;
            EXPECT_EQ(credits.coinsToCredit[3], c.credit / 10 + 1) << c.name;
            EXPECT_EQ(credits.coinsToStake[3], c.credit / 10 + 2) << c.name;
            EXPECT_EQ(credits.coinsIn[2] + credits.coinsToStake[4], 0u) << c.name;
        } else {
            EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
        }
    }
    soak::CenterCredits credits;
    std::string why;
    EXPECT_FALSE(SoakCenterRecord::read(dir.path("missing"), &credits, &why));
    EXPECT_NE(why.find("no backup store"), std::string::npos) << why;
}

// The operator's lowest maximum payout, with the attendant called at once,
// set in the newest bank and sealed again: the center would start on it;
// the other settings of the word and the older banks stay as they were.
TEST(SoakCenterRecord, TheMaximumPayoutIsLoweredInTheNewestBankOnly) {
    testing_fs::TempTree dir;
    std::string image(32768, '\0');
    const size_t word = SoakCenterRecord::kDataOffset + SoakCenterRecord::kSystemWord;
    for (uint32_t b = 0; b < 3; ++b) {
        put(image, b * 8192 + word, 0x8181 | 2u << 5, 2);  // 1000, the other bits set
        seal(image, b, 1000 + b, 1, 50 + 10 * b);
    }
    ASSERT_TRUE(dir.write("store", image));
    soak::CenterCredits before;
    ASSERT_TRUE(SoakCenterRecord::read(dir.path("store"), &before, nullptr));
    EXPECT_EQ(before.maxPayout, 1000u);
    EXPECT_FALSE(before.attendantAtOnce);

    std::string why;
    EXPECT_EQ(soak::lowerMaxPayout(dir.path("store"), &why), 400u) << why;
    soak::CenterCredits after;
    ASSERT_TRUE(SoakCenterRecord::read(dir.path("store"), &after, &why)) << why;
    EXPECT_EQ(after.bank, 2u);
    EXPECT_EQ(after.credit[3], 70u);
    EXPECT_EQ(after.maxPayout, 400u);
    EXPECT_TRUE(after.attendantAtOnce);
    std::string lowered(32768, '\0');
    FILE* f = fopen(dir.path("store").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(fread(lowered.data(), 1, lowered.size(), f), lowered.size());
    fclose(f);
    EXPECT_EQ(uint8_t(lowered[2 * 8192 + word]), 0x91);
    EXPECT_EQ(uint8_t(lowered[2 * 8192 + word + 1]), 0x81);
    EXPECT_EQ(lowered.substr(0, 2 * 8192), image.substr(0, 2 * 8192));

    ASSERT_TRUE(dir.write("zero", std::string(32768, '\0')));
    EXPECT_EQ(soak::lowerMaxPayout(dir.path("zero"), &why), 0u);
    EXPECT_NE(why.find("no sealed bank"), std::string::npos) << why;
    EXPECT_EQ(soak::lowerMaxPayout(dir.path("missing"), &why), 0u);
    EXPECT_NE(why.find("no backup store"), std::string::npos) << why;
}

}  // namespace soak_center_record_test
