#pragma once
// The boss battle control of a station: owns the boss battle mode while the
// station takes part in a boss battle inside the main game, prepares it and
// steps it. Frame thread only.

#include "game/common/cQelGameControlBase.h"
#include "game/satellite/state/QelSatelliteNames.h"

class cQelGameBaseSatellite;

class cQelBossBattleControlSatellite2 : public cQelGameControlBase {
    VX_DTI_DECLARE(cQelBossBattleControlSatellite2)

public:
    cQelBossBattleControlSatellite2() : cQelBossBattleControlSatellite2(0, nullptr) {}
    cQelBossBattleControlSatellite2(s32 station, cQelViewControl* view) : mStation(station), mpView(view) {}
    ~cQelBossBattleControlSatellite2() override;

    // Nothing while suspended or without a mode; the mode's update once
    // prepared, its init until then.
    void update() override;
    void end() override { destroyMode(); }
    void suspend() override;
    void resume() override;

    // Creates the boss battle mode (not prepared, no pocket yet).
    void createMode();
    // Ends and deletes the mode; no pocket, not prepared.
    void destroyMode();

    cQelGameBaseSatellite* getMode() const { return mpMode; }
    s32 getLastPocket() const { return mLastPocket; }
    void setLastPocket(s32 pocket) { mLastPocket = pocket; }
    // Gives the mode the pocket of the current ball and remembers it.
    void setPocket(s32 pocket);
    bool isModeReady() const { return mpMode && mPrepared; }
    bool isPrepared() const { return mPrepared; }

private:
    s32 mStation;
    cQelViewControl* mpView;
    cQelGameBaseSatellite* mpMode = nullptr;
    s32 mLastPocket = -1;
    bool mPrepared = false;
};
