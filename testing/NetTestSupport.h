#pragma once
// Test support for the network services: a world of one net system, one
// player context and one session service on loopback, and a small route
// transport over UDP that stands in for the session layer (it opens routes
// at once, carries member messages and tells the far end when a route is
// closed), recording what the service tells its listener.

#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/network/VxNetInterface.h"
#include "engine/network/VxNetLanPlayerContext.h"
#include "engine/network/VxNetLanSession.h"
#include "engine/network/VxNetSystem.h"
#include "platform/net/Socket.h"
#include "platform/sys/Thread.h"
#include "platform/time/Clock.h"

namespace nettest {

// The application key of this test program: "QEL" and the test process's
// id, so that parallel test runs do not answer each other's searches.
inline VxNetStartInfo startInfo(pid_t owner) {
    VxNetStartInfo info = {};
    info.mWindow = 0;
    info.mApplicationKey[0] = 'Q';
    info.mApplicationKey[1] = 'E';
    info.mApplicationKey[2] = 'L';
    const u32 id = static_cast<u32>(owner);
    std::memcpy(info.mApplicationKey + 3, &id, 4);
    return info;
}

// A port that nobody has bound at the moment (a bind without address reuse
// succeeds), from a range outside the system's own choices.
inline u16 pickPublicPort() {
    u32 seed = static_cast<u32>(getpid()) * 2654435761u;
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

struct Events {
    s32 created = 0, createFailed = 0, searchDone = 0, searchFailed = 0, joined = 0, joinFailed = 0, left = 0;
    s32 lockDone = 0, lockFailed = 0, refused = 0, serviceFailed = 0, serviceClosed = 0, destroyed = 0;
    s32 memberJoined = 0, memberLeft = 0, hostChanged = 0, lockChanged = 0, attributes = 0;
    s32 selfIndex = -1, hostIndex = -1;
    bool locked = false;
    VxNetFatal lastFailure = {0, 0, 0};
    s32 lastRefusedCode = 0;
    VxNetLanSearchResults results = {};
    s32 resultsCalls = 0;
    std::vector<u64> resultTimes;
};

// Routes over UDP between the services' peer-to-peer ports. Datagrams carry
// one byte of kind (1 member message, 2 route closed) before the message.
// A datagram from a member whose route this side has not asked for yet (its
// join answer may still be on the way) waits a while for the route.
class RouteTransport : public VxNetSessionServiceListener {
public:
    struct Waiting {
        platform::net::Endpoint from;
        std::vector<u8> bytes;
        int polls;
    };
    // Polls come once a frame, at least 5 ms apart: as long as any wait of
    // the tests, for a join answer held up on a loaded machine.
    static constexpr int kWaitPolls = 6000;

    struct Route {
        s32 id;
        s32 handle;
        platform::net::Endpoint remote;
        bool open;
    };

    VxNetLanSession* mpService = nullptr;
    platform::net::Socket mSocket;
    std::vector<Route> mRoutes;
    std::vector<Waiting> mWaiting;
    s32 mNextHandle = 1;
    s32 mNextRoute = 100;
    bool mAutoOpen = true;
    Events mEvents;

    bool bind(u16 port) {
        return mSocket.open(platform::net::SocketKind::Datagram) && mSocket.setNonBlocking() &&
            mSocket.setReuseAddress() && mSocket.bind(platform::net::Endpoint{platform::net::kAnyIp, port});
    }

    Route* find(s32 id) {
        for (Route& r : mRoutes)
            if (r.id == id) return &r;
        return nullptr;
    }

    // Opens requested routes and delivers what arrived.
    void poll() {
        if (mAutoOpen) {
            for (size_t i = 0; i < mRoutes.size(); ++i) {
                if (mRoutes[i].open) continue;
                mRoutes[i].open = true;
                const Route r = mRoutes[i];
                mpService->onRouteOpened(r.handle, r.id);
            }
        }
        if (!mSocket.isOpen()) return;
        std::vector<Waiting> waiting;
        waiting.swap(mWaiting);
        for (Waiting& w : waiting) {
            if (!deliver(w.from, w.bytes.data(), w.bytes.size()) && ++w.polls < kWaitPolls)
                mWaiting.push_back(std::move(w));
        }
        u8 buffer[512];
        for (int n = 0; n < 256; ++n) {
            platform::net::Endpoint from = {0, 0};
            bool truncated = false;
            const long length = mSocket.receiveFrom(buffer, sizeof buffer, &from, &truncated);
            if (length < 1 || truncated) break;
            if (!deliver(from, buffer, static_cast<size_t>(length)) && mWaiting.size() < 64)
                mWaiting.push_back(Waiting{from, std::vector<u8>(buffer, buffer + length), 0});
        }
    }

    // Hands a datagram to the service; false when no route leads to its sender.
    bool deliver(const platform::net::Endpoint& from, const u8* bytes, size_t length) {
        Route* route = nullptr;
        for (Route& r : mRoutes)
            if (r.remote.ip == from.ip && r.remote.port == from.port) route = &r;
        if (!route) return false;
        if (!route->open) {
            route->open = true;
            mpService->onRouteOpened(route->handle, route->id);
        }
        const s32 id = route->id;
        if (bytes[0] == 1) {
            mpService->onMemberMessage(id, bytes + 1, static_cast<u32>(length - 1));
        } else if (bytes[0] == 2) {
            erase(id);
            mpService->onRouteClosed(id);
        }
        return true;
    }

    void erase(s32 id) {
        for (size_t i = 0; i < mRoutes.size(); ++i) {
            if (mRoutes[i].id == id) {
                mRoutes.erase(mRoutes.begin() + static_cast<long>(i));
                return;
            }
        }
    }

    void send(const Route& r, u8 kind, const void* data, u32 size) {
        u8 buffer[512];
        buffer[0] = kind;
        if (size > sizeof buffer - 1) return;
        if (size > 0) std::memcpy(buffer + 1, data, size);
        if (mSocket.isOpen()) mSocket.sendTo(r.remote, buffer, size + 1);
    }

    // ---- Listener ----
    // The route's index is known at once, as the session's connection
    // manager tells it.
    void openRoute(s32* handle, const VxNetUniqueId&, VxNetRouteBlock* block, s32* route) override {
        *handle = mNextHandle++;
        if (route) *route = mNextRoute;
        mRoutes.push_back(Route{mNextRoute++, *handle, platform::net::Endpoint{block->mIp, block->mP2pPort}, false});
    }
    void sendToRoute(s32 route, const void* data, u32 size) override {
        if (Route* r = find(route)) send(*r, 1, data, size);
    }
    void closeRoute(s32 route) override {
        if (Route* r = find(route)) {
            send(*r, 2, nullptr, 0);
            erase(route);
        }
    }
    void onServiceDestroyed() override { ++mEvents.destroyed; }
    void onServiceClosed() override { ++mEvents.serviceClosed; }
    void onServiceFailed(const VxNetFatal& record) override {
        ++mEvents.serviceFailed;
        mEvents.lastFailure = record;
    }
    void onMemberJoined(s32, const VxNetMemberInfo&) override { ++mEvents.memberJoined; }
    void onMemberLeft(s32, const VxNetMemberInfo&) override { ++mEvents.memberLeft; }
    void onHostChanged(s32 index, const VxNetMemberInfo&) override {
        ++mEvents.hostChanged;
        mEvents.hostIndex = index;
    }
    void onLockChanged(bool locked) override {
        ++mEvents.lockChanged;
        mEvents.locked = locked;
    }
    void onSearchResults(const VxNetLanSearchResults& results) override {
        ++mEvents.resultsCalls;
        mEvents.results.mCount = results.mCount;
        for (s32 i = 0; i < results.mCount; ++i) mEvents.results.mResults[i] = results.mResults[i];
    }
    void onSearchResultAttributes(s32, const VxNetSessionAttributes&) override { ++mEvents.attributes; }
    void onSearchResultTime(s32, const u64* ms) override { mEvents.resultTimes.push_back(*ms); }
    void onCreated(u32, s32 index, const VxNetMemberInfo&, const VxNetLanSessionRecord&) override {
        ++mEvents.created;
        mEvents.selfIndex = index;
    }
    void onCreateFailed(u32, const VxNetFatal& record) override {
        ++mEvents.createFailed;
        mEvents.lastFailure = record;
    }
    void onSearchDone(u32) override { ++mEvents.searchDone; }
    void onSearchFailed(u32, const VxNetFatal& record) override {
        ++mEvents.searchFailed;
        mEvents.lastFailure = record;
    }
    void onJoined(u32, s32 index, const VxNetMemberInfo&, const VxNetLanSessionRecord&) override {
        ++mEvents.joined;
        mEvents.selfIndex = index;
    }
    void onJoinFailed(u32, const VxNetFatal& record) override {
        ++mEvents.joinFailed;
        mEvents.lastFailure = record;
    }
    void onLeft(u32) override { ++mEvents.left; }
    void onLockDone(u32, bool) override { ++mEvents.lockDone; }
    void onLockFailed(u32, const VxNetFatal& record) override {
        ++mEvents.lockFailed;
        mEvents.lastFailure = record;
    }
    void onRequestRefused(u32, s32 code, const VxNetFatal& record) override {
        ++mEvents.refused;
        mEvents.lastRefusedCode = code;
        mEvents.lastFailure = record;
    }
};

// One program's network: the net system, a started player context and a
// session service with its route transport.
class World {
public:
    // loopback: the loopback adapter stands in (else the machine's adapters).
    World(u16 publicPort, pid_t keyOwner, bool loopback = true) {
        setenv("QEL_NET_LOOPBACK", loopback ? "on" : "off", 1);
        const VxNetStartInfo info = startInfo(keyOwner);
        mpSystem = new VxNetSystem(&info);
        if (mpSystem->mpInterface) mpSystem->mpInterface->mPort[0] = publicPort;
        mpContext = mpSystem->createPlayerContext(0, VxNetSystem::PLATFORM_LAN);
        mpContext->start(nullptr, 1);
    }
    ~World() {
        for (auto& s : mServices) delete s.service;  // runs each service's own destruction (null: gone)
        mServices.clear();
        delete mpContext;
        delete mpSystem;
        unsetenv("QEL_NET_LOOPBACK");
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // A session service with its transport on the service's peer-to-peer
    // port. The transport takes its port first and the service is told it
    // through the port setting, so that no other program can take the port
    // in between.
    VxNetLanSession* addService() {
        auto transport = std::make_unique<RouteTransport>();
        transport->bind(0);
        platform::net::Endpoint local = {0, 0};
        transport->mSocket.localEndpoint(&local);
        VxNetInterface* net = mpSystem->mpInterface;
        if (net) net->mPort[2] = local.port;
        VxNetLanSession* service =
            static_cast<VxNetLanSession*>(mpSystem->createSessionService(mpContext, VxNetSystem::PLATFORM_LAN));
        if (net) net->mPort[2] = 0;
        transport->mpService = service;
        service->setListener(transport.get());
        mServices.push_back(Entry{service, std::move(transport)});
        return service;
    }
    VxNetLanSession* service(size_t i = 0) { return mServices[i].service; }
    // Destroys a service now; its transport stays for what it recorded.
    void destroy(size_t i) {
        delete mServices[i].service;
        mServices[i].service = nullptr;
    }
    RouteTransport& transport(size_t i = 0) { return *mServices[i].transport; }
    Events& events(size_t i = 0) { return mServices[i].transport->mEvents; }

    // One frame: the net system, the context, every service and transport.
    void frame() {
        mpSystem->update();
        mpContext->update();
        for (auto& s : mServices) {
            if (!s.service) continue;
            s.service->update();
            s.transport->poll();
        }
    }
    // Frames every 5 ms until the condition holds (true) or ms pass (false).
    // A manual clock, when the world has one, moves along with them.
    bool runUntil(const std::function<bool()>& condition, int ms) {
        for (int elapsed = 0; elapsed <= ms; elapsed += 5) {
            if (mpClock) mpClock->advanceMs(5);
            frame();
            if (condition()) return true;
            platform::sleepMs(5);
        }
        return false;
    }
    void runFor(int ms) {
        runUntil([] { return false; }, ms);
    }

    VxNetSystem* mpSystem = nullptr;
    VxNetPlayerContextBase* mpContext = nullptr;
    platform::ManualClock* mpClock = nullptr;

private:
    struct Entry {
        VxNetLanSession* service;
        std::unique_ptr<RouteTransport> transport;
    };
    std::vector<Entry> mServices;
};

inline VxNetLanSearchParams noFilters() {
    VxNetLanSearchParams p;
    std::memset(&p, 0, sizeof p);
    return p;
}

inline VxNetSessionAttributes attributesOf(const char* text) {
    VxNetSessionAttributes a;
    std::memset(&a, 0, sizeof a);
    a.mLength = static_cast<s32>(std::strlen(text));
    std::memcpy(a.mData, text, static_cast<size_t>(a.mLength));
    return a;
}

}  // namespace nettest
