#pragma once
// Test support for the transport: sessions keyed by hand, and an in-memory
// switch of peer channels that carries datagrams between them on the
// manual clock, dropping a seeded share of them and holding the rest back.

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/VxNetObject.h"
#include "engine/network/BlockPool.h"
#include "engine/network/Connect.h"
#include "engine/network/Session.h"
#include "engine/network/SessionDatabase.h"
#include "engine/network/Transport.h"
#include "engine/network/VxNetPeerChannel.h"
#include "platform/time/Clock.h"

namespace transporttest {

using nNetwork::Route;
using nNetwork::Session;
using nNetwork::SessionDatabase;
using nNetwork::Transport;

class MemorySwitch;

// A peer channel whose peers are other channels of the switch.
class MemoryChannel : public VxNetPeerChannelBase {
public:
    MemoryChannel(MemorySwitch& owner, int node) : VxNetPeerChannelBase(nullptr), mSwitch(owner), mNode(node) {}
    ~MemoryChannel() override { endDestruction(); }

    void update() override {}
    // A peer is open once the switch links it, until it is closed.
    bool isOpen(s32 index) override;
    s32 send(s32 index, const void* data, s32 size) override;
    void close(s32 index) override {
        if (index >= 0 && index < kPeerCount) mClosed[index] = true;
    }
    bool canStart(VxNetRequest*) override { return true; }
    s32 begin(VxNetRequest*) override { return -1; }
    s32 run(VxNetRequest*) override { return 1; }
    void onFinished(VxNetRequest*) override {}
    void onFailed(VxNetRequest*) override {}

    bool mClosed[kPeerCount] = {};

protected:
    void reportServiceFailed(const VxNetFatal&) override {}
    void reportServiceClosed() override {}

private:
    MemorySwitch& mSwitch;
    int mNode;
};

// Datagrams between the channels of several nodes. Node n's peer index i
// leads to node mLinks[n][i].node, which knows n as its peer mLinks[..].index.
class MemorySwitch {
public:
    struct Sent {
        u64 at;
        int from;
        int to;
        u32 size;
    };

    explicit MemorySwitch(u32 seed = 1, double loss = 0.0, u32 minDelay = 0, u32 maxDelay = 0)
        : mRng(seed), mLoss(loss), mMinDelay(minDelay), mMaxDelay(maxDelay) {}

    // Peer index i of node a is node b, whose peer index k is node a.
    void link(int a, s32 i, int b, s32 k) {
        mLinks.push_back({a, i, b, k});
        mLinks.push_back({b, k, a, i});
    }
    bool hasLink(int node, s32 index) const {
        for (const Link& l : mLinks)
            if (l.from == node && l.index == index) return true;
        return false;
    }
    void attach(int node, MemoryChannel* channel) {
        if (mChannels.size() <= static_cast<size_t>(node)) mChannels.resize(node + 1, nullptr);
        mChannels[node] = channel;
    }

    // Datagrams between nodes a and b are lost (both ways) while cut.
    void cut(int a, int b, bool on) {
        for (size_t i = 0; i < mCut.size(); ++i) {
            if ((mCut[i].first == a && mCut[i].second == b) || (mCut[i].first == b && mCut[i].second == a)) {
                if (!on) mCut.erase(mCut.begin() + static_cast<long>(i));
                return;
            }
        }
        if (on) mCut.push_back({a, b});
    }
    bool isCut(int a, int b) const {
        for (const auto& c : mCut)
            if ((c.first == a && c.second == b) || (c.first == b && c.second == a)) return true;
        return false;
    }

    void carry(int from, s32 index, const void* data, s32 size) {
        for (const Link& l : mLinks) {
            if (l.from != from || (index != VxNetPeerChannelBase::kAllPeers && l.index != index)) continue;
            sent.push_back({now(), from, l.to, static_cast<u32>(size)});
            if (mDropAll || isCut(from, l.to) ||
                (mLoss > 0 && std::uniform_real_distribution<double>(0, 1)(mRng) < mLoss))
                continue;
            const u32 delay = mMaxDelay > mMinDelay ? mMinDelay + mRng() % (mMaxDelay - mMinDelay + 1) : mMinDelay;
            const u8* p = static_cast<const u8*>(data);
            mInFlight.push_back({now() + delay, l.to, l.toIndex, std::vector<u8>(p, p + size)});
        }
    }

    // Hands every datagram that is due to its receiver's listener.
    void deliverDue() {
        const u64 t = now();
        for (size_t i = 0; i < mInFlight.size();) {
            if (mInFlight[i].due > t) {
                ++i;
                continue;
            }
            Flight f = std::move(mInFlight[i]);
            mInFlight.erase(mInFlight.begin() + static_cast<long>(i));
            MemoryChannel* channel = f.to < static_cast<int>(mChannels.size()) ? mChannels[f.to] : nullptr;
            if (channel && channel->mpListener && channel->isOpen(f.index))
                channel->mpListener->onReceived(f.index, f.bytes.data(), static_cast<s32>(f.bytes.size()));
        }
    }

    // Datagrams node `from` sent to node `to` (all of them when to < 0).
    std::vector<Sent> sentBy(int from, int to = -1) const {
        std::vector<Sent> out;
        for (const Sent& s : sent)
            if (s.from == from && (to < 0 || s.to == to)) out.push_back(s);
        return out;
    }

    std::vector<Sent> sent;
    bool mDropAll = false;

private:
    struct Link {
        int from;
        s32 index;
        int to;
        s32 toIndex;
    };
    struct Flight {
        u64 due;
        int to;
        s32 index;
        std::vector<u8> bytes;
    };
    static u64 now() { return VxNetClock::getInstance().getMilliseconds(); }

    std::mt19937 mRng;
    double mLoss;
    u32 mMinDelay;
    u32 mMaxDelay;
    std::vector<Link> mLinks;
    std::vector<std::pair<int, int>> mCut;
    std::vector<MemoryChannel*> mChannels;
    std::vector<Flight> mInFlight;
};

inline bool MemoryChannel::isOpen(s32 index) {
    return index >= 0 && index < kPeerCount && !mClosed[index] && mSwitch.hasLink(mNode, index);
}

inline s32 MemoryChannel::send(s32 index, const void* data, s32 size) {
    if (index != kAllPeers && !isOpen(index)) return 0;
    mSwitch.carry(mNode, index, data, size);
    return size;
}

inline VxNetUniqueId uniqueIdOf(u32 member) {
    const u8 value[6] = {127, 0, 0, 1, 0x40, static_cast<u8>(member + 1)};
    VxNetUniqueId id;
    id.set(VxNetUniqueId::KIND_LAN, value, sizeof value);
    return id;
}

inline u32 keyOf(u32 member) { return 0x5E55100u + member * 0x01010101u; }

// The tag the tests send their messages on.
constexpr u32 kTestTag = 7;

struct Received {
    s32 sender;
    std::vector<u8> bytes;
};

// One machine of a session: its pool, its session (in session, keyed, its
// own member record) and the messages of the test tag it received.
class Node {
public:
    explicit Node(u32 member) : mMember(member) {
        pool.initOver(mMemory.get(), kPool);
        session.init(&pool);
        SessionDatabase* db = session.getDatabase();
        db->mSelfKey = keyOf(member);
        db->mSelfIndex = static_cast<s32>(member);
        db->mSessionState = SessionDatabase::STATE_IN_SESSION;
        db->resetRouteKeys(db->mSelfKey);
        nNetwork::Member& self = db->mMember[member];
        self.mValid = true;
        self.mId = db->mSelfKey;
        self.mUniqueId = uniqueIdOf(member);
        self.setFlag<nNetwork::Member::FLAG_SELF>(true);
        self.mTag = 1;
        session.mSelfId = uniqueIdOf(member);
        session.mDriver.mState = nNetwork::SessionDriver::STATE_IN_SESSION;
        Recorder* recorder = new Recorder(this);
        session.getCallback().setHandler(kTestTag, recorder, false, false);
        recorder->release();
    }

    SessionDatabase* db() { return session.getDatabase(); }
    Transport* transport() { return session.getTransport(); }
    Route& route(s32 i) { return db()->mRoute[i]; }

    // Route r leads to member m directly over peer index `peer` of this
    // node's channel (keyed, established, bound to the member).
    void keyDirect(s32 r, u32 m, s32 peer) {
        keyRoute(r, m);
        Route& route = db()->mRoute[r];
        route.open(peer);
        route.mDirectIndex = r;
    }
    // Route r leads to member m over the route `first` of its first relay,
    // through the relays of the path.
    void keyRelayed(s32 r, u32 m, s32 first, const std::vector<u8>& path, u32 pacing = 32) {
        keyRoute(r, m);
        Route& route = db()->mRoute[r];
        route.mDirectIndex = first;
        route.mForwardNum = static_cast<u32>(path.size());
        for (size_t k = 0; k < path.size(); ++k) {
            route.mRelayPath[k] = path[k];
            route.mRelayPacing[k] = pacing;
        }
    }

    bool send(u32 target, const std::vector<u8>& bytes, u32 flags = Session::SEND_RELIABLE) {
        return session.send(bytes.data(), static_cast<u32>(bytes.size()), target, flags, kTestTag);
    }

    // The frame step of the session: callbacks, then the transport. The
    // connection manager steps too only when asked (mConnect): the routes
    // keyed by hand here stay as they are set otherwise.
    void frame() {
        if (mConnect) {
            session.updateCallbacks();
        } else {
            session.getCallback().update();
            for (u32 r = 0; r < nNetwork::Callback::kRoutes; ++r) session.getCallback().getQueue(r).account();
        }
        session.updateTransport();
    }

    static constexpr u32 kPool = 1 << 20;
    u32 mMember;
    bool mConnect = false;
    std::unique_ptr<u8[]> mMemory{new u8[kPool + 16]};
    nNetwork::BlockPool pool;
    Session session;
    std::vector<Received> received;

private:
    class Recorder : public nNetwork::ReceiveHandler {
    public:
        explicit Recorder(Node* node) : mpNode(node) {}
        void receive(s32 sender, const void* data, u32 length) override {
            const u8* p = static_cast<const u8*>(data);
            mpNode->received.push_back({sender, std::vector<u8>(p, p + length)});
        }

    private:
        Node* mpNode;
    };

    void keyRoute(s32 r, u32 m) {
        SessionDatabase* d = db();
        Route& route = d->mRoute[r];
        route.setPeer(static_cast<u32>(r + 1), uniqueIdOf(m), nullptr);
        route.mPeerRouteKey = keyOf(m);
        route.confirmId();
        route.mMemberIndex = static_cast<s32>(m);
        route.mBandwidth = transport()->mBandwidthStart;
        nNetwork::Member& member = d->mMember[m];
        member.mValid = true;
        member.mId = keyOf(m);
        member.mUniqueId = uniqueIdOf(m);
        member.mRouteIndex = r;
        transport()->openRoute(r);
    }
};

inline std::vector<u8> pattern(u32 size, u32 seed) {
    std::vector<u8> v(size);
    for (u32 i = 0; i < size; ++i) v[i] = static_cast<u8>(seed * 37 + i * 11 + (i >> 8));
    return v;
}

// The manual clock in place of the system's, and the network clock on it.
class ClockScope {
public:
    explicit ClockScope(u32 startMs = 100000) {
        mClock.setMs(startMs);
        platform::installClock(&mClock);
        VxNetClock::getInstance().updateMilliseconds();
    }
    ~ClockScope() {
        platform::installClock(nullptr);
        VxNetClock::getInstance().updateMilliseconds();
    }
    void advance(u32 ms) {
        mClock.advanceMs(ms);
        VxNetClock::getInstance().updateMilliseconds();
    }
    u64 now() const { return VxNetClock::getInstance().getMilliseconds(); }

private:
    platform::ManualClock mClock;
};

// Node n's session gets a channel of the switch as its peer channel.
inline MemoryChannel* joinSwitch(Node& n, int node, MemorySwitch& sw) {
    MemoryChannel* channel = new MemoryChannel(sw, node);
    n.session.getConnect()->setLink(channel);
    sw.attach(node, channel);
    return channel;
}

// Members 0, 1 and 2 as nodes 0, 1 and 2 of the switch, each linked to the
// other two (route and peer index 0 and 1, in member order).
inline void meshThree(Node& a, Node& b, Node& c, MemorySwitch& sw) {
    joinSwitch(a, 0, sw);
    joinSwitch(b, 1, sw);
    joinSwitch(c, 2, sw);
    sw.link(0, 0, 1, 0);
    sw.link(0, 1, 2, 0);
    sw.link(1, 1, 2, 1);
    a.keyDirect(0, 1, 0);
    a.keyDirect(1, 2, 1);
    b.keyDirect(0, 0, 0);
    b.keyDirect(1, 2, 1);
    c.keyDirect(0, 0, 0);
    c.keyDirect(1, 1, 1);
}

// Frames of `step` ms for `ms` ms: every node's session, then the switch
// hands over what is due.
inline void runFrames(const std::vector<Node*>& nodes, MemorySwitch& sw, ClockScope& clock, u32 ms, u32 step = 10) {
    for (u32 t = 0; t < ms; t += step) {
        clock.advance(step);
        for (Node* n : nodes) n->frame();
        sw.deliverDue();
    }
}

}  // namespace transporttest
