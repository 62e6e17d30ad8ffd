/*
 * Drives minigame 4's characters, dice and switches as small state machines over one model class.
 * Callers set a state through methods such as walk, jump, land or setPlace, and each move call
 * advances it by one step, changing position and yaw and starting motions before the model's own
 * step runs. Motions are asked for by role, and motionOf turns the role into the number that fits
 * the character's motion list. Many states wait on isMotionEnd, so playRole has to start the
 * awaited motion before the state is entered.
 */
#include "game/satellite/minigames/uQelMinigame4Character.h"

#include <math.h>

#include "engine/core/VxRandom.h"
#include "engine/core/sResource.h"
#include "engine/math/VxConstants.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "game/satellite/minigames/cQelMiniGameSound.h"

VX_DTI_DEFINE(uQelMinigame4Character, uQelModel, 0);
VX_DTI_DEFINE(uQelMinigame4Tobin, uQelMinigame4Character, 0);
VX_DTI_DEFINE(uQelMinigame4Garvo, uQelMinigame4Character, 0);
VX_DTI_DEFINE(uQelMinigame4Selka, uQelMinigame4Character, 0);
VX_DTI_DEFINE(uQelMinigame4Rumbo, uQelMinigame4Character, 0);
VX_DTI_DEFINE(uQelMinigame4DraskJr, uQelMinigame4Character, 0);
VX_DTI_DEFINE(uQelMinigame4Dice, uQelMinigame4Character, 0);
VX_DTI_DEFINE(uQelMinigameSwitch, uQelMinigame4Character, 0);

namespace {

// Motion numbers by role: the base (Garvo, Rumbo, dice, switch), Tobin,
// Selka; the three after-air roles follow the in-the-air motion.
struct MotionTable {
    // Landing and after landing have no field: they are taken as air + 1 and air + 2, so with air
    // 34 they are 35 and 36. Changing air moves all three.
    s32 idle, turn, walk, takeOff, air, watch, hint, cheer1, cheer2, fair1, fair2;
};
constexpr MotionTable kMinigame4CharacterBase{37, 81, 72, 40, 34, 73, 82, 0, 1, 38, 39};
// Differs from the base table only in the hint motion, 80 instead of 82.
constexpr MotionTable kGarvoRumbo{37, 81, 72, 40, 34, 73, 80, 0, 1, 38, 39};
constexpr MotionTable kMinigame4CharacterTobin{39, 83, 74, 42, 36, 75, 82, 0, 1, 40, 41};
constexpr MotionTable kMinigame4CharacterSelka{37, 82, 73, 40, 34, 74, 81, 0, 1, 38, 39};
// Differs from the base table only in its idle motion, 0 instead of 37.
constexpr MotionTable kDraskJr{0, 81, 72, 40, 34, 73, 82, 0, 1, 38, 39};

s32 minigame4CharacterMotionFrom(const MotionTable& t, s32 role) {
    switch (role) {
        case uQelMinigame4Character::ROLE_IDLE: return t.idle;
        case uQelMinigame4Character::ROLE_TURN: return t.turn;
        case uQelMinigame4Character::ROLE_WALK: return t.walk;
        case uQelMinigame4Character::ROLE_TAKE_OFF: return t.takeOff;
        case uQelMinigame4Character::ROLE_AIR: return t.air;
        case uQelMinigame4Character::ROLE_LANDING: return t.air + 1;
        case uQelMinigame4Character::ROLE_AFTER_LANDING: return t.air + 2;
        case uQelMinigame4Character::ROLE_WATCH: return t.watch;
        case uQelMinigame4Character::ROLE_HINT: return t.hint;
        case uQelMinigame4Character::ROLE_CHEER1: return t.cheer1;
        case uQelMinigame4Character::ROLE_CHEER2: return t.cheer2;
        case uQelMinigame4Character::ROLE_FAIR1: return t.fair1;
        case uQelMinigame4Character::ROLE_FAIR2: return t.fair2;
        // An unknown role falls back to idle rather than to an invalid number.
        default: return t.idle;
    }
}

// Moves value towards target by step; true once it is there.
bool approach(f32& value, f32 target, f32 step) {
    if (value < target) {
        value += step;
        if (value >= target) value = target;
    } else if (value > target) {
        value -= step;
        if (value <= target) value = target;
    }
    return value == target;
}
}  // namespace

s32 uQelMinigame4Character::motionOf(s32 role) const {
    return minigame4CharacterMotionFrom(kMinigame4CharacterBase, role);
}
s32 uQelMinigame4Tobin::motionOf(s32 role) const {
    return minigame4CharacterMotionFrom(kMinigame4CharacterTobin, role);
}
s32 uQelMinigame4Garvo::motionOf(s32 role) const { return minigame4CharacterMotionFrom(kGarvoRumbo, role); }
s32 uQelMinigame4Selka::motionOf(s32 role) const {
    return minigame4CharacterMotionFrom(kMinigame4CharacterSelka, role);
}
s32 uQelMinigame4Rumbo::motionOf(s32 role) const { return minigame4CharacterMotionFrom(kGarvoRumbo, role); }

// The roles of its own have fixed numbers here, except the startled one, which startle chooses
// beforehand. The rest go to the shared table.
s32 uQelMinigame4DraskJr::motionOf(s32 role) const {
    switch (role) {
        case ROLE_APPEAR: return 4;
        case ROLE_LANDED: return 5;
        case ROLE_JR_AFTER_LANDING: return 6;
        case ROLE_STARTLED: return mStartled;
        case ROLE_TAUNT: return 15;
        case ROLE_FALL: return 18;
        default: return minigame4CharacterMotionFrom(kDraskJr, role);
    }
}

uQelMinigame4Character* createMinigame4Character(s32 kind) {
    // The four characters by their kind, from 0.
    if (kind == 0) return new uQelMinigame4Tobin();
    if (kind == 1) return new uQelMinigame4Garvo();
    if (kind == 2) return new uQelMinigame4Selka();
    if (kind == 3) return new uQelMinigame4Rumbo();
    // Kinds outside 0 to 3 give null, so the result needs a check.
    return nullptr;
}

// The walk uses these by single axes: out to the corner's x and then the row place's z, back to
// the corner's z and then home's x. The way back ends exactly at home only if home and corner
// share their z. home's y is also the ground level for jumps.
void uQelMinigame4Character::setPlaces(const VxVector4& home, const VxVector4& rowPlace, const VxVector4& corner) {
    mHome = home;
    mRowPlace = rowPlace;
    mCorner = corner;
    mPos = home;
}

// Looks up both resources and installs whichever is there; false means at least one was missing.
// The character is still scaled and put into idle in that case, but not when there is no resource
// manager at all.
bool uQelMinigame4Character::loadModel(const char* modelPath, const char* motionPath) {
    sResource* resources = sResource::getInstance();
    if (!resources) return false;
    auto* model = static_cast<rModel*>(resources->getResource(&rModel::DTI, modelPath, sResource::REQ_LOOKUP));
    auto* motions =
        static_cast<rMotionList*>(resources->getResource(&rMotionList::DTI, motionPath, sResource::REQ_LOOKUP));
    if (model) setModel(model);
    if (motions) setMotionList(0, motions);
    // Gives back the references getResource returned, after the model and motion list have been
    // handed on.
    if (model) model->release();
    if (motions) motions->release();
    mScale = {1.4f, 1.4f, 1.4f, 0.0f};
    // The part track (eyes and the like) of motion 101, with its pauses.
    setPartMotion(101);
    setPartAnimation(true);
    playRole(ROLE_IDLE);
    return model && motions;
}

void uQelMinigame4Character::playRole(s32 role) {
    mCurrentMotion = motionOf(role);
    mMotionPlaying = setMotionSlot0(static_cast<u32>(mCurrentMotion), 10.0f, 0.0f, 1.0f, 0);
}

// A motion that could not be started counts as ended, so states waiting for it move on instead of
// hanging.
bool uQelMinigame4Character::isMotionEnd() const {
    return !mMotionPlaying || const_cast<uQelMinigame4Character*>(this)->getMotionSlot(0).isEnd();
}

void uQelMinigame4Character::setYaw(f32 yaw) {
    mYaw = yaw;
    setAngleY(yaw);
}

// type becomes the state directly, so it should be the first leg of a route: WALK_LEAVE or
// WALK_RETURN. stepWalk enters the second legs itself.
void uQelMinigame4Character::walk(s32 type) {
    mMoveState = type;
    playRole(ROLE_WALK);
    setYaw(type == WALK_RETURN ? 0.0f : 3.0f * kVxPi / 2.0f);
    // One short of the 10 that stepWalk counts to, so the first footstep sounds in the first step
    // of the walk.
    mStepCount = 9;
}

void uQelMinigame4Character::jump() {
    // Speed of the first rising step. It drops by 1 a step, so the rise is 10 + 9 + ... + 1 = 55
    // units over 10 steps.
    mJumpSpeed = 10.0f;
    mAction = ACTION_JUMP;
}

// Jumps straight home and cancels a walk in progress; a running action is not cancelled.
void uQelMinigame4Character::returnHome() {
    mPos = mHome;
    mMoveState = WALK_NONE;
    setYaw(0.0f);
    playRole(ROLE_IDLE);
}

void uQelMinigame4Character::playFootstep() {
    if (mpSound) mpSound->play(mKind == 2 ? 401 : 402);
}

void uQelMinigame4Character::stepWalk() {
    bool done = false;
    switch (mMoveState) {
        case WALK_LEAVE:
            // Each route has two legs along one axis each. Reaching the corner only turns the
            // character and switches the state, so the second leg starts in the next step.
            if (approach(mPos.x, mCorner.x, kWalkStep)) {
                setYaw(kVxPi);
                mMoveState = WALK_TO_ROW;
            }
            break;
        case WALK_TO_ROW: done = approach(mPos.z, mRowPlace.z, kWalkStep); break;
        case WALK_RETURN:
            if (approach(mPos.z, mCorner.z, kWalkStep)) {
                setYaw(kVxPi / 2.0f);
                mMoveState = WALK_RETURN_HOME;
            }
            break;
        case WALK_RETURN_HOME: done = approach(mPos.x, mHome.x, kWalkStep); break;
        // Standing characters leave here, so the footstep count below runs only during a walk.
        default: return;
    }
    if (done) {
        setYaw(0.0f);
        playRole(ROLE_IDLE);
        mMoveState = WALK_NONE;
    }
    // One footstep every 10 steps, counted across the corner without a restart.
    if (++mStepCount >= 10) {
        mStepCount = 0;
        playFootstep();
    }
}

void uQelMinigame4Character::stepAction() {
    switch (mAction) {
        case ACTION_JUMP:
            // The turn motion is started one step before the yaw begins to change.
            playRole(ROLE_TURN);
            mAction = ACTION_TURN;
            break;
        case ACTION_TURN: {
            // Half the turn is enough at the row switch. The yaw only grows towards the goal, so
            // the jump expects a character facing 0, as a finished walk leaves it.
            const f32 goal = isAtRowSwitch() ? kVxPi / 2.0f : kVxPi;
            f32 yaw = mYaw + kTurnStep;
            if (yaw >= goal) {
                yaw = goal;
                playRole(ROLE_TAKE_OFF);
                if (mpSound) mpSound->play(403);
                mAction = ACTION_RISE;
            }
            setYaw(yaw);
            break;
        }
        case ACTION_RISE:
            // The height is added before the speed drops, so all 10 units of the first step count.
            mPos.y += mJumpSpeed;
            mJumpSpeed -= 1.0f;
            if (mJumpSpeed <= 0.0f) {
                playRole(ROLE_AIR);
                mAction = ACTION_AIR;
            }
            break;
        case ACTION_AIR:
            // Hangs at the top until the air motion ends; the motion's length, not a counter, sets
            // the time.
            if (isMotionEnd()) mAction = ACTION_FALL;
            break;
        case ACTION_FALL:
            mPos.y -= 10.0f;
            // The fall is a steady 10 a step and is cut off at home's height: from 55 above it
            // takes 6 steps, the last one reaching -5 and being set to 0. This also means every
            // landing is at home's level.
            if (mPos.y <= mHome.y) {
                mPos.y = mHome.y;
                playRole(ROLE_LANDING);
                mAction = ACTION_LANDING;
            }
            break;
        case ACTION_LANDING:
            if (isMotionEnd()) {
                playRole(ROLE_AFTER_LANDING);
                mAction = ACTION_AFTER_LANDING;
            }
            break;
        case ACTION_AFTER_LANDING:
            if (isMotionEnd()) {
                playRole(ROLE_TURN);
                mAction = ACTION_TURN_BACK;
            }
            break;
        case ACTION_TURN_BACK: {
            f32 yaw = mYaw;
            // A negative yaw is first raised by a full turn, so turning down to 0 goes the long
            // way round and does not end at once in the test below.
            if (!isAtRowSwitch() && yaw < 0.0f) yaw += 2.0f * kVxPi;
            yaw -= kTurnStep;
            if (yaw <= 0.0f) {
                yaw = 0.0f;
                playRole(ROLE_IDLE);
                mAction = ACTION_NONE;
            }
            setYaw(yaw);
            break;
        }
        case ACTION_HINT:
            playRole(ROLE_HINT);
            // Ends at once: the hint motion is left running and nothing waits for it.
            mAction = ACTION_NONE;
            break;
        case ACTION_CHEER:
            playRole(ROLE_CHEER1);
            mAction = ACTION_CHEER_END;
            break;
        case ACTION_CHEER_END:
            if (isMotionEnd()) {
                // The second cheer motion is started and the action ends, so it keeps playing
                // until another role replaces it. The fair reaction works the same way.
                playRole(ROLE_CHEER2);
                mAction = ACTION_NONE;
            }
            break;
        case ACTION_FAIR:
            playRole(ROLE_FAIR1);
            mAction = ACTION_FAIR_END;
            break;
        case ACTION_FAIR_END:
            if (isMotionEnd()) {
                playRole(ROLE_FAIR2);
                mAction = ACTION_NONE;
            }
            break;
        case ACTION_POOR:
            // A poor result has no motion of its own; idle is restarted and the action lasts until
            // that motion ends.
            playRole(ROLE_IDLE);
            mAction = ACTION_POOR_END;
            break;
        case ACTION_POOR_END:
            if (isMotionEnd()) mAction = ACTION_NONE;
            break;
        default: break;
    }
}

void uQelMinigame4Character::move() {
    // Both machines run before the model's step, so it works with this step's position and motion.
    stepWalk();
    stepAction();
    uQelModel::move();
}

void uQelMinigame4Tobin::startup() { loadModel("chr\\pc\\tobin\\mod\\tobin_m3", "chr\\pc\\tobin\\mot\\tobin_m3"); }
void uQelMinigame4Garvo::startup() { loadModel("chr\\pc\\garvo\\mod\\garvo_m3", "chr\\pc\\garvo\\mot\\garvo_m3"); }
void uQelMinigame4Selka::startup() { loadModel("chr\\pc\\selka\\mod\\selka_m3", "chr\\pc\\selka\\mot\\selka_m3"); }
void uQelMinigame4Rumbo::startup() { loadModel("chr\\pc\\rumbo\\mod\\rumbo_m3", "chr\\pc\\rumbo\\mot\\rumbo_m3"); }

void uQelMinigame4DraskJr::startup() {
    loadModel("chr\\npc\\drask_jr\\mod\\draskjr", "chr\\npc\\drask_jr\\mot\\draskjr");
}

// The tile is only recorded; position is where it comes to rest. It starts kDropHeight above that
// with no speed, and move does the falling.
void uQelMinigame4DraskJr::land(s32 tile, const VxVector4& position) {
    mTile = tile;
    mLandPos = position;
    mFallSpeed = 0.0f;
    mPos = position;
    mPos.y += kDropHeight;
    playRole(ROLE_APPEAR);
    mJrState = JR_DROP;
}

void uQelMinigame4DraskJr::fall() {
    playRole(ROLE_FALL);
    mJrState = JR_FALL;
}

// Takes any number and uses its low two bits, so 6 gives index 2 and motion 12. mStartled has to
// be set before playRole, as motionOf reads it. The state is not changed; once settled, move
// returns to idle when the motion ends.
void uQelMinigame4DraskJr::startle(u32 drawn) {
    static constexpr s32 kStartled[4] = {7, 13, 12, 20};
    mStartled = kStartled[drawn & 3u];
    playRole(ROLE_STARTLED);
}

void uQelMinigame4DraskJr::move() {
    switch (mJrState) {
        case JR_DROP:
            // The speed grows before it is applied, so the drop covers 1, 3, 6, 10 units after 1
            // to 4 steps. The last step may pass the target, which is why the position is then set
            // to mLandPos.
            mFallSpeed += 1.0f;
            mPos.y -= mFallSpeed;
            if (mPos.y <= mLandPos.y) {
                mPos = mLandPos;
                playRole(ROLE_LANDED);
                mJrState = JR_LANDED;
            }
            break;
        case JR_LANDED:
            if (isMotionEnd()) {
                playRole(ROLE_JR_AFTER_LANDING);
                if (mpSound) {
                    mpSound->play(410);
                    mpSound->play(411);
                }
                mJrState = JR_AFTER_LANDING;
            }
            break;
        case JR_AFTER_LANDING:
            if (isMotionEnd()) {
                playRole(ROLE_IDLE);
                mJrState = JR_SETTLED;
            }
            break;
        case JR_SETTLED:
            // Brings one-off motions such as the startled one back to idle; idle itself is not
            // restarted.
            if (isMotionEnd() && mCurrentMotion != motionOf(ROLE_IDLE)) playRole(ROLE_IDLE);
            break;
        case JR_FALL:
            mPos.y -= 4.0f;
            if (mPos.y <= kPitDepth) mJrState = JR_GONE;
            break;
        // Killed one step after passing the pit depth, and the return keeps the character's step
        // from running on a killed unit.
        case JR_GONE: kill(); return;
        default: break;
    }
    uQelMinigame4Character::move();
}

uQelMinigame4Dice::~uQelMinigame4Dice() {
    // The effect is a separate unit held by a link, so it has to be killed along with the dice;
    // the link is empty if there is none.
    if (cUnit* effect = mEffect.get()) effect->kill();
}

void uQelMinigame4Dice::startup() {
    if (mDiceKind == 2)
        loadModel("chr\\obj\\dice10\\mod\\dice10", "chr\\obj\\dice10\\mot\\dice10");
    else
        loadModel("chr\\obj\\dice01\\mod\\dice01", "chr\\obj\\dice01\\mot\\dice01");
    mPartRequest = true;
    mPartRequestMask = 0xFFFFFFFFu;
    // Requests the part set the model already has, with all bits in the mask, so it has to follow
    // loadModel.
    mPartRequestValues = getPartMask();
}

// Up to four dice share a tile, each 10 units off its centre in x and z. place is wrapped to 0 to
// 3, so 5 becomes 1 and lands at +10, +10.
void uQelMinigame4Dice::setPlace(s32 tile, s32 place, const VxVector4& position) {
    static constexpr f32 kOffset[4][2] = {{-10.0f, 10.0f}, {10.0f, 10.0f}, {-10.0f, -10.0f}, {10.0f, -10.0f}};
    mTile = tile;
    mPlace = place & 3;
    mTarget = position;
    mTarget.x += kOffset[mPlace][0];
    mTarget.z += kOffset[mPlace][1];
    mPos = mTarget;
    // Starts 100 above the target. With the speed growing by 1 a step, 13 steps cover 91 and the
    // 14th reaches 105, where move cuts it to the target.
    mPos.y += 100.0f;
    mFallSpeed = 0.0f;
    mDiceState = DICE_FALLING;
}

void uQelMinigame4Dice::move() {
    // Turns 0.1 radians a step, about 63 steps for a full turn, and goes on after the dice has
    // landed.
    mSpin += 0.1f;
    setYaw(mSpin);
    if (mDiceState == DICE_FALLING) {
        mFallSpeed += 1.0f;
        mPos.y -= mFallSpeed;
        if (mPos.y <= mTarget.y) {
            mPos.y = mTarget.y;
            mDiceState = DICE_STANDING;
        }
    }
    uQelMinigame4Character::move();
}

// Does not use loadModel, so a switch gets no motion list, scale or idle motion. The lit state is
// applied again at the end, which carries over one chosen before startup.
void uQelMinigameSwitch::startup() {
    sResource* resources = sResource::getInstance();
    auto* model = resources ? static_cast<rModel*>(resources->getResource(
                                  &rModel::DTI, "st\\mini\\mini4\\mod\\switch\\switch00", sResource::REQ_LOOKUP))
                            : nullptr;
    if (model) {
        setModel(model);
        model->release();
    }
    applyLit(mLit != 0);
}

void uQelMinigameSwitch::applyLit(bool on) {
    mLit = on ? 1 : 0;
    // The lit variation of the model.
    mPartRequest = true;
    // Only bit 1 is in the mask; the value says whether it is to be on or off.
    mPartRequestMask = 0x2u;
    mPartRequestValues = on ? 0x2u : 0u;
}

void uQelMinigameSwitch::move() {
    // The count runs only while blinking. The state flips every kBlinkFrames steps, and as
    // startBlink begins unlit with a count of 0, the first flip lights it.
    if (mBlinking && ++mBlinkCount % kBlinkFrames == 0) applyLit(mLit == 0);
    uQelMinigame4Character::move();
}

void uQelMinigameSwitch::startBlink() {
    mBlinking = 1;
    mBlinkCount = 0;
    applyLit(false);
}
// Ends the blinking as well, so move does not flip the chosen state again; setLit does the same.
void uQelMinigameSwitch::setUnlit() {
    mBlinking = 0;
    mBlinkCount = 0;
    applyLit(false);
}
void uQelMinigameSwitch::setLit() {
    mBlinking = 0;
    mBlinkCount = 0;
    applyLit(true);
}
