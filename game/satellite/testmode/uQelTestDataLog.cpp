#include "game/satellite/testmode/uQelTestDataLog.h"

#include "engine/core/VxDateTime.h"
#include "engine/core/VxString.h"
#include "game/common/cQelRecordLog.h"
#include "game/common/cQelSharedMemoryGroups.h"
#include "game/satellite/testmode/cQelTestServices.h"

VX_DTI_DEFINE(uQelTestDataMenu, uQelTestMenuBase, 0);
VX_DTI_DEFINE(uQelTestDataReturnPage, uQelTestMenuBase, 0);
VX_DTI_DEFINE(uQelTestDataSatelliteMedal, uQelTestDataReturnPage, 0);
VX_DTI_DEFINE(uQelTestDataSatelliteCoin, uQelTestDataReturnPage, 0);
VX_DTI_DEFINE(uQelTestDataCenterJp, uQelTestDataReturnPage, 0);
VX_DTI_DEFINE(uQelTestDataSatelliteLastGameLog, uQelTestDataReturnPage, 0);
VX_DTI_DEFINE(uQelTestDataSatelliteLastGame, uQelTestMenuBase, 0);
VX_DTI_DEFINE(uQelTestDataCenterNormalGame, uQelTestMenuBase, 0);

namespace {

constexpr u32 kRing = cQelSharedMemoryGameLog::kRing;

// The ring indices newest first, from the newest index down, wrapping.
void newestFirst(u32 newest, u32 (&out)[kRing]) {
    for (u32 i = 0; i < kRing; ++i) out[i] = (newest + kRing - i) % kRing;
}

struct TimeText {
    VxString mText;
    const char* operator()(s64 t, const char* pattern = "%Y/%m/%d %H:%M") {
        return formatLocalTime(t, mText, pattern).getText();
    }
};

template <size_t N>
const char* nameOf(const char* const (&names)[N], s32 i, const char* other = "") {
    return i >= 0 && static_cast<size_t>(i) < N ? names[i] : other;
}

const char* const kCreditKinds[] = {"                      ", "CLEAR                 ", "ATTENDANT(CREDIT OVER)",
                                    "ATTENDANT(PAYOUT OVER)", "SERVICE               "};
const char* const kCoinKinds[] = {"      ", "CREDIT", "EXTRA "};
const char* const kGameKinds[] = {"         ", "NORMAL   ", "BOSS     ", "P-CHANCE ", "JPC      ", "P-GAME   ",
                                  "LUCKY1   ", "NORMAL-M ", "ADVERTISE", "BET TIME ", "LUCKY2   "};
const char* const kStatuses[] = {"SUCCESS          ", "INVALID:TEST     ", "INVALID:ERROR    ",
                                 "INVALID:ATTENDANT", "INVALID:ST OFF   ", "INVALID:ALL ST   "};
const char* const kNormalTypes[] = {"NONE        ", "SELECT      ", "PUZZLE      ", "BINGO       ", "FINTFINT    ",
                                    "SABAKU      ", "MECHA GRUMM ", "TRAMPOLINE  ", "EXTRA CHANCE", "JUMP        "};
const char* const kJpLevels[] = {"NORMAL", "BRONZE", "SILVER", "GOLD  ", "DREAM "};

enum : s32 { KIND_NORMAL = 1, KIND_BOSS, KIND_P_CHANCE, KIND_JPC, KIND_P_GAME, KIND_LUCKY1, KIND_NORMAL_M };
constexpr s32 KIND_LUCKY2 = 10;

const char* jpLevel(s32 rank) { return nameOf(kJpLevels, ((rank % 8) + 8) % 8, "------"); }

struct TestDataLogMenuTable {
    cQelTestItem mRows[7];
    TestDataLogMenuTable() {
        const cQelTestItemDef defs[] = {{7, 6, "RETURN"},
                                        {7, 10, "SATELLITE CREDIT LOG"},
                                        {7, 12, "SATELLITE 100YEN LOG"},
                                        {7, 14, "SATELLITE LAST GAME LOG"},
                                        {7, 16, "CENTER JP CHANCE LOG"},
                                        {7, 18, "CENTER NORMAL GAME DATA"}};
        uQelTestMenuBase::buildItems(mRows, defs, 6);
    }
};
const TestDataLogMenuTable kTestDataLogMenu;

struct ReturnTable {
    cQelTestItem mRows[2];
    ReturnTable() {
        const cQelTestItemDef defs[] = {{7, 6, "RETURN"}};
        uQelTestMenuBase::buildItems(mRows, defs, 1);
    }
};
const ReturnTable kTestDataLogReturn;

}  // namespace

// ---- Menu ----

void uQelTestDataMenu::drawPage() {
    drawHeader("[DATA LOG MENU]");
    mItemCount = drawItems(kTestDataLogMenu.mRows, mCursor, 0, 1, false);
}

void uQelTestDataMenu::updatePage() {
    static const char* const kPages[] = {"uQelTestDataSatelliteMedal", "uQelTestDataSatelliteCoin",
                                         "uQelTestDataSatelliteLastGame", "uQelTestDataCenterJp",
                                         "uQelTestDataCenterNormalGame"};
    const s32 row = listInput(kTestDataLogMenu.mRows, 1);
    if (row > 0) openNamedPage(kPages[row - 1]);
}

// ---- Pages with RETURN only ----

void uQelTestDataReturnPage::updatePage() {
    if (isCancel(true) || isEnter(true)) {
        requestClose();
        restoreBackground(-1);
    }
}

void uQelTestDataReturnPage::drawFrame(const char* title) {
    drawHeader(title);
    mItemCount = drawItems(kTestDataLogReturn.mRows, mCursor, 0, 1, false);
}

void uQelTestDataSatelliteMedal::drawPage() {
    drawFrame("[SATELLITE CREDIT LOG]");
    drawText(9, 8, "DATE                KIND                      CREDIT");
    cQelSharedMemoryGameLog* log = services().getGameLog();
    if (!log || mStation < 0) return;
    const u32 station = static_cast<u32>(mStation);
    u32 order[kRing];
    newestFirst(log->getNewestCreditSlot(station), order);
    TimeText time;
    for (u32 i = 0; i < kRing; ++i) {
        const cQelRecordCredit* r = log->getCredit(station, order[i]);
        if (!r || r->mDate == 0) continue;
        drawTextColor(9, 10 + 2 * static_cast<s32>(i), kWhite, "%s    %s    %6u -> %6u(%+6d)", time(r->mDate),
                      nameOf(kCreditKinds, r->mKind), r->mBefore, r->mAfter,
                      static_cast<s32>(static_cast<s64>(r->mAfter) - static_cast<s64>(r->mBefore)));
    }
}

void uQelTestDataSatelliteCoin::drawPage() {
    drawFrame("[SATELLITE 100YEN LOG]");
    drawText(9, 8, "DATE               KIND    MEDAL    \\100 IN");
    cQelSharedMemoryGameLog* log = services().getGameLog();
    if (!log || mStation < 0) return;
    const u32 station = static_cast<u32>(mStation);
    u32 order[kRing];
    newestFirst(log->getNewestRentalSlot(station), order);
    TimeText time;
    for (u32 i = 0; i < kRing; ++i) {
        const cQelRecordRental* r = log->getRental(station, order[i]);
        if (!r || r->mDate == 0) continue;
        drawTextColor(9, 10 + 2 * static_cast<s32>(i), kWhite, "%s   %s  %5u       %u", time(r->mDate),
                      nameOf(kCoinKinds, r->mReason), r->mCredits, r->mMoney);
    }
}

void uQelTestDataCenterJp::drawPage() {
    drawFrame("[CENTER JP CHANCE LOG]");
    drawText(9, 8, "DATE              SATELLITE  LEVEL   RESULT      WIN");
    cQelSharedMemoryGameLog* log = services().getGameLog();
    if (!log) return;
    u32 order[kRing];
    newestFirst(log->getNewestJackpotSlot(), order);
    TimeText time;
    for (u32 i = 0; i < kRing; ++i) {
        const cQelRecordJackpot* r = log->getJackpot(order[i]);
        if (!r || r->mDate == 0) continue;
        drawTextColor(9, 10 + 2 * static_cast<s32>(i), kWhite, "%s  ST%d        %s  %s  %6u", time(r->mDate),
                      r->mStation + 1, jpLevel(r->mRank), r->mResult ? "JP     " : "FAILURE", r->mWin);
    }
}

// ---- Last games ----

bool uQelTestDataSatelliteLastGame::hasFinalAttack(const cQelRecordSatelliteLastGame& r) {
    return r.mKind == KIND_NORMAL_M && r.mEmergencyState != 0;
}

void uQelTestDataSatelliteLastGame::betAndWin(const cQelRecordSatelliteLastGame& r, u32 jpWaitBet, u32* bet, u32* win) {
    u32 b = 0;
    u32 w = 0;
    const bool success = r.mStatus == 0;
    switch (r.mKind) {
        case KIND_NORMAL:
        case KIND_BOSS:
        case KIND_NORMAL_M:
            for (u32 i = 0; i < 3; ++i) {
                b += r.mMinigameBet[i];
                w += r.mMinigameWin[i];
            }
            b += r.mBossBetBet;
            w += r.mBossBetWin;
            if (r.mKind == KIND_BOSS && success) w += r.mBossBattleWin;
            if (hasFinalAttack(r)) {
                b += r.mEmergencyBet;
                w += r.mEmergencyWin;
            }
            break;
        case KIND_P_CHANCE: b = jpWaitBet; break;
        case KIND_JPC: w = success ? r.mJpWin : 0; break;
        case KIND_P_GAME: w = r.mPremiumWin; break;
        case KIND_LUCKY1:
        case KIND_LUCKY2:
            b = r.mLuckyBet;
            w = r.mLuckyWin;
            break;
        default: break;
    }
    *bet = b;
    *win = w;
}

void uQelTestDataSatelliteLastGame::countRecords() {
    cQelSharedMemoryGameLog* log = services().getGameLog();
    mRecordCount = 0;
    if (!log || mStation < 0) return;
    for (u32 i = 0; i < kRing; ++i) {
        const cQelRecordSatelliteLastGame* r = log->getLastGame(static_cast<u32>(mStation), i);
        if (r && r->mDate != 0) ++mRecordCount;
    }
}

void uQelTestDataSatelliteLastGame::fillIndices() {
    cQelSharedMemoryGameLog* log = services().getGameLog();
    if (!log || mStation < 0) return;
    u32 order[kRing];
    newestFirst(log->getNewestLastGameSlot(static_cast<u32>(mStation)), order);
    for (u32 i = 0; i < kRing; ++i) mRecordIndex[i] = static_cast<s32>(order[i]);
}

void uQelTestDataSatelliteLastGame::initPage() {
    setBackground(1);
    mItems[0].set(7, 6, "RETURN");
    for (s32 r = 1; r <= 10; ++r) mItems[r].set(7, 7 + 2 * r, "");
    mItems[11] = cQelTestItem{};
    countRecords();
    fillIndices();
}

void uQelTestDataSatelliteLastGame::updatePage() {
    countRecords();
    fillIndices();
    for (s32 r = 1; r <= 10; ++r) mItems[r].mVisible = mRecordCount >= r ? 1 : 0;
    if (isDown(true)) {
        mCursor = nextItem(mItems, mCursor, mItemCount);
    } else if (isUp(true)) {
        mCursor = prevItem(mItems, mCursor, mItemCount);
    } else if (isCancel(true) || (mCursor == 0 && isEnter(true))) {
        requestClose();
        restoreBackground(1);
    } else if (mCursor >= 1 && mCursor <= 10 && mItems[mCursor].mVisible && isEnter(true)) {
        auto* child = new uQelTestDataSatelliteLastGameLog();
        child->mListRow = mCursor - 1;
        if (!openPage(child, mRecordIndex[mCursor - 1])) delete child;
    }
}

void uQelTestDataSatelliteLastGame::drawPage() {
    drawHeader("[SATELLITE LAST GAME LOG]");
    mItemCount = drawItems(mItems, mCursor, 0, 1, false);
    drawText(9, 8, "DATE                GAME      STATUS             BET     WIN");
    cQelSharedMemoryGameLog* log = services().getGameLog();
    if (!log || mStation < 0) return;
    fillIndices();
    TimeText time;
    const u32 station = static_cast<u32>(mStation);
    for (s32 i = 0; i < mRecordCount && i < 10; ++i) {
        const u32 index = static_cast<u32>(mRecordIndex[i]);
        const cQelRecordSatelliteLastGame* r = log->getLastGame(station, index);
        if (!r || r->mDate == 0) continue;
        u32 bet = 0;
        u32 win = 0;
        betAndWin(*r, log->getLastGameJpWaitBet(station, index), &bet, &win);
        drawTextColor(9, 9 + 2 * i, kWhite, "%s    %s %s %4u  %6u", time(r->mDate), nameOf(kGameKinds, r->mKind),
                      nameOf(kStatuses, r->mStatus), bet, win);
        if (hasFinalAttack(*r)) drawText(37, 9 + 2 * i, "F");
    }
}

void uQelTestDataSatelliteLastGameLog::drawPage() {
    drawFrame("[SATELLITE LAST GAME LOG]");
    cQelSharedMemoryGameLog* log = services().getGameLog();
    if (!log || mStation < 0 || mArgument < 0) return;
    const u32 station = static_cast<u32>(mStation);
    const u32 index = static_cast<u32>(mArgument);
    const cQelRecordSatelliteLastGame* r = log->getLastGame(station, index);
    if (!r) return;
    TimeText time;
    drawTextColor(9, 8, kWhite, "DATE                GAME: %s     STATUS: %s", nameOf(kGameKinds, r->mKind),
                  nameOf(kStatuses, r->mStatus));
    drawTextColor(9, 9, kWhite, "%s", time(r->mDate));
    const bool success = r->mStatus == 0;
    if (r->mKind == KIND_NORMAL || r->mKind == KIND_BOSS || r->mKind == KIND_NORMAL_M) {
        drawText(9, 12, "NORMAL             BET     WIN  SAIKORO");
        for (s32 i = 0; i < 3; ++i)
            drawTextColor(11, 13 + 2 * i, kWhite, "%d.%s  %4u  %6u   %u", i + 1,
                          nameOf(kNormalTypes, r->mMinigameKind[i]), r->mMinigameBet[i], r->mMinigameWin[i],
                          r->mMinigameDice[i]);
        drawText(22, 21, "BET     WIN");
        drawTextColor(9, 22, kWhite, "GRUMM BET   %4u  %6u", r->mBossBetBet, r->mBossBetWin);
    }
    switch (r->mKind) {
        case KIND_BOSS:
            drawText(64, 12, "RESULT      WIN");
            drawTextColor(57, 13, kWhite, "BOSS   %s  %6u",
                          success ? (r->mBossBattleWin == 0 ? "JPC    " : "FAILURE") : "       ",
                          success ? static_cast<u32>(r->mBossBattleWin) : 0u);
            break;
        case KIND_P_CHANCE: {
            const u32 bet = log->getLastGameJpWaitBet(station, index);
            const bool entered = bet != 0;
            drawText(67, 22, "BET  RESULT  SAIKORO");
            drawTextColor(57, 23, kWhite, "P-CHANCE %4u  %s  %d", bet,
                          success ? (r->mJpWaitResult ? "P-GAME " : "FAILURE") : "       ", success && entered ? 1 : 0);
            break;
        }
        case KIND_JPC:
            drawText(63, 17, "LEVEL   RESULT      WIN");
            drawTextColor(57, 18, kWhite, "JPC   %s  %s  %6u", jpLevel(r->mJpRank),
                          success ? (r->mJpResult ? "JP     " : "FAILURE") : "       ", success ? r->mJpWin : 0u);
            break;
        case KIND_P_GAME:
            drawText(68, 27, "WIN  SAIKORO");
            drawTextColor(57, 28, kWhite, "P-GAME  %6u   %u", r->mPremiumWin, r->mPremiumDice);
            break;
        case KIND_LUCKY1:
            drawText(18, 26, "BET     WIN");
            drawTextColor(9, 27, kWhite, "LUCKY1  %4u  %6u", r->mLuckyBet, r->mLuckyWin);
            break;
        case KIND_LUCKY2:
            drawText(18, 31, "BET     WIN");
            drawTextColor(9, 32, kWhite, "LUCKY2  %4u  %6u", r->mLuckyBet, r->mLuckyWin);
            break;
        case KIND_NORMAL_M:
            if (uQelTestDataSatelliteLastGame::hasFinalAttack(*r)) {
                drawText(25, 36, "BET  WIN  RESULT");
                drawTextColor(9, 37, kWhite, "FINAL ATTACK    %3u  %3u  %s", r->mEmergencyBet, r->mEmergencyWin,
                              r->mEmergencyState == 2 ? "LUCKY   " : "FAILURE");
            }
            break;
        default: break;
    }
}

// ---- Center normal game ----

f32 uQelTestDataCenterNormalGame::averageBalls(const u32 (&games)[18]) {
    u32 sum = 0;
    u32 count = 0;
    for (u32 i = 0; i < 18; ++i) {
        sum += (i + 3) * games[i];
        count += games[i];
    }
    if (count == 0) return 0.0f;
    const f32 average = static_cast<f32>(sum) / static_cast<f32>(count);
    return average >= 100.0f ? 99.9f : average;
}

void uQelTestDataCenterNormalGame::initPage() {
    setBackground(1);
    mItems[0].set(7, 6, "RETURN");
    mItems[1].set(7, 13, "CENTER POCKET DATA RESET");
    mItems[2] = cQelTestItem{};
}

void uQelTestDataCenterNormalGame::drawPage() {
    drawHeader("[CENTER NORMAL GAME DATA]");
    mItemCount = drawItems(mItems, mCursor, 0, mCursor == 1 && mResetState != eResetState::Menu ? 0 : 1, false);
    const s32 holder = services().getHolder(cQelTestServices::RIGHT_CENTER_POCKET_CLEAR);
    if (holder == -1 || holder == mStation) {
        mItems[1].mDisabled = 0;
    } else {
        mItems[1].mDisabled = 1;
        if (mCursor == 1 && mResetState == eResetState::Menu) mCursor = 0;
    }
    cQelSharedMemoryInspection* inspection = services().getInspection();
    TimeText time;
    drawTextColor(7, 9, kWhite, "CENTER POCKET DATA (FROM %s)",
                  time(inspection ? inspection->getCenterPocketTime() : 0));
    drawText(9, 10, "TRY(A)    IN(B)     B/A");
    u32 in = 0;
    u32 tries = 0;
    services().getCenterPocketCounts(&in, &tries);
    drawTextColor(7, 11, isCenterPocketCaution(in, tries) ? kRed : kWhite, "%8u %8u   %5.1f%%", lowDigits(tries, 8),
                  lowDigits(in, 8), static_cast<double>(centerPocketRate(in, tries)));
    drawText(4, 15, "NORMAL POCKET 10DAYS DATA");
    drawText(17, 17, "BALLS                  NUMBER OF GAMES IN NUMBER OF BALLS");
    drawText(4, 18, "DATE");
    drawText(17, 18, "AVE.     3   4   5   6   7   8   9  10  11  12  13  14  15  16  17  18  19  20");
    cQelSharedMemoryPlayLog* play = services().getPlayLog();
    if (!play || !inspection) return;
    for (u32 d = 0; d < 10; ++d) {
        const s64 date = play->getIncomeDayTime(d);
        if (date == 0) continue;
        u32 g[18];
        for (u32 b = 0; b < 18; ++b) g[b] = inspection->getDayBallCount(d, b + 3);
        drawTextColor(4, 19 + 2 * static_cast<s32>(d), kWhite,
                      "%s   %4.1f   %3u %3u %3u %3u %3u %3u %3u %3u %3u %3u %3u %3u %3u %3u %3u %3u %3u %3u",
                      time(date, "%Y/%m/%d"), static_cast<double>(averageBalls(g)), g[0], g[1], g[2], g[3], g[4], g[5],
                      g[6], g[7], g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15], g[16], g[17]);
    }
}

void uQelTestDataCenterNormalGame::updatePage() {
    cQelTestServices& s = services();
    cQelSharedMemoryInspection* inspection = s.getInspection();
    const s64 since = inspection ? inspection->getCenterPocketTime() : 0;
    switch (mResetState) {
        case eResetState::Menu:
            if (isDown(true)) {
                mCursor = nextItem(mItems, mCursor, mItemCount);
            } else if (isUp(true)) {
                mCursor = prevItem(mItems, mCursor, mItemCount);
            } else if (isCancel(true) || (mCursor == 0 && isEnter(true))) {
                requestClose();
                restoreBackground(1);
            } else if (mCursor == 1 && mItems[1].isSelectable() && isEnter(true)) {
                mRight.start(s, cQelTestServices::RIGHT_CENTER_POCKET_CLEAR, mStation);
                mResetState = eResetState::Right;
            }
            return;
        case eResetState::Right:
            if (mCursor != 1) return;
            switch (mRight.step(s, frameTime())) {
                case cQelTestRightRequest::RESULT_GRANTED:
                    mResetSince = since;
                    mResetTime = 0.0f;
                    mResetState = eResetState::Wait;
                    break;
                case cQelTestRightRequest::RESULT_TIMED_OUT:
                    mCursor = 0;
                    mResetState = eResetState::Menu;
                    break;
                default: break;
            }
            return;
        case eResetState::Wait:
            mResetTime += frameTime();
            if (mResetTime >= 45.0f) {
                s.setCenterPocketClearRequest(true);
                mResetState = eResetState::Clearing;
            }
            return;
        case eResetState::Clearing:
            if (since != mResetSince) {
                s.setCenterPocketClearRequest(false);
                s.releaseRight(cQelTestServices::RIGHT_CENTER_POCKET_CLEAR, mStation);
                mResetState = eResetState::Release;
            }
            return;
        default:
            if (s.getHolder(cQelTestServices::RIGHT_CENTER_POCKET_CLEAR) == -1) mResetState = eResetState::Menu;
            return;
    }
}
