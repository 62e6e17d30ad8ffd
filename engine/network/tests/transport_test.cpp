// The transport between sessions keyed by hand, over the in-memory switch
// on the manual clock, and on hand-built datagrams.

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "engine/app/sMain.h"
#include "engine/network/BitWriter.h"
#include "engine/network/PacketWriter.h"
#include "engine/network/ProtocolStandard.h"
#include "engine/network/SubRecordHeader.h"
#include "engine/network/tests/TransportTestSupport.h"

namespace transport_test {

using namespace transporttest;
using nNetwork::PacketWriter;
using nNetwork::Protocol;
using nNetwork::SubRecordHeader;

namespace {

// A protocol of this test: takes one payload per route to write, and
// records what it receives.
class RecordingProtocol : public Protocol {
public:
    struct Got {
        s32 route;
        std::vector<u8> bytes;
    };
    explicit RecordingProtocol(u8 acceptNonMembers = 1, u8 broadcast = 0) : Protocol(acceptNonMembers) {
        mBroadcastKind = broadcast;
    }
    void update() override {}
    bool openRoute(s32) override { return true; }
    void closeRoute(s32) override {}
    bool send(const void* data, u32 size, s32 route, u32, u32, u32) override {
        if (mRefuse) return false;
        const u8* p = static_cast<const u8*>(data);
        mPending[route < 0 ? 16 : route % 16] = std::vector<u8>(p, p + size);
        return true;
    }
    bool write(s32 route, PacketWriter& writer, u32, nNetwork::Route*) override {
        std::vector<u8>& pending = mPending[route < 0 ? 16 : route % 16];
        if (pending.empty() || writer.remaining() < pending.size()) return false;
        writer.getStream()->write(pending.data(), static_cast<u32>(pending.size()));
        pending.clear();
        return true;
    }
    void receive(s32 route, const u8* payload, u32 length) override {
        got.push_back({route, std::vector<u8>(payload, payload + length)});
    }
    std::vector<u8> mPending[17];
    std::vector<Got> got;
    bool mRefuse = false;
};

class TransportTest : public ::testing::Test {
protected:
    void run(std::vector<Node*> nodes, MemorySwitch& sw, u32 ms, u32 step = 10) {
        runFrames(nodes, sw, mClock, ms, step);
    }
    template <class Done>
    bool runUntil(std::vector<Node*> nodes, MemorySwitch& sw, Done done, u32 ms, u32 step = 10) {
        for (u32 t = 0; t < ms; t += step) {
            if (done()) return true;
            run(nodes, sw, step, step);
        }
        return done();
    }
    // Two nodes, member 0 and member 1, on route 0 of each over the switch.
    void pair(Node& a, Node& b, MemorySwitch& sw) {
        join(a, 0, sw);
        join(b, 1, sw);
        sw.link(0, 0, 1, 0);
        a.keyDirect(0, 1, 0);
        b.keyDirect(0, 0, 0);
    }
    void join(Node& n, int node, MemorySwitch& sw) { joinSwitch(n, node, sw); }

    ClockScope mClock;
};

// A datagram of hand-made sub-records, each one's payload as its first part.
struct Record {
    SubRecordHeader header;
    std::vector<u8> payload;
};

std::vector<u8> datagram(const std::vector<Record>& records) {
    PacketWriter w(PacketWriter::kBufferSize);
    for (const Record& r : records) {
        SubRecordHeader h = r.header;
        if (!h.reserve(w)) return {};
        w.getStream()->write(r.payload.data(), static_cast<u32>(r.payload.size()));
        h.mFirstLength = static_cast<u32>(r.payload.size());
        h.mSecondLength = 0;
        if (!h.write(w)) return {};
    }
    const u32 n = w.finalize(0x12345678, nNetwork::kPacketFormatTag);
    return std::vector<u8>(w.getData(), w.getData() + n);
}

// Steps of `step` ms for `ms` ms on route `index`: its statistics step, its
// peer is heard, it shows the loss and utilisation that `show` (given the
// time so far) sets, and the bandwidth adapts. True when the bandwidth
// never changed.
template <class Show>
bool adaptFor(Transport& t, Route& r, s32 index, u32 ms, u32 step, Show show) {
    const u32 before = r.mBandwidth;
    bool steady = true;
    for (u32 at = 0; at < ms; at += step) {
        r.step(step);
        r.mSinceReceived = 0;
        show(at);
        t.adaptBandwidth(index);
        steady = steady && r.mBandwidth == before;
    }
    return steady;
}

SubRecordHeader header(u32 channel, u32 sequence, u32 source, u32 destination) {
    SubRecordHeader h;
    h.mChannel = static_cast<u8>(channel);
    h.mSequence = sequence;
    h.mSource.setKey(source);
    h.mDestination.setKey(destination);
    return h;
}

}  // namespace

TEST_F(TransportTest, SilentRouteSendsAnEightByteKeepAliveAfterMoreThanASecond) {
    MemorySwitch sw;
    Node a(0), b(1);
    pair(a, b, sw);
    const u64 keyed = mClock.now();
    run({&a, &b}, sw, 3500);
    const auto sent = sw.sentBy(0, 1);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].at - keyed, 1010u);
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].size, 8u);
        if (i > 0) {
            EXPECT_EQ(sent[i].at - sent[i - 1].at, 1010u);
        }
    }
    // The keep-alives keep the far end's silence time short.
    EXPECT_LE(b.route(0).mSinceReceived, 1010u);
}

TEST_F(TransportTest, BandwidthHoldsTheNextDatagramBack) {
    MemorySwitch sw;
    Node a(0), b(1);
    pair(a, b, sw);
    a.transport()->mBandwidthMax = 8192;  // no growth during the test
    a.route(0).mBandwidth = 8192;
    // Two messages of 113 bytes fill a datagram of exactly 256 bytes.
    a.route(0).mPacketSizeLimit = 256 + PacketWriter::kPadReserve;
    for (u32 i = 0; i < 6; ++i) ASSERT_TRUE(a.send(1, pattern(113, i)));
    run({&a, &b}, sw, 600, 2);
    const auto sent = sw.sentBy(0, 1);
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0].size, 256u);
    EXPECT_EQ(sent[1].size, 256u);
    // 256 bytes cost 2,097,152 units; the route earns 8192 a millisecond
    // and keeps at most 16 ms of credit from before.
    const u64 held = sent[1].at - sent[0].at;
    EXPECT_GE(held, 240u);
    EXPECT_LE(held, 258u);
}

TEST_F(TransportTest, SubRecordsToOnePeerAreAtLeastTheMinimumIntervalApart) {
    MemorySwitch sw;
    Node a(0), b(1);
    pair(a, b, sw);
    for (u32 i = 0; i < 40; ++i) ASSERT_TRUE(a.send(1, pattern(150, i)));
    run({&a, &b}, sw, 2000, 5);
    std::vector<u64> withRecords;
    for (const auto& s : sw.sentBy(0, 1))
        if (s.size > 8) withRecords.push_back(s.at);
    ASSERT_GE(withRecords.size(), 10u);
    for (size_t i = 1; i < withRecords.size(); ++i) EXPECT_GE(withRecords[i] - withRecords[i - 1], 32u);
    EXPECT_EQ(b.received.size(), 40u);
}

TEST_F(TransportTest, FastModeSendsSeveralDatagramsPerFrame) {
    Node probe(0);
    Transport& t = *probe.transport();
    EXPECT_EQ(t.datagramsPerFrame(), 1u);
    t.mFastTransfer = true;
    {
        sMain main;
        main.mActualFps = 30.0f;
        EXPECT_EQ(t.datagramsPerFrame(), 16u);  // trunc(17.07 + 1) = 18, capped
        main.mActualFps = 60.0f;
        EXPECT_EQ(t.datagramsPerFrame(), 9u);
        // Nothing measured yet: the nominal rate.
        main.mActualFps = 0.0f;
        main.mFps = 30.0f;
        EXPECT_EQ(t.datagramsPerFrame(), 16u);
        t.mBandwidthMax = 65536;
        EXPECT_EQ(t.datagramsPerFrame(), 1u);
    }

    MemorySwitch sw;
    Node a(0), b(1);
    pair(a, b, sw);
    a.transport()->mFastTransfer = true;
    // Datagrams of at most 128 bytes hold one message each.
    a.route(0).mPacketSizeLimit = 128;
    for (u32 i = 0; i < 20; ++i) ASSERT_TRUE(a.send(1, pattern(60, i)));
    sMain main;
    main.mActualFps = 30.0f;
    run({&a, &b}, sw, 33, 33);
    EXPECT_EQ(sw.sentBy(0, 1).size(), 16u);
    EXPECT_EQ(a.route(0).mBandwidth, 2097152u);
    run({&a, &b}, sw, 33, 33);
    EXPECT_EQ(b.received.size(), 20u);
}

// A flush sends what a route holds at once instead of at the next frame,
// as far as the route's pacing lets it: a message and its answer cross
// without a frame on either side, a second message within the minimum
// interval waits for the frame after it (unless in fast mode), and a route
// with nothing to carry sends nothing.
TEST_F(TransportTest, AFlushSendsAtOnceWithinTheRoutesPacing) {
    MemorySwitch sw;
    Node a(0), b(1);
    pair(a, b, sw);
    run({&a, &b}, sw, 100);  // quiet: well past the minimum interval
    ASSERT_TRUE(sw.sent.empty());

    ASSERT_TRUE(a.send(1, pattern(40, 1)));
    EXPECT_TRUE(sw.sentBy(0, 1).empty());  // a send alone waits for the frame
    a.session.flush();
    ASSERT_EQ(sw.sentBy(0, 1).size(), 1u);
    const u64 first = sw.sentBy(0, 1)[0].at;
    EXPECT_EQ(first, mClock.now());
    sw.deliverDue();
    ASSERT_EQ(b.received.size(), 1u);
    EXPECT_EQ(b.received[0].bytes, pattern(40, 1));
    ASSERT_TRUE(b.send(0, pattern(30, 2)));
    b.session.flush();
    sw.deliverDue();
    ASSERT_EQ(a.received.size(), 1u);
    EXPECT_EQ(a.received[0].bytes, pattern(30, 2));
    EXPECT_EQ(mClock.now(), first);

    // Within the minimum interval the flush holds the next one back; the
    // first frame past the interval sends it.
    ASSERT_TRUE(a.send(1, pattern(40, 3)));
    a.session.flush();
    EXPECT_EQ(sw.sentBy(0, 1).size(), 1u);
    ASSERT_TRUE(runUntil(
        {&a, &b}, sw, [&] { return b.received.size() == 2; }, 100, 2));
    const auto sent = sw.sentBy(0, 1);
    ASSERT_GE(sent.size(), 2u);
    EXPECT_GE(sent[1].at - first, 32u);
    EXPECT_LE(sent[1].at - first, 34u);

    // In fast mode nothing holds it back.
    a.transport()->mFastTransfer = true;
    const size_t before = sw.sentBy(0, 1).size();
    ASSERT_TRUE(a.send(1, pattern(40, 4)));
    a.session.flush();
    EXPECT_EQ(sw.sentBy(0, 1).size(), before + 1);
    sw.deliverDue();
    EXPECT_EQ(b.received.size(), 3u);

    // Everything answered: a flush finds nothing to carry.
    run({&a, &b}, sw, 200);
    const size_t all = sw.sent.size();
    a.session.flush();
    b.session.flush();
    EXPECT_EQ(sw.sent.size(), all);
    // A session without a transport has nothing to flush.
    Session bare;
    bare.flush();
}

TEST_F(TransportTest, CongestionCutsTheBandwidthOnceAndHolds) {
    Node a(0);
    Transport& t = *a.transport();
    Route& r = a.route(0);
    r.setPeer(1, uniqueIdOf(1), nullptr);
    r.confirmId();
    r.mBandwidth = 100000;
    r.mSendLoss = 0.2f;  // x = 0.2 > 0.15
    r.mUtilisation = 1.0f;
    t.adaptBandwidth(0);
    EXPECT_EQ(r.mBandwidth, 64000u);  // x 8/10 twice
    EXPECT_EQ(r.mDecreaseStage, 2u);
    // For 8000 ms neither lower nor higher, whatever the route shows.
    EXPECT_TRUE(adaptFor(t, r, 0, 7990, 10, [&](u32 at) {
        r.mSendLoss = at < 4000 ? 0.5f : 0.0f;
        r.mUtilisation = 1.0f;
    }));
    EXPECT_EQ(r.mBandwidth, 64000u);
    // A lighter congestion later cuts once (20 %).
    adaptFor(t, r, 0, 20, 20, [&](u32) { r.mSendLoss = 0.1f; });
    EXPECT_EQ(r.mBandwidth, 51200u);

    // Never below the minimum.
    Route& low = a.route(1);
    low.mBandwidth = 9000;
    low.mSendLoss = 1.0f;
    t.adaptBandwidth(1);
    EXPECT_EQ(low.mBandwidth, t.mBandwidthMin);
    // Round-trip spread is congestion too, outside fast mode only.
    Route& spread = a.route(2);
    spread.mBandwidth = 50000;
    spread.mIqr = 256;
    spread.mRttQ3 = 600;
    t.mFastTransfer = true;
    spread.mUtilisation = 0;
    t.adaptBandwidth(2);
    EXPECT_EQ(spread.mBandwidth, 50000u);
    t.mFastTransfer = false;
    t.adaptBandwidth(2);
    EXPECT_EQ(spread.mBandwidth, 40000u);
}

TEST_F(TransportTest, BusyRouteGrowsByAnEighthThenHolds) {
    Node a(0);
    Transport& t = *a.transport();
    Route& r = a.route(0);
    r.mBandwidth = 64000;
    r.mUtilisation = 0.6f;
    t.adaptBandwidth(0);
    EXPECT_EQ(r.mBandwidth, 72000u);
    auto busy = [&](u32) { r.mUtilisation = 0.6f; };
    EXPECT_TRUE(adaptFor(t, r, 0, 3990, 10, busy));
    adaptFor(t, r, 0, 20, 20, busy);
    EXPECT_EQ(r.mBandwidth, 81000u);

    // An idle link (at or above the target) or a silent peer does not grow.
    Route& idle = a.route(1);
    idle.mBandwidth = 64000;
    idle.mUtilisation = 0.5f;
    t.adaptBandwidth(1);
    EXPECT_EQ(idle.mBandwidth, 64000u);
    idle.mUtilisation = 0.9f;
    idle.mSinceReceived = 1001;
    t.adaptBandwidth(1);
    EXPECT_EQ(idle.mBandwidth, 64000u);
    // Below the target any use is demand; the maximum bounds the growth.
    Route& small = a.route(2);
    small.mBandwidth = 9000;
    small.mUtilisation = 0.01f;
    t.mBandwidthMax = 10000;
    t.adaptBandwidth(2);
    EXPECT_EQ(small.mBandwidth, 10000u);
}

TEST_F(TransportTest, ReceiveChecksTheDatagramTheSenderAndEachSubRecord) {
    Node b(1);
    RecordingProtocol* anyone = new RecordingProtocol(1);
    RecordingProtocol* members = new RecordingProtocol(0);
    b.transport()->setProtocol(1, anyone);
    b.transport()->setProtocol(2, members);
    b.keyDirect(0, 0, 3);  // member 0 over peer 3
    const u32 from = keyOf(0), to = keyOf(1);
    auto give = [&](const std::vector<u8>& d, s32 peer = 3) {
        b.transport()->receivePacket(d.data(), static_cast<u32>(d.size()), peer);
    };
    auto firstBytes = [](RecordingProtocol* p) {
        std::vector<u8> firsts;
        for (const auto& g : p->got) firsts.push_back(g.bytes.at(0));
        p->got.clear();
        return firsts;
    };

    // The sequence equal to the last one is skipped; the rest is read.
    give(datagram({{header(1, 5, from, to), {5}}, {header(1, 5, from, to), {55}}, {header(1, 6, from, to), {6}}}));
    EXPECT_EQ(firstBytes(anyone), (std::vector<u8>{5, 6}));
    EXPECT_EQ(b.route(0).mRecvSequence, 6u);

    // An unknown peer handle, or a failed check: nothing of it is read.
    const std::vector<u8> next = datagram({{header(1, 7, from, to), {7}}});
    give(next, 4);
    std::vector<u8> bent = next;
    bent[9] ^= 0x20;
    give(bent);
    EXPECT_TRUE(firstBytes(anyone).empty());
    EXPECT_EQ(b.route(0).mRecvSequence, 6u);

    // Leaving: nothing is read.
    b.session.mDriver.mState = nNetwork::SessionDriver::STATE_LEAVING;
    give(next);
    EXPECT_TRUE(firstBytes(anyone).empty());
    b.session.mDriver.mState = nNetwork::SessionDriver::STATE_IN_SESSION;
    give(next);
    EXPECT_EQ(firstBytes(anyone), std::vector<u8>{7});

    // Another destination is skipped; an unknown source ends the datagram.
    give(datagram(
        {{header(1, 8, from, 0x999), {8}}, {header(1, 9, 0x31337, to), {9}}, {header(1, 10, from, to), {10}}}));
    EXPECT_TRUE(firstBytes(anyone).empty());
    give(datagram({{header(1, 11, from, 0x999), {11}}, {header(1, 12, from, to), {12}}}));
    EXPECT_EQ(firstBytes(anyone), std::vector<u8>{12});

    // A members-only protocol skips a route without member.
    b.route(0).mMemberIndex = -1;
    give(datagram({{header(2, 13, from, to), {13}}, {header(1, 14, from, to), {14}}}));
    EXPECT_TRUE(firstBytes(members).empty());
    EXPECT_EQ(firstBytes(anyone), std::vector<u8>{14});
    b.route(0).mMemberIndex = 0;
    give(datagram({{header(2, 15, from, to), {15}}}));
    EXPECT_EQ(firstBytes(members), std::vector<u8>{15});

    // A source key 0 names nobody, not even a route whose peer key is still
    // unknown.
    Route& unkeyed = b.route(1);
    unkeyed.setPeer(2, uniqueIdOf(2), nullptr);
    unkeyed.open(5);
    give(datagram({{header(1, 1, 0, to), {16}}}), 5);
    EXPECT_TRUE(firstBytes(anyone).empty());

    // A path naming a member past 15 ends the datagram.
    SubRecordHeader wild = header(1, 20, from, to);
    wild.mPathLength = 1;
    wild.mPath[0] = 16;
    give(datagram({{wild, {20}}, {header(1, 21, from, to), {21}}}));
    EXPECT_TRUE(firstBytes(anyone).empty());

    // A part that runs past the datagram ends it.
    PacketWriter w(PacketWriter::kBufferSize);
    {
        BitWriter bits(w.getStream());
        const u8 head[4] = {0x41, 0x00, 0xF0, 0x00};  // channel 1, a first part of 496 bytes
        bits.writeBytes(head, 4);
        bits.writeU32(22);
        bits.writeU32(from);
        bits.writeU32(to);
        const u8 some[8] = {22};
        bits.writeBytes(some, 8);
    }
    const u32 n = w.finalize(7, nNetwork::kPacketFormatTag);
    give(std::vector<u8>(w.getData(), w.getData() + n));
    EXPECT_TRUE(firstBytes(anyone).empty());
    EXPECT_EQ(b.route(0).mRecvSequence, 15u);
}

TEST_F(TransportTest, MembersWithoutALinkTalkThroughTheThird) {
    MemorySwitch sw(11, 0.05, 1, 15);
    Node a(0), b(1), c(2);
    join(a, 0, sw);
    join(b, 1, sw);
    join(c, 2, sw);
    sw.link(0, 0, 1, 0);  // A and B
    sw.link(1, 1, 2, 0);  // B and C; A and C have no link
    a.keyDirect(0, 1, 0);
    a.keyRelayed(1, 2, 0, {1});
    b.keyDirect(0, 0, 0);
    b.keyDirect(1, 2, 1);
    c.keyDirect(0, 1, 0);
    c.keyRelayed(1, 0, 0, {1});
    std::vector<std::vector<u8>> toC, toA;
    for (u32 i = 0; i < 12; ++i) {
        toC.push_back(pattern(100 + 30 * i, i));
        toA.push_back(pattern(40 + i, 100 + i));
        ASSERT_TRUE(a.send(2, toC.back()));
        ASSERT_TRUE(c.send(0, toA.back()));
    }
    bool queued = false;
    const bool done = runUntil(
        {&a, &b, &c}, sw,
        [&] {
            for (u32 q = 0; q < Transport::kForwardQueues; ++q)
                queued = queued || !b.transport()->getForwardQueue(q).isFree();
            return c.received.size() == toC.size() && a.received.size() == toA.size();
        },
        60000);
    ASSERT_TRUE(done);
    EXPECT_TRUE(queued);
    for (u32 i = 0; i < toC.size(); ++i) {
        EXPECT_EQ(c.received[i].bytes, toC[i]) << i;
        EXPECT_EQ(c.received[i].sender, 0);
        EXPECT_EQ(a.received[i].bytes, toA[i]) << i;
        EXPECT_EQ(a.received[i].sender, 2);
    }
    EXPECT_TRUE(b.received.empty());
    // The relay measured how often it flushed towards each end.
    s32 route = -1;
    u32 key = 0, interval = 0;
    bool measured = false;
    for (u32 q = 0; q < Transport::kForwardQueues; ++q) {
        ASSERT_TRUE(b.transport()->getForwardQueueInfo(q, route, key, interval));
        measured = measured || (route >= 0 && key == (keyOf(0) ^ keyOf(2)) && interval > 0);
    }
    EXPECT_TRUE(measured);
}

TEST_F(TransportTest, RelayRepairAnswersAQuietPeerTheWayItCame) {
    Node c(2);
    RecordingProtocol* p = new RecordingProtocol(1);
    c.transport()->setProtocol(1, p);
    c.keyDirect(0, 3, 4);  // member 3 over peer 4
    c.keyDirect(1, 0, 5);  // member 0 over peer 5, gone quiet
    c.route(0).mPacing = 40;
    Route& quiet = c.route(1);
    // From member 0 over members 1 and 3, arriving from 3.
    auto relayed = [&](u32 sequence) {
        SubRecordHeader h = header(1, sequence, keyOf(0), keyOf(2));
        h.mPathLength = 2;
        h.mPath[0] = 1;
        h.mPath[1] = 3;
        const std::vector<u8> d = datagram({{h, {static_cast<u8>(sequence)}}});
        c.transport()->receivePacket(d.data(), static_cast<u32>(d.size()), 4);
    };

    quiet.mSinceReceived = 6000;
    quiet.mSinceHeard = 100;
    c.session.getConnect()->mLinkState = true;
    relayed(1);
    EXPECT_EQ(quiet.mForwardNum, 0u);  // not quiet long enough
    quiet.mSinceHeard = 6001;
    c.session.getConnect()->mLinkState = false;
    relayed(2);
    EXPECT_EQ(quiet.mForwardNum, 0u);  // the link-state exchange is off
    c.session.getConnect()->mLinkState = true;
    relayed(3);
    ASSERT_EQ(p->got.size(), 3u);
    ASSERT_EQ(quiet.mForwardNum, 2u);
    EXPECT_EQ(quiet.mRelayPath[0], 3);  // the path reversed
    EXPECT_EQ(quiet.mRelayPath[1], 1);
    EXPECT_EQ(quiet.mRelayPacing[0], 40u);
    EXPECT_EQ(quiet.mRelayPacing[1], 40u);
    EXPECT_EQ(quiet.mDirectIndex, 0);
    EXPECT_EQ(quiet.mDetourTimer, mClock.now() + 9000);

    // A sub-record whose path does not end at the route it came from is
    // refused.
    SubRecordHeader stray = header(1, 4, keyOf(0), keyOf(2));
    stray.mPathLength = 1;
    stray.mPath[0] = 1;  // member 1 has no route here, yet the route of 3 carried it
    const std::vector<u8> d = datagram({{stray, {4}}});
    c.transport()->receivePacket(d.data(), static_cast<u32>(d.size()), 4);
    EXPECT_EQ(p->got.size(), 3u);
}

TEST_F(TransportTest, ClosingTheNextHopFreesItsForwardQueues) {
    Node b(1);
    b.keyDirect(0, 0, 3);  // member 0 over peer 3
    b.keyDirect(1, 2, 4);  // member 2 over peer 4
    b.keyRelayed(2, 5, 1, {2});  // member 5 is relayed itself
    const u32 free = b.pool.getFreeCount();
    auto relay = [&](u32 sequence, u32 destination, s32 peer) {
        SubRecordHeader h = header(0, sequence, keyOf(0), destination);
        h.mPathLength = 1;
        h.mHops = 1;
        h.mPath[0] = 1;
        const std::vector<u8> d = datagram({{h, pattern(100, sequence)}});
        b.transport()->receivePacket(d.data(), static_cast<u32>(d.size()), peer);
    };
    relay(1, keyOf(2), 3);
    relay(2, keyOf(2), 3);
    const Transport::ForwardQueue& q = b.transport()->getForwardQueue(0);
    ASSERT_FALSE(q.isFree());
    EXPECT_EQ(q.mRouteIndex, 1);
    EXPECT_EQ(q.mRouteKey, keyOf(0) ^ keyOf(2));
    EXPECT_EQ(q.getCount(), 6);
    EXPECT_LT(b.pool.getFreeCount(), free);
    // Not from the source's route, or towards a relayed route: nothing kept.
    relay(3, keyOf(2), 4);
    relay(4, keyOf(5), 3);
    EXPECT_EQ(q.getCount(), 6);
    EXPECT_TRUE(b.transport()->getForwardQueue(1).isFree());

    b.transport()->closeRoute(1);
    EXPECT_TRUE(q.isFree());
    EXPECT_EQ(q.getCount(), 0);
    EXPECT_EQ(q.mRouteIndex, -1);
    EXPECT_EQ(b.pool.getFreeCount(), free);
}

TEST_F(TransportTest, BroadcastDatagramReachesEveryPeerWhileInSession) {
    MemorySwitch sw;
    Node a(0), b(1), c(2);
    join(a, 0, sw);
    join(b, 1, sw);
    join(c, 2, sw);
    sw.link(0, 0, 1, 0);
    sw.link(0, 1, 2, 0);
    a.keyDirect(0, 1, 0);
    a.keyDirect(1, 2, 1);
    b.keyDirect(0, 0, 0);
    c.keyDirect(0, 0, 0);
    RecordingProtocol* sender = new RecordingProtocol(1, 1);
    RecordingProtocol* atB = new RecordingProtocol(1, 1);
    RecordingProtocol* atC = new RecordingProtocol(1, 1);
    a.transport()->setProtocol(2, sender);
    b.transport()->setProtocol(2, atB);
    c.transport()->setProtocol(2, atC);
    sender->mPending[16] = {1, 2, 3};
    run({&a, &b, &c}, sw, 10);
    ASSERT_EQ(atB->got.size(), 1u);
    ASSERT_EQ(atC->got.size(), 1u);
    EXPECT_EQ(atB->got[0].bytes, (std::vector<u8>{1, 2, 3}));
    EXPECT_EQ(atC->got[0].route, 0);
    EXPECT_EQ(a.transport()->mBroadcastSendSequence, 2u);
    EXPECT_EQ(b.route(0).mBroadcastRecvSequence, 1u);

    // Outside the session nothing is broadcast.
    a.db()->mSessionState = 0;
    sender->mPending[16] = {4};
    run({&a, &b, &c}, sw, 10);
    EXPECT_EQ(atB->got.size(), 1u);
    EXPECT_EQ(a.transport()->mBroadcastSendSequence, 2u);
}

TEST_F(TransportTest, ARefusedMessageIsRecordedOnItsRoute) {
    Node a(0);
    RecordingProtocol* p = new RecordingProtocol(1);
    a.transport()->setProtocol(1, p);
    a.keyDirect(0, 1, 0);
    const u8 bytes[3] = {1, 2, 3};
    const u32 slot1 = 1u << 16;
    EXPECT_TRUE(a.transport()->send(bytes, 3, 0, slot1 | 0x10, kTestTag, 0));
    p->mRefuse = true;
    EXPECT_FALSE(a.transport()->send(bytes, 3, 0, slot1 | 0x10, kTestTag, 0));
    EXPECT_EQ(static_cast<u32>(a.route(0).mError.mNo), Transport::E_REFUSED);
    EXPECT_EQ(static_cast<u32>(a.route(0).mError.mNative), 0x80000000u);
    // A route with an error, a route not in use and an empty slot take nothing.
    p->mRefuse = false;
    EXPECT_FALSE(a.transport()->send(bytes, 3, 0, slot1 | 0x10, kTestTag, 0));
    EXPECT_FALSE(a.transport()->send(bytes, 3, 5, slot1 | 0x10, kTestTag, 0));
    EXPECT_FALSE(a.route(5).hasError());
    EXPECT_FALSE(a.transport()->send(bytes, 3, 0, (2u << 16) | 0x10, kTestTag, 0));
    EXPECT_FALSE(a.transport()->send(bytes, 3, 0, (7u << 16) | 0x10, kTestTag, 0));
}

// A message a protocol completes while the transport takes a datagram goes
// up without the route's lock: its handler sends on other routes and takes
// the session's locks, which are taken before a route's. Another thread can
// take the route meanwhile, and the lock is held again once it is back.
TEST_F(TransportTest, MessagesGoUpWithoutTheRouteLock) {
    class Delivering : public RecordingProtocol {
    public:
        void receive(s32 route, const u8* payload, u32 length) override {
            mpSession->deliver(kTestTag + 1, route, payload, length);
            mHeldAfter = tryFromAnotherThread(route) == false;
        }
        bool tryFromAnotherThread(s32 route) {
            Route* r = mpSession->getRoute(route);
            bool taken = false;
            std::thread([&] {
                taken = r->mLock.tryLock();
                if (taken) r->mLock.unlock();
            }).join();
            return taken;
        }
        bool mHeldAfter = false;
    };
    class Probe : public nNetwork::ReceiveHandler {
    public:
        explicit Probe(Delivering* protocol) : mpProtocol(protocol) {}
        void receive(s32 sender, const void*, u32) override {
            ++mCalls;
            mFree = mpProtocol->tryFromAnotherThread(sender);
        }
        Delivering* mpProtocol;
        u32 mCalls = 0;
        bool mFree = false;
    };
    Node b(1);
    auto* protocol = new Delivering();
    b.transport()->setProtocol(1, protocol);
    b.keyDirect(0, 0, 3);
    auto* probe = new Probe(protocol);
    b.session.getCallback().setHandler(kTestTag + 1, probe, false, true);
    const std::vector<u8> d = datagram({{header(1, 1, keyOf(0), keyOf(1)), {1}}});
    b.transport()->receivePacket(d.data(), static_cast<u32>(d.size()), 3);
    EXPECT_EQ(probe->mCalls, 1u);
    EXPECT_TRUE(probe->mFree);
    EXPECT_TRUE(protocol->mHeldAfter);
    probe->release();
}

}  // namespace transport_test
