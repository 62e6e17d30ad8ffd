/*
 * Drives a network session from opening to close. Requests such as host, join, search and lock
 * check the driver state, set a pending state and call the service; the service answers through
 * the driver's callbacks, which update the database first and then tell the listeners. Outgoing
 * messages pass through send, which picks routes or local delivery, and incoming ones come back
 * through deliver to the handler registered for their tag. The session owns the database,
 * connection manager, match object and transport, so init must succeed before prepare, and prepare
 * before a request. The update methods carry the work forward between calls.
 */
#include "engine/network/Session.h"

#include <cstring>

#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxNetObject.h"
#include "engine/core/VxPropertyList.h"
#include "engine/network/Connect.h"
#include "engine/network/Match.h"
#include "engine/network/ProtocolStandard.h"
#include "engine/network/RpcNetSystem.h"
#include "engine/network/SessionDatabase.h"
#include "engine/network/Transport.h"
#include "engine/network/VxNetLanSession.h"
#include "engine/network/VxNetPeerChannel.h"
#include "engine/network/VxNetPlayerContext.h"
#include "engine/network/VxNetSocket.h"
#include "engine/network/VxNetSystem.h"
#include "engine/network/cRemoteCall.h"
#include "engine/network/sNetwork.h"

namespace nNetwork {

VX_DTI_DEFINE_NAMED(SessionListener, "nNetwork::SessionListener", VxObject, 0);
VX_DTI_DEFINE_NAMED(SessionDriver, "nNetwork::SessionDriver", VxObject, 0);
VX_DTI_DEFINE_NAMED(Session, "nNetwork::Session", VxObject, 0);

namespace {

constexpr u32 kSessionNoNative = 0x80000000u;
constexpr u32 kServiceFlags = 0x30030;  // reliable, raw route, system protocol
constexpr u32 kLeaveTarget = 192;

u64 sessionNetworkNow() { return VxNetClock::getInstance().getMilliseconds(); }

bool isMemberIndex(s32 index) { return index >= 0 && index < static_cast<s32>(SessionDatabase::kMembers); }

// Adapter that hands messages on the RPC tag to the session; onRpc uses the sender as a member
// index, not as a route.
class SessionRpcHandler : public ReceiveHandler {
public:
    explicit SessionRpcHandler(Session* session) : mpSession(session) {}
    void receive(s32 sender, const void* data, u32 length) override { mpSession->onRpc(sender, data, length); }
    VxObject* getOwner() const override { return mpSession; }

private:
    Session* mpSession;
};

// The session service's member messages that arrive on a route.
class ServiceHandler : public ReceiveHandler {
public:
    explicit ServiceHandler(Session* session) : mpSession(session) {}
    void receive(s32 route, const void* data, u32 length) override {
        // The service is looked up for each message, not stored, because close() deletes it while
        // this handler stays registered until the session's destructor. A message that arrives in
        // between is dropped.
        if (VxNetLanSession* service = mpSession->getService()) service->onMemberMessage(route, data, length);
    }
    VxObject* getOwner() const override { return mpSession; }

private:
    Session* mpSession;
};

}  // namespace

// ---- Driver ----

SessionDriver::SessionDriver() {
    for (VxNetLanSearchFilter& f : mSearchFilter.mFilters) f = VxNetLanSearchFilter{0, 0, 0, 0};
}

void SessionDriver::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_S32>(this, "mState", &mState);
    list->addMember<VX_TYPE_BOOL>(this, "mCanHost", &mCanHost);
}

// Succeeds only from STATE_NONE. If the service cannot be attached the state stays STATE_NONE, so
// the caller may try again later.
bool SessionDriver::open() {
    if (mState != STATE_NONE) return false;
    if (!mpDriver && !mpSession->attachService()) return false;
    mState = STATE_IDLE;
    return true;
}

void SessionDriver::step() {
    if (mpDriver) {
        // The setting is pushed only when it differs from what the service last received.
        // attachService starts the applied value at true, so a session with mCanHost false sends
        // its change on the first step.
        if (mCanHost != mCanHostApplied) {
            mpDriver->setHostCapable(mCanHost);
            mCanHostApplied = mCanHost;
        }
        mpDriver->update();
    }
    if (mState != STATE_LEAVING) return;
    if (mLeaveDeadline != 0) {
        // Both conditions must hold: the time must have passed and enough steps must have run, so
        // one long frame cannot cut the farewell short. The countdown is tested before it is
        // lowered: starting from 3, three steps wait and the fourth may issue the leave. A
        // deadline of 0 means none is pending.
        if (sessionNetworkNow() >= mLeaveDeadline && mLeaveCountdown <= 0) {
            if (mpDriver) mpDriver->leave(&mRequest);
            mLeaveDeadline = 0;
            mLeaveIssued = true;
        }
        --mLeaveCountdown;
    }
    Connect* connect = mpSession->getConnect();
    if ((!connect || connect->idle()) && mLeaveDeadline == 0 && mServiceFailed && mLeaveIssued) mpSession->close();
}

// A null record means success: it clears the last error, and the null is still passed on to
// sNetwork.
void SessionDriver::complete(const VxNetFatal* record) {
    if (record)
        mpSession->mLastError = *record;
    else
        mpSession->mLastError = VxNetFatal{0, 0, 0};
    if (sNetwork* net = sNetwork::getInstance()) net->reportError(record);
}

void SessionDriver::onServiceClosed() { mServiceFailed = false; }

void SessionDriver::onServiceFailed(const VxNetFatal& record) {
    mServiceFailed = true;
    mLeaveIssued = false;
    mLeaveDeadline = 0;
    mLeaveCountdown = 0;
    // The in-session bit is cleared before listeners run, so a listener that asks isInSession()
    // gets false. The locked bit is kept, because the lock report below reads it.
    SessionDatabase* db = mpSession->getDatabase();
    db->mSessionState &= ~SessionDatabase::STATE_IN_SESSION;
    // With this attribute set, a request still in flight is reported as failed through its own
    // callback before the general session end. The switch relies on the old state, so the move to
    // STATE_LEAVING has to come last.
    if (mpSession->mAttr & Session::ATTR_FAIL_PENDING) {
        switch (mState) {
            case STATE_CREATING: mpSession->notify([&](SessionListener* l) { l->onHost(false, &record); }); break;
            case STATE_SEARCHING: mpSession->notify([&](SessionListener* l) { l->onSearch(false, &record); }); break;
            case STATE_JOINING: mpSession->notify([&](SessionListener* l) { l->onJoin(false, &record); }); break;
            case STATE_LOCKING:
                mpSession->notify([&](SessionListener* l) {
                    l->onLock(false, (db->mSessionState & SessionDatabase::STATE_LOCKED) != 0, &record);
                });
                break;
            default: break;
        }
    }
    mpSession->notify([&](SessionListener* l) { l->onSessionEnd(&record); });
    mState = STATE_LEAVING;
}

// The member is stored before the match object and the listeners hear of it, so they can look it
// up by index. An index outside the member table is ignored.
void SessionDriver::onMemberJoined(s32 index, const VxNetMemberInfo& info) {
    if (!isMemberIndex(index)) return;
    SessionDatabase* db = mpSession->getDatabase();
    db->addMember(index, info);
    db->refresh(mpDriver, false, false);
    if (Match* match = mpSession->getMatch()) match->onMemberJoin(index, &info);
    mpSession->notify([&](SessionListener* l) { l->onMemberJoin(index, &info); });
}

// Works in the reverse order of a join: listeners are told while the member is still in the
// database, and the route is dropped before removeMember because it is found through the member's
// entry. The local member is never removed this way.
void SessionDriver::onMemberLeft(s32 index, const VxNetMemberInfo& info) {
    SessionDatabase* db = mpSession->getDatabase();
    if (!isMemberIndex(index) || index == db->mSelfIndex) return;
    // The tag checker is told before the listeners and before the member's entry goes away.
    mpSession->getTagChecker().onMemberLeave(index);
    mpSession->notify([&](SessionListener* l) { l->onMemberLeave(index, &info); });
    if (Connect* connect = mpSession->getConnect()) connect->dropRoute(db->getMemberRoute(index), nullptr);
    db->removeMember(index, info);
    db->refresh(mpDriver, false, false);
}

// The database takes the new host before the match object and the listeners are called, so both
// see the new host if they look it up.
void SessionDriver::onHostChanged(s32 index, const VxNetMemberInfo& info) {
    (void)info;
    if (!isMemberIndex(index)) return;
    SessionDatabase* db = mpSession->getDatabase();
    db->setHost(index);
    db->refresh(mpDriver, false, false);
    if (Match* match = mpSession->getMatch()) match->onHostChange(index);
    mpSession->readSelfId();
    mpSession->notify([&](SessionListener* l) { l->onHostChange(index, 0); });
}

void SessionDriver::onLockChanged(bool locked) {
    SessionDatabase* db = mpSession->getDatabase();
    db->mSessionState =
        locked ? db->mSessionState | SessionDatabase::STATE_LOCKED : db->mSessionState & ~SessionDatabase::STATE_LOCKED;
}

void SessionDriver::onSearchResults(const VxNetLanSearchResults& results) {
    mpSession->getDatabase()->copyResults(&results);
    mpSession->notify([&](SessionListener* l) { l->onSearchResult(&results); });
}

void SessionDriver::onSearchResultAttributes(s32 index, const VxNetSessionAttributes& attributes) {
    mpSession->getDatabase()->setResultAttributes(index, attributes);
}

void SessionDriver::onSearchResultTime(s32 index, const u64* milliseconds) {
    mpSession->getDatabase()->setResultTime(index, milliseconds);
}

// The handle goes to the caller and also to the connection manager, while route receives the route
// index, or -1 when there is no connection manager. Either output pointer may be null.
void SessionDriver::openRoute(s32* handle, const VxNetUniqueId& id, VxNetRouteBlock* block, s32* route) {
    // Handles run 1, 2, ...: 0 marks a route that is not in use.
    if (++mRouteHandle <= 0) mRouteHandle = 1;
    if (handle) *handle = mRouteHandle;
    // The local id is read again so that it is current when the connection manager opens the
    // route.
    mpSession->readSelfId();
    Connect* connect = mpSession->getConnect();
    const s32 index = connect ? connect->openRoute(mRouteHandle, id, block) : -1;
    if (route) *route = index;
}

void SessionDriver::sendToRoute(s32 route, const void* data, u32 size) {
    // openRoute can hand out -1, so a negative route is dropped here; the cast below would turn it
    // into a huge target.
    if (route < 0) return;
    // The raw route flag makes send() read the target as a route index and skip its in-session
    // test, so the service can talk to a peer before the join has completed. The result of the
    // send is not passed back.
    mpSession->send(data, size, static_cast<u32>(route), kServiceFlags, Session::TAG_SERVICE);
}

void SessionDriver::closeRoute(s32 route) {
    if (Connect* connect = mpSession->getConnect()) connect->dropRoute(route, nullptr);
}

// Shared by host and join success. The in-session bit is set before the local member is added and
// the database refreshed.
void SessionDriver::joinedOrCreated(s32 index, const VxNetMemberInfo& info) {
    SessionDatabase* db = mpSession->getDatabase();
    db->mSessionState |= SessionDatabase::STATE_IN_SESSION;
    db->addSelf(index, info);
    db->refresh(mpDriver, true, false);
}

void SessionDriver::onCreated(u32, s32 index, const VxNetMemberInfo& info, const VxNetLanSessionRecord&) {
    complete(nullptr);
    joinedOrCreated(index, info);
    // The state moves on only if the request is still pending, so a late answer cannot pull a
    // session that is already leaving back into STATE_IN_SESSION. The other completion callbacks
    // use the same guard.
    if (mState == STATE_CREATING) mState = STATE_IN_SESSION;
    mpSession->notify([&](SessionListener* l) { l->onHost(true, nullptr); });
    // The local member is announced like any other, after the host result, so a listener can build
    // its member list from onMemberJoin alone.
    if (isMemberIndex(index)) mpSession->notify([&](SessionListener* l) { l->onMemberJoin(index, &info); });
}

void SessionDriver::onCreateFailed(u32, const VxNetFatal& record) {
    complete(&record);
    if (mState == STATE_CREATING) mState = STATE_IDLE;
    mpSession->notify([&](SessionListener* l) { l->onHost(false, &record); });
}

void SessionDriver::onSearchDone(u32) {
    complete(nullptr);
    // A search may start from idle or from inside a session, so the state to return to is taken
    // from the database rather than remembered.
    if (mState == STATE_SEARCHING) mState = mpSession->getDatabase()->isInSession() ? STATE_IN_SESSION : STATE_IDLE;
    mpSession->notify([&](SessionListener* l) { l->onSearch(true, nullptr); });
}

void SessionDriver::onSearchFailed(u32, const VxNetFatal& record) {
    complete(&record);
    if (mState == STATE_SEARCHING) mState = mpSession->getDatabase()->isInSession() ? STATE_IN_SESSION : STATE_IDLE;
    mpSession->notify([&](SessionListener* l) { l->onSearch(false, &record); });
}

void SessionDriver::onJoined(u32, s32 index, const VxNetMemberInfo& info, const VxNetLanSessionRecord&) {
    complete(nullptr);
    // The host setting is sent again without comparing, and the applied value is brought in line
    // so that step() does not repeat it.
    if (mpDriver) mpDriver->setHostCapable(mCanHost);
    mCanHostApplied = mCanHost;
    joinedOrCreated(index, info);
    if (mState == STATE_JOINING) mState = STATE_IN_SESSION;
    mpSession->notify([&](SessionListener* l) { l->onJoin(true, nullptr); });
    if (isMemberIndex(index)) mpSession->notify([&](SessionListener* l) { l->onMemberJoin(index, &info); });
}

void SessionDriver::onJoinFailed(u32, const VxNetFatal& record) {
    complete(&record);
    // Routes opened during the failed attempt are dropped before the state returns to idle, so a
    // new join starts without them.
    if (Connect* connect = mpSession->getConnect()) connect->dropAllRoutes();
    if (mState == STATE_JOINING) mState = STATE_IDLE;
    mpSession->notify([&](SessionListener* l) { l->onJoin(false, &record); });
}

void SessionDriver::onLeft(u32) { mLeaveIssued = false; }

void SessionDriver::onLockDone(u32, bool locked) {
    complete(nullptr);
    // The database takes the new lock state before listeners are told.
    onLockChanged(locked);
    if (mState == STATE_LOCKING || mState == 10) mState = STATE_IN_SESSION;
    mpSession->notify([&](SessionListener* l) { l->onLock(true, locked, nullptr); });
}

void SessionDriver::onLockFailed(u32, const VxNetFatal& record) {
    complete(&record);
    if (mState == STATE_LOCKING || mState == 10) mState = STATE_IN_SESSION;
    // The lock did not change, so listeners get the state the database still holds, not the one
    // that was asked for.
    const bool locked = (mpSession->getDatabase()->mSessionState & SessionDatabase::STATE_LOCKED) != 0;
    mpSession->notify([&](SessionListener* l) { l->onLock(false, locked, &record); });
}

// ---- Session ----

Session::Session() {
    mDriver.mpSession = this;
    mTagChecker.setSession(this);
    SessionRpcHandler* handler = new SessionRpcHandler(this);
    mCallback.setHandler(TAG_RPC, handler, false, false);
    handler->release();
    ServiceHandler* service = new ServiceHandler(this);
    mCallback.setHandler(TAG_SERVICE, service, false, true);
    service->release();
}

Session::~Session() {
    // Closing comes first because it still uses the connection manager, database and match object
    // deleted below. It also sends onClose if the session was open.
    close();
    mCallback.removeHandler(TAG_RPC);
    mCallback.removeHandler(TAG_SERVICE);
    mTagChecker.reset();
    // The transport's protocols give their blocks back while the database
    // (their routes) is still there.
    delete mpTransport;
    mpTransport = nullptr;
    delete mpConnect;
    mpConnect = nullptr;
    delete mpMatch;
    mpMatch = nullptr;
    delete mpDatabase;
    mpDatabase = nullptr;
}

void Session::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mAttr", &mAttr);
    list->addMember<VX_TYPE_U32>(this, "mUserIndex", &mUserIndex);
    list->addMember<VX_TYPE_U32>(this, "mService", &mService);
    list->addMember<VX_TYPE_CLASS>(this, "mDriver", &mDriver);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpDatabase", &mpDatabase);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpConnect", &mpConnect);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpTransport", &mpTransport);
    list->addMember<VX_TYPE_CLASS>(this, "mCallback", &mCallback);
}

bool Session::init(BlockPool* pool) {
    // A second call is refused, since it would replace objects that are already linked to each
    // other.
    if (!pool || mpDatabase) return false;
    mpBlockPool = pool;
    mCallback.setPool(pool);
    // The database is created before the objects that are attached to this session, and both
    // protocol slots are filled before init() reports success.
    mpDatabase = new SessionDatabase();
    mpConnect = new Connect();
    mpConnect->attach(this);
    mpMatch = new Match();
    mpMatch->attach(this);
    mpTransport = new Transport();
    mpTransport->setSession(this);
    ProtocolStandard* common = new ProtocolStandard(0);
    common->mRedundancy = 1;
    mpTransport->setProtocol(SLOT_COMMON, common);
    ProtocolStandard* system = new ProtocolStandard(1);
    system->mRedundancy = 0;
    mpTransport->setProtocol(SLOT_SYSTEM, system);
    return true;
}

// Creates the service and the peer channel for the current user. Everything that can fail is
// checked before the session is changed beyond mService, which prepare() sets back to 0 before the
// next try.
bool Session::attachService() {
    sNetwork* net = sNetwork::getInstance();
    VxNetSystem* core = VxNetSystem::getInstance();
    if (!net || !core || !mpConnect) return false;
    // A service of 0 means not chosen yet and is replaced by the common one.
    if (mService == 0) mService = static_cast<u32>(net->getCommonService());
    const s32 kind = static_cast<s32>(mService);
    if (!net->isContextReadyFor(mUserIndex, kind)) return false;
    VxNetPlayerContextBase* context = net->getService(mUserIndex, kind);
    if (!context) return false;
    VxNetSessionServiceBase* service = core->createSessionService(context, kind);
    VxNetPeerChannelBase* channel = core->createPeerChannel(context, kind);
    // The two are useful only as a pair, so if one is absent the other is deleted here. After this
    // point the service belongs to the driver, and close() deletes it.
    if (!service || !channel) {
        delete service;
        delete channel;
        return false;
    }
    mpConnect->setLink(channel);
    // The factory makes local-network services only.
    mDriver.mpDriver = static_cast<VxNetLanSession*>(service);
    mDriver.mCanHostApplied = true;
    service->setListener(&mDriver);
    const s32 slot = net->findSessionSlot(this);
    if (slot >= 0)
        if (VxNetServiceError* errors = VxNetServiceError::getInstance()) errors->setLinkValue(service, slot);
    // The two switches differ only for kind 4, which gets the quality check but no link state.
    mpConnect->mQualityCheck = kind == 1 || kind == 2 || kind == 4 || kind == 6 || kind == 9;
    mpConnect->mLinkState = kind == 1 || kind == 2 || kind == 6 || kind == 9;
    if (mAttr & ATTR_TAG_CHECKER) mTagChecker.start();
    // The local id must be read before the seed is made, because its checksum is part of the seed.
    readSelfId();
    const u32 low = static_cast<u32>(sessionNetworkNow()) & 0xFFFF;
    // The low 16 bits of the clock are ORed into the upper half of the checksum: a clock ending in
    // 0x1234 contributes 0x12340000. The same user thus gets different seeds at different times.
    mRandom.seed(static_cast<u32>(mSelfId.checksum(VxNetUniqueId::kSize)) | low << 16);
    mLastError = VxNetFatal{0, 0, 0};
    return true;
}

// Without a network object or a player context the previous id is kept.
void Session::readSelfId() {
    sNetwork* net = sNetwork::getInstance();
    VxNetPlayerContextBase* context = net ? net->getService(mUserIndex, static_cast<s32>(mService)) : nullptr;
    if (context) context->makeLocalId(&mSelfId);
}

// Draws the key for a new host or join attempt, stores it as this member's own and resets the
// route keys to it. Zero is drawn again because getSelfKey() returns 0 when there is no database.
u32 Session::drawKey() {
    u32 key = mRandom.next();
    while (key == 0) key = mRandom.next();
    mpDatabase->mSelfKey = key;
    mpDatabase->resetRouteKeys(key);
    return key;
}

void Session::close() {
    // Calling this on a session that is already closed does nothing, so listeners do not get a
    // second onClose.
    if (mDriver.mState == SessionDriver::STATE_NONE && !mDriver.mpDriver) return;
    if (VxNetLanSession* service = mDriver.mpDriver) {
        // The pointer is cleared and the listener detached before the delete, so the service
        // cannot call back into the driver while it is being destroyed.
        mDriver.mpDriver = nullptr;
        service->clearListener();
        delete service;
    }
    mDriver.mState = SessionDriver::STATE_NONE;
    mDriver.mServiceFailed = false;
    mDriver.mLeaveIssued = false;
    mDriver.mLeaveDeadline = 0;
    if (mpConnect) {
        // Routes are dropped while the channel is still linked; the link is taken away afterwards.
        mpConnect->dropAllRoutes();
        mpConnect->setLink(nullptr);
        mpConnect->mPendingLinks = 0;
    }
    if (mpDatabase) mpDatabase->reset();
    if (mpMatch) mpMatch->reset();
    mUserIndex = 0;
    mService = 0;
    mTagChecker.reset();
    // Listeners hear of the close last, when the state, routes and database are already reset.
    notifyAlways([](SessionListener* l) { l->onClose(); });
}

void Session::pollReceiveSockets() {
    // The discovery sockets and the peer socket: three in this system.
    constexpr s32 kMaxSockets = 8;
    VxNetSocket* sockets[kMaxSockets];
    s32 n = 0;
    // Both sources fill one array, so a single poll covers them. If the service writes 2 sockets,
    // the channel starts at entry 2 and has room for 6.
    if (mDriver.mpDriver) n += mDriver.mpDriver->getReceiveSockets(sockets + n, kMaxSockets - n);
    if (VxNetPeerChannelBase* link = mpConnect ? mpConnect->getLink() : nullptr)
        n += link->getReceiveSockets(sockets + n, kMaxSockets - n);
    if (n > 0) VxNetSocket::pollReceive(sockets, n);
}

// Sockets are polled before the driver's step, and the match object runs last, so it sees the
// members and host as this step left them.
void Session::updateDriver() {
    pollReceiveSockets();
    mDriver.step();
    if (mpMatch) mpMatch->update();
}

void Session::updateTransport() {
    if (mpTransport) mpTransport->update();
}

void Session::updateCallbacks() {
    mCallback.update();
    if (mpConnect) mpConnect->update();
    // Accounting runs after the callbacks and the connection update, once per call for each route
    // queue, whether or not the route is in use.
    for (u32 route = 0; route < Callback::kRoutes; ++route) mCallback.getQueue(route).account();
}

// ---- Requests ----

bool Session::prepare() {
    // Works only on a closed session. The user and service are chosen afresh, so values from an
    // earlier session do not carry over.
    if (mDriver.mState != SessionDriver::STATE_NONE) return false;
    sNetwork* net = sNetwork::getInstance();
    mUserIndex = net ? net->getActiveUserIndex() : 0;
    mService = 0;
    return mDriver.open();
}

bool Session::host() {
    if (mDriver.mState != SessionDriver::STATE_IDLE || !mDriver.mpDriver) return false;
    drawKey();
    // The pending state is set before the service is called. If the service answered inside the
    // call, onCreated would have to find STATE_CREATING, or the state would stay pending
    // afterwards. join, startSearch and lock keep the same order.
    mDriver.mState = SessionDriver::STATE_CREATING;
    mDriver.mpDriver->createSession(&mDriver.mRequest, mDriver.mConfig, &mDriver.mAttribute, mDriver.mMaxMembers,
                                    mDriver.mPrivateSlots);
    return true;
}

void Session::setAttribute(const VxNetSessionAttributes& attribute) {
    mDriver.mAttribute = attribute;
    // The length is forced into 0 to the size of mData before the service gets the stored copy: -5
    // becomes 0, and a value one past the size becomes the size.
    if (mDriver.mAttribute.mLength < 0) mDriver.mAttribute.mLength = 0;
    if (mDriver.mAttribute.mLength > static_cast<s32>(sizeof attribute.mData))
        mDriver.mAttribute.mLength = static_cast<s32>(sizeof attribute.mData);
    if (mDriver.mpDriver) mDriver.mpDriver->setAttributes(&mDriver.mAttribute);
}

void Session::setConfig(const u8* info) {
    // A null pointer leaves the old config in place. Otherwise info must hold as many bytes as
    // mConfig, since the whole array is copied.
    if (!info) return;
    std::memcpy(mDriver.mConfig, info, sizeof mDriver.mConfig);
    if (mDriver.mpDriver) mDriver.mpDriver->setSessionInfo(mDriver.mConfig);
}

void Session::setSearchFilter(const VxNetLanSearchParams& filter) { mDriver.mSearchFilter = filter; }

bool Session::startSearch() {
    const s32 state = mDriver.mState;
    if ((state != SessionDriver::STATE_IDLE && state != SessionDriver::STATE_IN_SESSION) || !mDriver.mpDriver)
        return false;
    mDriver.mState = SessionDriver::STATE_SEARCHING;
    // Old results go before the search starts, so selectSearchResult cannot pick an entry from the
    // previous one.
    mpDatabase->clearResults();
    mDriver.mpDriver->search(&mDriver.mRequest, &mDriver.mSearchFilter, mDriver.mSearchCapacity,
                             static_cast<u32>(mDriver.mSearchOptions));
    return true;
}

// Checks the index against both the reported count and the array size. The record is copied to the
// driver, so clearing the results later does not affect the coming join.
bool Session::selectSearchResult(s32 i) {
    if (!mpDatabase || i < 0 || i >= static_cast<s32>(mpDatabase->mResultCount) ||
        i >= static_cast<s32>(SessionDatabase::kResults))
        return false;
    mDriver.mJoinTarget = mpDatabase->mResult[i].mRecord;
    return true;
}

bool Session::join() {
    if (mDriver.mState != SessionDriver::STATE_IDLE || !mDriver.mpDriver) return false;
    drawKey();
    mDriver.mState = SessionDriver::STATE_JOINING;
    mDriver.mpDriver->join(&mDriver.mRequest, &mDriver.mJoinTarget);
    return true;
}

bool Session::lock(bool locked) {
    if (mDriver.mState != SessionDriver::STATE_IN_SESSION || !mDriver.mpDriver) return false;
    mDriver.mState = SessionDriver::STATE_LOCKING;
    mDriver.mpDriver->setLocked(&mDriver.mRequest, locked);
    return true;
}

// Only starts the leave; step() issues it to the service once the deadline and countdown allow. A
// second call while leaving returns false.
bool Session::leave() {
    if (mDriver.mState == SessionDriver::STATE_LEAVING || !mDriver.mpDriver) return false;
    const u64 now = sessionNetworkNow();
    // Zero stands for no deadline, so a clock reading of 0 is stored as 1. Alone in the session,
    // this deadline is already due at the next step.
    mDriver.mLeaveDeadline = now ? now : 1;
    mDriver.mLeaveCountdown = 0;
    // With other members present a farewell is sent and the leave is held back to give it time to
    // go out. It has to be sent before the in-session bit is cleared below, because send() does
    // not reach members outside a session.
    if (mpDatabase->mSessionInfo.mMemberNum > 1) {
        RpcNetSystem_Leave bye;
        sendRpc(kLeaveTarget, &bye);
        mDriver.mLeaveDeadline += SessionDriver::kLeaveDelayMs;
        mDriver.mLeaveCountdown = SessionDriver::kLeaveFrames;
    }
    mpDatabase->mSessionState &= ~SessionDatabase::STATE_IN_SESSION;
    mDriver.mState = SessionDriver::STATE_LEAVING;
    return true;
}

void Session::setSelfName(const char* name) {
    if (!name || !mpDatabase) return;
    // The name is announced while the database still holds the old one. The copies below take the
    // full size of the arrays and do not stop at a terminator, so name must point to a buffer at
    // least that large.
    if (mpConnect) mpConnect->announceName(name);
    std::memcpy(mpDatabase->mSelfName, name, sizeof mpDatabase->mSelfName);
    if (Member* self = mpDatabase->getMember(mpDatabase->mSelfIndex))
        std::memcpy(self->mName, name, sizeof self->mName);
}

// Adding a listener twice, or adding null, counts as success and takes no slot. The whole table is
// searched for a duplicate before a free slot is used, since removals can leave gaps. False means
// the table is full.
bool Session::addListener(SessionListener* listener) {
    if (!listener) return true;
    for (SessionListener* l : mListener)
        if (l == listener) return true;
    for (SessionListener*& l : mListener) {
        if (!l) {
            l = listener;
            return true;
        }
    }
    return false;
}

void Session::removeListener(SessionListener* listener) {
    for (SessionListener*& l : mListener)
        if (l == listener) l = nullptr;
}

// ---- Messages ----

Route* Session::getRoute(s32 index) { return mpDatabase ? mpDatabase->getRoute(index) : nullptr; }

Member* Session::getMember(s32 index) { return mpDatabase ? mpDatabase->getMember(index) : nullptr; }

bool Session::isInSession() { return mpDatabase && mpDatabase->isInSession(); }

u32 Session::getSelfKey() { return mpDatabase ? mpDatabase->mSelfKey : 0; }

s32 Session::getSelfIndex() { return mpDatabase ? mpDatabase->mSelfIndex : -1; }

u64 Session::getNetworkTime() { return VxNetClock::getInstance().getMilliseconds(); }

// Entry point for complete messages. A negative route marks a local one, credited to the local
// member inside a session and to -1 outside. A route index the database does not know is refused.
bool Session::deliver(u32 tag, s32 route, const void* data, u32 length) {
    if (!mpDatabase) return false;
    s32 member = -1;
    if (route >= 0) {
        const Route* r = mpDatabase->getRoute(route);
        if (!r) return false;
        member = r->mMemberIndex;
    } else if (mpDatabase->isInSession()) {
        member = mpDatabase->mSelfIndex;
    }
    // A message completed inside the transport's receive goes up without
    // the route's lock.
    const Transport::ReceiveUnlock unlocked;
    return mCallback.deliver(tag, route < 0 ? -1 : route, member, data, length);
}

// Decides whether one member is covered by a target. The exclusion flags are tested before the
// member index and group, so a muted member is skipped even when addressed by its own index, if
// that flag is set.
bool Session::selects(s32 member, u32 target) const {
    if (!mpDatabase || member < 0 || member >= static_cast<s32>(SessionDatabase::kMembers)) return false;
    const Member& m = mpDatabase->mMember[member];
    if (!m.mValid) return false;
    const bool self = member == mpDatabase->mSelfIndex;
    if (target == TARGET_SELF) return self;
    if ((target & TARGET_OTHERS) && self) return false;
    if ((target & TARGET_SKIP_MUTED) && m.getFlag<Member::FLAG_MUTE>()) return false;
    if ((target & TARGET_SKIP_RESTRICTED) && m.getFlag<Member::FLAG_RESTRICT>()) return false;
    const u32 low = target & 0xFFFF;
    if (low < TARGET_SELF) return member == static_cast<s32>(low);
    if (target & TARGET_ALL) return true;
    // The group bits sit one byte up in the target and are shifted down to meet the member's
    // group: target bits 0x0500 become 0x05 and match a member whose group has bit 0 or bit 2.
    return (((target & TARGET_GROUP_MASK) >> 8) & m.mGroup) != 0;
}

bool Session::deliverLocal(const void* data, u32 size, u32 tag, s32 member) {
    return mCallback.deliver(tag, -1, member, data, size);
}

bool Session::sendToMember(s32 member, const void* data, u32 size, u32 flags, u32 tag, u32 sequence) {
    const s32 route = mpDatabase->getMemberRoute(member);
    // A member without a route counts as success, so one who is still connecting does not make a
    // group send fail.
    if (route < 0 || !mpTransport) return true;
    return mpTransport->send(data, size, route, flags, tag, sequence);
}

bool Session::send(const void* data, u32 size, u32 target, u32 flags, u32 tag) {
    if (!mpDatabase || tag >= Callback::kTags) return false;
    const bool inSession = mpDatabase->isInSession();
    u32 sequence = 0;
    // One sequence number is drawn per call, not per receiver, so every member reached by a group
    // send gets the same number. It stays 0 unless both flags are set inside a session.
    if ((flags & (SEND_MEMBER_SEQUENCE | SEND_RELIABLE)) == (SEND_MEMBER_SEQUENCE | SEND_RELIABLE) && inSession) {
        if (Member* self = mpDatabase->getMember(mpDatabase->mSelfIndex)) sequence = self->nextTag();
    }
    // Raw route sends are handled before the session test, which lets them work during a join.
    if (flags & SEND_ROUTE) {
        if (target >= SessionDatabase::kRoutes || !mpTransport) return true;
        return mpTransport->send(data, size, static_cast<s32>(target), flags, tag, sequence);
    }
    if (!inSession) {
        // Outside a session only the sender itself can be reached, with member -1. Messages for
        // others are dropped and still reported as sent.
        if (target == TARGET_SELF || target == TARGET_ALL) return deliverLocal(data, size, tag, -1);
        return true;
    }
    const s32 self = mpDatabase->mSelfIndex;
    if (target <= TARGET_SELF) {
        if (target == TARGET_SELF || static_cast<s32>(target) == self) return deliverLocal(data, size, tag, self);
        // The range test must come first, as it protects the table lookup beside it.
        if (target >= SessionDatabase::kMembers || !mpDatabase->mMember[target].mValid) return true;
        return sendToMember(static_cast<s32>(target), data, size, flags, tag, sequence);
    }
    bool ok = true;
    for (s32 i = 0; i < static_cast<s32>(SessionDatabase::kMembers); ++i)
        if (i != self && selects(i, target)) ok = sendToMember(i, data, size, flags, tag, sequence) && ok;
    if (selects(self, target)) ok = deliverLocal(data, size, tag, self) && ok;
    return ok;
}

void Session::flush() {
    if (mpTransport) mpTransport->flush();
}

// The message is encoded into a stack buffer and stays the caller's to free. False can mean that
// it could not be encoded, for example a link state with a count above 16, or that the send
// failed.
bool Session::sendRpc(u32 target, cRemoteCall* message) {
    u8 buffer[cRemoteCall::kMaxSize];
    VxMemoryStream stream(buffer, sizeof buffer, VxMemoryStream::FLAG_WRITE);
    if (!writeRemoteCall(&stream, message)) return false;
    return send(buffer, stream.tell(), target, SEND_RELIABLE, TAG_RPC);
}

void Session::onRpc(s32 sender, const void* data, u32 size) {
    if (!data || !mpDatabase) return;
    // The cast only satisfies the stream's constructor; the stream is opened for reading.
    VxMemoryStream stream(const_cast<void*>(data), size, VxMemoryStream::FLAG_READ);
    cRemoteCall* message = readRemoteCall(&stream);
    if (!message) return;
    // A farewell marks the sender's route with a peer-left error; the member itself is not removed
    // here.
    if (message->getDTI() == &RpcNetSystem_Leave::DTI) {
        if (Route* route = mpDatabase->getRoute(mpDatabase->getMemberRoute(sender)))
            route->recordError(Connect::E_PEER_LEFT, 0, kSessionNoNative);
    }
    // The match object and the tag checker both see the message before it is deleted here, so
    // neither may keep the pointer.
    if (mpMatch) mpMatch->onRpc(sender, message);
    mTagChecker.onRpc(sender, message);
    delete message;
}

}  // namespace nNetwork
