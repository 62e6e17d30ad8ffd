/*
 * Keeps one slot's cockpit displays: an odds table made once, a total-chain counter made on
 * demand, and dice flights launched from a bit mask of columns. The payout, station and unit index
 * have to be set before setup, because the odds table takes them when it is created. Displays are
 * held through links and looked up again at each use, while the odds table and the layout
 * reference are owned here and given back in the destructor.
 */
#include "game/satellite/minigames/cQelMinigame1UI.h"

#include "engine/gui/rGUI.h"
#include "engine/scene/sUnit.h"
#include "game/common/uExtGUICounter.h"
#include "game/satellite/minigames/cQelMinigameOdds.h"
#include "game/satellite/records/cQelPayoutMinigames.h"
#include "game/satellite/state/cQelDataCommonSatellite.h"

VX_DTI_DEFINE(cQelMinigame1UI, cQelMinigameCptUI2, 0);
VX_DTI_DEFINE(cQelMinigame1UI::uQelEffectGUIDiceChance, uEffect, 0);

cQelMinigame1UI::~cQelMinigame1UI() {
    if (cUnit* u = mTotalChain.get()) u->kill();
    mTotalChain = nullptr;
    if (mpTotalChainLayout) mpTotalChainLayout->release();
    mpTotalChainLayout = nullptr;
    delete mpOdds1;
    mpOdds1 = nullptr;
    for (UnitLink& l : mDiceLine) killLink(l);
}

cQelMinigame1UI::uQelEffectGUIDiceChance* cQelMinigame1UI::getDiceLine(s32 column) const {
    return column >= 0 && column < kColumns ? linked<uQelEffectGUIDiceChance>(mDiceLine[column]) : nullptr;
}

bool cQelMinigame1UI::isDiceChanceIdle() const {
    if (!cQelMinigameCptUI2::isDiceChanceIdle()) return false;
    // A column without a flight counts as arrived, so only flights still under way hold this back.
    for (s32 i = 0; i < kColumns; ++i)
        if (uQelEffectGUIDiceChance* e = getDiceLine(i); e && !e->hasArrived()) return false;
    return true;
}

void cQelMinigame1UI::setPayout1(cQelPayoutMinigame1* payout) {
    mpPayout1 = payout;
    setPayout(payout);
}

uExtGUICounterPlus* cQelMinigame1UI::getTotalChain() const {
    cUnit* u = mTotalChain.get();
    return u && u->isKindOf(&uExtGUICounterPlus::DTI) ? static_cast<uExtGUICounterPlus*>(u) : nullptr;
}

void cQelMinigame1UI::setup() {
    if (!mpTotalChainLayout) mpTotalChainLayout = uExtGUI::loadGuiResource("st\\mini\\mini1\\gui\\total_chain");
    loadCounterLayout(0, "st\\mini\\mini1\\gui\\bnswin_nm");
    loadCounterLayout(1, "st\\mini\\mini1\\gui\\bnswin_sp");
    resolveData();
    if (!mpOdds1) {
        mpOdds1 = new cQelMinigameOdds1();
        mpOdds1->mStation = mStation;
        mpOdds1->mUnitIndex = mUnitIndex;
        const bool step10 = getCommonData() && getCommonData()->getByteSetting(static_cast<u32>(mStation)) != 0;
        mpOdds1->setup(0, step10 ? 10 : 5);
        // The table is given the payout only here, on the first setup; setPayout1 itself just
        // stores the pointer and passes it to the base class.
        mpOdds1->setOddsSource(mpPayout1);
        mpOdds1->show();
        setOdds(mpOdds1);
    }
    cQelMinigameCptUI2::setup();
    setFlameSequence(10020);
    showTotalChain(0);
}

void cQelMinigame1UI::showTotalChain(s32 n) {
    if (uExtGUICounterPlus* c = getTotalChain()) {
        // The style follows the number of digits: 7 gives 1, 42 gives 2 and 100 gives 3. It is
        // chosen before clamping, so 1500 takes style 3 and shows 999, and -4 takes style 1 and
        // shows 0.
        c->setDigitStyle(n <= 9 ? 1 : n >= 100 ? 3 : 2);
        c->setValue(static_cast<u32>(n < 0 ? 0 : n > 999 ? 999 : n));
        return;
    }
    if (!mpTotalChainLayout) return;
    auto* c = new uExtGUICounterPlus();
    if (!addDisplay(mTotalChain, c, mpTotalChainLayout, 2000, 10, getViewMask(), kMoveLine, getGroupMask())) return;
    c->setParts("insanm");
    c->setNumberParts("setnum", "insnum_1", "insnum_2", "insnum_3");
    c->setDigitStyle(1);
    c->setValue(0);
}

void cQelMinigame1UI::showDiceChanceEffect() {
    static constexpr f32 kColumnX[kColumns] = {142.0f, 102.0f, 62.0f, 22.0f, -18.0f, -58.0f, -98.0f, -138.0f};
    sUnit* units = sUnit::getInstance();
    for (s32 i = 0; i < kColumns && units; ++i) {
        // Bit i stands for column i: a mask of 5 launches flights to columns 0 and 2, ending at x
        // 142 and 62.
        if (((static_cast<u32>(mDiceColumns) >> i) & 1u) == 0) continue;
        auto* e = new uQelEffectGUIDiceChance();
        e->setFlight(VxVector4{250.0f, -76.0f, 0.0f, 0.0f}, VxVector4{kColumnX[i], 170.0f, 0.0f, 0.0f}, 15, 2);
        e->mScale = {3.0f, 3.0f, 3.0f, 0.0f};
        e->setDrawView(getViewMask());
        if (!units->addUnit(14, e, getGroupMask())) {
            delete e;
            continue;
        }
        // The column's earlier flight is killed only once the new one has been added, so a failed
        // add leaves it running.
        killLink(mDiceLine[i]);
        mDiceLine[i] = e;
        if (!e->isActive()) e->start();
    }
    mDiceColumns = 0;
}
