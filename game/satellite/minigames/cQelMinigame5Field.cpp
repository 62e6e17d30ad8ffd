/*
 * Runs the corridor of the escape: four room slots used as a ring, four characters each standing
 * at a door, and the sequences after each roll. prepareRoll shows what is behind the doors,
 * startRoll sends the characters, stepWalk settles the outcome and moves the ring on, and
 * stepResult plays what follows over several frames until it returns true. The sequences share one
 * step variable, which prepareRoll rewinds. mRoomsPassed places the characters along the corridor,
 * and comparing it with mRoomsAtResult tells whether a roll gained a room. update runs beside all
 * this for sounds, the shuffle, dice and result scenes.
 */
#include "game/satellite/minigames/cQelMinigame5Field.h"

#include "engine/core/VxRandom.h"
#include "engine/gui/rScheduler.h"
#include "engine/gui/uScheduler.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/sUnit.h"
#include "engine/scene/uCamera.h"
#include "game/common/uQelSchedulerSound.h"
#include "game/satellite/minigames/cQelMiniGameSound.h"
#include "game/satellite/minigames/cQelMinigame5Room.h"
#include "game/satellite/minigames/cQelMinigame5UI.h"
#include "game/satellite/minigames/cQelMinigameBase.h"
#include "game/satellite/minigames/uQelMinigame5Camera.h"
#include "game/satellite/minigames/uQelMinigame5Chara.h"
#include "game/satellite/minigames/uQelMinigame5Notice.h"
#include "game/satellite/records/cQelPayoutMinigames.h"
#include "game/satellite/seat/QelSeatUnits.h"

VX_DTI_DEFINE(cQelMinigame5Field, cQelMinigameObject, VxDTI::ATTR_ABSTRACT);

namespace {

constexpr const char* kResultSched[4] = {"st\\mini\\mini5\\sch\\result_miss", "st\\mini\\mini5\\sch\\result_lose",
                                         "st\\mini\\mini5\\sch\\result_goal", "st\\mini\\mini5\\sch\\adv"};

}  // namespace

cQelMinigame5Field::cQelMinigame5Field() {
    // Four swaps of entry 0 with a drawn entry. Swapping only moves doors between characters, so
    // no door is lost or doubled; drawing 0 leaves the order as it is.
    for (s32 n = 0; n < 4; ++n) {
        const s32 j = static_cast<s32>(gRandom.next() & 3u);
        const s32 t = mDoorOfChara[j];
        mDoorOfChara[j] = mDoorOfChara[0];
        mDoorOfChara[0] = t;
    }
}

cQelMinigame5Field::~cQelMinigame5Field() {
    delete mpCharaManager;
    mpCharaManager = nullptr;
    for (cQelMinigame5Room*& r : mpRooms) {
        delete r;
        r = nullptr;
    }
    killLink(mResultSched);
    killLink(mGoalSched);
}

void cQelMinigame5Field::setNotice(uQelMinigame5Notice* notice) { mNotice = notice; }
void cQelMinigame5Field::setCamera(uQelMinigame5Camera* camera) { mCamera = camera; }
uQelMinigame5Notice* cQelMinigame5Field::getNotice() const { return linked<uQelMinigame5Notice>(mNotice); }
uQelMinigame5Camera* cQelMinigame5Field::getCamera() const { return linked<uQelMinigame5Camera>(mCamera); }

void cQelMinigame5Field::playSound(s32 id) {
    if (mpSound) mpSound->play(id);
}
void cQelMinigame5Field::stopSound(s32 id) {
    if (mpSound) mpSound->stop(id);
}
void cQelMinigame5Field::playCommonSound(s32 id) {
    if (mpSound) mpSound->playCommon(id);
}

VxVector4 cQelMinigame5Field::doorPoint(s32 door, f32 z) const {
    return {cQelMinigame5Room::kDoorX[door & 3], 0.0f, z, 0.0f};
}

s32 cQelMinigame5Field::charaAtDoor(s32 door) const {
    for (s32 i = 0; i < 4; ++i)
        if (mDoorOfChara[i] == door) return i;
    return -1;
}

void cQelMinigame5Field::setWin(s32 win) {
    if (!mpPayout) return;
    // A negative win is stored as 0, and base and final win are kept equal.
    mpPayout->mBaseWin = static_cast<u32>(win < 0 ? 0 : win);
    mpPayout->mFinalWin = mpPayout->mBaseWin;
}

// ---- corridor ----

void cQelMinigame5Field::buildRoom(s32 slot) {
    delete mpRooms[slot];
    auto* room = new cQelMinigame5Room();
    room->mStation = mStation;
    room->mUnitIndex = mUnitIndex;
    // Serials go up by one per room built, so a rebuilt slot gets the next number in the corridor
    // and not its old one.
    room->reset(mRoomSerial++);
    mpRooms[slot] = room;
}

void cQelMinigame5Field::buildFirstDoorRoom(s32 slot) {
    delete mpRooms[slot];
    auto* room = new cQelMinigame5Room();
    room->mStation = mStation;
    room->mUnitIndex = mUnitIndex;
    // Only this room takes its door kinds while it is built; the later ones get theirs in armRoom
    // when the walk reaches them.
    if (mpPayout) room->takeDoorKinds(*mpPayout);
    room->layout(mRoomSerial++);
    if (cUnit* exit = room->mExit.get()) exit->setDisplaySwitch(false);
    room->showEntrance(true);
    mpRooms[slot] = room;
}

void cQelMinigame5Field::setup() {
    reset();
    delete mpCharaManager;
    mpCharaManager = new cQelMinigame5CharaManager(mStation, mUnitIndex);
    VxVector4 points[4];
    for (s32 d = 0; d < 4; ++d) points[d] = doorPoint(d, -40.0f);
    // All characters start 40 units into the corridor, each at the door that the order drawn in
    // the constructor gave it.
    mpCharaManager->place(mDoorOfChara, points);
    mpCharaManager->setSound(mpSound);
}

void cQelMinigame5Field::reset() {
    // Slots 0 to 3 get serials 0 to 3 in this order. Play begins in room 1, with room 0 behind it
    // and rooms 2 and 3 ahead, which is the layout the ring in stepWalk carries on from.
    mRoomSerial = 0;
    buildRoom(0);
    buildFirstDoorRoom(1);
    buildRoom(2);
    buildRoom(3);
    mpRooms[1]->buildDoorScenes(1);
    mCurrentRoom = 1;
    mNextRoom = 2;
}

void cQelMinigame5Field::armRoom(cQelMinigame5Room* room) {
    if (!room) return;
    // The kinds are taken before the scenes are built, so the payout must already have been judged
    // for this room.
    if (mpPayout) room->takeDoorKinds(*mpPayout);
    room->buildDoorScenes(room->getSerial());
    for (s32 d = 0; d < 4; ++d) room->armDoorScene(d);
}

void cQelMinigame5Field::onRequest(s32 state) {
    if (state == cQelMinigameBase::STEP_PLAY_WITH_BET || state == cQelMinigameBase::STEP_PLAY_WITHOUT_BET) reset();
    if (state == cQelMinigameBase::STEP_NEXT_ROUND) mDiceCheckStep = DICE_CHECK_WAIT_ODDS;
}

// The characters may come to rest before the roll is settled, so both are asked; without
// characters the field counts as idle.
bool cQelMinigame5Field::isIdle() const { return !mpCharaManager || (mpCharaManager->isAllIdle() && mbStepDone); }

// ---- a roll ----

s32 cQelMinigame5Field::pickDoor() const {
    const cQelMinigame5Room* room = getCurrentRoom();
    if (!room) return 0;
    s32 last[4] = {-1, -1, -1, -1};
    // A later door overwrites an earlier one of the same kind, so among equals door 2 wins over 1,
    // 1 over 3 and 3 over 0. With PASS behind doors 0 and 2, door 2 is picked. PASS is preferred
    // to GOAL and GOAL to STOP; if none of them is there, the answer is door 0.
    for (s32 door : {0, 3, 1, 2}) {
        const s32 kind = room->getDoorKind(door);
        if (kind >= 0 && kind < 4) last[kind] = door;
    }
    for (s32 kind : {KIND_PASS, KIND_GOAL, KIND_STOP})
        if (last[kind] >= 0) return last[kind];
    return 0;
}

void cQelMinigame5Field::startRoll(s32 result) {
    // Clearing the flag keeps isIdle false until stepWalk, or the give-up branch below, sets it
    // again.
    mbStepDone = 0;
    if (mpUI) mpUI->stopFlameEffect2();
    if (mDiceChances != 0) {
        // The dice are shown in the next room, because that is the room the characters stand in
        // when the walk succeeds. The chances are cleared here so that they are placed once.
        if (cQelMinigame5Room* ahead = getNextRoom()) ahead->showDice();
        mbDiceRoom = 1;
        mDiceChances = 0;
    }
    if (result == 4) {
        if (mpCharaManager) mpCharaManager->setActionAll(uQelMinigame5Chara::ACTION_GIVE_UP);
        setWin(0);
        // 4 is no character: stepWalk and stepStop both test for it and leave the doors alone. The
        // done flag is set at once since no walk follows.
        mChosenChara = 4;
        mbStepDone = 1;
        if (mpUI) mpUI->hideMarkers(4, 0, 0);
        mChosenKind = 0;
        playSound(524);
        return;
    }
    s32 door = 0;
    if (result == 5) {
        // When everyone goes, the door is chosen first and the character standing at it becomes
        // the chosen one, so the rest of the roll runs as if that character had been drawn.
        door = pickDoor();
        const s32 c = charaAtDoor(door);
        mChosenChara = c < 0 ? 0 : c;
    } else {
        mChosenChara = result & 3;
        door = mDoorOfChara[mChosenChara];
    }
    cQelMinigame5Room* room = getCurrentRoom();
    const s32 kind = room ? room->getDoorKind(door) : KIND_PASS;
    if (room) {
        room->openDoor(door);
        room->armDoorScene(door);
        playSound(kind == KIND_GOAL ? 504 : 503);
    }
    if (mpCharaManager) {
        // Each room passed moves the corridor origin by -kRoomLength, so after two rooms a passing
        // target lies at -40 - 2 x kRoomLength.
        const f32 base = -kRoomLength * static_cast<f32>(mRoomsPassed);
        if (kind == KIND_PASS || kind == KIND_GOAL) {
            if (kind == KIND_PASS) playSound(513);
            if (result == 5) {
                // The extra step for everyone going: from payout step 3 it becomes 4 here, and
                // passing the door makes it 5 in stepWalk, whereas a single character would reach
                // 4.
                ++mPayoutStep;
                mpCharaManager->addPassEffect();
            }
            mpCharaManager->setTargets(doorPoint(door, -40.0f + base), door, mDoorOfChara, kind, 0);
            mpCharaManager->setActionAll(uQelMinigame5Chara::ACTION_THROUGH);
        } else {
            mpCharaManager->setTargets(doorPoint(door, -150.0f + base), door, mDoorOfChara, kind, 0);
            mpCharaManager->setActionAll(uQelMinigame5Chara::ACTION_DOOR);
        }
    }
    if (mpUI) mpUI->hideMarkers(mChosenChara, door, kind);
    mChosenKind = kind;
    playSound(524);
}

// Called each frame while the field is not idle. A STOP or MECHA door settles the roll at once,
// and isIdle then only waits for the characters to come to rest. PASS and GOAL wait until the
// chosen character reports its step, and the room change or goal scene is done in that frame.
void cQelMinigame5Field::stepWalk() {
    if (mbStepDone || mChosenChara < 0 || mChosenChara > 3) return;
    const s32 door = mDoorOfChara[mChosenChara];
    const cQelMinigame5Room* room = getCurrentRoom();
    const s32 kind = room ? room->getDoorKind(door) : mChosenKind;
    if (kind == KIND_MECHA) {
        mOutcome = OUTCOME_CAUGHT;
        mbStepDone = 1;
        return;
    }
    if (kind == KIND_STOP) {
        mbStepDone = 1;
        return;
    }
    if (kind == KIND_GOAL) {
        mOutcome = OUTCOME_GOAL;
        // No dice are won on reaching the goal, so a dice room that was marked ahead is dropped.
        mbDiceRoom = 0;
    }
    uQelMinigame5Chara* chosen = mpCharaManager ? mpCharaManager->get(mChosenChara) : nullptr;
    const bool half = chosen && chosen->isAtStep();
    uQelMinigame5Camera* camera = getCamera();
    // The slide starts in the frame the character reaches its step; isSliding keeps it from being
    // started twice.
    if (camera && half && !camera->isSliding()) camera->startSlide();
    // Without the chosen character there is no walk to wait for.
    if (!half && chosen) return;
    if (chosen) chosen->countStep();
    if (kind == KIND_GOAL) {
        showResultScene(SCENE_GOAL);
        if (mpCharaManager) mpCharaManager->clearPassEffect();
        mDelayedSound[0] = {210, 71, 535};
    } else {
        if (mpPayout) {
            // Order matters: the reported room is set and the payout judged before armRoom reads
            // the door kinds, and the old win is kept in mPrevWin before setWin replaces it, since
            // the count runs from one to the other.
            mpPayout->mReportedRoom = static_cast<u32>(mRoomsPassed + 1);
            ++mPayoutStep;
            mPrevWin = static_cast<s32>(mpPayout->mBaseWin);
            setWin(mpPayout->getPointValue(static_cast<u32>(mPayoutStep)));
            mpPayout->judge();
        } else {
            ++mPayoutStep;
        }
        // The next room is armed while mNextRoom still points at it; after the ring has turned,
        // the call would arm the room beyond.
        armRoom(getNextRoom());
        // Recycles the slot behind the room being left. With current 1 and next 2, slot 0 is
        // rebuilt as the farthest room, current becomes 2 and next 3, while slot 1 stays standing
        // behind the characters.
        const s32 recycle = (mCurrentRoom + 3) & 3;
        mCurrentRoom = mNextRoom;
        mNextRoom = (mNextRoom + 1) & 3;
        buildRoom(recycle);
        ++mRoomsPassed;
        if (mpUI) mpUI->setOddsTarget(static_cast<u32>(mPayoutStep));
    }
    mbStepDone = 1;
}

void cQelMinigame5Field::clearCharaEffects() {
    if (mpCharaManager) mpCharaManager->clearPassEffect();
}

// ---- result sequences ----

bool cQelMinigame5Field::stepResult() {
    // Equal counts mean that this roll gained no room: a goal, which does not raise mRoomsPassed,
    // or a shut door. Each sequence that follows a gained room sets the two equal when it ends, so
    // the next roll is compared afresh.
    if (mRoomsPassed == mRoomsAtResult) return mOutcome == OUTCOME_GOAL ? stepAdvance() : stepStop();
    return mbDiceRoom ? stepDiceRoom() : stepAdvance();
}

// Plays the win count after a passed room, or the longer goal sequence. A passed room ends here
// with the step left at ADVANCE_COUNT, and prepareRoll rewinds it before the next roll.
bool cQelMinigame5Field::stepAdvance() {
    const bool goal = mOutcome == OUTCOME_GOAL;
    const s32 win = mpPayout ? static_cast<s32>(mpPayout->mBaseWin) : 0;
    uQelMinigame5Notice* notice = getNotice();
    switch (mResultStep) {
        case ADVANCE_BEGIN:
            if (mpCharaManager) mpCharaManager->resetStepCounters();
            playSound(525);
            mResultStep = ADVANCE_COUNT;
            [[fallthrough]];
        case ADVANCE_COUNT:
            // The cockpit's get notice has to be gone first, so the count does not open over it.
            if (mpUI && mpUI->hasGetNotice()) return false;
            if (!goal) {
                if (notice) notice->showCount(false, mPrevWin, win);
                playSound(515);
                mRoomsAtResult = mRoomsPassed;
                return true;
            }
            if (notice) notice->showWin(win, 180);
            mResultStep = ADVANCE_GOAL_WIN;
            return false;
        // Spends one frame between the win display and the get notice.
        case ADVANCE_GOAL_WIN: mResultStep = ADVANCE_GOAL_NOTICE; return false;
        case ADVANCE_GOAL_NOTICE:
            if (mpUI) mpUI->showGetNotice(0, 0, false);
            playSound(525);
            mResultStep = ADVANCE_GOAL_WAIT;
            return false;
        case ADVANCE_GOAL_WAIT:
            if (mpUI && mpUI->hasGetNotice()) return false;
            if (cQelMinigame5Room* room = getCurrentRoom()) room->removeDice();
            mRoomsAtResult = mRoomsPassed;
            mResultStep = ADVANCE_BEGIN;
            return true;
        default: mResultStep = ADVANCE_BEGIN; return false;
    }
}

// Plays the end of a roll that gained no room. After a STOP door the game goes on with its win
// intact; after a MECHA door the win is lost, and the losing scene and a hold follow.
bool cQelMinigame5Field::stepStop() {
    cQelMinigame5Room* room = getCurrentRoom();
    switch (mResultStep) {
        case STOP_SHUT:
            if (mChosenChara != 4) {
                if (room && mChosenChara >= 0 && mChosenChara < 4) room->shutDoor(mDoorOfChara[mChosenChara]);
                playSound(505);
                stopSound(501);
                if (mChosenKind == KIND_MECHA) {
                    mOutcome = OUTCOME_CAUGHT;
                    if (room) room->removeDice();
                    // Both rooms are cleared, because dice placed by startRoll lie in the room
                    // ahead that was not reached. After a STOP door they stay there, and
                    // mbDiceRoom with them, for the next roll.
                    if (cQelMinigame5Room* ahead = getNextRoom()) ahead->removeDice();
                    // This happens before STOP_CHECK reads the win, so with a payout object the
                    // losing count shows 0.
                    setWin(0);
                }
            }
            mResultStep = STOP_FRAME;
            return false;
        case STOP_FRAME: mResultStep = STOP_CHECK; return false;
        case STOP_CHECK:
            if (mChosenChara != 4 && mOutcome == OUTCOME_CAUGHT) {
                showResultScene(SCENE_LOSE);
                const s32 win = mpPayout ? static_cast<s32>(mpPayout->mBaseWin) : 0;
                if (uQelMinigame5Notice* notice = getNotice()) notice->showCount(true, win, win);
                playSound(517);
                mResultStep = STOP_LOSE_HOLD;
                return false;
            }
            mResultStep = STOP_SHUT;
            return true;
        case STOP_LOSE_HOLD:
            // The timer is raised before the test: starting from 0, the hold lasts 180 calls and
            // ends on the 181st.
            if (++mResultTimer < 181) return false;
            mResultStep = STOP_SHUT;
            if (mpUI) mpUI->holdOdds();
            return true;
        default: mResultStep = STOP_SHUT; return true;
    }
}

bool cQelMinigame5Field::stepDiceRoom() {
    switch (mResultStep) {
        case DICE_ROOM_GET:
            if (mpUI) mpUI->showGetNotice(0, 1, false);
            if (mpPayout) ++mpPayout->mDiceAcquired;
            if (mpCharaManager) mpCharaManager->setActionAll(uQelMinigame5Chara::ACTION_DICE);
            // stepWalk has turned the ring by now, so the room that startRoll showed the dice in
            // is the current one.
            if (cQelMinigame5Room* room = getCurrentRoom()) room->removeDice();
            mResultStep = DICE_ROOM_COUNT;
            return false;
        case DICE_ROOM_COUNT: {
            if (mpUI && mpUI->hasGetNotice()) return false;
            const s32 win = mpPayout ? static_cast<s32>(mpPayout->mBaseWin) : 0;
            if (uQelMinigame5Notice* notice = getNotice()) notice->showCount(false, mPrevWin, win);
            playSound(515);
            mResultStep = DICE_ROOM_WAIT_PLATE;
            return false;
        }
        case DICE_ROOM_WAIT_PLATE: {
            const uQelMinigame5Notice* notice = getNotice();
            // Waits for the count's plate to leave; without a notice it goes straight on.
            if (notice && !notice->isPlateGone()) return false;
            mResultStep = DICE_ROOM_DONE;
            return false;
        }
        case DICE_ROOM_DONE:
            mResultStep = DICE_ROOM_GET;
            // Marks the room as dealt with and drops the dice flag, so the next passed room takes
            // the plain advance unless new dice are placed.
            mRoomsAtResult = mRoomsPassed;
            mbDiceRoom = 0;
            return true;
        default: mResultStep = DICE_ROOM_GET; return false;
    }
}

void cQelMinigame5Field::showResultScene(s32 index) {
    // The scene replaces the corridor, so every room and character is hidden before it is shown.
    for (cQelMinigame5Room* room : mpRooms)
        if (room) room->hideAll();
    if (mpCharaManager) mpCharaManager->setVisible(false);
    const u32 view = getViewMask();
    const u64 group = getGroupMask();
    if (index == SCENE_GOAL)
        cQelMinigame5Room::makeScheduler(mGoalSched, "st\\mini\\mini5\\bg\\sch\\room03_result_goal", true, view, group);
    // The index picks the path from kResultSched, so that table has to stay in the order of the
    // SCENE_ values.
    if (index >= 0 && index < 4)
        if (uScheduler* s = cQelMinigame5Room::makeScheduler(mResultSched, kResultSched[index], index == SCENE_ADVANCE,
                                                             view, group, false)) {
            for (u32 i = 0; i < s->getUnitTrackNum(); ++i) {
                cUnit* o = s->getTrackObject(i);
                if (o && o->isKindOf(&uQelSchedulerSound::DTI)) {
                    mSceneSound = o;
                    // With both values at -1, the first real entry of the new sound track counts
                    // as a change in update and is played.
                    mSceneSoundId = mSceneSoundMode = -1;
                }
                // A camera animated by the scene takes over this slot's viewport, the one init
                // gave to the game's own camera.
                if (o && o->isKindOf(&uCamera::DTI))
                    if (sCamera* cameras = sCamera::getInstance())
                        cameras->setViewportCamera(static_cast<u32>(((mStation & 1) != 0 ? 8 : 2) + mUnitIndex),
                                                   static_cast<uCamera*>(o));
            }
            s->setDisplaySwitch(true);
        }
    mResultScene = index;
}

// ---- between rolls ----

void cQelMinigame5Field::prepareRoll() {
    // After a goal or a capture there is no further roll to prepare, so markers and result step
    // are left alone.
    if (mOutcome != OUTCOME_NONE) return;
    cQelMinigame5Room* room = getCurrentRoom();
    // The kinds are read again from the payout before any marker is drawn, so the arrows and notes
    // match the doors that the coming roll opens.
    if (room && mpPayout) room->takeDoorKinds(*mpPayout);
    for (s32 i = 0; i < 4; ++i) {
        const s32 d = mDoorOfChara[i];
        const s32 k = room ? room->getDoorKind(d) : KIND_PASS;
        if (mpUI) {
            mpUI->clearMarkerState();
            mpUI->showArrow(d, i, k);
            mpUI->showNote(d, i, k);
            if (k == KIND_GOAL) mpUI->playFlameEffect2();
        }
    }
    if (room)
        for (s32 d = 0; d < 4; ++d) room->armDoorScene(d);
    showHints();
    mbStepDone = 1;
    mResultStep = ADVANCE_BEGIN;  // every result starts at its first step
}

// Deals the characters to new doors and sends them there. The doors keep their kinds, so the
// arrows and notes are drawn again for whoever now stands at each one.
void cQelMinigame5Field::shuffle() {
    s32 order[4] = {};
    s32 n = 0;
    while (n < 4) {
        const s32 v = static_cast<s32>(gRandom.next() & 3u);
        bool seen = false;
        for (s32 i = 0; i < n; ++i) seen = seen || order[i] == v;
        // A value already dealt is thrown away and drawn again, so the order ends with each door
        // once. Draws of 2, 2, 0, 3, 1 give 2, 0, 3, 1, which puts character 0 at door 2.
        if (!seen) order[n++] = v;
    }
    const f32 z = -40.0f - kRoomLength * static_cast<f32>(mRoomsPassed);
    for (s32 i = 0; i < 4; ++i) {
        mDoorOfChara[i] = order[i];
        if (uQelMinigame5Chara* c = mpCharaManager ? mpCharaManager->get(i) : nullptr)
            c->setTarget(doorPoint(order[i], z), order[i]);
    }
    if (mpCharaManager) mpCharaManager->setActionAll(uQelMinigame5Chara::ACTION_SHUFFLE);
    const cQelMinigame5Room* room = getCurrentRoom();
    for (s32 i = 0; i < 4; ++i) {
        const s32 d = mDoorOfChara[i];
        const s32 k = room ? room->getDoorKind(d) : KIND_PASS;
        if (mpUI) {
            mpUI->showArrow(d, i, k);
            mpUI->showNote(d, i, k);
        }
    }
}

void cQelMinigame5Field::showHints() {
    if (!mpCharaManager) return;
    // All are set to idle first, so a character whose new door is no PASS or GOAL loses the hint
    // motion of its old one.
    mpCharaManager->setActionAll(uQelMinigame5Chara::ACTION_IDLE);
    const cQelMinigame5Room* room = getCurrentRoom();
    for (s32 i = 0; i < 4; ++i) {
        // Without a room the kind falls back to STOP, so no character hints at a way through.
        const s32 k = room ? room->getDoorKind(mDoorOfChara[i]) : KIND_STOP;
        if (k == KIND_PASS || k == KIND_GOAL)
            if (uQelMinigame5Chara* c = mpCharaManager->get(i)) c->playMotionKind(9);
    }
}

// ---- every frame ----

void cQelMinigame5Field::update(s32 state) {
    // Follows the result scene's sound track by polling: only a change of id or play type acts, so
    // a held value does not restart its sound each frame. Track id 4 becomes sound 505, and -1
    // plays nothing.
    if (const auto* track = linked<uQelSchedulerSound>(mSceneSound);
        track && mResultSched.get() && (track->mSoundId != mSceneSoundId || track->mPlayType != mSceneSoundMode)) {
        mSceneSoundId = track->mSoundId;
        mSceneSoundMode = track->mPlayType;
        if (mSceneSoundId != -1) {
            if (mSceneSoundMode == uQelSchedulerSound::PLAY) playSound(501 + mSceneSoundId);
            if (mSceneSoundMode == uQelSchedulerSound::STOP) stopSound(501 + mSceneSoundId);
        }
    }
    for (DelayedSound& d : mDelayedSound) {
        if (d.mFrames <= 0) continue;
        // A delay of 210 frames plays on the 210th update. The entry then rests at 0 and is
        // skipped, and a sound of -1 means none.
        if (--d.mFrames != 0) continue;
        if (d.mCommon != -1) playCommonSound(d.mCommon);
        if (d.mSound != -1) playSound(d.mSound);
    }
    if (mpUI && mpUI->isShuffleRequested()) shuffle();
    // Once the shuffled characters are at rest the purchase is cleared and the hints are shown for
    // the new doors. The comparison relies on the steps before a roll having values below
    // STEP_POCKET.
    if (mpUI && mpUI->isShuffleBought() && state < cQelMinigameBase::STEP_POCKET &&
        (!mpCharaManager || mpCharaManager->isAllIdle()) && mbStepDone) {
        mpUI->clearShuffleBought();
        showHints();
    }
    switch (mDiceCheckStep) {
        // The dice total is read only after the odds display has come to rest. Reading, using and
        // finishing take an update each, and the chances stay in mDiceChances until startRoll
        // places them.
        case DICE_CHECK_WAIT_ODDS:
            if (!mpUI || mpUI->getOddsPhase() == cQelMinigameCptUI2::ODDS_IDLE) {
                mDiceChances = mpUI ? mpUI->getDiceTotal() : 0;
                mDiceCheckStep = DICE_CHECK_USE;
            }
            break;
        case DICE_CHECK_USE:
            if (mDiceChances == 0) {
                mDiceCheckStep = DICE_CHECK_NONE;
            } else {
                if (mpUI) {
                    // The cockpit gets the current room count before it is told to use the dice.
                    mpUI->setRoomsPassed(mRoomsPassed);
                    mpUI->useDice(mDiceChances);
                }
                mDiceCheckStep = DICE_CHECK_USED;
            }
            break;
        default: break;
    }
    if (uScheduler* s = linked<uScheduler>(mResultSched)) {
        s->setDisplaySwitch(true);
        if (mResultScene == SCENE_LOSE && s->mFrame >= static_cast<f32>(s->getEndFrame())) {
            // This call can replace the scheduler behind mResultSched, so s is not used after it.
            showResultScene(SCENE_ADVANCE);
        } else if (mResultScene == SCENE_GOAL && s->getEndFrame() > 0 &&
                   s->mFrame >= static_cast<f32>(s->getEndFrame() - 1)) {
            // Holds the goal scene on its end frame: with an end of 100, reaching 99 sets it to
            // 100 on this and each later update. An end frame of 0 is left alone.
            s->mFrame = static_cast<f32>(s->getEndFrame());
        }
    }
}
