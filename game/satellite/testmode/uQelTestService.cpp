/*
 * Lets staff add credit, dice stock, a jackpot chance or a medal count to one station's seat,
 * reset that count, and read the software versions. The menu opens the setting pages by class
 * name. Those pages fetch the seat data again on each update, treat a null result as a value of 0
 * and change nothing then. The credit and medal count pages share the digit entry of
 * uQelTestServiceDigits, and the pages with dialogs move through an mState that decides whether
 * the list, the digits or a dialog takes the input.
 */
#include "game/satellite/testmode/uQelTestService.h"

#include <algorithm>

#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/testmode/cQelTestServices.h"
#include "game/satellite/testmode/uQelTestMenuSub.h"

VX_DTI_DEFINE(uQelTestMaintenanceServiceMenu, uQelTestMenuBase, 0);
VX_DTI_DEFINE(uQelTestServiceDigits, uQelTestMenuBase, 0);
VX_DTI_DEFINE(uQelTestMaintenanceServiceCredit, uQelTestServiceDigits, 0);
VX_DTI_DEFINE(uQelTestMaintenanceServiceDice, uQelTestMenuBase, 0);
VX_DTI_DEFINE(uQelTestMaintenanceServiceJp, uQelTestMenuBase, 0);
VX_DTI_DEFINE(uQelTestMaintenanceServiceJpCount, uQelTestServiceDigits, 0);
VX_DTI_DEFINE(uQelTestMaintenanceServiceJpClear, uQelTestMenuBase, 0);
VX_DTI_DEFINE(uQelTestMaintenanceSoftVersion, uQelTestMenuBase, 0);

namespace {

// The row order is tied to kPages in updatePage, where the row number picks the page to open.
constexpr cQelTestItemDef kMenuDefs[] = {{7, 6, "RETURN"},
                                         {7, 10, "SERVICE CREDIT"},
                                         {7, 13, "SERVICE SAIKORO STOCK SETTING"},
                                         {7, 15, "SERVICE JPC STOCK SETTING"},
                                         {7, 17, "SERVICE JP MEDAL COUNT SETTING"},
                                         {7, 19, "JP MEDAL COUNT CLEAR"}};
constexpr cQelTestItemDef kCreditDefs[] = {{7, 6, "RETURN"}, {7, 12, "CREDIT+"}};
constexpr cQelTestItemDef kJpCountDefs[] = {{7, 6, "RETURN"}, {7, 12, "SET JP MEDAL COUNT"}};
constexpr cQelTestItemDef kJpClearDefs[] = {{7, 6, "RETURN"}, {7, 10, "JP MEDAL COUNT CLEAR"}};
constexpr cQelTestItemDef kTestServiceReturnDefs[] = {{7, 6, "RETURN"}};

const cQelTestItemTable<6> kTestServiceMenu(kMenuDefs);
const cQelTestItemTable<2> kCredit(kCreditDefs);
const cQelTestItemTable<2> kJpCount(kJpCountDefs);
const cQelTestItemTable<2> kJpClear(kJpClearDefs);
const cQelTestItemTable<1> kTestServiceReturn(kTestServiceReturnDefs);

// Highest dice stock this page will fill up to; both the disabled row and the check in updatePage
// use it.
constexpr s32 kDiceLimit = 10;
// Lowest medal count that can be set. The LIMIT text and the AFTER column of the clear page spell
// out 350 themselves, so change them along with it.
constexpr s32 kJpBase = 350;

}  // namespace

// ---- Menu ----

void uQelTestMaintenanceServiceMenu::drawPage() {
    drawHeader("[SERVICE MENU]");
    mItemCount = drawItems(kTestServiceMenu.mRows, mCursor, 0, 1, false);
}

void uQelTestMaintenanceServiceMenu::updatePage() {
    // Indexed by menu row. The strings have to match the class names registered above, and slot 0
    // is null because RETURN opens nothing.
    static const char* const kPages[] = {nullptr,
                                         "uQelTestMaintenanceServiceCredit",
                                         "uQelTestMaintenanceServiceDice",
                                         "uQelTestMaintenanceServiceJp",
                                         "uQelTestMaintenanceServiceJpCount",
                                         "uQelTestMaintenanceServiceJpClear"};
    const s32 row = listInput(kTestServiceMenu.mRows, 1);
    // Row 0 and negative results open no page, which also keeps the null slot from being used.
    if (row > 0) openNamedPage(kPages[row]);
}

// ---- Digits ----

void uQelTestServiceDigits::split(s32 value, u32 count) {
    // Fills from the last digit backwards, so the number is right-aligned with leading zeros:
    // split(1234, 5) gives 0, 1, 2, 3, 4. A value with more digits than count loses its top ones.
    for (u32 i = count; i-- > 0;) {
        mDigit[i] = value % 10;
        value /= 10;
    }
}

s32 uQelTestServiceDigits::join(u32 count) const {
    s32 v = 0;
    // The inverse of split: 0, 1, 2, 3, 4 becomes 1234. The six digits used at most give 999999,
    // well within s32.
    for (u32 i = 0; i < count; ++i) v = v * 10 + mDigit[i];
    return v;
}

// ---- Service credit ----

uQelTestMaintenanceServiceCredit::~uQelTestMaintenanceServiceCredit() {
    // The page can go away while a dialog is still open, so both are dropped here as well as after
    // an answer.
    dropDialog(mpConfirm);
    dropDialog(mpLimitNotice);
}

void uQelTestMaintenanceServiceCredit::initPage() {
    cQelDataSatellite* data = services().getSeatData(mStation);
    mNowCredit = data ? static_cast<s32>(data->getCreditRoom()) : 0;
    // The limit is half the common counter, so a counter of 10000 allows 5000. It is read once,
    // when the page opens.
    mLimit = static_cast<s32>(services().getCommonCounter() / 2);
    setBackground(1);
}

// The common end of an entry that was confirmed, declined, over the limit or zero; the next one
// starts from 00000.
void uQelTestMaintenanceServiceCredit::clearEntry() {
    mEntry = 0;
    split(0, 5);
    mDigitCursor = 0;
    mState = eState::List;
}

void uQelTestMaintenanceServiceCredit::drawPage() {
    drawHeader("[SERVICE CREDIT]");
    mItemCount = drawItems(kCredit.mRows, mCursor, 0, 1, false);
    drawTextColor(7, 10, kWhite, "NOW CREDIT    %5d    (LIMIT %5d)", mNowCredit, mLimit);
    // The digits also stay on screen behind the two dialogs, because only the List state hides
    // them.
    if (mCursor == 1 && mState != eState::List) {
        drawTextColor(21, 12, kWhite, "%d%d%d%d%d", mDigit[0], mDigit[1], mDigit[2], mDigit[3], mDigit[4]);
        // The blinking line sits under the digit being edited: digit 2 is at column 21 + 2 = 23.
        if (mBlink.mOn) drawLine(21 + mDigitCursor, 13, 1, kWhite, true);
    }
}

void uQelTestMaintenanceServiceCredit::updatePage() {
    mBlink.step(frameSeconds());
    cQelTestServices& s = services();
    cQelDataSatellite* data = s.getSeatData(mStation);
    // Read again on each update, because the limit check below adds the entry to it.
    mNowCredit = data ? static_cast<s32>(data->getTotalStock() + data->getCreditRoom()) : 0;
    switch (mState) {
        case eState::List:
            if (listInput(kCredit.mRows, -1) == 1) {
                split(mEntry, 5);
                mDigitCursor = 0;
                mState = eState::Digits;
                restartBlink();
            }
            return;
        case eState::Digits: {
            // Digits belong to the CREDIT+ row only.
            if (mCursor != 1) return;
            s32& digit = mDigit[mDigitCursor];
            // A change of the digit uses up this update, so ENTER and CANCEL are not looked at;
            // hence the empty body.
            if (stepInput(&digit, 1, 9, 0)) {
            } else if (isEnter(true)) {
                restartBlink();
                // ENTER moves right through digits 0 to 3; only on the fifth, index 4, is the
                // whole number taken.
                if (mDigitCursor < 4) {
                    ++mDigitCursor;
                    return;
                }
                const s32 v = join(5);
                // An entry of 00000 goes straight back to the list without a dialog.
                if (v == 0) {
                    clearEntry();
                    return;
                }
                mEntry = v;
                // Exactly reaching the limit is allowed. With 300 now and a limit of 500, an entry
                // of 200 goes on to the confirmation, while 250 makes 550 and brings up the limit
                // notice.
                if (mEntry + mNowCredit > mLimit) {
                    if (!mpLimitNotice) {
                        mpLimitNotice = new uQelTestMenuSubConfirm();
                        mpLimitNotice->setup(mLayer, mStation, 30, 12, 8, "CREDIT LIMIT OVER", 19, 5);
                        addDialog(mpLimitNotice);
                    }
                    mState = eState::Limit;
                } else {
                    // The pointer also marks an open dialog, so a second one is not created while
                    // it is set.
                    if (!mpConfirm) {
                        mpConfirm = new uQelTestMenuSub();
                        mpConfirm->setup(mLayer, mStation, 30, 12, 8, "SET ?", 9, 6);
                        addDialog(mpConfirm);
                    }
                    mState = eState::Confirm;
                }
            } else if (isCancel(true)) {
                // CANCEL steps back one digit at a time; on the first digit it drops what was
                // typed and returns to the list.
                if (mDigitCursor > 0) {
                    --mDigitCursor;
                } else {
                    split(mEntry, 5);
                    mDigitCursor = 0;
                    mState = eState::List;
                }
            }
            return;
        }
        case eState::Confirm:
            // Until the dialog has an answer the page does nothing else, so the digits cannot
            // change under it.
            if (!mpConfirm || !mpConfirm->isAnswered()) return;
            if (mpConfirm->isAccepted() && data) {
                // The log holds what the seat took: it refuses a grant
                // outside test mode and caps it at its own limit.
                const u32 before = data->getTotalStock() + data->getCreditRoom();
                data->addServiceCredit(static_cast<u32>(mEntry));
                // Comparing the totals shows the real gain. If 100 becomes 120 after an entry of
                // 50, the log gets 100 and 120, not 150; if nothing changed, nothing is logged.
                const u32 after = data->getTotalStock() + data->getCreditRoom();
                if (after != before) s.addCreditLog(mStation, 4, before, after);
            }
            dropDialog(mpConfirm);
            clearEntry();
            return;
        default:
            // Unlike the confirmation, this notice goes away only when accepted; any other answer
            // leaves the page waiting.
            if (!mpLimitNotice || !mpLimitNotice->isAnswered() || !mpLimitNotice->isAccepted()) return;
            dropDialog(mpLimitNotice);
            clearEntry();
            return;
    }
}

// ---- Dice ----

void uQelTestMaintenanceServiceDice::initPage() {
    setBackground(1);
    mItems[0].set(7, 6, "RETURN");
    mItems[1].set(7, 12, "SAIKORO STOCK +1");
    mItems[2] = cQelTestItem{};
    cQelDataSatellite* data = services().getSeatData(mStation);
    mStock = data ? std::min<s32>(data->getDiceShown(), 30) : 0;
    mAddCount = 1;
}

void uQelTestMaintenanceServiceDice::drawPage() {
    drawHeader("[SERVICE SAIKORO STOCK SETTING]");
    mItemCount = drawItems(mItems, mCursor, 0, 1, false);
    drawTextColor(7, 10, kWhite, "NOW SAIKORO STOCK COUNT          (COUNT LIMIT %2d)", kDiceLimit);
    drawTextColor(32, 10, kWhite, "%2d", mStock);
    // At the limit the +1 row is disabled and the cursor sent back to RETURN, so it does not rest
    // on a row that can do nothing.
    mItems[1].mDisabled = mStock >= kDiceLimit ? 1 : 0;
    if (mItems[1].mDisabled) mCursor = 0;
}

void uQelTestMaintenanceServiceDice::updatePage() {
    cQelDataSatellite* data = services().getSeatData(mStation);
    mStock = data ? data->getDiceStock() : 0;
    // Checks the limit again against the stock just read: 1 + 9 = 10 still passes, 1 + 10 does
    // not. testAddDice is then called once for each die to add.
    if (listInput(mItems, -1) == 1 && data && mAddCount >= 1 && mAddCount + mStock <= kDiceLimit) {
        for (s32 i = 0; i < mAddCount; ++i) data->testAddDice();
    }
}

// ---- Jackpot chance ----

void uQelTestMaintenanceServiceJp::count() {
    // Counts the reserved slots in use, where a kind of -1 marks an empty one. The result is 0 to
    // 2, and 0 without seat data.
    cQelDataSatellite* data = services().getSeatData(mStation);
    mStock = 0;
    if (!data) return;
    for (u32 i = 0; i < 2; ++i) mStock += data->getReservedKind(i) != -1 ? 1 : 0;
}

void uQelTestMaintenanceServiceJp::initPage() {
    setBackground(1);
    mItems[0].set(7, 6, "RETURN");
    mItems[1].set(7, 12, "JPC STOCK +1");
    mItems[2] = cQelTestItem{};
    count();
    mAddCount = 1;
}

void uQelTestMaintenanceServiceJp::drawPage() {
    drawHeader("[SERVICE JPC STOCK SETTING]");
    mItemCount = drawItems(mItems, mCursor, 0, 1, false);
    drawText(7, 10, "NOW JPC STOCK         (LIMIT 1)");
    drawTextColor(24, 10, kWhite, "%d", mStock);
    // One reserved right already fills the stock, so the row is open only while both slots are
    // empty.
    mItems[1].mDisabled = mStock >= 1 ? 1 : 0;
    if (mItems[1].mDisabled) mCursor = 0;
}

void uQelTestMaintenanceServiceJp::updatePage() {
    // Counting before the input is read lets a right that has just been given block the next
    // ENTER, since 1 + 1 is over the limit of 1.
    count();
    if (listInput(mItems, -1) == 1 && mAddCount + mStock <= 1) {
        if (cQelDataSatellite* data = services().getSeatData(mStation)) data->testGiveRight();
    }
}

// ---- JP medal count ----

void uQelTestMaintenanceServiceJpCount::initPage() {
    cQelDataSatellite* data = services().getSeatData(mStation);
    mNowCount = data ? static_cast<s32>(data->getJpGaugeValue()) : 0;
    mLimit = static_cast<s32>(services().getJpCountLimit(mStation));
    setBackground(1);
}

void uQelTestMaintenanceServiceJpCount::drawPage() {
    static const char* const kRanks[] = {"NORMAL", "BLONZE", "SILVER", "  GOLD", " DREAM"};
    drawHeader("[SERVICE JP MEDAL COUNT SETTING]");
    mItemCount = drawItems(kJpCount.mRows, mCursor, 0, 1, false);
    cQelDataSatellite* data = services().getSeatData(mStation);
    const s32 rank = data ? data->getJpGaugeRank() : 0;
    // A rank outside 0 to 4 falls back to NORMAL, so the table is not read out of bounds.
    drawTextColor(7, 10, kWhite, "NOW JP MEDAL COUNT   %8d (%s)", mNowCount, kRanks[rank >= 0 && rank < 5 ? rank : 0]);
    drawTextColor(37, 12, kWhite, "(LIMIT 350 - %6d)", mLimit);
    if (mCursor == 1 && mState == eState::Digits) {
        drawTextColor(30, 12, kWhite, "%d%d%d%d", mDigit[0], mDigit[1], mDigit[2], mDigit[3]);
        // The last two digits have their own colour because they cannot be edited: the digit
        // cursor stops at index 3, so the entry moves in steps of 100.
        drawTextColor(34, 12, 0xFFFFFF00u, "%d%d", mDigit[4], mDigit[5]);
        if (mBlink.mOn) drawLine(30 + mDigitCursor, 13, 1, kWhite, true);
    }
}

void uQelTestMaintenanceServiceJpCount::updatePage() {
    mBlink.step(frameSeconds());
    cQelDataSatellite* data = services().getSeatData(mStation);
    mNowCount = data ? static_cast<s32>(data->getJpGaugeValue()) : 0;
    if (mState == eState::List) {
        if (listInput(kJpCount.mRows, -1) == 1) {
            split(mEntry, 6);
            mDigitCursor = 0;
            mState = eState::Digits;
            restartBlink();
        }
        return;
    }
    if (mCursor != 1) return;
    s32& digit = mDigit[mDigitCursor];
    if (stepInput(&digit, 1, 9, 0)) {
    } else if (isEnter(true)) {
        restartBlink();
        // Only four of the six digits are stepped through, so ENTER on index 3 already takes the
        // number.
        if (mDigitCursor < 3) {
            ++mDigitCursor;
            return;
        }
        const s32 v = join(6);
        // Zero is ignored and the page stays on the last editable digit.
        if (v == 0) return;
        mEntry = v;
        // With the last two digits at 0, typing 0003 gives 300, which is below 350 and refused,
        // while 0004 gives 400 and is set if the limit allows. A refused value keeps the page in
        // Digits. An accepted one is applied at once, without a confirmation dialog.
        if (v >= kJpBase && v <= mLimit) {
            if (data) data->testSetGauge(static_cast<u32>(v));
            mEntry = 0;
            split(0, 6);
            mDigitCursor = 0;
            mState = eState::List;
        }
    } else if (isCancel(true)) {
        if (mDigitCursor > 0) {
            --mDigitCursor;
        } else {
            // mEntry still holds the last refused value, so that number, not zero, comes back when
            // the entry is opened again.
            split(mEntry, 6);
            mState = eState::List;
        }
    }
}

// ---- JP medal count clear ----

uQelTestMaintenanceServiceJpClear::~uQelTestMaintenanceServiceJpClear() { dropDialog(mpDialog); }

void uQelTestMaintenanceServiceJpClear::drawPage() {
    drawHeader("[JP MEDAL COUNT CLEAR]");
    mItemCount = drawItems(kJpClear.mRows, mCursor, 0, 1, false);
    cQelDataSatellite* data = services().getSeatData(mStation);
    drawText(44, 9, "NOW    AFTER");
    // Shows 0 as the present count when there is no seat data.
    drawTextColor(39, 10, kWhite, "%8u  ->  350", data ? data->getJpGaugeValue() : 0u);
}

void uQelTestMaintenanceServiceJpClear::updatePage() {
    if (mState == eState::Dialog) {
        // While the dialog is open it alone decides; the list input below is not reached.
        if (!mpDialog || !mpDialog->isAnswered()) return;
        if (mpDialog->isAccepted())
            if (cQelDataSatellite* data = services().getSeatData(mStation)) data->testClearGauge();
        // Either answer returns to the list and drops the dialog, but only an accepted one has
        // cleared the gauge by then.
        mState = eState::List;
        dropDialog(mpDialog);
        return;
    }
    if (listInput(kJpClear.mRows, -1) == 1) {
        // An existing dialog is used again instead of being replaced, so no second one is stacked
        // on it.
        if (!mpDialog) {
            mpDialog = new uQelTestMenuSubCancel();
            mpDialog->setup(mLayer, mStation, 62, 8, 8, "COUNT IS CLEARED. OK ?", 24, 6);
            addDialog(mpDialog);
        }
        mState = eState::Dialog;
    }
}

// ---- Software versions ----

void uQelTestMaintenanceSoftVersion::drawPage() {
    cQelTestServices& s = services();
    drawHeader("[SOFT VERSION]");
    mItemCount = drawItems(kTestServiceReturn.mRows, mCursor, 0, 1, false);
    drawText(7, 9, "SATELLITE");
    // Versions are fetched by fixed member number: 0 and 1 for the satellite block, 2 to 4 for the
    // center block.
    drawTextColor(8, 11, kWhite, "PC       : %s", s.getMemberVersion(0));
    drawTextColor(8, 12, kWhite, "I/O      : %s", s.getMemberVersion(1));
    drawText(7, 15, "CENTER");
    drawTextColor(8, 17, kWhite, "PC       : %s", s.getMemberVersion(2));
    drawTextColor(8, 18, kWhite, "I/O COM1 : %s", s.getMemberVersion(3));
    drawTextColor(8, 19, kWhite, "I/O COM2 : %s", s.getMemberVersion(4));
}

void uQelTestMaintenanceSoftVersion::updatePage() {
    // RETURN is the only row, so ENTER closes the page just as CANCEL does and the cursor need not
    // be checked.
    if (isCancel(true) || isEnter(true)) {
        requestClose();
        restoreBackground(-1);
    }
}
