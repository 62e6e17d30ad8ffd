/*
 * Keeps the roulette, the mode object and the stations in step through a lucky round. A step sends
 * a command with both() and a code with setCommandAll(), and the step after it waits for
 * bothDone() and for allIn() with the matching answer, as 0x49 for 0x4A. Control runs from
 * Preparing through BetTime and Opening to Ball, which alternates with NextBall until
 * DecideNextBall sends it to Closing and Results. A bet time without bets ends the round early
 * from BetTime itself. The balls share mMoveNumber, mBall and mPocketKind, and the timers live
 * only during BetTime.
 */
#include "game/center/modes/cQelLuckyChallengeControlCenter.h"

#include <cstdio>

#include "engine/core/VxRandom.h"
#include "game/center/modes/cQelEmergencyCenter.h"
#include "game/center/roulette/cQelRoulette.h"
#include "game/center/screens/cQelViewControl.h"
#include "game/center/sound/cQelSoundCenter.h"
#include "game/center/stage/QelCenterControls.h"
#include "game/center/stage/cQelAdditionalResultGroupCenter.h"
#include "game/center/stage/cQelCenterGameServices.h"
#include "game/center/stage/cQelSatelliteGameManager.h"
#include "game/center/state/cQelDataCenter.h"

VX_DTI_DEFINE(cQelLuckyChallengeControlCenter, cQelGameControlBase, 0);

cQelLuckyChallengeControlCenter::~cQelLuckyChallengeControlCenter() { end(); }

cQelDataCenter* cQelLuckyChallengeControlCenter::data() const { return mpManager ? mpManager->getData() : nullptr; }

// False without a manager, so a step that waits for the stations then does not pass.
bool cQelLuckyChallengeControlCenter::allIn(u8 code) const { return mpManager && mpManager->areAllStations(code); }

namespace {
// The phases a person watching the center tells apart, by the command that
// starts each: named in the log as they begin ("cQelLuckyChallengeControlCenter:
// title"), so that one who pictures the screens takes each at its start.
const char* luckyPhaseName(s32 command) {
    switch (command) {
        case 73: return "title";
        case 75: return "rule";
        case 76: return "bet time";
        case 79: return "first ball";
        case 80: return "ball";
        case 85: return "result";
        // Commands such as 72, 74, 78, 81 and 84 have no name, and both() sends them without a log
        // line.
        default: return nullptr;
    }
}
}  // namespace

void cQelLuckyChallengeControlCenter::logPhase(const char* phase) {
    printf("cQelLuckyChallengeControlCenter: %s\n", phase);
    // Standard output may be buffered in blocks when it is not a terminal; the flush gets the line
    // out at the moment the phase begins.
    fflush(stdout);
}

void cQelLuckyChallengeControlCenter::both(s32 command) {
    if (const char* phase = luckyPhaseName(command)) logPhase(phase);
    if (mpRoulette) mpRoulette->requestStep(command);
    if (mpMode) mpMode->requestStep(command);
}

// A missing roulette or mode object counts as done, so it cannot hold up a wait.
bool cQelLuckyChallengeControlCenter::bothDone() const {
    return (!mpRoulette || mpRoulette->isIdle()) && (!mpMode || mpMode->isIdle());
}

// The last pocket matters only once two or three are hit. Hits on 18 and 20 give 40 when 18 came
// last and 41 otherwise; a hit on 19 alone gives 36 whatever the last one is.
s32 cQelLuckyChallengeControlCenter::ledPatternOf(const u8 hit[3], s32 last) {
    constexpr u32 k18 = 1u, k19 = 2u, k20 = 4u;
    const u32 set = (hit[0] ? k18 : 0u) | (hit[1] ? k19 : 0u) | (hit[2] ? k20 : 0u);
    switch (set) {
        case k18: return 35;
        case k19: return 36;
        case k20: return 39;
        case k18 | k19: return last == 18 ? 37 : 38;
        case k18 | k20: return last == 18 ? 40 : 41;
        case k19 | k20: return last == 19 ? 42 : 43;
        case k18 | k19 | k20: return last == 18 ? 44 : last == 19 ? 45 : 46;
        default: return 0;
    }
}

// Has to come before init(), which creates its own mode object unless mTakenOver is set. A null
// mode clears the mark, so init() then creates one as usual.
void cQelLuckyChallengeControlCenter::takeOver(cQelEmergencyCenter* mode) {
    mpMode = mode;
    mTakenOver = mode ? 1 : 0;
    if (mode) mode->switchToLucky();
}

void cQelLuckyChallengeControlCenter::init() {
    cQelDataCenter* d = data();
    // Without data the round runs as version 1.
    mVersion = d ? static_cast<s32>(d->getPendingKind()) : 1;
    if (mpOwner) mpOwner->requestView4();
    if (mpRoulette) mpRoulette->setBossTakesPocket(false);
    mVoice.clear();
    if (!mTakenOver) {
        mpMode = new cQelEmergencyCenter(mpRoulette, d);
        mpMode->mLucky = 1;
        // When the start fails the object is kept and the phase stays at Starting, without
        // setReady(); update() then goes on through runStart(). A mode object taken over skips all
        // this and is ready at once.
        if (!mpMode->init()) {
            mPhase = Phase::Starting;
            mStep = Step::Starting;
            return;
        }
        mpMode->update();
    }
    setReady(true);
    mPhase = Phase::WaitingForGo;
    mStep = Step::WaitingForGo;
    mWaitFrames = 0;
}

void cQelLuckyChallengeControlCenter::end() {
    mTimers.kill();
    delete mpResults;
    // Cleared because the destructor calls end() once more, and a second delete must then find
    // null.
    mpResults = nullptr;
    qelCenterControls::endMode(mpMode);
    cQelCenterGameServices::get()->setLedPattern(0);
}

void cQelLuckyChallengeControlCenter::suspend() {
    qelCenterControls::abort(*this, 23, mpMode, mpRoulette);
    mVoice.clear();
}

void cQelLuckyChallengeControlCenter::update() {
    if (isSuspended()) return;
    cQelDataCenter* d = data();
    cQelCenterGameServices* dev = cQelCenterGameServices::get();
    switch (mPhase) {
        case Phase::Starting:
        case Phase::WaitingForGo:
            qelCenterControls::runStart(*this, mpMode, true, mPhase, mStep, mWaitFrames, Phase::Preparing,
                                        Step::WaitWheelReady);
            break;
        case Phase::Preparing: runPreparing(d, dev); break;
        case Phase::BetTime: runBetTime(d, dev); break;
        case Phase::Opening: runOpening(d); break;
        case Phase::Ball: runBall(d, dev); break;
        case Phase::NextBall:
            if (mStep == Step::ClearBall) {
                both(81);
                if (d) d->setCommandAll(0x44);
                if (mpRoulette) mpRoulette->clearBallPocket();
                if (mpMode) mpMode->clearBallKind();
                mStep = Step::WaitBallCleared;
            } else if (mStep == Step::WaitBallCleared && bothDone() && allIn(0x43)) {
                // Goes back to MoveWheel and not to Opening, so mBall and mMoveNumber run on
                // instead of being set to 0 again.
                mPhase = Phase::Ball;
                mStep = Step::MoveWheel;
            }
            break;
        case Phase::Closing:
            if (mStep == Step::Close) {
                both(84);
                if (d) d->setCommandAll(0x49);
                mStep = Step::WaitClosed;
            } else if (mStep == Step::WaitClosed && bothDone() && allIn(0x48)) {
                mPhase = Phase::Results;
                mStep = Step::WaitLuckyDevice;
            }
            break;
        case Phase::Results: runResults(d, dev); break;
    }
    // The mode object updates after the phase code, so it meets the commands requested in this
    // frame. The results and the voice queue do not depend on isReady().
    if (isReady() && mpMode) mpMode->update();
    if (mpResults) mpResults->update();
    mVoice.run(cQelSoundCenter::getInstance());
}

void cQelLuckyChallengeControlCenter::runPreparing(cQelDataCenter* d, cQelCenterGameServices* dev) {
    switch (mStep) {
        case Step::WaitWheelReady:
            // Repeated on each frame until the wheel is ready, since the step does not change
            // before that.
            dev->releaseLeftLucky();
            if (!dev->isWheelReady()) break;
            both(72);
            if (d) d->setCommandAll(0x4A);
            mStep = Step::WaitFieldShown;
            break;
        case Step::WaitFieldShown:
            if (bothDone() && allIn(0x49)) mStep = Step::ShowPockets;
            break;
        case Step::ShowPockets:
            both(73);
            if (d) d->setCommandAll(0x4B);
            mStep = Step::WaitPocketsShown;
            break;
        case Step::WaitPocketsShown:
            if (bothDone() && allIn(0x4A)) mStep = Step::SetPocketKinds;
            break;
        case Step::SetPocketKinds: setPocketKinds(d, dev); break;
        case Step::WaitPocketKinds:
            // Besides the usual answers this waits for the lucky device, which setPocketKinds()
            // stopped in version 1.
            if (dev->isLuckyBusy() || !bothDone() || !allIn(0x4B)) break;
            if (d) d->savePocketValues();
            if (mVersion == 1) dev->setLedPattern(2);
            mStep = Step::ShowBetField;
            break;
        case Step::ShowBetField:
            both(75);
            if (d) d->setCommandAll(0x4D);
            mStep = Step::WaitBetField;
            break;
        case Step::WaitBetField:
            if (bothDone() && allIn(0x4C)) {
                mPhase = Phase::BetTime;
                mStep = Step::StartTimers;
            }
            break;
        default: break;
    }
}

// Fills the 18 ordinary pockets; the lucky pockets 18 to 20 have no entry here. If the kinds
// cannot be had, no values are set, but the command and code still go out and the round goes on.
void cQelLuckyChallengeControlCenter::setPocketKinds(cQelDataCenter* d, cQelCenterGameServices* dev) {
    s32 kinds[18];
    if (mVersion == 2) {
        if (dev->getLucky2PocketKinds(kinds) && d)
            for (u32 i = 0; i < 18; ++i) d->setPocketValue(i, static_cast<u32>(kinds[i]));
    } else {
        if (dev->getNormalPocketKinds(kinds) && d) {
            // Version 1 turns the first kind 4 into 6 and leaves later ones alone: kinds 1, 4, 2,
            // 4 become 1, 6, 2, 4. Kind 4 ends the round in DecideNextBall and kind 6 does not, so
            // one such pocket loses that effect.
            bool first = true;
            for (u32 i = 0; i < 18; ++i) {
                s32 k = kinds[i];
                if (k == 4 && first) {
                    k = 6;
                    first = false;
                }
                d->setPocketValue(i, static_cast<u32>(k));
            }
        }
        dev->stopLucky();
        dev->setLedPattern(13);
    }
    both(74);
    if (d) d->setCommandAll(0x4C);
    mStep = Step::WaitPocketKinds;
}

void cQelLuckyChallengeControlCenter::runBetTime(cQelDataCenter* d, cQelCenterGameServices* dev) {
    switch (mStep) {
        case Step::StartTimers: {
            const u8 bet = d ? d->getTodayBetTime() : 0;
            mTimers.create(bet, true, 4, 0x800000);
            // Starts at the full bet time so that only a later change of the shown time counts as
            // one below.
            mLastShownTime = bet;
            both(76);
            if (d) d->setCommandAll(0x3D);
            mVoice.clear();
            mStep = Step::WaitTimersShown;
            break;
        }
        case Step::WaitTimersShown:
            if (!mTimers.isActive()) break;
            mTimers.open(true);
            mStep = Step::StartCount;
            break;
        case Step::StartCount:
            if (!mTimers.isOpen()) break;
            mTimers.setCount(true);
            mStep = Step::WaitTimeOut;
            break;
        case Step::WaitTimeOut:
            // The close goes to the timers, the roulette, the mode object and the stations in one
            // frame; WaitBetClosed then waits for all of them before the timers are killed.
            if (!mTimers.isTimeOut()) break;
            mTimers.close();
            if (mpRoulette) mpRoulette->endIdleShow();
            if (mpMode) mpMode->closeBetMarkers();
            if (d) d->setCommandAll(0x3E);
            mStep = Step::WaitBetClosed;
            break;
        case Step::WaitBetClosed: {
            if (!bothDone() || !allIn(0x3D) || !mTimers.isClosed()) break;
            mTimers.kill();
            bool anyCount = false;
            // One present station with a lucky bet is enough for the balls to be played. Without
            // data the loop does not run and the round ends without balls.
            for (u32 s = 0; s < 6 && d; ++s) anyCount = anyCount || (d->isPresent(s) && d->hasAnyLuckyBet(s));
            if (anyCount) {
                mPhase = Phase::Opening;
                mStep = Step::Open;
            } else {
                setEnding(true);
                mStep = Step::EndWithoutBalls;
            }
            break;
        }
        case Step::EndWithoutBalls:
            if (d) d->setCommandAll(0x48);
            // Undoes the stopLucky() of setPocketKinds(), which version 2 does not call.
            if (mVersion == 1) {
                dev->startLucky();
                dev->setLedPattern(0);
            }
            mStep = Step::WaitEndWithoutBalls;
            break;
        case Step::WaitEndWithoutBalls:
            // bothDone() is not asked, because this ending sent no command through both().
            if (dev->isLuckyBusy() || !allIn(0x47)) break;
            for (u32 s = 0; s < 6 && d; ++s) d->setStationMark(s, 0);
            logPhase("end without balls");
            setEndRequest(false);
            setEnded(true);
            mWaitFrames = 0;
            mPhase = Phase::WaitingForGo;
            mStep = Step::WaitingForGo;
            break;
        default: break;
    }
    // The timers exist from StartTimers until WaitBetClosed kills them, so the shown time reaches
    // the data in the steps between, whichever of them is current.
    if (mTimers.exists()) {
        const u8 shown = static_cast<u8>(mTimers.getCurrentTime());
        // Holds for one frame only, when the shown time changes to 8, so the voice is set once. A
        // count that begins at 8 is no change and sets none.
        if (shown != mLastShownTime && shown == 8) {
            mVoice.clear();
            // The factor is about 1 / 2^32 and scales a 32-bit random number to the range 0 to 1.
            // Voice 20 is therefore chosen about seven times in ten: 2147483648 gives 0.5 and
            // voice 20, 3435973837 gives 0.8 and voice 21.
            mVoice.set(0, static_cast<f32>(gRandom.next()) * 2.3283064e-10f <= 0.7f ? 20 : 21);
        }
        mLastShownTime = shown;
        if (d) d->setBetTimeShown(shown);
    }
}

void cQelLuckyChallengeControlCenter::runOpening(cQelDataCenter* d) {
    switch (mStep) {
        case Step::Open:
            both(78);
            if (d) d->setCommandAll(0x3F);
            mStep = Step::WaitOpened;
            break;
        case Step::WaitOpened:
            if (bothDone() && allIn(0x3E)) mStep = Step::ShowFirstBall;
            break;
        case Step::ShowFirstBall:
            both(79);
            if (d) d->setCommandAll(0x40);
            mVoice.clear();
            mStep = Step::WaitFirstBallShown;
            break;
        case Step::WaitFirstBallShown:
            if (!bothDone() || !allIn(0x3F)) break;
            // Both counters start at 0 here, once per round; MoveWheel raises mMoveNumber before
            // using it, so the first move is number 1.
            mMoveNumber = 0;
            mBall = 0;
            mPhase = Phase::Ball;
            mStep = Step::MoveWheel;
            break;
        default: break;
    }
}

void cQelLuckyChallengeControlCenter::runBall(cQelDataCenter* d, cQelCenterGameServices* dev) {
    switch (mStep) {
        case Step::MoveWheel:
            ++mMoveNumber;
            dev->moveWheelTo(mMoveNumber);
            dev->setWheelHold(true);
            both(80);
            // mBall counts the balls already in a pocket, so the one now starting is mBall + 1;
            // waitBallIn() raises the count.
            if (mpMode) mpMode->setBallNumber(static_cast<s32>(mBall + 1));
            if (d) d->setCommandAll(0x41);
            mVoice.clear();
            // Reset for each ball, or the sound of the wheel reaching its move would play for the
            // first ball only.
            mWheelReached = 0;
            mPocketKind = -1;
            mStep = Step::WaitBallIn;
            break;
        case Step::WaitBallIn: waitBallIn(d, dev); break;
        case Step::WaitBallShown:
            if (bothDone() && allIn(0x41)) mStep = Step::DecideNextBall;
            break;
        case Step::DecideNextBall: {
            // mBall already includes the ball just shown: in version 2 it is 1, 2 and then 3, so
            // the round closes after the third. Kind 4 closes it in both versions, even on the
            // first ball.
            const bool over =
                mPocketKind == 4 || (mVersion == 1 && mpMode && mpMode->isLuckyDone()) || (mVersion == 2 && mBall >= 3);
            if (over) {
                dev->calibrateWheel();
                setEnding(true);
                mPhase = Phase::Closing;
                mStep = Step::Close;
            } else {
                mPhase = Phase::NextBall;
                mStep = Step::ClearBall;
            }
            break;
        }
        default: break;
    }
}

void cQelLuckyChallengeControlCenter::waitBallIn(cQelDataCenter* d, cQelCenterGameServices* dev) {
    // The move count reaches this move's number before or as the wheel arrives; mWheelReached
    // keeps the sound to one play while later frames still wait for the arrival.
    if (!mWheelReached && dev->getWheelMoveCount() == mMoveNumber) {
        if (cQelSoundCenter* s = cQelSoundCenter::getInstance()) s->playSe(13);
        mWheelReached = 1;
    }
    if (!dev->isWheelArrived()) return;
    // Moves are numbered from 1 but looked up from 0, so move 1 is entry 0.
    mPocket = dev->pocketOfMove(mMoveNumber - 1);
    // A pocket outside 0 to 20 leaves the step unchanged, and the lookup is made again on the next
    // frame. The checks below rely on this range for their indexes.
    if (mPocket < 0 || mPocket > 20) return;
    const bool lucky = mPocket >= 18;
    if (!lucky) {
        mPocketKind = d ? static_cast<s32>(d->getPrevPocketValue(static_cast<u32>(mPocket))) : 0;
    } else {
        // A lucky pocket has no entry in the pocket kinds: its
        // ball carries the lucky kind 7 in both versions.
        mPocketKind = 7;
        if (mVersion == 1) {
            // Pockets 18, 19 and 20 map to entries 0, 1 and 2. The hit is stored before the
            // pattern is chosen, so a first ball in 19 sets entry 1 and lights pattern 36.
            mLuckyHit[mPocket - 18] = 1;
            if (cQelSoundCenter* s = cQelSoundCenter::getInstance()) s->playSe(10);
            dev->setLedPattern(ledPatternOf(mLuckyHit, mPocket));
        }
    }
    if (mpRoulette) mpRoulette->setBallIn(mPocket, mPocket, false);
    if (mpMode) mpMode->setBallKind(mPocketKind);
    if (d) d->appendHistoryAndSet42(static_cast<u8>(mPocketKind));
    // Asked after setBallKind() has told the mode object about this ball. When all is done,
    // pattern 47 replaces the one set above in the same call.
    if (mVersion == 1 && mpMode && mpMode->isLuckyDone()) dev->setLedPattern(47);
    mVoice.clear();
    ++mBall;
    mStep = Step::WaitBallShown;
}

void cQelLuckyChallengeControlCenter::runResults(cQelDataCenter* d, cQelCenterGameServices* dev) {
    switch (mStep) {
        case Step::WaitLuckyDevice:
            if (mVersion == 1) {
                // Version 1 does not go on to the results until the device reports done, whichever
                // way the balls ended.
                if (!dev->isLuckyDone()) break;
                dev->startLucky();
                dev->setLedPattern(0);
            } else if (dev->isLuckyDone()) {
                // A ball of the second version that rests in a lucky pocket
                // lies on its lifter: the wheel's stop sequence gives it
                // back and waits for the game to start the device again.
                dev->startLucky();
            } else if (dev->luckyHasValue()) {
                // Version 2 waits here while the device has a value but is not done; with neither
                // it goes on to the results at once.
                break;
            }
            mStep = Step::ShowResults;
            break;
        case Step::ShowResults:
            both(85);
            if (d) d->setCommandAll(0x46);
            // Frees a results object that may still exist before the pointer is overwritten.
            delete mpResults;
            mpResults = new cQelAdditionalResultGroupCenter(d);
            mStep = Step::WaitResultsShown;
            break;
        case Step::WaitResultsShown:
            // Only the stations are waited for here; the roulette and the mode object, told 85 in
            // the step before, are checked in WaitResultsDone.
            if (!allIn(0x45)) break;
            if (d) d->setCommandAll(0x47);
            mStep = Step::WaitResultsDone;
            break;
        case Step::WaitResultsDone:
            // The voice queue has to be idle as well, so the round does not end while a voice is
            // still waiting or playing.
            if (dev->isLuckyBusy() || !bothDone() || !allIn(0x46) || !mVoice.isIdle()) break;
            for (u32 s = 0; s < 6 && d; ++s) d->setStationMark(s, 0);
            delete mpResults;
            // update() tests this pointer right after this call in the same frame, so it must not
            // keep the deleted object.
            mpResults = nullptr;
            logPhase("end");
            setEndRequest(false);
            setEnded(true);
            // Back to waiting for the go, with the wait count at 0, as after a round that ended
            // without balls.
            mPhase = Phase::WaitingForGo;
            mStep = Step::WaitingForGo;
            mWaitFrames = 0;
            break;
        default: break;
    }
}
