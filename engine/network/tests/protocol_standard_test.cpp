#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/VxDTI.h"
#include "engine/core/VxNetObject.h"
#include "engine/network/BlockPool.h"
#include "engine/network/Member.h"
#include "engine/network/PacketWriter.h"
#include "engine/network/ProtocolStandard.h"
#include "engine/network/Route.h"
#include "platform/time/Clock.h"

namespace protocol_standard_test {

using nNetwork::BlockPool;
using nNetwork::Member;
using nNetwork::PacketWriter;
using nNetwork::ProtocolStandard;
using nNetwork::Route;

namespace {

struct Delivered {
    u32 tag;
    std::vector<u8> data;
};

// One node: a pool, 16 routes and members, a standard protocol, and the
// messages it delivered. Route 0 leads to the other node.
class Node : public nNetwork::ProtocolHost {
public:
    Node() : mRoutes(new Route[16]), mMembers(new Member[16]) {
        pool.initOver(mMemory.get(), kPool);
        protocol.setSession(this);
        protocol.openRoute(0);
        mRoutes[0].open(1);
        mRoutes[0].mMemberIndex = 1;
    }
    BlockPool* getBlockPool() override { return &pool; }
    Route* getRoute(s32 i) override { return i >= 0 && i < 16 ? &mRoutes[i] : nullptr; }
    Member* getMember(s32 i) override { return i >= 0 && i < 16 ? &mMembers[i] : nullptr; }
    bool isInSession() override { return true; }
    u32 getSelfKey() override { return 0; }
    s32 getSelfIndex() override { return 0; }
    u64 getNetworkTime() override { return VxNetClock::getInstance().getMilliseconds(); }
    bool deliver(u32 tag, s32, const void* data, u32 length) override {
        const u8* p = static_cast<const u8*>(data);
        delivered.push_back({tag, std::vector<u8>(p, p + length)});
        if (whenDelivered) whenDelivered();
        return true;
    }
    // The payload of one datagram's sub-record, or empty.
    std::vector<u8> writePayload() {
        PacketWriter w(512);
        w.markPartStart();
        if (!protocol.write(0, w, 512, &mRoutes[0])) return {};
        return std::vector<u8>(w.getData() + 4, w.getData() + 4 + w.firstPartLength());
    }

    static constexpr u32 kPool = 1 << 20;
    std::unique_ptr<u8[]> mMemory{new u8[kPool + 16]};
    BlockPool pool;
    std::unique_ptr<Route[]> mRoutes;
    std::unique_ptr<Member[]> mMembers;
    ProtocolStandard protocol;
    std::vector<Delivered> delivered;
    // Runs after each delivery, as the session's handlers do.
    std::function<void()> whenDelivered;
};

// Datagrams between two nodes over a seeded link: loss, duplication,
// reordering and delay, on the manual clock.
class Switch {
public:
    Switch(u32 seed, double loss) : mRng(seed), mLoss(loss) {}
    void carry(u64 now, Node& to, std::vector<u8> payload) {
        if (payload.empty()) return;
        std::uniform_real_distribution<double> u(0, 1);
        if (u(mRng) < mLoss) return;
        const int copies = u(mRng) < 0.05 ? 2 : 1;
        for (int i = 0; i < copies; ++i) mInFlight.push_back({now + 5 + mRng() % 40, &to, payload});
    }
    void deliverDue(u64 now) {
        for (size_t i = 0; i < mInFlight.size();) {
            if (mInFlight[i].at <= now) {
                Flight f = mInFlight[i];
                mInFlight.erase(mInFlight.begin() + static_cast<long>(i));
                f.to->protocol.receive(0, f.bytes.data(), static_cast<u32>(f.bytes.size()));
            } else {
                ++i;
            }
        }
    }

private:
    struct Flight {
        u64 at;
        Node* to;
        std::vector<u8> bytes;
    };
    std::mt19937 mRng;
    double mLoss;
    std::vector<Flight> mInFlight;
};

class ProtocolStandardTest : public ::testing::Test {
protected:
    void SetUp() override {
        mClock.setMs(1000);
        platform::installClock(&mClock);
        VxNetClock::getInstance().updateMilliseconds();
    }
    void TearDown() override {
        platform::installClock(nullptr);
        VxNetClock::getInstance().updateMilliseconds();
    }
    void tick(Node& a, Node& b, Switch& link, u32 ms = 10) {
        mClock.advanceMs(ms);
        VxNetClock::getInstance().updateMilliseconds();
        const u64 now = VxNetClock::getInstance().getMilliseconds();
        for (Node* n : {&a, &b}) {
            n->protocol.update();
            n->mRoutes[0].step(ms);
        }
        link.carry(now, b, a.writePayload());
        link.carry(now, a, b.writePayload());
        link.deliverDue(now);
    }
    platform::ManualClock mClock;
};

std::vector<u8> message(u32 size, u32 seed) {
    std::vector<u8> v(size);
    for (u32 i = 0; i < size; ++i) v[i] = static_cast<u8>(seed * 31 + i * 7);
    return v;
}

TEST_F(ProtocolStandardTest, LongMessageIsSplitAndDeliveredOnce) {
    Node a, b;
    const std::vector<u8> m = message(400, 1);
    ASSERT_TRUE(a.protocol.send(m.data(), 400, 0, ProtocolStandard::SEND_RELIABLE, 3, 0));
    auto& q = a.protocol.getQueue(0);
    ASSERT_EQ(q.getCount(), 8);  // three chunks and the end marker
    const u8 lengths[4] = {192, 192, 16, 254};
    for (int i = 0; i < 4; ++i) {
        u8 head[ProtocolStandard::kHeaderSize];
        ASSERT_EQ(q.seek(2 * i), static_cast<s32>(ProtocolStandard::kHeaderSize));
        q.peek(head, sizeof(head));
        EXPECT_EQ(head[1], lengths[i]);
        EXPECT_EQ(head[0] & 0x0F, 3);
        EXPECT_NE(head[0] & 0x10, 0);
        if (i < 3) {
            EXPECT_NE(head[0] & 0x40, 0);
        }
    }
    EXPECT_EQ(q.mTailSequence, 5);
    // Exactly 192 bytes: one chunk, no end marker.
    Node c;
    ASSERT_TRUE(c.protocol.send(m.data(), 192, 0, ProtocolStandard::SEND_RELIABLE, 3, 0));
    EXPECT_EQ(c.protocol.getQueue(0).getCount(), 2);
    // Past 16 KB: dropped, yet the answer is true.
    std::vector<u8> huge(16385);
    EXPECT_TRUE(c.protocol.send(huge.data(), 16385, 0, ProtocolStandard::SEND_RELIABLE, 3, 0));
    EXPECT_EQ(c.protocol.getQueue(0).getCount(), 2);

    Switch link(7, 0.0);
    for (int i = 0; i < 100; ++i) tick(a, b, link);
    ASSERT_EQ(b.delivered.size(), 1u);
    EXPECT_EQ(b.delivered[0].tag, 3u);
    EXPECT_EQ(b.delivered[0].data, m);
    EXPECT_TRUE(q.isEmpty());  // acknowledged
}

// A delivered message that ends its route (the peer leaves, and a new peer
// takes the route at once): the rest of that payload was the old peer's. It
// must neither count as received on the new route, where the new peer's
// first message would then be taken for one seen already and its next
// acknowledged in its place, nor be written to the buffers the close freed.
TEST_F(ProtocolStandardTest, AMessageThatClosesItsRouteEndsThePayloadItCameIn) {
    for (const bool reopened : {true, false}) {
        SCOPED_TRACE(reopened ? "the route opened again at once" : "the route left closed");
        Node a, b;
        const std::vector<u8> first = message(20, 3), rest = message(300, 4);
        ASSERT_TRUE(a.protocol.send(first.data(), 20, 0, ProtocolStandard::SEND_RELIABLE, 2, 0));
        ASSERT_TRUE(a.protocol.send(rest.data(), 300, 0, ProtocolStandard::SEND_RELIABLE, 2, 0));
        b.whenDelivered = [&] {
            b.whenDelivered = nullptr;
            b.protocol.closeRoute(0);
            if (reopened) b.protocol.openRoute(0);
        };
        const std::vector<u8> payload = a.writePayload();
        ASSERT_FALSE(payload.empty());
        b.protocol.receive(0, payload.data(), static_cast<u32>(payload.size()));
        ASSERT_EQ(b.delivered.size(), 1u);
        EXPECT_EQ(b.protocol.getQueue(0).mRecvSequence, 0);
        if (!reopened) continue;
        // The new peer's messages, from its first, are all delivered.
        Node c;
        const std::vector<u8> key = message(12, 5), ack = message(2, 6);
        ASSERT_TRUE(c.protocol.send(key.data(), 12, 0, ProtocolStandard::SEND_RELIABLE, 3, 0));
        ASSERT_TRUE(c.protocol.send(ack.data(), 2, 0, ProtocolStandard::SEND_RELIABLE, 3, 0));
        Switch link(11, 0.0);
        for (int i = 0; i < 50; ++i) tick(c, b, link);
        ASSERT_EQ(b.delivered.size(), 3u);
        EXPECT_EQ(b.delivered[1].data, key);
        EXPECT_EQ(b.delivered[2].data, ack);
    }
}

TEST_F(ProtocolStandardTest, StaleUnreliableChunksAreDropped) {
    Node a, b;
    const std::vector<u8> m = message(20, 2);
    ASSERT_TRUE(a.protocol.send(m.data(), 20, 0, 0, 4, 0));
    mClock.advanceMs(600);
    VxNetClock::getInstance().updateMilliseconds();
    EXPECT_TRUE(a.writePayload().empty());  // dropped, nothing to send
    a.protocol.update();
    EXPECT_TRUE(a.protocol.getQueue(0).isEmpty());
}

TEST_F(ProtocolStandardTest, RedundantCopyInTheNextDatagram) {
    Node a;
    a.mRoutes[0].mRttQ3 = 256;
    a.mRoutes[0].mUtilisation = 0.5f;
    const std::vector<u8> m = message(10, 3);
    ASSERT_TRUE(a.protocol.send(m.data(), 10, 0, ProtocolStandard::SEND_RELIABLE, 2, 0));
    const std::vector<u8> first = a.writePayload();
    const std::vector<u8> second = a.writePayload();
    ASSERT_EQ(first.size(), 6u + 2u + 10u);
    ASSERT_EQ(second.size(), first.size());
    EXPECT_EQ(first[5], 1);  // one chunk
    EXPECT_NE(first[6] & 0x20, 0);  // first transmission
    EXPECT_EQ(second[6] & 0x20, 0);  // the copy: no round-trip sample
    EXPECT_EQ(first[0] << 8 | first[1], 1);  // sequence 1 both times
    EXPECT_EQ(second[0] << 8 | second[1], 1);
    EXPECT_TRUE(a.writePayload().empty());  // not due again before the window
    // An acknowledgement timed by the first copy gives a sample; the peer
    // answers the copy with delay 255.
    Node b;
    b.protocol.receive(0, second.data(), static_cast<u32>(second.size()));
    ASSERT_EQ(b.delivered.size(), 1u);
    const std::vector<u8> ack = b.writePayload();
    ASSERT_EQ(ack.size(), 6u);
    EXPECT_EQ(ack[4], 255);
    const u32 samples = a.mRoutes[0].mRttSampleCount;
    a.protocol.receive(0, ack.data(), static_cast<u32>(ack.size()));
    EXPECT_EQ(a.mRoutes[0].mRttSampleCount, samples);
    EXPECT_TRUE(a.protocol.getQueue(0).isEmpty());
}

// Between PCs on one switch a round trip is shorter than the clock's
// millisecond: those zero samples bring the estimate down from its start, and
// with it the resend window and the redundant copy it calls for.
TEST_F(ProtocolStandardTest, RoundTripsWithinTheClocksMillisecondAreSamples) {
    Node a, b;
    a.mRoutes[0].mUtilisation = 0.5f;
    auto exchange = [&](u32 seed) {
        const std::vector<u8> m = message(10, seed);
        ASSERT_TRUE(a.protocol.send(m.data(), 10, 0, ProtocolStandard::SEND_RELIABLE, 2, 0));
        const std::vector<u8> first = a.writePayload();
        b.protocol.receive(0, first.data(), static_cast<u32>(first.size()));
        const std::vector<u8> ack = b.writePayload();
        a.protocol.receive(0, ack.data(), static_cast<u32>(ack.size()));
        EXPECT_TRUE(a.protocol.getQueue(0).isEmpty());
    };
    for (u32 i = 0; i < 16; ++i) exchange(i);
    EXPECT_EQ(a.mRoutes[0].mRttSampleCount, 16u);
    a.mRoutes[0].step(1000);
    EXPECT_EQ(a.mRoutes[0].mRttQ3, 64u);  // the lowest bucket
    EXPECT_EQ(b.delivered.size(), 16u);
    // A chunk whose acknowledgement is lost goes out again after 64 ms, not
    // after the 256 the estimate starts at.
    const std::vector<u8> m = message(10, 99);
    ASSERT_TRUE(a.protocol.send(m.data(), 10, 0, ProtocolStandard::SEND_RELIABLE, 2, 0));
    EXPECT_FALSE(a.writePayload().empty());
    EXPECT_FALSE(a.writePayload().empty());  // the redundant copy
    for (u32 ms : {63u, 1u}) {
        mClock.advanceMs(ms);
        VxNetClock::getInstance().updateMilliseconds();
        EXPECT_EQ(a.writePayload().empty(), ms == 63u) << ms;
    }
}

TEST_F(ProtocolStandardTest, MalformedPayloadsDeliverNothing) {
    Node b;
    struct Case {
        const char* name;
        std::vector<u8> bytes;
    };
    const Case cases[] = {
        {"short", {0, 1, 0}},
        {"chunk past the end", {0, 1, 0, 0, 255, 1, 0x10, 50, 1, 2, 3}},
        {"count past the end", {0, 1, 0, 0, 255, 3, 0x10, 1, 9}},
        {"length 200", {0, 1, 0, 0, 255, 1, 0x10, 200, 1}},
    };
    for (const Case& c : cases) {
        const u32 before = b.protocol.mMalformed;
        b.protocol.receive(0, c.bytes.data(), static_cast<u32>(c.bytes.size()));
        EXPECT_EQ(b.protocol.mMalformed, before + 1) << c.name;
    }
    // The payload whose count runs past its chunks delivers the one it holds.
    EXPECT_EQ(b.delivered.size(), 1u);
}

// A queued chunk whose header gives a length no chunk has, or whose stored
// payload is not as long as its header says, is never copied out: a write
// that reaches it carries only the chunks before it.
TEST_F(ProtocolStandardTest, QueuedChunkOfUnsoundLengthIsNotSent) {
    struct Case {
        const char* name;
        u8 length;  // in the header
        u32 stored;  // bytes of the payload entry
        bool goodFirst;  // a sound chunk queued before it
        size_t expected;  // payload size written; 0: nothing
    };
    const Case cases[] = {
        {"length 200", 200, 200, false, 0},
        {"length 253", 253, 253, false, 0},
        {"length 200 behind a sound chunk", 200, 200, true, 6u + 2u + 10u},
        {"length 10, 200 stored", 10, 200, false, 0},
        {"length 10, 5 stored", 10, 5, false, 0},
    };
    for (const Case& c : cases) {
        Node a;
        auto& q = a.protocol.getQueue(0);
        if (c.goodFirst) {
            const std::vector<u8> m = message(10, 4);
            ASSERT_TRUE(a.protocol.send(m.data(), 10, 0, ProtocolStandard::SEND_RELIABLE, 1, 0));
        }
        const u32 now = static_cast<u32>(VxNetClock::getInstance().getMilliseconds());
        const u8 head[ProtocolStandard::kHeaderSize] = {ProtocolStandard::MSG_RELIABLE | ProtocolStandard::MSG_FIRST,
                                                        c.length,
                                                        0,
                                                        0,
                                                        0,
                                                        0,
                                                        0,
                                                        0,
                                                        static_cast<u8>(now),
                                                        static_cast<u8>(now >> 8),
                                                        static_cast<u8>(now >> 16),
                                                        static_cast<u8>(now >> 24),
                                                        0,
                                                        0};
        const std::vector<u8> payload(c.stored, 0xAB);
        ASSERT_TRUE(q.push(head, sizeof head) && q.push(payload.data(), c.stored)) << c.name;
        ++q.mTailSequence;
        const s32 count = q.getCount();
        const std::vector<u8> written = a.writePayload();
        EXPECT_EQ(written.size(), c.expected) << c.name;
        if (!written.empty()) {
            EXPECT_EQ(written[5], 1) << c.name;  // the sound chunk alone
        }
        EXPECT_EQ(q.getCount(), count) << c.name;
    }
}

TEST_F(ProtocolStandardTest, OrderAndIntegrityUnderLossDuplicationAndReordering) {
    for (u32 seed = 1; seed <= 24; ++seed) {
        const double loss = (seed % 7) * 0.05;  // 0 to 30 %
        Node a, b;
        Switch link(seed, loss);
        std::mt19937 rng(seed);
        std::vector<std::vector<u8>> sent;
        for (u32 i = 0; i < 40; ++i) {
            const u32 size = 1 + rng() % 1500;
            sent.push_back(message(size, seed * 100 + i));
        }
        size_t next = 0;
        for (int t = 0; t < 6000 && b.delivered.size() < sent.size(); ++t) {
            if (next < sent.size() && t % 3 == 0) {
                ASSERT_TRUE(a.protocol.send(sent[next].data(), static_cast<u32>(sent[next].size()), 0,
                                            ProtocolStandard::SEND_RELIABLE, 5, 0));
                ++next;
            }
            tick(a, b, link);
        }
        ASSERT_EQ(b.delivered.size(), sent.size()) << "seed " << seed << " loss " << loss;
        for (size_t i = 0; i < sent.size(); ++i) ASSERT_EQ(b.delivered[i].data, sent[i]) << seed << " " << i;
    }
}

}  // namespace

TEST_F(ProtocolStandardTest, ChunksWaitingForTheirAcknowledgementNeedNoWriteUntilTheyComeDue) {
    Node a, b;
    a.mRoutes[0].mRttQ3 = 40;  // a resend window of 40 ms
    a.mRoutes[0].mUtilisation = 1.0f;  // no redundant copies
    EXPECT_FALSE(a.protocol.mayWrite(0));  // nothing queued, nothing owed
    const std::vector<u8> m = message(400, 3);
    ASSERT_TRUE(a.protocol.send(m.data(), 400, 0, ProtocolStandard::SEND_RELIABLE, 5, 0));
    EXPECT_TRUE(a.protocol.mayWrite(0));
    const std::vector<u8> first = a.writePayload();
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(a.writePayload().empty());  // every chunk went out once
    EXPECT_FALSE(a.protocol.mayWrite(0));

    // Within the window a write stays empty; once it has run out the chunks
    // are due again and go out as the same payload head.
    mClock.advanceMs(39);
    VxNetClock::getInstance().updateMilliseconds();
    EXPECT_FALSE(a.protocol.mayWrite(0));
    EXPECT_TRUE(a.writePayload().empty());
    mClock.advanceMs(1);
    VxNetClock::getInstance().updateMilliseconds();
    EXPECT_TRUE(a.protocol.mayWrite(0));
    const std::vector<u8> resent = a.writePayload();
    ASSERT_FALSE(resent.empty());
    EXPECT_EQ(std::vector<u8>(resent.begin(), resent.begin() + 2), std::vector<u8>(first.begin(), first.begin() + 2));
    EXPECT_TRUE(a.writePayload().empty());
    EXPECT_FALSE(a.protocol.mayWrite(0));

    // A new message, or an acknowledgement owed, needs a write at once.
    ASSERT_TRUE(a.protocol.send(m.data(), 100, 0, ProtocolStandard::SEND_RELIABLE, 5, 0));
    EXPECT_TRUE(a.protocol.mayWrite(0));
    EXPECT_FALSE(b.protocol.mayWrite(0));
    b.protocol.receive(0, first.data(), static_cast<u32>(first.size()));
    EXPECT_TRUE(b.protocol.mayWrite(0));
    const std::vector<u8> ack = b.writePayload();
    ASSERT_FALSE(ack.empty());
    EXPECT_FALSE(b.protocol.mayWrite(0));

    // The acknowledgement takes the first message off the front; the second
    // one still goes out, once.
    a.protocol.receive(0, ack.data(), static_cast<u32>(ack.size()));
    EXPECT_TRUE(a.protocol.mayWrite(0));
    const std::vector<u8> next = a.writePayload();
    ASSERT_FALSE(next.empty());
    EXPECT_EQ(static_cast<u32>(next[0] << 8 | next[1]), 5u);
    EXPECT_TRUE(a.writePayload().empty());
    EXPECT_FALSE(a.protocol.mayWrite(0));
}

TEST_F(ProtocolStandardTest, WritesWithinOneMillisecondFollowOnPastTheChunksAlreadySent) {
    Node a, b;
    a.mRoutes[0].mRttQ3 = 256;  // nothing comes due again within the test
    a.mRoutes[0].mUtilisation = 1.0f;  // no redundant copies
    std::vector<std::vector<u8>> sent(7);
    for (u32 i = 0; i < 7; ++i) sent[i] = message(i < 6 ? 400 : 300, 10 + i);
    for (u32 i = 0; i < 6; ++i)
        ASSERT_TRUE(a.protocol.send(sent[i].data(), 400, 0, ProtocolStandard::SEND_RELIABLE, 5, 0));
    std::vector<std::vector<u8>> payloads(40);
    size_t count = 0;
    u32 expectedFirst = 1;
    for (int k = 0; k < 40; ++k) {
        std::vector<u8>& p = payloads[count];
        p = a.writePayload();
        if (p.empty()) break;
        ++count;
        ASSERT_GE(p.size(), 6u);
        // Each payload starts right behind the chunks the ones before it took.
        EXPECT_EQ(static_cast<u32>(p[0] << 8 | p[1]), expectedFirst) << k;
        expectedFirst += p[5];
        if (k == 2) {
            // An acknowledgement of the first payload drops chunks at the front.
            b.protocol.receive(0, payloads[0].data(), static_cast<u32>(payloads[0].size()));
            const std::vector<u8> ack = b.writePayload();
            ASSERT_FALSE(ack.empty());
            a.protocol.receive(0, ack.data(), static_cast<u32>(ack.size()));
        }
        if (k == 4) {
            ASSERT_TRUE(a.protocol.send(sent[6].data(), 300, 0, ProtocolStandard::SEND_RELIABLE, 5, 0));
        }
    }
    EXPECT_EQ(expectedFirst, 1u + 6 * 4 + 3);  // every chunk sent once, none twice
    for (size_t k = 1; k < count; ++k) b.protocol.receive(0, payloads[k].data(), static_cast<u32>(payloads[k].size()));
    ASSERT_EQ(b.delivered.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(b.delivered[i].data, sent[i]) << i;
}

}  // namespace protocol_standard_test
