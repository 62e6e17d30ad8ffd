/*
 * Runs one minigame slot of a station as a state machine that loads a game, waits for a choice,
 * and plays a minigame or the premiere game round by round. update() first advances the slot by
 * mState and mSubState, then lets the game run, then looks for a game stuck in a step. The round
 * advances through mRoundPhase, which is only read here: the slot answers a phase by posting a
 * step to the game, waits until the game is idle or has raised a flag, and reports through
 * booleans such as mBetClosed or mPocketDone. A change of game goes through the load state, behind
 * a wipe except in the first round.
 */
#include "game/satellite/station/cQelMinigameUnitControl.h"

#include "engine/scene/sUnit.h"
#include "game/common/uQelWipeSatellite.h"
#include "game/satellite/minigames/cQelMinigameBase.h"
#include "game/satellite/screens/QelStationScreen.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/station/cQelStationEventLog.h"

VX_DTI_DEFINE(cQelMinigameUnitControl, cQelGameControlBase, 0);

namespace {

// Bits of the game's flag word. The three pocket bits and kReplaceMe are read through flag(); the
// other four are handed to setFlag(), which turns each into a setter call on the game.
constexpr u32 kBetsClosed = 0x1;
constexpr u32 kPocketAccepted = 0x2;
constexpr u32 kPocketApplied = 0x4;
constexpr u32 kPocketFinished = 0x8;
constexpr u32 kHighlightBit = 0x80;
constexpr u32 kReplaceMe = 0x100;
constexpr u32 kReplacedByPremiere = 0x2000;
constexpr u32 kPlayOver = 0x20000;

// Kinds 2 to 7 map in order onto the six minigame modes, so kind 4 gives MODE_MINIGAME_1 + 2. Kind
// 8 is the premiere game, and every other value, 0 and 1 included, gives the selection.
cQelGameBaseSatellite::eModeKind modeOfKind(u32 kind) {
    using B = cQelGameBaseSatellite;
    if (kind >= 2 && kind <= 7) return static_cast<B::eModeKind>(B::MODE_MINIGAME_1 + (kind - 2));
    if (kind == 8) return B::MODE_PREMIERE_GAME;
    return B::MODE_MINIGAME_SELECT;
}

// The number a minigame goes by (1 to 6) for its slot kind (2 to 7).
u32 minigameNumberOfKind(u32 kind) { return kind >= 2 && kind <= 7 ? kind - 1 : kind; }

}  // namespace

cQelMinigameUnitControl::cQelMinigameUnitControl(s32 station, s32 unit, cQelDataSatellite* seat)
    : mStation(station), mUnit(unit) {
    takeSeatSources(station);
    // A seat passed in takes precedence over what mpSeat holds after takeSeatSources(); a null one
    // leaves that as it is.
    if (seat) mpSeat = seat;
    mKind = mpSeat ? mpSeat->getUnitKind(static_cast<u32>(unit)) : 0;
}

cQelMinigameUnitControl::~cQelMinigameUnitControl() {
    destroyGame();
    qelKillUnit(mWipe);
}

void cQelMinigameUnitControl::end() { destroyGame(); }

// Without a seat the stake reads as 0, so the round is played as one without a bet.
u16 cQelMinigameUnitControl::stock() const { return mpSeat ? mpSeat->getUnitBet(static_cast<u32>(mUnit)) : 0; }

// A slot without a game counts as idle, so the waits on idle() pass at once and the slot still
// follows the round's phases.
bool cQelMinigameUnitControl::idle() const { return !mpGame || mpGame->isIdle(); }

// Remembers the step as well, because an idle game no longer tells which step it was given;
// watchStep() needs that for its log. Without a game nothing is posted or remembered.
void cQelMinigameUnitControl::post(s32 step) {
    if (!mpGame) return;
    mpGame->requestStep(step);
    mPostedStep = step;
}

// Without a minigame the pocket steps count as done and nothing asks for more.
bool cQelMinigameUnitControl::flag(u32 bit) const {
    if (!mpGame) return (bit & (kPocketAccepted | kPocketApplied | kPocketFinished)) != 0;
    return (mpGame->getFlags() & bit) != 0;
}

// Only the highlight can be switched both ways; the other bits act on true and ignore false. The
// switch compares whole values, so pass one bit at a time: a combined mask would match no case and
// do nothing.
void cQelMinigameUnitControl::setFlag(u32 bit, bool on) {
    if (!mpGame) return;
    switch (bit) {
        case kBetsClosed:
            if (on) mpGame->setBetClosed();
            break;
        case kHighlightBit: mpGame->setLastRoll(on); break;
        case kReplacedByPremiere:
            if (on) mpGame->setReplaced();
            break;
        case kPlayOver:
            if (on) mpGame->setChangeClosed();
            break;
        default: break;
    }
}

void cQelMinigameUnitControl::setChangePressed(bool on) {
    if (mpGame) mpGame->setChangePressed(on);
}

bool cQelMinigameUnitControl::isBetShownByGame() const { return mpGame && mpGame->isBetShown(); }

void cQelMinigameUnitControl::setNumber(s32 value) {
    if (!mpGame) return;
    // A negative value means no pocket and clears the result, as premiere() does with -1 before
    // each ball.
    if (value < 0)
        mpGame->clearResult();
    else
        mpGame->setResult(value);
}

void cQelMinigameUnitControl::createGame() {
    cQelGameBaseSatellite::cCreateArgs args;
    args.mStation = mStation;
    args.mIndex = mUnit;
    cQelGameBaseSatellite* mode = cQelGameBaseSatellite::create(modeOfKind(mKind), args);
    mpGame = mode ? mode->as<cQelMinigameBase>() : nullptr;
    // A created mode that is not a minigame is destroyed at once rather than leaked. mpGame then
    // stays null and the slot goes on without a game.
    if (mode && !mpGame) cQelGameBaseSatellite::destroy(mode);
    mPrepared = false;
}

void cQelMinigameUnitControl::destroyGame() {
    if (!mpGame) return;
    cQelGameBaseSatellite* mode = mpGame;
    // The pointer is cleared before the destruction, so nothing that reaches this object meanwhile
    // finds a game half destroyed.
    mpGame = nullptr;
    cQelGameBaseSatellite::destroy(mode);
}

// Puts a new wipe over this slot, replacing an earlier one. When no wipe can be made, mWipe stays
// empty and both isWipeClosed() and isWipeOpened() answer true, so the load goes on without it.
void cQelMinigameUnitControl::startWipe() {
    qelKillUnit(mWipe);
    sUnit* units = sUnit::getInstance();
    if (!units || !qelHasLayout(uQelWipeSatellite::layoutOf(9))) return;
    auto* wipe = new uQelWipeSatellite();
    wipe->setWipeType(9);
    wipe->loadWipe();
    static constexpr u32 kMaskEven[3] = {4, 8, 16};
    static constexpr u32 kMaskOdd[3] = {256, 512, 1024};
    const u32 unit = static_cast<u32>(mUnit) % 3;
    // Mask and unit placement depend on whether the station index is odd: station 2 with slot 1
    // takes mask 8, station 3 with slot 1 takes mask 512.
    wipe->setupWipe((mStation & 1) ? kMaskOdd[unit] : kMaskEven[unit]);
    if (!units->addUnit(6, wipe, (mStation & 1) ? 0x2a0000u : 0x160000u)) {
        // A wipe that could not be added still belongs to this method. mWipe is set only after a
        // successful add, so it never refers to the deleted one.
        delete wipe;
        return;
    }
    mWipe = wipe;
    wipe->wipeIn();
}

bool cQelMinigameUnitControl::isWipeClosed() const {
    cUnit* u = mWipe.get();
    return !u || static_cast<uQelWipeSatellite*>(u)->isWipeInEnd();
}

void cQelMinigameUnitControl::openWipe() {
    if (cUnit* u = mWipe.get()) static_cast<uQelWipeSatellite*>(u)->wipeOut();
}

bool cQelMinigameUnitControl::isWipeOpened() const {
    cUnit* u = mWipe.get();
    return !u || static_cast<uQelWipeSatellite*>(u)->isWipeOutEnd();
}

void cQelMinigameUnitControl::killWipe() { qelKillUnit(mWipe); }

// Called when a new game is created, so no result of the last round is reported for the next.
// mPendingKind is left alone on purpose of the load: a change asked for meanwhile has to survive
// it.
void cQelMinigameUnitControl::clearRoundFlags() {
    mHasBet = mWithoutBet = mPremiereStarted = mPlayClosed = false;
    mBetOpen = mBetReady = mBetClosed = mResultShown = false;
    mPocketDone = mPocketHandled = mPocketSeen = false;
    mWinCounted = mWinShown = mClosing = mClosed = false;
    mNewRound = mPhase6Seen = false;
}

// Set the sub-state to return to before calling this, as it is the current one that is saved. A
// second call while already holding would save kHoldSubState itself, and the slot would never
// leave the hold.
void cQelMinigameUnitControl::hold() {
    mSavedSubState = mSubState;
    mSubState = kHoldSubState;
}

void cQelMinigameUnitControl::update() {
    // A suspend request stays pending while a game is being loaded and is taken in the first frame
    // after the load. The switches in minigame() and premiere() have no case for
    // kSuspendedSubState, so their steps then stand still.
    if (mSuspendRequest && mState != State::LOAD) {
        mSuspendRequest = false;
        mSuspended = true;
        if (mpGame) mpGame->suspend();
        mSubState = kSuspendedSubState;
    }
    switch (mState) {
        case State::LOAD: load(); break;
        case State::SELECTION: selection(); break;
        case State::MINIGAME: minigame(); break;
        case State::PREMIERE: premiere(); break;
        default: break;
    }
    // The game runs after the slot's own step, so a step posted in this frame reaches it in the
    // same frame. init() is called again each frame until it returns true, and the first update()
    // follows directly.
    if (mpGame) {
        if (mPrepared) {
            mpGame->update();
        } else {
            mPrepared = mpGame->init();
            if (mPrepared) mpGame->update();
        }
    }
    watchStep();
    // The old game is destroyed last, when neither the slot's step nor the game's update() is
    // still using it. LOAD_CREATE finds mpGame empty in the next frame.
    if (mChangeRequested) {
        if (!mRemoved) destroyGame();
        mPrepared = false;
        mChangeRequested = false;
    }
}

// Whether the sub-state stands only because the minigame has not ended its
// step or raised the step's flag (the sub-states 16, 17 and 19 wait for a
// flag, so their game may be idle).
bool cQelMinigameUnitControl::waitsForGame() const {
    if (!mpGame || !mPrepared) return false;
    // In most sub-states a busy game is the only thing waited for. PLAY_BALL counts only from
    // phase 7 and PLAY_NEXT_BALL only after phase 6 was seen, since before that the slot is
    // waiting for the round and a long wait is normal.
    const bool busy = !mpGame->isIdle();
    if (mState == State::MINIGAME) {
        switch (mSubState) {
            case PLAY_WAIT_ACCEPTED:
            case PLAY_WAIT_APPLIED:
            case PLAY_WAIT_NEXT_READY: return true;
            case PLAY_BALL: return busy && mRoundPhase == 7;
            case PLAY_NEXT_BALL: return busy && mPhase6Seen;
            case PLAY_CLOSE_BETS:
            case PLAY_STARTING:
            case PLAY_WAIT_POCKET_DONE:
            case PLAY_COUNT_WIN:
            case PLAY_SHOW_WIN:
            case PLAY_CLOSING:
            case PLAY_CLOSED: return busy;
            default: return false;
        }
    }
    // The premiere game's steps are not watched (their length is its own).
    return false;
}

// Frees a slot whose game does not finish. It counts the frames in which the same sub-state waits
// on the same step; any change of either starts the count again, and at kLongStepFrames the step
// is logged and reset.
void cQelMinigameUnitControl::watchStep() {
    if (!waitsForGame()) {
        mHeldSubState = -1;
        mHeldFrames = 0;
        return;
    }
    // A game that ended its step without the flag is held in the step posted.
    const s32 step = mpGame->isIdle() ? mPostedStep : mpGame->getState();
    if (mSubState != mHeldSubState || step != mHeldStep) {
        mHeldSubState = mSubState;
        mHeldStep = step;
        mHeldFrames = 0;
    }
    if (++mHeldFrames < kLongStepFrames) return;
    cQelStationEventLog::line(
        "station ST%d: slot %d: minigame %u has held step %d for %u frames (%s, sub-state %d); the slot goes on\n",
        mStation + 1, mUnit, minigameNumberOfKind(mKind), step, mHeldFrames, mHasBet ? "with a bet" : "without a bet",
        mSubState);
    mpGame->resetStep();
    if (mState == State::MINIGAME) {
        // The waits on flags have to be moved by hand, as resetting the step raises no flag here.
        // Both pocket waits skip to PLAY_WAIT_POCKET_DONE, which needs only an idle game; the wait
        // for the next ball does what its flag would have done.
        if (mSubState == PLAY_WAIT_ACCEPTED || mSubState == PLAY_WAIT_APPLIED) mSubState = PLAY_WAIT_POCKET_DONE;
        if (mSubState == PLAY_WAIT_NEXT_READY) {
            mPocketHandled = true;
            mPhase6Seen = false;
            mSubState = PLAY_NEXT_BALL;
        }
    }
    // No sub-state is expected to be -1, so the next wait begins with a full count.
    mHeldSubState = -1;
    mHeldFrames = 0;
}

// Closes the wipe, has the old game destroyed, creates the new one, waits for its init() and opens
// the wipe again. The caller sets mKind beforehand; LOAD_ENTER picks the state from it.
void cQelMinigameUnitControl::load() {
    switch (mSubState) {
        case LOAD_BEGIN:
            // The first round has no earlier game to hide or destroy, so it skips the wipe and the
            // destruction.
            if (mFirstRound) {
                mSubState = LOAD_CREATE;
                break;
            }
            startWipe();
            mSubState = LOAD_WAIT_WIPE_CLOSED;
            break;
        case LOAD_WAIT_WIPE_CLOSED:
            if (!isWipeClosed()) break;
            // Only a request: update() destroys the old game at the end of this frame, once the
            // wipe covers it.
            mChangeRequested = true;
            mSubState = LOAD_CREATE;
            break;
        case LOAD_CREATE:
            // Waits while the old game still exists; creating now would overwrite its pointer and
            // lose it.
            if (mpGame) break;
            createGame();
            if (mpSeat) mpSeat->setLoadedKind(static_cast<u32>(mUnit), mKind);
            clearRoundFlags();
            mSubState = LOAD_WAIT_PREPARED;
            break;
        case LOAD_WAIT_PREPARED:
            // A slot whose game could not be created does not wait here, because nothing would
            // ever become prepared.
            if (mpGame && !mPrepared) break;
            mReady = true;
            if (mFirstRound) {
                mFirstRound = false;
                mSubState = LOAD_ENTER;
                break;
            }
            // The seat must show kind 1 before the selection starts. Otherwise selection() would
            // read the old kind as the player's choice and load that game again at once.
            if (mKind == 1 && mpSeat) mpSeat->setUnitKind(static_cast<u32>(mUnit), 1);
            openWipe();
            mSubState = LOAD_WAIT_WIPE_OPENED;
            break;
        case LOAD_WAIT_WIPE_OPENED:
            if (!isWipeOpened()) break;
            killWipe();
            mSubState = LOAD_ENTER;
            break;
        case LOAD_ENTER:
            if (mKind == 1) {
                mState = State::SELECTION;
            } else if (mKind == 8) {
                mState = State::PREMIERE;
            } else {
                // The pending kind is cleared only if it is the one just loaded. If 3 was being
                // loaded and 5 was asked for meanwhile, 5 stays pending and minigame() starts the
                // next load right away.
                if (mKind == mPendingKind) mPendingKind = 0;
                mState = State::MINIGAME;
            }
            // The states share mSubState, so the first sub-state of the minigame and of the
            // premiere game must have the same value as LOAD_BEGIN.
            mSubState = LOAD_BEGIN;
            break;
        default: break;
    }
}

// Leaves when the seat's kind for this slot is no longer 1, whatever the round's phase. Without a
// seat it reads 1 and stays here.
void cQelMinigameUnitControl::selection() {
    mSubState = kHoldSubState;  // waiting for the choice, which counts as holding
    const u32 kind = mpSeat ? mpSeat->getUnitKind(static_cast<u32>(mUnit)) : 1;
    if (kind == 1) return;
    mKind = kind;
    mState = State::LOAD;
    mSubState = LOAD_BEGIN;
}

// Changes of game are looked at before the round's step, the pending kind first. That one applies
// in any sub-state, even with a bet on the slot, while the premiere game waits for a slot without
// a bet.
void cQelMinigameUnitControl::minigame() {
    if (mPendingKind != 0) {
        mKind = mPendingKind;
        if (mpSeat) mpSeat->setUnitKind(static_cast<u32>(mUnit), mKind);
        setFlag(kPlayOver, true);
        mState = State::LOAD;
        mSubState = LOAD_BEGIN;
        return;
    }
    // mHasBet is settled when the bets close and cleared by the next load. A slot with a bet
    // therefore plays its round to the end and takes up kind 8 at the reload on phase 2.
    if (mpSeat && mpSeat->getUnitKind(static_cast<u32>(mUnit)) == 8 && !mHasBet) {
        setFlag(kReplacedByPremiere, true);
        mKind = 8;
        mState = State::LOAD;
        mSubState = LOAD_BEGIN;
        return;
    }
    if (mNewRound) mNewRound = false;  // minigame 4's own new-round step is its own business
    const s32 phase = mRoundPhase;
    // Only these kinds get the highlight updates in stepBalls().
    const bool highlightKind = mKind == 3 || mKind == 6 || mKind == 7;
    switch (mSubState) {
        case PLAY_WAIT_END_REQUEST:
        case PLAY_WAIT_BET_TIME:
        case PLAY_BET_TIME:
        case PLAY_CLOSE_BETS:
        case PLAY_WAIT_START:
        case PLAY_STARTING: stepBets(phase); break;
        case PLAY_WAIT_BALL:
        case PLAY_BALL:
        case PLAY_WAIT_ACCEPTED:
        case PLAY_WAIT_APPLIED:
        case PLAY_WAIT_POCKET_DONE:
        case PLAY_AFTER_POCKET:
        case PLAY_WAIT_NEXT_READY:
        case PLAY_NEXT_BALL: stepBalls(phase, highlightKind); break;
        case PLAY_COUNT_WIN:
        case PLAY_WAIT_WIN_PHASE:
        case PLAY_SHOW_WIN:
        case PLAY_WAIT_CLOSE_PHASE:
        case PLAY_CLOSING:
        case PLAY_WAIT_CLOSED_PHASE:
        case PLAY_CLOSED:
        case kHoldSubState:
        case PLAY_LATE:
        case PLAY_OVER: stepEnd(phase); break;
        default: break;
    }
    // The state is tested again because the step above may already have started a load. With no
    // stake left and the game asking to be replaced, its kind is kept as the return kind and the
    // slot goes to the selection.
    if (mState == State::MINIGAME && stock() == 0 && flag(kReplaceMe) && !mSuspended) {
        if (mpSeat) mpSeat->setReturnKind(static_cast<u32>(mUnit), mKind);
        mHasBet = false;
        mKind = 1;
        mState = State::LOAD;
        mSubState = LOAD_BEGIN;
    }
}

// Takes the slot from the end request to the start of play: phase 3 opens the bets, 4 closes them
// and 5 starts the game.
void cQelMinigameUnitControl::stepBets(s32 phase) {
    switch (mSubState) {
        case PLAY_WAIT_END_REQUEST:
            if (mEndRequest) {
                mBetOpen = true;
                mSubState = PLAY_WAIT_BET_TIME;
            }
            break;
        case PLAY_WAIT_BET_TIME:
            if (phase == 13) {
                // After a hold the slot goes back to the end request rather than to this wait, so
                // mBetOpen is reported afresh.
                mSavedSubState = PLAY_WAIT_END_REQUEST;
                mSubState = kHoldSubState;
            } else if (phase == 3) {
                mBetOpen = false;
                post(cQelMinigameBase::STEP_BET_TIME);
                mBetReady = true;
                mSubState = PLAY_BET_TIME;
            } else if (phase == 4) {
                mBetClosed = true;
            } else if (phase >= 5) {
                // The slot missed the bet time. It reports every betting step as done, so that
                // nobody waits for it, and sits out the round in PLAY_LATE.
                if (mParticipating) post(cQelMinigameBase::STEP_LATE);
                mBetClosed = mResultShown = mBetReady = true;
                mSubState = PLAY_LATE;
            }
            break;
        case PLAY_BET_TIME:
            if (phase == 4) {
                setFlag(kBetsClosed, true);
                mSubState = PLAY_CLOSE_BETS;
            }
            break;
        case PLAY_CLOSE_BETS:
            if (!idle()) break;
            if (mpGame) mpGame->clearBetClosed();
            mBetClosed = true;
            // The stake is read only after the game has finished closing the bets. Later steps use
            // mHasBet and not the stock, so the round keeps one answer even if the stock changes.
            mHasBet = stock() != 0;
            mWithoutBet = !mHasBet;
            mSubState = PLAY_WAIT_START;
            break;
        case PLAY_WAIT_START:
            if (phase == 5) {
                post(mHasBet ? cQelMinigameBase::STEP_PLAY_WITH_BET : cQelMinigameBase::STEP_PLAY_WITHOUT_BET);
                // The operator's log: a minigame played for a bet.
                if (mHasBet)
                    cQelStationEventLog::line("station ST%d: minigame %u plays on slot %d\n", mStation + 1,
                                              minigameNumberOfKind(mKind), mUnit);
                mSubState = PLAY_STARTING;
            }
            break;
        case PLAY_STARTING:
            if (!idle()) break;
            mLaunched = mLanded = 0;
            mResultShown = true;
            mSubState = PLAY_WAIT_BALL;
            break;
        default: break;
    }
}

// Handles one ball per pass: phase 6 or 7 begins it, phase 7 hands over the pocket, the game
// accepts and applies it, and the slot then prepares for another ball or ends the play.
void cQelMinigameUnitControl::stepBalls(s32 phase, bool highlightKind) {
    switch (mSubState) {
        case PLAY_WAIT_BALL:
            // Phase 7 is accepted too, since the round may have moved past 6 while PLAY_NEXT_BALL
            // was still waiting for the game to become idle.
            if (phase == 6 || phase == 7) {
                if (mKind == 7) post(cQelMinigameBase::STEP_BALL);
                mPocketHandled = mPocketSeen = false;
                mSubState = PLAY_BALL;
            }
            break;
        case PLAY_BALL:
            if (highlightKind) setFlag(kHighlightBit, mLaunched == mBallNumber + 1 && mHighlight);
            // The pocket is handed over only to an idle game, so an earlier step is not cut short.
            // The number is set before the step is posted, so the step finds it in place.
            if (phase == 7 && idle()) {
                setFlag(kHighlightBit, false);
                setNumber(mLastPocket);
                post(cQelMinigameBase::STEP_POCKET);
                mSubState = PLAY_WAIT_ACCEPTED;
            }
            break;
        case PLAY_WAIT_ACCEPTED:
            if (flag(kPocketAccepted)) mSubState = PLAY_WAIT_APPLIED;
            break;
        case PLAY_WAIT_APPLIED:
            if (flag(kPocketApplied)) mSubState = PLAY_WAIT_POCKET_DONE;
            break;
        case PLAY_WAIT_POCKET_DONE:
            if (!idle()) break;
            mPocketDone = true;
            mSubState = PLAY_AFTER_POCKET;
            break;
        case PLAY_AFTER_POCKET:
            // Pocket 4 or ball number 20 ends the balls. With pocket 2, ball 19 leads to another
            // ball, while ball 20 stays here until phase 9.
            if (mLastPocket != 4 && mBallNumber < 20) {
                post(cQelMinigameBase::STEP_NEXT_ROUND);
                mSubState = PLAY_WAIT_NEXT_READY;
            } else if (phase == 9) {
                if (mHasBet) post(cQelMinigameBase::STEP_PLAY_OVER);
                setFlag(kPlayOver, true);
                mPocketDone = false;
                mPlayClosed = true;
                mSubState = PLAY_COUNT_WIN;
            }
            break;
        case PLAY_WAIT_NEXT_READY:
            if (flag(kPocketFinished)) {
                mPocketHandled = true;
                mPhase6Seen = false;
                mSubState = PLAY_NEXT_BALL;
            }
            break;
        case PLAY_NEXT_BALL:
            if (phase == 6) {
                mPocketDone = mPocketHandled = false;
                // Remembered because phase 6 may be over before the game is idle; the test below
                // needs both, but not in the same frame.
                mPhase6Seen = true;
            }
            if (highlightKind) {
                // With mBallNumber 2, an idle game is highlighted while mLaunched is 2, and
                // follows mHighlight once mLaunched is 3. A busy game is never highlighted.
                if (!idle())
                    setFlag(kHighlightBit, false);
                else if (mLaunched == mBallNumber)
                    setFlag(kHighlightBit, true);
                else
                    setFlag(kHighlightBit, mLaunched == mBallNumber + 1 && mHighlight);
            }
            if (idle() && mPhase6Seen) {
                if (mpGame) mpGame->clearStepFlags();
                mPocketSeen = false;
                mPocketDone = false;
                mSubState = PLAY_WAIT_BALL;
            }
            break;
        default: break;
    }
}

// Each sub-state waits for the step posted one phase earlier, so the names are shifted:
// STEP_COUNT_WIN is posted on phase 10 and awaited in PLAY_SHOW_WIN. Without a bet nothing is
// posted and the waits pass as soon as the game is idle.
void cQelMinigameUnitControl::stepEnd(s32 phase) {
    switch (mSubState) {
        case PLAY_COUNT_WIN:
            if (idle()) {
                mWinCounted = true;
                mSubState = PLAY_WAIT_WIN_PHASE;
            }
            break;
        case PLAY_WAIT_WIN_PHASE:
            if (phase == 10) {
                if (mHasBet) post(cQelMinigameBase::STEP_COUNT_WIN);
                mSubState = PLAY_SHOW_WIN;
            }
            break;
        case PLAY_SHOW_WIN:
            if (idle()) {
                mWinShown = true;
                mSubState = PLAY_WAIT_CLOSE_PHASE;
            }
            break;
        case PLAY_WAIT_CLOSE_PHASE:
            if (phase == 11) {
                if (mHasBet) post(cQelMinigameBase::STEP_SHOW_WIN);
                mSubState = PLAY_CLOSING;
            }
            break;
        case PLAY_CLOSING:
            if (idle()) {
                mClosing = true;
                mSubState = PLAY_WAIT_CLOSED_PHASE;
            }
            break;
        case PLAY_WAIT_CLOSED_PHASE:
            if (phase == 12) {
                if (mHasBet) post(cQelMinigameBase::STEP_CLOSE);
                mSubState = PLAY_CLOSED;
            }
            break;
        case PLAY_CLOSED:
            if (idle()) {
                // The operator's log: the minigame's win is paid to the credit.
                if (mHasBet && !mClosed)
                    cQelStationEventLog::line("station ST%d: minigame %u paid on slot %d, credit %u\n", mStation + 1,
                                              minigameNumberOfKind(mKind), mUnit, mpSeat ? mpSeat->getCredit() : 0u);
                mClosed = true;
                mSubState = PLAY_OVER;
            }
            break;
        case kHoldSubState:
            if (phase != 13) mSubState = mSavedSubState;
            break;
        case PLAY_LATE:
            // A late slot did not pass through PLAY_AFTER_POCKET, so the game is told here that
            // the play is over. It then shares the exit below: phase 2 starts the next load and
            // phase 13 holds.
            if (phase >= 9 && phase <= 12) setFlag(kPlayOver, true);
            [[fallthrough]];
        case PLAY_OVER:
            if (phase == 2) {
                // The seat's kind is read again here, so a kind changed during the round takes
                // effect with this load.
                if (mpSeat) mKind = mpSeat->getUnitKind(static_cast<u32>(mUnit));
                mState = State::LOAD;
                mSubState = PLAY_WAIT_END_REQUEST;
            } else if (phase == 13) {
                hold();
            }
            break;
        default: break;
    }
}

// Plays up to three balls without the betting steps of a minigame, then gives the slot back to the
// kind kept as its return kind.
void cQelMinigameUnitControl::premiere() {
    const s32 phase = mRoundPhase;
    switch (mSubState) {
        case PREMIERE_BEGIN:
            mPremiereStarted = mPocketHandled = mResultShown = true;
            mSubState = PREMIERE_WAIT_BET_TIME;
            break;
        case PREMIERE_WAIT_BET_TIME:
            if (!mEndRequest) break;
            if (phase == 13) {
                hold();
            } else if (phase == 3) {
                if (mpSeat) mpSeat->setPremiereBit(true);
                mResultShown = false;
                mSubState = PREMIERE_START;
            }
            break;
        case PREMIERE_START:
            post(cQelMinigameBase::STEP_PREMIERE_START);
            mSubState = PREMIERE_WAIT_STARTED;
            break;
        case PREMIERE_WAIT_STARTED:
            if (idle()) {
                mResultShown = true;
                mSubState = PREMIERE_WAIT_FIRST_BALL;
            }
            break;
        case PREMIERE_WAIT_FIRST_BALL:
            // Phase 6 must be seen to end first, so that a phase still standing from before is not
            // taken for the first ball.
            if (phase != 6) mSubState = PREMIERE_BALL_1;
            break;
        case PREMIERE_BALL_1:
        case PREMIERE_BALL_2:
        case PREMIERE_BALL_3:
            // A ball: its step on phase 6.
            if (phase == 6) {
                setNumber(-1);
                // The ball sub-states lie four apart, so the division gives the ball's index: for
                // PREMIERE_BALL_3 it is 8 / 4 = 2, the third ball step. Inserting a sub-state
                // between them would post the wrong step.
                post(cQelMinigameBase::STEP_PREMIERE_BALL_1 + (mSubState - PREMIERE_BALL_1) / 4);
                mPocketHandled = false;
                ++mSubState;
            }
            break;
        case PREMIERE_POCKET_1:
        case PREMIERE_POCKET_2:
        case PREMIERE_POCKET_3:
            if (phase == 7) setNumber(mLastPocket);
            if (phase == 7 && idle()) {
                mPocketHandled = true;
                // A round that ended the game goes straight to the result.
                const bool over = mpGame && mpGame->isGameOver();
                // From a pocket, adding 2 leads to the wait for the next ball, and one more step
                // from there to the ball itself. The third pocket or a finished game goes to the
                // result instead.
                mSubState = (mSubState == PREMIERE_POCKET_3 || over) ? PREMIERE_RESULT : mSubState + 2;
            }
            break;
        case PREMIERE_WAIT_BALL_2:
        case PREMIERE_WAIT_BALL_3:
            if (phase != 6) ++mSubState;
            break;
        case PREMIERE_RESULT:
            post(cQelMinigameBase::STEP_PREMIERE_RESULT);
            mSubState = PREMIERE_WAIT_END;
            break;
        case PREMIERE_WAIT_END:
            if (!idle()) break;
            // The slot is given back only between rounds, on phase 2 or 13, even if the game
            // finished earlier. Without a seat it returns to kind 2.
            if (phase == 2 || phase == 13) {
                mKind = mpSeat ? mpSeat->getReturnKind(static_cast<u32>(mUnit)) : 2;
                if (mpSeat) {
                    mpSeat->setUnitKind(static_cast<u32>(mUnit), mKind);
                    mpSeat->setPremiereBit(false);
                }
                mState = State::LOAD;
                mSubState = PREMIERE_BEGIN;
                if (phase == 13) hold();
            }
            break;
        case kHoldSubState:
            if (phase != 13) mSubState = mSavedSubState;
            break;
        default: break;
    }
}
