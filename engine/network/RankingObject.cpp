/*
 * Runs ranking requests for a player through a state machine whose states own no service
 * themselves but share the driver held by the object. Idle drops the driver, ready makes it, and
 * the other states send it a request built from their arguments on the first update after entry.
 * Answers come back through DriverListener, which passes them to the registered listeners and then
 * returns the machine to ready. So init must succeed before a request state is of use, and update
 * has to be called each frame to drive both the driver and the machine.
 */
#include "engine/network/RankingObject.h"

#include "engine/core/VxPropertyList.h"
#include "engine/network/Member.h"
#include "engine/network/Session.h"
#include "engine/network/SessionDatabase.h"
#include "engine/network/VxNetPlayerContext.h"
#include "engine/network/sNetwork.h"

namespace nNetwork::nRanking {

VX_DTI_DEFINE_NAMED(Object, "nNetwork::nRanking::Object", VxNetObject, 0);
VX_DTI_DEFINE_NAMED(Object::StateBase, "nNetwork::nRanking::Object::StateBase", cStateMachineBase::StateBase, 0);

namespace {

// Goes into the record StateMembers hands to listeners when it has no ids or no driver, so no
// service has supplied a code.
constexpr s32 kNoSessionCode = static_cast<s32>(0x80000000u);

// 0: the service goes.
class StateIdle : public Object::StateBase {
public:
    bool onEnter() override {
        object()->releaseDriver();
        object()->setState(Object::STATE_IDLE);
        return true;
    }
};

// 1: the service is made; without one the state refuses to be entered.
class StateReady : public Object::StateBase {
public:
    bool onEnter() override {
        object()->createDriver();
        if (!object()->mpDriver) return false;
        object()->setState(Object::STATE_READY);
        return true;
    }
};

// 2, 3, 4, 6: one request with the state's arguments, issued on the first
// frame after each entry.
class StateRequest : public Object::StateBase {
public:
    StateRequest(s32 state, s32 code) : mStateNo(state), mCode(code) {}
    bool onEnter() override {
        // The state object is reused, so without this reset a second entry would send nothing.
        mIssued = false;
        mRequest = 0;
        object()->setState(mStateNo);
        return true;
    }
    void update() override {
        if (mIssued) return;
        // Set before the driver check: an entry gets a single attempt, whether or not a driver is
        // there.
        mIssued = true;
        VxNetRanking* driver = object()->mpDriver;
        if (!driver) return;
        const uintptr_t* a = mArguments;
        switch (mCode) {
            case VxNetRanking::REQUEST_FIRST: driver->requestFirst(&mRequest, a[0], a[1]); break;
            case VxNetRanking::REQUEST_SECOND: driver->requestSecond(&mRequest, a[0], a[1], a[2]); break;
            case VxNetRanking::REQUEST_THIRD: driver->requestThird(&mRequest, a[0], a[1], a[2]); break;
            // REQUEST_FOURTH, the one remaining code the constructor passes.
            default: driver->requestFourth(&mRequest, a[0], a[1], a[2], a[3]); break;
        }
    }

private:
    s32 mStateNo;
    s32 mCode;
};

// 5: 0x903 for the unique ids of the current session's members. Arguments:
// 0 the start index, 1 include the own id first, 2 passed on to the request.
class StateMembers : public Object::StateBase {
public:
    bool onEnter() override {
        mIssued = false;
        mRequest = 0;
        object()->setState(Object::STATE_MEMBERS);
        return true;
    }
    void update() override {
        if (mIssued) return;
        mIssued = true;
        mCount = 0;
        sNetwork* network = sNetwork::getInstance();
        Session* session = network ? network->mpSession[0] : nullptr;
        SessionDatabase* database = session ? session->getDatabase() : nullptr;
        // Counts valid members, not slots: with start 2 and valid members in slots 0, 3, 5 and 7,
        // slots 0 and 3 are passed over and the ids begin with slot 5.
        const u32 start = static_cast<u32>(mArguments[0]);
        if (database) {
            // The own id takes one of the kMaxIds places and is not counted against the start
            // index.
            if (mArguments[1]) {
                if (VxNetPlayerContextBase* context = network->getActiveService())
                    context->makeLocalId(&mIds[mCount++]);
            }
            u32 seen = 0;
            for (u32 i = 0; i < SessionDatabase::kMembers && mCount < Object::kMaxIds; ++i) {
                Member* member = database->getMember(static_cast<s32>(i));
                if (!member || !member->mValid || !member->mUniqueId.isValid()) continue;
                if (seen++ < start) continue;
                mIds[mCount++] = member->mUniqueId;
            }
        }
        // Also reached without a network or session, since mCount then stays 0. This failure goes
        // to the listeners alone, not through reportFailure, and the machine returns to ready
        // because no answer will come to do it.
        if (mCount == 0 || !object()->mpDriver) {
            const VxNetFatal record = {kNoSessionCode, 0, 0};
            for (Listener* listener : object()->mListeners)
                if (listener) listener->onFailed(record);
            object()->changeState(Object::STATE_READY);
            return;
        }
        object()->mpDriver->requestThird(&mRequest, reinterpret_cast<uintptr_t>(mIds), mCount, mArguments[2]);
    }

    // A member rather than a local, because the request is given its address; the contents hold
    // until the next entry's first update refills them.
    VxNetUniqueId mIds[Object::kMaxIds];
    u32 mCount = 0;
};

}  // namespace

Object::Object() : mMachine(this) {
    mMachine.addState(STATE_IDLE, new StateIdle);
    mMachine.addState(STATE_READY, new StateReady);
    mMachine.addState(STATE_FIRST, new StateRequest(STATE_FIRST, VxNetRanking::REQUEST_FIRST));
    mMachine.addState(STATE_SECOND, new StateRequest(STATE_SECOND, VxNetRanking::REQUEST_SECOND));
    mMachine.addState(STATE_THIRD, new StateRequest(STATE_THIRD, VxNetRanking::REQUEST_THIRD));
    mMachine.addState(STATE_MEMBERS, new StateMembers);
    mMachine.addState(STATE_FOURTH, new StateRequest(STATE_FOURTH, VxNetRanking::REQUEST_FOURTH));
    mMachine.changeState(STATE_IDLE);
}

Object::~Object() {
    releaseDriver();
    mMachine.clear();
}

void Object::registerProperties(VxPropertyList* list) {
    VxNetObject::registerProperties(list);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpDriver", &mpDriver);
    list->addMember<VX_TYPE_S32>(this, "mState", &mState);
    list->addEvent<&Object::init>(this, "init");
    list->addEvent<&Object::kill>(this, "kill");
}

// Only records the number; the machine does not move. init and update decide by the machine's own
// current id.
void Object::setState(s32 state) {
    Guard guard(*this);
    mState = state;
}

// Works from idle only. The driver is tried first, so on failure the machine stays idle and init
// can be called again; on success the createDriver in StateReady finds the driver and returns at
// once.
void Object::init() {
    if (mMachine.getCurrentId() != STATE_IDLE) return;
    mUserIndex = 0;
    createDriver();
    if (mpDriver) mMachine.changeState(STATE_READY);
}

void Object::kill() { mMachine.changeState(STATE_IDLE); }

void Object::update() {
    if (mpDriver) mpDriver->update();
    // A close waits for ready, so a request under way is not cut off by it. Coming after the
    // driver's update has returned, the change to idle does not delete the driver inside its own
    // call.
    if (mClosed && mMachine.getCurrentId() == STATE_READY) mMachine.changeState(STATE_IDLE);
    mMachine.update();
}

// True also when the listener is already registered; false for null or a full table.
bool Object::addListener(Listener* listener) {
    if (!listener) return false;
    // The whole table is searched before a slot is taken, because removal leaves holes: with A,
    // null, B, adding B again would otherwise fill the hole and B would be called twice.
    for (Listener* slot : mListeners)
        if (slot == listener) return true;
    for (Listener*& slot : mListeners) {
        if (!slot) {
            slot = listener;
            return true;
        }
    }
    return false;
}

void Object::removeListener(Listener* listener) {
    for (Listener*& slot : mListeners)
        if (slot == listener) slot = nullptr;
}

void Object::createDriver() {
    if (mpDriver) return;
    sNetwork* network = sNetwork::getInstance();
    // The driver is made only while this object's user is the active one.
    if (!network || !network->mpCore || mUserIndex != network->getActiveUserIndex()) return;
    VxNetPlayerContextBase* context = network->getActiveService();
    if (!context) return;
    mpDriver = network->mpCore->createRanking(context, VxNetSystem::PLATFORM_LAN);
    if (mpDriver) mpDriver->setListener(&mDriverListener);
}

void Object::releaseDriver() {
    if (!mpDriver) return;
    // Detached before the delete, so the driver cannot call back while it is destroyed. mpDriver
    // is already null when the listeners hear onReleased, and the early return above keeps that to
    // one call per driver.
    mpDriver->clearListener();
    delete mpDriver;
    mpDriver = nullptr;
    mClosed = false;
    for (Listener* listener : mListeners)
        if (listener) listener->onReleased();
}

void Object::reportFailure(const VxNetFatal& record) {
    if (sNetwork* network = sNetwork::getInstance()) network->reportError(&record);
}

void Object::backToReady() { mMachine.changeState(STATE_READY); }

// ---- The service's answers ----

void Object::DriverListener::onServiceFailed(const VxNetFatal& record) {
    mObject.reportFailure(record);
    for (Listener* listener : mObject.mListeners)
        if (listener) listener->onFailed(record);
}

void Object::DriverListener::onDone(u32 sequence) {
    (void)sequence;
    // A null record means success, here and in the other answers. The listeners run before the
    // machine goes back to ready.
    for (Listener* listener : mObject.mListeners)
        if (listener) listener->onDone(nullptr);
    mObject.backToReady();
}

void Object::DriverListener::onDoneFailed(u32 sequence, const VxNetFatal& record) {
    (void)sequence;
    mObject.reportFailure(record);
    for (Listener* listener : mObject.mListeners)
        if (listener) listener->onDone(&record);
    mObject.backToReady();
}

void Object::DriverListener::onScores(u32 sequence, const VxNetRankingScoreList* list) {
    (void)sequence;
    for (Listener* listener : mObject.mListeners)
        if (listener) listener->onScores(list, nullptr);
    mObject.backToReady();
}

void Object::DriverListener::onScoresFailed(u32 sequence, const VxNetFatal& record) {
    (void)sequence;
    mObject.reportFailure(record);
    for (Listener* listener : mObject.mListeners)
        if (listener) listener->onScores(nullptr, &record);
    mObject.backToReady();
}

void Object::DriverListener::onUpdated(u32 sequence, u32 a, u32 b) {
    (void)sequence, (void)b;
    // Only the first value is passed on.
    for (Listener* listener : mObject.mListeners)
        if (listener) listener->onResult(a, nullptr);
    mObject.backToReady();
}

void Object::DriverListener::onUpdateFailed(u32 sequence, const VxNetFatal& record) {
    (void)sequence;
    mObject.reportFailure(record);
    for (Listener* listener : mObject.mListeners)
        if (listener) listener->onResult(0, &record);
    mObject.backToReady();
}

}  // namespace nNetwork::nRanking
