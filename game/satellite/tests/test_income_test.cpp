// The income pages: the payout percentage, reduced numbers, 64-bit totals
// and empty day rows.

#include <gtest/gtest.h>

#include <string>

#include "TestModeSupport.h"
#include "game/common/cQelRecordInspection.h"
#include "game/satellite/testmode/uQelTestIncome.h"

using namespace testmode_test;

namespace {

class Income : public TestModeFixture {
protected:
    // findText gives null where no text stands, and a std::string cannot be built from null; the
    // empty string also lets a test compare an empty row directly.
    std::string at(s32 col, s32 row) {
        const char* t = page(2)->findText(col, row);
        return t ? t : "";
    }
    cQelSharedMemoryPlayLog& log() { return mServices.mPlayLog; }
};

}  // namespace

TEST(IncomePercent, PayoutPercentOfBetAndWin) {
    // A bet of 0 gives 0 instead of a division by zero, 12 won on 1 would be 1200% and is capped
    // at 999.9, and 180 on 200 is 90%.
    EXPECT_FLOAT_EQ(uQelTestIncomePage::payoutPercent(0, 50), 0.0f);
    EXPECT_FLOAT_EQ(uQelTestIncomePage::payoutPercent(1, 12), 999.9f);
    EXPECT_FLOAT_EQ(uQelTestIncomePage::payoutPercent(200, 180), 90.0f);
}

TEST_F(Income, AStationsFiguresAreReducedToTheirLastDigits) {
    cQelRecordIncome* total = log().getIncomeTotal(2);
    total->mBet = 123456789;
    total->mMoneyExtra = 60000;
    total->mMoneyRental = 10000;
    cQelRecordIncome* payout = log().getIncomePayout(2);
    payout->mBet = 1;
    payout->mWin = 12;
    payout->mServiceJp = -12;
    openOnTop<uQelTestIncomeSat>(2);
    frame();
    // The bet 123456789 loses its leading digit to fit eight, and extra and rental money share one
    // column: 60000 + 10000 = 70000.
    EXPECT_EQ(at(38, 10), "     0  23456789         0            70000");
    EXPECT_EQ(at(66, 14), "999.9%");
    EXPECT_EQ(at(45, 18).substr(0, 9), "      -12");
}

TEST_F(Income, TotalsAreSummedInSixtyFourBitsBeforeTheyAreReduced) {
    // Six times 4000000001 is 24000000006, too large for 32 bits, while each station's own line
    // ends in a single 1.
    for (u32 s = 0; s < 6; ++s) log().getIncomeTotal(s)->mBet = 4000000001u;
    // With no bet the station's measured rate is 0.0%; the 85 in brackets is the rate set for it.
    log().getIncomePayout(4)->mBet = 0;
    mServices.mPayout.getPayout(4)->mRate = 85;
    openOnTop<uQelTestIncomeCen>(2);
    frame();
    EXPECT_EQ(at(36, 10), "ST1       0          1          0        0");
    // 24,000,000,006 mod 10^9 (a 32-bit sum would show 525163526).
    EXPECT_EQ(at(36, 17), "          0          6          0        0");
    const std::string row = at(20, 25);
    EXPECT_NE(row.find("  0.0% ( 85%)"), std::string::npos) << row;
}

TEST_F(Income, ADayWithoutADateLeavesItsLineEmpty) {
    // The date decides whether a line is printed: the stored bet of 77 stays hidden on day 0,
    // while day 1 has a date and shows its 5.
    log().getIncomeDay(0, 0)->mDate = 0;
    log().getIncomeDay(2, 0)->mBet = 77;
    log().getIncomeDay(0, 1)->mDate = 86400 * 400;
    log().getIncomeDay(2, 1)->mBet = 5;
    openOnTop<uQelTestIncomeDays10Sat>(2);
    frame();
    EXPECT_EQ(at(8, 10), "");
    EXPECT_NE(at(8, 12).find(")          5"), std::string::npos) << at(8, 12);
}
