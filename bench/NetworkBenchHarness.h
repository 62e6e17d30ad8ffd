#pragma once
// The harness the network benchmarks share: a lossy relay between two ends
// on 127.0.0.1, the ping-pong and stream runs with their counters, and the
// reference pair over ENet's reliable channel (when libenet is installed).
//
// A pair of ends offers: ready, exchange() (both ends send what is due and
// take in what has arrived), sendToB / sendToA (one reliable message), and
// the counts deliveredToB / deliveredToA, bytesToB / bytesToA and
// wireBytes (datagram bytes sent by both ends, no IP/UDP headers).
//
// Counters (one timed iteration per run, bounded message counts):
//   rtt_med_us / rtt_p99_us  ping-pong round trip, send to the reply's delivery
//   lat_med_us / lat_p99_us  stream, send to delivery at the other end
//   msgs_per_s, goodput_MBps delivered messages and payload bytes per second
//   wire_per_payload         datagram bytes per payload byte delivered
//   incomplete               messages not delivered within the time limit

#include <benchmark/benchmark.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <random>
#include <vector>

#include "engine/base/VxTypes.h"
#include "platform/net/Socket.h"

#ifdef QEL_BENCH_ENET
#include <enet/enet.h>
#endif

namespace netbench {

using SteadyClock = std::chrono::steady_clock;
using platform::net::Endpoint;
using platform::net::Socket;
using platform::net::SocketKind;

constexpr u32 kInFlightBytes = 64 * 1024;  // payload sent but not yet delivered
constexpr std::chrono::seconds kTimeLimit{20};

inline f64 secondsSince(SteadyClock::time_point t) {
    return std::chrono::duration<f64>(SteadyClock::now() - t).count();
}

inline std::vector<u8> message(u32 size, u32 seed) {
    std::vector<u8> v(size);
    for (u32 i = 0; i < size; ++i) v[i] = static_cast<u8>(seed * 31 + i * 7 + (i >> 8));
    return v;
}

// Round trips or delivery times in microseconds: median and 99th percentile.
inline void setLatencyCounters(benchmark::State& state, std::vector<f64> us, const char* median, const char* p99) {
    if (us.empty()) return;
    std::sort(us.begin(), us.end());
    state.counters[median] = us[us.size() / 2];
    state.counters[p99] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

inline void setRateCounters(benchmark::State& state, f64 seconds, u64 messages, u64 payloadBytes, u64 wireBytes,
                            u64 incomplete) {
    state.SetIterationTime(seconds);
    state.counters["msgs_per_s"] = seconds > 0 ? static_cast<f64>(messages) / seconds : 0;
    state.counters["goodput_MBps"] = seconds > 0 ? static_cast<f64>(payloadBytes) / seconds / 1e6 : 0;
    state.counters["wire_per_payload"] =
        payloadBytes ? static_cast<f64>(wireBytes) / static_cast<f64>(payloadBytes) : 0;
    state.counters["incomplete"] = static_cast<f64>(incomplete);
}

// How many messages a stream carries: bounded so that a run takes seconds.
inline u32 streamCount(u32 size, bool raised, bool relayed) {
    if (!raised) return size >= 16384 ? 2 : 16;
    if (relayed) return size >= 16384 ? 16 : 200;
    return size >= 16384 ? 512 : 4000;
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
            bool truncated = false;
            const long n = s.receiveFrom(buffer, sizeof buffer, &from, &truncated);
            if (n < 0) return;
            if (truncated) continue;  // the relay passes whole datagrams or none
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

// One timed run on a pair made from the arguments; skipped when the pair
// could not be set up.
template <class Pair, class Run, class... Args>
void runOnPair(benchmark::State& state, Run run, Args... args) {
    for (auto _ : state) {
        Pair p(args...);
        if (!p.ready) {
            state.SkipWithError("the pair could not be set up");
            return;
        }
        run(p);
    }
}

// `rounds` 64-byte round trips: A sends, B answers once it has the message.
template <class Pair>
void runPingPong(benchmark::State& state, Pair& p, u32 rounds) {
    const std::vector<u8> m = message(64, 1);
    std::vector<f64> rtts;
    const SteadyClock::time_point start = SteadyClock::now();
    u64 incomplete = 0;
    for (u32 i = 0; i < rounds; ++i) {
        const SteadyClock::time_point t = SteadyClock::now();
        if (!p.sendToB(m)) {
            incomplete = rounds - i;
            break;
        }
        const u64 wantB = p.deliveredToB() + 1, wantA = p.deliveredToA() + 1;
        bool replied = false;
        while (p.deliveredToA() < wantA) {
            if (SteadyClock::now() - start > kTimeLimit) break;
            p.exchange();
            if (!replied && p.deliveredToB() >= wantB) {
                p.sendToA(m);
                replied = true;
            }
        }
        if (p.deliveredToA() < wantA) {
            incomplete = rounds - i;
            break;
        }
        rtts.push_back(std::chrono::duration<f64, std::micro>(SteadyClock::now() - t).count());
    }
    const f64 seconds = secondsSince(start);
    setLatencyCounters(state, rtts, "rtt_med_us", "rtt_p99_us");
    setRateCounters(state, seconds, p.deliveredToA() + p.deliveredToB(), p.bytesToA() + p.bytesToB(), p.wireBytes(),
                    incomplete);
}

// `count` messages of `size` bytes from A to B, at most 64 KB of payload on
// its way (at least one message).
template <class Pair>
void runStream(benchmark::State& state, Pair& p, u32 size, u32 count) {
    const std::vector<u8> m = message(size, 2);
    std::vector<SteadyClock::time_point> sentAt;
    std::vector<f64> latencies;
    const SteadyClock::time_point start = SteadyClock::now();
    while (p.deliveredToB() < count && SteadyClock::now() - start < kTimeLimit) {
        while (sentAt.size() < count &&
               (sentAt.size() == p.deliveredToB() || (sentAt.size() - p.deliveredToB() + 1) * size <= kInFlightBytes) &&
               p.sendToB(m))
            sentAt.push_back(SteadyClock::now());
        const u64 before = p.deliveredToB();
        p.exchange();
        const SteadyClock::time_point now = SteadyClock::now();
        for (u64 k = before; k < p.deliveredToB() && k < sentAt.size(); ++k)
            latencies.push_back(std::chrono::duration<f64, std::micro>(now - sentAt[k]).count());
    }
    const f64 seconds = secondsSince(start);
    setLatencyCounters(state, latencies, "lat_med_us", "lat_p99_us");
    setRateCounters(state, seconds, p.deliveredToB(), p.bytesToB(), p.wireBytes(),
                    count - std::min<u64>(count, p.deliveredToB()));
}

#ifdef QEL_BENCH_ENET

// A server host and a client host in the same thread, one reliable channel,
// no bandwidth limits set. The client is A.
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

    bool sendToB(const std::vector<u8>& m) { return send(client, clientPeer, m); }
    bool sendToA(const std::vector<u8>& m) { return send(server, serverPeer, m); }
    u64 deliveredToB() const { return mDeliveredToServer; }
    u64 deliveredToA() const { return mDeliveredToClient; }
    u64 bytesToB() const { return mBytesToServer; }
    u64 bytesToA() const { return mBytesToClient; }
    u64 wireBytes() const { return static_cast<u64>(server->totalSentData) + client->totalSentData; }

    ENetHost* server = nullptr;
    ENetHost* client = nullptr;
    ENetPeer* clientPeer = nullptr;
    ENetPeer* serverPeer = nullptr;
    bool clientUp = false;
    bool ready = false;

private:
    static bool send(ENetHost* host, ENetPeer* peer, const std::vector<u8>& m) {
        ENetPacket* packet = enet_packet_create(m.data(), m.size(), ENET_PACKET_FLAG_RELIABLE);
        if (!packet) return false;
        if (enet_peer_send(peer, 0, packet) != 0) {
            enet_packet_destroy(packet);
            return false;
        }
        enet_host_flush(host);
        return true;
    }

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
                    ++mDeliveredToClient;
                    mBytesToClient += e.packet->dataLength;
                } else {
                    ++mDeliveredToServer;
                    mBytesToServer += e.packet->dataLength;
                }
                enet_packet_destroy(e.packet);
            }
        }
    }

    bool mInitialised = false;
    bool mRelayed;
    Relay mRelay;
    u64 mDeliveredToServer = 0, mDeliveredToClient = 0;
    u64 mBytesToServer = 0, mBytesToClient = 0;
};

inline void BM_PingPong_Enet(benchmark::State& state) {
    const bool relayed = state.range(0) != 0;
    runOnPair<EnetPair>(
        state, [&](EnetPair& p) { runPingPong(state, p, relayed ? 40 : 2000); }, relayed);
}

inline void BM_Stream_Enet(benchmark::State& state) {
    const u32 size = static_cast<u32>(state.range(0));
    const bool relayed = state.range(1) != 0;
    runOnPair<EnetPair>(
        state, [&](EnetPair& p) { runStream(state, p, size, streamCount(size, true, relayed)); }, relayed);
}

// The reference runs, direct and through the relay.
#define QEL_NETBENCH_REGISTER_ENET()                                                                                   \
    BENCHMARK(netbench::BM_PingPong_Enet)                                                                              \
        ->ArgNames({"relay"})                                                                                          \
        ->Arg(0)                                                                                                       \
        ->Arg(1)                                                                                                       \
        ->Iterations(1)                                                                                                \
        ->UseManualTime()                                                                                              \
        ->Unit(benchmark::kMillisecond);                                                                               \
    BENCHMARK(netbench::BM_Stream_Enet)                                                                                \
        ->ArgNames({"size", "relay"})                                                                                  \
        ->ArgsProduct({{1024, 16384}, {0, 1}})                                                                         \
        ->Iterations(1)                                                                                                \
        ->UseManualTime()                                                                                              \
        ->Unit(benchmark::kMillisecond)

#else
#define QEL_NETBENCH_REGISTER_ENET() static_assert(true)
#endif  // QEL_BENCH_ENET

}  // namespace netbench
