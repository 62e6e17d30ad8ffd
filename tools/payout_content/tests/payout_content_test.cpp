// The payout content: the project's sources build, the files written at
// build time load through the resources' own loaders and hold what the
// sources say, and broken sources are refused with the line named.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/core/VxMemoryStream.h"
#include "game/common/rQelPayoutCenterRoulette.h"
#include "game/common/rQelPayoutMinigame.h"
#include "game/common/rQelPayoutMinigameCommon.h"
#include "tools/payout_content/PayoutContent.h"

namespace {

using Rpd = rQelPayoutCenterRoulette;

// A missing file comes back as an empty string and not as a failure, so the caller's own check on
// the load or build has to catch it.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stream works on the string's own bytes, so the string must outlive the load. A temporary
// from readFile() does, because it lives until the end of the calling expression.
template <class R>
bool loadBytes(R* resource, const std::string& bytes) {
    VxMemoryStream stream(const_cast<char*>(bytes.data()), u32(bytes.size()), 1);
    return resource->load(&stream);
}

TEST(PayoutContent, TheMinigameTablesLoadAndHoldTheirSources) {
    // Two sets of the same six tables: built is loaded from the files the tool wrote, source is
    // filled from the text here. Comparing them checks the writer and the loader together.
    rQelPayoutMinigame* built[6] = {new rQelPayoutMinigame1(), new rQelPayoutMinigame2(), new rQelPayoutMinigame3(),
                                    new rQelPayoutMinigame4(), new rQelPayoutMinigame5(), new rQelPayoutMinigame6()};
    rQelPayoutMinigame* source[6] = {new rQelPayoutMinigame1(), new rQelPayoutMinigame2(), new rQelPayoutMinigame3(),
                                     new rQelPayoutMinigame4(), new rQelPayoutMinigame5(), new rQelPayoutMinigame6()};
    for (u32 i = 0; i < 6; ++i) {
        const std::string n = std::to_string(i + 1);
        const std::string file =
            std::string(QEL_PAYOUT_NATIVE) + "/st/payout/minigame" + n + "." + built[i]->getExtension();
        ASSERT_TRUE(loadBytes(built[i], readFile(file))) << file;
        std::string error;
        ASSERT_TRUE(payoutcontent::buildMinigame(readFile(std::string(QEL_PAYOUT_SOURCE) + "/minigame" + n + ".txt"),
                                                 source[i], &error))
            << n << ": " << error;
        // Compares the whole block, so a value that the source does not set but the file changed
        // would show up too.
        EXPECT_EQ(0, memcmp(built[i]->getBlock(), source[i]->getBlock(), built[i]->getBlockSize())) << n;
    }
    EXPECT_STREQ("pom1", built[2]->getExtension());
    EXPECT_EQ(10, built[0]->getEventThreshold(1));
    std::string error;
    // After the comparison source[0] is free for reuse. Offset 1736 is refused even for a single
    // byte, and the message has to carry the line number.
    EXPECT_FALSE(payoutcontent::buildMinigame("u8 1736 1\n", source[0], &error));
    EXPECT_NE(std::string::npos, error.find("line 1"));
    // "u16" belongs to the common table; a minigame table takes "u8" in its place, so the type
    // word alone makes this line fail.
    EXPECT_FALSE(payoutcontent::buildMinigame("u16 4 1\n", source[0], &error));
    for (u32 i = 0; i < 6; ++i) {
        delete built[i];
        delete source[i];
    }
}

TEST(PayoutContent, TheBuiltFilesLoadAndHoldTheSources) {
    auto* built = new Rpd();
    ASSERT_TRUE(loadBytes(built, readFile(std::string(QEL_PAYOUT_NATIVE) + "/ct/payout/roulette.rpd")));
    auto* source = new Rpd();
    std::string error;
    ASSERT_TRUE(
        payoutcontent::buildRoulette(readFile(std::string(QEL_PAYOUT_SOURCE) + "/roulette.txt"), source, &error))
        << error;
    EXPECT_EQ(0, memcmp(built->getBlock(), source->getBlock(), Rpd::kBlockSize));
    // Every row table's rates add up to 100 percent.
    for (u32 t = 0; t < Rpd::TABLE_COUNT; ++t) {
        // Summed as f64, with a tolerance of 0.01 for the rounding of the single rates.
        f64 sum = 0;
        for (u32 e = 0; e < Rpd::getEntryCount(Rpd::Table(t)); ++e) sum += built->getRate(Rpd::Table(t), e);
        EXPECT_NEAR(sum, 100.0, 0.01) << t;
    }
    auto* common = new rQelPayoutMinigameCommon();
    ASSERT_TRUE(loadBytes(common, readFile(std::string(QEL_PAYOUT_NATIVE) + "/st/payout/MinigameCommon.pomc")));
    // Five consecutive s32 values: offset 140 holds 1, 144 holds 2, up to 156 holding 5.
    for (u32 i = 0; i < 5; ++i) EXPECT_EQ(common->getS32(140 + 4 * i), s32(i + 1));
    EXPECT_EQ(common->getF32(160), 0.0f);
    EXPECT_EQ(common->getS32(36), 10);  // a default the source leaves alone
    delete built;
    delete source;
    delete common;
}

TEST(PayoutContent, BrokenSourcesAreRefusedWithTheirLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"[normal]\n1 2 3\n", "line 2: expected 19 values"},
        {"[nothing]\n", "line 1: unknown section [nothing]"},
        {"5\n", "line 1: an entry outside a section"},
        {"[staging]\n1\n", "line 2: table staging needs 6 entries"},
        {"[staging]\n-1\n", "line 2: bad rate -1"},
        {"[in_game]\nx\n", "line 2: bad rate x"},
    };
    for (const Case& c : cases) {
        // A fresh table and an empty error for each case, so no message can carry over from the
        // one before.
        auto* r = new Rpd();
        std::string error;
        EXPECT_FALSE(payoutcontent::buildRoulette(c.text, r, &error)) << c.text;
        EXPECT_EQ(error, c.message) << c.text;
        delete r;
    }
    auto* common = new rQelPayoutMinigameCommon();
    std::string error;
    // Four bytes from offset 258 run past the end of the block, while the two bytes of a u16 at
    // the same offset still fit, as the accepted line further down shows.
    EXPECT_FALSE(payoutcontent::buildCommon("s32 258 1\n", common, &error));
    EXPECT_EQ(error, "line 1: bad offset 258");
    EXPECT_FALSE(payoutcontent::buildCommon("s32 0 x\n", common, &error));
    // 70000 is above 65535, the largest u16.
    EXPECT_FALSE(payoutcontent::buildCommon("u16 2 70000\n", common, &error));
    EXPECT_TRUE(payoutcontent::buildCommon("u16 258 7 # the last value\n", common, &error)) << error;
    EXPECT_EQ(common->getU16(258), 7);
    delete common;
}

}  // namespace
