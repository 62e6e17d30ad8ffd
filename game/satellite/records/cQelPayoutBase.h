#pragma once
// The base of every per-game payout object: a game control binds it to a
// station, fills in the bet and the win, lets it judge the result and ends
// it once; ending hands the bet and the final win to the seat's rate
// control. Frame thread only.

#include "engine/core/VxObject.h"
#include "engine/core/VxRandom.h"

class VxStream;
class cQelDataSatellite;

class cQelPayoutBase : public VxObject {
    VX_DTI_DECLARE(cQelPayoutBase)

public:
    static constexpr s32 kNoKind = 17;
    // The one generator every payout object draws its lottery values from:
    // the default seed from start-up, reseeded with the calendar time when
    // the payout system is created.
    static VxRandom sRandom;

    cQelPayoutBase();
    ~cQelPayoutBase() override = default;

    virtual void start() { mStarted = 1; }
    virtual void step() = 0;
    virtual bool judge() = 0;
    // Commits (and logs) a game with a bet, a win or the log-always flag,
    // once.
    virtual void end();
    // The class name for the log; null suppresses the line.
    virtual const char* getClassName() const { return nullptr; }
    virtual const char* getGameName() const { return ""; }
    virtual void writeLogHeader(VxStream* stream) { (void)stream; }
    virtual void writeLogColumns(VxStream* stream) { (void)stream; }

    // Binds to a station (0-5; -1 unbinds): the seat's rate control takes
    // the station's rate and the station's credit room is noted.
    void bindStation(s32 station);
    // The seat data that settling writes to: the one its owner gave, else
    // the game flow's for the bound station (null without either).
    void setSeatData(cQelDataSatellite* seat) { mpSeatData = seat; }
    cQelDataSatellite* getSeatData() const;
    // final win = base win x the multiplier of the kind, rounded half up.
    void applyMultiplier();
    // 1, 1.2, 1.5, 2, 3, 4, 5 for kinds 1-7; 1 otherwise.
    static f32 getPayoutMultiplier(s32 kind);
    // The log line, when the payout system writes a payout log.
    void writeLogLine();

    u8 mStarted = 0;
    u8 mEnded = 0;
    u8 mLogAlways = 0;
    s32 mStation = -1;
    s32 mParameter = 0;
    s32 mKind = kNoKind;
    s64 mStartTime = 0;
    s32 mCreditRoom = 0;
    u32 mBet = 0;
    u32 mBaseWin = 0;
    s32 mCounterA = 0;
    s32 mCounterB = 0;
    s32 mMultiplier = 0;
    u32 mFinalWin = 0;
    s32 mCounter[9] = {};

private:
    cQelDataSatellite* mpSeatData = nullptr;
};
