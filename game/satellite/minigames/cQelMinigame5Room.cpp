/*
 * Builds a room out of scene units held by links and switches them on and off as play goes on.
 * layout comes first: it places scenery, doors and an empty dice unit by the serial and stores
 * that serial, which the robots and getDoorZ read later. The door kinds must be set before
 * buildDoorScenes, since it picks each door's scene and robot display from them. The remaining
 * methods change motions, display switches and state arrays on what was built, and the states are
 * kept even where a unit is missing.
 */
#include "game/satellite/minigames/cQelMinigame5Room.h"

#include <cstring>

#include "engine/effect/rEffectList.h"
#include "engine/effect/uEffect.h"
#include "engine/gui/rScheduler.h"
#include "engine/gui/uScheduler.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/model/uModel.h"
#include "engine/scene/sUnit.h"
#include "game/satellite/records/cQelPayoutMinigames.h"
#include "game/satellite/seat/QelSeatUnits.h"

VX_DTI_DEFINE(cQelMinigame5Room, cQelMinigameObject, 0);

namespace {

constexpr const char* kSceneRoot[2] = {"room02_pass", "room02_stop"};
constexpr const char* kNumbers[3] = {"number_center", "number_right", "number_left"};

// A model unit of the model (and motion list) on the move line; null when
// the model is not loaded.
uModel* makeModel(UnitLink& link, const char* model, const char* motions, u32 line, u32 view, u64 group) {
    // The old unit goes first, so a failed rebuild does not leave the previous model standing.
    cQelMinigameObject::killLink(link);
    sUnit* units = sUnit::getInstance();
    if (!units) return nullptr;
    rModel* m = model ? qelLookUp<rModel>(model) : nullptr;
    // A null name is allowed and gives a unit without a model, as layout does for the dice; a name
    // that does not load ends here.
    if (model && !m) return nullptr;
    auto* u = new uModel();
    if (m) {
        u->setModel(m);
        m->release();
    }
    if (motions)
        if (rMotionList* list = qelLookUp<rMotionList>(motions)) {
            u->setMotionList(0, list);
            list->release();
        }
    u->setDrawView(view);
    // The unit is still owned here when addUnit refuses it, so it is deleted. The link is set only
    // after success and never points at a deleted unit.
    if (!units->addUnit(line, u, group)) {
        delete u;
        return nullptr;
    }
    link = u;
    return u;
}

void minigame5RoomPlace(cUnit* unit, f32 x, f32 y, f32 z) {
    // Null is accepted so that makeModel's result can be passed straight in.
    if (!unit || !unit->isKindOf(&uCoord::DTI)) return;
    static_cast<uCoord*>(unit)->mPos = {x, y, z, 0.0f};
}

// An empty link is ignored, so callers need no check for parts that did not load.
void show(const UnitLink& link, bool on) {
    if (cUnit* u = link.get()) u->setDisplaySwitch(on);
}

void playMotion(const UnitLink& link, u32 motion) {
    if (uModel* m = cQelMinigameObject::linked<uModel>(link); m && m->getModel())
        m->setMotionSlot0(motion, 10.0f, 0.0f, 1.0f, 0);
}

}  // namespace

uScheduler* cQelMinigame5Room::makeScheduler(UnitLink& link, const char* path, bool loop, u32 view, u64 group,
                                             bool setGroups) {
    killLink(link);
    rScheduler* timeline = qelLookUp<rScheduler>(path);
    sUnit* units = sUnit::getInstance();
    if (!timeline || !units) {
        // The timeline may have loaded while the unit system is absent; its reference is given
        // back on this path too.
        if (timeline) timeline->release();
        return nullptr;
    }
    auto* s = new uScheduler();
    s->setScheduler(timeline);
    timeline->release();
    s->setPause(false);
    s->mLoop = loop;
    s->setDrawView(view);
    if (!units->addUnit(5, s, group)) {
        delete s;
        return nullptr;
    }
    link = s;
    // This step must come before the loop below and before callers look up tracks, since it
    // creates the track objects.
    s->move();
    for (u32 i = 0; i < s->getUnitTrackNum(); ++i)
        if (cUnit* o = s->getTrackObject(i)) {
            o->setDrawView(view);
            if (setGroups) units->setUnitGroups(o, group);
        }
    return s;
}

void cQelMinigame5Room::attachEffect(UnitLink& link, const char* path, uCoord* parent, s32 joint, u32 view, u64 group) {
    killLink(link);
    rEffectList* list = qelLookUp<rEffectList>(path);
    sUnit* units = sUnit::getInstance();
    if (!list || !units) {
        if (list) list->release();
        return;
    }
    auto* effect = new uEffect();
    effect->setEffectList(list);
    list->release();
    // The joint counts only when there is a parent.
    if (parent) effect->setParent(parent, joint);
    effect->setDrawView(view);
    if (!units->addUnit(14, effect, group)) {
        delete effect;
        return;
    }
    link = effect;
}

cQelMinigame5Room::~cQelMinigame5Room() {
    killLink(mEntrance);
    killLink(mExit);
    for (s32 i = 0; i < 4; ++i) {
        killLink(mDoorScene[i]);
        // The root is a track object of the scheduler, not a unit made here, so its link is only
        // cleared.
        mDoorSceneRoot[i] = nullptr;
        killLink(mDoor[i]);
        // Each key is killed before the robot it is parented to.
        for (s32 k = 0; k < 5; ++k) {
            killLink(mRobotKey[i][k]);
            killLink(mRobot[i][k]);
        }
    }
    killLink(mDiceEffect);
    killLink(mDice);
}

s32 cQelMinigame5Room::doorKindOf(s32 payoutKind) {
    // The payout's door kinds 0 to 3; any other passes.
    static constexpr s32 kKindOfPayout[4] = {KIND_MECHA, KIND_STOP, KIND_PASS, KIND_GOAL};
    // The two numberings differ: payout kind 0 becomes KIND_MECHA (3), while 3 becomes KIND_GOAL
    // (2). The range check keeps values such as -1 or 4 from reading outside the table.
    return payoutKind >= 0 && payoutKind < 4 ? kKindOfPayout[payoutKind] : KIND_PASS;
}

// Rooms run towards negative z. Serial 3 gives z = -840, so the doors stand at -620 and the
// scenery at -500. Door kinds, door scenes and robots are not touched here.
void cQelMinigame5Room::layout(s32 serial) {
    const f32 z = roomZ(serial);
    const u32 view = getViewMask();
    const u64 group = getGroupMask();
    for (UnitLink* link : {&mEntrance, &mExit}) {
        uScheduler* s = makeScheduler(
            *link, link == &mEntrance ? "st\\mini\\mini5\\bg\\sch\\room01" : "st\\mini\\mini5\\bg\\sch\\room03", true,
            view, group);
        if (!s) continue;
        // Only model tracks are moved; track objects of other types keep the position the timeline
        // gave them.
        for (u32 i = 0; i < s->getUnitTrackNum(); ++i)
            if (cUnit* o = s->getTrackObject(i); o && o->isKindOf(&uModel::DTI))
                minigame5RoomPlace(o, 0.0f, 0.0f, 340.0f + z);
    }
    for (s32 i = 0; i < 4; ++i) {
        mDoorState[i] = DOOR_CLOSED;
        minigame5RoomPlace(makeModel(mDoor[i], "st\\mini\\mini5\\mod\\door\\door", "st\\mini\\mini5\\mot\\door\\door",
                                     12, view, group),
                           kDoorX[i], 0.0f, 220.0f + z);
    }
    // The unit waits without a model, 20 units before the doors on the way in, until showDice
    // gives it one.
    minigame5RoomPlace(makeModel(mDice, nullptr, nullptr, 12, view, group), 0.0f, 10.0f, 240.0f + z);
    mHasDice = 0;
    mSerial = serial;
}

// All doors go back to KIND_PASS, but scenes behind them change only when buildDoorScenes runs.
void cQelMinigame5Room::reset(s32 serial) {
    for (DoorKind& d : mDoorKind) d = DoorKind();
    layout(serial);
    show(mExit, false);
    showEntrance(true);
    mSerial = serial;
}

void cQelMinigame5Room::showEntrance(bool on) {
    show(mEntrance, on);
    for (const UnitLink& d : mDoor) show(d, on);
}

// Takes over the kinds and switches robots on behind mecha doors. Passage and dead end scenes stay
// as built, so buildDoorScenes has to follow for them to match.
void cQelMinigame5Room::takeDoorKinds(const cQelPayoutMinigame5& payout) {
    for (s32 i = 0; i < 4; ++i) {
        mDoorKind[i].mKind = doorKindOf(payout.mDoor[i]);
        if (mDoorKind[i].mKind == KIND_MECHA) setRobotsShown(i, true);
    }
}

// The serial must be the one given to layout: scenes are placed by this argument, the robots by
// mSerial.
void cQelMinigame5Room::buildDoorScenes(s32 serial) {
    const f32 z = roomZ(serial);
    const u32 view = getViewMask();
    const u64 group = getGroupMask();
    for (s32 i = 0; i < 4; ++i) {
        const s32 kind = mDoorKind[i].mKind;
        // Goal doors look like passages and mecha doors like dead ends; the robots make the
        // difference for the latter.
        const s32 scene = (kind == KIND_PASS || kind == KIND_GOAL) ? 0 : 1;
        // Cleared before building, so a door whose scene fails to load has no root and is not
        // armed.
        mDoorSceneRoot[i] = nullptr;
        mArmed[i] = 0;
        char path[64];
        // The longest path is 32 characters, so it fits the buffer with its terminator.
        std::snprintf(path, sizeof path, "st\\mini\\mini5\\bg\\sch\\%s", kSceneRoot[scene]);
        if (uScheduler* s = makeScheduler(mDoorScene[i], path, true, view, group)) {
            const char* expected[4] = {kSceneRoot[scene], kNumbers[0], kNumbers[1], kNumbers[2]};
            for (s32 j = 0; j < 4; ++j) {
                // A track that is not found is skipped and the others are still placed. For door 2
                // of serial 1 the root lands at x 24, z -60 and the numbers at z -150.
                const s32 track = s->findTrackByName(nullptr, expected[j]);
                cUnit* o = track >= 0 ? s->getTrackObject(static_cast<u32>(track)) : nullptr;
                if (!o) continue;
                if (j == 0) {
                    minigame5RoomPlace(o, kDoorX[i], 0.0f, 220.0f + z);
                    mDoorSceneRoot[i] = o;
                } else {
                    minigame5RoomPlace(o, kDoorX[i], 0.11f, 130.0f + z);
                }
            }
        }
        buildRobots(i);
    }
}

// Robots are built behind every door, whatever its kind, so that takeDoorKinds can reveal them by
// display switch alone.
void cQelMinigame5Room::buildRobots(s32 door) {
    const f32 z = roomZ(mSerial);
    const u32 view = getViewMask();
    const u64 group = getGroupMask();
    for (s32 k = 0; k < 5; ++k) {
        uModel* robot =
            makeModel(mRobot[door][k], "chr\\npc\\mecha\\mecha_m3", "chr\\npc\\mecha\\mot\\mecha", 8, view, group);
        if (robot) {
            minigame5RoomPlace(robot, kDoorX[door], 0.0f, 220.0f + z);
            // Robot k plays motion k, so the five differ; the keys use motion 5 of the same list.
            robot->setMotionSlot0(static_cast<u32>(k), 10.0f, 0.0f, 1.0f, 0);
            if (uModel* key = makeModel(mRobotKey[door][k], "chr\\npc\\mecha\\zenmai\\mecha_zenmai",
                                        "chr\\npc\\mecha\\mot\\mecha", 9, view, group)) {
                key->setMotionSlot0(5, 10.0f, 0.0f, 1.0f, 0);
                // The key gets no position of its own, as it hangs from the robot's joint.
                key->setParent(robot, 5);
            }
        }
    }
    setRobotsShown(door, mDoorKind[door].mKind == KIND_MECHA);
}

void cQelMinigame5Room::setRobotsShown(s32 door, bool on) {
    mRobotsShown[door] = on ? 1 : 0;
    for (s32 k = 0; k < 5; ++k) {
        show(mRobot[door][k], on);
        show(mRobotKey[door][k], on);
    }
}

void cQelMinigame5Room::showDice() {
    // Set before the unit check, so hasDice holds even when nothing can be drawn.
    mHasDice = 1;
    uModel* dice = linked<uModel>(mDice);
    if (!dice) return;
    if (rModel* m = qelLookUp<rModel>("chr\\obj\\dice01\\mod\\dice01")) {
        dice->setModel(m);
        m->release();
    }
    if (rMotionList* list = qelLookUp<rMotionList>("chr\\obj\\dice01\\mot\\dice01")) {
        dice->setMotionList(0, list);
        list->release();
    }
    // The motion list can load without the model, so the model is checked before a motion starts.
    if (dice->getModel()) dice->setMotionSlot0(1, 10.0f, 0.0f, 1.0f, 0);
    dice->setDisplaySwitch(true);
    attachEffect(mDiceEffect, "eff\\cmn\\efl\\ef_c_pk00_nm", dice, -1, getViewMask(), getGroupMask());
}

// The dice unit is only hidden and can be shown again; the effect is killed, and showDice attaches
// a new one.
void cQelMinigame5Room::removeDice() {
    mHasDice = 0;
    show(mDice, false);
    killLink(mDiceEffect);
}

void cQelMinigame5Room::openDoor(s32 door) {
    if (door < 0 || door > 3) return;
    mDoorState[door] = DOOR_OPEN;
    playMotion(mDoor[door], 1);
}

// DOOR_SHUT is kept apart from DOOR_CLOSED, the state layout gives a door that has not been used.
void cQelMinigame5Room::shutDoor(s32 door) {
    if (door < 0 || door > 3) return;
    mDoorState[door] = DOOR_SHUT;
    playMotion(mDoor[door], 2);
}

void cQelMinigame5Room::armDoorScene(s32 door) {
    if (door < 0 || door > 3) return;
    mArmed[door] = 1;
    // Bit 1 on and bit 2 off of the scene root's mask word.
    if (cUnit* root = mDoorSceneRoot[door].get()) root->mUnitParam = (root->mUnitParam | 0x2u) & ~0x4u;
}

// Only display switches change. Door states, the dice flag and areRobotsShown keep their values
// while the room is hidden.
void cQelMinigame5Room::hideAll() {
    show(mEntrance, false);
    show(mExit, false);
    for (s32 i = 0; i < 4; ++i) {
        show(mDoorScene[i], false);
        show(mDoor[i], false);
        for (s32 k = 0; k < 5; ++k) {
            show(mRobot[i][k], false);
            show(mRobotKey[i][k], false);
        }
    }
    show(mDice, false);
}
