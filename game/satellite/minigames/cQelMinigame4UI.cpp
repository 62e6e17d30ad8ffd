/*
 * Runs this cockpit's own displays on top of the base cockpit. setup loads the three layouts from
 * which openDisplay builds its displays, and the base setup and update still run inside the
 * overrides. The displays and the dice flight are held through links, so the close calls do
 * nothing once their display is gone.
 */
#include "game/satellite/minigames/cQelMinigame4UI.h"

#include "engine/gui/rGUI.h"
#include "engine/scene/sUnit.h"
#include "game/common/uExtGUI.h"
#include "game/common/uExtGUIInstantDisp.h"

VX_DTI_DEFINE(cQelMinigame4UI, cQelMinigameCptUI2, 0);
VX_DTI_DEFINE(cQelMinigame4UI::uQelEffectGUIDiceChance, uEffect, 0);

namespace {
constexpr const char* kMinigame4UIPath[3] = {"st\\mini\\mini4\\gui\\jpnavi", "st\\mini\\mini4\\gui\\bln",
                                             "st\\mini\\mini4\\gui\\rulenavi"};
enum : u32 { L_JPNAVI, L_BALLOON, L_RULENAVI };
}  // namespace

cQelMinigame4UI::~cQelMinigame4UI() {
    for (UnitLink* l : {&mRuleNavi, &mBalloon, &mJackpotNavi, &mDiceEffect}) killLink(*l);
    for (rGUI*& l : mpOwnLayout) {
        if (l) l->release();
        l = nullptr;
    }
}

void cQelMinigame4UI::openDisplay(UnitLink& link, u32 layout, u32 priority) {
    // The old display goes first, so opening twice leaves one; without its layout the slot just
    // stays empty.
    killLink(link);
    if (!mpOwnLayout[layout]) return;
    auto* d = new uExtGUIInstantDisp();
    if (!addDisplay(link, d, mpOwnLayout[layout], priority, 10, getViewMask(), kMoveLine, getGroupMask())) return;
    d->setParts("insanm");
    d->open();
}

void cQelMinigame4UI::setup() {
    for (u32 i = 0; i < 3; ++i)
        if (!mpOwnLayout[i]) mpOwnLayout[i] = uExtGUI::loadGuiResource(kMinigame4UIPath[i]);
    removePayoutCounter();
    openDisplay(mRuleNavi, L_RULENAVI, 2100);
    cQelMinigameCptUI2::setup();
    setFlameSequence(10023);
}

bool cQelMinigame4UI::update() {
    if (mNaviArmed && mNaviSignal) {
        // The test comes before the increment: with the navigation armed, updates 1 to 61 after
        // signalNavi see counts 0 to 60, and the 62nd sees 61 and opens the display. Signal and
        // count are kept afterwards, so arming again opens it on the next update unless signalNavi
        // restarts the wait.
        const bool due = mNaviCount > kNaviDelay;
        ++mNaviCount;
        if (due) {
            openDisplay(mJackpotNavi, L_JPNAVI, 2500);
            mNaviArmed = 0;
        }
    }
    return cQelMinigameCptUI2::update();
}

cQelMinigame4UI::uQelEffectGUIDiceChance* cQelMinigame4UI::getDiceEffect() const {
    return linked<uQelEffectGUIDiceChance>(mDiceEffect);
}

bool cQelMinigame4UI::isDiceChanceIdle() const {
    if (!cQelMinigameCptUI2::isDiceChanceIdle()) return false;
    const uQelEffectGUIDiceChance* e = getDiceEffect();
    // No flight counts as arrived, so only a flight still under way holds the cockpit back here.
    return !e || e->hasArrived();
}

void cQelMinigame4UI::showDiceChanceEffect() {
    sUnit* units = sUnit::getInstance();
    if (!units) return;
    auto* e = new uQelEffectGUIDiceChance();
    e->setFlight(VxVector4{-90.0f, 40.0f, 100.0f, 0.0f}, VxVector4{-7.0f, 130.0f, 100.0f, 0.0f}, kDiceSteps, kDiceHold);
    e->setDrawView(getViewMask());
    // The new flight joins the scene before the old one is killed, so if addUnit refuses it the
    // old flight and its link stay as they were.
    if (!units->addUnit(14, e, getGroupMask())) {
        delete e;
        return;
    }
    killLink(mDiceEffect);
    mDiceEffect = e;
    if (!e->isActive()) e->start();
}

void cQelMinigame4UI::openBalloon() { openDisplay(mBalloon, L_BALLOON, 2200); }

void cQelMinigame4UI::closeBalloon() {
    if (auto* d = linked<uExtGUIInstantDisp>(mBalloon)) d->close();
}

void cQelMinigame4UI::closeJackpotNavi() {
    if (auto* d = linked<uExtGUIInstantDisp>(mJackpotNavi)) d->close();
}
