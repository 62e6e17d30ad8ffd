#pragma once
// What the seat data asks of the record groups and the payout system: the
// last-game log, the play-profile counts, the board-bonus draw and the rate
// reload. The groups and the payout system install their own; until then the
// calls go to this base, which records nothing and draws 5 bonuses.

#include "engine/base/VxTypes.h"

class cQelSharedMemoryPayoutControl;

class cQelSeatServices {
public:
    enum ePlayProfile : u32 {
        PROFILE_BOSS_BATTLE,
        PROFILE_JP_LOTTERY,
        PROFILE_BOSS_BET,
        PROFILE_LUCKY_BET,
        PROFILE_MINIGAME_BET,
        PROFILE_EXTRA,
        PROFILE_PREMIUM,
        PROFILE_DICE,
    };

    virtual ~cQelSeatServices() = default;

    virtual void addLastGameLog(u32 station, const u8* message20) {
        (void)station;
        (void)message20;
    }
    // index: the minigame index or the extra kind where the count has one.
    virtual void countPlayProfile(u32 station, ePlayProfile kind, u32 index) {
        (void)station;
        (void)kind;
        (void)index;
    }
    virtual s32 drawBonusCount(u32 station) {
        (void)station;
        return 5;
    }
    virtual void requestReloadAll() {}
    // The payout system reloads one seat's totals (station 0-5).
    virtual void requestReload(u32 station) { (void)station; }
    // The payout control group of the program's record node; null while
    // there is none.
    virtual cQelSharedMemoryPayoutControl* getPayoutControl() { return nullptr; }

    // The installed services (never null; the base when none is installed).
    static cQelSeatServices& get();
    static void install(cQelSeatServices* services);
};
