/*
 * Feeds payloads written by one protocol instance straight into another's receive, with no socket,
 * datagram header or real clock between them. A host object stands in for the session: it supplies
 * routes, members, key, index and time, and records what the protocol delivers. The minimum
 * protocol is tested between two hosts whose payloads the tests carry by hand, while the broadcast
 * protocol runs on a group of nodes stepped in frames of write, receive, clock and update. Hosts
 * and their protocols have to be linked through setSession, and peers added on both sides, before
 * payloads mean anything to the receiver.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/VxDTI.h"
#include "engine/network/Member.h"
#include "engine/network/PacketWriter.h"
#include "engine/network/ProtocolBroadcast.h"
#include "engine/network/ProtocolMinimum.h"
#include "engine/network/Route.h"

namespace protocol_minimum_broadcast_test {

using nNetwork::Member;
using nNetwork::PacketWriter;
using nNetwork::ProtocolBroadcast;
using nNetwork::ProtocolMinimum;
using nNetwork::Route;

// A named namespace: the folder's tests share unity batches.
namespace small_protocols {

// The route is the receiver's own index for the peer the payload came in on. In a Cabinet that
// equals the sender's position.
struct Delivered {
    u32 tag;
    s32 route;
    std::vector<u8> data;
};

// One node of a small session: routes and members 0-15 (route i leads to
// member i), its own key and index, a clock the test turns, and what was
// delivered to it.
class Host : public nNetwork::ProtocolHost {
public:
    // The node counts itself among the valid members but opens no route to itself. self indexes
    // the array unchecked, so it must lie in 0-15.
    Host(s32 self, u32 key) : mSelf(self), mKey(key), mRoutes(new Route[16]), mMembers(new Member[16]) {
        mMembers[self].mValid = true;
    }
    // Both protocols have to work without a pool here.
    nNetwork::BlockPool* getBlockPool() override { return nullptr; }
    Route* getRoute(s32 i) override { return i >= 0 && i < 16 ? &mRoutes[i] : nullptr; }
    Member* getMember(s32 i) override { return i >= 0 && i < 16 ? &mMembers[i] : nullptr; }
    bool deliver(u32 tag, s32 route, const void* data, u32 length) override {
        const u8* p = static_cast<const u8*>(data);
        // The bytes are copied and recorded before the answer is given, so a refused message still
        // shows up in delivered; the refusal test counts on that.
        delivered.push_back({tag, route, std::vector<u8>(p, p + length)});
        return accept;
    }
    bool isInSession() override { return inSession; }
    u32 getSelfKey() override { return mKey; }
    s32 getSelfIndex() override { return mSelf; }
    u64 getNetworkTime() override { return now; }

    // The peer of member index m with its key.
    void addPeer(s32 m, u32 key) {
        // This changes one side's view only. The other host needs its own addPeer for the way
        // back, as MinimumPair and Cabinet arrange.
        mRoutes[m].open(m + 1);
        mRoutes[m].mMemberIndex = m;
        mRoutes[m].mPeerRouteKey = key;
        mMembers[m].mValid = true;
    }
    // Undoes addPeer without telling the protocol, which finds the member gone when it next runs
    // update.
    void dropPeer(s32 m) {
        mRoutes[m].close();
        mRoutes[m].mMemberIndex = -1;
        mRoutes[m].mPeerRouteKey = 0;
        mMembers[m].mValid = false;
    }

    s32 mSelf;
    u32 mKey;
    std::unique_ptr<Route[]> mRoutes;
    std::unique_ptr<Member[]> mMembers;
    std::vector<Delivered> delivered;
    bool accept = true;
    bool inSession = true;
    // In milliseconds. Cabinet::frame moves it on; in the minimum protocol's tests it stands
    // still.
    u64 now = 10000;
};

// The payload one write puts into a datagram of the given capacity, or
// empty when the protocol wrote nothing.
std::vector<u8> writePayload(nNetwork::Protocol& p, s32 route, u32 capacity = 512, u32 room = 512) {
    // capacity sizes the buffer while room is the limit given to the protocol, so a test can offer
    // less room than the buffer has.
    PacketWriter w(capacity);
    w.markPartStart();
    if (!p.write(route, w, room, nullptr)) return {};
    // The part starts four bytes into the buffer, as nothing else was written before
    // markPartStart. Skipping them leaves just what receive expects.
    const u8* start = w.getData() + 4;
    return std::vector<u8>(start, start + w.firstPartLength());
}

// The values repeat after 2048 bytes, which is no multiple of the 448-byte chunk, so neighbouring
// chunks differ and one stored in its neighbour's place fails the comparison. With seed 5 the
// first bytes are 85 >> 3 = 10 and 216 >> 3 = 27.
std::vector<u8> pattern(u32 size, u32 seed) {
    std::vector<u8> v(size);
    for (u32 i = 0; i < size; ++i) v[i] = static_cast<u8>((i * 131u + seed * 17u) >> 3);
    return v;
}

// ---- The minimum protocol ----

struct MinimumPair : ::testing::Test {
    // The hosts are declared before the protocols that point to them, so they are destroyed after
    // them. a reaches b over route 1 and b reaches a over route 0: what pa writes for route 1 goes
    // into pb.receive with route 0.
    Host a{0, 100}, b{1, 200};
    ProtocolMinimum pa, pb;
    void SetUp() override {
        a.addPeer(1, 200);
        b.addPeer(0, 100);
        pa.setSession(&a);
        pb.setSession(&b);
    }
};

TEST_F(MinimumPair, OnlyTheLatestMessageOfAFrameGoesAndOnlyOnce) {
    const u8 first[3] = {1, 2, 3}, second[2] = {9, 8};
    ASSERT_TRUE(pa.send(first, 3, 1, 0, 0x25, 0));
    ASSERT_TRUE(pa.send(second, 2, 1, 0, 0x27, 0));
    const std::vector<u8> payload = writePayload(pa, 1);
    // The payload is tag, length, then data. 0x27 & 0x0F gives 7, and the second send has replaced
    // the three bytes of the first.
    ASSERT_EQ(payload, (std::vector<u8>{0x07, 2, 9, 8}));  // tag keeps its low four bits
    EXPECT_TRUE(writePayload(pa, 1).empty());
    pb.receive(0, payload.data(), static_cast<u32>(payload.size()));
    ASSERT_EQ(b.delivered.size(), 1u);
    EXPECT_EQ(b.delivered[0].tag, 7u);
    EXPECT_EQ(b.delivered[0].route, 0);
    EXPECT_EQ(b.delivered[0].data, (std::vector<u8>{9, 8}));
}

TEST_F(MinimumPair, SizesRoutesRoomAndClosing) {
    std::vector<u8> big(256, 1);
    // The length travels in one byte, so 255 is the longest message. Routes 16 and -1 lie just
    // outside the 16 slots.
    EXPECT_FALSE(pa.send(big.data(), 256, 1, 0, 1, 0));
    EXPECT_TRUE(pa.send(big.data(), 255, 1, 0, 1, 0));
    EXPECT_FALSE(pa.send(big.data(), 4, 16, 0, 1, 0));
    EXPECT_FALSE(pa.send(big.data(), 4, -1, 0, 1, 0));
    // 255 + 2 bytes do not fit a room of 200: the message is dropped.
    EXPECT_TRUE(writePayload(pa, 1, 512, 200).empty());
    // A message that does not fit is cleared from its slot rather than kept for a roomier
    // datagram, so it cannot block the route.
    EXPECT_EQ(pa.getSlot(1).mLength, 0);
    ASSERT_TRUE(pa.send(big.data(), 10, 1, 0, 1, 0));
    // Closing the route discards the message still waiting in its slot.
    pa.closeRoute(1);
    EXPECT_TRUE(writePayload(pa, 1).empty());
}

TEST_F(MinimumPair, AMessageRunningPastThePayloadIsDroppedAndARefusalRecorded) {
    // The length byte says 9 but three bytes follow. This counts as malformed yet leaves the route
    // without an error, unlike a host's refusal below.
    const u8 truncated[5] = {3, 9, 1, 2, 3};
    pb.receive(0, truncated, 5);
    EXPECT_TRUE(b.delivered.empty());
    EXPECT_EQ(pb.mMalformed, 1u);
    EXPECT_FALSE(b.mRoutes[0].hasError());

    b.accept = false;
    const u8 ok[4] = {3, 2, 1, 2};
    pb.receive(0, ok, 4);
    EXPECT_EQ(b.delivered.size(), 1u);
    EXPECT_TRUE(b.mRoutes[0].hasError());
}

TEST(ProtocolClasses, BothAreCreatedByClassName) {
    for (const char* name : {"nNetwork::ProtocolMinimum", "nNetwork::ProtocolBroadcast"}) {
        VxDTI* dti = VxDTI::findByName(name);
        ASSERT_NE(dti, nullptr) << name;
        // The new instance belongs to the caller, so the unique_ptr frees it even when a later
        // assertion ends the test.
        std::unique_ptr<VxObject> object(dti->newInstance());
        ASSERT_NE(object, nullptr) << name;
        auto* protocol = static_cast<nNetwork::Protocol*>(object.get());
        EXPECT_EQ(protocol->mBroadcastKind, std::string(name) == "nNetwork::ProtocolBroadcast" ? 1 : 0);
        EXPECT_EQ(protocol->mAcceptNonMembers, 0);
    }
}

// ---- The broadcast protocol ----

// N nodes, member index = position, each with its protocol; a frame writes
// one payload per node into the broadcast datagram that every other node
// receives (unless the link drops it), then steps every protocol.
class Cabinet {
public:
    // All hosts are created first, because linking them as peers in the second pass needs both
    // ends to exist.
    explicit Cabinet(std::vector<u32> keys) {
        for (u32 i = 0; i < keys.size(); ++i) {
            hosts.emplace_back(std::make_unique<Host>(static_cast<s32>(i), keys[i]));
            protocols.emplace_back(std::make_unique<ProtocolBroadcast>());
            protocols.back()->setSession(hosts.back().get());
        }
        for (u32 i = 0; i < keys.size(); ++i)
            for (u32 j = 0; j < keys.size(); ++j)
                if (i != j) hosts[i]->addPeer(static_cast<s32>(j), keys[j]);
    }

    // Payloads arrive at once, so a node later in the order writes with the earlier nodes'
    // payloads of this frame already taken in. The clocks move on after the writes and before
    // update, so the timers see the new time.
    void frame(u32 ms = 17) {
        for (u32 i = 0; i < hosts.size(); ++i) {
            const std::vector<u8> payload = writePayload(*protocols[i], -1);
            if (payload.empty()) continue;
            ++sent;
            for (u32 j = 0; j < hosts.size(); ++j) {
                // sent already includes this payload, so all receivers of one broadcast see the
                // same serial and drop can lose it for one and not for another.
                if (j == i || (drop && drop(i, j, sent))) continue;
                protocols[j]->receive(static_cast<s32>(i), payload.data(), static_cast<u32>(payload.size()));
            }
        }
        for (auto& h : hosts) h->now += ms;
        for (auto& p : protocols) p->update();
    }
    // Frames until every protocol is idle without a block, at most limit.
    u32 runUntilQuiet(u32 limit) {
        // Returns the number of frames run. A node that is still receiving does not count as busy.
        // The state is not looked at again after the last frame, so a result equal to limit means
        // quiet was not seen, and callers assert a smaller one.
        for (u32 n = 0; n < limit; ++n) {
            bool busy = false;
            for (auto& p : protocols)
                busy = busy || p->mState == ProtocolBroadcast::STATE_SENDING || p->isBlockQueued();
            if (!busy) return n;
            frame();
        }
        return limit;
    }

    // Protocols keep a plain pointer to their host. Holding hosts by unique_ptr keeps those
    // addresses fixed while the vector grows, and declaring them first makes them outlive the
    // protocols.
    std::vector<std::unique_ptr<Host>> hosts;
    std::vector<std::unique_ptr<ProtocolBroadcast>> protocols;
    std::function<bool(u32 from, u32 to, u32 serial)> drop;
    u32 sent = 0;
};

TEST(ProtocolBroadcastTest, ABlockReachesEveryMemberOnceAlsoOverALossyLink) {
    struct Case {
        const char* name;
        u32 size;
        u32 lossEvery;  // every n-th payload lost on each link (0: none)
    };
    // A chunk is 448 bytes. 448 * 7 + 5 makes eight chunks with a last one of 5 bytes. A report's
    // bitmap has 256 bytes, or 2048 bits, so 2049 chunks are one more than a single window covers.
    const Case cases[] = {
        {"one short chunk", 100, 0},
        {"exactly one chunk", 448, 0},
        {"chunks and a tail", 448 * 7 + 5, 0},
        {"lossy link", 448 * 40 + 1, 3},
        {"the bitmap window moves on once", 448 * 2049, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cabinet cab({300, 100, 200});
        for (u32 i = 0; i < 3; ++i) cab.frame();  // the first statuses
        // Adding from and to makes the receivers miss different payloads: from node 0, serial 2 is
        // lost to node 1 (2 + 0 + 1 = 3) and serial 1 to node 2, while serial 3 reaches both.
        if (c.lossEvery)
            cab.drop = [&](u32 from, u32 to, u32 serial) { return (serial + from + to) % c.lossEvery == 0; };
        const std::vector<u8> block = pattern(c.size, 5);
        ASSERT_TRUE(cab.protocols[0]->send(block.data(), c.size, -1, ProtocolBroadcast::SEND_RELIABLE, 6, 0));
        // One block at a time: a second is refused while the first is queued.
        EXPECT_FALSE(cab.protocols[0]->send(block.data(), 10, -1, ProtocolBroadcast::SEND_RELIABLE, 6, 0));
        ASSERT_LT(cab.runUntilQuiet(20000), 20000u);
        for (u32 r = 1; r < 3; ++r) {
            ASSERT_EQ(cab.hosts[r]->delivered.size(), 1u) << "receiver " << r;
            EXPECT_EQ(cab.hosts[r]->delivered[0].tag, 6u);
            EXPECT_EQ(cab.hosts[r]->delivered[0].route, 0);
            EXPECT_TRUE(cab.hosts[r]->delivered[0].data == block);
        }
        // Progress counts bytes, so a finished block shows its full size, short tail included.
        EXPECT_EQ(cab.protocols[0]->mProgress, c.size);
        // Resent chunks after delivery and the sender's statuses deliver
        // nothing more.
        for (u32 i = 0; i < 200; ++i) cab.frame();
        for (u32 r = 1; r < 3; ++r) EXPECT_EQ(cab.hosts[r]->delivered.size(), 1u);
    }
}

TEST(ProtocolBroadcastTest, TheLowerKeyGoesFirstAndTheOtherBlockFollows) {
    Cabinet cab({500, 100, 300});
    for (u32 i = 0; i < 3; ++i) cab.frame();
    const std::vector<u8> high = pattern(448 * 30, 1), low = pattern(448 * 30, 2);
    // Both blocks are queued before any frame runs, so the two senders compete. Node 0 writes
    // first in a frame, but its key 500 is above node 1's 100 and it has to wait.
    ASSERT_TRUE(cab.protocols[0]->send(high.data(), static_cast<u32>(high.size()), -1, 0x10, 3, 0));
    ASSERT_TRUE(cab.protocols[1]->send(low.data(), static_cast<u32>(low.size()), -1, 0x10, 4, 0));
    ASSERT_LT(cab.runUntilQuiet(20000), 20000u);
    // Member 2 got the block of key 100 before the one of key 500.
    const std::vector<Delivered>& got = cab.hosts[2]->delivered;
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].route, 1);
    EXPECT_TRUE(got[0].data == low);
    EXPECT_EQ(got[1].route, 0);
    EXPECT_TRUE(got[1].data == high);
    // Each sender gets the other's block and not its own.
    ASSERT_EQ(cab.hosts[0]->delivered.size(), 1u);
    EXPECT_TRUE(cab.hosts[0]->delivered[0].data == low);
    ASSERT_EQ(cab.hosts[1]->delivered.size(), 1u);
    EXPECT_TRUE(cab.hosts[1]->delivered[0].data == high);
}

TEST(ProtocolBroadcastTest, SmallMessagesStatusesAndLimits) {
    Cabinet cab({1, 2});
    const std::vector<u8> msg = pattern(448, 3);
    // Without the reliable flag a message must fit one chunk, so 449 is refused. The length
    // kMaxBlock + 1 must be turned down before any data is read, as msg holds just 448 bytes.
    EXPECT_FALSE(cab.protocols[0]->send(msg.data(), 449, -1, 0, 2, 0));
    EXPECT_FALSE(cab.protocols[0]->send(msg.data(), 0, -1, 0x10, 2, 0));
    EXPECT_FALSE(cab.protocols[0]->send(msg.data(), ProtocolBroadcast::kMaxBlock + 1, -1, 0x10, 2, 0));
    ASSERT_TRUE(cab.protocols[0]->send(msg.data(), 448, -1, 0, 2, 0));
    cab.frame();
    ASSERT_EQ(cab.hosts[1]->delivered.size(), 1u);
    EXPECT_EQ(cab.hosts[1]->delivered[0].tag, 2u);
    EXPECT_TRUE(cab.hosts[1]->delivered[0].data == msg);
    // A plain status goes at most once a second and delivers nothing.
    const u32 before = cab.sent;
    for (u32 i = 0; i < 120; ++i) cab.frame(17);  // about two seconds
    // sent counts both nodes. 120 frames of 17 ms are 2040 ms, in which a node can send at most
    // three statuses a second apart, hence six together; the lower bound leaves slack for where
    // each node's second began.
    EXPECT_GE(cab.sent - before, 3u);
    EXPECT_LE(cab.sent - before, 6u);
    EXPECT_EQ(cab.hosts[1]->delivered.size(), 1u);
}

TEST(ProtocolBroadcastTest, MalformedPayloadsAreRefusedAndNeverWrittenPastTheBlock) {
    Cabinet cab({1, 2});
    ProtocolBroadcast& p = *cab.protocols[1];
    // Builds a 12-byte head, high bytes first: kind 1, a zero byte, the chunk index in two bytes,
    // the block size in four and the block number in four, of which just the lowest is set.
    // dataLength is independent of size, so that the two can contradict each other.
    auto chunk = [](u32 index, u32 size, u32 number, u32 dataLength) {
        std::vector<u8> v = {1,
                             0,
                             static_cast<u8>(index >> 8),
                             static_cast<u8>(index),
                             static_cast<u8>(size >> 24),
                             static_cast<u8>(size >> 16),
                             static_cast<u8>(size >> 8),
                             static_cast<u8>(size),
                             0,
                             0,
                             0,
                             static_cast<u8>(number)};
        v.resize(v.size() + dataLength, 0xAB);
        return v;
    };
    // A block of 896 bytes has chunks 0 and 1, so index 3 is outside it. Chunk 1 of a 458-byte
    // block may hold 10 bytes, and 448 would end at 896. Chunk 0 of 896 bytes must be full, so 100
    // are too few.
    const std::vector<std::vector<u8>> bad = {
        {1, 2, 3},  // shorter than a head
        chunk(3, 448 * 2, 1, 448),  // index past the block
        chunk(1, 448 + 10, 1, 448),  // runs past the block's end
        chunk(0, 448 * 2, 1, 100),  // shorter than its chunk
        chunk(0, 0, 1, 0),  // an empty block
        chunk(0, ProtocolBroadcast::kMaxBlock + 1, 1, 448),
        {0, 0, 0, 0, 0, 0, 1, 0xC1, 0, 0, 0, 0, 1},  // small message longer than the payload
        {2, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1},  // report without its bitmap
        {7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // unknown kind
    };
    for (const auto& payload : bad) p.receive(0, payload.data(), static_cast<u32>(payload.size()));
    EXPECT_TRUE(cab.hosts[1]->delivered.empty());
    // Nine payloads go in; the test asks for at least seven to be counted, but for none to
    // deliver.
    EXPECT_GE(p.mMalformed, 7u);
    // The receive that the sound-looking head started is still whole.
    const std::vector<u8> good = chunk(0, 448, 9, 448);
    // A 448-byte block is a single chunk, so this one call completes and delivers it without a
    // frame or an update.
    p.receive(0, good.data(), static_cast<u32>(good.size()));
    ASSERT_EQ(cab.hosts[1]->delivered.size(), 1u);
    EXPECT_EQ(cab.hosts[1]->delivered[0].data.size(), 448u);
}

TEST(ProtocolBroadcastTest, LeavingTheSessionOrLosingTheSenderResets) {
    Cabinet cab({1, 2, 3});
    for (u32 i = 0; i < 3; ++i) cab.frame();
    const std::vector<u8> block = pattern(448 * 50, 4);
    ASSERT_TRUE(cab.protocols[0]->send(block.data(), static_cast<u32>(block.size()), -1, 0x10, 1, 0));
    cab.frame();
    cab.frame();
    // A 512-byte payload has room for one 448-byte chunk, so after two frames most of the 50
    // chunks are still to come.
    ASSERT_EQ(cab.protocols[1]->mState, ProtocolBroadcast::STATE_RECEIVING);
    // The sender leaves: the receivers drop the half block.
    cab.hosts[1]->dropPeer(0);
    // Just node 1 is told of the loss, and its update is what notices it.
    cab.protocols[1]->update();
    EXPECT_EQ(cab.protocols[1]->mState, ProtocolBroadcast::STATE_IDLE);
    // Out of the session the sender frees its block.
    cab.hosts[0]->inSession = false;
    cab.protocols[0]->update();
    EXPECT_FALSE(cab.protocols[0]->isBlockQueued());
    EXPECT_EQ(cab.protocols[0]->mState, ProtocolBroadcast::STATE_IDLE);
    // Alone in the session a block is done at once.
    Cabinet alone({7});
    ASSERT_TRUE(alone.protocols[0]->send(block.data(), 448, -1, 0x10, 1, 0));
    // With no other member to wait for, one frame is enough to finish the block.
    alone.frame();
    EXPECT_FALSE(alone.protocols[0]->isBlockQueued());
}

TEST(ProtocolBroadcastTest, ALateReportOfTheBlockBeforeMarksNothing) {
    Cabinet cab({1, 2});
    for (u32 i = 0; i < 3; ++i) cab.frame();
    const std::vector<u8> first = pattern(448 * 4, 1), second = pattern(448 * 4, 2);
    ASSERT_TRUE(cab.protocols[0]->send(first.data(), static_cast<u32>(first.size()), -1, 0x10, 1, 0));
    ASSERT_LT(cab.runUntilQuiet(5000), 5000u);
    ASSERT_TRUE(cab.protocols[0]->send(second.data(), static_cast<u32>(second.size()), -1, 0x10, 1, 0));
    // update moves the queued block to the sending state without writing a chunk, so the report
    // below comes before node 1 has seen any of it.
    cab.protocols[0]->update();
    ASSERT_EQ(cab.protocols[0]->mState, ProtocolBroadcast::STATE_SENDING);
    // A full report of block 1 arrives late.
    std::vector<u8> late = {2, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1};
    // All 2048 bits are set, far more than the four chunks of either block. If they were credited
    // to the second block, the sender would take it as received and stop, and the second delivery
    // checked below would be missing.
    late.resize(late.size() + 256, 0xFF);
    cab.protocols[0]->receive(1, late.data(), static_cast<u32>(late.size()));
    cab.drop = [](u32, u32, u32) { return false; };
    ASSERT_LT(cab.runUntilQuiet(5000), 5000u);
    ASSERT_EQ(cab.hosts[1]->delivered.size(), 2u);
    EXPECT_TRUE(cab.hosts[1]->delivered[1].data == second);
}

}  // namespace small_protocols

}  // namespace protocol_minimum_broadcast_test
