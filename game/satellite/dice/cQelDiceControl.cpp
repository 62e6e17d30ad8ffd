#include "game/satellite/dice/cQelDiceControl.h"

#include "game/common/cQelDataSatellite.h"
#include "game/satellite/dice/cQelDiceGameBase.h"
#include "game/satellite/flow/cQelViewControl.h"
#include "game/satellite/station/cQelCockpitSatellite.h"

VX_DTI_DEFINE(cQelDiceControl, cQelGameControlBase, 0);

cQelDiceControl::cQelDiceControl(s32 station, cQelViewControl* view, cQelCockpitSatellite* cockpit)
    : mStation(station), mpView(view), mpCockpit(cockpit) {
    takeSeatSources(station);
}

cQelDiceControl::~cQelDiceControl() { end(); }

bool cQelDiceControl::stockEmpty() const { return !mpSeat || mpSeat->getDiceStock() == 0; }
bool cQelDiceControl::idle() const { return !mpGame || mpGame->isIdle(); }

void cQelDiceControl::post(s32 step) {
    if (mpGame) mpGame->requestStep(step);
}

bool cQelDiceControl::isFortressBusy() const {
    return mpGame && (mpGame->isFortressPending() || mpGame->isFortressBattle() || mpGame->isFortressResult());
}

bool cQelDiceControl::isViewMode(s32 mode) const {
    if (!mpView) return true;  // without views every layout counts as shown
    return mpView->getMode(static_cast<u32>(mStation)) == mode;
}

void cQelDiceControl::requestViewMode(s32 mode) {
    if (!mpView) return;
    const u32 seat = static_cast<u32>(mStation) & 1u;
    if (mode == 1)
        mpView->requestMode1(seat);
    else if (mode == 3)
        mpView->requestMode3(seat);
}

void cQelDiceControl::init() {
    if (!mpGame) {
        cQelGameBaseSatellite::cCreateArgs args;
        args.mStation = mStation;
        args.mpView = mpView;
        cQelGameBaseSatellite* mode = cQelGameBaseSatellite::create(cQelGameBaseSatellite::MODE_DICE_GAME, args);
        mpGame = mode ? mode->as<cQelDiceGameBase>() : nullptr;
        if (mode && !mpGame) cQelGameBaseSatellite::destroy(mode);
    }
    if (!mpGame) {
        // No board game is built in: the station plays without dice turns.
        mReady = true;
        mState = 1;
        return;
    }
    if (mpGame->init())
        prepared();
    else
        mState = 0;
}

void cQelDiceControl::prepared() {
    const bool hidden = (mpSeat && (mpSeat->getSeatFlag() != 0 || mpSeat->getLatchFlag())) ||
        mpGame->isFortressPending() || mpGame->isFortressResult();
    if (!hidden) {
        setMapVisible(true);
        setDiceView(true);
    }
    mpGame->update();
    mReady = true;
    mState = 1;
}

void cQelDiceControl::end() {
    cQelGameBaseSatellite* mode = mpGame;
    mpGame = nullptr;
    cQelGameBaseSatellite::destroy(mode);
}

void cQelDiceControl::suspend() {
    mSuspended = true;
    if (mpGame) mpGame->suspend();
}

void cQelDiceControl::resume() {
    mSuspended = false;
    if (mpGame) mpGame->resume();
}

void cQelDiceControl::decide() {
    const bool sealed = mpSeat && (mpSeat->getSeatFlag() != 0 || mpSeat->getLatchFlag());
    if (mTurnRequested) {
        if (stockEmpty()) return;
        mDiceViewWanted = true;
        mTimeOutAllowed = true;
        mDecided = false;
        mFrameCounter = 0;
        mTimeOutReached = false;
        return;
    }
    if (sealed) {
        mDecided = true;
        return;
    }
    const bool quiet =
        !mpGame || (!mpGame->isFortressPending() && !mpGame->isFortressResult() && !mpGame->isOnStartSquare());
    if (quiet && stockEmpty()) {
        mDecided = true;
        if (mpSeat && mpSeat->getSeatStateFlag() && mpSeat->getBonusLeft() == 0)
            mpSeat->startBonusSeatFlag();
        else if (mpGame)
            mpGame->requestExtraNotice();
        return;
    }
    mTurnRequested = true;
    mDecided = false;
}

void cQelDiceControl::passFortress(s32 value) {
    if (mpGame && mpGame->isFortressBattle()) mpGame->passToFortressScheduler(value);
}

void cQelDiceControl::signalBossAppeared() {
    if (mpGame && mpGame->isFortressBattle()) mpGame->setBossAppeared();
}

void cQelDiceControl::endOfTurn() {
    if (!stockEmpty() && mTurnRequested) {
        mTimeOutAllowed = true;
        mState = 5;
    } else {
        mDiceViewWanted = false;
        mState = 14;
    }
}

void cQelDiceControl::evaluate() {
    const bool seatFlag = mpSeat && mpSeat->getSeatFlag() != 0;
    if (seatFlag) {
        setMapVisible(false);
    } else if (mpGame && mpGame->isFortressPending()) {
        setMapVisible(false);
        if (mDiceViewWanted) {
            mTimeOutAllowed = false;
            mState = 7;
            return;
        }
    } else if (stockEmpty()) {
        if (mpSeat && mpSeat->getSeatStateFlag() && mpSeat->getBonusLeft() == 0) {
            mpSeat->startBonusSeatFlag();
            mStateFlagHandled = true;
        }
    } else if (mTurnRequested) {
        mState = 5;
        return;
    }
    mTimeOutAllowed = false;
    if (mDiceViewWanted || mViewPhase != 3) {
        mDiceViewWanted = false;
        mState = 14;
        return;
    }
    const bool pending = mpGame && mpGame->isFortressPending();
    setDiceView(!(seatFlag || pending));
    mTurnRequested = false;
    if (mpGame && mpGame->isGoalReached()) {
        mpGame->requestBossWaitNotice();
    } else if (mpGame && !pending && !mpGame->isFortressResult() && !seatFlag && !mStateFlagHandled) {
        mpGame->requestExtraNotice();
    }
    mState = 1;
}

void cQelDiceControl::update() {
    switch (mState) {
        case 0:
            if (mpGame && mpGame->init()) prepared();
            break;
        case 1:
            if (mTurnRequested || mEndRequested) {
                if (mpGame) mpGame->cancelNotices();
                setDiceView(false);
                mDiceViewWanted = true;
                mPlayerArrived = false;
                mStateFlagHandled = false;
                mState = 2;
            } else if (mPlayerArrived) {
                if (mpGame) mpGame->requestExtraNotice();
                mPlayerArrived = false;
            }
            break;
        case 2:
            if (mViewPhase != 1) break;
            mFrameCounter = 0;
            mTimeOutReached = false;
            if (mEndRequested) {
                mTimeOutAllowed = false;
                mState = 11;
            } else if (mpGame && mpGame->isFortressPending()) {
                mState = 7;
            } else if (mpGame && mpGame->isFortressResult()) {
                mState = 9;
            } else if (mpGame && mpGame->isOnStartSquare()) {
                mState = 3;
            } else {
                mTimeOutAllowed = true;
                mState = 5;
            }
            break;
        case 3:
            post(34);
            startMapExtendEntry();
            mState = 4;
            break;
        case 4:
            if (idle()) endOfTurn();
            break;
        case 5:
            if (idle() && !stockEmpty() && (!mpSeat || mpSeat->getDiceToShowA() == 0)) {
                post(30);
                mState = 6;
            }
            break;
        case 6:
            if (idle()) evaluate();
            break;
        case 7:
            if (mViewPhase != 1) break;
            post(31);
            mState = 8;
            break;
        case 8:
            if (!idle()) break;
            if (!(mpGame && mpGame->isFortressBattle())) {
                setMapVisible(true);
                if (!stockEmpty() && mTurnRequested) {
                    mTimeOutAllowed = true;
                    mState = 5;
                    break;
                }
            }
            mDiceViewWanted = false;
            mState = 14;
            break;
        case 9:
            post(32);
            mState = 10;
            break;
        case 10:
            if (!idle()) break;
            setMapVisible(true);
            endOfTurn();
            break;
        case 11:
            if (mpGame && mpGame->isGoalReached()) post(33);
            mState = 12;
            break;
        case 12:
            if (!idle()) break;
            mTurnRequested = false;
            mEndRequested = false;
            mState = 15;
            break;
        case 14: {
            if (mViewPhase != 3) break;
            const bool seatFlag = mpSeat && mpSeat->getSeatFlag() != 0;
            if (seatFlag || isFortressBusy() || !mTurnRequested) {
                setDiceView(false);
            } else {
                setDiceView(true);
                if (!mStateFlagHandled && mpGame) mpGame->requestExtraNotice();
            }
            if (mpGame && mpGame->isGoalReached()) mpGame->requestBossWaitNotice();
            mTurnRequested = false;
            mState = 1;
            break;
        }
        default: break;
    }
    if (mReady && mpGame) mpGame->update();
    if (!mSuspended) stepTimeOut();
}

void cQelDiceControl::stepTimeOut() {
    if (!mTimeOutReached && ++mFrameCounter >= kTimeOutFrames) mTimeOutReached = true;
    if (mTimeOutAllowed && mTimeOutReached) {
        mDiceViewWanted = false;
        mTimeOutAllowed = false;
    }
    switch (mViewPhase) {
        case 0:
            if (isViewMode(3)) {
                mFrameCounter = 0;
                mTimeOutReached = false;
                mViewPhase = 1;
            }
            break;
        case 1:
            if (!mDiceViewWanted) {
                requestViewMode(1);
                mViewPhase = 2;
            }
            break;
        case 2:
            if (isViewMode(1)) {
                mDecided = true;
                mViewPhase = 3;
            }
            break;
        case 3:
            if (mDiceViewWanted) {
                requestViewMode(3);
                mViewPhase = 0;
            }
            break;
        default: break;
    }
}

// ---- The cockpit's map ----

void cQelDiceControl::setMapVisible(bool on) {
    mMapVisible = on;
    if (mpCockpit) mpCockpit->setMapVisible(on);
}

void cQelDiceControl::startMapExtendEntry() {
    if (mpCockpit) mpCockpit->startMapExtendEntry();
}
