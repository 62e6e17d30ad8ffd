#pragma once
// The accessor of the link's record groups; each getter ends the program
// through the fatal-error path when its group does not exist yet. Frame
// thread only.

#include "engine/base/VxTypes.h"

class cQelNetworkSharedMemory;
class cQelRecordGroup;

class cQelSharedMemoryAccess {
public:
    explicit cQelSharedMemoryAccess(cQelNetworkSharedMemory* memory) : mpMemory(memory) {}
    virtual ~cQelSharedMemoryAccess() = default;

    cQelRecordGroup* getSharedMemoryCenterMechanics() const;
    cQelRecordGroup* getSharedMemoryConfigExchange() const;
    cQelRecordGroup* getSharedMemoryConfigGame() const;
    cQelRecordGroup* getSharedMemoryConfigPayout() const;
    cQelRecordGroup* getSharedMemoryConfigSound() const;
    cQelRecordGroup* getSharedMemoryConfigSystem() const;
    cQelRecordGroup* getSharedMemoryErrorLog() const;
    cQelRecordGroup* getSharedMemoryGameLog() const;
    cQelRecordGroup* getSharedMemoryInspection() const;
    cQelRecordGroup* getSharedMemoryPayoutControl() const;
    cQelRecordGroup* getSharedMemoryPlayLog() const;
    cQelRecordGroup* getSharedMemoryTestModeCenterPocketClearRight() const;
    cQelRecordGroup* getSharedMemoryTestModeClockRight() const;
    cQelRecordGroup* getSharedMemoryTestModeConfigRight() const;
    cQelRecordGroup* getSharedMemoryTestModeProjectorRight() const;
    cQelRecordGroup* getSharedMemoryTestModeSpeakerRight() const;

    // Resets every group with the value: play log, game log, error log,
    // payout control, system, game, exchange, sound and payout
    // configuration, inspection, center mechanics, then the test-mode
    // rights: config, center, speaker, projector, clock, center-pocket clear.
    virtual void resetAllGroups(s32 value);
    // The groups in the order resetAllGroups takes them.
    void getResetOrder(cQelRecordGroup** out) const;
    static constexpr u32 kGroups = 17;

    cQelNetworkSharedMemory* getMemory() const { return mpMemory; }

private:
    cQelNetworkSharedMemory* mpMemory;
};
