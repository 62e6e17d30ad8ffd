#include "game/center/modes/cQelLuckyChallengeControlCenter.h"

#include "engine/core/VxRandom.h"
#include "game/center/flow/cQelDataCenter.h"
#include "game/center/flow/cQelSoundCenter.h"
#include "game/center/flow/cQelViewControl.h"
#include "game/center/modes/cQelEmergencyCenter.h"
#include "game/center/roulette/cQelRoulette.h"
#include "game/center/stage/QelCenterControls.h"
#include "game/center/stage/cQelAdditionalResultGroupCenter.h"
#include "game/center/stage/cQelCenterGameServices.h"
#include "game/center/stage/cQelSatelliteGameManager.h"

VX_DTI_DEFINE(cQelLuckyChallengeControlCenter, cQelGameControlBase, 0);

cQelLuckyChallengeControlCenter::~cQelLuckyChallengeControlCenter() { end(); }

cQelDataCenter* cQelLuckyChallengeControlCenter::data() const { return mpManager ? mpManager->getData() : nullptr; }

bool cQelLuckyChallengeControlCenter::allIn(u8 code) const { return mpManager && mpManager->areAllStations(code); }

void cQelLuckyChallengeControlCenter::both(s32 command) {
    if (mpRoulette) mpRoulette->requestStep(command);
    if (mpMode) mpMode->requestStep(command);
}

bool cQelLuckyChallengeControlCenter::bothDone() const {
    return (!mpRoulette || mpRoulette->isIdle()) && (!mpMode || mpMode->isIdle());
}

s32 cQelLuckyChallengeControlCenter::ledPatternOf(const u8 hit[3], s32 last) {
    const u32 set = (hit[0] ? 1u : 0u) | (hit[1] ? 2u : 0u) | (hit[2] ? 4u : 0u);
    switch (set) {
        case 1: return 35;
        case 2: return 36;
        case 4: return 39;
        case 3: return last == 18 ? 37 : 38;
        case 5: return last == 18 ? 40 : 41;
        case 6: return last == 19 ? 42 : 43;
        case 7: return last == 18 ? 44 : last == 19 ? 45 : 46;
        default: return 0;
    }
}

void cQelLuckyChallengeControlCenter::takeOver(cQelEmergencyCenter* mode) {
    mpMode = mode;
    mTakenOver = mode ? 1 : 0;
    if (mode) mode->switchToLucky();
}

void cQelLuckyChallengeControlCenter::init() {
    cQelDataCenter* d = data();
    mVersion = d ? static_cast<s32>(d->getPendingKind()) : 1;
    if (mpOwner) mpOwner->requestView4();
    if (mpRoulette) mpRoulette->setBossTakesPocket(false);
    mVoice.clear();
    if (!mTakenOver) {
        mpMode = new cQelEmergencyCenter(mpRoulette, d);
        mpMode->mLucky = 1;
        if (!mpMode->init()) {
            mPhase = 0;
            mStep = 0;
            return;
        }
        mpMode->update();
    }
    setReady(true);
    mPhase = 1;
    mStep = 2;
    mWaitFrames = 0;
}

void cQelLuckyChallengeControlCenter::end() {
    mTimerA.kill();
    mTimerB.kill();
    delete mpResults;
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
        case 0:
        case 1: qelCenterControls::runStart(*this, mpMode, true, mPhase, mStep, mWaitFrames); break;
        case 2:
            switch (mStep) {
                case 3:
                    if (!dev->isWheelReady()) break;
                    both(72);
                    if (d) d->setCommandAll(0x4A);
                    mStep = 4;
                    break;
                case 4:
                    if (bothDone() && allIn(0x49)) mStep = 5;
                    break;
                case 5:
                    both(73);
                    if (d) d->setCommandAll(0x4B);
                    mStep = 6;
                    break;
                case 6:
                    if (bothDone() && allIn(0x4A)) mStep = 7;
                    break;
                case 7: {
                    s32 kinds[18];
                    if (mVersion == 2) {
                        if (dev->getLucky2PocketKinds(kinds) && d)
                            for (u32 i = 0; i < 18; ++i) d->setPocketValue(i, static_cast<u32>(kinds[i]));
                    } else {
                        if (dev->getNormalPocketKinds(kinds) && d) {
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
                    mStep = 8;
                    break;
                }
                case 8:
                    if (dev->isLuckyBusy() || !bothDone() || !allIn(0x4B)) break;
                    if (d) d->savePocketValues();
                    if (mVersion == 1) dev->setLedPattern(2);
                    mStep = 9;
                    break;
                case 9:
                    both(75);
                    if (d) d->setCommandAll(0x4D);
                    mStep = 10;
                    break;
                case 10:
                    if (bothDone() && allIn(0x4C)) {
                        mPhase = 3;
                        mStep = 11;
                    }
                    break;
                default: break;
            }
            break;
        case 3: {
            switch (mStep) {
                case 11: {
                    const u8 bet = d ? d->getTodayBetTime() : 0;
                    mTimerA.setup(bet);
                    mTimerB.setup(bet);
                    mLastShownTime = bet;
                    both(76);
                    if (d) d->setCommandAll(0x3D);
                    mVoice.clear();
                    mStep = 12;
                    break;
                }
                case 12:
                    if (mTimerA.isActive() && mTimerB.isActive()) mStep = 13;
                    break;
                case 13:
                    mTimerB.setCount(true);
                    mStep = 15;
                    break;
                case 15:
                    if (!mTimerB.isTimeOut()) break;
                    if (mpRoulette) mpRoulette->endIdleShow();
                    if (mpMode) mpMode->closeBetMarkers();
                    if (d) d->setCommandAll(0x3E);
                    mStep = 16;
                    break;
                case 16: {
                    if (!bothDone() || !allIn(0x3D)) break;
                    mTimerA.kill();
                    mTimerB.kill();
                    bool anyCount = false;
                    for (u32 s = 0; s < 6 && d; ++s)
                        anyCount = anyCount || (d->isPresent(s) && d->hasAnyBlockCount88(s));
                    if (anyCount) {
                        mPhase = 4;
                        mStep = 19;
                    } else {
                        setEnding(true);
                        mStep = 17;
                    }
                    break;
                }
                case 17:
                    if (d) d->setCommandAll(0x48);
                    if (mVersion == 1) {
                        dev->startLucky();
                        dev->setLedPattern(0);
                    }
                    mStep = 18;
                    break;
                case 18:
                    if (dev->isLuckyBusy() || !allIn(0x47)) break;
                    for (u32 s = 0; s < 6 && d; ++s) d->setStationMark(s, 0);
                    setEndRequest(false);
                    setEnded(true);
                    mWaitFrames = 0;
                    mPhase = 1;
                    mStep = 2;
                    break;
                default: break;
            }
            if (mTimerB.isActive()) {
                const u8 shown = static_cast<u8>(mTimerB.getCurrentTime());
                if (shown != mLastShownTime && shown == 8) {
                    mVoice.clear();
                    mVoice.set(0, static_cast<f32>(gRandom.next()) * 2.3283064e-10f <= 0.7f ? 20 : 21);
                }
                mLastShownTime = shown;
                if (d) d->setCommonByte0A(shown);
            }
            break;
        }
        case 4:
            switch (mStep) {
                case 19:
                    both(78);
                    if (d) d->setCommandAll(0x3F);
                    mStep = 20;
                    break;
                case 20:
                    if (bothDone() && allIn(0x3E)) mStep = 21;
                    break;
                case 21:
                    both(79);
                    if (d) d->setCommandAll(0x40);
                    mVoice.clear();
                    mStep = 22;
                    break;
                case 22:
                    if (!bothDone() || !allIn(0x3F)) break;
                    mMoveNumber = 0;
                    mBall = 0;
                    mPhase = 5;
                    mStep = 23;
                    break;
                default: break;
            }
            break;
        case 5:
            switch (mStep) {
                case 23:
                    ++mMoveNumber;
                    dev->moveWheelTo(mMoveNumber);
                    dev->setWheelHold(true);
                    both(80);
                    if (mpMode) mpMode->setBallNumber(static_cast<s32>(mBall + 1));
                    if (d) d->setCommandAll(0x41);
                    mVoice.clear();
                    mWheelReached = 0;
                    mPocketKind = -1;
                    mStep = 24;
                    break;
                case 24: {
                    if (!mWheelReached && dev->getWheelMoveCount() == mMoveNumber) {
                        if (cQelSoundCenter* s = cQelSoundCenter::getInstance()) s->playSe(13);
                        mWheelReached = 1;
                    }
                    if (!dev->isWheelArrived()) break;
                    mPocket = dev->pocketOfMove(mMoveNumber - 1);
                    if (mPocket < 0 || mPocket > 20) break;
                    const bool lucky = mPocket >= 18;
                    if (!lucky) {
                        mPocketKind = d ? static_cast<s32>(d->getPrevPocketValue(static_cast<u32>(mPocket))) : 0;
                    } else {
                        // A lucky pocket has no entry in the pocket kinds: its
                        // ball carries the lucky kind 7 in both versions.
                        mPocketKind = 7;
                        if (mVersion == 1) {
                            mLuckyHit[mPocket - 18] = 1;
                            if (cQelSoundCenter* s = cQelSoundCenter::getInstance()) s->playSe(10);
                            dev->setLedPattern(ledPatternOf(mLuckyHit, mPocket));
                        }
                    }
                    if (mpRoulette) mpRoulette->setBallIn(mPocket, mPocket, false);
                    if (mpMode) mpMode->setBallKind(mPocketKind);
                    if (d) d->appendHistoryAndSet42(static_cast<u8>(mPocketKind));
                    if (mVersion == 1 && mpMode && mpMode->isLuckyDone()) dev->setLedPattern(47);
                    mVoice.clear();
                    ++mBall;
                    mStep = 25;
                    break;
                }
                case 25:
                    if (bothDone() && allIn(0x41)) mStep = 26;
                    break;
                case 26: {
                    const bool over = mPocketKind == 4 || (mVersion == 1 && mpMode && mpMode->isLuckyDone()) ||
                        (mVersion == 2 && mBall >= 3);
                    if (over) {
                        dev->calibrateWheel();
                        setEnding(true);
                        mPhase = 7;
                        mStep = 29;
                    } else {
                        mPhase = 6;
                        mStep = 27;
                    }
                    break;
                }
                default: break;
            }
            break;
        case 6:
            if (mStep == 27) {
                both(81);
                if (d) d->setCommandAll(0x44);
                if (mpRoulette) mpRoulette->clearBallPocket();
                if (mpMode) mpMode->clearBallKind();
                mStep = 28;
            } else if (mStep == 28 && bothDone() && allIn(0x43)) {
                mPhase = 5;
                mStep = 23;
            }
            break;
        case 7:
            if (mStep == 29) {
                both(84);
                if (d) d->setCommandAll(0x49);
                mStep = 30;
            } else if (mStep == 30 && bothDone() && allIn(0x48)) {
                mPhase = 8;
                mStep = 31;
            }
            break;
        case 8:
            switch (mStep) {
                case 31:
                    if (mVersion == 1) {
                        if (!dev->isLuckyDone()) break;
                        dev->startLucky();
                        dev->setLedPattern(0);
                    }
                    mStep = 32;
                    break;
                case 32:
                    both(85);
                    if (d) d->setCommandAll(0x46);
                    delete mpResults;
                    mpResults = new cQelAdditionalResultGroupCenter(d);
                    mStep = 33;
                    break;
                case 33:
                    if (!allIn(0x45)) break;
                    if (d) d->setCommandAll(0x47);
                    mStep = 34;
                    break;
                case 34:
                    if (dev->isLuckyBusy() || !bothDone() || !allIn(0x46) || !mVoice.isIdle()) break;
                    for (u32 s = 0; s < 6 && d; ++s) d->setStationMark(s, 0);
                    delete mpResults;
                    mpResults = nullptr;
                    setEndRequest(false);
                    setEnded(true);
                    mPhase = 1;
                    mStep = 2;
                    mWaitFrames = 0;
                    break;
                default: break;
            }
            break;
        default: break;
    }
    mTimerA.step();
    if (mTimerB.step())
        if (cQelSoundCenter* tick = cQelSoundCenter::getInstance()) tick->playSe(11);
    if (isReady() && mpMode) mpMode->update();
    if (mpResults) mpResults->update();
    mVoice.run(cQelSoundCenter::getInstance());
}
