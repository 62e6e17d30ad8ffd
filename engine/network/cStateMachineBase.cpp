/*
 * Runs an owner's states, kept by id in a map that owns them, through a stack of borrowed pointers
 * whose front is the current state. A change takes the current state off, puts the next one in
 * front and asks it to enter, and a refusal restores the old one. Events and frame updates walk
 * the stack from the front and stop early once a state has changed the machine.
 */
#include "engine/network/cStateMachineBase.h"

#include "engine/app/sMain.h"

VX_DTI_DEFINE_NAMED(cStateMachineBase::StateBase, "cStateMachineBase::StateBase", VxObject, 0);

cStateMachineBase::~cStateMachineBase() { clear(); }

bool cStateMachineBase::addState(s32 id, StateBase* state) {
    if (!state) return false;
    if (findState(id) || !mStates.add(static_cast<u32>(id), state)) {
        delete state;
        return false;
    }
    state->mId = id;
    return true;
}

cStateMachineBase::StateBase* cStateMachineBase::findState(s32 id) const {
    VxObject* object = mStates.find(static_cast<u32>(id));
    // The map holds plain objects, so the class is checked before the cast.
    if (!object || !object->getDTI()->isKindOf(&StateBase::DTI)) return nullptr;
    StateBase* state = static_cast<StateBase*>(object);
    state->mId = id;
    return state;
}

void cStateMachineBase::pushFront(StateBase* state) {
    // At depth 8 the count drops to 7, and the shift then overwrites slot 7. The state lost there
    // still lives in the map.
    if (mDepth >= kStackSize) mDepth = kStackSize - 1;  // the oldest falls off
    for (s32 i = mDepth; i > 0; --i) mStack[i] = mStack[i - 1];
    mStack[0] = state;
    ++mDepth;
}

void cStateMachineBase::removeFront() {
    if (mDepth <= 0) return;
    for (s32 i = 1; i < mDepth; ++i) mStack[i - 1] = mStack[i];
    mStack[--mDepth] = nullptr;
}

cStateMachineBase::StateBase* cStateMachineBase::changeState(s32 id, f32 transitionTime) {
    StateBase* next = findState(id);
    if (!next) return nullptr;
    // Set before the same-state test, so even asking for the current state ends handleEvent's
    // walk.
    mChanged = true;
    StateBase* current = getCurrent();
    if (current) {
        if (current->getId() == id) return nullptr;
        removeFront();
        if (transitionTime <= 0.0f) {
            // mpNext tells onExit where the machine is going and is valid only during that call.
            current->mpNext = next;
            current->onExit();
            current->mpNext = nullptr;
            current->mActive = false;
        }
    }
    next->mpOwner = mpOwner;
    next->mpMachine = this;
    next->mSuspended = false;
    next->mActive = transitionTime <= 0.0f || !current;
    pushFront(next);
    next->mTime = 0.0f;
    next->mpPrevious = current;
    // With no current state there is nothing to go back to, so the first state stays whatever
    // onEnter answers.
    if (next->onEnter() || !current) {
        next->mpPrevious = nullptr;
        return next;
    }
    removeFront();
    next->mpPrevious = nullptr;
    next->mActive = false;
    // The old state returns to the front and is active again, without its onEnter being called.
    pushFront(current);
    current->mActive = true;
    return nullptr;
}

bool cStateMachineBase::handleEvent(s32 a, s32 b) {
    for (s32 i = 0; i < mDepth; ++i) {
        mChanged = false;
        if (mStack[i]->handleEvent(a, b)) return true;
        if (mChanged) return false;
    }
    return false;
}

void cStateMachineBase::update() {
    const sMain* main = sMain::getInstance();
    // Without a main system each update counts as 1.0.
    const f32 frameTime = main ? main->mDeltaTime : 1.0f;
    mStateTime += frameTime;
    ++mFrame;
    for (s32 i = 0; i < mDepth; ++i) {
        StateBase* state = mStack[i];
        if (state->mSuspended) continue;
        // Adds the time at most once per machine frame, even if the walk meets the state again.
        if (state->mLastFrame != mFrame) {
            state->mTime += frameTime;
            state->mLastFrame = mFrame;
        }
        state->update();
        // A state that changed the machine leaves the rest for next frame.
        if (i < mDepth && mStack[i] != state) break;
    }
}

void cStateMachineBase::clear() {
    // The stack only borrows the states, so it is emptied before they are deleted.
    for (s32 i = 0; i < kStackSize; ++i) mStack[i] = nullptr;
    mDepth = 0;
    for (u32 i = 0; i < mStates.getCount(); ++i) delete mStates.getAt(i);
    mStates.clear();
}
