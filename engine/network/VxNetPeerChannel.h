#pragma once
// The peer channel: the datagram pipe under the engine transport. One UDP
// socket, bound once to the local peer-to-peer port, and a table of sixteen
// peers (IPv4 address and port). The transport sends to a peer by index or
// to all of them, and receives the datagrams of known peers by index;
// datagrams from any other address are dropped.

#include "engine/network/VxNetService.h"
#include "engine/network/VxNetSocket.h"

class VxNetPlayerContextBase;

// The argument of an open: the peer's address (ip in network order, port in
// host order) and the local port to bind when the channel's socket is made.
struct VxNetPeerAddress {
    u32 ip;
    u16 port;
    u16 localPort;
};

// What the transport is told. Every call is made under the channel's lock:
// a listener must not destroy the channel from inside a call.
class VxNetPeerChannelListener {
public:
    virtual ~VxNetPeerChannelListener() = default;
    virtual void onServiceDestroyed() {}
    virtual void onServiceClosed() {}
    virtual void onServiceFailed(const VxNetFatal& record) { (void)record; }
    virtual void onPeerFailed(s32 index, const VxNetFatal& record) { (void)index, (void)record; }
    virtual void onReceived(s32 index, const void* data, s32 size) { (void)index, (void)data, (void)size; }
    virtual void onOpened(u32 sequence, s32 index) { (void)sequence, (void)index; }
    virtual void onOpenFailed(u32 sequence, const VxNetFatal& record) { (void)sequence, (void)record; }
};

// The peer-channel interface of the transport.
class VxNetPeerChannelBase : public VxNetService {
public:
    static constexpr s32 kPeerCount = 16;
    // send to every peer
    static constexpr s32 kAllPeers = -1;

    // Request codes.
    static constexpr s32 REQUEST_OPEN = 0x201;
    static constexpr s32 REQUEST_STORAGE = 0x504;

    // Error codes (facility 3).
    static constexpr s32 E_NO_SLOT = static_cast<s32>(0x80030001);  // no free peer, or no socket
    static constexpr s32 E_ARGUMENT = static_cast<s32>(0x80030002);
    static constexpr s32 E_DESTROYED_BUSY = static_cast<s32>(0x80030006);
    static constexpr s32 E_NO_PARENT = static_cast<s32>(0x80030008);

    // Takes a child slot of the parent.
    explicit VxNetPeerChannelBase(VxNetPlayerContextBase* parent);
    ~VxNetPeerChannelBase() override;

    // The entry is in use and open (index 0 to 15).
    virtual bool isOpen(s32 index) = 0;
    // Sends one datagram to a peer, or to every peer with index -1.
    virtual s32 send(s32 index, const void* data, s32 size) = 0;
    // Frees the entry; the socket goes with the last one.
    virtual void close(s32 index) = 0;
    // From holdSends to flushSends a channel may keep datagrams to one peer
    // back and send them together, in order; send then answers for what
    // it took, and a failure of the held ones is reported at the flush as
    // send would have (the peer closed, the listener told). Channels that
    // do not batch send at once.
    virtual void holdSends() {}
    virtual void flushSends() {}

    // Queues an open (0x201, answered, reentrant) of the address, which is
    // copied; *outSequence is 0 when nothing was queued.
    void open(u32* outSequence, const VxNetPeerAddress* address);
    // Queues the storage object's request (0x504, answered and finalising).
    // The channel has no such operation: the request is refused.
    void queueStorageRequest(u32* outSequence);
    void abort(u32 sequence) { mQueue.abort(sequence); }

    void setListener(VxNetPeerChannelListener* listener);
    void clearListener();

    void onParentGone() override;

    VxNetPlayerContextBase* mpParent;
    VxNetPeerChannelListener* mpListener = nullptr;

protected:
    // The end of destruction: tell the listener, leave the parent, destroy
    // the queue.
    void endDestruction();
};

class VxNetPeerChannel : public VxNetPeerChannelBase {
public:
    static constexpr s32 kReceiveBufferSize = 1024;
    // What held sends keep at most before they go.
    static constexpr s32 kHeldCount = 16;
    static constexpr s32 kHeldBytes = 16 * 1024;

    struct Peer {
        u8 mInUse;
        u8 mIsOpen;
        u32 ip;  // network order
        u16 port;  // host order
    };

    explicit VxNetPeerChannel(VxNetPlayerContextBase* parent);
    // Waits for queued requests, closes every peer, leaves the parent.
    ~VxNetPeerChannel() override;

    // The common service update, then every datagram waiting is received
    // and handed to the listener by the index of its sender.
    void update() override;
    s32 getReceiveSockets(VxNetSocket** out, s32 room) override;
    bool isOpen(s32 index) override;
    // -1: to every peer, 0. A peer: the bytes sent, 0 when the send would
    // block or the entry is free, a negative code when it failed (the peer
    // is closed then and onPeerFailed told). Other indices: 0. A channel
    // with a failure answers with its code.
    s32 send(s32 index, const void* data, s32 size) override;
    void close(s32 index) override;
    // Datagrams to one peer in a row are kept (at most kHeldCount, or
    // kHeldBytes together) and go in as few system calls as the socket
    // allows; a datagram to another peer, or to all of them, sends those
    // held first.
    void holdSends() override;
    void flushSends() override;

    // Request owner.
    bool canStart(VxNetRequest* request) override;
    s32 begin(VxNetRequest* request) override;
    s32 run(VxNetRequest* request) override;
    void onFinished(VxNetRequest* request) override;
    void onFailed(VxNetRequest* request) override;

    s32 mNetKind = 2;
    VxNetSocket* mpSocket = nullptr;
    u8 mReceiveBuffer[kReceiveBufferSize];
    Peer mPeer[kPeerCount] = {};

protected:
    void reportServiceFailed(const VxNetFatal& record) override;
    void reportServiceClosed() override;

private:
    s32 runOpen(VxNetRequest* request);
    void receiveAll();
    void closeAll();
    // Sends the held datagrams; a failure closes their peer as send does.
    void sendHeld();
    // What send does with a failed datagram: the listener told, the peer
    // closed; the record's code.
    s32 failPeer(s32 index, s32 result);
    // Frees the entry; destroys the socket when no entry is left in use.
    void freeEntry(s32 index);

    // The datagrams held between holdSends and flushSends, all to one peer.
    bool mHolding = false;
    s32 mHeldPeer = -1;
    s32 mHeldCount = 0;
    s32 mHeldUsed = 0;
    size_t mHeldSize[kHeldCount] = {};
    u8 mHeld[kHeldBytes];
};
