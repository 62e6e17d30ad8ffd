/*
 * Runs a station's top menu and its credit clear page. Rows 0 to 4 open their pages by name at
 * once, while the setting row first starts a request for the configuration right and waits in the
 * SettingRight state until the request is granted or times out. drawPage does more than draw: it
 * refreshes the setting row's disabled flag from the right's current holder and may move the
 * cursor. The credit page shows the station's total, clears it on confirmation and logs the
 * amount.
 */
#include "game/satellite/testmode/uQelTestTopMenu.h"

#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/testmode/cQelTestServices.h"

VX_DTI_DEFINE(uQelTestTopMenu, uQelTestMenuBase, 0);
VX_DTI_DEFINE(uQelTestCreditClear, uQelTestMenuBase, 0);

namespace {

constexpr cQelTestItemDef kTopItems[] = {
    {7, 6, "CREDIT CLEAR"},      {7, 9, "INCOME DATA MENU"}, {7, 11, "ERROR LOG MENU"}, {7, 13, "DATA LOG MENU"},
    {7, 15, "MAINTENANCE MENU"}, {7, 17, "SETTING MENU"},    {7, 20, "EXIT"},
};

// The pages of rows 0 to 4.
constexpr const char* kTopPages[] = {"uQelTestCreditClear", "uQelTestIncomeMenu", "uQelTestErrorMenu",
                                     "uQelTestDataMenu", "uQelTestMaintenanceMenu"};

constexpr cQelTestItemDef kCreditItems[] = {{7, 6, "RETURN"}, {7, 10, "CREDIT CLEAR"}};

struct CreditTable {
    cQelTestItem mRows[3];
    CreditTable() { uQelTestMenuBase::buildItems(mRows, kCreditItems, 2); }
};
const CreditTable kCreditTable;

}  // namespace

// ---- Top menu ----

void uQelTestTopMenu::initPage() {
    setBackground(1);
    // The rows are a member rather than a shared constant table because drawPage changes the
    // setting row's mDisabled for this station.
    buildItems(mItems, kTopItems, ROW_COUNT);
}

void uQelTestTopMenu::drawPage() {
    drawTextColor(2, 1, kWhite, "- SATELLITE %d -", mStation + 1);
    drawText(2, 3, "[TEST MENU]");
    const s32 style = mState == eState::SettingRight && mCursor == ROW_SETTING ? 0 : 1;
    mItemCount = drawItems(mItems, mCursor, 0, style, false);
    // A holder of -1 means the right is free. Any holder disables the row, this station included,
    // but the cursor is pushed to EXIT only when another station holds the right and no request is
    // pending here.
    const s32 holder = services().getHolder(cQelTestServices::RIGHT_CONFIG);
    if (holder == -1) {
        mItems[ROW_SETTING].mDisabled = 0;
    } else {
        mItems[ROW_SETTING].mDisabled = 1;
        if (mCursor == ROW_SETTING && mState == eState::Menu && holder != mStation) mCursor = ROW_EXIT;
    }
}

void uQelTestTopMenu::updatePage() {
    if (mState == eState::SettingRight) {
        if (mCursor != ROW_SETTING) return;
        // Stepped once per update with the frame time. Until it reports a result the menu reads no
        // buttons, so the cursor cannot be moved by input while waiting.
        switch (mRight.step(services(), frameTime())) {
            case cQelTestRightRequest::RESULT_GRANTED:
                if (uQelTestMenuBase* child = createPage("uQelTestSettingMenu")) {
                    // A page that could not be opened is still owned here and has to be deleted.
                    if (!openPage(child, -1)) delete child;
                }
                mState = eState::Menu;
                break;
            case cQelTestRightRequest::RESULT_TIMED_OUT:
                mCursor = ROW_EXIT;
                mState = eState::Menu;
                break;
            default: break;
        }
        return;
    }
    // The seat's payout button, which no row of this menu reads, opens the
    // trade-show menu.
    if (services().isPayoutPressed(mStation)) {
        openNamedPage("uQelTestExpoMenu");
    } else if (isDown(true)) {
        mCursor = nextItem(mItems, mCursor, mItemCount);
    } else if (isUp(true)) {
        mCursor = prevItem(mItems, mCursor, mItemCount);
    } else if (isCancel(true)) {
        requestClose();
    } else if (isEnter(true) && mCursor >= 0 && mCursor < ROW_COUNT && mItems[mCursor].mVisible) {
        // Rows up to ROW_MAINTENANCE index kTopPages directly, so the enum and that list must keep
        // the same order and length.
        if (mCursor <= ROW_MAINTENANCE) {
            openNamedPage(kTopPages[mCursor]);
        } else if (mCursor == ROW_SETTING) {
            mRight.start(services(), cQelTestServices::RIGHT_CONFIG, mStation);
            mState = eState::SettingRight;
        } else {
            requestClose();
        }
    }
}

// ---- Credit clear ----

void uQelTestCreditClear::initPage() { setBackground(1); }

u32 uQelTestCreditClear::getTotalCredit() const {
    cQelDataSatellite* data = services().getSeatData(mStation);
    return data ? data->getTotalStock() + data->getCreditRoom() : 0;
}

void uQelTestCreditClear::drawPage() {
    drawTextColor(2, 1, kWhite, "- SATELLITE %d -", mStation + 1);
    drawText(2, 3, "[CREDIT CLEAR]");
    mItemCount = drawItems(kCreditTable.mRows, mCursor, 0, 1, false);
    drawText(27, 10, "NOW    AFTER");
    drawTextColor(25, 11, kWhite, "%5u  ->  0", getTotalCredit());
}

void uQelTestCreditClear::updatePage() {
    if (isDown(true)) {
        mCursor = nextItem(kCreditTable.mRows, mCursor, mItemCount);
    } else if (isUp(true)) {
        mCursor = prevItem(kCreditTable.mRows, mCursor, mItemCount);
    } else if (isCancel(true) || (mCursor == 0 && isEnter(true))) {
        requestClose();
        restoreBackground(-1);
    } else if (mCursor == 1 && isEnter(true)) {
        // Read before the clear, because the log entry needs the amount that was removed. With
        // nothing to clear, the page neither clears nor logs.
        const u32 total = getTotalCredit();
        if (total == 0) return;
        cQelDataSatellite* data = services().getSeatData(mStation);
        if (!data || !data->testLinkFlag(4)) return;  // only a station in test mode is cleared
        data->testClearCredit();
        services().addCreditLog(mStation, 1, total, 0);
    }
}
