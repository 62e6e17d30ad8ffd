/*
 * Animates the rod, its float and the footing model. The rod reaches its float and angler through
 * links that may be empty, so each use checks them first. Its move() plays the queued motion,
 * sways the line's tip and hands tip and offset to the float; movePassB() then puts the rod in the
 * angler's hand and records the tip, so the float works with the tip of the latest finished pass.
 * mHome must be set before startup(), which derives positions from it.
 */
#include "game/satellite/minigames/uQelMiniGame3Rod.h"

#include "engine/core/VxRandom.h"
#include "engine/effect/rEffectList.h"
#include "engine/math/VxConstants.h"
#include "game/satellite/minigames/cQelMinigameObject.h"
#include "game/satellite/minigames/uQelMiniGame3Angler.h"

VX_DTI_DEFINE(uQelMiniGame3Rod, uQelMiniGame3Model, 0);
VX_DTI_DEFINE(uQelMiniGame3Buoy, uQelMiniGame3Model, 0);
VX_DTI_DEFINE(uQelMiniGame3Stand, uQelMiniGame3Model, 0);

namespace {

// Scales by about 1/2^32, so a draw of 2^31 gives 0.5. Float rounding lets the highest draws come
// out as exactly 1.
f32 miniGame3RodRandom01() { return static_cast<f32>(gRandom.next()) * 2.3283064e-10f; }

}  // namespace

// ---- rod ----

uQelMiniGame3Rod::~uQelMiniGame3Rod() { dropEffects(); }

void uQelMiniGame3Rod::setFloat(uQelMiniGame3Buoy* buoy) { mFloat = buoy; }
void uQelMiniGame3Rod::setAngler(uQelMiniGame3Angler* angler) { mAngler = angler; }
uQelMiniGame3Buoy* uQelMiniGame3Rod::getFloat() const { return cQelMinigameObject::linked<uQelMiniGame3Buoy>(mFloat); }

bool uQelMiniGame3Rod::isRodEffectShown() const {
    cUnit* e = mRodEffect.get();
    return e && (e->getFlags() & FLAG_DISPLAY) != 0;
}

void uQelMiniGame3Rod::startup() {
    uQelMiniGame3Model::startup();
    loadModel("st\\mini\\mini3\\mod\\sao", "st\\mini\\mini3\\mot\\sao");
    letGo();
    cQelMinigameObject::killLink(mRodEffect);
    // Made hidden; move() shows it when the mesh of level 4 appears.
    mRodEffect = addEffect("eff\\mini3\\efl\\ef_mini3_sao", -1, VxVector4{}, false);
    setAllParts(false);
    setPartDisp(0, true);
    mShownMesh = 0;
}

// Attaching only sets the flag, and movePassB() does the moving. Detaching returns the rod to its
// rest place at once and ignores sinkFloat.
void uQelMiniGame3Rod::attach(bool on, bool sinkFloat) {
    mAttached = on ? 1 : 0;
    if (!on) {
        letGo();
        return;
    }
    if (sinkFloat)
        if (uQelMiniGame3Buoy* f = getFloat()) f->sink();
}

// Puts rod and float back to their resting state. Motion 0 is queued with no delay, so the next
// move() plays it unless it is already playing. A wait of 1 with a target of 0 makes the first
// move of the next pull choose a fresh, positive sway target.
void uQelMiniGame3Rod::letGo() {
    mPos = VxVector4{mHome.x + mRestOffset.x, mHome.y + mRestOffset.y, mHome.z + mRestOffset.z, 0.0f};
    setAngle(VxVector4{mRestAngles.x * kVxDegToRad, mRestAngles.y * kVxDegToRad, mRestAngles.z * kVxDegToRad, 0.0f});
    mTipOffset = VxVector4{0.0f, 0.0f, -9.0f, 0.0f};
    mQueuedMotion = 0;
    mQueueTimer = 0.0f;
    mForceMotion = 0;
    mLineShown = 1;
    mPull = 0;
    mWobbleWait = 1;
    mWobbleTarget = 0.0f;
    if (uQelMiniGame3Buoy* f = getFloat()) f->reset();
}

// Holds one motion at a time, so a new call replaces a motion still waiting. Motions 2 and 4 to 7
// start the pull, and with it the float's sinking, immediately and not when the delay is over.
void uQelMiniGame3Rod::queueMotion(s32 motion, f32 s, bool force) {
    mQueuedMotion = motion;
    mForceMotion = force ? 1 : 0;
    mQueueTimer = seconds(s);
    if (motion == 2 || (motion >= 4 && motion <= 7)) setPull(true);
}

void uQelMiniGame3Rod::setPull(bool on) {
    mPull = on ? 1 : 0;
    if (on)
        if (uQelMiniGame3Buoy* f = getFloat()) f->sink();
}

void uQelMiniGame3Rod::setLevel(s32 level) {
    mLevel = level;
    // Other levels are stored but start no effect and no mesh change.
    if (level < 1 || level > 4) return;
    cQelMinigameObject::killLink(mLevelEffect);
    mLevelEffect = addEffect("eff\\mini3\\efl\\ef_mini3_sao_00", -1, VxVector4{});
    mMeshPending = 1;
}

void uQelMiniGame3Rod::hooked() {
    mLineShown = 0;
    if (uQelMiniGame3Buoy* f = getFloat()) f->stopRipple();
}

void uQelMiniGame3Rod::dropEffects() {
    cQelMinigameObject::killLink(mRodEffect);
    cQelMinigameObject::killLink(mLevelEffect);
}

void uQelMiniGame3Rod::move() {
    mQueueTimer -= mDeltaTime;
    if (mQueueTimer <= 0.0f) {
        mQueueTimer = 0.0f;
        if (mQueuedMotion != kNoMotion) {
            // A motion that is already playing is dropped unless it was forced, in which case it
            // starts over.
            if (!isPlaying(mQueuedMotion) || mForceMotion) {
                mForceMotion = 0;
                play(mQueuedMotion);
                if (mQueuedMotion == 1 || mQueuedMotion == 2)
                    if (uQelMiniGame3Buoy* f = getFloat()) f->playMotion(1);
            }
            mQueuedMotion = kNoMotion;
        }
    }
    // While pulling, the tip sways from side to side. Draws of 0.5 give a target of 4.0 and a
    // speed of 1.5, so x goes 1.5, 3.0 and then snaps to 4.0, because the last step is shorter
    // than the speed. It rests there for 5 to 19 moves, and the next target lies on the other
    // side. Speed and wait count moves, not mDeltaTime.
    if (mPull) {
        if (mWobbleWait == 0) {
            const f32 d = mWobbleTarget - mTipOffset.x;
            if (d > mWobbleSpeed || d < -mWobbleSpeed) {
                mTipOffset.x += d > 0.0f ? mWobbleSpeed : -mWobbleSpeed;
            } else {
                mTipOffset.x = mWobbleTarget;
                mWobbleWait = static_cast<s32>(gRandom.next() % 15u) + 5;
            }
        } else if (--mWobbleWait == 0) {
            const bool wasPositive = mWobbleTarget > 0.0f;
            mWobbleTarget = miniGame3RodRandom01() * 7.0f + 0.5f;
            if (wasPositive) mWobbleTarget = -mWobbleTarget;
            mWobbleSpeed = miniGame3RodRandom01() + 1.0f;
        }
    } else {
        mTipOffset = VxVector4{0.0f, 0.0f, -9.0f, 0.0f};
    }
    if (uQelMiniGame3Buoy* f = getFloat()) {
        // The offset deepens with the float: at home it is -9, and 7 below home it is -16.
        mTipOffset.z = f->mPos.y - f->mHome.y - 9.0f;
        f->mTip = mTip;
        f->mTipOffset = mTipOffset;
    }
    // The mesh changes only after the level effect has ended and its link is empty. If the effect
    // could not be made, the change comes on the next move.
    if (!mLevelEffect.get() && mMeshPending) {
        mMeshPending = 0;
        setAllParts(false);
        setPartDisp(static_cast<u32>(mLevel), true);
        mShownMesh = mLevel;
        if (mLevel == 4)
            if (cUnit* e = mRodEffect.get()) e->setDisplaySwitch(true);
    }
    uQelMiniGame3Model::move();
}

void uQelMiniGame3Rod::movePassB() {
    auto* angler = cQelMinigameObject::linked<uQelMiniGame3Angler>(mAngler);
    if (mAttached && angler) {
        const s32 joint = mQueuedMotion == 2 ? angler->altHandJoint() : angler->handJoint();
        // Row 3 of the matrix holds the joint's position. Without a model or joint the rod takes
        // the angler's own position.
        if (const VxMatrix* hand = angler->getModel() ? angler->getJointMatrix(joint) : nullptr) {
            mPos = VxVector4{hand->m[3][0], hand->m[3][1], hand->m[3][2], 0.0f};
        } else {
            mPos = angler->mPos;
        }
    }
    uQelMiniGame3Model::movePassB();
    // Read after the base pass, with the rod's own position standing in when joint 4 cannot be
    // had.
    const VxMatrix* tip = getModel() ? getJointMatrix(4) : nullptr;
    mTip = tip ? VxVector4{tip->m[3][0], tip->m[3][1], tip->m[3][2], 0.0f} : mPos;
}

// ---- float ----

uQelMiniGame3Buoy::~uQelMiniGame3Buoy() {
    cQelMinigameObject::killLink(mRippleUnit);
    for (rEffectList*& l : mpRipple) {
        if (l) l->release();
        l = nullptr;
    }
}

void uQelMiniGame3Buoy::setRipples(rEffectList* const (&lists)[RIPPLES]) {
    for (s32 i = 0; i < RIPPLES; ++i) {
        // The new list is referenced before the old one is released, so setting the same list
        // again cannot free it in between.
        if (lists[i]) lists[i]->addRef();
        if (mpRipple[i]) mpRipple[i]->release();
        mpRipple[i] = lists[i];
    }
}

void uQelMiniGame3Buoy::startup() {
    uQelMiniGame3Model::startup();
    loadModel("st\\mini\\mini3\\mod\\uki", "st\\mini\\mini3\\mot\\uki");
    mPos = mHome;
    mScale = VxVector4{0.5f, 0.5f, 0.5f, 0.0f};
    // Fixed here from mHome.y. move() divides by the distance between the two, so mHome.y must not
    // change afterwards without this.
    mSinkDepth = mHome.y - 7.0f;
    // If the rod has already called reset(), motion 0 is set and the calm ripple made, so neither
    // is repeated.
    if (!isPlaying(0)) {
        play(0);
        newRipple(RIPPLE_CALM);
    }
}

// Replaces the current ripple, so there is one at most. mRipple is noted even when no effect could
// be made, which keeps move() from asking for the splash again on every frame.
void uQelMiniGame3Buoy::newRipple(Ripple ripple) {
    cQelMinigameObject::killLink(mRippleUnit);
    mRipple = ripple;
    mRippleUnit = addEffect(mpRipple[ripple], kAtPosition, VxVector4{mHome.x, mHome.y, mHome.z, 0.0f});
}

void uQelMiniGame3Buoy::reset() {
    mPos = mHome;
    mSinking = 0;
    play(0);
    newRipple(RIPPLE_CALM);
}

void uQelMiniGame3Buoy::sink() {
    play(0);
    // mGiant has to be set before the float sinks, as the ripple is chosen only now.
    newRipple(mGiant ? RIPPLE_SINK_GIANT : RIPPLE_SINK);
    mSinking = 1;
    playCue(303);
}

void uQelMiniGame3Buoy::playMotion(s32 motion) {
    if (isPlaying(motion)) return;
    play(motion);
    if (motion == 0) newRipple(RIPPLE_CALM);
}

void uQelMiniGame3Buoy::stopRipple() {
    cQelMinigameObject::killLink(mRippleUnit);
    mRipple = -1;
}

void uQelMiniGame3Buoy::move() {
    // The splash follows the end of a throw once.
    if (isPlaying(1) && isMotionEnd() && !mSinking && mRipple != RIPPLE_SPLASH) newRipple(RIPPLE_SPLASH);
    if (mSinking) {
        // The full depth of 7 takes 35 units of mDeltaTime at this rate.
        mPos.y -= 0.2f * mDeltaTime;
        if (mPos.y < mSinkDepth) mPos.y = mSinkDepth;
        // The link holds a plain cUnit, so the type is checked before the cast that gives access
        // to mPos.
        if (cUnit* r = mRippleUnit.get(); r && r->isKindOf(&uCoord::DTI)) {
            auto* ripple = static_cast<uCoord*>(r);
            // Runs from 0 at home to 1 at full depth and slides the ripple from home towards the
            // swaying tip, staying at home height. With the float at its home x of 100, a tip
            // offset of 4 and s of 0.5, the ripple's x is 102.
            const f32 s = (mPos.y - mHome.y) / (mSinkDepth - mHome.y);
            ripple->mPos = VxVector4{mHome.x + s * (mTipOffset.x + mPos.x - mHome.x), mHome.y,
                                     mHome.z + s * (mPos.z + mTipOffset.z - mHome.z), 0.0f};
        }
    }
    uQelMiniGame3Model::move();
}

// ---- footing ----

uQelMiniGame3Stand::~uQelMiniGame3Stand() = default;

void uQelMiniGame3Stand::startup() {
    uQelMiniGame3Model::startup();
    loadModel("st\\mini\\mini3\\mod\\dai", nullptr);
    // mPos holds an offset from home until this line turns it into a position, so a second
    // startup() would add mHome again.
    mPos = VxVector4{mPos.x + mHome.x, mPos.y + mHome.y, mPos.z + mHome.z, 0.0f};
    setAngleY(kVxHalfPi);
}
