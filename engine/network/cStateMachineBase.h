#pragma once
// A small state machine embedded in its owner: states live in a map by id,
// the current one at the front of a stack, and each frame every state on the
// stack that is not suspended advances its time and runs its update.

#include "engine/core/VxMap.h"
#include "engine/core/VxObject.h"

class cStateMachineBase {
public:
    class StateBase : public VxObject {
        VX_DTI_DECLARE(StateBase)

    public:
        StateBase() = default;
        ~StateBase() override = default;

        // An event offered by the machine; true takes it.
        virtual bool handleEvent(s32 a, s32 b) {
            (void)a, (void)b;
            return false;
        }
        virtual void update() {}
        // Entering; false refuses the change (the machine goes back).
        virtual bool onEnter() { return false; }
        virtual void onExit() {}
        virtual s32 getId() const { return mId; }

        VxObject* mpOwner = nullptr;
        cStateMachineBase* mpMachine = nullptr;
        s32 mId = 0;
        bool mSuspended = false;
        // False while a timed transition runs.
        bool mActive = false;
        u32 mLastFrame = 0;
        f32 mTime = 0.0f;
        StateBase* mpPrevious = nullptr;  // during a transition
        StateBase* mpNext = nullptr;  // while leaving
    };

    static constexpr s32 kStackSize = 8;

    explicit cStateMachineBase(VxObject* owner) : mpOwner(owner) {}
    // Deletes every state.
    ~cStateMachineBase();
    cStateMachineBase(const cStateMachineBase&) = delete;
    cStateMachineBase& operator=(const cStateMachineBase&) = delete;

    // The machine owns the state from then on; false (the state deleted)
    // when the id is taken or the map is full.
    bool addState(s32 id, StateBase* state);
    StateBase* findState(s32 id) const;
    // Switches to the state; the state, or null when there is none, it is
    // the current one already, or its onEnter refused.
    StateBase* changeState(s32 id, f32 transitionTime = 0.0f);
    // Offers the event to the stack from the current state down.
    bool handleEvent(s32 a, s32 b);
    // One frame: the machine's time grows by the main system's frame time
    // and the states on the stack run.
    void update();
    // Deletes every state and empties the map and the stack.
    void clear();

    StateBase* getCurrent() const { return mDepth > 0 ? mStack[0] : nullptr; }
    s32 getCurrentId() const { return mDepth > 0 ? mStack[0]->getId() : -1; }

    VxMap mStates;
    StateBase* mStack[kStackSize] = {};
    s32 mDepth = 0;
    VxObject* mpOwner;
    bool mChanged = false;
    f32 mStateTime = 0.0f;
    u32 mFrame = 0;

private:
    void pushFront(StateBase* state);
    void removeFront();
};
