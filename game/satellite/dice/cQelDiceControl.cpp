/*
 * Runs a station's dice turns with two small state machines that update() steps. The first,
 * mState, posts requests to the board game and waits until the board is idle again. The second,
 * mViewPhase, moves the station between the main and the dice layout. They meet in
 * mDiceViewWanted, which the first sets and the second follows, and in mViewPhase, which the first
 * waits on. decide() starts a turn by raising mTurnRequested, and mDecided tells the outside when
 * the main view may go on.
 */
#include "game/satellite/dice/cQelDiceControl.h"

#include "game/satellite/dice/cQelDiceGameBase.h"
#include "game/satellite/screens/cQelViewControl.h"
#include "game/satellite/seat/cQelCockpitSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"

VX_DTI_DEFINE(cQelDiceControl, cQelGameControlBase, 0);

cQelDiceControl::cQelDiceControl(s32 station, cQelViewControl* view, cQelCockpitSatellite* cockpit)
    : mStation(station), mpView(view), mpCockpit(cockpit) {
    takeSeatSources(station);
}

cQelDiceControl::~cQelDiceControl() { end(); }

// Without a seat the stock counts as empty, so no throw is ever posted.
bool cQelDiceControl::stockEmpty() const { return !mpSeat || mpSeat->isDiceStockAtMost(0) != 0; }
// A missing board counts as idle, so the waiting states pass on instead of hanging.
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

// Only layouts 1 (main) and 3 (dice) can be requested; other values do nothing.
void cQelDiceControl::requestViewMode(s32 mode) {
    if (!mpView) return;
    const u32 seat = static_cast<u32>(mStation) & 1u;
    if (mode == 1)
        mpView->requestMode1(seat);
    else if (mode == 3)
        mpView->requestMode3(seat);
}

// Can be called again: an existing board is kept, and one is created only when there is none.
void cQelDiceControl::init() {
    if (!mpGame) {
        cQelGameBaseSatellite::cCreateArgs args;
        args.mStation = mStation;
        args.mpView = mpView;
        cQelGameBaseSatellite* mode = cQelGameBaseSatellite::create(cQelGameBaseSatellite::MODE_DICE_GAME, args);
        mpGame = mode ? mode->as<cQelDiceGameBase>() : nullptr;
        // A created mode of another class cannot be used as a board, so it is destroyed here,
        // where the last pointer to it is still held.
        if (mode && !mpGame) cQelGameBaseSatellite::destroy(mode);
    }
    if (!mpGame) {
        // No board game is built in: the station plays without dice turns.
        mReady = true;
        mState = STATE_WAIT_TURN;
        return;
    }
    // A board that is not ready yet leaves the control in STATE_LOAD, where update() calls the
    // board's init() again each frame until it succeeds.
    if (mpGame->init())
        prepared();
    else
        mState = STATE_LOAD;
}

// Runs once the board's init() has succeeded, so mpGame is valid here. The map and dice view stay
// off while a seat flag is set or a fortress event is waiting or to be settled.
void cQelDiceControl::prepared() {
    const bool hidden = (mpSeat && (mpSeat->getSeatFlag() != 0 || mpSeat->getLatchFlag())) ||
        mpGame->isFortressPending() || mpGame->isFortressResult();
    if (!hidden) {
        setMapVisible(true);
        setDiceView(true);
    }
    mpGame->update();
    mReady = true;
    mState = STATE_WAIT_TURN;
}

void cQelDiceControl::end() {
    // mpGame is cleared first, so code reached during the destruction finds no board instead of a
    // half-destroyed one.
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

// Either sets mDecided, so the caller may go on at once, or raises mTurnRequested and leaves
// mDecided off until the view is back in the main layout.
void cQelDiceControl::decide() {
    const bool sealed = mpSeat && (mpSeat->getSeatFlag() != 0 || mpSeat->getLatchFlag());
    // A turn from an earlier call is still open, for example because the time-out closed the dice
    // view during the wait for a throw. With dice in stock the view is asked for again with a
    // fresh 300 frames; with none, nothing changes.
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
    // A waiting fortress event, a fortress result or the start square needs a turn even with no
    // dice in stock, so an empty stock ends the decision only when none of these holds.
    const bool quiet =
        !mpGame || (!mpGame->isFortressPending() && !mpGame->isFortressResult() && !mpGame->isOnStartSquare());
    if (quiet && stockEmpty()) {
        mDecided = true;
        if (mpSeat && mpSeat->getSeatStateFlag() && mpSeat->getExtraBoardCount() == 0)
            mpSeat->startBonusSeatFlag();
        else if (mpGame)
            mpGame->requestExtraNotice();
        return;
    }
    mTurnRequested = true;
    mDecided = false;
}

// Outside a running battle the value is dropped, not kept for later.
void cQelDiceControl::passFortress(s32 value) {
    if (mpGame && mpGame->isFortressBattle()) mpGame->passToFortressScheduler(value);
}

void cQelDiceControl::signalBossAppeared() {
    if (mpGame && mpGame->isFortressBattle()) mpGame->setBossAppeared();
}

// Shared by the start event and the fortress result: with dice left and the turn still requested,
// play goes on in the dice view, otherwise the view is left.
void cQelDiceControl::endOfTurn() {
    if (!stockEmpty() && mTurnRequested) {
        mTimeOutAllowed = true;
        mState = STATE_WAIT_THROW;
    } else {
        mDiceViewWanted = false;
        mState = STATE_LEAVE_DICE_VIEW;
    }
}

// Chooses what follows a finished throw. The order matters: a seat flag comes before a fortress
// event, that before an empty stock, and only then may another throw follow.
void cQelDiceControl::evaluate() {
    const bool seatFlag = mpSeat && mpSeat->getSeatFlag() != 0;
    if (seatFlag) {
        setMapVisible(false);
    } else if (mpGame && mpGame->isFortressPending()) {
        setMapVisible(false);
        // With the dice view still wanted, the fortress event follows without a trip through the
        // main view. If the time-out has already dropped the view, the turn ends here and the
        // event waits for a later one.
        if (mDiceViewWanted) {
            mTimeOutAllowed = false;
            mState = STATE_FORTRESS;
            return;
        }
    } else if (stockEmpty()) {
        if (mpSeat && mpSeat->getSeatStateFlag() && mpSeat->getExtraBoardCount() == 0) {
            mpSeat->startBonusSeatFlag();
            mStateFlagHandled = true;
        }
    } else if (mTurnRequested) {
        mState = STATE_WAIT_THROW;
        return;
    }
    mTimeOutAllowed = false;
    // The view has to be closed first, and STATE_LEAVE_DICE_VIEW then finishes the turn. Below
    // this point the station is already back in the main view, so the turn is closed here
    // directly.
    if (mDiceViewWanted || mViewPhase != VIEW_MAIN) {
        mDiceViewWanted = false;
        mState = STATE_LEAVE_DICE_VIEW;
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
    mState = STATE_WAIT_TURN;
}

void cQelDiceControl::update() {
    switch (mState) {
        case STATE_LOAD:
            if (mpGame && mpGame->init()) prepared();
            break;
        case STATE_WAIT_TURN:
            if (mTurnRequested || mEndRequested) {
                if (mpGame) mpGame->cancelNotices();
                setDiceView(false);
                // stepTimeOut() sees this later in the same update. Without views and not
                // suspended, this frame goes from VIEW_MAIN to VIEW_ENTERING, the next to
                // VIEW_DICE, and the one after that leaves STATE_WAIT_DICE_VIEW.
                mDiceViewWanted = true;
                mPlayerArrived = false;
                mStateFlagHandled = false;
                mState = STATE_WAIT_DICE_VIEW;
            } else if (mPlayerArrived) {
                if (mpGame) mpGame->requestExtraNotice();
                mPlayerArrived = false;
            }
            break;
        case STATE_WAIT_DICE_VIEW:
            if (mViewPhase != VIEW_DICE) break;
            mFrameCounter = 0;
            mTimeOutReached = false;
            // The first match wins: the end of the game, a waiting fortress event, a fortress
            // result, the start square, then a plain throw. Only the throw allows the time-out, as
            // the player may take no action there.
            if (mEndRequested) {
                mTimeOutAllowed = false;
                mState = STATE_GOAL;
            } else if (mpGame && mpGame->isFortressPending()) {
                mState = STATE_FORTRESS;
            } else if (mpGame && mpGame->isFortressResult()) {
                mState = STATE_FORTRESS_RESULT;
            } else if (mpGame && mpGame->isOnStartSquare()) {
                mState = STATE_START_SQUARE;
            } else {
                mTimeOutAllowed = true;
                mState = STATE_WAIT_THROW;
            }
            break;
        case STATE_START_SQUARE:
            post(cQelDiceGameBase::REQUEST_START);
            startMapExtendEntry();
            mState = STATE_WAIT_START_EVENT;
            break;
        case STATE_WAIT_START_EVENT:
            if (idle()) endOfTurn();
            break;
        case STATE_WAIT_THROW:
            // A throw needs an idle board, at least one die in stock and no dice still to be shown
            // on the seat. Until then the state waits, even after the time-out has closed the
            // view.
            if (idle() && !stockEmpty() && (!mpSeat || mpSeat->getDiceToShow() == 0)) {
                post(cQelDiceGameBase::REQUEST_TURN);
                mState = STATE_WAIT_TURN_END;
            }
            break;
        case STATE_WAIT_TURN_END:
            if (idle()) evaluate();
            break;
        case STATE_FORTRESS:
            if (mViewPhase != VIEW_DICE) break;
            post(cQelDiceGameBase::REQUEST_FORTRESS);
            mState = STATE_WAIT_FORTRESS;
            break;
        case STATE_WAIT_FORTRESS:
            if (!idle()) break;
            // Once a battle has begun, the map is not switched back on and the dice view is left.
            // With no battle, the map returns and any remaining dice are played.
            if (!(mpGame && mpGame->isFortressBattle())) {
                setMapVisible(true);
                if (!stockEmpty() && mTurnRequested) {
                    mTimeOutAllowed = true;
                    mState = STATE_WAIT_THROW;
                    break;
                }
            }
            mDiceViewWanted = false;
            mState = STATE_LEAVE_DICE_VIEW;
            break;
        case STATE_FORTRESS_RESULT:
            post(cQelDiceGameBase::REQUEST_FORTRESS_RESULT);
            mState = STATE_WAIT_FORTRESS_RESULT;
            break;
        case STATE_WAIT_FORTRESS_RESULT:
            if (!idle()) break;
            setMapVisible(true);
            endOfTurn();
            break;
        case STATE_GOAL:
            // If the goal has not been reached, nothing is posted and the next state passes as
            // soon as the board is idle.
            if (mpGame && mpGame->isGoalReached()) post(cQelDiceGameBase::REQUEST_GOAL);
            mState = STATE_WAIT_GOAL;
            break;
        case STATE_WAIT_GOAL:
            if (!idle()) break;
            mTurnRequested = false;
            mEndRequested = false;
            // STATE_ENDED has no case in this switch, so no further turn starts, though the board
            // and the views are still stepped.
            mState = STATE_ENDED;
            break;
        case STATE_LEAVE_DICE_VIEW: {
            if (mViewPhase != VIEW_MAIN) break;
            const bool seatFlag = mpSeat && mpSeat->getSeatFlag() != 0;
            // mTurnRequested still being on means the turn was not called off in the meantime, so
            // it is read here before it is cleared below.
            if (seatFlag || isFortressBusy() || !mTurnRequested) {
                setDiceView(false);
            } else {
                setDiceView(true);
                if (!mStateFlagHandled && mpGame) mpGame->requestExtraNotice();
            }
            if (mpGame && mpGame->isGoalReached()) mpGame->requestBossWaitNotice();
            mTurnRequested = false;
            mState = STATE_WAIT_TURN;
            break;
        }
        default: break;
    }
    // The board steps after the switch, so a request posted in this frame reaches it before the
    // waiting state first asks idle() in the next one.
    if (mReady && mpGame) mpGame->update();
    if (!mSuspended) stepTimeOut();
}

// Also moves the view phase, so a suspended control stops both the time-out and the layout
// changes.
void cQelDiceControl::stepTimeOut() {
    // The counter reaches the limit on the 300th call after a reset, and the flag then stays on
    // until the next reset. If the time-out is not allowed at that moment, it takes effect once it
    // is allowed, unless a reset comes first.
    if (!mTimeOutReached && ++mFrameCounter >= kTimeOutFrames) mTimeOutReached = true;
    if (mTimeOutAllowed && mTimeOutReached) {
        mDiceViewWanted = false;
        mTimeOutAllowed = false;
    }
    switch (mViewPhase) {
        case VIEW_ENTERING:
            // The 300 frames start again when the dice layout is really shown, so the time spent
            // switching does not count.
            if (isViewMode(3)) {
                mFrameCounter = 0;
                mTimeOutReached = false;
                mViewPhase = VIEW_DICE;
            }
            break;
        case VIEW_DICE:
            if (!mDiceViewWanted) {
                requestViewMode(1);
                mViewPhase = VIEW_LEAVING;
            }
            break;
        case VIEW_LEAVING:
            if (isViewMode(1)) {
                // This releases the caller that has been waiting since decide(): the main view is
                // back, whether the turn ended or timed out.
                mDecided = true;
                mViewPhase = VIEW_MAIN;
            }
            break;
        case VIEW_MAIN:
            if (mDiceViewWanted) {
                requestViewMode(3);
                mViewPhase = VIEW_ENTERING;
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
