#pragma once
// Runs the premium game on the center: a fixed series of exchanges with
// its mode object and the stations around a twenty-second timer whose
// shown seconds go to the common block. Frame thread only.

#include "game/center/stage/cQelCenterTimerPair.h"
#include "game/center/state/QelCenterNames.h"
#include "game/common/cQelGameControlBase.h"

class cQelDataCenter;
class cQelPremiumCenter;
class cQelRoulette;
class cQelSatelliteGameManager;

class cQelPremiumGameControlCenter : public cQelGameControlBase {
    VX_DTI_DECLARE(cQelPremiumGameControlCenter)

public:
    enum class Phase : u32 {
        Starting,  // the mode object's start, retried
        WaitingForGo,  // the director's go, then the timers
        OpenTimers,  // the timers open and the game is shown
        Explain,  // the game is explained
        Play,  // the time counts down while the stations play
        Close,  // the game closes
        Finish,  // the stations leave the game
        Idle,
    };
    // Steps run on across the phases; the numbers are the order of the run.
    enum class Step : u32 {
        Starting = 0,
        WaitingForGo = 2,
        WaitTimers = 3,
        WaitOpened = 4,
        Explain = 5,
        WaitExplained = 6,
        StartCount = 7,
        WaitTimeOut = 8,
        WaitPlayEnded = 9,
        Close = 12,
        WaitClosed = 13,
        Finish = 14,
        WaitFinished = 15,
    };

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
    // Timer B counts the play time, timer A shows it.
    cQelCenterTimerPair mTimers;
    Phase mPhase = Phase::Starting;
    Step mStep = Step::Starting;
    u32 mWaitFrames = 0;

private:
    cQelDataCenter* data() const;
    bool answered(u8 code) const;
};
