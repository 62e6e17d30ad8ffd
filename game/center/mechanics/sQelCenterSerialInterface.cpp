// The center's serial interface, in sections:
//
//   Phases
//   Errors
//   cKurun
//   cLucky, cLed, cMeter
//   Test items

#include "game/center/mechanics/sQelCenterSerialInterface.h"

#include <math.h>
#include <stdio.h>

#include "engine/math/VxConstants.h"
#include "game/center/mechanics/cQelCenterRs232cApp.h"
#include "game/center/mechanics/sQelCenterMecha.h"
#include "game/center/state/cQelDataCenter.h"

// Turns the game's wishes into calls on sQelCenterMecha and turns its status, errors and sensors
// into state the game can ask for. readUpdate runs the phase watch, refreshes the error row and
// picks up a requested stop; update moves the wheel's angle estimate and advances the stop
// sequence. cKurun holds the launch, stirring and position state that both share. Waits are
// counted in calls, not in time. The test items use the same mechanics through enterManual, which
// disables the game's own helpers and freezes the stop sequence.
VX_DTI_DEFINE(sQelCenterSerialInterface, cSystem, 0);

sQelCenterSerialInterface* sQelCenterSerialInterface::sInstance = nullptr;

using Mecha = sQelCenterMecha;

namespace {

// The codes of the game error table's rows, by row.
constexpr u32 kErrorCodes[sQelCenterSerialInterface::kErrorRows] = {
    0,    1000, 1100, 1101, 1102, 1103, 1200, 2000, 2001, 2002, 2003, 2011, 2012, 2013, 2014, 2015, 2020,
    2101, 2102, 2103, 2104, 2105, 2106, 2107, 2108, 2109, 2110, 2111, 2112, 2113, 2114, 2115, 2116, 2117,
    2118, 2210, 2211, 2212, 2213, 2220, 2221, 2222, 2223, 2230, 2231, 2232, 2233, 2300, 2301, 2302, 2400,
    4000, 4001, 4002, 4010, 4020, 4021, 4022, 4023, 5000, 5100, 5101, 5102, 5103, 5600, 9000, 9001,
};

constexpr u32 kSerialTurntableMotor = 1u << 2;
constexpr u32 kLifterExit = 1u << 2;

s32 phaseOf(s32 status) {
    // The phase of each status the turntable reports; 6 for any other.
    static constexpr s32 kPhaseOfStatus[8] = {0, 1, 1, 1, 2, 3, 4, 5};
    // The range check keeps a negative or too large status from indexing the table: status 7 gives
    // phase 5, status 8 gives 6, the value cKurun::reset also sets.
    return status >= 0 && status < 8 ? kPhaseOfStatus[status] : 6;
}

// A missing board reads as a word with no bits set, so callers need no null check of their own.
u32 word(cQelCenterRs232cApp* board, u32 number) { return board ? board->getSwitchWord(number) : 0; }

// True if each mask has at least one bit in the word; with the single-bit masks used below, that
// means both switches are on.
bool bothSet(u32 w, u32 a, u32 b) { return (w & a) && (w & b); }

}  // namespace

sQelCenterSerialInterface::sQelCenterSerialInterface()
    : mpKurun(new cKurun()), mpLucky(new cLucky()), mpMeter(nullptr), mpLed(new cLed()) {
    // The first instance built is the one the static functions use; a later one does not replace
    // it.
    if (!sInstance) sInstance = this;
    mpMeter = new cMeter();
}

sQelCenterSerialInterface::~sQelCenterSerialInterface() {
    delete mpKurun;
    delete mpLucky;
    delete mpMeter;
    delete mpLed;
    // Only the registered instance clears the pointer, so deleting another one leaves the static
    // functions working.
    if (sInstance == this) sInstance = nullptr;
}

// ---- Phases ----

void sQelCenterSerialInterface::readUpdate() {
    mpKurun->watch();
    // While the delay set by reset() runs, the error code is not even read and mErrorRow stays 0.
    if (mErrorDelay > 0) {
        --mErrorDelay;
    } else {
        const u32 code = Mecha::getErrorCode();
        mErrorRow = getErrorRowOf(code);
        // A code the error table does not know is no error the stations can
        // show: the log says so, once for each such code in a row.
        const u32 unknown = mErrorRow == 0 && code != Mecha::kNoticeCode ? code : 0;
        // The last unknown code is remembered, so one that persists over many updates is printed
        // once. A known code, the notice code or 0 in between clears the memory, and the same code
        // is then printed again.
        if (unknown != mUnknownCode && unknown != 0) {
            printf("sQelCenterSerialInterface: error %u is no code of the error table; no station shows it\n", unknown);
            fflush(stdout);
        }
        mUnknownCode = unknown;
    }
    // The request flag stays set for the whole sequence, so mStopRunning is tested too; without it
    // each call would throw the sequence back to its first step.
    if (!mStopRunning && mpKurun->mStopRequested) {
        mStopRunning = 1;
        mStopStep = StopStep::LaunchRest;
        mStopCounter = 0;
    }
}

void sQelCenterSerialInterface::update() {
    mpKurun->update();
    // In manual mode the sequence is frozen rather than cancelled: its step and counter keep their
    // values until reset().
    if (!mManual && mStopRunning) stepStopSequence();
}

void sQelCenterSerialInterface::reset() {
    sQelCenterSerialInterface* s = this;
    Mecha::resetAll();
    s->mStopRunning = 0;
    s->mStopStep = StopStep::LaunchRest;
    s->mStopCounter = 0;
    s->mErrorRow = 0;
    s->mErrorDelay = kErrorDelay;
    s->mpKurun->reset();
    s->mpLucky->mDone = 0;
    // Manual mode outlives a reset, as do the helpers' mDisabled flags, so test mode is asked for
    // again after resetAll.
    if (s->mManual) Mecha::setTestMode(true);
}

// Ends a game one step per update: finish the launch, wait for the lucky device and the balls,
// lower the lifters, wait until the lucky result is taken, stop the wheel. The counter goes up
// before the switch and next() zeroes it, so a step's first call sees 1 and a limit of 10 is met
// on its tenth call at the earliest.
void sQelCenterSerialInterface::stepStopSequence() {
    cKurun& k = *mpKurun;
    const bool lucky = !mpLucky->mDisabled;
    ++mStopCounter;
    auto next = [&](StopStep to) {
        mStopStep = to;
        mStopCounter = 0;
    };
    switch (mStopStep) {
        case StopStep::LaunchRest:
            // Lifters and cover go up only if there is a lucky value and the helper is enabled.
            if (Mecha::hasLuckyValue() && lucky) {
                Mecha::raiseAllLifters();
                Mecha::raiseCover();
            }
            Mecha::requestLaunch(Mecha::getLaunchTarget());
            if (Mecha::getTurntableLevel() < Mecha::kFullLevel) k.mSync = 1;
            next(StopStep::WaitLuckyIdle);
            break;
        case StopStep::WaitLuckyIdle:
            // The busy flag counts only from the tenth update on, so an idle reading right after
            // the step begins does not end it.
            if (mStopCounter >= 10 && !Mecha::isLuckyBusy()) next(StopStep::WaitBallsIn);
            break;
        case StopStep::WaitBallsIn: {
            if (mStopCounter < 150) break;
            const u32 balls = Mecha::getBallsInPockets();
            s32 main = 0;
            // Only pockets 0 to 17 count towards the launch target; balls in higher pockets or
            // with a negative pocket do not. With a target of 3 and balls in 4, 9 and 19, main is
            // 2 and the step goes on waiting.
            for (u32 i = 0; i < balls; ++i) {
                const s32 p = Mecha::getPocketAt(i);
                main += p >= 0 && p < 18;
            }
            if (main >= Mecha::getLaunchTarget()) next(StopStep::LowerLifters);
            break;
        }
        case StopStep::LowerLifters:
            if (lucky) Mecha::lowerAllLifters();
            // mDone announces a lucky result to be taken. Without a lucky value it is not raised
            // here, and the next step then has only its ten updates and the busy flag to wait for.
            if (Mecha::hasLuckyValue()) mpLucky->mDone = 1;
            next(StopStep::WaitLuckyTaken);
            break;
        case StopStep::WaitLuckyTaken:
            // Holding the counter at 0 while mDone is set makes the ten updates below start only
            // once it has been cleared, as cLucky::start does.
            if (mpLucky->mDone) {
                mStopCounter = 0;
                break;
            }
            if (mStopCounter >= 10 && !Mecha::isLuckyBusy()) next(StopStep::StopWheel);
            break;
        case StopStep::StopWheel:
            if (mStopCounter >= 11) {
                k.stopNow();
                next(StopStep::WaitStopped);
            }
            break;
        case StopStep::WaitStopped:
            if (mStopCounter >= 11) {
                // The request and mStopRunning must be cleared together: with the request still
                // set, the next readUpdate would start the sequence again. Clearing mHoldB lets a
                // stir begun by stirNow run out.
                k.mStopRequested = 0;
                k.mHoldB = 0;
                mStopRunning = 0;
                mStopStep = StopStep::LaunchRest;
                mStopCounter = 0;
            }
            break;
    }
}

// ---- Errors ----

u32 sQelCenterSerialInterface::getErrorRow() { return sInstance ? sInstance->mErrorRow : 0; }

// Row 0 stands for no error, so the search starts at row 1, and an unknown code gives the same 0
// as no code or the notice code. Code 1100, for example, gives row 2.
u32 sQelCenterSerialInterface::getErrorRowOf(u32 code) {
    if (code == 0 || code == Mecha::kNoticeCode) return 0;
    for (u32 row = 1; row < kErrorRows; ++row)
        if (kErrorCodes[row] == code) return row;
    return 0;
}

// The reverse of getErrorRowOf; a row past the table's end gives 0.
u32 sQelCenterSerialInterface::getErrorCodeOfRow(u32 row) { return row < kErrorRows ? kErrorCodes[row] : 0; }

// Reads the switches as they are now for the row last stored by readUpdate. The row numbers are
// positions in kErrorCodes, row 12 being code 2012, so inserting a code in the table shifts every
// row after it and the tests here must follow.
bool sQelCenterSerialInterface::isErrorReleased() {
    const u32 row = getErrorRow();
    cQelCenterRs232cApp* b1 = Mecha::getBoard1();
    const u32 w5 = word(Mecha::getBoard2(), 5);
    if (row == 12) return !(word(b1, 1) & kLifterExit);
    // Rows 17 to 31, codes 2101 to 2115, use bits 0 to 14 in order: row 20 tests bit 3.
    if (row >= 17 && row <= 31) return !(w5 & (1u << (row - 17)));
    // Bit 15 is skipped, hence the different offset: row 32 tests bit 16 and row 34 bit 18.
    if (row >= 32 && row <= 34) return !(w5 & (1u << (row - 16)));
    if (row == 38 || row == 42 || row == 46) {
        // Rows 38, 42 and 46 give n = 0, 1 and 2, whose bit pairs lie three apart: 20 and 21, 23
        // and 24, 26 and 27. The error counts as released as soon as one bit of the pair is off.
        const u32 n = (row - 38) / 4;
        return !bothSet(w5, 1u << (20 + 3 * n), 1u << (21 + 3 * n));
    }
    if (row == 49) return !bothSet(w5, 1u << 28, 1u << 29);
    // These two rows, codes 5102 and 5103, are never reported as released; a row with no test
    // here, row 0 included, is reported as released at once.
    if (row == 62 || row == 63) return false;
    return true;
}

void sQelCenterSerialInterface::halt() { Mecha::halt(); }

bool sQelCenterSerialInterface::isStopped() { return Mecha::isHalted(); }

bool sQelCenterSerialInterface::isManual() { return sInstance && sInstance->mManual; }

void sQelCenterSerialInterface::setExtraBallMode(bool on) { Mecha::setExtraBallMode(on); }

void sQelCenterSerialInterface::enableWatch() {
    if (sInstance) sInstance->mpKurun->enableWatch();
}

// Takes one off per call and stays at 0. isReadyForLucky and isKurunReady share this counter, so
// the wait is measured in calls to either of them, not in updates.
bool sQelCenterSerialInterface::readyCountdown() {
    cKurun& k = *mpKurun;
    if (k.mReadyCountdown > 0) --k.mReadyCountdown;
    return k.mReadyCountdown == 0;
}

bool sQelCenterSerialInterface::isReadyForLucky() {
    sQelCenterSerialInterface* s = sInstance;
    if (!s) return false;
    const cKurun& k = *s->mpKurun;
    // Each failed condition refills the countdown, so the answer is true only after
    // kReadyCountdown calls in a row without a failure.
    if (Mecha::isLuckyBusy() || !k.mWatchRan || k.mStopRequested || !Mecha::isLaunchReady()) {
        s->mpKurun->mReadyCountdown = cKurun::kReadyCountdown;
        return false;
    }
    return s->readyCountdown();
}

bool sQelCenterSerialInterface::isKurunReady() {
    sQelCenterSerialInterface* s = sInstance;
    if (!s) return false;
    const cKurun& k = *s->mpKurun;
    // The same test as in isReadyForLucky, except that a busy lucky device does not hold it back.
    if (!k.mWatchRan || k.mStopRequested || !Mecha::isLaunchReady()) {
        s->mpKurun->mReadyCountdown = cKurun::kReadyCountdown;
        return false;
    }
    return s->readyCountdown();
}

// Writes one line of state for a log or display, cut to fit size by snprintf. A stop sequence
// shown as "asked" has been requested but not yet picked up by readUpdate.
void sQelCenterSerialInterface::describeKurun(char* out, u32 size) {
    if (!out || size == 0) return;
    const sQelCenterSerialInterface* s = sInstance;
    if (!s) {
        snprintf(out, size, "no mechanics");
        return;
    }
    const cKurun& k = *s->mpKurun;
    snprintf(out, size,
             "watch %s, stop sequence %s (step %u at %u), mechanics status %d, ready countdown %u, launch target %d, "
             "balls launched %u, in pockets %u, lucky device %s%s",
             k.mWatchRan ? "ran" : "not run", k.mStopRequested ? (s->mStopRunning ? "running" : "asked") : "idle",
             u32(s->mStopStep), s->mStopCounter, s32(Mecha::getStatus()), k.mReadyCountdown, Mecha::getLaunchTarget(),
             Mecha::getLaunchedCount(), Mecha::getBallsInPockets(), Mecha::isLuckyBusy() ? "busy" : "idle",
             s->mpLucky->mDone ? ", done" : "");
}

bool sQelCenterSerialInterface::areBoardsIdentified() {
    // Stays false while the mechanics settle, even if both versions can already be read.
    return !Mecha::isSettling() && getBoard1Version() && getBoard2Version();
}

namespace {
const char* versionOf(const cQelCenterRs232cApp* board) {
    if (!board || !board->isIdentified()) return nullptr;
    const char* v = board->getBoardVersion();
    // An empty string and a lone "--" count as no version, while a longer text beginning with "--"
    // is accepted. The tests run left to right and stop at the first mismatch, so nothing is read
    // past the end of a short string.
    return v && v[0] && !(v[0] == '-' && v[1] == '-' && v[2] == 0) ? v : nullptr;
}
}  // namespace

const char* sQelCenterSerialInterface::getBoard1Version() { return versionOf(Mecha::getBoard1()); }
const char* sQelCenterSerialInterface::getBoard2Version() { return versionOf(Mecha::getBoard2()); }

bool sQelCenterSerialInterface::isKurunArrived() {
    const sQelCenterSerialInterface* s = sInstance;
    if (!s || s->mpKurun->mDisabled || Mecha::getStatus() != Mecha::Status::ExtraBalls) return false;
    // Extra balls come on top of the regular ones: a launch target of 5 and a snapshot of 2 need 7
    // balls in pockets. The 64-bit signed types keep the sum from overflowing and the comparison
    // free of unsigned conversion.
    return s64(Mecha::getBallsInPockets()) >= s64(Mecha::getLaunchTarget()) + s64(Mecha::getExtraBallSnapshot());
}

// ---- cKurun ----

void sQelCenterSerialInterface::cKurun::launchUpTo(s32 n) {
    // n is the game's running total, not a number of further balls. A total below the current
    // target is ignored; launchUpTo(3) and then launchUpTo(8) count launches of 3 and 5. Repeating
    // the same total sends the request again and counts as a launch of 0 balls.
    if (mDisabled || n < mLaunchTarget) return;
    const s32 previous = mLaunchTarget;
    mLaunchTarget = n;
    Mecha::requestLaunch(n);
    if (Mecha::getTurntableLevel() < Mecha::kFullLevel) mSync = 1;
    countLaunch(n - previous);
    // isKurunArrived adds this snapshot to the target, so it is taken anew when the target changes
    // during the extra balls.
    if (Mecha::getStatus() == Mecha::Status::ExtraBalls) Mecha::takeExtraBallSnapshot();
}

void sQelCenterSerialInterface::cKurun::armLaunch() {
    // A target already set means a launch is under way, and a request for 0 must not replace it.
    if (mDisabled || mLaunchTarget != 0) return;
    Mecha::requestLaunch(0);
    if (Mecha::getTurntableLevel() < Mecha::kFullLevel) mSync = 1;
}

void sQelCenterSerialInterface::cKurun::requestOperation5() {
    if (!mDisabled) Mecha::requestOperation5();
}

void sQelCenterSerialInterface::cKurun::stopNow() {
    if (mDisabled) return;
    // launchUpTo ignores totals below the old target, so without this zero the next game's first,
    // smaller totals would be dropped.
    mLaunchTarget = 0;
    Mecha::requestStop();
}

void sQelCenterSerialInterface::cKurun::requestStopSequence() {
    if (mDisabled) return;
    // Only leaves the request; readUpdate starts the sequence when it next sees the flag.
    mStopRequested = 1;
    checkStirTotals();
}

f32 sQelCenterSerialInterface::cKurun::getAngle() const {
    // The sum is wrapped into the range from 0 up to, but not including, one full turn, in
    // radians. An angle of 350 with an offset of 20 degrees gives 370, which fmod brings to 10
    // degrees, about 0.175.
    f64 r = (f64(mAngle) + f64(mAngleOffset)) * (kVxTwoPi64 / 360.0);
    r = fmod(r, kVxTwoPi64);
    if (r < 0) r += kVxTwoPi64;
    f32 out = f32(r);
    // Rounding to f32 can lift a value just below a full turn onto the full turn itself, which
    // would break the range, so it becomes 0.
    return out >= f32(kVxTwoPi64) ? 0.0f : out;
}

s32 sQelCenterSerialInterface::cKurun::getPocketAt(u32 i) const { return Mecha::getPocketAt(i); }
u32 sQelCenterSerialInterface::cKurun::getLaunchedCount() const { return Mecha::getLaunchedCount(); }
u32 sQelCenterSerialInterface::cKurun::getBallsInPockets() const { return Mecha::getBallsInPockets(); }
bool sQelCenterSerialInterface::cKurun::isIdle() const { return Mecha::getStatus() == Mecha::Status::Idle; }

void sQelCenterSerialInterface::cKurun::enableWatch() {
    if (mDisabled) return;
    mWatchOn = 1;
    // Starts the ten-update wait in watch() afresh, even if the watch was already on.
    mWatchCounter = 0;
}

// Starts the stir period over and zeroes the totals, so the limits in checkStirTotals are counted
// from the latest stir.
void sQelCenterSerialInterface::cKurun::startStir() {
    mLaunchedTotal = 0;
    mLaunchCount = 0;
    mStirCountdown = kStirPeriod;
    Mecha::setStirring(true);
}

void sQelCenterSerialInterface::cKurun::countLaunch(s32 n) {
    mLaunchedTotal += n;
    ++mLaunchCount;
    // One launch of 10 or more stirs at once, and mHoldA keeps the stir going until phase 4 or a
    // reset. Smaller launches only add up: 8, 7 and 6 make 21, which starts a stir when the stop
    // sequence is requested.
    if (n >= 10) {
        mHoldA = 1;
        startStir();
    }
}

void sQelCenterSerialInterface::cKurun::checkStirTotals() {
    if (mLaunchedTotal >= 20 || mLaunchCount >= 10) startStir();
}

void sQelCenterSerialInterface::cKurun::stirNow() {
    // With mHoldB set the stir countdown stands still, until the stop sequence ends or reset()
    // clears it.
    mHoldB = 1;
    startStir();
}

// mWatchCounter doubles as the state: below 10 it counts updates, at 10 it waits until the
// mechanics have settled, and at 11 the phases are followed.
void sQelCenterSerialInterface::cKurun::watch() {
    if (!mWatchOn) return;
    if (mWatchCounter < 10) {
        ++mWatchCounter;
        return;
    }
    if (mWatchCounter == 10) {
        if (Mecha::isSettling()) return;
        const u32 code = Mecha::getErrorCode();
        // A COM error at this point starts both the settling and the ten-update wait over, so no
        // phase is acted on before the links have come up without one.
        if (code == Mecha::kCom1Error || code == Mecha::kCom2Error) {
            Mecha::resetSettleCounter();
            mWatchCounter = 0;
            return;
        }
        mWatchCounter = 11;
    }
    const s32 phase = phaseOf(static_cast<s32>(Mecha::getStatus()));
    // What follows runs once on entering a phase, not on each update spent in it.
    if (phase != mPhase) {
        mPhase = phase;
        mPhaseUpdates = 0;
        if (phase == 0) {
            mLaunchTarget = 0;
            Mecha::requestStart();
            mSync = 1;
        } else if (phase == 1) {
            mStirCountdown = kRunStir;
            Mecha::setStirring(true);
        } else if (phase == 4) {
            mHoldA = 0;
            // A launch this run never asked for: the board is finishing the
            // one of the program that ran before (killed meanwhile). Nothing
            // here would end it, and the turntable would never be ready to
            // launch again: it is stopped as a game's end stops it.
            if (mLaunchTarget == 0) stopNow();
        }
    }
    // mPhaseUpdates is 0 on entering the phase, so this holds on its first update and then on
    // every 128th.
    if (mPhase == 1 && mPhaseUpdates % 128 == 0) mSync = 1;
    ++mPhaseUpdates;
    // Both ready queries refuse until this is set, which happens only once the waits above are
    // over.
    mWatchRan = 1;
    // The order of the tests matters: a hold stops the countdown before it is decremented, and a
    // countdown already at 0 does not go on sending the stop.
    if (!mHoldA && !mHoldB && mStirCountdown > 0 && --mStirCountdown == 0) Mecha::setStirring(false);
}

void sQelCenterSerialInterface::cKurun::takeSensor(u32 index, bool seen) {
    if (!seen) {
        // A sensor must be seen off before it can correct again, so one pass gives at most one
        // correction however many updates it lasts.
        mLatched[index] = 0;
        return;
    }
    // Leaving before the latch is set means that a sensor still seen when mSync comes on can
    // correct right then.
    if (!mSync || mLatched[index]) return;
    mLatched[index] = 1;
    s32& p = mPosition;
    if (index == 0) {
        // Positions run at six per degree, so 2160 is a full turn and sensor A marks 0. An
        // estimate more than 30 degrees off is set to 0 at once; a smaller error is left to the
        // gradual correction.
        if (p > 180 && p < 1980) p = 0;
        mCorrection = p <= 1080 ? p : p - kTurn;
    } else if (index == 1) {
        // The correction is the estimate minus the sensor's place, 720 here, taken the shorter way
        // round: position 900 gives 180 to take off, while 1900 gives -980, that is 980 to add.
        mCorrection = p <= 1800 ? p - 720 : p - 2880;
    } else {
        // The third sensor sits at 1440. Below 360 the shorter way leads back through 0, so
        // position 100 gives 820 to take off.
        mCorrection = p < 360 ? p + 720 : p - 1440;
    }
}

void sQelCenterSerialInterface::cKurun::update() {
    // The wheel is taken to turn only in phases 3 and 4, by 5/6 of a degree per update.
    if (mPhase == 3 || mPhase == 4) mPosition += 5;
    takeSensor(0, Mecha::isSensorA());
    takeSensor(1, Mecha::isSensorB());
    takeSensor(2, Mecha::isSensorC());

    if (mCorrectionDelay > 0) --mCorrectionDelay;
    // The error is worked off one step at a time, so the angle shown glides rather than jumps.
    // mCorrection moves towards 0 along with the position.
    if (mCorrectionDelay == 0 && mCorrection != 0) {
        if (mCorrection > 0) {
            // Wrapping before the decrement keeps the position from going below 0.
            if (mPosition <= 0) mPosition += kTurn;
            --mPosition;
            --mCorrection;
        } else {
            ++mPosition;
            ++mCorrection;
        }
        const s32 left = mCorrection < 0 ? -mCorrection : mCorrection;
        // The correction slows as it closes in: with more than 30 steps left it moves on every
        // update, with 25 left on every second, and over the last ten on every fourth.
        mCorrectionDelay = left > 30 ? 1 : left > 20 ? 2 : left > 10 ? 3 : 4;
    }

    mPosition %= kTurn;
    // The % operator keeps the sign of a negative position, so a turn is added to bring it back
    // into range.
    if (mPosition < 0) mPosition += kTurn;
    mAngle = f32(mPosition) / 6.0f;
    if (mAngle >= 360.0f) mAngle = 0.0f;

    const bool full = Mecha::getTurntableLevel() == Mecha::kFullLevel;
    // Counts updates in a row at full level and stops at 431; a single update off that level puts
    // it back to 0.
    mFullLevelCounter = full ? (mFullLevelCounter < 431 ? mFullLevelCounter + 1 : 431) : 0;
    const bool motor = (word(Mecha::getBoard1(), 4) & kSerialTurntableMotor) != 0;
    // Alignment needs the motor on and full level throughout: the first such update only arms it,
    // and sensor A on a later one completes it. Losing either condition starts it from 0.
    if (!(motor && full))
        mAligned = 0;
    else if (mAligned == 0)
        mAligned = 1;
    else if (mAligned == 1 && Mecha::isSensorA())
        mAligned = 2;
}

void sQelCenterSerialInterface::cKurun::reset() {
    // Phase 6 differs from the phase of any status in the table, so the next such status counts as
    // a change and its entry actions run. The position and mWatchOn are kept, so the angle carries
    // on and an enabled watch goes through its wait again.
    mPhase = 6;
    mPhaseUpdates = 0;
    mLaunchTarget = 0;
    mStopRequested = 0;
    mWatchCounter = 0;
    mReadyCountdown = kReadyCountdown;
    mLatched[0] = mLatched[1] = mLatched[2] = 0;
    mCorrection = 0;
    mCorrectionDelay = 0;
    mLaunchedTotal = 0;
    mLaunchCount = 0;
    mStirCountdown = 0;
    mHoldA = mHoldB = 0;
}

// ---- cLucky, cLed, cMeter ----

void sQelCenterSerialInterface::cLucky::start() {
    if (mDisabled) return;
    // Clearing mDone is also what lets the stop sequence leave WaitLuckyTaken.
    mDone = 0;
    Mecha::lowerCover();
}

void sQelCenterSerialInterface::cLucky::stop() {
    if (!mDisabled) Mecha::raiseCover();
}

bool sQelCenterSerialInterface::cLucky::isBusy() const { return !mDisabled && Mecha::isLuckyBusy(); }
bool sQelCenterSerialInterface::cLucky::hasValue() const { return !mDisabled && Mecha::hasLuckyValue(); }

void sQelCenterSerialInterface::cLed::setPattern(s32 pattern, s32 p1, s32 p2, s32 p3) {
    if (!mDisabled) Mecha::setLampPattern(pattern, p1, p2, p3);
}

// Building the meter already acts on the mechanics, by switching meter mode on.
sQelCenterSerialInterface::cMeter::cMeter() { Mecha::setMeterMode(true); }

bool sQelCenterSerialInterface::cMeter::isIdle() const {
    return Mecha::isMeterMode2() && Mecha::getMeterBacklog() == 0;
}

// Takes one pulse at a time. While earlier ones are pending it returns false and the pulse is not
// stored, so the caller has to try again.
bool sQelCenterSerialInterface::cMeter::addPulse() {
    if (!isIdle()) return false;
    Mecha::addMeterPulses(1);
    return true;
}

// ---- Test items ----

namespace {

// The sensor bits counted each update: board 1 word 2 (rising edges), then
// board 2 word 6.
constexpr u8 kBoard1Counted[] = {0, 1, 2, 7, 9, 10, 3};
// The counts share mSensorCount in list order, seven for board 1 and then eight for board 2, so
// bit 20 here lands in entry 7. A bit added to either list needs room in that array and moves the
// entries after it.
constexpr u8 kBoard2Counted[] = {20, 21, 23, 24, 26, 27, 28, 29};

// Not the opposite of allOnNow: with only some of the three running, both are false.
bool allOffNow() { return !Mecha::isTurntableMotorOn() && !Mecha::isBallLifterOn() && !Mecha::isStirringActive(); }

bool allOnNow() { return Mecha::isTurntableMotorOn() && Mecha::isBallLifterOn() && Mecha::isStirringActive(); }

}  // namespace

void sQelCenterSerialInterface::enterManual() {
    // Every test output passes through here, so repeated calls must do nothing; otherwise each
    // would empty the pocket queue and lose balls not yet counted.
    if (mManual) return;
    mManual = 1;
    Mecha::setTestMode(true);
    mpKurun->mDisabled = 1;
    mpLucky->mDisabled = 1;
    mpLed->mDisabled = 1;
    Mecha::clearPocketQueue();
}

void sQelCenterSerialInterface::setCover(bool raised) {
    enterManual();
    if (raised)
        Mecha::raiseCover();
    else
        Mecha::lowerCover();
}

void sQelCenterSerialInterface::reinitialise() {
    enterManual();
    Mecha::requestInitialise();
    Mecha::setLampPattern(0, 0, 0, 0);
    Mecha::clearTestOutputs();
}

void sQelCenterSerialInterface::setTurntableMotor(bool on) {
    enterManual();
    Mecha::setTurntableMotorTest(on);
}

void sQelCenterSerialInterface::setBallLifter(bool on, s32 balls) {
    enterManual();
    Mecha::setBallLifterTest(on, balls);
    // Switching on starts a new count, while switching off leaves the last figures to be read.
    if (on) {
        mBallsCounted = 0;
        mLaunchedSnapshot = 0;
        mLuckyBits = 0;
    }
}

void sQelCenterSerialInterface::setStirringTest(bool on) {
    enterManual();
    Mecha::setStirring(on);
}

void sQelCenterSerialInterface::setLifter(u32 n, bool raised) {
    enterManual();
    if (raised)
        Mecha::raiseLifter(n);
    else
        Mecha::lowerLifter(n);
}

void sQelCenterSerialInterface::setLampTest(s32 pattern) {
    enterManual();
    Mecha::setLampPattern(pattern, 0, 0, 0);
}

void sQelCenterSerialInterface::allOff() {
    enterManual();
    Mecha::clearTestOutputs();
}

bool sQelCenterSerialInterface::areLiftersLowered() {
    return Mecha::isLifterLowered(0) && Mecha::isLifterLowered(1) && Mecha::isLifterLowered(2);
}

bool sQelCenterSerialInterface::areLiftersRaised() {
    return Mecha::isLifterRaised(0) && Mecha::isLifterRaised(1) && Mecha::isLifterRaised(2);
}

void sQelCenterSerialInterface::countInputs() {
    // Empties the queue, with 255 marking its end. Each event counts as a ball, even for a pocket
    // that has no counter of its own.
    for (u8 p = Mecha::nextPocketEvent(); p != 255; p = Mecha::nextPocketEvent()) {
        ++mBallsCounted;
        if (p < kPocketCounters) ++mPocketCount[p];
        // Pockets 18 to 20 become bits 0 to 2, so a ball in pocket 19 sets bit 1. A second ball in
        // the same pocket changes nothing here.
        if (p >= 18 && p <= 20) mLuckyBits |= 1u << (p - 18);
    }
    const u32 w5 = word(Mecha::getBoard2(), 5);
    u32 requeue = 0;
    // Tests a pair of bits for each n, three apart: for n = 1 bit 23 must be on and bit 22 off,
    // which adds the value 2 to the mask.
    for (u32 n = 0; n < 3; ++n)
        if ((w5 & (1u << (20 + 3 * n))) && !(w5 & (1u << (19 + 3 * n)))) requeue |= 1u << n;
    if (requeue) Mecha::clearLuckyQueued(requeue);

    u32 i = 0;
    const u32 edges1 = word(Mecha::getBoard1(), 2);
    for (u8 bit : kBoard1Counted) mSensorCount[i++] += (edges1 >> bit) & 1u;
    const u32 edges2 = word(Mecha::getBoard2(), 6);
    for (u8 bit : kBoard2Counted) mSensorCount[i++] += (edges2 >> bit) & 1u;
}

void sQelCenterSerialInterface::runTestCommand(cQelDataCenter* data) {
    sQelCenterSerialInterface* s = sInstance;
    if (!s || !data) return;
    s32 item = data->getRightHolderByte();
    // An error or unsettled mechanics replaces the item with 0, so an item under way is dropped
    // and starts from its first step if it is asked for again.
    if (s->mErrorRow != 0 || Mecha::isSettling()) item = 0;
    // Until the first real item arrives, inputs are counted without entering manual mode.
    // Afterwards item 0 goes through stepItem as well and gets an answer.
    if (!s->mManual && item == 0) {
        s->countInputs();
        return;
    }
    s->enterManual();
    // The answer is the item's number while it runs and that number plus 100 once it is done: 43,
    // then 143.
    data->setTestAnswer(u8(s->stepItem(item)));
}

s32 sQelCenterSerialInterface::stepItem(s32 item) {
    enterManual();
    countInputs();
    // Taken before runItem so that the lucky test compares its target with this update's launch
    // count.
    mLaunchedSnapshot = Mecha::getLaunchedCount();
    // A finished item is not run again while it stays selected; another item, such as 0, has to
    // come in between to repeat it.
    if (mItemResult == item + 100) {
        if (item == kItemAllOnCycled) cycleEntry();
        return mItemResult;
    }
    // The stored result matches neither "running" nor "done" for this item, so it is new and every
    // step field goes back to its start.
    if (mItemResult != item) {
        mSubStep = SubStep::Act;
        mCheckRepeats = 0;
        mCycleStep = CycleStep::WaitLifterOff;
        mCountdown = 0;
    }
    mItemResult = runItem(item) ? item + 100 : item;
    return mItemResult;
}

// Item 43 after it is done: the ball lifter is switched on again, with a
// pause, each time it has gone off.
void sQelCenterSerialInterface::cycleEntry() {
    switch (mCycleStep) {
        case CycleStep::WaitLifterOff:
            if (!Mecha::isBallLifterOn()) {
                setBallLifter(false, 0);
                mCountdown = 120;
                mCycleStep = CycleStep::Pause;
            }
            break;
        case CycleStep::Pause:
            // Falls through on the 120th call of the pause, when the countdown reaches 0.
            if (mCountdown > 0 && --mCountdown > 0) break;
            setBallLifter(true, 100);
            mCycleStep = CycleStep::WaitLifterOn;
            break;
        default:
            // The lifter must be seen on first; otherwise the off reading before it starts would
            // be taken for another stop.
            if (Mecha::isBallLifterOn()) mCycleStep = CycleStep::WaitLifterOff;
            break;
    }
}

// Does at most one step per call and returns true when the item is finished. It relies on stepItem
// for the reset of mSubStep on a new item.
bool sQelCenterSerialInterface::runItem(s32 item) {
    // Act, then Check (unless the item says otherwise).
    auto act = [&](auto&& action, bool (*done)()) {
        // The result is never checked in the call that acts, so such an item takes at least two
        // calls.
        if (mSubStep == SubStep::Act) {
            action();
            mSubStep = SubStep::Check;
            return false;
        }
        return done();
    };
    switch (item) {
        case kItemNone: return true;
        case kItemReinitialise:
            if (mSubStep == SubStep::Act) {
                // The request goes out on the fifth call. After that, every fifth check without
                // success sends it again, for as long as the item stays selected.
                if (++mCountdown < 5) return false;
                mCountdown = 0;
                reinitialise();
                mCheckRepeats = 0;
                mSubStep = SubStep::Check;
                return false;
            }
            if (!Mecha::isLuckyBusy() && Mecha::isTestEntered()) return true;
            if (++mCheckRepeats >= 5) {
                reinitialise();
                mCheckRepeats = 0;
            }
            return false;
        case kItemAllOffAndLamps:
            return act(
                [&] {
                    allOff();
                    Mecha::setLampPattern(0, 0, 0, 0);
                },
                allOffNow);
        case kItemTurntableOn: return act([&] { setTurntableMotor(true); }, [] { return Mecha::isTurntableMotorOn(); });
        case kItemTurntableOff:
            return act([&] { setTurntableMotor(false); }, [] { return !Mecha::isTurntableMotorOn(); });
        case kItemBallLifterOn: return act([&] { setBallLifter(true, 0); }, [] { return Mecha::isBallLifterOn(); });
        case kItemBallLifterOff: return act([&] { setBallLifter(false, 0); }, [] { return !Mecha::isBallLifterOn(); });
        case kItemStirringOn: return act([&] { setStirringTest(true); }, [] { return Mecha::isStirringActive(); });
        case kItemStirringOff: return act([&] { setStirringTest(false); }, [] { return !Mecha::isStirringActive(); });
        case kItemAllOff:
        case kItemAllOffAfterAllOn:
        case kItemAllOffAfterCycle: return act([&] { allOff(); }, allOffNow);
        case kItemCoverUp: return act([&] { setCover(true); }, [] { return Mecha::isCoverRaised(); });
        case kItemCoverDown: return act([&] { setCover(false); }, [] { return Mecha::isCoverLowered(); });
        case kItemLifter1Up:
        case kItemLifter1Down:
        case kItemLifter2Up:
        case kItemLifter2Down:
        case kItemLifter3Up:
        case kItemLifter3Down: {
            // The six items must stay consecutive, up before down and starting on an even number:
            // an offset of 3 gives n = 1, and its odd item number means lower.
            const u32 n = u32(item - kItemLifter1Up) / 2;
            const bool raise = (item & 1) == 0;
            if (mSubStep == SubStep::Act) {
                setLifter(n, raise);
                mSubStep = SubStep::Check;
                return false;
            }
            return raise ? Mecha::isLifterRaised(n) : Mecha::isLifterLowered(n);
        }
        case kItemLiftersUp: return act([] { Mecha::raiseAllLifters(); }, areLiftersRaised);
        case kItemLiftersDown: return act([] { Mecha::lowerAllLifters(); }, areLiftersLowered);
        case kItemClearCounts:
            for (u32& c : mSensorCount) c = 0;
            for (u32& c : mPocketCount) c = 0;
            return true;
        case kItemAllOn:
        case kItemAllOnCycled:
            return act(
                [&] {
                    setTurntableMotor(true);
                    setBallLifter(true, item == kItemAllOnCycled ? 100 : 0);
                    setStirringTest(true);
                },
                allOnNow);
        case kItemBallLifterCycle:
            switch (mSubStep) {
                case SubStep::Act:
                    setBallLifter(false, 0);
                    mSubStep = SubStep::WaitLifterOff;
                    return false;
                case SubStep::WaitLifterOff:
                    if (Mecha::isBallLifterOn()) return false;
                    setBallLifter(true, 108);
                    mSubStep = SubStep::WaitLifterOn;
                    return false;
                case SubStep::WaitLifterOn:
                    // Seeing the lifter on comes first, because the next step takes an off reading
                    // as the end of its run.
                    if (Mecha::isBallLifterOn()) mSubStep = SubStep::WaitLifterDone;
                    return false;
                case SubStep::WaitLifterDone:
                    if (Mecha::isBallLifterOn()) return false;
                    setBallLifter(false, 0);
                    setTurntableMotor(false);
                    setStirringTest(false);
                    mSubStep = SubStep::WaitAllOff;
                    return false;
                default: return allOffNow();
            }
        case kItemLampsOff: setLampTest(0); return true;
        case kItemLampTestA: setLampTest(62); return true;
        case kItemLampTestB: setLampTest(63); return true;
        case kItemLampTestC: setLampTest(64); return true;
        case kItemClearLuckyQueued: Mecha::clearLuckyQueued(7u); return true;
        default:
            if (item >= kItemLuckyTestFirst && item <= kItemTimedLuckyTestLast) {
                if (mSubStep == SubStep::Act) {
                    mLuckyTimed = item > kItemLuckyTestLast;
                    // Both ranges count their target from 1: the first plain item and the first
                    // timed item each ask for one ball. Set only in the first step, it stays fixed
                    // while the test runs.
                    mLuckyTarget =
                        u32(item - (item > kItemLuckyTestLast ? kItemLuckyTestLast : kItemLuckyTestFirst - 1));
                }
                return runLuckyTest();
            }
            // An unknown item never finishes, so its answer stays the bare item number.
            return false;
    }
}

// The lucky pocket test, one step per update; true once it is over.
bool sQelCenterSerialInterface::runLuckyTest() {
    // True at once if the timer is already 0; a timer of 60 runs out on the 60th call.
    auto timerOut = [&] { return mLuckyTimer == 0 || --mLuckyTimer == 0; };
    switch (mSubStep) {
        case SubStep::Act:
            // Events left from before must go first, or they would count towards this test's
            // balls.
            Mecha::clearPocketQueue();
            mBallsCounted = 0;
            mLaunchedSnapshot = 0;
            mLuckyBits = 0;
            setTurntableMotor(true);
            for (u32 n = 0; n < 3; ++n) setLifter(n, false);
            mSubStep = SubStep::WaitLowered;
            break;
        case SubStep::WaitLowered:
            // The balls are launched only with the lifters down and the wheel aligned.
            if (areLiftersLowered() && mpKurun->isAligned()) {
                setBallLifter(true, s32(mLuckyTarget));
                setStirringTest(true);
                mSubStep = SubStep::WaitRunning;
            }
            break;
        case SubStep::WaitRunning:
            if (Mecha::isBallLifterOn() && Mecha::isStirringActive()) mSubStep = SubStep::WaitLaunched;
            break;
        case SubStep::WaitLaunched:
            if (mLaunchedSnapshot >= mLuckyTarget) {
                mLuckyTimer = mLuckyTimed ? kLuckyTestTimer : 0;
                mSubStep = SubStep::WaitCounted;
            }
            break;
        case SubStep::WaitCounted:
            // The launch count can drop below the target again, for instance when it starts over;
            // the test then goes back and sets the timer afresh.
            if (mLaunchedSnapshot < mLuckyTarget) {
                mSubStep = SubStep::WaitLaunched;
                break;
            }
            if (mLuckyTimer > 0) --mLuckyTimer;
            // Both are needed: all balls seen in pockets and, for a timed item, the timer run out.
            if (mBallsCounted >= mLuckyTarget && mLuckyTimer == 0) {
                mLuckyTimer = 120;
                mSubStep = SubStep::WaitSettle;
            }
            break;
        case SubStep::WaitSettle:
            if (!timerOut()) break;
            // The lifters are raised only with the cover up; otherwise the test goes straight on
            // to lowering.
            if (Mecha::isCoverRaised()) {
                Mecha::raiseAllLifters();
                mSubStep = SubStep::WaitRaised;
            } else {
                mSubStep = SubStep::Lower;
            }
            break;
        case SubStep::WaitRaised:
            if (areLiftersRaised()) mSubStep = SubStep::WaitLuckyBalls;
            break;
        case SubStep::WaitLuckyBalls: {
            u32 lucky = 0;
            for (u32 n = 0; n < 3; ++n) lucky += (mLuckyBits >> n) & 1u;
            // One more pocket event is expected for each lucky pocket that was hit: a target of 5
            // with bits 0 and 2 set waits for 7 counted balls.
            if (mBallsCounted >= mLuckyTarget + lucky) {
                mLuckyTimer = 60;
                mSubStep = SubStep::WaitLuckyPause;
            }
            break;
        }
        case SubStep::WaitLuckyPause:
            if (timerOut()) mSubStep = SubStep::Lower;
            break;
        case SubStep::Lower:
            Mecha::lowerAllLifters();
            mSubStep = SubStep::WaitLiftersDown;
            break;
        case SubStep::WaitLiftersDown:
            if (areLiftersLowered()) {
                mLuckyTimer = 60;
                mSubStep = SubStep::WaitLowerPause;
            }
            break;
        case SubStep::WaitLowerPause:
            if (timerOut()) mSubStep = SubStep::StopAll;
            break;
        case SubStep::StopAll:
            setTurntableMotor(false);
            setBallLifter(false, 0);
            setStirringTest(false);
            mSubStep = SubStep::WaitStopAll;
            break;
        case SubStep::WaitStopAll:
            if (allOffNow()) mSubStep = SubStep::Done;
            break;
        // Reached in step Done, one call after everything was seen off.
        default: return true;
    }
    return false;
}
