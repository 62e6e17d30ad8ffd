#include "game/center/modes/cQelPremiumGameControlCenter.h"

#include "game/center/flow/cQelDataCenter.h"
#include "game/center/flow/cQelSoundCenter.h"
#include "game/center/flow/cQelViewControl.h"
#include "game/center/modes/cQelPremiumCenter.h"
#include "game/center/roulette/cQelRoulette.h"
#include "game/center/stage/QelCenterControls.h"
#include "game/center/stage/cQelSatelliteGameManager.h"

VX_DTI_DEFINE(cQelPremiumGameControlCenter, cQelGameControlBase, 0);

cQelPremiumGameControlCenter::~cQelPremiumGameControlCenter() { end(); }

cQelDataCenter* cQelPremiumGameControlCenter::data() const { return mpManager ? mpManager->getData() : nullptr; }

bool cQelPremiumGameControlCenter::answered(u8 code) const {
    return (!mpMode || mpMode->isIdle()) && mpManager && mpManager->areAllStations(code);
}

void cQelPremiumGameControlCenter::init() {
    if (mpOwner) mpOwner->requestView6();
    mpMode = new cQelPremiumCenter(mpRoulette, data());
    if (mpMode->init()) {
        mpMode->update();
        setReady(true);
    }
    mPhase = 0;
    mStep = 0;
}

void cQelPremiumGameControlCenter::end() {
    mTimerA.kill();
    mTimerB.kill();
    qelCenterControls::endMode(mpMode);
}

void cQelPremiumGameControlCenter::suspend() { qelCenterControls::abort(*this, 25, mpMode, mpRoulette); }

void cQelPremiumGameControlCenter::update() {
    if (isSuspended()) return;
    cQelDataCenter* d = data();
    auto command = [&](s32 n, u8 code) {
        if (mpMode) mpMode->requestStep(n);
        if (d) d->setCommandAll(code);
    };
    switch (mPhase) {
        case 0: qelCenterControls::runStart(*this, mpMode, true, mPhase, mStep, mWaitFrames); break;
        case 1:
            if (!qelCenterControls::waitForGo(*this, mWaitFrames)) break;
            mTimerA.setup(kSeconds);
            mTimerB.setup(kSeconds);
            if (d) d->setCommonByte25(kSeconds);
            mPhase = 2;
            mStep = 3;
            break;
        case 2:
            if (mStep == 3 && mTimerA.isActive() && mTimerB.isActive()) {
                command(109, 0x36);
                mStep = 4;
            } else if (mStep == 4 && answered(0x35)) {
                mPhase = 3;
                mStep = 5;
            }
            break;
        case 3:
            if (mStep == 5) {
                command(110, 0x37);
                mStep = 6;
            } else if (mStep == 6 && answered(0x36)) {
                mPhase = 4;
                mStep = 7;
            }
            break;
        case 4:
            if (mStep == 7) {
                mTimerB.setCount(true);
                command(111, 0x38);
                mStep = 8;
            } else if (mStep == 8) {
                if (d) d->setCommonByte25(static_cast<u8>(mTimerB.getCurrentTime()));
                if (!mTimerB.isTimeOut()) break;
                // The mode closes its game once told the time is over.
                if (mpMode) mpMode->endTime();
                if (!answered(0x37)) break;
                if (d) d->setCommandAll(0x39);
                mStep = 9;
            } else if (mStep == 9 && answered(0x38)) {
                mTimerA.kill();
                mTimerB.kill();
                setEnding(true);
                mPhase = 5;
                mStep = 12;
            }
            break;
        case 5:
            if (mStep == 12) {
                command(112, 0x3A);
                mStep = 13;
            } else if (mStep == 13 && answered(0x39)) {
                mPhase = 6;
                mStep = 14;
            }
            break;
        case 6:
            if (mStep == 14) {
                if (d) d->setCommandAll(0x3B);
                mStep = 15;
            } else if (mStep == 15 && mpManager && mpManager->areAllStations(0x3A)) {
                setEnded(true);
                mPhase = 7;
            }
            break;
        default: break;
    }
    mTimerA.step();
    if (mTimerB.step())
        if (cQelSoundCenter* tick = cQelSoundCenter::getInstance()) tick->playSe(11);
    if (isReady() && mpMode) mpMode->update();
}
