// The standard protocol between two instances over real UDP on 127.0.0.1,
// side by side with ENet's reliable channel (when libenet is installed):
// 64-byte reliable ping-pong, and 1 KB / 16 KB reliable streams. Each run
// goes direct, and again through an in-process relay that drops 5 % of the
// datagrams each way and holds the rest back 20 ms.
//
// The protocol paces itself: a route sends only while it has send credit,
// which grows with the route's bandwidth (8 KB/s by default). It is run at
// that default and with the bandwidth raised to 64 MB/s.
//
// The counters are those of the shared harness (NetworkBenchHarness.h).
#include <memory>
#include <vector>

#include "bench/NetworkBenchHarness.h"
#include "engine/core/VxNetObject.h"
#include "engine/network/BitReader.h"
#include "engine/network/BlockPool.h"
#include "engine/network/Member.h"
#include "engine/network/PacketWriter.h"
#include "engine/network/ProtocolStandard.h"
#include "engine/network/Route.h"
#include "engine/network/SubRecordHeader.h"

using namespace netbench;
using nNetwork::BlockPool;
using nNetwork::kPacketFormatTag;
using nNetwork::Member;
using nNetwork::PacketReader;
using nNetwork::PacketWriter;
using nNetwork::ProtocolStandard;
using nNetwork::Route;
using nNetwork::SubRecordHeader;

namespace {

constexpr u32 kRaisedBandwidth = 8192u * 65536u;  // 64 MB/s in the route's units

u64 nowMs() {
    VxNetClock::getInstance().updateMilliseconds();
    return VxNetClock::getInstance().getMilliseconds();
}

// ---------------------------------------------------------------------------
// The standard protocol: one end is a pool, routes and members, the protocol
// and a UDP socket; route 0 leads to the other end. Datagrams are built and
// checked as the session does (sub-record header, payload, finalised).

class Node : public nNetwork::ProtocolHost {
public:
    Node(u32 key, u32 bandwidth) : mKey(key), mRoutes(new Route[16]), mMembers(new Member[16]) {
        pool.initOver(mMemory.get(), kPool);
        protocol.setSession(this);
        protocol.openRoute(0);
        mRoutes[0].open(1);
        mRoutes[0].mMemberIndex = 1;
        mRoutes[0].mBandwidth = bandwidth;
        mLastStep = nowMs();
    }
    BlockPool* getBlockPool() override { return &pool; }
    Route* getRoute(s32 i) override { return i >= 0 && i < 16 ? &mRoutes[i] : nullptr; }
    Member* getMember(s32 i) override { return i >= 0 && i < 16 ? &mMembers[i] : nullptr; }
    bool isInSession() override { return true; }
    u32 getSelfKey() override { return mKey; }
    s32 getSelfIndex() override { return 0; }
    u64 getNetworkTime() override { return VxNetClock::getInstance().getMilliseconds(); }
    bool deliver(u32, s32, const void*, u32 length) override {
        ++deliveredCount;
        deliveredBytes += length;
        return true;
    }

    bool bind() {
        return socket.open(SocketKind::Datagram) && socket.setNonBlocking() &&
            socket.bind(Endpoint{platform::net::loopbackIp(), 0}) && socket.localEndpoint(&local);
    }

    // The protocol's timers and the route's figures, then datagrams to the
    // peer for as long as the route has send credit and the protocol has
    // something to say.
    void pump() {
        const u64 now = nowMs();
        protocol.update();
        mRoutes[0].step(static_cast<u32>(now - mLastStep));
        mLastStep = now;

        for (int i = 0; i < 64 && mRoutes[0].maySend(); ++i) {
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
            if (socket.sendTo(peer, w.getData(), n) != static_cast<long>(n)) return;
            mRoutes[0].chargeDatagram(n);
            mRoutes[0].countSent(n);
            wireBytes += n;
        }
    }

    void receiveAll() {
        u8 buffer[1024];
        for (;;) {
            Endpoint from = {0, 0};
            bool truncated = false;
            const long n = socket.receiveFrom(buffer, sizeof buffer, &from, &truncated);
            if (n < 0) return;
            if (n == 0 || truncated || from.ip != peer.ip || from.port != peer.port) continue;
            PacketReader r(buffer, static_cast<u32>(n));
            if (!r.check(kPacketFormatTag)) continue;
            BitReader bits(r.getStream());
            SubRecordHeader h;
            if (!h.read(bits) || h.mSource.mKey != mPeerKey || h.mDestination.mKey != mKey) continue;
            u8 payload[1024];
            if (h.mFirstLength > sizeof payload) continue;
            bits.readBytes(payload, h.mFirstLength);
            if (bits.hasError()) continue;
            protocol.receive(0, payload, h.mFirstLength);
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
    u64 deliveredCount = 0;
    u64 deliveredBytes = 0;
    u64 wireBytes = 0;
};

class OursPair {
public:
    OursPair(u32 bandwidth, bool relayed) : a(0x51A0001u, bandwidth), b(0x51B0002u, bandwidth), mRelayed(relayed) {
        ready = a.bind() && b.bind();
        if (!ready) return;
        a.mPeerKey = b.mKey;
        b.mPeerKey = a.mKey;
        if (relayed) {
            ready = mRelay.open(b.local);
            a.peer = mRelay.front;
            b.peer = mRelay.back;
        } else {
            a.peer = b.local;
            b.peer = a.local;
        }
    }

    // Both ends send what is due, then take in what has arrived. Both pairs
    // spin (poll without waiting): a waiting poll let ENet's replies sit for
    // a millisecond, which would have measured the driver, not the protocol.
    void exchange() {
        a.pump();
        b.pump();
        pollfd fds[4] = {{a.socket.handle(), POLLIN, 0},
                         {b.socket.handle(), POLLIN, 0},
                         {mRelay.frontHandle(), POLLIN, 0},
                         {mRelay.backHandle(), POLLIN, 0}};
        ::poll(fds, mRelayed ? 4 : 2, 0);
        if (mRelayed) mRelay.pump();
        a.receiveAll();
        b.receiveAll();
    }

    bool sendToB(const std::vector<u8>& m) {
        return a.protocol.send(m.data(), static_cast<u32>(m.size()), 0, ProtocolStandard::SEND_RELIABLE, 1, 0);
    }
    bool sendToA(const std::vector<u8>& m) {
        return b.protocol.send(m.data(), static_cast<u32>(m.size()), 0, ProtocolStandard::SEND_RELIABLE, 1, 0);
    }
    u64 deliveredToB() const { return b.deliveredCount; }
    u64 deliveredToA() const { return a.deliveredCount; }
    u64 bytesToB() const { return b.deliveredBytes; }
    u64 bytesToA() const { return a.deliveredBytes; }
    u64 wireBytes() const { return a.wireBytes + b.wireBytes; }

    Node a;
    Node b;
    bool ready = false;

private:
    bool mRelayed;
    Relay mRelay;
};

void BM_PingPong_Ours(benchmark::State& state) {
    const bool raised = state.range(0) != 0;
    const bool relayed = state.range(1) != 0;
    runOnPair<OursPair>(
        state, [&](OursPair& p) { runPingPong(state, p, relayed ? 40 : (raised ? 2000 : 100)); },
        raised ? kRaisedBandwidth : Route().mBandwidth, relayed);
}

void BM_Stream_Ours(benchmark::State& state) {
    const u32 size = static_cast<u32>(state.range(0));
    const bool raised = state.range(1) != 0;
    const bool relayed = state.range(2) != 0;
    runOnPair<OursPair>(
        state, [&](OursPair& p) { runStream(state, p, size, streamCount(size, raised, relayed)); },
        raised ? kRaisedBandwidth : Route().mBandwidth, relayed);
}

BENCHMARK(BM_PingPong_Ours)
    ->ArgNames({"raised", "relay"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stream_Ours)
    ->ArgNames({"size", "raised", "relay"})
    ->ArgsProduct({{1024, 16384}, {0, 1}, {0, 1}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

// ENet's reliable channel, the reference.
QEL_NETBENCH_REGISTER_ENET();

BENCHMARK_MAIN();
