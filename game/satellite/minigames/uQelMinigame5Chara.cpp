/*
 * Runs the party's walks and poses as small step machines, one per character, and lets a manager
 * give all four the same order. Targets go in first through setWalkTarget or setTarget, then
 * setAction selects the machine, and move advances it by one step a frame until it falls back to
 * idle. Who walks where follows from comparing a character's own mDoor with mTargetDoor, so one
 * shared command makes the four act differently. Position, facing and mSpeed are shared by the
 * walking steps, and the walks aim a character before they step it.
 */
#include "game/satellite/minigames/uQelMinigame5Chara.h"

#include <cmath>

#include "engine/effect/rEffectList.h"
#include "engine/effect/uEffect.h"
#include "engine/math/VxConstants.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/scene/sUnit.h"
#include "game/satellite/minigames/cQelMiniGameSound.h"
#include "game/satellite/minigames/cQelMinigame5Room.h"
#include "game/satellite/minigames/cQelMinigameObject.h"
#include "game/satellite/seat/QelSeatUnits.h"

VX_DTI_DEFINE(uQelMinigame5Chara, uQelModel, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE(uQelMinigame5Tobin, uQelMinigame5Chara, 0);
VX_DTI_DEFINE(uQelMinigame5Garvo, uQelMinigame5Chara, 0);
VX_DTI_DEFINE(uQelMinigame5Selka, uQelMinigame5Chara, 0);
VX_DTI_DEFINE(uQelMinigame5Rumbo, uQelMinigame5Chara, 0);
VX_DTI_DEFINE(cQelMinigame5CharaManager, VxObject, VxDTI::ATTR_ABSTRACT);

namespace {

// Motion numbers by kind (rows) and character (columns).
constexpr u32 kMotion[10][4] = {{39, 37, 37, 37}, {40, 38, 38, 38}, {41, 39, 39, 39}, {0, 0, 0, 0},
                                {1, 1, 1, 1},     {74, 72, 73, 72}, {75, 73, 74, 73}, {76, 74, 75, 74},
                                {77, 75, 76, 75}, {82, 80, 81, 80}};
constexpr const char* kModel[4] = {"chr\\pc\\tobin\\mod\\tobin_m3", "chr\\pc\\garvo\\mod\\garvo_m3",
                                   "chr\\pc\\selka\\mod\\selka_m3", "chr\\pc\\rumbo\\mod\\rumbo_m3"};
constexpr const char* kMotionList[4] = {"chr\\pc\\tobin\\mot\\tobin_m3", "chr\\pc\\garvo\\mot\\garvo_m3",
                                        "chr\\pc\\selka\\mot\\selka_m3", "chr\\pc\\rumbo\\mot\\rumbo_m3"};
// Rows of kMotion, so the walk of character 2 is kMotion[5][2], motion 73.
constexpr s32 kMotionWalk = 5, kMotionReactStop = 6, kMotionGivenUp = 7, kMotionReactMecha = 8;

}  // namespace

// The mask keeps the kind inside the four-column tables (5 becomes 1). No model or sound is set
// yet, so this setAction only records its state.
uQelMinigame5Chara::uQelMinigame5Chara(s32 charaKind) : mCharaKind(charaKind & 3) { setAction(ACTION_IDLE); }

uQelMinigame5Chara::~uQelMinigame5Chara() { cQelMinigameObject::killLink(mPassEffect); }

u32 uQelMinigame5Chara::getMotionNo(s32 kind) const {
    if (kind < 0 || kind > 9) kind = 0;
    return kMotion[kind][mCharaKind];
}

void uQelMinigame5Chara::startup() {
    uQelModel::startup();
    if (rModel* model = qelLookUp<rModel>(kModel[mCharaKind])) {
        setModel(model);
        model->release();
    }
    face(kVxPi);
    if (rMotionList* list = qelLookUp<rMotionList>(kMotionList[mCharaKind])) {
        setMotionList(0, list);
        list->release();
    }
    if (getModel()) setMotionSlot0(39, 10.0f, 0.0f, 1.0f, 0);
    mScale = {1.2f, 1.2f, 1.2f, 0.0f};
    playMotionKind(0);
    face(0.0f);
}

void uQelMinigame5Chara::move() {
    uQelModel::move();
    stepAction();
}

// The kind is recorded even without a model, while the motion itself needs one.
void uQelMinigame5Chara::playMotionKind(s32 kind) {
    mMotionKind = kind;
    if (getModel()) setMotionSlot0(getMotionNo(kind), 10.0f, 0.0f, 1.0f, 0);
}

bool uQelMinigame5Chara::isMotionEnded() { return !getModel() || getMotionSlot(0).isEnd(); }

void uQelMinigame5Chara::face(f32 angleY) {
    mFacing = angleY;
    setAngleY(angleY);
}

// Angles run from +z towards +x, matching the sine on x and cosine on z in walkTo. A point
// straight down -z gives pi, the way through the doors, and 0 looks back along +z.
void uQelMinigame5Chara::facePoint(f32 x, f32 z) { face(std::atan2(x - mPos.x, z - mPos.z)); }

// Stop is sent only if the steps were on, so setting idle again stays silent. Play is sent on each
// call with true.
void uQelMinigame5Chara::setFootsteps(bool on) {
    if (mpSound && (on || mFootsteps)) {
        if (on)
            mpSound->play(getFootstepSound());
        else
            mpSound->stop(getFootstepSound());
    }
    mFootsteps = on ? 1 : 0;
}

// Only idle takes effect here, ending the footsteps and starting the stand motion. Other actions
// just go back to step 0 with a zero timer, and their first stepAction does the starting.
void uQelMinigame5Chara::setAction(s32 action) {
    mAction = action;
    mActionStep = ACTION_START;
    mTimer = 0;
    if (action == ACTION_IDLE) {
        setFootsteps(false);
        playMotionKind(0);
    }
}

// mTargetDoor is shared with setWalkTarget, so the later of the two calls decides it.
void uQelMinigame5Chara::setTarget(const VxVector4& pos, s32 door) {
    mShuffleTarget = pos;
    mTargetDoor = door;
}

f32 uQelMinigame5Chara::distanceTo(f32 x, f32 y, f32 z) const {
    const f32 dx = x - mPos.x, dy = y - mPos.y, dz = z - mPos.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Call it while the character still stands at its start, because the step length is measured from
// the present position.
void uQelMinigame5Chara::setWalkTarget(const VxVector4& point, s32 door, s32 kind, s32 roomSteps) {
    mTargetPos = point;
    mRoomSteps = roomSteps;
    mFinalZ = point.z;
    if (kind == KIND_PASS || kind == KIND_GOAL) {
        if (roomSteps > 0) {
            mRoomSteps = roomSteps - 1;
            // Rooms lie along -z. With a point at z -40 and roomSteps 2, the walk ends at -600 and
            // mRoomSteps becomes 1; with roomSteps 0 it still crosses one room and ends at -320.
            mFinalZ = point.z - kRoomLength * static_cast<f32>(roomSteps);
        } else {
            mFinalZ = point.z - kRoomLength;
        }
    }
    f32 length = distanceTo(point.x, point.y, mFinalZ);
    // Divides by the argument, not by the lowered mRoomSteps: 600 units over 2 rooms give a step
    // length of 300.
    if (roomSteps != 0) length /= static_cast<f32>(roomSteps);
    mStepLength = static_cast<s32>(length);
    mTargetDoor = door;
    mDoorKind = kind;
    mThroughOffset = {0.0f, 0.0f, 80.0f, 0.0f};
    // A character at an outer door waits when the inner door beside it is chosen, 0 for door 1 and
    // 3 for door 2, which lets the one at that door go first.
    mStartDelay = ((door == 1 && mDoor == 0) || (door == 2 && mDoor == 3)) ? 1 : 0;
}

// Compares the way still left with a mark half a step before each step's end. With step length 300
// and mRoomSteps 1 the mark is 450 units from the end; after countStep it is 150, and after
// another mRoomSteps is negative and the answer stays false.
bool uQelMinigame5Chara::isAtStep() const {
    if (mStepLength == 0 || mRoomSteps < 0) return false;
    const f32 step = static_cast<f32>(mStepLength);
    return static_cast<f32>(mRoomSteps) * step + 0.5f * step >= distanceTo(mTargetPos.x, mTargetPos.y, mFinalZ);
}

// It moves first and tests afterwards, along mFacing, so the caller must have aimed the character.
// With reach 2, a point 2.2 ahead ends up 2.3 behind after a step of 4.5, and only the sign test
// reports that arrival. The height never changes here.
bool uQelMinigame5Chara::walkTo(f32 x, f32 y, f32 z, f32 reach) {
    mPos.x += mSpeed * std::sin(mFacing);
    mPos.z += mSpeed * std::cos(mFacing);
    if (distanceTo(x, y, z) <= reach) return true;
    // A point behind the walker has been passed between two steps.
    return (x - mPos.x) * std::sin(mFacing) + (z - mPos.z) * std::cos(mFacing) < 0.0f;
}

// Arrival may be a little off the point; snapping removes that error so that it does not add up
// from room to room.
void uQelMinigame5Chara::snapTo(f32 x, f32 y, f32 z) {
    mPos.x = x;
    mPos.y = y;
    mPos.z = z;
}

void uQelMinigame5Chara::stepAction() {
    switch (mAction) {
        case ACTION_THROUGH: stepThrough(); break;
        case ACTION_DOOR: stepDoor(); break;
        case ACTION_SHUFFLE: stepShuffle(); break;
        // Kind 1 plays once, then kind 2 starts again each time it ends. The pose has no end of
        // its own and lasts until another setAction.
        case ACTION_DICE:
            if (mActionStep == MOTION_START) {
                playMotionKind(1);
                mActionStep = MOTION_PLAYING;
            } else if (isMotionEnded()) {
                playMotionKind(2);
            }
            break;
        // The change to ACTION_GIVEN_UP is written directly, so the character keeps the given-up
        // motion instead of standing, yet isIdle already counts it as done.
        case ACTION_GIVE_UP:
            if (mActionStep == MOTION_START) {
                playMotionKind(6);
                mActionStep = MOTION_PLAYING;
            } else if (isMotionEnded()) {
                mAction = ACTION_GIVEN_UP;
                mActionStep = ACTION_START;
                mTimer = 0;
                playMotionKind(kMotionGivenUp);
            }
            break;
        default: break;
    }
}

// The character at the chosen door walks straight on, and the others go to the door point, through
// it, and then out to their old x in the last room. mDoor is left alone, so each one ends before
// the same door number as before.
void uQelMinigame5Chara::stepThrough() {
    const f32 leaveZ = mFinalZ + mThroughOffset.z;
    switch (mActionStep) {
        case THROUGH_WAIT:
            // Without a delay the walk starts on the first frame, with one on the 21st. The count
            // relies on setAction having cleared mTimer.
            if (++mTimer <= 20 * mStartDelay) return;
            playMotionKind(kMotionWalk);
            mStartPos = mPos;
            setFootsteps(true);
            if (mDoor == mTargetDoor) {
                face(kVxPi);
                mActionStep = THROUGH_DOOR;
            } else {
                facePoint(mTargetPos.x, mTargetPos.z);
                mActionStep = THROUGH_TO_DOOR;
            }
            return;
        case THROUGH_TO_DOOR:
            if (walkTo(mTargetPos.x, mTargetPos.y, mTargetPos.z, 2.0f)) {
                snapTo(mTargetPos.x, mTargetPos.y, mTargetPos.z);
                face(kVxPi);
                mActionStep = THROUGH_DOOR;
            }
            return;
        case THROUGH_DOOR:
            // leaveZ lies 80 units before the final line. For a final z of -320 the straight part
            // ends at -240, and the last 80 units are left for spreading out.
            if (!walkTo(mTargetPos.x + mThroughOffset.x, mTargetPos.y + mThroughOffset.y, leaveZ, 2.0f)) return;
            if (mDoor == mTargetDoor) {
                mActionStep = THROUGH_ON;
            } else {
                facePoint(mStartPos.x, mFinalZ);
                mActionStep = THROUGH_BACK;
            }
            return;
        case THROUGH_BACK:
        case THROUGH_ON: {
            const f32 x = mActionStep == THROUGH_BACK ? mStartPos.x : mTargetPos.x;
            const f32 y = mActionStep == THROUGH_BACK ? mStartPos.y : mTargetPos.y;
            // Aimed anew each frame, since this leg runs at a slant; the straight leg keeps facing
            // pi.
            if (mActionStep == THROUGH_BACK) facePoint(x, mFinalZ);
            if (distanceTo(x, y, mFinalZ) < 5.0f) mSpeed = kSpeed * 0.5f;
            if (!walkTo(x, y, mFinalZ, 2.0f)) return;
            snapTo(x, y, mFinalZ);
            // setAction does not touch mSpeed, so without this the next walk would run at the half
            // speed used for the last 5 units.
            mSpeed = kSpeed;
            setFootsteps(false);
            face(0.0f);
            setAction(ACTION_IDLE);
            return;
        }
        default: return;
    }
}

// Only the character at the target door walks; the others return to idle on their first step, so
// the order can be given to all four.
void uQelMinigame5Chara::stepDoor() {
    switch (mActionStep) {
        case DOOR_START:
            if (mDoor != mTargetDoor) {
                setAction(ACTION_IDLE);
                return;
            }
            setFootsteps(true);
            playMotionKind(kMotionWalk);
            mStartPos = mPos;
            face(kVxPi);
            mActionStep = DOOR_WALK;
            return;
        case DOOR_WALK:
            // The wide reach of 30 makes the character react in front of the target point instead
            // of on it.
            if (!walkTo(mTargetPos.x, mTargetPos.y, mTargetPos.z, 30.0f)) return;
            if (mDoorKind == KIND_STOP) {
                playMotionKind(kMotionReactStop);
                if (mpSound) mpSound->play(511);
                mTimer = 60;
            } else {
                playMotionKind(kMotionReactMecha);
                if (mpSound) mpSound->play(510);
                mTimer = 0;
            }
            mActionStep = DOOR_REACT;
            return;
        case DOOR_REACT:
            mTimer -= static_cast<s32>(mDeltaTime);
            // Both conditions must hold. A shut door thus keeps the character for at least 60
            // units of delta time even when the motion is shorter or there is no model, while the
            // other kinds wait for the motion alone.
            if (isMotionEnded() && mTimer < 1) {
                face(0.0f);
                playMotionKind(kMotionWalk);
                mActionStep = DOOR_BACK;
            }
            return;
        case DOOR_BACK:
            if (!walkTo(mStartPos.x, mStartPos.y, mStartPos.z, 2.0f)) return;
            snapTo(mStartPos.x, mStartPos.y, mStartPos.z);
            setFootsteps(false);
            setAction(ACTION_IDLE);
            return;
        default: return;
    }
}

// Needs setTarget first. A character whose door does not change goes idle at once without moving.
void uQelMinigame5Chara::stepShuffle() {
    if (mActionStep == SHUFFLE_START) {
        if (mDoor == mTargetDoor) {
            setAction(ACTION_IDLE);
            return;
        }
        setFootsteps(true);
        playMotionKind(kMotionWalk);
        mStartPos = mPos;
        facePoint(mShuffleTarget.x, mShuffleTarget.z);
        mbMoving = 1;
        mActionStep = SHUFFLE_MOVING;
        return;
    }
    // With 9 units left, one step leaves 4.5 and returns; the next frame takes no further step and
    // snaps to the target.
    if (distanceTo(mShuffleTarget.x, mShuffleTarget.y, mShuffleTarget.z) > kSpeed) {
        mPos.x += kSpeed * std::sin(mFacing);
        mPos.z += kSpeed * std::cos(mFacing);
        if (distanceTo(mShuffleTarget.x, mShuffleTarget.y, mShuffleTarget.z) > 1.0f) return;
    }
    setFootsteps(false);
    face(0.0f);
    setAction(ACTION_IDLE);
    snapTo(mShuffleTarget.x, mShuffleTarget.y, mShuffleTarget.z);
    // The new door counts only on arrival, and later walks compare it with their target door.
    mDoor = mTargetDoor;
    mbMoving = 0;
}

void uQelMinigame5Chara::addPassEffect(u32 view, u64 group) {
    cQelMinigame5Room::attachEffect(mPassEffect, "eff\\mini5\\efl\\ef_mini5_pk00", this, 1, view, group);
    mSpeed = kSpeed;
}

void uQelMinigame5Chara::clearPassEffect() {
    cQelMinigameObject::killLink(mPassEffect);
    mSpeed = kSpeed;
}

// ---- manager ----

cQelMinigame5CharaManager::~cQelMinigame5CharaManager() {
    for (UnitLink& c : mChara) cQelMinigameObject::killLink(c);
}

// Null for an index outside 0 to 3 and for a character that could not be added, so callers test
// each result.
uQelMinigame5Chara* cQelMinigame5CharaManager::get(s32 i) const {
    return i >= 0 && i < 4 ? cQelMinigameObject::linked<uQelMinigame5Chara>(mChara[i]) : nullptr;
}

// It can be called again, as each old character is killed before its successor is made. New
// characters start without a sound, so setSound has to follow.
void cQelMinigame5CharaManager::place(const s32 (&doorOfChara)[4], const VxVector4 (&doorPoints)[4]) {
    sUnit* units = sUnit::getInstance();
    const u32 view = cQelMinigameObject::viewMaskOf(mStation, mUnitIndex);
    const u64 group = cQelMinigameObject::groupMaskOf(mStation, mUnitIndex);
    for (s32 i = 0; i < 4; ++i) {
        cQelMinigameObject::killLink(mChara[i]);
        uQelMinigame5Chara* c = nullptr;
        if (i == 0)
            c = new uQelMinigame5Tobin();
        else if (i == 1)
            c = new uQelMinigame5Garvo();
        else if (i == 2)
            c = new uQelMinigame5Selka();
        else
            c = new uQelMinigame5Rumbo();
        const s32 door = doorOfChara[i] & 3;
        c->mPos = doorPoints[door];
        c->mDoor = door;
        c->setDrawView(view);
        // If the unit system does not take the character, it is deleted here and its link stays
        // empty.
        if (!units || !units->addUnit(12, c, group)) {
            delete c;
            continue;
        }
        mChara[i] = c;
    }
}

void cQelMinigame5CharaManager::setSound(cQelMiniGameSound* sound) {
    for (s32 i = 0; i < 4; ++i)
        if (uQelMinigame5Chara* c = get(i)) c->setSound(sound);
}

// Set the targets before a walking action, because its first step already compares the doors.
void cQelMinigame5CharaManager::setActionAll(s32 action) {
    for (s32 i = 0; i < 4; ++i)
        if (uQelMinigame5Chara* c = get(i)) c->setAction(action);
}

void cQelMinigame5CharaManager::setTargets(const VxVector4& point, s32 door, const s32 (&doorOfChara)[4], s32 kind,
                                           s32 roomSteps) {
    (void)doorOfChara;
    for (s32 i = 0; i < 4; ++i)
        if (uQelMinigame5Chara* c = get(i)) c->setWalkTarget(point, door, kind, roomSteps);
}

// Missing characters do not hold up the answer: an empty party is idle, and so is one that has
// given up.
bool cQelMinigame5CharaManager::isAllIdle() const {
    for (s32 i = 0; i < 4; ++i)
        if (const uQelMinigame5Chara* c = get(i); c && !c->isIdle()) return false;
    return true;
}

void cQelMinigame5CharaManager::resetStepCounters() {
    for (s32 i = 0; i < 4; ++i)
        if (uQelMinigame5Chara* c = get(i)) {
            c->mTimer = 0;
            c->mUnused = 0;
            // With -1 the mark in isAtStep falls below zero, which no distance can meet, so it
            // stays false until setWalkTarget measures a new length.
            c->mStepLength = -1;
        }
}

void cQelMinigame5CharaManager::addPassEffect() {
    const u32 view = cQelMinigameObject::viewMaskOf(mStation, mUnitIndex);
    const u64 group = cQelMinigameObject::groupMaskOf(mStation, mUnitIndex);
    for (s32 i = 0; i < 4; ++i)
        if (uQelMinigame5Chara* c = get(i)) c->addPassEffect(view, group);
}

void cQelMinigame5CharaManager::clearPassEffect() {
    for (s32 i = 0; i < 4; ++i)
        if (uQelMinigame5Chara* c = get(i)) c->clearPassEffect();
}

void cQelMinigame5CharaManager::setVisible(bool on) {
    for (s32 i = 0; i < 4; ++i)
        if (uQelMinigame5Chara* c = get(i)) c->setDisplaySwitch(on);
}
