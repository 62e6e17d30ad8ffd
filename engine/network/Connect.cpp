/*
 * Builds, watches and tears down the routes to the other peers. openRoute fills a free route,
 * sends the own key and sets a timer; update then opens the peer link, and the peer's ack of the
 * key makes the route established. Timers kept in the database's routes drive reconnects, reports
 * and the search for a detour through other members when a link goes quiet. System messages come
 * in through onRpc and link events through the listener methods; both leave timers and errors on
 * the route that a later update acts on.
 */
#include "engine/network/Connect.h"

#include <cstdint>
#include <cstring>

#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxPropertyList.h"
#include "engine/network/Callback.h"
#include "engine/network/RpcNetSystem.h"
#include "engine/network/Session.h"
#include "engine/network/SessionDatabase.h"
#include "engine/network/Transport.h"
#include "engine/network/VxNetLanSession.h"
#include "engine/network/cRemoteCall.h"
#include "engine/network/sNetwork.h"

namespace nNetwork {

VX_DTI_DEFINE_NAMED(Connect, "nNetwork::Connect", VxObject, 0);

namespace {

constexpr s32 kNoNative = static_cast<s32>(0x80000000u);
constexpr u32 kSendFlags = 0x30030;  // reliable, raw route, system protocol
constexpr u32 kMaxHops = 15;
constexpr u32 kQueueDelayLimit = 8000;
constexpr u32 kRecvElapseLimit = 4000;
constexpr u32 kLateDropMs = 10000;
// A link heard from within kNearSilence is good enough to return to, one silent for longer than
// kFarSilence calls for a detour. The gap between them keeps a route from flipping back and forth
// at one threshold.
constexpr u32 kNearSilence = 3000;
constexpr u32 kFarSilence = 6000;

u64 connectNetworkNow() { return VxNetClock::getInstance().getMilliseconds(); }

u32 larger(u32 a, u32 b) { return a > b ? a : b; }

// The peer's address as the route keeps it: ip (network order), port and
// the local port to bind, each little-endian.
void storeAddress(Route& r, const VxNetRouteBlock* block) {
    std::memset(r.mPeerAddress, 0, sizeof r.mPeerAddress);
    if (!block) return;
    // Byte i holds bits 8i to 8i + 7, whatever the machine's byte order. In the same way a port of
    // 0x1234 is kept as 0x34, 0x12, and addressOf reads it back.
    for (int i = 0; i < 4; ++i) r.mPeerAddress[i] = static_cast<u8>(block->mIp >> (8 * i));
    r.mPeerAddress[4] = static_cast<u8>(block->mP2pPort);
    r.mPeerAddress[5] = static_cast<u8>(block->mP2pPort >> 8);
    r.mPeerAddress[6] = static_cast<u8>(block->mLocalP2pPort);
    r.mPeerAddress[7] = static_cast<u8>(block->mLocalP2pPort >> 8);
}

VxNetPeerAddress addressOf(const Route& r) {
    VxNetPeerAddress a;
    a.ip = static_cast<u32>(r.mPeerAddress[0]) | static_cast<u32>(r.mPeerAddress[1]) << 8 |
        static_cast<u32>(r.mPeerAddress[2]) << 16 | static_cast<u32>(r.mPeerAddress[3]) << 24;
    a.port = static_cast<u16>(r.mPeerAddress[4] | r.mPeerAddress[5] << 8);
    a.localPort = static_cast<u16>(r.mPeerAddress[6] | r.mPeerAddress[7] << 8);
    return a;
}

class RpcHandler : public ReceiveHandler {
public:
    explicit RpcHandler(Connect* owner) : mpOwner(owner) {}
    void receive(s32 sender, const void* data, u32 length) override { mpOwner->onRpc(sender, data, length); }
    VxObject* getOwner() const override { return mpOwner; }

private:
    Connect* mpOwner;
};

VxNetLanSession* serviceOf(Session* session) { return session ? session->getService() : nullptr; }

}  // namespace

Connect::~Connect() { setLink(nullptr); }

void Connect::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_S32>(this, "mPendingLinks", &mPendingLinks);
    list->addMember<VX_TYPE_BOOL>(this, "mQualityCheck", &mQualityCheck);
    list->addMember<VX_TYPE_BOOL>(this, "mLinkState", &mLinkState);
}

void Connect::attach(Session* session) {
    mpSession = session;
    if (!session) return;
    RpcHandler* handler = new RpcHandler(this);
    session->getCallback().setHandler(Session::TAG_CONNECT, handler, false, true);
    // The handler was created with one reference and setHandler took another; giving up the first
    // leaves it to the callback stage to delete the handler.
    handler->release();
}

SessionDatabase* Connect::database() const { return mpSession ? mpSession->getDatabase() : nullptr; }

bool Connect::inUse(s32 route) const {
    const SessionDatabase* db = database();
    return db && route >= 0 && route < static_cast<s32>(SessionDatabase::kRoutes) &&
        db->mRoute[route].mServiceHandle != 0;
}

u32 Connect::silenceLimit() const {
    const sNetwork* net = sNetwork::getInstance();
    return net ? net->mUnresponsiveLimit : kDefaultSilenceMs;
}

// Takes ownership of the channel. The listener is cleared before the delete, so that a dying
// channel does not report to this object; passing the channel already held keeps it alive and sets
// the listener again.
void Connect::setLink(VxNetPeerChannelBase* channel) {
    if (mpP2p && mpP2p != channel) {
        mpP2p->clearListener();
        delete mpP2p;
    }
    mpP2p = channel;
    if (mpP2p) mpP2p->setListener(this);
}

s32 Connect::sendOverLink(s32 peer, const void* data, u32 size) {
    // A size the channel's s32 cannot hold is refused, not cut: nothing sent.
    if (!mpP2p || size > static_cast<u32>(INT32_MAX)) return 0;
    return mpP2p->send(peer, data, static_cast<s32>(size));
}

void Connect::holdSends() {
    if (mpP2p) mpP2p->holdSends();
}

void Connect::flushSends() {
    if (mpP2p) mpP2p->flushSends();
}

bool Connect::sendRpc(s32 route, cRemoteCall* message) {
    if (!mpSession || !message) return false;
    u8 buffer[cRemoteCall::kMaxSize];
    VxMemoryStream stream(buffer, sizeof buffer, VxMemoryStream::FLAG_WRITE);
    if (!writeRemoteCall(&stream, message)) return false;
    return mpSession->send(buffer, stream.tell(), static_cast<u32>(route), kSendFlags, Session::TAG_CONNECT);
}

// ---- Routes ----

s32 Connect::openRoute(s32 handle, const VxNetUniqueId& id, const VxNetRouteBlock* block) {
    SessionDatabase* db = database();
    VxNetLanSession* service = serviceOf(mpSession);
    if (!db) return -1;
    // A second route to the same peer is refused, because onReqDetour and onAnsDetour look a route
    // up by this id and need one answer.
    for (u32 i = 0; i < SessionDatabase::kRoutes; ++i) {
        if (db->mRoute[i].mServiceHandle != 0 && db->mRoute[i].mPeerUniqueId.sameAs(id)) {
            if (service) service->onRouteFailed(handle);
            return -1;
        }
    }
    s32 free = -1;
    for (u32 i = 0; i < SessionDatabase::kRoutes && free < 0; ++i) {
        if (db->mRoute[i].mServiceHandle != 0) continue;
        bool named = false;
        // A free route that a valid member still points to is passed over, or that member would be
        // tied to a different peer.
        for (const Member& m : db->mMember) named = named || (m.mValid && m.mRouteIndex == static_cast<s32>(i));
        if (!named) free = static_cast<s32>(i);
    }
    // A handle of 0 would mark the route free again.
    if (free < 0 || handle == 0) {
        if (service) service->onRouteFailed(handle);
        return -1;
    }
    Route& r = db->mRoute[free];
    r.reset();
    if (Transport* transport = mpSession->getTransport()) {
        transport->openRoute(free);
        r.mBandwidth = transport->mBandwidthStart;
    }
    r.mDirectIndex = free;
    r.setPeer(static_cast<u32>(handle), id, nullptr);
    storeAddress(r, block);
    RpcNetSystem_RouteKey key;
    key.mKey = db->mSelfKey;
    std::memcpy(key.mName, db->mSelfName, sizeof key.mName);
    sendRpc(free, &key);
    // Due at once, so the next update opens the peer link.
    r.mPeerTimer = connectNetworkNow();
    return free;
}

void Connect::clearPeerState(Route& r) {
    r.mPeerId = -1;
    r.mOpen = false;
    r.mPeerRequest = 0;
    r.mRequestAborted = false;
}

// Frees the route, its queue and its link. An established route is reported as closed only when a
// failure is given; without one it goes quietly. A route that was never established is reported as
// failed in both cases.
void Connect::dropRoute(s32 route, const VxNetFatal* failure) {
    SessionDatabase* db = database();
    if (!inUse(route)) return;
    Route& a = db->mRoute[route];
    for (u32 i = 0; i < SessionDatabase::kRoutes; ++i) {
        Route& r = db->mRoute[i];
        // The other routes must stop using this one: it is withdrawn as their relay, and detours
        // that start over it return to their own link and look again after 1000 ms.
        r.dropRelay(route);
        if (static_cast<s32>(i) != route && r.mForwardNum > 0 && r.mDirectIndex == route) {
            r.mDirectIndex = static_cast<s32>(i);
            r.mForwardNum = 0;
            r.mDetourTimer = connectNetworkNow() + 1000;
        }
    }
    const u32 handle = a.mServiceHandle;
    const bool established = a.mEstablished;
    const u32 request = a.mPeerRequest;
    const bool aborted = a.mRequestAborted;
    const bool open = a.mOpen;
    const s32 peer = a.mPeerId;
    // The route is free before the service hears of it, so that what the
    // service does in answer (a new route for the member) finds it so.
    if (Transport* transport = mpSession->getTransport()) transport->closeRoute(route);
    mpSession->getCallback().clearQueue(route);
    a.reset();
    // If the link opens all the same, onOpened finds no route for the request and closes it.
    if (request != 0 && !aborted && mpP2p) mpP2p->abort(request);
    if (open && mpP2p) mpP2p->close(peer);
    if (VxNetLanSession* service = serviceOf(mpSession)) {
        if (!established)
            service->onRouteFailed(static_cast<s32>(handle));
        else if (failure)
            service->onRouteClosed(route);
    }
}

void Connect::dropAllRoutes() {
    for (s32 i = 0; i < static_cast<s32>(SessionDatabase::kRoutes); ++i)
        if (inUse(i)) dropRoute(i, nullptr);
}

// May be called again until it answers true, which means that no link request is outstanding. A
// pending request is aborted once, and routes not yet established are marked as failed, for update
// to drop.
bool Connect::idle() {
    SessionDatabase* db = database();
    if (!mpP2p || !db) return true;
    for (Route& r : db->mRoute) {
        if (r.mServiceHandle == 0) continue;
        if (r.mPeerRequest != 0 && !r.mRequestAborted) {
            mpP2p->abort(r.mPeerRequest);
            r.mRequestAborted = true;
        }
        if (!r.mEstablished && !r.hasError()) r.recordError(E_NOT_ESTABLISHED, 0, static_cast<u32>(kNoNative));
    }
    return mPendingLinks <= 0;
}

// Sends the name over the routes in use, with one mask bit for each 8-byte piece that differs from
// mSelfName. A change in byte 10 alone sets bit 1, so the mask is 2. Call it before mSelfName is
// changed, or the mask stays 0 and the receivers take nothing over. The name has to be readable
// for 64 bytes, not just up to its terminator.
void Connect::announceName(const char* name) {
    SessionDatabase* db = database();
    if (!db || !name) return;
    RpcNetSystem_Config config;
    std::memcpy(config.mName, name, sizeof config.mName);
    for (u32 k = 0; k < 8; ++k)
        if (std::memcmp(name + 8 * k, db->mSelfName + 8 * k, 8) != 0)
            config.mMask = static_cast<u8>(config.mMask | 1u << k);
    for (s32 i = 0; i < static_cast<s32>(SessionDatabase::kRoutes); ++i)
        if (inUse(i)) sendRpc(i, &config);
}

// ---- The per-frame step ----

void Connect::openPeer(s32 route) {
    Route& r = database()->mRoute[route];
    // On an established route the other side can be asked to join in: TryConnect makes its own
    // peer timer due.
    if (r.mEstablished) {
        RpcNetSystem_TryConnect knock;
        sendRpc(route, &knock);
    }
    const VxNetPeerAddress address = addressOf(r);
    u32 sequence = 0;
    mpP2p->open(&sequence, &address);
    r.mPeerRequest = sequence;
    r.mRequestAborted = false;
    // Sequence 0 means that no request was started, so none is counted; onOpened or onOpenFailed
    // takes the count back.
    if (sequence != 0) ++mPendingLinks;
}

// The first pass checks the routes for silence and gathers totals; the second uses them to drop,
// maintain or detour. Two passes are needed because the decision on one route depends on the state
// of the others.
void Connect::update() {
    SessionDatabase* db = database();
    if (!db || !mpP2p) return;
    mpP2p->update();
    const u64 now = connectNetworkNow();
    const u32 limit = silenceLimit();

    u32 established = 0, queueing = 0, quiet = 0;
    s32 helper = -1;
    bool linking = false;
    for (s32 i = 0; i < static_cast<s32>(SessionDatabase::kRoutes); ++i) {
        Route& r = db->mRoute[i];
        if (r.mServiceHandle == 0 || r.hasError()) continue;
        // Until the peer has sent its key the route gets at least kUnkeyedSilenceMs, however short
        // the general limit is.
        const u32 own = r.mPeerRouteKey == 0 ? larger(limit, kUnkeyedSilenceMs) : limit;
        if (r.mRecvElapse > own) {
            r.recordError(E_SILENT, 0, static_cast<u32>(kNoNative));
            continue;
        }
        // Here only the link is silent: it is closed and tried again after kPeerRetryMs, while the
        // route itself stays.
        if (r.mOpen && limit < r.mSinceReceived) {
            r.mPeerTimer = now + kPeerRetryMs;
            mpP2p->close(r.mPeerId);
            clearPeerState(r);
        }
        if (r.mPeerTimer != 0 && r.mPeerTimer <= now) {
            // 0 switches the timer off, so one expiry makes one attempt.
            r.mPeerTimer = 0;
            if (!r.mOpen && r.mPeerRequest == 0) openPeer(i);
        }
        if (r.mEstablished) {
            ++established;
            if (r.mQueueDelay > kQueueDelayLimit) ++queueing;
            if (r.mRecvElapse > kRecvElapseLimit) ++quiet;
            helper = i;
        } else if (r.mPeerRequest != 0 || r.mOpen) {
            linking = true;
        }
    }

    for (s32 i = 0; i < static_cast<s32>(SessionDatabase::kRoutes); ++i) {
        Route& r = db->mRoute[i];
        if (r.mServiceHandle == 0) continue;
        // A failed route is kept while its link request is open, so that the answer still finds
        // it.
        if (r.hasError() && r.mPeerRequest == 0) {
            u32 wait = 0;
            const u32 code = static_cast<u32>(r.mError.mNo);
            // When more than half of the established routes are slow or quiet, the trouble is not
            // this route's alone and the drop is put off. With 3 established and 2 queueing, 4 > 3
            // adds 10000 ms; if 2 are quiet as well, the wait is 20000 ms.
            if (mQualityCheck && (code == E_LINK || code == E_SILENT) && established >= 2) {
                if (queueing * 2 > established) wait += kLateDropMs;
                if (quiet * 2 > established) wait += kLateDropMs;
            }
            if (r.mTimeInError >= wait) {
                // Copied, because dropRoute resets the route and its error with it.
                const VxNetFatal failure = r.mError;
                dropRoute(i, &failure);
                continue;
            }
        }
        if (r.mEstablished) {
            updateEstablished(i, now);
        } else if (mLinkState && r.mDetourTimer != 0 && r.mDetourTimer <= now) {
            // The helper is asked once; the timer then stays 0 until a refusal or a link event
            // sets it again. With no helper and no link being opened on any route there is nothing
            // left to wait for, so the route is dropped.
            if (helper >= 0) {
                RpcNetSystem_ReqDetour ask;
                ask.mTarget = r.mPeerUniqueId;
                sendRpc(helper, &ask);
                r.mDetourTimer = 0;
            } else if (!linking) {
                const VxNetFatal failure = r.mError;
                dropRoute(i, r.hasError() ? &failure : nullptr);
            }
        }
    }
}

void Connect::updateEstablished(s32 route, u64 now) {
    SessionDatabase* db = database();
    Route& r = db->mRoute[route];
    if (r.mTimers[0] < 0) {
        RpcNetSystem_HealthCheck health;
        health.mLoss = r.mRecvLoss;
        sendRpc(route, &health);
        r.mTimers[0] = static_cast<s32>(kHealthMs);
    }
    if (!mLinkState) return;
    if (r.mTimers[1] < 0) {
        sendLinkState(route);
        r.mTimers[1] = static_cast<s32>(kLinkStateMs);
    }
    const u32 silence = larger(r.mSinceReceived, r.mSinceHeard);
    // On a detour, or while one is being considered, the route returns to its own link as soon as
    // that link is open and was heard from within 3000 ms.
    if (r.mForwardNum > 0 || r.mDetourTimer != 0) {
        if (r.mOpen && r.mSinceReceived < kNearSilence && r.mSinceHeard < kNearSilence) {
            r.mDirectIndex = route;
            r.mForwardNum = 0;
            r.mDetourTimer = 0;
        }
    } else if (silence > kFarSilence) {
        r.mDetourTimer = now;
    }
    // When the first link of the detour has gone quiet or is detoured itself, a timer far ahead,
    // such as the 60000 ms set by chooseDetour, is brought forward to now.
    if (r.mForwardNum > 0) {
        const Route* first = db->getRoute(r.mDirectIndex);
        if (first && (first->mForwardNum > 0 || larger(first->mSinceReceived, first->mSinceHeard) > kFarSilence) &&
            r.mDetourTimer > now + kNearSilence)
            r.mDetourTimer = now;
    }
    if (r.mDetourTimer != 0 && r.mDetourTimer <= now) chooseDetour(route, now);
}

// The budget handed to chooseRelay is the route's pacing plus its round trip, with 1000 added when
// the present path is bad. Pacing 50 and round trip 200 give 250, and the next look comes after
// 60000 ms; with a bad path it is 1250, and the next look comes after 3000 ms, whether a relay was
// found or not.
void Connect::chooseDetour(s32 route, u64 now) {
    SessionDatabase* db = database();
    Route& r = db->mRoute[route];
    u32 budget = r.mPacing + r.mRttQ3;
    const Route* first = r.mForwardNum > 0 ? db->getRoute(r.mDirectIndex) : &r;
    if (first && (first->mForwardNum > 0 || larger(first->mSinceReceived, first->mSinceHeard) > kFarSilence))
        budget += 1000;
    u32 interval = 0;
    s32 relay = -1;
    const s32 maxRelays = db->mSessionInfo.mPublicMembers - 3;
    if (r.chooseRelay(db->mRoute, maxRelays, budget, interval, relay)) {
        const Route& d = db->mRoute[relay];
        // Paths name members, not routes, because a route index has a meaning only on this
        // machine.
        const u8 hop = static_cast<u8>(d.mMemberIndex);
        setDetour(route, relay, larger(interval, d.mPacing), &hop, 1);
    }
    r.mDetourTimer = now + (budget <= 1000 ? 60000 : kNearSilence);
}

// Replaces the route's path by the path to the relay followed by the given hops, or changes
// nothing and returns false. With a relay reached through member 2 and hops {4} the path becomes
// {2, 4}; with a direct relay it is {4}.
bool Connect::setDetour(s32 route, s32 relayRoute, u32 delay, const u8* hops, u32 count) {
    SessionDatabase* db = database();
    if (!mLinkState || !db || count == 0 || !hops || route == relayRoute) return false;
    Route* r = db->getRoute(route);
    const Route* d = db->getRoute(relayRoute);
    if (!r || !d || d->mForwardNum > kMaxHops || d->mForwardNum + count > kMaxHops) return false;
    for (u32 i = 0; i < count; ++i) {
        if (hops[i] >= SessionDatabase::kMembers) return false;
        // A member that is already on the way to the relay would close a loop.
        for (u32 k = 0; k < d->mForwardNum; ++k)
            if (d->mRelayPath[k] == hops[i]) return false;
    }
    u8 path[Route::kMaxRelays];
    u32 pacing[Route::kMaxRelays];
    u32 n = 0;
    for (u32 k = 0; k < d->mForwardNum; ++k, ++n) {
        path[n] = d->mRelayPath[k];
        pacing[n] = d->mPacing;
    }
    for (u32 i = 0; i < count; ++i, ++n) {
        path[n] = hops[i];
        pacing[n] = delay;
    }
    for (u32 k = 0; k < n; ++k) {
        r->mRelayPath[k] = path[k];
        r->mRelayPacing[k] = pacing[k];
    }
    r->mForwardNum = n;
    // Packets leave over the link that already carries the relay's own traffic, which may belong
    // to a third route.
    r->mDirectIndex = d->mDirectIndex;
    return true;
}

void Connect::sendLinkState(s32 route) {
    SessionDatabase* db = database();
    RpcNetSystem_LinkState state;
    for (u32 m = 0; m < SessionDatabase::kMembers; ++m) {
        const Route* c = db->getRoute(db->getMemberRoute(static_cast<s32>(m)));
        if (!c || c->mServiceHandle == 0) continue;
        const bool near = c->mSinceReceived <= kNearSilence && c->mSinceHeard <= kNearSilence;
        // 0 means not heard from lately, 1 a direct link, 2 a way through one relay. onLinkState
        // accepts only 1 as a usable next hop.
        state.mHopState[m] = near ? static_cast<u8>(c->mForwardNum + 1) : 0;
        state.mRttQ3[m] = c->mRttQ3;
        state.mPacing[m] = c->mPacing;
    }
    if (Transport* transport = mpSession->getTransport()) {
        for (u32 q = 0; q < Transport::kForwardQueues && state.mCount < RpcNetSystem_LinkState::kMaxPairs; ++q) {
            s32 next = -1;
            u32 key = 0, interval = 0;
            transport->getForwardQueueInfo(q, next, key, interval);
            const Route* c = db->getRoute(next);
            if (!c || interval < c->mPacing) continue;
            state.mRouteKey[state.mCount] = key;
            state.mInterval[state.mCount] = interval;
            ++state.mCount;
        }
    }
    sendRpc(route, &state);
}

// ---- Received system messages ----

void Connect::onRpc(s32 route, const void* data, u32 size) {
    SessionDatabase* db = database();
    // inUse also checks the index range, so the handlers below may index mRoute directly.
    if (!db || !data || !inUse(route)) return;
    VxMemoryStream stream(const_cast<void*>(data), size, VxMemoryStream::FLAG_READ);
    cRemoteCall* message = readRemoteCall(&stream);
    // From here on the message belongs to this method, so no branch may return before the delete
    // at the end.
    if (!message) return;
    const VxDTI* type = message->getDTI();
    if (type == &RpcNetSystem_RouteKey::DTI) {
        const auto* m = static_cast<RpcNetSystem_RouteKey*>(message);
        onRouteKey(route, m->mKey, m->mName);
    } else if (type == &RpcNetSystem_RouteKeyAck::DTI) {
        onRouteKeyAck(route);
    } else if (type == &RpcNetSystem_TryConnect::DTI) {
        if (mLinkState) db->mRoute[route].mPeerTimer = connectNetworkNow();
    } else if (type == &RpcNetSystem_HealthCheck::DTI) {
        db->mRoute[route].setReportedLoss(static_cast<RpcNetSystem_HealthCheck*>(message)->mLoss);
    } else if (type == &RpcNetSystem_LinkState::DTI) {
        if (mLinkState) onLinkState(route, *static_cast<RpcNetSystem_LinkState*>(message));
    } else if (type == &RpcNetSystem_ReqDetour::DTI) {
        if (mLinkState) onReqDetour(route, static_cast<RpcNetSystem_ReqDetour*>(message)->mTarget);
    } else if (type == &RpcNetSystem_AnsDetour::DTI) {
        const auto* m = static_cast<RpcNetSystem_AnsDetour*>(message);
        if (mLinkState) onAnsDetour(route, m->mCount, m->mHops, m->mDelay, m->mTarget);
    } else if (type == &RpcNetSystem_Config::DTI) {
        const auto* m = static_cast<RpcNetSystem_Config*>(message);
        onConfig(route, m->mMask, m->mName);
    }
    delete message;
}

void Connect::onRouteKey(s32 route, u32 key, const char* name) {
    SessionDatabase* db = database();
    Route& r = db->mRoute[route];
    // A key of 0 is refused as taken: 0 stands for "no key" in every route
    // without a peer and in every empty place of the known-key history, so
    // a peer that announced it could not be told from none.
    const bool taken = key == 0 || db->findRouteByKey(key) >= 0 || db->isKnownRouteKey(key);
    // Added after the test, since a key added first would be found as known. A key announced twice
    // counts as taken, even on the same route.
    db->addRouteKey(key);
    if (taken) {
        r.recordError(E_SILENT, 0, static_cast<u32>(kNoNative));
        return;
    }
    r.mPeerRouteKey = key;
    std::memcpy(r.mPeerName, name, sizeof r.mPeerName);
    r.mPeerName[sizeof r.mPeerName - 1] = '\0';
    RpcNetSystem_RouteKeyAck ack;
    sendRpc(route, &ack);
}

void Connect::onRouteKeyAck(s32 route) {
    Route& r = database()->mRoute[route];
    // A repeated ack is ignored, so the service hears of the opening once.
    if (r.hasError() || r.mEstablished) return;
    r.confirmId();
    r.mTimers[1] = 0;
    r.mTimers[0] = static_cast<s32>(kHealthMs);
    // Gives the direct link 9000 ms. updateEstablished clears the timer when the link proves good,
    // and otherwise looks for a detour when the time is up.
    r.mDetourTimer = connectNetworkNow() + 9000;
    if (VxNetLanSession* service = serviceOf(mpSession))
        service->onRouteOpened(static_cast<s32>(r.mServiceHandle), route);
}

void Connect::onLinkState(s32 route, const RpcNetSystem_LinkState& message) {
    SessionDatabase* db = database();
    const s32 s = db->mRoute[route].mMemberIndex;
    if (s < 0 || s >= static_cast<s32>(SessionDatabase::kMembers)) return;
    const u64 now = connectNetworkNow();
    for (s32 ci = 0; ci < static_cast<s32>(SessionDatabase::kRoutes); ++ci) {
        Route& c = db->mRoute[ci];
        if (c.mServiceHandle == 0 || !c.mEstablished || c.mForwardNum == 0) continue;
        const u32 n = c.mForwardNum < Route::kMaxRelays ? c.mForwardNum : Route::kMaxRelays;
        for (u32 i = 0; i < n; ++i) {
            if (c.mRelayPath[i] != static_cast<u8>(s)) continue;
            // For path {2, 4} to member 7, a report from 2 is read for member 4 and a report from
            // 4 for member 7.
            const s32 next = i + 1 < n ? c.mRelayPath[i + 1] : c.mMemberIndex;
            if (next < 0 || next >= static_cast<s32>(SessionDatabase::kMembers)) continue;
            u32 delay = message.mPacing[next];
            // The XOR comes out the same from either end, so both peers arrive at the same key.
            const u32 wanted = db->mSelfKey ^ c.mPeerRouteKey;
            for (u32 k = 0; k < message.mCount && k < RpcNetSystem_LinkState::kMaxPairs; ++k)
                if (message.mRouteKey[k] == wanted) delay = message.mInterval[k];
            c.mRelayPacing[i] = delay;
            // The sender has no good direct link to the next hop, so the chain is broken: the
            // route goes back to its own link and looks again after 3000 ms.
            if (message.mHopState[next] != 1) {
                c.mDetourTimer = now + kNearSilence;
                c.mDirectIndex = ci;
                c.mForwardNum = 0;
                break;
            }
        }
    }
    for (s32 m = 0; m < static_cast<s32>(SessionDatabase::kMembers); ++m) {
        Route* c = db->getRoute(db->getMemberRoute(m));
        if (!c) continue;
        // Only a sender with a direct link to the member is of use as a relay; in other cases an
        // earlier offer is withdrawn.
        if (message.mHopState[m] == 1)
            c->offerRelay(db->mRoute, route, message.mPacing[m], message.mRttQ3[m], 4000);
        else
            c->dropRelay(route);
    }
}

void Connect::onReqDetour(s32 route, const VxNetUniqueId& target) {
    SessionDatabase* db = database();
    RpcNetSystem_AnsDetour answer;
    answer.mTarget = target;
    const s32 b = db->findRouteByAddress(target);
    const Route* rb = db->getRoute(b);
    const s32 self = db->mSelfIndex;
    // Only an established route with room for one more hop is offered, since this machine goes in
    // front as the first relay. For a target reached through member 4 the hops are {self, 4} and
    // the count is 2.
    if (rb && rb->mServiceHandle != 0 && rb->mEstablished && db->isInSession() && self >= 0 &&
        rb->mForwardNum < RpcNetSystem_AnsDetour::kMaxHops) {
        answer.mCount = static_cast<u8>(rb->mForwardNum + 1);
        answer.mHops[0] = static_cast<u32>(self);
        for (u32 k = 0; k < rb->mForwardNum; ++k) answer.mHops[k + 1] = rb->mRelayPath[k];
        answer.mDelay = rb->mPacing;
    }
    sendRpc(route, &answer);
}

void Connect::onAnsDetour(s32 route, u32 count, const u32* hops, u32 delay, const VxNetUniqueId& target) {
    SessionDatabase* db = database();
    const s32 i = db->findRouteByAddress(target);
    if (!inUse(i)) return;
    if (count == 0 || count > RpcNetSystem_AnsDetour::kMaxHops) {
        db->mRoute[i].mDetourTimer = connectNetworkNow() + kNearSilence;
        return;
    }
    u8 path[RpcNetSystem_AnsDetour::kMaxHops];
    for (u32 k = 0; k < count; ++k) {
        // Tested before the value is cut to a byte, where 256 would turn into member 0.
        if (hops[k] >= SessionDatabase::kMembers) return;
        path[k] = static_cast<u8>(hops[k]);
    }
    setDetour(i, route, delay, path, count);
}

void Connect::onConfig(s32 route, u8 mask, const char* name) {
    SessionDatabase* db = database();
    Route& r = db->mRoute[route];
    Member* member = db->getMember(r.mMemberIndex);
    // The name changes at the member once the route has a valid one, and at the route before that.
    // Mask 2 replaces bytes 8 to 15 and leaves the rest.
    char* target = member && member->mValid ? member->mName : r.mPeerName;
    for (u32 k = 0; k < 8; ++k)
        if (mask & (1u << k)) std::memcpy(target + 8 * k, name + 8 * k, 8);
    // The name stays text however it came.
    target[SessionDatabase::kNameSize - 1] = '\0';
}

// ---- Peer channel events ----

s32 Connect::routeOfPeerRequest(u32 sequence) const {
    const SessionDatabase* db = database();
    // 0 marks a route without a request, so a search for it would match the first idle route.
    if (!db || sequence == 0) return -1;
    for (u32 i = 0; i < SessionDatabase::kRoutes; ++i)
        if (db->mRoute[i].mServiceHandle != 0 && db->mRoute[i].mPeerRequest == sequence) return static_cast<s32>(i);
    return -1;
}

void Connect::onServiceFailed(const VxNetFatal& record) {
    if (VxNetLanSession* service = serviceOf(mpSession)) service->onTransportFailed(&record);
}

// With link state on, the route survives the lost link and looks for a detour at once; otherwise
// it gets the error and update drops it. In both cases it no longer serves the others as a relay.
void Connect::onPeerFailed(s32 index, const VxNetFatal& record) {
    SessionDatabase* db = database();
    if (!db || index < 0) return;
    for (s32 i = 0; i < static_cast<s32>(SessionDatabase::kRoutes); ++i) {
        Route& r = db->mRoute[i];
        if (r.mServiceHandle == 0 || !r.mOpen || r.mPeerId != index) continue;
        clearPeerState(r);
        if (mLinkState)
            r.mDetourTimer = connectNetworkNow();
        else
            r.recordError(static_cast<u32>(record.mNo), static_cast<u32>(record.mCause),
                          static_cast<u32>(record.mNative));
        for (Route& other : db->mRoute) other.dropRelay(i);
    }
}

void Connect::onReceived(s32 index, const void* data, s32 size) {
    // A negative size would become a huge one in the cast below.
    if (!mpSession || size < 0) return;
    if (Transport* transport = mpSession->getTransport()) transport->receivePacket(data, static_cast<u32>(size), index);
}

void Connect::onOpened(u32 sequence, s32 index) {
    SessionDatabase* db = database();
    const s32 i = routeOfPeerRequest(sequence);
    if (i < 0) {
        if (mpP2p) mpP2p->close(index);
    } else {
        Route& r = db->mRoute[i];
        r.mPeerId = index;
        r.mPeerRequest = 0;
        r.mRequestAborted = false;
        r.mOpen = true;
        // An old silence count could make the next update close the new link again.
        r.mSinceReceived = 0;
        // The key exchange gets 3000 ms over the new link before a detour is tried.
        if (!r.mEstablished) r.mDetourTimer = connectNetworkNow() + kNearSilence;
    }
    if (mPendingLinks > 0) --mPendingLinks;
}

void Connect::onOpenFailed(u32 sequence, const VxNetFatal& record) {
    if (sNetwork* net = sNetwork::getInstance()) net->reportError(&record);
    SessionDatabase* db = database();
    const s32 i = routeOfPeerRequest(sequence);
    if (i >= 0) {
        Route& r = db->mRoute[i];
        clearPeerState(r);
        const u64 now = connectNetworkNow();
        // Without an established route a detour is tried right away, while the link itself gets
        // another attempt after kPeerRetryMs.
        if (!r.mEstablished) r.mDetourTimer = now;
        r.mPeerTimer = now + kPeerRetryMs;
    }
    if (mPendingLinks > 0) --mPendingLinks;
}

}  // namespace nNetwork
