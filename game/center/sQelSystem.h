#pragma once
// The center's game-flow system: the center's boot and lifetime as one
// state machine, stepped once a frame. It holds the center record.
//
// So far only what the center area needs (the active flag and the start-up
// state that the area's start sets, and the clean-up of the area's end,
// which stops saving to the backup memory) and the boot states that bring
// up the center's boards and mechanics and load the payout tables: the
// boards' links start (21), both boards identify themselves (22), the
// mechanics' watch starts (31), the turntable is ready and is started on
// its first movement (43) and aligns (44), the payout tables load (100),
// and the flow runs (200). From 43 on each frame serves the count waiting
// for the meter, one pulse whenever the meter is idle.

#include "engine/core/cSystem.h"
#include "game/center/cQelCenterRecord.h"

class sQelSystem : public cSystem {
    VX_DTI_DECLARE(sQelSystem)

public:
    // The first state of the start-up sequence.
    static constexpr s32 kStateStartUp = 10;

    sQelSystem();
    ~sQelSystem() override;

    // The live center system, or null while none exists.
    static sQelSystem* getInstance() { return sInstance; }

    // The area runs: the flow is active, and an idle flow (state 0) starts
    // at its first state. A flow already under way keeps its state.
    void activate();
    // Ends the flow: saving to the backup memory stops, the state returns
    // to 0 and the flow is inactive.
    void cleanUp();

    // One step of the boot and running states.
    void update() override;

    bool isActive() const { return mActive != 0; }
    s32 getState() const { return mState; }

    u8 mActive = 0;
    s32 mState = 0;
    // The boards' version texts, "error" after a port error; empty until known.
    char mBoardVersion[2][10] = {};
    cQelCenterRecord mCenterData;

private:
    static sQelSystem* sInstance;
};
