/*
 * Tests the coin selector, the medal selector and the hopper of one station. Each updatePage first
 * polls the device for its count or running state and its error, then acts on one button, and
 * drawPage shows the result. The medal page is the coin page with another device() and title().
 * The coin and medal pages close at once and shut the blocker, while the hopper page waits in a
 * Leaving state until the hopper reads as stopped.
 */
#include "game/satellite/testmode/uQelTestSatDevice.h"

#include "game/satellite/testmode/cQelTestServices.h"

VX_DTI_DEFINE(uQelTestMaintenanceSatCoin, uQelTestMenuBase, 0);
VX_DTI_DEFINE(uQelTestMaintenanceSatMedal, uQelTestMaintenanceSatCoin, 0);
VX_DTI_DEFINE(uQelTestMaintenanceSatHopper, uQelTestMenuBase, 0);

namespace {
constexpr cQelTestItemDef kSelectorDefs[] = {{7, 6, "RETURN"}, {7, 11, "BLOCKER"}, {7, 16, "COUNT CLEAR"}};
constexpr cQelTestItemDef kHopperDefs[] = {{7, 6, "RETURN"}, {7, 10, "HOPPER"}, {7, 15, "COUNT CLEAR"}};

// An error row of 0 means no error, and the waiting time is then set to 0 without asking for it.
// The three fields are filled together on each update, so they describe the same moment.
void readError(cQelTestServices& s, s32 station, u32 device, cQelTestDeviceError* e) {
    e->mRow = s.getDeviceError(station, device);
    e->mShown = e->mRow != 0;
    e->mSeconds = e->mShown ? s.getErrorWaitSeconds(station, e->mRow) : 0;
}

// Lines 7 and 8 of the device error block.
void drawErrorLines(uQelTestMenuBase& page, const cQelTestDeviceError& e) {
    // Works on a copy, so mClearing can be forced off for drawing while the page's own error stays
    // as it is.
    cQelTestDeviceError shown = e;
    shown.mClearing = false;
    shown.draw(page);
}
}  // namespace

// ---- Coin and medal selectors ----

u32 uQelTestMaintenanceSatCoin::device() const { return cQelTestServices::DEVICE_COIN; }
u32 uQelTestMaintenanceSatMedal::device() const { return cQelTestServices::DEVICE_MEDAL; }

void uQelTestMaintenanceSatCoin::setBlocker(bool closed) {
    // device() is virtual, so the inherited page code reaches the medal blocker without an
    // override of its own.
    if (device() == cQelTestServices::DEVICE_COIN)
        services().setCoinBlocker(mStation, closed);
    else
        services().setMedalBlocker(mStation, closed);
}

void uQelTestMaintenanceSatCoin::initPage() {
    setBackground(1);
    // The page keeps its own rows because drawPage changes their visibility while it runs.
    buildItems(mItems, kSelectorDefs, 3);
}

void uQelTestMaintenanceSatCoin::drawPage() {
    drawHeader(title());
    // Has to come before drawItems. During an error the BLOCKER row is hidden and the error lines
    // replace its OPEN or CLOSE text.
    mItems[1].mVisible = mError.mShown ? 0 : 1;
    mItemCount = drawItems(mItems, mCursor, 0, 1, false);
    if (mError.mShown) {
        drawErrorLines(*this, mError);
    } else if (mOpen) {
        drawText(20, 11, "OPEN");
        underline(20, 12, 4);
    } else {
        drawText(19, 11, "CLOSE");
        underline(19, 12, 5);
    }
    const bool coin = device() == cQelTestServices::DEVICE_COIN;
    drawText(6, 10, coin ? "COIN SELECTOR" : "MEDAL SELECTOR");
    if (coin)
        drawTextColor(8, 13, kWhite, "SWITCH      %s (COUNT %2u)",
                      services().isDeviceSensorOn(mStation, cQelTestServices::DEVICE_COIN) ? " ON" : "OFF", mCount);
    else
        drawTextColor(16, 13, kWhite, "COUNT %2u", mCount);
}

void uQelTestMaintenanceSatCoin::updatePage() {
    cQelTestServices& s = services();
    // mCount is the page's own running total, and COUNT CLEAR resets only that.
    mCount += s.takeTestCount(mStation, device());
    readError(s, mStation, device(), &mError);
    // The BLOCKER row is hidden during an error, so a cursor resting on it goes back to RETURN.
    if (mError.mShown && mCursor == 1) mCursor = 0;
    if (isDown(true)) {
        mCursor = nextItem(mItems, mCursor, mItemCount);
    } else if (isUp(true)) {
        mCursor = prevItem(mItems, mCursor, mItemCount);
    } else if (isCancel(true)) {
        // CANCEL has two meanings. With an error whose wait has run down to 0 it clears the error
        // and stays on the page; with no error, or with 3 seconds left, say, it leaves.
        if (mError.mShown && mError.mSeconds <= 0) {
            s.clearError(mStation, mError.mRow);
        } else {
            requestClose();
            restoreBackground(-1);
            // An opened blocker must not outlast the page, so both ways out close it.
            setBlocker(true);
            mOpen = 0;
        }
    } else if (mCursor >= 0 && mCursor < 3 && mItems[mCursor].mVisible && isEnter(true)) {
        if (mCursor == 0) {
            requestClose();
            restoreBackground(-1);
            setBlocker(true);
            mOpen = 0;
        } else if (mCursor == 1) {
            mOpen = mOpen ? 0 : 1;
            // setBlocker takes closed, the opposite of mOpen: after toggling to mOpen = 1 it is
            // called with false.
            setBlocker(mOpen == 0);
        } else {
            mCount = 0;
        }
    }
}

// ---- Hopper ----

void uQelTestMaintenanceSatHopper::initPage() {
    setBackground(1);
    buildItems(mItems, kHopperDefs, 3);
    // The count is held by the services, not the page, so it is zeroed on entry to start each test
    // from 0.
    services().clearHopperCount(mStation);
}

void uQelTestMaintenanceSatHopper::drawPage() {
    cQelTestServices& s = services();
    drawHeader("[HOPPER TEST]");
    mItems[1].mDisabled = mError.mShown ? 1 : 0;
    mItemCount = drawItems(mItems, mCursor, 0, 1, false);
    if (mError.mShown) {
        drawErrorLines(*this, mError);
    } else if (mRunning) {
        drawText(27, 10, "ON");
        underline(27, 11, 2);
    } else {
        drawText(26, 10, "OFF");
        underline(26, 11, 3);
    }
    drawTextColor(8, 12, kWhite, "COUNT SENSOR      %s (COUNT %4u)",
                  s.isDeviceSensorOn(mStation, cQelTestServices::DEVICE_HOPPER) ? " ON" : "OFF",
                  s.getHopperCount(mStation));
}

// Does not close the page. It asks a running hopper to stop, and updatePage closes once the hopper
// no longer reads as running.
void uQelTestMaintenanceSatHopper::leave() {
    if (mRunning) {
        services().setHopperRun(mStation, false);
        mRequested = 0;
    }
    mState = eState::Leaving;
}

void uQelTestMaintenanceSatHopper::updatePage() {
    cQelTestServices& s = services();
    // mRunning is what the device reports, mRequested what this page last asked for; the two can
    // differ for a while after a command.
    mRunning = s.isHopperRunning(mStation) ? 1 : 0;
    readError(s, mStation, cQelTestServices::DEVICE_HOPPER, &mError);
    if (mError.mShown && mCursor == 1) mCursor = 0;
    if (mState == eState::Leaving) {
        if (!mRunning) {
            requestClose();
            restoreBackground(-1);
        }
        // Returning to Menu makes the buttons work again, so CANCEL can clear an error that came
        // up during the wait.
        if (mError.mShown) mState = eState::Menu;
        return;
    }
    if (isDown(true)) {
        mCursor = nextItem(mItems, mCursor, mItemCount);
    } else if (isUp(true)) {
        mCursor = prevItem(mItems, mCursor, mItemCount);
    } else if (isCancel(true)) {
        if (mError.mShown && mError.mSeconds <= 0) {
            s.clearError(mStation, mError.mRow);
            // Without this, mRequested = 1 with a stopped hopper would match neither branch of the
            // HOPPER item, and ENTER could not start it again.
            mRequested = 0;
        } else {
            leave();
        }
    } else if (mCursor >= 0 && mCursor < 3 && mItems[mCursor].isSelectable() && isEnter(true)) {
        if (mCursor == 0) {
            leave();
        } else if (mCursor == 1) {
            // ENTER acts only when request and device agree. Just after a start, with mRequested 1
            // and mRunning still 0, a second press does nothing.
            if (mRequested && mRunning) {
                s.setHopperRun(mStation, false);
                mRequested = 0;
            } else if (!mRequested && !mRunning) {
                s.setHopperRun(mStation, true);
                mRequested = 1;
            }
        } else {
            s.clearHopperCount(mStation);
        }
    }
}
