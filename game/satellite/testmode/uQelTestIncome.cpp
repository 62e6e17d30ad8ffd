/*
 * Draws the income branch of the test mode and reads its figures from the shared play log.
 * uQelTestIncomePage fixes the frame: drawPage puts up the header, the item list and drawData, and
 * updatePage turns a chosen row into a class name through childOf and opens that page. The
 * concrete pages supply a title, a table, childOf, isMenu and drawData, largely through two
 * macros. Data pages fetch the log anew on each draw and keep no figures between frames, so an
 * absent log leaves blank space or zeros.
 */
#include "game/satellite/testmode/uQelTestIncome.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "engine/core/VxDateTime.h"
#include "engine/core/VxString.h"
#include "game/common/cQelRecordInspection.h"
#include "game/common/cQelSharedMemoryGroups.h"
#include "game/satellite/testmode/cQelTestServices.h"

VX_DTI_DEFINE(uQelTestIncomePage, uQelTestMenuBase, 0);
VX_DTI_DEFINE(uQelTestIncomeMenu, uQelTestIncomePage, 0);
VX_DTI_DEFINE(uQelTestIncomeSatMenu, uQelTestIncomePage, 0);
VX_DTI_DEFINE(uQelTestIncomeDays10Menu, uQelTestIncomePage, 0);
VX_DTI_DEFINE(uQelTestIncomeCenMenu, uQelTestIncomePage, 0);
VX_DTI_DEFINE(uQelTestIncomeSat, uQelTestIncomePage, 0);
VX_DTI_DEFINE(uQelTestIncomeSatCoin, uQelTestIncomePage, 0);
VX_DTI_DEFINE(uQelTestIncomeNowCredit, uQelTestIncomePage, 0);
VX_DTI_DEFINE(uQelTestIncomeDays10Sat, uQelTestIncomePage, 0);
VX_DTI_DEFINE(uQelTestIncomeCen, uQelTestIncomePage, 0);
VX_DTI_DEFINE(uQelTestIncomeCenCoinPermanent, uQelTestIncomePage, 0);
VX_DTI_DEFINE(uQelTestIncomeCenCoinPeriodic, uQelTestIncomePage, 0);
VX_DTI_DEFINE(uQelTestIncomeCenCoinDaily, uQelTestIncomePage, 0);
VX_DTI_DEFINE(uQelTestIncomeDays10Cen, uQelTestIncomePage, 0);

namespace {

constexpr cQelTestItemDef kTestIncomeReturnDefs[] = {{7, 6, "RETURN"}};
// The position in a table is the row number handed to childOf, so a reordered entry here needs the
// same change in that page's name list. Row 0 is RETURN in all of these tables, and updatePage
// opens a child only from row 1 on.
constexpr cQelTestItemDef kIncomeDefs[] = {{7, 6, "RETURN"},
                                           {7, 10, "SATELLITE INCOME DATA MENU"},
                                           {7, 12, "TOTAL INCOME DATA MENU"},
                                           {7, 14, "10DAYS INCOME DATA MENU"},
                                           {7, 16, "NOW CREDIT"}};
constexpr cQelTestItemDef kTestIncomeSatDefs[] = {
    {7, 6, "RETURN"}, {7, 10, "SATELLITE CREDIT DATA (BET/WIN)"}, {7, 12, "SATELLITE 100YEN DATA"}};
constexpr cQelTestItemDef kDaysDefs[] = {
    {7, 6, "RETURN"}, {7, 10, "SATELLITE 10DAYS CREDIT DATA"}, {7, 12, "TOTAL 10DAYS CREDIT DATA"}};
constexpr cQelTestItemDef kTestIncomeCenDefs[] = {{7, 6, "RETURN"},
                                                  {7, 10, "TOTAL CREDIT DATA (BET/WIN)"},
                                                  {7, 13, "TOTAL 100YEN PERMANENT DATA"},
                                                  {7, 15, "TOTAL 100YEN AFTER P/O SET DATA"},
                                                  {7, 17, "TOTAL 100YEN TODAY DATA"}};

const cQelTestItemTable<1> kTestIncomeReturn(kTestIncomeReturnDefs);
const cQelTestItemTable<5> kIncome(kIncomeDefs);
const cQelTestItemTable<3> kSat(kTestIncomeSatDefs);
const cQelTestItemTable<3> kDays(kDaysDefs);
const cQelTestItemTable<5> kCen(kTestIncomeCenDefs);

// The first seven entries follow tm_wday, which counts from 0 for Sunday to 6. The eighth
// completes the index mask of 7, so no masked value can reach past the array.
const char* const kWeekdays[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT", "---"};

using Lo = uQelTestMenuBase;

}  // namespace

// ---- Common ----

f32 uQelTestIncomePage::payoutPercent(u32 bet, u32 win) {
    // A station without bets would divide by zero, so it shows 0. Otherwise BET 200 and WIN 190
    // give 95.0, while BET 100 and WIN 5000 give 5000 and are cut to 999.9, which still fits the
    // five characters of %5.1f.
    if (bet == 0) return 0.0f;
    const f32 p = static_cast<f32>(win) * 100.0f / static_cast<f32>(bet);
    if (p >= 1000.0f) return 999.9f;
    return p < 0.0f ? 0.0f : p;
}

// A null record counts as no coins, which lets the ten-day page of a station call this for a day
// without a record. Each part is converted to u32 before the addition.
u32 uQelTestIncomePage::coinsOf(const cQelRecordIncome* r) {
    return r ? static_cast<u32>(r->mMoneyExtra) + static_cast<u32>(r->mMoneyRental) : 0;
}

const cQelTestItem* uQelTestIncomePage::items() const { return kTestIncomeReturn.mRows; }

const char* uQelTestIncomePage::timeText(s64 t, const char* pattern) {
    // The local VxString is gone on return, so the text is copied into the member mTime. A page
    // has one such buffer: two calls in the same argument list would both point at the same text.
    VxString s;
    std::snprintf(mTime, sizeof mTime, "%s", formatLocalTime(t, s, pattern).getText());
    return mTime;
}

void uQelTestIncomePage::drawPage() {
    drawHeader(title());
    mItemCount = drawItems(items(), mCursor, 0, 1, false);
    drawData();
}

void uQelTestIncomePage::updatePage() {
    const s32 row = listInput(items(), isMenu() ? 1 : -1);
    // Row 0 and below open nothing here, and a null from childOf also ends the step, so a data
    // page, whose childOf gives null for any row, never leads further.
    if (row > 0)
        if (const char* child = childOf(row)) openNamedPage(child);
}

#define QEL_PAGE_BASICS(Name, Title, Items, Menu)                                                                      \
    const char* Name::title() const { return Title; }                                                                  \
    const cQelTestItem* Name::items() const { return Items.mRows; }                                                    \
    bool Name::isMenu() const { return Menu; }

// ---- Menus ----

QEL_PAGE_BASICS(uQelTestIncomeMenu, "[INCOME DATA MENU]", kIncome, true)
const char* uQelTestIncomeMenu::childOf(s32 row) const {
    static const char* const kPages[] = {"uQelTestIncomeSatMenu", "uQelTestIncomeCenMenu", "uQelTestIncomeDays10Menu",
                                         "uQelTestIncomeNowCredit"};
    // Row 1 takes the first name and row 4 the last; the range test keeps row 0 from indexing -1.
    return row >= 1 && row <= 4 ? kPages[row - 1] : nullptr;
}
void uQelTestIncomeMenu::drawData() {}

QEL_PAGE_BASICS(uQelTestIncomeSatMenu, "[SATELLITE INCOME DATA MENU]", kSat, true)
const char* uQelTestIncomeSatMenu::childOf(s32 row) const {
    return row == 1 ? "uQelTestIncomeSat" : (row == 2 ? "uQelTestIncomeSatCoin" : nullptr);
}
void uQelTestIncomeSatMenu::drawData() {}

QEL_PAGE_BASICS(uQelTestIncomeDays10Menu, "[10DAYS INCOME DATA MENU]", kDays, true)
const char* uQelTestIncomeDays10Menu::childOf(s32 row) const {
    return row == 1 ? "uQelTestIncomeDays10Sat" : (row == 2 ? "uQelTestIncomeDays10Cen" : nullptr);
}
void uQelTestIncomeDays10Menu::drawData() {}

QEL_PAGE_BASICS(uQelTestIncomeCenMenu, "[TOTAL INCOME DATA MENU]", kCen, true)
const char* uQelTestIncomeCenMenu::childOf(s32 row) const {
    static const char* const kPages[] = {"uQelTestIncomeCen", "uQelTestIncomeCenCoinPermanent",
                                         "uQelTestIncomeCenCoinPeriodic", "uQelTestIncomeCenCoinDaily"};
    return row >= 1 && row <= 4 ? kPages[row - 1] : nullptr;
}
void uQelTestIncomeCenMenu::drawData() {}

// ---- One station ----

#define QEL_DATA_PAGE(Name, Title)                                                                                     \
    QEL_PAGE_BASICS(Name, Title, kTestIncomeReturn, false)                                                             \
    const char* Name::childOf(s32) const { return nullptr; }

QEL_DATA_PAGE(uQelTestIncomeSat, "[SATELLITE CREDIT DATA (BET/WIN)]")
void uQelTestIncomeSat::drawData() {
    cQelSharedMemoryPlayLog* log = services().getPlayLog();
    // The range test comes before the cast: a station of -1 would turn into 4294967295 as u32.
    // With a missing log or station the page shows its title and RETURN alone.
    if (!log || mStation < 0 || mStation > 5) return;
    const u32 s = static_cast<u32>(mStation);
    const cQelRecordIncome* total = log->getIncomeTotal(s);
    const cQelRecordIncome* payout = log->getIncomePayout(s);
    // Day index 0 is the current day; the ten-day pages walk the same index up to 9.
    const cQelRecordIncome* today = log->getIncomeDay(s, 0);
    // The credit page is all or nothing: one missing record of the three leaves the data area
    // empty.
    if (!total || !payout || !today) return;
    drawText(7, 9, "[PERMANENT(NON CLEAR)]          GAMES       BET       WIN          \\100 IN");
    drawTextColor(38, 10, kWhite, "%6u  %8u  %8u           %6u", lowDigits(total->mGames, 6), lowDigits(total->mBet, 8),
                  lowDigits(total->mWin, 8), lowDigits(coinsOf(total), 6));
    drawTextColor(8, 10, kWhite, "(FROM %s)", timeText(log->getIncomeTotalTime()));
    drawText(7, 13, "[AFTER P/O SET]                 GAMES       BET       WIN     P/O  \\100 IN");
    drawTextColor(38, 14, kWhite, "%6u  %8u  %8u           %6u", lowDigits(payout->mGames, 6),
                  lowDigits(payout->mBet, 8), lowDigits(payout->mWin, 8), lowDigits(coinsOf(payout), 6));
    // The share goes into the gap left by the figures drawn above. That line starts at column 38,
    // its WIN ends at column 63 and the coins begin at 75, so six characters from column 66 fit
    // between them.
    drawTextColor(66, 14, kWhite, "%5.1f%%", static_cast<double>(payoutPercent(payout->mBet, payout->mWin)));
    drawTextColor(8, 14, kWhite, "(FROM %s)", timeText(payout->mDate));
    drawText(39, 16, "(SERVICE DATA)");
    drawText(45, 17, "JP COUNT+    JPC STOCK+     SAIKORO+");
    drawTextColor(45, 18, kWhite, "%+9d          %4u       %6u", lowDigitsSigned(payout->mServiceJp, 8),
                  lowDigits(payout->mServiceJpc, 4), lowDigits(payout->mServiceDice, 5));
    drawText(7, 21, "[TODAY]                         GAMES       BET       WIN          \\100 IN");
    drawTextColor(38, 22, kWhite, "%6u  %8u  %8u           %6u", lowDigits(today->mGames, 5), lowDigits(today->mBet, 8),
                  lowDigits(today->mWin, 8), lowDigits(coinsOf(today), 6));
}

QEL_DATA_PAGE(uQelTestIncomeSatCoin, "[SATELLITE 100YEN GAME DATA]")
void uQelTestIncomeSatCoin::drawData() {
    cQelSharedMemoryPlayLog* log = services().getPlayLog();
    if (!log || mStation < 0 || mStation > 5) return;
    const u32 s = static_cast<u32>(mStation);
    const cQelRecordIncome* rows[3] = {log->getIncomeTotal(s), log->getIncomePayout(s), log->getIncomeDay(s, 0)};
    static const char* const kHeads[] = {"[PERMANENT(NON CLEAR)]                     \\100 IN",
                                         "[AFTER P/O SET]                            \\100 IN",
                                         "[TODAY]                                    \\100 IN"};
    static constexpr s32 kHeadRows[] = {9, 15, 21};
    static constexpr s32 kFirst[] = {10, 16, 23};
    for (u32 i = 0; i < 3; ++i) {
        // Unlike the credit page, a missing record here drops just its own block, and the other
        // blocks stay where they are because their rows come from fixed tables.
        if (!rows[i]) continue;
        drawText(7, kHeadRows[i], kHeads[i]);
        drawTextColor(34, kFirst[i], kWhite, "EXTRA CHANCE     %6d", lowDigitsSigned(rows[i]->mMoneyExtra, 5));
        drawTextColor(34, kFirst[i] + 1, kWhite, "MEDAL RENT       %6d", lowDigitsSigned(rows[i]->mMoneyRental, 5));
    }
    // The two dates stand on the first figure row of their blocks, 10 and 16, and are drawn even
    // when the record of the block is missing. The today block has none.
    drawTextColor(8, 10, kWhite, "(FROM %s)", timeText(log->getIncomeTotalTime()));
    drawTextColor(8, 16, kWhite, "(FROM %s)", timeText(log->getIncomePayoutTime(s)));
}

QEL_DATA_PAGE(uQelTestIncomeNowCredit, "[NOW CREDIT]")
void uQelTestIncomeNowCredit::drawData() {
    cQelSharedMemoryPlayLog* log = services().getPlayLog();
    drawText(16, 9, "SAVE MEDAL");
    drawText(14, 10, "(CREDIT+BET)    \\100 IN");
    u32 medals = 0;
    u32 coins = 0;
    for (u32 i = 0; i < 6; ++i) {
        // Without a log the page still lists all six stations, with zeros, so the layout and the
        // sum line do not change.
        const u32 m = log ? log->getSavedMedals(i) : 0;
        const u32 c = log ? log->getCoinCount(i) : 0;
        drawTextColor(11, 11 + static_cast<s32>(i), kWhite, "ST%u      %6u      %2u", i + 1, m, c);
        medals += m;
        coins += c;
    }
    drawLine(9, 17, 29, kWhite, false);
    drawTextColor(19, 18, kWhite, "%7u      %2u", medals, coins);
}

QEL_DATA_PAGE(uQelTestIncomeDays10Sat, "[SATELLITE 10DAYS CREDIT DATA]")
void uQelTestIncomeDays10Sat::drawData() {
    drawText(8, 8, "DATE                   BET        WIN      \\100 IN");
    cQelSharedMemoryPlayLog* log = services().getPlayLog();
    if (!log || mStation < 0 || mStation > 5) return;
    const u32 s = static_cast<u32>(mStation);
    for (u32 d = 0; d < 10; ++d) {
        const s64 t = log->getIncomeDayTime(d);
        // A time of 0 is taken as a day without an entry, and its line stays empty: the row comes
        // from d, so day 3 is at 10 + 2 x 3 = 16 whatever the days before it hold.
        if (t == 0) continue;
        const cQelRecordIncome* r = log->getIncomeDay(s, d);
        const time_t tt = static_cast<time_t>(t);
        tm local{};
        localtime_r(&tt, &local);
        char date[32];
        std::snprintf(date, sizeof date, "%s", timeText(t, "%Y/%m/%d"));
        drawTextColor(8, 10 + 2 * static_cast<s32>(d), kWhite, "%s(%s)   %8u   %8u       %6u", date,
                      kWeekdays[local.tm_wday & 7], lowDigits(r ? r->mBet : 0, 8), lowDigits(r ? r->mWin : 0, 8),
                      lowDigits(coinsOf(r), 6));
    }
}

// ---- Cabinet totals ----

QEL_DATA_PAGE(uQelTestIncomeCen, "[TOTAL CREDIT DATA (BET/WIN)]")
void uQelTestIncomeCen::drawData() {
    cQelSharedMemoryPlayLog* log = services().getPlayLog();
    cQelSharedMemoryConfigPayout* payout = services().getConfigPayout();
    if (!log) return;
    drawText(7, 9, "[PERMANENT(NON CLEAR)]             GAMES        BET        WIN  \\100 IN");
    drawTextColor(8, 10, kWhite, "(FROM %s)", timeText(log->getIncomeTotalTime()));
    drawText(7, 20, "[AFTER P/O SET]    GAMES        BET        WIN     P/O  (SET)  \\100 IN        FROM");
    drawText(7, 29, "[TODAY]            GAMES        BET        WIN  \\100 IN");
    // Index 0 gathers the permanent figures and index 1 those of today; the block after the payout
    // setting has no sum line. The sums are 64 bits wide because six 32-bit figures together can
    // exceed 4294967295.
    u64 games[2] = {};
    u64 bets[2] = {};
    u64 wins[2] = {};
    u32 coins[2] = {};
    for (u32 i = 0; i < 6; ++i) {
        const s32 row = static_cast<s32>(i);
        const cQelRecordIncome* t = log->getIncomeTotal(i);
        const cQelRecordIncome* p = log->getIncomePayout(i);
        const cQelRecordIncome* d = log->getIncomeDay(i, 0);
        // A station that lacks one of its three records is left out of the rows and of the sums
        // alike. The row comes from i, so a gap stays where the station would be.
        if (!t || !p || !d) continue;
        drawTextColor(36, 10 + row, kWhite, "ST%u  %6u   %8u   %8u   %6u", i + 1, Lo::lowDigits(t->mGames, 6),
                      Lo::lowDigits(t->mBet, 8), Lo::lowDigits(t->mWin, 8), Lo::lowDigits(coinsOf(t), 6));
        drawTextColor(20, 21 + row, kWhite, "ST%u  %6u   %8u   %8u  %5.1f%% (%3u%%)   %6u", i + 1,
                      Lo::lowDigits(p->mGames, 6), Lo::lowDigits(p->mBet, 8), Lo::lowDigits(p->mWin, 8),
                      static_cast<double>(payoutPercent(p->mBet, p->mWin)), payout ? payout->getPayoutRate(i) : 0u,
                      Lo::lowDigits(coinsOf(p), 6));
        drawTextColor(79, 21 + row, kWhite, "%s", timeText(p->mDate));
        const s32 todayGames = Lo::lowDigitsSigned(static_cast<s16>(d->mGames & 0xFFFF), 6);
        drawTextColor(20, 30 + row, kWhite, "ST%u  %6d   %8u   %8u   %6u", i + 1, todayGames, Lo::lowDigits(d->mBet, 8),
                      Lo::lowDigits(d->mWin, 8), Lo::lowDigits(coinsOf(d), 6));
        games[0] += t->mGames;
        bets[0] += t->mBet;
        wins[0] += t->mWin;
        coins[0] += coinsOf(t);
        games[1] += static_cast<u64>(static_cast<s64>(todayGames));
        bets[1] += d->mBet;
        wins[1] += d->mWin;
        coins[1] += coinsOf(d);
    }
    // The six station rows fill 10 to 15, so the rule goes on 16 and the sum on 17. For today the
    // rows are 30 to 35, the rule 36 and the sum 37.
    drawLine(34, 16, 45, kWhite, false);
    // %llu needs unsigned long long exactly; u64 may be another type of the same size on the
    // platform, so the arguments are cast.
    drawTextColor(36, 17, kWhite, "    %7llu  %9llu  %9llu   %6u",
                  static_cast<unsigned long long>(Lo::lowDigits64(games[0], 7)),
                  static_cast<unsigned long long>(Lo::lowDigits64(bets[0], 9)),
                  static_cast<unsigned long long>(Lo::lowDigits64(wins[0], 9)), Lo::lowDigits(coins[0], 6));
    drawLine(18, 36, 46, kWhite, false);
    drawTextColor(20, 37, kWhite, "    %7llu  %9llu  %9llu   %6u",
                  static_cast<unsigned long long>(Lo::lowDigits64(games[1], 7)),
                  static_cast<unsigned long long>(Lo::lowDigits64(bets[1], 9)),
                  static_cast<unsigned long long>(Lo::lowDigits64(wins[1], 9)), Lo::lowDigits(coins[1], 6));
}

namespace {
// The coin columns of the three coin total pages: c, extra-chance and
// medal-rent coins of each station from the period's record.
struct CoinLayout {
    // mStationCol serves both right-hand blocks, extra chance and medal rent, which differ in
    // their rows, 10 and 19. mDateCol is read only when a date function is passed; the pages
    // without one set it to 0.
    s32 mCoinCol, mLabelCol, mStationCol, mDateCol;
};
}  // namespace

// Draws one period for all six stations: 0 is the permanent record, 1 the one since the payout
// setting, and any other value today. It is a free function, so it reaches the page through public
// methods only, drawing included.
static void drawCoinTotals(uQelTestIncomePage& page, cQelSharedMemoryPlayLog* log, u32 period, const CoinLayout& l,
                           const char* (*date)(uQelTestIncomePage&, s64)) {
    for (u32 i = 0; i < 6; ++i) {
        const cQelRecordIncome* r =
            period == 0 ? log->getIncomeTotal(i) : (period == 1 ? log->getIncomePayout(i) : log->getIncomeDay(i, 0));
        if (!r) continue;
        const s32 row = static_cast<s32>(i);
        page.drawTextColor(l.mCoinCol, 10 + row, uQelTestDrawString::kWhite, "ST%u    %6u", i + 1,
                           Lo::lowDigits(uQelTestIncomePage::coinsOf(r), 6));
        page.drawTextColor(l.mStationCol, 10 + row, uQelTestDrawString::kWhite, "ST%u     %5u", i + 1,
                           Lo::lowDigits(r->mMoneyExtra, 5));
        page.drawTextColor(l.mStationCol, 19 + row, uQelTestDrawString::kWhite, "ST%u     %5u", i + 1,
                           Lo::lowDigits(r->mMoneyRental, 5));
        // Both blocks take the same record, so its date is drawn twice, at rows 10 and 19 of the
        // same column.
        if (date) {
            page.drawTextColor(l.mDateCol, 10 + row, uQelTestDrawString::kWhite, "%s", date(page, r->mDate));
            page.drawTextColor(l.mDateCol, 19 + row, uQelTestDrawString::kWhite, "%s", date(page, r->mDate));
        }
    }
    page.drawText(l.mLabelCol, 10, "EXTRA CHANCE");
    page.drawText(l.mLabelCol, 11, "(GAME)");
    page.drawText(l.mLabelCol, 19, "MEDAL RENT");
}

QEL_DATA_PAGE(uQelTestIncomeCenCoinPermanent, "[TOTAL 100YEN PERMANENT DATA]")
void uQelTestIncomeCenCoinPermanent::drawData() {
    cQelSharedMemoryPlayLog* log = services().getPlayLog();
    if (!log) return;
    drawText(7, 9, "[PERMANENT(NON CLEAR)]            \\100 IN");
    drawTextColor(8, 10, kWhite, "(FROM %s)", timeText(log->getIncomeTotalTime()));
    drawText(72, 9, "\\100 IN");
    drawText(72, 18, "\\100 IN");
    // The permanent period has one start time for the whole cabinet, drawn above at row 10, so no
    // date per station is asked for.
    drawCoinTotals(*this, log, 0, CoinLayout{35, 52, 66, 0}, nullptr);
}

QEL_DATA_PAGE(uQelTestIncomeCenCoinPeriodic, "[TOTAL 100YEN AFTER P/O SET DATA]")
void uQelTestIncomeCenCoinPeriodic::drawData() {
    cQelSharedMemoryPlayLog* log = services().getPlayLog();
    if (!log) return;
    drawText(7, 9, "[AFTER P/O SET]");
    drawText(31, 9, "\\100 IN");
    drawText(62, 9, "\\100 IN         FROM");
    drawText(62, 18, "\\100 IN         FROM");
    // A lambda without captures converts to the plain function pointer that drawCoinTotals
    // expects, which is why the page comes in as an argument. Each station shows its own start
    // date here, from mDate of its record.
    drawCoinTotals(*this, log, 1, CoinLayout{25, 42, 56, 72},
                   [](uQelTestIncomePage& p, s64 t) { return p.timeText(t); });
}

QEL_DATA_PAGE(uQelTestIncomeCenCoinDaily, "[TOTAL 100YEN TODAY DATA]")
void uQelTestIncomeCenCoinDaily::drawData() {
    cQelSharedMemoryPlayLog* log = services().getPlayLog();
    if (!log) return;
    drawText(7, 9, "[TODAY]");
    drawText(24, 9, "\\100 IN");
    drawText(55, 9, "\\100 IN");
    drawText(55, 18, "\\100 IN");
    drawCoinTotals(*this, log, 2, CoinLayout{18, 35, 49, 0}, nullptr);
}

QEL_DATA_PAGE(uQelTestIncomeDays10Cen, "[TOTAL 10DAYS CREDIT DATA]")
#undef QEL_DATA_PAGE
#undef QEL_PAGE_BASICS
void uQelTestIncomeDays10Cen::drawData() {
    drawText(8, 8, "DATE                   BET        WIN      \\100 IN");
    cQelSharedMemoryPlayLog* log = services().getPlayLog();
    if (!log) return;
    for (u32 d = 0; d < 10; ++d) {
        const s64 t = log->getIncomeDayTime(d);
        if (t == 0) continue;
        // The three sums start again for each day, and a station without a record adds nothing
        // while the day is still listed.
        u64 bet = 0;
        u64 win = 0;
        u32 coins = 0;
        for (u32 s = 0; s < 6; ++s) {
            const cQelRecordIncome* r = log->getIncomeDay(s, d);
            if (!r) continue;
            bet += r->mBet;
            win += r->mWin;
            coins += coinsOf(r);
        }
        const time_t tt = static_cast<time_t>(t);
        tm local{};
        localtime_r(&tt, &local);
        char date[32];
        std::snprintf(date, sizeof date, "%s", timeText(t, "%Y/%m/%d"));
        // The nine-digit columns have two spaces in front where the station page has three before
        // eight digits, so both pages line up under the same heading.
        drawTextColor(8, 10 + 2 * static_cast<s32>(d), kWhite, "%s(%s)  %9llu  %9llu       %6u", date,
                      kWeekdays[local.tm_wday & 7], static_cast<unsigned long long>(Lo::lowDigits64(bet, 9)),
                      static_cast<unsigned long long>(Lo::lowDigits64(win, 9)), Lo::lowDigits(coins, 6));
    }
}
