#pragma once
// What the station's dice control asks of its dice board game: the event
// status of the board and the notices it shows between turns. The board
// game derives from it and installs its creator as MODE_DICE_GAME. Frame
// thread only.

#include "game/satellite/station/cQelGameBaseSatellite.h"

class cQelDiceGameBase : public cQelGameBaseSatellite {
    VX_DTI_DECLARE(cQelDiceGameBase)

public:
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
