/*
 * Runs a coin model together with an optional effect unit that follows its draw state and is
 * killed with it. The effect list has to be set before startup(), which builds the effect only
 * when a list is present. setVisible() and playFall() then act on both units, while kill() and the
 * destructor both take the effect down.
 */
#include "game/satellite/minigames/uQelMinigame4Coin.h"

#include "engine/core/sResource.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/uEffect.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/scene/sUnit.h"

VX_DTI_DEFINE(uQelMinigame4Coin, uQelModel, 0);

uQelMinigame4Coin::~uQelMinigame4Coin() {
    if (cUnit* e = mEffect.get()) e->kill();
    mEffect = nullptr;
    if (mpEffectList) mpEffectList->release();
    mpEffectList = nullptr;
}

void uQelMinigame4Coin::kill() {
    if (cUnit* e = mEffect.get()) e->kill();
    mEffect = nullptr;
    uQelModel::kill();
}

// The new list gains its reference before the old one loses its own, so passing the list already
// held cannot free it in between.
void uQelMinigame4Coin::setEffectList(rEffectList* list) {
    if (list) list->addRef();
    if (mpEffectList) mpEffectList->release();
    mpEffectList = list;
}

void uQelMinigame4Coin::startup() {
    uQelModel::startup();
    if (sResource* resources = sResource::getInstance()) {
        if (cResource* model = resources->getResource(&rModel::DTI, kModelPath, sResource::REQ_LOOKUP)) {
            setModel(static_cast<rModel*>(model));
            model->release();
        }
        if (cResource* motions = resources->getResource(&rMotionList::DTI, kMotionPath, sResource::REQ_LOOKUP)) {
            setMotionList(0, static_cast<rMotionList*>(motions));
            motions->release();
        }
    }
    sUnit* units = sUnit::getInstance();
    if (mpEffectList && units && !mEffect.get()) {
        auto* e = new uEffect();
        e->setEffectList(mpEffectList);
        e->setDrawView(getDrawView());
        // The effect is parented and linked only once the scene has accepted it; after a refusal
        // nothing else owns it, so it is deleted here.
        if (units->addUnit(14, e, getUnitGroup())) {
            e->setParent(this, 0);
            e->setDraw(getDraw());
            mEffect = e;
        } else {
            delete e;
        }
    }
    mMotionPlaying = setMotionSlot0(kPileMotion, 10.0f, 0.0f, 1.0f, 0);
}

void uQelMinigame4Coin::setVisible(bool on) {
    setDraw(on);
    if (cUnit* e = mEffect.get()) e->setDraw(on);
}

bool uQelMinigame4Coin::isVisible() const { return getDraw(); }

void uQelMinigame4Coin::playFall(f32 frame) {
    setVisible(true);
    mMotionPlaying = setMotionSlot0(kFallMotion, 0.0f, frame, 1.0f, 0);
}

bool uQelMinigame4Coin::isFallEnd() { return !mMotionPlaying || getMotionSlot(0).isEnd(); }

f32 uQelMinigame4Coin::getFallFrame() { return getMotionSlot(0).mFrame; }
