// Two sessions' transports over real peer channels on 127.0.0.1, on the
// manual clock. A frame waits for a datagram only when the peer sent one in
// that frame (loopback does not lose datagrams), and reads it in the next,
// so nothing depends on how fast the machine is.

#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>

#include <vector>

#include "engine/network/VxNetPlayerContext.h"
#include "engine/network/VxNetSocket.h"
#include "engine/network/VxNetSystem.h"
#include "engine/network/tests/TransportTestSupport.h"
#include "platform/net/Socket.h"
#include "testing/Eventually.h"

namespace transport_loopback_test {

using namespace transporttest;

namespace {

int handleOf(VxNetPeerChannel* channel) {
    return channel && channel->mpSocket ? channel->mpSocket->getPlatformSocket().handle() : -1;
}

u16 portOf(VxNetPeerChannel* channel) {
    platform::net::Endpoint local = {0, 0};
    if (!channel || !channel->mpSocket || !channel->mpSocket->getPlatformSocket().localEndpoint(&local)) return 0;
    return local.port;
}

class TransportLoopbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("QEL_NET_LOOPBACK", "on", 1);
        mSystem = new VxNetSystem(nullptr);
        mContext = mSystem->createPlayerContext(0, VxNetSystem::PLATFORM_LAN);
        ASSERT_NE(mContext, nullptr);
        for (VxNetPeerChannel*& c : mChannel) {
            c = static_cast<VxNetPeerChannel*>(mSystem->createPeerChannel(mContext, VxNetSystem::PLATFORM_LAN));
            ASSERT_NE(c, nullptr);
        }
        // Each channel binds its socket with its first open: A opens a
        // stand-in first, so that B can open A's port, and A then B's.
        platform::net::Socket standIn;
        platform::net::Endpoint standInEnd = {0, 0};
        ASSERT_TRUE(standIn.open(platform::net::SocketKind::Datagram));
        ASSERT_TRUE(standIn.bind(platform::net::Endpoint{platform::net::loopbackIp(), 0}));
        ASSERT_TRUE(standIn.localEndpoint(&standInEnd));
        ASSERT_TRUE(open(mChannel[0], standInEnd.port, 0));
        ASSERT_TRUE(open(mChannel[1], portOf(mChannel[0]), 0));
        ASSERT_TRUE(open(mChannel[0], portOf(mChannel[1]), 1));
        mChannel[0]->close(0);
        mA.session.getConnect()->setLink(mChannel[0]);
        mB.session.getConnect()->setLink(mChannel[1]);
        mA.keyDirect(0, 1, 1);
        mB.keyDirect(0, 0, 0);
    }
    void TearDown() override {
        // The connection managers own the channels from setLink on.
        mA.session.getConnect()->setLink(nullptr);
        mB.session.getConnect()->setLink(nullptr);
        delete mContext;
        delete mSystem;
        unsetenv("QEL_NET_LOOPBACK");
    }

    // Opens the peer on 127.0.0.1:port and answers whether it is open at
    // the index.
    bool open(VxNetPeerChannel* channel, u16 port, s32 index) {
        const VxNetPeerAddress address = {platform::net::loopbackIp(), port, 0};
        u32 sequence = 0;
        channel->open(&sequence, &address);
        for (int i = 0; i < 100 && !channel->isOpen(index); ++i) channel->update();
        return sequence != 0 && channel->isOpen(index);
    }

    // One frame of both sessions: both take in what has arrived, then both
    // send; a side whose peer sent waits until its socket has the datagram.
    void frame(u32 ms) {
        mClock.advance(ms);
        // The channels and callbacks step; the connection managers stay out,
        // so that only the transport's own datagrams travel.
        mChannel[0]->update();
        mChannel[1]->update();
        mA.session.getCallback().update();
        mB.session.getCallback().update();
        mA.session.updateTransport();
        mB.session.updateTransport();
        const bool aSent = mA.route(0).mSinceSent == 0, bSent = mB.route(0).mSinceSent == 0;
        if (aSent) waitReadable(mChannel[1]);
        if (bSent) waitReadable(mChannel[0]);
    }
    static void waitReadable(VxNetPeerChannel* channel) {
        pollfd fd = {handleOf(channel), POLLIN, 0};
        if (fd.fd >= 0) ::poll(&fd, 1, testing_wait::kPatienceMs);
    }
    template <class Done>
    bool frameUntil(Done done, u32 ms, u32 step = 5) {
        for (u32 t = 0; t < ms && !done(); t += step) frame(step);
        return done();
    }

    ClockScope mClock;
    Node mA{0};
    Node mB{1};
    VxNetSystem* mSystem = nullptr;
    VxNetPlayerContextBase* mContext = nullptr;
    VxNetPeerChannel* mChannel[2] = {};
};

}  // namespace

TEST_F(TransportLoopbackTest, ReliableMessagesCrossInOrderBothWays) {
    std::vector<std::vector<u8>> toB, toA;
    const u32 sizes[] = {1, 64, 192, 193, 1000, 4096, 16384, 300};
    for (u32 i = 0; i < 8; ++i) {
        toB.push_back(pattern(sizes[i], i));
        toA.push_back(pattern(sizes[7 - i], 50 + i));
        ASSERT_TRUE(mA.send(1, toB.back()));
        ASSERT_TRUE(mB.send(0, toA.back()));
    }
    ASSERT_TRUE(
        frameUntil([&] { return mB.received.size() == toB.size() && mA.received.size() == toA.size(); }, 30000));
    for (u32 i = 0; i < toB.size(); ++i) {
        EXPECT_EQ(mB.received[i].bytes, toB[i]) << i;
        EXPECT_EQ(mB.received[i].sender, 0);
        EXPECT_EQ(mA.received[i].bytes, toA[i]) << i;
        EXPECT_EQ(mA.received[i].sender, 1);
    }
    EXPECT_EQ(mA.transport()->mDropped, 0u);
    EXPECT_EQ(mB.transport()->mDropped, 0u);
}

TEST_F(TransportLoopbackTest, IdleRoutesStayAliveOnKeepAlives) {
    frameUntil([] { return false; }, 5000, 50);
    // Each side heard the other within the last keep-alive period.
    EXPECT_LE(mA.route(0).mSinceReceived, 1100u);
    EXPECT_LE(mB.route(0).mSinceReceived, 1100u);
    // Keep-alives carry no sub-record.
    EXPECT_EQ(mA.route(0).mRecvSequence, 0u);
}

}  // namespace transport_loopback_test
