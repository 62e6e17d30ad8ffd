#pragma once
// The payout control group: each station's control record, which the center
// publishes, and its difference record, which the station's satellite adds
// its committed bets and wins to. The per-frame step writes the raised
// difference records and asks the payout system to reload a seat of this PC
// whose control record carries a new sequence number.

#include "game/common/cQelRecordGroup.h"

class cQelRecordPayoutControl;
class cQelRecordPayoutDifferent;

class cQelSharedMemoryPayoutControl : public cQelRecordGroup {
    VX_DTI_DECLARE(cQelSharedMemoryPayoutControl)

public:
    static constexpr u32 kStations = 6;
    static constexpr u32 kMinigames = 6;

    cQelSharedMemoryPayoutControl() = default;
    ~cQelSharedMemoryPayoutControl() override = default;

    // Station index 0-5, minigame index 0-5; others are ignored (read 0).
    // The sums are plain 32-bit additions.
    void addDifference(u32 station, s32 bet, s32 win);
    void addMinigameDifference(u32 station, u32 minigame, s32 bet, s32 win);
    u32 getTotalBet(u32 station) const;
    u32 getTotalWin(u32 station) const;
    u32 getMinigameBet(u32 station, u32 minigame) const;
    u32 getMinigameWin(u32 station, u32 minigame) const;

    cQelRecordPayoutControl* getControl(u32 station) const;
    cQelRecordPayoutDifferent* getDifference(u32 station) const;
    u8 getSeenSequence(u32 station) const { return station < kStations ? mSeen[station] : 0; }

    void updateRecords(cQelNetworkSharedMemory* node) override;

protected:
    void buildKeys() override;

private:
    void addValues(u32 station, u32 index, s32 bet, s32 win);
    u32 readValue(u32 station, u32 index) const;

    u8 mSeen[kStations] = {};
};
