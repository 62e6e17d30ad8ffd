/*
 * Runs a LAN player context on a fake network, so the tests decide which adapters exist and
 * whether their links are up. start() and stop() only queue requests; an update carries them out
 * and reports to the listener, whose records the tests compare. Failures are followed from the
 * link to the context and on to a session service beneath it, and also for a context that has no
 * net system. The last test covers the list of unique ids on its own.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "engine/network/VxNetInterface.h"
#include "engine/network/VxNetLanPlayerContext.h"
#include "engine/network/VxNetLanSession.h"
#include "engine/network/VxNetSystem.h"
#include "platform/net/Interface.h"
#include "testing/NetTestSupport.h"

namespace player_context_test {

using platform::net::LinkState;

namespace {

// Modes and statuses grow together, so the same position in both describes one mode change. Failed
// starts and refused requests share the failure record, which keeps only the latest.
class Listener : public VxNetPlayerContextListener {
public:
    std::vector<s32> modes;
    std::vector<s32> statuses;
    s32 started = 0, startFailed = 0, stopped = 0, idLists = 0, destroyed = 0, refused = 0;
    VxNetFatal failure = {0, 0, 0};

    void onModeChanged(s32 mode, const VxNetStatus* status) override {
        modes.push_back(mode);
        statuses.push_back(status->mValue);
    }
    void onIdListChanged(const VxNetUniqueIdList* list) override {
        ++idLists;
        // Each list reported in these tests has to be empty: the one change they cause is the
        // clearing done by mode 2.
        EXPECT_EQ(list->mCount, 0);
    }
    void onStarted(u32, s32) override { ++started; }
    void onStartFailed(u32, const VxNetFatal& record) override {
        ++startFailed;
        failure = record;
    }
    void onStopped(u32) override { ++stopped; }
    void onServiceDestroyed() override { ++destroyed; }
    void onRequestRefused(u32, s32, const VxNetFatal& record) override {
        ++refused;
        failure = record;
    }
};

// A net system over one fake adapter (127.0.0.1 style address, link up).
class ContextFixture : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("QEL_NET_LOOPBACK", "off", 1);
        platform::net::Interface eth;
        eth.name = "eth0";
        eth.index = 2;
        eth.hardwareAddressLength = 6;
        eth.link = LinkState::Up;
        // The address is in network byte order: read as a little-endian number, 0x0201A8C0 lies in
        // memory as C0 A8 01 02, which is 192.168.1.2.
        eth.addresses.push_back(platform::net::InterfaceAddress{0x0201A8C0, 0, 0});
        // A copy of the first adapter that differs only in index and link. Selecting entry 1 is
        // how the tests get a link that is down.
        platform::net::Interface eth1 = eth;
        eth1.index = 3;
        eth1.link = LinkState::Down;
        mFake.interfaces = {eth, eth1};
        // Installed before the system is created and removed only after it is deleted, so the
        // system runs on the fake for its whole life. The fake is passed by pointer and has to
        // outlive that span.
        platform::net::installFakeNetwork(&mFake);
        mSystem = new VxNetSystem(nullptr);
        mContext = static_cast<VxNetLanPlayerContext*>(mSystem->createPlayerContext(0, VxNetSystem::PLATFORM_LAN));
        mContext->setListener(&mListener);
    }
    void TearDown() override {
        delete mContext;
        delete mSystem;
        platform::net::installFakeNetwork(nullptr);
        unsetenv("QEL_NET_LOOPBACK");
    }
    // One step of the system, then one of the context. Requests queued since the last step take
    // effect here and not earlier.
    void frame() {
        mSystem->update();
        mContext->update();
    }

    platform::net::FakeNetwork mFake;
    VxNetSystem* mSystem = nullptr;
    VxNetLanPlayerContext* mContext = nullptr;
    Listener mListener;
};

}  // namespace

TEST_F(ContextFixture, StartAndStopWithModes) {
    // The context enters itself in the system's table under the index it was created with.
    EXPECT_EQ(mSystem->mPlayerContexts[0], mContext);
    EXPECT_EQ(mContext->getMode(), 1);
    u32 seq = 0;
    mContext->start(&seq, 1);  // the current mode: no mode change
    EXPECT_NE(seq, 0u);
    frame();
    EXPECT_EQ(mListener.started, 1);
    EXPECT_TRUE(mListener.modes.empty());
    EXPECT_EQ(mContext->mIsStartSucceed, 1);

    mContext->start(nullptr, 2);  // mode 2 empties the id list and says so
    frame();
    EXPECT_EQ(mListener.modes, std::vector<s32>{2});
    EXPECT_EQ(mListener.statuses, std::vector<s32>{0});
    EXPECT_EQ(mListener.idLists, 1);
    EXPECT_EQ(mListener.started, 2);

    mContext->start(nullptr, 0);  // no mode
    frame();
    EXPECT_EQ(mListener.startFailed, 1);
    // An unusable mode fails only the request; the context can still take others afterwards.
    EXPECT_EQ(mListener.failure.mNo, VxNetPlayerContextBase::E_NO_MODE);
    EXPECT_FALSE(mContext->isFatal());

    mContext->stop(nullptr);
    frame();
    EXPECT_EQ(mListener.stopped, 1);
    EXPECT_EQ(mContext->mIsStartSucceed, 0);
    EXPECT_EQ(mContext->mStarted, 0);

    // A code the context does not have is refused, with its listener told.
    u32 other = 0;
    // Goes straight to the queue, since start() and stop() can't produce such a code. The refusal
    // comes with the next update, and the request then leaves the queue, so the context is not
    // busy.
    mContext->mQueue.start(&other, 0x1FF, VxNetRequest::FLAG_NEED_ANSWER, 0, nullptr);
    EXPECT_EQ(mListener.refused, 0);
    frame();
    EXPECT_EQ(mListener.refused, 1);
    EXPECT_EQ(mListener.failure.mNo, static_cast<s32>(0x80000003));
    EXPECT_FALSE(mContext->isBusy());
}

TEST_F(ContextFixture, InterfaceForwardingAndLocalId) {
    EXPECT_TRUE(mContext->isAvailable());
    EXPECT_TRUE(mContext->hasAddress());
    EXPECT_TRUE(mContext->isLinkUp());
    // Both adapters count, including the one whose link is down.
    EXPECT_EQ(mContext->getAddressNum(), 2u);
    EXPECT_EQ(mContext->getEntryNum(), 2u);
    u32 ip = 0;
    mContext->getAddress(0, &ip);
    EXPECT_EQ(ip, 0x0201A8C0u);
    EXPECT_EQ(mContext->getZero(), 0u);
    s64 t;
    EXPECT_FALSE(mContext->getNetworkTime(&t));

    VxNetUniqueId id;
    mContext->makeLocalId(&id);
    EXPECT_EQ(id.getKind(), VxNetUniqueId::KIND_LAN);
    char text[32];
    id.toText(text, sizeof text);
    char want[32];
    // The id's text is the address followed by the process id, eight hex digits each. The address
    // bytes C0 A8 01 02 give C0A80102, and process 4660 would add 00001234.
    snprintf(want, sizeof want, "C0A80102%08X", static_cast<u32>(getpid()));
    EXPECT_STREQ(text, want);

    // The count is taken first, so the check proves that selecting another entry reads the link
    // exactly once, without waiting for a frame.
    const u32 reads = mFake.linkReads;
    mContext->selectEntry(1);  // another entry: its link state at once
    EXPECT_EQ(mFake.linkReads, reads + 1);
    EXPECT_FALSE(mContext->isLinkUp());
    EXPECT_EQ(mContext->getSelected(), 1u);
}

TEST_F(ContextFixture, LinkDownWhileStartedFailsTheContextAndItsChildren) {
    mContext->selectEntry(1);  // its link is down
    mContext->start(nullptr, 3);
    frame();
    ASSERT_EQ(mListener.modes, std::vector<s32>{3});
    // The mode change carries the bad link as status 0x82, where a context with a good link
    // reports 0. The start request itself is still answered with success, so started alone does
    // not prove a working context.
    EXPECT_EQ(mListener.statuses, std::vector<s32>{0x82});
    EXPECT_EQ(mListener.started, 1);  // the start still succeeds
    EXPECT_EQ(mContext->mFatal.mNo, VxNetPlayerContextBase::E_LINK_DOWN);
    VxNetServiceError* errors = VxNetServiceError::getInstance();
    ASSERT_NE(errors, nullptr);
    // The context's failure is also entered in the shared error object, here in its first slot.
    EXPECT_EQ(errors->mSlots[0].mLevel, 3);
    EXPECT_EQ(errors->mSlots[0].mRecord.mNo, VxNetPlayerContextBase::E_LINK_DOWN);

    // A failed context refuses start, not stop.
    mContext->start(nullptr, 3);
    mContext->stop(nullptr);
    // A single frame works off both queued requests: the start is refused with the context's own
    // error, and the stop goes through.
    frame();
    EXPECT_EQ(mListener.startFailed, 1);
    EXPECT_EQ(mListener.failure.mNo, VxNetPlayerContextBase::E_LINK_DOWN);
    EXPECT_EQ(mListener.stopped, 1);

    // A session service under it takes the failure over.
    class SessionListener : public VxNetSessionServiceListener {
    public:
        VxNetFatal failure = {0, 0, 0};
        s32 closed = 0;
        void onServiceFailed(const VxNetFatal& record) override { failure = record; }
        void onServiceClosed() override { ++closed; }
    } sessionListener;
    mSystem->mpInterface->mPort[0] = nettest::pickPublicPort();
    VxNetSessionServiceBase* service = mSystem->createSessionService(mContext, VxNetSystem::PLATFORM_LAN);
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(mContext->mChildren[0], service);
    service->setListener(&sessionListener);
    // One update is enough for the service to find its parent failed, copy the error and, with
    // nothing queued, close.
    service->update();
    EXPECT_EQ(sessionListener.failure.mNo, VxNetPlayerContextBase::E_LINK_DOWN);
    EXPECT_EQ(service->getFailState(), 3);  // nothing queued: closed in the same update
    EXPECT_EQ(sessionListener.closed, 1);
    delete service;
    // Deleting the service clears its slot in the parent, which is deleted later in TearDown.
    EXPECT_EQ(mContext->mChildren[0], nullptr);
}

// A link probe that fails (the adapter's state cannot be read, as on a
// starved or short-handed machine) while the net system starts is no news
// of the link: the start succeeds and the context stays well. The link is
// read down later: the context fails then.
TEST(ContextLinkProbe, AProbeThatFailsAtStartUpIsNotALinkDown) {
    setenv("QEL_NET_LOOPBACK", "off", 1);
    platform::net::Interface eth;
    eth.name = "eth0";
    eth.index = 2;
    eth.hardwareAddressLength = 6;
    eth.link = LinkState::Unknown;
    eth.addresses.push_back(platform::net::InterfaceAddress{0x0201A8C0, 0, 0});
    platform::net::FakeNetwork fake;
    fake.interfaces = {eth};
    platform::net::installFakeNetwork(&fake);
    VxNetSystem* system = new VxNetSystem(nullptr);
    auto* context = static_cast<VxNetLanPlayerContext*>(system->createPlayerContext(0, VxNetSystem::PLATFORM_LAN));
    Listener listener;
    context->setListener(&listener);
    // Proves that the link was probed during start-up; otherwise the context might stay well
    // merely because nobody had looked.
    EXPECT_GE(fake.linkReads, 1u);
    context->start(nullptr, 2);
    for (int i = 0; i < 3; ++i) {
        system->update();
        context->update();
    }
    EXPECT_EQ(listener.started, 1);
    EXPECT_EQ(listener.statuses, std::vector<s32>{0});
    EXPECT_FALSE(context->isFatal());

    // The system works on this same fake through the installed pointer, so the change is there for
    // the next read.
    fake.interfaces[0].link = LinkState::Down;
    context->selectEntry(1);  // a read of the link now (entry 1 is no adapter: no news)
    // Selecting a different entry reads its link at once. Going to 1 and back therefore makes this
    // call read entry 0, which is now down.
    context->selectEntry(0);
    context->update();
    EXPECT_EQ(context->mFatal.mNo, VxNetPlayerContextBase::E_LINK_DOWN);
    // The context goes first, then the system, and the fake is taken out last, while the local
    // object it points to still exists.
    delete context;
    delete system;
    platform::net::installFakeNetwork(nullptr);
    unsetenv("QEL_NET_LOOPBACK");
}

TEST_F(ContextFixture, DestroyingAStartedContextStopsIt) {
    mContext->start(nullptr, 1);
    frame();
    ASSERT_EQ(mContext->mStarted, 1);
    // The session service under it outlives it and then misses its parent.
    mSystem->mpInterface->mPort[0] = nettest::pickPublicPort();
    VxNetSessionServiceBase* service = mSystem->createSessionService(mContext, VxNetSystem::PLATFORM_LAN);
    delete mContext;
    // Leaves TearDown nothing to delete twice.
    mContext = nullptr;
    EXPECT_EQ(mListener.destroyed, 1);
    EXPECT_EQ(mSystem->mPlayerContexts[0], nullptr);
    service->update();
    // The service learns of the loss in its own update and fails with an error of its own, as
    // there is no parent left to take one from.
    EXPECT_EQ(service->mFatal.mNo, VxNetSessionServiceBase::E_NO_PARENT);
    // Deleted here because the fixture does not know the service, and before TearDown deletes the
    // system it was made by.
    delete service;
}

TEST(VxNetPlayerContextTest, WithoutNetSystem) {
    VxNetLanPlayerContext context(0);
    Listener listener;
    context.setListener(&listener);
    context.update();
    // The missing net system is a failure of the context, found in its first update. Queries still
    // answer: the link counts as down and the local id stays invalid.
    EXPECT_EQ(context.mFatal.mNo, VxNetPlayerContextBase::E_NO_NET_SYSTEM);
    EXPECT_FALSE(context.isLinkUp());
    VxNetUniqueId id;
    context.makeLocalId(&id);
    EXPECT_FALSE(id.isValid());
    context.start(nullptr, 1);
    context.update();
    EXPECT_EQ(listener.startFailed, 1);
    // The refused start reports the error the context had already failed with.
    EXPECT_EQ(listener.failure.mNo, VxNetPlayerContextBase::E_NO_NET_SYSTEM);
}

TEST(VxNetUniqueIdListTest, ClearAndCopyValid) {
    VxNetUniqueIdList list;
    const u8 value[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    list.mIds[0].set(1, value, 8);
    list.mIds[2].set(2, value, 8);
    list.mCount = 3;
    u8 m0[64], m2[64];
    VxNetBuffer out[3];
    out[0].attachClear(m0, sizeof m0);
    out[2].attachClear(m2, sizeof m2);  // out[1] has no memory
    EXPECT_EQ(list.copyValid(out, 3), 3);
    // Both ids hold the same value bytes, so the 1 and the 2 at the front are their kinds. Each id
    // goes to the buffer at its own position: the id at 2 lands in out[2] although entry 1 is
    // unset.
    EXPECT_EQ(m0[0], 1);
    EXPECT_EQ(m2[0], 2);
    list.mCount = 500;  // never past the list
    // The result follows the list's count, limited to its capacity, and not the number of ids
    // written: above it is 3 with two ids copied, and here a count of 500 gives kCapacity.
    EXPECT_EQ(list.copyValid(out, 3), VxNetUniqueIdList::kCapacity);
    list.clear();
    EXPECT_EQ(list.mCount, 0);
    EXPECT_FALSE(list.mIds[0].isValid());
}

}  // namespace player_context_test
