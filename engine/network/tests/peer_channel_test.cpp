/*
 * Runs a peer channel against real UDP sockets on loopback and checks what it sends, delivers and
 * reports. The fixture builds a net system, a player context and the channel, in that order, and
 * deletes them in reverse. Opening is asynchronous: open() queues a request, update() carries it
 * out, and the outcome reaches the listener, which stores it for the test to read. The helpers
 * therefore keep updating the channel until the awaited event is recorded or a bounded wait ends.
 * Sends need no update, so most tests check them directly at the receiving socket.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <stdlib.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/network/VxNetPeerChannel.h"
#include "engine/network/VxNetPlayerContext.h"
#include "engine/network/VxNetSystem.h"
#include "platform/net/Socket.h"
#include "platform/sys/Thread.h"
#include "testing/Eventually.h"

namespace peer_channel_test {

namespace {

using platform::net::Endpoint;

// Held in network byte order, the form in which Endpoint carries an ip in these tests.
const u32 kLoopbackIp = htonl(INADDR_LOOPBACK);

struct Received {
    s32 index;
    std::string bytes;
};

// Turns each callback into a count or a list entry, so tests can check how often and in what order
// things happened. Service, peer and open failures all write the same failure record, so it holds
// only the latest one and has to be read before another failure comes in.
class Recorder : public VxNetPeerChannelListener {
public:
    void onServiceDestroyed() override { ++destroyed; }
    void onServiceClosed() override { ++closed; }
    void onServiceFailed(const VxNetFatal& record) override {
        ++failed;
        failure = record;
    }
    void onPeerFailed(s32 index, const VxNetFatal& record) override {
        peerFailed.push_back(index);
        failure = record;
    }
    void onReceived(s32 index, const void* data, s32 size) override {
        // Builds the string from pointer and size, so zero bytes are kept and the bytes stay
        // readable after the callback returns.
        received.push_back(Received{index, std::string(static_cast<const char*>(data), static_cast<size_t>(size))});
    }
    void onOpened(u32 sequence, s32 index) override { opened.push_back({sequence, index}); }
    void onOpenFailed(u32 sequence, const VxNetFatal& record) override {
        openFailed.push_back(sequence);
        failure = record;
    }

    s32 destroyed = 0, closed = 0, failed = 0;
    VxNetFatal failure = {0, 0, 0};
    std::vector<s32> peerFailed;
    std::vector<Received> received;
    // Pairs the sequence number that open() gave with the table index the peer received.
    std::vector<std::pair<u32, s32>> opened;
    std::vector<u32> openFailed;
};

// A program at the far end: a plain UDP socket on loopback.
struct Peer {
    platform::net::Socket socket;
    Endpoint local = {0, 0};

    // Port 0 lets the system choose a free port, which is why the endpoint is read back after the
    // bind: address() hands that port to the channel.
    explicit Peer(u16 port = 0) {
        EXPECT_TRUE(socket.open(platform::net::SocketKind::Datagram));
        EXPECT_TRUE(socket.setNonBlocking());
        EXPECT_TRUE(socket.bind(Endpoint{kLoopbackIp, port}));
        EXPECT_TRUE(socket.localEndpoint(&local));
        local.ip = kLoopbackIp;
    }
    // localPort is the port the channel's own socket should bind, not one of this peer. It counts
    // only for the open that creates the socket; 0 asks for no particular port.
    VxNetPeerAddress address(u16 localPort = 0) const { return VxNetPeerAddress{local.ip, local.port, localPort}; }
    void sendTo(u16 port, const std::string& bytes) {
        EXPECT_EQ(socket.sendTo(Endpoint{kLoopbackIp, port}, bytes.data(), bytes.size()),
                  static_cast<long>(bytes.size()));
    }
    // Waits (bounded) for one datagram; empty when none came.
    std::string receive() {
        char buffer[2048];
        std::string got;
        testing_wait::eventually([&] {
            Endpoint from = {0, 0};
            bool truncated = false;
            const long n = socket.receiveFrom(buffer, sizeof buffer, &from, &truncated);
            // The socket does not block, so a negative result mostly means nothing has arrived yet
            // and the wait goes on. A truncated datagram is skipped the same way. An empty
            // datagram ends the wait with an empty string, so callers can't tell it from a
            // timeout.
            if (n < 0 || truncated) return false;
            got.assign(buffer, static_cast<size_t>(n));
            return true;
        });
        return got;
    }
};

class PeerChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("QEL_NET_LOOPBACK", "on", 1);
        mSystem = new VxNetSystem(nullptr);
        mContext = mSystem->createPlayerContext(0, VxNetSystem::PLATFORM_LAN);
        ASSERT_NE(mContext, nullptr);
        // A platform value other than the LAN one yields no channel, and the refusal does not stop
        // the next call from making one.
        EXPECT_EQ(mSystem->createPeerChannel(mContext, VxNetSystem::PLATFORM_LAN + 1), nullptr);
        mChannel = static_cast<VxNetPeerChannel*>(mSystem->createPeerChannel(mContext, VxNetSystem::PLATFORM_LAN));
        ASSERT_NE(mChannel, nullptr);
        mChannel->setListener(&mEvents);
    }
    void TearDown() override {
        // The channel goes before its context, and the context before the system. A test that has
        // already deleted the channel sets the pointer to null, which makes this delete do
        // nothing. mEvents is a fixture member, so it is still alive for the callback made during
        // destruction.
        delete mChannel;
        delete mContext;
        delete mSystem;
        unsetenv("QEL_NET_LOOPBACK");
    }

    // Updates the channel until the condition holds (bounded).
    bool runUntil(const std::function<bool()>& condition) {
        // Each try updates before it tests, so the channel gets an update even when the condition
        // already holds.
        return testing_wait::eventually([&] {
            mChannel->update();
            return condition();
        });
    }
    // Opens a peer and answers its index, -1 when the open failed.
    s32 openPeer(const VxNetPeerAddress& address) {
        u32 sequence = 0;
        mChannel->open(&sequence, &address);
        EXPECT_NE(sequence, 0u);
        // Earlier tries may have left events behind, so only growth beyond these counts is this
        // request's outcome. The counts are taken after open(), which works because open() only
        // queues and nothing is reported before the next update. A wait that runs out also ends in
        // -1.
        const size_t opened = mEvents.opened.size(), failed = mEvents.openFailed.size();
        runUntil([&] { return mEvents.opened.size() > opened || mEvents.openFailed.size() > failed; });
        if (mEvents.opened.size() > opened) {
            EXPECT_EQ(mEvents.opened.back().first, sequence);
            return mEvents.opened.back().second;
        }
        return -1;
    }
    // Answers 0 while the channel has no socket, that is, before the first open and after the last
    // close.
    u16 channelPort() {
        Endpoint local = {0, 0};
        if (!mChannel->mpSocket || !mChannel->mpSocket->getPlatformSocket().localEndpoint(&local)) return 0;
        return local.port;
    }
    // Everything the peer sent before has been handled once a last datagram
    // from it has (one socket, taken in order); that one is not kept.
    void settle(Peer& from) {
        // The sender must be a peer the channel has open; otherwise its marker would be dropped
        // and the wait would fail. A failed ASSERT in here leaves only this helper, and the
        // calling test runs on.
        const size_t before = mEvents.received.size();
        from.sendTo(channelPort(), "settled");
        ASSERT_TRUE(runUntil([&] { return mEvents.received.size() > before; }));
        ASSERT_EQ(mEvents.received.back().bytes, "settled");
        mEvents.received.pop_back();
    }

    VxNetSystem* mSystem = nullptr;
    VxNetPlayerContextBase* mContext = nullptr;
    VxNetPeerChannel* mChannel = nullptr;
    Recorder mEvents;
};

TEST_F(PeerChannelTest, OpenedPeerExchangesDatagramsBothWays) {
    Peer a;
    ASSERT_EQ(openPeer(a.address()), 0);
    EXPECT_TRUE(mChannel->isOpen(0));
    EXPECT_FALSE(mChannel->isOpen(1));
    EXPECT_FALSE(mChannel->isOpen(-1));
    // The table has sixteen entries, 0 to 15, so 16 is the first index past its end; like -1 it
    // answers false.
    EXPECT_FALSE(mChannel->isOpen(16));
    const u16 port = channelPort();
    ASSERT_NE(port, 0);

    EXPECT_EQ(mChannel->send(0, "hello", 5), 5);
    EXPECT_EQ(a.receive(), "hello");

    a.sendTo(port, "one");
    a.sendTo(port, "two");
    // The two datagrams may be taken in different updates, so the wait is for both and not for the
    // first.
    ASSERT_TRUE(runUntil([&] { return mEvents.received.size() >= 2; }));
    EXPECT_EQ(mEvents.received[0].index, 0);
    EXPECT_EQ(mEvents.received[0].bytes, "one");
    EXPECT_EQ(mEvents.received[1].bytes, "two");
}

// All three sockets share the loopback ip, so the port alone tells them apart. The stranger sends
// first: if its datagram were let through, it would be recorded before the one from b. Index 1
// shows that the sender was matched to b's entry.
TEST_F(PeerChannelTest, DatagramsOfUnknownSendersAreDropped) {
    Peer a, b, stranger;
    ASSERT_EQ(openPeer(a.address()), 0);
    ASSERT_EQ(openPeer(b.address()), 1);
    const u16 port = channelPort();

    // A known ip with another port is someone else too.
    stranger.sendTo(port, "stranger");
    b.sendTo(port, "from b");
    ASSERT_TRUE(runUntil([&] { return !mEvents.received.empty(); }));
    settle(b);
    ASSERT_EQ(mEvents.received.size(), 1u);
    EXPECT_EQ(mEvents.received[0].index, 1);
    EXPECT_EQ(mEvents.received[0].bytes, "from b");
}

TEST_F(PeerChannelTest, DatagramsThatDoNotFitOrAreEmptyAreNotDelivered) {
    Peer a;
    ASSERT_EQ(openPeer(a.address()), 0);
    const u16 port = channelPort();

    // The limit is 1024 bytes: one byte more is dropped whole, not cut down, and exactly 1024 is
    // delivered. The two unwanted datagrams go first, so they have been dealt with by the time the
    // good one arrives.
    a.sendTo(port, std::string(1025, 'x'));
    a.sendTo(port, std::string());
    a.sendTo(port, std::string(1024, 'y'));
    ASSERT_TRUE(runUntil([&] { return !mEvents.received.empty(); }));
    settle(a);
    ASSERT_EQ(mEvents.received.size(), 1u);
    EXPECT_EQ(mEvents.received[0].bytes, std::string(1024, 'y'));
    // An empty datagram is no failure of the channel.
    EXPECT_FALSE(mChannel->isFatal());
    EXPECT_EQ(mEvents.failed, 0);
}

// A send to one open entry returns the bytes sent; a free or missing entry gives 0 and no error.
// Index -1 sends to every open peer and also returns 0, so its result does not tell whether anyone
// was reached.
TEST_F(PeerChannelTest, SendIndexRules) {
    EXPECT_EQ(mChannel->send(-1, "x", 1), 0);  // nobody in use
    Peer a, b;
    ASSERT_EQ(openPeer(a.address()), 0);
    ASSERT_EQ(openPeer(b.address()), 1);

    EXPECT_EQ(mChannel->send(5, "x", 1), 0);  // free entry
    EXPECT_EQ(mChannel->send(16, "x", 1), 0);  // no such entry
    EXPECT_EQ(mChannel->send(-2, "x", 1), 0);
    EXPECT_EQ(mChannel->send(-1, "all", 3), 0);
    EXPECT_EQ(a.receive(), "all");
    EXPECT_EQ(b.receive(), "all");

    mChannel->close(0);
    EXPECT_FALSE(mChannel->isOpen(0));
    EXPECT_EQ(mChannel->send(0, "x", 1), 0);
    EXPECT_EQ(mChannel->send(-1, "rest", 4), 0);
    EXPECT_EQ(b.receive(), "rest");
    // Open again, the entry's first datagram is the first that reaches it.
    ASSERT_EQ(openPeer(a.address()), 0);
    // Had "x" or "rest" gone to a while its entry was closed, a would read that first. The
    // reopened peer gets entry 0 back although higher entries are free too.
    EXPECT_EQ(mChannel->send(0, "reopened", 8), 8);
    EXPECT_EQ(a.receive(), "reopened");
}

TEST_F(PeerChannelTest, BadSendArgumentsLeaveTheChannelWorking) {
    Peer a;
    ASSERT_EQ(openPeer(a.address()), 0);
    EXPECT_EQ(mChannel->send(0, "x", -1), VxNetPeerChannelBase::E_ARGUMENT);
    EXPECT_EQ(mChannel->send(0, nullptr, 4), VxNetPeerChannelBase::E_ARGUMENT);
    // Null data is an error only together with a size: null with 4 bytes is refused, null with 0
    // bytes is a send of nothing. Neither case closes the entry, unlike a send the system refuses.
    EXPECT_EQ(mChannel->send(0, nullptr, 0), 0);
    EXPECT_TRUE(mChannel->isOpen(0));
    a.sendTo(channelPort(), "still");
    ASSERT_TRUE(runUntil([&] { return !mEvents.received.empty(); }));
    EXPECT_EQ(mEvents.received[0].bytes, "still");
    EXPECT_FALSE(mChannel->isFatal());
}

TEST_F(PeerChannelTest, SendFailureClosesOnlyThatPeer) {
    Peer a, b;
    ASSERT_EQ(openPeer(a.address()), 0);
    ASSERT_EQ(openPeer(b.address()), 1);
    // Too large for a UDP datagram: the system refuses the send.
    const std::vector<char> huge(70000, 'z');
    const s32 result = mChannel->send(0, huge.data(), static_cast<s32>(huge.size()));
    EXPECT_LT(result, 0);
    // The listener is told from within send(): no update runs between the call and this check. The
    // record carries the same number that send() returned.
    ASSERT_EQ(mEvents.peerFailed.size(), 1u);
    EXPECT_EQ(mEvents.peerFailed[0], 0);
    EXPECT_EQ(mEvents.failure.mNo, result);
    EXPECT_FALSE(mChannel->isOpen(0));
    EXPECT_TRUE(mChannel->isOpen(1));
    EXPECT_FALSE(mChannel->isFatal());
    EXPECT_EQ(mChannel->send(1, "ok", 2), 2);
    EXPECT_EQ(b.receive(), "ok");
}

TEST_F(PeerChannelTest, HeldSendsGoOutInOrderAtTheFlush) {
    Peer a, b, other;
    ASSERT_EQ(openPeer(a.address()), 0);
    ASSERT_EQ(openPeer(b.address()), 1);
    std::vector<std::string> toA;
    // Four messages of 416 bytes and one of 100, each filled with its own letter from 'a' to 'e',
    // so a lost, merged or reordered datagram shows in the comparison.
    for (int k = 0; k < 5; ++k) toA.push_back(std::string(k < 4 ? 416 : 100, static_cast<char>('a' + k)));
    mChannel->holdSends();
    // A held send already returns its full size, so the result means accepted, not yet sent.
    for (const std::string& m : toA)
        EXPECT_EQ(mChannel->send(0, m.data(), static_cast<s32>(m.size())), static_cast<s32>(m.size()));
    // Nothing has gone yet: a datagram sent behind them arrives first.
    other.sendTo(a.local.port, "marker");
    EXPECT_EQ(a.receive(), "marker");
    // A datagram to another peer sends the held ones first, then waits too.
    EXPECT_EQ(mChannel->send(1, "to b", 4), 4);
    // These are read before flushSends() is called, so it was the send to b that pushed them out.
    // The order in which they arrive is the order of the sends.
    for (const std::string& m : toA) EXPECT_EQ(a.receive(), m);
    EXPECT_EQ(mChannel->send(0, "last", 4), 4);
    mChannel->flushSends();
    EXPECT_EQ(b.receive(), "to b");
    EXPECT_EQ(a.receive(), "last");

    // A peer closed while datagrams to it are held gets none of them.
    mChannel->holdSends();
    // The 4 returned here is no promise of delivery: the close that follows discards the datagram.
    EXPECT_EQ(mChannel->send(1, "lost", 4), 4);
    mChannel->close(1);
    mChannel->flushSends();
    other.sendTo(b.local.port, "after");
    EXPECT_EQ(b.receive(), "after");
    // After the flush, sends go at once again.
    EXPECT_EQ(mChannel->send(0, "now", 3), 3);
    EXPECT_EQ(a.receive(), "now");
    EXPECT_TRUE(mEvents.peerFailed.empty());
}

// All entries share one socket. The first open creates it, and it goes when the last entry in use
// is closed, so closing entry 0 leaves it in place for entry 1.
TEST_F(PeerChannelTest, SocketLivesWhileAnEntryIsInUse) {
    Peer a, b;
    ASSERT_EQ(openPeer(a.address()), 0);
    const u16 first = channelPort();
    // A later open reuses the socket and ignores its local port.
    ASSERT_EQ(openPeer(b.address(static_cast<u16>(first == 40000 ? 40001 : 40000))), 1);
    EXPECT_EQ(channelPort(), first);

    mChannel->close(0);
    EXPECT_NE(mChannel->mpSocket, nullptr);
    mChannel->close(1);
    EXPECT_EQ(mChannel->mpSocket, nullptr);
    mChannel->close(1);  // already free

    // The next open makes a new socket bound to its local port.
    u16 wanted = 0;
    {
        // Borrows a free port from the system. The inner block ends the probe's life before the
        // channel tries to bind the same port.
        Peer probe;
        wanted = probe.local.port;
    }
    ASSERT_EQ(openPeer(a.address(wanted)), 0);
    EXPECT_EQ(channelPort(), wanted);
}

TEST_F(PeerChannelTest, OpenFailures) {
    // The local port is taken: the bind fails, the entry and socket go.
    Peer holder;
    // Asks the channel to bind the very port the holder is sitting on.
    ASSERT_EQ(openPeer(holder.address(holder.local.port)), -1);
    EXPECT_EQ(mEvents.failure.mNo, VXNET_E_SOCKET_BIND);
    EXPECT_EQ(mChannel->mpSocket, nullptr);
    EXPECT_FALSE(mChannel->isFatal());

    // No address.
    u32 sequence = 0;
    mChannel->open(&sequence, nullptr);
    // The bind failure above was the first entry in openFailed, so this request's failure makes it
    // two.
    ASSERT_TRUE(runUntil([&] { return mEvents.openFailed.size() == 2; }));
    EXPECT_EQ(mEvents.openFailed.back(), sequence);
    EXPECT_EQ(mEvents.failure.mNo, VxNetPeerChannelBase::E_ARGUMENT);

    // Sixteen peers fill the table; the seventeenth finds no entry.
    std::vector<Peer> peers(17);
    for (s32 i = 0; i < 16; ++i) ASSERT_EQ(openPeer(peers[static_cast<size_t>(i)].address()), i);
    // Entries 0 to 15 are taken by now. A full table fails this one request and leaves the channel
    // itself well.
    EXPECT_EQ(openPeer(peers[16].address()), -1);
    EXPECT_EQ(mEvents.failure.mNo, VxNetPeerChannelBase::E_NO_SLOT);
    EXPECT_FALSE(mChannel->isFatal());
}

TEST_F(PeerChannelTest, OpensQueuedTogetherTakeSuccessiveEntries) {
    std::vector<Peer> peers(4);
    std::vector<VxNetPeerAddress> addresses;
    for (Peer& p : peers) addresses.push_back(p.address());
    u32 sequences[4] = {};
    for (int i = 0; i < 4; ++i) mChannel->open(&sequences[i], &addresses[static_cast<size_t>(i)]);
    addresses.clear();  // the requests hold their own copies
    ASSERT_TRUE(runUntil([&] { return mEvents.opened.size() == 4; }));
    for (int i = 0; i < 4; ++i) {
        // The requests are carried out in the order they were queued, so request i gets entry i
        // and reports its own sequence number.
        EXPECT_EQ(mEvents.opened[static_cast<size_t>(i)].first, sequences[i]);
        EXPECT_EQ(mEvents.opened[static_cast<size_t>(i)].second, i);
    }
    // Reaching all four peers shows that the entries work from the copied addresses, since the
    // vector was emptied before the first update.
    mChannel->send(-1, "q", 1);
    for (Peer& p : peers) EXPECT_EQ(p.receive(), "q");
}

TEST_F(PeerChannelTest, StorageRequestDoesNotKeepTheQueueBusy) {
    u32 sequence = 0;
    mChannel->queueStorageRequest(&sequence);
    EXPECT_NE(sequence, 0u);
    // One plain update has to finish the request; no repeated tries are made here.
    mChannel->update();
    EXPECT_FALSE(mChannel->isBusy());
    EXPECT_TRUE(mEvents.openFailed.empty());
}

TEST_F(PeerChannelTest, DestructionClosesPeersAndLeavesTheParent) {
    Peer a;
    ASSERT_EQ(openPeer(a.address()), 0);
    u32 sequence = 0;
    const VxNetPeerAddress address = a.address();
    mChannel->open(&sequence, &address);  // still queued when destroyed
    delete mChannel;
    // Keeps TearDown from deleting the channel a second time.
    mChannel = nullptr;
    EXPECT_EQ(mEvents.destroyed, 1);
    // The parent keeps its child slots and has the channel's slot set to null, so it holds no
    // pointer to the deleted channel.
    for (VxNetService* child : mContext->mChildren) EXPECT_EQ(child, nullptr);
}

TEST(PeerChannelWithoutParent, FailsReportsAndCloses) {
    setenv("QEL_NET_LOOPBACK", "on", 1);
    VxNetSystem system(nullptr);
    // Declared outside the inner block so that it outlives the channel, which reports its
    // destruction at the block's end.
    Recorder events;
    {
        VxNetPeerChannel channel(nullptr);
        channel.setListener(&events);
        Peer a;
        const VxNetPeerAddress address = a.address();
        u32 sequence = 0;
        channel.open(&sequence, &address);
        // Ten updates are the most allowed for going from the failure to the closed state. On the
        // way the queued open is answered with a failure, so its caller isn't left waiting.
        for (int i = 0; i < 10 && events.closed == 0; ++i) channel.update();
        EXPECT_EQ(events.failed, 1);
        EXPECT_EQ(events.closed, 1);
        EXPECT_EQ(events.failure.mNo, VxNetPeerChannelBase::E_NO_PARENT);
        ASSERT_EQ(events.openFailed.size(), 1u);
        EXPECT_EQ(events.openFailed[0], sequence);
        EXPECT_TRUE(events.opened.empty());
        EXPECT_EQ(channel.getFailState(), 3);
        // A failed channel answers with its error, where a working one would return 0 for an entry
        // not in use.
        EXPECT_EQ(channel.send(0, "x", 1), VxNetPeerChannelBase::E_NO_PARENT);
        EXPECT_EQ(channel.mpSocket, nullptr);
    }
    EXPECT_EQ(events.destroyed, 1);
    unsetenv("QEL_NET_LOOPBACK");
}

}  // namespace

}  // namespace peer_channel_test
