// The datagrams of a seeded exchange, byte for byte: four sessions in fast
// mode (most of a frame's attempts then find nothing to send), one of them
// reached only through a relay, over a switch that loses and delays a seeded
// share of the datagrams, with reliable and unreliable messages of several
// sizes and a quiet second for the keep-alives. The digest of every datagram
// in sending order was taken from the transport as it builds each attempt's
// datagram in full; a cheaper way of finding an attempt empty must leave it
// as it is.

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/VxCrc.h"
#include "engine/network/tests/TransportTestSupport.h"

namespace transport_wire_test {

using namespace transporttest;

// A switch channel that keeps a running digest of what it sends.
class RecordingChannel : public MemoryChannel {
public:
    RecordingChannel(MemorySwitch& owner, int node, u32& digest, u32& count)
        : MemoryChannel(owner, node), mDigest(digest), mCount(count) {}
    s32 send(s32 index, const void* data, s32 size) override {
        const s32 n = MemoryChannel::send(index, data, size);
        if (n > 0) {
            const u8 head[3] = {static_cast<u8>(mNodeTag), static_cast<u8>(index), static_cast<u8>(size)};
            mDigest = crc32(head, sizeof head, mDigest);
            mDigest = crc32(data, static_cast<size_t>(size), mDigest);
            ++mCount;
        }
        return n;
    }
    int mNodeTag = 0;

private:
    u32& mDigest;
    u32& mCount;
};

struct Exchange {
    u32 digest = 0xFFFFFFFFu;
    u32 count = 0;
    size_t relayedDelivered = 0;
    size_t delivered = 0;
};

Exchange runExchange() {
    Exchange out;
    ClockScope clock;
    MemorySwitch sw(17, 0.1, 2, 25);
    Node a(0), b(1), c(2), d(3);
    std::vector<Node*> nodes = {&a, &b, &c, &d};
    for (u32 i = 0; i < nodes.size(); ++i) {
        nodes[i]->transport()->mFastTransfer = true;
        auto* channel = new RecordingChannel(sw, static_cast<int>(i), out.digest, out.count);
        channel->mNodeTag = static_cast<int>(i);
        nodes[i]->session.getConnect()->setLink(channel);
        sw.attach(static_cast<int>(i), channel);
    }
    sw.link(0, 0, 1, 0);
    sw.link(0, 1, 2, 0);
    sw.link(1, 1, 2, 1);
    sw.link(0, 2, 3, 0);
    a.keyDirect(0, 1, 0);
    a.keyDirect(1, 2, 1);
    a.keyDirect(2, 3, 2);
    b.keyDirect(0, 0, 0);
    b.keyDirect(1, 2, 1);
    b.keyRelayed(2, 3, 0, {0});
    c.keyDirect(0, 0, 0);
    c.keyDirect(1, 1, 1);
    d.keyDirect(0, 0, 0);
    d.keyRelayed(1, 1, 0, {0});

    for (u32 round = 0; round < 40; ++round) {
        const u32 size = 16 + (round * 97) % 1500;
        a.send(1, pattern(size, round));
        b.send(0, pattern(64, round + 100), Session::SEND_RELIABLE | (round % 4));
        c.send(0, pattern(size / 3 + 1, round + 200), round % 3);  // unreliable, a few priorities
        b.send(3, pattern(48 + round, round + 300));
        if (round % 5 == 0) d.send(2, pattern(3000, round + 400));
        runFrames(nodes, sw, clock, 30, 5);
    }
    runFrames(nodes, sw, clock, 1500, 10);  // quiet: keep-alives and the last resends
    for (Node* n : nodes) out.delivered += n->received.size();
    for (const Received& r : d.received) out.relayedDelivered += r.sender == 1 ? 1u : 0u;
    return out;
}

TEST(TransportWire, SeededExchangeSendsTheRecordedDatagrams) {
    const Exchange first = runExchange();
    // The fixture exercises what it claims to: plenty of traffic, some of it
    // relayed, and the same datagrams again on a second run.
    EXPECT_GT(first.count, 500u);
    EXPECT_GT(first.relayedDelivered, 0u);
    const Exchange second = runExchange();
    EXPECT_EQ(second.digest, first.digest);
    EXPECT_EQ(second.count, first.count);
    EXPECT_EQ(first.digest, 0x05BC6CD0u);
    EXPECT_EQ(first.count, 820u);
    EXPECT_EQ(first.delivered, 98u);
}

}  // namespace transport_wire_test
