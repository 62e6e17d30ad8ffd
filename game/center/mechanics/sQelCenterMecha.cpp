/*
 * Runs the playfield mechanics over the two board objects in two passes that share one instance's
 * fields. The watching pass turns the boards' last replies and switch words into status, counts,
 * error codes and the lucky device's confirmation; the command pass picks at most one turntable
 * request from them and brings the lucky device and lamps to the wanted values. Callers mostly
 * leave wishes: requestOp fills a one-entry mailbox, apply moves it to the requested operation,
 * and step consumes that when the status allows. Functions that need the boards go through live
 * and do nothing, or answer a neutral value, until both are set.
 */
#include "game/center/mechanics/sQelCenterMecha.h"

#include <stdio.h>
#include <string.h>

#include "game/center/mechanics/cQelCenterRs232cApp.h"

VX_DTI_DEFINE(sQelCenterMecha, cSystem, 0);

sQelCenterMecha* sQelCenterMecha::sInstance = nullptr;

namespace {

using App = cQelCenterRs232cApp;

// Board 1 word 1 and 2 bits of the turntable position sensors, word 4 bits
// of the outputs; board 2 word 5 bits.
constexpr u32 kSensorA = 1u << 7, kSensorB = 1u << 9, kSensorC = 1u << 10;
constexpr u32 kStirSensor = 1u << 3;
constexpr u32 kLifterMotor = 1u << 0, kStirMotor = (1u << 1) | (1u << 7), kTurntableMotor = 1u << 2;
constexpr u32 kStatusFault = 1u << 15, kStatusGood = 1u << 31;
constexpr u32 kCoverUpper = 1u << 28, kCoverLower = 1u << 29;
constexpr u32 kLuckyBase = 0x100;  // bit 8 is always set in the lucky value
constexpr u32 kLuckyRaised = 0x0Fu;  // bits 0-2 the lifters, bit 3 the cover
// Board 2 word 5: a ball lies on lucky lifter 1, 2 or 3.
constexpr u32 kLuckyBalls = (1u << 19) | (1u << 22) | (1u << 25);
constexpr u32 kStirHalfCycle = 180;

// Each lifter has three neighbouring bits: ball, upper, lower. Lifter 0 uses 19, 20 and 21, lifter
// 2 uses 25, 26 and 27, just below the cover's 28 and 29.
u32 lifterUpper(u32 n) { return 1u << (20 + 3 * n); }
u32 lifterLower(u32 n) { return 1u << (21 + 3 * n); }

// kNoticeCode is the value sendErrorNotice sends to the boards, so a board that reports it counts
// as having no error of its own.
bool isNoCode(u32 code) { return code == 0 || code == sQelCenterMecha::kNoticeCode; }

// A line of the center's log for each new error code of a board or of the
// playfield checks, and for each board that stops answering.
void logCode(const char* who, u32 was, u32 now) {
    // Compares with the previous pass's code, so a code that stands for many updates is printed
    // once.
    if (now == was || isNoCode(now)) return;
    printf("sQelCenterMecha: %s error %u\n", who, now);
    fflush(stdout);
}

void logLink(int board, const App& b) {
    printf("sQelCenterMecha: board %d (COM%d) %s\n", board, board,
           b.hasNoLink() ? "has never answered" : "no longer answers");
    fflush(stdout);
}

}  // namespace

sQelCenterMecha::sQelCenterMecha() {
    mSpeedPending = 1;
    mSpeedLevel = kFullLevel;
    mLuckyMode = 1;
    mLuckyWanted = kLuckyBase;
    mLuckyConfirmed = 1;
    mLuckyRefresh = 1;  // KX (1, 0x100) goes out first
    mLampSent = 13;  // and LX at the first step
    mLampWanted = 0;
    // The first object becomes the instance; a later one does not replace it, and the destructor
    // clears the pointer for that object alone.
    if (!sInstance) sInstance = this;
}

sQelCenterMecha::~sQelCenterMecha() {
    if (sInstance == this) sInstance = nullptr;
}

// The pointers are borrowed: this class does not delete the boards, so they must outlive their use
// here.
void sQelCenterMecha::setBoards(cQelCenterRs232cApp* board1, cQelCenterRs232cApp* board2) {
    mpBoard1 = board1;
    mpBoard2 = board2;
}

// The gate for code that dereferences the boards; functions that touch just the fields test
// sInstance instead.
sQelCenterMecha* sQelCenterMecha::live() {
    return sInstance && sInstance->mpBoard1 && sInstance->mpBoard2 ? sInstance : nullptr;
}

cQelCenterRs232cApp* sQelCenterMecha::getBoard1() { return sInstance ? sInstance->mpBoard1 : nullptr; }
cQelCenterRs232cApp* sQelCenterMecha::getBoard2() { return sInstance ? sInstance->mpBoard2 : nullptr; }

// Dereferences board 2 unchecked; it is reached from deriveStatus, inside a pass that live has let
// through.
u32 sQelCenterMecha::extraBalls() const { return mpBoard2->getPocketData().mExtraBalls; }

// ---- Mailbox ----

void sQelCenterMecha::requestOp(s32 op, s32 arg) {
    mPendingOp = op;
    mPendingArg = arg;
    mOpPending = 1;
}

// A moved operation is not tied to this update: it stays requested until sendTurntable clears it
// or a newer one overwrites it, so a start can wait for its conditions.
void sQelCenterMecha::apply() {
    if (mOpPending) {
        mRequestedOp = mPendingOp;
        mRequestedArg = mPendingArg;
        mOpPending = 0;
    }
    if (mSpeedPending) {
        mSpeedPending = 0;
        if (mpBoard1) mpBoard1->request(App::CMD_KS, 1, mSpeedLevel);
    }
}

void sQelCenterMecha::requestOperation1() {
    if (sInstance) sInstance->requestOp(1, 0);
}

void sQelCenterMecha::requestStart() {
    if (!sInstance) return;
    // The mode is only raised here: 1 becomes 2, while the 3 set by resetAll stays.
    if (sInstance->mLuckyMode < 2) sInstance->mLuckyMode = 2;
    sInstance->requestOp(2, 0);
}

// Dropped in test mode, as are launch and operation 5, because there command steers the turntable
// from mTestWanted.
void sQelCenterMecha::requestStop() {
    if (sInstance && !sInstance->mTestMode) sInstance->requestOp(3, 0);
}

void sQelCenterMecha::requestLaunch(s32 n) {
    if (sInstance && !sInstance->mTestMode) sInstance->requestOp(4, n);
}

void sQelCenterMecha::requestOperation5() {
    if (sInstance && !sInstance->mTestMode) sInstance->requestOp(5, 0);
}

void sQelCenterMecha::requestInitialise() {
    if (sInstance) sInstance->requestOp(7, 0);
}

// ---- The board-watching pass ----

void sQelCenterMecha::updateBoards() {
    if (sQelCenterMecha* m = live()) m->watchBoards();
}

// A board error outranks the reported state. In state 9 the balls asked for are compared with
// those accounted for: with arg 5, 3 balls in pockets and 2 extra balls, 5 <= 5 gives ExtraBalls;
// with arg 6, or with arg 0, the status is Launched.
void sQelCenterMecha::deriveStatus(s32 s, s32 arg) {
    if (mBoardError != 0) {
        mStatus = Status::BoardError;
        return;
    }
    if (!mTestMode) {
        if (s == 0 || s == 1)
            mStatus = Status::Idle;
        else if (s >= 2 && s <= 4)
            mStatus = Status::Starting;
        else if (s == 5)
            mStatus = Status::Stirring;
        else if (s == 6 || s == 7)
            mStatus = Status::Stopping;
        else if (s == 8)
            mStatus = Status::ReadyToLaunch;
        else if (s == 10)
            mStatus = Status::Launched;
        else if (s == 9)
            mStatus =
                arg > 0 && u64(arg) <= u64(mBallsInPockets) + extraBalls() ? Status::ExtraBalls : Status::Launched;
        else
            mStatus = Status::Unknown;  // the test states and above (and anything the board should not report)
        return;
    }
    switch (s) {
        case kBoardTestEntered: mStatus = Status::TestEntered; break;
        case kBoardTestReady:
            mStatus = Status::TestReady;
            // Completes the entry that command began by setting 1 when it sent operation 7;
            // isTestEntered is true from here on.
            if (mTestEntered == 1) mTestEntered = 2;
            break;
        // Falls through to share TestBusy. None of the four bit tests below matches this state, so
        // both output bits stay cleared.
        case kBoardTestReset: mTestCurrent = 0; [[fallthrough]];
        case kBoardMotorOn:
        case kBoardMotorOff:
        case kBoardLifterOn:
        case kBoardLifterOff:
            mStatus = Status::TestBusy;
            // mTestCurrent follows what the board says it has switched, not what was sent; command
            // compares it with mTestWanted to find the next change.
            if (s == kBoardMotorOn) mTestCurrent |= 1u;
            if (s == kBoardMotorOff) mTestCurrent &= ~1u;
            if (s == kBoardLifterOn) mTestCurrent |= 2u;
            if (s == kBoardLifterOff) mTestCurrent &= ~2u;
            break;
        default: mStatus = Status::Unknown; break;
    }
}

// The order of the steps matters. Step 1 refreshes the counts that steps 2 and 9 compare, and
// steps 9 and 10 still see the board codes of the previous pass, since step 11 stores the new
// ones. A resend asked for in step 7 or 8 is carried out by step 12 of the same pass, unless step
// 11 cancels it for an error notice.
void sQelCenterMecha::watchBoards() {
    App& b1 = *mpBoard1;
    App& b2 = *mpBoard2;
    App::cPocketData& pockets = b2.getPocketData();

    // 1. Turntable status.
    s32 op = 0, arg = 0, launched = 0;
    mBoardState = b1.getReply(App::CMD_KR, &op, &arg, &launched);
    mBallsLaunched = launched > 0 ? u32(launched) : 0;
    mBoardError = u32(b1.getReplyErrorCode(App::CMD_KR));
    // Must be read before deriveStatus, which compares it with the launch target in state 9.
    mBallsInPockets = pockets.mBallsInPockets;
    deriveStatus(mBoardState, arg);
    // A report frame carries the KR answer with the switch words.
    if (mBallsLaunched == 0 && b1.hasSwitchData()) mOwnCount = 1;

    // 2. A new game, or more balls launched than board 2 knew of.
    if (mBallsLaunched == 0 && pockets.mLaunched > 0)
        b2.resetGame(1);
    else if (mBallsLaunched > pockets.mLaunched)
        pockets.mLaunched = mBallsLaunched;

    // 3. Position sensors seen in this update.
    const u32 seen = b1.getSwitchWord(1) | b1.getSwitchWord(2);
    mSensorA = (seen & kSensorA) != 0;
    mSensorB = (seen & kSensorB) != 0;
    mSensorC = (seen & kSensorC) != 0;

    // 4. Lucky device.
    s32 reported = 0;
    b2.getReply(App::CMD_KX, nullptr, nullptr, &reported);
    mLuckyReported = u32(reported);
    // Recomputed in each pass, so it turns false when a new value is wanted and true again once
    // the board reports exactly that value, bit 8 included.
    mLuckyConfirmed = mLuckyReported == mLuckyWanted;

    // 5. Stirring.
    stepStirring();

    // 6. Identification, once: each board by the first four letters of its name.
    if (!mIdentified) {
        char name[App::kBoardNameSize];
        // While a board has not named itself the flag keeps its value. The check repeats until
        // both boards are identified and is then over for good.
        if (b1.getBoardName(name, sizeof name)) mBoard1Wrong = strncmp(name, "QELA", 4) != 0;
        if (b2.getBoardName(name, sizeof name)) mBoard2Wrong = strncmp(name, "QELB", 4) != 0;
        if (b1.isIdentified() && b2.isIdentified()) mIdentified = 1;
    }

    // 7. A failed link, once per board, until the board answers again.
    if (mLink1Failed && b1.isLinkUp()) {
        // Recovery is handled before the failure test below, and answersAgain clears the link-lost
        // flag; if that flag still stood, the board would be marked failed again in this same
        // pass.
        mLink1Failed = 0;
        answersAgain(1, b1);
    }
    if (mLink2Failed && b2.isLinkUp()) {
        mLink2Failed = 0;
        answersAgain(2, b2);
    }
    if (!mLink1Failed && (b1.hasNoLink() || b1.isLinkLost())) {
        // Acts as a latch: without it the log line and the notice would go out in every pass while
        // the link is down.
        mLink1Failed = 1;
        logLink(1, b1);
        sendErrorNotice();
    }
    if (!mLink2Failed && (b2.hasNoLink() || b2.isLinkLost())) {
        mLink2Failed = 1;
        logLink(2, b2);
        sendErrorNotice();
    }

    // 8. Board 2's status and the settle counter.
    if (mIdentified) {
        const u32 w5 = b2.getSwitchWord(5);
        // Needs switch data and the right name first, since an unread word of 0 would look like a
        // fault. 0x80000000 is good; 0x80008000 has the fault bit, and 0 lacks the good bit.
        mBoard2Fault = b2.hasSwitchData() && !mBoard2Wrong && ((w5 & kStatusFault) || !(w5 & kStatusGood));
        stepSettle();
    }

    // 9. A ball launched that never arrives. A count this program has not
    // seen start is not compared with its pockets: after a restart the
    // board still reports the last launch of the program before, until the
    // next launch starts the count again.
    if (!mStuck && !mTestMode) {
        // The count must exceed the pockets for kStuckUpdates passes in a row; one pass without
        // the excess, or with a board code standing, starts it over. Once set, mStuck stays until
        // a resend or resetAll.
        if (mOwnCount && mBoard1Code == 0 && mBoard2Code == 0 && mBallsLaunched > mBallsInPockets) {
            if (++mStuckCounter >= kStuckUpdates) {
                mStuck = 1;
                mStuckCounter = 0;
            }
        } else {
            mStuckCounter = 0;
        }
    }

    // 10. A ball that arrives where none was launched.
    if (!mTestMode) {
        // The status test relies on the order of the Status values. The first such pocket is kept:
        // while mUnexpected stands, later ones do not replace it.
        if (!mUnexpected && isNoCode(mBoard1Code) && isNoCode(mBoard2Code) && mStatus >= Status::ReadyToLaunch &&
            pockets.mUnexpected) {
            mUnexpected = 1;
            mUnexpectedPocket = pockets.mUnexpectedPocket;
        }
    } else {
        // Arrivals during a test are discarded here, so they do not turn into an error once test
        // mode ends.
        pockets.mUnexpected = false;
    }

    // 11. The error notice: a new code anywhere tells both boards.
    u32 local = 0;
    // A stuck ball takes precedence over an unexpected one. Pockets 0 to 17 give 2101 to 2118, and
    // 18, 19 and 20 give 2210, 2220 and 2230.
    if (mStuck)
        local = kStackError;
    else if (mUnexpected)
        local = mUnexpectedPocket < 18 ? 2101u + mUnexpectedPocket : 2210u + 10u * u32(mUnexpectedPocket - 18);
    const u32 code1 = u32(b1.getReplyErrorCode(App::CMD_E1));
    const u32 code2 = u32(b2.getReplyErrorCode(App::CMD_E2));
    // A notice goes out when a code appears where there was 0; a change from one error to another
    // sends none. With mHalt set it goes out in every pass.
    if ((mBoard1Code == 0 && !isNoCode(code1) && code1 != kCom1Error) ||
        (mBoard2Code == 0 && !isNoCode(code2) && code2 != kCom2Error) || (mLocalCode == 0 && local != 0) || mHalt) {
        // Cancels a waiting resend, which would otherwise replace the notice in step 12 of this
        // same pass.
        mResendRequested = 0;
        sendErrorNotice();
    }
    logCode("board 1 reports", mBoard1Code, code1);
    logCode("board 2 reports", mBoard2Code, code2);
    logCode("the playfield check finds", mLocalCode, local);
    // Stored after the comparison and the logging, which both need the codes of the previous pass.
    mBoard1Code = code1;
    mBoard2Code = code2;
    mLocalCode = local;

    // 12. The resend: the boards are told their codes back, the local
    // checks start again.
    if (mResendRequested) {
        mResendRequested = 0;
        // Here the code is the second value after a 0; the notice has its code first and 0 second.
        b1.request(App::CMD_E1, 0, s32(mBoard1Code));
        b2.request(App::CMD_E2, 0, s32(mBoard2Code));
        // With the old code forgotten, a local error that comes back counts as new and sends a
        // notice again.
        mLocalCode = 0;
        mStuck = 0;
        mStuckCounter = 0;
        mUnexpected = 0;
        pockets.mUnexpected = false;
        // For a board that has sent switch data this also puts the link up again, so step 7 of the
        // next pass can release mLink1Failed or mLink2Failed.
        b1.setLinkLost(false);
        b2.setLinkLost(false);
    }
}

void sQelCenterMecha::answersAgain(int board, App& b) {
    // The board's codes go to it again and the mechanics settle anew, as
    // after an error released.
    b.setLinkLost(false);
    mResendRequested = 1;
    mSettleCounter = 0;
    printf("sQelCenterMecha: board %d (COM%d) answers\n", board, board);
    fflush(stdout);
}

void sQelCenterMecha::sendErrorNotice() {
    mpBoard1->request(App::CMD_E1, s32(kNoticeCode), 0);
    mpBoard2->request(App::CMD_E2, s32(kNoticeCode), 0);
}

// Alternates the requests (1, 1) and (1, 2). Each half lasts at least 180 passes and then until
// the stir sensor shows in word 2 or 3; without the sensor the half simply goes on.
void sQelCenterMecha::stepStirring() {
    App& b1 = *mpBoard1;
    if (mStirEnabled) {
        const bool edge = ((b1.getSwitchWord(2) | b1.getSwitchWord(3)) & kStirSensor) != 0;
        switch (mStirState) {
            case StirState::Start: mStirState = StirState::TurnOn; break;
            case StirState::TurnOn:
                b1.request(App::CMD_KM, 1, 1);
                mStirState = StirState::FirstHalf;
                mStirCounter = 0;
                break;
            case StirState::FirstHalf:
                // The increment stands first in the condition so that passes without the sensor
                // are counted as well.
                if (++mStirCounter >= kStirHalfCycle && edge) {
                    b1.request(App::CMD_KM, 1, 2);
                    mStirState = StirState::SecondHalf;
                    mStirCounter = 0;
                }
                break;
            default:
                // Goes back to TurnOn, not Start, so the next pass sends (1, 1) again.
                if (++mStirCounter >= kStirHalfCycle && edge) mStirState = StirState::TurnOn;
                break;
        }
        return;
    }
    s32 status = 0;
    b1.getReply(App::CMD_KM, nullptr, nullptr, &status);
    // With stirring off, (1, 0) is repeated in each pass while one of the low five status bits is
    // set, and sent at least once if a cycle had begun.
    if ((u32(status) & 0x1Fu) != 0 || mStirState != StirState::Start) {
        b1.request(App::CMD_KM, 1, 0);
        mStirState = StirState::Start;
    }
}

// The first ten counts need switch data from both boards, right names and no fault; a pass that
// lacks one of these pauses the count without clearing it. From 10 on it runs freely to
// kSettleDone, with a look at the error codes at every tenth count.
void sQelCenterMecha::stepSettle() {
    if (mSettleCounter < 10) {
        if (mpBoard1->hasSwitchData() && mpBoard2->hasSwitchData() && !mBoard1Wrong && !mBoard2Wrong && !mBoard2Fault)
            ++mSettleCounter;
        return;
    }
    if (mSettleCounter >= kSettleDone) return;
    if (mSettleCounter % 10 == 0 && mResendCount < 5 &&
        (getBoardErrorCode() != 0 || mBoard1Code == kNoticeCode || mBoard2Code == kNoticeCode)) {
        // Starts settling over after telling the boards their codes. After five such rounds the
        // counter is allowed to run out, and getErrorCode can then report the error that remains.
        mResendRequested = 1;
        mSettleCounter = 0;
        ++mResendCount;
        return;
    }
    ++mSettleCounter;
}

// ---- The command pass ----

void sQelCenterMecha::step() {
    if (sQelCenterMecha* m = live()) m->command();
}

// Records what was sent for the later comparisons with mLastOp and mLastArg. It also clears the
// waiting request, even when the command was chosen from the status and not from that request.
void sQelCenterMecha::sendTurntable(s32 op, s32 arg) {
    mpBoard1->request(App::CMD_KR, op, arg);
    mLastOp = op;
    mLastArg = arg;
    mRequestedOp = 0;
    mRequestedArg = 0;
}

// Operations 1, 7 and 8 are handled whatever the status; others count only in a status that
// accepts them. A halt blocks the turntable and the lucky device, while the meter countdown and
// the lamps go on.
void sQelCenterMecha::command() {
    App& b2 = *mpBoard2;
    if (!mHalt) {
        const s32 op = mRequestedOp;
        const s32 arg = mRequestedArg;
        if (op == 1) {
            sendTurntable(0, 999);
            mGameStarted = 1;
        } else if (op == 7) {
            // While settling nothing is sent and the request is not cleared, so the initialisation
            // goes out at the first step after settling ends.
            if (!isSettling()) {
                if (mTestEntered == 0) mTestEntered = 1;
                b2.resetGame(7);
                sendTurntable(11, 0);
                mGameStarted = 1;
            }
        } else if (op == 8) {
            sendTurntable(0, 888);
            mGameStarted = 1;
        } else {
            switch (mStatus) {
                case Status::Idle:
                    // A start that comes too early stays requested and is tried again at each step
                    // until the mechanics have settled and the lucky value is confirmed.
                    if (op == 2 && !isSettling() && mLuckyConfirmed) {
                        sendTurntable(5, 0);
                        b2.resetGame(2);
                        // Set after resetGame, which starts the pocket data anew; the automatic
                        // stop below turns it off again.
                        b2.getPocketData().mExtraBallMode = true;
                        mAutoStopCounter = 0;
                        mGameStarted = 1;
                    }
                    break;
                case Status::Stirring:
                    // The balls left on the field collect in the pockets;
                    // once five have stayed there for a while, stop.
                    if (mBallsInPockets >= 5) {
                        // Counts steps in a row with five or more balls; if the number falls below
                        // five the wait starts again.
                        if (++mAutoStopCounter >= kAutoStopUpdates) {
                            b2.getPocketData().mExtraBallMode = false;
                            sendTurntable(8, 0);
                            mAutoStopCounter = 0;
                        }
                    } else {
                        mAutoStopCounter = 0;
                    }
                    break;
                case Status::Stopping:
                    // Sends the stop once: sendTurntable sets mLastOp to 8, so the test fails at
                    // the following steps. A stop already sent by the automatic stop is not
                    // repeated either.
                    if (mLastOp < 8) sendTurntable(8, 0);
                    break;
                case Status::ReadyToLaunch:
                    // A launch target may rise or stay but not fall: after (9, 3) a launch of 2 is
                    // passed over, while 5 sends (9, 5) and sets mAdvanced. A stop sends the
                    // argument 0, so the next game can begin from any target of 0 or more.
                    if (op == 3) {
                        sendTurntable(8, 0);
                    } else if (op == 4 && arg >= mLastArg) {
                        // The first launch after a start or initialisation clears the pocket data
                        // once more, so balls that arrived before it do not count for the game.
                        if (mGameStarted) {
                            b2.resetGame(4);
                            mGameStarted = 0;
                        }
                        if (arg > mLastArg) mAdvanced = 1;
                        sendTurntable(9, arg);
                    }
                    break;
                case Status::Launched:
                case Status::ExtraBalls:
                    if (op == 3) {
                        sendTurntable(9, 0);
                    } else if (op == 4 && arg >= mLastArg) {
                        if (arg > mLastArg) mAdvanced = 1;
                        sendTurntable(9, arg);
                    } else if (op == 5) {
                        // Keeps the target in mLastArg, unlike a stop. After (9, 5) this sends (8,
                        // 5), and a later launch must ask for at least 5.
                        sendTurntable(8, mLastArg);
                    }
                    break;
                case Status::BoardError:
                    if (op == 6) sendTurntable(0, arg);
                    break;
                case Status::TestReady: {
                    const s32 a = (mTestWanted & 2u) ? mTestArg : 0;
                    // One difference is sent per step, the motor before the lifter. With wanted 3
                    // and current 0 the first command is 14; once the board has reported the motor
                    // on and is ready again, 3 ^ 1 leaves bit 1 and 16 follows.
                    if ((mTestWanted ^ mTestCurrent) & 1u)
                        sendTurntable((mTestWanted & 1u) ? 14 : 15, a);
                    else if ((mTestWanted ^ mTestCurrent) & 2u)
                        sendTurntable((mTestWanted & 2u) ? 16 : 17, (mTestWanted & 2u) ? mTestArg : 0);
                    break;
                }
                // Sent at every step while the board reports one of the busy states, with the
                // lifter's argument if the lifter is wanted.
                case Status::TestBusy: sendTurntable(12, (mTestWanted & 2u) ? mTestArg : 0); break;
                default: break;  // Starting, Unknown and TestEntered wait
            }
        }

        // The lucky device.
        if (mLuckyRefresh) {
            mLuckyRefresh = 0;
            // Cleared along with the refresh flag, so isLuckyBusy stays true until a watching pass
            // finds the wanted value reported.
            mLuckyConfirmed = 0;
            b2.request(App::CMD_KX, mLuckyMode, s32(mLuckyWanted));
        } else if (mLuckyReported != mLuckyWanted) {
            b2.request(App::CMD_KX, mLuckyMode, s32(mLuckyWanted));
        }
    }

    // The meter returns to mode 2 when its countdown runs out.
    if (mMeterCountdown > 0 && --mMeterCountdown == 0) mpBoard1->setMeterMode(true);

    // Lamps. A new pattern goes out with the parameters asked for with it:
    // the parameters last sent are forgotten, not the ones wanted.
    if (mLampWanted != mLampSent) memset(mLampParamSent, 0, sizeof mLampParamSent);
    if (mLampWanted != mLampSent || memcmp(mLampParamWanted, mLampParamSent, sizeof mLampParamSent) != 0) {
        mLampSent = mLampWanted;
        memcpy(mLampParamSent, mLampParamWanted, sizeof mLampParamSent);
        // Each parameter gives its low four bits, the first one lowest: 1, 2 and 3 become 0x321,
        // and a 16 would arrive as 0.
        const s32 packed =
            ((mLampParamWanted[2] & 15) << 8) | ((mLampParamWanted[1] & 15) << 4) | (mLampParamWanted[0] & 15);
        b2.request(App::CMD_LX, 1, mLampSent, packed);
    }
}

// ---- Reset and errors ----

void sQelCenterMecha::resetAll() {
    sQelCenterMecha* m = live();
    if (!m) return;
    m->mResendRequested = 1;
    m->mStatus = Status::Idle;
    m->mRequestedOp = m->mRequestedArg = m->mLastOp = m->mLastArg = 0;
    m->mBoardState = 0;
    m->mBallsLaunched = 0;
    m->mBoardError = 0;
    m->mTestWanted = m->mTestCurrent = 0;
    m->mTestMode = 0;
    m->mTestEntered = 0;
    m->mTestArg = 0;
    m->mGameStarted = 0;
    m->mAdvanced = 0;
    m->mAutoStopCounter = 0;
    m->mPendingOp = m->mPendingArg = 0;
    m->mOpPending = 0;
    m->mSpeedPending = 1;
    const u32 w5 = m->mpBoard2->getSwitchWord(5);
    const u32 lowered = lifterLower(0) | lifterLower(1) | lifterLower(2) | kCoverLower;
    // If all three lifters and the cover report their lower position, they are to stay down
    // (0x100). If even one does not, everything is raised (0x10F), which brings the device to a
    // known position.
    m->mLuckyWanted = (w5 & lowered) == lowered ? kLuckyBase : kLuckyBase | 0x0Fu;
    m->mLuckyReported = 0;
    m->mLuckyMode = 3;
    m->mLuckyConfirmed = 1;
    m->mLuckyRefresh = 1;
    // Sent and wanted are made equal, so no lamp command goes out until a pattern or parameter
    // changes. The constructor makes them differ to force one.
    m->mLampSent = m->mLampWanted = 0;
    memset(m->mLampParamSent, 0, sizeof m->mLampParamSent);
    memset(m->mLampParamWanted, 0, sizeof m->mLampParamWanted);
    m->mStirEnabled = 0;
    m->mStirState = StirState::Start;
    m->mStirCounter = 0;
    m->mStuck = 0;
    m->mStuckCounter = 0;
    m->mUnexpected = 0;
    m->mSensorA = m->mSensorB = m->mSensorC = 0;
    m->mSettleCounter = 0;
    m->mpBoard2->resetGame(0);
    // Must follow the clearing of the mailbox above, which would erase it. As the settle counter
    // is 0 too, command holds the operation until settling is over, unless a link has failed.
    m->requestOp(7, 0);
}

u32 sQelCenterMecha::getBoardErrorCode() {
    const sQelCenterMecha* m = sInstance;
    if (!m) return 0;
    // Board 1 comes before board 2, and both before the local checks, when several codes stand at
    // once.
    if (!isNoCode(m->mBoard1Code)) return m->mBoard1Code;
    if (!isNoCode(m->mBoard2Code)) return m->mBoard2Code;
    return m->mLocalCode;
}

u32 sQelCenterMecha::getErrorCode() {
    const sQelCenterMecha* m = sInstance;
    if (!m) return 0;
    // A wrong or faulty board keeps the mechanics settling: once both
    // boards have named themselves it is reported, not waited on.
    if (m->mIdentified && m->mBoard1Wrong) return kCom1Error;
    if (m->mIdentified && (m->mBoard2Wrong || m->mBoard2Fault)) return kCom2Error;
    // With both links in order, other errors are held back until settling ends; a failed link ends
    // that wait early.
    if (!m->mLink1Failed && !m->mLink2Failed && m->mSettleCounter < kSettleDone) return 0;
    // Reached before both boards are identified as well. A wrong name or a fault outranks a failed
    // link, and that outranks the codes the boards report.
    if (m->mBoard1Wrong) return kCom1Error;
    if (m->mBoard2Wrong || m->mBoard2Fault) return kCom2Error;
    if (m->mLink1Failed) return kCom1Error;
    if (m->mLink2Failed) return kCom2Error;
    return getBoardErrorCode();
}

bool sQelCenterMecha::isSettling() {
    const sQelCenterMecha* m = sInstance;
    if (!m) return true;
    // A failed link counts as settled, so a caller waiting here goes on and can see the error from
    // getErrorCode.
    if (m->mLink1Failed || m->mLink2Failed) return false;
    return m->mSettleCounter < kSettleDone;
}

void sQelCenterMecha::resetSettleCounter() {
    if (!sInstance) return;
    sInstance->mSettleCounter = 0;
    // Grants five new resend rounds, which resetAll and answersAgain do not.
    sInstance->mResendCount = 0;
}

void sQelCenterMecha::halt() {
    // None of the functions here clears the flag. While it stands, each watching pass sends the
    // notice to both boards and cancels waiting resends.
    if (sInstance) sInstance->mHalt = 1;
}

bool sQelCenterMecha::isHalted() { return sInstance && sInstance->mHalt; }

// ---- Lucky device ----

bool sQelCenterMecha::isLuckyBusy() { return sInstance && (sInstance->mLuckyRefresh || !sInstance->mLuckyConfirmed); }

// Bit 8 stands in every value the board reports, so it tells nothing: the
// device holds something only with a lifter or the cover up, or a ball on a
// lifter.
bool sQelCenterMecha::hasLuckyValue() {
    const sQelCenterMecha* m = live();
    return m && ((m->mLuckyReported & kLuckyRaised) != 0 || (m->mpBoard2->getSwitchWord(5) & kLuckyBalls) != 0);
}

// Asks for both the wish and the sensor. When a raise is requested this turns false at once, and
// isCoverRaised turns true when the upper sensor shows, so during the movement both are false. The
// lifter queries work the same way.
bool sQelCenterMecha::isCoverLowered() {
    const sQelCenterMecha* m = live();
    return m && !(m->mLuckyWanted & 8u) && (m->mpBoard2->getSwitchWord(5) & kCoverLower);
}

bool sQelCenterMecha::isCoverRaised() {
    const sQelCenterMecha* m = live();
    return m && (m->mLuckyWanted & 8u) && (m->mpBoard2->getSwitchWord(5) & kCoverUpper);
}

bool sQelCenterMecha::isLifterLowered(u32 n) {
    const sQelCenterMecha* m = live();
    return m && n <= 2 && !(m->mLuckyWanted & (1u << n)) && (m->mpBoard2->getSwitchWord(5) & lifterLower(n));
}

bool sQelCenterMecha::isLifterRaised(u32 n) {
    const sQelCenterMecha* m = live();
    return m && n <= 2 && (m->mLuckyWanted & (1u << n)) && (m->mpBoard2->getSwitchWord(5) & lifterUpper(n));
}

namespace {
// Changes the wanted value alone; the next step sends it. From 0x100, raising lifter 1 gives 0x102
// and then raising the cover gives 0x10A. The refresh is set even if the value stays the same, so
// the command goes out again.
void changeLucky(sQelCenterMecha* m, u32 bits, bool set) {
    if (!m) return;
    m->mLuckyWanted = set ? m->mLuckyWanted | bits : m->mLuckyWanted & ~bits;
    m->mLuckyRefresh = 1;
}
}  // namespace

void sQelCenterMecha::lowerAllLifters() { changeLucky(sInstance, 7u, false); }
void sQelCenterMecha::raiseAllLifters() { changeLucky(sInstance, 7u, true); }
void sQelCenterMecha::lowerLifter(u32 n) {
    // The bound matters: a lifter number of 3 would shift onto the cover's bit.
    if (n <= 2) changeLucky(sInstance, 1u << n, false);
}
void sQelCenterMecha::raiseLifter(u32 n) {
    if (n <= 2) changeLucky(sInstance, 1u << n, true);
}
void sQelCenterMecha::lowerCover() { changeLucky(sInstance, 8u, false); }
void sQelCenterMecha::raiseCover() { changeLucky(sInstance, 8u, true); }

// ---- Turntable and pockets ----

s32 sQelCenterMecha::getTurntableLevel() {
    const sQelCenterMecha* m = live();
    // The level is bits 3 to 6 of word 4: 0x28 gives 5.
    return m ? s32((m->mpBoard1->getSwitchWord(4) >> 3) & 15u) : 0;
}

u32 sQelCenterMecha::getLaunchedCount() { return sInstance ? sInstance->mBallsLaunched : 0; }
u32 sQelCenterMecha::getBallsInPockets() { return sInstance ? sInstance->mBallsInPockets : 0; }

u32 sQelCenterMecha::getExtraBallSnapshot() {
    const sQelCenterMecha* m = live();
    return m ? m->mpBoard2->getPocketData().mExtraBallSnapshot : 0;
}

void sQelCenterMecha::takeExtraBallSnapshot() {
    if (sQelCenterMecha* m = live()) {
        App::cPocketData& d = m->mpBoard2->getPocketData();
        d.mExtraBallSnapshot = d.mExtraBalls;
    }
}

void sQelCenterMecha::setExtraBallMode(bool on) {
    if (sQelCenterMecha* m = live()) m->mpBoard2->getPocketData().mExtraBallMode = on;
}

s32 sQelCenterMecha::getPocketAt(u32 i) {
    const sQelCenterMecha* m = live();
    if (!m || i >= App::kHistorySize) return -1;
    const App::cPocketData& d = m->mpBoard2->getPocketData();
    const u8 p = d.mHistory[i];
    // Entries at or past the ball count are stale or unset and give -1, as does a number above 20,
    // the last lucky pocket.
    return i < d.mBallsInPockets && p <= 20 ? s32(p) : -1;
}

u8 sQelCenterMecha::nextPocketEvent() {
    sQelCenterMecha* m = live();
    return m ? m->mpBoard2->takePocketEvent() : u8(255);
}

void sQelCenterMecha::clearPocketQueue() {
    if (sQelCenterMecha* m = live()) m->mpBoard2->clearPocketQueue();
}

void sQelCenterMecha::requestRefresh() {
    // Taken up by the next watching pass, which also restarts the stuck-ball and unexpected-ball
    // checks.
    if (sInstance) sInstance->mResendRequested = 1;
}

void sQelCenterMecha::clearLuckyQueued(u32 mask) {
    // Bits set in the mask are cleared and the others kept: a mask of 2 leaves bits 0 and 2 as
    // they were.
    if (sQelCenterMecha* m = live()) m->mpBoard2->getPocketData().mLuckyQueued &= u8(~mask & 7u);
}

sQelCenterMecha::Status sQelCenterMecha::getStatus() { return sInstance ? sInstance->mStatus : Status::Idle; }

bool sQelCenterMecha::isLaunchReady() {
    return sInstance && (sInstance->mStatus == Status::ReadyToLaunch || sInstance->mStatus == Status::Launched);
}

// Looks from the newest to the oldest: mailbox, requested operation, last command sent. With (9,
// 3) sent, a launch of 5 is answered as 5 at once, before the board hears of it.
s32 sQelCenterMecha::getLaunchTarget() {
    const sQelCenterMecha* m = sInstance;
    if (!m) return 0;
    if (m->mOpPending && m->mPendingOp == 4) return m->mPendingArg;
    if (m->mRequestedOp == 4) return m->mRequestedArg;
    if (m->mLastOp == 9) return m->mLastArg;
    return 0;
}

// ---- Test mode ----

void sQelCenterMecha::setTestMode(bool on) {
    sQelCenterMecha* m = sInstance;
    if (!m) return;
    // Changes at once, while the operation queued below still has to pass through apply and step;
    // entering also waits for settling to end, leaving does not.
    m->mTestMode = on;
    m->mTestWanted = 0;
    m->mTestArg = 0;
    // The next watching pass then sees stirring off and sends the stop if a cycle was under way.
    if (on) m->mStirEnabled = 0;
    m->requestOp(on ? 7 : 8, 0);
}

bool sQelCenterMecha::isTestMode() { return sInstance && sInstance->mTestMode; }
bool sQelCenterMecha::isTestEntered() { return sInstance && sInstance->mTestEntered == 2; }

// Records a wish, as the lifter test does; command sends the difference when the board is ready
// for a test command.
void sQelCenterMecha::setTurntableMotorTest(bool on) {
    sQelCenterMecha* m = sInstance;
    if (!m || !m->mTestMode) return;
    m->mTestWanted = on ? m->mTestWanted | 1u : m->mTestWanted & ~1u;
}

void sQelCenterMecha::setBallLifterTest(bool on, s32 balls) {
    sQelCenterMecha* m = sInstance;
    if (!m || !m->mTestMode) return;
    m->mTestWanted = on ? m->mTestWanted | 2u : m->mTestWanted & ~2u;
    m->mTestArg = on ? balls : 0;
}

void sQelCenterMecha::clearTestOutputs() {
    sQelCenterMecha* m = sInstance;
    if (!m || !m->mTestMode) return;
    m->mTestWanted = 0;
    m->mTestArg = 0;
    m->mStirEnabled = 0;
}

bool sQelCenterMecha::isTurntableMotorOn() {
    const sQelCenterMecha* m = live();
    if (!m) return false;
    // In test mode the wish already counts as on, before the board's output bit follows;
    // isBallLifterOn looks at the output alone.
    if (m->mTestMode && (m->mTestWanted & 1u)) return true;
    return (m->mpBoard1->getSwitchWord(4) & kTurntableMotor) != 0;
}

bool sQelCenterMecha::isBallLifterOn() {
    const sQelCenterMecha* m = live();
    return m && (m->mpBoard1->getSwitchWord(4) & kLifterMotor);
}

bool sQelCenterMecha::isStirringActive() {
    const sQelCenterMecha* m = live();
    // Stays true after stirring is switched off until the board's motor outputs have gone off too.
    return m && (m->mStirEnabled || (m->mpBoard1->getSwitchWord(4) & kStirMotor));
}

// ---- Lamps, stirring, sensors, meter ----

void sQelCenterMecha::setLampPattern(s32 pattern, s32 p1, s32 p2, s32 p3) {
    sQelCenterMecha* m = sInstance;
    if (!m) return;
    // Stored for the next step, which sends it if something differs from what was sent last; of
    // several calls between two steps just the last one reaches the board.
    m->mLampWanted = pattern;
    m->mLampParamWanted[0] = p1;
    m->mLampParamWanted[1] = p2;
    m->mLampParamWanted[2] = p3;
}

void sQelCenterMecha::setStirring(bool on) {
    if (sInstance) sInstance->mStirEnabled = on;
}

bool sQelCenterMecha::isStirring() { return sInstance && sInstance->mStirEnabled; }
bool sQelCenterMecha::isSensorA() { return sInstance && sInstance->mSensorA; }
bool sQelCenterMecha::isSensorB() { return sInstance && sInstance->mSensorB; }
bool sQelCenterMecha::isSensorC() { return sInstance && sInstance->mSensorC; }

void sQelCenterMecha::addMeterPulses(u32 n) {
    if (sQelCenterMecha* m = live()) m->mpBoard1->addMeterPulses(n);
}

u32 sQelCenterMecha::getMeterBacklog() {
    const sQelCenterMecha* m = live();
    return m ? m->mpBoard1->getMeterBacklog() : 0;
}

u32 sQelCenterMecha::getMeterCounted() {
    const sQelCenterMecha* m = live();
    return m ? m->mpBoard1->getMeterCounted() : 0;
}

bool sQelCenterMecha::isMeterMode2() {
    const sQelCenterMecha* m = live();
    return m && m->mpBoard1->isMeterMode2();
}

void sQelCenterMecha::setMeterMode(bool on) {
    sQelCenterMecha* m = live();
    if (!m) return;
    m->mpBoard1->setMeterMode(on);
    // Each call starts the 60 steps again, also one that switches mode 2 on.
    m->mMeterCountdown = 60;
}
