/*
 * Runs a station's special games (jackpot challenge, jackpot wait, premium game, lucky challenge)
 * as state machines led by numbered codes that are read through the seat. The shared update()
 * handles suspension, prepares the mode object, rests until play is released and then calls the
 * derived step() once a frame, followed by the mode's own update(). A typical exchange takes two
 * sub-states: the first waits for a code and posts a step to the mode, the second waits until
 * idle() holds and answers with a phase, usually the code minus one. Progress lives in mState and
 * mSubState, so the sub-state enums must keep the order that the range checks and index arithmetic
 * here rely on.
 */
#include "game/satellite/station/cQelModeControlSatellite.h"

#include <cstdio>

#include "engine/scene/sUnit.h"
#include "game/common/uQelCommonTimer.h"
#include "game/common/uQelNotice.h"
#include "game/common/uQelNoticePocketIn.h"
#include "game/satellite/mechanics/cQelLedControl.h"
#include "game/satellite/mechanics/sQelSatelliteMechaInterface.h"
#include "game/satellite/mechanics/sQelSerial.h"
#include "game/satellite/screens/QelStationScreen.h"
#include "game/satellite/seat/cQelCockpitSatellite.h"
#include "game/satellite/state/cQelDataCommonSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"

VX_DTI_DEFINE(cQelModeControlSatellite, cQelGameControlBase, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE(cQelLuckyChallengeControlSatellite, cQelModeControlSatellite, 0);
VX_DTI_DEFINE(cQelJpChallengeControlSatellite, cQelModeControlSatellite, 0);
VX_DTI_DEFINE(cQelJpWaitControlSatellite, cQelModeControlSatellite, 0);
VX_DTI_DEFINE(cQelPremiumGameControlSatellite, cQelModeControlSatellite, 0);

// ---- Shared by every mode control ----

cQelModeControlSatellite::cQelModeControlSatellite(s32 station, cQelGameBaseSatellite::eModeKind kind)
    : mStation(station), mKind(kind) {
    takeSeatSources(station);
}

// The control owns the mode that init() created and gives it up here. The pointer is still null if
// init() never ran or the creation failed.
cQelModeControlSatellite::~cQelModeControlSatellite() { cQelGameBaseSatellite::destroy(mpMode); }

// Picks the lamp pattern for a win; each limit belongs to the higher band. A win of 499 gives 7,
// 500 gives 8, 5000 gives 10, and no win at all gives 12.
s32 cQelModeControlSatellite::winLamp(u32 win) {
    if (win == 0) return 12;
    if (win < 500) return 7;
    if (win < 1000) return 8;
    if (win < 5000) return 9;
    return 10;
}

// The group follows the lowest bit of the station number: station 2 switches group 20, station 3
// group 21.
void cQelModeControlSatellite::setUnitGroup(bool on) {
    if (sUnit* units = sUnit::getInstance()) units->setGroupEnable(20u + (static_cast<u32>(mStation) & 1u), on);
}

// Without a seat no code ever matches, so every sub-state that waits for a code stays where it is.
bool cQelModeControlSatellite::code(u32 c) const { return mpSeat && mpSeat->isCenterCode(c); }

void cQelModeControlSatellite::phase(u32 p) {
    if (mpSeat) mpSeat->setStationPhase(p);
}

// Creates the mode on the first call and keeps it on later ones, so mKind must be final before
// this runs. If the mode's init() is not finished at once, update() polls it from the Prepare
// sub-state.
void cQelModeControlSatellite::init() {
    if (!mpMode) {
        cQelGameBaseSatellite::cCreateArgs args;
        args.mStation = mStation;
        mpMode = cQelGameBaseSatellite::create(mKind, args);
    }
    // A mode that could not be created counts as prepared. The control then still follows the
    // codes and sends its answers, which is why the uses of mpMode further down test for null.
    if (!mpMode || mpMode->init()) {
        if (mpMode) mpMode->update();
        mReady = true;
        go(eJpState::Starting, eJpSub::Ready);
    } else {
        go(eJpState::Starting, eJpSub::Prepare);
    }
}

// Returns true only in the frame that takes the code, so callers can hang one-time work such as a
// lamp change on the result. A step of 0 posts nothing, and kKeep changes the sub-state alone.
bool cQelModeControlSatellite::onCodeGo(u32 c, s32 step, s32 state, s32 sub) {
    if (!code(c)) return false;
    if (step != 0) post(step);
    go(state == kKeep ? mState : state, sub);
    return true;
}

// The answer goes out only when the mode is idle, so a phase also reports that the step posted
// before it has been played out.
bool cQelModeControlSatellite::onIdleGo(u32 answer, s32 state, s32 sub) {
    if (!idle()) return false;
    phase(answer);
    go(state == kKeep ? mState : state, sub);
    return true;
}

// Handles what both jackpot modes have in common and returns true when the caller must do nothing
// more this frame. In the Hold state that is always the case, whether or not a resume request has
// just been taken.
bool cQelModeControlSatellite::jackpotShared(s32 lampAtZero) {
    if (mState == s32(eJpState::Hold)) {
        if (mSubState == s32(eJpSub::Suspended) && mResumeRequest) goSub(eJpSub::Hold);
        return true;
    }
    // Runs on every frame of play until code 48 comes. Counts other than 3 and 0 leave the lamp as
    // it was, so a pattern set elsewhere survives only with those counts.
    if (mState == s32(eJpState::Play) && mpSeat && !code(48)) {
        const u8 d = mpSeat->getJackpotPockets();
        if (d == 3)
            lamp(48, 39);
        else if (d == 0)
            lamp(lampAtZero, lampAtZero);
    }
    // Code 39 ends the play early, from the middle of it or while its end is awaited. The code is
    // only looked at here; WaitJackpotWin tests it again on a later frame and posts the step for
    // it.
    if ((mSubState == s32(eJpSub::PlayMiddle) || mSubState == s32(eJpSub::WaitPlayEnd)) && code(39)) {
        mEnding = true;
        go(eJpState::EarlyEnd, eJpSub::WaitJackpotWin);
        return true;
    }
    return false;
}

// Waits for code 1, then closes the seat's part in the game and answers with phase 1. The seat
// needs no null check after that test, since code() is false without one. The flag and the
// reserved entry are touched only when this station's bit is set; phase 1 and mEnded follow in
// either case.
bool cQelModeControlSatellite::endOfPlay() {
    if (!code(1)) return false;
    const s8 mode = mpSeat->getCenterModeByte();
    const bool bit = mpSeat->testCenterStateBit(static_cast<u32>(mStation));
    if (mode == 1 && bit) {
        mpSeat->latchSeatFlag();
        mpSeat->releaseSeatFlag();
    } else if (mode == 4 && bit) {
        mpSeat->acceptReservedEntry();
    }
    phase(1);
    mEnded = true;
    return true;
}

void cQelModeControlSatellite::update() {
    if (isModeReported() && !mSuspendReported) mSuspendReported = true;
    // A suspend request stays pending until mEndRequest is set as well.
    if (mSuspendRequest && mEndRequest) {
        // A repeated request does not suspend the mode or switch the unit group a second time, but
        // it is still consumed and the suspended state is entered again. The rest of update() runs
        // in the same frame and already sees that state.
        if (!mSuspended) {
            setUnitGroup(false);
            if (mpMode) mpMode->suspend();
        }
        mSuspendRequest = false;
        mResumeRequest = false;
        mSuspended = true;
        suspendedState();
    }
    if (mState == s32(eJpState::Starting) && mSubState == s32(eJpSub::Prepare)) {
        if (!mpMode || mpMode->init()) {
            mReady = true;
            go(eJpState::Starting, eJpSub::Ready);
        }
    } else if (mState == s32(eJpState::Starting) && mSubState == s32(eJpSub::Ready)) {
        // Here mEndRequest is what releases a prepared control into play; until it is set the
        // control rests in Ready while the mode keeps being updated.
        if (mEndRequest) startPlay();
    } else {
        step();
    }
    // The mode gets no update before its init() has reported success. It comes after step(), so a
    // step posted this frame is already there when the mode updates.
    if (mReady && mpMode) mpMode->update();
}

// ---- Jackpot challenge ----

void cQelJpChallengeControlSatellite::init() {
    // Payout is switched off before the mode is prepared, and no step of the jackpot challenge
    // switches it on again.
    setHopperPayoutAllowed(false);
    cQelModeControlSatellite::init();
}

// The first half of the game runs from the kPlay table, the endings from the switch below it. The
// rows must stand in the order of the sub-state pairs. Code 39 has no row because jackpotShared()
// watches for it.
void cQelJpChallengeControlSatellite::step() {
    struct Play {
        u32 code;
        s32 step;  // 0: none
        s32 lampEven, lampOdd;
    };
    // Sub-states Intro to PlayLast in pairs: the code (and step and lamp), then the
    // answer once the mode is idle.
    static constexpr Play kPlay[] = {
        {34, 89, 32, 32}, {35, 90, -1, -1}, {36, 91, 34, 34}, {37, 92, 35, 35}, {38, 93, -1, -1},
        {40, 94, 58, 58}, {41, 95, -1, -1}, {42, 0, -1, -1},  {43, 96, 46, 37}, {44, 0, -1, -1},
        {45, 97, -1, -1}, {46, 98, -1, -1}, {47, 99, 47, 38},
    };
    const bool changed =
        mState == s32(eJpState::Play) && mpSeat && !code(48) && mpSeat->getJackpotPockets() != mJackpotPockets;
    if (jackpotShared(40)) return;
    // This comes after jackpotShared() so that pattern 49 wins in the frame of the change. When
    // the count goes from 1 to 0, pattern 49 is set now and pattern 40 on the next frame; from 1
    // to 2, pattern 49 stays.
    if (changed) {
        lamp(49, 49);
        mJackpotPockets = mpSeat->getJackpotPockets();
    }
    const s32 sub = mSubState;
    if (sub >= s32(eJpSub::Intro) && sub <= s32(eJpSub::PlayLast)) {
        // Two sub-states share a row. Intro + 6 waits for code 37 of row 3, and Intro + 7 has the
        // same row and answers with 36.
        const Play& p = kPlay[(sub - s32(eJpSub::Intro)) / 2];
        if ((sub - s32(eJpSub::Intro)) % 2 == 0) {
            if (!code(p.code)) return;
            // Rows with step 0 post nothing, so their answer waits only for whatever the mode is
            // still doing.
            if (p.step != 0) post(p.step);
            // Codes 34 and 40 also name a following pattern, which for code 40 depends on the
            // station: 36 for odd ones, 45 for even ones. For the other rows, -1 leaves the lamp
            // alone.
            if (p.code == 34)
                lamp(32, 32, 33);
            else if (p.code == 40)
                lamp(58, 58, (mStation & 1) ? 36 : 45);
            else if (p.lampEven >= 0)
                lamp(p.lampEven, p.lampOdd);
            ++mSubState;
        } else if (idle()) {
            phase(p.code - 1);
            // Codes 38 and 40 end a section, so the state changes along with the sub-state; after
            // the other rows only the sub-state moves on.
            if (p.code == 38) {
                go(eJpState::Betting, eJpSub::WaitBetClose);
            } else if (p.code == 40) {
                // The count at the start of play becomes the base for the comparison above, so an
                // old value does not set off pattern 49.
                if (mpSeat) mJackpotPockets = mpSeat->getJackpotPockets();
                go(eJpState::Play, eJpSub::Play);
            } else {
                ++mSubState;
            }
        }
        return;
    }
    switch (static_cast<eJpSub>(sub)) {
        case eJpSub::WaitPlayEnd:
            // Only the ending without a jackpot is handled here. jackpotShared() has already
            // looked for code 39 in this sub-state and would have left for WaitJackpotWin.
            if (!onCode(48, 100, kKeep, eJpSub::WaitPlayEndIdle)) break;
            lamp(43, 43);
            mEnding = true;
            break;
        case eJpSub::WaitPlayEndIdle: onIdle(47, eJpState::Result, eJpSub::WaitLoss); break;
        case eJpSub::WaitJackpotWin:
            if (onCode(39, 102, kKeep, eJpSub::WaitJackpotWinIdle)) lamp(41, 41);
            break;
        case eJpSub::WaitJackpotWinIdle: onIdle(38, kKeep, eJpSub::WaitWinnerLamp); break;
        case eJpSub::WaitWinnerLamp:
            // onCode() stands first, so the sequence moves on for any station number; only the
            // lamp needs a station from 0 to 5, giving patterns 60 to 65.
            if (onCode(50, 103, kKeep, eJpSub::WaitWinnerLampIdle) && mStation >= 0 && mStation <= 5)
                lamp(60 + mStation, 60 + mStation);
            break;
        case eJpSub::WaitWinnerLampIdle: onIdle(49, kKeep, eJpSub::WaitJackpotPay); break;
        case eJpSub::WaitJackpotPay:
            if (onCode(51, 104, kKeep, eJpSub::WaitJackpotPayIdle)) lamp(44, 44);
            break;
        case eJpSub::WaitJackpotPayIdle: onIdle(50, kKeep, eJpSub::WaitJackpotClose); break;
        case eJpSub::WaitJackpotClose: onCode(52, 105, kKeep, eJpSub::WaitJackpotCloseIdle); break;
        case eJpSub::WaitJackpotCloseIdle: onIdle(51, eJpState::Settle, eJpSub::WaitEndOfPlay); break;
        case eJpSub::WaitLoss:
            if (onCode(49, 101, kKeep, eJpSub::WaitLossIdle)) {
                // A missing mode counts as no win and gives pattern 12.
                const s32 l = winLamp(mpMode ? mpMode->getWinAmount() : 0);
                lamp(l, l);
            }
            break;
        case eJpSub::WaitLossIdle: onIdle(48, eJpState::Settle, eJpSub::WaitEndOfPlay); break;
        case eJpSub::WaitEndOfPlay:
            if (endOfPlay()) go(eJpState::Hold, eJpSub::Hold);
            break;
        default: break;
    }
}

// ---- Jackpot wait ----

void cQelJpWaitControlSatellite::step() {
    // The jackpot wait follows the same codes as the jackpot challenge but answers many of them at
    // once, because it posts far fewer steps that would have to finish first.
    if (jackpotShared(42)) return;
    const s32 sub = mSubState;
    switch (static_cast<eJpSub>(sub)) {
        case eJpSub::Intro:
            if (!code(34)) break;
            post(106);
            // Payout is allowed from here on; the close of betting takes it back only if there is
            // a stake.
            setHopperPayoutAllowed(true);
            lamp(32, 32, 42);
            goSub(eJpSub::BetPhase1);
            break;
        case eJpSub::BetPhase1:
        case eJpSub::BetPhase2:
        case eJpSub::BetPhase3:
        case eJpSub::BetPhase4:
            // BetPhase and BetCode sub-states alternate, hence the division by two. BetPhase1
            // sends 33 and BetCode1 waits for 35; BetPhase2 sends 34 and BetCode2 waits for 36;
            // the row ends with phase 36 and code 38.
            phase(33 + static_cast<u32>(sub - s32(eJpSub::BetPhase1)) / 2);
            ++mSubState;
            break;
        case eJpSub::BetCode1:
        case eJpSub::BetCode2:
        case eJpSub::BetCode3:
        case eJpSub::BetCode4:
            if (code(35 + static_cast<u32>(sub - s32(eJpSub::BetCode1)) / 2)) ++mSubState;
            break;
        case eJpSub::CloseBetPhase:
            phase(37);
            go(eJpState::Betting, eJpSub::WaitBetClose);
            break;
        case eJpSub::WaitBetClose:
            if (!onCode(40, 0, kKeep, eJpSub::WaitBetClosed)) break;
            if (mpMode) mpMode->closeBetting();
            // A station without a stake keeps its payout allowed for the rest of the wait.
            if (mpSeat && mpSeat->getJpWaitStake() != 0) setHopperPayoutAllowed(false);
            lamp(45, 36);
            break;
        // This 39 is the phase that answers code 40, not the code 39 that ends the play early.
        case eJpSub::WaitBetClosed: onIdle(39, eJpState::Play, eJpSub::Play); break;
        case eJpSub::WaitPlayEnd:
            if (!onCode(48, 107, kKeep, eJpSub::WaitPlayEndIdle)) break;
            mEnding = true;
            lamp(42, 42);
            break;
        case eJpSub::WaitPlayEndIdle: onIdle(47, eJpState::Result, eJpSub::WaitLoss); break;
        case eJpSub::WaitJackpotWin:
            if (!code(39)) break;
            // Step 107 is also posted for the ordinary end at code 48, so the mode is told of the
            // jackpot before the step arrives. For that the code is tested by hand ahead of
            // onCode().
            if (mpMode) mpMode->setJackpotWon();
            onCode(39, 107, kKeep, eJpSub::WaitJackpotWinIdle);
            lamp(42, 42);
            break;
        case eJpSub::WaitJackpotWinIdle: onIdle(38, kKeep, eJpSub::WaitWinnerLamp); break;
        case eJpSub::WaitWinnerLamp:
            if (onCode(50, 0, kKeep, eJpSub::WaitWinnerLampIdle) && mStation >= 0 && mStation <= 5)
                lamp(60 + mStation, 60 + mStation);
            break;
        case eJpSub::WaitWinnerLampIdle:
            // Code 50 posted no step here, so the answer goes out without waiting for idle().
            phase(49);
            goSub(eJpSub::WaitJackpotPay);
            break;
        case eJpSub::WaitJackpotPay:
            if (onCode(51, 0, kKeep, eJpSub::WaitJackpotPayIdle)) lamp(42, 42);
            break;
        case eJpSub::WaitJackpotPayIdle: onIdle(50, kKeep, eJpSub::WaitJackpotClose); break;
        case eJpSub::WaitJackpotClose: onCode(52, 108, kKeep, eJpSub::WaitJackpotCloseIdle); break;
        case eJpSub::WaitJackpotCloseIdle: onIdle(51, eJpState::Settle, eJpSub::WaitEndOfPlay); break;
        case eJpSub::WaitLoss: onCode(49, 108, kKeep, eJpSub::WaitLossIdle); break;
        case eJpSub::WaitLossIdle: onIdle(48, eJpState::Settle, eJpSub::WaitEndOfPlay); break;
        case eJpSub::WaitEndOfPlay:
            if (endOfPlay()) go(eJpState::Hold, eJpSub::Hold);
            break;
        default:
            // Play to PlayLast: the codes 41-47 in turn, each answered at once.
            if (sub >= s32(eJpSub::Play) && sub <= s32(eJpSub::PlayLast)) {
                // Play + 4 stands for code 43, which is answered with 42.
                const u32 c = 41 + static_cast<u32>(sub - s32(eJpSub::Play)) / 2;
                if (!code(c)) break;
                if (c == 43) lamp(46, 37);
                if (c == 47) lamp(47, 38);
                phase(c - 1);
                // The sub-state advances by two because the odd ones, where the jackpot challenge
                // waits for idle, are not used in this mode.
                mSubState = c == 47 ? s32(eJpSub::WaitPlayEnd) : sub + 2;
            }
            break;
    }
}

// ---- Premium game ----

void cQelPremiumGameControlSatellite::init() {
    // As in the jackpot challenge, payout is off before the mode is prepared and no step of this
    // game allows it.
    setHopperPayoutAllowed(false);
    cQelModeControlSatellite::init();
}

void cQelPremiumGameControlSatellite::step() {
    static constexpr s32 kLamp[6] = {25, 27, 28, 26, 30, 29};
    switch (static_cast<ePremiumState>(mState)) {
        case ePremiumState::WaitIntro:
            // Pattern 24 is followed by one that belongs to the station, 28 for station 2 for
            // example. A station outside 0 to 5 passes -1 instead.
            if (onCode(54, 109, ePremiumState::IntroIdle, 0))
                setLamp(24, mStation >= 0 && mStation <= 5 ? kLamp[mStation] : -1);
            break;
        case ePremiumState::IntroIdle: onIdle(53, ePremiumState::WaitCountdown, 0); break;
        case ePremiumState::WaitCountdown: onCode(55, 110, ePremiumState::WaitCountdownEnd, 0); break;
        case ePremiumState::WaitCountdownEnd:
            // No code ends this wait; the seat's own countdown has to reach zero.
            if (mpSeat && mpSeat->getCountdown() != 0) break;
            setLamp(58, -1);
            go(ePremiumState::CountdownIdle, 0);
            break;
        case ePremiumState::CountdownIdle: onIdle(54, ePremiumState::WaitPlay, 0); break;
        case ePremiumState::WaitPlay:
            // Phase 55 is sent together with the step and does not wait for its end, since the
            // play is meant to run until code 57.
            if (onCode(56, 111, ePremiumState::WaitPlayEnd, 0)) phase(55);
            break;
        case ePremiumState::WaitPlayEnd:
            if (!code(57)) break;
            // Code 57 posts no step. The mode learns of the end through endPlay(), and the next
            // state waits for it to become idle before answering 56.
            if (mpMode) mpMode->endPlay();
            go(ePremiumState::PlayEndIdle, 0);
            break;
        case ePremiumState::PlayEndIdle:
            if (onIdle(56, ePremiumState::WaitResult, 0)) mEnding = true;
            break;
        case ePremiumState::WaitResult:
            if (!code(58)) break;
            // The lamp is set before step 112 is posted, so the code is tested by hand first.
            setLamp(winLamp(mpMode ? mpMode->getWinAmount() : 0), -1);
            onCode(58, 112, ePremiumState::ResultIdle, 0);
            break;
        case ePremiumState::ResultIdle: onIdle(57, ePremiumState::WaitSettle, 0); break;
        case ePremiumState::WaitSettle: onCode(59, 0, ePremiumState::SettleIdle, 0); break;
        case ePremiumState::SettleIdle: onIdle(58, ePremiumState::WaitEndOfPlay, 0); break;
        case ePremiumState::WaitEndOfPlay:
            if (endOfPlay()) go(ePremiumState::Hold, 1);
            break;
        default: break;
    }
}

// ---- Lucky challenge ----

cQelLuckyChallengeControlSatellite::cQelLuckyChallengeControlSatellite(s32 station, cQelCockpitSatellite* cockpit)
    : cQelModeControlSatellite(station, cQelGameBaseSatellite::MODE_LUCKY_2), mpCockpit(cockpit) {}

// A call from the destructor runs this class's end(), so the notices and the timer are removed
// even if nobody ended the control before.
cQelLuckyChallengeControlSatellite::~cQelLuckyChallengeControlSatellite() { end(); }

void cQelLuckyChallengeControlSatellite::init() {
    // The kind is read from the seat before the shared init() creates the mode from it. A kind
    // other than 1, or no seat, gives the second version.
    mKind = mpSeat && mpSeat->getLuckyKind() == 1 ? cQelGameBaseSatellite::MODE_LUCKY_1
                                                  : cQelGameBaseSatellite::MODE_LUCKY_2;
    cQelModeControlSatellite::init();
}

void cQelLuckyChallengeControlSatellite::end() {
    // Clears every link whatever the sub-state, because the control can be ended while a notice or
    // the timer is still up.
    for (UnitLink* l : {&mBetTimeNotice, &mGameStartNotice, &mGameEndNotice, &mPocketNotice, &mAllMessage,
                        &mLuckyMessage, &mBetTimer})
        qelKillUnit(*l);
    cQelModeControlSatellite::end();
}

// Takes the newest entry of the list as the ball's pocket, or -1 if the list is empty. It tells
// the mode, shows the notice and chooses the next sub-state, so it must run once per ball.
void cQelLuckyChallengeControlSatellite::pocket() {
    const u32 n = mpCommon ? mpCommon->getEntryListLength() : 0;
    const s32 pocket = n != 0 && mpCommon ? mpCommon->getEntry(n - 1) : -1;
    mLastPocket = pocket;
    if (mpMode) mpMode->setResultPocket(pocket);
    // The previous ball's notice has to go before its link is used for the new one.
    qelKillUnit(mPocketNotice);
    const bool first = mKind == cQelGameBaseSatellite::MODE_LUCKY_1;
    if (pocket == 4) lamp(6, 6);
    uQelNoticePocketIn* notice = uQelNoticePocketIn::createForLucky(pocket, first);
    if (!notice) {
        // No notice for this pocket here (the chance pocket, or ALL and
        // LUCKY in the second version): the ball is answered without one.
        if (pocket == 5 || pocket < 0 || pocket > 7)
            std::fprintf(stderr, "lucky challenge ST%d: pocket %d has no notice\n", mStation + 1, pocket);
        // Without a notice the lucky message is skipped too, even for pockets 6 and 7, because
        // ShowLuckyMessage is reached only past this point.
        goSub(eLuckySub::PocketIdle);
        return;
    }
    const char* layout = pocket == 4 ? "st\\cmn\\gui\\ntc_win_drask" : "st\\cmn\\gui\\ntc_win";
    qelAddStationNotice(mPocketNotice, mStation, notice, layout, 13);
    goSub((pocket == 6 || pocket == 7) ? eLuckySub::ShowLuckyMessage : eLuckySub::PocketIdle);
}

void cQelLuckyChallengeControlSatellite::step() {
    const s32 sub = mSubState;
    if (mState == s32(eLuckyState::Hold)) {
        if (sub == s32(eLuckySub::Suspended) && mResumeRequest) goSub(eLuckySub::Resumed);
        return;
    }
    // The split goes by number: sub-states below WaitLaunch belong to stepIntro(), the rest to
    // stepPlay(). A new sub-state must be placed on the right side of WaitLaunch or it will not be
    // served.
    if (sub < s32(eLuckySub::WaitLaunch))
        stepIntro(sub);
    else
        stepPlay(sub);
}

void cQelLuckyChallengeControlSatellite::stepIntro(s32 sub) {
    switch (static_cast<eLuckySub>(sub)) {
        case eLuckySub::WaitRule:
            if (onCode(74, 72, kKeep, eLuckySub::RuleIdle)) lamp(55, 55, 56);
            break;
        case eLuckySub::RuleIdle: onIdle(73, eLuckyState::Intro, eLuckySub::WaitIntro2); break;
        case eLuckySub::WaitIntro2: onCode(75, 73, kKeep, eLuckySub::Intro2Idle); break;
        case eLuckySub::Intro2Idle: onIdle(74, eLuckyState::Intro, eLuckySub::WaitIntro3); break;
        case eLuckySub::WaitIntro3: onCode(76, 74, kKeep, eLuckySub::Intro3Idle); break;
        case eLuckySub::Intro3Idle: onIdle(75, eLuckyState::Intro, eLuckySub::WaitIntro4); break;
        case eLuckySub::WaitIntro4: onCode(77, 75, kKeep, eLuckySub::Intro4Idle); break;
        case eLuckySub::Intro4Idle: onIdle(76, eLuckyState::BetTime, eLuckySub::WaitBetTime); break;
        case eLuckySub::WaitBetTime: {
            if (!code(61)) break;
            qelAddStationNotice(mBetTimeNotice, mStation, new uQelNoticeBetTime(), "st\\mini\\cmn\\gui\\bettime", 13);
            auto* timer = new uQelCommonBetTimer();
            timer->setup(false, mpCommon ? mpCommon->getBetTime() : 0, true, 5);
            // The timer is positioned only if it was really added to the station.
            if (qelAddStationNotice(mBetTimer, mStation, timer, "st\\cmn\\gui\\timebet", 13))
                timer->setPosition(160.0f, 396.0f);
            post(76);
            setHopperPayoutAllowed(true);
            showBetButtons();
            // Phase 60 goes out at once, without waiting for the step just posted, as bet time
            // runs until code 62.
            phase(60);
            goSub(eLuckySub::OpenBetTimer);
            break;
        }
        // The timer is created in one frame and opened in the next, and BetTimerFrame lets another
        // pass before the time is first refreshed.
        case eLuckySub::OpenBetTimer:
            if (uExtGUIInstantDisp* t = qelDisplayOf(mBetTimer)) t->open();
            goSub(eLuckySub::BetTimerFrame);
            break;
        case eLuckySub::BetTimerFrame: goSub(eLuckySub::BetTime); break;
        case eLuckySub::BetTime:
            if (cUnit* u = mBetTimer.get())
                if (auto* t = u->as<uQelCommonTimerBase>()) t->setTime(mpCommon ? mpCommon->getBetTime() : 0);
            if (!code(62)) break;
            if (uExtGUIInstantDisp* t = qelDisplayOf(mBetTimer)) t->close();
            qelKillUnit(mBetTimeNotice);
            if (mpMode) mpMode->endBetTime();
            goSub(eLuckySub::WaitBetClosed);
            break;
        case eLuckySub::WaitBetClosed: {
            uExtGUIInstantDisp* t = qelDisplayOf(mBetTimer);
            // Both the mode and the timer's closing must be finished before phase 61 is sent. A
            // timer that no longer exists does not hold the station up.
            if (!idle() || (t && !t->isClosed())) break;
            qelKillUnit(mBetTimer);
            phase(61);
            bool stock = false;
            // One bet other than zero among the four is enough to withdraw payout; with 0, 0, 20,
            // 0 it is withdrawn, with four zeros it stays allowed.
            for (u32 i = 0; mpSeat && i < 4; ++i) stock = stock || mpSeat->getLuckyBet(i) != 0;
            if (stock) setHopperPayoutAllowed(false);
            hideBetButtons();
            go(eLuckyState::Start, eLuckySub::WaitStartOrEnd);
            break;
        }
        case eLuckySub::WaitStartOrEnd:
            if (code(63)) {
                post(78);
                goSub(eLuckySub::StartIdle);
            } else if (code(72)) {
                // Code 72 instead of 63 means that this game is not played. The path goes straight
                // to WaitEndOfPlay after the answer, past the result steps and the win lamp.
                mEnding = true;
                post(77);
                goSub(eLuckySub::EndWithoutPlayIdle);
            }
            break;
        case eLuckySub::StartIdle: onIdle(62, eLuckyState::Start, eLuckySub::WaitGameStart); break;
        case eLuckySub::WaitGameStart: {
            if (!code(64)) break;
            post(79);
            auto* n = new uQelNoticeGameStart();
            if (qelAddStationNotice(mGameStartNotice, mStation, n, "st\\cmn\\gui\\startend_start", 13, 0x20000,
                                    0x800000))
                n->setPosition(640.0f, 210.0f);
            lamp(58, 58, 57);
            goSub(eLuckySub::WaitGameStartNotice);
            break;
        }
        case eLuckySub::WaitGameStartNotice:
            // The notice must be gone first and the mode idle as well; only then does phase 63
            // open the play.
            if (!isNoticeGone(mGameStartNotice)) break;
            onIdle(63, eLuckyState::Play, eLuckySub::WaitLaunch);
            break;
        case eLuckySub::EndWithoutPlayIdle: onIdle(71, eLuckyState::Result, eLuckySub::WaitEndOfPlay); break;
        default: break;
    }
}

void cQelLuckyChallengeControlSatellite::stepPlay(s32 sub) {
    switch (static_cast<eLuckySub>(sub)) {
        // The launch gets no answer of its own. The next phase is 65, sent from PocketIdle once
        // the pocket of code 66 has been dealt with.
        case eLuckySub::WaitLaunch: onCode(65, 80, kKeep, eLuckySub::WaitPocket); break;
        case eLuckySub::WaitPocket:
            if (code(66)) pocket();
            break;
        case eLuckySub::ShowLuckyMessage: {
            uExtGUIInstantDisp* n = qelDisplayOf(mPocketNotice);
            // The message waits for the pocket notice to be fully open, but not if that notice is
            // missing.
            if (n && !n->isOpen()) break;
            const bool all = mLastPocket == 6;
            cUnit* message = all ? static_cast<cUnit*>(new uQelNoticeLuckyMessageAll())
                                 : static_cast<cUnit*>(new uQelNoticeLuckyMessageLucky());
            qelAddStationNotice(all ? mAllMessage : mLuckyMessage, mStation, message,
                                all ? "st\\rlt\\lucky\\gui\\call_all" : "st\\rlt\\lucky\\gui\\call_center", 13, 0x20000,
                                0x800000);
            mFrame = 0;
            goSub(eLuckySub::LuckyMessageFrames);
            break;
        }
        case eLuckySub::LuckyMessageFrames:
            // mFrame starts at 0, so the message is removed on the 60th pass through this
            // sub-state.
            if (++mFrame < 60) break;
            qelKillUnit(mAllMessage);
            qelKillUnit(mLuckyMessage);
            goSub(eLuckySub::PocketIdle);
            break;
        case eLuckySub::PocketIdle: onIdle(65, eLuckyState::Play, eLuckySub::WaitNextOrEnd); break;
        // Three ways lead on from a pocket: code 68 for another ball, 70 for the result, 73 for
        // the end of the game.
        case eLuckySub::WaitNextOrEnd:
            if (code(68)) {
                post(81);
                mLastPocket = -1;
                go(eLuckyState::NextBall, eLuckySub::NextBallIdle);
            } else if (code(70)) {
                mEnding = true;
                go(eLuckyState::Result, eLuckySub::WaitResult);
            } else if (code(73)) {
                mEnding = true;
                // In the second version the end notice is shown before phase 72, unless the last
                // ball fell into pocket 4. Otherwise 72 is sent right away, and both ways meet in
                // WaitResult.
                if (mKind == cQelGameBaseSatellite::MODE_LUCKY_2 && mLastPocket != 4) {
                    go(eLuckyState::Result, eLuckySub::WaitGameEnd);
                } else {
                    phase(72);
                    go(eLuckyState::Result, eLuckySub::WaitResult);
                }
            }
            break;
        case eLuckySub::NextBallIdle:
            if (!idle()) break;
            phase(67);
            // The pocket notice stays up until the mode is ready for the next ball.
            qelKillUnit(mPocketNotice);
            go(eLuckyState::Play, eLuckySub::WaitLaunch);
            break;
        case eLuckySub::WaitGameEnd: {
            if (!code(73)) break;
            auto* n = new uQelNoticeGameEnd();
            if (qelAddStationNotice(mGameEndNotice, mStation, n, "st\\cmn\\gui\\startend_end", 13, 0x20000, 0x800000))
                n->setPosition(640.0f, 210.0f);
            goSub(eLuckySub::WaitGameEndNotice);
            break;
        }
        case eLuckySub::WaitGameEndNotice:
            if (!isNoticeGone(mGameEndNotice)) break;
            phase(72);
            goSub(eLuckySub::WaitResult);
            break;
        case eLuckySub::WaitResult: onCode(70, 85, kKeep, eLuckySub::ResultIdle); break;
        case eLuckySub::ResultIdle:
            if (!idle()) break;
            phase(69);
            // The win is read only now, after step 85 has been played out, and both lamp arguments
            // get the same pattern.
            lamp(winLamp(mpMode ? mpMode->getWinAmount() : 0), winLamp(mpMode ? mpMode->getWinAmount() : 0));
            goSub(eLuckySub::WaitSettle);
            break;
        case eLuckySub::WaitSettle: onCode(71, 87, kKeep, eLuckySub::SettleIdle); break;
        case eLuckySub::SettleIdle:
            if (!idle()) break;
            // Two steps run back to back here: 88 is posted once 87 is done, and phase 70 goes out
            // only when 88 has finished as well.
            post(88);
            goSub(eLuckySub::WaitCloseIdle);
            break;
        case eLuckySub::WaitCloseIdle: onIdle(70, eLuckyState::Result, eLuckySub::WaitEndOfPlay); break;
        case eLuckySub::WaitEndOfPlay:
            if (endOfPlay()) go(eLuckyState::Hold, eLuckySub::Resumed);
            break;
        default: break;
    }
}

// ---- The cockpit's bet buttons in the lucky challenge ----

void cQelLuckyChallengeControlSatellite::showBetButtons() {
    if (mpCockpit) mpCockpit->showBetButtons();
}

void cQelLuckyChallengeControlSatellite::hideBetButtons() {
    if (mpCockpit) mpCockpit->hideBetButtons();
}

void cQelModeControlSatellite::setHopperPayoutAllowed(bool on) {
    // The wish is recorded even when there is no mechanism interface or the station number is
    // negative; only the hardware call is left out then.
    mHopperAllowed = on;
    if (sQelSatelliteMechaInterface* mecha = sQelSerial::findMechaInterface(); mecha && mStation >= 0)
        mecha->setPayoutMode(static_cast<u32>(mStation), on ? 1 : 0);
}

void cQelModeControlSatellite::setLamp(s32 pattern, s32 following) {
    mLamp = pattern;
    mFollowingLamp = following;
    // The station check keeps a negative number from turning into a huge seat index in the cast.
    // The two members keep the pattern even if no LED control is found.
    if (cQelLedControl* led = sQelSerial::findLedControl(); led && mStation >= 0)
        led->setSeatPattern(static_cast<u32>(mStation), pattern, following);
}
