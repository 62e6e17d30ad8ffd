#pragma once
// The engine's ranking object: the front end to the ranking service of the
// active user. It owns the service, runs one request at a time through its
// state machine and tells up to sixteen listeners about results and
// failures.
//
// States: 0 idle (no service), 1 ready, 2 to 6 one request each (0x901,
// 0x902, 0x903, 0x903 for the session's members, 0x905); a request state
// issues its request once per entry and goes back to 1 with the answer.

#include "engine/core/VxNetObject.h"
#include "engine/network/VxNetRanking.h"
#include "engine/network/cStateMachineBase.h"

namespace nNetwork::nRanking {

// What the object's listeners are told.
class Listener {
public:
    virtual ~Listener() = default;
    // The ranking service is gone.
    virtual void onReleased() {}
    virtual void onFailed(const VxNetFatal& record) { (void)record; }
    // Answer of 0x901: no record on success.
    virtual void onDone(const VxNetFatal* record) { (void)record; }
    // Answer of 0x902 and 0x903: the list on success, else the record.
    virtual void onScores(const VxNetRankingScoreList* list, const VxNetFatal* record) { (void)list, (void)record; }
    // Answer of 0x905.
    virtual void onResult(u32 value, const VxNetFatal* record) { (void)value, (void)record; }
};

class Object : public VxNetObject {
    VX_DTI_DECLARE(Object)

public:
    static constexpr s32 kListeners = 16;
    static constexpr s32 kStates = 7;
    static constexpr s32 kMaxIds = 100;
    enum StateId : s32 { STATE_IDLE, STATE_READY, STATE_FIRST, STATE_SECOND, STATE_THIRD, STATE_MEMBERS, STATE_FOURTH };

    // A state of the object, with the request it issues. The owner of the
    // object fills the arguments before it changes to a request state.
    class StateBase : public cStateMachineBase::StateBase {
        VX_DTI_DECLARE(StateBase)

    public:
        StateBase() = default;
        ~StateBase() override = default;
        Object* object() const { return static_cast<Object*>(mpOwner); }

        u32 mRequest = 0;
        bool mIssued = false;
        uintptr_t mArguments[4] = {};
    };

    // Adds the seven states and changes to state 0.
    Object();
    // Releases the service; the machine deletes its states.
    ~Object() override;

    // "mpDriver", "mState", events "init" and "kill".
    void registerProperties(VxPropertyList* list) override;

    // In state 0: user 0, the service is made, and state 1 follows when
    // there is one.
    void init();
    // Back to state 0, which releases the service.
    void kill();
    // The service's update, a closed service in state 1 back to 0, then the
    // machine's frame.
    void update();

    bool addListener(Listener* listener);
    void removeListener(Listener* listener);
    // The state object of a request state, to fill its arguments.
    StateBase* getState(s32 id) const { return static_cast<StateBase*>(mMachine.findState(id)); }
    bool changeState(s32 id) { return mMachine.changeState(id) != nullptr; }

    // Makes the service when there is none, sNetwork's net core exists and
    // the object's user is the active one with a player context.
    void createDriver();
    // Unregisters, deletes the service, clears closed and tells the
    // listeners.
    void releaseDriver();
    void setState(s32 state);

    cStateMachineBase mMachine;
    VxNetRanking* mpDriver = nullptr;
    u32 mUserIndex = 0;
    s32 mState = 0;
    Listener* mListeners[kListeners] = {};
    bool mClosed = false;

private:
    // The service's answers, forwarded to the listeners.
    class DriverListener : public VxNetRankingListener {
    public:
        explicit DriverListener(Object& object) : mObject(object) {}
        void onServiceClosed() override { mObject.mClosed = true; }
        void onServiceFailed(const VxNetFatal& record) override;
        void onDone(u32 sequence) override;
        void onDoneFailed(u32 sequence, const VxNetFatal& record) override;
        void onScores(u32 sequence, const VxNetRankingScoreList* list) override;
        void onScoresFailed(u32 sequence, const VxNetFatal& record) override;
        void onUpdated(u32 sequence, u32 a, u32 b) override;
        void onUpdateFailed(u32 sequence, const VxNetFatal& record) override;

    private:
        Object& mObject;
    };

    void reportFailure(const VxNetFatal& record);
    void backToReady();

    DriverListener mDriverListener{*this};
};

}  // namespace nNetwork::nRanking
