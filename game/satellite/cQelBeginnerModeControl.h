#pragma once
// The beginner guide of a station: asked for when a player arrives at an
// empty station whose beginner setting is on. So far the bytes the station
// game control and the mode factory use. Frame thread only.

#include "game/common/cQelGameControlBase.h"
#include "game/satellite/QelSeatSources.h"

class cQelBeginnerModeControl : public cQelGameControlBase, public QelSeatSources {
    VX_DTI_DECLARE(cQelBeginnerModeControl)

public:
    cQelBeginnerModeControl() : cQelBeginnerModeControl(0) {}
    explicit cQelBeginnerModeControl(s32 station) : mStation(station) { takeSeatSources(station); }

    void suspend() override { mSuspended = true; }
    void resume() override { mSuspended = false; }

    // Only while waiting: raises the question flag and started.
    void start();
    // Back to waiting; the choice keeps its value.
    void reset();

    s32 getScreen() const { return mScreen; }
    bool isStarted() const { return mStarted; }
    bool isNotify() const { return mNotify; }
    void clearNotify() { mNotify = false; }
    void setBetGuideWanted(bool on) { mBetGuideWanted = on; }
    bool isBetGuideWanted() const { return mBetGuideWanted; }
    void setInMainGame(bool on) { mInMainGame = on; }
    bool isInMainGame() const { return mInMainGame; }

private:
    s32 mStation;
    s32 mScreen = 0;
    bool mChoice = false;
    bool mStarted = false;
    bool mNotify = false;
    bool mBetGuideWanted = false;
    bool mInMainGame = true;
};
