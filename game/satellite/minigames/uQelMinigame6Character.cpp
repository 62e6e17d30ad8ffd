/*
 * Drives the four playable characters through a state machine that is stepped once per frame.
 * Callers start an action with jump, hurt or setPose; move then carries it through its states
 * until it is idle again, changing state on height, speed, a counter or the end of the current
 * motion. States ask for motions by role, and each class turns a role into a number of its own
 * motion list through the virtual motionOf. A motion that could not be started counts as ended, so
 * the states that wait for one still move on.
 */
#include "game/satellite/minigames/uQelMinigame6Character.h"

#include "engine/core/sResource.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"

VX_DTI_DEFINE(uQelMinigame6Character, uQelModel, 0);
VX_DTI_DEFINE(uQelMinigame6Tobin, uQelMinigame6Character, 0);
VX_DTI_DEFINE(uQelMinigame6Garvo, uQelMinigame6Character, 0);
VX_DTI_DEFINE(uQelMinigame6Selka, uQelMinigame6Character, 0);
VX_DTI_DEFINE(uQelMinigame6Rumbo, uQelMinigame6Character, 0);

namespace {

// Motion numbers by role: leave, return, idle, jump, idle A, idle B, then
// fall and landing follow the jump, selected, hurt (its fall and landing
// follow), pose, pose hold, middle A/B, win A/B.
struct Motions {
    s32 leave, back, idle, jump, idleA, idleB, selected, hurt, pose, poseHold, middleA, middleB, winA, winB;
};
// The values are matched to the fields by position. Some roles share a number (idle A and pose are
// both 75 here), so a comparison of motion numbers cannot tell such roles apart.
constexpr Motions kMinigame6CharacterTobin{0, 1, 39, 42, 75, 76, 82, 94, 75, 76, 40, 41, 0, 1};
constexpr Motions kMinigame6CharacterGarvo{0, 1, 37, 40, 73, 74, 80, 88, 73, 74, 38, 39, 0, 1};
constexpr Motions kMinigame6CharacterSelka{0, 1, 37, 40, 74, 75, 81, 89, 74, 75, 38, 39, 0, 1};
constexpr Motions kMinigame6CharacterRumbo = kMinigame6CharacterGarvo;

s32 minigame6CharacterMotionFrom(const Motions& m, s32 role) {
    using C = uQelMinigame6Character;
    switch (role) {
        case C::ROLE_LEAVE: return m.leave;
        case C::ROLE_RETURN: return m.back;
        case C::ROLE_IDLE: return m.idle;
        case C::ROLE_JUMP: return m.jump;
        case C::ROLE_IDLE_A: return m.idleA;
        case C::ROLE_IDLE_B: return m.idleB;
        // Falls and landings have no field of their own, so they must directly follow their first
        // motion in the list: jump 42 gives fall 43 and landing 44.
        case C::ROLE_FALL: return m.jump + 1;
        case C::ROLE_LANDING: return m.jump + 2;
        case C::ROLE_SELECTED: return m.selected;
        case C::ROLE_HURT: return m.hurt;
        case C::ROLE_HURT_FALL: return m.hurt + 1;
        case C::ROLE_HURT_LANDING: return m.hurt + 2;
        case C::ROLE_POSE: return m.pose;
        case C::ROLE_POSE_HOLD: return m.poseHold;
        case C::ROLE_MIDDLE_A: return m.middleA;
        case C::ROLE_MIDDLE_B: return m.middleB;
        case C::ROLE_WIN_A: return m.winA;
        case C::ROLE_WIN_B: return m.winB;
        default: return m.idle;
    }
}

}  // namespace

s32 uQelMinigame6Character::motionOf(s32 role) const {
    // The base class borrows Garvo's numbers except for the selected motion, which is 82 here and
    // 80 there.
    return role == ROLE_SELECTED ? 82 : minigame6CharacterMotionFrom(kMinigame6CharacterGarvo, role);
}
s32 uQelMinigame6Tobin::motionOf(s32 role) const {
    return minigame6CharacterMotionFrom(kMinigame6CharacterTobin, role);
}
s32 uQelMinigame6Garvo::motionOf(s32 role) const {
    return minigame6CharacterMotionFrom(kMinigame6CharacterGarvo, role);
}
s32 uQelMinigame6Selka::motionOf(s32 role) const {
    return minigame6CharacterMotionFrom(kMinigame6CharacterSelka, role);
}
s32 uQelMinigame6Rumbo::motionOf(s32 role) const {
    return minigame6CharacterMotionFrom(kMinigame6CharacterRumbo, role);
}

void uQelMinigame6Tobin::startup() { loadModel("chr\\pc\\tobin\\mod\\tobin_m3", "chr\\pc\\tobin\\mot\\tobin_m3"); }
void uQelMinigame6Garvo::startup() { loadModel("chr\\pc\\garvo\\mod\\garvo_m3", "chr\\pc\\garvo\\mot\\garvo_m3"); }
void uQelMinigame6Selka::startup() { loadModel("chr\\pc\\selka\\mod\\selka_m3", "chr\\pc\\selka\\mot\\selka_m3"); }
void uQelMinigame6Rumbo::startup() { loadModel("chr\\pc\\rumbo\\mod\\rumbo_m3", "chr\\pc\\rumbo\\mot\\rumbo_m3"); }

uQelMinigame6Character* createMinigame6Character(s32 number) {
    // The four characters by their number, from 0.
    if (number == 0) return new uQelMinigame6Tobin();
    if (number == 1) return new uQelMinigame6Garvo();
    if (number == 2) return new uQelMinigame6Selka();
    if (number == 3) return new uQelMinigame6Rumbo();
    return nullptr;
}

bool uQelMinigame6Character::loadModel(const char* modelPath, const char* motionPath) {
    sResource* resources = sResource::getInstance();
    auto* model = resources
        ? static_cast<rModel*>(resources->getResource(&rModel::DTI, modelPath, sResource::REQ_LOOKUP))
        : nullptr;
    auto* motions = resources
        ? static_cast<rMotionList*>(resources->getResource(&rMotionList::DTI, motionPath, sResource::REQ_LOOKUP))
        : nullptr;
    if (model) setModel(model);
    if (motions) setMotionList(0, motions);
    if (model) model->release();
    if (motions) motions->release();
    // The idle motion needs the list set above. If the list is missing this still records the
    // role's number, and the false result tells the caller that something was not found.
    playRole(ROLE_IDLE);
    mScale = {1.4f, 1.4f, 1.4f, 0.0f};
    return model && motions;
}

void uQelMinigame6Character::playRole(s32 role) {
    // The number is kept even when the motion cannot start; mMotionPlaying holds the outcome, and
    // isMotionEnd reads it before it looks at the slot.
    mCurrentMotion = motionOf(role);
    mMotionPlaying = setMotionSlot0(static_cast<u32>(mCurrentMotion), 10.0f, 0.0f, 1.0f, 0);
}

bool uQelMinigame6Character::isMotionEnd() const {
    return !mMotionPlaying || const_cast<uQelMinigame6Character*>(this)->getMotionSlot(0).isEnd();
}

VxVector4 uQelMinigame6Character::getCollisionCentre() const {
    if (!mpModel) return {mPos.x, mPos.y, mPos.z, 0.0f};
    const VxVector4& s = mpModel->getBoundingSphere();
    return {mPos.x + s.x, mPos.y + s.y, mPos.z + s.z, 0.0f};
}

f32 uQelMinigame6Character::getRadius() const { return mpModel ? mpModel->getBoundingSphere().w : kRadius; }

void uQelMinigame6Character::jump() {
    // From the ground, 12.0 less 0.9 per frame turns negative after 14 frames at a height of about
    // 86.1, and the fall takes another 14. The state is not checked here, so a call in mid-air
    // starts a new rise from the current height.
    mVelocity = kJumpSpeed;
    playRole(ROLE_JUMP);
    mActionState = STATE_RISING;
}

void uQelMinigame6Character::hurt(bool flag) {
    // The flag decides what follows the landing: true goes straight back to idle, false sends the
    // character through leaving and returning. The velocity is left as it was, so a hit in mid-air
    // carries on along the same arc.
    mHurt = flag;
    playRole(ROLE_HURT);
    mActionState = STATE_HURT;
}

void uQelMinigame6Character::setPose(s32 pose) {
    if (pose < 0 || pose > 2) return;
    // The pose states are not evenly spaced (9, 11, 14), so they are looked up rather than
    // computed.
    static constexpr s32 kState[3] = {STATE_POSE0, STATE_POSE1, STATE_POSE2};
    mActionState = kState[pose];
    playRole(ROLE_POSE);
    mPoseCount = kPoseFrames;
}

void uQelMinigame6Character::fallStep(s32 landingRole, s32 next) {
    // The step uses the speed from before gravity is taken off. A step that would reach or pass
    // the ground is cut to exactly 0, so the next jump starts level.
    const f32 y = mPos.y + mVelocity;
    mVelocity -= kGravity;
    if (y <= 0.0f) {
        mPos.y = 0.0f;
        playRole(landingRole);
        mActionState = next;
    } else {
        mPos.y = y;
    }
}

void uQelMinigame6Character::move() {
    switch (mActionState) {
        case STATE_IDLE:
            // Idle A plays once and hands over to idle B. Other motions are left alone here, so a
            // return or win motion started just before idle can play on.
            if (mCurrentMotion == motionOf(ROLE_IDLE_A) && isMotionEnd()) playRole(ROLE_IDLE_B);
            break;
        case STATE_RISING:
            mPos.y += mVelocity;
            mVelocity -= kGravity;
            if (mVelocity <= 0.0f) {
                playRole(ROLE_FALL);
                mActionState = STATE_FALLING;
            }
            break;
        case STATE_FALLING: fallStep(ROLE_LANDING, STATE_LANDED); break;
        case STATE_HURT:
            mPos.y += mVelocity;
            // The end of the hurt motion, not the speed, ends this state, so the character may
            // already be back on the ground and has to be held there.
            if (mPos.y < 0.0f) mPos.y = 0.0f;
            mVelocity -= kGravity;
            if (isMotionEnd()) {
                playRole(ROLE_HURT_FALL);
                mActionState = STATE_HURT_FALLING;
            }
            break;
        case STATE_HURT_FALLING: fallStep(ROLE_HURT_LANDING, STATE_LANDED); break;
        case STATE_LANDED:
            if (!isMotionEnd()) break;
            if (mHurt) {
                playRole(ROLE_IDLE);
                mActionState = STATE_BACK;
            } else {
                playRole(ROLE_LEAVE);
                mActionState = STATE_LEAVING;
            }
            break;
        case STATE_LEAVING:
            if (!isMotionEnd()) break;
            // The move to the home place falls between the leave and return motions, so the return
            // already plays there.
            mPos.x = mHomeX;
            playRole(ROLE_RETURN);
            mActionState = STATE_BACK;
            break;
        case STATE_BACK:
            setDraw(true);
            mHurt = false;
            mActionState = STATE_IDLE;
            break;
        case STATE_POSE0:
        case STATE_POSE1:
        case STATE_POSE2:
            if (!isMotionEnd()) break;
            playRole(ROLE_POSE_HOLD);
            // The increments in the pose states rely on the enum order: each pose is followed by
            // its hold, and poses 1 and 2 by an end state as well (11, 12, 13).
            ++mActionState;
            break;
        case STATE_POSE0_HOLD:
            // Pose 0 goes idle after 15 frames with its hold motion still set; poses 1 and 2 have
            // two more motions to play.
            if (--mPoseCount <= 0) mActionState = STATE_IDLE;
            break;
        case STATE_POSE1_HOLD:
        case STATE_POSE2_HOLD:
            if (--mPoseCount > 0) break;
            playRole(mActionState == STATE_POSE1_HOLD ? ROLE_MIDDLE_A : ROLE_WIN_A);
            ++mActionState;
            break;
        case STATE_POSE1_END:
        case STATE_POSE2_END:
            if (!isMotionEnd()) break;
            playRole(mActionState == STATE_POSE1_END ? ROLE_MIDDLE_B : ROLE_WIN_B);
            mActionState = STATE_IDLE;
            break;
        default: break;
    }
    uQelModel::move();
}
