/*
 * Plays the emergency game on one station: call and window, start countdown, attacks by touch, end
 * notice and result. update reads the step from getState and runs the matching routine, which
 * moves through its own sub-state over many frames and calls resetStep when it is done. Attacks
 * are the exception: their step is answered at once, and a flag keeps the button working until the
 * end step clears it. Seat data supplies countdown, time, credit and win, while the payout object
 * collects the bets and the final win. Displays are held through links, and end removes what is
 * left.
 */
#include "game/satellite/modes/cQelEmergencySatellite.h"

#include "engine/core/VxArray.h"
#include "engine/gui/cGUIVariable.h"
#include "engine/gui/rGUI.h"
#include "game/common/sQelGesture.h"
#include "game/common/uExtGUIButton.h"
#include "game/common/uExtGUICounter.h"
#include "game/common/uQelCommonTimer.h"
#include "game/common/uQelNotice.h"
#include "game/satellite/records/cQelPayoutGames.h"
#include "game/satellite/seat/cQelSeatUnits.h"
#include "game/satellite/sound/cQelSoundSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"

VX_DTI_DEFINE(cQelEmergencySatellite, cQelGameBaseSatellite, 0);

// Registers how the mode is made, so an instance is created for the station given in the
// arguments.
QEL_REGISTER_MODE(cQelGameBaseSatellite::MODE_EMERGENCY, new cQelEmergencySatellite(args.mStation));

namespace {

constexpr u32 kTouchRow = 10;
constexpr u32 kAttackArea = 86;

// Every variable of the layout takes the value.
void setAllVariables(uExtGUI* gui, s32 value) {
    // The cast leaves out variables that are not integers.
    VxArray& vars = gui->getVariables();
    for (u32 i = 0; i < vars.getLength(); ++i)
        if (auto* v = dynamic_cast<cGUIVarInt*>(static_cast<cGUIVariable*>(vars.get(i)))) v->wrapValue(value, true);
}

// Digit part i shows digit i of the value (ones first); a part above the
// value's digits (but the ones) is blank.
void setDigitParts(uExtGUI* gui, u32 value, u32 parts) {
    // There are three part names, so parts must not exceed 3. With two parts, 7 gives sequence
    // 10007 and then the blank 10010. With three parts, 105 gives 10005, 10000 and 10001: the
    // middle zero shows because 105 reaches the limit of 10. The value 0 shows a single 0.
    static constexpr const char* kNames[] = {"insnum_1", "insnum_2", "insnum_3"};
    u32 v = value;
    u32 limit = 1;
    for (u32 i = 0; i < parts; ++i) {
        const bool shown = i == 0 || value >= limit;
        gui->setPartSequenceByName(kNames[i], shown ? static_cast<s32>(10000 + v % 10) : 10010);
        v /= 10;
        limit *= 10;
    }
}

}  // namespace

cQelEmergencySatellite::cQelEmergencySatellite(s32 station) : cQelGameBaseSatellite(station) {}

// Looked up anew on each call and may be null, so callers test it.
cQelDataSatellite* cQelEmergencySatellite::seat() const { return cQelSeatUnits::seatOf(mStation); }

// The caller owns the object; init stores it in mpPayout and end deletes it.
cQelPayoutEmergency* cQelEmergencySatellite::createPayout() {
    auto* payout = new cQelPayoutEmergency();
    payout->setup(mStation);
    return payout;
}

// The station is tested before the cast, since -1 as an unsigned number would become a huge row
// index.
bool cQelEmergencySatellite::isAttackTouched() const {
    const sQelGesture* g = sQelGesture::getInstance();
    return g && mStation >= 0 && g->isPressedRow10(static_cast<u32>(mStation), kAttackArea);
}

void cQelEmergencySatellite::setTouchAreas(bool on) {
    if (sQelGesture* g = sQelGesture::getInstance(); g && mStation >= 0)
        g->setAreaRow10(static_cast<u32>(mStation), on);
}

void cQelEmergencySatellite::playEffect(s32 n) {
    if (cQelSoundSatellite* s = cQelSoundSatellite::getInstance(); s && mStation >= 0)
        s->requestSatelliteSe(static_cast<u32>(mStation), n);
}

// The timer is only configured here; the caller adds it and links it, and openTimer starts it
// later.
cUnit* cQelEmergencySatellite::createTimer() {
    auto* timer = new uQelCommonGameTimer();
    timer->setup(false, 20, true, 5);
    timer->setPosition(640.0f, 336.0f, 0.0f);
    timer->setPriority(9500);
    timer->setScreenLayer(kScreenLayer);
    return timer;
}

// Takes a plain unit because the link holds one. A null pointer or a unit of another type fails
// the cast and is ignored, as in closeTimer and showTime.
void cQelEmergencySatellite::openTimer(cUnit* timer) {
    if (auto* t = dynamic_cast<uQelCommonTimerBase*>(timer)) t->open();
}

void cQelEmergencySatellite::closeTimer(cUnit* timer) {
    if (auto* t = dynamic_cast<uQelCommonTimerBase*>(timer)) t->close();
}

void cQelEmergencySatellite::showTime(cUnit* timer, u32 seconds) {
    if (auto* t = dynamic_cast<uQelCommonTimerBase*>(timer)) t->setTime(seconds);
}

u32 cQelEmergencySatellite::layerBits() const { return cQelSeatUnits::modeLayer(mStation); }
// Odd and even stations use different masks, which share the bit 0x4000000 and no other; station 3
// gets 0x4280000, station 4 gets 0x4140000.
u64 cQelEmergencySatellite::groupMask() const { return (mStation & 1) ? 0x4280000u : 0x4140000u; }

bool cQelEmergencySatellite::init() {
    // Keeps an object that already exists, so a repeated init loses no recorded bets.
    if (!mpPayout) mpPayout = createPayout();
    return true;
}

// Works from any point of the game. Touch areas go off even if the intro never switched them on,
// and the nulled payout pointer allows a second call.
void cQelEmergencySatellite::end() {
    for (UnitLink* l : {&mDim, &mCountdown, &mStartNotice, &mEndNotice, &mCall, &mWindow, &mButton, &mTimer,
                        &mResultBase, &mResultHit, &mResultWin, &mResultTotal, &mVerdict})
        cQelSeatUnits::kill(*l);
    setTouchAreas(false);
    delete mpPayout;
    mpPayout = nullptr;
}

void cQelEmergencySatellite::update() {
    if (mSuspended) return;
    // Runs ahead of the step, so the button and the time display keep going in frames where no
    // attack step stands.
    if (mAttacksActive) handleAttackButton();
    switch (static_cast<eStep>(getState())) {
        case eStep::Prepare:
        case eStep::Wait: resetStep(); break;
        case eStep::Intro: runIntro(); break;
        case eStep::StartCountdown: runStartCountdown(); break;
        case eStep::Attack:
            // Answering right away does not end the attacks: mAttacksActive stays set until
            // runEnd. The button is handled from the next frame on, as the check above has already
            // passed.
            if (!mAttacksActive) {
                mAttacksActive = 1;
                resetStep();
            }
            break;
        case eStep::End: runEnd(); break;
        case eStep::Result: runResult(); break;
        default: break;
    }
}

// Handles one frame of attacking: the button is enabled while the seat has credit room for at
// least 1, a touch places a bet of 1, and the remaining time is shown.
void cQelEmergencySatellite::handleAttackButton() {
    cQelDataSatellite* s = seat();
    auto* button = cQelSeatUnits::as<uExtGUIButton>(mButton);
    const bool enabled = s && s->getCreditRoom() >= 1;
    if (button) button->setEnable(enabled);
    // Touches are not looked at while the guard counts down. A guard of 3, for instance, would
    // skip the next three frames and accept a touch on the fourth.
    if (mRepeatGuard > 0) {
        --mRepeatGuard;
    } else if (enabled && isAttackTouched()) {
        mRepeatGuard = kRepeatGuard;
        // The payout's bet grows only when the seat has accepted the bet, which keeps the two in
        // agreement. The seat cannot be null here, because enabled already requires it.
        if (s->placeFinalBet(1) && mpPayout) ++mpPayout->mBet;
        if (button) button->press();
    }
    showTime(cQelSeatUnits::get(mTimer), s ? s->getSecondsLeft() : 0);
}

// Shows the dimming and the call, then the window and a disabled button. Done is not left again in
// here, so another intro step would be answered without showing anything.
void cQelEmergencySatellite::runIntro() {
    switch (mIntroSub) {
        case eIntro::ShowCall: {
            if (auto* dim = cQelSeatUnits::show<uExtGUIInstantDisp>(mDim, "st\\cmn\\sceneeff\\gui\\dim", 7000,
                                                                    kScreenLayer, kMoveLine, groupMask(), layerBits()))
                dim->open();
            cQelSeatUnits::kill(mCall);
            auto* call = new uGUI();
            rGUI* layout = uExtGUI::loadGuiResource("st\\rlt\\kinkyu\\gui\\call_final");
            call->setResource(layout);
            // Gives back the reference obtained by loading, once the unit has been given the
            // layout.
            layout->release();
            call->setPriority(9000);
            call->setScreenLayer(kScreenLayer);
            // The link is set only for a unit that was really added, so later states see either a
            // live call or none.
            if (cQelSeatUnits::add(call, kMoveLine, groupMask(), layerBits())) {
                mCall.set(call);
                call->setPlay(1);
            }
            // Touches are possible from here on but have no effect yet, since they are read only
            // while mAttacksActive is set.
            setTouchAreas(true);
            mIntroSub = eIntro::WaitDim;
            break;
        }
        case eIntro::WaitDim:
            if (cQelSeatUnits::isOpen(mDim)) mIntroSub = eIntro::ShowWindow;
            break;
        case eIntro::ShowWindow: {
            auto* call = dynamic_cast<uGUI*>(cQelSeatUnits::get(mCall));
            // Waits for the call animation to stop; if there is no call unit, the window follows
            // at once.
            if (call && call->isPlaying()) break;
            cQelSeatUnits::kill(mCall);
            cQelSeatUnits::kill(mWindow);
            auto* window = new uGUI();
            rGUI* layout = uExtGUI::loadGuiResource("st\\rlt\\kinkyu\\gui\\window_final");
            window->setResource(layout);
            layout->release();
            window->setPriority(9100);
            window->setScreenLayer(kScreenLayer);
            if (cQelSeatUnits::add(window, kMoveLine, groupMask(), layerBits())) {
                mWindow.set(window);
                window->setPlay(1);
            }
            cQelSeatUnits::kill(mButton);
            auto* button = new uExtGUIButton();
            cQelSeatUnits::setUp(button, "st\\rlt\\kinkyu\\gui\\btn_atk", 9200, kScreenLayer, nullptr, layerBits());
            button->setParts("insanm");
            if (cQelSeatUnits::add(button, kMoveLine, groupMask(), layerBits())) {
                mButton.set(button);
                button->open();
                // Starts disabled; handleAttackButton decides each frame once the attacks begin.
                button->setEnable(false);
            }
            mIntroSub = eIntro::Done;
            break;
        }
        case eIntro::Done: resetStep(); break;
        default: break;
    }
}

void cQelEmergencySatellite::runStartCountdown() {
    const cQelDataSatellite* s = seat();
    // The count comes from the seat data, not from frames counted here. Without a seat it is 0, so
    // the countdown runs through instead of hanging.
    const u32 c = s ? s->getCountdown() : 0;
    auto* counter = cQelSeatUnits::as<uExtGUICounter>(mCountdown);
    switch (mCountdownSub) {
        case eCountdown::ShowCounter:
            counter =
                cQelSeatUnits::show<uExtGUICounterPlus>(mCountdown, "st\\cmn\\gui\\startend_cnt", 9600, kScreenLayer,
                                                        kMoveLine, groupMask(), layerBits(), nullptr);
            if (counter) {
                counter->setNumberParts("setnum_BLU", "insnum_BLU_1");
                counter->setDigitStyle(1);
                counter->setValue(3);
                counter->setPosition(640.0f, 496.0f, 0.0f);
                counter->open();
            }
            cQelSeatUnits::kill(mTimer);
            if (cUnit* timer = createTimer()) {
                if (cQelSeatUnits::add(timer, kMoveLine, groupMask(), layerBits())) mTimer.set(timer);
            }
            mCountdownSub = eCountdown::OpenTimer;
            break;
        case eCountdown::OpenTimer:
            // The timer opens after the counter has opened, or at once if no counter could be
            // shown.
            if (!counter || counter->isOpen()) {
                openTimer(cQelSeatUnits::get(mTimer));
                mCountdownSub = eCountdown::Three;
            }
            break;
        // The counter starts at 3 and changes to 2 when the count drops below 3. One digit is
        // handled per frame: if the count falls straight to 0, this frame shows 2, the next shows
        // 1, and the one after replaces the counter with the start notice.
        case eCountdown::Three:
            if (c < 3) {
                if (counter) counter->setValue(2);
                mCountdownSub = eCountdown::Two;
            }
            break;
        case eCountdown::Two:
            if (c < 2) {
                if (counter) counter->setValue(1);
                mCountdownSub = eCountdown::One;
            }
            break;
        case eCountdown::One:
            if (c == 0) {
                cQelSeatUnits::kill(mCountdown);
                cQelSeatUnits::kill(mStartNotice);
                auto* notice = new uQelNoticeGameStartLarge();
                notice->setSeat(mStation);
                notice->setSize(4);
                notice->setPriority(9600);
                if (cQelSeatUnits::add(notice, kMoveLine, groupMask(), layerBits())) mStartNotice.set(notice);
                mCountdownSub = eCountdown::WaitStartNotice;
            }
            break;
        case eCountdown::WaitStartNotice:
            // An empty link means the notice has gone, or could not be added, and either way the
            // step can be answered.
            if (!cQelSeatUnits::get(mStartNotice)) mCountdownSub = eCountdown::Done;
            break;
        case eCountdown::Done: resetStep(); break;
        default: break;
    }
}

void cQelEmergencySatellite::runEnd() {
    switch (mEndSub) {
        case eEnd::CloseAttack:
            // Cleared first, so from the next frame no attack is taken and the button is not
            // enabled again while it hides.
            mAttacksActive = 0;
            if (auto* button = cQelSeatUnits::as<uExtGUIButton>(mButton)) button->hide();
            closeTimer(cQelSeatUnits::get(mTimer));
            mEndSub = eEnd::ShowEndNotice;
            break;
        case eEnd::ShowEndNotice: {
            cQelSeatUnits::kill(mEndNotice);
            auto* notice = new uQelNoticeGameEnd();
            notice->setSeat(mStation);
            notice->setSize(4);
            notice->setPriority(9600);
            if (cQelSeatUnits::add(notice, kMoveLine, groupMask(), layerBits())) mEndNotice.set(notice);
            mEndSub = eEnd::WaitEndNotice;
            break;
        }
        case eEnd::WaitEndNotice:
            if (!cQelSeatUnits::get(mEndNotice)) {
                // The hidden button is removed only after the end notice has gone.
                cQelSeatUnits::kill(mButton);
                mEndSub = eEnd::Done;
            }
            break;
        case eEnd::Done: resetStep(); break;
        default: break;
    }
}

// Lowers the counter and reports whether it has reached 0, so it must be called once per frame. A
// start value of 30 gives true on the 30th call, and at 0 it stays true.
bool cQelEmergencySatellite::counterDone() {
    if (mResultCounter > 0) --mResultCounter;
    return mResultCounter == 0;
}

// Goes from the verdict to the result screens and then to the settlement. Good and bad verdicts
// differ in picture, sound and holding time; both lead to the same win display.
void cQelEmergencySatellite::runResult() {
    cQelDataSatellite* s = seat();
    auto* verdict = cQelSeatUnits::as<uExtGUIInstantDisp>(mVerdict);
    switch (mResultSub) {
        // Without seat data the result counts as bad.
        case eResult::Judge: mResultSub = s && s->isModeSucceeded() ? eResult::ShowGood : eResult::ShowBad; break;
        case eResult::ShowGood:
        case eResult::ShowBad: {
            const bool good = mResultSub == eResult::ShowGood;
            verdict = cQelSeatUnits::show<uExtGUIInstantDisp>(
                mVerdict, good ? "st\\cmn\\gui\\result_good" : "st\\cmn\\gui\\result_bad", 9600, kScreenLayer,
                kMoveLine, groupMask(), layerBits(), "insmlt");
            if (verdict) {
                verdict->findItemInParts("setmlt", 10021);
                verdict->setPosition(640.0f, 464.0f, 0.0f);
                verdict->open();
            }
            playEffect(good ? 98 : 118);
            mResultSub = good ? eResult::WaitGoodOpen : eResult::WaitBadOpen;
            break;
        }
        case eResult::WaitGoodOpen:
        case eResult::WaitBadOpen:
            // A verdict that could not be shown does not hold up the result.
            if (!verdict || verdict->isOpen()) {
                mResultCounter = mResultSub == eResult::WaitGoodOpen ? 150 : 60;
                mResultSub = mResultSub == eResult::WaitGoodOpen ? eResult::HoldGood : eResult::HoldBad;
            }
            break;
        case eResult::HoldGood:
        case eResult::HoldBad:
            if (counterDone()) {
                // Closing takes time, so the next state waits until the display is gone before the
                // result base opens.
                cQelSeatUnits::close(mVerdict);
                mResultSub = mResultSub == eResult::HoldGood ? eResult::WaitGoodGone : eResult::WaitBadGone;
            }
            break;
        case eResult::WaitGoodGone:
        case eResult::WaitBadGone:
            if (cQelSeatUnits::isGone(mVerdict)) mResultSub = eResult::ShowBase;
            break;
        case eResult::ShowBase: {
            // Read once and kept, so the figures on screen, the payout and the settlement agree
            // even if the seat data changes meanwhile.
            mWin = s ? s->getEmergencyWin() : 0;
            if (auto* base =
                    cQelSeatUnits::show<uExtGUIInstantDisp>(mResultBase, "st\\rlt\\kinkyu\\gui\\result_base", 9300,
                                                            kScreenLayer, kMoveLine, groupMask(), layerBits()))
                base->open();
            playEffect(25);
            mResultSub = eResult::WaitBase;
            break;
        }
        case eResult::WaitBase:
            if (cQelSeatUnits::isAbsentOrOpen(mResultBase)) {
                // Starts the timed sequence. Counted from the frame in which the base is found
                // open, the hits appear at frame 30, the win at 45, the total at 65, and the three
                // are removed at 155.
                mResultCounter = 30;
                mResultSub = eResult::ShowHits;
            }
            break;
        case eResult::ShowHits:
            if (counterDone()) {
                if (auto* hit =
                        cQelSeatUnits::show<uExtGUIInstantDisp>(mResultHit, "st\\rlt\\kinkyu\\gui\\result_hit", 9301,
                                                                kScreenLayer, kMoveLine, groupMask(), layerBits())) {
                    // Shows a third of the win, rounded down, on two digit parts: a win of 21
                    // shows 7 with a blank tens digit.
                    setDigitParts(hit, mWin / 3, 2);
                    setAllVariables(hit, 2);
                    hit->open();
                }
                mResultCounter = 15;
                playEffect(110);
                mResultSub = eResult::ShowWin;
            }
            break;
        case eResult::ShowWin:
            if (counterDone()) {
                if (auto* win =
                        cQelSeatUnits::show<uExtGUIInstantDisp>(mResultWin, "st\\rlt\\kinkyu\\gui\\result_win", 9302,
                                                                kScreenLayer, kMoveLine, groupMask(), layerBits()))
                    win->open();
                mResultCounter = 20;
                playEffect(110);
                mResultSub = eResult::ShowTotal;
            }
            break;
        case eResult::ShowTotal:
            if (counterDone()) {
                if (auto* total = cQelSeatUnits::show<uExtGUIInstantDisp>(
                        mResultTotal, "st\\rlt\\kinkyu\\gui\\result_total", 9303, kScreenLayer, kMoveLine, groupMask(),
                        layerBits())) {
                    // The whole win on three digit parts: 21 shows as 1, 2 and a blank hundreds
                    // part.
                    setDigitParts(total, mWin, 3);
                    setAllVariables(total, 3);
                    total->open();
                }
                mResultCounter = 90;
                playEffect(77);
                mResultSub = eResult::HoldTotal;
            }
            break;
        case eResult::HoldTotal:
            if (counterDone()) {
                // The values vanish at once, while the base they lie on is closed in the next
                // state and awaited in the one after.
                cQelSeatUnits::kill(mResultTotal);
                cQelSeatUnits::kill(mResultWin);
                cQelSeatUnits::kill(mResultHit);
                mResultSub = eResult::CloseBase;
            }
            break;
        case eResult::CloseBase:
            cQelSeatUnits::close(mResultBase);
            mResultSub = eResult::Settle;
            break;
        case eResult::Settle:
            if (!cQelSeatUnits::isGone(mResultBase)) break;
            if (mpPayout) {
                // The payout receives the win before end is called on it.
                mpPayout->mBaseWin = mWin;
                mpPayout->mFinalWin = mWin;
                mpPayout->end();
            }
            // Happens a single time per result, because the sub-state moves on to Done in this
            // same frame. Repeating it would settle the same win again.
            if (s) s->settleEmergency(mWin);
            cQelSeatUnits::kill(mWindow);
            cQelSeatUnits::close(mDim);
            setTouchAreas(false);
            mResultSub = eResult::Done;
            break;
        // The step is answered only now, after settlement, one frame after the dimming was told to
        // close.
        case eResult::Done: resetStep(); break;
        default: break;
    }
}
