/*
 * Lets an operator run the center's ball handling, see the state of its links and watch its
 * sensors. The ball page is a state machine: a menu choice, a timer or a pocket change selects a
 * command state, which sends a code over the center channel and moves to a wait state until the
 * answer arrives. A center error suspends that machine and leaves the operator only the choice to
 * clear the error or go back. The network page derives its texts from the link and error state on
 * each draw. The status page shows live sensor and motor states beside counter changes kept since
 * opening or the last COUNT CLEAR.
 */
#include "game/satellite/testmode/uQelTestCenterDevice.h"

#include <cstdio>
#include <cstring>

#include "game/satellite/testmode/cQelTestServices.h"

VX_DTI_DEFINE(uQelTestMaintenanceCenBallMaintenance, uQelTestMenuBase, 0);
VX_DTI_DEFINE(uQelTestMaintenanceCenCom, uQelTestMenuBase, 0);
VX_DTI_DEFINE(uQelTestMaintenanceCenMechaStatus, uQelTestMenuBase, 0);

namespace {

constexpr cQelTestItemDef kBallDefs[] = {{7, 6, "RETURN"}, {7, 10, "BALL ALL SHOOT"}, {7, 13, "BALL ENTRY"}};
constexpr cQelTestItemDef kReturnDefs[] = {{7, 6, "RETURN"}};
constexpr cQelTestItemDef kStatusDefs[] = {{7, 6, "RETURN"}, {7, 10, "COUNT CLEAR"}};
// Not const like the two tables below, because drawPage hides and shows its rows 1 and 2.
cQelTestItemTable<3> gBall(kBallDefs);
const cQelTestItemTable<1> kReturn(kReturnDefs);
const cQelTestItemTable<2> kStatus(kStatusDefs);

// Both words are three characters wide, so the counts printed after them stay in line.
const char* onOff(bool on) { return on ? " ON" : "OFF"; }

// Draws a state word underlined over its letters (leading blanks left out).
void underlined(uQelTestMenuBase& page, s32 col, s32 row, const char* word) {
    page.drawText(col, row, word);
    // The line starts under the first letter: " STOP" at column 28 has one leading blank, so the
    // line starts at column 29 and is 4 long. The terminator ends the scan for a word made of
    // blanks alone.
    s32 lead = 0;
    while (word[lead] == ' ') ++lead;
    page.drawLine(col + lead, row + 1, static_cast<s32>(std::strlen(word)) - lead, uQelTestDrawString::kWhite, true);
}

}  // namespace

bool cQelTestDeviceError::draw(uQelTestMenuBase& page) const {
    // Clearing is tested first, so the wait text stays up after the error itself has gone and
    // until the page drops mClearing. A result of true tells the page to draw nothing more.
    if (mClearing) {
        page.drawTextColor(8, 7, uQelTestDrawString::kRed, "PLEASE WAIT FOR ERROR CANCEL");
        return true;
    }
    if (!mShown) return false;
    if (mSeconds > 0)
        page.drawTextColor(8, 7, uQelTestDrawString::kRed, "PLEASE WAIT : %2d", mSeconds);
    else
        page.drawTextColor(8, 7, uQelTestDrawString::kRed, "CAN NOT USE! PLEASE CANCEL THIS ERROR");
    char code[160];
    std::snprintf(code, sizeof code, "%4u:%s", cQelTestServices::errorNumber(mRow), cQelTestServices::errorText(mRow));
    page.drawTextColor(8, 8, uQelTestDrawString::kRed, "<ERROR CODE %s>", code);
    return true;
}

// ---- Ball maintenance ----

s32 uQelTestMaintenanceCenBallMaintenance::pocketTotal() {
    cQelTestServices::CenterMechanics m;
    if (!services().readCenterMechanics(&m)) return 0;
    u32 total = 0;
    // Counters 0 to 17 are the ones the status page lists under MAIN POCKET; the other 18 belong
    // to further sensors and must stay out of the sum.
    for (u32 i = 0; i < 18; ++i) total += m.mCount[i];
    return static_cast<s32>(total);
}

void uQelTestMaintenanceCenBallMaintenance::initPage() {
    mBallCount = services().getCenterBallCount();
    // Both totals start equal, so counts made before the page opened do not start the stirring on
    // the first update.
    mPocketTotal = mSavedPocketTotal = pocketTotal();
}

void uQelTestMaintenanceCenBallMaintenance::drawPage() {
    drawHeader("[BALL MAINTENANCE]");
    const bool blocked = mError.mShown || mError.mClearing;
    // With an error shown or being cleared only RETURN remains, and the device texts below are
    // skipped as well. The flags are set before drawItems so that the same draw already uses them.
    gBall.mRows[1].mVisible = blocked ? 0 : 1;
    gBall.mRows[2].mVisible = blocked ? 0 : 1;
    mItemCount = drawItems(gBall.mRows, mCursor, 0, 1, false);
    if (mError.draw(*this)) return;
    if (mShooting)
        underlined(*this, 28, 10, " STOP");
    else
        underlined(*this, 28, 10, "START");
    if (mFinishing)
        underlined(*this, 27, 13, "  WAIT");
    else if (mEntering)
        underlined(*this, 27, 13, "FINISH");
    else
        underlined(*this, 27, 13, " START");
    if (mEntering && !mFinishing) {
        drawText(42, 13, "PLEASE PUT THE BALL");
        drawText(42, 15, "FINISH TO PUSH TEST/ENTER BUTTON");
    }
}

// The next state is stored together with the sending, so a code goes out once and the following
// updates only poll for the answer.
void uQelTestMaintenanceCenBallMaintenance::send(u8 code, eState next) {
    mCommand.send(services().getSeatData(mStation), code);
    mState = next;
}

bool uQelTestMaintenanceCenBallMaintenance::answered() const {
    return mCommand.isDone(services().getSeatData(mStation));
}

// The order of the steps matters. Stirring and run timers may change mState before the switch, so
// their command goes out in the same update, while a state chosen by updateMenu is acted on in the
// next one.
void uQelTestMaintenanceCenBallMaintenance::updatePage() {
    cQelTestServices& s = services();
    const f32 dt = frameTime();

    // 1-3. The pockets and the automatic stirring.
    mPocketTotal = pocketTotal();
    // Stirring is judged only while the menu is idle. The first change of the total loads 900 and
    // sends the start; each later change loads 900 again, and once the timer falls below zero the
    // stop is sent. The timer stands still while a command waits for its answer.
    if (mState == eState::Menu && !mShooting && !mEntering) {
        if (mAutoStir) {
            if (mPocketTotal != mSavedPocketTotal) mTimerC = kStirTime;
            mTimerC -= dt;
            if (mTimerC < 0.0f) mState = eState::StirStop;
        } else if (mPocketTotal != mSavedPocketTotal) {
            mTimerC = kStirTime;
            mAutoStir = 1;
            mState = eState::StirStart;
        }
    }
    // Saved in all states, so pocket changes during a run or a wait are taken in here and do not
    // start stirring afterwards.
    mSavedPocketTotal = mPocketTotal;

    // 4. The station's center error.
    mError.mRow = s.getCenterError(mStation);
    mError.mShown = mError.mRow != 0;
    mError.mSeconds = mError.mShown ? s.getErrorWaitSeconds(mStation, mError.mRow) : 0;

    // 5-6. The run timers.
    updateTimers(s, dt);

    // 7. An error takes over the page.
    if (mError.mShown) {
        // The cursor moves to RETURN, the only row left visible while the error stands.
        mCursor = 0;
        // Cancel counts only after the waiting time has run out. The new state replaces whatever
        // command was pending, and dropping the run flags stops their timers.
        if (mError.mSeconds <= 0 && isCancel(true)) {
            s.clearError(mStation, mError.mRow);
            mShooting = mEntering = 0;
            mError.mClearing = true;
            mState = eState::ClearError;
        } else if (!mError.mClearing && isEnter(true)) {
            requestClose();
            mShooting = mEntering = 0;
        }
        // The switch is not reached while the error is shown, so no command is sent and no answer
        // is taken. The clear command therefore goes out only once getCenterError reports 0 again.
        return;
    }

    // 8. The state machine.
    switch (mState) {
        case eState::Menu: updateMenu(s); break;
        case eState::ShootStart: send(41, eState::ShootStartWait); return;
        case eState::ShootStartWait:
            if (answered()) {
                // The flag is set on the answer and not on the request, so the run timers loaded
                // in updateMenu begin to count only when the center has confirmed.
                mShooting = 1;
                mState = eState::Menu;
            }
            return;
        case eState::ShootStop: send(42, eState::ShootStopWait); return;
        case eState::ShootStopWait:
            if (answered()) {
                mShooting = 0;
                mState = eState::Menu;
            }
            return;
        case eState::EntryStart: send(43, eState::EntryStartWait); return;
        case eState::EntryStartWait:
            if (answered()) {
                mEntering = 1;
                mState = eState::Menu;
            }
            return;
        case eState::EntryFinish:
            send(44, eState::EntryFinishWait);
            // Starts the finish countdown in updateTimers, which aborts the entry if the center
            // does not answer in time.
            mFinishing = 1;
            return;
        case eState::EntryFinishWait:
            if (answered()) {
                mEntering = mFinishing = 0;
                mState = eState::Menu;
            }
            return;
        case eState::Abort: send(2, eState::AbortWait); return;
        case eState::AbortWait:
            if (answered()) {
                // When the operator left during a run, the page closes only after the center has
                // answered the abort. The run flags stay set until then.
                if (mLeaveAfterAbort) {
                    mLeaveAfterAbort = 0;
                    requestClose();
                    mShooting = mEntering = 0;
                }
                mState = eState::Menu;
            }
            return;
        case eState::ClearError: send(1, eState::ClearWait); return;
        case eState::ClearWait:
            if (answered()) {
                // Ends the wait text and brings the two device rows back at the next draw.
                mError.mClearing = false;
                mState = eState::Menu;
            }
            return;
        case eState::StirStart: send(7, eState::StirStartWait); return;
        case eState::StirStartWait:
            if (answered()) mState = eState::Menu;
            return;
        case eState::StirStop: send(8, eState::StirStopWait); return;
        case eState::StirStopWait:
            if (answered()) {
                mState = eState::Menu;
                // Cleared only on the answer, so the next pocket change starts a new stirring
                // cycle.
                mAutoStir = 0;
            }
            return;
        default: mState = eState::Menu; return;
    }
}

// Ends runs that go on too long, in units of frameTime. Shooting stops after 900 without a change
// of the ball count, or after 9000 in total even if balls keep coming. Entry has the same total
// limit, plus 1800 for the finish.
void uQelTestMaintenanceCenBallMaintenance::updateTimers(cQelTestServices& s, f32 dt) {
    if (mShooting && !mError.mClearing) {
        const u32 balls = s.getCenterBallCount();
        if (balls != mBallCount) {
            mBallCount = balls;
            // Any change of the ball count restarts the quiet time, but mTimerB is left alone so
            // the total limit still holds.
            mTimerA = kShootQuiet;
        }
        mTimerA -= dt;
        mTimerB -= dt;
        if (mTimerA <= 0.0f || mTimerB <= 0.0f) {
            mShooting = 0;
            mState = eState::ShootStop;
        }
    }
    if (mEntering) {
        if (mFinishing) {
            // Loaded when entry was requested but counted only from FINISH on, so the time spent
            // putting balls in does not use it up.
            mTimerA -= dt;
            if (mTimerA <= 0.0f) {
                mEntering = 0;
                mFinishing = 0;
                // Replaces EntryFinishWait, so a missing answer to the finish command cannot hold
                // the page.
                mState = eState::Abort;
            }
        }
        mTimerB -= dt;
        if (mTimerB <= 0.0f) {
            mEntering = 0;
            mState = eState::Abort;
        }
    }
}

void uQelTestMaintenanceCenBallMaintenance::updateMenu(cQelTestServices& s) {
    const bool down = isDown(true);
    // Down wins when both are pressed, so the cursor moves by one item at most per update.
    const bool up = !down && isUp(true);
    if (down || up) {
        mCursor = down ? nextItem(gBall.mRows, mCursor, mItemCount) : prevItem(gBall.mRows, mCursor, mItemCount);
        // Moving the cursor off a running item aborts the run, so no run goes on with the cursor
        // on another row.
        if (mShooting || mEntering) {
            mShooting = mEntering = mFinishing = 0;
            mState = eState::Abort;
        }
    } else if (isCancel(true) || (mCursor == 0 && isEnter(true))) {
        if (mShooting || mEntering) {
            // Leaving during a run goes through the abort first; AbortWait sees this flag and
            // closes the page.
            mLeaveAfterAbort = 1;
            mState = eState::Abort;
        } else {
            requestClose();
        }
    } else if (mCursor == 1 && isEnter(true)) {
        if (mShooting) {
            mState = eState::ShootStop;
        } else {
            // Both limits and the reference ball count are set before the start command, so the
            // first timer step after the answer works with fresh values.
            mTimerA = kShootQuiet;
            mTimerB = kRunLimit;
            mBallCount = s.getCenterBallCount();
            mAutoStir = 0;
            mState = eState::ShootStart;
        }
    } else if (mCursor == 2 && isEnter(true)) {
        if (mEntering) {
            // The same row starts and finishes: the first press begins the entry, the next one,
            // with mEntering set, asks the center to finish it.
            mState = eState::EntryFinish;
        } else {
            mTimerA = kEntryFinish;
            mTimerB = kRunLimit;
            mBallCount = s.getCenterBallCount();
            mAutoStir = 0;
            mState = eState::EntryStart;
        }
    }
}

// ---- Network test ----

void uQelTestMaintenanceCenCom::drawPage() {
    cQelTestServices& s = services();
    drawHeader("[CENTER NETWORK TEST]");
    mItemCount = drawItems(kReturn.mRows, mCursor, 0, 1, false);
    drawText(7, 10, "PC NETWORK COMMUNICATION     CONDITION");
    static const char* const kNames[] = {"SATELLITE 1-2 PC                ", "SATELLITE 3-4 PC                ",
                                         "SATELLITE 5-6 PC                "};
    // With the station's own link down nothing can be said about the other PCs, so they read
    // UNKNOWN and only this PC reads NG. With the link up this PC is OK without a session check.
    const bool down = s.hasNetworkError(mStation);
    const s32 self = s.getPcNumber();
    for (s32 pc = 1; pc <= 3; ++pc) {
        const char* state = nullptr;
        if (down)
            state = pc == self ? "NG" : "UNKNOWN";
        else
            state = pc == self || s.isMemberConnected(static_cast<u32>(pc)) ? "OK" : "NG";
        drawTextColor(8, 11 + pc, kWhite, "%s%s", kNames[pc - 1], state);
        // The names are padded to 32 characters, so the state drawn from column 8 begins at column
        // 40, where its underline starts.
        drawLine(40, 12 + pc, static_cast<s32>(std::strlen(state)), kWhite, true);
    }
    drawText(7, 17, "PC NETWORK COMMUNICATION     CONDITION");
    const char* roulette = "OK";
    const char* main = s.holdsError(mStation, 63) ? "NG" : "OK";
    // The order sets the priority. A lost link or row 64 makes both boards UNKNOWN; otherwise row
    // 62 gives NG for the roulette board and hides the state of the main board. Row 63 shows as NG
    // only when none of these holds.
    if (down || s.holdsError(mStation, 64)) {
        roulette = main = "UNKNOWN";
    } else if (s.holdsError(mStation, 62)) {
        roulette = "NG";
        main = "UNKNOWN";
    }
    drawTextColor(8, 19, kWhite, "ROULETTE I/O PCB                %s", roulette);
    drawTextColor(8, 20, kWhite, "CENTER MAIN I/O PCB             %s", main);
}

void uQelTestMaintenanceCenCom::updatePage() { listInput(kReturn.mRows, -1); }

// ---- Mechanics status ----

void uQelTestMaintenanceCenMechaStatus::snapshot() {
    // The structure starts zeroed, so the helper never gets uninitialised counts.
    cQelTestServices::CenterMechanics m;
    services().readCenterMechanics(&m);
    snapshotCenterCounters(&mCounters, m.mCount);
}

void uQelTestMaintenanceCenMechaStatus::initPage() {
    setBackground(1);
    snapshot();
    // Sent once on opening; nothing in this page waits for the answer.
    mCommand.send(services().getSeatData(mStation), 50);
}

void uQelTestMaintenanceCenMechaStatus::updatePage() {
    cQelTestServices::CenterMechanics m;
    services().readCenterMechanics(&m);
    updateCenterCounterDeltas(&mCounters, m.mCount);
    // Row 1 is COUNT CLEAR, which takes the current counts through the same path as opening the
    // page.
    if (listInput(kStatus.mRows, -1) == 1) snapshot();
}

void uQelTestMaintenanceCenMechaStatus::drawPage() {
    drawHeader("[CENTER MECHA STATUS]");
    mItemCount = drawItems(kStatus.mRows, mCursor, 0, 1, false);
    cQelTestServices::CenterMechanics m;
    services().readCenterMechanics(&m);
    const u32* c = mCounters.mChanges;
    // One index serves both the sensor state and its count, as the two arrays share their order.
    // The format must take a string and then a number.
    auto sensorLine = [&](s32 col, s32 row, const char* format, u32 i) {
        drawTextColor(col, row, kWhite, format, onOff(m.mSensor[i]), c[i]);
    };
    drawText(5, 13, "(MAIN POCKET)");
    drawText(12, 14, "POCKET");
    for (u32 i = 0; i < 18; ++i)
        drawTextColor(19, 14 + static_cast<s32>(i), kWhite, "%2u %s %03u", i + 1, onOff(m.mSensor[i]), c[i]);
    drawText(5, 32, "(CENTER POCKET)");
    drawText(7, 33, "LUCKY POCKET");
    // The lucky pockets follow the 18 main pockets, at indexes 18 to 20.
    for (u32 i = 0; i < 3; ++i)
        drawTextColor(19, 33 + static_cast<s32>(i), kWhite, "%2u %s %03u", i + 1, onOff(m.mSensor[18 + i]), c[18 + i]);
    drawText(36, 13, "BALL LIFTER");
    drawTextColor(36, 14, kWhite, " MOTOR              %s", onOff(m.mMotor[4]));
    sensorLine(36, 15, " MOVE SENSOR        %s %03u", 29);
    sensorLine(36, 16, " WAIT SENSOR        %s %03u", 30);
    sensorLine(36, 17, " EXIT SENSOR        %s %03u", 31);
    drawText(36, 20, "TURN TABLE");
    drawTextColor(36, 21, kWhite, " MOTOR              %s", onOff(m.mMotor[5]));
    sensorLine(36, 22, " POSITION SENSOR A  %s %03u", 32);
    sensorLine(36, 23, " POSITION SENSOR B  %s %03u", 33);
    sensorLine(36, 24, " POSITION SENSOR C  %s %03u", 34);
    drawText(35, 26, "STIRRING DEVICE");
    drawTextColor(36, 27, kWhite, " MOTOR              %s", onOff(m.mMotor[6]));
    sensorLine(36, 28, " MOVE SENSOR        %s %03u", 35);
    drawText(68, 13, "(CENTER POCKET)");
    drawText(68, 14, " LUCKY POCKET COVER LIFTER");
    drawTextColor(68, 15, kWhite, "  MOTOR            %s", onOff(m.mMotor[0]));
    sensorLine(68, 16, "  UP SENSOR        %s %03u", 21);
    sensorLine(68, 17, "  DOWN SENSOR      %s %03u", 22);
    // Each lifter has its motor after the cover's and a pair of sensors. For l = 2 the block
    // starts at row 32, with motor 3, up sensor 27 and down sensor 28, just before the ball
    // lifter's 29.
    for (u32 l = 0; l < 3; ++l) {
        const s32 top = 20 + 6 * static_cast<s32>(l);
        drawTextColor(69, top, kWhite, "LUCKY POCKET %u LIFTER", l + 1);
        drawTextColor(69, top + 1, kWhite, " MOTOR            %s", onOff(m.mMotor[1 + l]));
        sensorLine(69, top + 2, " UP SENSOR        %s %03u", 23 + 2 * l);
        sensorLine(69, top + 3, " DOWN SENSOR      %s %03u", 24 + 2 * l);
    }
}
