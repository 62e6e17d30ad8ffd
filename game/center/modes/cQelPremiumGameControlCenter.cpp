/*
 * Leads the premium game from start to finish as a machine of phases and steps. Most steps post a
 * state to the mode and send a code to the stations, then wait until the mode is idle and all
 * stations report the awaited code, which is one below the code sent. The mode does the playing;
 * this class owns its timing through mTimers and copies the seconds left to the data center.
 */
#include "game/center/modes/cQelPremiumGameControlCenter.h"

#include "game/center/modes/cQelPremiumCenter.h"
#include "game/center/roulette/cQelRoulette.h"
#include "game/center/screens/QelCenterUnits.h"
#include "game/center/screens/cQelViewControl.h"
#include "game/center/stage/QelCenterControls.h"
#include "game/center/stage/cQelSatelliteGameManager.h"
#include "game/center/state/cQelDataCenter.h"

VX_DTI_DEFINE(cQelPremiumGameControlCenter, cQelGameControlBase, 0);

cQelPremiumGameControlCenter::~cQelPremiumGameControlCenter() { end(); }

cQelDataCenter* cQelPremiumGameControlCenter::data() const { return mpManager ? mpManager->getData() : nullptr; }

// A missing mode counts as idle, but a missing manager means no answer, so the phases that wait on
// this then stand still.
bool cQelPremiumGameControlCenter::answered(u8 code) const {
    return (!mpMode || mpMode->isIdle()) && mpManager && mpManager->areAllStations(code);
}

void cQelPremiumGameControlCenter::init() {
    if (mpOwner) mpOwner->requestView6();
    mpMode = new cQelPremiumCenter(mpRoulette, data());
    if (mpMode->init()) {
        mpMode->update();
        // Set only when the mode's init() succeeds; update() leaves the mode alone until the
        // control is ready.
        setReady(true);
    }
    mPhase = Phase::Starting;
    mStep = Step::Starting;
}

void cQelPremiumGameControlCenter::end() {
    mTimers.kill();
    qelCenterControls::endMode(mpMode);
}

void cQelPremiumGameControlCenter::suspend() {
    qelCenterControls::abort(*this, qelCenterUnits::kGroupPremium, mpMode, mpRoulette);
}

void cQelPremiumGameControlCenter::update() {
    // While suspended, neither the phases nor the mode advance.
    if (isSuspended()) return;
    cQelDataCenter* d = data();
    // Posts n to the mode and code to the stations together; 109 to 112 are the mode's kTitle,
    // kCountDown, kPlay and kClose.
    auto command = [&](s32 n, u8 code) {
        if (mpMode) mpMode->requestStep(n);
        if (d) d->setCommandAll(code);
    };
    switch (mPhase) {
        case Phase::Starting:
            qelCenterControls::runStart(*this, mpMode, true, mPhase, mStep, mWaitFrames, Phase::OpenTimers,
                                        Step::WaitTimers);
            break;
        case Phase::WaitingForGo:
            if (!qelCenterControls::waitForGo(*this, mWaitFrames)) break;
            mTimers.create(kSeconds, false, 32, qelCenterUnits::groupMask(qelCenterUnits::kGroupPremium));
            if (d) d->setSecondsLeft(kSeconds);
            mPhase = Phase::OpenTimers;
            mStep = Step::WaitTimers;
            break;
        case Phase::OpenTimers:
            // The else-if chains let a phase take one step a frame, so an answer is looked for at
            // the earliest in the frame after its command, when the mode has had an update with
            // the new state.
            if (mStep == Step::WaitTimers && mTimers.isActive()) {
                mTimers.open(false);
                command(109, 0x36);
                mStep = Step::WaitOpened;
            } else if (mStep == Step::WaitOpened && answered(0x35)) {
                mPhase = Phase::Explain;
                mStep = Step::Explain;
            }
            break;
        case Phase::Explain:
            if (mStep == Step::Explain) {
                if (!mTimers.isOpen()) break;
                command(110, 0x37);
                mStep = Step::WaitExplained;
            } else if (mStep == Step::WaitExplained && answered(0x36)) {
                mPhase = Phase::Play;
                mStep = Step::StartCount;
            }
            break;
        case Phase::Play:
            if (mStep == Step::StartCount) {
                // Counting is switched on only with the play command, after the title and the
                // count-down have been answered.
                mTimers.setCount(true);
                command(111, 0x38);
                mStep = Step::WaitTimeOut;
            } else if (mStep == Step::WaitTimeOut) {
                if (d) d->setSecondsLeft(static_cast<u8>(mTimers.getCurrentTime()));
                if (!mTimers.isTimeOut()) break;
                // The mode closes its game once told the time is over.
                if (mpMode) mpMode->endTime();
                // Can take many frames, as the mode turns idle only after its end notice and last
                // actions. endTime() is called again in each of them but acts only in SUB_PLAYING.
                if (!answered(0x37)) break;
                mTimers.close();
                // Goes to the stations alone; the mode gets no new state until the close command.
                if (d) d->setCommandAll(0x39);
                mStep = Step::WaitPlayEnded;
            } else if (mStep == Step::WaitPlayEnded && answered(0x38)) {
                mTimers.kill();
                setEnding(true);
                mPhase = Phase::Close;
                mStep = Step::Close;
            }
            break;
        case Phase::Close:
            if (mStep == Step::Close) {
                command(112, 0x3A);
                mStep = Step::WaitClosed;
            } else if (mStep == Step::WaitClosed && answered(0x39)) {
                mPhase = Phase::Finish;
                mStep = Step::Finish;
            }
            break;
        case Phase::Finish:
            if (mStep == Step::Finish) {
                // The last exchange is with the stations only, so the wait below asks the manager
                // directly and not through answered().
                if (d) d->setCommandAll(0x3B);
                mStep = Step::WaitFinished;
            } else if (mStep == Step::WaitFinished && mpManager && mpManager->areAllStations(0x3A)) {
                setEnded(true);
                mPhase = Phase::Idle;
            }
            break;
        case Phase::Idle: break;
    }
    // Runs after the phases, so a state posted above is taken up in the same frame.
    if (isReady() && mpMode) mpMode->update();
}
