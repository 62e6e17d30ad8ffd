#pragma once
// The datagram engine of a session. It owns four protocol slots (the
// sub-record's channel names the slot) and eight forward queues, and works
// on the session database's sixteen routes. Once per frame it steps the
// routes' statistics, adapts their bandwidth, sends the broadcast datagram
// and, route by route and within the route's pacing, builds datagrams from
// the protocols' payloads and from relayed sub-records, in a fair order
// across the peers a route carries, and hands them to the connection
// manager. Every received datagram comes back through receivePacket: it is
// checked, its sender mapped to a route, and each sub-record goes to the
// protocol of its channel or on towards its destination.
//
// Bandwidths are bits per second against 1024-ms seconds: a datagram of v
// bytes costs v x 8192 units of the route's send credit, and a route earns
// mBandwidth units per millisecond. Datagrams are built in a 768-byte
// buffer on the stack and relayed data is kept in pooled blocks: nothing is
// allocated per datagram.

#include "engine/network/BlockBuffer.h"

namespace platform {
class RecursiveMutex;
}

namespace nNetwork {

class PacketWriter;
class Protocol;
class Route;
class Session;
class SessionDatabase;
struct SubRecordHeader;

class Transport : public VxObject {
    VX_DTI_DECLARE(Transport)

public:
    static constexpr u32 kSlots = 4;
    static constexpr u32 kForwardQueues = 8;
    static constexpr u32 kRoutes = 16;
    static constexpr u32 kBroadcastCapacity = 512;
    static constexpr u32 kMaxDatagramsPerFrame = 16;
    static constexpr u32 kKeepAliveMs = 1000;
    static constexpr u32 kRecentMs = 2000;
    static constexpr u32 kRepairSilenceMs = 6000;
    static constexpr u32 kRepairDeadlineMs = 9000;
    static constexpr u32 kRelayedRecordLimit = 256;
    static constexpr u32 kDecreaseHoldMs = 8000;
    static constexpr u32 kIncreaseHoldMs = 4000;
    // The error recorded on a route whose protocol refused a message.
    static constexpr u32 E_REFUSED = 0x80030001u;

    // Relayed sub-records waiting for a datagram of their next hop: three
    // entries each (the re-encoded header, the first part, the second part)
    // in at most 4 pooled blocks.
    class ForwardQueue : public BlockQueue {
        VX_DTI_DECLARE(ForwardQueue)

    public:
        static constexpr u32 kBlocks = 4;
        static constexpr u32 kFree = 0xFFFFFFFFu;
        static constexpr s32 kMaxEntries = 17;

        ForwardQueue() = default;
        ~ForwardQueue() override = default;
        // mRouteIndex, mRouteKey, mPriority, mInterval after the queue's.
        void registerProperties(VxPropertyList* list) override;

        bool isFree() const { return mPriority == kFree; }
        // Takes the queue for the route and key.
        void take(s32 route, u32 key);
        // Contents dropped, fields to their free values.
        void release();
        bool attachOnce(BlockPool* pool);

        u32 mTable[kBlocks] = {};
        bool mAttached = false;
        s32 mRouteIndex = -1;
        u32 mRouteKey = 0;
        u32 mPriority = kFree;
        u32 mInterval = 0;
        u64 mLastFlush = 0;
    };

    // Lets go, for its scope, of the route lock that this thread's
    // receivePacket holds while a protocol takes a sub-record: a message the
    // protocol completes goes up to its handler without it, since handlers
    // send on other routes and take the session objects' locks, which are
    // taken before a route's. Nothing where this thread holds none.
    class ReceiveUnlock {
    public:
        ReceiveUnlock();
        ~ReceiveUnlock();
        ReceiveUnlock(const ReceiveUnlock&) = delete;
        ReceiveUnlock& operator=(const ReceiveUnlock&) = delete;

    private:
        platform::RecursiveMutex* mpLock;
    };

    // Last update time: the network clock now.
    Transport();
    // Closes all 16 routes, deletes the protocols, gives the blocks back.
    ~Transport() override;

    // mFastTransfer, the bandwidth limits, the intervals and
    // mBroadcastSendSequence.
    void registerProperties(VxPropertyList* list) override;

    // Stores the session and passes it to every installed protocol.
    virtual void setSession(Session* session);
    // Once per frame from the session.
    virtual void update();
    // update's route datagrams now instead of at the next update: every
    // route with something to carry builds and sends what its pacing lets it
    // send (the minimum interval outside fast mode, the send credit, the
    // datagrams per frame), and nothing else. The clock and statistics step,
    // the keep-alives, the broadcast datagram and the protocols' per-frame
    // step stay update's. On the thread that runs update.
    void flush();
    // Queues a message for one route: the protocol of slot (flags >> 16)
    // takes it with the low 16 bits of the flags. A route not in use, with
    // an error, or a protocol that refuses, answers false; the refusal is
    // recorded on the route.
    virtual bool send(const void* data, u32 size, s32 route, u32 flags, u32 tag, u32 memberSequence);
    // One received datagram from the connection manager's peer of that
    // index. Anything that fails a check is dropped silently.
    virtual void receivePacket(const void* data, u32 length, s32 peerId);
    // The bandwidth step of one route.
    virtual void adaptBandwidth(s32 route);

    // Passes the session to the protocol and stores it (owned) in the slot;
    // returns the slot, -1 for a slot out of range (the protocol is then
    // not taken).
    s32 setProtocol(s32 slot, Protocol* protocol);
    Protocol* getProtocol(s32 slot) const {
        return slot >= 0 && slot < static_cast<s32>(kSlots) ? mpProtocol[slot] : nullptr;
    }
    // Every installed protocol prepares the route.
    void openRoute(s32 route);
    // Every protocol drops the route's queue; the forward queues whose next
    // hop it was are freed.
    void closeRoute(s32 route);
    // Next hop, key and smoothed interval of forward queue i; false for i
    // out of range.
    bool getForwardQueueInfo(u32 i, s32& routeIndex, u32& routeKey, u32& interval) const;
    const ForwardQueue& getForwardQueue(u32 i) const { return mForwardQueue[i % kForwardQueues]; }

    // Datagrams a route may send in this frame: 1, or in fast mode
    // trunc(mBandwidthMax / (frames per second x 4096) + 1), at most 16.
    // The frame rate is the main system's measured rate, or its nominal
    // one while nothing has been measured.
    u32 datagramsPerFrame() const;

    Session* mpSession = nullptr;
    Protocol* mpProtocol[kSlots] = {};
    ForwardQueue mForwardQueue[kForwardQueues];
    bool mFastTransfer = false;
    u32 mBandwidthMin = 8192;
    u32 mBandwidthMax = 2097152;
    u32 mBandwidthStart = 65536;
    u32 mBandwidthTarget = 16384;
    u32 mIntervalMin = 32;
    u32 mIntervalMax = 512;
    u32 mBroadcastSendSequence = 1;
    u64 mLastUpdate = 0;

    // Datagrams refused by the check, from unknown peers, or too long.
    u32 mDropped = 0;

private:
    // Route datagrams handed to the link in this update (or flush); the
    // link holds them from the first until the routes are served.
    u32 mSentThisFrame = 0;

    struct PriorityEntry {
        u32 mKey;
        u32 mValue;
        s32 mRoute;
        s32 mQueue;
    };

    SessionDatabase* database() const;
    void sendBroadcast();
    // The route datagrams handed to the link since mSentThisFrame was reset
    // go to the system together.
    void flushLink();
    // False when the route may not send at all (closed, failed or out of
    // credit): further attempts in the same frame would find the same.
    bool sendRouteDatagram(s32 route);
    void serveRoute(s32 j, PacketWriter& writer, u32 budget);
    // True when a datagram of route u would carry nothing: no forward queue
    // leads over it and no protocol has anything for the routes it carries.
    bool nothingDue(s32 u) const;
    // What building such an empty datagram does to the routes and the
    // protocols, without building it.
    void passIdle(s32 u, u32 budget);
    // Whether route j's pacing lets it write now (serveRoute's checks).
    bool mayServe(const Route& rj) const;
    void flushForward(ForwardQueue& q, PacketWriter& writer);
    void fillFromRoute(SubRecordHeader& h, const Route& route, u32 channel) const;

    bool receiveNormal(s32 arrival, const SubRecordHeader& h, Protocol* protocol, const u8* part);
    bool receiveBroadcast(s32 arrival, const SubRecordHeader& h, Protocol* protocol, const u8* part);
    bool relay(s32 arrival, const SubRecordHeader& h, const u8* parts);
    void queueForward(s32 nextHop, const SubRecordHeader& h, const u8* parts);
    // The route of the source or destination end, -1 when none.
    s32 routeOfSource(const SubRecordHeader& h) const;
    s32 routeOfDestination(const SubRecordHeader& h) const;
};

}  // namespace nNetwork
