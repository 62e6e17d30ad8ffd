/*
 * Runs one station's side bet on an early pocket 4, from opening the bet counter to clearing the
 * result. Each update first counts a newly arrived pocket, then hands over to one of four
 * routines, picked by the range in which mSubState lies. The main game's step stands in mState,
 * and resetStep answers it, often only after a display has finished. The bet total is kept by the
 * seat data, while the payout object receives the bet, the balls and the win. Once finished, the
 * mode just answers steps until restart.
 */
#include "game/satellite/modes/cQelDraskBet.h"

#include "engine/core/sResource.h"
#include "game/common/rQelPayoutMinigameCommon.h"
#include "game/common/sQelGesture.h"
#include "game/common/uExtGUIButton.h"
#include "game/common/uExtGUICounter.h"
#include "game/common/uExtGUIInstantDisp.h"
#include "game/satellite/records/cQelPayoutGames.h"
#include "game/satellite/screens/QelStationScreen.h"
#include "game/satellite/sound/cQelSoundSatellite.h"
#include "game/satellite/state/cQelDataCommonSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"

VX_DTI_DEFINE(cQelDraskBet, cQelGameBaseSatellite, 0);

namespace {

constexpr u32 kGroupsLeft = 0x160000;
constexpr u32 kGroupsRight = 0x2a0000;
// Counter, button and win pass no part name here because their parts are named in code after
// attaching. Plate, miss and lose give "insanm" instead.
const QelStationScreen kCounter{"st\\cmn\\gui\\drbet_mdl", 0, 0, nullptr, 3, kGroupsLeft, kGroupsRight};
const QelStationScreen kButton{"st\\cmn\\gui\\drbet_btn", 0, 2, nullptr, 3, kGroupsLeft, kGroupsRight};
const QelStationScreen kPlate{"st\\cmn\\gui\\drbet_info", 0, 1, "insanm", 3, kGroupsLeft, kGroupsRight};
const QelStationScreen kWin{"st\\cmn\\gui\\drbet_result_win", 0, 4, nullptr, 3, kGroupsLeft, kGroupsRight};
const QelStationScreen kMiss{"st\\cmn\\gui\\drbet_result_x", 0, 3, "insanm", 3, kGroupsLeft, kGroupsRight};
const QelStationScreen kLose{"st\\cmn\\gui\\drbet_result_lose", 0, 5, "insanm", 3, kGroupsLeft, kGroupsRight};

// Gives the digit count of a value, at least 1, so 0 still shows one digit; 5 is the ceiling even
// for 100000 and more.
s32 digitsOf(u32 v) { return v <= 9 ? 1 : v < 100 ? 2 : v < 1000 ? 3 : v < 10000 ? 4 : 5; }

uExtGUIButton* buttonOf(const UnitLink& link) {
    cUnit* u = link.get();
    return u ? u->as<uExtGUIButton>() : nullptr;
}

// A display that is missing counts as closed, so a screen that could not be attached does not hold
// up the states waiting for it.
bool closed(const UnitLink& link) {
    uExtGUIInstantDisp* d = qelDisplayOf(link);
    return !d || d->isClosed();
}

void close(const UnitLink& link) {
    if (uExtGUIInstantDisp* d = qelDisplayOf(link)) d->close();
}

}  // namespace

cQelDraskBet::cQelDraskBet(s32 station) : cQelGameBaseSatellite(station) { takeSeatSources(station); }

// Virtual calls made from a destructor stay in this class, so an override of setTouchArea in a
// derived class is not reached from here.
cQelDraskBet::~cQelDraskBet() { end(); }

// The table's block is handed over before the resource reference is released. A resource of
// another type gives a null cast, is still released, and the answer is false.
bool cQelDraskBet::preparePayout(cQelPayoutGrummNiBet* payout) {
    sResource* resources = sResource::getInstance();
    cResource* r = resources
        ? resources->getResource(&rQelPayoutMinigameCommon::DTI, "st\\payout\\MinigameCommon", sResource::REQ_LOOKUP)
        : nullptr;
    auto* common = r ? r->as<rQelPayoutMinigameCommon>() : nullptr;
    if (common) payout->setupFrom(mStation, common->getBlock());
    if (r) r->release();
    return common != nullptr;
}

bool cQelDraskBet::isButtonTouched() const {
    const sQelGesture* g = sQelGesture::getInstance();
    return g && g->isPressedRow42(static_cast<u32>(mStation), 69);
}

void cQelDraskBet::setTouchArea(bool on) {
    if (sQelGesture* g = sQelGesture::getInstance()) g->setAreaRow42(static_cast<u32>(mStation), on);
}

void cQelDraskBet::playSe(s32 number) {
    if (cQelSoundSatellite* sound = cQelSoundSatellite::getInstance())
        sound->requestSatelliteSe(static_cast<u32>(mStation), number);
}

bool cQelDraskBet::init() {
    // An existing payout object is kept, so calling init twice neither leaks nor replaces it.
    if (!mpPayout) {
        // Without the payout table the bet pays its default rates and books
        // through no payout object.
        mpPayout = new cQelPayoutGrummNiBet();
        if (!preparePayout(mpPayout)) {
            delete mpPayout;
            mpPayout = nullptr;
        }
    }
    return true;
}

// Can be called repeatedly: the payout pointer and touch flag are cleared here, so a second call
// has nothing left to delete or switch off.
void cQelDraskBet::end() {
    if (mTouchOn) setTouchArea(false);
    mTouchOn = false;
    delete mpPayout;
    mpPayout = nullptr;
    for (UnitLink* l : {&mCounter, &mButton, &mPlate, &mWinDisplay, &mMiss, &mLose, &mNotice}) qelKillUnit(*l);
}

// mTouchOn keeps its value while the area is switched off, which is how resume knows whether to
// switch it on again. Updates stop meanwhile, so a posted step stays unanswered and frame counts
// stand still.
void cQelDraskBet::suspend() {
    mPaused = true;
    if (mTouchOn) setTouchArea(false);
}

void cQelDraskBet::resume() {
    mPaused = false;
    if (mTouchOn) setTouchArea(true);
}

// Leaves mpPayout and the display links alone; these belong to end, which has to run first.
void cQelDraskBet::clearFields() {
    mSubState = eSub::OpenCounter;
    mPaused = false;
    mTouchOn = false;
    mFrame = 0;
    mBetPossible = false;
    mBetUnit = 0;
    mBalls = 0;
    mWin = 0;
    mLastStep = 0;
    mFlags = 0;
    mPocket = -1;
    mPlateSequence = 0;
    resetStep();
}

void cQelDraskBet::restart() {
    // The order matters: end still needs mTouchOn to know that the touch area is on, and
    // clearFields would wipe it. init then builds a new payout object because end has nulled the
    // old one.
    end();
    clearFields();
    init();
}

u32 cQelDraskBet::betTotal() const { return mpSeat ? mpSeat->getBossBet() : 0; }

s32 cQelDraskBet::getButtonPicture(u32 unit) {
    // The bet units the seat offers and their pictures; any other unit shows
    // the plain button.
    static constexpr struct {
        u32 unit;
        s32 picture;
    } kPictures[] = {{10, 10021},  {20, 10022},  {50, 10023},  {100, 10024},
                     {200, 10025}, {300, 10026}, {400, 10027}, {500, 10028}};
    for (const auto& p : kPictures)
        if (p.unit == unit) return p.picture;
    return 10020;
}

// Takes the bet step from the seat and works out whether one more bet can be placed: there must be
// a seat, credit room for the unit, and a total below the maximum. The picture is touched only
// when the unit changes. Without common data the limit is 65535.
void cQelDraskBet::refreshUnit() {
    const u32 unit = mpSeat ? mpSeat->getBetStep() : 0;
    if (unit != mBetUnit)
        if (uExtGUIButton* b = buttonOf(mButton)) b->setItemSequenceInParts("setmlt", getButtonPicture(unit));
    mBetUnit = unit;
    const u32 max = mpCommon ? mpCommon->getMaximumBet() : 0xFFFFu;
    mBetPossible = mpSeat && mpSeat->getCreditRoom() >= mBetUnit && betTotal() < max;
}

void cQelDraskBet::showCounter(u32 value) {
    cUnit* u = mCounter.get();
    auto* c = u ? u->as<uExtGUICounter>() : nullptr;
    if (!c) return;
    // The counter was given four number parts, so the style stops at 4: a total of 250 uses style
    // 3, a total of 12000 uses style 4.
    c->setDigitStyle(digitsOf(value) > 4 ? 4 : digitsOf(value));
    c->setValue(value);
}

// The sequence is remembered even when no plate is attached, so getPlateSequence reports what was
// last asked for.
void cQelDraskBet::setPlate(s32 sequence) {
    mPlateSequence = sequence;
    if (uExtGUIInstantDisp* d = qelDisplayOf(mPlate)) d->showParts(sequence);
}

// Creates the display anew for each win. It has five number parts, so the digit count needs no cap
// here, unlike in showCounter.
void cQelDraskBet::showWin(u32 win) {
    auto* c = new uExtGUICounter();
    if (qelAttachStationUnit(mWinDisplay, mStation, kWin, c)) {
        c->setNumberParts("setnum", "insnum_1", "insnum_2", "insnum_3", "insnum_4", "insnum_5");
        c->setDigitStyle(digitsOf(win));
        c->setValue(win);
        c->open();
    }
}

// Only asks the result displays to close; allClosed tells when they have. The button goes at once,
// while counter and plate stay until end.
void cQelDraskBet::hideAll() {
    showCounter(0);
    qelKillUnit(mButton);
    close(mWinDisplay);
    close(mMiss);
    close(mLose);
    close(mNotice);
}

bool cQelDraskBet::allClosed() const {
    for (const UnitLink* l : {&mWinDisplay, &mMiss, &mLose, &mNotice})
        if (!closed(*l)) return false;
    return true;
}

// When the awaited step stands, it is left unanswered, so the caller must call resetStep itself
// when it is ready. Any other non-zero step is answered at once, which keeps steps this state has
// no use for from standing.
bool cQelDraskBet::awaits(s32 step) {
    if (mState == step) return true;
    if (mState != 0) resetStep();
    return false;
}

// Counts a ball on the change into the pocket step. The step may stand for many frames while a
// result is shown, and comparing with mLastStep keeps that one ball from being counted again.
// Balls are counted without a bet too.
void cQelDraskBet::countPocket() {
    if (mState == kStepPocket && mLastStep != kStepPocket) {
        ++mBalls;
        if (mpPayout) {
            ++mpPayout->mCounterA;
            // The pocket is -1 between balls; such a value, or one above 8, raises the total but
            // no entry of the pocket table.
            if (mPocket >= 0 && mPocket < 9) ++mpPayout->mCounter[mPocket];
        }
    }
    mLastStep = mState;
}

void cQelDraskBet::update() {
    if (mPaused) return;
    countPocket();
    // The dispatch relies on the order of eSub: 0 to 4 bet, 5 to 9 miss, 10 to 17 win, the rest
    // end. A new state must be numbered inside the range of the routine that handles it.
    if (mSubState <= eSub::CloseBets)
        updateBetting();
    else if (mSubState <= eSub::Lost)
        updateMisses();
    else if (mSubState <= eSub::LateWinSettle)
        updateWin();
    else
        updateEnd();
}

void cQelDraskBet::updateBetting() {
    switch (mSubState) {
        case eSub::OpenCounter: {
            auto* c = new uExtGUICounter();
            if (qelAttachStationUnit(mCounter, mStation, kCounter, c)) {
                c->setNumberParts("setnum", "insnum_1", "insnum_2", "insnum_3", "insnum_4");
                c->open();
            }
            mSubState = eSub::WaitBetTime;
            break;
        }
        case eSub::WaitBetTime:
            if (awaits(kStepBetTime)) mSubState = eSub::OpenButton;
            break;
        case eSub::OpenButton: {
            // Waits for the counter to finish opening, but goes on if there is none.
            if (uExtGUIInstantDisp* d = qelDisplayOf(mCounter); d && !d->isOpen()) break;
            mBetUnit = ~0u;  // the picture is set below in any case
            refreshUnit();
            showCounter(betTotal());
            auto* b = new uExtGUIButton();
            if (qelAttachStationUnit(mButton, mStation, kButton, b)) {
                b->setParts("insanm", "insmlt");
                b->setNumber(0);
                b->setItemSequenceInParts("setmlt", getButtonPicture(mBetUnit));
                b->open();
                b->setEnable(mBetPossible);
            }
            qelShowStationScreen(mPlate, mStation, kPlate);
            setPlate(10020);
            setTouchArea(true);
            mTouchOn = true;
            mSubState = eSub::Betting;
            break;
        }
        case eSub::Betting: {
            uExtGUIButton* b = buttonOf(mButton);
            const bool idle = !b || b->getPhase() != uExtGUIButton::PHASE_PRESSED;
            // The unit and the credits may have changed since the last refresh, so they are read
            // again before the bet is placed, and the touch is dropped if the bet is no longer
            // possible.
            if (mBetPossible && isButtonTouched()) {
                refreshUnit();
                if (mBetPossible) {
                    if (b) b->press();
                    playSe(6);
                    if (mpSeat) mpSeat->placeBossBet(mBetUnit);
                    showCounter(betTotal());
                }
            } else if (idle) {
                // Skipped while the press animation runs, so picture and enabled state do not
                // change in the middle of it.
                refreshUnit();
                if (b && b->isEnabled() != mBetPossible) b->setEnable(mBetPossible);
            }
            // Set by closeBets and checked after the touch, so a bet placed in this same frame is
            // still part of the total given to the payout.
            if (mFlags & 1u) {
                if (mpPayout) {
                    mpPayout->mBet = betTotal();
                    mpPayout->start();
                }
                setTouchArea(false);
                mTouchOn = false;
                mFrame = 0;
                mSubState = eSub::CloseBets;
            }
            break;
        }
        case eSub::CloseBets: {
            uExtGUIButton* b = buttonOf(mButton);
            // Lets a running press finish before the button is removed; the ten frames start
            // counting after that.
            if (b && b->getPhase() == uExtGUIButton::PHASE_PRESSED) break;
            qelKillUnit(mButton);
            if (++mFrame < 10) break;
            // With no bet the balls are not judged at all, and the mode goes straight to waiting
            // for the end of play.
            if (betTotal() != 0) {
                setPlate(10021);
                resetStep();
                mSubState = eSub::WaitFirstBalls;
            } else {
                setPlate(10025);
                mSubState = eSub::NoBet;
            }
            break;
        }
        default: break;
    }
}

void cQelDraskBet::updateMisses() {
    switch (mSubState) {
        case eSub::WaitFirstBalls:
            if (!awaits(kStepPocket)) break;
            // Pocket 4 on ball 1, 2 or 3 wins early. Misses on balls 1 and 2 are simply answered;
            // at the third miss mBalls is 3, so the miss display is shown. In both outcomes the
            // step stays unanswered until the display is through.
            if (mPocket == 4 && mBalls >= 1) {
                mSubState = eSub::EarlyWin;
            } else if (mBalls > 2) {
                qelShowStationScreen(mMiss, mStation, kMiss);
                setPlate(10022);
                mFrame = 0;
                mSubState = eSub::ShowFirstMiss;
            } else {
                resetStep();
            }
            break;
        case eSub::ShowFirstMiss:
            // At frame 60 the display is told to close; later frames skip this block and wait for
            // it to be closed. The pocket step is answered only after that.
            if (mFrame < kMissFrames) {
                if (++mFrame == kMissFrames) close(mMiss);
                break;
            }
            if (!closed(mMiss)) break;
            qelKillUnit(mMiss);
            setPlate(10023);
            resetStep();
            mSubState = eSub::WaitFourthBall;
            break;
        case eSub::WaitFourthBall:
            if (!awaits(kStepPocket)) break;
            // A count below 4 here means the deciding fourth ball has not been counted yet, so the
            // step is answered and the wait goes on.
            if (mBalls < 4) {
                resetStep();
            } else if (mPocket == 4) {
                mSubState = eSub::LateWin;
            } else {
                qelShowStationScreen(mMiss, mStation, kMiss);
                setPlate(10024);
                mFrame = 0;
                mSubState = eSub::ShowFourthMiss;
            }
            break;
        case eSub::ShowFourthMiss:
            if (mFrame < kMissFrames) {
                if (++mFrame == kMissFrames) close(mMiss);
                break;
            }
            if (!closed(mMiss)) break;
            qelKillUnit(mMiss);
            qelShowStationScreen(mLose, mStation, kLose);
            mSubState = eSub::Lost;
            break;
        case eSub::Lost:
            // Answers the fourth ball's pocket step, held since the miss display appeared. The
            // losing path then shares the states of a round without a bet.
            resetStep();
            mSubState = eSub::NoBet;
            break;
        default: break;
    }
}

void cQelDraskBet::updateWin() {
    switch (mSubState) {
        case eSub::EarlyWin:
        case eSub::LateWin: {
            const bool early = mSubState == eSub::EarlyWin;
            // Without a payout object the rates are 10 and 5, and a negative rate counts as 0. A
            // total of 50 then wins 500 early or 250 on the fourth ball.
            const s32 rate = mpPayout ? mpPayout->mValue[early ? 0 : 1] : (early ? 10 : 5);
            mWin = static_cast<u32>(rate > 0 ? rate : 0) * betTotal();
            showWin(mWin);
            setPlate(early ? 10022 : 10024);
            playSe(98);
            mSubState = early ? eSub::ShowEarlyWin : eSub::ShowLateWin;
            break;
        }
        case eSub::ShowEarlyWin:
        case eSub::ShowLateWin:
            // The pocket step of the winning ball still stands, so this holds it until the win
            // display is open.
            if (!awaits(kStepPocket)) break;
            if (uExtGUIInstantDisp* d = qelDisplayOf(mWinDisplay); d && !d->isOpen()) break;
            resetStep();
            mSubState = mSubState == eSub::ShowEarlyWin ? eSub::EarlyWinEndOfPlay : eSub::LateWinEndOfPlay;
            break;
        case eSub::EarlyWinEndOfPlay:
        case eSub::LateWinEndOfPlay:
            if (!awaits(kStepEndOfPlay)) break;
            if (mpPayout) {
                // The win is written into the payout object before step and end are called on it.
                mpPayout->mBaseWin = mWin;
                mpPayout->mFinalWin = mWin;
                mpPayout->step();
                mpPayout->end();
            }
            resetStep();
            mSubState = mSubState == eSub::EarlyWinEndOfPlay ? eSub::EarlyWinSettle : eSub::LateWinSettle;
            break;
        case eSub::EarlyWinSettle:
        case eSub::LateWinSettle:
            // The settlement step is not answered here but in WinClosing, once the displays have
            // closed.
            if (!awaits(kStepSettle)) break;
            hideAll();
            mSubState = eSub::WinClosing;
            break;
        default: break;
    }
}

void cQelDraskBet::updateEnd() {
    switch (mSubState) {
        case eSub::NoBet: mSubState = eSub::WaitEndOfPlay; break;
        case eSub::WaitEndOfPlay:
            if (!awaits(kStepEndOfPlay)) break;
            // A lost or empty bet takes the same closing calls, with no win written. The
            // end-of-play step is answered by the next state, which awaits a different one.
            if (mpPayout) {
                mpPayout->step();
                mpPayout->end();
            }
            mSubState = eSub::LoseSettle;
            break;
        case eSub::LoseSettle:
            if (!awaits(kStepSettle)) break;
            // Repeated each frame until the display is closed; without a lost bet there is none,
            // and this passes at once.
            close(mLose);
            if (!closed(mLose)) break;
            qelKillUnit(mLose);
            hideAll();
            mSubState = eSub::LoseClosing;
            break;
        case eSub::WinClosing:
        case eSub::LoseClosing:
            if (!allClosed()) break;
            for (UnitLink* l : {&mWinDisplay, &mMiss, &mLose, &mNotice}) qelKillUnit(*l);
            resetStep();
            mSubState = eSub::Done;
            break;
        case eSub::Done: mSubState = eSub::Finished; break;
        default:
            // Finished has no way out except restart; until then any step is answered so that it
            // does not stand.
            if (mState != 0) resetStep();
            break;
    }
}
