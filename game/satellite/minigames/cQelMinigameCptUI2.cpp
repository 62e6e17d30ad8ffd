/*
 * Runs the cockpit shared by the minigames: counters, change button, bet-time panel, dice display,
 * win roulette and odds table. After setup, update does the work by stepping four small state
 * machines in a fixed order: get notice, bet phase, roulette, odds phase. openBetTime starts the
 * bet phase, which closes the panel on request, lets a running roulette finish and then runs the
 * odds table to its end. The machines talk through their phase members and through the seat data,
 * where the bet phase leaves the value that the roulette shows. Missing displays mostly count as
 * finished, so a phase does not hang on them.
 */
#include "game/satellite/minigames/cQelMinigameCptUI2.h"

#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/rGUI.h"
#include "engine/scene/sUnit.h"
#include "game/common/sQelGesture.h"
#include "game/common/uExtGUIButton.h"
#include "game/common/uExtGUICounter.h"
#include "game/common/uQelGUIMultiDisp.h"
#include "game/satellite/minigames/cQelMiniGameSound.h"
#include "game/satellite/minigames/cQelMinigameBase.h"
#include "game/satellite/minigames/cQelMinigameOdds.h"
#include "game/satellite/minigames/uQelMinigameBetTime3.h"
#include "game/satellite/minigames/uQelMinigameDiceGetNotice2.h"
#include "game/satellite/records/cQelPayoutMinigame.h"
#include "game/satellite/state/cQelDataCommonSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/state/cQelSatelliteFlowServices.h"

VX_DTI_DEFINE(cQelMinigameCptUI2, cQelMinigameObject, 0);
VX_DTI_DEFINE_NAMED(cQelMinigameCptUI2::uQelDiceChanceGUI, "cQelMinigameCptUI2::uQelDiceChanceGUI", uExtGUI, 0);

namespace {

// A display that is gone counts as ended, which keeps the roulette from waiting on it.
bool partEnded(uQelGUIMultiDisp* d) { return !d || d->isAnimationEnd(); }

}  // namespace

// ---- Dice-chance display ----

void cQelMinigameCptUI2::uQelDiceChanceGUI::setResource(rGUI* layout) {
    bindLayout(layout);
    startPlayback(true);
    // The other methods check mpPart for null, so a layout without this part leaves the display
    // still but usable.
    mpPart = findAnimationPart("insmlt");
}

void cQelMinigameCptUI2::uQelDiceChanceGUI::setLook(s32 partSequence, s32 item) {
    if (!mpPart) return;
    playPart(mpPart, partSequence, true);
    // Item 0 means that the item already showing is kept, as when the last dice is used.
    if (item != 0) setItemSequence(mpPart, "setmlt", item);
}

// Dice beyond kMaxDice are dropped, and a full display ignores the call.
void cQelMinigameCptUI2::uQelDiceChanceGUI::addDice(s32 n) {
    if (n <= 0 || mCount >= kMaxDice) return;
    // Marks an animation in progress: isDiceChanceIdle reports busy until move sees the part end.
    mDirty = 1;
    // Chosen before mCount changes, as the first dice to arrive has its own look. From empty,
    // adding 2 plays 10020 with item 10021; one more then plays 10021 with item 10022, if kMaxDice
    // allows it.
    const s32 look = mCount == 0 ? 10020 : 10021;
    mCount = mCount + n > kMaxDice ? kMaxDice : mCount + n;
    setLook(look, 10019 + mCount);
}

// Using more dice than are held empties the display. With 3 held, using 1 plays 10022 with item
// 10021, while using all 3 plays 10023 and leaves the item alone.
void cQelMinigameCptUI2::uQelDiceChanceGUI::useDice(s32 n) {
    if (n <= 0 || mCount == 0) return;
    mDirty = 1;
    mCount = n < mCount ? mCount - n : 0;
    setLook(mCount == 0 ? 10023 : 10022, mCount != 0 ? 10019 + mCount : 0);
    // Cleared so that move can raise it again for this use; update fires the flight effect on it.
    mReady = 0;
}

void cQelMinigameCptUI2::uQelDiceChanceGUI::move() {
    uExtGUI::move();
    if (!mDirty) return;
    // The animation has ended, so the display settles into its resting look, with the count or
    // empty. Without a part the flag is cleared too, so that nobody waits for it.
    if (!mpPart || isPartEnded(mpPart)) {
        mDirty = 0;
        if (mCount != 0)
            setLook(kSeqShown, 10019 + mCount);
        else
            setLook(10024, 0);
        return;
    }
    const s32 seq = mpPart->getSequence();
    // Raised while a use animation is still playing, not at its end; the looks of addDice do not
    // raise it.
    if (seq == 10022 || seq == 10023) mReady = 1;
}

// ---- Cockpit ----

cQelMinigameCptUI2::~cQelMinigameCptUI2() {
    for (UnitLink* l :
         {&mOwnUnit, &mChangeButton, &mPayoutCounter, &mBetCounter, &mStockCounter, &mFlame, &mFlameEffect,
          &mFlameEffect2, &mBetTime, &mGetNotice, &mDiceChance, &mWinNotice, &mWinBalloon, &mWinDim})
        cQelMinigameObject::killLink(*l);
    // Released only after the displays are killed, as the payout counter is built from one of
    // these layouts.
    for (rGUI*& l : mpCounterLayout) {
        if (l) l->release();
        l = nullptr;
    }
    setTouchRow(false);
}

// Looks up just what is still missing and keeps what it found, so it can be called again at little
// cost. True means that both the seat and the common data are there.
bool cQelMinigameCptUI2::resolveData() {
    if (!mpSeat || !mpCommon) {
        if (cQelSatelliteFlowServices* flow = cQelSatelliteFlowServices::getInstance()) {
            if (!mpSeat) mpSeat = flow->getDataSatellite(static_cast<u32>(mStation));
            if (!mpCommon) mpCommon = flow->getDataCommon();
        }
    }
    return mpSeat && mpCommon;
}

void cQelMinigameCptUI2::playSe(s32 id) {
    if (mpSound) mpSound->playCommon(id);
}

void cQelMinigameCptUI2::setTouchRow(bool on) {
    if (sQelGesture* touch = sQelGesture::getInstance())
        touch->setSlotButton(static_cast<u32>(mStation), static_cast<u32>(mUnitIndex), on);
}

// The caller owns the new panel until the scene accepts it; openBetTime deletes it otherwise.
uQelMinigameBetTime3* cQelMinigameCptUI2::createBetTime(bool variant) {
    return new uQelMinigameBetTime3(mStation, mUnitIndex, this, variant);
}

// The table is borrowed: the destructor here does not delete it. It gets the sound known at this
// moment, so mpSound should be set first.
void cQelMinigameCptUI2::setOdds(cQelMinigameOddsBase* odds) {
    mpOdds = odds;
    if (mpOdds) mpOdds->setSound(mpSound);
}

void cQelMinigameCptUI2::loadCounterLayout(u32 index, const char* path) {
    // There are two layouts: 0 for the usual payout counter and 1 for the alternative one.
    if (index > 1) return;
    if (mpCounterLayout[index]) mpCounterLayout[index]->release();
    mpCounterLayout[index] = uExtGUI::loadGuiResource(path);
}

uExtGUIButton* cQelMinigameCptUI2::getChangeButton() const {
    return cQelMinigameObject::linked<uExtGUIButton>(mChangeButton);
}
uQelMinigameBetTime3* cQelMinigameCptUI2::getBetTime() const {
    return cQelMinigameObject::linked<uQelMinigameBetTime3>(mBetTime);
}
cQelMinigameCptUI2::uQelDiceChanceGUI* cQelMinigameCptUI2::getDiceChance() const {
    return cQelMinigameObject::linked<uQelDiceChanceGUI>(mDiceChance);
}
uQelGUIMultiDisp* cQelMinigameCptUI2::getWinNotice() const {
    return cQelMinigameObject::linked<uQelGUIMultiDisp>(mWinNotice);
}
uQelGUIMultiDisp* cQelMinigameCptUI2::getWinBalloon() const {
    return cQelMinigameObject::linked<uQelGUIMultiDisp>(mWinBalloon);
}
uQelGUIMultiDisp* cQelMinigameCptUI2::getWinDim() const {
    return cQelMinigameObject::linked<uQelGUIMultiDisp>(mWinDim);
}

// Replaces the payout counter. The old one goes even when no new one can be made, and layoutIndex
// must be 0 or 1, as it is not checked here.
void cQelMinigameCptUI2::buildPayoutCounter(u32 layoutIndex, u32 priority, u32 value) {
    cQelMinigameObject::killLink(mPayoutCounter);
    if (mPayoutSuppressed || !mpCounterLayout[layoutIndex]) return;
    auto* counter = new uExtGUICounterPlus();
    if (!addDisplay(mPayoutCounter, counter, mpCounterLayout[layoutIndex], priority, 10, getViewMask(), kMoveLine,
                    getGroupMask()))
        return;
    counter->setNumberParts("setnum", "insnum_1", "insnum_2", "insnum_3", "insnum_4", "insnum_5", "insnum_6");
    counter->setParts("insanm");
    counter->setDigitStyle(digitsOf(value));
    counter->setValue(value);
    counter->open();
}

// Counter layout 0 and the payout should be set before this runs: without the layout there is no
// payout counter, and without the payout it starts at 0.
void cQelMinigameCptUI2::setup() {
    resolveData();
    const u32 view = getViewMask();
    const u64 group = getGroupMask();
    auto* change = new uExtGUIButton();
    if (addDisplay(mChangeButton, change, "st\\mini\\cmn\\gui\\btn_gamechange", 1000, 30, view, kMoveLine, group))
        change->setParts("insanm");
    auto counter = [&](UnitLink& link, const char* path, u32 priority, s32 digits) {
        auto* c = new uExtGUISimpleCounter();
        if (!addDisplay(link, c, path, priority, 30, view, kMoveLine, group)) return;
        c->setParts("insmlt");
        // Just two shapes are handled: 4 digits for the bet counter, and six number parts for any
        // other count.
        if (digits == 4)
            c->setNumberParts("setnum", "insnum_1", "insnum_2", "insnum_3", "insnum_4");
        else
            c->setNumberParts("setnum", "insnum_1", "insnum_2", "insnum_3", "insnum_4", "insnum_5", "insnum_6");
        c->setDigitCount(digits);
        c->setValue(0);
    };
    counter(mBetCounter, "st\\mini\\cmn\\gui\\bet_mdl", 7000, 4);
    counter(mStockCounter, "st\\mini\\cmn\\gui\\stock_mdl", 7100, 6);
    addDisplay(mDiceChance, new uQelDiceChanceGUI(), "st\\mini\\cmn\\gui\\dicemachine", 7000, 10, view, kMoveLine,
               group);
    auto multi = [&](UnitLink& link, const char* path, u32 priority, u32 layer) {
        auto* d = new uQelGUIMultiDisp();
        // Null tells the caller that there is no display to set up further; most callers below
        // need only the link.
        if (!addDisplay(link, d, path, priority, layer, view, kMoveLine, group))
            return static_cast<uQelGUIMultiDisp*>(nullptr);
        d->setParts("insmlt");
        return d;
    };
    if (uQelGUIMultiDisp* flame = multi(mFlame, "st\\mini\\cmn\\gui\\baseflm", 2000, 50)) {
        flame->setItemSequenceInParts("setmlt", 10027);
        flame->setPlay(1);
        flame->playSequence(uExtGUI::kSeqShown, true);
    }
    multi(mFlameEffect, "st\\mini\\cmn\\gui\\baseflmeff", 2100, 50);
    multi(mFlameEffect2, "st\\mini\\cmn\\gui\\baseflmeff2", 2050, 50);
    buildPayoutCounter(0, 2100, mpPayout ? static_cast<u32>(mpPayout->getCounterValue()) : 0u);
    multi(mWinNotice, "st\\mini\\cmn\\gui\\win_x_ntc", 7201, 30);
    multi(mWinBalloon, "st\\mini\\cmn\\gui\\win_x_bln", 7203, 30);
    multi(mWinDim, "st\\mini\\cmn\\gui\\win_x_dim", 7200, 30);
}

void cQelMinigameCptUI2::removePayoutCounter() {
    cQelMinigameObject::killLink(mPayoutCounter);
    // Stays set, so a later swapPayoutCounter does not bring the counter back.
    mPayoutSuppressed = 1;
}

void cQelMinigameCptUI2::swapPayoutCounter(bool alternative) {
    // Read before the rebuild, which kills the counter holding the value.
    const u32 value = getPayoutCounterValue();
    buildPayoutCounter(alternative ? 1 : 0, 2101, value);
}

void cQelMinigameCptUI2::removeChangeButton() {
    cQelMinigameObject::killLink(mChangeButton);
    // The touch row goes with the button, or the slot would still take presses for a button that
    // is gone.
    setTouchRow(false);
}

void cQelMinigameCptUI2::onRequest(s32 request) {
    if (request == cQelMinigameBase::STEP_BET_TIME || request == cQelMinigameBase::STEP_LATE) {
        setTouchRow(true);
        if (uExtGUIButton* b = getChangeButton()) {
            b->open();
            // With link flag 128 set the button is opened but hidden; update applies the same rule
            // on each pass.
            if (resolveData() && mpSeat->testLinkFlag(128)) b->setDisplaySwitch(false);
        }
    } else if (request == cQelMinigameBase::STEP_PLAY_WITH_BET) {
        removeChangeButton();
    }
}

bool cQelMinigameCptUI2::setBetCount(u32 stock) {
    auto* bet = cQelMinigameObject::linked<uExtGUISimpleCounter>(mBetCounter);
    // An unchanged bet stops here, so the payout is not stepped and judged again for it. Without a
    // linked counter the call goes on.
    if (bet && bet->getShownValue() == stock) return false;
    setBetCounterValue(stock);
    removeChangeButton();
    s32 dice = 0;
    u32 previous = 0;
    if (mpPayout) {
        // The old bet comes from the payout, not from the counter, and has to be read before it is
        // overwritten.
        previous = mpPayout->mBet;
        mpPayout->mBet = stock;
        mpPayout->step();
        mpPayout->judge();
        // Read after step and judge have run with the new bet, then added to the running total.
        dice = mpPayout->mAppearCount;
        mpPayout->mDiceAppeared += dice;
        setPayoutCounterValue(static_cast<u32>(mpPayout->getCounterValue()));
    }
    // The new bet changes the odds each line shows; where the ladder
    // stands is the game's count (lines, chains, catches, rooms, balloons),
    // which the game moves itself.
    if (mpOdds) mpOdds->refreshOdds();
    if (uQelMinigameBetTime3* panel = getBetTime())
        panel->addAward(static_cast<s32>(stock > previous ? stock - previous : 0u), dice, 0);
    return true;
}

void cQelMinigameCptUI2::openBetTime(bool variant) {
    // A second call is ignored while a bet time runs or its panel is still linked; the bet phase
    // clears mOpened when the odds table is done.
    if (mOpened || mBetTime.get()) return;
    mOpened = 1;
    mBetPhase = BET_OPENING;
    // Drops a close request left from earlier, which would otherwise shut the new panel as soon as
    // it is shown.
    mCloseRequest = 0;
    // A table stopped by holdOdds goes on with the new bet time.
    if (mpOdds && mOddsPhase == ODDS_HELD) mOddsPhase = ODDS_RUN;
    uQelMinigameBetTime3* panel = createBetTime(variant);
    if (panel) {
        panel->setDrawView(getViewMask());
        panel->setSeatData(mpSeat, mpCommon);
        panel->setStationValues(mSecondButton != 0, mThreshold);
        sUnit* units = sUnit::getInstance();
        if (units && units->addUnit(8, panel, getGroupMask()))
            mBetTime = panel;
        else
            delete panel;
    }
    if (uQelDiceChanceGUI* chance = getDiceChance()) {
        // Marked dirty so that move settles the look again when this animation ends.
        chance->setDirty();
        if (chance->getCount() != 0)
            chance->setLook(10024, 10019 + chance->getCount());
        else
            chance->setLook(10024, 0);
    }
    openCounters();
}

bool cQelMinigameCptUI2::isBetShown() const {
    uQelMinigameBetTime3* panel = getBetTime();
    return panel && panel->isShown();
}

void cQelMinigameCptUI2::killBetTime() {
    // Bets are stopped first, while the panel can still be reached.
    if (uQelMinigameBetTime3* panel = getBetTime()) panel->stopBets();
    cQelMinigameObject::killLink(mBetTime);
}

// Gives the flame and the bet and stock counters the same item, so that their looks change
// together.
void cQelMinigameCptUI2::setFlameSequence(s32 n) {
    if (uQelGUIMultiDisp* flame = cQelMinigameObject::linked<uQelGUIMultiDisp>(mFlame))
        flame->setItemSequenceInParts("setmlt", n);
    if (auto* c = cQelMinigameObject::linked<uExtGUIInstantDisp>(mBetCounter)) c->findItemInParts("setmlt", n);
    if (auto* c = cQelMinigameObject::linked<uExtGUIInstantDisp>(mStockCounter)) c->findItemInParts("setmlt", n);
}

void cQelMinigameCptUI2::addStock(u32 n) {
    auto* c = cQelMinigameObject::linked<uExtGUISimpleCounter>(mStockCounter);
    if (!c) return;
    // The counter itself holds the sum, so the shown value is the base: 95 plus 10 shows 105.
    // Without a counter the amount is not kept here.
    const u32 value = c->getShownValue() + n;
    c->setDigitCount(digitsOf(value));
    c->setValue(value);
}

void cQelMinigameCptUI2::setBetCounterValue(u32 n) {
    auto* c = cQelMinigameObject::linked<uExtGUISimpleCounter>(mBetCounter);
    if (!c) return;
    c->setDigitCount(digitsOf(n));
    c->setValue(n);
}

void cQelMinigameCptUI2::setPayoutCounterValue(u32 n) {
    auto* c = cQelMinigameObject::linked<uExtGUICounterPlus>(mPayoutCounter);
    if (!c) return;
    c->setDigitStyle(digitsOf(n));
    c->setValue(n);
}

u32 cQelMinigameCptUI2::getPayoutCounterValue() const {
    auto* c = cQelMinigameObject::linked<uExtGUICounterPlus>(mPayoutCounter);
    return c ? c->getValue() : 0u;
}

u32 cQelMinigameCptUI2::getStockCounterValue() const {
    auto* c = cQelMinigameObject::linked<uExtGUISimpleCounter>(mStockCounter);
    return c ? c->getShownValue() : 0u;
}

u32 cQelMinigameCptUI2::getBetCounterValue() const {
    auto* c = cQelMinigameObject::linked<uExtGUISimpleCounter>(mBetCounter);
    return c ? c->getShownValue() : 0u;
}

void cQelMinigameCptUI2::hideStockCounter() {
    // Hidden, not killed, so addStock and getStockCounterValue still work on it.
    if (cUnit* c = mStockCounter.get()) c->setDisplaySwitch(false);
}

void cQelMinigameCptUI2::openCounters() {
    if (auto* c = cQelMinigameObject::linked<uExtGUIInstantDisp>(mBetCounter)) c->open();
    if (auto* c = cQelMinigameObject::linked<uExtGUIInstantDisp>(mStockCounter)) c->open();
}

void cQelMinigameCptUI2::playFlameEffect2() {
    if (uQelGUIMultiDisp* e = cQelMinigameObject::linked<uQelGUIMultiDisp>(mFlameEffect2)) {
        // The get notice switches this effect off while medals come in, so it has to be switched
        // on again before it plays.
        e->setDisplaySwitch(true);
        e->setPlay(1);
        e->playSequence(uExtGUI::kSeqShown, true);
    }
}

void cQelMinigameCptUI2::stopFlameEffect2() {
    if (uQelGUIMultiDisp* e = cQelMinigameObject::linked<uQelGUIMultiDisp>(mFlameEffect2)) e->setPlay(0);
}

s32 cQelMinigameCptUI2::getCurrentOdds() const {
    // The odds count only while the table rests; during a scroll, or without a table or source,
    // the result is 0.
    if (!mpOdds || !mpOdds->isIdle() || !mpOdds->getOddsSource()) return 0;
    // A negative target reads the first entry, as the index is unsigned.
    return mpOdds->getOddsSource()->getTableValue(static_cast<u32>(mpOdds->getTarget() < 0 ? 0 : mpOdds->getTarget()));
}

void cQelMinigameCptUI2::setOddsTarget(u32 count) {
    if (!mpOdds) return;
    mpOdds->setTarget(static_cast<s32>(count));
    // Makes stepOddsPhase follow the scroll and hand over dice found on the way.
    mOddsPhase = ODDS_SCROLL;
}

void cQelMinigameCptUI2::holdOdds() {
    // stepOddsPhase leaves a held phase alone until openBetTime, setOddsTarget or the end of a bet
    // phase sets another. The table itself is still updated.
    if (mpOdds) mOddsPhase = ODDS_HELD;
}

bool cQelMinigameCptUI2::isDiceChanceIdle() const {
    uQelDiceChanceGUI* chance = getDiceChance();
    return !chance || !chance->isDirty();
}

void cQelMinigameCptUI2::useDice(s32 n) {
    uQelDiceChanceGUI* chance = getDiceChance();
    if (!chance) return;
    chance->useDice(n);
    // Taken back from the display, so the total follows its limits at 0 and kMaxDice.
    mDiceTotal = chance->getCount();
    // Arms update to fire one more flight effect for this use.
    mDiceChanceShot = 0;
}

void cQelMinigameCptUI2::showGetNotice(s32 first, s32 second, bool flag) {
    // Play without a bet shows no notice and adds no dice to the seat through this path.
    if (mpSound && mpSound->isWithoutBet()) return;
    mNoticeFirst = first;
    mNoticeSecond = second;
    // Returns before the running notice is killed, so an empty award does not cut it short.
    if (first == 0 && second == 0) return;
    cQelMinigameObject::killLink(mGetNotice);
    auto* notice = new uQelMinigameDiceGetNotice2();
    notice->setDrawView(getViewMask());
    notice->setSound(mpSound);
    if (first != 0) {
        notice->setMedals(static_cast<u32>(first), flag ? 1 : 0);
        notice->setKind(4);
    }
    if (second != 0) {
        notice->setValue(static_cast<u32>(second));
        // The dice reach the seat's stock at once, as the notice's shoot
        // effect adds them when it is set up.
        if (resolveData())
            for (s32 i = 0; i < second; ++i) mpSeat->addDice();
    }
    sUnit* units = sUnit::getInstance();
    // By now the dice are in the seat's stock, so a refused notice costs only the display. The
    // unit is still owned here and must be deleted.
    if (!units || !units->addUnit(9, notice, getGroupMask())) {
        delete notice;
        return;
    }
    mGetNotice = notice;
    mGetNoticeState = NOTICE_OPEN;
}

// Returns true only when the change key was taken, and skips the remaining steps for that call.
bool cQelMinigameCptUI2::update() {
    resolveData();
    const bool hidden = mpSeat && mpSeat->testLinkFlag(128);
    if (cUnit* b = mChangeButton.get()) b->setDisplaySwitch(!hidden);
    if (mChangeKey) {
        // The key is used up even if it is refused below, so it cannot act later, once the bet is
        // back at 0.
        mChangeKey = 0;
        uExtGUIButton* b = getChangeButton();
        // A game can be changed only while nothing is bet on this unit.
        if (b && mpSeat && mpSeat->getUnitBet(static_cast<u32>(mUnitIndex)) == 0) {
            b->press();
            playSe(14);
            if (uQelMinigameBetTime3* panel = getBetTime()) panel->stopBets();
            return true;
        }
    }
    uQelDiceChanceGUI* chance = getDiceChance();
    // isReady stays raised after the use animation, so mDiceChanceShot limits the effect to one
    // until useDice clears it.
    if (chance && chance->isReady() && !mDiceChanceShot) {
        mDiceChanceShot = 1;
        showDiceChanceEffect();
        playSe(63);
    }
    stepGetNotice();
    // The bet phase comes before the roulette and the table, so a stop or reset it orders takes
    // effect in the same call.
    if (mOpened) stepBetPhase();
    stepRoulette();
    if (mpOdds) {
        // The table is the cockpit's to step.
        mpOdds->update();
        // Runs after the table's own update, so isDone and isIdle are current.
        stepOddsPhase();
    }
    return false;
}

// With first 50 and second 0 the path is OPEN, WAIT_MEDALS, WAIT_END, NONE; with first 0 and
// second 2 it is OPEN, SECOND, WAIT_END, NONE.
void cQelMinigameCptUI2::stepGetNotice() {
    auto* notice = cQelMinigameObject::linked<uQelMinigameDiceGetNotice2>(mGetNotice);
    switch (mGetNoticeState) {
        case NOTICE_OPEN:
            if (notice) notice->requestOpen();
            if (mNoticeFirst != 0) {
                if (auto* e = cQelMinigameObject::linked<uQelGUIMultiDisp>(mFlameEffect))
                    e->playSequence(uExtGUI::kSeqShown, true);
                if (cUnit* e = mFlameEffect2.get()) e->setDisplaySwitch(false);
                mGetNoticeState = NOTICE_WAIT_MEDALS;
            } else {
                mGetNoticeState = NOTICE_SECOND;
            }
            break;
        case NOTICE_WAIT_MEDALS:
            // If the notice is gone the wait ends at once, so the medals still reach the stock
            // counter.
            if (notice && !notice->isMedalsDone()) break;
            if (cUnit* e = mFlameEffect.get()) e->setDisplaySwitch(false);
            if (cUnit* e = mFlameEffect2.get()) e->setDisplaySwitch(true);
            // The stock counter rises only now, when the notice has finished with its medals.
            addStock(static_cast<u32>(mNoticeFirst));
            mGetNoticeState = mNoticeSecond != 0 ? NOTICE_SECOND : NOTICE_WAIT_END;
            break;
        case NOTICE_SECOND: mGetNoticeState = NOTICE_WAIT_END; break;
        case NOTICE_WAIT_END:
            if (notice && !notice->isFinished()) break;
            cQelMinigameObject::killLink(mGetNotice);
            mGetNoticeState = NOTICE_NONE;
            break;
        default: break;
    }
}

void cQelMinigameCptUI2::stepBetPhase() {
    uQelMinigameBetTime3* panel = getBetTime();
    switch (mBetPhase) {
        case BET_OPENING:
            if (panel && panel->isShown()) mBetPhase = BET_OPEN;
            break;
        case BET_OPEN:
            // A request that comes during BET_OPENING is kept and acted on here, once the panel
            // has been shown.
            if (!mCloseRequest) break;
            if (panel) panel->stopBets();
            if (cUnit* n = mWinNotice.get()) n->setDisplaySwitch(false);
            mBetPhase = BET_CLOSING;
            break;
        case BET_CLOSING:
            // The panel is stopped but stays linked until it reports finished.
            if (panel && !panel->isFinished()) break;
            cQelMinigameObject::killLink(mBetTime);
            // The unit was just killed, and the dice hand-over at the end of this method must not
            // touch it.
            panel = nullptr;
            if (mpPayout) {
                mpPayout->start();
                setPayoutCounterValue(static_cast<u32>(mpPayout->getCounterValue()));
            }
            if (mpOdds) mpOdds->refreshOdds();
            // Relies on the order of the roulette states: up to ROULETTE_NOTICE no spin has begun,
            // so the odds table can start without waiting.
            if (mRouletteState <= ROULETTE_NOTICE) {
                if (mpOdds) mpOdds->reset();
                mOddsPhase = ODDS_RUN;
                mBetPhase = BET_ODDS;
            } else {
                mBetPhase = BET_WAIT_ROULETTE;
            }
            break;
        case BET_WAIT_ROULETTE:
            // Only the plain spin is stopped; an effect in ROULETTE_SPIN_EFFECT plays out first.
            if (mRouletteState == ROULETTE_SPIN) {
                if (mpSeat && mpPayout)
                    mpSeat->setUnitValue(static_cast<u32>(mUnitIndex), static_cast<u32>(mpPayout->mMultiplier));
                mRouletteState = ROULETTE_STOP;
            } else if (mRouletteState == ROULETTE_DONE) {
                if (mpOdds) mpOdds->reset();
                mOddsPhase = ODDS_RUN;
                mBetPhase = BET_ODDS;
            }
            break;
        case BET_ODDS:
            if (!mpOdds || mpOdds->isDone()) {
                mBetPhase = BET_DONE;
                // Lets openBetTime start the next bet time; the panel's link was emptied on
                // closing.
                mOpened = 0;
            }
            break;
        default: break;
    }
    // Checked in each phase while a panel exists. A variant panel's dice go to the dice display
    // and the others to the table's stock.
    if (panel && panel->hasDiceToHand()) {
        const s32 dice = panel->getDiceToHand();
        if (panel->isVariant()) {
            if (uQelDiceChanceGUI* chance = getDiceChance()) chance->addDice(dice);
            mDiceTotal += dice;
        } else if (mpOdds) {
            mpOdds->addDiceStock(dice);
        }
        // Comes last, so the same dice are not handed over again on the next call.
        panel->consumeDice();
    }
}

// The path is WAIT_BLOCK, NOTICE, BALLOON, SPIN, STOP, RESULT, RESULT_SHOWN, DONE. The spin has no
// end of its own: it runs until the bet phase moves it to STOP.
void cQelMinigameCptUI2::stepRoulette() {
    uQelGUIMultiDisp* notice = getWinNotice();
    uQelGUIMultiDisp* balloon = getWinBalloon();
    uQelMinigameBetTime3* panel = getBetTime();
    const bool hidden = mpSeat && mpSeat->testLinkFlag(128);
    switch (mRouletteState) {
        case ROULETTE_WAIT_BLOCK:
            if (!panel || !panel->isBlockShown()) break;
            if (notice) {
                notice->setItemSequenceInParts("setmlt", mThreshold == 20 ? 10021 : mThreshold == 30 ? 10022 : 10020);
                notice->setPlay(1);
                notice->playSequence(uExtGUI::kSeqShown, true);
                notice->setDisplaySwitch(!hidden);
            }
            mRouletteState = ROULETTE_NOTICE;
            break;
        case ROULETTE_NOTICE:
            // The threshold is tested first, so an effect that arrives before it is reached is not
            // taken here.
            if (panel && panel->isThresholdReached() && panel->takeNewEffect()) {
                if (notice) notice->setDisplaySwitch(false);
                if (balloon) {
                    balloon->setPlay(1);
                    balloon->setItemSequenceInParts("setmlt", 10020);
                    balloon->playSequence(2, true);
                }
                playSe(112);
                mRouletteState = ROULETTE_BALLOON;
            } else if (notice) {
                // Follows link flag 128 while waiting, as it may change between calls.
                notice->setDisplaySwitch(!hidden);
            }
            break;
        case ROULETTE_BALLOON:
            if (!partEnded(balloon)) break;
            if (balloon) balloon->playSequence(uExtGUI::kSeqShown, true);
            mRouletteFrame = 0;
            mRouletteIndex = 0;
            mRouletteState = ROULETTE_SPIN;
            break;
        case ROULETTE_SPIN:
        case ROULETTE_SPIN_EFFECT:
            // A new effect during the spin restarts the effect animation; when that ends, the
            // balloon returns to its shown sequence.
            if (panel && panel->takeNewEffect()) {
                if (balloon) balloon->playSequence(10012, true);
                playSe(66);
                mRouletteState = ROULETTE_SPIN_EFFECT;
            } else if (mRouletteState == ROULETTE_SPIN_EFFECT && partEnded(balloon)) {
                if (balloon) balloon->playSequence(uExtGUI::kSeqShown, true);
                mRouletteState = ROULETTE_SPIN;
            }
            // The item changes on every fourth call and runs through seven values: call 4 shows
            // 10021, call 24 shows 10026 and call 28 is back at 10020.
            if (++mRouletteFrame % 4 == 0) {
                mRouletteIndex = mRouletteIndex >= 6 ? 0 : mRouletteIndex + 1;
                if (balloon) balloon->setItemSequenceInParts("setmlt", 10020 + mRouletteIndex);
            }
            break;
        case ROULETTE_STOP:
            mRouletteFrame = 0;
            mRouletteState = ROULETTE_RESULT;
            break;
        case ROULETTE_RESULT: {
            // Without seat data the kind is 0, which shows the plain item 10020.
            const u32 kind = mpSeat ? mpSeat->getUnitValue(static_cast<u32>(mUnitIndex)) : 0u;
            s32 look = 10020;
            if (kind == 2 || kind == 3) {
                look = kind == 2 ? 10021 : 10022;
                playSe(114);
            } else if (kind >= 4 && kind <= 7) {
                // Kinds 4 to 7 give items 10023 to 10026, so kind 5 shows 10024.
                look = 10019 + static_cast<s32>(kind);
                playSe(115);
                playSe(116);
            } else {
                playSe(52);
            }
            if (balloon) {
                balloon->setItemSequenceInParts("setmlt", look);
                balloon->playSequence(10011, true);
            }
            // The dimmed background belongs to the higher results only; kinds 2 and 3 do without
            // it.
            if (kind > 3)
                if (uQelGUIMultiDisp* dim = getWinDim()) {
                    dim->setPlay(1);
                    dim->playSequence(uExtGUI::kSeqShown, true);
                }
            mRouletteState = ROULETTE_RESULT_SHOWN;
            break;
        }
        case ROULETTE_RESULT_SHOWN:
            if (!partEnded(balloon)) break;
            if (balloon) balloon->playSequence(uExtGUI::kSeqShown, true);
            if (uQelGUIMultiDisp* dim = getWinDim()) dim->setPlay(0);
            // BET_WAIT_ROULETTE waits for this state before it starts the odds table.
            mRouletteState = ROULETTE_DONE;
            break;
        default: break;
    }
}

void cQelMinigameCptUI2::handOverOddsDice() {
    // Needs a table: mpOdds is not checked here, as update reaches this path only when one is set.
    if (!mpOdds->isDicePending()) return;
    const s32 dice = mpOdds->takeDice();
    if (dice == 0) {
        // Nothing to show: the table must not wait for a hand-over.
        mpOdds->clearDicePending();
        return;
    }
    if (uQelDiceChanceGUI* chance = getDiceChance()) chance->addDice(dice);
    mDiceTotal += dice;
    // The table's dice stay pending until the dice display has come to rest.
    mOddsPhase = ODDS_WAIT_DICE;
}

void cQelMinigameCptUI2::stepOddsPhase() {
    switch (mOddsPhase) {
        // A run ends on isDone, while a scroll to a target ends on isIdle.
        case ODDS_RUN:
            if (mpOdds->isDone())
                mOddsPhase = ODDS_IDLE;
            else
                handOverOddsDice();
            break;
        case ODDS_SCROLL:
            if (mpOdds->isIdle())
                mOddsPhase = ODDS_SCROLLED;
            else
                handOverOddsDice();
            break;
        case ODDS_WAIT_DICE:
            // The check can be overridden, so a derived cockpit can add its own effect to the
            // wait, as cQelMinigame6UI does with its flight.
            if (!isDiceChanceIdle()) break;
            mpOdds->clearDicePending();
            // Goes on as a scroll, also when the dice came during ODDS_RUN, so from here isIdle
            // ends the phase.
            mOddsPhase = ODDS_SCROLL;
            break;
        // Lasts for one call, which leaves the end of a scroll visible in mOddsPhase before it
        // turns idle.
        case ODDS_SCROLLED: mOddsPhase = ODDS_IDLE; break;
        default: break;
    }
}
