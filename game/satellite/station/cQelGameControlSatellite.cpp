/*
 * Drives one station through its games: mState picks the game or the change under way and
 * mSubState the step within it. Each update takes suspend and resume requests, steps the state and
 * then updates the child controls. When a game has ended, decideNextGame turns the center's code
 * into a requested type, and changeGame swaps archives, view and controls, behind a wipe where the
 * type needs it. A suspend request with a mode control present leads to the interrupt, which
 * returns the stock and rebuilds the settlement. init makes the lasting controls, while the mode
 * and dice controls come and go with the games.
 */
#include "game/satellite/station/cQelGameControlSatellite.h"

#include "engine/gui/sGUI.h"
#include "engine/scene/sUnit.h"
#include "game/common/cQelArchive.h"
#include "game/common/sQelGesture.h"
#include "game/common/uExtGUIInstantDisp.h"
#include "game/common/uQelWipeSatellite.h"
#include "game/satellite/dice/cQelDiceControl.h"
#include "game/satellite/mechanics/cQelLedControl.h"
#include "game/satellite/mechanics/sQelSatelliteMechaInterface.h"
#include "game/satellite/mechanics/sQelSerial.h"
#include "game/satellite/modes/cQelBossBattleControlSatellite2.h"
#include "game/satellite/screens/QelStationScreen.h"
#include "game/satellite/screens/cQelViewControl.h"
#include "game/satellite/screens/uQelTelopBase.h"
#include "game/satellite/seat/cQelCockpitSatellite.h"
#include "game/satellite/state/cQelDataCommonSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/station/cQelBeginnerModeControl.h"
#include "game/satellite/station/cQelCashEntryControl.h"
#include "game/satellite/station/cQelGameControlMiniGameChange.h"
#include "game/satellite/station/cQelGameSelectControl.h"
#include "game/satellite/station/cQelMainGameControlSatellite.h"
#include "game/satellite/station/cQelModeControlSatellite.h"

// Sections, in order:
//   Life; suspend reasons; seat helpers.
//   The frame: update, suspension, a player's arrival, the premiere game.
//   The states: idle, settle, main game, the special modes.
//   Next game; phase acknowledgement; attract screens; touch areas; wipes.
//   Change of game: archives, mode controls, the change's steps.
//   The interrupt state.
//   The cockpit's part.

VX_DTI_DEFINE(cQelGameControlSatellite, cQelGameControlBase, 0);

namespace {

// Link flags of the seat's station block.
constexpr u32 kLinkMayTakeGame = 0x10;
constexpr u32 kLinkSpectator = 0x20;
constexpr u32 kControlLinkGuideChosen = 0x80;
constexpr u32 kLinkBeginnerQuestion = 0x100;
constexpr u32 kLinkInterrupt = 0x200;

// Indexed by eReason. The code of the first reason raised is kept in mReasonCode and goes out with
// the suspend message.
constexpr s32 kReasonCode[cQelGameControlSatellite::REASON_COUNT] = {2, 1, 4, 5, 3};

// One index serves both this table and mpArchive, and the bits of archiveRow count in the same
// order, so a new archive needs its name at the position of its enum value.
constexpr const char* kArchiveClass[cQelGameControlSatellite::ARC_COUNT] = {
    "cQelArchiveMiniGame1", "cQelArchiveMiniGame2", "cQelArchiveMiniGame3", "cQelArchiveMiniGame4",
    "cQelArchiveMiniGame5", "cQelArchiveMiniGame6", "cQelArchiveCash1",     "cQelArchiveBoss",
    "cQelArchiveJp",        "cQelArchiveJpWait",    "cQelArchivePremium",   "cQelArchiveLucky",
};

// The archive lists each game type keeps (bit per list).
constexpr u32 kMainLists = 0x7F;  // minigames 1-6 and cash
// Bit i asks for the archive named in kArchiveClass[i]. The boss battle keeps the main lists and
// adds its own, so going there and back does not reload the minigames. An unknown type asks for
// nothing.
u32 archiveRow(s32 type) {
    using G = cQelGameControlSatellite;
    switch (static_cast<cQelGameControlSatellite::eGameType>(type)) {
        case G::eGameType::Main:
        case G::eGameType::Settle: return kMainLists;
        case G::eGameType::Lucky: return 1u << G::ARC_LUCKY;
        case G::eGameType::BossBattle: return kMainLists | 1u << G::ARC_BOSS;
        case G::eGameType::JpChallenge: return 1u << G::ARC_JP;
        case G::eGameType::JpWait: return 1u << G::ARC_JP_WAIT;
        case G::eGameType::Premium: return 1u << G::ARC_PREMIUM;
        default: return 0;
    }
}

// The row is the current game type and the column the next one: from type 1 to type 3 the wipe is
// 3, and from type 0 to type 1 it is 7. getWipeType also gives 11 for types outside 0 to 9.
constexpr s32 kWipeTable[10][10] = {
    {11, 7, 7, 7, 7, 7, 7, 11, 11, 7},   {11, 6, 11, 3, 2, 4, 4, 11, 11, 11},  {11, 11, 11, 11, 11, 11, 11, 11, 11, 11},
    {11, 3, 11, 3, 11, 4, 4, 11, 11, 3}, {11, 2, 11, 4, 11, 4, 4, 11, 11, 4},  {11, 4, 11, 11, 11, 4, 4, 4, 11, 4},
    {11, 4, 11, 11, 11, 4, 4, 4, 11, 4}, {11, 4, 11, 11, 11, 4, 4, 11, 11, 4}, {11, 11, 11, 11, 11, 11, 11, 11, 11, 11},
    {11, 11, 11, 3, 2, 4, 4, 4, 11, 11},
};

bool isSpecialType(s32 t) {
    using G = cQelGameControlSatellite;
    return t == G::kTypeLucky || t == G::kTypeJpChallenge || t == G::kTypeJpWait || t == G::kTypePremium;
}
// These three types run on the same main game control, which is why a change among them keeps it.
bool isMainType(s32 t) {
    using G = cQelGameControlSatellite;
    return t == G::kTypeMain || t == G::kTypeBoss || t == G::kTypeSettle;
}

const QelStationScreen kAnnouncement{"st\\adv\\gui\\ann_insertmdl", 50, 8100, "insanm", 13, 0x160000, 0x2a0000};
const QelStationScreen kEco{"st\\sys\\eco\\gui\\eco", 50, 8000, "insanm", 13, 0x160000, 0x2a0000};
const QelStationScreen kStock{"st\\sys\\credit\\gui\\credit_bet", 50, 8450, "insnum", 13, 0x60000, 0xa0000};

}  // namespace

// The view control and the cockpit are borrowed: end() doesn't delete them, and this class tests
// both for null before it calls them.
cQelGameControlSatellite::cQelGameControlSatellite(s32 station, cQelViewControl* view, cQelCockpitSatellite* cockpit)
    : mStation(station), mpView(view), mpCockpit(cockpit) {
    takeSeatSources(station);
}

cQelGameControlSatellite::~cQelGameControlSatellite() { end(); }

// ---- Life ----

void cQelGameControlSatellite::init() {
    // Puts the state machine back to idle, where it stays until mStarted is set. The first change
    // still counts as pending, which keeps checkPlayerArrival switched off until finishChange.
    mState = STATE_IDLE;
    mSubState = eSub::Start;
    mCurrentGameType = kTypeNone;
    mStarted = false;
    mChangeBusy = false;
    mPhaseMirroring = false;
    mBossHere = mBossElsewhere = mSpecialFive = false;
    mLuckyElsewhere = mPremiumElsewhere = mJackpotElsewhere = false;
    for (bool& r : mReason) r = false;
    mReasonCode = 0;
    mWaitingForPlayer = true;
    mTouched = false;
    mFirstChangePending = true;
    mSuspendRequest = mSuspended = mResumeRequest = false;
    // Each lasting control is made only if it is missing, so a repeated init keeps the existing
    // ones and an init after end() builds them anew.
    if (!mpGameSelect) {
        mpGameSelect = new cQelGameSelectControl(mStation);
        mpGameSelect->init();
    }
    if (!mpCashEntry) {
        mpCashEntry = new cQelCashEntryControl(mStation);
        mpCashEntry->init();
    }
    if (!mpBeginner) {
        mpBeginner = new cQelBeginnerModeControl(mStation);
        mpBeginner->init();
    }
    if (!mpBossBattle) {
        mpBossBattle = new cQelBossBattleControlSatellite2(mStation, mpView);
        mpBossBattle->init();
    }
    if (!mpMiniGameChange) {
        mpMiniGameChange = new cQelGameControlMiniGameChange(mStation);
        mpMiniGameChange->setEnabled(true);
    }
    // Handed over on each init, also to controls kept from an earlier one, so that they work on
    // the current seat and common data.
    mpMiniGameChange->setDataSources(mpSeat, mpCommon);
    mpGameSelect->setDataSources(mpSeat, mpCommon);
    mpCashEntry->setDataSources(mpSeat, mpCommon);
    mpBeginner->setDataSources(mpSeat, mpCommon);
}

void cQelGameControlSatellite::end() {
    // Takes the pointer by reference and nulls it after the delete, so end() can be called
    // directly and again by the destructor.
    auto endAndDelete = [](auto*& control) {
        if (!control) return;
        control->end();
        delete control;
        control = nullptr;
    };
    // The mode control goes first because a main game control was given pointers to the dice, boss
    // battle, game select, beginner and minigame change controls.
    endAndDelete(mpModeControl);
    endAndDelete(mpDiceControl);
    endAndDelete(mpGameSelect);
    endAndDelete(mpCashEntry);
    endAndDelete(mpBeginner);
    endAndDelete(mpBossBattle);
    delete mpMiniGameChange;
    mpMiniGameChange = nullptr;
    for (cQelArchive*& a : mpArchive) {
        delete a;
        a = nullptr;
    }
    qelKillUnit(mWaitNotice);
    qelKillUnit(mAnnouncement);
    qelKillUnit(mEcoScreen);
    qelKillUnit(mStockScreen);
    qelKillUnit(mWipe);
}

// Only notes the request; checkSuspension carries it out when no change is running. A resume not
// yet taken is dropped, so the latest suspend wins.
void cQelGameControlSatellite::suspend() {
    if (mState == STATE_IDLE) return;
    mSuspendRequest = true;
    mResumeRequest = false;
}

// A suspend still waiting is left alone. Suspend followed at once by resume therefore still goes
// through the interrupt, because update takes the resume only after mSuspended has been set.
void cQelGameControlSatellite::resume() {
    if (mState == STATE_IDLE) return;
    mResumeRequest = true;
}

// ---- Suspend reasons ----

bool cQelGameControlSatellite::anyReason() const {
    for (bool r : mReason)
        if (r) return true;
    return false;
}

bool cQelGameControlSatellite::isPaused() const { return anyReason(); }

// Reasons add up, but only the first one suspends and sets the code. With two reasons raised,
// clearing one changes nothing for the game; clearing the second calls resume. In the idle state
// neither raising nor clearing has an effect.
void cQelGameControlSatellite::raiseReason(eReason reason) {
    if (mState == STATE_IDLE) return;
    const bool before = anyReason();
    mReason[reason] = true;
    if (!before) {
        mReasonCode = kReasonCode[reason];
        suspend();
    }
}

void cQelGameControlSatellite::clearReason(eReason reason) {
    if (mState == STATE_IDLE) return;
    const bool before = anyReason();
    mReason[reason] = false;
    if (before && !anyReason()) resume();
}

// ---- Seat helpers ----

void cQelGameControlSatellite::setLinkFlag(u32 mask, bool on) {
    if (mpSeat) mpSeat->setLinkFlag(mask, on);
}

bool cQelGameControlSatellite::testLinkFlag(u32 mask) const { return mpSeat && mpSeat->testLinkFlag(mask); }

void cQelGameControlSatellite::setPhase(u32 phase) {
    if (mpSeat) mpSeat->setStationPhase(phase);
}

u32 cQelGameControlSatellite::slotKind(u32 slot) const { return mpSeat ? mpSeat->getUnitKind(slot) : 0; }

u32 cQelGameControlSatellite::slotAtPosition(u32 position) const {
    // Without the view control the slots stand in their own positions.
    return mpView ? mpView->findMiniViewOfRole(static_cast<u32>(mStation), static_cast<s32>(position)) : position;
}

void cQelGameControlSatellite::clearGameUnitBets() {
    if (mpSeat)
        for (u32 i = 0; i < 3; ++i) mpSeat->clearUnitLastBet(i);
}

void cQelGameControlSatellite::copyStationSetting() {
    if (mpSeat) mpSeat->resetBetStep();
}

// Null in the special modes and while no mode control exists, so callers have to test the result.
cQelMainGameControlSatellite* cQelGameControlSatellite::getMainGameControl() const {
    return mpModeControl ? mpModeControl->as<cQelMainGameControlSatellite>() : nullptr;
}

// Empty means that no credit, payout, entry, bet, stake, dice or pending request is left. A seat
// in a boss battle or special mode is never empty, whatever its counts, and neither is one with a
// slot of kind 8. Missing seat data counts as empty. The result decides about the insert
// announcement, the reset of the unit slots and the 0x10 link flag.
bool cQelGameControlSatellite::isSeatEmpty() const {
    if (!mpSeat) return true;
    const cQelDataSatellite& d = *mpSeat;
    if (d.getCreditRoom() != 0 || d.getPendingPayout() != 0 || d.getPremiereEntryCount() != 0) return false;
    if (mCurrentGameType != kTypeNone && mCurrentGameType != kTypeMain && mCurrentGameType != kTypeSettle) return false;
    for (u32 i = 0; i < 3; ++i)
        if (d.getUnitBet(i) != 0 || d.getUnitKind(i) == 8) return false;
    if (d.getBossBet() != 0 || d.getPremiereStake() != 0 || d.getSeatFlag() != 0) return false;
    if (d.isRequestPending() || d.getDiceStock() != 0 || d.getHeldDie() != -1) return false;
    if (mpDiceControl && mpDiceControl->isFortressBusy()) return false;
    return true;
}

// ---- The frame ----

void cQelGameControlSatellite::update() {
    // The resume is taken before checkSuspension, and only once the suspension is in force;
    // InterruptWaitResume sees the cleared mSuspended later in the same frame.
    if (mSuspended && mResumeRequest) {
        mSuspended = false;
        mResumeRequest = false;
        mReasonCode = 0;
    }
    checkSuspension();
    if (!mFirstChangePending) checkPlayerArrival();
    placePremiereGame();
    switch (mState) {
        case STATE_IDLE: updateIdle(); break;
        case STATE_CHANGE: changeGame(); break;
        case STATE_SETTLE: updateSettle(); break;
        case STATE_MAIN: updateMain(); break;
        case STATE_LUCKY:
        case STATE_JP:
        case STATE_JP_WAIT:
        case STATE_PREMIUM: updateSpecial(); break;
        case STATE_INTERRUPT: updateInterrupt(); break;
        default: break;
    }
    // Runs after the state's own step, so while mirroring is on, the phase that answers the
    // center's code is the one left in the seat data.
    mirrorPhase();
    if (mpGameSelect) mpGameSelect->update();
    if (mpCashEntry) mpCashEntry->update();
    if (mpBeginner) mpBeginner->update();
    // This control has no suspend of its own, unlike those updated above it, so it is held back
    // here.
    if (mpMiniGameChange && !mSuspended) mpMiniGameChange->update();
    if (mpModeControl) mpModeControl->update();
    if (mpDiceControl) mpDiceControl->update();
    if (mpBossBattle) mpBossBattle->update();
    if (mpSeat) {
        cQelMainGameControlSatellite* main = getMainGameControl();
        // True in each game but the main one; there it depends on whether the main control reports
        // a spectator.
        const bool noSpectator = mCurrentGameType != kTypeMain || !main || !main->isSpectator();
        setLinkFlag(kLinkMayTakeGame,
                    isSeatEmpty() && !testLinkFlag(kLinkBeginnerQuestion) && noSpectator && !mTouched);
    }
    mEventLog.observe(*this);
    watchStep();
}

// The steps that wait for the station's own screens, loads and controls
// (not for the center, a player or a suspend reason): the start's stock
// screen, the steps of a change but its first (which may wait for the
// center's latch) and the boss battle's, and the interrupt's way back to
// the settlement.
bool cQelGameControlSatellite::watchesStep() const {
    switch (mState) {
        case STATE_IDLE: return mSubState != eSub::Start;
        case STATE_CHANGE:
            // The boss battle's start waits for the dice turn to end.
            return mSubState != eSub::Start && mSubState != eSub::ChangeStartBoss &&
                mSubState != eSub::ChangeWaitDiceEnded;
        case STATE_INTERRUPT:
            return mSubState != eSub::InterruptWaitSuspended && mSubState != eSub::InterruptWaitResume;
        default: return false;
    }
}

void cQelGameControlSatellite::watchStep() {
    if (!watchesStep()) {
        mHeldState = -1;
        mHeldFrames = 0;
        return;
    }
    // A new state or step starts the count again, so only time spent in one and the same step adds
    // up.
    if (mState != mHeldState || mSubState != mHeldSubState) {
        mHeldState = mState;
        mHeldSubState = mSubState;
        mHeldFrames = 0;
    }
    // Tests for the exact frame and not for "at least", so a step that stays held writes its line
    // once and not in each further frame.
    if (++mHeldFrames != kLongStepFrames) return;
    const bool modeReady = !mpModeControl || mpModeControl->isReady();
    const bool diceReady = !mpDiceControl || mpDiceControl->isReady();
    const s32 view = mpView ? mpView->getMode(static_cast<u32>(mStation) & 1u) : -1;
    cQelStationEventLog::line(
        "station ST%d: state %d has held step %d for %u frames (game %d, requested %d; archives %s, view mode %d, "
        "wipe covered %s, wipe clear %s, mode control %s, dice %s, cockpit %s)\n",
        mStation + 1, mState, static_cast<s32>(mSubState), mHeldFrames, mCurrentGameType, mRequestedGameType,
        areArchivesLoaded() ? "loaded" : "loading", view, isWipeCovered() ? "yes" : "no", isWipeClear() ? "yes" : "no",
        modeReady ? "ready" : "not ready", diceReady ? "ready" : "not ready", isCockpitIdle() ? "idle" : "busy");
}

// A request waits while mChangeBusy is set, because the controls may be half exchanged then. It
// stays noted and is taken in the first frame after the change.
void cQelGameControlSatellite::checkSuspension() {
    if (!mSuspendRequest || mChangeBusy) return;
    if (mpModeControl && !mSuspended) {
        // The message goes out once per game: the flag set below is cleared when updateMain or
        // updateSpecial next passes its start step.
        if (!mpModeControl->isSuspendReported()) {
            s32 type = 0;
            switch (mState) {
                case STATE_MAIN:
                    // The first match wins: 2 for a boss battle here, 7 for the special five, 8
                    // for a lucky, premium or jackpot game elsewhere, and 1 for a plain main game.
                    // States without a case leave 0, and then no message is sent.
                    type = mBossHere                                                  ? 2
                        : mSpecialFive                                                ? 7
                        : (mLuckyElsewhere || mPremiumElsewhere || mJackpotElsewhere) ? 8
                                                                                      : 1;
                    break;
                case STATE_LUCKY: type = mpSeat && mpSeat->getLuckyKind() == 1 ? 6 : 10; break;
                case STATE_JP: type = 4; break;
                case STATE_JP_WAIT: type = 3; break;
                case STATE_PREMIUM: type = 5; break;
                default: break;
            }
            if (type != 0 && mpSeat) mpSeat->packMessage(static_cast<u32>(type), static_cast<u32>(mReasonCode));
            mpModeControl->setSuspendReported(true);
        }
        mpModeControl->setEndRequest(true);
        mpModeControl->suspend();
        // The interrupt undoes both: the touch block once its wipe covers the screen, the link
        // flag after the wipe has cleared.
        setLinkFlag(kLinkInterrupt, true);
        setTouchBlockArea(true);
        mState = STATE_INTERRUPT;
        mSubState = eSub::InterruptWaitSuspended;
    }
    mSuspendRequest = false;
    // Also reached without a mode control; mState then stays as it is, since there is no game to
    // interrupt.
    mSuspended = true;
}

void cQelGameControlSatellite::checkPlayerArrival() {
    if (mWaitingForPlayer && isFullScreenTouched()) {
        // The first touch only closes the eco screen. A touch counts as an arrival only when that
        // screen is gone and the announcement is up.
        if (mEcoScreen.get())
            qelKillUnit(mEcoScreen);
        else if (mAnnouncement.get())
            mTouched = true;
    }
    // A player has arrived when the seat is no longer empty or the announcement was touched.
    // Clearing mWaitingForPlayer makes this run once per arrival; showInsertAnnouncement sets it
    // again.
    if (mWaitingForPlayer && (!isSeatEmpty() || mTouched)) {
        if (mpDiceControl) mpDiceControl->setPlayerArrived(true);
        setFullScreenArea(false);
        qelKillUnit(mAnnouncement);
        mWaitingForPlayer = false;
        // In the main game the touch has done its work. In the settlement it is kept, because
        // SettleWaitEndCode reads it to hide the announcement instead of showing it again;
        // updateMain clears it later.
        if (mCurrentGameType == kTypeMain) mTouched = false;
        // The beginner control is asked only when there are no cash entries and the station's
        // setting is on. The main game then hears of the arrival later, through the notify handled
        // below, and not at once.
        const bool beginner = mpSeat && mpSeat->getPremiereEntryCount() == 0 && mpCommon &&
            mpCommon->getBeginnerSetting(static_cast<u32>(mStation));
        if (beginner) {
            if (mpBeginner) mpBeginner->start();
        } else if (mState == STATE_MAIN) {
            if (cQelMainGameControlSatellite* main = getMainGameControl()) main->setPlayerArrived(true);
        }
    }
    if (mpBeginner && mpBeginner->isNotify()) {
        mpBeginner->clearNotify();
        if (mState == STATE_MAIN)
            if (cQelMainGameControlSatellite* main = getMainGameControl()) main->setPlayerArrived(true);
    }
}

// Gives a waiting premiere stake a slot by turning one unit slot into kind 8. It runs each frame,
// so a stake that finds no free slot is placed as soon as a bet is gone. One slot of kind 8 is the
// limit: the loop returns when it finds one.
void cQelGameControlSatellite::placePremiereGame() {
    if (!mpSeat || mState == STATE_IDLE || mState == STATE_CHANGE || mpSeat->getPremiereStake() == 0) return;
    bool freeSlot = false;
    for (u32 i = 0; i < 3; ++i) {
        if (slotKind(i) == 8) return;
        if (mpSeat->getUnitBet(i) == 0) freeSlot = true;
    }
    if (!freeSlot) return;
    // With this flag only the slot at position 0 will do. If it holds a bet, the stake waits, even
    // when another slot is free.
    if (testLinkFlag(kControlLinkGuideChosen)) {
        const u32 slot = slotAtPosition(0);
        if (mpSeat->getUnitBet(slot) == 0) {
            // The old kind has to be saved before it is overwritten: a slot of kind 4 gets return
            // kind 4 and then kind 8, and an interrupt can put the 4 back.
            mpSeat->setReturnKind(slot, slotKind(slot));
            mpSeat->setUnitKind(slot, 8);
        }
        return;
    }
    for (u32 position = 0; position < 3; ++position) {
        const u32 slot = slotAtPosition(position);
        // Passes over slots with a bet and slots in the minigame selection (kind 1). Positions are
        // tried from 0 upwards, so the lowest usable one wins.
        if (mpSeat->getUnitBet(slot) != 0 || slotKind(slot) == 1) continue;
        mpSeat->setReturnKind(slot, slotKind(slot));
        mpSeat->setUnitKind(slot, 8);
        if (cQelMainGameControlSatellite* main = getMainGameControl()) main->requestSwapTo(slot);
        return;
    }
}

// ---- State 0: idle ----

void cQelGameControlSatellite::returnStock() {
    if (!mpSeat) return;
    const u32 medals = mpSeat->returnStockToCredit();
    mEventLog.stakesReturned(mStation, medals, mpSeat->getCredit());
}

// Waits for mStarted, shows and returns stock that is still on the seat, then asks for the
// settlement through a normal change with no current game.
void cQelGameControlSatellite::updateIdle() {
    switch (mSubState) {
        case eSub::Start:
            if (!mStarted) return;
            if (mpSeat && mpSeat->getTotalStock() != 0) {
                // Must come before returnStock: the screen reads the stock total itself, and the
                // return moves that stock to the credit.
                showStockScreen();
                returnStock();
                mFrameCounter = 0;
                mSubState = eSub::IdleStockShown;
            } else {
                mSubState = eSub::IdleChange;
            }
            break;
        case eSub::IdleStockShown:
            if (++mFrameCounter < kStockFrames) return;
            qelKillUnit(mStockScreen);
            mSubState = eSub::IdleChange;
            break;
        case eSub::IdleChange:
            mCurrentGameType = kTypeNone;
            setChangeRequest(kTypeSettle);
            // Cash entries are accepted from here on; until the station has started, the cash
            // entry control stays idle.
            if (mpCashEntry) mpCashEntry->setEnabled(true);
            mState = STATE_CHANGE;
            mSubState = eSub::Start;
            break;
        default: break;
    }
}

// ---- State 2: settle ----

void cQelGameControlSatellite::updateSettle() {
    // Works in step with the center: Start reports phase 2, SettleWaitEndCode waits for code 1 and
    // answers with phase 1, and SettleDecide asks each frame for the next game until a code names
    // one.
    switch (mSubState) {
        case eSub::Start:
            if (isSeatEmpty()) {
                showInsertAnnouncement();
                if (mpCommon && mpCommon->getEcoSetting()) {
                    showEcoScreen();
                    setLampPattern(59, -1);
                } else {
                    setLampPattern(1, -1);
                }
            }
            clearGameUnitBets();
            copyStationSetting();
            if (mpBeginner) mpBeginner->reset();
            setHopperPayoutEnabled(true);
            setPhase(2);
            mSubState = eSub::SettleWaitEndCode;
            break;
        case eSub::SettleWaitEndCode: {
            if (!mpSeat || !mpSeat->isCenterCode(1)) return;
            setPhase(1);
            // Checked anew, because a player may have come or gone while the station waited for
            // the center.
            if (isSeatEmpty() && !mTouched) {
                showInsertAnnouncement();
                if (mpBeginner) mpBeginner->reset();
                setLampPattern(1, -1);
            } else {
                hideInsertAnnouncement();
            }
            qelKillUnit(mEcoScreen);
            const bool selected = mpSeat->testCenterStateBit(static_cast<u32>(mStation));
            if (mpSeat->getCenterModeByte() == 1 && selected) {
                mpSeat->latchSeatFlag();
                mpSeat->releaseSeatFlag();
            }
            if (mpSeat->getCenterModeByte() == 4 && selected) mpSeat->acceptReservedEntry();
            // After an interrupt the settlement is entered at this step with mirroring on and the
            // wait notice up. Code 1 ends both, and from here the station sets its phases itself
            // again.
            if (mPhaseMirroring) closeWaitNotice();
            mPhaseMirroring = false;
            mSubState = eSub::SettleDecide;
            break;
        }
        case eSub::SettleDecide:
            decideNextGame();
            if (!mChangeRequest) return;
            switch (static_cast<eGameType>(mRequestedGameType)) {
                // The center asks for another settlement: the same state starts over without a
                // change.
                case eGameType::Settle:
                    mChangeRequest = false;
                    clearRequestedGameType();
                    mSubState = eSub::Start;
                    break;
                case eGameType::Main:
                    // The settlement already runs on the main game control, so the main game
                    // starts at once, with no wipe and no archive work.
                    mChangeRequest = false;
                    clearRequestedGameType();
                    mCurrentGameType = kTypeMain;
                    mState = STATE_MAIN;
                    mSubState = eSub::Start;
                    break;
                case eGameType::BossBattle:
                    // The boss battle keeps the main control, so changeGame can take over without
                    // waiting for the units to hold.
                    if (mpModeControl) mpModeControl->setEndRequest(true);
                    mState = STATE_CHANGE;
                    mSubState = eSub::Start;
                    break;
                default:
                    // The other types replace the main control. It is told to leave, and the
                    // change waits until its units are all holding, so that none is deleted in the
                    // middle of its work.
                    if (mpModeControl) mpModeControl->setEndRequest(true);
                    if (cQelMainGameControlSatellite* main = getMainGameControl()) main->setLeaveForSpecialMode(true);
                    mSubState = eSub::SettleWaitUnitsHolding;
                    break;
            }
            break;
        case eSub::SettleWaitUnitsHolding: {
            cQelMainGameControlSatellite* main = getMainGameControl();
            if (main && !main->areAllUnitsHolding()) return;
            mState = STATE_CHANGE;
            mSubState = eSub::Start;
            break;
        }
        default: break;
    }
}

// ---- State 3: main game ----

void cQelGameControlSatellite::updateMain() {
    cQelMainGameControlSatellite* main = getMainGameControl();
    if (main) {
        main->setSeatEmpty(isSeatEmpty());
        main->setWaitingForPlayer(mWaitingForPlayer);
    }
    switch (mSubState) {
        case eSub::Start: {
            // A held main control keeps this step waiting until the hold is over; changeGame
            // acknowledges it on its way back to the main game.
            if (main && main->isHold()) return;
            // A new game may report its suspension again.
            if (mpModeControl) mpModeControl->clearSuspendReported();
            // A seat that became empty during play goes back to attracting a player. A spectator,
            // an open beginner question or a fresh touch prevents that.
            if (isSeatEmpty() && !mWaitingForPlayer && !mTouched && !(main && main->isSpectator()) &&
                !testLinkFlag(kLinkBeginnerQuestion)) {
                showInsertAnnouncement();
                setLampPattern(1, -1);
                clearGameUnitBets();
                copyStationSetting();
                if (mpBeginner) mpBeginner->reset();
            }
            using M = cQelMainGameControlSatellite;
            // decideNextGame clears these flags and then sets at most one, so at most one branch
            // applies. Each gives the main control its end kind and reports the phase. For a boss
            // battle here nothing is set, because ChangeStartBoss has already done both. Only the
            // lucky game elsewhere closes the ball counter; the others open it.
            if (mSpecialFive) {
                if (main) main->setEndKind(M::END_SPECIAL_FIVE);
                setPhase(5);
            } else if (mLuckyElsewhere) {
                if (main) main->setEndKind(M::END_LUCKY_ELSEWHERE);
                setPhase(6);
                requestBallCounterClose();
                if (mpModeControl) mpModeControl->setEndRequest(true);
                mTouched = false;
                mSubState = eSub::WaitEnding;
                return;
            } else if (mBossHere) {
            } else if (mBossElsewhere) {
                if (main) main->setEndKind(M::END_BOSS_ELSEWHERE);
                setPhase(4);
            } else if (mPremiumElsewhere) {
                if (main) main->setEndKind(M::END_PREMIUM_ELSEWHERE);
                setPhase(52);
            } else if (mJackpotElsewhere) {
                if (main) main->setEndKind(M::END_JACKPOT_ELSEWHERE);
                setPhase(32);
                // Comes after the phase is set to 32, the same order that mirrorPhase uses.
                if (mpSeat) mpSeat->setPhaseJackpot();
            } else {
                if (main) main->setEndKind(M::END_NONE);
                setPhase(3);
            }
            requestBallCounterOpen();
            if (mpModeControl) mpModeControl->setEndRequest(true);
            mTouched = false;
            mSubState = eSub::WaitEnding;
            break;
        }
        case eSub::WaitEnding:
            // The end comes in two reports, first isEnding and then isEnded, and the next game is
            // decided only after the second. Without a mode control both steps pass at once.
            if (mpModeControl && !mpModeControl->isEnding()) return;
            mSubState = eSub::WaitEnded;
            break;
        case eSub::WaitEnded:
            if (mpModeControl && !mpModeControl->isEnded()) return;
            decideNextGame();
            if (!mChangeRequest) return;
            // Uses up an extra board only if the seat's state flag is set, a board is left and the
            // main control still has something to carry over. It is done before the change, while
            // that control still exists.
            if (mpSeat && mpSeat->getSeatStateFlag() && mpSeat->getExtraBoardCount() != 0 && main &&
                main->hasPendingCarry())
                mpSeat->useExtraBoard();
            mState = STATE_CHANGE;
            mSubState = eSub::Start;
            break;
        default: break;
    }
}

// ---- States 4-7: the special modes ----

void cQelGameControlSatellite::updateSpecial() {
    // The same three steps as the main game, without end kinds. The phases agree with
    // getAcknowledgement: center code 6 gives 6, 53 gives 52 and 33 gives 32. The jackpot
    // challenge and the jackpot wait both report 32.
    switch (mSubState) {
        case eSub::Start:
            if (mpModeControl) mpModeControl->clearSuspendReported();
            if (mState == STATE_LUCKY) {
                setPhase(6);
            } else if (mState == STATE_PREMIUM) {
                setPhase(52);
            } else {
                setPhase(32);
                if (mpSeat) mpSeat->setPhaseJackpot();
            }
            if (mpModeControl) mpModeControl->setEndRequest(true);
            mSubState = eSub::WaitEnding;
            break;
        case eSub::WaitEnding:
            if (mpModeControl && !mpModeControl->isEnding()) return;
            mSubState = eSub::WaitEnded;
            break;
        case eSub::WaitEnded:
            if (mpModeControl && !mpModeControl->isEnded()) return;
            // If the center has not named a game yet, the step is kept and asks again in the next
            // frame.
            decideNextGame();
            if (!mChangeRequest) return;
            mState = STATE_CHANGE;
            mSubState = eSub::Start;
            break;
        default: break;
    }
}

// ---- Next game ----

void cQelGameControlSatellite::decideNextGame() {
    // Translates the center's code into a requested type. Stations whose bit is set in the
    // center's state get the special game, while the others go on with the main game and note in
    // an "elsewhere" flag what runs at another seat. updateMain and checkSuspension read these
    // flags. A code without a branch requests nothing.
    mBossHere = mBossElsewhere = mSpecialFive = false;
    mLuckyElsewhere = mPremiumElsewhere = mJackpotElsewhere = false;
    if (!mpSeat) return;
    const bool selected = mpSeat->testCenterStateBit(static_cast<u32>(mStation));
    const cQelDataSatellite& d = *mpSeat;
    if (d.isCenterCode(2)) {
        setChangeRequest(kTypeSettle);
    } else if (d.isCenterCode(3)) {
        setChangeRequest(kTypeMain);
    } else if (d.isCenterCode(4)) {
        setChangeRequest(selected ? kTypeBoss : kTypeMain);
        (selected ? mBossHere : mBossElsewhere) = true;
    } else if (d.isCenterCode(5)) {
        setChangeRequest(kTypeMain);
        mSpecialFive = true;
    } else if (d.isCenterCode(6)) {
        setChangeRequest(selected ? kTypeLucky : kTypeMain);
        mLuckyElsewhere = !selected;
    } else if (d.isCenterCode(33)) {
        if (selected) {
            setChangeRequest(kTypeJpChallenge);
        } else {
            cQelMainGameControlSatellite* main = getMainGameControl();
            // A station that isn't selected normally goes to the jackpot wait. It stays in the
            // main game when the main control reports a late bet, or when the settlement is still
            // waiting for a player.
            const bool stay = (mCurrentGameType == kTypeMain && main && main->isLateBet()) ||
                (mCurrentGameType == kTypeSettle && mWaitingForPlayer);
            setChangeRequest(stay ? kTypeMain : kTypeJpWait);
            mJackpotElsewhere = stay;
        }
    } else if (d.isCenterCode(53)) {
        setChangeRequest(selected ? kTypePremium : kTypeMain);
        mPremiumElsewhere = !selected;
    }
}

// ---- Phase acknowledgement ----

s32 cQelGameControlSatellite::getAcknowledgement(u32 code) {
    // Codes 1 to 10 are answered with themselves, the listed ones with code - 1: 7 gives 7, 12
    // gives 11 and 33 gives 32. Codes in the gaps, such as 11, 13 or 60, give -1 and get no
    // answer.
    if (code >= 1 && code <= 10) return static_cast<s32>(code);
    if (code == 12 || code == 14 || (code >= 16 && code <= 25) || (code >= 33 && code <= 59) ||
        (code >= 61 && code <= 64) || (code >= 66 && code <= 77))
        return static_cast<s32>(code) - 1;
    return -1;
}

// During and after an interrupt no game reports phases, so the center's code is answered directly
// until the settlement sees code 1.
void cQelGameControlSatellite::mirrorPhase() {
    if (!mPhaseMirroring || !mpSeat) return;
    const u32 code = mpSeat->getCenterCode();
    const s32 phase = getAcknowledgement(code);
    // Code 12 needs the additional isCenterCode test to hold before it is answered.
    if (phase >= 0 && (code != 12 || mpSeat->isCenterCode(12))) {
        mpSeat->setStationPhase(static_cast<u32>(phase));
        if (code == 33) mpSeat->setPhaseJackpot();
        if (code == 25) mpSeat->clearUnitResults();
    }
    // Written in each mirrored frame, also for codes that get no answer.
    mpSeat->setStationSubValue(mpSeat->getPhaseParameterSource());
}

// ---- Attract screens ----

void cQelGameControlSatellite::showInsertAnnouncement() {
    // The block is set even if the announcement is already up; only the area, the waiting flag and
    // the screen are left alone in that case.
    if (mpGameSelect) mpGameSelect->setAnnouncementBlock(true);
    if (mAnnouncement.get()) return;
    setFullScreenArea(true);
    mWaitingForPlayer = true;
    qelShowStationScreen(mAnnouncement, mStation, kAnnouncement);
}

void cQelGameControlSatellite::hideInsertAnnouncement() {
    setFullScreenArea(false);
    qelKillUnit(mAnnouncement);
    mWaitingForPlayer = false;
}

void cQelGameControlSatellite::showEcoScreen() {
    if (mEcoScreen.get()) return;
    qelShowStationScreen(mEcoScreen, mStation, kEco);
}

s32 cQelGameControlSatellite::getStockDigitSequence(u32 value, u32 digit) { return qelDigitSequence(value, digit); }

void cQelGameControlSatellite::showStockScreen() {
    const u32 value = mpSeat ? mpSeat->getTotalStock() : 0;
    uExtGUIInstantDisp* d = qelShowStationScreen(mStockScreen, mStation, kStock);
    if (!d) return;
    static const char* const kDigits[6] = {"setnum_1", "setnum_2", "setnum_3", "setnum_4", "setnum_5", "setnum_6"};
    // The six digit parts take digits 0 to 5 of the value, setnum_1 being digit 0.
    for (u32 i = 0; i < 6; ++i) d->setSubItemSequence(kDigits[i], getStockDigitSequence(value, i));
}

void cQelGameControlSatellite::showWaitNotice() {
    qelAddStationNotice(mWaitNotice, mStation, new uQelNoticeMessageWaitMiddleLine(), "st\\cmn\\gui\\telop_fullobi",
                        13);
    mWaitNoticeShown = true;
}

void cQelGameControlSatellite::closeWaitNotice() {
    if (cUnit* u = mWaitNotice.get())
        if (auto* notice = u->as<uQelNoticeMessageWaitMiddleLine>()) notice->requestClose();
    // Cleared even if the notice no longer exists. The unit is only asked to close here, so the
    // link may stay live for a while.
    mWaitNoticeShown = false;
}

// ---- Touch areas ----

void cQelGameControlSatellite::setFullScreenArea(bool on) {
    if (sQelGesture* g = sQelGesture::getInstance()) g->setAreaRow6(static_cast<u32>(mStation), on);
}

void cQelGameControlSatellite::setTouchBlockArea(bool on) {
    if (sQelGesture* g = sQelGesture::getInstance()) g->setAreaRow5(static_cast<u32>(mStation), on);
}

bool cQelGameControlSatellite::isFullScreenTouched() const {
    sQelGesture* g = sQelGesture::getInstance();
    return g && g->isPressedRow6(static_cast<u32>(mStation), 68);
}

void cQelGameControlSatellite::requestGuiCompaction() {
    if (sGUI* gui = sGUI::getInstance()) gui->requestCompaction();
}

// ---- Wipes ----

void cQelGameControlSatellite::showWipe(s32 type, bool interrupt) {
    qelKillUnit(mWipe);
    sUnit* units = sUnit::getInstance();
    if (!units || !qelHasLayout(uQelWipeSatellite::layoutOf(type))) return;
    auto* wipe = new uQelWipeSatellite();
    wipe->setWipeType(type);
    wipe->loadWipe();
    // The low bit of the station picks the side: station 2 gets groups 0x20000 | 0x40000 = 0x60000
    // in a normal change, and station 3 gets 0xa0000.
    const bool odd = (mStation & 1) != 0;
    wipe->setupWipe(type == 2 ? (odd ? 64u : 1u) : (odd ? 2048u : 32u));
    const u32 groups = interrupt ? (odd ? 0xa0000u : 0x60000u) : (0x20000u | (odd ? 0x80000u : 0x40000u));
    if (!units->addUnit(6, wipe, groups)) {
        // A unit that was not added still belongs to this method.
        delete wipe;
        return;
    }
    mWipe = wipe;
    wipe->wipeIn();
}

bool cQelGameControlSatellite::isWipeCovered() const {
    cUnit* u = mWipe.get();
    // The cast needs no test, because showWipe is the one place here that fills mWipe, and it does
    // so with this class.
    return !u || static_cast<uQelWipeSatellite*>(u)->isWipeInEnd();
}

void cQelGameControlSatellite::startWipeOut() {
    if (cUnit* u = mWipe.get()) static_cast<uQelWipeSatellite*>(u)->wipeOut();
}

bool cQelGameControlSatellite::isWipeClear() const {
    cUnit* u = mWipe.get();
    return !u || static_cast<uQelWipeSatellite*>(u)->isWipeOutEnd();
}

void cQelGameControlSatellite::killWipe() { qelKillUnit(mWipe); }

// ---- Change of game ----

s32 cQelGameControlSatellite::getWipeType(s32 current, s32 next) {
    if (current < 0 || current > 9 || next < 0 || next > 9) return 11;
    return kWipeTable[current][next];
}

cQelArchive* cQelGameControlSatellite::createArchive(const char* className) { return createArchiveList(className); }

// Makes and loads only what the type needs and does not have yet; archives kept by releaseArchives
// are not loaded again. Loading is only started here, and areArchivesLoaded is polled for its end.
void cQelGameControlSatellite::loadArchives(s32 type) {
    const u32 row = archiveRow(type);
    for (u32 i = 0; i < ARC_COUNT; ++i) {
        if (!(row >> i & 1u)) continue;
        if (!mpArchive[i]) {
            mpArchive[i] = createArchive(kArchiveClass[i]);
            if (mpArchive[i]) mpArchive[i]->load();
        }
    }
}

// Deletes what the next type does not keep. Its rows must agree with archiveRow, or a change would
// drop an archive and load it again at once. From the boss battle to the main game the minigame
// lists stay, while from the main game to the lucky game they go. An unknown next type releases
// nothing.
void cQelGameControlSatellite::releaseArchives(s32 current, s32 next) {
    if (current == next) return;
    u32 keep = ~0u;
    switch (static_cast<eGameType>(next)) {
        case eGameType::Main:
        case eGameType::Settle: keep = kMainLists | 1u << ARC_CASH1; break;
        case eGameType::Lucky: keep = 1u << ARC_LUCKY; break;
        case eGameType::BossBattle: keep = kMainLists | 1u << ARC_BOSS; break;
        case eGameType::JpChallenge: keep = 1u << ARC_JP; break;
        case eGameType::JpWait: keep = 1u << ARC_JP_WAIT; break;
        case eGameType::Premium: keep = 1u << ARC_PREMIUM; break;
        default: return;
    }
    for (u32 i = 0; i < ARC_COUNT; ++i) {
        if (keep >> i & 1u) continue;
        delete mpArchive[i];
        mpArchive[i] = nullptr;
    }
}

bool cQelGameControlSatellite::areArchivesLoaded() const {
    // Slots that are empty, or whose archive could not be made, don't hold up the change.
    for (cQelArchive* a : mpArchive)
        if (a && !a->isLoaded()) return false;
    return true;
}

// The two seats of a view are told apart by the station's low bit, so station 5 is seat 1. The
// boss battle requests no view of its own, and isViewReady accordingly gives true for it.
void cQelGameControlSatellite::requestView(s32 type) {
    if (!mpView) return;
    const u32 seat = static_cast<u32>(mStation) & 1u;
    if (type == kTypeMain || type == kTypeSettle)
        mpView->requestMode1(seat);
    else if (type == kTypeLucky)
        mpView->requestMode2(seat);
    else if (type >= kTypeJpChallenge && type <= kTypePremium)
        mpView->requestMode0(seat);
}

bool cQelGameControlSatellite::isViewReady(s32 type) const {
    if (!mpView) return true;
    const u32 seat = static_cast<u32>(mStation) & 1u;
    if (type == kTypeMain || type == kTypeSettle) return mpView->isMode1(seat);
    if (type == kTypeLucky) return mpView->isMode2(seat);
    if (type >= kTypeJpChallenge && type <= kTypePremium) return mpView->isMode0(seat);
    return true;
}

void cQelGameControlSatellite::deleteModeControl() {
    if (!mpModeControl) return;
    mpModeControl->end();
    delete mpModeControl;
    mpModeControl = nullptr;
}

void cQelGameControlSatellite::deleteDiceControl() {
    if (!mpDiceControl) return;
    mpDiceControl->end();
    delete mpDiceControl;
    mpDiceControl = nullptr;
}

void cQelGameControlSatellite::endBossMode() {
    if (mpBossBattle) mpBossBattle->destroyMode();
}

// r is the game being left and c the next one. A special mode's control goes in each case, the
// main control only when a special mode follows, so settlement, main game and boss battle pass it
// on. The dice control goes when the next type is 4 to 7; createModeControl makes a new one for
// the types that need it.
void cQelGameControlSatellite::endOldObjects(s32 r, s32 c) {
    if (isSpecialType(r) || (isMainType(r) && isSpecialType(c))) deleteModeControl();
    if (r == 4) endBossMode();
    if (c >= 4 && c <= 7) deleteDiceControl();
}

// Gives the slots at positions 0, 1 and 2 the kinds 4, 3 and 2 and keeps each old kind as return
// kind. The kinds go by position and not by slot number: if slot 2 stands at position 0, it gets
// kind 4. A slot in the minigame selection (kind 1) is left as it is.
void cQelGameControlSatellite::prepareUnitSlots() {
    if (!mpSeat) return;
    static constexpr u32 kKind[3] = {4, 3, 2};
    for (u32 position = 0; position < 3; ++position) {
        const u32 slot = slotAtPosition(position);
        if (slotKind(slot) == 1) continue;
        mpSeat->setReturnKind(slot, slotKind(slot));
        mpSeat->setUnitKind(slot, kKind[position]);
    }
}

cQelDiceControl* cQelGameControlSatellite::createDiceControl() {
    return new cQelDiceControl(mStation, mpView, mpCockpit);
}

cQelMainGameControlSatellite* cQelGameControlSatellite::createMainGameControl() {
    return new cQelMainGameControlSatellite(mStation, mpDiceControl, mpBossBattle, mpView, mpCockpit, mpMiniGameChange,
                                            mpGameSelect, mpBeginner);
}

cQelModeControlSatellite* cQelGameControlSatellite::createSpecialControl(s32 type) {
    switch (static_cast<eGameType>(type)) {
        case eGameType::Lucky: return new cQelLuckyChallengeControlSatellite(mStation, mpCockpit);
        case eGameType::JpChallenge: return new cQelJpChallengeControlSatellite(mStation);
        case eGameType::JpWait: return new cQelJpWaitControlSatellite(mStation);
        case eGameType::Premium: return new cQelPremiumGameControlSatellite(mStation);
        default: return nullptr;
    }
}

void cQelGameControlSatellite::createModeControl(s32 type) {
    hideCockpitBetButtons();
    // The dice control has to exist before the main control, whose constructor takes the pointer.
    // Data sources are set before init, here and for the mode controls below.
    if ((type == kTypeMain || type == kTypeLucky || type == kTypeSettle) && !mpDiceControl) {
        mpDiceControl = createDiceControl();
        if (mpDiceControl) {
            mpDiceControl->setDataSources(mpSeat, mpCommon);
            mpDiceControl->init();
        }
    }
    if (isMainType(type)) {
        if (!mpModeControl) {
            cQelMainGameControlSatellite* main = createMainGameControl();
            if (main) {
                main->setDataSources(mpSeat, mpCommon);
                main->setFirstChangePending(mFirstChangePending);
                main->init();
            }
            mpModeControl = main;
        }
        // The main control can outlive a dice control, so it is given the current one each time.
        // That is null when the change deleted the old one and the new type makes none.
        if (cQelMainGameControlSatellite* main = getMainGameControl()) main->setDiceControl(mpDiceControl);
        if (type == kTypeBoss && mpBossBattle) mpBossBattle->createMode();
        if (mpBeginner) mpBeginner->setInMainGame(true);
        return;
    }
    if (isSpecialType(type)) {
        cQelModeControlSatellite* control = createSpecialControl(type);
        // Overwrites the pointer without deleting anything, so the old mode control must be gone
        // already; endOldObjects sees to that for each change to a special type.
        mpModeControl = control;
        if (control) {
            control->setDataSources(mpSeat, mpCommon);
            control->init();
        }
        if (mpBeginner) mpBeginner->setInMainGame(false);
    }
}

// Controls that do not exist count as ready, as does a missing cockpit, so a change never waits
// for something it did not make.
bool cQelGameControlSatellite::controlsReady() const {
    return (!mpModeControl || mpModeControl->isReady()) && (!mpDiceControl || mpDiceControl->isReady()) &&
        isCockpitIdle();
}

// Carries out the requested change one step at a time. Most types go straight to ChangeShowWipe. A
// boss battle asked for from another mode first passes through a complete change to the main game,
// the "Main" steps, because it runs on the main control; then it ends the dice turn and does the
// real change. The requested type stays untouched until ChangeWipeCovered or the short way in
// ChangeShowWipe takes it over.
void cQelGameControlSatellite::changeGame() {
    const s32 requested = mRequestedGameType;
    switch (mSubState) {
        case eSub::Start:
            if (requested == kTypeBoss && mpSeat && mpSeat->getLatchFlag()) {
                // The battle the seat flag was latched for takes it as it
                // begins (the flag no longer seals the board, and the
                // settlement can release the latch and the goal bit). A
                // latch already taken waits for its battle's settlement.
                if (!mpSeat->isLatchPending()) return;
                mpSeat->clearLatchedSeatFlag();
            }
            // Waits for the seat's reserved entry to be free of use before the jackpot challenge
            // begins. mChangeBusy is not yet set, so a suspension can still come in between.
            if (requested == kTypeJpChallenge && mpSeat && mpSeat->isReservedUsed()) return;
            // From here a suspension has to wait, until finishChange or the short way in
            // ChangeShowWipe clears the flag.
            mChangeBusy = true;
            if (requested == kTypeBoss)
                mSubState = (mCurrentGameType == kTypeMain || mCurrentGameType == kTypeSettle) ? eSub::ChangeStartBoss
                                                                                               : eSub::ChangeMainWipe;
            else
                mSubState = eSub::ChangeShowWipe;
            break;
        case eSub::ChangeMainWipe:
            showWipe(getWipeType(mCurrentGameType, kTypeMain), false);
            mSubState = eSub::ChangeMainWipeCovered;
            break;
        case eSub::ChangeMainWipeCovered:
            if (!isWipeCovered()) return;
            if (isSpecialType(mCurrentGameType)) deleteModeControl();
            if (mCurrentGameType == kTypeBoss) endBossMode();
            releaseArchives(mCurrentGameType, kTypeMain);
            // The station really is in the main game from here on, and the steps shared with the
            // normal change read this type. mRequestedGameType still holds the boss battle.
            mCurrentGameType = kTypeMain;
            loadArchives(kTypeMain);
            requestView(kTypeMain);
            mSubState = eSub::ChangeWaitMainLoaded;
            break;
        case eSub::ChangeWaitMainLoaded:
        case eSub::ChangeWaitLoaded:
            // The new controls are made only when their archives are loaded and the view has
            // switched.
            if (!areArchivesLoaded() || !isViewReady(mCurrentGameType)) return;
            createModeControl(mCurrentGameType);
            setupCockpit(mCurrentGameType);
            // The two routes share the code, and the step they came from decides where they go on;
            // the next case does the same.
            mSubState =
                mSubState == eSub::ChangeWaitMainLoaded ? eSub::ChangeWaitMainControls : eSub::ChangeWaitControls;
            break;
        case eSub::ChangeWaitMainControls:
        case eSub::ChangeWaitControls:
            if (!controlsReady()) return;
            if (mpGameSelect)
                mpGameSelect->setEnabled(mSubState == eSub::ChangeWaitMainControls || isMainType(mCurrentGameType));
            startWipeOut();
            mSubState =
                mSubState == eSub::ChangeWaitMainControls ? eSub::ChangeWaitMainWipeClear : eSub::ChangeWaitWipeClear;
            break;
        case eSub::ChangeWaitMainWipeClear:
            if (!isWipeClear()) return;
            killWipe();
            mSubState = eSub::ChangeStartBoss;
            break;
        case eSub::ChangeStartBoss: {
            // The boss battle starts only when the dice control has reached state 1. It is then
            // asked to end, and the next step waits for state 15, so no dice turn is cut off.
            if (mpDiceControl && mpDiceControl->getState() != 1) return;
            if (mpDiceControl) mpDiceControl->setEndRequested(true);
            setPhase(4);
            if (cQelMainGameControlSatellite* main = getMainGameControl())
                main->setEndKind(cQelMainGameControlSatellite::END_BOSS_HERE);
            mSubState = eSub::ChangeWaitDiceEnded;
            break;
        }
        case eSub::ChangeWaitDiceEnded:
            if (mpDiceControl && mpDiceControl->getState() != 15) return;
            mSubState = eSub::ChangeShowWipe;
            break;
        case eSub::ChangeShowWipe: {
            requestGuiCompaction();
            cQelMainGameControlSatellite* main = getMainGameControl();
            // The short way: the main game and the settlement share control, archives, view and
            // dice, so only the type and the state change, with no wipe. finishChange is not
            // called, so the flags are cleared here.
            if (mCurrentGameType == kTypeMain && (requested == kTypeMain || requested == kTypeSettle)) {
                mCurrentGameType = requested;
                mChangeRequest = false;
                clearRequestedGameType();
                if (isSeatEmpty() && (requested == kTypeSettle || !(main && main->isSpectator()))) prepareUnitSlots();
                // updateMain does not leave its start step while the main control holds, so the
                // hold has to be acknowledged before that state is entered.
                if (main) main->acknowledgeHold();
                mState = requested == kTypeMain ? STATE_MAIN : STATE_SETTLE;
                mChangeBusy = false;
                mSubState = eSub::Start;
                return;
            }
            showWipe(getWipeType(mCurrentGameType, requested), false);
            if (mCurrentGameType == kTypeMain && requested == kTypeBoss && main) main->acknowledgeHold();
            if (mCurrentGameType == kTypeBoss && requested == kTypeMain) {
                if (isSeatEmpty()) prepareUnitSlots();
                if (main) main->acknowledgeHold();
            }
            mSubState = eSub::ChangeWipeCovered;
            break;
        }
        case eSub::ChangeWipeCovered:
            if (!isWipeCovered()) return;
            if (isSeatEmpty()) prepareUnitSlots();
            // The order matters: the old objects end before their archives are deleted, and both
            // calls need the old type, so mCurrentGameType changes only after them. All this
            // happens behind the covering wipe.
            endOldObjects(mCurrentGameType, requested);
            releaseArchives(mCurrentGameType, requested);
            mCurrentGameType = requested;
            mChangeRequest = false;
            clearRequestedGameType();
            loadArchives(mCurrentGameType);
            requestView(mCurrentGameType);
            mSubState = eSub::ChangeWaitLoaded;
            break;
        case eSub::ChangeWaitWipeClear:
            if (!isWipeClear()) return;
            killWipe();
            finishChange();
            break;
        default: break;
    }
}

// Enters the state of the new type. The boss battle runs in the main state, because the main
// control stays in charge. Clearing mFirstChangePending lets checkPlayerArrival begin its work.
void cQelGameControlSatellite::finishChange() {
    switch (static_cast<eGameType>(mCurrentGameType)) {
        case eGameType::Settle: mState = STATE_SETTLE; break;
        case eGameType::Main:
        case eGameType::BossBattle: mState = STATE_MAIN; break;
        case eGameType::Lucky: mState = STATE_LUCKY; break;
        case eGameType::JpChallenge: mState = STATE_JP; break;
        case eGameType::JpWait: mState = STATE_JP_WAIT; break;
        case eGameType::Premium: mState = STATE_PREMIUM; break;
        default: break;
    }
    mFirstChangePending = false;
    mChangeBusy = false;
    mSubState = eSub::Start;
}

// ---- State 9: interrupt ----

void cQelGameControlSatellite::setGameUnitGroup(bool on) {
    if (sUnit* units = sUnit::getInstance()) units->setGroupEnable(20u + (static_cast<u32>(mStation) & 1u), on);
}

// Takes the station out of its game: wait for the mode to suspend, wait for the resume, return the
// stock, then rebuild the settlement behind a wipe.
void cQelGameControlSatellite::updateInterrupt() {
    switch (mSubState) {
        case eSub::InterruptWaitSuspended:
            if (mpModeControl && !mpModeControl->isSuspended()) return;
            // No game reports phases from now on, so mirrorPhase answers the center in its place.
            mPhaseMirroring = true;
            setLampPattern(0, -1);
            if (mpGameSelect) mpGameSelect->suspend();
            if (mpCashEntry) mpCashEntry->suspend();
            if (mpBeginner) mpBeginner->suspend();
            // Payout stays off until the settlement is visible again at the end of the interrupt.
            setHopperPayoutEnabled(false);
            mSubState = eSub::InterruptWaitResume;
            break;
        case eSub::InterruptWaitResume:
            // update clears the flag when it takes the resume, which clearReason requests once the
            // last reason is gone.
            if (mSuspended) return;
            if (mpSeat && mpSeat->getTotalStock() != 0) {
                showStockScreen();
                returnStock();
                resetCockpitParts();
                mFrameCounter = 0;
                mSubState = eSub::InterruptStockShown;
            } else {
                returnStock();
                resetCockpitParts();
                qelKillUnit(mStockScreen);
                mSubState = eSub::InterruptShowWipe;
            }
            break;
        case eSub::InterruptStockShown:
            if (++mFrameCounter < kStockFrames) return;
            qelKillUnit(mStockScreen);
            mSubState = eSub::InterruptShowWipe;
            break;
        case eSub::InterruptShowWipe:
            showWipe(7, true);
            // A new suspend request now waits until the settlement is complete; taken earlier, it
            // would meet controls that are being replaced.
            mChangeBusy = true;
            mSubState = eSub::InterruptWipeCovered;
            break;
        case eSub::InterruptWipeCovered:
            if (!isWipeCovered()) return;
            // Both controls are ended while the other still exists, because the main control holds
            // a pointer to the dice control.
            if (mpModeControl) mpModeControl->end();
            if (mpDiceControl) mpDiceControl->end();
            endBossMode();
            delete mpDiceControl;
            mpDiceControl = nullptr;
            delete mpModeControl;
            mpModeControl = nullptr;
            qelKillUnit(mEcoScreen);
            qelKillUnit(mAnnouncement);
            setFullScreenArea(false);
            setTouchBlockArea(false);
            if (mRequestedGameType != 0) releaseArchives(mCurrentGameType, mRequestedGameType);
            mCurrentGameType = kTypeSettle;
            clearRequestedGameType();
            requestView(kTypeSettle);
            loadArchives(kTypeSettle);
            setGameUnitGroup(true);
            if (mpSeat) mpSeat->setLinkCounter(0);
            if (mpGameSelect) {
                mpGameSelect->resume();
                mpGameSelect->abortPremiereStart(1);
                mpGameSelect->setMainGameBlock(false);
                mpGameSelect->setEnabled(true);
            }
            if (mpCashEntry) mpCashEntry->resume();
            if (mpBeginner) mpBeginner->resume();
            if (mpMiniGameChange) {
                // A tap that was waiting for its minigame selection is forgotten, and tapping is
                // allowed again.
                mpMiniGameChange->cancelIfIdle();
                mpMiniGameChange->setEnabled(true);
            }
            setLinkFlag(kLinkSpectator, false);
            if (mpBeginner) mpBeginner->setBetGuideWanted(false);
            if (mpSeat) {
                mpSeat->setPremiereBit(false);
                // Undoes placePremiereGame: a slot turned from kind 4 to 8 gets its 4 back. It has
                // to happen before prepareUnitSlots, which would otherwise save the 8 as return
                // kind.
                for (u32 i = 0; i < 3; ++i)
                    if (mpSeat->getUnitKind(i) == 8) mpSeat->setUnitKind(i, mpSeat->getReturnKind(i));
            }
            mSubState = eSub::InterruptWaitLoaded;
            break;
        case eSub::InterruptWaitLoaded:
            if (!areArchivesLoaded() || !isViewReady(kTypeSettle)) return;
            prepareUnitSlots();
            createModeControl(kTypeSettle);
            setupCockpit(kTypeSettle);
            qelKillUnit(mWaitNotice);
            showWaitNotice();
            mSubState = eSub::InterruptWaitControls;
            break;
        case eSub::InterruptWaitControls:
            if (!controlsReady()) return;
            startWipeOut();
            mSubState = eSub::InterruptWaitWipeClear;
            break;
        case eSub::InterruptWaitWipeClear:
            if (!isWipeClear()) return;
            killWipe();
            mChangeBusy = false;
            setHopperPayoutEnabled(true);
            setLinkFlag(kLinkInterrupt, false);
            mState = STATE_SETTLE;
            // Skips the settlement's start step, so phase 2 is not reported and no announcement is
            // shown yet. The wait notice stays up until the center sends code 1.
            mSubState = eSub::SettleWaitEndCode;
            break;
        default: break;
    }
}

// ---- The cockpit's part ----

void cQelGameControlSatellite::setupCockpit(s32 gameType) {
    // The premium game uses the cockpit setup of the jackpot challenge; an unknown type leaves the
    // cockpit as it is.
    if (!mpCockpit) return;
    switch (static_cast<eGameType>(gameType)) {
        case eGameType::Main:
        case eGameType::Settle: mpCockpit->setupForMainGame(); break;
        case eGameType::Lucky: mpCockpit->setupForLuckyChallenge(); break;
        case eGameType::BossBattle: mpCockpit->setupForBossBattle(); break;
        case eGameType::JpChallenge:
        case eGameType::Premium: mpCockpit->setupForJpChallenge(); break;
        case eGameType::JpWait: mpCockpit->setupForJpWait(); break;
        default: break;
    }
}

bool cQelGameControlSatellite::isCockpitIdle() const { return !mpCockpit || mpCockpit->isRequestIdle(); }

void cQelGameControlSatellite::hideCockpitBetButtons() {
    if (mpCockpit) mpCockpit->hideBetButtons();
}

void cQelGameControlSatellite::resetCockpitParts() {
    if (mpCockpit) mpCockpit->resetParts();
}

void cQelGameControlSatellite::requestBallCounterOpen() {
    if (mpCockpit) mpCockpit->requestBallCounterOpen(false);
}

void cQelGameControlSatellite::requestBallCounterClose() {
    if (mpCockpit) mpCockpit->requestBallCounterClose(false);
}

void cQelGameControlSatellite::setHopperPayoutEnabled(bool on) {
    // The wanted state is kept even if the mechanics can't be reached. A negative station is not
    // passed on, since the cast would turn -1 into 4294967295.
    mHopperEnabled = on;
    if (sQelSatelliteMechaInterface* mecha = sQelSerial::findMechaInterface(); mecha && mStation >= 0)
        mecha->setHopperPayoutEnabled(static_cast<u32>(mStation), on);
}

void cQelGameControlSatellite::setLampPattern(s32 pattern, s32 following) {
    // Kept for the same reason, whether or not an LED control is there to take the pattern.
    mLampPattern = pattern;
    if (cQelLedControl* led = sQelSerial::findLedControl(); led && mStation >= 0)
        led->setSeatPattern(static_cast<u32>(mStation), pattern, following);
}
