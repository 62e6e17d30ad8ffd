/*
 * Finds out whether the touch panels of two neighbouring stations are crossed and stores the swap
 * setting for this station. The pages of both stations run the same steps and meet through the
 * sync and result values in sQelTestSatellite: sync 1 means ready, 2 that the left touch was seen,
 * 3 the right touch. Once both are ready, the operator touches the left and then the right
 * station, each within a time limit. The outcomes are kept as results, and the Apply state passes
 * them to swapFor, resets this station's values and closes the page.
 */
#include "game/satellite/testmode/uQelTestTouchSetting.h"

#include "engine/scene/sUnit.h"
#include "game/satellite/testmode/cQelTestServices.h"
#include "game/satellite/testmode/sQelTestSatellite.h"
#include "game/satellite/testmode/uQelTestGui.h"
#include "game/satellite/testmode/uQelTestSatCheck.h"

VX_DTI_DEFINE(uQelTestMaintenanceSatTouchSetting, uQelTestMenuBase, 0);

namespace {
struct TestTouchSettingTable {
    cQelTestItem mRows[2];
    TestTouchSettingTable() {
        const cQelTestItemDef defs[] = {{7, 6, "RETURN"}};
        uQelTestMenuBase::buildItems(mRows, defs, 1);
    }
};
const TestTouchSettingTable kTestTouchSettingTable;

sQelTestSatellite* system() { return sQelTestSatellite::getInstance(); }
}  // namespace

uQelTestMaintenanceSatTouchSetting::~uQelTestMaintenanceSatTouchSetting() { dropDialog(mpMarker); }

// Takes the results of the left and right touch: 0 for the expected station, 1 for the other one,
// 2 for a failure. Returns 1 to swap, 0 not to swap and -1 for no decision. One failed side leaves
// the decision to the other, so (2, 1) swaps; contradicting sides such as (1, 0) and two failures
// give no swap. A result still at -1 gives -1.
s32 uQelTestMaintenanceSatTouchSetting::swapFor(s32 left, s32 right) {
    if (left == 0 && right >= 0 && right <= 2) return 0;
    if (left == 1 && right == 0) return 0;
    if (left == 1 && (right == 1 || right == 2)) return 1;
    if (left == 2 && (right == 0 || right == 2)) return 0;
    if (left == 2 && right == 1) return 1;
    return -1;
}

void uQelTestMaintenanceSatTouchSetting::initPage() {
    setBackground(1);
    if (sQelTestSatellite* s = system()) {
        s->setTouchSync(mStation, 0);
        s->setTouchResult(mStation, -1);
    }
    // Clearing the lowest bit gives the even station of the pair: stations 2 and 3 both get left 2
    // and right 3.
    mLeft = mStation & 6;
    mRight = mLeft + 1;
}

// Tells which station of the pair reached the given sync value, with the answer inverted while
// this station's swap setting is on. For pair 0 and 1, a touch seen by station 0 gives 0 without
// the swap and 1 with it.
s32 uQelTestMaintenanceSatTouchSetting::findStation(u32 value) {
    sQelTestSatellite* s = system();
    const bool leftSeat = s && s->getTouchSync(mLeft) == value;
    const bool swapped = services().getTouchPanelSwap(mStation);
    return leftSeat != swapped ? mLeft : mRight;
}

void uQelTestMaintenanceSatTouchSetting::showMarker(bool on) {
    if (mpMarker) mpMarker->setDisplaySwitch(on);
}

void uQelTestMaintenanceSatTouchSetting::leave() {
    requestClose();
    restoreBackground(-1);
    qelTestShowButtons(getController(), 0xF, true);
}

void uQelTestMaintenanceSatTouchSetting::drawPage() {
    drawHeader("[TOUCH PANEL SETTING]");
    switch (mState) {
        case eState::Menu:
            mItemCount = drawItems(kTestTouchSettingTable.mRows, mCursor, 0, 1, false);
            drawText(21, 19, "PLEASE SELECT THE OTHER SIDE TOUCH PANEL SETTINGS");
            if (mBlink.mOn) underline(21, 20, 49);
            break;
        case eState::TouchLeft:
            drawText(52, 8, "PLEASE TOUCH THE LEFT SIDE SATELLITE");
            if (mBlink.mOn) underline(52, 9, 36);
            break;
        case eState::LeftSet:
            drawTextColor(47, 20, kWhite, "SATELLITE %d WAS SET AS THE LEFT SIDE SATELLITE", mFoundLeft + 1);
            break;
        case eState::LeftFailed: drawText(42, 20, "SETTING IN THE LEFT SIDE SATELLITE WAS TIME-OUT OR AN ERROR"); break;
        case eState::TouchRight:
            drawText(52, 8, "PLEASE TOUCH THE RIGHT SIDE SATELLITE");
            if (mBlink.mOn) underline(52, 9, 37);
            break;
        case eState::RightSet:
            drawTextColor(47, 20, kWhite, "SATELLITE %d WAS SET AS THE RIGHT SIDE SATELLITE", mFoundRight + 1);
            break;
        case eState::RightFailed:
            drawText(42, 20, "SETTING IN THE RIGHT SIDE SATELLITE WAS TIME-OUT OR AN ERROR");
            break;
        default: break;
    }
}

void uQelTestMaintenanceSatTouchSetting::updatePage() {
    sQelTestSatellite* s = system();
    cQelTestServices& io = services();
    const f32 seconds = frameSeconds();
    mBlink.step(seconds);
    // Relies on the order of eState: states after Apply do nothing more.
    if (!s || mState > eState::Apply) return;
    const bool touched = io.isTapped(mStation, cQelTestServices::kAreaScreen);
    switch (mState) {
        case eState::Menu:
            if (isCancel(true)) {
                leave();
                return;
            }
            // Repeated on each update until the partner's page is ready too. The test is for at
            // least 1, as the partner may already have moved on to a higher value.
            s->setTouchSync(mStation, 1);
            if (s->getTouchSync(mLeft) >= 1 && s->getTouchSync(mRight) >= 1) {
                setBackground(0);
                qelTestShowButtons(getController(), 0xF, false);
                mpMarker = new uQelTestGuiToutch();
                mpMarker->setup(mLayer, mStation, mStation);
                if (sUnit* units = sUnit::getInstance()) units->addUnit(6, mpMarker, 0);
                mStepTimer = kTouchTime;
                mState = eState::TouchLeft;
            }
            return;
        case eState::TouchLeft:
        case eState::TouchRight: {
            // The right touch uses a higher value than the left, so a 2 remaining from the first
            // step does not count as a touch in the second.
            const u32 value = mState == eState::TouchLeft ? 2u : 3u;
            mStepTimer -= seconds;
            if (mStepTimer <= 0.0f) {
                mStepTimer = kShowTime;
                showMarker(false);
                mState = mState == eState::TouchLeft ? eState::LeftFailed : eState::RightFailed;
                return;
            }
            if (touched) s->setTouchSync(mStation, value);
            if (s->getTouchSync(mLeft) < value && s->getTouchSync(mRight) < value) return;
            // Has to run before this station raises its own sync for a touch seen by the partner.
            // On station 0, a touch on station 1 reads as sync 1 and 2 and gives station 1; with
            // the own value raised first, station 0 would be found instead.
            const s32 found = findStation(value);
            s->setTouchSync(mStation, value);
            showMarker(false);
            mStepTimer = kShowTime;
            if (mState == eState::TouchLeft) {
                mFoundLeft = found;
                if (mStation == mLeft) s->setTouchResult(mLeft, found != mLeft ? 1 : 0);
                mState = eState::LeftSet;
            } else {
                mFoundRight = found;
                if (mStation == mRight) s->setTouchResult(mRight, found != mRight ? 1 : 0);
                // One station cannot be both sides, so the same find twice counts as a failure,
                // and the result becomes 2 after the message.
                mState = found == mFoundLeft ? eState::RightFailed : eState::RightSet;
            }
            return;
        }
        case eState::LeftSet:
        case eState::LeftFailed:
            mStepTimer -= seconds;
            if (mStepTimer > 0.0f) return;
            // Unlike results 0 and 1, which only the station on that side writes, a failure is
            // written by whichever page ran into it. The right side is still asked for afterwards.
            if (mState == eState::LeftFailed) s->setTouchResult(mLeft, 2);
            mStepTimer = kTouchTime;
            showMarker(true);
            mState = eState::TouchRight;
            return;
        case eState::RightSet:
        case eState::RightFailed:
            mStepTimer -= seconds;
            if (mStepTimer > 0.0f) return;
            if (mState == eState::RightFailed) s->setTouchResult(mRight, 2);
            mStepTimer = mState == eState::RightSet ? kTouchTime : kShowTime;
            mState = eState::Apply;
            return;
        default: {
            const s32 swap = swapFor(s->getTouchResult(mLeft), s->getTouchResult(mRight));
            // With no decision the stored swap setting stays as it was.
            if (swap >= 0) io.setTouchPanelSwap(mStation, swap == 1);
            s->setTouchSync(mStation, 0);
            s->setTouchResult(mStation, -1);
            leave();
            mState = eState::Done;
            return;
        }
    }
}
