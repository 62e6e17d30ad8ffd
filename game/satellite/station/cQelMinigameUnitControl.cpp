#include "game/satellite/station/cQelMinigameUnitControl.h"

#include "engine/scene/sUnit.h"
#include "game/common/cQelDataSatellite.h"
#include "game/satellite/minigames/cQelMinigameBase.h"
#include "game/satellite/screens/QelStationScreen.h"
#include "game/satellite/screens/uQelWipeSatellite.h"

VX_DTI_DEFINE(cQelMinigameUnitControl, cQelGameControlBase, 0);

namespace {

constexpr u32 kBetsClosed = 0x1;
constexpr u32 kPocketAccepted = 0x2;
constexpr u32 kPocketApplied = 0x4;
constexpr u32 kPocketFinished = 0x8;
constexpr u32 kHighlightBit = 0x80;
constexpr u32 kReplaceMe = 0x100;
constexpr u32 kReplacedByPremiere = 0x2000;
constexpr u32 kPlayOver = 0x20000;

cQelGameBaseSatellite::eModeKind modeOfKind(u32 kind) {
    using B = cQelGameBaseSatellite;
    if (kind >= 2 && kind <= 7) return static_cast<B::eModeKind>(B::MODE_MINIGAME_1 + (kind - 2));
    if (kind == 8) return B::MODE_PREMIERE_GAME;
    return B::MODE_MINIGAME_SELECT;
}

}  // namespace

cQelMinigameUnitControl::cQelMinigameUnitControl(s32 station, s32 unit, cQelDataSatellite* seat)
    : mStation(station), mUnit(unit) {
    takeSeatSources(station);
    if (seat) mpSeat = seat;
    mKind = mpSeat ? mpSeat->getUnitKind(static_cast<u32>(unit)) : 0;
}

cQelMinigameUnitControl::~cQelMinigameUnitControl() {
    destroyGame();
    qelKillUnit(mWipe);
}

void cQelMinigameUnitControl::end() { destroyGame(); }

u16 cQelMinigameUnitControl::stock() const { return mpSeat ? mpSeat->getStockRowA(static_cast<u32>(mUnit)) : 0; }

bool cQelMinigameUnitControl::idle() const { return !mpGame || mpGame->isIdle(); }

void cQelMinigameUnitControl::post(s32 step) {
    if (mpGame) mpGame->requestStep(step);
}

// Without a minigame the pocket steps count as done and nothing asks for more.
bool cQelMinigameUnitControl::flag(u32 bit) const {
    if (!mpGame) return (bit & (kPocketAccepted | kPocketApplied | kPocketFinished)) != 0;
    return (mpGame->getFlags() & bit) != 0;
}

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
    if (mode && !mpGame) cQelGameBaseSatellite::destroy(mode);
    mPrepared = false;
}

void cQelMinigameUnitControl::destroyGame() {
    if (!mpGame) return;
    cQelGameBaseSatellite* mode = mpGame;
    mpGame = nullptr;
    cQelGameBaseSatellite::destroy(mode);
}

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
    wipe->setupWipe((mStation & 1) ? kMaskOdd[unit] : kMaskEven[unit]);
    if (!units->addUnit(6, wipe, (mStation & 1) ? 0x2a0000u : 0x160000u)) {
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

void cQelMinigameUnitControl::clearRoundFlags() {
    mHasBet = mWithoutBet = mPremiereStarted = mPlayClosed = false;
    mBetOpen = mBetReady = mBetClosed = mResultShown = false;
    mPocketDone = mPocketHandled = mPocketSeen = false;
    mWinCounted = mWinShown = mClosing = mClosed = false;
    mNewRound = mPhase6Seen = false;
}

void cQelMinigameUnitControl::hold() {
    mSavedSubState = mSubState;
    mSubState = kHoldSubState;
}

void cQelMinigameUnitControl::update() {
    if (mSuspendRequest && mState != 0) {
        mSuspendRequest = false;
        mSuspended = true;
        if (mpGame) mpGame->suspend();
        mSubState = 46;
    }
    switch (mState) {
        case 0: load(); break;
        case 1: selection(); break;
        case 2: minigame(); break;
        case 3: premiere(); break;
        default: break;
    }
    if (mpGame) {
        if (mPrepared) {
            mpGame->update();
        } else {
            mPrepared = mpGame->init();
            if (mPrepared) mpGame->update();
        }
    }
    if (mChangeRequested) {
        if (!mRemoved) destroyGame();
        mPrepared = false;
        mChangeRequested = false;
    }
}

void cQelMinigameUnitControl::load() {
    switch (mSubState) {
        case 0:
            if (mFirstRound) {
                mSubState = 3;
                break;
            }
            startWipe();
            mSubState = 2;
            break;
        case 2:
            if (!isWipeClosed()) break;
            mChangeRequested = true;
            mSubState = 3;
            break;
        case 3:
            if (mpGame) break;
            createGame();
            if (mpSeat) mpSeat->setMinigameKind(static_cast<u32>(mUnit), mKind);
            clearRoundFlags();
            mSubState = 4;
            break;
        case 4:
            if (mpGame && !mPrepared) break;
            mReady = true;
            if (mFirstRound) {
                mFirstRound = false;
                mSubState = 6;
                break;
            }
            if (mKind == 1 && mpSeat) mpSeat->setUnitKind(static_cast<u32>(mUnit), 1);
            openWipe();
            mSubState = 5;
            break;
        case 5:
            if (!isWipeOpened()) break;
            killWipe();
            mSubState = 6;
            break;
        case 6:
            if (mKind == 1) {
                mState = 1;
            } else if (mKind == 8) {
                mState = 3;
            } else {
                if (mKind == mPendingKind) mPendingKind = 0;
                mState = 2;
            }
            mSubState = 0;
            break;
        default: break;
    }
}

void cQelMinigameUnitControl::selection() {
    mSubState = kHoldSubState;  // waiting for the choice, which counts as holding
    const u32 kind = mpSeat ? mpSeat->getUnitKind(static_cast<u32>(mUnit)) : 1;
    if (kind == 1) return;
    mKind = kind;
    mState = 0;
    mSubState = 0;
}

void cQelMinigameUnitControl::minigame() {
    if (mPendingKind != 0) {
        mKind = mPendingKind;
        if (mpSeat) mpSeat->setUnitKind(static_cast<u32>(mUnit), mKind);
        setFlag(kPlayOver, true);
        mState = 0;
        mSubState = 0;
        return;
    }
    if (mpSeat && mpSeat->getUnitKind(static_cast<u32>(mUnit)) == 8 && !mHasBet) {
        setFlag(kReplacedByPremiere, true);
        mKind = 8;
        mState = 0;
        mSubState = 0;
        return;
    }
    if (mNewRound) mNewRound = false;  // minigame 4's own new-round step is its own business
    const s32 phase = mRoundPhase;
    const bool highlightKind = mKind == 3 || mKind == 6 || mKind == 7;
    switch (mSubState) {
        case 0:
            if (mEndRequest) {
                mBetOpen = true;
                mSubState = 1;
            }
            break;
        case 1:
            if (phase == 13) {
                mSavedSubState = 0;
                mSubState = kHoldSubState;
            } else if (phase == 3) {
                mBetOpen = false;
                post(2);
                mBetReady = true;
                mSubState = 10;
            } else if (phase == 4) {
                mBetClosed = true;
            } else if (phase >= 5) {
                if (mParticipating) post(20);
                mBetClosed = mResultShown = mBetReady = true;
                mSubState = 29;
            }
            break;
        case 10:
            if (phase == 4) {
                setFlag(kBetsClosed, true);
                mSubState = 11;
            }
            break;
        case 11:
            if (!idle()) break;
            if (mpGame) mpGame->clearBetClosed();
            mBetClosed = true;
            mHasBet = stock() != 0;
            mWithoutBet = !mHasBet;
            mSubState = 12;
            break;
        case 12:
            if (phase == 5) {
                post(mHasBet ? 4 : 5);
                mSubState = 13;
            }
            break;
        case 13:
            if (!idle()) break;
            mLaunched = mLanded = 0;
            mResultShown = true;
            mSubState = 14;
            break;
        case 14:
            if (phase == 6 || phase == 7) {
                if (mKind == 7) post(7);
                mPocketHandled = mPocketSeen = false;
                mSubState = 15;
            }
            break;
        case 15:
            if (highlightKind) setFlag(kHighlightBit, mLaunched == mBallNumber + 1 && mHighlight);
            if (phase == 7 && idle()) {
                setFlag(kHighlightBit, false);
                setNumber(mLastPocket);
                post(8);
                mSubState = 16;
            }
            break;
        case 16:
            if (flag(kPocketAccepted)) mSubState = 17;
            break;
        case 17:
            if (flag(kPocketApplied)) mSubState = 18;
            break;
        case 18:
            if (!idle()) break;
            mPocketDone = true;
            mSubState = 6;
            break;
        case 6:
            if (mLastPocket != 4 && mBallNumber < 20) {
                post(11);
                mSubState = 19;
            } else if (phase == 9) {
                if (mHasBet) post(16);
                setFlag(kPlayOver, true);
                mPocketDone = false;
                mPlayClosed = true;
                mSubState = 21;
            }
            break;
        case 19:
            if (flag(kPocketFinished)) {
                mPocketHandled = true;
                mPhase6Seen = false;
                mSubState = 20;
            }
            break;
        case 20:
            if (phase == 6) {
                mPocketDone = mPocketHandled = false;
                mPhase6Seen = true;
            }
            if (highlightKind) {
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
                mSubState = 14;
            }
            break;
        case 21:
            if (idle()) {
                mWinCounted = true;
                mSubState = 22;
            }
            break;
        case 22:
            if (phase == 10) {
                if (mHasBet) post(17);
                mSubState = 23;
            }
            break;
        case 23:
            if (idle()) {
                mWinShown = true;
                mSubState = 24;
            }
            break;
        case 24:
            if (phase == 11) {
                if (mHasBet) post(18);
                mSubState = 25;
            }
            break;
        case 25:
            if (idle()) {
                mClosing = true;
                mSubState = 26;
            }
            break;
        case 26:
            if (phase == 12) {
                if (mHasBet) post(19);
                mSubState = 27;
            }
            break;
        case 27:
            if (idle()) {
                mClosed = true;
                mSubState = 28;
            }
            break;
        case kHoldSubState:
            if (phase != 13) mSubState = mSavedSubState;
            break;
        case 29:
            if (phase >= 9 && phase <= 12) setFlag(kPlayOver, true);
            [[fallthrough]];
        case 28:
            if (phase == 2) {
                if (mpSeat) mKind = mpSeat->getUnitKind(static_cast<u32>(mUnit));
                mState = 0;
                mSubState = 0;
            } else if (phase == 13) {
                hold();
            }
            break;
        default: break;
    }
    if (mState == 2 && stock() == 0 && flag(kReplaceMe) && !mSuspended) {
        if (mpSeat) mpSeat->setReturnKind(static_cast<u32>(mUnit), mKind);
        mHasBet = false;
        mKind = 1;
        mState = 0;
        mSubState = 0;
    }
}

void cQelMinigameUnitControl::premiere() {
    const s32 phase = mRoundPhase;
    switch (mSubState) {
        case 0:
            mPremiereStarted = mPocketHandled = mResultShown = true;
            mSubState = 1;
            break;
        case 1:
            if (!mEndRequest) break;
            if (phase == 13) {
                hold();
            } else if (phase == 3) {
                if (mpSeat) mpSeat->setLinkStateBit3(true);
                mResultShown = false;
                mSubState = 30;
            }
            break;
        case 30:
            post(24);
            mSubState = 31;
            break;
        case 31:
            if (idle()) {
                mResultShown = true;
                mSubState = 32;
            }
            break;
        case 32:
            if (phase != 6) mSubState = 33;
            break;
        case 33:
        case 37:
        case 41:
            // A ball: its step on phase 6.
            if (phase == 6) {
                setNumber(-1);
                post(26 + (mSubState - 33) / 4);
                mPocketHandled = false;
                ++mSubState;
            }
            break;
        case 34:
        case 38:
        case 42:
            if (phase == 7) setNumber(mLastPocket);
            if (phase == 7 && idle()) {
                mPocketHandled = true;
                // A round that ended the game goes straight to the result.
                const bool over = mpGame && mpGame->isGameOver();
                mSubState = (mSubState == 42 || over) ? 43 : mSubState + 2;
            }
            break;
        case 36:
        case 40:
            if (phase != 6) ++mSubState;
            break;
        case 43:
            post(29);
            mSubState = 44;
            break;
        case 44:
            if (!idle()) break;
            if (phase == 2 || phase == 13) {
                mKind = mpSeat ? mpSeat->getReturnKind(static_cast<u32>(mUnit)) : 2;
                if (mpSeat) {
                    mpSeat->setUnitKind(static_cast<u32>(mUnit), mKind);
                    mpSeat->setLinkStateBit3(false);
                }
                mState = 0;
                mSubState = 0;
                if (phase == 13) hold();
            }
            break;
        case kHoldSubState:
            if (phase != 13) mSubState = mSavedSubState;
            break;
        default: break;
    }
}
