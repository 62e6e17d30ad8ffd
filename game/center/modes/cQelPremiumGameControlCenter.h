#pragma once
// Runs the premium game on the center: a fixed series of exchanges with
// its mode object and the stations around a twenty-second timer whose
// shown seconds go to the common block. Frame thread only.

#include "game/center/flow/QelCenterNames.h"
#include "game/center/stage/cQelCenterBetClock.h"
#include "game/common/cQelGameControlBase.h"

class cQelDataCenter;
class cQelPremiumCenter;
class cQelRoulette;
class cQelSatelliteGameManager;

class cQelPremiumGameControlCenter : public cQelGameControlBase {
    VX_DTI_DECLARE(cQelPremiumGameControlCenter)

public:
    static constexpr u32 kSeconds = 20;

    explicit cQelPremiumGameControlCenter(cQelRoulette* roulette = nullptr, cQelSatelliteGameManager* manager = nullptr,
                                          cQelViewControl* owner = nullptr)
        : mpRoulette(roulette), mpManager(manager), mpOwner(owner) {}
    ~cQelPremiumGameControlCenter() override;

    void init() override;
    void update() override;
    void end() override;
    void suspend() override;

    cQelRoulette* mpRoulette;
    cQelSatelliteGameManager* mpManager;
    cQelViewControl* mpOwner;
    cQelPremiumCenter* mpMode = nullptr;
    cQelCenterBetClock mTimerB, mTimerA;
    u32 mPhase = 0;
    u32 mStep = 0;
    u32 mWaitFrames = 0;

private:
    cQelDataCenter* data() const;
    bool answered(u8 code) const;
};
