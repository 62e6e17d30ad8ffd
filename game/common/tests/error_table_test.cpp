// The game's error table: every row by index, the pocket rows made from
// their number, and rows past the table.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/common/cQelSatelliteErrorData.h"

namespace {

// Each case gives one index and what every getter must return for it; the last two indices name no
// row and must give zeros and an empty text. The pocket rows are checked at both ends of their
// run: index 17 gives code 2101 and pocket 1, index 34 gives 2118 and pocket 18, so the code is
// the index plus 2084 and the pocket number the index minus 16.
TEST(ErrorTable, RowsByIndex) {
    struct Case {
        u32 mIndex;
        u32 mCode;
        const char* mText;
        s32 mKind, mMessage, mTextNumber, mLevel, mCountSeconds, mPhoto;
    };
    const Case cases[] = {
        {0, 0, "NONE ERROR", 0, 0, 0, 0, 0, 0},
        {5, 1103, "HOPPER EMPTY OR JAM ERROR", 1, 1, 3, 128, 0, 2},
        {6, 1200, "100YEN SELECTOR ERROR", 1, 1, 4, 128, 0, 3},
        {13, 2013, "BALL LIFTER WAIT SENSOR ERROR", 1, 1, 0, 128, 5, 5},
        {16, 2020, "STIRRING DEVICE MOVE ERROR", 1, 1, 0, 128, 8, 4},
        {17, 2101, "MAIN POCKET 1 ERROR", 1, 1, 0, 128, 0, 6},
        {34, 2118, "MAIN POCKET 18 ERROR", 1, 1, 0, 128, 0, 6},
        {35, 2210, "LUCKY 1 SENSOR ERROR", 1, 1, 0, 128, 0, 7},
        {50, 2400, "ROULETTE BALL STACK ERROR", 1, 1, 5, 128, 0, 10},
        {57, 4022, "ST3-4 NETOWRK DISCONNECT", 1, 1, 0, 64, 0, 9},
        {63, 5103, "CENTER SERIAL I/O PORT (COM2) ERROR", 1, 1, 0, 64, 0, 9},
        {64, 5600, "CLOCK BATTERY RUN DOWN", 1, 1, 0, 32, 0, 0},
        {66, 9001, "GAME RESET FOR MACHINE MAINTENANCE", 0, 0, 0, 0, 0, 0},
        {67, 5200, "BACKUP MEMORY ERROR", 1, 1, 0, 64, 0, 9},
        {68, 5201, "BACKUP MEMORY DATA ERROR", 1, 1, 0, 64, 0, 9},
        {69, 0, "", 0, 0, 0, 0, 0, 0},
        {0xFFFFFFFFu, 0, "", 0, 0, 0, 0, 0, 0},
    };
    auto* table = static_cast<cQelSatelliteErrorData*>(cQelSatelliteErrorData::DTI.newInstance());
    // Everything below reads through this pointer, so a null one has to end the test here. The
    // object belongs to the test, which deletes it at the end.
    ASSERT_NE(table, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mIndex);
        EXPECT_EQ(table->getErrorNumber(c.mIndex), c.mCode);
        // This comparison tells null from an empty string, so an index past the table must still
        // give a readable text.
        EXPECT_STREQ(table->getErrorText(c.mIndex), c.mText);
        EXPECT_EQ(table->getKind(c.mIndex), c.mKind);
        EXPECT_EQ(table->getMessage(c.mIndex), c.mMessage);
        EXPECT_EQ(table->getTextNumber(c.mIndex), c.mTextNumber);
        EXPECT_EQ(table->getLevel(c.mIndex), c.mLevel);
        EXPECT_EQ(table->getCountSeconds(c.mIndex), c.mCountSeconds);
        EXPECT_EQ(table->getPhoto(c.mIndex), c.mPhoto);
    }
    // Codes grow with the index up to the game-reset rows (the backup
    // store's rows follow them) and no two rows share one.
    std::set<u32> codes;
    for (u32 i = 1; i < cQelSatelliteErrorData::kRows; ++i) {
        // Row 66 holds 9001 and row 67 holds 5200, so the growth rule cannot run on into the
        // backup rows; they only take part in the check for repeats.
        if (i < cQelSatelliteErrorData::kRowBackupStore) {
            EXPECT_GT(table->getErrorNumber(i), table->getErrorNumber(i - 1)) << i;
        }
        codes.insert(table->getErrorNumber(i));
    }
    EXPECT_EQ(codes.size(), cQelSatelliteErrorData::kRows - 1);
    delete table;
}

TEST(ErrorTable, CodeClasses) {
    cQelSatelliteErrorData table;
    u32 network = 0, center = 0, system = 0;
    for (u32 i = 0; i < cQelSatelliteErrorData::kRows; ++i) {
        const u32 code = table.getErrorNumber(i);
        // Each class test adds 1 or 0. The classes overlap: rows 51-58 count as network and as
        // system, rows 62 and 63 as center and as system.
        network += cQelSatelliteErrorData::isNetworkCode(code);
        center += cQelSatelliteErrorData::isCenterCode(code);
        system += cQelSatelliteErrorData::isBoardOrNetworkCode(code);
    }
    EXPECT_EQ(network, 8u);  // rows 51-58
    EXPECT_EQ(center, 46u);  // rows 7-50, 62 and 63
    EXPECT_EQ(system, 15u);  // rows 51-63, 67 and 68
}

}  // namespace
