/*
 * Moves the protocols' data between the routes and the link. update ages the routes, sends at most
 * one broadcast datagram, gives each route its share of datagrams and ends with the protocols' own
 * step; serveRoute fills a datagram from the protocols, flushForward from the relay queues.
 * receivePacket checks a datagram, walks its sub-records and hands each to relay, receiveNormal or
 * receiveBroadcast. Route state lives in the session's database, so a session must be set first. A
 * route's lock is held around protocol calls that write or receive for it, and ReceiveUnlock lets
 * go of it during a receive.
 */
#include "engine/network/Transport.h"

#include <cstring>

#include "engine/app/sMain.h"
#include "engine/core/VxNetObject.h"
#include "engine/core/VxPropertyList.h"
#include "engine/network/BitReader.h"
#include "engine/network/ByteCopy.h"
#include "engine/network/Connect.h"
#include "engine/network/PacketWriter.h"
#include "engine/network/Protocol.h"
#include "engine/network/Session.h"
#include "engine/network/SessionDatabase.h"
#include "engine/network/SubRecordHeader.h"
#include "platform/sys/Mutex.h"

namespace nNetwork {

VX_DTI_DEFINE_NAMED(Transport, "nNetwork::Transport", VxObject, 0);
VX_DTI_DEFINE_NAMED(Transport::ForwardQueue, "nNetwork::Transport::ForwardQueue", BlockQueue, 0);

namespace {

constexpr u32 kTransportNoNative = 0x80000000u;
// The longest datagram taken in: the peer channel's receive buffer.
constexpr u32 kReceiveCapacity = 1024;
constexpr u32 kTransportMaxMember = 15;
// The frame rate of the main system before it has one.
constexpr f64 kNominalFps = 60.0;

u64 transportNetworkNow() { return VxNetClock::getInstance().getMilliseconds(); }

// Takes off a sixteenth, rounded down: 160 becomes 150 and 1 becomes 0, so an idle counter does
// reach zero. The product is 64-bit because 15 times a value above 286331153 overflows a u32.
u32 decay(u32 value) { return static_cast<u32>(static_cast<u64>(value) * 15 / 16); }

// A unique id from the bytes a header carries (zeros after them).
void idOf(const SubRecordHeader::End& end, VxNetUniqueId& id) {
    u8 bytes[SubRecordHeader::kIdSize];
    end.getId(bytes);
    id.setData(bytes, sizeof bytes);
}

// The route lock this thread's receivePacket holds while a protocol takes a
// sub-record; null outside.
thread_local platform::RecursiveMutex* tReceiveLock = nullptr;

}  // namespace

// Clearing the thread's pointer before the unlock makes a nested ReceiveUnlock find null and do
// nothing. The mutex is recursive and unlock gives back one level, so other threads get in only if
// this thread holds it once.
Transport::ReceiveUnlock::ReceiveUnlock() : mpLock(tReceiveLock) {
    if (!mpLock) return;
    tReceiveLock = nullptr;
    mpLock->unlock();
}

Transport::ReceiveUnlock::~ReceiveUnlock() {
    if (!mpLock) return;
    // This may wait for another thread, and route state read before the unlock may have changed by
    // now.
    mpLock->lock();
    tReceiveLock = mpLock;
}

// ---- Forward queues ----

void Transport::ForwardQueue::registerProperties(VxPropertyList* list) {
    BlockQueue::registerProperties(list);
    list->addMember<VX_TYPE_S32>(this, "mRouteIndex", &mRouteIndex);
    list->addMember<VX_TYPE_U32>(this, "mRouteKey", &mRouteKey);
    list->addMember<VX_TYPE_U32>(this, "mPriority", &mPriority);
    list->addMember<VX_TYPE_U32>(this, "mInterval", &mInterval);
}

void Transport::ForwardQueue::take(s32 route, u32 key) {
    mRouteIndex = route;
    mRouteKey = key;
    mPriority = 0;
    mInterval = 0;
    mLastFlush = 0;
}

// Priority kFree is what marks the queue as free. mAttached stays set, so the next route to take
// this queue reuses the attachment instead of asking the pool again.
void Transport::ForwardQueue::release() {
    if (mAttached) clear();
    mRouteIndex = -1;
    mRouteKey = 0;
    mPriority = kFree;
    mInterval = 0;
    mLastFlush = 0;
}

// A failed attach leaves mAttached false, so a later call tries again.
bool Transport::ForwardQueue::attachOnce(BlockPool* pool) {
    if (!mAttached && pool) mAttached = attach(pool, kBlocks, mTable);
    return mAttached;
}

// ---- Set-up ----

Transport::Transport() : mLastUpdate(transportNetworkNow()) {}

Transport::~Transport() {
    // The routes close while the protocols still exist, since closeRoute calls into them.
    if (database())
        for (u32 r = 0; r < kRoutes; ++r) closeRoute(static_cast<s32>(r));
    for (Protocol*& p : mpProtocol) {
        delete p;
        p = nullptr;
    }
    for (ForwardQueue& q : mForwardQueue) q.release();
}

void Transport::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_BOOL>(this, "mFastTransfer", &mFastTransfer);
    list->addMember<VX_TYPE_U32>(this, "mBandwidthMin", &mBandwidthMin);
    list->addMember<VX_TYPE_U32>(this, "mBandwidthMax", &mBandwidthMax);
    list->addMember<VX_TYPE_U32>(this, "mBandwidthStart", &mBandwidthStart);
    list->addMember<VX_TYPE_U32>(this, "mBandwidthTarget", &mBandwidthTarget);
    list->addMember<VX_TYPE_U32>(this, "mIntervalMin", &mIntervalMin);
    list->addMember<VX_TYPE_U32>(this, "mIntervalMax", &mIntervalMax);
    list->addMember<VX_TYPE_U32>(this, "mBroadcastSendSequence", &mBroadcastSendSequence);
}

// The sending and receiving helpers use the result without a null test; they rely on update, flush
// or receivePacket having made it.
SessionDatabase* Transport::database() const { return mpSession ? mpSession->getDatabase() : nullptr; }

void Transport::setSession(Session* session) {
    mpSession = session;
    for (Protocol* p : mpProtocol)
        if (p) p->setSession(session);
}

// The transport owns what it holds: a replaced protocol is deleted, and setting the same pointer
// again keeps it. Null empties the slot. On -1 nothing was taken, and the caller still owns the
// protocol.
s32 Transport::setProtocol(s32 slot, Protocol* protocol) {
    if (slot < 0 || slot >= static_cast<s32>(kSlots)) return -1;
    if (protocol) protocol->setSession(mpSession);
    if (mpProtocol[slot] != protocol) delete mpProtocol[slot];
    mpProtocol[slot] = protocol;
    return slot;
}

void Transport::openRoute(s32 route) {
    for (Protocol* p : mpProtocol)
        if (p) p->openRoute(route);
}

void Transport::closeRoute(s32 route) {
    for (Protocol* p : mpProtocol)
        if (p) p->closeRoute(route);
    // Sub-records waiting for this next hop are dropped with the queue.
    for (ForwardQueue& q : mForwardQueue)
        if (!q.isFree() && q.mRouteIndex == route) q.release();
}

bool Transport::getForwardQueueInfo(u32 i, s32& routeIndex, u32& routeKey, u32& interval) const {
    if (i >= kForwardQueues) return false;
    routeIndex = mForwardQueue[i].mRouteIndex;
    routeKey = mForwardQueue[i].mRouteKey;
    interval = mForwardQueue[i].mInterval;
    return true;
}

u32 Transport::datagramsPerFrame() const {
    if (!mFastTransfer) return 1;
    f64 fps = 0;
    if (const sMain* main = sMain::getInstance()) fps = main->mActualFps > 0 ? main->mActualFps : main->mFps;
    // Written as a negation so that a NaN rate also falls back to the nominal one.
    if (!(fps > 0)) fps = kNominalFps;
    // One datagram for each 4096 of mBandwidthMax per frame, plus one. At 60 frames a second and
    // 983040, that is 983040 / 245760 + 1 = 5, before the cap.
    const f64 n = static_cast<f64>(mBandwidthMax) / (fps * 4096.0) + 1.0;
    if (n >= kMaxDatagramsPerFrame) return kMaxDatagramsPerFrame;
    return n >= 1.0 ? static_cast<u32>(n) : 1u;
}

// ---- Sending ----

bool Transport::send(const void* data, u32 size, s32 route, u32 flags, u32 tag, u32 memberSequence) {
    // The upper half of flags picks the protocol slot and the lower half is passed on: 0x00020001
    // means slot 2 with flags 1.
    const u32 slot = flags >> 16;
    Protocol* protocol = slot < kSlots ? mpProtocol[slot] : nullptr;
    if (!protocol) return false;
    const u32 low = flags & 0xFFFF;
    // Broadcast data belongs to no single route, so it skips the route's lock, its checks and its
    // error record.
    if (protocol->mBroadcastKind) return protocol->send(data, size, route, low, tag, memberSequence);
    SessionDatabase* db = database();
    Route* r = db ? db->getRoute(route) : nullptr;
    if (!r) return false;
    platform::ScopedLock guard(r->mLock);
    if (r->mServiceHandle == 0 || r->hasError()) return false;
    if (protocol->send(data, size, route, low, tag, memberSequence)) return true;
    // The refusal is recorded on the route, whose error state is tested above and in
    // sendRouteDatagram before anything more is sent.
    r->recordError(E_REFUSED, 0, kTransportNoNative);
    return false;
}

void Transport::update() {
    SessionDatabase* db = database();
    if (!db) return;
    const u64 now = transportNetworkNow();
    // A clock that steps back counts as no time, and a long stall as one second: a gap of 5000 ms
    // ages the routes by 1000.
    const u64 passed = now > mLastUpdate ? now - mLastUpdate : 0;
    const u32 elapsed = passed > 1000 ? 1000u : static_cast<u32>(passed);
    mLastUpdate = now;
    db->mBroadcastSend.step(elapsed);
    db->mBroadcastRecv.step(elapsed);
    for (u32 i = 0; i < kRoutes; ++i) {
        Route& r = db->mRoute[i];
        const bool inUse = r.mServiceHandle != 0;
        if (!inUse) continue;
        // The pass ends by setting the utilisation to 1, so another value here means it was
        // changed since. A route new to fast transfer thus starts at full bandwidth, while later
        // cuts by adaptBandwidth are not undone each frame.
        if (mFastTransfer && r.mUtilisation != 1.0f) r.mBandwidth = mBandwidthMax;
        r.step(elapsed);
        if (r.mEstablished && r.mForwardNum == 0) adaptBandwidth(static_cast<s32>(i));
        if (mFastTransfer) r.mUtilisation = 1.0f;
    }

    // The route datagrams of this frame go to the system together once the
    // routes are served: a run of equal lengths to one peer in one call.
    mSentThisFrame = 0;
    sendBroadcast();
    const u32 perRoute = datagramsPerFrame();
    // A false result ends this route's turn; the empty body is intended, as the work is done in
    // the condition.
    for (u32 u = 0; u < kRoutes; ++u)
        for (u32 k = 0; k < perRoute && sendRouteDatagram(static_cast<s32>(u)); ++k) {}
    flushLink();

    // The protocols' per-frame step touches every route's queue.
    for (Route& r : db->mRoute) r.mLock.lock();
    for (Protocol* p : mpProtocol)
        if (p) p->update();
    // The locks were taken in ascending order, and code that holds several route locks at once
    // must keep to it or risk a deadlock. Testing i before the decrement lets the unsigned index
    // run down to 0 and stop.
    for (u32 i = kRoutes; i-- > 0;) db->mRoute[i].mLock.unlock();
}

// The first datagram of a pass calls holdSends, so a count above zero means there is a hold to
// end. update and flush must zero the count before sending.
void Transport::flushLink() {
    Connect* link = mpSession->getConnect();
    if (link && mSentThisFrame > 0) link->flushSends();
}

void Transport::flush() {
    if (!database()) return;
    // Only routes with something to carry, and only while they send: the
    // idle and held attempts of update (and their bookkeeping) stay its own.
    mSentThisFrame = 0;
    const u32 perRoute = datagramsPerFrame();
    for (u32 u = 0; u < kRoutes; ++u) {
        for (u32 k = 0; k < perRoute && !nothingDue(static_cast<s32>(u)); ++k) {
            // sendRouteDatagram also returns true when it sent nothing, so the counter tells
            // whether there was progress. Without this test the loop would repeat fruitless
            // attempts up to perRoute times.
            const u32 sent = mSentThisFrame;
            if (!sendRouteDatagram(static_cast<s32>(u)) || mSentThisFrame == sent) break;
        }
    }
    flushLink();
}

// Builds the header for a sub-record of ours. Until the route is established the source is our
// full id, because the receiver looks up a key among the routes it knows; receiveNormal in turn
// refuses an id once its route is established.
void Transport::fillFromRoute(SubRecordHeader& h, const Route& route, u32 channel) const {
    const SessionDatabase* db = database();
    h.mChannel = static_cast<u8>(channel);
    h.mRecent = route.mSinceReceived < kRecentMs;
    if (route.mEstablished)
        h.mSource.setKey(db->mSelfKey);
    else
        h.mSource.setId(mpSession->getSelfId());
    if (route.mPeerRouteKey != 0)
        h.mDestination.setKey(route.mPeerRouteKey);
    else
        h.mDestination.setId(route.mPeerUniqueId);
    const u32 n = route.mForwardNum < SubRecordHeader::kMaxPath ? route.mForwardNum : SubRecordHeader::kMaxPath;
    h.mPathLength = static_cast<u8>(n);
    // Hops counts the relays still ahead, so it starts at the whole path length and each relay
    // takes one off.
    h.mHops = static_cast<u8>(n);
    std::memset(h.mPath, 0, sizeof h.mPath);
    std::memcpy(h.mPath, route.mRelayPath, n);
}

// Puts one sub-record from each broadcast protocol that has something to say into a single
// datagram for all peers. Higher slots write first and so get the space first.
void Transport::sendBroadcast() {
    SessionDatabase* db = database();
    if (!db->isInSession()) return;
    PacketWriter writer(kBroadcastCapacity);
    bool any = false;
    for (s32 slot = kSlots - 1; slot >= 0; --slot) {
        Protocol* p = mpProtocol[slot];
        if (!p || !p->mBroadcastKind) continue;
        SubRecordHeader h;
        h.mChannel = static_cast<u8>(slot);
        h.mSource.setKey(db->mSelfKey);
        h.mDestination.setKey(0);
        // The header's place is reserved before the protocol writes and filled in afterwards, when
        // the length is known. A slot that does not fit is passed over.
        if (writer.remaining() < SubRecordHeader::kMinSize || !h.reserve(writer)) continue;
        writer.markPartStart();
        const bool wrote = p->write(-1, writer, kBroadcastCapacity, nullptr);
        h.mFirstLength = wrote ? writer.firstPartLength() : 0;
        h.mSecondLength = 0;
        // One sequence serves all broadcast slots, because the receiver keeps a single number per
        // route. It moves on only when the header was written, so an empty slot uses up no number.
        h.mSequence = mBroadcastSendSequence;
        if (h.write(writer)) {
            db->mBroadcastSend.count(h.mFirstLength);
            ++mBroadcastSendSequence;
            any = true;
        }
    }
    if (!any) return;
    const u32 length = writer.finalize(mpSession->getRandom().next(), kPacketFormatTag);
    if (length && mpSession->getConnect())
        mpSession->getConnect()->sendOverLink(VxNetPeerChannelBase::kAllPeers, writer.getData(), length);
}

// Attempts one datagram over route u. False means the route cannot send now and the caller should
// stop; true also covers an attempt that had nothing to send.
bool Transport::sendRouteDatagram(s32 u) {
    SessionDatabase* db = database();
    Route& ru = db->mRoute[u];
    if (!ru.mOpen || ru.hasError() || !ru.maySend()) return false;
    // Turns the bandwidth into bytes per datagram. With mIntervalMax 50 there are 20 intervals a
    // second, so a bandwidth of 160000 gives 20000 bytes a second and 1000 a datagram, unless the
    // packet limit is lower. An interval outside 1 to 1000 counts as one per second.
    const u32 perInterval = mIntervalMax > 0 && mIntervalMax <= 1000 ? 1000 / mIntervalMax : 1;
    const u32 byRate = (ru.mBandwidth / 8) / perInterval;
    const u32 budget = ru.mPacketSizeLimit < byRate ? ru.mPacketSizeLimit : byRate;
    // Most attempts of a fast frame find nothing: no datagram, no keep-alive.
    if (ru.mSinceSent <= kKeepAliveMs && nothingDue(u)) {
        passIdle(u, budget);
        return true;
    }
    PacketWriter writer(ru.mPacketSizeLimit);

    // Who may write into this datagram, least served first.
    PriorityEntry list[kRoutes];
    u32 count = 0;
    // Sorted insertion, lowest value first: 20 goes between 10 and 30. Of equal values the later
    // one goes in front, and when the list is full the entry with the highest value falls off.
    auto insert = [&](u32 key, u32 value, s32 route, s32 queue) {
        u32 at = 0;
        while (at < count && list[at].mValue < value) ++at;
        if (at >= kRoutes) return;
        const u32 last = count < kRoutes ? count : kRoutes - 1;
        for (u32 k = last; k > at; --k) list[k] = list[k - 1];
        list[at] = PriorityEntry{key, value, route, queue};
        if (count < kRoutes) ++count;
    };
    if (ru.mForwardNum == 0) {
        for (u32 j = 0; j < kRoutes; ++j) {
            Route& rj = db->mRoute[j];
            // A route is listed under the direct route that carries it, so relayed routes share
            // the datagrams of their first hop.
            if (rj.mDirectIndex != u) continue;
            insert(rj.mPeerRouteKey, rj.mRecentBytes, static_cast<s32>(j), -1);
            rj.mRecentBytes = decay(rj.mRecentBytes);
        }
    }
    for (u32 q = 0; q < kForwardQueues; ++q) {
        ForwardQueue& fq = mForwardQueue[q];
        if (fq.isFree() || fq.mRouteIndex != u) continue;
        // A drained queue is kept until its priority has decayed below 10, so a short gap in the
        // traffic does not cost it its measured interval. A route that became relayed cannot
        // forward, and its queue goes at once, contents included.
        if (!ru.mOpen || ru.mForwardNum > 0 || (fq.isEmpty() && fq.mPriority < 10)) {
            fq.release();
            continue;
        }
        insert(fq.mRouteKey, fq.mPriority, -1, static_cast<s32>(q));
        fq.mPriority = decay(fq.mPriority);
    }

    // The budget is tested between writers. A relay queue checks only the space left in the
    // writer, so it can take the datagram past the budget but not past the packet limit.
    for (u32 i = 0; i < count && writer.used() <= budget; ++i) {
        if (list[i].mRoute >= 0)
            serveRoute(list[i].mRoute, writer, budget);
        else if (list[i].mQueue >= 0)
            flushForward(mForwardQueue[list[i].mQueue], writer);
    }

    // The digest word takes the first 4 bytes even when nothing was written. An empty datagram is
    // sent only as a keep-alive, once the route has been silent longer than kKeepAliveMs.
    const bool wrote = writer.written() > 4;
    if (!wrote && ru.mSinceSent <= kKeepAliveMs) return true;
    const u32 length = writer.finalize(mpSession->getRandom().next(), kPacketFormatTag);
    if (length == 0) return true;
    // The datagram's cost is its length on the wire.
    ru.chargeDatagram(length);
    if (Connect* link = mpSession->getConnect()) {
        if (mSentThisFrame++ == 0) link->holdSends();
        link->sendOverLink(ru.mPeerId, writer.getData(), length);
    }
    return true;
}

// Decides from the time since the last sub-record whether the route may send another. The silence
// rule grows in steps: 9000 ms without news is two full 4096 ms spans, so the gap must be at least
// 128 ms.
bool Transport::mayServe(const Route& rj) const {
    const bool relayed = rj.mForwardNum > 0;
    if (!mFastTransfer && rj.mSendElapse < mIntervalMin) return false;
    // Every 4096 ms without news from the peer, 64 ms more between sub-records.
    if (rj.mSendElapse < (rj.mRecvElapse >> 12) * 64) return false;
    // An established relayed route waits twice its pacing plus a quarter of mRttQ3: with 40 and
    // 100 that is 80 + 25 = 105 ms. One not yet established waits 256 ms.
    if (relayed && rj.mEstablished &&
        rj.mSendElapse < static_cast<u32>(2.0f * static_cast<f32>(rj.mPacing) + static_cast<f32>(rj.mRttQ3) / 4.0f))
        return false;
    return !(relayed && !rj.mEstablished && rj.mSendElapse < 256);
}

bool Transport::nothingDue(s32 u) const {
    const SessionDatabase* db = database();
    // Even an empty relay queue counts as due, because its decay and release happen in the full
    // pass of sendRouteDatagram.
    for (const ForwardQueue& fq : mForwardQueue)
        if (!fq.isFree() && fq.mRouteIndex == u) return false;
    if (db->mRoute[u].mForwardNum > 0) return true;
    for (u32 j = 0; j < kRoutes; ++j) {
        if (db->mRoute[j].mDirectIndex != u) continue;
        for (const Protocol* p : mpProtocol)
            if (p && !p->mBroadcastKind && p->mayWrite(static_cast<s32>(j))) return false;
    }
    return true;
}

// Any change to the order or the limits in those two methods has to be repeated here, or idle
// frames will age the routes and inform the protocols differently from full ones.
void Transport::passIdle(s32 u, u32 budget) {
    // The steps of sendRouteDatagram and serveRoute over a datagram that
    // stays empty: its writer would stand at the digest word throughout.
    SessionDatabase* db = database();
    const Route& ru = db->mRoute[u];
    if (ru.mForwardNum > 0) return;
    const u32 capacity =
        ru.mPacketSizeLimit < PacketWriter::kBufferSize ? ru.mPacketSizeLimit : PacketWriter::kBufferSize;
    const u32 start = 4;  // the digest word
    const u32 used = start + PacketWriter::kPadReserve;
    for (u32 j = 0; j < kRoutes; ++j) {
        Route& rj = db->mRoute[j];
        if (rj.mDirectIndex != u) continue;
        rj.mRecentBytes = decay(rj.mRecentBytes);
        // The decay comes first because the full pass decays while it builds its list, before the
        // budget is looked at.
        if (used > budget) continue;
        rj.markServed();
        if (!mayServe(rj)) continue;
        // One header stands for all slots, since fillFromRoute would vary only the channel between
        // them.
        SubRecordHeader h;
        fillFromRoute(h, rj, 0);
        if (h.mPathLength > SubRecordHeader::kMaxPath || h.mSource.mIdLength > SubRecordHeader::kIdSize ||
            h.mDestination.mIdLength > SubRecordHeader::kIdSize)
            continue;
        const u32 headerSize = h.size();
        if (capacity < used || capacity - used < headerSize) continue;
        const u32 written = start + headerSize;
        s64 room = static_cast<s64>(budget) - (written + PacketWriter::kPadReserve);
        u32 bound = capacity;
        if (h.mPathLength > 0) {
            // Same limit as in serveRoute: a header of 32 bytes leaves 224 of the 256 for the
            // part.
            const u32 pathRoom = kRelayedRecordLimit - headerSize;
            if (room > pathRoom) room = pathRoom;
            const u32 b = written + pathRoom + PacketWriter::kPadReserve;
            if (b < bound) bound = b;
        }
        const u32 taken = written + PacketWriter::kPadReserve;
        const u32 remaining = taken < bound ? bound - taken : 0;
        // One hold of the route's lock for all its protocols' notes.
        platform::ScopedLock guard(rj.mLock);
        for (s32 slot = kSlots - 1; slot >= 0; --slot) {
            Protocol* p = mpProtocol[slot];
            if (!p || p->mBroadcastKind) continue;
            p->noteIdleWrite(static_cast<s32>(j), remaining, room > 0 ? static_cast<u32>(room) : 0u);
        }
    }
}

// Lets each protocol add one sub-record for route j. The turn is marked before the pacing test, so
// a route that is held back is still noted as served.
void Transport::serveRoute(s32 j, PacketWriter& writer, u32 budget) {
    Route& rj = database()->mRoute[j];
    rj.markServed();
    if (!mayServe(rj)) return;

    for (s32 slot = kSlots - 1; slot >= 0; --slot) {
        Protocol* p = mpProtocol[slot];
        if (!p || p->mBroadcastKind) continue;
        SubRecordHeader h;
        fillFromRoute(h, rj, static_cast<u32>(slot));
        if (writer.remaining() < h.size() || !h.reserve(writer)) continue;
        writer.markPartStart();
        // Signed, because the writer may already stand past the budget; a negative room is passed
        // on as 0 and the protocol decides what to do with it.
        s64 room = static_cast<s64>(budget) - writer.used();
        const u32 capacity = writer.getCapacity();
        if (h.mPathLength > 0) {
            // A relayed sub-record stays within 256 bytes, so that it fits
            // whatever datagram its relay puts it in.
            const u32 pathRoom = kRelayedRecordLimit - h.size();
            if (room > pathRoom) room = pathRoom;
            const u32 bound = writer.written() + pathRoom + PacketWriter::kPadReserve;
            if (bound < capacity) writer.setCapacity(bound);
        }
        bool wrote;
        {
            platform::ScopedLock guard(rj.mLock);
            wrote = p->write(j, writer, room > 0 ? static_cast<u32>(room) : 0u, &rj);
        }
        // The narrower bound was for this sub-record alone; left in place it would cut off the
        // slots and routes that follow.
        writer.setCapacity(capacity);
        h.mFirstLength = wrote ? writer.firstPartLength() : 0;
        h.mSecondLength = 0;
        h.mSequence = rj.mSendSequence;
        // The slots of a route share one rising sequence, which the receiver uses to drop repeats.
        // It advances only when the header was written.
        if (h.write(writer)) {
            rj.countSent(h.mFirstLength);
            ++rj.mSendSequence;
        }
    }
}

// Moves at most one relayed sub-record into the datagram, whole or not at all. When it does not
// fit, it stays queued for a later attempt.
void Transport::flushForward(ForwardQueue& q, PacketWriter& writer) {
    const u64 now = transportNetworkNow();
    if (q.mLastFlush != 0) {
        const u64 gap = now - q.mLastFlush;
        const u32 since = gap > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<u32>(gap);
        // Smoothed time from a flush to the next attempt, the new value weighing a sixteenth: 160
        // followed by 320 gives (320 + 2400) / 16 = 170. The first measurement is taken as it is.
        q.mInterval = q.mInterval == 0 ? since : static_cast<u32>((since + 15ull * q.mInterval) / 16);
        q.mLastFlush = 0;
    }
    // queueForward pushes three entries per sub-record: the header, the first part and the second
    // part.
    if (q.getCount() < 3) return;
    u32 total = 0;
    for (s32 k = 0; k < 3; ++k) total += static_cast<u32>(q.seek(k));
    if (writer.remaining() < total) return;
    // The bytes sent push the queue back in the serving order. The sum stops at kFree - 1, since
    // reaching kFree would make a queue in use look free.
    q.mPriority = total < ForwardQueue::kFree - 1 - q.mPriority ? q.mPriority + total : ForwardQueue::kFree - 1;
    q.mLastFlush = now;
    for (s32 k = 0; k < 3; ++k) {
        // Dropping moves the next entry to the front, so the position is 0 each time.
        q.seek(0);
        q.peekToStream(writer.getStream());
        q.drop();
    }
    q.reserve(0);
}

// ---- Receiving ----

void Transport::receivePacket(const void* data, u32 length, s32 peerId) {
    SessionDatabase* db = database();
    // While the session is leaving, datagrams are ignored without counting as dropped.
    if (!db || mpSession->getDriverState() == SessionDriver::STATE_LEAVING) return;
    if (!data || length == 0 || length > kReceiveCapacity || peerId < 0) {
        ++mDropped;
        return;
    }
    u8 buffer[kReceiveCapacity];
    // The parts handed to the protocols point into this local copy and end with this call, so
    // whoever needs the bytes longer has to copy them.
    copyBytes(buffer, data, length);
    PacketReader reader(buffer, length);
    if (!reader.check(kPacketFormatTag)) {
        ++mDropped;
        return;
    }
    s32 arrival = -1;
    for (u32 i = 0; i < kRoutes && arrival < 0; ++i)
        if (db->mRoute[i].mPeerId == peerId) arrival = static_cast<s32>(i);
    if (arrival < 0) {
        ++mDropped;
        return;
    }
    // Any datagram that passes the check counts as a sign of life, even if its sub-records are
    // refused afterwards.
    db->mRoute[arrival].mSinceReceived = 0;

    VxMemoryStream* stream = reader.getStream();
    BitReader bits(stream);
    while (reader.remaining() > 7) {
        SubRecordHeader h;
        if (!h.read(bits)) break;
        const u32 at = stream->tell();
        const u32 parts = h.mFirstLength + h.mSecondLength;
        // A sub-record that runs past the datagram, carries nothing or
        // names a member index past 15 ends the datagram.
        if (parts == 0 || parts > reader.remaining()) break;
        bool pathValid = true;
        for (u32 k = 0; k < h.mPathLength; ++k) pathValid = pathValid && h.mPath[k] <= kTransportMaxMember;
        if (!pathValid) break;
        const u8* part = buffer + at;
        // False ends the whole datagram. The handlers therefore return true for a sub-record that
        // is merely not wanted, and the walk goes on to the next one.
        bool ok;
        if (h.mHops > 0) {
            ok = relay(arrival, h, part);
        } else {
            Protocol* p = mpProtocol[h.mChannel];
            if (!p) break;
            ok = p->mBroadcastKind ? receiveBroadcast(arrival, h, p, part) : receiveNormal(arrival, h, p, part);
        }
        // The next header is found from the lengths, not from how far a handler read: with the
        // header ending at 20 and parts of 30 and 10 bytes, it starts at 60.
        stream->seek(at + parts, VxStream::ORIGIN_BEGIN);
        if (!ok) break;
    }
}

s32 Transport::routeOfSource(const SubRecordHeader& h) const {
    const SessionDatabase* db = database();
    if (h.mSource.mIdLength) {
        VxNetUniqueId id;
        idOf(h.mSource, id);
        return db->findRouteByAddress(id);
    }
    // Key 0 stands for no key, so it gives no route instead of being looked up.
    return h.mSource.mKey ? db->findRouteByKey(h.mSource.mKey) : -1;
}

// relay uses this on the last hop, where the path names no further member.
s32 Transport::routeOfDestination(const SubRecordHeader& h) const {
    const SessionDatabase* db = database();
    if (h.mDestination.mIdLength) {
        VxNetUniqueId id;
        idOf(h.mDestination, id);
        return db->findRouteByAddress(id);
    }
    return h.mDestination.mKey ? db->findRouteByKey(h.mDestination.mKey) : -1;
}

bool Transport::receiveNormal(s32 a, const SubRecordHeader& h, Protocol* protocol, const u8* part) {
    SessionDatabase* db = database();
    // The source: by unique id only while its route is not established (an
    // established peer sends its key).
    s32 c = routeOfSource(h);
    if (c >= 0 && h.mSource.mIdLength && db->mRoute[c].mEstablished) c = -1;
    if (c < 0) return false;
    Route& rc = db->mRoute[c];

    // It came from the source itself, or from the last relay of its path.
    const u32 pathLength = h.mPathLength;
    if (pathLength == 0) {
        // Without a path, the sender of the datagram must be the source itself.
        if (a != c) return false;
    } else {
        const s32 last = db->getMemberRoute(h.mPath[pathLength - 1]);
        // If the last relay has a member route, it must be the arrival route. If it has none, the
        // sub-record is taken only when the arrival route has no member index either.
        if (last >= 0 ? last != a : db->mRoute[a].mMemberIndex >= 0) return false;
    }

    if (h.mDestination.mIdLength) {
        VxNetUniqueId id;
        idOf(h.mDestination, id);
        if (!id.sameAs(mpSession->getSelfId())) return true;
    } else if (h.mDestination.mKey == 0 || h.mDestination.mKey != db->mSelfKey) {
        return true;
    }

    // Only rising numbers pass: after 7, a repeated 7 or a late 5 is skipped, while 9 is taken and
    // the gap left to countReceived.
    if (h.mSequence <= rc.mRecvSequence) return true;  // seen already
    rc.mRecvSequence = h.mSequence;
    rc.countReceived(h.mSequence, h.mFirstLength, pathLength + 1);

    if (!protocol->mAcceptNonMembers && rc.mMemberIndex < 0) return true;
    if (h.mRecent) rc.mSinceHeard = 0;

    // Relay repair: the peer still reaches us over a path while its own
    // route has gone quiet; answer it back the way it came.
    if (pathLength > 0 && rc.mForwardNum == 0 &&
        (rc.mSinceReceived > rc.mSinceHeard ? rc.mSinceReceived : rc.mSinceHeard) > kRepairSilenceMs) {
        // The relay nearest to us has to come first on the way back, so a path of 3, 5 becomes 5,
        // 3.
        u8 reversed[SubRecordHeader::kMaxPath];
        for (u32 k = 0; k < pathLength; ++k) reversed[k] = h.mPath[pathLength - 1 - k];
        Connect* connect = mpSession->getConnect();
        if (connect && connect->setDetour(c, a, db->mRoute[a].mPacing, reversed, pathLength))
            rc.mDetourTimer = transportNetworkNow() + kRepairDeadlineMs;
    }

    platform::ScopedLock guard(rc.mLock);
    // Publishing the lock lets a ReceiveUnlock inside the protocol release it. The former pointer
    // is put back because a receive may run inside another on the same thread.
    platform::RecursiveMutex* const outer = tReceiveLock;
    tReceiveLock = &rc.mLock;
    protocol->receive(c, part, h.mFirstLength);
    tReceiveLock = outer;
    return true;
}

// Broadcasts are not relayed, so the source must be the peer that sent the datagram, named by its
// key. No route lock is taken here.
bool Transport::receiveBroadcast(s32 a, const SubRecordHeader& h, Protocol* protocol, const u8* part) {
    if (h.mSource.mIdLength) return false;
    if (routeOfSource(h) != a) return false;
    Route& ra = database()->mRoute[a];
    // Only a lower number is refused; unlike in receiveNormal, an equal one passes.
    if (h.mSequence < ra.mBroadcastRecvSequence) return false;
    ra.mBroadcastRecvSequence = h.mSequence;
    database()->mBroadcastRecv.count(h.mFirstLength);
    protocol->receive(a, part, h.mFirstLength);
    return true;
}

// Checks that the sub-record came from the hop before us and passes it to the one after. With path
// 3, 5, 7 and 2 hops left, it must arrive from member 3, we must be member 5, and it goes on to
// member 7. With all hops left the sender must be the source; with one left, the next hop is the
// destination.
bool Transport::relay(s32 a, const SubRecordHeader& h, const u8* parts) {
    SessionDatabase* db = database();
    const u32 r = h.mHops;
    const u32 pathLength = h.mPathLength;
    if (r > pathLength) return false;
    if (r != pathLength) {
        if (db->getMemberRoute(h.mPath[pathLength - r - 1]) != a) return false;
    } else if (routeOfSource(h) != a) {
        return false;
    }
    if (static_cast<s32>(h.mPath[pathLength - r]) != db->mSelfIndex) return false;
    const s32 next = r != 1 ? db->getMemberRoute(h.mPath[pathLength - r + 1]) : routeOfDestination(h);
    // Without a direct route to the next hop the sub-record is skipped, as a relayed route cannot
    // carry a relay queue.
    if (next < 0 || db->mRoute[next].mForwardNum > 0) return true;
    queueForward(next, h, parts);
    return true;
}

void Transport::queueForward(s32 nextHop, const SubRecordHeader& h, const u8* parts) {
    if (nextHop < 0 || nextHop >= static_cast<s32>(kRoutes)) return;
    // The exclusive or gives both directions of a pair the same key; the next hop tells them
    // apart.
    const u32 key = h.mSource.mKey ^ h.mDestination.mKey;
    ForwardQueue* queue = nullptr;
    for (ForwardQueue& q : mForwardQueue)
        if (!q.isFree() && q.mRouteIndex == nextHop && q.mRouteKey == key) queue = &q;
    if (!queue) {
        for (ForwardQueue& q : mForwardQueue)
            if (q.isFree()) {
                queue = &q;
                queue->take(nextHop, key);
                break;
            }
    }
    // With no queue free or no blocks to attach, the sub-record is dropped and relay still reports
    // success.
    if (!queue || !queue->attachOnce(mpSession->getBlockPool())) return;

    SubRecordHeader out = h;
    // One hop fewer lets the next relay find itself at its own place in the path.
    out.mHops = static_cast<u8>(h.mHops - 1);
    u8 head[SubRecordHeader::kMinSize + 2 * SubRecordHeader::kIdSize + SubRecordHeader::kMaxPath];
    const u32 headSize = out.encode(head, sizeof head);
    if (headSize == 0) return;
    // Room for all three entries is secured before the first push. flushForward takes entries in
    // threes, so a partial push would put later headers and parts out of step.
    if (queue->getCount() > ForwardQueue::kMaxEntries ||
        !queue->reserveEntries(u64{headSize} + h.mFirstLength + h.mSecondLength, 3))
        return;
    queue->push(head, headSize);
    queue->push(parts, h.mFirstLength);
    // Pushed even when its length is 0, to keep the groups of three complete.
    queue->push(parts + h.mFirstLength, h.mSecondLength);
}

// ---- Bandwidth ----

void Transport::adaptBandwidth(s32 route) {
    SessionDatabase* db = database();
    Route* r = db ? db->getRoute(route) : nullptr;
    if (!r) return;
    // The route's usual loss is forgiven up to 15 %; x is what exceeds it. A base of 0.02 and a
    // loss of 0.10 give 0.08, which counts as congestion.
    const f32 baseLoss = r->mBaseLoss < 0.15f ? r->mBaseLoss : 0.15f;
    const f32 x = r->mSendLoss - baseLoss;
    u64 b = r->mBandwidth;

    if (r->mDecreaseHold <= 0) {
        r->mDecreaseStage = 0;
        // With fast transfer only the loss counts; otherwise a wide spread or a raised round-trip
        // time is enough.
        const bool congested = x > 0.05f ||
            (!mFastTransfer &&
             (r->mIqr >= 256 || (r->mIqr >= 96 && 2 * r->mIqr >= r->mRttQ3) || (r->mRtt > 95 && r->mRttQ3 < r->mRtt)));
        if (congested) {
            // No return here: the first cut below follows in the same call.
            r->mDecreaseHold = static_cast<s32>(kDecreaseHoldMs);
        } else {
            // Increase, only with both holds run out, news from the peer
            // within a second and a link in use.
            if (r->mIncreaseHold > 0 || r->mSinceReceived > 1000) return;
            // Below the target any use of the link allows growth; from the target up it must be
            // more than half used.
            const f32 busy = r->mBandwidth < mBandwidthTarget ? 0.0f : 0.5f;
            if (!(r->mUtilisation > busy)) return;
            // Growth is an eighth at a time, 800 to 900, and only when there is no excess loss and
            // the timing is steady.
            if (x <= 0.0f && r->mRttQ3 >= r->mRtt && r->mIqr < r->mRttQ3 / 2) b += b / 8;
            if (b > mBandwidthMax) b = mBandwidthMax;
            if (b != r->mBandwidth) {
                r->mIncreaseHold = static_cast<s32>(kIncreaseHoldMs);
                r->mBandwidth = static_cast<u32>(b);
            }
            return;
        }
    }

    // During a decrease hold: one cut of 20 %, a second one when the loss
    // is heavy.
    if (r->mDecreaseStage == 0) {
        r->mDecreaseStage = 1;
        b = b * 8 / 10;
    }
    if (r->mDecreaseStage < 2 && x > 0.15f) {
        r->mDecreaseStage = 2;
        b = b * 8 / 10;
    }
    if (b < mBandwidthMin) b = mBandwidthMin;
    if (b != r->mBandwidth) r->mBandwidth = static_cast<u32>(b);
}

}  // namespace nNetwork
