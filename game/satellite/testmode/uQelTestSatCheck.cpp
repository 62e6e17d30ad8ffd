/*
 * Runs the station's hardware check pages: communication state, raw inputs, lamps, display
 * patterns, speakers and touch markers. On each page updatePage reads the buttons, drives the
 * device through services() and records what is on in members, while drawPage writes the screen
 * from those members or from live readings. drawPage also stores the mItemCount that the lamp and
 * speaker pages need to move the cursor. A page leaves through requestClose and restoreBackground,
 * and a page that holds a lamp, a sound, markers or hidden buttons undoes that in the same branch.
 */
#include "game/satellite/testmode/uQelTestSatCheck.h"

#include "game/satellite/testmode/cQelTestSatellite.h"
#include "game/satellite/testmode/cQelTestServices.h"
#include "game/satellite/testmode/uQelTestGui.h"

VX_DTI_DEFINE(uQelTestMaintenanceSatCom, uQelTestMenuBase, 0);
VX_DTI_DEFINE(uQelTestMaintenanceSatInput, uQelTestMenuBase, 0);
VX_DTI_DEFINE(uQelTestMaintenanceSatLamp, uQelTestMenuBase, 0);
VX_DTI_DEFINE(uQelTestMaintenanceSatLcdColor, uQelTestMenuBase, 0);
VX_DTI_DEFINE(uQelTestMaintenanceSatLcdCross, uQelTestMaintenanceSatLcdColor, 0);
VX_DTI_DEFINE(uQelTestMaintenanceSatLcdWhite, uQelTestMaintenanceSatLcdColor, 0);
VX_DTI_DEFINE(uQelTestMaintenanceSatSpeaker, uQelTestMenuBase, 0);
VX_DTI_DEFINE(uQelTestMaintenanceSatTouch, uQelTestMenuBase, 0);

namespace {

constexpr cQelTestItemDef kTestSatCheckReturnDefs[] = {{7, 6, "RETURN"}};
// updatePage picks the lamp by row index, so the order matters: 0 leaves, 1 drives mLamp[0], 2
// drives mLamp[1]. Screen rows 10 and 13 are repeated in drawPage for the ON and OFF texts.
constexpr cQelTestItemDef kLampDefs[] = {{7, 6, "RETURN"}, {7, 10, "PAYOUT BUTTON"}, {7, 13, "LED"}};
// Items 1 to 4 map to mOn[0] to mOn[3], which switchItem splits into two station sounds and two
// center switches. Reordering them here changes what ENTER plays.
constexpr cQelTestItemDef kSpeakerDefs[] = {{7, 6, "RETURN"},
                                            {7, 10, "SPEAKER TEST NOISE SE"},
                                            {7, 11, "SPEAKER TEST TONE  SE"},
                                            {7, 15, "SPEAKER TEST NOISE SE"},
                                            {7, 16, "SPEAKER TEST TONE  SE"}};
const cQelTestItemTable<1> kTestSatCheckReturn(kTestSatCheckReturnDefs);
const cQelTestItemTable<3> kLamp(kLampDefs);
const cQelTestItemTable<5> kSpeaker(kSpeakerDefs);

constexpr s32 kNoiseSe = 75;
constexpr s32 kToneSe = 76;
constexpr s32 kLampPattern = 66;

// Both texts are three characters wide, so the column stays aligned.
const char* testSatCheckOnOff(bool on) { return on ? " ON" : "OFF"; }

}  // namespace

// Looks at buttons 0 to 3 only and ignores higher mask bits. A mask of 0xD is binary 1101, so it
// touches buttons 0, 2 and 3 and leaves 1 as it was. A null controller does nothing, and a null
// button is skipped.
void qelTestShowButtons(cQelTestSatellite* controller, u32 mask, bool shown) {
    if (!controller) return;
    for (u32 n = 0; n < 4; ++n)
        if ((mask >> n) & 1u)
            if (uQelTestGuiButton* b = controller->getButton(n)) b->setDisplaySwitch(shown);
}

// ---- Network ----

void uQelTestMaintenanceSatCom::drawPage() {
    cQelTestServices& s = services();
    drawHeader("[SATELLITE NETWORK TEST]");
    mItemCount = drawItems(kTestSatCheckReturn.mRows, mCursor, 0, 1, false);
    drawText(7, 9, "PC NETWORK COMMUNICATION      CONDITION");
    drawText(7, 11, " CENTER PC");
    drawText(40, 11, s.isMemberConnected(0) ? "OK" : "NG");
    drawText(7, 14, "I/O NETWORK COMMUNICATION");
    // Stations are shown in pairs numbered from 1. Index 4 or 5 gives (4 & ~1) + 1 = 5 and prints
    // 5 - 6, while an index outside 0 to 5 prints 0 - 0.
    const s32 first = mStation >= 0 && mStation <= 5 ? (mStation & ~1) + 1 : 0;
    drawTextColor(7, 16, kWhite, " SATELLITE %d - %d I/O PCB (COM1)", first, first ? first + 1 : 0);
    drawText(40, 16, s.isBoardReady() ? "OK" : "NG");
}

// RETURN is the only row, so there is no other item to start and the result is dropped.
void uQelTestMaintenanceSatCom::updatePage() { listInput(kTestSatCheckReturn.mRows, -1); }

// ---- Inputs ----

void uQelTestMaintenanceSatInput::drawPage() {
    cQelTestServices& s = services();
    drawHeader("[SATELLITE INPUT TEST]");
    drawText(3, 6, "RETURN  ->  [TEST/ENTER + CANCEL] BUTTON");
    drawText(9, 9, "MAINTENANCE PANEL");
    underline(9, 10, 29);
    drawTextColor(12, 11, kWhite, "TEST/ENTER BUTTON      %s",
                  testSatCheckOnOff(s.isHeld(mStation, cQelTestServices::SW_ENTER)));
    drawTextColor(12, 13, kWhite, "CANCEL BUTTON          %s",
                  testSatCheckOnOff(s.isHeld(mStation, cQelTestServices::SW_CANCEL)));
    drawTextColor(12, 15, kWhite, "DOWN BUTTON            %s",
                  testSatCheckOnOff(s.isHeld(mStation, cQelTestServices::SW_DOWN)));
    drawTextColor(12, 17, kWhite, "UP BUTTON              %s",
                  testSatCheckOnOff(s.isHeld(mStation, cQelTestServices::SW_UP)));
    // This row prints the reverse of the raw input: a set input reads OFF, a clear one ON, unlike
    // the button rows.
    drawTextColor(12, 20, kWhite, "SATELLITE SWITCH       %s",
                  s.isInputOn(mStation, cQelTestServices::INPUT_SATELLITE_SWITCH) ? "OFF" : " ON");
    drawText(9, 22, "CONTROL PANEL");
    underline(9, 23, 29);
    drawTextColor(12, 24, kWhite, "PAYOUT BUTTON          %s",
                  testSatCheckOnOff(s.isInputOn(mStation, cQelTestServices::INPUT_PAYOUT)));
    drawText(9, 28, "MAINTENANCE DOOR");
    underline(9, 29, 29);
    drawTextColor(12, 30, kWhite, "DOOR SWITCH          %s",
                  s.isInputOn(mStation, cQelTestServices::INPUT_DOOR) ? " OPEN" : "CLOSE");
}

// Leaving takes two steps, so TEST/ENTER and CANCEL can each be tried alone without closing the
// page. The button combination or a touch cancel only arms it; the page closes on an update where
// isNoInput holds, so the arming press is not carried over to whatever is shown next.
void uQelTestMaintenanceSatInput::updatePage() {
    if (isReturnCombo(true) || isTouchCancel()) mLeaveArmed = 1;
    if (mLeaveArmed && isNoInput(true)) {
        requestClose();
        restoreBackground(-1);
    }
}

// ---- Lamps ----

void uQelTestMaintenanceSatLamp::initPage() {
    setBackground(1);
    services().setLampTest(mStation, true);
}

// Clears the devices and mLamp together, so the texts drawn from mLamp agree with what was last
// sent.
void uQelTestMaintenanceSatLamp::allOff() {
    services().setPayoutLamp(mStation, 0);
    services().setLampBoardPattern(mStation, 0);
    mLamp[0] = mLamp[1] = 0;
}

void uQelTestMaintenanceSatLamp::drawPage() {
    drawHeader("[SATELLITE LAMP TEST]");
    mItemCount = drawItems(kLamp.mRows, mCursor, 0, 1, false);
    for (u32 i = 0; i < 2; ++i) {
        const s32 row = i == 0 ? 10 : 13;
        // ON starts one column further right than OFF, so both end at column 25; the underline
        // takes the length of the word.
        if (mLamp[i]) {
            drawText(24, row, "ON");
            underline(24, row + 1, 2);
        } else {
            drawText(23, row, "OFF");
            underline(23, row + 1, 3);
        }
    }
}

void uQelTestMaintenanceSatLamp::updatePage() {
    cQelTestServices& s = services();
    const bool down = isDown(true);
    // DOWN wins when both are pressed, since isUp is not asked then.
    const bool up = !down && isUp(true);
    if (down || up) {
        mCursor = down ? nextItem(kLamp.mRows, mCursor, mItemCount) : prevItem(kLamp.mRows, mCursor, mItemCount);
        // Moving the cursor puts out both lamps, so a lamp stays lit only while the cursor rests
        // on its row.
        allOff();
    } else if (isCancel(true) || (mCursor == 0 && isEnter(true))) {
        requestClose();
        restoreBackground(-1);
        s.setLampTest(mStation, false);
        allOff();
    } else if (mCursor == 1 && isEnter(true)) {
        mLamp[0] = mLamp[0] ? 0 : 1;
        s.setPayoutLamp(mStation, mLamp[0]);
    } else if (mCursor == 2 && isEnter(true)) {
        mLamp[1] = mLamp[1] ? 0 : 1;
        // The board takes a pattern number, not a flag; 0 is the value allOff sends too.
        s.setLampBoardPattern(mStation, mLamp[1] ? kLampPattern : 0);
    }
}

// ---- Display patterns ----

void uQelTestMaintenanceSatLcdColor::initPage() {
    // The cross-hatch and white pages override only pattern() and hasText(), so this one body
    // serves all three with background 4, 5 or 6.
    setBackground(pattern());
    // 0xF hides all four buttons so they do not cover the pattern; updatePage has to show them
    // again on leaving.
    qelTestShowButtons(getController(), 0xF, false);
    mShowVersion = false;
}

void uQelTestMaintenanceSatLcdColor::drawPage() {
    if (!hasText()) return;
    drawHeader("[LCD COLOR BAR TEST]");
    drawText(2, 6, "RETURN -> CANCEL BUTTON OR PANEL TOUCH");
}

void uQelTestMaintenanceSatLcdColor::updatePage() {
    if (isCancel(true) || services().isTapped(mStation, cQelTestServices::kAreaScreen)) {
        requestClose();
        restoreBackground(1);
        qelTestShowButtons(getController(), 0xF, true);
    }
}

// ---- Speakers ----

void uQelTestMaintenanceSatSpeaker::switchItem(u32 i, bool on) {
    // Items 0 and 1 are sound effects on this station; items 2 and 3 become speaker switches 0 and
    // 1. Cursor row 4, for example, is item 3 and ends as setSpeakerSwitch(1, on). mOn is written
    // here alone, so going around this method would leave the START and STOP texts wrong.
    cQelTestServices& s = services();
    mOn[i] = on ? 1 : 0;
    if (i < 2) {
        if (on)
            s.playTestSe(mStation, i == 0 ? kNoiseSe : kToneSe, 1.0f);
        else
            s.stopTestSe(mStation, i == 0 ? kNoiseSe : kToneSe);
    } else {
        s.setSpeakerSwitch(i - 2, on);
    }
}

void uQelTestMaintenanceSatSpeaker::stopAll() {
    // Items that are already off are passed over, so no stop is sent for a sound that was not
    // started.
    for (u32 i = 0; i < 4; ++i)
        if (mOn[i]) switchItem(i, false);
}

void uQelTestMaintenanceSatSpeaker::drawPage() {
    drawHeader("[SPEAKER TEST]");
    mItemCount = drawItems(kSpeaker.mRows, mCursor, 0, 1, false);
    drawText(7, 9, "SATELLITE SOUND");
    drawText(7, 14, "CENTER SOUND");
    // These are the screen rows of items 1 to 4 in kSpeakerDefs; move both together.
    static constexpr s32 kRows[] = {10, 11, 15, 16};
    for (u32 i = 0; i < 4; ++i) {
        if (mOn[i]) {
            drawText(45, kRows[i], " STOP");
            underline(46, kRows[i] + 1, 4);
        } else {
            drawText(45, kRows[i], "START");
            underline(45, kRows[i] + 1, 5);
        }
    }
}

void uQelTestMaintenanceSatSpeaker::updatePage() {
    const bool down = isDown(true);
    const bool up = !down && isUp(true);
    if (down || up) {
        mCursor = down ? nextItem(kSpeaker.mRows, mCursor, mItemCount) : prevItem(kSpeaker.mRows, mCursor, mItemCount);
        // Stopping on each cursor move means at most one of the four sounds is on at a time.
        stopAll();
    } else if (isCancel(true) || (mCursor == 0 && isEnter(true))) {
        requestClose();
        restoreBackground(-1);
        // Runs before releaseRight, so the center's speakers are switched off while the speaker
        // right is still held.
        stopAll();
        services().releaseRight(cQelTestServices::RIGHT_SPEAKER, mStation);
    } else if (mCursor >= 1 && mCursor <= 4 && isEnter(true)) {
        // The cursor is 1 to 4 here, so i is 0 to 3 and stays inside mOn.
        const u32 i = static_cast<u32>(mCursor - 1);
        switchItem(i, mOn[i] == 0);
    }
}

// ---- Touch markers ----

void uQelTestMaintenanceSatTouch::initPage() {
    setBackground(0);
    // Button 1 is left alone; the other three are hidden until CANCEL shows them all again.
    qelTestShowButtons(getController(), 0xD, false);
}

void uQelTestMaintenanceSatTouch::drawPage() {
    drawHeader("[TOUCH PANEL TEST]");
    drawText(3, 6, "RETURN -> CANCEL BUTTON");
}

void uQelTestMaintenanceSatTouch::updatePage() {
    // The first update only moves on, the second turns the markers on, and from the third on
    // CANCEL is read. No exit is possible before the markers are on, so the exit branch can turn
    // them off without a check.
    switch (mState) {
        case eState::Start: mState = eState::Markers; return;
        case eState::Markers:
            services().setTouchMarkers(mStation, true);
            mState = eState::Touch;
            return;
        default:
            if (isCancel(true)) {
                requestClose();
                restoreBackground(-1);
                qelTestShowButtons(getController(), 0xF, true);
                services().setTouchMarkers(mStation, false);
            }
            return;
    }
}
