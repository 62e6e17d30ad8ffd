/*
 * Drives a pocket's parts, motions, effects and notices from a few state fields, which the play
 * and set calls write and move reads on each update. Those calls only start something. It is move
 * that sees a motion end, completes a kind change or returns to rest, advances the lift or spin
 * and works out angle and position afresh. Effects and notices are units of their own handed to
 * sUnit, reached afterwards through links.
 */
#include "game/center/roulette/uQelRoulettePocket.h"

#include <cmath>

#include "engine/effect/uEffect.h"
#include "engine/math/VxConstants.h"
#include "engine/scene/sUnit.h"
#include "game/center/roulette/uQelRoulettePocketBossAttackPoint.h"
#include "game/center/roulette/uQelRoulettePocketRecovery.h"

VX_DTI_DEFINE(uQelRoulettePocket, uModel, 0);

uQelRoulettePocket::uQelRoulettePocket() = default;
uQelRoulettePocket::~uQelRoulettePocket() = default;

u32 uQelRoulettePocket::partOfKind(s32 kind) {
    static constexpr u32 kParts[7] = {1, 2, 3, 4, 5, 7, 9};
    // The parts are not consecutive: kind 4 is part 5, but kind 5 is part 7 and kind 6 is part 9.
    return kind >= 0 && kind < 7 ? kParts[kind] : 0;
}

void uQelRoulettePocket::startup() {
    mPos = VxVector4{0.0f, 0.0f, mHeight - kDepth, 0.0f};
    setAngle(VxVector4{0.0f, 0.0f, mBaseAngle, 0.0f});
    // A pocket that has not been given a kind shows none; each shows the
    // number of its place on the wheel (every 20 degrees).
    if (mKind < 0) {
        setGroup(1, -1);
        setGroup(10, -1);
    }
    // Rounding absorbs float error in the base angle. The double modulo brings negative places
    // into 0-17: -40 degrees gives -2, which becomes 16.
    const s32 place = static_cast<s32>(std::lround(mBaseAngle * kVxRadToDeg / 20.0f));
    setNumber(static_cast<u32>(((place % 18) + 18) % 18));
    uModel::startup();
}

bool uQelRoulettePocket::isMotionEnd() const {
    // Without the motion, the end comes with the first move after playMotion, because move counts
    // the frame before it asks.
    if (!uModel::getMotion(static_cast<u32>(mMotion))) return mMotionFrames > 0;
    return const_cast<uQelRoulettePocket*>(this)->getMotionSlot(0).isEnd();
}

void uQelRoulettePocket::playMotion(s32 motion, bool blend) {
    mMotion = motion;
    mMotionFrames = 0;
    if (uModel::getMotion(static_cast<u32>(motion)))
        setMotion(0, static_cast<u32>(motion), blend ? 10.0f : 0.0f, 0.0f, 1.0f, 0);
}

void uQelRoulettePocket::setGroup(u32 first, s32 kind) {
    for (u32 b = first; b < first + 9; ++b) setPartDisp(b, false);
    const u32 part = partOfKind(kind);
    // For kind 5 in the group starting at 10 this is 7 + 10 - 1 = 16. A kind without a part turns
    // on part 0 instead.
    setPartDisp(part ? part + first - 1 : 0, true);
}

// Returns null when the list is unset, the index is out of range or the unit system is absent or
// refuses the effect. A refused effect still belongs to this method, hence the delete.
cUnit* uQelRoulettePocket::startEffect(u32 list) {
    sUnit* units = sUnit::getInstance();
    if (list >= 5 || !mpEffectList[list] || !units) return nullptr;
    auto* effect = new uEffect();
    effect->setEffectList(mpEffectList[list]);
    effect->mPos = mPos;
    if (!units->addUnit(12, effect, 0x40000)) {
        delete effect;
        return nullptr;
    }
    return effect;
}

void uQelRoulettePocket::killKindEffect() {
    if (cUnit* u = mKindEffect.get()) u->kill();
    mKindEffect = nullptr;
}

void uQelRoulettePocket::setEffectLists(rEffectList* l0, rEffectList* l1, rEffectList* l2, rEffectList* l3) {
    mpEffectList[0] = l0;
    mpEffectList[1] = l1;
    mpEffectList[2] = l2;
    mpEffectList[3] = l3;
    // The running effect of kind 5 came from the previous list 3, so it is replaced by one from
    // the new list.
    if (mKind == 5) {
        killKindEffect();
        mKindEffect = startEffect(3);
    }
}

// Switches both groups at once without the change motion. It starts no effect for kind 5;
// setEffectLists and onChangeEnd do that.
void uQelRoulettePocket::setKindNow(s32 kind) {
    killKindEffect();
    mKind = kind;
    setGroup(1, kind);
    setGroup(10, kind);
}

void uQelRoulettePocket::setKind(s32 kind, bool force) {
    if (!force && kind == mKind) return;
    // Even a forced call is dropped while a change is running; force only allows the same kind to
    // be played again.
    if (isChanging()) return;
    killKindEffect();
    playMotion(MOT_CHANGE);
    // Only group B takes the new kind here. Group A keeps the old one until onChangeEnd, although
    // getKind already reports the new kind.
    setGroup(10, kind);
    mKind = kind;
}

void uQelRoulettePocket::onChangeEnd() {
    setGroup(1, mKind);
    if (mKind == 5) mKindEffect = startEffect(3);
    playMotion(MOT_REST, false);
}

void uQelRoulettePocket::playBallIn(bool second) {
    if (mBig) {
        playMotion(MOT_BIG);
        return;
    }
    if (mMotion != MOT_BALL_IN) {
        playMotion(MOT_BALL_IN);
        startEffect(isBossPocket() ? 1 : 0);
    }
    // A second ball arriving at rest passes through both branches: the effect starts, then this
    // motion replaces the one just begun.
    if (second && mMotion != MOT_BALL_IN_2) playMotion(MOT_BALL_IN_2);
}

bool uQelRoulettePocket::isBallInEnd() const {
    // For a big pocket the end shows as the rest motion, since move itself leaves MOT_BIG. The
    // ball-in motions stay in place until replayRest or another play call.
    if (mBig) return mMotion == MOT_REST;
    if (mMotion != MOT_BALL_IN && mMotion != MOT_BALL_IN_2) return true;
    return isMotionEnd();
}

void uQelRoulettePocket::replayRest() {
    if (mMotion == MOT_BALL_IN || mMotion == MOT_BALL_IN_2) playMotion(MOT_REST);
}

void uQelRoulettePocket::playRevive(bool effect) {
    playMotion(MOT_BIG);
    if (effect) startEffect(0);
}

void uQelRoulettePocket::playEmergencyPanel() {
    playMotion(MOT_PANEL);
    if (mpEffectList[4]) mPanel = startEffect(4);
}

void uQelRoulettePocket::startSpin(bool forward) {
    mMove = MOVE_SPINNING;
    mSpinSpeed = forward ? 3.0f : -3.0f;
    // Either direction covers 360 degrees at 3 per move, so a spin takes 120 moves.
    mSpinAngle = forward ? 0.0f : 360.0f;
}

void uQelRoulettePocket::makeBossPocket() {
    // A pocket that is already kind 4, or has no valid kind, is left alone, so the burst is not
    // repeated.
    if (mKind == 4 || mKind < 0 || mKind > 6) return;
    killKindEffect();
    mBurst = startEffect(2);
    mKind = 4;
    setGroup(1, 4);
    setGroup(10, 4);
    removeAttackPoint();
}

f32 uQelRoulettePocket::noticeAngle() const { return -(mBaseAngle + mWheelAngle) * kVxRadToDeg; }

void uQelRoulettePocket::removeAttackPoint() {
    if (cUnit* u = mAttackPoint.get()) u->kill();
    mAttackPoint = nullptr;
}

void uQelRoulettePocket::showAttackPoint(u32 index, const u32 (&counts)[4]) {
    u32 count;
    if (mKind >= 0 && mKind < 4) {
        count = counts[mKind];
    } else if (isKind5()) {
        // The sum is cut to a byte, the width in which the notice holds its count.
        count = static_cast<u8>(counts[0] + counts[1] + counts[2] + counts[3]);
    } else {
        removeAttackPoint();
        return;
    }
    // A notice still on display is updated in place, which lets setCount compare the old and new
    // counts and replay only on growth.
    if (auto* shown = static_cast<uQelRoulettePocketBossAttackPoint*>(mAttackPoint.get())) {
        shown->setCount(count);
        return;
    }
    sUnit* units = sUnit::getInstance();
    if (!units) return;
    auto* notice = new uQelRoulettePocketBossAttackPoint(static_cast<u8>(count));
    notice->setPriority(1000 + index);
    // The angle is set before the layout exists; the notice stores it and applies it in its own
    // startup.
    notice->setAngle(noticeAngle());
    if (!units->addUnit(13, notice, 0x200000)) {
        delete notice;
        return;
    }
    mAttackPoint = notice;
}

void uQelRoulettePocket::showRecovery() {
    sUnit* units = sUnit::getInstance();
    if (!units) return;
    auto* notice = new uQelRoulettePocketRecovery(mBig);
    notice->setAngle(noticeAngle());
    if (!units->addUnit(13, notice, getUnitGroup())) {
        delete notice;
        return;
    }
    mRecovery = notice;
}

void uQelRoulettePocket::setVisible(bool on) {
    auto apply = [on](cUnit* u) {
        if (u) u->setDisplaySwitch(on);
    };
    apply(this);
    apply(mKindEffect.get());
    apply(mPanel.get());
    apply(mRecovery.get());
    apply(mAttackPoint.get());
}

void uQelRoulettePocket::resetPartsMask() {
    setAllParts(false);
    setPartDisp(0, true);
    setPartDisp(8, true);
    setPartDisp(17, true);
}

void uQelRoulettePocket::setNumber(u32 index) {
    for (u32 i = 0; i < kNumbers; ++i) setPartDisp(kNumberPart + i, i == index);
}

void uQelRoulettePocket::move() {
    ++mMotionFrames;
    f32 rot = mBaseAngle + mWheelAngle;
    // Motion 2 ends like MOT_CHANGE, matching isChanging.
    if ((mMotion == MOT_CHANGE || mMotion == 2) && isMotionEnd())
        onChangeEnd();
    else if (mMotion == MOT_BIG && isMotionEnd())
        playMotion(MOT_REST);
    for (UnitLink* l : {&mRecovery, &mAttackPoint})
        if (auto* n = static_cast<uQelRoulettePocketNotice*>(l->get())) n->setAngle(noticeAngle());
    switch (mMove) {
        case MOVE_RISING:
            mLift += 1.0f;
            if (mLift >= kMaxLift) {
                mLift = kMaxLift;
                mMove = MOVE_STILL;
            }
            break;
        case MOVE_SINKING:
            mLift -= 1.0f;
            if (mLift <= 0.0f) {
                mLift = 0.0f;
                mMove = MOVE_STILL;
            }
            break;
        case MOVE_SPINNING:
            mSpinAngle += mSpinSpeed;
            if ((mSpinSpeed > 0.0f && mSpinAngle >= 360.0f) || (mSpinSpeed < 0.0f && mSpinAngle <= 0.0f)) {
                // A whole turn ends at the angle it began from, so zeroing the spin causes no
                // visible jump.
                mSpinAngle = 0.0f;
                mMove = MOVE_STILL;
            } else {
                rot += mSpinAngle * kVxDegToRad;
            }
            break;
        default: break;
    }
    setAngle(VxVector4{0.0f, 0.0f, rot, 0.0f});
    if (mLift > 0.0f) {
        // The lift moves the pocket along its own direction on the wheel: at angle 0 a full lift
        // gives x 0, y -15. The spin is included so that offset and model turn together.
        const f32 a = mBaseAngle + mWheelAngle + mSpinAngle * kVxDegToRad;
        mPos = VxVector4{std::sin(a) * mLift, -std::cos(a) * mLift, mHeight - kDepth, 0.0f};
    } else {
        mPos = VxVector4{0.0f, 0.0f, mHeight - kDepth, 0.0f};
    }
    uModel::move();
}
