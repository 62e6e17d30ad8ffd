#include <gtest/gtest.h>

#include <errno.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "engine/network/VxNetInterface.h"
#include "engine/network/VxNetSocket.h"
#include "engine/network/VxNetSystem.h"
#include "platform/sys/Thread.h"
#include "testing/Eventually.h"
#include "testing/Netns.h"

namespace socket_test {

namespace {

constexpr s32 kDatagram = VxNetSocket::KIND_DATAGRAM;
constexpr s32 kStream = VxNetSocket::KIND_STREAM;

u32 loopback() { return platform::net::loopbackIp(); }

// A datagram socket bound to 127.0.0.1 and a port of the system's choice.
struct Bound {
    VxNetSocket socket{kDatagram, 0};
    VxNetAddress address{loopback(), 0};
    Bound() { socket.bind(&address); }
};

// Repeats the call while it answers `pending`, bounded; its last answer.
template <class F>
s32 repeatWhile(s32 pending, F call) {
    s32 r = pending;
    testing_wait::eventually([&] { return (r = call()) != pending; });
    return r;
}

// Repeats the receive while it answers 0 (nothing yet).
s32 receiveWait(VxNetSocket& s, VxNetAddress* from, void* buffer, s32 size) {
    return repeatWhile(0, [&] { return s.receive(from, buffer, size); });
}

}  // namespace

TEST(VxNetSocketTest, BindingPortZeroReportsTheChosenPort) {
    VxNetSocket s(kDatagram, 0);
    EXPECT_FALSE(s.isFatal());
    EXPECT_FALSE(s.isConnected());
    VxNetAddress any = {0, 0};
    s.getAnyAddress(&any);
    EXPECT_TRUE(s.isAnyAddress(&any));
    EXPECT_FALSE(s.isAnyAddress(nullptr));
    VxNetAddress broadcast = {0, 0};
    s.getBroadcastAddress(&broadcast);
    EXPECT_TRUE(s.isBroadcastAddress(&broadcast));
    EXPECT_FALSE(s.isBroadcastAddress(&any));

    EXPECT_EQ(s.bind(&any), 1);
    EXPECT_NE(any.port, 0);  // the caller's record holds the chosen port
    VxNetAddress local = {1, 1};
    s.getLocalAddress(&local);
    EXPECT_EQ(local.port, 0);  // the socket keeps what was asked
    EXPECT_TRUE(s.isConnected());
    EXPECT_EQ(s.getKind(), kDatagram);
}

// A free port that the process chose is its own from then on: no other
// socket binds it, with address reuse or without. The socket bound to it
// takes the kept one over, gets what is sent to the port and gives it back
// when it goes. Released, the port is free, at once or once its user has
// gone.
TEST(VxNetSocketTest, AFreePortChosenIsKeptUntilReleased) {
    auto bindsToo = [](u16 port, bool reuse) {
        platform::net::Socket s;
        return s.open(platform::net::SocketKind::Datagram) && (!reuse || s.setReuseAddress()) &&
            s.bind(platform::net::Endpoint{platform::net::kAnyIp, port});
    };
    const u16 port = VxNetInterface::findFreePort();
    ASSERT_NE(port, 0);
    EXPECT_FALSE(bindsToo(port, false));
    EXPECT_FALSE(bindsToo(port, true));
    Bound sender;
    VxNetAddress to = {loopback(), port};
    for (u8 round = 1; round <= 2; ++round) {
        VxNetSocket user(kDatagram, 0);
        VxNetAddress local = {platform::net::kAnyIp, port};
        ASSERT_EQ(user.bind(&local), 1) << int(round);
        EXPECT_FALSE(bindsToo(port, true));
        ASSERT_EQ(sender.socket.send(&to, &round, 1), 1);
        u8 got[8] = {};
        VxNetAddress from = {0, 0};
        EXPECT_EQ(receiveWait(user, &from, got, sizeof got), 1);
        EXPECT_EQ(got[0], round);
    }
    EXPECT_FALSE(bindsToo(port, true));
    VxNetInterface::releaseFreePort(port);
    EXPECT_TRUE(bindsToo(port, false));

    const u16 second = VxNetInterface::findFreePort();
    ASSERT_NE(second, 0);
    {
        VxNetSocket user(kDatagram, 0);
        VxNetAddress local = {platform::net::kAnyIp, second};
        ASSERT_EQ(user.bind(&local), 1);
        VxNetInterface::releaseFreePort(second);
        EXPECT_FALSE(bindsToo(second, true));
    }
    EXPECT_TRUE(bindsToo(second, false));
}

TEST(VxNetSocketTest, DatagramReceiveResults) {
    Bound a, b;
    char buffer[64];
    VxNetAddress from = {0, 0};
    EXPECT_EQ(a.socket.receive(&from, buffer, sizeof buffer), 0);  // nothing waiting

    ASSERT_EQ(b.socket.send(&a.address, "hello", 5), 5);
    ASSERT_EQ(receiveWait(a.socket, &from, buffer, sizeof buffer), 5);
    EXPECT_EQ(std::memcmp(buffer, "hello", 5), 0);
    EXPECT_EQ(from.ip, loopback());
    EXPECT_EQ(from.port, b.address.port);

    // An empty datagram has its own code and fails nothing.
    ASSERT_EQ(b.socket.send(&a.address, buffer, 0), 0);
    EXPECT_EQ(receiveWait(a.socket, &from, buffer, sizeof buffer), VXNET_E_SOCKET_RESET);
    EXPECT_FALSE(a.socket.isFatal());

    // Datagrams larger than the caller's room or the socket's buffer are
    // dropped unread; the next one that fits comes through.
    std::vector<char> big(2000, 'b');
    ASSERT_EQ(b.socket.send(&a.address, big.data(), 100), 100);
    ASSERT_EQ(b.socket.send(&a.address, big.data(), 1461), 1461);
    ASSERT_EQ(b.socket.send(&a.address, "ok", 2), 2);
    char small[64];
    EXPECT_EQ(receiveWait(a.socket, &from, small, 50), 2);
    EXPECT_EQ(std::memcmp(small, "ok", 2), 0);
    EXPECT_FALSE(a.socket.isFatal());
}

TEST(VxNetSocketTest, APollThatFoundNothingSparesOneReceiveAndLosesNothing) {
    Bound a, b;
    VxNetSocket stream(kStream, 0);
    VxNetSocket* sockets[] = {&a.socket, &b.socket, &stream, nullptr};
    char buffer[64];
    VxNetAddress from = {0, 0};
    VxNetSocket::pollReceive(sockets, 4);
    EXPECT_EQ(a.socket.mNothingWaiting, 1);
    EXPECT_EQ(stream.mNothingWaiting, 0);  // stream sockets are never marked

    // A datagram that arrives after the poll waits for the receive after
    // the marked one.
    ASSERT_EQ(b.socket.send(&a.address, "late", 4), 4);
    EXPECT_EQ(a.socket.receive(&from, buffer, sizeof buffer), 0);
    EXPECT_EQ(receiveWait(a.socket, &from, buffer, sizeof buffer), 4);
    EXPECT_EQ(std::memcmp(buffer, "late", 4), 0);

    // One that is there when the poll looks is received at once.
    ASSERT_EQ(b.socket.send(&a.address, "here", 4), 4);
    testing_wait::eventually([&] {
        VxNetSocket::pollReceive(sockets, 2);
        return a.socket.mNothingWaiting == 0;
    });
    EXPECT_EQ(b.socket.mNothingWaiting, 1);
    EXPECT_EQ(a.socket.receive(&from, buffer, sizeof buffer), 4);
    EXPECT_EQ(from.port, b.address.port);
}

TEST(VxNetSocketTest, TheFirstFailureAnswersEveryOperationButSend) {
    Bound a, b;
    ASSERT_EQ(b.socket.send(&a.address, "x", 1), 1);
    char buffer[8];
    const s32 r = receiveWait(a.socket, nullptr, buffer, sizeof buffer);
    EXPECT_EQ(r, VXNET_E_SOCKET_ARGUMENT);  // no sender record: the datagram is lost
    VxNetFatal record;
    a.socket.getFatal(&record);
    EXPECT_EQ(record.mNo, VXNET_E_SOCKET_ARGUMENT);
    EXPECT_EQ(record.mCause, 1);
    EXPECT_EQ(record.mNative, VxNetObject::kNoNative);

    VxNetAddress address = {loopback(), 0};
    VxNetSocket* accepted = nullptr;
    EXPECT_EQ(a.socket.bind(&address), VXNET_E_SOCKET_ARGUMENT);
    EXPECT_EQ(a.socket.receive(&address, buffer, sizeof buffer), VXNET_E_SOCKET_ARGUMENT);
    EXPECT_EQ(a.socket.connect(&address), VXNET_E_SOCKET_ARGUMENT);
    EXPECT_EQ(a.socket.pollConnect(), VXNET_E_SOCKET_ARGUMENT);
    EXPECT_EQ(a.socket.accept(&accepted), VXNET_E_SOCKET_ARGUMENT);
    EXPECT_EQ(a.socket.send(&b.address, "y", 1), 1);  // send still sends

    // Stream operations on a datagram socket.
    Bound c;
    EXPECT_EQ(c.socket.connect(&a.address), VXNET_E_SOCKET_DATAGRAM);
    EXPECT_EQ(c.socket.mFatal.mNo, VXNET_E_SOCKET_DATAGRAM);
    EXPECT_EQ(c.socket.pollConnect(), VXNET_E_SOCKET_DATAGRAM);

    VxNetSocket d(kDatagram, 0);
    EXPECT_EQ(d.bind(nullptr), VXNET_E_SOCKET_ARGUMENT);
    EXPECT_EQ(d.mFatal.mCause, 1);
    VxNetSocket e(kDatagram, 0);
    EXPECT_EQ(e.send(nullptr, "z", 1), VXNET_E_SOCKET_ARGUMENT);
}

TEST(VxNetSocketTest, ShutDownSocketReportsUnreachable) {
    // A datagram socket answers the send, and still receives.
    Bound a, b;
    shutdown(a.socket.getPlatformSocket().handle(), SHUT_WR);
    EXPECT_EQ(a.socket.send(&b.address, "x", 1), VXNET_E_SOCKET_UNREACHABLE);
    EXPECT_FALSE(a.socket.isFatal());
    ASSERT_EQ(b.socket.send(&a.address, "y", 1), 1);
    char buffer[4];
    VxNetAddress from;
    EXPECT_EQ(receiveWait(a.socket, &from, buffer, sizeof buffer), 1);

    // A stream socket fails with it.
    VxNetSocket listener(kStream, 0);
    VxNetAddress address = {loopback(), 0};
    ASSERT_EQ(listener.bind(&address), 1);
    VxNetSocket client(kStream, 0);
    ASSERT_EQ(client.connect(&address), 1);
    ASSERT_EQ(repeatWhile(0, [&] { return client.pollConnect(); }), 1);
    shutdown(client.getPlatformSocket().handle(), SHUT_WR);
    EXPECT_EQ(client.send(nullptr, "x", 1), VXNET_E_SOCKET_UNREACHABLE);
    EXPECT_EQ(client.mFatal.mNo, VXNET_E_SOCKET_UNREACHABLE);
    EXPECT_EQ(client.mFatal.mCause, EPIPE);
    EXPECT_EQ(client.mFatal.mNative, -1);
    EXPECT_EQ(client.receive(&from, buffer, sizeof buffer), VXNET_E_SOCKET_UNREACHABLE);
}

TEST(VxNetSocketTest, StreamConnectAcceptTransferAndClose) {
    VxNetSocket listener(kStream, VxNetSocket::FLAG_NODELAY);
    VxNetAddress address = {loopback(), 0};
    ASSERT_EQ(listener.bind(&address), 1);
    EXPECT_FALSE(listener.isConnected());

    VxNetSocket* accepted = nullptr;
    EXPECT_EQ(listener.accept(&accepted), 0);  // nobody yet

    VxNetSocket client(kStream, 0);
    ASSERT_EQ(client.connect(&address), 1);
    ASSERT_EQ(repeatWhile(0, [&] { return client.pollConnect(); }), 1);
    EXPECT_TRUE(client.isConnected());

    ASSERT_EQ(repeatWhile(0, [&] { return listener.accept(&accepted); }), 1);
    ASSERT_NE(accepted, nullptr);
    EXPECT_TRUE(accepted->isConnected());
    VxNetAddress remote = {0, 0}, clientLocal = {0, 0};
    accepted->getRemoteAddress(&remote);
    client.getLocalAddress(&clientLocal);
    EXPECT_EQ(remote.port, clientLocal.port);

    ASSERT_EQ(client.send(nullptr, "abc", 3), 3);
    char buffer[8];
    VxNetAddress from = {0, 0};
    EXPECT_EQ(receiveWait(*accepted, &from, buffer, sizeof buffer), 3);
    EXPECT_EQ(from.port, clientLocal.port);

    // The peer closes: a failure of its own.
    client.getPlatformSocket().close();
    EXPECT_EQ(receiveWait(*accepted, &from, buffer, sizeof buffer), VXNET_E_SOCKET_CLOSED);
    EXPECT_EQ(accepted->mFatal.mNo, VXNET_E_SOCKET_CLOSED);
    delete accepted;

    EXPECT_EQ(listener.accept(nullptr), VXNET_E_SOCKET_ARGUMENT);
}

TEST(VxNetSocketTest, StreamResetListenAndConnectFailures) {
    VxNetSocket listener(kStream, 0);
    VxNetAddress address = {loopback(), 0};
    ASSERT_EQ(listener.bind(&address), 1);

    // Another listener on the same port.
    VxNetSocket second(kStream, 0);
    VxNetAddress same = address;
    EXPECT_EQ(second.bind(&same), VXNET_E_SOCKET_BIND);
    EXPECT_EQ(second.mFatal.mCause, EADDRINUSE);

    VxNetSocket client(kStream, 0);
    ASSERT_EQ(client.connect(&address), 1);
    VxNetSocket* accepted = nullptr;
    ASSERT_EQ(repeatWhile(0, [&] { return listener.accept(&accepted); }), 1);
    // The client goes away with a reset.
    linger hard = {1, 0};
    setsockopt(client.getPlatformSocket().handle(), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    client.getPlatformSocket().close();
    char buffer[4];
    VxNetAddress from;
    EXPECT_EQ(receiveWait(*accepted, &from, buffer, sizeof buffer), VXNET_E_SOCKET_RESET);
    EXPECT_EQ(accepted->mFatal.mCause, ECONNRESET);
    delete accepted;

    // A connect to a port nobody listens on.
    VxNetAddress closed = {loopback(), 0};
    {
        VxNetSocket gone(kStream, 0);
        gone.bind(&closed);
    }
    VxNetSocket refused(kStream, 0);
    s32 r = refused.connect(&closed);
    if (r == 1) r = repeatWhile(0, [&] { return refused.pollConnect(); });
    EXPECT_EQ(r, VXNET_E_SOCKET_CONNECT);
    EXPECT_EQ(refused.mFatal.mCause, ECONNREFUSED);
}

// Without file descriptors the socket cannot be made: every operation but
// send answers with the creation code. In a child, where the limit is set.
TEST(VxNetSocketTest, FailedCreationAnswersWithItsCode) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' type checks open a pipe for every object they check,
    // which a process without file descriptors cannot.
    GTEST_SKIP() << "needs a process without file descriptors, which the sanitizers' runtime cannot run in";
#endif
    testing_net::Children child;
    child.start([]() {
        rlimit none = {0, 0};
        setrlimit(RLIMIT_NOFILE, &none);
        VxNetSocket s(kDatagram, 0);
        VxNetAddress address = {0, 0};
        char buffer[4];
        if (s.mFatal.mNo != VXNET_E_SOCKET_CREATE || s.mFatal.mCause != EMFILE || s.mFatal.mNative != -1) return 2;
        if (s.bind(&address) != VXNET_E_SOCKET_CREATE) return 3;
        if (s.receive(&address, buffer, 4) != VXNET_E_SOCKET_CREATE) return 4;
        if (s.send(&address, "x", 1) != VXNET_E_SOCKET_SEND) return 5;  // send tries and fails
        return s.mFatal.mNo == VXNET_E_SOCKET_CREATE ? 0 : 6;  // the first failure stays
    });
    EXPECT_EQ(child.wait(testing_wait::kPatienceMs)[0], 0);
}

// A destination behind an "unreachable" route, in a namespace of its own.
TEST(VxNetSocketTest, UnreachableDestination) {
    if (!testing_net::netnsAvailable()) GTEST_SKIP() << "needs root and ip netns";
    testing_net::Netns ns("su");
    ASSERT_TRUE(ns.ok());
    ASSERT_TRUE(ns.ip("route add unreachable 10.234.0.0/24"));
    testing_net::Children child;
    child.start(
        []() {
            VxNetSocket s(kDatagram, 0);
            VxNetAddress any = {0, 0};
            if (s.bind(&any) != 1) return 2;
            u32 ip;
            platform::net::parseIp("10.234.0.9", &ip);
            VxNetAddress to = {ip, 4000};
            if (s.send(&to, "x", 1) != VXNET_E_SOCKET_UNREACHABLE) return 3;
            return s.isFatal() ? 4 : 0;  // other addresses can still be served
        },
        ns.name());
    EXPECT_EQ(child.wait(testing_wait::kPatienceMs)[0], 0);
}

TEST(VxNetSocketTest, FactoryKinds) {
    VxNetSystem system(nullptr);
    EXPECT_EQ(system.createSocket(1, kDatagram, 0), nullptr);
    VxNetSocket* s = system.createSocket(VxNetSystem::NET_KIND_IPV4, kDatagram, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getKind(), kDatagram);
    delete s;
    s = system.createSocket(VxNetSystem::NET_KIND_IPV4, kStream, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getKind(), kStream);
    delete s;
    EXPECT_EQ(system.createPlayerContext(0, 5), nullptr);
    EXPECT_EQ(system.createSessionService(nullptr, 1), nullptr);
}

}  // namespace socket_test
