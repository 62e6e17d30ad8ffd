/*
 * Drives a character round a circle of 18 pockets, 20 degrees apart, as a state machine stepped
 * once per move(). moveToPocket() sets the goal and direction, walk() advances the angle, and the
 * arrival turns the body back to the front, starts an idle motion and waits until isReady() holds.
 * The react calls can cut in on a walk and lead to the same kind of wait. mAngle and mTilt hold
 * the placement, from which place() rewrites position and rotation each frame.
 */
#include "game/center/stage/uQelCenterMainChara.h"

#include <cmath>

#include "engine/core/VxRandom.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxVector.h"
#include "game/center/screens/QelCenterUnits.h"

VX_DTI_DEFINE(uQelCenterMainChara, uQelModel, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE(uQelCenterMainTobin, uQelCenterMainChara, 0);
VX_DTI_DEFINE(uQelCenterMainGarvo, uQelCenterMainChara, 0);
VX_DTI_DEFINE(uQelCenterMainSelka, uQelCenterMainChara, 0);
VX_DTI_DEFINE(uQelCenterMainRumbo, uQelCenterMainChara, 0);

namespace center_main_chara {
constexpr f32 kBlend = 10.0f;
constexpr f32 kTiltStep = 5.0f;
constexpr s32 kIdleWait = 180;

f32 uniform() { return static_cast<f32>(gRandom.next()) * 2.3283064e-10f; }

// A weighted draw over the actions from `first` on; the last takes what is
// left over.
s32 drawAction(const f32* weights, s32 count, s32 first) {
    // A draw of 0.40 on the seven idle weights passes the sums 0.15 and 0.30 and stops at 0.45,
    // the third entry, giving first + 2.
    const f32 r = uniform();
    f32 sum = 0.0f;
    for (s32 i = 0; i < count; ++i) {
        sum += weights[i];
        if (weights[i] > 0.0f && r < sum) return first + i;
    }
    // Reached when rounding leaves the sum at or below r, as uniform() itself can round up to 1.0;
    // entries of weight zero are passed over here too.
    for (s32 i = count - 1; i >= 0; --i)
        if (weights[i] > 0.0f) return first + i;
    return first;
}

f32 wrap(f32 a) {
    a = std::fmod(a, 360.0f);
    return a < 0.0f ? a + 360.0f : a;
}
}  // namespace center_main_chara

using namespace center_main_chara;

u32 uQelCenterMainChara::motionIdle(s32 action) const {
    static constexpr u32 kIdle[7] = {16, 32, 52, 55, 61, 64, 38};
    return action >= ACT_IDLE_FIRST && action <= ACT_IDLE_LAST ? kIdle[action - ACT_IDLE_FIRST] : kIdle[0];
}

u32 uQelCenterMainRumbo::motionIdle(s32 action) const {
    static constexpr u32 kIdle[7] = {16, 31, 51, 54, 60, 63, 37};
    return action >= ACT_IDLE_FIRST && action <= ACT_IDLE_LAST ? kIdle[action - ACT_IDLE_FIRST] : kIdle[0];
}

void uQelCenterMainChara::play(u32 motion) {
    mMotionNo = motion;
    qelCenterUnits::playMotion(this, motion, kBlend);
}

bool uQelCenterMainChara::motionOver() { return qelCenterUnits::isMotionOver(this); }

void uQelCenterMainChara::startup() {
    qelCenterUnits::bindModel(this, modelPath(), motionListPath());
    // The modulo folds the top half pocket back: 355 degrees rounds to 18, which is pocket 0.
    // mAngle has to be set before startup().
    mPocket = static_cast<s32>(std::lround(mAngle / 20.0f)) % 18;
    mMotionNo = kStartMotion;
    qelCenterUnits::playMotion(this, kStartMotion, 0.0f);
    if (mLayer == 0) mLayer = 1;
    place();
    uQelModel::startup();
}

void uQelCenterMainChara::faceFront() {
    mTilt = 0.0f;
    // During a walk mPocket already names the goal, so a reaction that stops one takes the nearest
    // pocket instead: at 47 degrees, pocket 2.
    mPocket = static_cast<s32>(std::lround(mAngle / 20.0f)) % 18;
}

void uQelCenterMainChara::moveToPocket(s32 pocket) {
    if (pocket == mPocket) {
        arrive();
        return;
    }
    mMode = MODE_WALK;
    // Picks the shorter way round: from pocket 16 to 1, -300 becomes 60 and the angle grows; from
    // 1 to 16 it is 300 and the angle falls. Exactly half a turn grows.
    f32 d = static_cast<f32>(pocket * 20 - mPocket * 20);
    if (d < 0.0f) d += 360.0f;
    const bool clockwise = d <= 180.0f;
    mPocket = pocket;
    // The slow walk is in the table but never drawn.
    static constexpr f32 kWalkWeights[2] = {1.0f, 0.0f};
    mAction = drawAction(kWalkWeights, 2, ACT_WALK);
    if (mAction == ACT_WALK) {
        mSpeed = clockwise ? 0.5f : -0.5f;
        play(motionWalk());
    } else {
        mSpeed = clockwise ? 0.15f : -0.15f;
        play(motionArrive());
    }
    mTilt = clockwise ? 90.0f : -90.0f;
}

void uQelCenterMainChara::arrive() {
    mMode = MODE_ARRIVED;
    mAction = ACT_ARRIVE;
    play(motionArrive());
}

void uQelCenterMainChara::walk() {
    const f32 target = static_cast<f32>(mPocket * 20);
    // How far the target lies ahead in the direction of travel.
    const f32 ahead = mSpeed >= 0.0f ? wrap(target - mAngle) : wrap(mAngle - target);
    // Snapping within one step keeps the walker from passing the target, after which ahead would
    // be nearly 360 and another round would begin. At 0.5 a step, one pocket takes 40 frames.
    if (ahead <= std::fabs(mSpeed)) {
        mAngle = wrap(target);
        arrive();
        return;
    }
    mAngle = wrap(mAngle + mSpeed);
}

void uQelCenterMainChara::reactWin() {
    faceFront();
    play(motionWin());
    mMode = MODE_REACT;
    mAction = ACT_WIN;
}

void uQelCenterMainChara::reactBossPocket() {
    faceFront();
    play(motionBossPocket());
    mMode = MODE_REACT;
    mAction = ACT_BOSS_POCKET;
}

void uQelCenterMainChara::reactBossGeneration() {
    faceFront();
    play(motionIdle(6));
    mMode = MODE_REACT;
    mAction = ACT_BOSS_GENERATION;
}

void uQelCenterMainChara::reactBossShown() {
    // The mode is left alone: after reactBossGeneration() it is still MODE_REACT, where ACT_DONE
    // lets the next move() go on to the wait.
    play(motionBossShown());
    mWait = 90;
    mAction = ACT_DONE;
}

void uQelCenterMainChara::reactPerfect() {
    faceFront();
    play(0);
    mMode = MODE_REACT;
    mAction = ACT_PERFECT;
}

void uQelCenterMainChara::place() {
    const f32 a = mAngle * kVxDegToRad;
    mPos = VxVector4{std::cos(a) * mRadius, std::sin(a) * mRadius, kDepth, 0.0f};
    setAngle(VxVector4{0.0f, mTilt * kVxDegToRad, (mAngle + 90.0f) * kVxDegToRad, 0.0f});
}

void uQelCenterMainChara::move() {
    switch (mMode) {
        case MODE_WALK: walk(); break;
        case MODE_ARRIVED:
            if (mAction == ACT_ARRIVE) {
                if (mTilt > 0.0f) mTilt = std::fmax(0.0f, mTilt - kTiltStep);
                if (mTilt < 0.0f) mTilt = std::fmin(0.0f, mTilt + kTiltStep);
                // From 90 degrees the turn takes 18 frames, and the idle motion starts in the
                // frame that reaches zero.
                if (mTilt != 0.0f) break;
                static constexpr f32 kIdleWeights[7] = {0.15f, 0.15f, 0.15f, 0.15f, 0.15f, 0.15f, 0.10f};
                mAction = drawAction(kIdleWeights, 7, ACT_IDLE_FIRST);
                play(motionIdle(mAction));
                mWait = kIdleWait;
                // The drawn action only chose the motion. The next frame enters MODE_WAIT, and
                // mWait counts down from the one after.
                mAction = ACT_DONE;
            } else if (mAction == ACT_DONE) {
                mMode = MODE_WAIT;
            }
            break;
        case MODE_REACT:
            switch (mAction) {
                case ACT_WIN:
                    // The follow-up motion, one number higher, starts only once the first has
                    // played out, and the wait is counted from there.
                    if (!motionOver()) break;
                    play(motionWin() + 1);
                    mWait = 180;
                    mAction = ACT_DONE;
                    break;
                case ACT_BOSS_POCKET:
                    if (!motionOver()) break;
                    play(motionBossPocket() + 1);
                    mWait = 360;
                    mAction = ACT_DONE;
                    break;
                case ACT_PERFECT:
                    if (!motionOver()) break;
                    play(1);
                    mWait = 1800;
                    mAction = ACT_DONE;
                    break;
                case ACT_DONE: mMode = MODE_WAIT; break;
                default: break;  // the boss generation waits for the boss
            }
            break;
        case MODE_WAIT:
            if (mWait > 0) --mWait;
            break;
        default: break;
    }
    place();
    uQelModel::move();
}
