/*
 * Runs one character as a state machine: setAction, setVictory and setMissReaction only store a
 * request, and the next move enters it, runs one phase step and places the model from angle,
 * radius and tilt. Phases advance on motion ends, frame counts or reached angles, and the done bit
 * reports the result to whoever gave the action. An attack works with offsets from its starting
 * angle, lowers the boss life in hit and then returns to where it began. The hit numbers are
 * counted separately in countHits, while the attack goes on.
 */
#include "game/center/modes/uQelBossBattleUnitCharacter.h"

#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "game/center/modes/cQelBossBattleCenterUI.h"
#include "game/center/modes/uQelBossBattleUnitSorri.h"
#include "game/common/uQelModel.h"

VX_DTI_DEFINE(uQelBossBattleUnitCharacter, uQelBossBattleUnitBase, 0);

namespace {
const char* const kModel[4] = {"chr\\pc\\tobin\\mod\\tobin_m3", "chr\\pc\\garvo\\mod\\garvo_m3",
                               "chr\\pc\\selka\\mod\\selka_m3", "chr\\pc\\rumbo\\mod\\rumbo_m3"};
const char* const kMotions[4] = {"chr\\pc\\tobin\\mot_60fps\\tobin_m3_60f", "chr\\pc\\garvo\\mot_60fps\\garvo_m3_60f",
                                 "chr\\pc\\selka\\mot_60fps\\selka_m3_60f", "chr\\pc\\rumbo\\mot_60fps\\rumbo_m3_60f"};
// The characters stand 20 apart in depth, so they do not share a plane when their angles meet.
constexpr f32 kHomeDepth[4] = {-1000.0f, -1020.0f, -1040.0f, -1060.0f};
// Motion numbers by column; the second row is for character 3 and is one lower except in columns 8
// and 9. Columns 0 and 1 are stand and walk, 2 to 4 rise, fall and landing, 5 and 6 strike and
// hit, 8 to 11 the reactions, and 12 their lead-in.
constexpr s32 kColumns[2][13] = {{32, 56, 35, 36, 37, 29, 30, 31, 0, 1, 57, 58, 65},
                                 {31, 55, 34, 35, 36, 28, 29, 30, 0, 1, 56, 57, 64}};
// The radius the characters walk at; jumps take them to smaller radii and landings bring them back
// to it.
constexpr f32 kNear = 75.0f;

f32 wrap360(f32 a) {
    while (a >= 360.0f) a -= 360.0f;
    while (a < 0.0f) a += 360.0f;
    return a;
}

// Gives the signed angle above -180 and up to 180: 350 becomes -10.
f32 wrap180(f32 a) {
    a = wrap360(a);
    return a > 180.0f ? a - 360.0f : a;
}
}  // namespace

s32 qelBossHitSe(s32 number) {
    static constexpr s32 kSe[4] = {43, 11, 12, 44};
    return number >= 1 && number <= 4 ? kSe[number - 1] : -1;
}

// An index outside 0-3 becomes 0, which keeps the lookups in the four-entry tables within bounds.
uQelBossBattleUnitCharacter::uQelBossBattleUnitCharacter(s32 index, uQelBossBattleUnitSorri* boss,
                                                         uQelBossBattleUnitBase* leader, cQelBossBattleCenterUI* ui,
                                                         bool direction)
    : uQelBossBattleUnitBase(direction), mIndex(index < 0 || index > 3 ? 0 : index), mpBoss(boss), mpLeader(leader),
      mpUi(ui) {}

uQelBossBattleUnitCharacter::~uQelBossBattleUnitCharacter() {
    // The model goes before the resources it was built from are released.
    killLink(mModel);
    releaseResource(mpModelRes);
    releaseResource(mpMotionRes);
}

void uQelBossBattleUnitCharacter::kill() {
    killLink(mModel);
    uQelBossBattleUnitBase::kill();
}

s32 uQelBossBattleUnitCharacter::motionOf(s32 c) const {
    return c >= 0 && c < 13 ? kColumns[mIndex == 3 ? 1 : 0][c] : -1;
}

void uQelBossBattleUnitCharacter::startup() {
    // Resources already held are not loaded again by another startup.
    if (!mpModelRes) mpModelRes = static_cast<rModel*>(loadResource(&rModel::DTI, kModel[mIndex]));
    if (!mpMotionRes) mpMotionRes = static_cast<rMotionList*>(loadResource(&rMotionList::DTI, kMotions[mIndex]));
    mModel = createModel(mpModelRes, mpMotionRes, 1.3f);
    // The model becomes drawable in the second move, when placeModel has already placed it once.
    mShowDelay = 2;
    column(0);
    mRequestedAction = A_ENTRANCE;
    mLevel = 0;
    mTotal = 0;
    setFlagBit(F_CHAIN, false);
    mDepth = mHomeDepth = kHomeDepth[mIndex];
    mRadius = 100.0f;
    mSpeed = 0.8f;
    mSoundOn = true;
}

void uQelBossBattleUnitCharacter::setAction(s32 action, bool chain, u32 level, u32 total) {
    setFlagBit(F_CHAIN, chain);
    mLevel = static_cast<u8>(level);
    mRequestedAction = action;
    mTotal = static_cast<u8>(total);
    // The done bit of an earlier action is cleared at the request, so a caller waiting for this
    // attack does not take the old bit for its end.
    if (action == A_ATTACK) setFlagBit(F_DONE, false);
}

void uQelBossBattleUnitCharacter::setVictory() {
    mRequestedAction = A_VICTORY;
    setFlagBit(F_DONE | F_CHAIN, false);
    mLevel = mTotal = 0;
}

void uQelBossBattleUnitCharacter::setMissReaction() {
    mRequestedAction = A_MISS;
    setFlagBit(F_DONE | F_CHAIN, false);
    mLevel = mTotal = 0;
}

void uQelBossBattleUnitCharacter::column(s32 c) {
    // A column already playing is not restarted, so the steps can ask for it every frame; setting
    // mMotion to -1 forces a fresh start.
    if (c == mMotion) return;
    mMotion = c;
    playMotion(mModel.get(), motionOf(c), 10.0f, 0.0f, mMotionSpeed);
}

void uQelBossBattleUnitCharacter::footstep(s32 every) {
    // The sound comes once in every + 1 calls, so 16 means every 17th frame. Walking and attacking
    // share the counter.
    if (mStepFrames >= every) {
        mStepFrames = 0;
        playSe(mIndex == 2 ? 7 : 8);
    } else {
        ++mStepFrames;
    }
}

void uQelBossBattleUnitCharacter::move() {
    mSpeed = mpBoss && mpBoss->hasFlag(F_RAGE) ? 1.2f : 0.8f;
    if (countShowDelay())
        if (cUnit* m = mModel.get()) m->setDraw(true);
    // Entering comes before step, so a new action runs its first phase in the same frame. A
    // request made inside step waits for the next move.
    changeAction();
    step();
    if (mCounting) countHits();
    placeModel();
}

void uQelBossBattleUnitCharacter::enterAction(s32 action) {
    mRadius = kNear;
    switch (action) {
        case A_STAND: column(0); break;
        case A_WALK: column(1); break;
        case A_ATTACK: {
            mAttackStart = mAngle;
            mRadius = kNear;
            mAttackOffset = 0.0f;
            // Both targets become signed offsets in the walking direction. Growing from 350 with
            // the tail at 20, t becomes 380 and the offset 30; falling from 20 with the tail at
            // 350, t becomes -10 and the offset -30.
            f32 t = mpBoss ? mpBoss->getTailAngle() : mAngle;
            f32 b = isGrowing() ? mAngle + 1.0f : mAngle - 1.0f;
            if (isGrowing()) {
                if (t <= mAttackStart) t += 360.0f;
                if (b <= mAttackStart) b += 360.0f;
            } else {
                if (t >= mAttackStart) t -= 360.0f;
                if (b >= mAttackStart) b -= 360.0f;
            }
            mStepTarget = b - mAttackStart;
            mTailTarget = t - mAttackStart;
            column(1);
            break;
        }
        case A_VICTORY:
        case A_MISS:
            column(12);
            mFaceCamera = 1;
            break;
        case A_ENTRANCE:
            setFlagBit(F_DONE | F_CAUGHT_UP, false);
            column(2);
            mRadius = 100.0f;
            // -45 is the same place as 315; the first turn brings it back into the circle.
            mAngle = isGrowing() ? 225.0f : -45.0f;
            // A negative velocity carries the character inwards and grows by 0.15 a frame. It
            // turns positive in the 24th frame, at a radius of about 57.4, and the fall passes 75
            // some 16 frames later.
            mVelocity = -3.5f;
            playSe(9);
            break;
        case A_SPREAD:
            column(1);
            // Spreads the four characters a quarter circle apart.
            mAngle = static_cast<f32>(mIndex) * 90.0f;
            break;
        default: break;
    }
}

void uQelBossBattleUnitCharacter::step() {
    switch (mAction) {
        case A_WALK:
            footstep(30);
            follow();
            break;
        case A_ATTACK: stepAttack(); break;
        case A_VICTORY: stepReaction(8, 9); break;
        case A_MISS: stepReaction(10, 11); break;
        case A_ENTRANCE: stepEntrance(); break;
        case A_SPREAD: turn(mSpeed); break;
        default: break;
    }
}

void uQelBossBattleUnitCharacter::follow() {
    // A character without a leader follows the boss.
    uQelBossBattleUnitBase* leader = mpLeader ? mpLeader : static_cast<uQelBossBattleUnitBase*>(mpBoss);
    turn(mSpeed);
    if (!leader) return;
    const f32 target = wrap360(leader->getAngle() + leader->getTailOffset());
    // Behind the target (against the direction of movement) by at most 15.
    const f32 behind = isGrowing() ? wrap180(mAngle - target) : wrap180(target - mAngle);
    // Snaps to exactly 15 degrees behind once within that distance: growing with the target at
    // 100, an angle of 90 becomes 85, while 84 just keeps turning.
    if (behind >= -15.0f && behind <= 0.0f) {
        mAngle = wrap360(isGrowing() ? target - 15.0f : target + 15.0f);
        setFlagBit(F_CAUGHT_UP, true);
    }
}

void uQelBossBattleUnitCharacter::jump() {
    mRadius += mVelocity;
    mVelocity += 0.15f;
    column(mVelocity > 0.0f ? 3 : 2);
}

// Moves the offset from the attack's start, where a negative step leads forwards and a positive
// one back, whichever way round the unit walks. The offset stops at the target and the angle is
// computed from the start, so returning to 0 restores the starting angle without drift.
bool uQelBossBattleUnitCharacter::approach(f32 target, f32 step) {
    const f32 delta = isGrowing() ? -step : step;
    mAttackOffset += delta;
    const bool there = delta > 0.0f ? mAttackOffset >= target : mAttackOffset <= target;
    if (there) mAttackOffset = target;
    mAngle = wrap360(mAttackStart + mAttackOffset);
    return there;
}

void uQelBossBattleUnitCharacter::stepEntrance() {
    switch (mActionPhase) {
        case kPhaseStart:
        case kEntranceFall:
            turn(mSpeed);
            mRadius += mVelocity;
            mVelocity += 0.15f;
            if (mActionPhase == kPhaseStart) {
                if (mVelocity > 0.0f) {
                    column(3);
                    mActionPhase = kEntranceFall;
                }
            } else if (mRadius > kNear) {
                mRadius = kNear;
                column(4);
                landingSe();
                mActionPhase = kEntranceLanded;
            }
            break;
        case kEntranceLanded:
            if (!isMotionEnd(mModel.get())) break;
            mWait = 30;
            column(1);
            mActionPhase = kEntranceFollow;
            break;
        case kEntranceFollow:
            follow();
            // Characters 0 to 2 follow for 30 frames; character 3 goes on until it has caught up
            // with the one in front.
            if (mIndex < 3 ? --mWait <= 0 : hasFlag(F_CAUGHT_UP)) mActionPhase = kPhaseDone;
            break;
        case kPhaseDone:
            mRequestedAction = A_WALK;
            mLevel = mTotal = 0;
            setFlagBit(F_CHAIN, false);
            setFlagBit(F_DONE, true);
            break;
        default: break;
    }
}

void uQelBossBattleUnitCharacter::stepAttack() {
    const bool chain = hasFlag(F_CHAIN);
    switch (mActionPhase) {
        case kPhaseStart:
            // The first target is one degree away and the step is 2.15, so this phase ends in its
            // first frame.
            if (approach(mStepTarget, -2.15f)) {
                mActionPhase = kAttackJump;
                mVelocity = -4.0f;
                playSe(9);
            } else {
                footstep(16);
            }
            break;
        case kAttackJump:
            jump();
            if (approach(mTailTarget, -2.15f)) {
                column(5);
                mActionPhase = kAttackStrike;
                playSe(10);
            }
            break;
        // One frame passes between starting the strike motion and first asking whether it has
        // ended.
        case kAttackStrike: mActionPhase = kAttackWaitStrike; break;
        case kAttackWaitStrike:
            if (!isMotionEnd(mModel.get())) break;
            // After the strike motion the radius grows by 4 a frame until it passes 50: from 32.65
            // the hit comes on the fifth such frame.
            mRadius += 4.0f;
            if (mRadius > 50.0f) hit();
            break;
        case kAttackHit:
            if (!isMotionEnd(mModel.get())) break;
            mAttacking = 0;
            // In a chain, characters 0 to 2 report done right after the hit, while they still have
            // to jump back; otherwise done comes at the end of the attack.
            if (chain && mIndex < 3) setFlagBit(F_DONE, true);
            // Flips the model's facing in placeModel for the way back.
            setFlagBit(F_TURNED, true);
            mVelocity = -5.6f;
            mActionPhase = kAttackJumpBack;
            break;
        case kAttackJumpBack:
            jump();
            if (mRadius > kNear) {
                mRadius = kNear;
                mMotion = -1;
                column(4);
                landingSe();
                mActionPhase = kAttackWalkBack;
            }
            approach(0.0f, 2.0f);
            break;
        case kAttackWalkBack:
            // Waits only while the landing motion is the current column; once column 1 is playing
            // the walk is no longer held up.
            if (mMotion == 4 && !isMotionEnd(mModel.get())) break;
            column(1);
            if (approach(0.0f, 2.0f)) {
                setFlagBit(F_TURNED, false);
                column(0);
                mActionPhase = kAttackWaitHitShown;
            } else {
                footstep(16);
            }
            break;
        case kAttackWaitHitShown:
            // With a screen layer the attack ends only after its hit display is done.
            if (!mpUi || mpUi->isHitDone()) mActionPhase = kPhaseDone;
            break;
        case kPhaseDone:
            setFlagBit(F_CHAIN, false);
            mRequestedAction = A_STAND;
            mLevel = mTotal = 0;
            setFlagBit(F_DONE, true);
            break;
        default: break;
    }
}

void uQelBossBattleUnitCharacter::hit() {
    const u32 life = getLife();
    // Life stops at 0: a level 3 hit on 2 remaining leaves 0. The new value is written before the
    // boss is told of the hit.
    setLife(life > mLevel ? life - mLevel : 0);
    if (mpBoss) mpBoss->onHit(mLevel);
    mHitAngle = getAngle() + 20.0f;
    if (mHitAngle > 360.0f) mHitAngle -= 360.0f;
    // A single attack counts its hits up one by one in countHits; a chained one shows the running
    // total at once, with the sound chosen by its own level.
    if (!hasFlag(F_CHAIN)) {
        mCounting = 1;
        mCountWait = 0;
        mCountNo = 1;
    } else {
        if (s32 se = qelBossHitSe(mLevel); se >= 0) playSe(se);
        if (mpUi) mpUi->showHit(mTotal, mHitAngle);
    }
    mAttacking = 1;
    column(6);
    mActionPhase = kAttackHit;
}

void uQelBossBattleUnitCharacter::countHits() {
    // The wait is 0 at the start, so number 1 appears in the frame of the hit and the others 20
    // frames apart: level 3 shows 1, 2 and 3 at frames 0, 20 and 40.
    if (mCountWait > 0 && --mCountWait > 0) return;
    if (s32 se = qelBossHitSe(mCountNo); se >= 0) playSe(se);
    if (mpUi) mpUi->showHit(mCountNo, mHitAngle);
    ++mCountNo;
    if (mCountNo <= mLevel)
        mCountWait = 20;
    else
        mCounting = 0;
}

void uQelBossBattleUnitCharacter::stepReaction(s32 first, s32 second) {
    switch (mActionPhase) {
        case kPhaseStart:
            // From its initial 90 the tilt reaches 0 in 18 frames. It is not raised again, so a
            // later reaction passes this phase at once.
            mTilt -= 5.0f;
            if (mTilt <= 0.0f) {
                mTilt = 0.0f;
                column(first);
                mActionPhase = kReactionSecond;
            }
            break;
        case kReactionSecond:
            if (!isMotionEnd(mModel.get())) break;
            column(second);
            mActionPhase = kPhaseDone;
            break;
        // The action stays in this phase and keeps the done bit set until another one is
        // requested.
        case kPhaseDone: setFlagBit(F_DONE, true); break;
        default: break;
    }
}

void uQelBossBattleUnitCharacter::placeModel() {
    cUnit* model = mModel.get();
    if (!model) return;
    // True when the growing direction and the turned bit agree; setting F_TURNED therefore mirrors
    // the rotation just as a change of direction would.
    const bool s = (isGrowing() != hasFlag(F_TURNED)) == false;
    f32 rx, ry, rz;
    if (!mFaceCamera) {
        rx = s ? mAngle + 90.0f : -mAngle - 90.0f;
        ry = s ? -mTilt : mTilt;
        rz = 0.0f;
    } else {
        rx = 0.0f;
        ry = s ? -mTilt : mTilt;
        rz = s ? -mAngle - 90.0f : mAngle + 90.0f;
    }
    place(model, mAngle, mRadius, mDepth, rx, ry, rz, 1.3f, 1.3f, 1.3f);
}
