/*
 * Lets an operator run the center's devices by hand and test the pockets with sets of balls. Both
 * pages are state machines: updatePage reads the mechanics, deals with a center error first, and
 * only then lets the current state act. A state sends a numeric command through mCommand, and a
 * later state waits until answered confirms that same code. drawPage shows the state and the
 * sensors, and it also sets the row visibility and mItemCount that cursor movement relies on. A
 * cover that is not down is moved only after the operator agrees in a dialog.
 */
#include "game/satellite/testmode/uQelTestRoulette.h"

#include <cstring>

#include "game/satellite/testmode/uQelTestMenuSub.h"

VX_DTI_DEFINE(uQelTestMaintenanceCenRoulette, uQelTestMenuBase, 0);
VX_DTI_DEFINE(uQelTestMaintenanceCenRouletteAuto, uQelTestMenuBase, 0);

namespace {

using namespace qelTestSensor;

// Entries stand in the order of the page's eRow, since buildItems is given ROW_COUNT and the code
// indexes mItems by eRow. A new row needs its enum value at the same place.
constexpr cQelTestItemDef kRouletteDefs[] = {
    {7, 6, "RETURN"},
    {7, 10, "BALL LIFTER"},
    {7, 11, "TURN TABLE"},
    {7, 12, "STIRRING DEVICE"},
    {7, 13, "LUCKY POCKET COVER LIFTER"},
    {7, 14, "LUCKY POCKET 1 LIFTER"},
    {7, 15, "LUCKY POCKET 2 LIFTER"},
    {7, 16, "LUCKY POCKET 3 LIFTER"},
    {7, 18, "LUCKY POCKET 1 LAMP TEST"},
    {7, 19, "LUCKY POCKET 2 LAMP TEST"},
    {7, 20, "LUCKY POCKET 3 LAMP TEST"},
};
// Same order as the eRow of the pocket test. drawPage writes the values beside these rows with
// literal row numbers (10, 12, 14, 16), so moving a row here means moving its value there.
constexpr cQelTestItemDef kAutoDefs[] = {{7, 6, "RETURN"},         {7, 10, "BALL COUNT/SET"}, {7, 12, "SET COUNT"},
                                         {7, 14, "CENTER POCKET"}, {7, 16, "AUTO TEST"},      {7, 20, "COUNT CLEAR"}};

constexpr const char* kCoverMessage = "CLOSE THE LUCKY POCKET COVER. OK ?";

const char* testRouletteOnOff(bool on) { return on ? " ON" : "OFF"; }

// Words are padded with leading spaces to keep a fixed width, and the line skips that padding. "
// ON" at column 38 gets a line of 2 cells from column 39, "OFF" one of 3 cells from column 38.
void underlinedWord(uQelTestMenuBase& page, s32 col, s32 row, const char* word) {
    page.drawText(col, row, word);
    s32 lead = 0;
    while (word[lead] == ' ') ++lead;
    page.drawLine(col + lead, row + 1, static_cast<s32>(std::strlen(word)) - lead, uQelTestDrawString::kWhite, true);
}

cQelTestServices::CenterMechanics read(cQelTestServices& s) {
    cQelTestServices::CenterMechanics m;
    s.readCenterMechanics(&m);
    return m;
}

}  // namespace

// ---- Roulette test ----

uQelTestMaintenanceCenRoulette::~uQelTestMaintenanceCenRoulette() { dropDialog(mpDialog); }

// Tells whether a row's device counts as moving, from the page's own flags and not from the motor
// signals. The lamp rows and RETURN give false.
bool uQelTestMaintenanceCenRoulette::isRunning(s32 row) const {
    switch (row) {
        case ROW_BALL_LIFTER: return mBallLifter != 0;
        case ROW_TURN_TABLE: return mTurnTable != 0;
        case ROW_STIRRING: return mStirring != 0;
        case ROW_COVER: return mCoverMoving != 0;
        case ROW_LIFTER1:
        case ROW_LIFTER2:
        case ROW_LIFTER3: return mLifterMoving[row - ROW_LIFTER1] != 0;
        default: return false;
    }
}

void uQelTestMaintenanceCenRoulette::send(u8 code) { mCommand.send(services().getSeatData(mStation), code); }

// The code must match the last one sent, so the completion of some other command cannot move a
// state on.
bool uQelTestMaintenanceCenRoulette::answered(u8 code) const {
    cQelDataSatellite* data = services().getSeatData(mStation);
    return mCommand.getCode() == code && mCommand.isDone(data);
}

// Only the down sensors decide: a cover or lifter stopped halfway counts as open or up, which is
// the stricter reading for the row locks in updatePage.
void uQelTestMaintenanceCenRoulette::readPositions(const cQelTestServices::CenterMechanics& m) {
    mCoverOpen = m.mSensor[kCoverDown] ? 0 : 1;
    for (u32 n = 1; n <= 3; ++n) mLifterUp[n - 1] = m.mSensor[liftDown(n)] ? 0 : 1;
}

void uQelTestMaintenanceCenRoulette::initPage() {
    setBackground(2);
    buildItems(mItems, kRouletteDefs, ROW_COUNT);
    const cQelTestServices::CenterMechanics m = read(services());
    // The counters at entry become the baseline, so the page shows changes since it was opened and
    // not lifetime totals.
    snapshotCenterCounters(&mCounters, m.mCount);
    send(50);
    readPositions(m);
}

void uQelTestMaintenanceCenRoulette::leave() {
    requestClose();
    restoreBackground(-1);
    send(46);
}

// Sends 46 only when a lamp is marked lit, so plain cursor movement does not put a new command in
// place of the last one.
void uQelTestMaintenanceCenRoulette::stopLamps() {
    if (!mLamp[0] && !mLamp[1] && !mLamp[2]) return;
    mLamp[0] = mLamp[1] = mLamp[2] = 0;
    send(46);
}

void uQelTestMaintenanceCenRoulette::drawPage() {
    drawHeader("[ROULETTE TEST]");
    const bool blocked = mError.mShown || mError.mClearing;
    // The loop starts at 1, so RETURN stays visible during an error and the operator can still
    // leave the page.
    for (s32 r = 1; r < ROW_COUNT; ++r) mItems[r].mVisible = blocked ? 0 : 1;
    mItemCount = drawItems(mItems, mCursor, 0, 1, false);
    if (!mError.draw(*this)) {
        for (s32 r = ROW_BALL_LIFTER; r <= ROW_LIFTER3; ++r)
            underlinedWord(*this, 38, mItems[r].mRow, isRunning(r) ? "MOVE" : "STOP");
        // Rows 18 to 20, which must match the lamp rows in kRouletteDefs.
        for (u32 n = 1; n <= 3; ++n)
            underlinedWord(*this, 38, 17 + static_cast<s32>(n), testRouletteOnOff(mLamp[n - 1] != 0));
    }
    const cQelTestServices::CenterMechanics m = read(services());
    const u32* c = mCounters.mChanges;
    drawText(7, 25, "BALL LIFTER");
    drawTextColor(7, 26, kWhite, " MOTOR              %s", testRouletteOnOff(m.mMotor[4]));
    drawTextColor(7, 27, kWhite, " MOVE SENSOR        %s %03u", testRouletteOnOff(m.mSensor[kBallMove]), c[kBallMove]);
    drawTextColor(7, 28, kWhite, " WAIT SENSOR        %s %03u", testRouletteOnOff(m.mSensor[kBallWait]), c[kBallWait]);
    drawTextColor(7, 29, kWhite, " EXIT SENSOR        %s %03u", testRouletteOnOff(m.mSensor[kBallExit]), c[kBallExit]);
    drawText(7, 32, "TURN TABLE");
    drawTextColor(7, 33, kWhite, " MOTOR              %s", testRouletteOnOff(m.mMotor[5]));
    static const char* const kTurn[] = {" POSITION SENSOR A  %s %03u", " POSITION SENSOR B  %s %03u",
                                        " POSITION SENSOR C  %s %03u"};
    // The three position sensors follow each other from kTurnA, at indices 32 to 34, and the
    // stirring sensor comes next at 35.
    for (u32 i = 0; i < 3; ++i)
        drawTextColor(7, 34 + static_cast<s32>(i), kWhite, kTurn[i], testRouletteOnOff(m.mSensor[kTurnA + i]),
                      c[kTurnA + i]);
    drawText(35, 26, "STIRRING DEVICE");
    drawTextColor(36, 27, kWhite, " MOTOR              %s", testRouletteOnOff(m.mMotor[6]));
    drawTextColor(36, 28, kWhite, " MOVE SENSOR        %s %03u", testRouletteOnOff(m.mSensor[kStir]), c[kStir]);
    drawText(68, 15, "(CENTER POCKET)");
    drawText(68, 16, " LUCKY POCKET COVER LIFTER");
    drawTextColor(68, 17, kWhite, "  MOTOR            %s", testRouletteOnOff(m.mMotor[0]));
    drawTextColor(68, 18, kWhite, "  UP SENSOR        %s %03u", testRouletteOnOff(m.mSensor[kCoverUp]), c[kCoverUp]);
    drawTextColor(68, 19, kWhite, "  DOWN SENSOR      %s %03u", testRouletteOnOff(m.mSensor[kCoverDown]),
                  c[kCoverDown]);
    for (u32 n = 1; n <= 3; ++n) {
        // Each lifter block takes six rows: the blocks start at rows 22, 28 and 34.
        const s32 top = 16 + 6 * static_cast<s32>(n);
        drawTextColor(69, top, kWhite, "LUCKY POCKET %u LIFTER", n);
        drawTextColor(69, top + 1, kWhite, " MOTOR            %s", testRouletteOnOff(m.mMotor[n]));
        drawTextColor(69, top + 2, kWhite, " UP SENSOR        %s %03u", testRouletteOnOff(m.mSensor[liftUp(n)]),
                      c[liftUp(n)]);
        drawTextColor(69, top + 3, kWhite, " DOWN SENSOR      %s %03u", testRouletteOnOff(m.mSensor[liftDown(n)]),
                      c[liftDown(n)]);
    }
}

void uQelTestMaintenanceCenRoulette::updatePage() {
    cQelTestServices& s = services();
    const cQelTestServices::CenterMechanics m = read(s);
    updateCenterCounterDeltas(&mCounters, m.mCount);
    mError.mRow = s.getCenterError(mStation);
    mError.mShown = mError.mRow != 0;
    mError.mSeconds = mError.mShown ? s.getErrorWaitSeconds(mStation, mError.mRow) : 0;

    // While an error is reported nothing below runs, so the state machine stands still. The cursor
    // goes to RETURN, the one row left visible.
    if (mError.mShown) {
        mCursor = 0;
        dropDialog(mpDialog);
        // CANCEL clears the error only after the wait time has run out. ENTER on RETURN leaves at
        // any time, unless a clear is already under way.
        if (mError.mSeconds <= 0 && isCancel(true)) {
            // The motion and lamp flags are dropped here because the states that would have reset
            // them are abandoned. Cover and lifter positions are read again from the sensors in
            // ClearWait.
            mBallLifter = mTurnTable = mStirring = mCoverMoving = 0;
            for (u32 i = 0; i < 3; ++i) mLifterMoving[i] = mLamp[i] = 0;
            s.clearError(mStation, mError.mRow);
            mError.mClearing = true;
            // This state gets its turn only once getCenterError returns 0, because the error
            // branch returns before the switch.
            mState = eState::ClearError;
        } else if (!mError.mClearing && isEnter(true)) {
            leave();
        }
        return;
    }

    // Row locks that keep the devices from colliding, worked out before updateMenu tests
    // isSelectable in the same frame. The ball lifter needs the cover and lifters at rest. The
    // cover needs the ball lifter stopped and all three lifters down. A lifter needs an open cover
    // that is not moving and a stopped ball lifter.
    const bool lifterMoving = mLifterMoving[0] || mLifterMoving[1] || mLifterMoving[2];
    const bool lifterUp = mLifterUp[0] || mLifterUp[1] || mLifterUp[2];
    mItems[ROW_BALL_LIFTER].mDisabled = mCoverMoving || lifterMoving ? 1 : 0;
    mItems[ROW_COVER].mDisabled = mBallLifter || lifterMoving || lifterUp ? 1 : 0;
    const u8 liftersOff = mBallLifter || mCoverMoving || !mCoverOpen ? 1 : 0;
    for (s32 r = ROW_LIFTER1; r <= ROW_LIFTER3; ++r) mItems[r].mDisabled = liftersOff;

    switch (mState) {
        case eState::Menu: updateMenu(m); break;
        case eState::Answer: updateAnswer(); break;
        case eState::LifterRun:
        case eState::TableRun:
        case eState::StirringRun: updateMotorRun(); break;
        case eState::LifterStop:
        case eState::TableStop:
        case eState::StirringStop: updateMotorStop(); break;
        case eState::CoverDialog:
            // The page waits here until the operator answers; the devices get no command
            // meanwhile.
            if (!mpDialog || !mpDialog->isAnswered()) return;
            if (mpDialog->isAccepted()) {
                send(11);
                mCoverMoving = 1;
                // During a move mCoverOpen holds the position the cover started from. updateAnswer
                // picks the code to wait for by it and flips it when the move is done, so 1 here
                // means wait for 11 and end as closed.
                mCoverOpen = 1;
                // updateAnswer chooses the device by the cursor, so the cursor has to stand on the
                // cover row.
                mCursor = ROW_COVER;
                mState = eState::Answer;
            } else {
                mState = eState::Menu;
            }
            // Comes after isAccepted has been read, since the dialog holds the answer.
            dropDialog(mpDialog);
            return;
        case eState::ClearError:
            send(1);
            mState = eState::ClearWait;
            return;
        case eState::ClearWait:
            if (answered(1)) {
                mError.mClearing = false;
                // Clearing an error may leave the parts anywhere, so the flags follow the sensors
                // again before the menu opens.
                readPositions(m);
                mState = eState::Menu;
            }
            return;
        default: mState = eState::Menu; return;
    }
}

// Handles one input per frame, with DOWN before UP, then leaving, then ENTER on a selectable row.
// A device row sends its command and goes to Answer, which waits on the same row.
void uQelTestMaintenanceCenRoulette::updateMenu(const cQelTestServices::CenterMechanics& m) {
    const bool down = isDown(true);
    const bool up = !down && isUp(true);
    if (down || up) {
        mCursor = down ? nextItem(mItems, mCursor, mItemCount) : prevItem(mItems, mCursor, mItemCount);
        // Moving off a lamp row puts the lamp out, so at most one lamp is lit from this menu at a
        // time.
        stopLamps();
    } else if (isCancel(true) || (mCursor == ROW_RETURN && isEnter(true))) {
        leave();
    } else if (mCursor > ROW_RETURN && mCursor < ROW_COUNT && mItems[mCursor].isSelectable() && isEnter(true)) {
        switch (mCursor) {
            case ROW_BALL_LIFTER:
                send(5);
                mState = eState::Answer;
                break;
            case ROW_TURN_TABLE:
                send(3);
                // Marked as moving from the request on, while the ball lifter and stirring flags
                // are set when the answer comes.
                mTurnTable = 1;
                mState = eState::Answer;
                break;
            case ROW_STIRRING:
                send(7);
                mState = eState::Answer;
                break;
            case ROW_COVER:
                // With the down sensor on, the cover moves at once with code 10. Otherwise the
                // operator has to agree first, and the dialog state sends 11.
                if (m.mSensor[kCoverDown]) {
                    send(10);
                    mCoverMoving = 1;
                    mCoverOpen = 0;
                    mState = eState::Answer;
                } else if (!mpDialog) {
                    mpDialog = new uQelTestMenuSubCancel();
                    mpDialog->setup(mLayer, mStation, 44, 13, 8, kCoverMessage, 36, 6);
                    addDialog(mpDialog);
                    mState = eState::CoverDialog;
                }
                break;
            case ROW_LIFTER1:
            case ROW_LIFTER2:
            case ROW_LIFTER3: {
                const u32 n = static_cast<u32>(mCursor - ROW_LIFTER1 + 1);
                const bool lowered = m.mSensor[liftDown(n)];
                // Each lifter has a pair of codes, even to raise and odd to lower: 12 and 13 for
                // lifter 1, 14 and 15 for lifter 2, 16 and 17 for lifter 3.
                send(static_cast<u8>(lowered ? 10 + 2 * n : 11 + 2 * n));
                mLifterMoving[n - 1] = 1;
                // Holds the starting position until the move is answered, as mCoverOpen does: a
                // lowered lifter stores 0 and turns to 1 in updateAnswer.
                mLifterUp[n - 1] = lowered ? 0 : 1;
                mState = eState::Answer;
                break;
            }
            default: {
                // Only the lamp rows reach this case. Here n counts from 0, so the lamps send 47,
                // 48 and 49, and switching one off sends 46, the same code stopLamps uses.
                const u32 n = static_cast<u32>(mCursor - ROW_LAMP1);
                mLamp[n] = mLamp[n] ? 0 : 1;
                send(static_cast<u8>(mLamp[n] ? 47 + n : 46));
                break;
            }
        }
    }
}

// Waits for the command sent from the row under the cursor. Nothing here reads buttons, so the row
// cannot change during a wait. Motors go on to their run state; the cover and lifters make a
// single move and return to the menu.
void uQelTestMaintenanceCenRoulette::updateAnswer() {
    switch (mCursor) {
        case ROW_BALL_LIFTER:
            if (answered(5)) {
                mBallLifter = 1;
                mState = eState::LifterRun;
            }
            return;
        case ROW_TURN_TABLE:
            if (answered(3)) {
                mTurnTable = 1;
                mState = eState::TableRun;
            }
            return;
        case ROW_STIRRING:
            if (answered(7)) {
                mStirring = 1;
                mState = eState::StirringRun;
            }
            return;
        case ROW_COVER:
            // Before the flip, 1 means the cover started open and 11 is awaited, 0 means it
            // started closed and 10 is awaited.
            if (answered(mCoverOpen ? 11 : 10)) {
                mCoverMoving = 0;
                mCoverOpen = mCoverOpen ? 0 : 1;
                mState = eState::Menu;
            }
            return;
        default: {
            // Unsigned arithmetic turns a row above the lifters into a huge number: RETURN gives 0
            // - 5 + 1, which wraps to 4294967292. The range test then falls back to the menu
            // before n is used as an index.
            const u32 n = static_cast<u32>(mCursor - ROW_LIFTER1 + 1);
            if (n < 1 || n > 3) {
                mState = eState::Menu;
                return;
            }
            // The up flag already names where the lifter goes.
            const bool goingUp = mLifterUp[n - 1] == 0;
            // Must build the same code as updateMenu. Lifter 2 starting low has the flag at 0, so
            // 14 is awaited and the flag becomes 1.
            if (answered(static_cast<u8>(goingUp ? 10 + 2 * n : 11 + 2 * n))) {
                mLifterMoving[n - 1] = 0;
                mLifterUp[n - 1] = goingUp ? 1 : 0;
                mState = eState::Menu;
            }
            return;
        }
    }
}

// Keeps a motor running until any of the four buttons is pressed. The press is remembered in
// flags, because the cursor move or the leaving has to wait until the motor has confirmed its
// stop.
void uQelTestMaintenanceCenRoulette::updateMotorRun() {
    switch (mState) {
        case eState::LifterRun:
        case eState::TableRun:
        case eState::StirringRun: {
            const bool down = isDown(true);
            const bool up = isUp(true);
            const bool cancel = isCancel(true);
            const bool enter = isEnter(true);
            mDownPressed = down ? 1 : mDownPressed;
            mUpPressed = up ? 1 : mUpPressed;
            mLeave = cancel ? 1 : mLeave;
            if (down || up || cancel || enter) {
                const bool lifter = mState == eState::LifterRun;
                const bool table = mState == eState::TableRun;
                // A motor's stop code is its start code plus one: 5 and 6 for the ball lifter, 3
                // and 4 for the turn table, 7 and 8 for stirring.
                send(lifter ? 6 : (table ? 4 : 8));
                mState = lifter ? eState::LifterStop : (table ? eState::TableStop : eState::StirringStop);
            }
            return;
        }
        default: break;
    }
}

void uQelTestMaintenanceCenRoulette::updateMotorStop() {
    switch (mState) {
        case eState::LifterStop:
        case eState::TableStop:
        case eState::StirringStop: {
            // The same code that updateMotorRun sent; the two choices have to be changed together.
            const u8 stop = mState == eState::LifterStop ? 6 : (mState == eState::TableStop ? 4 : 8);
            if (!answered(stop)) return;
            if (mState == eState::LifterStop) mBallLifter = 0;
            if (mState == eState::TableStop) mTurnTable = 0;
            if (mState == eState::StirringStop) mStirring = 0;
            // Now the remembered press takes effect. DOWN wins if both were pressed, and ENTER
            // alone leaves the cursor where it is.
            if (mDownPressed)
                mCursor = nextItem(mItems, mCursor, mItemCount);
            else if (mUpPressed)
                mCursor = prevItem(mItems, mCursor, mItemCount);
            mDownPressed = mUpPressed = 0;
            mState = eState::Menu;
            // The page closes only after the stop is confirmed, so CANCEL does not leave a motor
            // running behind it.
            if (mLeave) {
                mLeave = 0;
                leave();
            }
            return;
        }
        default: break;
    }
}

// ---- Pocket test ----

uQelTestMaintenanceCenRouletteAuto::~uQelTestMaintenanceCenRouletteAuto() { dropDialog(mpDialog); }

void uQelTestMaintenanceCenRouletteAuto::send(u8 code) { mCommand.send(services().getSeatData(mStation), code); }

bool uQelTestMaintenanceCenRouletteAuto::answered(u8 code) const {
    return mCommand.getCode() == code && mCommand.isDone(services().getSeatData(mStation));
}

void uQelTestMaintenanceCenRouletteAuto::leave() {
    requestClose();
    restoreBackground(-1);
}

// Sets the totals to zero and takes the present counter values as the new baseline. Without the
// copy into mPockets, the next updateShooting would add every earlier hit to mMainHits.
void uQelTestMaintenanceCenRouletteAuto::clearCounts(const cQelTestServices::CenterMechanics& m) {
    mSetsDone = 0;
    mBallsShot = 0;
    for (u32 i = 0; i < 18; ++i) mPockets[i] = m.mCount[i];
    mMainHits = 0;
    snapshotCenterCounters(&mCounters, m.mCount);
}

void uQelTestMaintenanceCenRouletteAuto::initPage() {
    buildItems(mItems, kAutoDefs, ROW_COUNT);
    // Index 2 in both tables, which is 10 balls per set and non stop.
    mSetChoice = mSetEdit = mBallChoice = mBallEdit = 2;
    const cQelTestServices::CenterMechanics m = read(services());
    mPocketInUse = m.mSensor[kCoverDown] ? 0 : 1;
    setBackground(1);
    clearCounts(m);
    send(50);
}

void uQelTestMaintenanceCenRouletteAuto::drawPage() {
    drawHeader("[ROULETTE POCKET TEST]");
    const bool blocked = mError.mShown || mError.mClearing;
    for (s32 r = 1; r < ROW_COUNT; ++r) mItems[r].mVisible = blocked ? 0 : 1;
    mItemCount = drawItems(mItems, mCursor, 0, 1, false);
    static const char* const kSetTexts[] = {"1", "10", "NON STOP"};
    if (!mError.draw(*this)) {
        const s32 balls = kBalls[mBallChoice];
        drawTextColor(32, 10, kWhite, "%2d", balls);
        // The number is printed two cells wide, so a single digit stands at column 33 and the line
        // must start there: 5 gets one cell at 33, 10 gets two from 32.
        underline(balls < 10 ? 33 : 32, 11, balls < 10 ? 1 : 2);
        const char* sets = kSetTexts[mSetChoice];
        const s32 len = static_cast<s32>(std::strlen(sets));
        // Right-aligned to end at column 33: "1" starts at 33 and "NON STOP" with its 8 characters
        // at 26.
        drawText(34 - len, 12, sets);
        underline(34 - len, 13, len);
        underlinedWord(*this, 28, 14, mPocketInUse ? "   USE" : "NO USE");
        // WAIT means that a stop was asked for and the current set is still being finished.
        underlinedWord(*this, 29, 16, mStop ? " WAIT" : (mRunning ? " STOP" : "START"));
        if (mState == eState::Edit && mCursor == ROW_BALLS) {
            const s32 edit = kBalls[mBallEdit];
            drawTextColor(36, 10, kWhite, "-> %2d", edit);
            underline(edit < 10 ? 40 : 39, 11, edit < 10 ? 1 : 2);
        } else if (mState == eState::Edit && mCursor == ROW_SETS) {
            const char* edit = kSetTexts[mSetEdit];
            const s32 n = static_cast<s32>(std::strlen(edit));
            drawText(36, 12, "->");
            drawText(47 - n, 12, edit);
            underline(47 - n, 13, n);
        }
    }
    const cQelTestServices::CenterMechanics m = read(services());
    drawTextColor(76, 10, kWhite, "SET   %04u", mSetsDone);
    drawTextColor(76, 11, kWhite, "BALL  %04u", mBallsShot);
    drawTextColor(69, 12, kWhite, "MAIN POCKET  %04u", mMainHits);
    drawText(61, 14, "(MAIN POCKET)");
    drawText(68, 15, "POCKET");
    for (u32 i = 0; i < 18; ++i)
        drawTextColor(75, 15 + static_cast<s32>(i), kWhite, "%2u %s %03u", i + 1, m.mSensor[i] ? "ON " : "OFF",
                      mCounters.mChanges[i]);
    drawText(61, 33, "(CENTER POCKET)");
    drawText(63, 34, "LUCKY POCKET");
    // The lucky pockets follow the 18 main pockets in the sensor block, at indices 18 to 20.
    for (u32 i = 0; i < 3; ++i)
        drawTextColor(76, 34 + static_cast<s32>(i), kWhite, "%u %s %03u", i + 1, m.mSensor[18 + i] ? "ON " : "OFF",
                      mCounters.mChanges[18 + i]);
}

// Sorts the presses during a run into two kinds of stop. ENTER, DOWN or UP sets mStop, and the
// test ends after the current set. CANCEL on its own returns false, and the caller breaks off the
// set. CANCEL together with another button counts as the gentle stop.
bool uQelTestMaintenanceCenRouletteAuto::readRunButtons() {
    const bool down = isDown(true);
    const bool up = isUp(true);
    const bool cancel = isCancel(true);
    const bool enter = isEnter(true);
    mDownPressed = down ? 1 : mDownPressed;
    mUpPressed = up ? 1 : mUpPressed;
    if (enter || down || up) mStop = 1;
    if (cancel && !enter && !down && !up) {
        mLeave = 1;
        return false;
    }
    return true;
}

void uQelTestMaintenanceCenRouletteAuto::updatePage() {
    cQelTestServices& s = services();
    const cQelTestServices::CenterMechanics m = read(s);
    updateCenterCounterDeltas(&mCounters, m.mCount);
    mError.mRow = s.getCenterError(mStation);
    mError.mShown = mError.mRow != 0;
    mError.mSeconds = mError.mShown ? s.getErrorWaitSeconds(mStation, mError.mRow) : 0;
    // As on the other page, an error holds the state machine and puts the cursor on RETURN.
    // Clearing it also ends the test run, since ClearWait goes back to the menu.
    if (mError.mShown) {
        mCursor = 0;
        if (mError.mSeconds <= 0 && isCancel(true)) {
            s.clearError(mStation, mError.mRow);
            mRunning = 0;
            mError.mClearing = true;
            mState = eState::ClearError;
        } else if (!mError.mClearing && isEnter(true)) {
            leave();
        }
        return;
    }
    bool liftersDown = true;
    for (u32 n = 1; n <= 3; ++n) liftersDown = liftersDown && m.mSensor[liftDown(n)];
    // The pocket row is locked when the cover is off its down sensor and at least one lifter is
    // not down. With the cover down, or with all three lifters down, it can be chosen.
    mItems[ROW_POCKET].mDisabled = !m.mSensor[kCoverDown] && !liftersDown ? 1 : 0;

    switch (mState) {
        case eState::Menu: updateMenu(s, m); break;
        case eState::Edit: updateEdit(); break;
        case eState::CloseCover:
            send(10);
            mState = eState::CloseCoverWait;
            return;
        case eState::CloseCoverWait:
            if (answered(10)) mState = eState::Menu;
            return;
        case eState::OpenCover:
            send(11);
            mState = eState::OpenCoverWait;
            return;
        case eState::OpenCoverWait:
            if (answered(11)) mState = eState::Menu;
            return;
        // Every set begins with code 1, and the balls are ordered only after it is answered.
        case eState::SetStart:
            send(1);
            mState = eState::SetStartWait;
            return;
        case eState::SetStartWait:
            if (answered(1)) mState = eState::Shoot;
            return;
        case eState::Shoot:
            if (!readRunButtons()) {
                mState = eState::Stop;
                return;
            }
            // The command carries the number of balls: 21, 25 or 30 for 1, 5 or 10. updateShooting
            // waits for the same sum. The choice cannot change in between, because Edit is entered
            // only from the menu.
            send(static_cast<u8>(20 + kBalls[mBallChoice]));
            mState = eState::Shooting;
            return;
        case eState::Shooting: updateShooting(s, m); break;
        case eState::CoverDialog:
            if (!mpDialog || !mpDialog->isAnswered()) return;
            if (mpDialog->isAccepted()) {
                // Changed only on consent; a refusal leaves the shown USE as it is.
                mPocketInUse = 0;
                mState = eState::OpenCover;
            } else {
                mState = eState::Menu;
            }
            dropDialog(mpDialog);
            return;
        case eState::ClearError:
            send(1);
            mState = eState::ClearWait;
            return;
        case eState::ClearWait:
            if (answered(1)) {
                mError.mClearing = false;
                mState = eState::Menu;
            }
            return;
        // Reached by CANCEL during a run. Code 2 has to be answered before the page closes.
        case eState::Stop:
            send(2);
            mState = eState::StopWait;
            return;
        case eState::StopWait:
            if (!answered(2)) return;
            if (mDownPressed)
                mCursor = nextItem(mItems, mCursor, mItemCount);
            else if (mUpPressed)
                mCursor = prevItem(mItems, mCursor, mItemCount);
            mDownPressed = mUpPressed = 0;
            mRunning = 0;
            mState = eState::Menu;
            leave();
            return;
        default: mState = eState::Menu; return;
    }
}

void uQelTestMaintenanceCenRouletteAuto::updateMenu(cQelTestServices& s, const cQelTestServices::CenterMechanics& m) {
    if (isDown(true)) {
        mCursor = nextItem(mItems, mCursor, mItemCount);
    } else if (isUp(true)) {
        mCursor = prevItem(mItems, mCursor, mItemCount);
    } else if (isCancel(true) || (mCursor == ROW_RETURN && isEnter(true))) {
        leave();
    } else if (mCursor > ROW_RETURN && mCursor < ROW_COUNT && mItems[mCursor].isSelectable() && isEnter(true)) {
        switch (mCursor) {
            case ROW_BALLS:
            case ROW_SETS:
                // Editing works on copies, so CANCEL can drop them and keep the old choice. Both
                // are loaded because updateEdit picks one by the cursor row.
                mBallEdit = mBallChoice;
                mSetEdit = mSetChoice;
                mState = eState::Edit;
                break;
            case ROW_POCKET:
                mPocketInUse = m.mSensor[kCoverDown] ? 0 : 1;
                if (m.mSensor[kCoverDown]) {
                    mPocketInUse = 1;
                    mState = eState::CloseCover;
                } else if (!mpDialog) {
                    mpDialog = new uQelTestMenuSub();
                    mpDialog->setup(mLayer, mStation, 44, 13, 8, kCoverMessage, 36, 6);
                    addDialog(mpDialog);
                    mState = eState::CoverDialog;
                }
                break;
            case ROW_AUTO:
                mRunning = 1;
                mSetsLeft = kSets[mSetChoice];
                // The ball count at the start is the reference for both the balls shot and the
                // detection of a set's first ball.
                mLastSetBalls = mBallsSeen = static_cast<s32>(s.getCenterBallCount());
                mState = eState::SetStart;
                break;
            // The row that remains is COUNT CLEAR.
            default: clearCounts(m); break;
        }
    }
}

void uQelTestMaintenanceCenRouletteAuto::updateEdit() {
    // Both values are indices into three-entry tables and must stay within 0 to 2.
    s32& edit = mCursor == ROW_BALLS ? mBallEdit : mSetEdit;
    // A step uses up the frame, so CANCEL and ENTER are looked at only when the value did not
    // change.
    if (stepInput(&edit, 1, 2, 0)) {
    } else if (isCancel(true)) {
        mState = eState::Menu;
    } else if (isEnter(true)) {
        if (mCursor == ROW_BALLS)
            mBallChoice = mBallEdit;
        else
            mSetChoice = mSetEdit;
        mState = eState::Menu;
    }
}

// Follows a set while its balls are shot. The counters are brought up to date before the answer is
// checked, so balls seen in the last frame still belong to this set.
void uQelTestMaintenanceCenRouletteAuto::updateShooting(cQelTestServices& s,
                                                        const cQelTestServices::CenterMechanics& m) {
    if (!readRunButtons()) {
        mState = eState::Stop;
        return;
    }
    const s32 balls = static_cast<s32>(s.getCenterBallCount());
    // Adds the balls since the last frame and keeps the total to the four digits on the screen:
    // 9998 plus 5 more shows 0003.
    mBallsShot = (mBallsShot + static_cast<u32>(balls - mBallsSeen)) % 10000u;
    mBallsSeen = balls;
    for (u32 i = 0; i < 18; ++i) {
        mMainHits = (mMainHits + (m.mCount[i] - mPockets[i])) % 10000u;
        mPockets[i] = m.mCount[i];
    }
    // Counts a set at its first ball. Started at 120, a count of 121 makes one set and puts the
    // marker to -1, so 122 adds nothing. When the set is answered at 130 the marker becomes 130,
    // and the next ball counts a new set.
    if (mLastSetBalls != -1 && balls != mLastSetBalls) {
        ++mSetsDone;
        mLastSetBalls = -1;
    }
    if (answered(static_cast<u8>(20 + kBalls[mBallChoice]))) {
        mLastSetBalls = balls;
        // -1 stands for non stop and is not counted down, so only mStop ends such a run. A choice
        // of 1 goes to 0 here and the test ends; 10 goes to 9 and the next set starts.
        if (mSetsLeft != -1) --mSetsLeft;
        if (mSetsLeft != 0 && !mStop) {
            mState = eState::SetStart;
        } else {
            mStop = 0;
            mRunning = 0;
            mState = eState::Menu;
        }
    }
}
