#pragma once
// The base of every mode: the object that plays one kind of game on a
// screen. A mode runs numbered sequences: its control posts a step while the
// mode is idle, the mode runs its states and returns to idle at the end.
// Frame thread only.

#include "engine/core/VxObject.h"

class cQelGameBase : public VxObject {
    VX_DTI_DECLARE(cQelGameBase)

public:
    // Creates the mode's units and starts its resources; false when it
    // cannot start.
    virtual bool init() { return true; }
    // One frame; called by the control only while the control is ready.
    virtual void update() {}
    // Kills every unit the mode still holds; called once before deletion.
    virtual void end() {}
    virtual void suspend() {}
    virtual void resume() {}
    // Re-initialises the mode in place.
    virtual void restart() {}

    // Posts a sequence: only while idle (state 0); false when a sequence runs.
    bool requestStep(s32 step) {
        if (mState != 0) return false;
        mState = step;
        mIdle = false;
        return true;
    }
    // Ends the running sequence.
    void resetStep() {
        mState = 0;
        mIdle = true;
    }
    s32 getState() const { return mState; }
    bool isIdle() const { return mIdle; }

protected:
    cQelGameBase() = default;
    // A mode's own states move the state number without touching the idle flag.
    void setState(s32 state) { mState = state; }

    s32 mState = 0;
    bool mIdle = true;
};
