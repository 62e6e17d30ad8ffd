#pragma once
// The timelines that build and animate the boss battle's 3D scene on the
// center display: the stage, the boss's opening and waiting gimmicks, its
// action during an attack, the camera moves and, after a won battle, the
// result stage. Six slots each play one timeline unit:
//   0 stage (looping), 1 opening gimmick (once), 2 waiting gimmick
//   (looping), 3 action gimmick (once, dropped at its end), 4 attack camera
//   (held at its start, run on demand), 5 idle camera (looping).
// A timeline the resource set does not hold is left out (its slot stays
// empty) and counts as ended. Frame thread only.

#include "engine/core/VxObject.h"
#include "engine/scene/UnitLink.h"

class rScheduler;
class uScheduler;

class cQelBossBattleCenterScheduler : public VxObject {
    VX_DTI_DECLARE(cQelBossBattleCenterScheduler)

public:
    static constexpr u32 kTimelines = 8;
    static constexpr u32 kSlots = 6;

    cQelBossBattleCenterScheduler() = default;
    ~cQelBossBattleCenterScheduler() override;

    // Loads the eight timelines and starts the stage.
    virtual void init();
    virtual void update();
    rScheduler* getTimeline(u32 i) const { return i < kTimelines ? mTimeline[i] : nullptr; }
    // Replaces the slot's unit with a new one playing the timeline; the
    // number of track objects walked.
    u32 play(u32 slot, u32 timeline, bool loop);

    void playOpening() { play(1, 1, false); }
    bool isOpeningDone() const { return isSlotDone(1); }
    u32 playBattle();
    void dropOpening();
    void takeCamera();
    void playAction() { play(3, 3, false); }
    void playCamera();
    void playResult();
    uScheduler* getSlot(u32 slot) const;
    // Whether the slot is empty or its unit has reached its end frame.
    bool isSlotDone(u32 slot) const;
    // A timeline by path; a missing one is named and gives null.
    static rScheduler* loadSchedulerResource(const char* path);

    rScheduler* mTimeline[kTimelines] = {};
    UnitLink mSlot[kSlots];

private:
    void killSlot(u32 slot);
    static void makeCurrent(cUnit* camera);
};
