/*
 * Takes a station through a main-game round in step with the center: isCode waits for the center's
 * code, the work is done, and setPhase answers. setRoundPhase drives the minigame units, and the
 * steps wait until units, boss bet and boss mode have finished before they go on. The ball relay
 * counts launches and landings beside the steps, which work through the balls at their own pace
 * with mProcessed. A player who arrives in mid-round is moved to a late bet, where separate relays
 * answer the center until the next round. Those relays also answer for a special game held
 * elsewhere.
 */
#include "game/satellite/station/cQelMainGameControlSatellite.h"

#include <algorithm>
#include <cstdio>

#include "engine/scene/sUnit.h"
#include "game/common/sQelGesture.h"
#include "game/common/uQelNoticePocketIn.h"
#include "game/satellite/dice/cQelDiceControl.h"
#include "game/satellite/dice/cQelDiceGameBase.h"
#include "game/satellite/mechanics/cQelLedControl.h"
#include "game/satellite/mechanics/sQelSatelliteMechaInterface.h"
#include "game/satellite/mechanics/sQelSerial.h"
#include "game/satellite/modes/cQelBossBattleControlSatellite2.h"
#include "game/satellite/modes/cQelDraskBet.h"
#include "game/satellite/screens/QelStationScreen.h"
#include "game/satellite/screens/uQelTelopBase.h"
#include "game/satellite/seat/cQelCockpitSatellite.h"
#include "game/satellite/state/cQelDataCommonSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/station/cQelBeginnerModeControl.h"
#include "game/satellite/station/cQelGameControlMiniGameChange.h"
#include "game/satellite/station/cQelGameControlSwapMinigame.h"
#include "game/satellite/station/cQelGameControlTotalWin.h"
#include "game/satellite/station/cQelGameSelectControl.h"
#include "game/satellite/station/cQelMinigameUnitControl.h"

// Sections, in order:
//   Seams: what tests and the cockpit replace.
//   Life: construction, init (the unit slots and sub-controls), end.
//   Helpers: codes, phases, lamps, the boss mode's and the units' tests.
//   The frame: update, suspension, a player's arrival, the ball relay, the
//     round's end and the next ball.
//   The round, part by part: stepState and one function per part (idle,
//     betting, result, balls, emergency, lucky get, waiting on others,
//     settlement, end, late bet, suspended).
//   Relays while the station only watches: the end-kind and spectator relays.
//   The cockpit's bet buttons.

VX_DTI_DEFINE(cQelMainGameControlSatellite, cQelGameControlBase, 0);

namespace {
// The spectator flag is set when a player joins in mid-round and cleared when the next round's
// code 7 arrives.
constexpr u32 kMainGameControlSatelliteLinkSpectator = 0x20;
constexpr u32 kMainGameControlSatelliteLinkGuideChosen = 0x80;
constexpr u32 kMainGameControlSatelliteLinkQuestion = 0x100;
// The same limit as the total-win display, so the counter and the display agree.
constexpr u32 kMaxWin = 999999;
}  // namespace

// The controls passed in are borrowed. The units, swap, total win, boss bet and emergency are
// created by this class and released in end.
cQelMainGameControlSatellite::cQelMainGameControlSatellite(s32 station, cQelDiceControl* dice,
                                                           cQelBossBattleControlSatellite2* boss, cQelViewControl* view,
                                                           cQelCockpitSatellite* cockpit,
                                                           cQelGameControlMiniGameChange* change,
                                                           cQelGameSelectControl* select,
                                                           cQelBeginnerModeControl* beginner)
    : mStation(station), mpDice(dice), mpBoss(boss), mpView(view), mpCockpit(cockpit), mpChange(change),
      mpSelect(select), mpBeginner(beginner) {
    takeSeatSources(station);
}

// end may have run already. It nulls each pointer it deletes itself, so a second run finds those
// empty.
cQelMainGameControlSatellite::~cQelMainGameControlSatellite() { end(); }

// ---- Seams ----

bool cQelMainGameControlSatellite::isFullScreenTouched() const {
    const sQelGesture* g = sQelGesture::getInstance();
    return g && g->isPressedRow12(static_cast<u32>(mStation), 78);
}

void cQelMainGameControlSatellite::setFullScreenArea(bool on) {
    if (sQelGesture* g = sQelGesture::getInstance()) g->setAreaRow12(static_cast<u32>(mStation), on);
}

void cQelMainGameControlSatellite::setUnitGroup(bool on) {
    // Group 20 belongs to even stations and 21 to odd ones; station 5 switches group 21.
    if (sUnit* units = sUnit::getInstance()) units->setGroupEnable(20u + (static_cast<u32>(mStation) & 1u), on);
}

void cQelMainGameControlSatellite::showNotice(UnitLink& link, s32 kind) {
    switch (kind) {
        case NOTICE_BET_TIME:
            qelAddStationNotice(link, mStation, new uQelNoticeBetTime(), "st\\mini\\cmn\\gui\\bettime", 13);
            break;
        case NOTICE_GAME_START: {
            auto* n = new uQelNoticeGameStartLarge();
            // The notice is touched again only when it was really added.
            if (qelAddStationNotice(link, mStation, n, "st\\cmn\\gui\\startend_start", 13))
                n->setPosition(640.0f, 360.0f);
            break;
        }
        case NOTICE_ACHIEVEMENT:
            qelAddStationNotice(link, mStation, new uQelNoticeAchievement(), "st\\mini\\cmn\\gui\\achieve_01", 13);
            break;
        case NOTICE_LUCKY_GET: {
            // The notice opens only once it has its look: the station's own
            // (value 0), at the middle of its screen.
            auto* n = new uQelNoticeLuckyChallengeGet();
            n->setVariant(0);
            qelAddStationNotice(link, mStation, n, "st\\cmn\\gui\\get_lucky", 13);
            break;
        }
        case NOTICE_WAIT_FULL:
            qelAddStationNotice(link, mStation, new uQelNoticeMessageWaitFullsize(), "st\\cmn\\gui\\telop_full", 13);
            break;
        case NOTICE_WAIT_MIDDLE:
            qelAddStationNotice(link, mStation, new uQelNoticeMessageWaitMiddleLine(), "st\\cmn\\gui\\telop_fullobi",
                                13);
            break;
        default: break;
    }
}

// A telop is asked to close and then let go, so it can play its closing while the link is free for
// a new notice. Other units are removed at once.
void cQelMainGameControlSatellite::closeNotice(UnitLink& link) {
    if (cUnit* u = link.get()) {
        if (auto* telop = u->as<uQelTelopBase>()) {
            telop->requestClose();
            link = nullptr;
            return;
        }
    }
    qelKillUnit(link);
}

// The previous notice is removed first. For a pocket that has no notice the link then stays empty,
// and isPocketNoticeFinished lets the ball go on at once.
void cQelMainGameControlSatellite::showPocketNotice(s32 pocket) {
    qelKillUnit(mPocketNotice);
    uQelNoticePocketIn* notice = uQelNoticePocketIn::createForMainGame(pocket);
    if (!notice) return;
    const char* layout = pocket == 4 ? "st\\cmn\\gui\\ntc_win_drask" : "st\\cmn\\gui\\ntc_win";
    qelAddStationNotice(mPocketNotice, mStation, notice, layout, 13);
}

// Counts as finished once the notice begins to close, so the next step overlaps with its closing.
bool cQelMainGameControlSatellite::isPocketNoticeFinished() const {
    cUnit* u = mPocketNotice.get();
    auto* n = u ? u->as<uQelNoticePocketIn>() : nullptr;
    return !n || n->isClosing();
}

// The caller owns the unit: init stores it and end deletes it. The common data is not passed here,
// so init has to call setDataSources before the unit's own init.
cQelMinigameUnitControl* cQelMainGameControlSatellite::createUnit(u32 index) {
    return new cQelMinigameUnitControl(mStation, static_cast<s32>(index), mpSeat);
}

// ---- Life ----

void cQelMainGameControlSatellite::init() {
    // Creates only what does not exist yet. A repeated init therefore initializes the units again
    // but keeps the swap, total win and boss bet as they are.
    for (u32 i = 0; i < kUnits; ++i) {
        if (!mpUnit[i]) mpUnit[i] = createUnit(i);
        if (mpUnit[i]) {
            mpUnit[i]->setDataSources(mpSeat, mpCommon);
            mpUnit[i]->init();
        }
    }
    if (!mpSwap) {
        mpSwap = new cQelGameControlSwapMinigame(mStation, mpView);
        mpSwap->init();
        // Swapping stays off until WaitEndRequest opens a round.
        mpSwap->setTouch(false);
    }
    if (!mpTotalWin) {
        mpTotalWin = new cQelGameControlTotalWin(mStation, mpCockpit);
        mpTotalWin->setDataSources(mpSeat, mpCommon);
    }
    if (!mpBossBet) {
        mpBossBet = new cQelDraskBet(mStation);
        mpBossBet->setDataSources(mpSeat, mpCommon);
        mpBossBet->init();
    }
    // Comes last, because setRoundPhase passes the phase to units that must already exist.
    setRoundPhase(1);
    go(eStep::WaitUnitsReady);
}

// Swap, boss bet and units get their own end call before they are deleted.
void cQelMainGameControlSatellite::end() {
    for (UnitLink* l : {&mBetTimeNotice, &mGameStartNotice, &mPocketNotice, &mAchievementNotice, &mLuckyGetNotice,
                        &mWaitFull, &mWaitMiddle, &mSpare, &mBetTimer, &mBetTimeOnly})
        qelKillUnit(*l);
    delete mpTotalWin;
    mpTotalWin = nullptr;
    if (mpBossBet) {
        mpBossBet->end();
        delete mpBossBet;
        mpBossBet = nullptr;
    }
    if (mpSwap) {
        mpSwap->end();
        delete mpSwap;
        mpSwap = nullptr;
    }
    // Taken by reference so that the null is written back into the array.
    for (cQelMinigameUnitControl*& u : mpUnit) {
        if (!u) continue;
        u->end();
        delete u;
        u = nullptr;
    }
    cQelGameBaseSatellite::destroy(mpEmergency);
    setFullScreenArea(false);
}

// ---- Helpers ----

bool cQelMainGameControlSatellite::isCode(u32 code) const { return mpSeat && mpSeat->isCenterCode(code); }

// The station's answer to the center. It is dropped when there is no seat.
void cQelMainGameControlSatellite::setPhase(u32 phase) {
    if (mpSeat) mpSeat->setStationPhase(phase);
}

void cQelMainGameControlSatellite::lamp(s32 pattern, s32 following) { setLamp(pattern, following); }

// The one place where the round's phase changes, so the control and its units cannot disagree.
// Units without a phase change do not move on, and a step that waits for them through unitsAll
// would stay where it is.
void cQelMainGameControlSatellite::setRoundPhase(s32 phase) {
    mRoundPhase = phase;
    for (cQelMinigameUnitControl* u : mpUnit)
        if (u) u->setRoundPhase(phase);
}

// Null unless the boss battle is at this station. postBoss then does nothing and bossIdle is true,
// so the steps can call both without asking first.
cQelGameBaseSatellite* cQelMainGameControlSatellite::bossMode() const {
    return bossHere() && mpBoss ? mpBoss->getMode() : nullptr;
}

bool cQelMainGameControlSatellite::bossIdle() const {
    cQelGameBaseSatellite* boss = bossMode();
    return !boss || boss->isIdle();
}

bool cQelMainGameControlSatellite::bossBetIdle() const { return !mpBossBet || mpBossBet->isIdle(); }

void cQelMainGameControlSatellite::postBoss(s32 step) {
    if (cQelGameBaseSatellite* boss = bossMode()) boss->requestStep(step);
}

// Tried again in each frame of WaitBossPrepared until the battle's mode is ready. Only then is the
// intro requested and the step left.
void cQelMainGameControlSatellite::startBossIntro() {
    // A station without a boss battle control has no battle to wait for.
    if (mpBoss && !mpBoss->isModeReady()) return;
    postBoss(35);
    go(eStep::WaitBossBeforeBet);
}

void cQelMainGameControlSatellite::postBossBet(s32 step) {
    if (mpBossBet) mpBossBet->requestStep(step);
}

// A missing unit counts as holding here.
bool cQelMainGameControlSatellite::areAllUnitsHolding() const {
    for (cQelMinigameUnitControl* u : mpUnit)
        if (u && !u->isHolding()) return false;
    return true;
}

void cQelMainGameControlSatellite::requestSwapTo(u32 slot) {
    if (mpSwap) mpSwap->setRequestedUnit(static_cast<s32>(slot));
}

// Every unit (in state 2, with its bet result when asked) passes the test.
bool cQelMainGameControlSatellite::unitsAll(bool (cQelMinigameUnitControl::*test)() const,
                                            bool onlyWithBetResult) const {
    // Units in other states are skipped, so a station with none in state 2 passes at once. With
    // onlyWithBetResult set, a unit whose result is not shown is skipped as well and cannot hold
    // up the round.
    for (cQelMinigameUnitControl* u : mpUnit) {
        if (!u || u->getState() != 2) continue;
        if (onlyWithBetResult && !u->isResultShown()) continue;
        if (!(u->*test)()) return false;
    }
    return true;
}

bool cQelMainGameControlSatellite::anyUnitBet() const {
    for (u32 i = 0; mpSeat && i < kUnits; ++i)
        if (mpSeat->getUnitBet(i) != 0) return true;
    return false;
}

// Picks the lamp pattern by size of win. The bounds are exclusive: 499 gives 7, 500 gives 8, 5000
// gives 10.
s32 cQelMainGameControlSatellite::winLamp(u32 win) {
    if (win == 0) return 12;
    if (win < 500) return 7;
    if (win < 1000) return 8;
    if (win < 5000) return 9;
    return 10;
}

// Telop, touch area and flag belong together: stepPlayerArrived takes a touch on the full screen
// as the wish to join only while the flag is set. Whoever closes the telop has to clear the flag.
void cQelMainGameControlSatellite::showWaitTelop() {
    showNotice(mWaitFull, NOTICE_WAIT_FULL);
    setFullScreenArea(true);
    mWaitTelopShown = true;
}

// ---- The frame ----

void cQelMainGameControlSatellite::update() {
    // Suspension and an arriving player come first because they replace the current step. The ball
    // relay runs before stepState, so a launch or landing can be used in the same frame.
    stepSuspension();
    stepPlayerArrived();
    if (mEndRequest && !mSpectator && mEndKind != END_LUCKY_ELSEWHERE && mEndKind != END_PREMIUM_ELSEWHERE)
        stepBallRelay();
    stepState();
    // Asked again after stepState, which may just have cleared the request at the end of a round.
    if (mEndRequest) {
        if (mEndKind == END_LUCKY_ELSEWHERE || mEndKind == END_PREMIUM_ELSEWHERE || mEndKind == END_JACKPOT_ELSEWHERE)
            stepEndKindRelay();
        else if (mSpectator)
            stepSpectatorRelay();
    }
    // The boss bet and the emergency keep running under suspension, while swap and total win stand
    // still. The units are updated too, having been suspended themselves.
    if (mpBossBet) mpBossBet->update();
    if (mpEmergency) mpEmergency->update();
    if (!mSuspended) {
        if (mpSwap) mpSwap->update();
        if (mpTotalWin) mpTotalWin->update();
    }
    for (u32 i = 0; i < kUnits; ++i) {
        if (!mpUnit[i]) continue;
        // Handed over before the update, so the unit sees this frame's tap.
        mpUnit[i]->setChangePressed(mpChange && mpChange->isTapped(i));
        mpUnit[i]->update();
    }
}

// The work of suspending is done once; a further request only enters the Suspended step again. An
// older resume request is dropped so that it cannot end the new suspension at once.
void cQelMainGameControlSatellite::stepSuspension() {
    if (!mSuspendRequest) return;
    if (!mSuspended) {
        setUnitGroup(false);
        for (cQelMinigameUnitControl* u : mpUnit)
            if (u) u->suspend();
        if (!bossHere() && mpDice) mpDice->suspend();
    }
    mSuspendRequest = false;
    mResumeRequest = false;
    mSuspended = true;
    go(eStep::Suspended);
}

// A player joins by touching the wait telop or through mPlayerArrived. During betting the flag is
// simply dropped, since the player can still bet in this round. In the idle, end, late-bet and
// suspended parts it stays set and is looked at again when the part changes. In the remaining
// parts the station leaves the running round and goes to the late bet.
void cQelMainGameControlSatellite::stepPlayerArrived() {
    const bool touched = mWaitTelopShown && isFullScreenTouched();
    bool arrived = false;
    if (mPlayerArrived) {
        const ePart now = part();
        if (now == ePart::Betting) {
            mPlayerArrived = false;
        } else if (now != ePart::Idle && now != ePart::End && now != ePart::LateBet && now != ePart::Suspended) {
            arrived = true;
        }
    }
    if (!touched && !arrived) return;
    mPlayerArrived = false;
    showNotice(mWaitMiddle, NOTICE_WAIT_MIDDLE);
    if (mpSeat) mpSeat->setLinkFlag(kMainGameControlSatelliteLinkSpectator, true);
    mWaitTelopShown = false;
    closeNotice(mWaitFull);
    // The settlement steps that would close the total win are not reached any more, so it has to
    // be closed here.
    if (mpTotalWin && mpTotalWin->isShown()) mpTotalWin->close();
    // After an arrival without a touch the area stays on for the moment; the late-bet steps turn
    // it off before betting opens.
    if (touched) setFullScreenArea(false);
    mSpectator = true;
    if (mpChange) mpChange->setEnabled(false);
    if (mpSelect) mpSelect->setMainGameBlock(false);
    cQelGameBaseSatellite::destroy(mpEmergency);
    go(eStep::LateEntry);
}

// Counts balls independently of the steps, so a code that comes while a notice is still showing is
// not missed. stepBall compares mLaunched and mLanded with mProcessed to see whether a ball is
// waiting.
void cQelMainGameControlSatellite::stepBallRelay() {
    switch (mRelayStep) {
        case eRelay::WaitGameStart:
            if (isCode(10)) mRelayStep = eRelay::WaitLaunch;
            break;
        case eRelay::WaitLaunch:
            // Code 12 also counts as a launch. If the station did not see code 11, the ball is
            // still counted here, and its landing is taken in the next frame while code 12 stands.
            if (isCode(11) || isCode(12)) {
                ++mLaunched;
                for (cQelMinigameUnitControl* u : mpUnit)
                    if (u) u->setBallsLaunched(mLaunched);
                mRelayStep = eRelay::WaitLanding;
            }
            break;
        case eRelay::WaitLanding:
            if (isCode(12)) {
                setPhase(11);
                ++mLanded;
                for (cQelMinigameUnitControl* u : mpUnit)
                    if (u) u->setBallsLanded(mLanded);
                mRelayStep = eRelay::WaitNextBall;
            }
            break;
        case eRelay::WaitNextBall:
            // The answer lets the relay wait for the next launch, even if the steps are still busy
            // with the ball before.
            if (isCode(14)) {
                setPhase(13);
                mRelayStep = eRelay::WaitLaunch;
            }
            break;
        default: break;
    }
}

// Decides whether the seat takes part in the round. A unit bet, a boss bet, the battle here, a
// reserved entry or the seat flag is enough, and so is a fortress on the dice.
void cQelMainGameControlSatellite::decideParticipation() {
    bool plays = anyUnitBet() || (mpSeat && mpSeat->getBossBet() != 0) || bossHere() ||
        (mpSeat && (mpSeat->hasReservedEntry() || mpSeat->getSeatFlag() != 0));
    cQelDiceGameBase* dice = mpDice ? mpDice->getDiceGame() : nullptr;
    if (dice && (dice->isFortressPending() || dice->isFortressBattle())) plays = true;
    // A station waiting for its player counts as taking part, which keeps the wait telop off its
    // screen.
    if (mWaitingForPlayer) plays = true;
    // A premiere unit counts only with the premiere bit taken at the close of betting or with the
    // guide flag. Kind 8 alone is not enough.
    for (u32 i = 0; mpSeat && i < kUnits; ++i)
        if (mpSeat->getUnitKind(i) == 8 &&
            (mPremiereCopy || mpSeat->testLinkFlag(kMainGameControlSatelliteLinkGuideChosen)))
            plays = true;
    // The units are told the outcome in either case; the telop is for a seat that only watches.
    if (!plays) showWaitTelop();
    for (cQelMinigameUnitControl* u : mpUnit)
        if (u) u->setParticipating(plays);
}

// Shared by the paths on which code 24 ends the play; each goes on to WaitWinsCounted. The
// selection's main-game block set here is lifted when the units have closed, or earlier if a
// player arrives.
void cQelMainGameControlSatellite::endOfPlay() {
    setRoundPhase(9);
    postBossBet(cQelDraskBet::kStepEndOfPlay);
    postBoss(45);
    if (mpSelect) {
        mpSelect->setAnnouncementBlock(true);
        mpSelect->setMainGameBlock(true);
    }
    if (mpChange) mpChange->setEnabled(false);
    requestEndOfPlayCheck();
}

// Closes the round's books. Relay step and ball counts must be reset together: an old mProcessed
// of 7, for instance, would leave the next round waiting until its eighth launch.
void cQelMainGameControlSatellite::tail() {
    setPhase(1);
    mRelayStep = eRelay::WaitGameStart;
    mLaunched = mLanded = mProcessed = 0;
    mPendingHold = true;
    mEnded = true;
    go(eStep::WaitHold);
}

// Runs in each frame of its step until one of the branches leaves it. When no more balls are due,
// that means waiting here for code 16, 23 or 24.
void cQelMainGameControlSatellite::nextBallOrEnd() {
    // Shown at most once per round; WaitGameStartNotice clears the mark again.
    if (mEndKind == END_SPECIAL_FIVE && mpSeat && mpSeat->isModeSucceeded() && anyUnitBet() && !mLamp53Done &&
        !mWaitingForPlayer) {
        lamp(53);
        mLamp53Done = true;
    }
    // In the battle the round goes on while launched balls are waiting, and a ball launched later
    // is picked up because this is asked again each frame. Elsewhere it goes on until pocket 4 or
    // the 20th ball: after seven balls with the last in pocket 2 it continues, after pocket 4 it
    // does not.
    const bool goOn = bossHere() ? mProcessed < mLaunched : (mLastPocket != 4 && mProcessed < 20);
    if (goOn) {
        setRoundPhase(8);
        postBossBet(cQelDraskBet::kStepNextBall);
        if (mpBossBet) mpBossBet->nextBall();
        if (bossHere()) {
            postBoss(40);
            if (mpSeat && mpSeat->isModeSucceeded()) {
                lamp(18);
            } else {
                const u32 hp = mpSeat ? mpSeat->getBossHitPoints() : 0;
                // The pattern changes as the boss weakens: 13 hit points give 14, 12 give 16 and 3
                // give 17.
                lamp(hp <= 3 ? 17 : hp <= 12 ? 16 : 14);
            }
        }
        go(eStep::WaitPocketHandled);
        return;
    }
    if (isCode(16)) {
        // Only a seat with a stake or the premiere bit gets the emergency mode. Others just answer
        // its codes.
        mEmergencyParticipation = mStockPresent || mPremiereCopy;
        go(eStep::Emergency);
    } else if (isCode(23)) {
        if (mpDice && !bossHere()) mpDice->signalBossAppeared();
        mEnding = true;
        // A seat with nothing at stake skips the two notices and answers at once. Otherwise phase
        // 22 is reported only after both notices are gone.
        if (!anyUnitBet() && !bossHere() && mpSeat && mpSeat->getBossBet() == 0 && !mPremiereCopy) {
            setPhase(22);
            go(eStep::WaitLuckyEndCode);
        } else {
            showNotice(mAchievementNotice, NOTICE_ACHIEVEMENT);
            mFurtherRequest = true;
            go(eStep::WaitAchievementNotice);
        }
    } else if (isCode(24)) {
        mEnding = true;
        endOfPlay();
        go(eStep::WaitWinsCounted);
    }
}

void cQelMainGameControlSatellite::startEmergency() {
    cQelGameBaseSatellite::destroy(mpEmergency);
    cQelGameBaseSatellite::cCreateArgs args;
    args.mStation = mStation;
    args.mpView = mpView;
    mpEmergency = cQelGameBaseSatellite::create(cQelGameBaseSatellite::MODE_EMERGENCY, args);
    // If no mode could be created it counts as prepared. stepEmergency then does not try again in
    // each frame and answers the codes without a mode.
    mEmergencyPrepared = mpEmergency == nullptr;
}

// ---- The round, part by part ----

void cQelMainGameControlSatellite::stepState() {
    // The part is chosen once per update, so a step that moves to another part is continued there
    // in the next frame.
    switch (part()) {
        case ePart::Idle: stepIdle(); break;
        case ePart::Betting: stepBetting(); break;
        case ePart::Result: stepResult(); break;
        case ePart::Ball: stepBall(); break;
        case ePart::BallDone: stepBallDone(); break;
        case ePart::Emergency: stepEmergency(); break;
        case ePart::LuckyGet: stepLuckyGet(); break;
        case ePart::WaitOthers: stepWaitOthers(); break;
        case ePart::Settle: stepSettle(); break;
        case ePart::End: stepEnd(); break;
        case ePart::LateBet: stepLateBet(); break;
        case ePart::Suspended: stepSuspended(); break;
    }
}

void cQelMainGameControlSatellite::stepIdle() {
    switch (mStep) {
        case eStep::WaitUnitsReady: {
            bool ready = true;
            // A missing unit keeps the station from becoming ready, unlike in unitsAll, where it
            // is skipped.
            for (cQelMinigameUnitControl* u : mpUnit) ready = ready && u && u->isReady();
            if (!ready) break;
            mReady = true;
            go(eStep::WaitEndRequest);
            break;
        }
        case eStep::WaitEndRequest:
            if (!mEndRequest) break;
            if (mpChange) {
                mpChange->setEnabled(true);
                mpChange->cancelIfIdle();
            }
            if (mpSwap) mpSwap->setTouch(true);
            // What the last round left about stakes and premiere must not count for this one.
            // WaitBetsClosed sets the stake and premiere marks again.
            mStockPresent = mEmergencyParticipation = mPremiereCopy = false;
            for (cQelMinigameUnitControl* u : mpUnit)
                if (u) u->setEndRequest(true);
            // No main-game round is played here: the units go to phase 13 and the usual start is
            // skipped.
            if (mLeaveForSpecial) {
                setRoundPhase(13);
                go(eStep::LeftForSpecial);
                break;
            }
            setRoundPhase(2);
            // The special game takes place elsewhere, so the station shows the wait telop and
            // answers through stepEndKindRelay until the center's code 1.
            if (mEndKind == END_LUCKY_ELSEWHERE || mEndKind == END_PREMIUM_ELSEWHERE ||
                mEndKind == END_JACKPOT_ELSEWHERE) {
                if (!mWaitingForPlayer) showWaitTelop();
                go(eStep::WaitOthersEnd);
            } else {
                go(eStep::WaitRoundStart);
            }
            break;
        default: break;
    }
}

void cQelMainGameControlSatellite::stepBetting() {
    switch (mStep) {
        case eStep::WaitRoundStart: {
            // The round starts at code 7, but the answer is given only in WaitBetsReady, when the
            // units can take bets.
            if (!isCode(7)) break;
            if (!bossHere() && !mSpectator) markRoundStart();
            if (mpSeat) mpSeat->resetFirstCount();
            if (mpBeginner) mpBeginner->setBetGuideWanted(true);
            if (bossHere()) {
                lamp(13, mWaitingForPlayer ? -1 : 15);
            } else if (mEndKind == END_BOSS_ELSEWHERE) {
                lamp(13, mWaitingForPlayer ? -1 : 3);
                mLampToRestore = 3;  // after the dice's lamp, as its one-shot ends
            } else if (mEndKind == END_SPECIAL_FIVE) {
                lamp(50, mWaitingForPlayer ? -1 : 51);
                mLampToRestore = 51;
            } else if (!mWaitingForPlayer) {
                // The dice's own pattern replaces this one shortly after. mLampToRestore remembers
                // what to return to once the dice have decided.
                lamp(3);
                mLampToRestore = 3;
            }
            if (bossHere()) {
                // The center starts the battle's round as soon as every
                // station has answered its start, while this station still
                // changes into the battle: the round's start is taken once,
                // and the intro waits for the battle's mode.
                go(eStep::WaitBossPrepared);
                // Must follow the go above: if the mode is ready, startBossIntro moves on to
                // WaitBossBeforeBet, and a later go would undo that.
                startBossIntro();
            } else if (mSpectator) {
                go(eStep::OpenBetTime);
            } else if (mpDice && !mWaitingForPlayer) {
                mpDice->decide();
                if (!mWaitingForPlayer) lamp(11);
                go(eStep::WaitDiceDecided);
            } else {
                go(eStep::OpenBetTime);
            }
            break;
        }
        case eStep::WaitDiceDecided:
            // Without dice control the step passes at once.
            if (mpDice && !mpDice->isDecided()) break;
            lamp(mLampToRestore);
            go(eStep::OpenBetTime);
            break;
        case eStep::OpenBetTime:
            // A spectator gets neither the notice nor the buttons and goes straight to the wait
            // for the units.
            if (!mSpectator) {
                showNotice(mBetTimeNotice, NOTICE_BET_TIME);
                showBetButtons();
            }
            // Payout is open during betting. WaitBetsClosed withdraws it once there is a stake.
            setHopperPayoutAllowed(true);
            // -1 lies outside the bet times, so the change to 5 is recognized in BetTime.
            mBetTimeSeen = -1;
            go(mSpectator ? eStep::WaitBetNoticeGone : eStep::BetTimeShown);
            break;
        case eStep::WaitBossPrepared: startBossIntro(); break;
        case eStep::WaitBossBeforeBet:
            if (bossIdle()) go(eStep::OpenBetTime);
            break;
        case eStep::BetTimeShown: go(eStep::WaitBetNoticeGone); break;
        case eStep::WaitBetNoticeGone:
            if (!isNoticeGone(mBetTimeNotice)) break;
            setRoundPhase(3);
            if (!mSpectator) postBossBet(cQelDraskBet::kStepBetTime);
            if (mpDice && !bossHere()) mpDice->passFortress(1);
            go(eStep::WaitBetsReady);
            break;
        case eStep::WaitBetsReady: {
            // A missing unit blocks the bet time, whereas one in a state other than 2 is not
            // waited for.
            bool ready = true;
            for (cQelMinigameUnitControl* u : mpUnit) {
                if (!u)
                    ready = false;
                else if (u->getState() == 2 && !u->isBetReady())
                    ready = false;
            }
            if (!ready) break;
            setPhase(7);
            go(eStep::BetTimeFirstFrame);
            break;
        }
        // Both steps share the code, but the first frame goes no further than recording the bet
        // time. The lamp for the last seconds and the close at code 8 belong to BetTime.
        case eStep::BetTimeFirstFrame:
        case eStep::BetTime: {
            bool allRebet = true;
            // The cockpit's button for all units is armed only while each of the games shows its
            // bet, and it is armed again each frame as long as that holds.
            for (cQelMinigameUnitControl* u : mpUnit) allRebet = allRebet && u && u->isBetShownByGame();
            if (allRebet) armAllRebet();
            const s32 betTime = mpCommon ? static_cast<s32>(mpCommon->getBetTime()) : 0;
            // Fires on the change to 5 only. For readings of 6, 5, 5, 4 the lamp starts at the
            // first 5 and not again at the second.
            if (mStep == eStep::BetTime && betTime == 5 && mBetTimeSeen != 5 && !mWaitingForPlayer &&
                mEndKind != END_SPECIAL_FIVE && !bossHere())
                lamp(4, 5);
            mBetTimeSeen = betTime;
            if (mStep == eStep::BetTimeFirstFrame) {
                go(eStep::BetTime);
                break;
            }
            if (!isCode(8)) break;
            qelKillUnit(mBetTimer);
            qelKillUnit(mBetTimeNotice);
            if (mpBossBet) mpBossBet->closeBets();
            hideBetButtons();
            // Tells the units to close their bets; the next step waits until they report it.
            setRoundPhase(4);
            go(eStep::WaitBetsClosed);
            break;
        }
        case eStep::WaitBetsClosed: {
            if (!unitsAll(&cQelMinigameUnitControl::isBetClosed, false) || !bossBetIdle() || !bossIdle()) break;
            setPhase(8);
            if (mpBeginner) mpBeginner->setBetGuideWanted(false);
            // Read only after units and boss bet have closed, when the stakes no longer change.
            // The result also decides later whether the seat takes part in an emergency.
            const bool stock = anyUnitBet() || (mpSeat && mpSeat->getBossBet() != 0);
            if (stock || (mpSeat && mpSeat->getPremiereStake() != 0)) setHopperPayoutAllowed(false);
            mStockPresent = stock;
            // Has to be set before decideParticipation, which reads it for premiere units.
            mPremiereCopy = mpSeat && mpSeat->getPremiereBit();
            if (mpSeat) mpSeat->takeFirstCount();
            decideParticipation();
            if (mpDice && !bossHere()) mpDice->passFortress(0);
            // From here the station plays the round like any other, and stepBallRelay takes over
            // from the spectator relay.
            mSpectator = false;
            go(eStep::WaitResultCode);
            break;
        }
        default: break;
    }
}

void cQelMainGameControlSatellite::stepResult() {
    switch (mStep) {
        case eStep::WaitResultCode:
            if (!isCode(9)) break;
            // Boss mode and boss bet are started before the units' phase, and the next step waits
            // for all of them before it answers.
            postBoss(36);
            postBossBet(mpSeat && mpSeat->getBossBet() != 0 ? cQelDraskBet::kStepRoundWithBet
                                                            : cQelDraskBet::kStepRoundWithoutBet);
            setRoundPhase(5);
            // Voice 43 plays only at a seat that watches, and WaitResultShown waits for it to
            // finish.
            if (mWaitTelopShown) playVoice(43);
            go(eStep::WaitResultShown);
            break;
        case eStep::WaitResultShown:
            if (!unitsAll(&cQelMinigameUnitControl::isResultShown, false) || !bossBetIdle() || !bossIdle() ||
                isVoicePlaying(43))
                break;
            setPhase(9);
            go(eStep::WaitGameStartCode);
            break;
        case eStep::WaitGameStartCode:
            if (!isCode(10)) break;
            showNotice(mGameStartNotice, NOTICE_GAME_START);
            postBoss(37);
            // Told to all units, whether they have a bet or not.
            for (cQelMinigameUnitControl* u : mpUnit)
                if (u) u->setNewRound();
            // The game's start flash, then the round's own pattern.
            if (!mWaitingForPlayer) lamp(58, bossHere() ? 14 : mEndKind == END_SPECIAL_FIVE ? 52 : 5);
            go(eStep::WaitGameStartNotice);
            break;
        case eStep::WaitGameStartNotice:
            if (!isNoticeGone(mGameStartNotice) || !bossIdle()) break;
            setPhase(10);
            // Clears the last round's pocket here and in the units. nextBallOrEnd would take an
            // old 4 as the end of the round.
            mLastPocket = -1;
            for (cQelMinigameUnitControl* u : mpUnit)
                if (u) u->setLastPocket(-1);
            mLamp53Done = false;
            go(eStep::WaitLaunch);
            break;
        default: break;
    }
}

void cQelMainGameControlSatellite::stepBall() {
    switch (mStep) {
        case eStep::WaitLaunch:
            // mProcessed is the number of finished balls and so the index of the one now due. With
            // two finished, the step waits until mLaunched reaches 3.
            if (mLaunched <= mProcessed) break;
            setRoundPhase(6);
            postBoss(38);
            go(eStep::WaitLanding);
            break;
        case eStep::WaitLanding: {
            if (mLanded <= mProcessed) break;
            // The highlight of the ball before goes off as the new one lands.
            for (cQelMinigameUnitControl* u : mpUnit)
                if (u) u->setHighlight(false);
            // The same index picks this ball's entry from the common list. Without common data the
            // pocket is -1.
            const s32 pocket = mpCommon ? mpCommon->getEntry(mProcessed) : -1;
            if (pocket == 6 || pocket > 6) {
                // The center reported a pocket the main game does not have: the
                // ball counts without a notice.
                std::fprintf(stderr, "main game ST%d: pocket %d has no notice in the main game\n", mStation + 1,
                             pocket);
            }
            mLastPocket = pocket;
            showPocketNotice(pocket);
            // A negative lamp means that this pocket keeps the current pattern.
            if (const s32 l = uQelNoticePocketIn::getMainGameLamp(pocket, mWaitingForPlayer, bossHere()); l >= 0)
                lamp(l);
            go(eStep::WaitPocketNotice);
            break;
        }
        case eStep::WaitPocketNotice:
            if (!isPocketNoticeFinished()) break;
            // Units and boss bet get the pocket before the phase or step that makes them use it,
            // or they would judge this ball by the one before.
            for (cQelMinigameUnitControl* u : mpUnit)
                if (u) u->setLastPocket(mLastPocket);
            if (mpBossBet) mpBossBet->setPocket(mLastPocket);
            postBossBet(cQelDraskBet::kStepPocket);
            setRoundPhase(7);
            // The count is kept per pocket with an unsigned index, so -1 must not reach it.
            if (mpSeat && mLastPocket >= 0) mpSeat->countPocket(static_cast<u32>(mLastPocket));
            if (mLastPocket == 4 && mpDice && !bossHere()) mpDice->signalBossAppeared();
            if (bossHere() && mpBoss) mpBoss->setPocket(mLastPocket);
            // Counted from 1 for the units: the first ball has index 0 and number 1.
            for (cQelMinigameUnitControl* u : mpUnit)
                if (u) u->setBallNumber(mProcessed + 1);
            go(eStep::WaitPocketDone);
            break;
        case eStep::WaitPocketDone:
            if (!unitsAll(&cQelMinigameUnitControl::isPocketDone, true) || !isPocketNoticeFinished() ||
                !bossBetIdle() || !bossIdle())
                break;
            // Raised only after units, notice, boss bet and boss have finished, because until then
            // it is the index of the ball in hand.
            ++mProcessed;
            if (mpSeat) mpSeat->setStationSubValue(mProcessed);
            go(eStep::NextBallOrEnd);
            break;
        case eStep::NextBallOrEnd: nextBallOrEnd(); break;
        default: break;
    }
}

void cQelMainGameControlSatellite::stepBallDone() {
    switch (mStep) {
        case eStep::WaitPocketHandled:
            // The second half of the exchange with the units: round phase 8 told them to go on,
            // and the next launch is looked at only when they have put this pocket away.
            if (!unitsAll(&cQelMinigameUnitControl::isPocketHandled, true) || !bossBetIdle() || !bossIdle()) break;
            go(eStep::WaitLaunch);
            break;
        default: break;
    }
}

void cQelMainGameControlSatellite::stepEmergency() {
    switch (mStep) {
        case eStep::Emergency: {
            // The emergency: each code answered after the mode's step.
            static constexpr u32 kCodes[] = {16, 17, 18, 19, 20, 21, 22};
            // The mode is created once and its init is then repeated each frame until it succeeds.
            // No code is answered in that time.
            if (mEmergencyParticipation && !mpEmergency && !mEmergencyPrepared) startEmergency();
            if (mpEmergency && !mEmergencyPrepared) {
                mEmergencyPrepared = mpEmergency->init();
                if (!mEmergencyPrepared) break;
            }
            if (isCode(24)) {
                // The prepared mark is cleared along with the mode, so the next emergency builds a
                // new one.
                cQelGameBaseSatellite::destroy(mpEmergency);
                mEmergencyPrepared = false;
                mEnding = true;
                endOfPlay();
                go(eStep::WaitWinsCounted);
                break;
            }
            for (u32 i = 0; i < 7; ++i) {
                if (!isCode(kCodes[i])) continue;
                // mFrame holds the code last passed on, so a code that stands for many frames
                // requests its step once. Code 18 has index 2 and requests step 66.
                if (mpEmergency && mpEmergency->getState() == 0 && mpEmergency->isIdle() && mFrame != kCodes[i]) {
                    mpEmergency->requestStep(64 + static_cast<s32>(i));
                    mFrame = kCodes[i];
                }
                // The answer is one below the code, 17 for code 18, and waits until the mode has
                // finished the step. Without a mode it is given at once.
                if (!mpEmergency || mpEmergency->isIdle()) setPhase(kCodes[i] - 1);
            }
            break;
        }
        default: break;
    }
}

void cQelMainGameControlSatellite::stepLuckyGet() {
    switch (mStep) {
        case eStep::WaitAchievementNotice:
            // The two notices are shown one after the other. Phase 22 follows only when the second
            // is gone.
            if (!isNoticeGone(mAchievementNotice)) break;
            showNotice(mLuckyGetNotice, NOTICE_LUCKY_GET);
            go(eStep::WaitLuckyGetNotice);
            break;
        case eStep::WaitLuckyGetNotice:
            if (!isNoticeGone(mLuckyGetNotice)) break;
            setPhase(22);
            go(eStep::WaitLuckyEndCode);
            break;
        case eStep::WaitLuckyEndCode:
            if (!isCode(24)) break;
            endOfPlay();
            go(eStep::WaitWinsCounted);
            break;
        default: break;
    }
}

void cQelMainGameControlSatellite::stepWaitOthers() {
    switch (mStep) {
        case eStep::WaitOthersEnd:
            // Several codes can end the wait for the player's eyes, but the step itself stays
            // until code 1. Clearing mWaitTelopShown below makes this block run once.
            if (mWaitTelopShown && (isCode(25) || isCode(72) || isCode(73) || isCode(51) || isCode(49) || isCode(59))) {
                if (mSeatEmpty && mpBeginner && mpBeginner->isStarted()) mpBeginner->reset();
                closeNotice(mWaitFull);
                setFullScreenArea(false);
                // stepSettle uses the same mark, so the message is packed on one of the two paths
                // and not twice.
                if (!mSuspendReported && mpSeat) {
                    mpSeat->packMessage(1, 0);
                    mSuspendReported = true;
                }
                mWaitTelopShown = false;
            }
            if (!isCode(1)) break;
            go(eStep::WaitEndCode);
            break;
        default: break;
    }
}

void cQelMainGameControlSatellite::stepSettle() {
    switch (mStep) {
        case eStep::WaitWinsCounted:
            // The step is run each frame while the units count their wins, and this mark keeps the
            // report to the first of them.
            if (!mSettlementReported) {
                if (!mSuspendReported && mpSeat) {
                    mpSeat->packMessage(bossHere() ? 2u : mEndKind == END_SPECIAL_FIVE ? 7u : 1u, 0);
                    mSuspendReported = true;
                }
                mSettlementReported = true;
            }
            // The win must be complete in the seat before WinCountDelay reads it.
            if (!unitsAll(&cQelMinigameUnitControl::isWinCounted, true) || !bossBetIdle() || !bossIdle()) break;
            mFrame = 15;
            go(eStep::WinCountDelay);
            break;
        case eStep::WinCountDelay:
            // Set to 15, the counter holds the step for fifteen frames and lets the sixteenth
            // through. It ends one past zero, so WaitSettleCode sets it back before it is used
            // again.
            if (mFrame-- != 0) break;
            // Read once and capped, so the link counter and the lamp are based on the same amount.
            mRoundWin = mpSeat ? std::min(mpSeat->getMinigameReveal(), kMaxWin) : 0;
            if (mpSeat) mpSeat->setLinkCounter(mRoundWin);
            setPhase(23);
            // The boss mode shows its own part of the win first, in two requests. The total
            // follows when it is idle again.
            if (bossHere()) {
                postBoss(47);
                go(eStep::WaitBossWinShown);
            } else {
                go(eStep::ShowTotalWin);
            }
            break;
        case eStep::WaitBossWinShown:
            if (!bossIdle()) break;
            postBoss(48);
            go(eStep::ShowTotalWin);
            break;
        case eStep::ShowTotalWin:
            if (!bossIdle()) break;
            if (!mWaitingForPlayer) lamp(winLamp(mRoundWin));
            // The total win is updated later in the same frame, as the steps run before the
            // sub-controls.
            if (mpTotalWin) mpTotalWin->start();
            if (mpSwap) mpSwap->setTouch(false);
            go(eStep::WaitTotalWinShown);
            break;
        case eStep::WaitTotalWinShown:
            // A missing total win counts as shown, so the settlement cannot hang on it.
            if (mpTotalWin && !mpTotalWin->isShown()) break;
            go(eStep::WaitSettleCode);
            break;
        case eStep::WaitSettleCode:
            if (!isCode(25)) break;
            setRoundPhase(10);
            mFrame = 0;
            go(eStep::ShowWins);
            break;
        case eStep::ShowWins:
            // The total stays up for at least 90 frames, longer if a unit or the boss is not
            // ready. The increment stands first in the condition, so frames are counted while the
            // others are still waited for.
            if (++mFrame < 90 || !unitsAll(&cQelMinigameUnitControl::isWinShown, true) || !bossIdle()) break;
            if (mpTotalWin) mpTotalWin->close();
            setRoundPhase(11);
            go(eStep::WaitUnitsClosing);
            break;
        case eStep::WaitUnitsClosing:
            // Waits for the total win to be gone completely before the link counter is cleared and
            // the boss bet is settled.
            if (!unitsAll(&cQelMinigameUnitControl::isClosing, true) || (mpTotalWin && !mpTotalWin->isHidden()) ||
                !bossIdle())
                break;
            setRoundPhase(12);
            if (mpSeat) mpSeat->setLinkCounter(0);
            postBossBet(cQelDraskBet::kStepSettle);
            go(eStep::WaitUnitsClosed);
            break;
        case eStep::WaitUnitsClosed:
            if (!unitsAll(&cQelMinigameUnitControl::isClosed, true) || !bossBetIdle() || !bossIdle()) break;
            // The results are cleared after the units have closed.
            if (mpSeat) mpSeat->clearUnitResults();
            if (mSeatEmpty && mpBeginner && mpBeginner->isStarted()) mpBeginner->reset();
            if (mWaitTelopShown) {
                closeNotice(mWaitFull);
                setFullScreenArea(false);
                mWaitTelopShown = false;
            }
            if (mpSelect) mpSelect->setMainGameBlock(false);
            // Opens the report for the next round's settlement.
            mSettlementReported = false;
            go(eStep::WaitEndCode);
            break;
        default: break;
    }
}

void cQelMainGameControlSatellite::stepEnd() {
    switch (mStep) {
        // The center's mode byte, with this station's bit, decides how the station leaves the
        // round. Without a seat the mode is 0 and leads to tail, which is why the branches for
        // other modes use mpSeat without testing it.
        case eStep::WaitEndCode: {
            if (!isCode(1)) break;
            const s8 mode = mpSeat ? mpSeat->getCenterModeByte() : 0;
            const bool bit = mpSeat && mpSeat->testCenterStateBit(static_cast<u32>(mStation));
            mDiceReset = false;
            if (mode == 1 && bit) {
                mpSeat->latchSeatFlag();
                mpSeat->releaseSeatFlag();
                qelKillUnit(mSpare);
                mFrame = 0;
                go(eStep::TailDelay);
            } else if (mode == 3 && bit) {
                // After a success in the special five, mSpare stays on screen through the hold.
                if (!(mEndKind == END_SPECIAL_FIVE && mpSeat->isModeSucceeded())) qelKillUnit(mSpare);
                setRoundPhase(13);
                mFrame = 0;
                go(eStep::HoldAfterRound);
            } else if (mode == 4 && bit) {
                mpSeat->acceptReservedEntry();
                qelKillUnit(mSpare);
                if (!bossHere() && mpDice) {
                    mpDice->clearTurnRequest();
                    // Makes HoldAfterRound wait for the dice to return to state 1.
                    mDiceReset = true;
                }
                setRoundPhase(13);
                mFrame = 0;
                go(eStep::HoldAfterRound);
            } else if (mode == 4) {
                // The mode concerns another station. A seat that waits for its player or has the
                // question flag ends the round right away and keeps the late bet; the others hold.
                if (mWaitingForPlayer || mpSeat->testLinkFlag(kMainGameControlSatelliteLinkQuestion)) {
                    mLateBet = true;
                    tail();
                } else {
                    if (mpDice) {
                        mpDice->clearTurnRequest();
                        mDiceReset = true;
                    }
                    setRoundPhase(13);
                    mFrame = 0;
                    go(eStep::HoldAfterRound);
                }
            } else {
                // An ordinary end: nothing special follows, so there is no pause.
                tail();
            }
            break;
        }
        case eStep::HoldAfterRound:
            // Stops at 90, so the counter stays put however long the dice and the units take.
            if (mFrame < 90) ++mFrame;
            if (mFrame < 90 || (mDiceReset && mpDice && mpDice->getState() != 1) || !areAllUnitsHolding()) break;
            setPhase(1);
            mEnded = true;
            mPendingHold = true;
            go(eStep::WaitHold);
            break;
        case eStep::TailDelay:
            if (++mFrame >= 90) tail();
            break;
        case eStep::WaitHold:
            // mHold releases the station into the next round. Boss bet and units are restarted
            // only then.
            if (!mHold) break;
            if (mpBossBet) mpBossBet->restart();
            setRoundPhase(2);
            mLateBet = false;
            go(eStep::WaitUnitsRestart);
            break;
        case eStep::WaitUnitsRestart: {
            bool ok = true;
            // A unit may be in state 1 or 3, or in state 2 with its bet already open. Any other
            // one is still restarting and holds the step.
            for (cQelMinigameUnitControl* u : mpUnit)
                if (u && !(u->getState() == 1 || u->getState() == 3 || (u->getState() == 2 && u->isBetOpen())))
                    ok = false;
            if (!ok) break;
            if (mEndKind == END_JACKPOT_ELSEWHERE && mWaitingForPlayer) lamp(1);
            mHold = false;
            // The old requests go before WaitEndRequest is entered, which would otherwise start
            // another round from them at once.
            clearRequests();
            mEndRequest = false;
            go(eStep::WaitEndRequest);
            break;
        }
        default: break;
    }
}

void cQelMainGameControlSatellite::stepLateBet() {
    switch (mStep) {
        case eStep::LateEntry: {
            // The joining player gets back what the running round had switched off: payout,
            // swapping, the bet guide and a fresh boss bet.
            setHopperPayoutAllowed(true);
            if (mpSwap) mpSwap->setTouch(true);
            if (mpBeginner) mpBeginner->setBetGuideWanted(true);
            if (mpBossBet) mpBossBet->restart();
            // No main-game round runs in these cases, so the units keep their games and betting
            // opens directly.
            if (mEndKind == END_LUCKY_ELSEWHERE || mEndKind == END_PREMIUM_ELSEWHERE ||
                mEndKind == END_JACKPOT_ELSEWHERE) {
                setFullScreenArea(false);
                if (mpChange) mpChange->setEnabled(true);
                go(eStep::LateBetOpen);
                break;
            }
            for (u32 i = 0; mpSeat && i < kUnits; ++i) {
                const u32 kind = mpSeat->getUnitKind(i);
                // Has the units load their games again for the new player. Kind 1, where the
                // choice is still open, and the premiere kind 8 are left out.
                if (mpUnit[i] && kind != 1 && kind != 8) mpUnit[i]->setPendingKind(kind);
            }
            setRoundPhase(2);
            go(eStep::WaitPendingKinds);
            break;
        }
        case eStep::WaitPendingKinds: {
            bool pending = false;
            // Betting stays shut until the units have taken over their pending kinds.
            for (cQelMinigameUnitControl* u : mpUnit) pending = pending || (u && u->getPendingKind() != 0);
            if (pending) break;
            setFullScreenArea(false);
            if (mpChange) mpChange->setEnabled(true);
            go(eStep::LateBetOpen);
            break;
        }
        case eStep::LateBetOpen:
            showNotice(mBetTimeNotice, NOTICE_BET_TIME);
            showBetButtons();
            lamp(3);
            // Bets taken from here on are for the coming round, not for the one still running.
            mLateBet = true;
            postBossBet(cQelDraskBet::kStepBetTime);
            setRoundPhase(3);
            go(eStep::LateBetFrame1);
            break;
        case eStep::LateBetFrame1:
        case eStep::LateBetFrame2:
            go(mStep == eStep::LateBetFrame1 ? eStep::LateBetFrame2 : eStep::LateBetWaitEnd);
            break;
        case eStep::LateBetWaitEnd: {
            bool allRebet = true;
            for (cQelMinigameUnitControl* u : mpUnit) allRebet = allRebet && u && u->isBetShownByGame();
            if (allRebet) armAllRebet();
            // At code 25 the telop closes with its own animation and the link is emptied. Code 1
            // removes it at once if it is still there.
            if (isCode(25)) closeNotice(mWaitMiddle);
            if (!isCode(1)) break;
            qelKillUnit(mWaitMiddle);
            setPhase(1);
            // The same reset as in tail, written out because this path goes to LateWaitHold.
            // WaitHold would restart the boss bet and put the units back to phase 2 while the late
            // bets are standing.
            mRelayStep = eRelay::WaitGameStart;
            mLaunched = mLanded = mProcessed = 0;
            mPendingHold = true;
            mEnded = true;
            go(eStep::LateWaitHold);
            break;
        }
        case eStep::LateWaitHold:
            if (!mHold) break;
            mHold = false;
            // A battle at this station is remembered for the coming round; any other end kind
            // belongs to the round just over.
            if (mEndKind != END_BOSS_HERE) mEndKind = END_NONE;
            clearRequests();
            go(eStep::LateWaitRoundStart);
            break;
        case eStep::LateWaitRoundStart:
            // WaitRoundStart looks for the same code and starts the round in the next frame.
            if (isCode(7)) {
                if (mpSeat) mpSeat->setLinkFlag(kMainGameControlSatelliteLinkSpectator, false);
                mLateBet = false;
                go(eStep::WaitRoundStart);
            } else if (mEndKind == END_LUCKY_ELSEWHERE || mEndKind == END_PREMIUM_ELSEWHERE ||
                       mEndKind == END_JACKPOT_ELSEWHERE) {
                // Another special game began elsewhere instead of a round. The station keeps its
                // bets open and waits for the next code 1.
                showNotice(mWaitMiddle, NOTICE_WAIT_MIDDLE);
                go(eStep::LateBetWaitEnd);
            }
            break;
        default: break;
    }
}

void cQelMainGameControlSatellite::stepSuspended() {
    switch (mStep) {
        case eStep::Suspended:
            // The interrupted step is not resumed; the station goes on from where a special game
            // leaves it.
            if (mResumeRequest) go(eStep::LeftForSpecial);
            break;
        default: break;
    }
}

// ---- Relays while the station only watches ----

void cQelMainGameControlSatellite::stepEndKindRelay() {
    // Answers the center for a station that only looks on while a special game runs elsewhere. The
    // first code that matches in a table is answered, and the phase is the code less one, as in 74
    // and 73.
    struct Row {
        u32 code;
        u32 phase;
    };
    const bool waiting = mWaitingForPlayer;
    if (mEndKind == END_LUCKY_ELSEWHERE) {
        static constexpr Row kRows[] = {{74, 73}, {75, 74}, {76, 75}, {77, 76}, {61, 60}, {62, 61}, {63, 62}, {64, 63},
                                        {66, 65}, {68, 67}, {67, 66}, {69, 68}, {70, 69}, {71, 70}, {72, 71}, {73, 72}};
        for (const Row& r : kRows) {
            if (!isCode(r.code)) continue;
            setPhase(r.phase);
            // A code stands for many frames, and mRelayLamp keeps the lamp from being started
            // again in each of them.
            if (r.code == 74 && !mRelayLamp) {
                lamp(55, waiting ? -1 : 54);
                mRelayLamp = true;
            }
            if (r.code == 61) setHopperPayoutAllowed(true);
            if (r.code == 70 || r.code == 72) mEnding = true;
            break;
        }
    } else if (mEndKind == END_PREMIUM_ELSEWHERE) {
        static constexpr Row kRows[] = {{54, 53}, {55, 54}, {56, 55}, {57, 56}, {58, 57}, {59, 58}};
        for (const Row& r : kRows) {
            if (!isCode(r.code)) continue;
            setPhase(r.phase);
            if (r.code == 54 && !mRelayLamp && !waiting) {
                lamp(24, 54);
                mRelayLamp = true;
            }
            if (r.code == 57) mEnding = true;
            break;
        }
    } else if (mEndKind == END_JACKPOT_ELSEWHERE) {
        const bool odd = (mStation & 1) != 0;
        // The jackpot's codes form one range and need no table; the phase is again the code less
        // one. Odd and even stations get different patterns.
        for (u32 code = 34; code <= 52; ++code) {
            if (!isCode(code)) continue;
            setPhase(code - 1);
            switch (static_cast<eJpCode>(code)) {
                case eJpCode::Intro:
                    if (!mRelayLamp) lamp(32), mRelayLamp = true;
                    break;
                case eJpCode::BetsClosed: lamp(odd ? 36 : 45); break;
                case eJpCode::FirstPlayDone:
                // Clearing the mark lets the next play start its own lamp.
                case eJpCode::SecondPlayDone: mRelayLamp = false; break;
                case eJpCode::SecondPlay:
                    if (!mRelayLamp) lamp(odd ? 37 : 46), mRelayLamp = true;
                    break;
                case eJpCode::LastPlay:
                    if (!mRelayLamp) lamp(odd ? 38 : 47), mRelayLamp = true;
                    break;
                case eJpCode::PlayEnd: mEnding = true; break;
                case eJpCode::JackpotWon:
                    mEnding = true;
                    mRelayLamp = false;
                    break;
                case eJpCode::WinnerLamp:
                    // The pattern depends on the station: station 3 shows 63.
                    if (!mRelayLamp) lamp(60 + mStation), mRelayLamp = true;
                    break;
                case eJpCode::Payout: lamp(1); break;
                default: break;
            }
            // Comes after the switch, so for a seat without jackpot pockets it replaces a pattern
            // set there.
            if ((code == 43 || code == 47) && mpSeat && mpSeat->getJackpotPockets() == 0) lamp(1);
            break;
        }
        // Asked separately from the loop, which stops at its first match, so code 39 is taken even
        // if a lower code matched.
        if (isCode(39)) {
            setPhase(38);
            mEnding = true;
            mRelayLamp = false;
        }
    }
}

void cQelMainGameControlSatellite::stepSpectatorRelay() {
    // Answers for a late player whose steps are in the late bet. Codes 9 and 10 are answered with
    // their own number, as the playing steps do, and the rest with one less. There is no break: if
    // several codes match, the last row decides the phase.
    static constexpr u32 kCodes[][2] = {{9, 9},   {10, 10}, {14, 13}, {24, 23}, {16, 15}, {17, 16},
                                        {18, 17}, {19, 18}, {20, 19}, {21, 20}, {22, 21}};
    for (const auto& r : kCodes) {
        if (!isCode(r[0])) continue;
        setPhase(r[1]);
        if (r[0] == 24) mEnding = true;
    }
    if (isCode(12)) setPhase(11);
    if (isCode(25) && mpSeat) mpSeat->clearUnitResults();
    if (isCode(23)) {
        setPhase(22);
        if (mpDice && !bossHere()) mpDice->signalBossAppeared();
        mEnding = true;
    }
    if (!mpSeat) return;
    // mProcessed does not advance while watching, so the value comes from the seat's record
    // instead.
    mpSeat->setStationSubValue(mpSeat->getPhaseParameterSource());
    const u32 n = mpCommon ? mpCommon->getEntryListLength() : 0;
    // The newest entry stands in for the pocket notice this station does not show. The test for an
    // empty list comes first, since n - 1 would wrap around.
    const s32 last = n != 0 && mpCommon ? mpCommon->getEntry(n - 1) : -1;
    if (last == 4 && mpDice && !bossHere()) mpDice->signalBossAppeared();
}

// ---- The cockpit's bet buttons ----

void cQelMainGameControlSatellite::showBetButtons() {
    if (mpCockpit) mpCockpit->showBetButtons();
}

void cQelMainGameControlSatellite::hideBetButtons() {
    if (mpCockpit) mpCockpit->hideBetButtons();
}

void cQelMainGameControlSatellite::armAllRebet() {
    if (mpCockpit) mpCockpit->armAllRebet();
}

// The wish is kept in mHopperAllowed even when there is no mechanism to pass it to. A negative
// station is not passed on.
void cQelMainGameControlSatellite::setHopperPayoutAllowed(bool on) {
    mHopperAllowed = on;
    if (sQelSatelliteMechaInterface* mecha = sQelSerial::findMechaInterface(); mecha && mStation >= 0)
        mecha->setPayoutMode(static_cast<u32>(mStation), on ? 1 : 0);
}

void cQelMainGameControlSatellite::requestEndOfPlayCheck() {
    if (sQelSatelliteMechaInterface* mecha = sQelSerial::findMechaInterface(); mecha && mStation >= 0)
        mecha->requestEndOfPlayCheck(static_cast<u32>(mStation));
}

// mLamp records the pattern whether or not the LED control exists. The following pattern goes only
// to the LED control.
void cQelMainGameControlSatellite::setLamp(s32 pattern, s32 following) {
    mLamp = pattern;
    if (cQelLedControl* led = sQelSerial::findLedControl(); led && mStation >= 0)
        led->setSeatPattern(static_cast<u32>(mStation), pattern, following);
}
