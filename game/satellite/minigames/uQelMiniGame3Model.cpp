/*
 * Gives the minigame's models their motion, sound cue and effect calls, written to work when the
 * model, the sound or a list is absent. play() records the motion number first, so state logic
 * built on isPlaying() and isMotionEnd() advances even with nothing to draw.
 */
#include "game/satellite/minigames/uQelMiniGame3Model.h"

#include <cstdio>

#include "engine/app/sMain.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/uEffect.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/scene/sUnit.h"
#include "game/satellite/minigames/cQelMiniGameSound.h"
#include "game/satellite/seat/QelSeatUnits.h"

VX_DTI_DEFINE(uQelMiniGame3Model, uQelModel, 0);

uQelMiniGame3Model::~uQelMiniGame3Model() = default;

// Never returns 0, which seconds() relies on because it divides by this.
f32 uQelMiniGame3Model::frameRate() {
    sMain* main = sMain::getInstance();
    return main && main->mFps > 0.0f ? main->mFps : 30.0f;
}

void uQelMiniGame3Model::play(s32 motion, f32 blend, f32 frame, u32 flags) {
    mMotionNo = motion;
    if (getModel()) changeMotion(static_cast<u32>(motion), blend, frame, 1.0f, flags);
}

bool uQelMiniGame3Model::isMotionEnd() const {
    if (!getModel()) return true;
    return const_cast<uQelMiniGame3Model*>(this)->getMotionSlot(0).isEnd();
}

f32 uQelMiniGame3Model::motionProgress() const {
    if (!getModel()) return 1.0f;
    const Motion& m = const_cast<uQelMiniGame3Model*>(this)->getMotionSlot(0);
    // A motion of zero length counts as fully played, which also avoids dividing by zero.
    return m.mFrameMax > 0.0f ? m.mFrame / m.mFrameMax : 1.0f;
}

void uQelMiniGame3Model::playCue(s32 cue) {
    if (mpSound) mpSound->play(cue);
}

void uQelMiniGame3Model::playCommon(s32 id) {
    if (mpSound) mpSound->playCommon(id);
}

void uQelMiniGame3Model::loadModel(const char* model, const char* motion) {
    rModel* m = qelLookUp<rModel>(model);
    rMotionList* l = motion ? qelLookUp<rMotionList>(motion) : nullptr;
    if (!m || (motion && !l)) std::fprintf(stderr, "minigame 3: [%s] is not loaded; it is not drawn\n", model);
    if (m) {
        setModel(m);
        m->release();
    }
    // The list is bound only when there is a model to bind it to, but its reference is given back
    // either way.
    if (l) {
        if (m) setMotionList(0, l);
        l->release();
    }
}

cUnit* uQelMiniGame3Model::addEffect(const char* path, s32 joint, const VxVector4& at, bool shown) {
    rEffectList* list = qelLookUp<rEffectList>(path);
    cUnit* e = addEffect(list, joint, at, shown);
    if (list) list->release();
    return e;
}

cUnit* uQelMiniGame3Model::addEffect(rEffectList* list, s32 joint, const VxVector4& at, bool shown) {
    sUnit* units = sUnit::getInstance();
    if (!list || !units) return nullptr;
    auto* e = new uEffect();
    e->setEffectList(list);
    // From -1 upwards the effect follows this unit and the position is ignored; kAtPosition (-2)
    // uses the position alone.
    if (joint >= -1)
        e->setParent(this, joint);
    else
        e->mPos = at;
    e->setDrawView(getDrawView());
    e->setDisplaySwitch(shown);
    // A refused effect still belongs to this method, so it is deleted here and the caller gets
    // null.
    if (!units->addUnit(14, e, getUnitGroup())) {
        delete e;
        return nullptr;
    }
    return e;
}
