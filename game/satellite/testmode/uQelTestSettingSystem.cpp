/*
 * Edits the system settings in place and writes a row to the shared system record once it is
 * confirmed. initPage loads the record into mNow, where the credit limit, payout limit and lead
 * time become indexes into the header's tables and the other rows stay plain values, then copies
 * mNow to mSet. In the Edit state updatePage changes mSet for the cursor's row; confirming copies
 * it to mNow and calls commit, which turns an index back into its value. drawPage shows mNow, with
 * mSet beside the row being edited.
 */
#include "game/satellite/testmode/uQelTestSettingSystem.h"

#include <algorithm>

#include "game/common/cQelRecordConfig.h"
#include "game/common/cQelSharedMemoryGroups.h"
#include "game/satellite/testmode/cQelTestServices.h"

VX_DTI_DEFINE(uQelTestSettingSystem, uQelTestMenuBase, 0);

namespace {

// Entries stand in eRow order, because the built rows are indexed with eRow values; a new setting
// needs its entry and its enumerator at the same position.
constexpr cQelTestItemDef kTestSettingSystemItems[] = {
    {7, 6, "RETURN"},
    {7, 10, "MAX CREDIT"},
    {7, 12, "MAX PAYOUT"},
    {7, 14, "ALL ATTENDANT"},
    {7, 16, "PAY INTERRUPT"},
    {7, 18, "ECO MODE"},
    {7, 23, "CLOSING TIME ANNOUNCE"},
    {7, 25, "CLOSING TIME HOUR"},
    {7, 27, "CLOSING TIME MINUTE"},
    {7, 29, "ANNOUNCE MINUTE"},
};
struct TestSettingSystemTable {
    cQelTestItem mRows[uQelTestSettingSystem::ROW_COUNT + 1];
    TestSettingSystemTable() {
        uQelTestMenuBase::buildItems(mRows, kTestSettingSystemItems, uQelTestSettingSystem::ROW_COUNT);
    }
};
const TestSettingSystemTable kTestSettingSystemTable;

// A value that is not in the table yields index 0, so the result can index the table without a
// check: a stored credit limit of 3000 appears as 1000.
template <size_t N>
s32 testSettingSystemIndexOf(const u32 (&table)[N], u32 value) {
    for (size_t i = 0; i < N; ++i)
        if (table[i] == value) return static_cast<s32>(i);
    return 0;
}

// Relies on the four on/off rows being consecutive in eRow.
bool isFlag(s32 row) {
    return row >= uQelTestSettingSystem::ROW_ATTENDANT && row <= uQelTestSettingSystem::ROW_ANNOUNCE;
}

const char* testSettingSystemOnOff(s32 v) { return v ? " ON" : "OFF"; }

s32 testSettingSystemDigits(u32 v) { return v >= 10000 ? 5 : (v >= 1000 ? 4 : (v >= 100 ? 3 : (v >= 10 ? 2 : 1))); }

}  // namespace

void uQelTestSettingSystem::initPage() {
    cQelSharedMemoryConfigSystem* g = services().getConfigSystem();
    const cQelRecordConfigSystem* r = g ? g->getSystem() : nullptr;
    if (r) {
        mNow[ROW_MAX_CREDIT] = testSettingSystemIndexOf(kMaxCredits, r->mMaxCredit);
        mNow[ROW_MAX_PAYOUT] = testSettingSystemIndexOf(kMaxPayouts, r->mMaxPayout);
        mNow[ROW_ATTENDANT] = r->mPayoutByAttendant ? 1 : 0;
        mNow[ROW_INTERRUPT] = r->mPayoutInterrupt ? 1 : 0;
        mNow[ROW_ECO] = r->mEcoMode ? 1 : 0;
        mNow[ROW_ANNOUNCE] = r->mClosingAnnounce ? 1 : 0;
        // An hour above 23 or a minute above 55 is cut to the highest value the page can set, so
        // minute 58 loads as 55.
        mNow[ROW_HOUR] = std::min<s32>(r->mClosingHour, 23);
        mNow[ROW_MINUTE] = std::min<s32>(r->mClosingMinute, 55);
        mNow[ROW_LEAD] = testSettingSystemIndexOf(kLeads, r->mClosingLead);
    }
    // Makes SET equal NOW, so an edit starts from the current value. Cancel and confirm both leave
    // the edited row equal again, which keeps this true whenever the page is back in the List
    // state.
    std::copy(std::begin(mNow), std::end(mNow), std::begin(mSet));
    setBackground(1);
}

void uQelTestSettingSystem::drawPage() {
    drawHeader("[SYSTEM SETTING]");
    mItemCount = drawItems(kTestSettingSystemTable.mRows, mCursor, 0, 1, false);
    drawText(35, 8, "NOW        SET      DEFAULT");
    drawText(7, 21, "CLOSING TIME ANNOUNCE SETTING");
    drawTextColor(33, 10, kWhite, "%5u                ( %d )", kMaxCredits[mNow[ROW_MAX_CREDIT]], 10000);
    drawTextColor(33, 12, kWhite, "%5u                (  %d )", kMaxPayouts[mNow[ROW_MAX_PAYOUT]], 1000);
    // One entry per flag row, in eRow order from ROW_ATTENDANT on, hence the offset in the lookup.
    static const char* const kDefaults[] = {"OFF", " ON", "OFF", "OFF"};
    for (s32 row = ROW_ATTENDANT; row <= ROW_ANNOUNCE; ++row)
        drawTextColor(35, kTestSettingSystemTable.mRows[row].mRow, kWhite, "%s                (   %s )",
                      testSettingSystemOnOff(mNow[row]), kDefaults[row - ROW_ATTENDANT]);
    drawTextColor(36, 25, kWhite, "%2d                (     %d )", mNow[ROW_HOUR], 0);
    drawTextColor(36, 27, kWhite, "%2d                (     %d )", mNow[ROW_MINUTE], 0);
    drawTextColor(36, 29, kWhite, "%2u                (    %2d )", kLeads[mNow[ROW_LEAD]], 30);
    if (mState != eState::Edit || mCursor <= ROW_RETURN || mCursor >= ROW_COUNT) return;
    const s32 row = kTestSettingSystemTable.mRows[mCursor].mRow;
    const s32 set = mSet[mCursor];
    if (mCursor == ROW_MAX_CREDIT || mCursor == ROW_MAX_PAYOUT) {
        const u32 v = mCursor == ROW_MAX_CREDIT ? kMaxCredits[set] : kMaxPayouts[set];
        drawTextColor(40, row, kWhite, "->  %5u", v);
        // The number is right-aligned and ends in column 48, so the underline starts at 49 minus
        // the digit count: 4000 has four digits and is underlined from column 45 to 48.
        underline(49 - testSettingSystemDigits(v), row + 1, testSettingSystemDigits(v));
    } else if (isFlag(mCursor)) {
        drawTextColor(40, row, kWhite, "->    %s", testSettingSystemOnOff(set));
        if (set)
            underline(47, row + 1, 2);
        else
            underline(46, row + 1, 3);
    } else {
        const u32 v = mCursor == ROW_LEAD ? kLeads[set] : static_cast<u32>(set);
        drawTextColor(40, row, kWhite, "->     %2u", v);
        underline(49 - testSettingSystemDigits(v), row + 1, testSettingSystemDigits(v));
    }
}

void uQelTestSettingSystem::commit(s32 row) {
    cQelSharedMemoryConfigSystem* g = services().getConfigSystem();
    if (!g || !g->getSystem()) return;
    const s32 v = mNow[row];
    // The default case is the lead time, so a new row without a case of its own would overwrite
    // mClosingLead.
    g->change([row, v](cQelRecordConfigSystem& r) {
        switch (row) {
            case ROW_MAX_CREDIT: r.mMaxCredit = kMaxCredits[v]; break;
            case ROW_MAX_PAYOUT: r.mMaxPayout = kMaxPayouts[v]; break;
            case ROW_ATTENDANT: r.mPayoutByAttendant = static_cast<u8>(v); break;
            case ROW_INTERRUPT: r.mPayoutInterrupt = static_cast<u8>(v); break;
            case ROW_ECO: r.mEcoMode = static_cast<u8>(v); break;
            case ROW_ANNOUNCE: r.mClosingAnnounce = static_cast<u8>(v); break;
            case ROW_HOUR: r.mClosingHour = static_cast<u8>(v); break;
            case ROW_MINUTE: r.mClosingMinute = static_cast<u8>(v); break;
            default: r.mClosingLead = static_cast<u8>(kLeads[v]); break;
        }
    });
}

void uQelTestSettingSystem::updatePage() {
    if (mState == eState::List) {
        if (listInput(kTestSettingSystemTable.mRows, -1) > 0) mState = eState::Edit;
        return;
    }
    s32& v = mSet[mCursor];
    s32 last = 0;
    switch (mCursor) {
        case ROW_MAX_CREDIT: last = static_cast<s32>(std::size(kMaxCredits)) - 1; break;
        case ROW_MAX_PAYOUT: last = static_cast<s32>(std::size(kMaxPayouts)) - 1; break;
        case ROW_LEAD: last = static_cast<s32>(std::size(kLeads)) - 1; break;
        default: break;
    }
    // Values stop at their ends instead of wrapping, while flags toggle in either direction.
    // Minutes move by 5 and are clamped, so 52 goes up to 55 and 3 goes down to 0.
    if (isUp(true)) {
        if (isFlag(mCursor))
            v = v ? 0 : 1;
        else if (mCursor == ROW_HOUR)
            v = v < 23 ? v + 1 : v;
        else if (mCursor == ROW_MINUTE)
            v = v < 55 ? std::min(v + 5, 55) : v;
        else if (v < last)
            ++v;
    } else if (isDown(true)) {
        if (isFlag(mCursor))
            v = v ? 0 : 1;
        else if (mCursor == ROW_MINUTE)
            v = v > 0 ? std::max(v - 5, 0) : v;
        else if (v > 0)
            --v;
    } else if (isCancel(true)) {
        v = mNow[mCursor];
        mState = eState::List;
    } else if (isEnter(true)) {
        // mNow has to be set before the call, since commit takes the value from there.
        mNow[mCursor] = v;
        commit(mCursor);
        mState = eState::List;
    }
}
