#pragma once
// What the station's dice control asks of its dice board game: the event
// status of the board and the notices it shows between turns. The board
// game derives from it and installs its creator as MODE_DICE_GAME. Frame
// thread only.

#include "game/satellite/seat/cQelGameBaseSatellite.h"

class cQelDiceGameBase : public cQelGameBaseSatellite {
    VX_DTI_DECLARE(cQelDiceGameBase)

public:
    // The requests the dice control posts (requestStep).
    enum eRequest : s32 {
        REQUEST_TURN = 30,
        REQUEST_FORTRESS = 31,
        REQUEST_FORTRESS_RESULT = 32,
        REQUEST_GOAL = 33,
        REQUEST_START = 34,
    };

    explicit cQelDiceGameBase(s32 station = 0) : cQelGameBaseSatellite(station) {}

    virtual bool isFortressPending() const { return false; }
    virtual bool isFortressBattle() const { return false; }
    virtual bool isFortressResult() const { return false; }
    virtual bool isOnStartSquare() const { return false; }
    virtual bool isGoalReached() const { return false; }
    virtual void requestExtraNotice() {}
    virtual void requestBossWaitNotice() {}
    virtual void cancelNotices() {}
    virtual void passToFortressScheduler(s32 value) { (void)value; }
    virtual void setBossAppeared() {}
};
