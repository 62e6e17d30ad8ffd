#pragma once
// Runs the jackpot challenge on the center: a fixed series of exchanges
// with its mode object and the stations, a settlement of every present
// station that stayed in (full amounts when the challenge was cleared,
// consolation amounts otherwise) logged in the jackpot ring, and the
// cleared or not-cleared ending. A station that was busy at any time is
// dropped: it is not settled and does not enter the following premium
// game. Frame thread only.

#include "game/center/state/QelCenterNames.h"
#include "game/common/cQelGameControlBase.h"

class cQelDataCenter;
class cQelJpCenter;
class cQelRoulette;
class cQelSatelliteGameManager;

class cQelJpChallengeControlCenter : public cQelGameControlBase {
    VX_DTI_DECLARE(cQelJpChallengeControlCenter)

public:
    enum class Phase : u32 {
        Starting,  // the mode object's start, retried
        WaitingForGo,  // the director's go
        Opening = 2,  // the challenge is opened and shown
        Middle = 4,  // the first chance; ends cleared when nothing is left
        Cleared = 5,  // the stations that cleared it are shown
        Failed = 6,  // the challenge ends not cleared
        Idle = 7,
        Late = 40,  // the later chances
    };
    enum class Step : u32 { Starting = 0, WaitingForGo = 2, Running = 3 };

    // Logs one settled station (station, reserved kind, full amount, win);
    // the game log's jackpot ring by default.
    using JackpotLogger = void (*)(u32 station, s32 rank, bool full, u32 win);

    explicit cQelJpChallengeControlCenter(cQelRoulette* roulette = nullptr, cQelSatelliteGameManager* manager = nullptr,
                                          cQelViewControl* owner = nullptr)
        : mpRoulette(roulette), mpManager(manager), mpOwner(owner) {}
    ~cQelJpChallengeControlCenter() override;

    void init() override;
    void update() override;
    void end() override;
    void suspend() override;

    bool isDropped(u32 s) const { return s < 6 && mDropped[s] != 0; }
    static void setJackpotLogger(JackpotLogger logger);

    cQelRoulette* mpRoulette;
    cQelSatelliteGameManager* mpManager;
    cQelViewControl* mpOwner;
    cQelJpCenter* mpMode = nullptr;
    Phase mPhase = Phase::Starting;
    Step mStep = Step::Starting;
    u32 mWaitFrames = 0;
    u8 mDropped[6] = {};

private:
    cQelDataCenter* data() const;
    u8 remaining() const;
    void settle(bool full);
    // One exchange: the command (0 for none) with the common code, then
    // the wait for the completion and the answer. True once done.
    bool exchange(s32 command, u8 code, u8 answer);

    // An exchange first sends, then waits for the answer.
    enum class ExchangeStep : u8 { Send, AwaitAnswer };
    ExchangeStep mExchangeStep = ExchangeStep::Send;
    u32 mSequence = 0;
};
