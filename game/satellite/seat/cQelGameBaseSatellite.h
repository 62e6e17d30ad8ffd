#pragma once
// The base of every mode of a player station: a mode that knows its station
// number (its parity is the seat). The controls create the concrete modes
// through the creator table below, which each mode's own source fills in a
// static initialiser, so a control never includes the modes it creates.
// Frame thread only.

#include "game/common/cQelGameBase.h"
#include "game/satellite/state/QelSatelliteNames.h"

class cQelGameBaseSatellite : public cQelGameBase {
    VX_DTI_DECLARE(cQelGameBaseSatellite)

public:
    explicit cQelGameBaseSatellite(s32 station = 0) : mStation(station) { resetStep(); }

    s32 getStation() const { return mStation; }
    u32 getSeat() const { return static_cast<u32>(mStation) & 1u; }

    // The modes a control may create by kind.
    enum eModeKind : u32 {
        MODE_DICE_GAME,
        MODE_MINIGAME_SELECT,
        MODE_MINIGAME_1,
        MODE_MINIGAME_2,
        MODE_MINIGAME_3,
        MODE_MINIGAME_4,
        MODE_MINIGAME_5,
        MODE_MINIGAME_6,
        MODE_PREMIERE_GAME,
        MODE_BOSS_BATTLE,
        MODE_EMERGENCY,
        MODE_JP_CHALLENGE,
        MODE_JP_WAIT,
        MODE_PREMIUM,
        MODE_LUCKY_1,
        MODE_LUCKY_2,
        MODE_KIND_COUNT
    };
    // What a creator is given: the station, the unit index (minigames; else
    // 0) and the PC's view control (may be null).
    struct cCreateArgs {
        s32 mStation = 0;
        s32 mIndex = 0;
        cQelViewControl* mpView = nullptr;
    };
    using Creator = cQelGameBaseSatellite* (*)(const cCreateArgs& args);

    // Installs the creator of a kind (a later one replaces an earlier one;
    // null removes it). Returns the one it replaced, so tests can restore it.
    static Creator setCreator(eModeKind kind, Creator creator);
    static Creator getCreator(eModeKind kind);
    // A new mode of the kind, or null when no creator is installed.
    static cQelGameBaseSatellite* create(eModeKind kind, const cCreateArgs& args);

    // Destroys a mode as its owner does: `end`, then the deleting destructor.
    static void destroy(cQelGameBaseSatellite*& mode);

    // What the special modes' controls ask of their mode and tell it; a mode
    // answers those that concern it (the others keep these defaults).
    virtual bool isResultSent() const { return false; }
    virtual u32 getWinAmount() const { return 0; }
    virtual void closeBetting() {}
    virtual void setJackpotWon() {}
    virtual void endPlay() {}
    virtual bool isEnd() const { return false; }
    virtual void endBetTime() {}
    virtual void setResultPocket(s32 pocket) { (void)pocket; }
    virtual void clearResultPocket() {}
    // The boss battle: the pocket of the current ball.
    virtual void setAttack(s32 pocket) { (void)pocket; }

protected:
    s32 mStation;
};

// In a mode's own source file: installs its creator at start-up.
#define QEL_REGISTER_MODE(Kind, Expression)                                                                            \
    static const bool VX_DTI_CONCAT(sQelModeCreator_, __COUNTER__) = [] {                                              \
        cQelGameBaseSatellite::setCreator(                                                                             \
            Kind, [](const cQelGameBaseSatellite::cCreateArgs& args) -> cQelGameBaseSatellite* {                       \
                (void)args;                                                                                            \
                return Expression;                                                                                     \
            });                                                                                                        \
        return true;                                                                                                   \
    }()
