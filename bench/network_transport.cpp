// The engine transport between two sessions over peer channels on
// 127.0.0.1, each session with its standard protocols, side by side with
// ENet's reliable channel (when libenet is installed): 64-byte reliable
// ping-pong, and 1 KB / 16 KB reliable streams, direct and through an
// in-process relay that drops 5 % of the datagrams each way and holds the
// rest back 20 ms.
//
// The transport is run at its defaults (one datagram per route and step,
// sub-records to a peer at least 32 ms apart, the route's bandwidth starting
// at 65,536 units, 8 KB/s, and adapting) and in fast mode with mBandwidthMax
// at the highest value its field holds, about 512 MB/s, as ENet runs
// without a bandwidth limit (up to 16 datagrams per route and step, no
// minimum interval, the route at the maximum bandwidth).
// Both pairs spin: the sessions are stepped as often as the loop turns, the
// network clock read each turn. Wire bytes are the datagrams the peer
// channels sent.
//
// The counters are those of the shared harness (NetworkBenchHarness.h).
#include <memory>
#include <vector>

#include "bench/NetworkBenchHarness.h"
#include "engine/core/VxNetObject.h"
#include "engine/network/BlockPool.h"
#include "engine/network/Callback.h"
#include "engine/network/Connect.h"
#include "engine/network/Session.h"
#include "engine/network/SessionDatabase.h"
#include "engine/network/Transport.h"
#include "engine/network/VxNetNew.h"
#include "engine/network/VxNetPeerChannel.h"
#include "engine/network/VxNetPlayerContext.h"
#include "engine/network/VxNetSocket.h"
#include "engine/network/VxNetSystem.h"

using namespace netbench;

namespace {

// The route's bandwidth field at its top: 512 MB/s in the route's units
// (bits per 1024-ms second), above what loopback carries.
constexpr u32 kRaisedBandwidthMax = 0xFFFFFFFFu;
constexpr u32 kTag = 7;

// A peer channel that counts the bytes it sends.
class CountingChannel : public VxNetPeerChannel {
public:
    explicit CountingChannel(VxNetPlayerContextBase* parent) : VxNetPeerChannel(parent) {}
    s32 send(s32 index, const void* data, s32 size) override {
        const s32 n = VxNetPeerChannel::send(index, data, size);
        if (n > 0) bytes += static_cast<u64>(n);
        return n;
    }
    u64 bytes = 0;
};

VxNetUniqueId idOf(u32 member) {
    const u8 value[6] = {127, 0, 0, 1, 0x42, static_cast<u8>(member + 1)};
    VxNetUniqueId id;
    id.set(VxNetUniqueId::KIND_LAN, value, sizeof value);
    return id;
}

u32 keyOf(u32 member) { return 0x7A11000u + member * 0x01010101u; }

// One session, in session as `member`, its route 0 leading to `peer`; it
// counts the messages of the bench's tag it receives.
class End {
public:
    End(u32 member, u32 peer, bool fast) : mPeer(peer) {
        pool.initOver(mMemory.get(), kPool);
        session.init(&pool);
        nNetwork::SessionDatabase* db = session.getDatabase();
        db->mSelfKey = keyOf(member);
        db->mSelfIndex = static_cast<s32>(member);
        db->mSessionState = nNetwork::SessionDatabase::STATE_IN_SESSION;
        db->mMember[member].mValid = true;
        db->mMember[member].mId = keyOf(member);
        session.mSelfId = idOf(member);
        session.mDriver.mState = nNetwork::SessionDriver::STATE_IN_SESSION;
        if (fast) {
            session.getTransport()->mFastTransfer = true;
            session.getTransport()->mBandwidthMax = kRaisedBandwidthMax;
        }
        Counter* counter = new Counter(this);
        session.getCallback().setHandler(kTag, counter, false, false);
        counter->release();
    }

    // Route 0 to the peer over the channel's peer index.
    void link(CountingChannel* channel, s32 peerIndex) {
        mpChannel = channel;
        session.getConnect()->setLink(channel);
        nNetwork::SessionDatabase* db = session.getDatabase();
        nNetwork::Route& r = db->mRoute[0];
        r.setPeer(1, idOf(mPeer), nullptr);
        r.mPeerRouteKey = keyOf(mPeer);
        r.confirmId();
        r.mMemberIndex = static_cast<s32>(mPeer);
        r.mDirectIndex = 0;
        r.mBandwidth = session.getTransport()->mBandwidthStart;
        r.open(peerIndex);
        nNetwork::Member& m = db->mMember[mPeer];
        m.mValid = true;
        m.mId = keyOf(mPeer);
        m.mRouteIndex = 0;
        session.getTransport()->openRoute(0);
    }

    bool send(const std::vector<u8>& m) {
        return session.send(m.data(), static_cast<u32>(m.size()), mPeer, nNetwork::Session::SEND_RELIABLE, kTag);
    }

    static constexpr u32 kPool = 1 << 20;
    std::unique_ptr<u8[]> mMemory{new u8[kPool + 16]};
    nNetwork::BlockPool pool;
    nNetwork::Session session;
    CountingChannel* mpChannel = nullptr;
    u64 delivered = 0;
    u64 deliveredBytes = 0;

private:
    class Counter : public nNetwork::ReceiveHandler {
    public:
        explicit Counter(End* end) : mpEnd(end) {}
        void receive(s32, const void*, u32 length) override {
            ++mpEnd->delivered;
            mpEnd->deliveredBytes += length;
        }

    private:
        End* mpEnd;
    };

    u32 mPeer;
};

int handleOf(VxNetPeerChannel* channel) {
    return channel->mpSocket ? channel->mpSocket->getPlatformSocket().handle() : -1;
}

u16 portOf(VxNetPeerChannel* channel) {
    Endpoint local = {0, 0};
    if (!channel->mpSocket || !channel->mpSocket->getPlatformSocket().localEndpoint(&local)) return 0;
    return local.port;
}

// Opens a peer on 127.0.0.1:port; true when it is open at the index.
bool openPeer(VxNetPeerChannel* channel, u16 port, s32 index) {
    const VxNetPeerAddress address = {platform::net::loopbackIp(), port, 0};
    u32 sequence = 0;
    channel->open(&sequence, &address);
    for (int i = 0; i < 100 && !channel->isOpen(index); ++i) channel->update();
    return sequence != 0 && channel->isOpen(index);
}

// Session A (member 0) and session B (member 1).
class TransportPair {
public:
    TransportPair(bool fast, bool relayed) : a(0, 1, fast), b(1, 0, fast), mRelayed(relayed) {
        mSystem.reset(new VxNetSystem(nullptr));
        mContext.reset(mSystem->createPlayerContext(0, VxNetSystem::PLATFORM_LAN));
        if (!mContext) return;
        CountingChannel* ca = vxNetNew<CountingChannel>(mContext.get());
        CountingChannel* cb = vxNetNew<CountingChannel>(mContext.get());
        if (!ca || !cb) {
            delete ca;
            delete cb;
            return;
        }
        ready = openPeers(ca, cb, relayed);
        // The connection managers own their channels from here on, set up or not.
        a.link(ca, 1);
        b.link(cb, 1);
        ca->bytes = cb->bytes = 0;
    }
    ~TransportPair() {
        a.session.getConnect()->setLink(nullptr);
        b.session.getConnect()->setLink(nullptr);
        mContext.reset();
        mSystem.reset();
    }

    // Opens the real peers, A's at index 1 to B and B's at index 1 to A.
    bool openPeers(CountingChannel* ca, CountingChannel* cb, bool relayed) {
        // Each channel binds its socket with its first open: both open a
        // stand-in first, then their real peer, and drop the stand-in. The
        // peers are opened before the channels are handed to their sessions'
        // connection managers, which close any peer they did not ask for.
        Socket standIn;
        Endpoint standInEnd = {0, 0};
        if (!standIn.open(SocketKind::Datagram) || !standIn.bind(Endpoint{platform::net::loopbackIp(), 0}) ||
            !standIn.localEndpoint(&standInEnd) || !openPeer(ca, standInEnd.port, 0) ||
            !openPeer(cb, standInEnd.port, 0))
            return false;
        u16 toB = portOf(cb), toA = portOf(ca);
        if (relayed) {
            if (!mRelay.open(Endpoint{platform::net::loopbackIp(), portOf(cb)})) return false;
            toB = mRelay.front.port;
            toA = mRelay.back.port;
        }
        if (!openPeer(ca, toB, 1) || !openPeer(cb, toA, 1)) return false;
        ca->close(0);
        cb->close(0);
        return true;
    }

    // Both ends send what is due, then take in what has arrived: the order
    // of ENet's service, and of a frame whose game code answers what the
    // network step delivered before the next network step sends. (Taking
    // in first would leave every answer the harness gives after an
    // exchange waiting through one more exchange that sends nothing.)
    void exchange() {
        VxNetClock::getInstance().updateMilliseconds();
        a.session.updateTransport();
        b.session.updateTransport();
        pollfd fds[4] = {{handleOf(a.mpChannel), POLLIN, 0},
                         {handleOf(b.mpChannel), POLLIN, 0},
                         {mRelay.frontHandle(), POLLIN, 0},
                         {mRelay.backHandle(), POLLIN, 0}};
        ::poll(fds, mRelayed ? 4 : 2, 0);
        if (mRelayed) mRelay.pump();
        a.session.updateCallbacks();
        b.session.updateCallbacks();
    }

    bool sendToB(const std::vector<u8>& m) { return a.send(m); }
    bool sendToA(const std::vector<u8>& m) { return b.send(m); }
    u64 deliveredToB() const { return b.delivered; }
    u64 deliveredToA() const { return a.delivered; }
    u64 bytesToB() const { return b.deliveredBytes; }
    u64 bytesToA() const { return a.deliveredBytes; }
    u64 wireBytes() const { return a.mpChannel->bytes + b.mpChannel->bytes; }

    End a;
    End b;
    bool ready = false;

private:
    std::unique_ptr<VxNetSystem> mSystem;
    std::unique_ptr<VxNetPlayerContextBase> mContext;
    bool mRelayed;
    Relay mRelay;
};

void BM_PingPong_Transport(benchmark::State& state) {
    const bool fast = state.range(0) != 0;
    const bool relayed = state.range(1) != 0;
    runOnPair<TransportPair>(
        state, [&](TransportPair& p) { runPingPong(state, p, relayed ? 40 : (fast ? 2000 : 100)); }, fast, relayed);
}

void BM_Stream_Transport(benchmark::State& state) {
    const u32 size = static_cast<u32>(state.range(0));
    const bool fast = state.range(1) != 0;
    const bool relayed = state.range(2) != 0;
    runOnPair<TransportPair>(
        state, [&](TransportPair& p) { runStream(state, p, size, streamCount(size, fast, relayed)); }, fast, relayed);
}

BENCHMARK(BM_PingPong_Transport)
    ->ArgNames({"fast", "relay"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stream_Transport)
    ->ArgNames({"size", "fast", "relay"})
    ->ArgsProduct({{1024, 16384}, {0, 1}, {0, 1}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

// ENet's reliable channel, the reference.
QEL_NETBENCH_REGISTER_ENET();

BENCHMARK_MAIN();
