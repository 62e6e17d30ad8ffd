#pragma once
// The controls of the station's special game types: lucky challenge (3),
// jackpot challenge (5), jackpot wait (6) and premium game (7). Each creates
// its mode in init and, once the mode is prepared, is ready; it carries out
// a suspension only together with an end request. So far they relay no
// center codes: an end request ends the mode at once. Frame thread only.

#include "game/common/cQelGameControlBase.h"
#include "game/satellite/QelSeatSources.h"
#include "game/satellite/cQelGameBaseSatellite.h"

class cQelCockpitSatellite;

class cQelModeControlSatellite : public cQelGameControlBase, public QelSeatSources {
    VX_DTI_DECLARE(cQelModeControlSatellite)

public:
    ~cQelModeControlSatellite() override;

    void init() override;
    void update() override;
    void end() override { cQelGameBaseSatellite::destroy(mpMode); }
    void suspend() override { mSuspendRequest = true; }
    void resume() override { mResumeRequest = true; }

    cQelGameBaseSatellite* getMode() const { return mpMode; }
    s32 getStation() const { return mStation; }
    s32 getState() const { return mState; }

protected:
    cQelModeControlSatellite(s32 station, cQelGameBaseSatellite::eModeKind kind);

    s32 mStation;
    cQelGameBaseSatellite::eModeKind mKind;
    cQelGameBaseSatellite* mpMode = nullptr;
    s32 mState = 0;
};

class cQelLuckyChallengeControlSatellite : public cQelModeControlSatellite {
    VX_DTI_DECLARE(cQelLuckyChallengeControlSatellite)

public:
    cQelLuckyChallengeControlSatellite() : cQelLuckyChallengeControlSatellite(0, nullptr) {}
    cQelLuckyChallengeControlSatellite(s32 station, cQelCockpitSatellite* cockpit);
    void init() override;

private:
    cQelCockpitSatellite* mpCockpit;
};

class cQelJpChallengeControlSatellite : public cQelModeControlSatellite {
    VX_DTI_DECLARE(cQelJpChallengeControlSatellite)

public:
    explicit cQelJpChallengeControlSatellite(s32 station = 0)
        : cQelModeControlSatellite(station, cQelGameBaseSatellite::MODE_JP_CHALLENGE) {}
};

class cQelJpWaitControlSatellite : public cQelModeControlSatellite {
    VX_DTI_DECLARE(cQelJpWaitControlSatellite)

public:
    explicit cQelJpWaitControlSatellite(s32 station = 0)
        : cQelModeControlSatellite(station, cQelGameBaseSatellite::MODE_JP_WAIT) {}
};

class cQelPremiumGameControlSatellite : public cQelModeControlSatellite {
    VX_DTI_DECLARE(cQelPremiumGameControlSatellite)

public:
    explicit cQelPremiumGameControlSatellite(s32 station = 0)
        : cQelModeControlSatellite(station, cQelGameBaseSatellite::MODE_PREMIUM) {}
};
