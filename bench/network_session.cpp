// Two members in two processes on 127.0.0.1, each with its own network
// system (one per process), a center that hosts and a satellite that
// searches and joins; then reliable 64-byte ping-pong and a stream of
// 16 KB messages through Session::send, side by side with ENet's reliable
// channel between two processes (when libenet is installed). And the
// frames that three satellites at 60 Hz take from their first search to
// the locked session of one host.
//
// The sessions run at the transport's defaults (one datagram per route and
// frame, sub-records to a peer at least 32 ms apart, bandwidth adapting
// from its start) and in fast mode (fast=1: up to 16 datagrams per route
// and frame, no minimum interval, the bandwidth at its maximum, raised to
// the top of its field, about 512 MB/s, as ENet runs unlimited). Both sides of every pair spin: a frame as often as the loop
// turns (the core offered to others between turns, never a sleep).
//
// In the ping-pong each side sends as ENet's does: the host flushes its
// ping (Session::flush, as the ENet client calls enet_host_flush), so that it
// leaves at once, within the route's pacing, instead of at the next frame's
// transport step; the satellite answers in its receive handler, as the ENet
// server answers at the receive event, so that the answer leaves with the
// same frame's transport step, in one datagram with the acknowledgement.
//
// Counters: rtt_med_us / rtt_p99_us (round trip, from the send to the
// echo's delivery: its handler on our side, the receive event on ENet's),
// goodput_MBps and msgs_per_s (stream), incomplete (not done within 20 s);
// for the join: frames_med and frames_max over the three satellites, ms_med
// the same in milliseconds.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "bench/NetworkSessionBench.h"
#include "engine/core/VxNetObject.h"
#include "engine/network/Callback.h"
#include "engine/network/Session.h"
#include "engine/network/SessionDatabase.h"
#include "engine/network/Transport.h"
#include "engine/network/VxNetInterface.h"
#include "engine/network/sNetwork.h"

#ifdef QEL_BENCH_ENET
#include <enet/enet.h>
#endif

namespace {

using netsessionbench::freePort;
using netsessionbench::Member;
using netsessionbench::pause;
using netsessionbench::reap;
using netsessionbench::spawn;
using SteadyClock = std::chrono::steady_clock;
using nNetwork::Session;
using nNetwork::SessionDatabase;
using nNetwork::SessionDriver;

constexpr u32 kTag = 7;
constexpr u32 kInFlight = 64 * 1024;
constexpr auto kLimit = std::chrono::seconds(20);

// What the processes of one run share.
struct Shared {
    std::atomic<int> phase;  // 0 setting up, 1 ready, 2 done
    std::atomic<u64> delivered;
    std::atomic<u64> bytes;
    std::atomic<int> locked;
    std::atomic<int> frames[3];
    std::atomic<int> ms[3];
};

Shared* makeShared() {
    void* p = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : new (p) Shared();
}

// Messages of the benchmark's tag, as they arrive; an echoing inbox answers
// each one as it is handed up.
class Inbox : public nNetwork::ReceiveHandler {
public:
    void receive(s32 sender, const void*, u32 length) override {
        at = SteadyClock::now();
        ++count;
        bytes += length;
        if (!echo) return;
        echo->send(reply, 64, static_cast<u32>(sender), 0x10, kTag);
    }
    u64 count = 0;
    u64 bytes = 0;
    SteadyClock::time_point at;  // of the last delivery
    Session* echo = nullptr;
    u8 reply[64] = {};
};

// The satellite of a pair: joins, then echoes every message of the tag
// (ping-pong) or counts them into the shared record (stream).
int satellite(Shared* shared, u16 port, pid_t owner, bool fast, bool echo) {
    Member m(port, owner);
    Inbox* inbox = new Inbox();
    m.net->setReceiveHandler(kTag, inbox);
    u64 searched = 0;
    if (!m.join(std::chrono::milliseconds(0), &searched)) return 1;
    m.fast(fast);
    if (echo) {
        std::memset(inbox->reply, 0x55, sizeof inbox->reply);
        inbox->echo = m.session();
    }
    m.until([&] {
        shared->delivered = inbox->count;
        shared->bytes = inbox->bytes;
        return shared->phase == 2;
    });
    m.net->removeReceiveHandler(kTag);
    inbox->release();
    return 0;
}

void latencies(benchmark::State& state, std::vector<f64> us, const char* median, const char* p99) {
    if (us.empty()) return;
    std::sort(us.begin(), us.end());
    state.counters[median] = us[us.size() / 2];
    state.counters[p99] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

// The run's time and, for a stream, what the receiver counted.
void report(benchmark::State& state, SteadyClock::time_point start, bool stream, u64 delivered, u64 bytes,
            u64 incomplete) {
    const f64 seconds = std::chrono::duration<f64>(SteadyClock::now() - start).count();
    state.SetIterationTime(seconds);
    if (stream) {
        state.counters["goodput_MBps"] = static_cast<f64>(bytes) / seconds / 1e6;
        state.counters["msgs_per_s"] = static_cast<f64>(delivered) / seconds;
    }
    state.counters["incomplete"] = static_cast<f64>(incomplete);
}

void BM_Session(benchmark::State& state) {
    const bool stream = state.range(0) != 0;
    const bool fast = state.range(1) != 0;
    for (auto _ : state) {
        Shared* shared = makeShared();
        const u16 port = freePort();
        const pid_t owner = getpid();
        const pid_t child = spawn([&] { return satellite(shared, port, owner, fast, !stream); });
        {
            Member m(port, owner);
            Inbox* inbox = new Inbox();
            m.net->setReceiveHandler(kTag, inbox);
            if (!m.host(2)) {
                state.SkipWithError("the session could not be set up");
                shared->phase = 2;
                m.net->removeReceiveHandler(kTag);
                inbox->release();
                reap(child);
                return;
            }
            m.fast(fast);
            const s32 peer = m.session()->getDatabase()->mSelfIndex == 0 ? 1 : 0;
            // The first message after the lock can reach the satellite before
            // it has taken the host in as a member: it is refused and goes
            // again after the resend window. One message through before the
            // clock starts keeps that start-up out of the figures, as ENet's
            // rows start once its connection is up.
            {
                const std::vector<u8> warm(64, 0x11);
                m.session()->send(warm.data(), 64, static_cast<u32>(peer), 0x10, kTag);
                m.until([&] { return (stream ? shared->delivered >= 1 : inbox->count >= 1); });
            }
            const u64 warmDelivered = shared->delivered, warmBytes = shared->bytes;
            const SteadyClock::time_point start = SteadyClock::now();
            u64 incomplete = 0;
            if (!stream) {
                const std::vector<u8> ping(64, 0xAA);
                std::vector<f64> rtts;
                const u32 rounds = fast ? 400 : 100;
                for (u32 i = 0; i < rounds && incomplete == 0; ++i) {
                    const SteadyClock::time_point t = SteadyClock::now();
                    const u64 want = inbox->count + 1;
                    m.session()->send(ping.data(), 64, static_cast<u32>(peer), 0x10, kTag);
                    m.session()->flush();
                    m.until([&] { return inbox->count >= want || SteadyClock::now() - start > kLimit; });
                    if (inbox->count < want)
                        incomplete = rounds - i;
                    else
                        rtts.push_back(std::chrono::duration<f64, std::micro>(inbox->at - t).count());
                }
                latencies(state, rtts, "rtt_med_us", "rtt_p99_us");
            } else {
                const u32 size = 16384;
                const u32 count = fast ? 64 : 4;
                const std::vector<u8> block(size, 0x33);
                u64 sent = 0;
                auto delivered = [&] { return shared->delivered - warmDelivered; };
                m.until([&] {
                    while (sent < count && (sent - delivered() + 1) * size <= kInFlight &&
                           m.session()->send(block.data(), size, static_cast<u32>(peer), 0x10, kTag))
                        ++sent;
                    return delivered() >= count || SteadyClock::now() - start > kLimit;
                });
                incomplete = count - std::min<u64>(count, delivered());
            }
            report(state, start, stream, shared->delivered - warmDelivered, shared->bytes - warmBytes, incomplete);
            shared->phase = 2;
            m.net->removeReceiveHandler(kTag);
            inbox->release();
        }
        reap(child);
        munmap(shared, sizeof(Shared));
    }
}

// Three satellites and one host, all at 60 Hz.
void BM_JoinFrames(benchmark::State& state) {
    const std::chrono::milliseconds frame(16);
    for (auto _ : state) {
        Shared* shared = makeShared();
        const u16 port = freePort();
        const pid_t owner = getpid();
        const SteadyClock::time_point start = SteadyClock::now();
        std::vector<pid_t> children;
        children.push_back(spawn([&] {
            Member m(port, owner);
            if (!m.host(4, frame)) return 1;
            m.until([&] { return shared->locked == 3; }, frame);
            return 0;
        }));
        for (int k = 0; k < 3; ++k) {
            children.push_back(spawn([&, k] {
                Member m(port, owner);
                u64 searched = 0;
                const bool ok = m.join(frame, &searched);
                const SteadyClock::time_point done = SteadyClock::now();
                shared->frames[k] = ok ? static_cast<int>(m.frames - searched) : -1;
                shared->ms[k] =
                    static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(done - start).count());
                ++shared->locked;
                m.until([&] { return shared->phase == 2; }, frame);
                return ok ? 0 : 1;
            }));
        }
        while (shared->locked < 3 && SteadyClock::now() - start < std::chrono::seconds(90))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        state.SetIterationTime(std::chrono::duration<f64>(SteadyClock::now() - start).count());
        std::vector<int> frames, ms;
        for (int k = 0; k < 3; ++k) {
            frames.push_back(shared->frames[k]);
            ms.push_back(shared->ms[k]);
        }
        std::sort(frames.begin(), frames.end());
        std::sort(ms.begin(), ms.end());
        state.counters["frames_med"] = frames[1];
        state.counters["frames_max"] = frames[2];
        state.counters["ms_med"] = ms[1];
        shared->phase = 2;
        for (pid_t c : children) reap(c);
        munmap(shared, sizeof(Shared));
    }
}

#ifdef QEL_BENCH_ENET

// An ENet server in a process of its own that echoes (ping-pong) or counts
// (stream) what arrives on its one reliable channel.
int enetServer(Shared* shared, u16 port, bool echo) {
    if (enet_initialize() != 0) return 1;
    ENetAddress address;
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = port;
    ENetHost* host = enet_host_create(&address, 1, 1, 0, 0);
    if (!host) return 1;
    shared->phase = 1;
    u64 count = 0, bytes = 0;
    while (shared->phase != 2) {
        ENetEvent e;
        while (enet_host_service(host, &e, 0) > 0) {
            if (e.type != ENET_EVENT_TYPE_RECEIVE) continue;
            ++count;
            bytes += e.packet->dataLength;
            if (echo) {
                ENetPacket* reply = enet_packet_create(e.packet->data, e.packet->dataLength, ENET_PACKET_FLAG_RELIABLE);
                enet_peer_send(e.peer, 0, reply);
                enet_host_flush(host);
            }
            enet_packet_destroy(e.packet);
            shared->delivered = count;
            shared->bytes = bytes;
        }
        pause();
    }
    enet_host_destroy(host);
    enet_deinitialize();
    return 0;
}

void BM_Enet(benchmark::State& state) {
    const bool stream = state.range(0) != 0;
    for (auto _ : state) {
        Shared* shared = makeShared();
        const u16 port = freePort();
        const pid_t child = spawn([&] { return enetServer(shared, port, !stream); });
        while (shared->phase == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        enet_initialize();
        ENetHost* client = enet_host_create(nullptr, 1, 1, 0, 0);
        ENetAddress address;
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = port;
        ENetPeer* peer = enet_host_connect(client, &address, 1, 0);
        u64 received = 0;
        SteadyClock::time_point receivedAt;  // of the last receive event
        bool up = false;
        auto service = [&] {
            ENetEvent e;
            while (enet_host_service(client, &e, 0) > 0) {
                if (e.type == ENET_EVENT_TYPE_CONNECT) up = true;
                if (e.type == ENET_EVENT_TYPE_RECEIVE) {
                    receivedAt = SteadyClock::now();
                    ++received;
                    enet_packet_destroy(e.packet);
                }
            }
        };
        auto sendBytes = [&](const std::vector<u8>& m) {
            ENetPacket* packet = enet_packet_create(m.data(), m.size(), ENET_PACKET_FLAG_RELIABLE);
            if (enet_peer_send(peer, 0, packet) != 0) {
                enet_packet_destroy(packet);
                return false;
            }
            enet_host_flush(client);
            return true;
        };
        const SteadyClock::time_point setup = SteadyClock::now();
        while (!up && SteadyClock::now() - setup < std::chrono::seconds(5)) {
            service();
            pause();
        }
        const SteadyClock::time_point start = SteadyClock::now();
        u64 incomplete = 0;
        if (!stream) {
            const std::vector<u8> ping(64, 0xAA);
            std::vector<f64> rtts;
            for (u32 i = 0; i < 400 && incomplete == 0; ++i) {
                const SteadyClock::time_point t = SteadyClock::now();
                const u64 want = received + 1;
                sendBytes(ping);
                while (received < want && SteadyClock::now() - start < kLimit) {
                    service();
                    pause();
                }
                if (received < want)
                    incomplete = 400 - i;
                else
                    rtts.push_back(std::chrono::duration<f64, std::micro>(receivedAt - t).count());
            }
            latencies(state, rtts, "rtt_med_us", "rtt_p99_us");
        } else {
            const u32 size = 16384, count = 64;
            const std::vector<u8> block(size, 0x33);
            u64 sent = 0;
            while (shared->delivered < count && SteadyClock::now() - start < kLimit) {
                while (sent < count && (sent - shared->delivered + 1) * size <= kInFlight && sendBytes(block)) ++sent;
                service();
                pause();
            }
            incomplete = count - std::min<u64>(count, shared->delivered);
        }
        report(state, start, stream, shared->delivered, shared->bytes, incomplete);
        enet_host_destroy(client);
        enet_deinitialize();
        shared->phase = 2;
        reap(child);
        munmap(shared, sizeof(Shared));
    }
}

BENCHMARK(BM_Enet)->ArgNames({"stream"})->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

#endif  // QEL_BENCH_ENET

}  // namespace

BENCHMARK(BM_Session)
    ->ArgNames({"stream", "fast"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JoinFrames)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
