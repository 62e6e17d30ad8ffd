// The transport's receive path over arbitrary datagrams, on a session
// keyed by hand: the local machine is member 1, with
//   route 0  member 0, direct over peer 0
//   route 1  member 2, direct over peer 1
//   route 2  member 5, relayed through member 0
//   route 3  a peer over peer 2 whose key is not known yet (no member)
//   route 4  member 6, direct over peer 3
// and the link-state exchange on, so relay repair can happen.
//
// Input: chunks of [control][length, 2 bytes little-endian][bytes]:
//   control bit 0     the bytes are a datagram's body, finalised first (so
//                     the check passes); else the datagram as it arrives
//   control bits 1-3  the peer it comes from (0-3 routes, 4-6 nobody, 7 -1)
//   control bit 4     afterwards the transport steps once, 10 ms plus
//                     1000 ms per step of bits 5-7 later
// Checked on every input: nothing breaks memory or hangs; every forward
// queue holds whole relayed sub-records (three entries each, at most 20)
// for a route 0-15; relay paths stay within 15 hops of members 0-15; and
// when the session goes, every pooled block has come back.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <cstring>

#include "engine/core/VxNetObject.h"
#include "engine/network/BlockPool.h"
#include "engine/network/Connect.h"
#include "engine/network/PacketWriter.h"
#include "engine/network/Session.h"
#include "engine/network/SessionDatabase.h"
#include "engine/network/Transport.h"
#include "platform/time/Clock.h"

namespace {

using nNetwork::Route;
using nNetwork::SessionDatabase;
using nNetwork::Transport;

void check(bool condition) {
    if (!condition) abort();
}

VxNetUniqueId idOf(u32 member) {
    const u8 value[6] = {127, 0, 0, 1, 0x40, static_cast<u8>(member + 1)};
    VxNetUniqueId id;
    id.set(VxNetUniqueId::KIND_LAN, value, sizeof value);
    return id;
}

u32 keyOf(u32 member) { return 0x5E55100u + member * 0x01010101u; }

constexpr u32 kPool = 1 << 19;
alignas(16) u8 sPoolMemory[kPool];
platform::ManualClock sClock;

void keyRoute(nNetwork::Session& s, s32 r, s32 member, s32 peer) {
    SessionDatabase* db = s.getDatabase();
    Route& route = db->mRoute[r];
    route.setPeer(static_cast<u32>(r + 1), idOf(member), nullptr);
    route.mPeerRouteKey = keyOf(member);
    route.confirmId();
    route.mMemberIndex = member;
    route.mDirectIndex = r;
    if (peer >= 0) route.open(peer);
    nNetwork::Member& m = db->mMember[member];
    m.mValid = true;
    m.mId = keyOf(member);
    m.mUniqueId = idOf(member);
    m.mRouteIndex = r;
    s.getTransport()->openRoute(r);
}

void setUp(nNetwork::Session& s) {
    SessionDatabase* db = s.getDatabase();
    db->mSelfKey = keyOf(1);
    db->mSelfIndex = 1;
    db->mSessionState = SessionDatabase::STATE_IN_SESSION;
    db->resetRouteKeys(db->mSelfKey);
    db->mMember[1].mValid = true;
    db->mMember[1].mId = keyOf(1);
    s.mSelfId = idOf(1);
    s.mDriver.mState = nNetwork::SessionDriver::STATE_IN_SESSION;
    s.getConnect()->mLinkState = true;
    keyRoute(s, 0, 0, 0);
    keyRoute(s, 1, 2, 1);
    keyRoute(s, 2, 5, -1);
    Route& relayed = db->mRoute[2];
    relayed.mDirectIndex = 0;
    relayed.mForwardNum = 1;
    relayed.mRelayPath[0] = 0;
    relayed.mRelayPacing[0] = 32;
    keyRoute(s, 4, 6, 3);
    Route& unkeyed = db->mRoute[3];
    unkeyed.setPeer(4, idOf(3), nullptr);
    unkeyed.mDirectIndex = 3;
    unkeyed.open(2);
    s.getTransport()->openRoute(3);
    s.getTagChecker().start();
}

void checkState(nNetwork::Session& s, nNetwork::BlockPool& pool) {
    const Transport* t = s.getTransport();
    for (u32 i = 0; i < Transport::kForwardQueues; ++i) {
        const Transport::ForwardQueue& q = t->getForwardQueue(i);
        if (q.isFree()) {
            check(q.getCount() == 0);
            continue;
        }
        check(q.mRouteIndex >= 0 && q.mRouteIndex < 16);
        check(q.getCount() % 3 == 0 && q.getCount() <= 20);
    }
    for (const Route& r : s.getDatabase()->mRoute) {
        check(r.mForwardNum <= 15);
        for (u32 k = 0; k < r.mForwardNum; ++k) check(r.mRelayPath[k] <= 15);
    }
    check(pool.getFreeCount() <= pool.getBlockCount());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = false;
    if (!started) {
        sClock.setMs(100000);
        platform::installClock(&sClock);
        started = true;
    }
    if (size > 8192) return 0;
    VxNetClock::getInstance().updateMilliseconds();

    nNetwork::BlockPool pool;
    check(pool.initOver(sPoolMemory, kPool));
    const u32 blocks = pool.getBlockCount();
    {
        nNetwork::Session session;
        check(session.init(&pool));
        setUp(session);
        Transport* transport = session.getTransport();

        size_t at = 0;
        while (size - at >= 3) {
            const u8 control = data[at];
            const u32 length = data[at + 1] | (data[at + 2] << 8);
            at += 3;
            const u32 n = static_cast<u32>(size - at) < length ? static_cast<u32>(size - at) : length;
            const u8* bytes = data + at;
            at += n;
            s32 peer = (control >> 1) & 7;
            if (peer == 7) peer = -1;
            if (control & 1) {
                nNetwork::PacketWriter writer(nNetwork::PacketWriter::kBufferSize);
                const u32 body = n < writer.remaining() ? n : writer.remaining();
                writer.getStream()->write(bytes, body);
                const u32 datagram = writer.finalize(0xA5A5A5A5, nNetwork::kPacketFormatTag);
                check(datagram != 0);
                transport->receivePacket(writer.getData(), datagram, peer);
            } else {
                transport->receivePacket(bytes, n, peer);
            }
            checkState(session, pool);
            if (control & 0x10) {
                sClock.advanceMs(10 + 1000 * (control >> 5));
                VxNetClock::getInstance().updateMilliseconds();
                session.updateCallbacks();
                session.updateTransport();
                checkState(session, pool);
            }
        }
    }
    check(pool.getFreeCount() == blocks);
    return 0;
}
