// The minimum and broadcast protocols' receive paths over arbitrary
// payloads, on a session of four members (the local one is member 1).
//
// Input: chunks of [control][length, 2 bytes little-endian][bytes]:
//   control bits 0-1  the route the payload comes from (member 0, 2, 3, or
//                     route 9, which leads nowhere)
//   control bit 2     the bytes go to the minimum protocol, else to the
//                     broadcast protocol
//   control bit 3     afterwards both protocols write what they have and
//                     step once, 400 ms later
//   control bit 4     the local broadcast protocol queues a block of
//                     length x 7 bytes first (x the chunk's length)
// Checked on every input: nothing breaks memory or hangs; every delivered
// message fits its protocol's limits; progress never passes a block's size.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "engine/network/Member.h"
#include "engine/network/PacketWriter.h"
#include "engine/network/ProtocolBroadcast.h"
#include "engine/network/ProtocolMinimum.h"
#include "engine/network/Route.h"

namespace {

void check(bool condition) {
    if (!condition) abort();
}

class Host : public nNetwork::ProtocolHost {
public:
    Host() {
        const s32 members[] = {0, 2, 3};
        for (s32 m : members) {
            routes[m].open(m + 1);
            routes[m].mMemberIndex = m;
            routes[m].mPeerRouteKey = 0x1000u + static_cast<u32>(m);
            this->members[m].mValid = true;
        }
        this->members[1].mValid = true;
    }
    nNetwork::BlockPool* getBlockPool() override { return nullptr; }
    nNetwork::Route* getRoute(s32 i) override { return i >= 0 && i < 16 ? &routes[i] : nullptr; }
    nNetwork::Member* getMember(s32 i) override { return i >= 0 && i < 16 ? &members[i] : nullptr; }
    bool deliver(u32 tag, s32, const void* data, u32 length) override {
        check(data != nullptr && tag < 256);
        check(length <= nNetwork::ProtocolBroadcast::kMaxBlock);
        return true;
    }
    bool isInSession() override { return true; }
    u32 getSelfKey() override { return 0x1001u; }
    s32 getSelfIndex() override { return 1; }
    u64 getNetworkTime() override { return now; }

    nNetwork::Route routes[16];
    nNetwork::Member members[16];
    u64 now = 5000;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Host host;
    nNetwork::ProtocolMinimum minimum;
    nNetwork::ProtocolBroadcast broadcast;
    minimum.setSession(&host);
    broadcast.setSession(&host);
    const s32 routeOf[4] = {0, 2, 3, 9};
    size_t at = 0;
    while (size - at >= 3) {
        const u8 control = data[at];
        const u32 length = data[at + 1] | (static_cast<u32>(data[at + 2]) << 8);
        at += 3;
        const u32 take = length < size - at ? length : static_cast<u32>(size - at);
        const u8* bytes = data + at;
        at += take;
        if (control & 0x10) {
            std::vector<u8> block(static_cast<size_t>(take) * 7 + 1, 0x5A);
            broadcast.send(block.data(), static_cast<u32>(block.size()), -1, nNetwork::ProtocolBroadcast::SEND_RELIABLE,
                           3, 0);
        }
        const s32 route = routeOf[control & 3];
        if (control & 4)
            minimum.receive(route, bytes, take);
        else
            broadcast.receive(route, bytes, take);
        if (control & 8) {
            for (s32 r = 0; r < 4; ++r) {
                nNetwork::PacketWriter w(512);
                w.markPartStart();
                minimum.write(routeOf[r], w, 512, nullptr);
                check(w.firstPartLength() <= 257);
            }
            nNetwork::PacketWriter w(512);
            w.markPartStart();
            broadcast.write(-1, w, 512, nullptr);
            check(w.firstPartLength() <= 512);
            host.now += 400;
            broadcast.update();
        }
        if (broadcast.mState == nNetwork::ProtocolBroadcast::STATE_RECEIVING)
            check(broadcast.mProgress <= broadcast.mReceiveSize);
    }
    return 0;
}
