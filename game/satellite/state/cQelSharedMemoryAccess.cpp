#include "game/satellite/state/cQelSharedMemoryAccess.h"

#include "game/common/cQelNetworkSharedMemory.h"
#include "game/common/cQelSharedMemoryGroups.h"

#define QEL_ACCESS(Name, Getter)                                                                                       \
    cQelRecordGroup* cQelSharedMemoryAccess::Name() const { return mpMemory ? mpMemory->Getter() : nullptr; }
QEL_ACCESS(getSharedMemoryCenterMechanics, getCenterMechanics)
QEL_ACCESS(getSharedMemoryConfigExchange, getConfigExchange)
QEL_ACCESS(getSharedMemoryConfigGame, getConfigGame)
QEL_ACCESS(getSharedMemoryConfigPayout, getConfigPayout)
QEL_ACCESS(getSharedMemoryConfigSound, getConfigSound)
QEL_ACCESS(getSharedMemoryConfigSystem, getConfigSystem)
QEL_ACCESS(getSharedMemoryErrorLog, getErrorLog)
QEL_ACCESS(getSharedMemoryGameLog, getGameLog)
QEL_ACCESS(getSharedMemoryInspection, getInspection)
QEL_ACCESS(getSharedMemoryPayoutControl, getPayoutControl)
QEL_ACCESS(getSharedMemoryPlayLog, getPlayLog)
QEL_ACCESS(getSharedMemoryTestModeCenterPocketClearRight, getTestModeCenterPocketClearRight)
QEL_ACCESS(getSharedMemoryTestModeClockRight, getTestModeClockRight)
QEL_ACCESS(getSharedMemoryTestModeConfigRight, getTestModeConfigRight)
QEL_ACCESS(getSharedMemoryTestModeProjectorRight, getTestModeProjectorRight)
QEL_ACCESS(getSharedMemoryTestModeSpeakerRight, getTestModeSpeakerRight)
#undef QEL_ACCESS

void cQelSharedMemoryAccess::getResetOrder(cQelRecordGroup** out) const {
    const cQelNetworkSharedMemory* m = mpMemory;
    if (!m) return;
    cQelRecordGroup* order[kGroups] = {
        m->getPlayLog(),
        m->getGameLog(),
        m->getErrorLog(),
        m->getPayoutControl(),
        m->getConfigSystem(),
        m->getConfigGame(),
        m->getConfigExchange(),
        m->getConfigSound(),
        m->getConfigPayout(),
        m->getInspection(),
        m->getCenterMechanics(),
        m->getTestModeConfigRight(),
        m->getTestModeCenterRight(),
        m->getTestModeSpeakerRight(),
        m->getTestModeProjectorRight(),
        m->getTestModeClockRight(),
        m->getTestModeCenterPocketClearRight(),
    };
    for (u32 i = 0; i < kGroups; ++i) out[i] = order[i];
}

void cQelSharedMemoryAccess::resetAllGroups(s32 value) {
    cQelRecordGroup* order[kGroups] = {};
    getResetOrder(order);
    for (cQelRecordGroup* group : order)
        if (group) group->onAccess(value);
}
