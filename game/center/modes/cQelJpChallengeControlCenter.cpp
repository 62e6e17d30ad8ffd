/*
 * Leads the mode object and the stations through fixed tables of commands and codes, one exchange
 * at a time, and branches on the count that remaining() reads after the Middle and Late tables.
 * update() does the work once per call: the current phase moves its table on through exchange(),
 * and settle() runs in the call that decides the outcome. The place in the run is held in mPhase,
 * mSequence and mExchangeStep, so a phase that hands over to another table sets mSequence back to
 * 0 first.
 */
#include "game/center/modes/cQelJpChallengeControlCenter.h"

#include "game/center/modes/cQelJpCenter.h"
#include "game/center/roulette/cQelRoulette.h"
#include "game/center/screens/QelCenterUnits.h"
#include "game/center/screens/cQelViewControl.h"
#include "game/center/stage/QelCenterControls.h"
#include "game/center/stage/cQelCenterGameServices.h"
#include "game/center/stage/cQelSatelliteGameManager.h"
#include "game/center/state/cQelDataCenter.h"

VX_DTI_DEFINE(cQelJpChallengeControlCenter, cQelGameControlBase, 0);

namespace {
cQelJpChallengeControlCenter::JackpotLogger gLogger = nullptr;

// The exchanges of the phases from Opening on, in order: command (0: the common code
// alone), common code, answer.
struct Exchange {
    s32 mCommand;
    u8 mCode;
    u8 mAnswer;
};
// In all five tables the answer waited for is the code minus one, for example 0x22 sent and 0x21
// awaited. Opening jumps from 0x26 to 0x28; code 0x27 is the first of kCleared.
constexpr Exchange kOpening[6] = {{89, 0x22, 0x21}, {90, 0x23, 0x22}, {91, 0x24, 0x23},
                                  {92, 0x25, 0x24}, {93, 0x26, 0x25}, {94, 0x28, 0x27}};
constexpr Exchange kMiddle[3] = {{95, 0x29, 0x28}, {0, 0x2A, 0x29}, {96, 0x2B, 0x2A}};
constexpr Exchange kLate[4] = {{0, 0x2C, 0x2B}, {97, 0x2D, 0x2C}, {98, 0x2E, 0x2D}, {99, 0x2F, 0x2E}};
constexpr Exchange kCleared[4] = {{102, 0x27, 0x26}, {103, 0x32, 0x31}, {104, 0x33, 0x32}, {105, 0x34, 0x33}};
constexpr Exchange kFailed[2] = {{100, 0x30, 0x2F}, {101, 0x31, 0x30}};
}  // namespace

void cQelJpChallengeControlCenter::setJackpotLogger(JackpotLogger logger) { gLogger = logger; }

cQelJpChallengeControlCenter::~cQelJpChallengeControlCenter() { end(); }

cQelDataCenter* cQelJpChallengeControlCenter::data() const { return mpManager ? mpManager->getData() : nullptr; }

// Without data this is 0, the same value as nothing left, so callers take the cleared branch;
// settle() then returns without doing anything.
u8 cQelJpChallengeControlCenter::remaining() const {
    const cQelDataCenter* d = data();
    return d ? d->getCommon()[0x22] : 0;
}

void cQelJpChallengeControlCenter::init() {
    if (mpOwner) mpOwner->requestView5();
    mpMode = new cQelJpCenter(mpRoulette, data());
    mPhase = Phase::Starting;
    mStep = Step::Starting;
}

void cQelJpChallengeControlCenter::end() { qelCenterControls::endMode(mpMode); }

void cQelJpChallengeControlCenter::suspend() {
    qelCenterControls::abort(*this, qelCenterUnits::kGroupJackpot, mpMode, mpRoulette);
}

// Called again with the same arguments until it returns true. The first call only sends and
// returns false, so an exchange takes at least two calls.
bool cQelJpChallengeControlCenter::exchange(s32 command, u8 code, u8 answer) {
    cQelDataCenter* d = data();
    if (mExchangeStep == ExchangeStep::Send) {
        if (command && mpMode) mpMode->requestStep(command);
        if (d) d->setCommandAll(code);
        mExchangeStep = ExchangeStep::AwaitAnswer;
        return false;
    }
    // With command 0 the mode object is not waited for: {0, 0x2A, 0x29} ends as soon as all
    // stations are at 0x29. Without a manager the exchange stays open.
    if ((command && mpMode && !mpMode->isIdle()) || !mpManager || !mpManager->areAllStations(answer)) return false;
    mExchangeStep = ExchangeStep::Send;
    return true;
}

void cQelJpChallengeControlCenter::settle(bool full) {
    cQelDataCenter* d = data();
    if (!d) return;
    for (u32 s = 0; s < 6; ++s) {
        if (mDropped[s] || !d->isPresent(s)) continue;
        const s32 kind = d->getReservedKind(s);
        const u32 amount = d->getReservedAmount(s);
        // The last argument counts up as the remainder falls: with 5 left it is 18 - 5 = 13.
        const u32 win = full ? amount
                             : static_cast<u32>(cQelCenterGameServices::get()->getConsolationAmount(
                                   kind, static_cast<s32>(amount), 18 - static_cast<s32>(remaining())));
        // A logger that is set takes the place of addResult(); a result never goes to both.
        if (gLogger)
            gLogger(s, kind, full, win);
        else
            d->addResult(full, win);
    }
}

void cQelJpChallengeControlCenter::update() {
    if (isSuspended()) return;
    cQelDataCenter* d = data();
    // This only sets marks, so a station busy for a single frame stays marked. It runs before the
    // switch, so one that becomes busy in the deciding frame is already left out by settle().
    for (u32 s = 0; s < 6; ++s)
        if (d && d->isStationBusy(s)) mDropped[s] = 1;
    auto run = [&](const Exchange* list, u32 count) {
        if (mSequence >= count) return true;
        // At most one exchange completes per frame, and the call that completes the last one
        // already returns true.
        if (exchange(list[mSequence].mCommand, list[mSequence].mCode, list[mSequence].mAnswer)) ++mSequence;
        return mSequence >= count;
    };
    switch (mPhase) {
        case Phase::Starting:
        case Phase::WaitingForGo:
            qelCenterControls::runStart(*this, mpMode, !mpOwner || mpOwner->isView5(), mPhase, mStep, mWaitFrames,
                                        Phase::Opening, Step::Running);
            break;
        case Phase::Opening:
            if (run(kOpening, 6)) {
                mPhase = Phase::Middle;
                mSequence = 0;
            }
            break;
        case Phase::Middle:
            if (!run(kMiddle, 3)) break;
            if (remaining() == 0) {
                setEnding(true);
                // The phase changes in the same call, so the settlement is made once.
                settle(true);
                mPhase = Phase::Cleared;
            } else {
                mPhase = Phase::Late;
            }
            mSequence = 0;
            break;
        case Phase::Late:
            if (!run(kLate, 4)) break;
            setEnding(true);
            mSequence = 0;
            if (remaining() != 0) {
                settle(false);
                mPhase = Phase::Failed;
            } else {
                settle(true);
                mPhase = Phase::Cleared;
            }
            break;
        case Phase::Cleared:
            if (run(kCleared, 4)) {
                setEnded(true);
                mPhase = Phase::Idle;
            }
            break;
        case Phase::Failed:
            if (run(kFailed, 2)) {
                setEnded(true);
                mPhase = Phase::Idle;
            }
            break;
        case Phase::Idle: break;
    }
    // Comes after the switch, so a command requested in this frame is in place before the mode
    // object updates.
    if (isReady() && mpMode) mpMode->update();
}
