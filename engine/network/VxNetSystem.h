#pragma once
// The process-wide net system: it starts the network layer, owns the
// service-error collector and the interface object, advances the network
// clock once per frame, and is the factory of every network service and
// socket.

#include "engine/core/VxNetObject.h"

class VxNetAchievementService;
class VxNetInterface;
class VxNetPeerChannelBase;
class VxNetPlayerContextBase;
class VxNetRanking;
class VxNetSessionServiceBase;
class VxNetSocket;

// The start-up record: the main window handle and the 8-byte application
// key (the programs pass "QEL" padded with zero bytes).
struct VxNetStartInfo {
    u64 mWindow;
    u8 mApplicationKey[8];
};

class VxNetSystem : public VxNetObject {
public:
    static constexpr s32 kPlayerContextSlots = 4;
    // Platform kind of the local network, the only one this system has.
    static constexpr s32 PLATFORM_LAN = 6;
    // Net kind of IPv4 sockets, the only transport kind.
    static constexpr s32 NET_KIND_IPV4 = 2;

    // Publishes the system, creates the service-error collector and the
    // interface object, and hands the start-up record (may be null) to the
    // interface object.
    explicit VxNetSystem(const VxNetStartInfo* info);
    ~VxNetSystem() override;

    static VxNetSystem* getInstance();

    // Once per frame (and inside every wait loop of the services): advances
    // the network clock, updates the interface object and takes over its
    // failure, and steps the achievement service.
    void update();
    // Clears the failure records of the interface object and of the system.
    void clearFailures();

    // Whether the factories make objects for the platform kind: a factory
    // of a kind offered that returns null had no room for the object.
    static bool offersPlatform(s32 platformKind) { return platformKind == PLATFORM_LAN; }
    // Factories: each returns the new object (the caller owns it) or null.
    // A local-network player context for platform kind 6.
    VxNetPlayerContextBase* createPlayerContext(s32 userIndex, s32 platformKind);
    // A local-network session service for platform kind 6.
    VxNetSessionServiceBase* createSessionService(VxNetPlayerContextBase* context, s32 platformKind);
    // A local-network peer channel for platform kind 6.
    VxNetPeerChannelBase* createPeerChannel(VxNetPlayerContextBase* context, s32 platformKind);
    // A ranking of the player context for platform kind 6.
    VxNetRanking* createRanking(VxNetPlayerContextBase* context, s32 platformKind);
    // A socket of the kind (1 stream, 2 datagram) for net kind 2.
    VxNetSocket* createSocket(s32 netKind, s32 socketKind, u32 flags);

    // Player contexts enter the first free slot at construction and leave
    // it at destruction.
    void addPlayerContext(VxNetPlayerContextBase* context);
    void removePlayerContext(VxNetPlayerContextBase* context);

    VxNetPlayerContextBase* mPlayerContexts[kPlayerContextSlots] = {};
    VxNetServiceError* mpServiceError = nullptr;
    VxNetInterface* mpInterface = nullptr;
    // The one achievement service, made with the system and stepped by its
    // update.
    VxNetAchievementService* mpAchievement = nullptr;
};
