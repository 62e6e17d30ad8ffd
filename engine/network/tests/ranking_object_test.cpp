// The state machine and the ranking object over the local-network ranking
// service: driver lifetime, one request per entry, answers and failures.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "engine/network/RankingObject.h"
#include "engine/network/VxNetPlayerContext.h"
#include "engine/network/cStateMachineBase.h"
#include "engine/network/sNetwork.h"

namespace ranking_object_test {

using nNetwork::nRanking::Object;

namespace {

// A state that records its calls and answers as told.
class TraceState : public cStateMachineBase::StateBase {
public:
    // The log is borrowed and shared by the states of a test, so their calls land in one string in
    // the order they happen.
    TraceState(std::string* log, bool enter, bool takeEvent) : mLog(log), mEnter(enter), mTake(takeEvent) {}
    bool handleEvent(s32 a, s32) override {
        *mLog += "e" + std::to_string(mId);
        // Changes the state from inside the handler, while the machine is still passing the event
        // along.
        if (a == 99 && mpMachine) mpMachine->changeState(3);
        return mTake;
    }
    void update() override { *mLog += "u" + std::to_string(mId); }
    bool onEnter() override {
        *mLog += "+" + std::to_string(mId);
        // The entry is logged before the answer, so a refused entry leaves its mark too.
        return mEnter;
    }
    void onExit() override { *mLog += "-" + std::to_string(mId); }

    std::string* mLog;
    bool mEnter, mTake;
};

TEST(StateMachineTest, ChangesEnterExitAndRefusals) {
    // Declared before the machine and so destroyed after it, since the states keep a pointer to
    // it.
    std::string log;
    VxObject owner;
    cStateMachineBase machine(&owner);
    ASSERT_TRUE(machine.addState(1, new TraceState(&log, true, false)));
    ASSERT_TRUE(machine.addState(2, new TraceState(&log, false, false)));
    ASSERT_TRUE(machine.addState(3, new TraceState(&log, true, false)));
    EXPECT_FALSE(machine.addState(1, new TraceState(&log, true, false)));  // id taken: deleted

    // The first state stays even when it refuses, there being nothing to go back to.
    EXPECT_EQ(machine.changeState(2), machine.findState(2));
    // A null return means that no new state was entered, and here nothing is logged either.
    EXPECT_EQ(machine.changeState(2), nullptr);  // already there
    EXPECT_NE(machine.changeState(1), nullptr);
    // 3 is not there... 2 refuses: back to 1, whose exit already ran.
    EXPECT_EQ(machine.changeState(2), nullptr);
    EXPECT_EQ(machine.getCurrentId(), 1);
    // The refused change leaves no extra level behind.
    EXPECT_EQ(machine.mDepth, 1);
    EXPECT_EQ(machine.changeState(7), nullptr);
    // State 2 enters and stays, then gives way to 1. The second try at 2 logs -1+2 and falls back
    // without another +1. Asking for 2 twice and for the unknown 7 adds nothing.
    EXPECT_EQ(log, "+2-2+1-1+2");
    EXPECT_EQ(machine.findState(1)->mpOwner, &owner);

    log.clear();
    machine.update();
    machine.update();
    EXPECT_EQ(log, "u1u1");
    // Each update adds 1 to the time of the current state.
    EXPECT_FLOAT_EQ(machine.findState(1)->mTime, 2.0f);
    // A suspended state keeps its place as the current one but gets no update call.
    machine.findState(1)->mSuspended = true;
    machine.update();
    EXPECT_EQ(log, "u1u1");
    machine.findState(1)->mSuspended = false;

    // An event that changes the machine ends the walk with false.
    log.clear();
    EXPECT_FALSE(machine.handleEvent(99, 0));
    EXPECT_EQ(machine.getCurrentId(), 3);
    // State 1 sees the event and is left within its own handler. State 3 is entered but is not
    // handed the same event.
    EXPECT_EQ(log, "e1-1+3");
}

// Writes one letter per callback, so a test can compare order and number at once. Answers are in
// capitals when they come without an error record and in small letters when they come with one; F
// is a failure and R the release of the driver.
struct Events : nNetwork::nRanking::Listener {
    void onReleased() override { log += "R"; }
    void onFailed(const VxNetFatal& record) override {
        log += "F";
        code = record.mNo;
    }
    void onDone(const VxNetFatal* record) override { log += record ? "d" : "D"; }
    void onScores(const VxNetRankingScoreList* list, const VxNetFatal* record) override {
        log += record ? "s" : "S";
        if (list) count = static_cast<s32>(list->mWord[0]);
    }
    void onResult(u32 value, const VxNetFatal* record) override {
        log += record ? "r" : "O";
        result = value;
    }
    std::string log;
    // Start values that no test expects as an answer, so a real 0 can be told from a callback that
    // did not come.
    s32 code = 0, count = -1;
    u32 result = 99;
};

// Keeps the number of each reported error instead of the record pointer, so nothing depends on how
// long the record lives.
class RecordingNetwork : public sNetwork {
public:
    void onError(const VxNetFatal* record) override { errors.push_back(record->mNo); }
    std::vector<s32> errors;
};

class RankingObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the network is created and removed after it is deleted, so it holds for the
        // network's whole life.
        setenv("QEL_NET_LOOPBACK", "on", 1);
        mNet = new RecordingNetwork;
        ASSERT_NE(mNet->mpCore, nullptr);
        // The active user's player context; the network context owns it.
        mContext = mNet->mpCore->createPlayerContext(0, VxNetSystem::PLATFORM_LAN);
        // Slot 0 is filled by hand. It has to be in place before init, which looks for the service
        // there.
        mNet->mContext[0].mpContext = mContext;
        // The object is given no pointer to the network and finds it by itself, so the network
        // must exist first.
        mObject = new Object;
        mObject->addListener(&mEvents);
    }
    void TearDown() override {
        // The object goes before the network, as it may still hold a driver made through the
        // network's context. The listener is a fixture member and is still alive at this point.
        delete mObject;
        delete mNet;
        unsetenv("QEL_NET_LOOPBACK");
    }
    RecordingNetwork* mNet = nullptr;
    VxNetPlayerContextBase* mContext = nullptr;
    Object* mObject = nullptr;
    Events mEvents;
};

TEST_F(RankingObjectTest, InitMakesTheDriverAndKillReleasesIt) {
    EXPECT_EQ(mObject->mState, Object::STATE_IDLE);
    mObject->init();
    ASSERT_NE(mObject->mpDriver, nullptr);
    EXPECT_EQ(mObject->mState, Object::STATE_READY);
    EXPECT_EQ(mObject->mpDriver->mpListener != nullptr, true);
    mObject->kill();
    EXPECT_EQ(mObject->mpDriver, nullptr);
    EXPECT_EQ(mObject->mState, Object::STATE_IDLE);
    // One release is reported for one driver.
    EXPECT_EQ(mEvents.log, "R");
}

TEST_F(RankingObjectTest, EachRequestStateAsksOnceAndReturnsToReady) {
    mObject->init();
    struct Case {
        s32 state;
        const char* answer;
    };
    // Pairs each state with the whole log expected from it: a plain answer, two score lists and a
    // result value.
    for (const Case& c : {Case{Object::STATE_FIRST, "D"}, Case{Object::STATE_SECOND, "S"},
                          Case{Object::STATE_THIRD, "S"}, Case{Object::STATE_FOURTH, "O"}}) {
        mEvents.log.clear();
        Object::StateBase* state = mObject->getState(c.state);
        ASSERT_NE(state, nullptr);
        // Set before the change of state, because the first update already sends the request.
        state->mArguments[0] = 5;
        ASSERT_TRUE(mObject->changeState(c.state));
        EXPECT_EQ(mObject->mState, c.state);
        mObject->update();  // issued
        EXPECT_TRUE(state->mIssued);
        EXPECT_NE(state->mRequest, 0u);
        mObject->update();  // answered
        // Further updates must not ask again; a repeated request would add a second letter to the
        // log.
        for (int i = 0; i < 3; ++i) mObject->update();
        EXPECT_EQ(mEvents.log, c.answer) << c.state;
        EXPECT_EQ(mObject->mState, Object::STATE_READY);
    }
    // An empty list was delivered, as the count moved from -1 to 0; the result likewise moved from
    // 99.
    EXPECT_EQ(mEvents.count, 0);
    EXPECT_EQ(mEvents.result, 0u);
}

TEST_F(RankingObjectTest, MemberReadWithoutSessionFailsBackToReady) {
    mObject->init();
    ASSERT_TRUE(mObject->changeState(Object::STATE_MEMBERS));
    // The failure comes within the very update that would have sent the request, and the object
    // goes back to ready instead of idle.
    mObject->update();
    EXPECT_EQ(mEvents.log, "F");
    // The code is signed, so the constant is cast and compares as -2147483648.
    EXPECT_EQ(mEvents.code, static_cast<s32>(0x80000000u));
    EXPECT_EQ(mObject->mState, Object::STATE_READY);
}

TEST_F(RankingObjectTest, AFailedDriverIsReportedThenReleased) {
    mObject->init();
    // The error is put on the player context underneath the object, not on a request of its own.
    mContext->setFatal(static_cast<s32>(0x80000082u), 0, 0);
    // Failed and, with nothing queued, closed: in state 1 that is the end
    // of the driver within the same update.
    mObject->update();
    // Comparing the whole vector also proves that the error was reported once and not again.
    EXPECT_EQ(mNet->errors, (std::vector<s32>{static_cast<s32>(0x80000082u)}));
    EXPECT_EQ(mObject->mState, Object::STATE_IDLE);
    EXPECT_EQ(mObject->mpDriver, nullptr);
    EXPECT_FALSE(mObject->mClosed);
    // The listener hears of the failure first and of the release after it.
    EXPECT_EQ(mEvents.log, "FR");
}

TEST(RankingObjectAlone, WithoutNetworkItStaysIdle) {
    Object object;
    object.init();
    EXPECT_EQ(object.mpDriver, nullptr);
    // The change is refused, and the object's own state and the machine's id both remain idle.
    EXPECT_FALSE(object.changeState(Object::STATE_READY));
    EXPECT_EQ(object.mState, Object::STATE_IDLE);
    EXPECT_EQ(object.mMachine.getCurrentId(), Object::STATE_IDLE);
}

}  // namespace

namespace {

TEST(NetworkObjectsTest, TheSystemMakesStepsAndResetsItsObjects) {
    sNetwork net;
    nNetwork::nRanking::Object* ranking = net.createRanking();
    ASSERT_NE(ranking, nullptr);
    // A second call hands back the existing object instead of making another.
    EXPECT_EQ(net.createRanking(), ranking);
    EXPECT_NE(net.createStorage(), nullptr);
    EXPECT_NE(net.createVoiceChat(), nullptr);
    EXPECT_NE(net.createAchievement(), nullptr);
    EXPECT_EQ(ranking->mMachine.getCurrentId(), Object::STATE_IDLE);

    // The active user's context: init gives the ranking its service, and
    // the system's update steps it through a request.
    net.mContext[0].mpContext = net.mpCore->createPlayerContext(0, VxNetSystem::PLATFORM_LAN);
    // Init brings the object to ready, from where the request state can be entered.
    ranking->init();
    ASSERT_TRUE(ranking->changeState(Object::STATE_FIRST));
    // The first update sends the request and the second brings the answer, this time driven by the
    // system and not by calling the object.
    net.update();
    net.update();
    EXPECT_EQ(ranking->mState, Object::STATE_READY);

    // After the reset the system no longer holds any of the four objects, so the checks ask the
    // system and leave the old ranking pointer alone.
    net.reset();
    EXPECT_EQ(net.getRanking(), nullptr);
    EXPECT_EQ(net.getStorage(), nullptr);
    EXPECT_EQ(net.mpVoiceChat, nullptr);
    EXPECT_EQ(net.mpAchievement, nullptr);
}

}  // namespace

}  // namespace ranking_object_test
