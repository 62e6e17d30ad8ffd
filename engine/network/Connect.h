#pragma once
// The connection manager of a session: it owns the session's peer channel
// and is its listener. Received datagrams go to the transport; the
// transport sends through sendOverLink, and moves a route onto a detour
// through setDetour when a relayed datagram shows a path to its peer.

#include "engine/core/VxObject.h"
#include "engine/network/VxNetPeerChannel.h"

namespace nNetwork {

class Session;

class Connect : public VxObject, public VxNetPeerChannelListener {
    VX_DTI_DECLARE(Connect)

public:
    Connect() = default;
    // Deletes the peer channel.
    ~Connect() override;

    // mpP2p.
    void registerProperties(VxPropertyList* list) override;

    virtual void attach(Session* session) { mpSession = session; }
    // The peer channel's own step.
    virtual void update();

    // Takes the peer channel (owned from now on) and becomes its listener.
    void setLink(VxNetPeerChannelBase* channel);
    // One datagram to the peer of that index, or to every peer with -1: the
    // peer channel's answer, 0 without a channel.
    s32 sendOverLink(s32 peer, const void* data, u32 size);
    // Route r goes over relay route d: its hops become d's hops (each with
    // d's pacing value) followed by the new hops (each with the delay),
    // and its first hop d's. Nothing happens while the link-state exchange
    // is off, when the path would pass 15 hops, when a new hop repeats one
    // of d's, or when a route or hop is out of range (or there is no hop).
    // True when it happened.
    bool setDetour(s32 route, s32 relayRoute, u32 delay, const u8* hops, u32 count);

    // ---- Peer channel listener ----
    void onReceived(s32 index, const void* data, s32 size) override;

    Session* mpSession = nullptr;
    VxNetPeerChannelBase* mpP2p = nullptr;
    s32 mPendingLinks = 0;
    bool mQualityCheck = false;
    bool mLinkState = false;
};

}  // namespace nNetwork
