/*
 * Finds the tile's model among the timeline's track objects on demand and applies position, light
 * and effect parent to it. setHome() and setLit() store their value even while there is no model,
 * and reset() or a later call brings the model in line.
 */
#include "game/satellite/minigames/uQelMinigame4Floor.h"

#include "engine/effect/uEffect.h"
#include "engine/model/uBaseModel.h"

VX_DTI_DEFINE(uQelMinigame4Floor, uScheduler, 0);

uQelMinigame4Floor::~uQelMinigame4Floor() { removeEffect(); }

void uQelMinigame4Floor::kill() {
    removeEffect();
    uScheduler::kill();
}

uBaseModel* uQelMinigame4Floor::getModel() {
    if (cUnit* u = mModel.get()) return static_cast<uBaseModel*>(u);
    // The flag is set only on success, so early calls keep looking until a model exists; once a
    // found model is gone, no new search is made.
    if (mModelSearched) return nullptr;
    // The first model the timeline made; none until it has run a step.
    for (u32 i = 0; i < getUnitTrackNum(); ++i) {
        cUnit* u = getTrackObject(i);
        if (u && u->isKindOf(&uBaseModel::DTI)) {
            mModel = u;
            mModelSearched = true;
            return static_cast<uBaseModel*>(u);
        }
    }
    return nullptr;
}

void uQelMinigame4Floor::setModelPosition(const VxVector4& position) {
    if (uBaseModel* m = getModel()) m->mPos = position;
}

void uQelMinigame4Floor::setHome(const VxVector4& position) {
    mHome = position;
    setModelPosition(position);
}

void uQelMinigame4Floor::applyLit() {
    uBaseModel* m = getModel();
    if (!m) return;
    m->setPartDisp(1, mLit != 0);
    m->setPartDisp(2, mLit == 0);
}

// Hiding the parts first leaves just part 2 shown, since applyLit() runs with mLit at 0. mMedals
// and mDice keep their values.
void uQelMinigame4Floor::reset() {
    if (uBaseModel* m = getModel()) m->setAllParts(false);
    mLit = 0;
    applyLit();
    removeEffect();
    setModelPosition(mHome);
    mFloorState = STANDING;
}

void uQelMinigame4Floor::setLit(bool on) {
    mLit = on ? 1 : 0;
    applyLit();
}

// Null only removes the old effect.
void uQelMinigame4Floor::attachEffect(cUnit* effect) {
    removeEffect();
    if (!effect) return;
    mEffect = effect;
    if (effect->isKindOf(&uEffect::DTI))
        if (uBaseModel* m = getModel()) static_cast<uEffect*>(effect)->setParent(m, -1);
}

void uQelMinigame4Floor::removeEffect() {
    if (cUnit* e = mEffect.get()) e->kill();
    mEffect = nullptr;
}
