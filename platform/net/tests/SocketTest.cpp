/*
 * Drives the socket class against the real system: datagrams on loopback, runs of datagrams sent
 * in one call, readiness polling, port sharing, broadcast, error sorting and stream connections.
 * The sockets are mostly non-blocking, so a test repeats a call within a bounded wait until it
 * succeeds or gives an error other than having nothing yet. Ports are mostly chosen by the system
 * and read back, which keeps tests from colliding. Some out parameters are preset to the opposite
 * of what is expected, so that a call which leaves them unwritten is noticed.
 */
#include "platform/net/Socket.h"

#include "platform/net/Interface.h"
#include "testing/Eventually.h"
#include "testing/Netns.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <stdlib.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace platform::net;

namespace {

// A non-blocking datagram socket bound to ip and port (0: the system's choice).
bool openDatagram(Socket& s, uint32_t ip, uint16_t port, bool broadcast = false) {
    // Address reuse has to be asked for before bind() to have an effect on it. The chain stops at
    // the first step that fails.
    return s.open(SocketKind::Datagram) && s.setNonBlocking() && s.setReuseAddress() &&
        (!broadcast || s.setBroadcast()) && s.bind(Endpoint{ip, port});
}

uint16_t portOf(Socket& s) {
    Endpoint e = {0, 0};
    s.localEndpoint(&e);
    return e.port;
}

// Receives one datagram, waiting (bounded) while there is none yet.
long receiveWait(Socket& s, void* buffer, size_t capacity, Endpoint* from, bool* truncated = nullptr) {
    long n = -1;
    testing_wait::eventually([&] {
        n = s.receiveFrom(buffer, capacity, from, truncated);
        // A length of 0 counts as received. An error other than WouldBlock ends the wait too, with
        // -1 returned and lastError() left for the caller.
        return n >= 0 || classifyError(s.lastError()) != NetError::WouldBlock;
    });
    return n;
}

struct SocketLoopbackMode {
    explicit SocketLoopbackMode(bool on) { setenv("QEL_NET_LOOPBACK", on ? "on" : "off", 1); }
    ~SocketLoopbackMode() { unsetenv("QEL_NET_LOOPBACK"); }
};

}  // namespace

TEST(SocketTest, DatagramsOnLoopback) {
    Socket a, b;
    ASSERT_TRUE(openDatagram(a, loopbackIp(), 0));
    ASSERT_TRUE(openDatagram(b, loopbackIp(), 0));
    const uint16_t portA = portOf(a), portB = portOf(b);
    ASSERT_NE(portA, 0);

    char buffer[64];
    Endpoint from = {0, 0};
    // No datagram yet is -1 with WouldBlock, not 0, which stands for an empty datagram.
    EXPECT_EQ(a.receiveFrom(buffer, sizeof buffer, &from), -1);
    EXPECT_EQ(classifyError(a.lastError()), NetError::WouldBlock);

    ASSERT_EQ(b.sendTo(Endpoint{loopbackIp(), portA}, "hello", 5), 5);
    bool truncated = true;
    ASSERT_EQ(receiveWait(a, buffer, sizeof buffer, &from, &truncated), 5);
    EXPECT_FALSE(truncated);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    EXPECT_EQ(from.ip, loopbackIp());
    EXPECT_EQ(from.port, portB);

    // A datagram larger than the room gives what was copied, never more,
    // and says it was cut; the bytes past the room stay untouched.
    char room[80];
    // The call is told of 64 of the 80 bytes; the 16 behind them show a write past the room.
    std::memset(room, '-', sizeof room);
    std::vector<char> big(2000, 'x');
    ASSERT_EQ(b.sendTo(Endpoint{loopbackIp(), portA}, big.data(), big.size()), 2000);
    EXPECT_EQ(receiveWait(a, room, 64, &from, &truncated), 64);
    EXPECT_TRUE(truncated);
    EXPECT_EQ(std::string(room, 64), std::string(64, 'x'));
    EXPECT_EQ(std::string(room + 64, 16), std::string(16, '-'));
    // One that fits exactly is whole.
    ASSERT_EQ(b.sendTo(Endpoint{loopbackIp(), portA}, big.data(), 64), 64);
    EXPECT_EQ(receiveWait(a, room, 64, &from, &truncated), 64);
    EXPECT_FALSE(truncated);

    // An empty datagram is a datagram of length 0.
    ASSERT_EQ(b.sendTo(Endpoint{loopbackIp(), portA}, buffer, 0), 0);
    EXPECT_EQ(receiveWait(a, buffer, sizeof buffer, &from), 0);
}

TEST(SocketTest, ManyDatagramsLeaveOneByOneInOrder) {
    // Taken in one by one, and by a receiver that lets the system join them.
    for (bool joined : {false, true}) {
        SCOPED_TRACE(joined ? "joined receive" : "plain receive");
        Socket a, b;
        ASSERT_TRUE(openDatagram(a, loopbackIp(), 0));
        ASSERT_TRUE(openDatagram(b, loopbackIp(), 0));
        // A system that cannot join datagrams leaves only the plain round.
        if (joined && !a.setJoinedReceive()) continue;
        const Endpoint toA = {loopbackIp(), portOf(a)};
        // Runs of equal lengths ending on a shorter one, a longer one that
        // starts a run of its own, an empty datagram, a single one.
        const std::vector<std::vector<size_t>> cases = {
            {416, 416, 416, 100}, {100, 416, 416, 416}, {300, 0, 300}, {64}, {512, 512, 600, 600, 8}};
        for (const std::vector<size_t>& sizes : cases) {
            // The datagrams lie back to back. Byte i of datagram k is k * 37 + i modulo 256, so
            // the second starts at 37 and a mixed-up order or a wrong split shows in the bytes.
            std::vector<uint8_t> data;
            for (size_t k = 0; k < sizes.size(); ++k)
                for (size_t i = 0; i < sizes[k]; ++i) data.push_back(static_cast<uint8_t>(k * 37 + i));
            ASSERT_EQ(b.sendMany(toA, data.data(), sizes.data(), sizes.size()), sizes.size());
            const uint8_t* expected = data.data();
            for (size_t k = 0; k < sizes.size(); ++k) {
                // Larger than two of the longest datagrams here, so two glued together would give
                // a wrong length instead of a cut one.
                uint8_t buffer[2048];
                Endpoint from = {0, 0};
                bool truncated = true;
                ASSERT_EQ(receiveWait(a, buffer, sizeof buffer, &from, &truncated), static_cast<long>(sizes[k]))
                    << sizes.size() << " datagrams, number " << k;
                EXPECT_FALSE(truncated);
                EXPECT_EQ(std::memcmp(buffer, expected, sizes[k]), 0) << k;
                EXPECT_EQ(from.port, portOf(b));
                expected += sizes[k];
            }
        }
        // A datagram cut to the room is reported so, and the next one is whole.
        const std::vector<size_t> sizes = {400, 400, 400};
        const std::vector<uint8_t> data(1200, 7);
        ASSERT_EQ(b.sendMany(toA, data.data(), sizes.data(), sizes.size()), sizes.size());
        uint8_t small[100];
        Endpoint from = {0, 0};
        bool truncated = false;
        // The first of three 400-byte datagrams gives 100 bytes and loses the other 300. They must
        // not turn up as the next datagram, joined or not.
        EXPECT_EQ(receiveWait(a, small, sizeof small, &from, &truncated), 100);
        EXPECT_TRUE(truncated);
        uint8_t room[512];
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(receiveWait(a, room, sizeof room, &from, &truncated), 400);
            EXPECT_FALSE(truncated);
        }
    }
}

TEST(SocketTest, OnePollTellsWhichSocketsHaveSomethingToReceive) {
    Socket a, b, joined, closed;
    ASSERT_TRUE(openDatagram(a, loopbackIp(), 0));
    ASSERT_TRUE(openDatagram(b, loopbackIp(), 0));
    ASSERT_TRUE(openDatagram(joined, loopbackIp(), 0));
    // The checks are the same whether joining works or not; joins only words a failure message.
    const bool joins = joined.setJoinedReceive();
    // A socket never opened and a null pointer are allowed in the list and come out as not
    // readable, without failing the call.
    Socket* sockets[] = {&a, &b, &joined, &closed, nullptr};
    bool readable[5];
    auto poll = [&] {
        // Preset to true, so an entry the call leaves unwritten is caught.
        std::fill(std::begin(readable), std::end(readable), true);
        return Socket::pollReadable(sockets, 5, readable);
    };
    ASSERT_TRUE(poll());
    for (bool r : readable) EXPECT_FALSE(r);

    ASSERT_EQ(a.sendTo(Endpoint{loopbackIp(), portOf(b)}, "x", 1), 1);
    testing_wait::eventually([&] { return poll() && readable[1]; });
    EXPECT_FALSE(readable[0]);
    EXPECT_TRUE(readable[1]);
    char buffer[600];
    Endpoint from = {0, 0};
    ASSERT_EQ(b.receiveFrom(buffer, sizeof buffer, &from), 1);
    ASSERT_TRUE(poll());
    EXPECT_FALSE(readable[1]);

    // Datagrams the system handed over joined stay readable while the
    // socket object still holds some, with nothing left in the system.
    const std::vector<size_t> sizes = {500, 500, 500};
    const std::vector<uint8_t> data(1500, 3);
    ASSERT_EQ(a.sendMany(Endpoint{loopbackIp(), portOf(joined)}, data.data(), sizes.data(), 3), 3u);
    // With joining, this first receive may take all three datagrams from the system and return
    // only one. The two others then wait inside the socket object, where a plain system poll would
    // not see them.
    ASSERT_EQ(receiveWait(joined, buffer, sizeof buffer, &from), 500);
    for (int k = 1; k < 3; ++k) {
        ASSERT_TRUE(poll());
        EXPECT_TRUE(readable[2]) << k << (joins ? " joined" : "");
        ASSERT_EQ(receiveWait(joined, buffer, sizeof buffer, &from), 500);
    }
    ASSERT_TRUE(poll());
    EXPECT_FALSE(readable[2]);
    EXPECT_FALSE(readable[3]);
    EXPECT_FALSE(readable[4]);
}

// Ports of the system's choice are never shared, though every socket asks
// for address reuse.
TEST(SocketTest, ChosenPortsAreNotShared) {
    // All 400 stay open together, so each port must be a different one.
    std::vector<Socket> sockets(400);
    std::vector<uint16_t> ports;
    for (Socket& s : sockets) {
        ASSERT_TRUE(openDatagram(s, kAnyIp, 0));
        ports.push_back(portOf(s));
    }
    std::sort(ports.begin(), ports.end());
    EXPECT_EQ(std::adjacent_find(ports.begin(), ports.end()), ports.end());

    // A port taken by request can still be shared by reuse.
    Socket again;
    ASSERT_TRUE(again.open(SocketKind::Datagram) && again.setReuseAddress());
    // Asking for reuse on one side is not enough: the holder of a chosen port does not share it.
    EXPECT_FALSE(again.bind(Endpoint{kAnyIp, ports[0]}));
    Socket first, second;
    ASSERT_TRUE(openDatagram(first, kAnyIp, 0));
    const uint16_t port = portOf(first);
    // Closing gives the chosen port back; binding it again by number makes it one that is shared.
    first.close();
    ASSERT_TRUE(openDatagram(first, kAnyIp, port));
    EXPECT_TRUE(openDatagram(second, kAnyIp, port));
}

TEST(SocketTest, LoopbackBroadcastReachesEverySocketOnThePort) {
    SocketLoopbackMode mode(true);
    Socket first, second, sender;
    ASSERT_TRUE(openDatagram(first, kAnyIp, 0));
    const uint16_t port = portOf(first);
    first.close();  // a port asked for by number is shared
    ASSERT_TRUE(openDatagram(first, kAnyIp, port));
    ASSERT_TRUE(openDatagram(second, kAnyIp, port));
    // Linux refuses a send to a broadcast address unless the socket has broadcast enabled.
    ASSERT_TRUE(openDatagram(sender, kAnyIp, 0, true));

    ASSERT_EQ(sender.sendTo(Endpoint{kBroadcastIp, port}, "bc", 2), 2);
    char buffer[8];
    Endpoint from = {0, 0};
    EXPECT_EQ(receiveWait(first, buffer, sizeof buffer, &from), 2);
    EXPECT_EQ(receiveWait(second, buffer, sizeof buffer, &from), 2);
    EXPECT_EQ(from.port, portOf(sender));
}

TEST(SocketTest, ErrorsAreSortedByMeaning) {
    // A refused connection counts as a reset, which is also how a datagram socket reports a closed
    // port. EHOSTUNREACH has a kind of its own, while ENETUNREACH falls under Other.
    const struct {
        int error;
        NetError kind;
    } cases[] = {{0, NetError::None},
                 {EAGAIN, NetError::WouldBlock},
                 {EINPROGRESS, NetError::InProgress},
                 {EALREADY, NetError::Already},
                 {EISCONN, NetError::IsConnected},
                 {ECONNRESET, NetError::ConnectionReset},
                 {ECONNREFUSED, NetError::ConnectionReset},
                 {EHOSTUNREACH, NetError::HostUnreachable},
                 {EPIPE, NetError::Shutdown},
                 {ENETUNREACH, NetError::Other},
                 {EBADF, NetError::Other}};
    for (const auto& c : cases) EXPECT_EQ(classifyError(c.error), c.kind) << c.error;

    uint32_t ip = 0;
    EXPECT_TRUE(parseIp("127.0.0.1", &ip));
    EXPECT_EQ(ip, loopbackIp());
    // Short forms are refused, though inet_aton() would take this one as 127.0.0.0.
    EXPECT_FALSE(parseIp("127.0.0", &ip));
    EXPECT_FALSE(parseIp(nullptr, &ip));
}

TEST(SocketTest, ShutDownAndRefusedDatagramSockets) {
    Socket s;
    ASSERT_TRUE(openDatagram(s, loopbackIp(), 0));
    shutdown(s.handle(), SHUT_WR);  // not connected, yet sending stops
    EXPECT_EQ(s.sendTo(Endpoint{loopbackIp(), portOf(s)}, "x", 1), -1);
    EXPECT_EQ(classifyError(s.lastError()), NetError::Shutdown);

    // A port nobody listens on answers with a port-unreachable report.
    uint16_t closedPort;
    {
        // Bound and released again, so the port number is real but has no socket behind it.
        Socket gone;
        ASSERT_TRUE(openDatagram(gone, loopbackIp(), 0));
        closedPort = portOf(gone);
    }
    Socket c;
    ASSERT_TRUE(openDatagram(c, loopbackIp(), 0));
    // Linux passes a port-unreachable report on to a connected datagram socket, not to an
    // unconnected one by default. The send itself succeeds; the next receive tells of it.
    ASSERT_TRUE(c.connect(Endpoint{loopbackIp(), closedPort}));
    ASSERT_EQ(c.send("x", 1), 1);
    char buffer[4];
    EXPECT_EQ(receiveWait(c, buffer, sizeof buffer, nullptr), -1);
    EXPECT_EQ(classifyError(c.lastError()), NetError::ConnectionReset);
}

TEST(SocketTest, StreamConnectAcceptAndClose) {
    Socket listener;
    ASSERT_TRUE(listener.open(SocketKind::Stream));
    ASSERT_TRUE(listener.setNonBlocking() && listener.setReuseAddress());
    ASSERT_TRUE(listener.bind(Endpoint{loopbackIp(), 0}));
    ASSERT_TRUE(listener.listen(3));
    const uint16_t port = portOf(listener);

    Socket accepted;
    Endpoint from = {0, 0};
    EXPECT_FALSE(listener.accept(&accepted, &from));
    EXPECT_EQ(classifyError(listener.lastError()), NetError::WouldBlock);

    Socket client;
    ASSERT_TRUE(client.open(SocketKind::Stream) && client.setNonBlocking() && client.setNoDelay());
    // A non-blocking connect may be complete at once or still under way; other errors fail the
    // test.
    if (!client.connect(Endpoint{loopbackIp(), port})) {
        EXPECT_EQ(classifyError(client.lastError()), NetError::InProgress);
    }
    int state = 0;
    // 0 means still connecting, 1 connected and -1 failed, so the wait ends on either outcome.
    testing_wait::eventually([&] { return (state = client.pollConnect()) != 0; });
    ASSERT_EQ(state, 1);

    ASSERT_TRUE(testing_wait::eventually([&] { return listener.accept(&accepted, &from); }));
    EXPECT_EQ(from.port, portOf(client));
    // On Linux an accepted socket does not inherit the non-blocking mode of its listener; without
    // this the waits below could block.
    ASSERT_TRUE(accepted.setNonBlocking());

    ASSERT_EQ(client.send("abc", 3), 3);
    char buffer[8];
    long n = -1;
    testing_wait::eventually([&] { return (n = accepted.receive(buffer, sizeof buffer)) >= 0; });
    EXPECT_EQ(n, 3);

    client.close();
    // The end of the stream is a length of 0, told apart from -1 for no data yet.
    testing_wait::eventually([&] { return (n = accepted.receive(buffer, sizeof buffer)) >= 0; });
    EXPECT_EQ(n, 0);  // the peer closed
}

TEST(SocketTest, StreamConnectToAClosedPortFails) {
    uint16_t closedPort;
    {
        Socket gone;
        ASSERT_TRUE(gone.open(SocketKind::Stream) && gone.bind(Endpoint{loopbackIp(), 0}));
        closedPort = portOf(gone);
    }
    Socket client;
    ASSERT_TRUE(client.open(SocketKind::Stream) && client.setNonBlocking());
    // A closed port on loopback may refuse at once or only after InProgress. Both ways must leave
    // ECONNREFUSED in lastError(), so pollConnect() has to store the outcome it finds.
    if (client.connect(Endpoint{loopbackIp(), closedPort})) FAIL() << "connected to a closed port";
    if (classifyError(client.lastError()) == NetError::InProgress) {
        int state = 0;
        testing_wait::eventually([&] { return (state = client.pollConnect()) != 0; });
        EXPECT_EQ(state, -1);
    }
    EXPECT_EQ(client.lastError(), ECONNREFUSED);
}

// Two hosts on a link without a gateway: the limited broadcast has no
// route, so it goes to the adapter's own broadcast address.
TEST(SocketTest, BroadcastWithoutRouteUsesTheAdaptersBroadcast) {
    if (!testing_net::netnsAvailable()) GTEST_SKIP() << "needs root and ip netns";
    testing_net::Netns a("pa"), b("pb");
    ASSERT_TRUE(a.ok() && b.ok());
    ASSERT_TRUE(testing_net::linkNamespaces(a, "qpa0", "10.231.0.1", b, "qpb0", "10.231.0.2"));

    // Lives in memory shared by the two child processes; volatile keeps each waiting loop reading
    // it anew.
    struct Flags {
        volatile int receiverReady;
        volatile int received;
    };
    testing_net::Shared<Flags> flags;
    // Both children need the same port beforehand. Taken from the process id it lies between 23000
    // and 24999, so runs side by side seldom meet.
    const uint16_t port = 23000 + static_cast<uint16_t>(getpid() % 2000);
    testing_net::Children children;
    children.start(
        [&]() {
            Socket r;
            if (!openDatagram(r, kAnyIp, port)) return 2;
            // Raised only after bind(), so the sender does not start before the port is open.
            flags->receiverReady = 1;
            char buffer[8];
            Endpoint from = {0, 0};
            if (!testing_wait::eventually([&] { return r.receiveFrom(buffer, sizeof buffer, &from) == 2; })) return 4;
            flags->received = 1;
            uint32_t sender;
            parseIp("10.231.0.2", &sender);
            return from.ip == sender ? 0 : 3;
        },
        a.name());
    children.start(
        [&]() {
            if (!testing_wait::eventually([&] { return flags->receiverReady != 0; })) return 6;
            Socket s;
            if (!openDatagram(s, kAnyIp, 0, true)) return 2;
            // The link needs a moment before it carries traffic; until then
            // the adapter is not running and there is nowhere to send. Sent
            // again until the receiver has it.
            int sent = 0;
            testing_wait::eventually(
                [&] {
                    // Counts the sends the system accepted; a failed one while the link comes up
                    // is simply tried again 20 ms later.
                    sent += s.sendTo(Endpoint{kBroadcastIp, port}, "bc", 2) == 2 ? 1 : 0;
                    return flags->received != 0;
                },
                testing_wait::kPatienceMs, std::chrono::milliseconds(20));
            return sent > 0 ? 0 : 5;
        },
        b.name());
    const std::vector<int> codes = children.wait(2 * testing_wait::kPatienceMs);
    EXPECT_EQ(codes[0], 0);
    EXPECT_EQ(codes[1], 0);
}
