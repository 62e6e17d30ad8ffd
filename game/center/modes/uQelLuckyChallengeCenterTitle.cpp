/*
 * Turns the null object of each display a little per frame and removes the unit once its displays
 * have closed. The title holds its two displays through links and asks for each one again before
 * use, while the pocket is itself the display. Closing the title only starts the displays' own
 * closing; its move sees the end of it.
 */
#include "game/center/modes/uQelLuckyChallengeCenterTitle.h"

#include "engine/gui/cGUIObject.h"
#include "engine/gui/rGUI.h"
#include "game/center/modes/uQelEmergencyCenterEntry.h"
#include "game/center/screens/QelCenterUnits.h"

VX_DTI_DEFINE(uQelLuckyChallengeCenterTitle, cUnit, 0);
VX_DTI_DEFINE(uQelLuckyChallengeCenterPocket, uExtGUIInstantDisp, 0);

namespace {
void turn(cGUIObject* o, f32 degrees) {
    if (auto* n = o ? o->as<cGUIObjNull>() : nullptr) n->setRotationDeg(degrees);
}
// One subtraction is enough while a step stays below 360: 359.5 + 0.6 gives 360.1, which becomes
// 0.1.
f32 wrap(f32 a) { return a >= 360.0f ? a - 360.0f : a; }
}  // namespace

uQelLuckyChallengeCenterTitle::~uQelLuckyChallengeCenterTitle() { qelCenterUnits::killAll(mDisp, 2); }

void uQelLuckyChallengeCenterTitle::startup() {
    auto setup = [](uExtGUIInstantDisp* d, u32 i, void* self) {
        d->setParts("insanm");
        static_cast<uQelLuckyChallengeCenterTitle*>(self)->mpRot[i] = d->findObjectByName("Null_rot");
    };
    if (!qelCenterTwoCopies(this, "ct\\rlt\\lucky\\ntc\\gui\\title", 1000, mDisp, setup, this)) {
        kill();
        return;
    }
    for (UnitLink& l : mDisp)
        if (uExtGUIInstantDisp* d = qelCenterUnits::displayOf(l)) d->open();
}

void uQelLuckyChallengeCenterTitle::close() {
    for (UnitLink& l : mDisp)
        if (uExtGUIInstantDisp* d = qelCenterUnits::displayOf(l)) d->close();
}

void uQelLuckyChallengeCenterTitle::move() {
    turn(mpRot[0], mAngle);
    // Half a turn from the first copy; the sum can come close to 540 and is passed on unwrapped.
    turn(mpRot[1], mAngle + 180.0f);
    mAngle = wrap(mAngle + mStep);
    uExtGUIInstantDisp* first = qelCenterUnits::displayOf(mDisp[0]);
    if (first && first->isOpen()) {
        ++mShownFrames;
        return;
    }
    if (qelCenterUnits::allClosed(mDisp, 2)) kill();
}

void uQelLuckyChallengeCenterPocket::startup() {
    if (!qelCenterUnits::bindOrGo(this, "ct\\rlt\\lucky\\ntc\\gui\\rule_centerpk", 1100)) return;
    setParts("insanm");
    mpRot = findObjectByName("Null_rot");
    open();
    mAngle = 0.0f;
}

void uQelLuckyChallengeCenterPocket::move() {
    uExtGUIInstantDisp::move();
    turn(mpRot, mAngle);
    // The step starts at 0 in this class, so the display stands still until one is set.
    mAngle = wrap(mAngle + mStep);
    if (isClosed()) kill();
}
