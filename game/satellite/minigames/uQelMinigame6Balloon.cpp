/*
 * Steps a minigame's balloons and the icons that fly out of them, once per frame. Startup looks up
 * the model and motions by the paths each kind supplies, then picks the visible model parts; move
 * runs the kind's own step first and the common drift or shrink after it. Popping hides a balloon
 * at once, and only one marked to be kept lives on to be shown again after its wrap. The dice
 * effect and the icon's trail are separate units held through links, so their owners end them.
 */
#include "game/satellite/minigames/uQelMinigame6Balloon.h"

#include "engine/core/VxRandom.h"
#include "engine/core/sResource.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/uEffect.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/scene/sUnit.h"

VX_DTI_DEFINE(uQelMinigame6Balloon, uModel, 0);
VX_DTI_DEFINE(uQelMinigame6CharaBalloon, uQelMinigame6Balloon, 0);
VX_DTI_DEFINE(uQelMinigame6FeverBalloon, uQelMinigame6Balloon, 0);
VX_DTI_DEFINE(uQelMinigame6MystroBalloon, uQelMinigame6Balloon, 0);
VX_DTI_DEFINE(uQelMinigame6RainbowBalloon, uQelMinigame6Balloon, 0);
VX_DTI_DEFINE(uQelMinigame6BarboBalloon, uQelMinigame6Balloon, 0);
VX_DTI_DEFINE(uQelMinigame6DiceBalloon, uQelMinigame6Balloon, 0);
VX_DTI_DEFINE(uQelMinigame6Icon, uModel, 0);

namespace {

// Model and motion list of a unit by path, when they are loaded.
void lookUpModel(uModel& unit, const char* modelPath, const char* motionPath, u32 motion) {
    sResource* resources = sResource::getInstance();
    if (!resources || !modelPath) return;
    if (auto* model = static_cast<rModel*>(resources->getResource(&rModel::DTI, modelPath, sResource::REQ_LOOKUP))) {
        unit.setModel(model);
        model->release();
    }
    if (!motionPath) return;
    if (auto* list =
            static_cast<rMotionList*>(resources->getResource(&rMotionList::DTI, motionPath, sResource::REQ_LOOKUP))) {
        unit.setMotionList(0, list);
        list->release();
        unit.setMotionSlot0(motion, 10.0f, 0.0f, 1.0f, 0);
    }
}

// An effect of the list at a place, on the unit's view and groups.
cUnit* startEffect(rEffectList* list, const VxVector4& at, u32 view, u64 groups) {
    sUnit* units = sUnit::getInstance();
    if (!list || !units) return nullptr;
    auto* effect = new uEffect();
    effect->setEffectList(list);
    effect->mPos = at;
    effect->setDrawView(view);
    // Once added, the effect lives in the unit system; when the add fails nothing else holds it,
    // so it is deleted here and the caller gets null.
    if (!units->addUnit(14, effect, groups)) {
        delete effect;
        return nullptr;
    }
    return effect;
}

}  // namespace

uQelMinigame6Balloon::~uQelMinigame6Balloon() = default;

f32 uQelMinigame6Balloon::getRadius() const { return mpModel ? mpModel->getBoundingSphere().w : kRadius; }

void uQelMinigame6Balloon::startup() {
    lookUpModel(*this, getModelPath(), getMotionPath(), static_cast<u32>(getMotion()));
    applyParts();
}

void uQelMinigame6Balloon::showParts(u64 parts) {
    setAllParts(false);
    // Bit p stands for model part p: 0x9 shows parts 0 and 3 and leaves the others off.
    for (u32 p = 0; p < 64; ++p)
        if ((parts >> p) & 1u) setPartDisp(p, true);
}

void uQelMinigame6Balloon::hide() {
    setDraw(false);
    mPopped = true;
}

void uQelMinigame6Balloon::pop() {
    if (mpHitEffect) startEffect(mpHitEffect, mPos, getDrawView(), getUnitGroup());
    hide();
    // A kept balloon stays alive unseen, and while it drifts the wrap in move brings it back.
    if (!mKeep) kill();
}

void uQelMinigame6Balloon::move() {
    moveKind();
    switch (mMoveState) {
        case MOVE_DRIFT: {
            f32 x = mPos.x - mSpeed;
            if (x < kWrapLeft) {
                // Adding the row length instead of setting a fixed place keeps the gaps between
                // balloons: with 8 places, -150.25 becomes -150.25 + 160 = 9.75.
                x += static_cast<f32>(mWrapCount) * kSpacing;
                if (mKeep) {
                    setDraw(true);
                    mPopped = false;
                    mWrapped = true;
                }
            }
            mPos.x = x;
            break;
        }
        case MOVE_SHRINK:
            mScale.x -= 0.1f;
            mScale.y -= 0.1f;
            mScale.z -= 0.1f;
            // Only x is tested, since all axes shrink by the same step. A gold balloon at 0.75 is
            // killed on its eighth step, and the return keeps the base move from running on a
            // killed unit.
            if (mScale.x <= 0.0f) {
                kill();
                return;
            }
            break;
        default: break;
    }
    uModel::move();
}

void uQelMinigame6CharaBalloon::startup() {
    // Gold survives the start; any other character set beforehand is replaced by a random 0 to 3.
    // This comes before the base startup because applyParts reads the result.
    if (mCharacter != -1) mCharacter = static_cast<s32>(gRandom.next() & 3u);
    uQelMinigame6Balloon::startup();
}

void uQelMinigame6CharaBalloon::applyParts() {
    showParts(mCharacter >= 0 && mCharacter <= 3 ? 1u | (1u << (1 + mCharacter)) : 1u);
}

void uQelMinigame6CharaBalloon::moveKind() {
    if (mCharacter == -1) return;
    // The character moves on every 15 frames and wraps from 3 to 0, so getCharacter answers for
    // the current look, not for the one drawn at startup.
    if (++mFrameCount % 15 == 0) {
        mCharacter = (mCharacter + 1) & 3;
        applyParts();
    }
}

void uQelMinigame6FeverBalloon::applyParts() { showParts(1u | (1u << (1 + (mColour % 5)))); }

void uQelMinigame6FeverBalloon::moveKind() {
    if (++mFrameCount % 15 == 0) {
        mColour = (mColour + 1) % 5;
        applyParts();
    }
}

uQelMinigame6DiceBalloon::~uQelMinigame6DiceBalloon() {
    if (cUnit* effect = mEffect.get()) effect->kill();
}

void uQelMinigame6DiceBalloon::startup() {
    mOrder = 5;
    uQelMinigame6Balloon::startup();
    setAngle(mRotation);
    sResource* resources = sResource::getInstance();
    auto* list = resources ? static_cast<rEffectList*>(resources->getResource(
                                 &rEffectList::DTI, "eff\\cmn\\efl\\ef_c_dice00", sResource::REQ_LOOKUP))
                           : nullptr;
    if (!list) return;
    // A repeated startup would otherwise leave the earlier effect running with no link to it.
    if (cUnit* old = mEffect.get()) old->kill();
    if (cUnit* effect = startEffect(list, mPos, getDrawView(), getUnitGroup())) {
        static_cast<uEffect*>(effect)->attachParent(this);
        mEffect = effect;
    }
    list->release();
}

void uQelMinigame6DiceBalloon::moveKind() {
    mRotation.x += 0.06f;
    mRotation.y += 0.001f;
    // The angles only grow, so an upper check is enough: 180.02 becomes -179.98.
    if (mRotation.x >= 180.0f) mRotation.x -= 360.0f;
    if (mRotation.y >= 180.0f) mRotation.y -= 360.0f;
    setAngle(mRotation);
}

uQelMinigame6Icon::~uQelMinigame6Icon() {
    if (cUnit* trail = mTrail.get()) trail->kill();
}

u32 uQelMinigame6Icon::partOf(s32 value) {
    // The icon's part by the value it carries: 2 to 9 have one, the others
    // the first.
    static constexpr u32 kPart[10] = {0, 0, 2, 1, 3, 4, 5, 6, 7, 8};
    return value >= 0 && value <= 9 ? kPart[value] : 0u;
}

void uQelMinigame6Icon::startup() {
    lookUpModel(*this, "st\\mini\\mini6\\mod\\icon\\icon", nullptr, 0);
    setAllParts(false);
    // The part is chosen only here, so the value has to be set before startup.
    setPartDisp(partOf(mValue), true);
}

void uQelMinigame6Icon::move() {
    uModel::move();
    if (mFlight != Flight::Flying) return;
    // The place uses the progress before it grows: the first flying frame sits on mStart, and the
    // last place written is about 95% of the way to mTarget.
    mPos.x = mStart.x + (mTarget.x - mStart.x) * mProgress;
    mPos.y = mStart.y + (mTarget.y - mStart.y) * mProgress;
    mPos.z = mStart.z + (mTarget.z - mStart.z) * mProgress;
    mProgress += 0.05f;
    if (mProgress >= 1.0f) mFlight = Flight::Arrived;
}
