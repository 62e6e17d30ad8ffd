#include "game/center/modes/cQelJpCenterStageEffect.h"

#include "engine/effect/rEffectList.h"
#include "engine/effect/uEffect.h"
#include "engine/scene/sUnit.h"
#include "game/center/modes/uQelBossBattleUnitBase.h"
#include "game/center/modes/uQelJpCenterPanel.h"

VX_DTI_DEFINE(cQelJpCenterStageEffect, VxObject, 0);

namespace {
const char* const kPaths[15] = {
    "eff\\jp\\efl\\ef_jp_wall_down_s00", "eff\\jp\\efl\\ef_jp_wall_down04",  "eff\\jp\\efl\\ef_jp_wall_down05",
    "eff\\jp\\efl\\ef_jp_wall_down07",   "eff\\jp\\efl\\ef_jp_wall_down08",  "eff\\jp\\efl\\ef_jp_wall_down06",
    "eff\\jp\\efl\\ef_jp_wall_down09",   "eff\\jp\\efl\\ef_jp_star00_begin", "eff\\jp\\efl\\ef_jp_star00_loop",
    "eff\\jp\\efl\\ef_jp_star00_end",    "eff\\jp\\efl\\ef_jp_rlt_led01",    "eff\\jp\\efl\\ef_jp_rlt_led02",
    "eff\\jp\\efl\\ef_jp_led00",         "eff\\jp\\efl\\ef_jp_led01",        "eff\\jp\\efl\\ef_jp_led02"};
constexpr u64 kGroups = 1ull << 24;

}  // namespace

const char* cQelJpCenterStageEffect::pathOf(s32 index) { return index >= 0 && index < 15 ? kPaths[index] : nullptr; }

void cQelJpCenterStageEffect::create(UnitLink& link, s32 index, cUnit* attach) {
    qelJpPanel::kill(link);
    const char* path = pathOf(index);
    sUnit* units = sUnit::getInstance();
    if (!path || !units) return;
    auto* list = static_cast<rEffectList*>(uQelBossBattleUnitBase::loadResource(&rEffectList::DTI, path));
    if (!list) return;
    auto* effect = new uEffect();
    effect->setEffectList(list);
    if (auto* parent = attach ? attach->as<uCoord>() : nullptr) effect->attachParent(parent);
    if (units->addUnit(14, effect, kGroups))
        link = effect;
    else
        delete effect;
    list->release();
}

void cQelJpCenterStageEffect::playLed(s32 level) {
    killLed();
    if (level < 0 || level > 2) return;
    create(mLed, 12 + level);
}

void cQelJpCenterStageEffect::killLed() {
    qelJpPanel::kill(mLed);
    qelJpPanel::kill(mFlash);
}

void cQelJpCenterStageEffect::playWall() {
    create(mWall, 0);
    mWallMissing = mWall.get() == nullptr;
}

void cQelJpCenterStageEffect::killWall() {
    qelJpPanel::kill(mWall);
    mWallMissing = false;
}

void cQelJpCenterStageEffect::showWall(bool visible) {
    if (cUnit* w = mWall.get()) w->setDraw(visible);
}

void cQelJpCenterStageEffect::playOneShot(s32 index, cUnit* unit, s32) { create(mOneShot, index, unit); }
void cQelJpCenterStageEffect::killOneShot() { qelJpPanel::kill(mOneShot); }

void cQelJpCenterStageEffect::playStarBegin() {
    create(mStarBegin, 7);
    mStarState = 1;
    mStarFrames = 0;
}

void cQelJpCenterStageEffect::killStars() {
    qelJpPanel::kill(mStarBegin);
    qelJpPanel::kill(mStarLoop);
    mStarState = 0;
}

void cQelJpCenterStageEffect::update() {
    if (mStarState != 1) return;
    if (++mStarFrames < kStarBeginFrames) return;
    mStarFrames = 0;
    create(mStarLoop, 8);
    mStarState = 0;
}
