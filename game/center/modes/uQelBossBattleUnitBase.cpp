/*
 * Supplies the steps that the battle's actors are built from: turning round the circle, switching
 * actions, reaching the boss life, and helpers for models, motions, effects and sounds. A derived
 * unit writes mRequestedAction and calls changeAction, which passes through enterAction before the
 * new action counts as current. The helpers accept null units and resources, so an action can run
 * its course with nothing to draw.
 */
#include "game/center/modes/uQelBossBattleUnitBase.h"

#include <math.h>
#include <stdio.h>

#include "engine/core/sResource.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/uEffect.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/scene/sUnit.h"
#include "game/center/screens/QelCenterUnits.h"
#include "game/center/sound/cQelSoundCenter.h"
#include "game/center/state/cQelDataCenter.h"
#include "game/common/uQelModel.h"

VX_DTI_DEFINE(uQelBossBattleUnitBase, cUnit, 0);

namespace {
// Index of the boss life in the common block; getLife reads it there directly, while setLife goes
// through the data object's setter.
constexpr u32 kLifeByte = 28;
}

uQelBossBattleUnitBase::uQelBossBattleUnitBase(bool direction) : mpSound(cQelSoundCenter::getInstance()) {
    if (direction) mBattleFlags |= F_DIRECTION;
}

// One correction is enough for speeds below 360: growing from 359.5 by 0.8 gives 0.3, falling from
// 0.5 by 0.8 gives 359.7. When falling, exactly 0 becomes 360.
void uQelBossBattleUnitBase::turn(f32 speed) {
    if (isGrowing()) {
        mAngle += speed;
        if (mAngle >= 360.0f) mAngle -= 360.0f;
    } else {
        mAngle -= speed;
        if (mAngle <= 0.0f) mAngle += 360.0f;
    }
}

// Asking for the running action again does not restart it. During enterAction mAction still holds
// the old action, and the phase is reset afterwards, so a phase set in enterAction would be lost.
void uQelBossBattleUnitBase::changeAction() {
    if (mRequestedAction == mAction) return;
    const s32 old = mAction;
    enterAction(mRequestedAction);
    mPrevAction = old;
    mAction = mRequestedAction;
    mActionPhase = kFirstPhase;
}

u32 uQelBossBattleUnitBase::getLife() const {
    return mpData && mpData->getCommon() ? mpData->getCommon()[kLifeByte] : kFullLife;
}

void uQelBossBattleUnitBase::setLife(u32 life) {
    if (mpData) mpData->setBossHitPoints(static_cast<u8>(life));
}

cResource* uQelBossBattleUnitBase::loadResource(const VxDTI* type, const char* path) {
    return qelCenterUnits::loadResource(type, path, "boss battle");
}

void uQelBossBattleUnitBase::releaseResource(cResource* r) {
    if (r) r->release();
}

uQelModel* uQelBossBattleUnitBase::createModel(rModel* model, rMotionList* motions, f32 scale) {
    sUnit* units = sUnit::getInstance();
    if (!model || !units) return nullptr;
    auto* unit = new uQelModel();
    unit->setModel(model);
    if (motions) unit->setMotionList(0, motions);
    unit->mScale = VxVector4{scale, scale, scale, 0.0f};
    unit->setDraw(false);
    // A unit the scene refuses has no other owner yet, so it is deleted here.
    if (!units->addUnit(12, unit, kGroups)) {
        delete unit;
        return nullptr;
    }
    return unit;
}

void uQelBossBattleUnitBase::playMotion(cUnit* model, s32 motion, f32 blend, f32 frame, f32 speed) {
    if (auto* m = model ? model->as<uQelModel>() : nullptr)
        m->setMotionSlot0(static_cast<u32>(motion), blend, frame, speed, 0);
}

bool uQelBossBattleUnitBase::isMotionEnd(cUnit* model) {
    auto* m = model ? model->as<uQelModel>() : nullptr;
    if (!m) return true;
    uModel::Motion& slot = m->getMotionSlot(0);
    return slot.mMotionNo == uModel::kNoMotion || slot.isEnd();
}

f32 uQelBossBattleUnitBase::getMotionFrame(cUnit* model) {
    auto* m = model ? model->as<uQelModel>() : nullptr;
    return m ? m->getMotionSlot(0).mFrame : 0.0f;
}

// At angle 90 and radius 75 the model stands at about x 0, y 75. A unit that is not a uCoord is
// left alone.
void uQelBossBattleUnitBase::place(cUnit* model, f32 angleDeg, f32 radius, f32 depth, f32 rx, f32 ry, f32 rz, f32 sx,
                                   f32 sy, f32 sz) {
    auto* m = model ? model->as<uCoord>() : nullptr;
    if (!m) return;
    const f32 a = angleDeg * kVxDegToRad;
    m->mPos = VxVector4{cosf(a) * radius, sinf(a) * radius, depth, 0.0f};
    m->setAngle(VxVector4{rx * kVxDegToRad, ry * kVxDegToRad, rz * kVxDegToRad, 0.0f});
    m->mScale = VxVector4{sx, sy, sz, 0.0f};
}

void uQelBossBattleUnitBase::killLink(UnitLink& link) {
    if (cUnit* u = link.get()) u->kill();
    link = nullptr;
}

cUnit* uQelBossBattleUnitBase::spawnEffect(rEffectList* list, cUnit* attach) {
    sUnit* units = sUnit::getInstance();
    if (!list || !units) return nullptr;
    auto* effect = new uEffect();
    effect->setEffectList(list);
    // If the unit to attach to is not a uCoord, the effect still plays, unattached.
    if (auto* parent = attach ? attach->as<uCoord>() : nullptr) effect->attachParent(parent);
    if (!units->addUnit(14, effect, kGroups)) {
        delete effect;
        return nullptr;
    }
    return effect;
}

void uQelBossBattleUnitBase::playSe(s32 n) {
    if (mSoundOn && mpSound) mpSound->playEventSe(n);
}

// Stopping does not depend on mSoundOn, so a sound already started can still be ended after sounds
// were switched off.
void uQelBossBattleUnitBase::stopSe(s32 n) {
    if (mpSound) mpSound->stopEventSe(n);
}
