#pragma once
// What the session benchmarks share: a network system per process on
// loopback that hosts or joins, a free public port, and child processes.

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "engine/network/Session.h"
#include "engine/network/SessionDatabase.h"
#include "engine/network/Transport.h"
#include "engine/network/VxNetInterface.h"
#include "engine/network/sNetwork.h"
#include "platform/net/Socket.h"

namespace netsessionbench {

using SteadyClock = std::chrono::steady_clock;
using nNetwork::Session;
using nNetwork::SessionDatabase;
using nNetwork::SessionDriver;

// The route's bandwidth field at its top (about 512 MB/s): ENet runs
// without a bandwidth limit.
constexpr u32 kRaisedBandwidthMax = 0xFFFFFFFFu;

inline u16 freePort() {
    u32 seed =
        static_cast<u32>(getpid()) * 2654435761u + static_cast<u32>(SteadyClock::now().time_since_epoch().count());
    for (int attempt = 0; attempt < 200; ++attempt) {
        seed = seed * 1103515245u + 12345u;
        const u16 port = static_cast<u16>(20000 + (seed >> 8) % 12000);
        platform::net::Socket probe;
        if (probe.open(platform::net::SocketKind::Datagram) &&
            probe.bind(platform::net::Endpoint{platform::net::kAnyIp, port}))
            return port;
    }
    return 0;
}

// Between two turns of a spinning loop: the core is offered to whatever else
// is ready, the loop never sleeps, so both sides of a pair turn as often as
// the transport benchmark's pairs do.
inline void pause() { std::this_thread::yield(); }

// One process's network system on loopback, with the run's application key.
class Member {
public:
    Member(u16 port, pid_t owner) {
        setenv("QEL_NET_LOOPBACK", "on", 1);
        VxNetStartInfo info = {};
        info.mApplicationKey[0] = 'Q';
        info.mApplicationKey[1] = 'B';
        std::memcpy(info.mApplicationKey + 2, &owner, sizeof owner);
        net = new sNetwork(&info);
        if (net->mpCore && net->mpCore->mpInterface) net->mpCore->mpInterface->mPort[0] = port;
        net->startContext(0, 2, 0, 0);
    }
    ~Member() { delete net; }
    Member(const Member&) = delete;
    Member& operator=(const Member&) = delete;

    bool until(const std::function<bool()>& done, std::chrono::milliseconds frame = std::chrono::milliseconds(0)) {
        const SteadyClock::time_point start = SteadyClock::now();
        SteadyClock::time_point next = start;
        while (SteadyClock::now() - start < std::chrono::seconds(60)) {
            net->update();
            ++frames;
            if (done()) return true;
            if (frame.count() > 0) {
                next += frame;
                std::this_thread::sleep_until(next);
            } else {
                pause();
            }
        }
        return false;
    }
    Session* session() { return net->mpSession[0]; }
    bool locked() {
        Session* s = session();
        return s && s->getDriverState() == SessionDriver::STATE_IN_SESSION &&
            (s->getDatabase()->mSessionState & SessionDatabase::STATE_LOCKED) != 0;
    }
    void fast(bool on) {
        if (!on || !session()) return;
        nNetwork::Transport* t = session()->getTransport();
        t->mFastTransfer = true;
        t->mBandwidthMax = kRaisedBandwidthMax;
    }

    // The center: hosts and locks once `members` are in.
    bool host(s32 members, std::chrono::milliseconds frame = std::chrono::milliseconds(0)) {
        if (!until([&] { return net->getContextState() == 4; }, frame)) return false;
        Session* s = net->createSession();
        if (onSession) onSession(s);
        s->mDriver.mMaxMembers = 4;
        s->mDriver.mPrivateSlots = 0;
        if (!s->prepare() || !s->host()) return false;
        if (!until([&] { return s->getDatabase()->mSessionInfo.mMemberNum == members; }, frame)) return false;
        return s->lock() && until([&] { return locked(); }, frame);
    }
    // A satellite: a search every 90 frames while idle, the first result
    // joined. `searched` gets the frame of the first search.
    bool join(std::chrono::milliseconds frame, u64* searched) {
        if (!until([&] { return net->getContextState() == 4; }, frame)) return false;
        Session* s = net->createSession();
        if (onSession) onSession(s);
        s->mDriver.mSearchOptions = 3;
        if (!s->prepare()) return false;
        u64 turn = 0;
        return until(
            [&] {
                const s32 state = s->getDriverState();
                if (state == SessionDriver::STATE_IDLE && s->getDatabase()->mResultCount > 0) {
                    if (s->selectSearchResult(0)) s->join();
                } else if (state == SessionDriver::STATE_IDLE && turn % 90 == 0) {
                    if (s->startSearch() && *searched == 0) *searched = frames;
                }
                ++turn;
                return locked();
            },
            frame);
    }

    sNetwork* net = nullptr;
    u64 frames = 0;
    // Runs once the session exists, before it hosts or joins.
    std::function<void(Session*)> onSession;
};

inline pid_t spawn(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0) _exit(body());
    return pid;
}

inline void reap(pid_t pid) {
    if (pid <= 0) return;
    for (int i = 0; i < 2000; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

}  // namespace netsessionbench
