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
// Counters (one timed iteration per run, bounded message counts):
//   rtt_med_us / rtt_p99_us  ping-pong round trip, send to the reply's delivery
//   lat_med_us / lat_p99_us  stream, send to delivery at the other end
//   msgs_per_s, goodput_MBps delivered messages and payload bytes per second
//   wire_per_payload         datagram bytes sent by both ends (no IP/UDP
//                            headers) per payload byte delivered
//   incomplete               messages not delivered within the time limit
#include <benchmark/benchmark.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <deque>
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

#ifdef QEL_BENCH_ENET
#include <enet/enet.h>
#endif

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

constexpr u32 kRaisedBandwidth = 8192u * 65536u;  // 64 MB/s in the route's units
constexpr u32 kInFlightBytes = 64 * 1024;  // payload sent but not yet delivered
constexpr std::chrono::seconds kTimeLimit{20};

f64 secondsSince(SteadyClock::time_point t) { return std::chrono::duration<f64>(SteadyClock::now() - t).count(); }

u64 nowMs() {
    VxNetClock::getInstance().updateMilliseconds();
    return VxNetClock::getInstance().getMilliseconds();
}

std::vector<u8> message(u32 size, u32 seed) {
    std::vector<u8> v(size);
    for (u32 i = 0; i < size; ++i) v[i] = static_cast<u8>(seed * 31 + i * 7 + (i >> 8));
    return v;
}

// Round trips or delivery times in microseconds: median and 99th percentile.
void setLatencyCounters(benchmark::State& state, std::vector<f64> us, const char* median, const char* p99) {
    if (us.empty()) return;
    std::sort(us.begin(), us.end());
    state.counters[median] = us[us.size() / 2];
    state.counters[p99] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

void setRateCounters(benchmark::State& state, f64 seconds, u64 messages, u64 payloadBytes, u64 wireBytes,
                     u64 incomplete) {
    state.SetIterationTime(seconds);
    state.counters["msgs_per_s"] = seconds > 0 ? static_cast<f64>(messages) / seconds : 0;
    state.counters["goodput_MBps"] = seconds > 0 ? static_cast<f64>(payloadBytes) / seconds / 1e6 : 0;
    state.counters["wire_per_payload"] =
        payloadBytes ? static_cast<f64>(wireBytes) / static_cast<f64>(payloadBytes) : 0;
    state.counters["incomplete"] = static_cast<f64>(incomplete);
}

// Two UDP sockets on 127.0.0.1 between the two ends: what reaches the front
// goes out of the back to the far end and the other way round, 5 % dropped
// (seeded), the rest held back 20 ms.
class Relay {
public:
    bool open(const Endpoint& far) {
        mFar = far;
        return mFront.open(SocketKind::Datagram) && mFront.setNonBlocking() &&
            mFront.bind(Endpoint{platform::net::loopbackIp(), 0}) && mFront.localEndpoint(&front) &&
            mBack.open(SocketKind::Datagram) && mBack.setNonBlocking() &&
            mBack.bind(Endpoint{platform::net::loopbackIp(), 0}) && mBack.localEndpoint(&back);
    }

    // Takes in everything waiting and sends on what is due.
    void pump() {
        const SteadyClock::time_point now = SteadyClock::now();
        take(mFront, true, now);
        take(mBack, false, now);
        while (!mHeld.empty() && mHeld.front().due <= now) {
            const Held& h = mHeld.front();
            if (h.toFar)
                mBack.sendTo(mFar, h.bytes.data(), h.bytes.size());
            else if (mHaveNear)
                mFront.sendTo(mNear, h.bytes.data(), h.bytes.size());
            mHeld.pop_front();
        }
    }

    int frontHandle() const { return mFront.handle(); }
    int backHandle() const { return mBack.handle(); }

    Endpoint front = {0, 0};
    Endpoint back = {0, 0};

private:
    struct Held {
        SteadyClock::time_point due;
        bool toFar;
        std::vector<u8> bytes;
    };

    void take(Socket& s, bool fromNear, SteadyClock::time_point now) {
        u8 buffer[2048];
        for (;;) {
            Endpoint from = {0, 0};
            const long n = s.receiveFrom(buffer, sizeof buffer, &from);
            if (n < 0) return;
            if (fromNear) {
                mNear = from;
                mHaveNear = true;
            }
            if (mRng() % 100 < 5) continue;
            mHeld.push_back({now + std::chrono::milliseconds(20), fromNear,
                             std::vector<u8>(buffer, buffer + static_cast<size_t>(n))});
        }
    }

    Socket mFront;
    Socket mBack;
    Endpoint mFar = {0, 0};
    Endpoint mNear = {0, 0};
    bool mHaveNear = false;
    std::deque<Held> mHeld;
    std::mt19937 mRng{5};
};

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
            const long n = socket.receiveFrom(buffer, sizeof buffer, &from);
            if (n < 0) return;
            if (n == 0 || n > static_cast<long>(sizeof buffer) || from.ip != peer.ip || from.port != peer.port)
                continue;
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
    const u32 rounds = relayed ? 40 : (raised ? 2000 : 100);
    const std::vector<u8> m = message(64, 1);
    for (auto _ : state) {
        OursPair p(raised ? kRaisedBandwidth : Route().mBandwidth, relayed);
        if (!p.ready) {
            state.SkipWithError("sockets");
            return;
        }
        std::vector<f64> rtts;
        const SteadyClock::time_point start = SteadyClock::now();
        u64 incomplete = 0;
        for (u32 i = 0; i < rounds; ++i) {
            const SteadyClock::time_point t = SteadyClock::now();
            if (!p.a.protocol.send(m.data(), 64, 0, ProtocolStandard::SEND_RELIABLE, 1, 0)) {
                incomplete = rounds - i;
                break;
            }
            const u64 wantB = p.b.deliveredCount + 1, wantA = p.a.deliveredCount + 1;
            bool replied = false;
            while (p.a.deliveredCount < wantA) {
                if (SteadyClock::now() - start > kTimeLimit) break;
                p.exchange();
                if (!replied && p.b.deliveredCount >= wantB) {
                    p.b.protocol.send(m.data(), 64, 0, ProtocolStandard::SEND_RELIABLE, 1, 0);
                    replied = true;
                }
            }
            if (p.a.deliveredCount < wantA) {
                incomplete = rounds - i;
                break;
            }
            rtts.push_back(std::chrono::duration<f64, std::micro>(SteadyClock::now() - t).count());
        }
        const f64 seconds = secondsSince(start);
        setLatencyCounters(state, rtts, "rtt_med_us", "rtt_p99_us");
        setRateCounters(state, seconds, p.a.deliveredCount + p.b.deliveredCount,
                        p.a.deliveredBytes + p.b.deliveredBytes, p.a.wireBytes + p.b.wireBytes, incomplete);
    }
}

// How many messages a stream carries: bounded so that a run takes seconds.
u32 streamCount(u32 size, bool raised, bool relayed) {
    if (!raised) return size >= 16384 ? 2 : 16;
    if (relayed) return size >= 16384 ? 16 : 200;
    return size >= 16384 ? 64 : 1000;
}

void BM_Stream_Ours(benchmark::State& state) {
    const u32 size = static_cast<u32>(state.range(0));
    const bool raised = state.range(1) != 0;
    const bool relayed = state.range(2) != 0;
    const u32 count = streamCount(size, raised, relayed);
    const std::vector<u8> m = message(size, 2);
    for (auto _ : state) {
        OursPair p(raised ? kRaisedBandwidth : Route().mBandwidth, relayed);
        if (!p.ready) {
            state.SkipWithError("sockets");
            return;
        }
        std::vector<SteadyClock::time_point> sentAt;
        std::vector<f64> latencies;
        const SteadyClock::time_point start = SteadyClock::now();
        while (p.b.deliveredCount < count && SteadyClock::now() - start < kTimeLimit) {
            // Keep at most 64 KB of payload on its way (at least one message).
            while (sentAt.size() < count &&
                   (sentAt.size() == p.b.deliveredCount ||
                    (sentAt.size() - p.b.deliveredCount + 1) * size <= kInFlightBytes) &&
                   p.a.protocol.send(m.data(), size, 0, ProtocolStandard::SEND_RELIABLE, 2, 0))
                sentAt.push_back(SteadyClock::now());
            const u64 before = p.b.deliveredCount;
            p.exchange();
            const SteadyClock::time_point now = SteadyClock::now();
            for (u64 k = before; k < p.b.deliveredCount && k < sentAt.size(); ++k)
                latencies.push_back(std::chrono::duration<f64, std::micro>(now - sentAt[k]).count());
        }
        const f64 seconds = secondsSince(start);
        setLatencyCounters(state, latencies, "lat_med_us", "lat_p99_us");
        setRateCounters(state, seconds, p.b.deliveredCount, p.b.deliveredBytes, p.a.wireBytes + p.b.wireBytes,
                        count - std::min<u64>(count, p.b.deliveredCount));
    }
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

// ---------------------------------------------------------------------------
// ENet: a server host and a client host in the same thread, one reliable
// channel, no bandwidth limits set.

#ifdef QEL_BENCH_ENET

class EnetPair {
public:
    explicit EnetPair(bool relayed) : mRelayed(relayed) {
        if (enet_initialize() != 0) return;
        mInitialised = true;
        ENetAddress any;
        any.host = ENET_HOST_ANY;
        enet_address_set_host_ip(&any, "127.0.0.1");
        any.port = 0;
        server = enet_host_create(&any, 1, 1, 0, 0);
        client = enet_host_create(nullptr, 1, 1, 0, 0);
        if (!server || !client) return;
        ENetAddress bound;
        if (enet_socket_get_address(server->socket, &bound) != 0) return;
        ENetAddress target = bound;
        if (relayed) {
            if (!mRelay.open(Endpoint{platform::net::loopbackIp(), bound.port})) return;
            target.port = mRelay.front.port;
        }
        clientPeer = enet_host_connect(client, &target, 1, 0);
        if (!clientPeer) return;
        const SteadyClock::time_point start = SteadyClock::now();
        while (!(clientUp && serverPeer) && SteadyClock::now() - start < std::chrono::seconds(5)) exchange();
        ready = clientUp && serverPeer;
        server->totalSentData = 0;
        client->totalSentData = 0;
    }
    ~EnetPair() {
        if (client) enet_host_destroy(client);
        if (server) enet_host_destroy(server);
        if (mInitialised) enet_deinitialize();
    }

    void exchange() {
        service(client, true);
        service(server, false);
        pollfd fds[4] = {{client->socket, POLLIN, 0},
                         {server->socket, POLLIN, 0},
                         {mRelay.frontHandle(), POLLIN, 0},
                         {mRelay.backHandle(), POLLIN, 0}};
        ::poll(fds, mRelayed ? 4 : 2, 0);
        if (mRelayed) mRelay.pump();
        service(client, true);
        service(server, false);
    }

    u64 wireBytes() const { return static_cast<u64>(server->totalSentData) + client->totalSentData; }

    ENetHost* server = nullptr;
    ENetHost* client = nullptr;
    ENetPeer* clientPeer = nullptr;
    ENetPeer* serverPeer = nullptr;
    bool clientUp = false;
    bool ready = false;
    u64 deliveredToServer = 0, deliveredToClient = 0;
    u64 bytesToServer = 0, bytesToClient = 0;

private:
    void service(ENetHost* host, bool isClient) {
        ENetEvent e;
        while (enet_host_service(host, &e, 0) > 0) {
            if (e.type == ENET_EVENT_TYPE_CONNECT) {
                if (isClient)
                    clientUp = true;
                else
                    serverPeer = e.peer;
            } else if (e.type == ENET_EVENT_TYPE_RECEIVE) {
                if (isClient) {
                    ++deliveredToClient;
                    bytesToClient += e.packet->dataLength;
                } else {
                    ++deliveredToServer;
                    bytesToServer += e.packet->dataLength;
                }
                enet_packet_destroy(e.packet);
            }
        }
    }

    bool mInitialised = false;
    bool mRelayed;
    Relay mRelay;
};

bool enetSend(ENetHost* host, ENetPeer* peer, const std::vector<u8>& m) {
    ENetPacket* packet = enet_packet_create(m.data(), m.size(), ENET_PACKET_FLAG_RELIABLE);
    if (!packet) return false;
    if (enet_peer_send(peer, 0, packet) != 0) {
        enet_packet_destroy(packet);
        return false;
    }
    enet_host_flush(host);
    return true;
}

void BM_PingPong_Enet(benchmark::State& state) {
    const bool relayed = state.range(0) != 0;
    const u32 rounds = relayed ? 40 : 2000;
    const std::vector<u8> m = message(64, 1);
    for (auto _ : state) {
        EnetPair p(relayed);
        if (!p.ready) {
            state.SkipWithError("enet connect");
            return;
        }
        std::vector<f64> rtts;
        const SteadyClock::time_point start = SteadyClock::now();
        u64 incomplete = 0;
        for (u32 i = 0; i < rounds; ++i) {
            const SteadyClock::time_point t = SteadyClock::now();
            enetSend(p.client, p.clientPeer, m);
            const u64 wantS = p.deliveredToServer + 1, wantC = p.deliveredToClient + 1;
            bool replied = false;
            while (p.deliveredToClient < wantC) {
                if (SteadyClock::now() - start > kTimeLimit) break;
                p.exchange();
                if (!replied && p.deliveredToServer >= wantS) {
                    enetSend(p.server, p.serverPeer, m);
                    replied = true;
                }
            }
            if (p.deliveredToClient < wantC) {
                incomplete = rounds - i;
                break;
            }
            rtts.push_back(std::chrono::duration<f64, std::micro>(SteadyClock::now() - t).count());
        }
        const f64 seconds = secondsSince(start);
        setLatencyCounters(state, rtts, "rtt_med_us", "rtt_p99_us");
        setRateCounters(state, seconds, p.deliveredToClient + p.deliveredToServer, p.bytesToClient + p.bytesToServer,
                        p.wireBytes(), incomplete);
    }
}

void BM_Stream_Enet(benchmark::State& state) {
    const u32 size = static_cast<u32>(state.range(0));
    const bool relayed = state.range(1) != 0;
    const u32 count = streamCount(size, true, relayed);
    const std::vector<u8> m = message(size, 2);
    for (auto _ : state) {
        EnetPair p(relayed);
        if (!p.ready) {
            state.SkipWithError("enet connect");
            return;
        }
        std::vector<SteadyClock::time_point> sentAt;
        std::vector<f64> latencies;
        const SteadyClock::time_point start = SteadyClock::now();
        while (p.deliveredToServer < count && SteadyClock::now() - start < kTimeLimit) {
            while (sentAt.size() < count &&
                   (sentAt.size() == p.deliveredToServer ||
                    (sentAt.size() - p.deliveredToServer + 1) * size <= kInFlightBytes) &&
                   enetSend(p.client, p.clientPeer, m))
                sentAt.push_back(SteadyClock::now());
            const u64 before = p.deliveredToServer;
            p.exchange();
            const SteadyClock::time_point now = SteadyClock::now();
            for (u64 k = before; k < p.deliveredToServer && k < sentAt.size(); ++k)
                latencies.push_back(std::chrono::duration<f64, std::micro>(now - sentAt[k]).count());
        }
        const f64 seconds = secondsSince(start);
        setLatencyCounters(state, latencies, "lat_med_us", "lat_p99_us");
        setRateCounters(state, seconds, p.deliveredToServer, p.bytesToServer, p.wireBytes(),
                        count - std::min<u64>(count, p.deliveredToServer));
    }
}

BENCHMARK(BM_PingPong_Enet)
    ->ArgNames({"relay"})
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stream_Enet)
    ->ArgNames({"size", "relay"})
    ->ArgsProduct({{1024, 16384}, {0, 1}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

#endif  // QEL_BENCH_ENET

}  // namespace

BENCHMARK_MAIN();
