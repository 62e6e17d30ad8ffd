// Round trips of one station's block and word between the center's game
// link (in this process) and the link harness's peer (a child process) on
// loopback: each block that arrives is answered with the station's word, and
// the peer answers each word with the block at once, so the time between two
// blocks of the station is one round trip. Side by side with a raw UDP
// ping-pong of the same 8 and 152 bytes between this process and a child.
// Both sides spin (no frame wait). The link runs the transport at its
// defaults, whose pacing (sub-records to a peer at least 32 ms apart) holds
// each message back: the figures show it, the pacing is not changed here.
//
// Counters: rt_med_us, rt_p99_us; the UDP benchmark adds ratio_med and
// ratio_p99 (link over UDP), after the link's benchmark has run.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "engine/network/sNetwork.h"
#include "game/center/state/cQelDataCenter.h"
#include "game/center/system/cQelNetwork2Center.h"
#include "game/center/system/sQelErrorSystem.h"
#include "game/common/cQelListener.h"
#include "platform/sys/Thread.h"
#include "testing/NetTestSupport.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kSamples = 400;
constexpr size_t kWarmUp = 20;

struct Figures {
    f64 median = 0;
    f64 p99 = 0;
};
Figures gLink;

Figures figures(std::vector<f64> us) {
    Figures f;
    if (us.empty()) return f;
    std::sort(us.begin(), us.end());
    f.median = us[us.size() / 2];
    f.p99 = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    return f;
}

// Notes when station 0's block arrives.
class Stamp : public nQelNetwork::cQelListener {
public:
    void notify() override { times.push_back(Clock::now()); }
    std::vector<Clock::time_point> times;
};

// Starts the exchange as soon as the peer (PC 1) is in, without waiting for
// the other PCs.
class BenchCenter : public cQelNetwork2Center {
public:
    using cQelNetwork2Center::cQelNetwork2Center;
    u32 getTimeoutFrames() const override {
        for (const Entry& e : mMembers)
            if (e.inUse && e.pcNumber == 1) return 0;
        return kTimeoutFrames;
    }
};

// The peer reads commands from standard input and ends when it closes: it
// gets a pipe that stays open until the end (*input).
pid_t spawnPeer(u16 port, int* input) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    std::vector<std::string> args = {QEL_LINK_PEER, "--port", std::to_string(port), "--key", std::to_string(getpid()),
                                     "--pc",        "1",      "--spin-ready",       "1"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, QEL_LINK_PEER, &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    *input = fds[1];
    return pid;
}

void BM_LinkBlockWordRoundTrip(benchmark::State& state) {
    const u16 port = nettest::pickPublicPort();
    setenv("QEL_NET_LOOPBACK", "on", 1);
    const VxNetStartInfo info = nettest::startInfo(getpid());
    auto* net = new sNetwork(&info);
    if (net->mpCore && net->mpCore->mpInterface) net->mpCore->mpInterface->mPort[0] = port;
    sQelErrorSystem errors;
    std::vector<u8> centerData(cQelDataCenter::kCenterDataSize), common(44), blocks(6 * 152), words(6 * 8);
    for (u32 s = 0; s < 6; ++s) words[8 * s] = static_cast<u8>(s);
    auto* link = new BenchCenter(common.data(), blocks.data(), words.data());
    link->setSessionKey(0, cQelNetwork2::kBuildNumber, "C1.00", "C2.00", 0);
    Stamp stamp;
    const bool started = link->start();
    link->addStationListener(0, &stamp);
    link->loadRecords(centerData.data());
    int input = -1;
    const pid_t peer = started ? spawnPeer(port, &input) : -1;
    std::vector<f64> us;
    const Clock::time_point limit = Clock::now() + std::chrono::seconds(120);
    for (auto _ : state) {
        // 60 Hz until the exchange runs, then as fast as the loop turns.
        while (peer > 0 && stamp.times.size() < kSamples + kWarmUp + 1 && Clock::now() < limit) {
            net->update();
            link->update();
            if (!link->mReady) platform::sleepMs(16);
        }
    }
    for (size_t i = kWarmUp + 1; i < stamp.times.size(); ++i)
        us.push_back(std::chrono::duration<f64, std::micro>(stamp.times[i] - stamp.times[i - 1]).count());
    gLink = figures(us);
    state.counters["rt_med_us"] = gLink.median;
    state.counters["rt_p99_us"] = gLink.p99;
    state.counters["samples"] = static_cast<f64>(us.size());
    if (input >= 0) close(input);  // the peer quits
    if (peer > 0) waitpid(peer, nullptr, 0);
    delete link;
    delete net;
}

void BM_UdpBlockWordPingPong(benchmark::State& state) {
    const int a = socket(AF_INET, SOCK_DGRAM, 0);
    const int b = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    sockaddr_in addrA = addr, addrB = addr;
    bind(a, reinterpret_cast<sockaddr*>(&addrA), sizeof addrA);
    bind(b, reinterpret_cast<sockaddr*>(&addrB), sizeof addrB);
    getsockname(a, reinterpret_cast<sockaddr*>(&addrA), &len);
    len = sizeof addr;
    getsockname(b, reinterpret_cast<sockaddr*>(&addrB), &len);
    const pid_t child = fork();
    if (child == 0) {
        // The peer: each 8-byte word answered with a 152-byte block.
        u8 in[256];
        u8 block[152] = {};
        for (;;) {
            const ssize_t n = recv(b, in, sizeof in, 0);
            if (n != 8) _exit(0);
            sendto(b, block, sizeof block, 0, reinterpret_cast<const sockaddr*>(&addrA), sizeof addrA);
        }
    }
    std::vector<f64> us;
    u8 word[8] = {};
    u8 in[256];
    for (auto _ : state) {
        for (size_t i = 0; i < kSamples + kWarmUp; ++i) {
            const Clock::time_point t = Clock::now();
            sendto(a, word, sizeof word, 0, reinterpret_cast<const sockaddr*>(&addrB), sizeof addrB);
            if (recv(a, in, sizeof in, 0) != 152) break;
            if (i >= kWarmUp) us.push_back(std::chrono::duration<f64, std::micro>(Clock::now() - t).count());
        }
    }
    const u8 stop[1] = {0};
    sendto(a, stop, 1, 0, reinterpret_cast<const sockaddr*>(&addrB), sizeof addrB);
    waitpid(child, nullptr, 0);
    close(a);
    close(b);
    const Figures udp = figures(us);
    state.counters["rt_med_us"] = udp.median;
    state.counters["rt_p99_us"] = udp.p99;
    if (udp.median > 0 && gLink.median > 0) {
        state.counters["ratio_med"] = gLink.median / udp.median;
        state.counters["ratio_p99"] = gLink.p99 / udp.p99;
    }
}

}  // namespace

BENCHMARK(BM_LinkBlockWordRoundTrip)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UdpBlockWordPingPong)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
