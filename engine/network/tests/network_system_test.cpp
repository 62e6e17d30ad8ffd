// The network system and its contexts in one process: context states and
// their reports, the choice of service, receive handlers across sessions,
// the reset defaults, and the session requests that are refused or checked.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <vector>

#include "engine/core/VxAllocator.h"
#include "engine/core/VxMemory.h"
#include "engine/network/Connect.h"
#include "engine/network/Transport.h"
#include "engine/network/tests/TransportTestSupport.h"
#include "testing/Eventually.h"
#include "testing/NetSystemTestSupport.h"

namespace network_system_test {

using nNetwork::Context;
using nNetwork::Session;
using nNetwork::SessionDriver;

namespace {

struct Report {
    u32 user;
    s32 state;
    s32 code;
};

// The network system with its state reports recorded.
class RecordingNetwork : public sNetwork {
public:
    explicit RecordingNetwork(const VxNetStartInfo* info) : sNetwork(info) {}
    void onContextState(u32 userIndex, s32 state, const VxNetFatal* failure) override {
        reports.push_back({userIndex, state, failure ? failure->mNo : 0});
    }
    void onError(const VxNetFatal* record) override { errors.push_back(record->mNo); }
    s32 count(s32 state) const {
        s32 n = 0;
        for (const Report& r : reports) n += r.state == state ? 1 : 0;
        return n;
    }
    std::vector<Report> reports;
    std::vector<s32> errors;
};

class NetworkSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("QEL_NET_LOOPBACK", "on", 1);
        const VxNetStartInfo info = nettest::startInfo(getpid());
        mNet = new RecordingNetwork(&info);
        if (mNet->mpCore && mNet->mpCore->mpInterface) mNet->mpCore->mpInterface->mPort[0] = nettest::pickPublicPort();
    }
    void TearDown() override {
        delete mNet;
        unsetenv("QEL_NET_LOOPBACK");
    }
    bool runUntil(const std::function<bool()>& condition) {
        return testing_wait::eventually([&] {
            mNet->update();
            return condition();
        });
    }
    RecordingNetwork* mNet = nullptr;
};

class CountingHandler : public nNetwork::ReceiveHandler {
public:
    void receive(s32 sender, const void*, u32 length) override {
        senders.push_back(sender);
        lengths.push_back(length);
    }
    std::vector<s32> senders;
    std::vector<u32> lengths;
};

}  // namespace

TEST_F(NetworkSystemTest, ContextStatesAndTheirReports) {
    Context& c = mNet->mContext[0];
    // A service kind the factory cannot make: failed, reported once.
    c.mService = 5;
    c.bootup();
    EXPECT_EQ(c.mState, Context::STATE_FAILED);
    EXPECT_EQ(c.mServiceError.mNo, Context::E_NO_CONTEXT);
    EXPECT_EQ(static_cast<u32>(c.mServiceError.mNative), 0x80000000u);
    c.bootup();
    ASSERT_EQ(mNet->count(Context::STATE_FAILED), 1);
    EXPECT_EQ(mNet->reports[0].code, Context::E_NO_CONTEXT);
    // Shut down twice: reported once.
    c.shutdown();
    c.shutdown();
    EXPECT_EQ(c.mState, Context::STATE_SHUTDOWN);
    EXPECT_EQ(mNet->count(Context::STATE_SHUTDOWN), 1);
    c.reset();
    EXPECT_EQ(c.mState, Context::STATE_IDLE);

    // Started at mode 2 with level 1 wanted: ready at level 1.
    c.mService = VxNetSystem::PLATFORM_LAN;
    c.mReqLevel = 1;
    c.bootup();
    ASSERT_NE(c.mpContext, nullptr);
    EXPECT_EQ(c.mState, Context::STATE_STARTING);
    c.onStarted(0, 2);
    EXPECT_EQ(c.mState, Context::STATE_READY1);
    EXPECT_EQ(c.mReqLevel, 1);
}

// Serves the network objects' category from the allocator that served it,
// refusing every allocation while mRefuse is set: a machine that has no
// room for them for a while.
class RefusingCategory : public VxAllocator {
public:
    RefusingCategory() : mCategory(VxNetObject::DTI.getCategory()), mpPrevious(getCategoryAllocator(mCategory)) {
        setCategoryAllocator(mCategory, this);
    }
    ~RefusingCategory() override { setCategoryAllocator(mCategory, mpPrevious); }
    using VxAllocator::alloc;
    void* alloc(u32 size, u32 align, u32 tag, u32 aux) override {
        return mRefuse ? nullptr : mpPrevious->alloc(size, align, tag, aux);
    }
    void free(void* p) override { mpPrevious->free(p); }
    u32 getSize(const void* p) override { return mpPrevious->getSize(p); }
    bool mRefuse = true;

private:
    u32 mCategory;
    VxAllocator* mpPrevious;
};

// A context whose player context finds no room at the start does not stop
// the network for good: it stays starting, with nothing reported as
// failed, and comes up once there is room.
TEST_F(NetworkSystemTest, AContextWithoutRoomForItsServiceStartsOnceThereIsRoom) {
    RefusingCategory heap;
    mNet->startContext(0, 2, 0, 0);
    for (int frame = 0; frame < 5; ++frame) mNet->update();
    EXPECT_EQ(mNet->mContext[0].mState, Context::STATE_STARTING);
    EXPECT_EQ(mNet->mContext[0].mpContext, nullptr);
    EXPECT_EQ(mNet->count(Context::STATE_FAILED), 0);
    EXPECT_EQ(mNet->getContextState(), Context::STATE_STARTING);
    heap.mRefuse = false;
    ASSERT_TRUE(runUntil([&] { return mNet->getContextState() == Context::STATE_READY2; }));
    EXPECT_EQ(mNet->count(Context::STATE_FAILED), 0);
    // Shut down while it still waits: it winds down as one that started.
    Context& c = mNet->mContext[1];
    heap.mRefuse = true;
    mNet->startContext(1, 2, 0, 0);
    EXPECT_EQ(c.mState, Context::STATE_STARTING);
    mNet->stopContexts(1, 0);
    EXPECT_EQ(c.mState, Context::STATE_SHUTDOWN);
    heap.mRefuse = false;
    mNet->update();
    EXPECT_EQ(c.mpContext, nullptr);
    c.reset();
    EXPECT_EQ(c.mState, Context::STATE_IDLE);
}

// One that finds no room for as long as it tries fails as a context
// without its service does: with 0x80000013, reported once, and it tries
// no more when room comes later.
TEST_F(NetworkSystemTest, AContextThatNeverFindsRoomForItsServiceFailsOnce) {
    RefusingCategory heap;
    mNet->startContext(0, 2, 0, 0);
    Context& c = mNet->mContext[0];
    u32 updates = 0;
    while (c.mState == Context::STATE_STARTING && updates < 2 * Context::kCreateAttempts) {
        mNet->update();
        ++updates;
    }
    EXPECT_EQ(c.mState, Context::STATE_FAILED);
    EXPECT_GE(updates + 1, Context::kCreateAttempts);
    EXPECT_EQ(c.mServiceError.mNo, Context::E_NO_CONTEXT);
    heap.mRefuse = false;
    for (int frame = 0; frame < 20; ++frame) mNet->update();
    EXPECT_EQ(c.mpContext, nullptr);
    ASSERT_EQ(mNet->count(Context::STATE_FAILED), 1);
    for (const Report& r : mNet->reports)
        EXPECT_TRUE(r.state != Context::STATE_FAILED || r.code == Context::E_NO_CONTEXT);
    EXPECT_EQ(mNet->getContextState(), Context::STATE_FAILED);
}

TEST_F(NetworkSystemTest, ContextsAreChosenByUserServiceAndOption) {
    // Disagreeing contexts: service 0 and option 0 are what a start with
    // service 0 gets.
    mNet->mContext[2].mOption = 3;
    mNet->startContext(0, 2, 0, 0);
    EXPECT_EQ(mNet->mContext[0].mService, 0);
    EXPECT_EQ(mNet->mContext[0].mOption, 0);
    EXPECT_EQ(mNet->mContext[0].mState, Context::STATE_FAILED);
    mNet->reset();
    EXPECT_EQ(mNet->getCommonService(), VxNetSystem::PLATFORM_LAN);

    mNet->mContext[0].reset();
    mNet->startContext(0, 2, 0, 0);
    ASSERT_TRUE(runUntil([&] { return mNet->getContextState() == 4; }));
    EXPECT_TRUE(mNet->isContextReady());
    EXPECT_EQ(mNet->getActiveUserIndex(), 0u);
    EXPECT_EQ(mNet->findContext(0, 6), 0);
    EXPECT_NE(mNet->getActiveService(), nullptr);
    // Another option for the same user and service changes nothing.
    mNet->startContext(0, 1, 6, 7);
    EXPECT_EQ(mNet->mContext[0].mReqLevel, 2);
    EXPECT_EQ(mNet->mContext[1].mState, Context::STATE_IDLE);
    EXPECT_EQ(mNet->getContextOption(0, 6), 1);

    mNet->mUnresponsiveLimit = 5;
    mNet->reset();
    EXPECT_EQ(mNet->mUnresponsiveLimit, 20000u);
    EXPECT_EQ(mNet->mPeriodicTime, 0u);
}

TEST_F(NetworkSystemTest, ReceiveHandlersFollowTheGamesSession) {
    CountingHandler* handler = new CountingHandler();
    mNet->setReceiveHandler(7, handler);
    Session* s = mNet->createSession();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getCallback().mEntry[7].mpHandler, handler);
    EXPECT_TRUE(s->getCallback().mEntry[7].mBuffering);
    // Not in session: 64 and 0x80 come back locally from member -1, others
    // are dropped.
    const u8 bytes[3] = {1, 2, 3};
    EXPECT_TRUE(s->send(bytes, 3, 64, 0x10, 7));
    EXPECT_TRUE(s->send(bytes, 3, 3, 0x10, 7));
    EXPECT_TRUE(s->send(bytes, 3, 0x80, 0x10, 7));
    mNet->update();
    ASSERT_EQ(handler->senders.size(), 2u);
    EXPECT_EQ(handler->senders[0], -1);
    EXPECT_EQ(handler->senders[1], -1);
    // A raw route past 15 goes nowhere.
    EXPECT_TRUE(s->send(bytes, 3, 16, 0x30030, 7));

    mNet->deleteSessions();
    EXPECT_EQ(mNet->getSessionDatabase(), nullptr);
    EXPECT_EQ(mNet->mBlockPool.getBlockCount(), 0u);
    s = mNet->createSession();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getCallback().mEntry[7].mpHandler, handler);
    mNet->removeReceiveHandler(7);
    EXPECT_EQ(s->getCallback().mEntry[7].mpHandler, nullptr);
    handler->release();
}

TEST_F(NetworkSystemTest, RequestsInTheWrongStateAndResultsOutOfRangeAreRefused) {
    Session* s = mNet->createSession();
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->prepare());  // no context ready
    EXPECT_EQ(s->getDriverState(), SessionDriver::STATE_NONE);
    EXPECT_FALSE(s->host());
    EXPECT_FALSE(s->leave());
    mNet->startContext(0, 2, 0, 0);
    ASSERT_TRUE(runUntil([&] { return mNet->getContextState() == 4; }));
    ASSERT_TRUE(s->prepare());
    EXPECT_FALSE(s->prepare());
    EXPECT_FALSE(s->lock());
    EXPECT_FALSE(s->selectSearchResult(0));
    s->getDatabase()->mResultCount = 2;
    s->getDatabase()->mResult[1].mRecord.mSessionKey.mNonce = 99;
    EXPECT_FALSE(s->selectSearchResult(2));
    EXPECT_FALSE(s->selectSearchResult(-1));
    EXPECT_TRUE(s->selectSearchResult(1));
    EXPECT_EQ(s->mDriver.mJoinTarget.mSessionKey.mNonce, 99u);

    // Listeners: null and twice are accepted; seventeen are too many.
    nNetwork::SessionListener listeners[17];
    EXPECT_TRUE(s->addListener(nullptr));
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(s->addListener(&listeners[i]));
    EXPECT_TRUE(s->addListener(&listeners[3]));
    EXPECT_FALSE(s->addListener(&listeners[16]));
    s->removeListener(&listeners[16]);
    s->removeListener(&listeners[3]);
    EXPECT_TRUE(s->addListener(&listeners[16]));
    for (auto& l : listeners) s->removeListener(&l);
}

TEST_F(NetworkSystemTest, ALoneHostLeavesWithoutAMessageOnTheNextStep) {
    mNet->startContext(0, 2, 0, 0);
    ASSERT_TRUE(runUntil([&] { return mNet->getContextState() == 4; }));
    Session* s = mNet->createSession();
    ASSERT_TRUE(s->prepare());
    ASSERT_TRUE(s->host());
    ASSERT_TRUE(runUntil([&] { return s->getDriverState() == SessionDriver::STATE_IN_SESSION; }));
    EXPECT_NE(s->getDatabase()->mSelfKey, 0u);
    EXPECT_TRUE(s->getDatabase()->isKnownRouteKey(s->getDatabase()->mSelfKey));
    EXPECT_EQ(s->getDatabase()->mSessionInfo.mMemberNum, 1);
    ASSERT_TRUE(s->leave());
    EXPECT_EQ(s->getDriverState(), SessionDriver::STATE_LEAVING);
    EXPECT_EQ(s->mDriver.mLeaveCountdown, 0);
    EXPECT_FALSE(s->getDatabase()->isInSession());
    EXPECT_FALSE(s->mDriver.mLeaveIssued);
    mNet->update();
    EXPECT_TRUE(s->mDriver.mLeaveIssued);
    EXPECT_EQ(s->mDriver.mLeaveDeadline, 0u);
    EXPECT_FALSE(s->leave());  // already leaving
}

}  // namespace network_system_test
