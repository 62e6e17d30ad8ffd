/*
 * Plays the 3D timelines of the boss battle, each as a unit whose link sits in a numbered slot.
 * init loads the timelines and starts the stage; every start goes through play, which empties the
 * slot first, so a slot holds at most one unit. playBattle sets up both cameras and the waiting
 * gimmick, takeCamera and playCamera then show and run the attack camera, and update drops the
 * finished action and rewinds that camera for the next attack.
 */
#include "game/center/modes/cQelBossBattleCenterScheduler.h"

#include <math.h>

#include "engine/gui/rScheduler.h"
#include "engine/gui/uScheduler.h"
#include "engine/scene/sUnit.h"
#include "engine/scene/uCamera.h"
#include "game/center/modes/uQelBossBattleUnitBase.h"
#include "game/center/screens/cQelViewControl.h"

VX_DTI_DEFINE(cQelBossBattleCenterScheduler, VxObject, 0);

namespace {
// The index is the timeline number given to play. Entries 6 and 7 name the same camera timeline
// because slots 4 and 5 run it separately.
const char* const kBossBattleCenterSchedulerPaths[cQelBossBattleCenterScheduler::kTimelines] = {
    "ct\\boss\\bg\\sch\\sorr_stage01",
    "ct\\boss\\bg\\sch\\sorr_gimmick_op",
    "ct\\boss\\bg\\sch\\sorr_gimmick_wait",
    "ct\\boss\\bg\\sch\\sorr_gimmick_action",
    "ct\\boss\\bg_result\\sch\\sorr_stage02",
    "ct\\boss\\bg_result\\sch\\sorr_stage02-1",
    "ct\\boss\\bg\\sch\\sorr_cam",
    "ct\\boss\\bg\\sch\\sorr_cam"};
constexpr u32 kBossBattleCenterSchedulerLine = 5;
constexpr u64 kBossBattleCenterSchedulerGroups = 0x200000;

// Rounds the frame before comparing: with an end frame of 100, a unit at 99.5 has ended and one at
// 99.4 has not.
bool reachedEnd(const uScheduler* s) { return !s || lroundf(s->mFrame) >= static_cast<long>(s->getEndFrame()); }
}  // namespace

cQelBossBattleCenterScheduler::~cQelBossBattleCenterScheduler() {
    for (rScheduler*& t : mTimeline) {
        uQelBossBattleUnitBase::releaseResource(t);
        t = nullptr;
    }
    for (u32 i = 0; i < kSlots; ++i) killSlot(i);
}

rScheduler* cQelBossBattleCenterScheduler::loadSchedulerResource(const char* path) {
    return static_cast<rScheduler*>(uQelBossBattleUnitBase::loadResource(&rScheduler::DTI, path));
}

void cQelBossBattleCenterScheduler::init() {
    for (u32 i = 0; i < kTimelines; ++i)
        if (!mTimeline[i]) mTimeline[i] = loadSchedulerResource(kBossBattleCenterSchedulerPaths[i]);
    play(0, 0, true);
}

uScheduler* cQelBossBattleCenterScheduler::getSlot(u32 slot) const {
    return slot < kSlots ? static_cast<uScheduler*>(mSlot[slot].get()) : nullptr;
}

bool cQelBossBattleCenterScheduler::isSlotDone(u32 slot) const { return reachedEnd(getSlot(slot)); }

void cQelBossBattleCenterScheduler::killSlot(u32 slot) {
    if (cUnit* u = mSlot[slot].get()) u->kill();
    mSlot[slot] = nullptr;
}

// The battle's cameras show the screen of the boss battle's view.
void cQelBossBattleCenterScheduler::makeCurrent(cUnit* camera) {
    if (camera) cQelViewControl::showCamera(static_cast<uCamera*>(camera));
}

u32 cQelBossBattleCenterScheduler::play(u32 slot, u32 timeline, bool loop) {
    if (slot >= kSlots) return 0;
    // The old unit goes before the checks below, so a timeline that can't start leaves the slot
    // empty.
    killSlot(slot);
    sUnit* units = sUnit::getInstance();
    rScheduler* t = getTimeline(timeline);
    if (!units || !t) return 0;
    auto* s = new uScheduler();
    s->setScheduler(t);
    s->setPause(false);
    s->mLoop = loop;
    if (!units->addUnit(kBossBattleCenterSchedulerLine, s, kBossBattleCenterSchedulerGroups)) {
        delete s;
        return 0;
    }
    mSlot[slot] = s;
    s->move();
    const u32 n = s->getUnitTrackNum();
    for (u32 i = 0; i < n; ++i) {
        cUnit* object = s->getTrackObject(i);
        if (!object) continue;
        units->setUnitGroups(object, kBossBattleCenterSchedulerGroups);
        if (!object->as<uCamera>()) continue;
        // Only camera tracks get this far. Slot 4 is put back to frame 0 in case the move above
        // advanced it, and waits there for playCamera.
        if (slot == 4) {
            s->setPause(true);
            s->mFrame = 0.0f;
        } else if (slot == 5) {
            s->mLoop = true;
        }
        if (slot == 4 || slot == 5) makeCurrent(object);
    }
    return n;
}

u32 cQelBossBattleCenterScheduler::playBattle() {
    // Slot 5 must start after slot 4: each makes its camera current, so the idle camera is the one
    // shown until takeCamera.
    const u32 n = play(4, 6, false);
    play(5, 7, false);
    play(2, 2, true);
    return n;
}

// Keeps the opening gimmick until the waiting one is active with all its draw bits set, so that
// the two overlap rather than leave a gap.
void cQelBossBattleCenterScheduler::dropOpening() {
    uScheduler* wait = getSlot(2);
    if (wait && wait->getState() == cUnit::STATE_ACTIVE &&
        (wait->getFlags() & cUnit::kDrawOnMask) == cUnit::kDrawOnMask)
        killSlot(1);
}

void cQelBossBattleCenterScheduler::takeCamera() {
    uScheduler* s = getSlot(4);
    if (!s) return;
    for (u32 i = 0; i < s->getUnitTrackNum(); ++i)
        if (cUnit* object = s->getTrackObject(i); object && object->as<uCamera>()) makeCurrent(object);
}

void cQelBossBattleCenterScheduler::playCamera() {
    if (uScheduler* s = getSlot(4)) s->setPause(false);
}

void cQelBossBattleCenterScheduler::playResult() {
    play(0, 4, true);
    play(2, 5, true);
    killSlot(3);
}

void cQelBossBattleCenterScheduler::update() {
    if (isSlotDone(3)) killSlot(3);
    uScheduler* camera = getSlot(4);
    // The pause test keeps a held camera from being handled again. Rewinding here lets the next
    // playCamera start from frame 0.
    if (camera && !camera->mPause && reachedEnd(camera)) {
        camera->setPause(true);
        camera->mFrame = 0.0f;
    }
}
