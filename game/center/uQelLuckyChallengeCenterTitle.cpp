/*
 * Shows two notices whose "Null_rot" node turns a little further every frame. The title is a plain
 * unit that drives two linked displays half a turn apart, while the pocket notice is itself the
 * single display. Both kill themselves when their layout cannot be set up at startup, and
 * otherwise once they have closed.
 */
#include "game/center/uQelLuckyChallengeCenterTitle.h"

#include "engine/gui/cGUIObject.h"
#include "engine/gui/rGUI.h"
#include "game/center/QelCenterUnits.h"
#include "game/center/uQelEmergencyCenterEntry.h"

VX_DTI_DEFINE(uQelLuckyChallengeCenterTitle, cUnit, 0);
VX_DTI_DEFINE(uQelLuckyChallengeCenterPocket, uExtGUIInstantDisp, 0);

namespace {
// Gives null for an empty link and for a unit of another class alike, so callers need only one
// test.
uExtGUIInstantDisp* dispOf(const UnitLink& l) {
    cUnit* u = l.get();
    return u ? u->as<uExtGUIInstantDisp>() : nullptr;
}
void turn(cGUIObject* o, f32 degrees) {
    // A missing node, or one of another class, is skipped, so a layout without it is still shown,
    // only unturned.
    if (auto* n = o ? o->as<cGUIObjNull>() : nullptr) n->setRotationDeg(degrees);
}
// Takes off one turn at most, 359 + 2 becoming 1, so the step must stay below 360 and must not be
// negative.
f32 wrap(f32 a) { return a >= 360.0f ? a - 360.0f : a; }
}  // namespace

uQelLuckyChallengeCenterTitle::~uQelLuckyChallengeCenterTitle() {
    for (UnitLink& l : mDisp)
        if (cUnit* u = l.get()) u->kill();
}

void uQelLuckyChallengeCenterTitle::startup() {
    auto setup = [](uExtGUIInstantDisp* d, u32 i, void* self) {
        d->setParts("insanm");
        static_cast<uQelLuckyChallengeCenterTitle*>(self)->mpRot[i] = d->findObjectByName("Null_rot");
    };
    if (!qelCenterTwoCopies(this, "ct\\rlt\\lucky\\ntc\\gui\\title", 1000, mDisp, setup, this)) {
        kill();
        return;
    }
    // Opened only after both copies are set up, so that they start together.
    for (UnitLink& l : mDisp)
        if (uExtGUIInstantDisp* d = dispOf(l)) d->open();
}

void uQelLuckyChallengeCenterTitle::close() {
    for (UnitLink& l : mDisp)
        if (uExtGUIInstantDisp* d = dispOf(l)) d->close();
}

void uQelLuckyChallengeCenterTitle::move() {
    turn(mpRot[0], mAngle);
    turn(mpRot[1], mAngle + 180.0f);
    mAngle = wrap(mAngle + mStep);
    uExtGUIInstantDisp* first = dispOf(mDisp[0]);
    // Counts only the frames in which the first copy is fully open.
    if (first && first->isOpen()) {
        ++mShownFrames;
        return;
    }
    // A copy still opening or closing keeps the title alive; a missing copy counts as closed.
    for (UnitLink& l : mDisp)
        if (uExtGUIInstantDisp* d = dispOf(l); d && !d->isClosed()) return;
    kill();
}

void uQelLuckyChallengeCenterPocket::startup() {
    rGUI* layout = qelCenterUnits::findLayout("ct\\rlt\\lucky\\ntc\\gui\\rule_centerpk");
    if (!layout) {
        kill();
        return;
    }
    setResource(layout);
    layout->release();
    setPriority(1100);
    setScreenLayer(10);
    setPosition(qelCenterUnits::kScreenX, qelCenterUnits::kScreenY);
    setParts("insanm");
    mpRot = findObjectByName("Null_rot");
    open();
    mAngle = 0.0f;
}

void uQelLuckyChallengeCenterPocket::move() {
    uExtGUIInstantDisp::move();
    turn(mpRot, mAngle);
    mAngle = wrap(mAngle + mStep);
    if (isClosed()) kill();
}
