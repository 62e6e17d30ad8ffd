/*
 * Runs the maintenance menu and its center and satellite submenus, each a small state machine that
 * updatePage moves on a step at a time while drawPage draws the list and disables rows. Rows that
 * use something shared between stations first ask for a right through mRight: start opens the
 * request, step is repeated until it is granted or times out, and the work begins only after the
 * grant. During that wait mCursor also records which row was chosen. initPage fills mItems, on
 * which the other two methods rely.
 */
#include "game/satellite/testmode/uQelTestMaintenance.h"

#include "game/satellite/testmode/cQelTestServices.h"
#include "game/satellite/testmode/uQelTestMenuSub.h"

VX_DTI_DEFINE(uQelTestMaintenanceMenu, uQelTestMenuBase, 0);
VX_DTI_DEFINE(uQelTestMaintenanceCenMenu, uQelTestMenuBase, 0);
VX_DTI_DEFINE(uQelTestMaintenanceSatMenu, uQelTestMenuBase, 0);

namespace {

constexpr cQelTestItemDef kMainDefs[] = {{7, 6, "RETURN"},
                                         {7, 10, "SATELLITE TEST MENU"},
                                         {7, 12, "CENTER MECHA STATUS"},
                                         {7, 14, "CENTER TEST MENU"},
                                         {7, 16, "SERVICE MENU"},
                                         {7, 18, "SOFT VERSION"}};
constexpr cQelTestItemDef kTestMaintenanceCenDefs[] = {{7, 6, "RETURN"},
                                                       {7, 10, "BALL MAINTENANCE"},
                                                       {7, 12, "ROULETTE TEST"},
                                                       {7, 13, "ROULETTE POCKET TEST"},
                                                       {7, 15, "SCREEN COLOR BAR TEST"},
                                                       {7, 16, "SCREEN WHITE TEST"},
                                                       {7, 17, "PROJECTOR ADJUSTMENT"}};
constexpr cQelTestItemDef kTestMaintenanceSatDefs[] = {{7, 6, "RETURN"},
                                                       {7, 10, "HOPPER TEST"},
                                                       {7, 12, "MEDAL ENTRY TEST"},
                                                       {7, 14, "COIN SELECTOR TEST"},
                                                       {7, 16, "SPEAKER TEST"},
                                                       {7, 18, "SATELLITE INPUT TEST"},
                                                       {7, 20, "SATELLITE LAMP TEST"},
                                                       {7, 22, "LCD COLOR BAR TEST"},
                                                       {7, 23, "LCD CROSS HATCH TEST"},
                                                       {7, 24, "LCD ALL WHITE TEST"},
                                                       {7, 26, "TOUCH PANEL TEST"},
                                                       {7, 27, "TOUCH PANEL SETTING"}};

// Indexed by the row number of the satellite list. Rows 0 and 4, RETURN and the speaker test, are
// null because updatePage handles them before it reads the table.
constexpr const char* kSatPages[] = {
    nullptr,
    "uQelTestMaintenanceSatHopper",
    "uQelTestMaintenanceSatMedal",
    "uQelTestMaintenanceSatCoin",
    nullptr,
    "uQelTestMaintenanceSatInput",
    "uQelTestMaintenanceSatLamp",
    "uQelTestMaintenanceSatLcdColor",
    "uQelTestMaintenanceSatLcdCross",
    "uQelTestMaintenanceSatLcdWhite",
    "uQelTestMaintenanceSatTouch",
    "uQelTestMaintenanceSatTouchSetting",
};

constexpr u8 kResetCommand = 1;

}  // namespace

// ---- Maintenance menu ----

uQelTestMaintenanceMenu::~uQelTestMaintenanceMenu() { dropDialog(mpDialog); }

void uQelTestMaintenanceMenu::initPage() {
    setBackground(1);
    // The rows are built into mItems because drawPage rewrites their mDisabled flag while the menu
    // is up; the count must match the table.
    buildItems(mItems, kMainDefs, 6);
}

void uQelTestMaintenanceMenu::drawPage() {
    drawHeader("[MAINTENANCE MENU]");
    const s32 style = mState == eState::Right && mCursor == kCenterRow ? 0 : 1;
    mItemCount = drawItems(mItems, mCursor, 0, style, false);
    // The flag is set after the list was drawn, so a change shows from the next draw on.
    if (cQelTestRightRequest::isHeldByOther(services(), cQelTestServices::RIGHT_CENTER, mStation)) {
        mItems[kCenterRow].mDisabled = 1;
        // The cursor leaves the row only in the Menu state. In the Right state updatePage steps
        // the request only while the cursor is on this row, so moving it would leave the wait
        // stuck.
        if (mCursor == kCenterRow && mState == eState::Menu) mCursor = 0;
    } else {
        mItems[kCenterRow].mDisabled = 0;
    }
}

void uQelTestMaintenanceMenu::updatePage() {
    cQelTestServices& s = services();
    switch (mState) {
        case eState::Dialog:
            if (!mpDialog || !mpDialog->isAnswered()) return;
            // The answer is read before dropDialog gives the dialog up. Accepting does not open
            // the page yet; it only starts the request for the center right.
            if (mpDialog->isAccepted()) {
                mRight.start(s, cQelTestServices::RIGHT_CENTER, mStation);
                mState = eState::Right;
            } else {
                mState = eState::Menu;
            }
            dropDialog(mpDialog);
            mDialogOpen = 0;
            return;
        case eState::Right:
            if (mCursor != kCenterRow) return;
            switch (mRight.step(s, frameTime())) {
                case cQelTestRightRequest::RESULT_GRANTED: mState = eState::Errors; break;
                case cQelTestRightRequest::RESULT_TIMED_OUT:
                    mCursor = 0;
                    mState = eState::Menu;
                    break;
                default: break;
            }
            return;
        case eState::Errors:
            // With center error 0 the reset command goes out once and the way is Errors, Answer,
            // Open. With any other value the command is skipped and the page opens on the next
            // step, without waiting for an answer.
            if (s.getCenterError(mStation) != 0) {
                mState = eState::Open;
            } else {
                mCommand.send(s.getSeatData(mStation), kResetCommand);
                mState = eState::Answer;
            }
            return;
        case eState::Answer:
            if (mCommand.isDone(s.getSeatData(mStation))) mState = eState::Open;
            return;
        case eState::Open:
            openNamedPage("uQelTestMaintenanceCenMenu");
            // The state goes back to Menu now, so the list takes keys again once the opened page
            // is closed. The granted right is not given back here.
            mState = eState::Menu;
            return;
        default: break;
    }
    // Rows 0 and 3 have no name: RETURN closes the page, and the center row goes through the
    // dialog.
    static const char* const kPages[] = {nullptr, "uQelTestMaintenanceSatMenu",     "uQelTestMaintenanceCenMechaStatus",
                                         nullptr, "uQelTestMaintenanceServiceMenu", "uQelTestMaintenanceSoftVersion"};
    if (isDown(true)) {
        mCursor = nextItem(mItems, mCursor, mItemCount);
    } else if (isUp(true)) {
        mCursor = prevItem(mItems, mCursor, mItemCount);
    } else if (isCancel(true)) {
        requestClose();
        restoreBackground(1);
    } else if (mCursor >= 0 && mCursor < 6 && mItems[mCursor].isSelectable() && isEnter(true)) {
        if (mCursor == 0) {
            requestClose();
            restoreBackground(1);
        } else if (mCursor == kCenterRow) {
            // The page keeps at most one dialog; it stays in mpDialog until the Dialog state or
            // the destructor drops it.
            if (!mpDialog) {
                mpDialog = new uQelTestMenuSubCancel();
                mpDialog->setup(mLayer, mStation, 24, 14, 8, "THIS GAME IS STOP! OK ?", 25, 6);
                addDialog(mpDialog);
                mDialogOpen = 1;
            }
            mState = eState::Dialog;
        } else {
            openNamedPage(kPages[mCursor]);
        }
    }
}

// ---- Center test menu ----

void uQelTestMaintenanceCenMenu::initPage() {
    setBackground(1);
    buildItems(mItems, kTestMaintenanceCenDefs, 7);
}

void uQelTestMaintenanceCenMenu::drawPage() {
    drawHeader("[CENTER TEST MENU]");
    mItemCount = drawItems(mItems, mCursor, 0, 1, false);
    const bool other = cQelTestRightRequest::isHeldByOther(services(), cQelTestServices::RIGHT_PROJECTOR, mStation);
    // Rows 4 to 6 switch the projector and share one right, so they are disabled together while
    // another station holds it. The cursor then moves to row 3, the last one before them, but not
    // during a request or a running picture, when it still names the chosen row.
    for (s32 r = 4; r <= 6; ++r) mItems[r].mDisabled = other ? 1 : 0;
    if (other && mState == eState::Menu && mCursor > 3) mCursor = 3;
}

void uQelTestMaintenanceCenMenu::updatePage() {
    cQelTestServices& s = services();
    if (mState == eState::Right) {
        switch (mRight.step(s, frameTime())) {
            case cQelTestRightRequest::RESULT_GRANTED:
                // Rows 4, 5 and 6 map to switches 0, 1 and 2: SCREEN WHITE TEST is row 5 and turns
                // on switch 1.
                s.setProjectorSwitch(static_cast<u32>(mCursor - 4), true);
                mState = eState::Showing;
                break;
            case cQelTestRightRequest::RESULT_TIMED_OUT:
                mCursor = 3;
                mState = eState::Menu;
                break;
            default: break;
        }
        return;
    }
    if (mState == eState::Showing) {
        // One key counts per call, in the order down, up, enter, cancel; without a key the switch
        // stays on.
        const bool down = isDown(true);
        const bool up = !down && isUp(true);
        const bool enter = !down && !up && isEnter(true);
        const bool cancel = !down && !up && !enter && isCancel(true);
        if (!down && !up && !enter && !cancel) return;
        // All three switches go off first and the right is released afterwards, so the picture is
        // gone before another station can be granted the projector. The key then keeps its menu
        // meaning: down and up move on, cancel closes the page, and ENTER just ends the picture.
        for (u32 sw = 0; sw < 3; ++sw) s.setProjectorSwitch(sw, false);
        s.releaseRight(cQelTestServices::RIGHT_PROJECTOR, mStation);
        mState = eState::Menu;
        if (down) mCursor = nextItem(mItems, mCursor, mItemCount);
        if (up) mCursor = prevItem(mItems, mCursor, mItemCount);
        if (cancel) {
            requestClose();
            restoreBackground(1);
        }
        return;
    }
    static const char* const kPages[] = {nullptr, "uQelTestMaintenanceCenBallMaintenance",
                                         "uQelTestMaintenanceCenRoulette", "uQelTestMaintenanceCenRouletteAuto"};
    if (isDown(true)) {
        mCursor = nextItem(mItems, mCursor, mItemCount);
    } else if (isUp(true)) {
        mCursor = prevItem(mItems, mCursor, mItemCount);
    } else if (isCancel(true)) {
        requestClose();
        restoreBackground(1);
    } else if (mCursor >= 0 && mCursor < 7 && mItems[mCursor].isSelectable() && isEnter(true)) {
        if (mCursor == 0) {
            requestClose();
            restoreBackground(1);
        } else if (mCursor <= 3) {
            openNamedPage(kPages[mCursor]);
        } else {
            mRight.start(s, cQelTestServices::RIGHT_PROJECTOR, mStation);
            mState = eState::Right;
        }
    }
}

// ---- Satellite test menu ----

void uQelTestMaintenanceSatMenu::initPage() {
    setBackground(1);
    buildItems(mItems, kTestMaintenanceSatDefs, 12);
}

void uQelTestMaintenanceSatMenu::drawPage() {
    drawHeader("[SATELLITE TEST MENU]");
    const s32 style = mState == eState::Right && mCursor == kSpeakerRow ? 0 : 1;
    mItemCount = drawItems(mItems, mCursor, 0, style, false);
    // Same scheme as the center row of the maintenance menu; here the cursor falls back to row 3,
    // the row above the speaker test.
    if (cQelTestRightRequest::isHeldByOther(services(), cQelTestServices::RIGHT_SPEAKER, mStation)) {
        mItems[kSpeakerRow].mDisabled = 1;
        if (mCursor == kSpeakerRow && mState == eState::Menu) mCursor = 3;
    } else {
        mItems[kSpeakerRow].mDisabled = 0;
    }
}

void uQelTestMaintenanceSatMenu::updatePage() {
    cQelTestServices& s = services();
    if (mState == eState::Right) {
        if (mCursor != kSpeakerRow) return;
        switch (mRight.step(s, frameTime())) {
            case cQelTestRightRequest::RESULT_GRANTED:
                // The speaker page opens only with the right in hand; a timeout leads back to row
                // 3 and opens nothing.
                openNamedPage("uQelTestMaintenanceSatSpeaker");
                mState = eState::Menu;
                break;
            case cQelTestRightRequest::RESULT_TIMED_OUT:
                mCursor = 3;
                mState = eState::Menu;
                break;
            default: break;
        }
        return;
    }
    if (isDown(true)) {
        mCursor = nextItem(mItems, mCursor, mItemCount);
    } else if (isUp(true)) {
        mCursor = prevItem(mItems, mCursor, mItemCount);
    } else if (isCancel(true)) {
        requestClose();
        restoreBackground(1);
    } else if (mCursor >= 0 && mCursor < 12 && mItems[mCursor].isSelectable() && isEnter(true)) {
        if (mCursor == 0) {
            requestClose();
            restoreBackground(1);
        } else if (mCursor == kSpeakerRow) {
            mRight.start(s, cQelTestServices::RIGHT_SPEAKER, mStation);
            mState = eState::Right;
        } else {
            openNamedPage(kSatPages[mCursor]);
        }
    }
}
