/*
 * Tries the job index first, then the delay-job index shifted by the base, so delay thread 3 gets
 * slot 19.
 */
#include "engine/collision/CollisionThreadSlot.h"

#include "engine/app/sMain.h"

s32 getThreadSlot() {
    const sMain* main = sMain::getInstance();
    if (!main) return kCollisionOtherThreadSlot;
    const s32 job = main->getJobThreadIndex();
    if (job >= 0) return job;
    const s32 delay = main->getDelayJobThreadIndex();
    if (delay >= 0) return kCollisionDelayThreadSlotBase + delay;
    return kCollisionOtherThreadSlot;
}
