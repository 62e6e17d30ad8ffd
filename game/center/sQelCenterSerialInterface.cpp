/*
 * Sits between the game and sQelCenterMecha, turning its status, sensors and error codes into
 * phases, a turntable angle, error rows and readiness answers. readUpdate watches the status,
 * refreshes the error row and picks up a stop request; update then moves the angle on and advances
 * the stop sequence. The parts share their state through cKurun, whose stop, hold and sync flags
 * are set in one method and acted on in another. Most of the static calls go through sInstance or
 * straight to sQelCenterMecha.
 */
#include "game/center/sQelCenterSerialInterface.h"

#include <math.h>

#include "game/center/cQelCenterRs232cApp.h"
#include "game/center/sQelCenterMecha.h"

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

constexpr u32 kTurntableMotor = 1u << 2;
constexpr u32 kLifterExit = 1u << 2;

// Statuses 1 to 3 share phase 1. Phase 6 stands for any unlisted status and is also the value
// reset writes, so the first listed status after a reset counts as a phase change.
s32 phaseOf(s32 status) {
    switch (status) {
        case 0: return 0;
        case 1:
        case 2:
        case 3: return 1;
        case 4: return 2;
        case 5: return 3;
        case 6: return 4;
        case 7: return 5;
        default: return 6;
    }
}

// A missing board reads as all switches off.
u32 word(cQelCenterRs232cApp* board, u32 number) { return board ? board->getSwitchWord(number) : 0; }

bool bothSet(u32 w, u32 a, u32 b) { return (w & a) && (w & b); }

}  // namespace

sQelCenterSerialInterface::sQelCenterSerialInterface()
    : mpKurun(new cKurun()), mpLucky(new cLucky()), mpMeter(nullptr), mpLed(new cLed()) {
    // The first object becomes the instance; a later one does not replace it, and the destructor
    // clears the pointer only for its owner.
    if (!sInstance) sInstance = this;
    mpMeter = new cMeter();
}

sQelCenterSerialInterface::~sQelCenterSerialInterface() {
    delete mpKurun;
    delete mpLucky;
    delete mpMeter;
    delete mpLed;
    if (sInstance == this) sInstance = nullptr;
}

// ---- Phases ----

void sQelCenterSerialInterface::readUpdate() {
    mpKurun->watch();
    // After a reset the row stays at 0 until the delay has run out, whatever code is reported
    // meanwhile.
    if (mErrorDelay > 0)
        --mErrorDelay;
    else
        mErrorRow = getErrorRowOf(Mecha::getErrorCode());
    // The request flag stays set until the last step of the sequence, so mStopRunning is what
    // prevents a restart on every update.
    if (!mStopRunning && mpKurun->mStopRequested) {
        mStopRunning = 1;
        mStopStep = 0;
        mStopCounter = 0;
    }
}

void sQelCenterSerialInterface::update() {
    mpKurun->update();
    // Manual mode freezes the sequence at its current step, while the turntable angle goes on
    // being tracked.
    if (!mManual && mStopRunning) stepStopSequence();
}

void sQelCenterSerialInterface::reset() {
    sQelCenterSerialInterface* s = this;
    Mecha::resetAll();
    s->mStopRunning = 0;
    s->mStopStep = 0;
    s->mStopCounter = 0;
    s->mErrorRow = 0;
    s->mErrorDelay = kErrorDelay;
    s->mpKurun->reset();
    s->mpLucky->mDone = 0;
    // This has to follow resetAll, so that manual mode keeps test mode on after the reset.
    if (s->mManual) Mecha::setTestMode(true);
}

// Runs one step per update. The counter is raised before the switch and zeroed by next, so a step
// sees 1 on its first update. The order is: repeat the launch request, wait for the lucky unit,
// wait for the balls, lower the lifters, wait until mDone is cleared, stop, then clear the flags.
void sQelCenterSerialInterface::stepStopSequence() {
    cKurun& k = *mpKurun;
    const bool lucky = !mpLucky->mDisabled;
    ++mStopCounter;
    auto next = [&] {
        ++mStopStep;
        mStopCounter = 0;
    };
    switch (mStopStep) {
        case 0:
            if (Mecha::hasLuckyValue() && lucky) {
                Mecha::raiseAllLifters();
                Mecha::raiseCover();
            }
            Mecha::requestLaunch(Mecha::getLaunchTarget());
            if (Mecha::getTurntableLevel() < Mecha::kFullLevel) k.mSync = 1;
            next();
            break;
        case 1:
            if (mStopCounter >= 10 && !Mecha::isLuckyBusy()) next();
            break;
        case 2: {
            // At least 150 updates pass before the balls are counted, even if all of them are
            // already in.
            if (mStopCounter < 150) break;
            const u32 balls = Mecha::getBallsInPockets();
            s32 main = 0;
            for (u32 i = 0; i < balls; ++i) {
                const s32 p = Mecha::getPocketAt(i);
                // Only pockets 0 to 17 count. With a target of 5 and one of five balls elsewhere,
                // main is 4 and the step keeps waiting.
                main += p >= 0 && p < 18;
            }
            if (main >= Mecha::getLaunchTarget()) next();
            break;
        }
        case 3:
            if (lucky) Mecha::lowerAllLifters();
            if (Mecha::hasLuckyValue()) mpLucky->mDone = 1;
            next();
            break;
        case 4:
            // mDone holds the sequence here until cLucky::start or a reset clears it. Zeroing the
            // counter makes the wait of 10 updates begin only after that.
            if (mpLucky->mDone) {
                mStopCounter = 0;
                break;
            }
            if (mStopCounter >= 10 && !Mecha::isLuckyBusy()) next();
            break;
        case 5:
            if (mStopCounter >= 11) {
                k.stopNow();
                next();
            }
            break;
        default:
            if (mStopCounter >= 11) {
                // Clearing the request together with mStopRunning matters: if it stayed set, the
                // next readUpdate would start the sequence again.
                k.mStopRequested = 0;
                k.mHoldB = 0;
                mStopRunning = 0;
                mStopStep = 0;
                mStopCounter = 0;
            }
            break;
    }
}

// ---- Errors ----

u32 sQelCenterSerialInterface::getErrorRow() { return sInstance ? sInstance->mErrorRow : 0; }

// Codes not in the table give row 0, the same as no error. The search starts at row 1 because row
// 0 holds code 0.
u32 sQelCenterSerialInterface::getErrorRowOf(u32 code) {
    if (code == 0 || code == Mecha::kNoticeCode) return 0;
    for (u32 row = 1; row < kErrorRows; ++row)
        if (kErrorCodes[row] == code) return row;
    return 0;
}

u32 sQelCenterSerialInterface::getErrorCodeOfRow(u32 row) { return row < kErrorRows ? kErrorCodes[row] : 0; }

bool sQelCenterSerialInterface::isErrorReleased() {
    const u32 row = getErrorRow();
    cQelCenterRs232cApp* b1 = Mecha::getBoard1();
    const u32 w5 = word(Mecha::getBoard2(), 5);
    if (row == 12) return !(word(b1, 1) & kLifterExit);
    // Rows 17 to 31 (codes 2101 to 2115) use bits 0 to 14 of board 2's word 5.
    if (row >= 17 && row <= 31) return !(w5 & (1u << (row - 17)));
    // Bit 15 is skipped: rows 32 to 34 use bits 16 to 18.
    if (row >= 32 && row <= 34) return !(w5 & (1u << (row - 16)));
    if (row == 38 || row == 42 || row == 46) {
        // Rows 38, 42 and 46 give n = 0, 1 and 2, hence the bit pairs 20/21, 23/24 and 26/27. The
        // error holds only while both bits of its pair are set.
        const u32 n = (row - 38) / 4;
        return !bothSet(w5, 1u << (20 + 3 * n), 1u << (21 + 3 * n));
    }
    if (row == 49) return !bothSet(w5, 1u << 28, 1u << 29);
    // These two rows never count as released by a switch.
    if (row == 62 || row == 63) return false;
    return true;
}

void sQelCenterSerialInterface::halt() { Mecha::halt(); }

bool sQelCenterSerialInterface::isManual() { return sInstance && sInstance->mManual; }

void sQelCenterSerialInterface::setExtraBallMode(bool on) { Mecha::setExtraBallMode(on); }

void sQelCenterSerialInterface::enableWatch() {
    if (sInstance) sInstance->mpKurun->enableWatch();
}

// Counts calls, not time, and isReadyForLucky and isKurunReady share the one counter. Any failed
// condition in either puts it back to the full value, so the conditions must hold without a break.
bool sQelCenterSerialInterface::readyCountdown() {
    cKurun& k = *mpKurun;
    if (k.mReadyCountdown > 0) --k.mReadyCountdown;
    return k.mReadyCountdown == 0;
}

bool sQelCenterSerialInterface::isReadyForLucky() {
    sQelCenterSerialInterface* s = sInstance;
    if (!s) return false;
    const cKurun& k = *s->mpKurun;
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
    if (!k.mWatchRan || k.mStopRequested || !Mecha::isLaunchReady()) {
        s->mpKurun->mReadyCountdown = cKurun::kReadyCountdown;
        return false;
    }
    return s->readyCountdown();
}

bool sQelCenterSerialInterface::areBoardsIdentified() {
    return !Mecha::isSettling() && getBoard1Version() && getBoard2Version();
}

namespace {
const char* versionOf(const cQelCenterRs232cApp* board) {
    if (!board || !board->isIdentified()) return nullptr;
    const char* v = board->getBoardVersion();
    // An empty version and the placeholder "--" both count as no version.
    return v && v[0] && !(v[0] == '-' && v[1] == '-' && v[2] == 0) ? v : nullptr;
}
}  // namespace

const char* sQelCenterSerialInterface::getBoard1Version() { return versionOf(Mecha::getBoard1()); }
const char* sQelCenterSerialInterface::getBoard2Version() { return versionOf(Mecha::getBoard2()); }

bool sQelCenterSerialInterface::isKurunArrived() {
    const sQelCenterSerialInterface* s = sInstance;
    if (!s || s->mpKurun->mDisabled || Mecha::getStatus() != 6) return false;
    // The 64-bit sum avoids overflow and mixed-sign comparison. A target of 10 with a snapshot of
    // 1 needs 11 balls.
    return s64(Mecha::getBallsInPockets()) >= s64(Mecha::getLaunchTarget()) + s64(Mecha::getExtraBallSnapshot());
}

// ---- cKurun ----

void sQelCenterSerialInterface::cKurun::launchUpTo(s32 n) {
    if (mDisabled || n < mLaunchTarget) return;
    const s32 previous = mLaunchTarget;
    mLaunchTarget = n;
    Mecha::requestLaunch(n);
    if (Mecha::getTurntableLevel() < Mecha::kFullLevel) mSync = 1;
    countLaunch(n - previous);
    if (Mecha::getStatus() == 6) Mecha::takeExtraBallSnapshot();
}

void sQelCenterSerialInterface::cKurun::armLaunch() {
    if (mDisabled || mLaunchTarget != 0) return;
    Mecha::requestLaunch(0);
    if (Mecha::getTurntableLevel() < Mecha::kFullLevel) mSync = 1;
}

void sQelCenterSerialInterface::cKurun::requestOperation5() {
    if (!mDisabled) Mecha::requestOperation5();
}

void sQelCenterSerialInterface::cKurun::stopNow() {
    if (mDisabled) return;
    mLaunchTarget = 0;
    Mecha::requestStop();
}

// Only raises the flag; readUpdate starts the sequence and stepStopSequence carries it out.
void sQelCenterSerialInterface::cKurun::requestStopSequence() {
    if (mDisabled) return;
    mStopRequested = 1;
    checkStirTotals();
}

f32 sQelCenterSerialInterface::cKurun::getAngle() const {
    constexpr f64 kTwoPi = 6.283185307179586;
    f64 r = (f64(mAngle) + f64(mAngleOffset)) * (kTwoPi / 360.0);
    r = fmod(r, kTwoPi);
    // fmod keeps the sign of its input, so a negative angle is moved up by one turn.
    if (r < 0) r += kTwoPi;
    f32 out = f32(r);
    // Rounding to f32 can lift a value just below a full turn up to it; returning 0 keeps the
    // result below two pi.
    return out >= f32(kTwoPi) ? 0.0f : out;
}

s32 sQelCenterSerialInterface::cKurun::getPocketAt(u32 i) const { return Mecha::getPocketAt(i); }
u32 sQelCenterSerialInterface::cKurun::getLaunchedCount() const { return Mecha::getLaunchedCount(); }
u32 sQelCenterSerialInterface::cKurun::getBallsInPockets() const { return Mecha::getBallsInPockets(); }
bool sQelCenterSerialInterface::cKurun::isIdle() const { return Mecha::getStatus() == 0; }

void sQelCenterSerialInterface::cKurun::enableWatch() {
    if (mDisabled) return;
    mWatchOn = 1;
    mWatchCounter = 0;
}

void sQelCenterSerialInterface::cKurun::startStir() {
    mLaunchedTotal = 0;
    mLaunchCount = 0;
    mStirCountdown = kStirPeriod;
    Mecha::setStirring(true);
}

void sQelCenterSerialInterface::cKurun::countLaunch(s32 n) {
    mLaunchedTotal += n;
    ++mLaunchCount;
    // Ten or more balls in one launch start a stir at once, and mHoldA keeps it going until phase
    // 4. startStir also clears the totals just added to.
    if (n >= 10) {
        mHoldA = 1;
        startStir();
    }
}

void sQelCenterSerialInterface::cKurun::checkStirTotals() {
    // Smaller launches add up until 20 balls or 10 launches are reached, and are checked when a
    // stop is requested.
    if (mLaunchedTotal >= 20 || mLaunchCount >= 10) startStir();
}

void sQelCenterSerialInterface::cKurun::stirNow() {
    // This hold lasts until the stop sequence finishes or a reset.
    mHoldB = 1;
    startStir();
}

// Counter values 0 to 9 are a start-up wait, 10 waits for the boards to settle, and 11 means the
// check has passed and phases are followed. A communication error at 10 restarts both the settling
// and the wait.
void sQelCenterSerialInterface::cKurun::watch() {
    if (!mWatchOn) return;
    if (mWatchCounter < 10) {
        ++mWatchCounter;
        return;
    }
    if (mWatchCounter == 10) {
        if (Mecha::isSettling()) return;
        const u32 code = Mecha::getErrorCode();
        if (code == Mecha::kCom1Error || code == Mecha::kCom2Error) {
            Mecha::resetSettleCounter();
            mWatchCounter = 0;
            return;
        }
        mWatchCounter = 11;
    }
    const s32 phase = phaseOf(Mecha::getStatus());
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
        }
    }
    // mPhaseUpdates is still 0 on a phase's first update, so the sync is set at once and then
    // every 128 updates.
    if (mPhase == 1 && mPhaseUpdates % 128 == 0) mSync = 1;
    ++mPhaseUpdates;
    mWatchRan = 1;
    // The countdown stands still while either hold is set and resumes from where it was.
    if (!mHoldA && !mHoldB && mStirCountdown > 0 && --mStirCountdown == 0) Mecha::setStirring(false);
}

// Sets the correction to how far the position is ahead (positive) or behind (negative) of the
// sensor's place. Positions are sixths of a degree, with the sensors at 0, 720 and 1440, or 0, 120
// and 240 degrees. The latch allows one correction per passage, until the sensor goes dark again.
void sQelCenterSerialInterface::cKurun::takeSensor(u32 index, bool seen) {
    if (!seen) {
        mLatched[index] = 0;
        return;
    }
    if (!mSync || mLatched[index]) return;
    mLatched[index] = 1;
    s32& p = mPosition;
    if (index == 0) {
        // An error of more than 180 units, or 30 degrees, is not eased out: the position jumps to
        // 0 and no correction remains.
        if (p > 180 && p < 1980) p = 0;
        mCorrection = p <= 1080 ? p : p - kTurn;
    } else if (index == 1) {
        // The shorter way round is chosen: 750 gives 30 ahead, while 1900 gives 1900 - 2880 =
        // -980.
        mCorrection = p <= 1800 ? p - 720 : p - 2880;
    } else {
        mCorrection = p < 360 ? p + 720 : p - 1440;
    }
}

void sQelCenterSerialInterface::cKurun::update() {
    // In phases 3 and 4 the angle is estimated at 5/6 degree per update; the sensors then correct
    // the drift.
    if (mPhase == 3 || mPhase == 4) mPosition += 5;
    takeSensor(0, Mecha::isSensorA());
    takeSensor(1, Mecha::isSensorB());
    takeSensor(2, Mecha::isSensorC());

    if (mCorrectionDelay > 0) --mCorrectionDelay;
    // The correction is worked off one unit at a time, so the angle does not jump. Above 30 units
    // left a unit goes every update, and at 10 or fewer only every fourth, which eases it out.
    if (mCorrectionDelay == 0 && mCorrection != 0) {
        if (mCorrection > 0) {
            if (mPosition <= 0) mPosition += kTurn;
            --mPosition;
            --mCorrection;
        } else {
            ++mPosition;
            ++mCorrection;
        }
        const s32 left = mCorrection < 0 ? -mCorrection : mCorrection;
        mCorrectionDelay = left > 30 ? 1 : left > 20 ? 2 : left > 10 ? 3 : 4;
    }

    mPosition %= kTurn;
    if (mPosition < 0) mPosition += kTurn;
    mAngle = f32(mPosition) / 6.0f;
    if (mAngle >= 360.0f) mAngle = 0.0f;

    const bool full = Mecha::getTurntableLevel() == Mecha::kFullLevel;
    mFullLevelCounter = full ? (mFullLevelCounter < 431 ? mFullLevelCounter + 1 : 431) : 0;
    const bool motor = (word(Mecha::getBoard1(), 4) & kTurntableMotor) != 0;
    // mAligned reaches 1 when the motor runs at full level and 2 when sensor A is seen on a later
    // update. Losing either condition drops it to 0.
    if (!(motor && full))
        mAligned = 0;
    else if (mAligned == 0)
        mAligned = 1;
    else if (mAligned == 1 && Mecha::isSensorA())
        mAligned = 2;
}

void sQelCenterSerialInterface::cKurun::reset() {
    // With phase 6, watch treats status 0 as a change and requests a start. The position is not
    // touched here, so the angle carries on from where it was.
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
    // Clearing mDone lets step 4 of the stop sequence go on.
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

sQelCenterSerialInterface::cMeter::cMeter() { Mecha::setMeterMode(true); }

bool sQelCenterSerialInterface::cMeter::isIdle() const {
    return Mecha::isMeterMode2() && Mecha::getMeterBacklog() == 0;
}

// Takes one pulse only when the meter has no backlog; on false nothing is queued, and the caller
// has to try again.
bool sQelCenterSerialInterface::cMeter::addPulse() {
    if (!isIdle()) return false;
    Mecha::addMeterPulses(1);
    return true;
}
