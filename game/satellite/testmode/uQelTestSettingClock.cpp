/*
 * Steps through year, month, day, hour and minute, and hands the chosen time to the services once
 * the operator accepts a restart. Two values are kept for each field: mSet is shown and stepped,
 * while mNow is the committed one, which ENTER replaces and CANCEL restores. computeRequested
 * builds mRequested from the mNow fields at the start of every updatePage. The states go from List
 * to Edit and back, or from List to Confirm and then to Restart, which nothing in updatePage
 * leaves.
 */
#include "game/satellite/testmode/uQelTestSettingClock.h"

#include <algorithm>
#include <ctime>

#include "game/satellite/testmode/cQelTestServices.h"
#include "game/satellite/testmode/uQelTestMenuSub.h"

VX_DTI_DEFINE(uQelTestSettingClock, uQelTestMenuBase, 0);

namespace {

// Rows 1 to 5 follow the order of eField, because drawPage and updatePage get the field by
// subtracting 1 from the cursor. Moving a row means changing the enum, kUnderline and kRestartRow
// with it.
constexpr cQelTestItemDef kTestSettingClockItems[] = {
    {7, 6, "RETURN"}, {7, 11, "YEAR"},   {7, 13, "MONTH"},          {7, 15, "DAY"},
    {7, 17, "HOUR"},  {7, 19, "MINUTE"}, {7, 22, "MACHINE RESTART"}};
struct TestSettingClockTable {
    cQelTestItem mRows[8];
    TestSettingClockTable() { uQelTestMenuBase::buildItems(mRows, kTestSettingClockItems, 7); }
};
const TestSettingClockTable kTestSettingClockTable;

constexpr s32 kRestartRow = 6;
// The same range is written out as text in drawPage, so the two have to change together.
constexpr s32 kMinYear = 2015;
constexpr s32 kMaxYear = 2045;
// The first column of each field's two underlined digits.
constexpr s32 kUnderline[5] = {9, 12, 15, 18, 21};

}  // namespace

uQelTestSettingClock::~uQelTestSettingClock() {
    dropDialog(mpDialog);
    dropDialog(mpNotice);
}

s32 uQelTestSettingClock::monthLength(s32 year, s32 month) {
    // Dividing by 4 is enough for a leap year here: the only century years it would get wrong,
    // such as 2100, lie outside the years this page allows.
    if (month == 2) return year % 4 == 0 ? 29 : 28;
    // The days of the months from January; any other month has 31.
    static constexpr s32 kDays[13] = {31, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month >= 1 && month <= 12 ? kDays[month] : 31;
}

void uQelTestSettingClock::initPage() {
    const time_t now = static_cast<time_t>(services().getCurrentTime());
    tm local{};
    localtime_r(&now, &local);
    // A clock outside the range starts at the nearest allowed year, since stepping in Edit only
    // stops at the limits and expects to begin between them.
    mNow[FIELD_YEAR] = std::clamp(local.tm_year + 1900, kMinYear, kMaxYear);
    mNow[FIELD_MONTH] = local.tm_mon + 1;
    mNow[FIELD_DAY] = local.tm_mday;
    mNow[FIELD_HOUR] = local.tm_hour;
    mNow[FIELD_MINUTE] = local.tm_min;
    for (u32 f = 0; f < FIELD_COUNT; ++f) mSet[f] = mNow[f];
    computeRequested();
    setBackground(1);
}

void uQelTestSettingClock::computeRequested() {
    // A committed day the committed month does not have is taken as the
    // month's last day, so the time is always a real one.
    tm t{};
    t.tm_year = mNow[FIELD_YEAR] - 1900;
    t.tm_mon = mNow[FIELD_MONTH] - 1;
    // mktime would roll a day that does not exist into the next month: 31 February 2025 would
    // become 3 March, where this gives 28 February.
    t.tm_mday = std::min(mNow[FIELD_DAY], monthLength(mNow[FIELD_YEAR], mNow[FIELD_MONTH]));
    t.tm_hour = mNow[FIELD_HOUR];
    t.tm_min = mNow[FIELD_MINUTE];
    t.tm_sec = 0;
    // A negative value makes mktime work out for itself whether daylight saving time applies on
    // the chosen date.
    t.tm_isdst = -1;
    mRequested = static_cast<s64>(mktime(&t));
}

void uQelTestSettingClock::drawPage() {
    drawHeader("[CLOCK SETTING]");
    mItemCount = drawItems(kTestSettingClockTable.mRows, mCursor, 0, 1, false);
    drawText(8, 8, "<SETTING TIME>");
    drawTextColor(7, 9, kWhite, "%04d/%02d/%02d %02d:%02d", mSet[FIELD_YEAR], mSet[FIELD_MONTH], mSet[FIELD_DAY],
                  mSet[FIELD_HOUR], mSet[FIELD_MINUTE]);
    drawText(15, 11, "( 2015-2045 )");
    drawText(15, 13, "( 1-12 )");
    drawText(15, 15, "( 1-31 )");
    drawText(15, 17, "( 0-23 )");
    drawText(15, 19, "( 0-59 )");
    // The text starts at column 7, so the year fills columns 7 to 10 and its last two digits start
    // at 9; the month starts at 12.
    if (mState == eState::Edit && mCursor >= 1 && mCursor <= FIELD_COUNT) underline(kUnderline[mCursor - 1], 10, 2);
}

void uQelTestSettingClock::updatePage() {
    computeRequested();
    switch (mState) {
        case eState::List:
            if (isDown(true)) {
                mCursor = nextItem(kTestSettingClockTable.mRows, mCursor, mItemCount);
            } else if (isUp(true)) {
                mCursor = prevItem(kTestSettingClockTable.mRows, mCursor, mItemCount);
            } else if (isCancel(true) || (mCursor == 0 && isEnter(true))) {
                // CANCEL and ENTER on RETURN share this exit, the one place in updatePage that
                // gives the clock right back.
                requestClose();
                restoreBackground(-1);
                services().releaseRight(cQelTestServices::RIGHT_CLOCK, mStation);
            } else if (mCursor >= 1 && mCursor <= FIELD_COUNT && isEnter(true)) {
                mState = eState::Edit;
            } else if (mCursor == kRestartRow && isEnter(true) && !mpDialog) {
                mConfirming = true;
                mpDialog = new uQelTestMenuSubCancel();
                mpDialog->setup(mLayer, mStation, 7, 24, 8, "THIS GAME IS STOP! OK ?", 25, 6);
                addDialog(mpDialog);
                mState = eState::Confirm;
            }
            return;
        case eState::Edit: {
            const u32 f = static_cast<u32>(mCursor - 1);
            s32& v = mSet[f];
            if (isUp(true)) {
                if (f == FIELD_YEAR && v < kMaxYear) ++v;
                if (f == FIELD_MONTH && v < 12) ++v;
                if (f == FIELD_DAY && v < monthLength(mSet[FIELD_YEAR], mSet[FIELD_MONTH])) ++v;
                if (f == FIELD_HOUR && v < 23) ++v;
                if (f == FIELD_MINUTE && v < 59) ++v;
            } else if (isDown(true)) {
                if (f == FIELD_YEAR && v > kMinYear) --v;
                if (f == FIELD_MONTH && v > 1) --v;
                if ((f == FIELD_DAY || f == FIELD_HOUR || f == FIELD_MINUTE) && v > (f == FIELD_DAY ? 1 : 0)) --v;
            } else if (isCancel(true)) {
                v = mNow[f];
                mState = eState::List;
            } else if (isEnter(true)) {
                mNow[f] = v;
                mState = eState::List;
            }
            // Stepping the month or year pulls the shown day back at once: 31 becomes 30 on
            // reaching April, and 29 February 2024 becomes 28 on stepping to 2025.
            if (f == FIELD_YEAR || f == FIELD_MONTH)
                mSet[FIELD_DAY] = std::min(mSet[FIELD_DAY], monthLength(mSet[FIELD_YEAR], mSet[FIELD_MONTH]));
            return;
        }
        case eState::Confirm:
            if (!mpDialog || !mpDialog->isAnswered()) return;
            if (mpDialog->isAccepted()) {
                // mRequested was rebuilt at the top of this call from the committed fields, so it
                // is the time as picked, not moved on by however long the question stayed open.
                services().setClockChangeTime(mRequested);
                if (!mpNotice) {
                    mpNotice = new uQelTestMenuSubNoRes();
                    mpNotice->setup(mLayer, mStation, 7, 24, 8, "MACHINE RESTART ! FOR CLOCK ADJUSTING.", 40, 3);
                    addDialog(mpNotice);
                }
                mState = eState::Restart;
            } else {
                mConfirming = false;
                mState = eState::List;
            }
            dropDialog(mpDialog);
            return;
        default: return;  // the restart notice stays until the program restarts
    }
}
