// Two standard protocol instances over real UDP on 127.0.0.1, on the real
// clock. Every payload travels as a whole datagram: a sub-record header
// with the session keys, the payload as its first part, padded, digested
// and scrambled; the receiver checks the datagram and parses the header
// before the protocol sees the payload.

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include "engine/core/VxNetObject.h"
#include "engine/network/BitReader.h"
#include "engine/network/BlockPool.h"
#include "engine/network/Member.h"
#include "engine/network/PacketWriter.h"
#include "engine/network/ProtocolStandard.h"
#include "engine/network/Route.h"
#include "engine/network/SubRecordHeader.h"
#include "platform/net/Socket.h"
#include "testing/Eventually.h"

namespace protocol_loopback_test {

using nNetwork::BlockPool;
using nNetwork::kPacketFormatTag;
using nNetwork::Member;
using nNetwork::PacketReader;
using nNetwork::PacketWriter;
using nNetwork::ProtocolStandard;
using nNetwork::Route;
using nNetwork::SubRecordHeader;
using platform::net::Endpoint;
using platform::net::Socket;
using platform::net::SocketKind;

namespace {

using SteadyClock = std::chrono::steady_clock;

struct Delivered {
    u32 tag;
    std::vector<u8> data;
};

u64 nowMs() {
    VxNetClock::getInstance().updateMilliseconds();
    return VxNetClock::getInstance().getMilliseconds();
}

// One end: a pool, 16 routes and members, a standard protocol and a UDP
// socket bound to a port of the system's choice on 127.0.0.1. Route 0 leads
// to the other end.
class Node : public nNetwork::ProtocolHost {
public:
    explicit Node(u32 key) : mKey(key), mRoutes(new Route[16]), mMembers(new Member[16]) {
        pool.initOver(mMemory.get(), kPool);
        protocol.setSession(this);
        protocol.openRoute(0);
        mRoutes[0].open(1);
        mRoutes[0].mMemberIndex = 1;
        mLastStep = nowMs();
    }
    BlockPool* getBlockPool() override { return &pool; }
    Route* getRoute(s32 i) override { return i >= 0 && i < 16 ? &mRoutes[i] : nullptr; }
    Member* getMember(s32 i) override { return i >= 0 && i < 16 ? &mMembers[i] : nullptr; }
    bool isInSession() override { return true; }
    u32 getSelfKey() override { return mKey; }
    s32 getSelfIndex() override { return 0; }
    u64 getNetworkTime() override { return VxNetClock::getInstance().getMilliseconds(); }
    bool deliver(u32 tag, s32, const void* data, u32 length) override {
        const u8* p = static_cast<const u8*>(data);
        delivered.push_back({tag, std::vector<u8>(p, p + length)});
        return true;
    }

    bool bind() {
        return socket.open(SocketKind::Datagram) && socket.setNonBlocking() &&
            socket.bind(Endpoint{platform::net::loopbackIp(), 0}) && socket.localEndpoint(&local);
    }
    void connectTo(const Node& other) {
        peer = other.local;
        mPeerKey = other.mKey;
    }

    // The protocol's timers and the route's figures, then at most one
    // datagram to the peer.
    void pump() {
        const u64 now = nowMs();
        protocol.update();
        mRoutes[0].step(static_cast<u32>(now - mLastStep));
        mLastStep = now;

        PacketWriter w(PacketWriter::kBufferSize);
        SubRecordHeader h;
        h.mSource.setKey(mKey);
        h.mDestination.setKey(mPeerKey);
        h.mSequence = ++mSequence;
        if (!h.reserve(w)) return;
        w.markPartStart();
        if (!protocol.write(0, w, w.remaining(), &mRoutes[0])) return;
        h.mFirstLength = w.firstPartLength();
        h.mSecondLength = 0;
        if (!h.write(w)) return;
        const u32 n = w.finalize(mSequence, kPacketFormatTag);
        if (n == 0) return;
        if (socket.sendTo(peer, w.getData(), n) == static_cast<long>(n)) ++datagramsSent;
    }

    // Every datagram waiting: checked, its header parsed, its payload handed
    // to the protocol. Anything else is counted and dropped.
    void receiveAll() {
        u8 buffer[1024];
        for (;;) {
            Endpoint from = {0, 0};
            bool truncated = false;
            const long n = socket.receiveFrom(buffer, sizeof buffer, &from, &truncated);
            if (n < 0) return;
            if (n == 0 || truncated || from.ip != peer.ip || from.port != peer.port) {
                ++rejected;
                continue;
            }
            PacketReader r(buffer, static_cast<u32>(n));
            if (!r.check(kPacketFormatTag)) {
                ++rejected;
                continue;
            }
            BitReader bits(r.getStream());
            SubRecordHeader h;
            if (!h.read(bits) || h.mSource.mKey != mPeerKey || h.mDestination.mKey != mKey) {
                ++rejected;
                continue;
            }
            std::vector<u8> payload(h.mFirstLength);
            bits.readBytes(payload.data(), h.mFirstLength);
            if (bits.hasError()) {
                ++rejected;
                continue;
            }
            ++datagramsReceived;
            protocol.receive(0, payload.data(), h.mFirstLength);
        }
    }

    static constexpr u32 kPool = 1 << 20;
    u32 mKey;
    u32 mPeerKey = 0;
    u32 mSequence = 0;
    u64 mLastStep = 0;
    std::unique_ptr<u8[]> mMemory{new u8[kPool + 16]};
    BlockPool pool;
    std::unique_ptr<Route[]> mRoutes;
    std::unique_ptr<Member[]> mMembers;
    ProtocolStandard protocol;
    Socket socket;
    Endpoint local = {0, 0};
    Endpoint peer = {0, 0};
    std::vector<Delivered> delivered;
    u32 datagramsSent = 0;
    u32 datagramsReceived = 0;
    u32 rejected = 0;
};

std::vector<u8> message(u32 size, u32 seed) {
    std::vector<u8> v(size);
    for (u32 i = 0; i < size; ++i) v[i] = static_cast<u8>(seed * 31 + i * 7 + (i >> 8));
    return v;
}

class ProtocolLoopbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(a.bind());
        ASSERT_TRUE(b.bind());
        a.connectTo(b);
        b.connectTo(a);
    }

    // Both ends send what is due, then wait (at most 2 ms) for a datagram
    // to arrive and take in everything waiting.
    void exchange() {
        a.pump();
        b.pump();
        pollfd fds[2] = {{a.socket.handle(), POLLIN, 0}, {b.socket.handle(), POLLIN, 0}};
        ::poll(fds, 2, 2);
        a.receiveAll();
        b.receiveAll();
    }

    // Exchanges until done() holds or the time is up; true when it held.
    template <typename Done>
    bool exchangeUntil(Done done, std::chrono::milliseconds limit) {
        const SteadyClock::time_point end = SteadyClock::now() + limit;
        while (!done()) {
            if (SteadyClock::now() >= end) return false;
            exchange();
        }
        return true;
    }

    Node a{0x51A0001u};
    Node b{0x51B0002u};
};

TEST_F(ProtocolLoopbackTest, LongMessageIsSplitAndDeliveredOnce) {
    const std::vector<u8> m = message(400, 1);
    ASSERT_TRUE(a.protocol.send(m.data(), 400, 0, ProtocolStandard::SEND_RELIABLE, 3, 0));
    ASSERT_EQ(a.protocol.getQueue(0).getCount(), 8);  // three chunks and the end marker

    ASSERT_TRUE(exchangeUntil([&] { return !b.delivered.empty() && a.protocol.getQueue(0).isEmpty(); },
                              std::chrono::milliseconds(testing_wait::kPatienceMs)))
        << "delivered " << b.delivered.size() << ", sent " << a.datagramsSent << ", received " << b.datagramsReceived;
    // A while longer: late copies and resends are recognised as duplicates.
    exchangeUntil([] { return false; }, std::chrono::milliseconds(150));

    ASSERT_EQ(b.delivered.size(), 1u);
    EXPECT_EQ(b.delivered[0].tag, 3u);
    EXPECT_EQ(b.delivered[0].data, m);
    EXPECT_TRUE(a.delivered.empty());
    EXPECT_TRUE(a.protocol.getQueue(0).isEmpty());
    // Three chunks and the end marker went over the wire, and the
    // acknowledgements came back.
    EXPECT_GE(b.datagramsReceived, 1u);
    EXPECT_GE(a.datagramsReceived, 1u);
    EXPECT_EQ(a.rejected + b.rejected, 0u);
    EXPECT_EQ(a.protocol.mMalformed + b.protocol.mMalformed, 0u);
}

TEST_F(ProtocolLoopbackTest, MixedSizesArriveInOrderAndIntactBothWays) {
    // The chunk boundaries, the largest message, and random sizes between.
    std::vector<u32> sizes = {1, 191, 192, 193, 384, 385, 16384, 511, 1500};
    std::mt19937 rng(15);
    while (sizes.size() < 40) sizes.push_back(1 + rng() % 3000);

    std::vector<std::vector<u8>> toB, toA;
    for (u32 i = 0; i < sizes.size(); ++i) {
        toB.push_back(message(sizes[i], 100 + i));
        toA.push_back(message(sizes[sizes.size() - 1 - i], 500 + i));
    }
    // Everything queued at once on both ends, each message with its own tag.
    for (u32 i = 0; i < toB.size(); ++i) {
        ASSERT_TRUE(a.protocol.send(toB[i].data(), static_cast<u32>(toB[i].size()), 0, ProtocolStandard::SEND_RELIABLE,
                                    i % 16, 0));
        ASSERT_TRUE(b.protocol.send(toA[i].data(), static_cast<u32>(toA[i].size()), 0, ProtocolStandard::SEND_RELIABLE,
                                    (i + 5) % 16, 0));
    }

    const bool done = exchangeUntil(
        [&] {
            return b.delivered.size() >= toB.size() && a.delivered.size() >= toA.size() &&
                a.protocol.getQueue(0).isEmpty() && b.protocol.getQueue(0).isEmpty();
        },
        std::chrono::milliseconds(testing_wait::kPatienceMs));
    ASSERT_TRUE(done) << "to b " << b.delivered.size() << "/" << toB.size() << ", to a " << a.delivered.size() << "/"
                      << toA.size();

    ASSERT_EQ(b.delivered.size(), toB.size());
    ASSERT_EQ(a.delivered.size(), toA.size());
    for (u32 i = 0; i < toB.size(); ++i) {
        EXPECT_EQ(b.delivered[i].tag, i % 16) << i;
        EXPECT_EQ(b.delivered[i].data, toB[i]) << "to b, message " << i << " of " << toB[i].size() << " bytes";
        EXPECT_EQ(a.delivered[i].tag, (i + 5) % 16) << i;
        EXPECT_EQ(a.delivered[i].data, toA[i]) << "to a, message " << i << " of " << toA[i].size() << " bytes";
    }
    EXPECT_EQ(a.rejected + b.rejected, 0u);
    EXPECT_EQ(a.protocol.mMalformed + b.protocol.mMalformed, 0u);
}

}  // namespace

}  // namespace protocol_loopback_test
