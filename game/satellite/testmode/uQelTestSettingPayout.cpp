/*
 * Lets one station's payout values, or those of all six, be edited through a confirmation step.
 * The menu opens an edit page with an argument: a station index, or -1 for the page that covers
 * all. Input changes mSet; Enter opens a dialog, and an accepted answer copies the value to mNow,
 * from which commit writes it to shared memory. The page for all stations inherits this whole
 * input path and differs in its starting values, its drawing and isAll.
 */
#include "game/satellite/testmode/uQelTestSettingPayout.h"

#include <cstdio>

#include "game/common/cQelSharedMemoryGroups.h"
#include "game/satellite/testmode/cQelTestServices.h"
#include "game/satellite/testmode/uQelTestMenuSub.h"

VX_DTI_DEFINE(uQelTestSettingPayoutMenu, uQelTestMenuBase, 0);
VX_DTI_DEFINE(uQelTestSettingPayout, uQelTestMenuBase, 0);
VX_DTI_DEFINE(uQelTestSettingPayoutAll, uQelTestSettingPayout, 0);

namespace {

struct MenuTable {
    cQelTestItem mRows[9];
    MenuTable() {
        mRows[0].set(7, 6, "RETURN");
        mRows[1].set(7, 10, "ALL SATELLITE PAYOUT SETTING");
        for (s32 n = 1; n <= 6; ++n) {
            char text[40];
            std::snprintf(text, sizeof text, "SATELLITE %d PAYOUT SETTING", n);
            mRows[1 + n].set(7, 11 + n, text);
        }
        // drawItems is given no count; the table ends with an empty item.
        mRows[8] = cQelTestItem{};
    }
};
const MenuTable kMenu;

// Rows 1 to 3 follow the order of eValue, which lets updatePage turn a row into a state with row -
// 1. Both edit pages use this table.
constexpr cQelTestItemDef kEditItems[] = {
    {7, 6, "RETURN"}, {7, 11, "PAYOUT"}, {7, 13, "REVISE PAYOUT CYCLE"}, {7, 15, "SAIKORO GET"}};
struct EditTable {
    cQelTestItem mRows[5];
    EditTable() { uQelTestMenuBase::buildItems(mRows, kEditItems, 4); }
};
const EditTable kEdit;

// Any value other than 0 and 1 reads as HARD.
const char* tendencyName(s32 t) { return t == 0 ? "EASY" : (t == 1 ? "NORMAL" : "HARD"); }

}  // namespace

// ---- Menu ----

void uQelTestSettingPayoutMenu::initPage() { setBackground(1); }

void uQelTestSettingPayoutMenu::drawPage() {
    drawHeader("[PAYOUT SETTING]");
    mItemCount = drawItems(kMenu.mRows, mCursor, 0, 1, false);
}

void uQelTestSettingPayoutMenu::updatePage() {
    // Row 4 opens the station page with argument 2, which that page titles SATELLITE 3. A result
    // of 0 or less opens nothing.
    const s32 row = listInput(kMenu.mRows, 1);
    if (row == 1)
        openNamedPage("uQelTestSettingPayoutAll", -1);
    else if (row > 1)
        openNamedPage("uQelTestSettingPayout", row - 2);
}

// ---- Edit pages ----

uQelTestSettingPayout::~uQelTestSettingPayout() { dropDialog(mpDialog); }

void uQelTestSettingPayout::initPage() {
    const u32 target = static_cast<u32>(mArgument);
    cQelSharedMemoryConfigPayout* payout = services().getConfigPayout();
    // The factory values stand in when the group is missing or the argument is not a station.
    // target is used after this test alone, so a negative argument does not reach the getters.
    if (payout && mArgument >= 0 && mArgument < 6) {
        mNow[VALUE_RATE] = static_cast<s32>(payout->getPayoutRate(target));
        mNow[VALUE_PERIOD] = static_cast<s32>(payout->getCorrectionPeriod(target));
        mNow[VALUE_TENDENCY] = static_cast<s32>(payout->getTendency(target));
    } else {
        for (u32 v = 0; v < VALUE_COUNT; ++v) mNow[v] = kDefaults[v];
    }
    // Every edit relies on mSet being equal to mNow while the list is shown.
    for (u32 v = 0; v < VALUE_COUNT; ++v) mSet[v] = mNow[v];
    setBackground(3);
}

// Six stations can hold six different values, so there is no single current one to load. The page
// starts from the factory values, and mNow then holds what was last confirmed here.
void uQelTestSettingPayoutAll::initPage() {
    for (u32 v = 0; v < VALUE_COUNT; ++v) mNow[v] = mSet[v] = kDefaults[v];
    setBackground(3);
}

// Writes from mNow, so the caller must copy the confirmed value there first. Just the one value is
// written: on the page for all stations the other two may still be factory values that no one
// confirmed, and writing them would replace the stations' own settings.
void uQelTestSettingPayout::commit(u32 value) {
    cQelSharedMemoryConfigPayout* payout = services().getConfigPayout();
    if (!payout) return;
    for (u32 s = 0; s < 6; ++s) {
        if (!isAll() && static_cast<s32>(s) != mArgument) continue;
        switch (value) {
            case VALUE_RATE: payout->setPayoutRate(s, static_cast<u8>(mNow[VALUE_RATE])); break;
            case VALUE_PERIOD: payout->setCorrectionPeriod(s, static_cast<u16>(mNow[VALUE_PERIOD])); break;
            default: payout->setTendency(s, static_cast<u8>(mNow[VALUE_TENDENCY])); break;
        }
    }
}

// The result for the list is no valid index into mNow or mSet, so updatePage uses this as an index
// just while a value is being edited.
u32 uQelTestSettingPayout::editedValue() const {
    switch (mState) {
        case eState::Rate: return VALUE_RATE;
        case eState::Period: return VALUE_PERIOD;
        case eState::Tendency: return VALUE_TENDENCY;
        case eState::List: break;
    }
    return VALUE_COUNT;
}

void uQelTestSettingPayout::updatePage() {
    // While the question is open, the page takes no input of its own. mState still names the value
    // being edited, which is why it is reset after the answer has been handled.
    if (mPending) {
        if (!mpDialog || !mpDialog->isAnswered()) return;
        if (mpDialog->isAccepted()) {
            const u32 v = editedValue();
            mNow[v] = mSet[v];
            commit(v);
        } else {
            // A refusal discards the edit and returns to the list, not to the value being set.
            for (u32 v = 0; v < VALUE_COUNT; ++v) mSet[v] = mNow[v];
        }
        mState = eState::List;
        dropDialog(mpDialog);
        mPending = false;
        return;
    }
    if (mState == eState::List) {
        const s32 row = listInput(kEdit.mRows, -1);
        static constexpr eState kStates[VALUE_COUNT] = {eState::Rate, eState::Period, eState::Tendency};
        // Row 2 gives kStates[1], the period. Row 0 or a negative result leaves the page in the
        // list.
        if (row > 0) mState = kStates[row - 1];
        return;
    }
    s32& set = mSet[editedValue()];
    if (isUp(true)) {
        // Each limit is tested before its step: the rate moves by 1 between 75 and 100, the period
        // by 1000 between 1000 and 10000, and the tendency by 1 between 0 and 2. A period of 5000
        // goes to 6000.
        if (mState == eState::Rate && set < 100) set += 1;
        if (mState == eState::Period && set < 10000) set += 1000;
        if (mState == eState::Tendency && set < 2) set += 1;
    } else if (isDown(true)) {
        if (mState == eState::Rate && set > 75) set -= 1;
        if (mState == eState::Period && set > 1000) set -= 1000;
        if (mState == eState::Tendency && set > 0) set -= 1;
    } else if (isEnter(true)) {
        if (!mpDialog) {
            mpDialog = new uQelTestMenuSubCancel();
            const s32 col = isAll() || mState == eState::Tendency ? 51 : 61;
            mpDialog->setup(mLayer, mStation, col, 10, 8, "THE SETTING IS CHANGED. OK ?", 30, 6);
            addDialog(mpDialog);
            // From the next update on, the dialog branch at the top takes over.
            mPending = true;
        }
    } else if (isCancel(true)) {
        set = mNow[editedValue()];
        mState = eState::List;
    }
}

// Reads the shared configuration on each draw, so a committed value shows up for its station
// without any refresh. Without the group just the headings appear.
void uQelTestSettingPayout::drawOverview() {
    cQelSharedMemoryConfigPayout* payout = services().getConfigPayout();
    drawText(23, 19, "ST1    ST2    ST3    ST4    ST5    ST6");
    drawText(7, 21, "NOW PAYOUT");
    drawText(7, 23, "NOW CYCLE");
    drawText(7, 25, "SAIKORO GET");
    if (!payout) return;
    for (u32 i = 0; i < 6; ++i) {
        // Each station takes seven columns, the spacing of the headings above.
        const s32 c = static_cast<s32>(7 * i);
        drawTextColor(22 + c, 21, kWhite, "%3u%%", payout->getPayoutRate(i));
        drawTextColor(21 + c, 23, kWhite, "%5u", payout->getCorrectionPeriod(i));
        const s32 t = static_cast<s32>(payout->getTendency(i));
        // NORMAL is two letters longer than EASY and HARD, so it starts two columns earlier and
        // all three end in the same column.
        drawTextColor(t == 1 ? 20 + c : 22 + c, 25, kWhite, "%s", tendencyName(t));
    }
}

void uQelTestSettingPayout::drawPage() {
    // mStation is the station this screen runs on and mArgument the one being set; both count from
    // 0 and are shown from 1. Station 4 opened from station 1 shows 1 here and 4 in the title.
    drawTextColor(2, 1, kWhite, "- SATELLITE %d -", mStation + 1);
    drawTextColor(2, 3, kWhite, "[SATELLITE %d PAYOUT SETTING]", mArgument + 1);
    mItemCount = drawItems(kEdit.mRows, mCursor, 0, 1, false);
    drawText(32, 9, "NOW         SET   (DEFAULT)");
    drawTextColor(31, 11, kWhite, "%3d%%               (   %d%% )", mNow[VALUE_RATE], 90);
    drawTextColor(30, 13, kWhite, "%5d               (  %d )", mNow[VALUE_PERIOD], 5000);
    const s32 t = mNow[VALUE_TENDENCY];
    // The blanks after each name make up for its length, so the default stays in one column.
    drawText(31, 15,
             t == 0 ? "EASY               (NORMAL )"
                    : (t == 1 ? "NORMAL             (NORMAL )" : "HARD               (NORMAL )"));
    if (mState == eState::Rate) {
        drawTextColor(38, 11, kWhite, "->   %3d%%", mSet[VALUE_RATE]);
        // The number field starts at column 43. 100% fills all four places, while 90% starts one
        // column later and needs three.
        if (mSet[VALUE_RATE] >= 100)
            underline(43, 12, 4);
        else
            underline(44, 12, 3);
    } else if (mState == eState::Period) {
        drawTextColor(38, 13, kWhite, "->  %5d", mSet[VALUE_PERIOD]);
        // 10000 fills the five places from column 42; smaller periods have four digits and start
        // at 43.
        if (mSet[VALUE_PERIOD] >= 10000)
            underline(42, 14, 5);
        else
            underline(43, 14, 4);
    } else if (mState == eState::Tendency) {
        const s32 s = mSet[VALUE_TENDENCY];
        if (s == 1) {
            drawText(38, 15, "-> NORMAL");
            underline(41, 16, 6);
        } else {
            drawTextColor(38, 15, kWhite, "->   %s", tendencyName(s));
            underline(43, 16, 4);
        }
    }
    drawOverview();
}

void uQelTestSettingPayoutAll::drawPage() {
    drawHeader("[ALL SATELLITE PAYOUT SETTING]");
    mItemCount = drawItems(kEdit.mRows, mCursor, 0, 1, false);
    drawText(32, 9, "SET    (DEFAULT)");
    // The leading blanks keep nine columns free, where the value being set is drawn during an
    // edit.
    drawTextColor(30, 11, kWhite, "         (   %d%% )", 90);
    drawTextColor(30, 13, kWhite, "         (  %d )", 5000);
    drawTextColor(30, 15, kWhite, "         (%s )", "NORMAL");
    if (mState == eState::Rate) {
        drawTextColor(31, 11, kWhite, "%3d%%", mSet[VALUE_RATE]);
        if (mSet[VALUE_RATE] >= 100)
            underline(31, 12, 4);
        else
            underline(32, 12, 3);
    } else if (mState == eState::Period) {
        drawTextColor(30, 13, kWhite, "%5d", mSet[VALUE_PERIOD]);
        if (mSet[VALUE_PERIOD] >= 10000)
            underline(30, 14, 5);
        else
            underline(31, 14, 4);
    } else if (mState == eState::Tendency) {
        const s32 s = mSet[VALUE_TENDENCY];
        if (s == 1) {
            // Starting at 29 makes NORMAL end in column 34, like EASY and HARD, which start at 31.
            drawText(29, 15, "NORMAL");
            underline(29, 16, 6);
        } else {
            drawTextColor(31, 15, kWhite, "%s", tendencyName(s));
            underline(31, 16, 4);
        }
    }
    drawOverview();
}
