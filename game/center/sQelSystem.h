#pragma once
// The center's game-flow system: the center's boot and lifetime as one
// state machine, stepped once a frame. It holds the center record.
//
// So far only what the center area needs: the active flag and the start-up
// state that the area's start sets, and the clean-up of the area's end,
// which stops saving to the backup memory.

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

    bool isActive() const { return mActive != 0; }
    s32 getState() const { return mState; }

    u8 mActive = 0;
    s32 mState = 0;
    cQelCenterRecord mCenterData;

private:
    static sQelSystem* sInstance;
};
