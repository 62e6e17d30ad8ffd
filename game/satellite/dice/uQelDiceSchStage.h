#pragma once
// The scenery timeline of one dice area: a scheduler unit that loads the
// area's scheduler resource at start-up (a missing one ends the program),
// loops it for as long as the stage lives, and on its first step binds the
// units its tracks made to the seat (draw view and unit groups) before it
// lets the timeline run. Frame thread only.

#include "engine/gui/uScheduler.h"

class rScheduler;

// The scheduler resource at the path; a missing one ends the program.
rScheduler* loadSchedulerOrDie(const char* path);

class uQelDiceSchStage : public uScheduler {
    VX_DTI_DECLARE(uQelDiceSchStage)

public:
    struct Setup {
        u32 mView;
        const char* mPath;
        s32 mStation;
    };
    static constexpr u32 kMoveLine = 5;

    void setup(const Setup& s);
    void startup() override;
    void move() override;

    bool areTracksBound() const { return mBound != 0; }
    const char* getPath() const { return mpPath; }
    bool isPaused() const { return mPause; }

private:
    u32 mView = 0;
    s32 mStation = -1;
    const char* mpPath = nullptr;
    u8 mBound = 0;
};
