/*
 * Holds the jackpot event's effect units in one link per kind and replaces or kills them on
 * request. A request becomes a path through pathOf; create or createFlash then loads the resource,
 * builds the unit and stores it in its link once the unit manager accepts it. The star also needs
 * update called per frame, which counts the begin effect's time and then starts the loop.
 */
#include "game/center/modes/cQelJpCenterStageEffect.h"

#include "engine/effect/rEffect2D.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/uEffect.h"
#include "engine/effect/uEffect2D.h"
#include "engine/scene/sUnit.h"
#include "game/center/modes/uQelJpCenterPanel.h"

VX_DTI_DEFINE(cQelJpCenterStageEffect, VxObject, 0);

namespace {
const char* const kJpCenterStageEffectPaths[15] = {
    "eff\\jp\\efl\\ef_jp_wall_down_s00", "eff\\jp\\efl\\ef_jp_wall_down04",  "eff\\jp\\efl\\ef_jp_wall_down05",
    "eff\\jp\\efl\\ef_jp_wall_down07",   "eff\\jp\\efl\\ef_jp_wall_down08",  "eff\\jp\\efl\\ef_jp_wall_down06",
    "eff\\jp\\efl\\ef_jp_wall_down09",   "eff\\jp\\efl\\ef_jp_star00_begin", "eff\\jp\\efl\\ef_jp_star00_loop",
    "eff\\jp\\efl\\ef_jp_star00_end",    "eff\\jp\\efl\\ef_jp_rlt_led01",    "eff\\jp\\efl\\ef_jp_rlt_led02",
    "eff\\jp\\efl\\ef_jp_led00",         "eff\\jp\\efl\\ef_jp_led01",        "eff\\jp\\efl\\ef_jp_led02"};
const char* const kFlashPaths[3] = {"eff\\jp\\efl\\ef_jp_flash00", "eff\\jp\\efl\\ef_jp_flash01",
                                    "eff\\jp\\efl\\ef_jp_flash02"};
}  // namespace

// Both tables share one index: 0 to 14 are effect lists and 15 to 17 the flashes, so 16 gives
// ef_jp_flash01. The two kinds load as different resource types, so callers must stay in the right
// range.
const char* cQelJpCenterStageEffect::pathOf(s32 index) {
    if (index >= 0 && index < 15) return kJpCenterStageEffectPaths[index];
    return index >= 15 && index < 18 ? kFlashPaths[index - 15] : nullptr;
}

// The full-screen flash of a chance, a 2D effect in the middle of the
// screen.
void cQelJpCenterStageEffect::createFlash(s32 level) {
    qelJpPanel::kill(mFlash);
    sUnit* units = sUnit::getInstance();
    // The level must be 0 to 2, as playLed ensures: -1 would give entry 14, an effect list.
    const char* path = pathOf(15 + level);
    if (!path || !units) return;
    auto* flash = static_cast<rEffect2D*>(qelJpPanel::load(&rEffect2D::DTI, path));
    if (!flash) return;
    auto* effect = new uEffect2D();
    effect->setResource(flash);
    effect->mPos = VxVector4{512.0f, 384.0f, 0.0f, 0.0f};
    effect->setDrawView(qelJpPanel::kView);
    if (units->addUnit(14, effect, qelJpPanel::kGroups))
        mFlash = effect;
    else
        delete effect;
    flash->release();
}

void cQelJpCenterStageEffect::create(UnitLink& link, s32 index, cUnit* attach, s32 joint) {
    // The old effect goes first, so a bad index or a failed load leaves the link empty.
    qelJpPanel::kill(link);
    const char* path = pathOf(index);
    sUnit* units = sUnit::getInstance();
    if (!path || !units) return;
    auto* list = static_cast<rEffectList*>(qelJpPanel::load(&rEffectList::DTI, path));
    if (!list) return;
    auto* effect = new uEffect();
    effect->setEffectList(list);
    if (auto* parent = attach ? attach->as<uCoord>() : nullptr) effect->setParent(parent, joint);
    effect->setDrawView(qelJpPanel::kView);
    if (units->addUnit(14, effect, qelJpPanel::kGroups))
        link = effect;
    else
        delete effect;
    list->release();
}

void cQelJpCenterStageEffect::playLed(s32 level) {
    // Killed before the range check, so a level outside 0 to 2 just turns the glow and flash off.
    // Level 1 plays entry 13 with flash entry 16.
    killLed();
    if (level < 0 || level > 2) return;
    create(mLed, 12 + level);
    createFlash(level);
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

void cQelJpCenterStageEffect::playOneShot(s32 index, cUnit* unit, s32 joint) { create(mOneShot, index, unit, joint); }
void cQelJpCenterStageEffect::killOneShot() { qelJpPanel::kill(mOneShot); }

void cQelJpCenterStageEffect::playStarBegin() {
    create(mStarBegin, 7);
    mStarState = STARS_BEGINNING;
    mStarFrames = 0;
}

// Going idle also cancels a loop that is still waiting for its frame count.
void cQelJpCenterStageEffect::killStars() {
    qelJpPanel::kill(mStarBegin);
    qelJpPanel::kill(mStarLoop);
    mStarState = STARS_IDLE;
}

void cQelJpCenterStageEffect::update() {
    if (mStarState != STARS_BEGINNING) return;
    // The count starts at 0, so the first 149 updates return here and the 150th starts the loop.
    // The begin effect is not killed at that point.
    if (++mStarFrames < kStarBeginFrames) return;
    mStarFrames = 0;
    create(mStarLoop, 8);
    mStarState = STARS_IDLE;
}
