#pragma once
// The session service of the local network. It hosts a session, finds
// sessions by broadcast, joins one, keeps the table of up to sixteen members
// with their transport routes, moves the host role when the host goes away,
// locks the session against newcomers, and leaves. Discovery and join
// travel as datagrams on the service's own two sockets; member messages
// travel over the routes that the listener opens (VxNetLanProtocol).

#include "engine/network/VxNetLanProtocol.h"
#include "engine/network/VxNetSessionService.h"
#include "engine/network/VxNetSocket.h"

class VxNetLanSession : public VxNetSessionServiceBase {
public:
    static constexpr s32 kMaxMembers = 16;
    static constexpr u16 kDefaultPublicPort = 10001;
    static constexpr u32 kDatagramSize = 1024;
    static constexpr u64 kSearchTime = 3000;
    static constexpr u64 kJoinTime = 10000;
    // A join or attribute request without an answer goes out again after
    // this long, until the request's time limit: a datagram lost either way
    // costs a moment, not the join or the search result's details.
    static constexpr u64 kAskAgainTime = 500;
    static constexpr u64 kMigrationTime = 3000;
    // How long a join given up waits before it fails (and its routes
    // close), so that what it tells the host leaves first.
    static constexpr u64 kGiveUpTime = 200;
    // Datagrams read per socket and update at most, so that a flood cannot
    // hold the frame.
    static constexpr s32 kMaxDatagramsPerUpdate = 256;

    // One slot of the member table.
    struct Member {
        VxNetMemberDesc mDesc;
        u8 mUsed;
        u8 mAnnounced;
        u8 mSentHostCapable;
        u8 mExisting;
        VxNetMemberInfo mInfo;
        VxNetRouteBlock mRoute;
    };

    // Creates and binds both sockets; a failure fails the service at once.
    VxNetLanSession(VxNetPlayerContextBase* parent, s32 netKind);
    ~VxNetLanSession() override;

    // After the VxNetObject properties: "mAddressPublic.mPort.mData",
    // "mAddressPrivate.mPort.mData", "mAddressP2p.mPort.mData".
    void registerProperties(VxPropertyList* list) override;

    // Once per frame: the common service update, the receive pump, the
    // host migration step, the host-capable messages, the close report.
    void update() override;
    // The private and the public socket.
    s32 getReceiveSockets(VxNetSocket** out, s32 room) override;

    static bool isSameSession(const VxNetSessionKey& a, const VxNetSessionKey& b) { return a == b; }
    bool isInSession() const { return mInSession != 0; }
    void setSessionInfo(const u8* info);
    void setAttributes(const VxNetSessionAttributes* attributes);
    void getSearchResults(VxNetLanSearchResults* out);
    void getSessionRecord(VxNetLanSessionRecord* out);
    void getMembers(VxNetLanMembers* out);
    void getSessionInfo(u8* out);
    void getAttributes(VxNetSessionAttributes* out);
    void getSessionName(char* buffer, u32 length);
    bool isLocked() const { return mInSession && mLocked; }
    void setHostCapable(bool capable);

    // Route events from the layer above.
    void onRouteOpened(s32 handle, s32 route);
    void onRouteFailed(s32 handle);
    void onMemberMessage(s32 route, const void* data, u32 size);
    void onRouteClosed(s32 route);
    // Records the transport's failure (0x80050051 when none is given).
    void onTransportFailed(const VxNetFatal* record);

    // One received discovery datagram, as the receive pump hands it on.
    void onDiscoveryDatagram(const void* data, u32 size, u32 fromIp, u16 fromPort);

    // Messages that were dropped or ignored as malformed.
    u32 getMalformedCount() const { return mMalformedNum; }
    // The ports the service uses (the private one as bound).
    u16 getPublicPort() const { return mAddressPublic.port; }
    u16 getPrivatePort() const { return mAddressPrivate.port; }
    u16 getP2pPort() const { return mAddressP2p.port; }

    // Request owner.
    s32 begin(VxNetRequest* request) override;
    s32 run(VxNetRequest* request) override;
    void onFinished(VxNetRequest* request) override;
    void onFailed(VxNetRequest* request) override;

    VxNetAddress mAddressPublic = {0, 0};
    VxNetAddress mAddressPrivate = {0, 0};
    VxNetAddress mAddressP2p = {0, 0};
    u16 mKeptP2pPort = 0;  // the port findFreePort kept for this session, 0 for none
    VxNetSocket* mpPrivateSocket = nullptr;
    VxNetSocket* mpPublicSocket = nullptr;

    VxNetLanSessionRecord mRecord;
    char mSessionName[32];
    u8 mLocked = 0;
    u8 mIsHost = 0;
    u8 mInSession = 0;
    u8 mListComplete = 0;
    VxNetMemberDesc mSelf;
    char mSelfIdText[32];
    VxNetAddress mSelfAddress = {0, 0};
    u32 mSelfIp = 0;
    u8 mHostCapable = 1;
    u8 mJoinAnswered = 0;
    s32 mJoinResult = 0;
    u64 mJoinAskedAt = 0;  // network clock of the last join request
    u64 mGiveUpAt = 0;  // network clock at which a join given up fails
    u64 mAttributesAskedAt = 0;  // and of the last attribute requests

    Member mMembers[kMaxMembers];
    Member* mpSelfMember = nullptr;
    Member* mpHostMember = nullptr;
    Member* mpHostCandidate = nullptr;

    // Search state.
    VxNetLanSearchParams mSearchParams;
    VxNetLanSearchResults mResults;
    u64 mResultTime[VxNetLanSearchResults::kCapacity];
    u8 mResultDetail[VxNetLanSearchResults::kCapacity];
    s32 mResultCapacity = 0;
    u32 mSearchOptions = 0;
    u32 mSearchNonce = 0;
    s32 mDetailNum = 0;
    u64 mSearchStartTime = 0;

    // Steps of a host migration, from the choice of a candidate on.
    enum class Migration : s32 {
        Start = 0,
        AwaitRoutes = 1,  // routes still being opened
        AwaitClaim = 2,  // the other candidate's claim awaited
        Claim = 3,  // the claim goes to every member
        AwaitKeys = 4,  // the members take the new session key
        Settle = 5,  // the new host recorded
        Abort = 6,
    };
    Migration mMigrationState = Migration::Start;
    u64 mMigrationTimer = 0;
    u32 mMalformedNum = 0;

protected:
    void reportServiceFailed(const VxNetFatal& record) override;
    void reportServiceClosed() override;

private:
    s32 runCreate(VxNetRequest* request);
    s32 runSearch(VxNetRequest* request);
    s32 runJoin(VxNetRequest* request);
    s32 runLeave(VxNetRequest* request);
    s32 runLock(VxNetRequest* request);

    // The receive pump of one socket.
    void pump(VxNetSocket* socket);
    void handleDiscovery(u16 id, const VxNetLanFields& f, u32 fromIp, u16 fromPort);
    // One handler per discovery message.
    void answerSearch(const VxNetLanFields& f);
    void takeSearchAnswer(const VxNetLanFields& f);
    void answerJoin(const VxNetLanFields& f, u32 fromIp);
    bool isJoinAskedAgain(const VxNetLanFields& f, u32 fromIp) const;
    // Attribute requests to every found host that has not answered yet.
    void askAttributes();
    void takeJoinAnswer(const VxNetLanFields& f, u32 fromIp, u16 fromPort);
    void answerAttributes(const VxNetLanFields& f);
    void takeAttributeAnswer(const VxNetLanFields& f);
    void handleMember(s32 route, u16 id, const VxNetLanFields& f);

    void resetMembers();
    // Adds a member; 0 or an error code.
    s32 addMember(const VxNetMemberDesc& desc);
    void removeMember(Member* member);
    void clearSlot(Member* member);
    Member* findByHandle(s32 handle);
    Member* findByRoute(s32 route);
    Member* findByToken(u32 token);
    bool allRoutesOpen() const;
    void announce(Member* member);
    void loseRoute(Member* member);
    // A join that gives up on its member list tells the host the members
    // it could not reach and that it goes itself.
    void giveUpJoin();

    void chooseHostCandidate();
    void stepMigration();

    // Sending.
    bool sendDiscovery(u16 id, const VxNetLanFields& fields, u32 ip, u16 port);
    void sendMember(const Member* member, u16 id, const VxNetLanFields& fields);
    void sendMemberGone(const Member* to, const Member* about);
    void sendMemberAdded(const Member* to, const Member* about, bool existing);

    // Local identity and addresses.
    void makeSelf();
    void localAddressFields(VxNetLanFields* f);
    u32 firstAddress();
    VxNetSessionKey newSessionKey();
    u32 randomNonZero();
    bool isLocalId(const VxNetUniqueId& id);

    bool answerFailed(VxNetRequest* request, VxNetFatal* record);
    // The caller's failure answer for the request's kind.
    void tellFailed(VxNetRequest* request, const VxNetFatal& record);
    // The failure phase of a request: its record reported (and the service
    // failed with it when failsService), the caller told; returns 1 (done).
    s32 finishFailed(VxNetRequest* request, bool failsService);
    // At a request's answer: true, with the caller told, when the service
    // has failed meanwhile.
    bool answerIfFailed(VxNetRequest* request);
    void memberInfoFromDesc(Member* member);

    u8 mDatagram[kDatagramSize];
};
