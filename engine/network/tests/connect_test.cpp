// The connection manager on the manual clock: route keys, silence limits,
// the late drop under a poor link, detours and their limits, idle, and the
// system messages that peers send it.

#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/VxMemoryStream.h"
#include "engine/network/BitWriter.h"
#include "engine/network/Connect.h"
#include "engine/network/RpcNetSystem.h"
#include "engine/network/VxNetLanSessionRecord.h"
#include "engine/network/tests/TransportTestSupport.h"

namespace connect_test {

using namespace transporttest;
using nNetwork::Connect;

namespace {

class ConnectTest : public ::testing::Test {
protected:
    // The route that node n opens to member m, its peer open at `peer`.
    static s32 openTo(Node& n, u32 m, s32 peer) {
        VxNetRouteBlock block = {};
        const s32 r = n.session.getConnect()->openRoute(static_cast<s32>(m) + 1, uniqueIdOf(m), &block);
        if (r >= 0) n.route(r).open(peer);
        return r;
    }
    // A route of node n that is in use and established (keyed by hand).
    static void established(Node& n, s32 r, u32 m) {
        n.keyDirect(r, m, r);
        n.route(r).mPeerTimer = 0;
    }
    // A remote call as the peer's connection manager writes it.
    static std::vector<u8> bytesOf(cRemoteCall& message) {
        std::vector<u8> bytes(cRemoteCall::kMaxSize);
        VxMemoryStream stream(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_WRITE);
        EXPECT_TRUE(writeRemoteCall(&stream, &message));
        bytes.resize(stream.tell());
        return bytes;
    }
    static void feed(Node& n, s32 route, cRemoteCall& message) {
        const std::vector<u8> bytes = bytesOf(message);
        n.session.getConnect()->onRpc(route, bytes.data(), static_cast<u32>(bytes.size()));
    }

    // Node 0 alone on the switch with the link-state exchange on, and
    // routes 0 and 1 established to members 1 and 2.
    Connect* linkStateNode(Node& n, MemorySwitch& sw) {
        joinSwitch(n, 0, sw);
        Connect* connect = n.session.getConnect();
        connect->mLinkState = true;
        established(n, 0, 1);
        established(n, 1, 2);
        return connect;
    }

    ClockScope mClock;
};

}  // namespace

TEST_F(ConnectTest, RouteKeysAreExchangedAndANodeNeverConnectsToItself) {
    MemorySwitch sw;
    Node a(0), b(1);
    a.mConnect = b.mConnect = true;
    joinSwitch(a, 0, sw);
    joinSwitch(b, 1, sw);
    sw.link(0, 0, 1, 0);
    std::strcpy(b.db()->mSelfName, "satellite");
    const s32 ra = openTo(a, 1, 0);
    const s32 rb = openTo(b, 0, 0);
    ASSERT_EQ(ra, 0);
    ASSERT_EQ(rb, 0);
    runFrames({&a, &b}, sw, mClock, 500);
    EXPECT_TRUE(a.route(ra).mEstablished);
    EXPECT_TRUE(b.route(rb).mEstablished);
    EXPECT_EQ(a.route(ra).mPeerRouteKey, keyOf(1));
    EXPECT_STREQ(a.route(ra).mPeerName, "satellite");
    EXPECT_TRUE(a.db()->isKnownRouteKey(keyOf(1)));

    // A second route to the same machine is refused.
    VxNetRouteBlock block = {};
    EXPECT_EQ(a.session.getConnect()->openRoute(9, uniqueIdOf(1), &block), -1);

    // A key that is the local one (the first of the history) is refused.
    Node c(2);
    c.mConnect = true;
    joinSwitch(c, 2, sw);
    const s32 rc = openTo(c, 3, 5);
    nNetwork::RpcNetSystem_RouteKey self;
    self.mKey = c.db()->mSelfKey;
    feed(c, rc, self);
    EXPECT_EQ(static_cast<u32>(c.route(rc).mError.mNo), Connect::E_SILENT);
    EXPECT_EQ(c.route(rc).mPeerRouteKey, 0u);
    c.session.getConnect()->update();
    EXPECT_EQ(c.route(rc).mServiceHandle, 0u);  // dropped
    // A key another route already has is refused too.
    const s32 rd = openTo(c, 4, 6);
    c.route(rd).mPeerRouteKey = 0x777;
    const s32 re = openTo(c, 5, 7);
    nNetwork::RpcNetSystem_RouteKey twice;
    twice.mKey = 0x777;
    feed(c, re, twice);
    EXPECT_TRUE(c.route(re).hasError());
}

TEST_F(ConnectTest, SilentRoutesCloseAtTheirLimit) {
    MemorySwitch sw;
    Node n(0);
    joinSwitch(n, 0, sw);
    Connect* connect = n.session.getConnect();
    struct Case {
        bool keyed;
        u32 silence;
        bool closed;
    };
    const Case cases[] = {{false, 59999, false}, {false, 60001, true}, {true, 19999, false}, {true, 20001, true}};
    for (const Case& c : cases) {
        const s32 r = openTo(n, 1, 0);
        ASSERT_GE(r, 0);
        if (c.keyed) n.route(r).mPeerRouteKey = keyOf(1);
        n.route(r).mRecvElapse = c.silence;
        // Closed and, without a poor link to wait for, dropped at once.
        connect->update();
        EXPECT_EQ(n.route(r).mServiceHandle == 0, c.closed) << c.keyed << " " << c.silence;
        if (!c.closed) connect->dropRoute(r, nullptr);
    }
}

TEST_F(ConnectTest, APoorLinkHoldsASilentRoutesDropTenSeconds) {
    MemorySwitch sw;
    Node n(0);
    joinSwitch(n, 0, sw);
    Connect* connect = n.session.getConnect();
    connect->mQualityCheck = true;
    for (s32 r = 0; r < 4; ++r) established(n, r, static_cast<u32>(r + 1));
    for (s32 r = 0; r < 3; ++r) n.route(r).mQueueDelayMax = 9000;
    for (s32 r = 0; r < 4; ++r) n.route(r).step(0);  // the queue delays as the transport measures them
    const s32 failed = 5;
    established(n, failed, 6);
    n.route(failed).recordError(Connect::E_SILENT, 0, 0x80000000u);
    for (u32 t : {0u, 5000u, 9999u}) {
        n.route(failed).mTimeInError = t;
        connect->update();
        EXPECT_NE(n.route(failed).mServiceHandle, 0u) << t;
    }
    n.route(failed).mTimeInError = 10000;
    connect->update();
    EXPECT_EQ(n.route(failed).mServiceHandle, 0u);

    // Other codes, or a good link, drop at once.
    established(n, failed, 6);
    n.route(failed).recordError(Connect::E_PEER_LEFT, 0, 0x80000000u);
    connect->update();
    EXPECT_EQ(n.route(failed).mServiceHandle, 0u);
}

TEST_F(ConnectTest, DetoursPastFifteenHopsAndLoopsAreIgnored) {
    MemorySwitch sw;
    Node n(0);
    Connect* connect = linkStateNode(n, sw);
    std::vector<u8> path;
    for (u8 i = 0; i < 15; ++i) path.push_back(static_cast<u8>(3 + i % 13));
    n.keyRelayed(2, 15, 0, std::vector<u8>(path.begin(), path.begin() + 14));
    const u8 hop = 1;
    EXPECT_TRUE(connect->setDetour(1, 2, 50, &hop, 1));  // 14 + 1: 15 hops
    EXPECT_EQ(n.route(1).mForwardNum, 15u);
    n.route(1).mForwardNum = 0;
    n.route(1).mDirectIndex = 1;
    n.keyRelayed(2, 15, 0, path);
    EXPECT_FALSE(connect->setDetour(1, 2, 50, &hop, 1));  // 16 hops
    EXPECT_EQ(n.route(1).mForwardNum, 0u);

    // An answer over the wire that would make 16 hops changes nothing.
    nNetwork::RpcNetSystem_AnsDetour answer;
    answer.mTarget = uniqueIdOf(2);
    answer.mCount = 16;
    for (u32 k = 0; k < 16; ++k) answer.mHops[k] = k % 16;
    feed(n, 0, answer);
    EXPECT_EQ(n.route(1).mForwardNum, 0u);
    // A hop that repeats one of the relay's own is a loop.
    const u8 loop = path[0];
    n.keyRelayed(2, 15, 0, {3, 4});
    EXPECT_FALSE(connect->setDetour(1, 2, 50, &loop, 1));
    // Without the link-state exchange nothing moves.
    connect->mLinkState = false;
    const u8 fine = 9;
    EXPECT_FALSE(connect->setDetour(1, 2, 50, &fine, 1));
}

TEST_F(ConnectTest, IdleClosesRoutesNotEstablished) {
    MemorySwitch sw;
    Node n(0);
    joinSwitch(n, 0, sw);
    Connect* connect = n.session.getConnect();
    established(n, 0, 1);
    const s32 linking = openTo(n, 2, 1);
    EXPECT_TRUE(connect->idle());
    EXPECT_EQ(static_cast<u32>(n.route(linking).mError.mNo), Connect::E_NOT_ESTABLISHED);
    EXPECT_FALSE(n.route(0).hasError());
    connect->mPendingLinks = 1;
    EXPECT_FALSE(connect->idle());
}

TEST_F(ConnectTest, PeersRenameTheirSixtyFourBytesOnly) {
    MemorySwitch sw;
    Node n(0);
    joinSwitch(n, 0, sw);
    sw.link(0, 0, 9, 0);
    established(n, 0, 1);
    const s32 unbound = openTo(n, 2, 1);
    nNetwork::RpcNetSystem_Config config;
    config.mMask = 0xFF;
    std::memset(config.mName, 'x', sizeof config.mName);
    feed(n, 0, config);
    EXPECT_EQ(n.db()->mMember[1].mName[62], 'x');
    EXPECT_EQ(n.db()->mMember[1].mName[63], '\0');  // still text
    EXPECT_EQ(n.db()->mMember[1].mValid, true);
    config.mMask = 0x01;
    std::memcpy(config.mName, "PART0...", 8);
    feed(n, unbound, config);
    EXPECT_EQ(std::memcmp(n.route(unbound).mPeerName, "PART0...", 8), 0);
    EXPECT_EQ(n.route(unbound).mPeerName[8], '\0');

    // The local name's changed parts go to every route: one part here.
    std::memcpy(n.db()->mSelfName, "ABCDEFGHIJKLMNOP", 16);
    char name[64] = {};
    std::memcpy(name, "ABCDEFGHIJKLMNOX", 16);
    n.frame();
    const size_t before = sw.sent.size();
    n.session.getConnect()->announceName(name);
    runFrames({&n}, sw, mClock, 100);
    EXPECT_GT(sw.sent.size(), before);
}

TEST_F(ConnectTest, LinkStateFromARouteWithoutAMemberIsIgnored) {
    MemorySwitch sw;
    Node n(0);
    linkStateNode(n, sw);
    const s32 unbound = openTo(n, 3, 1);
    nNetwork::RpcNetSystem_LinkState state;
    state.mHopState[2] = 1;
    state.mPacing[2] = 40;
    feed(n, unbound, state);
    EXPECT_EQ(n.route(1).mCandidates[0].mRoute, -1);
    // From member 1: its hop state for member 2 offers route 0 to route 1.
    feed(n, 0, state);
    EXPECT_EQ(n.route(1).mCandidates[0].mRoute, 0);
    state.mHopState[2] = 0;
    feed(n, 0, state);
    EXPECT_EQ(n.route(1).mCandidates[0].mRoute, -1);
}

}  // namespace connect_test
