/*
 * Steps the shadows under a fishing spot once per frame: small ones that wander, circle or dive,
 * and a big one that bobs at the spot or swims across the scene. The code reads mState, mCentre,
 * mItem and the angle but leaves setting them to the owner, who has to do so before startup,
 * because positions, scale and motion are chosen there. Each move acts on mState, then runs
 * stepShow and last the model's own move, so the model works with this frame's position. isReady
 * tells the owner when the big shadow has left.
 */
#include "game/satellite/minigames/uQelMiniGame3Shadow.h"

#include <cmath>

#include "engine/core/VxRandom.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/uEffect.h"
#include "engine/math/VxConstants.h"
#include "engine/render/material/Material.h"
#include "engine/scene/sUnit.h"
#include "game/satellite/minigames/cQelMinigameObject.h"
#include "game/satellite/seat/QelSeatUnits.h"

VX_DTI_DEFINE(uQelMiniGame3ShadowFish, uQelModel, 0);
VX_DTI_DEFINE(uQelMiniGame3ShadowFint, uQelMiniGame3ShadowFish, 0);
VX_DTI_DEFINE(uQelMiniGame3ShadowBigFint, uQelMiniGame3ShadowFish, 0);

namespace {

// The factor is 2^-32, which brings a 32-bit draw into 0 to 1; the largest draws round to exactly
// 1 in f32.
f32 miniGame3ShadowRandom01() { return static_cast<f32>(gRandom.next()) * 2.3283064e-10f; }

}  // namespace

uQelMiniGame3ShadowFish::~uQelMiniGame3ShadowFish() = default;
uQelMiniGame3ShadowFint::~uQelMiniGame3ShadowFint() { cQelMinigameObject::killLink(mItemEffect); }
// A random first direction, so that big shadows do not all begin their bob the same way.
uQelMiniGame3ShadowBigFint::uQelMiniGame3ShadowBigFint() { mRising = static_cast<u8>(gRandom.next() & 1u); }
uQelMiniGame3ShadowBigFint::~uQelMiniGame3ShadowBigFint() = default;

// The angle is cut to one of 4096 steps: 651.8986 is 4096 / 2pi, so 1.0 becomes step 651. The mask
// wraps whole turns and negative angles too: -1.0 gives -651, which becomes step 3445, the same
// point on the circle.
f32 uQelMiniGame3ShadowFish::tableSin(f32 radians) {
    const s32 index = static_cast<s32>(radians * 651.8986f) & 4095;
    return std::sin(kVxTwoPi * static_cast<f32>(index) / 4096.0f);
}

f32 uQelMiniGame3ShadowFish::tableCos(f32 radians) {
    const s32 index = (static_cast<s32>(radians * 651.8986f) + 1024) & 4095;
    return std::sin(kVxTwoPi * static_cast<f32>(index) / 4096.0f);
}

// The derived startups call this first and then adjust or replace mPos, so their changes have to
// come after it.
void uQelMiniGame3ShadowFish::startup() {
    uQelModel::startup();
    mPos = VxVector4{mCentre.x, -40.0f, mCentre.z, 0.0f};
    // A shadow is all but black; the giant one quite black.
    const f32 grey = isKindOf(&uQelMiniGame3ShadowBigFint::DTI) ? 0.0f : 0.0075f;
    const f32 colour[4] = {grey, grey, grey, 1.0f};
    for (u32 n = 0; n < getMaterialNum(); ++n)
        if (nDraw::Material* m = getMaterial(n)) m->setBaseColor(colour);
}

void uQelMiniGame3ShadowFish::stepShow() {
    // Counts calls, not time. From 3 the shadow stays hidden for two moves and appears on the
    // third, when the count reaches 0.
    if (mShowCountdown != 0) --mShowCountdown;
    setDisplaySwitch(mShowCountdown == 0);
}

// ---- plain and item shadows ----

void uQelMiniGame3ShadowFint::startup() {
    uQelMiniGame3ShadowFish::startup();
    mStartScale = mItem ? 1.5f : 0.8f;
    if (mItem) mPos.y -= 6.0f;
    mScale = VxVector4{mStartScale, mStartScale, mStartScale, 0.0f};
    setAngleY(mAngle * kVxDegToRad);
    mDrawMode = 1;
    changeMotion(0, 10.0f, 0.0f, 1.0f, 0);
    mElapsed = 0.0f;
    // Starting with the target at its own position makes the first wandering move count as arrived
    // and draw a real target.
    mWanderTarget = mPos;
    if (!mItem) return;
    rEffectList* list = qelLookUp<rEffectList>("eff\\mini3\\efl\\ef_mini3_item00");
    sUnit* units = sUnit::getInstance();
    if (list && units) {
        auto* e = new uEffect();
        e->setEffectList(list);
        e->setParent(this, 0);
        e->setDrawView(getDrawView());
        // The link is taken once the unit list has accepted the effect; a refused effect still
        // belongs to this code and is deleted.
        if (units->addUnit(14, e, getUnitGroup()))
            mItemEffect = e;
        else
            delete e;
    }
    if (list) list->release();
}

void uQelMiniGame3ShadowFint::move() {
    switch (mState) {
        case STATE_WANDER: {
            const f32 dx = mWanderTarget.x - mPos.x, dz = mWanderTarget.z - mPos.z;
            // mArriveDistance is compared with the squared distance, so its default of 0.04 means
            // 0.2 units. That also keeps d below from being zero.
            if (dx * dx + dz * dz <= mArriveDistance) {
                const f32 theta = static_cast<f32>(gRandom.next() % 360u) * kVxDegToRad;
                mWanderTarget.x = mCentre.x + tableSin(theta) * 5.0f;
                mWanderTarget.z = mCentre.z + tableCos(theta) * 5.0f;
                // The result is dropped, but the draw still advances the shared generator; without
                // it later draws would give other numbers.
                gRandom.next();
            } else {
                const f32 d = std::sqrt(dx * dx + dz * dz);
                setAngleY(std::atan2(dx, dz));
                mPos.x += dx / d * 0.05f * mDeltaTime;
                mPos.z += dz / d * 0.05f * mDeltaTime;
            }
            break;
        }
        case STATE_CIRCLE_TWO:
        case STATE_CIRCLE_THREE: {
            mAngle += 0.75f * mDeltaTime;
            // The position runs 90 degrees behind the heading, so the shadow faces along the
            // circle: at mAngle 90 it sits 8 units along +z from the centre and looks along +x.
            const f32 a = (mAngle - 90.0f) * kVxDegToRad;
            mPos.x = mCentre.x + tableSin(a) * 8.0f;
            mPos.z = mCentre.z + tableCos(a) * 8.0f;
            setAngleY(mAngle * kVxDegToRad);
            break;
        }
        case STATE_DIVE: {
            // A dive along its heading, shrinking to nothing over 10 frames.
            constexpr f32 kPitch = 1.0471976f;
            const f32 yaw = mAngle * kVxDegToRad;
            mPos.x += std::sin(yaw) * std::cos(kPitch) * 0.25f * mDeltaTime;
            mPos.y -= std::sin(kPitch) * 0.25f * mDeltaTime;
            mPos.z += std::cos(yaw) * std::cos(kPitch) * 0.25f * mDeltaTime;
            // The base class is named because setAngle(f32) in this class hides the overload that
            // takes a vector.
            uCoord::setAngle(VxVector4{kPitch, yaw, 0.0f, 0.0f});
            mElapsed += mDeltaTime;
            // At mElapsed 5 a plain shadow is down from 0.8 to 0.4. From 10 on the scale would be
            // 0, so it is hidden and left at 0.01.
            f32 t = mElapsed / 10.0f;
            t = t < 1.0f ? t : 1.0f;
            const f32 s = mStartScale * (1.0f - t);
            mScale = VxVector4{s, s, s, 0.0f};
            if (s <= 0.0f) {
                setDraw(false);
                mScale = VxVector4{0.01f, 0.01f, 0.01f, 0.0f};
            }
            cQelMinigameObject::killLink(mItemEffect);
            break;
        }
        default: break;
    }
    stepShow();
    uQelModel::move();
}

// ---- the giant shadow ----

void uQelMiniGame3ShadowBigFint::startup() {
    uQelMiniGame3ShadowFish::startup();
    mScale = VxVector4{10.0f, 5.0f, 10.0f, 0.0f};
    if (mState == STATE_GIANT_WAIT) {
        mPos.x = mCentre.x - 25.0f;
        mPos.z = mCentre.z + 100.0f;
        // Gives a start depth of -90, -100, -110 or -120, inside the range of the bob in move.
        mPos.y = -90.0f - 10.0f * static_cast<f32>(gRandom.next() & 3u);
        setAngleY(kVxPi);
        changeMotion(1, 10.0f, 0.0f, 1.0f, 0);
        mPhase = Phase::Giant;
        return;
    }
    mPos = VxVector4{100.0f, -85.0f, 200.0f, 0.0f};
    mPhase = Phase::Crossing;
    // The heading starts on its limit with a negative rate, so the first turning step already
    // reverses the swing. mBaseHeading must be set by then.
    mHeading = mHeadingLimit = mBaseHeading;
    setAngleY(mHeading * kVxDegToRad);
    changeMotion(0, 10.0f, 0.0f, 1.0f, 0);
}

void uQelMiniGame3ShadowBigFint::move() {
    switch (mState) {
        case STATE_GIANT_WAIT:
            if (mRising) {
                mPos.y += 0.5f * mDeltaTime;
                if (mPos.y >= -85.0f) {
                    mPos.y = -85.0f;
                    mRising = 0;
                }
            } else {
                mPos.y -= 0.5f * mDeltaTime;
                if (mPos.y <= -130.0f) mRising = 1;
            }
            break;
        case STATE_GIANT_TURN:
            // The heading swings around mBaseHeading, each turn drawing a new limit 10 to 20
            // degrees beyond it on the other side. With a base of -90 the limits lie in -80 to -70
            // and -110 to -100, so the path weaves but keeps going towards -x.
            mHeading += mHeadingRate * mDeltaTime;
            if (mHeadingRate > 0.0f && mHeading >= mHeadingLimit) {
                mHeadingRate = -0.1f;
                mHeadingLimit = mBaseHeading - 10.0f - miniGame3ShadowRandom01() * 10.0f;
            } else if (mHeadingRate < 0.0f && mHeading <= mHeadingLimit) {
                mHeadingRate = 0.1f;
                mHeadingLimit = miniGame3ShadowRandom01() * 10.0f + mBaseHeading + 10.0f;
            }
            mPos.x += std::sin(mHeading * kVxDegToRad) * mDeltaTime;
            mPos.z += std::cos(mHeading * kVxDegToRad) * mDeltaTime;
            setAngleY(mHeading * kVxDegToRad);
            break;
        case STATE_DIVE: mPos.y = -130.0f; break;
        default: break;
    }
    stepShow();
    uQelModel::move();
}

bool uQelMiniGame3ShadowBigFint::isReady() const {
    // Depth alone is not enough, since the bob also reaches -130 while the shadow is still
    // waiting.
    if (mPhase == Phase::Giant) return mState == STATE_DIVE && mPos.y <= -130.0f;
    return mPos.x < -900.0f;
}
