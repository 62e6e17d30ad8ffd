#pragma once
// The satellite's payout system: the two seats' payout-rate controls, run
// once a frame once the first reload request has come, the boss battle's
// bonus-count draw from the common payout table, and the random generator
// of the payout code. It also answers the seat data's payout services.
// Frame thread only.

#include "engine/core/VxRandom.h"
#include "engine/core/cSystem.h"
#include "game/common/cQelPayoutRange.h"
#include "game/satellite/records/cQelPayoutBase.h"

class cQelPayoutLog;
class cQelPayoutManagedData;
class cQelPayoutSeatLink;

class cQelPayoutSatellite : public cSystem {
    VX_DTI_DECLARE(cQelPayoutSatellite)

public:
    static constexpr const char* kCommonPath = "st\\payout\\MinigameCommon";
    static constexpr u32 kBonusRangeOffset = 20;

    // The seats' link to the game flow's seat data and records.
    cQelPayoutSatellite();
    // A link of the caller's (tests); the payout system does not own it.
    explicit cQelPayoutSatellite(cQelPayoutSeatLink* link);
    ~cQelPayoutSatellite() override;
    // The live instance, or null while none exists.
    static cQelPayoutSatellite* getInstance() { return sInstance; }

    void update() override;
    // The bonus-count range from the common payout table; a table the
    // resource manager cannot supply ends the program.
    void loadCommon();
    bool isCommonLoaded() const { return mCommonLoaded; }
    // The same from a table's block (at least the common table's size).
    void loadCommonFrom(const u8* block);

    void requestReload(u32 station);
    void requestReloadAll();
    bool areCommitsEnabled() const { return mCommits; }
    // Truncated draw over the bonus-count range; 5 before loadCommon.
    s32 drawBonusCount(u32 station);
    // Minigame 4's preset: none; the default is 500.
    void* getPreset(u32 station, s32* fallback) const;

    cQelPayoutManagedData* getManagedData(u32 station) const { return mpSeat[station & 1]; }
    // A seat's minigame-played flag (set at start; minigame 4 reads and
    // clears it).
    bool isMinigamePlayed(u32 station) const { return mMinigamePlayed[station & 1]; }
    void setMinigamePlayed(u32 station, bool played) { mMinigamePlayed[station & 1] = played; }
    // The payout objects' shared generator.
    static VxRandom& getRandom() { return cQelPayoutBase::sRandom; }
    // The payout code's uniform draw: the shared generator's next value
    // times 2^-32, in [0, 1).
    static f32 drawUniform();
    const cQelPayoutRange& getBonusRange() const { return mBonusRange; }
    // The payout log (null when none is written); the payout system owns it.
    cQelPayoutLog* getLog() const { return mpLog; }
    void setLog(cQelPayoutLog* log);

private:
    void init(cQelPayoutSeatLink* link);

    static cQelPayoutSatellite* sInstance;
    cQelPayoutSeatLink* mpOwnLink = nullptr;
    cQelPayoutManagedData* mpSeat[2] = {};
    bool mCommits = false;
    bool mCommonLoaded = false;
    bool mMinigamePlayed[2] = {true, true};
    cQelPayoutRange mBonusRange;
    void* mpServices = nullptr;
    cQelPayoutLog* mpLog = nullptr;
};
