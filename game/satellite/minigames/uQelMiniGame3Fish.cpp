/*
 * Moves fish and dice from a float to the footing in an arc, lands them and reports the landing
 * once. startup places the unit at mHome and aims it at mTarget, so both must be set before it is
 * called. On each move fly handles the height and flyAcross the way over the ground, while mPhase
 * decides what a touch-down means. Landing sets mLanded for good and mLandedEvent until a matching
 * take call clears it.
 */
#include "game/satellite/minigames/uQelMiniGame3Fish.h"

#include <cmath>

#include "engine/app/sMain.h"
#include "engine/core/VxRandom.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/uEffect.h"
#include "engine/math/VxConstants.h"
#include "engine/scene/sUnit.h"
#include "game/satellite/minigames/cQelMinigameObject.h"
#include "game/satellite/seat/QelSeatUnits.h"

VX_DTI_DEFINE(uQelMiniGame3FishBase, uQelModel, 0);
VX_DTI_DEFINE(uQelMiniGame3FishFint, uQelMiniGame3FishBase, 0);
VX_DTI_DEFINE(uQelMiniGame3FishDice, uQelMiniGame3FishBase, 0);

namespace {

constexpr u32 kMiniGame3FishEffectLine = 14;

// An effect of the list on move line 14 with the owner's view and groups,
// attached to the parent when given (no joint), else at the position.
cUnit* addEffect(const cUnit& owner, rEffectList* list, uCoord* parent, const VxVector4& at) {
    sUnit* units = sUnit::getInstance();
    if (!list || !units) return nullptr;
    auto* e = new uEffect();
    e->setEffectList(list);
    if (parent)
        e->setParent(parent, -1);
    else
        e->mPos = at;
    e->setDrawView(owner.getDrawView());
    // A unit the scene refuses still belongs to this function, so it is deleted here.
    if (!units->addUnit(kMiniGame3FishEffectLine, e, owner.getUnitGroup())) {
        delete e;
        return nullptr;
    }
    return e;
}

}  // namespace

uQelMiniGame3FishBase::~uQelMiniGame3FishBase() {
    cQelMinigameObject::killLink(mTrailUnit);
    cQelMinigameObject::killLink(mAttached);
    if (mpHit) mpHit->release();
    if (mpTrail) mpTrail->release();
}
uQelMiniGame3FishFint::~uQelMiniGame3FishFint() = default;
uQelMiniGame3FishDice::~uQelMiniGame3FishDice() = default;

f32 uQelMiniGame3FishBase::frameRate() {
    sMain* main = sMain::getInstance();
    return main && main->mFps > 0.0f ? main->mFps : 30.0f;
}

// New references are taken before the old ones are released, so passing the lists already held is
// harmless.
void uQelMiniGame3FishBase::setEffects(rEffectList* hit, rEffectList* trail) {
    if (hit) hit->addRef();
    if (trail) trail->addRef();
    if (mpHit) mpHit->release();
    if (mpTrail) mpTrail->release();
    mpHit = hit;
    mpTrail = trail;
}

void uQelMiniGame3FishBase::startup() {
    uQelModel::startup();
    mPos = mHome;
    mVelocityY = 11.0f;
    mLanded = 0;
    if (mpTrail) mTrailUnit = addEffect(*this, mpTrail, this, VxVector4{});
}

// Works on the ground plane and leaves y at 0: an offset of 30 and 40 with length 5 gives 3 and 4.
// Almost no distance gives a zero vector instead of a division by zero.
void uQelMiniGame3FishBase::unitVectorToTarget(f32 length) {
    const f32 dx = mTarget.x - mPos.x, dz = mTarget.z - mPos.z;
    const f32 d = std::sqrt(dx * dx + dz * dz);
    mSlide = d < kVxEpsilon ? VxVector4{} : VxVector4{dx / d * length, 0.0f, dz / d * length, 0.0f};
}

// Shifts mTarget in place, so calling it twice without a new target moves the aim twice.
void uQelMiniGame3FishBase::aim() {
    mTarget.x += 15.0f;
    mTarget.z -= 40.0f;
    mPhase = Phase::Flying;
    mPos.y = -40.0f;
    mTarget.y = 15.0f;
    unitVectorToTarget(5.0f);
    mElapsed = 0.0f;
    setAngleY(kVxPi);
}

bool uQelMiniGame3FishBase::fly() {
    if (mDelay > 0.0f) {
        mDelay -= mDeltaTime;
        return false;
    }
    mElapsed += mDeltaTime;
    // Loses 0.735 per unit of delta. From 11 and with a delta of 1, the speed turns negative on
    // the 15th call, and the unit begins to fall.
    mVelocityY += -0.98f * 0.75f * mDeltaTime;
    mPos.y += mVelocityY;
    return true;
}

// The way across from the float to the footing takes one second.
void uQelMiniGame3FishBase::flyAcross() {
    f32 t = mElapsed / frameRate();
    // Capped so that a long flight stops at the target instead of passing it.
    t = t < 1.0f ? t : 1.0f;
    mPos.x = mHome.x + (mTarget.x - mHome.x) * t;
    mPos.z = mHome.z + (mTarget.z - mHome.z) * t;
    if (mPos.z < 30.0f) mDrawMode |= 8u;
}

// Hides the unit for its first steps: starting from 3, two calls keep it hidden and the third
// shows it.
void uQelMiniGame3FishBase::stepShow() {
    if (mShowCountdown != 0) --mShowCountdown;
    setDisplaySwitch(mShowCountdown == 0);
}

void uQelMiniGame3FishBase::spawnHit(f32 height) {
    // The trail ends where the unit touches down. The hit effect is not linked, so it stays at
    // that place and does not follow the unit.
    cQelMinigameObject::killLink(mTrailUnit);
    addEffect(*this, mpHit, nullptr, VxVector4{mPos.x, height, mPos.z, 0.0f});
}

// ---- Fint ----

void uQelMiniGame3FishFint::startup() {
    uQelMiniGame3FishBase::startup();
    aim();
    if (mSize == 1) {
        // Must follow aim, which sets the height to -40; bigger fish start deeper.
        mPos.y = -50.0f;
        mScale = VxVector4{2.0f, 2.0f, 2.0f, 0.0f};
    } else if (mSize == 2) {
        mPos.y = -60.0f;
        mScale = VxVector4{5.0f, 5.0f, 5.0f, 0.0f};
        mDrawMode &= ~4u;
    }
    changeMotion(1, 10.0f, 0.0f, 1.0f, 0);
}

void uQelMiniGame3FishFint::move() {
    // A fish that has sunk this far stops moving altogether, its model step included.
    if (mPos.y <= -80.0f) return;
    if (fly()) {
        if (mPhase == Phase::Flying) {
            flyAcross();
            // The launch starts below 0, so the height alone would count as a landing on the first
            // step; the speed test waits for the fall.
            if (mVelocityY < 0.0f && mPos.y <= 0.0f) {
                mPos.y = 0.0f;
                mLanded = mLandedEvent = 1;
                mVelocityY = 5.0f;
                mPhase = Phase::Bounced;
                spawnHit(mPos.y);
            }
        } else {
            mPos.x += mSlide.x;
            mPos.z += mSlide.z;
        }
    }
    stepShow();
    uQelModel::move();
}

bool uQelMiniGame3FishFint::take(s32 size) {
    // A query for another size leaves the event in place for the right one.
    if (!mLandedEvent || mSize != size) return false;
    mLandedEvent = 0;
    return true;
}

bool uQelMiniGame3FishFint::takeFirstBounce() {
    if (mPhase != Phase::Bounced || mOnce) return false;
    mOnce = 1;
    return true;
}

// ---- Dice ----

void uQelMiniGame3FishDice::startup() {
    uQelMiniGame3FishBase::startup();
    aim();
    setAllParts(false);
    setPartDisp(0, true);
    setPartDisp(3, true);
    // Picks one of the motions 2 to 7: a random 13 gives 13 % 6 + 2 = 3.
    changeMotion(gRandom.next() % 6u + 2u, 0.0f, 26.0f, 1.0f, 16);
    rEffectList* die = qelLookUp<rEffectList>("eff\\mini4\\efl\\ef_mini4_dice");
    if (die) {
        mAttached = addEffect(*this, die, this, VxVector4{});
        // Gives back the reference from the look-up.
        die->release();
    }
}

void uQelMiniGame3FishDice::move() {
    if (mPos.y <= -80.0f) return;
    if (mPhase == Phase::Settled) {
        // Settled on its face: one more shown step, then it rests.
        if (mSettle == 0) return;
        --mSettle;
        stepShow();
        uQelModel::move();
        return;
    }
    if (fly()) {
        if (mPhase == Phase::Flying) {
            flyAcross();
            if (mVelocityY < 0.0f && mPos.y <= 4.0f) {
                mPos.y = 4.0f;
                mLanded = mLandedEvent = 1;
                // Higher places in the stack need a higher bounce: index 0 leaves with 3.0, index
                // 2 with 6.0, enough to rise above its rest height of 21.5.
                mVelocityY = static_cast<f32>(mStackIndex) * 1.5f + 3.0f;
                // Aimed again from the landing point, with a shorter step than in flight.
                unitVectorToTarget(1.6666666f);
                mPhase = Phase::Sliding;
                spawnHit(mPos.y - 4.0f);
            }
        } else if (mPhase == Phase::Sliding) {
            mPos.x += mSlide.x;
            mPos.z += mSlide.z;
            const f32 rest = restHeight(mStackIndex);
            // The speed test lets the die rise through its rest height first and settle on the way
            // down.
            if (mVelocityY < 0.0f && mPos.y <= rest) {
                mPos.y = rest;
                mVelocityY = 0.0f;
                mSlide = VxVector4{};
                mSettle = 1;
                mPhase = Phase::Settled;
            }
        }
    }
    stepShow();
    uQelModel::move();
}

bool uQelMiniGame3FishDice::takeLandedDie() {
    if (!mLandedEvent) return false;
    mLandedEvent = 0;
    return true;
}

void uQelMiniGame3FishDice::dropAttachedEffect() { cQelMinigameObject::killLink(mAttached); }
