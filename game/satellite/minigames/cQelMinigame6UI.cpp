/*
 * Drives the balloon minigame's cockpit on top of cQelMinigameCptUI2. Its setup loads the layouts
 * and builds the odds table, then runs the framework's setup, which uses part of them. Displays
 * hang on UnitLink members, and the code checks a link before it uses the display. The five-slot
 * gauge is a small state machine: fillStock starts a slot, stepGauge moves it on with each update,
 * and resetFeverGauge or showFeverTime empties it. Shown numbers are kept apart from their
 * counters, so they outlive a counter that is missing or replaced.
 */
#include "game/satellite/minigames/cQelMinigame6UI.h"

#include "engine/gui/rGUI.h"
#include "engine/scene/sUnit.h"
#include "game/common/uExtGUI.h"
#include "game/common/uExtGUICounter.h"
#include "game/common/uExtGUIInstantDisp.h"
#include "game/satellite/minigames/cQelMinigameOdds6.h"
#include "game/satellite/records/cQelPayoutMinigame6.h"
#include "game/satellite/state/cQelDataCommonSatellite.h"

VX_DTI_DEFINE(cQelMinigame6UI, cQelMinigameCptUI2, 0);
VX_DTI_DEFINE(cQelMinigame6UI::uQelEffectGUIDiceChance, uEffect, 0);

namespace {
constexpr const char* kMinigame6UIPath[5] = {"st\\mini\\mini6\\gui\\total_balloon", "st\\mini\\mini6\\gui\\stock_base",
                                             "st\\mini\\mini6\\gui\\stock_bln", "st\\mini\\mini6\\gui\\stock_fever",
                                             "st\\mini\\mini6\\gui\\fevertime"};
// The order matches kMinigame6UIPath, as these values index mpOwnLayout, which setup fills path by
// path.
enum : u32 { L_TOTAL, L_BASE, L_SLOT, L_FILLED, L_FEVER };
constexpr f32 kSlotX[5] = {380.0f, 416.0f, 452.0f, 488.0f, 524.0f};
constexpr f32 kSlotY = 472.0f;

// Expects a value already capped at kShownMax: 7 gives 1, 42 gives 2 and 999 gives 3.
s32 digits3(u32 v) { return v < 10 ? 1 : v < 100 ? 2 : 3; }
}  // namespace

cQelMinigame6UI::~cQelMinigame6UI() {
    for (UnitLink* l :
         {&mTotalCounter, &mStockBase, &mFeverTime, &mBonusFrame, &mBonusCounter, &mBadMark, &mGoodMark, &mDiceEffect})
        killLink(*l);
    for (UnitLink& l : mStockFilled) killLink(l);
    for (UnitLink& l : mStockSlots) killLink(l);
    // The displays made from these layouts are killed above, before the layouts are released.
    for (rGUI*& l : mpOwnLayout) {
        if (l) l->release();
        l = nullptr;
    }
    delete mpOdds6;
    mpOdds6 = nullptr;
}

void cQelMinigame6UI::setPayout6(cQelPayoutMinigame6* payout) {
    mpPayout6 = payout;
    setPayout(payout);
}

// Replaces whatever the link held. With no layout loaded the link just stays empty, which the
// gauge code accepts.
void cQelMinigame6UI::makeDisplay(UnitLink& link, u32 layout, u32 priority, const char* part) {
    killLink(link);
    if (!mpOwnLayout[layout]) return;
    auto* d = new uExtGUIInstantDisp();
    if (!addDisplay(link, d, mpOwnLayout[layout], priority, 10, getViewMask(), kMoveLine, getGroupMask())) return;
    d->setParts(part);
    d->open();
}

void cQelMinigame6UI::setup() {
    // Layouts already loaded are kept, so calling setup again does not load them twice.
    for (u32 i = 0; i < 5; ++i)
        if (!mpOwnLayout[i]) mpOwnLayout[i] = uExtGUI::loadGuiResource(kMinigame6UIPath[i]);
    loadCounterLayout(0, "st\\mini\\mini6\\gui\\bnswin_nm");
    loadCounterLayout(1, "st\\mini\\mini6\\gui\\bnswin_sp");
    resolveData();
    if (!mpOdds6) {
        mpOdds6 = new cQelMinigameOdds6();
        mpOdds6->mStation = mStation;
        mpOdds6->mUnitIndex = mUnitIndex;
        const bool wide = getCommonData() && getCommonData()->getByteSetting(static_cast<u32>(mStation)) != 0;
        // This overwrites a width set earlier through setLineWidth. getTableWin divides by the
        // same value, so the table's lines and the wins agree.
        mLineWidth = wide ? 10u : 5u;
        mpOdds6->setup(4, static_cast<s32>(mLineWidth));
        mpOdds6->setOddsSource(mpPayout6);
        mpOdds6->show();
        setOdds(mpOdds6);
    }
    // The framework builds the payout counter from counter layout 0, so the layouts must be loaded
    // by now. It also creates the flame that setFlameSequence changes next.
    cQelMinigameCptUI2::setup();
    setFlameSequence(10025);
    setBonusProgress(mpPayout6 ? mpPayout6->getBonusProgress() : 0u);
}

void cQelMinigame6UI::openTotalCounter() {
    killLink(mTotalCounter);
    // Only the shown number restarts; mBalloonTotal is kept, so the next addBalloons shows the
    // whole running count.
    mShownTotal = 0;
    if (!mpOwnLayout[L_TOTAL]) return;
    auto* c = new uExtGUICounter();
    if (!addDisplay(mTotalCounter, c, mpOwnLayout[L_TOTAL], 2000, 10, getViewMask(), kMoveLine, getGroupMask())) return;
    c->setParts("insanm");
    c->setNumberParts("setnum", "insnum_1", "insnum_2", "insnum_3");
    c->setDigitStyle(1);
    c->setValue(0);
    c->open();
}

void cQelMinigame6UI::addBalloons(u32 n) {
    // The true count is not capped, only the shown one: 995 plus 10 gives a total of 1005 and
    // shows 999.
    mBalloonTotal += n;
    mShownTotal = mBalloonTotal < kShownMax ? mBalloonTotal : kShownMax;
    if (auto* c = linked<uExtGUICounter>(mTotalCounter)) {
        c->setDigitStyle(digits3(mShownTotal));
        c->setValue(mShownTotal);
    }
}

void cQelMinigame6UI::setBonusProgress(u32 n) {
    // Stored even while no bonus counter is linked; showSpecialBonus reads it when it builds the
    // counter.
    mShownBonus = n < kShownMax ? n : kShownMax;
    if (auto* c = linked<uExtGUICounter>(mBonusCounter)) {
        c->setDigitStyle(digits3(mShownBonus));
        c->setValue(mShownBonus);
    }
}

void cQelMinigame6UI::showBadMark() {
    if (hasBadMark()) return;
    // Set before the display is added, so hasBadMark stays true and later calls do nothing,
    // whatever becomes of the unit.
    mBadShown = true;
    killLink(mBadMark);
    addDisplay(mBadMark, new uExtGUIInstantDisp(), "st\\mini\\mini6\\gui\\bnswin_mark_bad", 2120, 10, getViewMask(),
               kMoveLine, getGroupMask());
}

void cQelMinigame6UI::showSpecialBonus() {
    killLink(mBonusCounter);
    auto* c = new uExtGUICounter();
    if (addDisplay(mBonusCounter, c, "st\\mini\\mini6\\gui\\bnswin_cnt_sp", 2111, 10, getViewMask(), kMoveLine,
                   getGroupMask())) {
        c->setNumberParts("setnum", "insnum_1", "insnum_2", "insnum_3");
        c->setDigitStyle(digits3(mShownBonus));
        c->setValue(mShownBonus);
    }
    addDisplay(mGoodMark, new uExtGUIInstantDisp(), "st\\mini\\mini6\\gui\\bnswin_mark_good", 2120, 10, getViewMask(),
               kMoveLine, getGroupMask());
}

void cQelMinigame6UI::resetFeverGauge() {
    killLink(mFeverTime);
    mFeverShown = false;
    killLink(mStockBase);
    for (s32 i = 0; i < kStockSlots; ++i) {
        killLink(mStockFilled[i]);
        killLink(mStockSlots[i]);
        mStockState[i] = STOCK_EMPTY;
    }
    makeDisplay(mStockBase, L_BASE, 3000, "insanm");
    for (s32 i = 0; i < kStockSlots; ++i) {
        // Slot 2, for example, gets priority 3012, item 10022 and x position 452.
        makeDisplay(mStockSlots[i], L_SLOT, 3010 + static_cast<u32>(i), "insmlt");
        if (auto* d = linked<uExtGUIInstantDisp>(mStockSlots[i])) {
            d->setSubItemSequence("setmlt", 10020 + i);
            d->setPosition(kSlotX[i], kSlotY, 0.0f);
        }
    }
}

// Only starts the fill; stepGauge swaps in the filled display once this animation ends. A slot out
// of range or without a display is ignored.
void cQelMinigame6UI::fillStock(s32 slot) {
    if (slot < 0 || slot >= kStockSlots) return;
    auto* d = linked<uExtGUIInstantDisp>(mStockSlots[slot]);
    if (!d) return;
    d->playSequence(10020, true);
    mStockState[slot] = STOCK_FILLING;
}

// A slot that is still filling already counts as taken; only STOCK_EMPTY keeps the gauge from
// being full.
bool cQelMinigame6UI::isStockFull() const {
    for (s32 s : mStockState)
        if (s == STOCK_EMPTY) return false;
    return true;
}

void cQelMinigame6UI::showFeverTime() {
    killLink(mStockBase);
    for (s32 i = 0; i < kStockSlots; ++i) {
        killLink(mStockFilled[i]);
        killLink(mStockSlots[i]);
        mStockState[i] = STOCK_EMPTY;
    }
    mFeverShown = true;
    makeDisplay(mFeverTime, L_FEVER, 3100, "insanm");
}

void cQelMinigame6UI::stepGauge() {
    bool allSettled = true;
    for (s32 i = 0; i < kStockSlots; ++i) {
        switch (mStockState[i]) {
            case STOCK_FILLING: {
                auto* slot = linked<uExtGUIInstantDisp>(mStockSlots[i]);
                // A missing slot display counts as ended, so the gauge cannot stall on it.
                if (slot && !slot->isAnimationEnd()) break;
                killLink(mStockSlots[i]);
                makeDisplay(mStockFilled[i], L_FILLED, 3020 + static_cast<u32>(i), "insmlt");
                if (auto* d = linked<uExtGUIInstantDisp>(mStockFilled[i])) {
                    d->setSubItemSequence("setmlt", 10020 + i);
                    d->setPosition(kSlotX[i], kSlotY, 0.0f);
                }
                mStockState[i] = STOCK_FILLED;
                break;
            }
            case STOCK_FILLED: {
                auto* filled = linked<uExtGUIInstantDisp>(mStockFilled[i]);
                if (!filled || filled->isAnimationEnd()) mStockState[i] = STOCK_SETTLED;
                break;
            }
            default: break;
        }
        allSettled = allSettled && mStockState[i] == STOCK_SETTLED;
    }
    if (!allSettled) return;
    for (s32 i = 0; i < kStockSlots; ++i) {
        if (auto* d = linked<uExtGUIInstantDisp>(mStockFilled[i])) d->playSequence(10021, true);
        // STOCK_FULL is not STOCK_SETTLED, so the next call returns early and the closing
        // animation is started just once for a full gauge.
        mStockState[i] = STOCK_FULL;
    }
}

bool cQelMinigame6UI::update() {
    stepGauge();
    return cQelMinigameCptUI2::update();
}

cQelMinigame6UI::uQelEffectGUIDiceChance* cQelMinigame6UI::getDiceEffect() const {
    return linked<uQelEffectGUIDiceChance>(mDiceEffect);
}

// The framework waits on this before it lets the odds table go on, so the table also waits for the
// flight to arrive.
bool cQelMinigame6UI::isDiceChanceIdle() const {
    if (!cQelMinigameCptUI2::isDiceChanceIdle()) return false;
    const uQelEffectGUIDiceChance* e = getDiceEffect();
    return !e || e->hasArrived();
}

void cQelMinigame6UI::showDiceChanceEffect() {
    sUnit* units = sUnit::getInstance();
    if (!units) return;
    auto* e = new uQelEffectGUIDiceChance();
    e->setFlight(VxVector4{-40.0f, 30.0f, 700.0f, 0.0f}, VxVector4{140.0f, 90.0f, 700.0f, 0.0f}, 15, 2);
    e->setDrawView(getViewMask());
    // Until the scene accepts the unit it belongs to this method. The old flight is killed only
    // after that, so a refused one leaves it in place.
    if (!units->addUnit(14, e, getGroupMask())) {
        delete e;
        return;
    }
    killLink(mDiceEffect);
    mDiceEffect = e;
    if (!e->isActive()) e->start();
}

s32 cQelMinigame6UI::getTableWin(u32 count) {
    // A count is paid once; an equal or lower one later gives nothing.
    if (mPaidPops >= count) return 0;
    const u32 last = cQelPayoutMinigame6::kLines - 1;
    const u32 to = count / mLineWidth < last ? count / mLineWidth : last;
    const u32 from = mPaidPops / mLineWidth < last ? mPaidPops / mLineWidth : last;
    mPaidPops = count;
    if (!mpPayout6) return 0;
    return mpPayout6->mLineWin[to] - mpPayout6->mLineWin[from];
}
