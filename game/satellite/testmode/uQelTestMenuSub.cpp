/*
 * Runs the small question and message boxes of the test pages. The owning page calls setup once,
 * then polls isAnswered and isAccepted. The subclasses differ in the rows that items returns and
 * in how they take input. drawPage stores the row count that updatePage needs, so ENTER has no
 * effect until the box has been drawn.
 */
#include "game/satellite/testmode/uQelTestMenuSub.h"

#include <cstdio>

VX_DTI_DEFINE(uQelTestMenuSub, uQelTestMenuBase, 0);
VX_DTI_DEFINE(uQelTestMenuSubCancel, uQelTestMenuSub, 0);
VX_DTI_DEFINE(uQelTestMenuSubConfirm, uQelTestMenuSub, 0);
VX_DTI_DEFINE(uQelTestMenuSubNoRes, uQelTestMenuSub, 0);

namespace {

// Up to two answers and a blank row after the last. The refusing answer must come first in a pair,
// because updatePage accepts any index but 0.
struct Table {
    cQelTestItem mRows[3];
    Table(const char* first, const char* second) {
        mRows[0].set(5, 3, first);
        if (second) {
            mRows[1].set(5, 4, second);
            mRows[2] = cQelTestItem{};
        } else {
            mRows[1] = cQelTestItem{};
        }
    }
};

const Table kYesNo("NO ", "YES");
const Table kCancelOk("CANCEL", "OK");
const Table kClose("CLOSE ", nullptr);

}  // namespace

uQelTestMenuSub::uQelTestMenuSub() { hideStatusLines(); }

void uQelTestMenuSub::setup(u32 layer, s32 station, s32 originCol, s32 originRow, s32 priority, const char* message,
                            s32 widthCols, s32 heightRows) {
    // A null message becomes empty text.
    std::snprintf(mMessage, sizeof mMessage, "%s", message ? message : "");
    setPlacement(layer, station, originCol, originRow, priority);
    setBackgroundBox(originCol, originRow, widthCols * kCellWidth, heightRows * kCellHeight, kDarkGrey);
}

const cQelTestItem* uQelTestMenuSub::items() const { return kYesNo.mRows; }
const cQelTestItem* uQelTestMenuSubCancel::items() const { return kCancelOk.mRows; }
const cQelTestItem* uQelTestMenuSubConfirm::items() const { return kClose.mRows; }

void uQelTestMenuSub::drawPage() {
    drawTextColor(1, 1, kWhite, "%s", mMessage);
    if (const cQelTestItem* rows = items()) mItemCount = drawItems(rows, mCursor, 0, 1, false);
}

void uQelTestMenuSub::updatePage() {
    // The first update reads no button, so the press that opened the box is not also taken as its
    // answer.
    if (mInputDelay > 0) {
        --mInputDelay;
        return;
    }
    const cQelTestItem* rows = items();
    if (isDown(true)) {
        mCursor = nextItem(rows, mCursor, mItemCount);
    } else if (isUp(true)) {
        mCursor = prevItem(rows, mCursor, mItemCount);
    } else if (isCancel(true)) {
        mAnswered = true;
        mAccepted = false;
    } else if (isEnter(true) && mCursor >= 0 && mCursor < mItemCount && rows[mCursor].mVisible) {
        mAnswered = true;
        mAccepted = mCursor != 0;
    }
}

void uQelTestMenuSubConfirm::updatePage() {
    if (mInputDelay > 0) {
        --mInputDelay;
        return;
    }
    // Either button closes the message, and both count as accepted.
    const bool cancel = isCancel(true);
    const bool enter = isEnter(true);
    const cQelTestItem* rows = items();
    if ((cancel || enter) && mCursor >= 0 && mCursor < mItemCount && rows[mCursor].mVisible) {
        mAnswered = true;
        mAccepted = true;
    }
}
