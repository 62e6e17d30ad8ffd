// Index (its sections, in order):
//   Construction
//   Update
//   Small accessors
//   Identity and addresses
//   Member table
//   Route events
//   Host migration
//   Sending
//   Receiving
//   Requests

#include "engine/network/VxNetLanSession.h"

#include <cstring>

#include "engine/base/VxAssert.h"
#include "engine/base/VxBytes.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxRandom.h"
#include "engine/network/VxNetInterface.h"
#include "engine/network/VxNetPlayerContext.h"
#include "engine/network/VxNetSessionPayload.h"
#include "engine/network/VxNetSystem.h"

namespace {

// Millisecond reading behind the deadlines and elapsed times in this class. The values are
// unsigned, so elapsed time is taken as the later reading minus the earlier one.
u64 now() { return VxNetClock::getInstance().getMilliseconds(); }

// A name of at most 31 characters, zero-filled to 32 bytes.
void copyName(char* out, const char* in) {
    std::memset(out, 0, 32);
    // Byte 31 stays zero from the memset, so the result is terminated even when the source has no
    // terminator in its first 31 bytes. The output is wiped before the source is read, so the two
    // must not overlap.
    std::memcpy(out, in, strnlen(in, 31));
}

// The counts come off the wire as unsigned numbers. Comparing before the cast turns 17 into 16 and
// 0xFFFFFFFF into 16 as well, where a plain cast would give -1.
s32 clampCount(u32 v) { return v > 16 ? 16 : static_cast<s32>(v); }

// The info words that a search answer carries: at 12, 20 ... 76.
constexpr u32 kInfoWordOffset = 12;
constexpr u32 kInfoWordStep = 8;
// Filters read the word at 20 + 8 * key.
constexpr u32 kFilterOffset = 20;

// Key 0 reads the word at 20 and key 7 the word at 20 + 56 = 76, so the word at 12 cannot be
// filtered on. A key outside 0 to 7 fails the filter. The comparisons are unsigned.
bool filterHolds(const VxNetLanSearchFilter& filter, const u8* info, bool previous) {
    if (filter.mKey < 0 || filter.mKey > 7) return false;
    const u32 word = readLE32(info + kFilterOffset + kInfoWordStep * static_cast<u32>(filter.mKey));
    switch (filter.mOperator) {
        case 1: return word == filter.mValue;
        case 2: return word != filter.mValue;
        case 3: return word > filter.mValue;
        case 4: return word >= filter.mValue;
        case 5: return word < filter.mValue;
        case 6: return word <= filter.mValue;
        // An unknown operator leaves the verdict as it was. takeSearchAnswer stops at the first
        // filter that fails, so the verdict passed in there is true and the unknown operator
        // counts as held.
        default: return previous;
    }
}

// The steps of each request, kept in the request's mPhase. The numbers are
// the request's visible phase values.
enum class CreatePhase : s32 { Check = 0, Enter = 1, AddSelf = 3, AwaitSelf = 4, Answer = 5, Failed = 6, Refused = 7 };
// Collect waits for answers to the broadcast and Details for the attributes of the sessions found,
// each under its own kSearchTime limit. Details is entered only when bit 0 of the search options
// is set and the service has not failed.
enum class SearchPhase : s32 { Check = 0, Broadcast = 1, Collect = 2, Details = 3, Answer = 4, Failed = 6 };
// Ask and AwaitAnswer alternate for as long as the host stays silent and time remains. GivingUp is
// reached only from AwaitList and ends in Failed.
enum class JoinPhase : s32 {
    Check = 0,
    Prepare = 1,
    Enter = 2,
    Ask = 3,
    AwaitAnswer = 4,
    AwaitList = 5,
    Answer = 6,
    Failed = 7,
    Refused = 8,
    GivingUp = 9,  // the notices of a join given up on their way before it fails
};
// DropSockets is passed over while the object is being destroyed; the destructor deletes the
// sockets itself.
enum class LeavePhase : s32 { CloseRoutes = 0, DropSockets = 1, Answer = 2 };
enum class LockPhase : s32 { Check = 0, Tell = 1, Answer = 2, Failed = 3 };

template <typename Phase>
Phase phaseOf(const VxNetRequest* request) {
    // The same number means different steps in different requests: 2 is Collect for a search but
    // Enter for a join. The caller must know the request's kind before choosing the enum, as
    // findRunning(REQUEST_SEARCH) does before phaseOf<SearchPhase>.
    return static_cast<Phase>(request->mPhase);
}

template <typename Phase>
void setPhase(VxNetRequest* request, Phase phase) {
    request->mPhase = static_cast<s32>(phase);
}

}  // namespace

// ---- Construction ----

VxNetLanSession::VxNetLanSession(VxNetPlayerContextBase* parent, s32 netKind) : VxNetSessionServiceBase(parent) {
    std::memset(&mRecord, 0, sizeof mRecord);
    std::memset(mSessionName, 0, sizeof mSessionName);
    std::memset(mSelfIdText, 0, sizeof mSelfIdText);
    std::memset(&mSearchParams, 0, sizeof mSearchParams);
    std::memset(mResultTime, 0, sizeof mResultTime);
    std::memset(mResultDetail, 0, sizeof mResultDetail);
    std::memset(mDatagram, 0, sizeof mDatagram);
    mResults.mCount = 0;
    // Slot 0 is a real slot, so -1 stands for no slot. A host's addMember takes -1 as the order to
    // pick one.
    mSelf.mIndex = -1;
    mSelf.mIsLocal = 1;
    mSelf.mIsHost = 0;
    mSelf.mHostCapable = 1;
    mSelf.mExisting = 0;
    mSelf.mIsPrivate = 0;
    mSelf.mToken = 0;
    mSelf.mSessionKey = VxNetSessionKey{};
    mSelf.mIp = 0;
    mSelf.mP2pPort = 0;
    mSelf.mPrivatePort = 0;
    std::memset(mSelf.mName, 0, sizeof mSelf.mName);
    resetMembers();

    VxNetInterface* net = VxNetInterface::getInstance();
    const u16 publicPort = net ? net->getPort(0) : 0;
    // The search request is broadcast to this machine's own public port number, so a host hears it
    // only on a socket with that same number. This is why an unset port falls back to a shared
    // default instead of a free one.
    mAddressPublic = {platform::net::kAnyIp, publicPort != 0 ? publicPort : kDefaultPublicPort};
    mAddressPrivate = {platform::net::kAnyIp, net ? net->getPort(1) : static_cast<u16>(0)};
    const u16 p2pPort = net ? net->getPort(2) : 0;
    // A port found here is held for the life of the object and given back by the destructor. When
    // the interface names a port, mKeptP2pPort is not assigned, because there is nothing to give
    // back.
    if (p2pPort == 0) mKeptP2pPort = VxNetInterface::findFreePort();
    mAddressP2p = {platform::net::kAnyIp, p2pPort != 0 ? p2pPort : mKeptP2pPort};

    VxNetSystem* system = VxNetSystem::getInstance();
    // Opens and binds one socket. The constructor cannot return an error, so a failure is stored
    // as the service's fatal state, after which begin refuses requests other than a leave. The
    // second socket is still tried when the first one fails.
    auto open = [&](VxNetSocket** socket, VxNetAddress* address) {
        *socket = system ? system->createSocket(netKind, VxNetSocket::KIND_DATAGRAM, 0) : nullptr;
        if (!*socket) {
            setFatal(E_SOCKET, 0, kNoNative);
            return;
        }
        // A socket can come back already failed; it is then not bound, and the test below copies
        // its own failure record into the service.
        if (!(*socket)->isFatal()) (*socket)->bind(address);
        if ((*socket)->isFatal()) {
            VxNetFatal record;
            (*socket)->getFatal(&record);
            setFatal(&record);
        }
    };
    // sendDiscovery sends through the private socket, so its port is the one peers see as the
    // sender. The public socket is there to hear broadcast searches.
    open(&mpPrivateSocket, &mAddressPrivate);
    open(&mpPublicSocket, &mAddressPublic);
}

VxNetLanSession::~VxNetLanSession() {
    beginDestruction(E_DESTROYED_BUSY);
    unregisterServiceError();
    // The final leave has to run before the sockets and the kept port go, since it closes the open
    // routes and waits out a migration. It is queued only when some request other than a leave was
    // the last to finish.
    if (mWindDown) {
        mQueue.start(nullptr, REQUEST_LEAVE, VxNetRequest::FLAG_FINALIZE, 0, nullptr);
        waitWhileBusy();
    }
    endDestruction();
    // After an ordinary leave both pointers are already null and the deletes do nothing. A leave
    // that runs while mIsDestroying is set keeps the sockets, and they end here.
    delete mpPrivateSocket;
    delete mpPublicSocket;
    mpPrivateSocket = nullptr;
    mpPublicSocket = nullptr;
    if (mKeptP2pPort != 0) VxNetInterface::releaseFreePort(mKeptP2pPort);
}

void VxNetLanSession::registerProperties(VxPropertyList* list) {
    VxNetObject::registerProperties(list);
    list->addMember<VX_TYPE_U16>(this, "mAddressPublic.mPort.mData", &mAddressPublic.port);
    list->addMember<VX_TYPE_U16>(this, "mAddressPrivate.mPort.mData", &mAddressPrivate.port);
    list->addMember<VX_TYPE_U16>(this, "mAddressP2p.mPort.mData", &mAddressP2p.port);
}

// ---- Update ----

void VxNetLanSession::update() {
    // Requests step before the sockets are read, so an answer received in this update is seen by
    // its request in the next one. The migration steps after the reading and can use what has just
    // arrived.
    Guard guard(*this);
    updateFailure(mpParent, E_NO_PARENT);
    mQueue.step();
    pump(mpPrivateSocket);
    pump(mpPublicSocket);
    if (mpHostCandidate) stepMigration();

    // Tells the other members when this machine's readiness to become host has changed. It waits
    // until all routes are open and no migration runs, so that sendMember does not drop the
    // message and mark it as told.
    if (mpSelfMember && !mpHostCandidate && allRoutesOpen() && !mpSelfMember->mDesc.mIsHost) {
        for (Member& m : mMembers) {
            // mSentHostCapable holds the value this member was last told and starts at 1, as
            // mHostCapable does. Going from 1 to 0 sends one message to each announced member;
            // going to 0 and back to 1 between two updates sends none.
            if (!m.mUsed || !m.mAnnounced || &m == mpSelfMember || m.mSentHostCapable == mHostCapable) continue;
            VxNetLanFields f;
            f.mHostCapable = mHostCapable != 0;
            sendMember(&m, VxNetLanProtocol::MSG_HOST_CAPABLE, f);
            m.mSentHostCapable = mHostCapable;
        }
    }
    updateClosed();
}

s32 VxNetLanSession::getReceiveSockets(VxNetSocket** out, s32 room) {
    Guard guard(*this);
    // Writes at most `room` pointers and returns how many were written; after a leave both sockets
    // are null and the result is 0. The session keeps ownership, and runLeave deletes the sockets,
    // so the pointers must not be kept beyond a leave.
    s32 n = 0;
    for (VxNetSocket* socket : {mpPrivateSocket, mpPublicSocket})
        if (socket && n < room) out[n++] = socket;
    return n;
}

void VxNetLanSession::reportServiceFailed(const VxNetFatal& record) {
    reportError(2, record);
    unregisterServiceError();
    if (mpListener) mpListener->onServiceFailed(record);
    // A failed service winds itself down. This works because begin lets a leave through even when
    // the service has failed.
    if (mWindDown) mQueue.start(nullptr, REQUEST_LEAVE, VxNetRequest::FLAG_FINALIZE, 0, nullptr);
}

void VxNetLanSession::reportServiceClosed() {
    if (mpListener) mpListener->onServiceClosed();
}

void VxNetLanSession::pump(VxNetSocket* socket) {
    if (!socket) return;
    // The limit keeps a steady stream of datagrams from holding the update in this loop; what is
    // left over waits for the next update.
    for (s32 n = 0; n < kMaxDatagramsPerUpdate; ++n) {
        VxNetAddress from = {0, 0};
        const s32 r = socket->receive(&from, mDatagram, static_cast<s32>(kDatagramSize));
        if (r > 0) {
            // The payload goes through the same entry as datagrams delivered from outside, so
            // length, checksum and id are checked in one place.
            onDiscoveryDatagram(mDatagram, static_cast<u32>(r), from.ip, from.port);
        } else if (r == VXNET_E_SOCKET_RESET && !socket->isFatal()) {
            ++mMalformedNum;  // an empty datagram carries no message
        } else {
            break;
        }
    }
}

// ---- Small accessors ----

void VxNetLanSession::setSessionInfo(const u8* info) {
    if (!info) return;
    Guard guard(*this);
    // Copies the full size of the record's info block, so the caller must supply that many bytes
    // whatever part of them it uses.
    std::memcpy(mRecord.mInfo, info, sizeof mRecord.mInfo);
}

void VxNetLanSession::setAttributes(const VxNetSessionAttributes* attributes) {
    if (!attributes) return;
    // runCreate calls this while it already holds the guard, so Guard must be a lock that the same
    // thread can take twice.
    Guard guard(*this);
    // The length is brought into 0 to kAttributeSize before it is used as a copy size. A negative
    // length would otherwise become a huge size_t.
    s32 length = attributes->mLength < 0 ? 0 : attributes->mLength;
    if (length > static_cast<s32>(VxNetLanSessionRecord::kAttributeSize))
        length = static_cast<s32>(VxNetLanSessionRecord::kAttributeSize);
    std::memcpy(mRecord.mAttributes, attributes->mData, static_cast<size_t>(length));
    mRecord.mAttributeLength = length;
}

void VxNetLanSession::getSearchResults(VxNetLanSearchResults* out) {
    if (!out) return;
    Guard guard(*this);
    out->mCount = mResults.mCount;
    // Entries from mCount onward in the caller's structure are left as they were.
    for (s32 i = 0; i < mResults.mCount; ++i) out->mResults[i] = mResults.mResults[i];
}

void VxNetLanSession::getSessionRecord(VxNetLanSessionRecord* out) {
    if (!out) return;
    Guard guard(*this);
    *out = mRecord;
}

void VxNetLanSession::getMembers(VxNetLanMembers* out) {
    if (!out) return;
    Guard guard(*this);
    // The output is indexed by slot and can have gaps: members in slots 0 and 2 give mCount 2 with
    // entry 1 invalid. A reader has to walk all slots and test mValid, not stop at mCount.
    out->mCount = 0;
    for (s32 i = 0; i < kMaxMembers; ++i) {
        VxNetMemberInfo& info = out->mMembers[i];
        if (mMembers[i].mUsed) {
            info = mMembers[i].mInfo;
            ++out->mCount;
        } else {
            info.mValid = 0;
            info.mId = VxNetUniqueId();
            std::memset(info.mName, 0, sizeof info.mName);
            info.mReserved = info.mIsHost = info.mIsPrivate = 0;
        }
    }
}

void VxNetLanSession::getSessionInfo(u8* out) {
    if (!out) return;
    Guard guard(*this);
    std::memcpy(out, mRecord.mInfo, sizeof mRecord.mInfo);
}

void VxNetLanSession::getAttributes(VxNetSessionAttributes* out) {
    if (!out) return;
    Guard guard(*this);
    std::memcpy(out->mData, mRecord.mAttributes, sizeof out->mData);
    out->mLength = mRecord.mAttributeLength;
}

void VxNetLanSession::getSessionName(char* buffer, u32 length) {
    if (!buffer || length == 0) return;
    Guard guard(*this);
    // One byte is kept for the terminator: a buffer of 8 takes up to 7 characters, and one of 100
    // takes up to 31. The zero length was turned away above because length - 1 would wrap around.
    const size_t limit = length - 1 < 31 ? length - 1 : 31;
    const size_t n = strnlen(mSessionName, limit);
    std::memcpy(buffer, mSessionName, n);
    buffer[n] = '\0';
}

void VxNetLanSession::setHostCapable(bool capable) {
    Guard guard(*this);
    // This only records the wish; update sends it to the other members. A value set before a
    // create or join does not last, because resetMembers puts it back to 1.
    mHostCapable = capable ? 1 : 0;
    if (mpSelfMember) mpSelfMember->mDesc.mHostCapable = mHostCapable;
}

void VxNetLanSession::onTransportFailed(const VxNetFatal* record) {
    if (record)
        setFatal(record);
    else
        setFatal(E_SOCKET, 0, kNoNative);
}

// ---- Identity and addresses ----

u32 VxNetLanSession::firstAddress() {
    // Gives 0 when there is no parent or the parent has no address. Callers do not test for this
    // and put the 0 into their messages and keys.
    u32 ip = 0;
    if (mpParent && mpParent->getAddressNum() > 0) mpParent->getAddress(0, &ip);
    return ip;
}

void VxNetLanSession::makeSelf() {
    mSelf.mId = VxNetUniqueId();
    if (mpParent) mpParent->makeLocalId(&mSelf.mId);
    std::memset(mSelfIdText, 0, sizeof mSelfIdText);
    mSelf.mId.toText(mSelfIdText, sizeof mSelfIdText);
    // The machine's own id in text form serves as the session name until a host is known.
    // addMember then replaces it with the host's name, and a join clears it first.
    copyName(mSessionName, mSelfIdText);
    mSelfIp = firstAddress();
    mSelfAddress = {mSelfIp, mAddressP2p.port};
}

void VxNetLanSession::localAddressFields(VxNetLanFields* f) {
    // Tells the receiver where to reply. Search and attribute answers go to mAddressIp with
    // mPrivatePort, while a join answer goes to the address the host saw as the sender, with
    // mPrivatePort. mAddressPort is the port for member routes.
    f->mAddressIp = firstAddress();
    f->mAddressPort = mAddressP2p.port;
    f->mPrivatePort = mAddressPrivate.port;
}

u32 VxNetLanSession::randomNonZero() {
    u32 v;
    // Zero is the value of an unset token or nonce, so it is drawn again. The addition may wrap
    // around, which does no harm to a random number.
    do {
        v = gRandom.next() + static_cast<u32>(now());
    } while (v == 0);
    return v;
}

VxNetSessionKey VxNetLanSession::newSessionKey() {
    VxNetSessionKey key = {};
    key.mNonce = randomNonZero();
    // The key is also the way to reach the host: join and attribute requests are sent to mHostIp
    // and mHostPort. The port must therefore be that of the private socket, not of the routes.
    key.mHostIp = firstAddress();
    key.mHostPort = mAddressPrivate.port;
    return key;
}

bool VxNetLanSession::isLocalId(const VxNetUniqueId& id) {
    if (!mpParent) return false;
    // The id is made anew for each comparison instead of using mSelf.mId, which is filled only by
    // a create or join. A machine that merely searches can thus recognise itself too.
    VxNetUniqueId local;
    mpParent->makeLocalId(&local);
    return local.sameAs(id);
}

bool VxNetLanSession::answerFailed(VxNetRequest* request, VxNetFatal* record) {
    (void)request;
    // Asked just before a success is reported. If the service failed while the request was
    // running, its record replaces the success.
    if (!isFatal()) return false;
    getFatal(record);
    return true;
}

// ---- Member table ----

void VxNetLanSession::clearSlot(Member* m) {
    m->mDesc.mIndex = -1;
    m->mDesc.mToken = 0;
    m->mDesc.mIsLocal = 1;
    m->mDesc.mIsHost = 0;
    m->mDesc.mHostCapable = 1;
    m->mDesc.mExisting = 0;
    m->mDesc.mIsPrivate = 0;
    m->mDesc.mId = VxNetUniqueId();
    m->mDesc.mSessionKey = VxNetSessionKey{};
    m->mDesc.mIp = 0;
    m->mDesc.mP2pPort = 0;
    m->mDesc.mPrivatePort = 0;
    std::memset(m->mDesc.mName, 0, sizeof m->mDesc.mName);
    m->mUsed = 0;
    m->mAnnounced = 0;
    // Peers enter a new member as host capable, so 1 is what they assume before being told
    // anything. This starting value must match theirs, or update would send a needless message or
    // leave out a needed one.
    m->mSentHostCapable = 1;
    m->mExisting = 0;
    m->mInfo.mValid = 0;
    m->mInfo.mId = VxNetUniqueId();
    std::memset(m->mInfo.mName, 0, sizeof m->mInfo.mName);
    m->mInfo.mReserved = m->mInfo.mIsHost = m->mInfo.mIsPrivate = 0;
    m->mRoute = VxNetRouteBlock{0, 0, 0, 0, -1, VxNetRouteState::None};
}

void VxNetLanSession::resetMembers() {
    // Only the table is cleared. Routes are not closed, no member is reported as gone and the
    // counts in mRecord stay, so runCreate and runJoin zero the counts themselves.
    for (Member& m : mMembers) clearSlot(&m);
    mpSelfMember = nullptr;
    mpHostMember = nullptr;
    mpHostCandidate = nullptr;
    mMigrationState = Migration::Start;
    mHostCapable = 1;
}

void VxNetLanSession::memberInfoFromDesc(Member* m) {
    // mInfo is the copy that the listener sees and does not follow mDesc. Code that later changes
    // the host mark of a member has to set it in both, as the Settle step of the migration does.
    m->mInfo.mValid = 1;
    m->mInfo.mId = m->mDesc.mId;
    copyName(m->mInfo.mName, m->mDesc.mName);
    m->mInfo.mReserved = 0;
    m->mInfo.mIsHost = m->mDesc.mIsHost;
    m->mInfo.mIsPrivate = m->mDesc.mIsPrivate;
}

s32 VxNetLanSession::addMember(const VxNetMemberDesc& desc) {
    // There are two ways in. A host passing index -1 gets a slot and token chosen here; otherwise
    // the index comes from the host's messages and must name a free slot. The checks come before
    // the first change, so a refused member leaves table and counts as they were.
    VxNetMemberDesc d = desc;
    if (mIsHost && d.mIndex == -1) {
        // One id may hold only one slot. A repeated join request from the same address and port is
        // recognised earlier, by isJoinAskedAgain, and does not get this far.
        for (const Member& m : mMembers)
            if (m.mUsed && m.mDesc.mId.sameAs(d.mId)) return E_DUPLICATE_ID;
        s32 slot = -1;
        for (s32 i = 0; i < kMaxMembers && slot < 0; ++i)
            if (!mMembers[i].mUsed) slot = i;
        // The lowest free slot is taken, so reaching mMaxMembers means the session is full. With a
        // maximum of 4 and slots 0 to 3 in use the search yields slot 4, or -1 if the table itself
        // ends there; both are refused.
        if (slot < 0 || slot >= mRecord.mMaxMembers) return E_SESSION_FULL;
        d.mIndex = slot;
        // Slots are used again after a member leaves, so the index alone does not say who is
        // meant. The token names this one stay in the slot, and the notice of a lost member is
        // matched by it.
        d.mToken = randomNonZero();
    } else if (d.mIndex < 0 || d.mIndex >= kMaxMembers || mMembers[d.mIndex].mUsed) {
        return E_NO_MEMBER;  // a slot that the table cannot take
    }
    if (mIsHost) {
        // A private request falls back to a public slot once the private ones are taken: with 2
        // private slots and 2 private members, a third is entered as public, or refused if the
        // public slots are full too. Other machines skip this and take the host's decision as
        // sent.
        if (d.mIsPrivate && mRecord.mPrivateMembers >= mRecord.mPrivateSlots) d.mIsPrivate = 0;
        if (!d.mIsPrivate && mRecord.mPublicMembers >= mRecord.mPublicSlots) return E_SESSION_FULL;
    }

    ++mRecord.mMemberNum;
    if (d.mIsPrivate)
        ++mRecord.mPrivateMembers;
    else
        ++mRecord.mPublicMembers;

    Member* m = &mMembers[d.mIndex];
    m->mDesc = d;
    m->mDesc.mName[31] = '\0';
    m->mUsed = 1;
    m->mAnnounced = 0;
    m->mExisting = d.mExisting;
    memberInfoFromDesc(m);
    if (d.mIsLocal) mpSelfMember = m;
    if (d.mIsHost) {
        mpHostMember = m;
        // The session carries the name of its host, so entering a host renames it.
        copyName(mSessionName, m->mDesc.mName);
    }

    Guard guard(*this);
    if (d.mIsLocal) {
        m->mRoute.mRoute = -1;
        m->mRoute.mRouteState = VxNetRouteState::None;
    } else {
        // findByHandle looks only at slots in this state, so it has to be set before the listener
        // is asked to open the route.
        m->mRoute.mRouteState = VxNetRouteState::Requested;
        m->mRoute.mIp = d.mIp;
        m->mRoute.mP2pPort = d.mP2pPort;
        m->mRoute.mLocalP2pPort = mAddressP2p.port;
        m->mRoute.mRoute = -1;
        // The listener receives pointers into the slot's route block and fills in the handle
        // there. onRouteOpened and onRouteFailed later find the member by that handle. The slot
        // must therefore stay this member's until the request is settled or given up.
        if (mpListener) mpListener->openRoute(&m->mRoute.mHandle, m->mDesc.mId, &m->mRoute, &m->mRoute.mRoute);
    }
    return 0;
}

void VxNetLanSession::removeMember(Member* m) {
    // Removing a member that is not in the table is treated as a broken state and fails the
    // service, so callers look the member up first.
    if (!m || !m->mUsed) {
        setFatal(E_NO_MEMBER, 0, kNoNative);
        return;
    }
    if (mRecord.mMemberNum > 0) --mRecord.mMemberNum;
    if (m->mDesc.mIsPrivate) {
        if (mRecord.mPrivateMembers > 0) --mRecord.mPrivateMembers;
    } else if (mRecord.mPublicMembers > 0) {
        --mRecord.mPublicMembers;
    }
    if (m->mAnnounced) {
        // Only members that were announced are reported as left, so joins and leaves pair up for
        // the listener. The mark is cleared before the call, and mInfo is still filled at this
        // point because clearSlot comes later.
        m->mAnnounced = 0;
        if (mpListener) mpListener->onMemberLeft(m->mDesc.mIndex, m->mInfo);
    }
    // Its route is closed whether it is open or still requested: a requested
    // route left behind keeps the peer's unique id taken, so that the route
    // of the machine's next join is refused (and the host told that it is
    // gone) until that route's silence limit closes it, a minute later. The
    // record is let go first: the close of a route that never opened is
    // answered as a failed route, and it names no member by then.
    const s32 route = m->mRoute.mRoute;
    // Route and state are read now because loseRoute resets both; afterwards nothing would be left
    // to close.
    const bool held = m->mRoute.mRouteState != VxNetRouteState::None && route != -1;
    loseRoute(m);
    if (held && mpListener) mpListener->closeRoute(route);
    if (mpSelfMember == m) mpSelfMember = nullptr;
    if (mpHostMember == m) mpHostMember = nullptr;
    // Noted before the slot is cleared and acted on afterwards, so that the new choice cannot fall
    // on the leaving member. The Settle step sets mpHostCandidate to null around its own removals
    // to keep this from happening.
    const bool wasCandidate = mpHostCandidate == m;
    clearSlot(m);
    if (wasCandidate) chooseHostCandidate();
}

VxNetLanSession::Member* VxNetLanSession::findByHandle(s32 handle) {
    // Only requested routes are matched. A handle is reset to 0 once its route opens or is lost,
    // so an old handle must not be compared with slots in other states.
    for (Member& m : mMembers)
        if (m.mUsed && m.mRoute.mRouteState == VxNetRouteState::Requested && m.mRoute.mHandle == handle) return &m;
    return nullptr;
}

VxNetLanSession::Member* VxNetLanSession::findByRoute(s32 route) {
    // Slots without an open route hold -1, so -1 names nobody.
    if (route == -1) return nullptr;
    for (Member& m : mMembers)
        if (m.mUsed && m.mRoute.mRouteState == VxNetRouteState::Open && m.mRoute.mRoute == route) return &m;
    return nullptr;
}

VxNetLanSession::Member* VxNetLanSession::findByToken(u32 token) {
    // Cleared slots hold token 0 and are passed over by the test of mUsed.
    for (Member& m : mMembers)
        if (m.mUsed && m.mDesc.mToken == token) return &m;
    return nullptr;
}

bool VxNetLanSession::allRoutesOpen() const {
    // A member whose route was lost counts as not open, just like one still requested. Lock
    // notices and host-capable notices therefore wait until such a member is removed from the
    // table.
    for (const Member& m : mMembers)
        if (m.mUsed && !m.mDesc.mIsLocal && m.mRoute.mRouteState != VxNetRouteState::Open) return false;
    return true;
}

void VxNetLanSession::announce(Member* m) {
    // Used for members other than this machine; runCreate and runJoin set the mark for the machine
    // itself and report it through their own callbacks. The join is told before the host change,
    // so the listener already knows the member it hears named as host.
    m->mAnnounced = 1;
    if (!mpListener) return;
    mpListener->onMemberJoined(m->mDesc.mIndex, m->mInfo);
    if (m == mpHostMember) mpListener->onHostChanged(m->mDesc.mIndex, m->mInfo);
}

void VxNetLanSession::loseRoute(Member* m) {
    // Forgets the route without closing it. From here on neither findByRoute nor findByHandle
    // matches the member, so a late event for the old route finds nobody.
    m->mRoute.mRoute = -1;
    m->mRoute.mRouteState = VxNetRouteState::None;
    m->mRoute.mHandle = 0;
}

// ---- Route events ----

void VxNetLanSession::onRouteOpened(s32 handle, s32 route) {
    Guard guard(*this);
    Member* m = findByHandle(handle);
    // The member was removed while its route was still opening. Nobody owns the route then, so it
    // is closed at once.
    if (!m) {
        if (mpListener) mpListener->closeRoute(route);
        return;
    }
    m->mRoute.mRoute = route;
    m->mRoute.mRouteState = VxNetRouteState::Open;
    m->mRoute.mHandle = 0;
    // Until this machine has been announced itself, its create or join is still running and the
    // route is only recorded. runJoin announces the members with open routes together once the
    // join has succeeded.
    if (!mpSelfMember || !mpSelfMember->mAnnounced || m->mAnnounced) return;
    announce(m);
    if (!mIsHost || !mInSession) return;
    // The host introduces the newcomer. With host H, member A and newcomer B, A hears of B as new
    // and B hears of A as existing. Members not yet announced are skipped: when their own route
    // opens, they are introduced to B, so a pair is introduced by whichever route opens second.
    if (mRecord.mMemberNum > 2) {
        for (Member& other : mMembers) {
            if (!other.mUsed || !other.mAnnounced || &other == m || &other == mpSelfMember) continue;
            sendMemberAdded(&other, m, false);
            sendMemberAdded(m, &other, true);
        }
    }
    // Sent after the introductions on the same route. The joiner then knows that the existing
    // members it has to wait for have been named.
    sendMember(m, VxNetLanProtocol::MSG_LIST_COMPLETE, VxNetLanFields());
}

void VxNetLanSession::onRouteFailed(s32 handle) {
    Guard guard(*this);
    Member* m = findByHandle(handle);
    if (!m) return;
    loseRoute(m);
    // The host removes the member itself. Other machines keep the entry and report it to the host,
    // whose notice then reaches them and removes it. If the failed route was the one to the host,
    // its state is now None, nothing is sent, and a running join fails on that state.
    if (isFatal() || mIsHost)
        removeMember(m);
    else if (mpHostMember && mpHostMember->mRoute.mRouteState == VxNetRouteState::Open)
        sendMemberGone(mpHostMember, m);
}

void VxNetLanSession::onRouteClosed(s32 route) {
    Guard guard(*this);
    Member* m = findByRoute(route);
    if (!m) return;
    // Done first, so that the notices below are not sent to the member just lost. Clearing
    // mHostCapable keeps it from being chosen in a migration.
    loseRoute(m);
    m->mDesc.mHostCapable = 0;
    if (isFatal() || mIsHost) {
        // The others are told before the removal, because sendMemberGone reads index, token and id
        // from the slot that removeMember clears.
        if (mIsHost) {
            for (Member& other : mMembers)
                if (other.mUsed && &other != m && other.mRoute.mRouteState == VxNetRouteState::Open)
                    sendMemberGone(&other, m);
        }
        removeMember(m);
        return;
    }
    if (m == mpHostMember) {
        // Losing the host starts a migration, except while joining, where runJoin sees the lost
        // route and fails, or while leaving, when no new host is needed.
        if (!mQueue.isRunning(REQUEST_JOIN) && !mQueue.isRunning(REQUEST_LEAVE)) chooseHostCandidate();
    } else if (mpHostMember && mpHostMember->mRoute.mRouteState == VxNetRouteState::Open) {
        sendMemberGone(mpHostMember, m);
    }
}

// ---- Host migration ----

void VxNetLanSession::chooseHostCandidate() {
    // The lowest index among the announced, capable members wins. Indices are given out by the
    // host and shared, so machines with the same table reach the same choice without a vote. If
    // slot 0 was the lost host and slot 1 is not capable, slot 2 is chosen, which may be this
    // machine.
    mpHostMember = nullptr;
    mMigrationState = Migration::Start;
    Member* best = nullptr;
    for (Member& m : mMembers) {
        if (!m.mUsed || !m.mAnnounced || !m.mDesc.mHostCapable) continue;
        if (!best || m.mDesc.mIndex < best->mDesc.mIndex) best = &m;
    }
    mpHostCandidate = best;
    // With nobody able to take over, the session cannot go on and the service fails.
    if (!best) setFatal(E_NO_HOST_CANDIDATE, 0, kNoNative);
}

void VxNetLanSession::stepMigration() {
    // Each state that completes at once hands on to the next in the same step.
    for (int guard = 0; guard < 8 && mpHostCandidate; ++guard) {
        Member* c = mpHostCandidate;
        // A waiting leave depends on this: runLeave does not go on while mpHostCandidate is set,
        // and the Abort step clears it.
        if (isFatal() || mQueue.isRunning(REQUEST_LEAVE) || !mpSelfMember) mMigrationState = Migration::Abort;
        const u64 t = now();
        switch (mMigrationState) {
            case Migration::Start:
                mMigrationTimer = t;
                mMigrationState = Migration::AwaitRoutes;
                break;
            case Migration::AwaitRoutes:
                // Routes still opening are waited for, because a member without an open route
                // would not receive the claim and could be dropped in Settle.
                for (const Member& m : mMembers)
                    if (m.mUsed && m.mRoute.mRouteState == VxNetRouteState::Requested) return;
                if (c == mpSelfMember) {
                    // The fresh key marks the session under its new host, and its address fields
                    // lead joiners to this machine. Only mDesc changes here; the listener's copy
                    // follows in Settle.
                    c->mDesc.mIsHost = 1;
                    c->mDesc.mSessionKey = newSessionKey();
                    mMigrationState = Migration::Claim;
                } else {
                    mMigrationState = Migration::AwaitClaim;
                }
                break;
            case Migration::AwaitClaim:
                if (c->mRoute.mRouteState != VxNetRouteState::Open) {
                    chooseHostCandidate();
                    break;
                }
                // Two signs are needed. The host mark arrives with the candidate's claim message,
                // and the key must differ from the session's old key, which the candidate's entry
                // held until then.
                if (c->mDesc.mIsHost && !(c->mDesc.mSessionKey == mRecord.mSessionKey)) {
                    mMigrationState = Migration::Claim;
                    break;
                }
                if (t - mMigrationTimer > kMigrationTime) {
                    // A candidate that stays silent is marked as not capable so that the next
                    // choice passes it over. The choice returns to Start, which gives the next
                    // candidate a full waiting time.
                    c->mDesc.mHostCapable = 0;
                    chooseHostCandidate();
                    break;
                }
                return;
            case Migration::Claim: {
                if (c != mpSelfMember && c->mRoute.mRouteState != VxNetRouteState::Open) {
                    chooseHostCandidate();
                    break;
                }
                // Members other than the new host adopt its key and send it back with the host
                // mark unset. The same message thus serves as claim from the host and as agreement
                // from the others.
                if (c != mpSelfMember) mpSelfMember->mDesc.mSessionKey = c->mDesc.mSessionKey;
                VxNetLanFields f;
                f.mMemberIsHost = mpSelfMember->mDesc.mIsHost != 0;
                f.mSessionKey = mpSelfMember->mDesc.mSessionKey;
                for (const Member& m : mMembers)
                    if (m.mUsed && m.mRoute.mRouteState == VxNetRouteState::Open)
                        sendMember(&m, VxNetLanProtocol::MSG_HOST_CLAIM, f);
                mMigrationTimer = t;
                mMigrationState = Migration::AwaitKeys;
                break;
            }
            case Migration::AwaitKeys: {
                bool waiting = false;
                for (const Member& m : mMembers) {
                    if (m.mUsed && m.mRoute.mRouteState == VxNetRouteState::Open &&
                        !(m.mDesc.mSessionKey == mpSelfMember->mDesc.mSessionKey))
                        waiting = true;
                }
                // Waits until the members with open routes have reported the same key. When the
                // time is up the migration goes on without the silent ones, and the new host drops
                // them in the next step.
                if (waiting && t - mMigrationTimer <= kMigrationTime) return;
                mMigrationState = Migration::Settle;
                break;
            }
            case Migration::Settle: {
                mRecord.mSessionKey = mpSelfMember->mDesc.mSessionKey;
                copyName(mSessionName, c->mDesc.mName);
                if (mpSelfMember->mDesc.mIsHost) {
                    mIsHost = 1;
                    mpSelfMember->mInfo.mIsHost = 1;
                    for (Member& d : mMembers) {
                        // Only the new host drops members. One that never reported the new key, or
                        // lost its route before it could, still holds another key here; the rest
                        // are told first and then it is removed.
                        if (!d.mUsed || &d == mpSelfMember || d.mDesc.mSessionKey == mpSelfMember->mDesc.mSessionKey)
                            continue;
                        for (Member& other : mMembers)
                            if (other.mUsed && &other != &d && other.mRoute.mRouteState == VxNetRouteState::Open)
                                sendMemberGone(&other, &d);
                        mpHostCandidate = nullptr;  // the drop must not restart the choice
                        removeMember(&d);
                        mpHostCandidate = c;
                    }
                }
                mpHostMember = c;
                c->mDesc.mIsHost = 1;
                // Both copies are set, so that the listener's view and the table agree before the
                // change is reported.
                c->mInfo.mIsHost = 1;
                if (mpListener) mpListener->onHostChanged(c->mDesc.mIndex, c->mInfo);
                mpHostCandidate = nullptr;
                mMigrationState = Migration::Start;
                return;
            }
            default:
                VX_ASSERT(mMigrationState == Migration::Abort);
                mpHostCandidate = nullptr;
                mMigrationState = Migration::Start;
                return;
        }
    }
}

// ---- Sending ----

bool VxNetLanSession::sendDiscovery(u16 id, const VxNetLanFields& fields, u32 ip, u16 port) {
    if (!mpPrivateSocket) return false;
    u8 message[VxNetLanProtocol::kMaxMessageSize];
    const u32 size = VxNetLanProtocol::encode(id, fields, message, sizeof message);
    if (size == 0) return false;
    const VxNetAddress to = {ip, port};
    // True only when the datagram was taken whole. runJoin relies on this to send its request
    // again; a null socket, as after a leave, and a message that cannot be built also give false.
    return mpPrivateSocket->send(&to, message, static_cast<s32>(size)) == static_cast<s32>(size);
}

void VxNetLanSession::sendMember(const Member* member, u16 id, const VxNetLanFields& fields) {
    // A member without an open route is skipped silently, so callers may go over the table without
    // testing for it. Nothing is stored for later sending.
    if (!member || member->mRoute.mRouteState != VxNetRouteState::Open || !mpListener) return;
    u8 message[VxNetLanProtocol::kMaxMessageSize];
    const u32 size = VxNetLanProtocol::encode(id, fields, message, sizeof message);
    if (size != 0) mpListener->sendToRoute(member->mRoute.mRoute, message, size);
}

void VxNetLanSession::sendMemberGone(const Member* to, const Member* about) {
    VxNetLanFields f;
    // The receiver finds the member by its token. The entry must still be filled when this is
    // called, so it comes before removeMember.
    f.mMemberIndex = static_cast<u32>(about->mDesc.mIndex);
    f.mMemberToken = about->mDesc.mToken;
    f.mMemberId = about->mDesc.mId;
    sendMember(to, VxNetLanProtocol::MSG_MEMBER_GONE, f);
}

void VxNetLanSession::sendMemberAdded(const Member* to, const Member* about, bool existing) {
    VxNetLanFields f;
    f.mExisting = existing;
    f.mMemberIndex = static_cast<u32>(about->mDesc.mIndex);
    f.mMemberToken = about->mDesc.mToken;
    f.mMemberIsPrivate = about->mDesc.mIsPrivate != 0;
    copyName(f.mMemberName, about->mDesc.mName);
    f.mMemberId = about->mDesc.mId;
    // For a member that joined, this is the address the host saw its request come from. The
    // receiver opens its own route to that address and port.
    f.mAddressIp = about->mDesc.mIp;
    f.mAddressPort = about->mDesc.mP2pPort;
    sendMember(to, VxNetLanProtocol::MSG_MEMBER_ADDED, f);
}

// ---- Receiving ----

void VxNetLanSession::onDiscoveryDatagram(const void* data, u32 size, u32 fromIp, u16 fromPort) {
    Guard guard(*this);
    // The size is checked before the copy into the local buffer. The copy is needed because decode
    // changes the bytes in place and the caller's data is const.
    if (!data || size > kDatagramSize) {
        ++mMalformedNum;
        return;
    }
    u8 bytes[kDatagramSize];
    std::memcpy(bytes, data, size);
    VxNetLanFields f;
    u16 id = 0;
    // Member messages arriving on a socket are refused here too, since decode is asked for
    // discovery messages only, and they are counted with the malformed ones.
    if (VxNetLanProtocol::decode(bytes, size, false, &id, &f) != VxNetLanProtocol::RESULT_OK) {
        ++mMalformedNum;
        return;
    }
    handleDiscovery(id, f, fromIp, fromPort);
}

void VxNetLanSession::onMemberMessage(s32 route, const void* data, u32 size) {
    Guard guard(*this);
    if (!data || size > VxNetLanProtocol::kMaxMessageSize) {
        ++mMalformedNum;
        return;
    }
    u8 bytes[VxNetLanProtocol::kMaxMessageSize];
    std::memcpy(bytes, data, size);
    VxNetLanFields f;
    u16 id = 0;
    // The mirror of the check on the sockets: decode is asked for member messages, so a search or
    // join message arriving over a route is counted and dropped.
    if (VxNetLanProtocol::decode(bytes, size, true, &id, &f) != VxNetLanProtocol::RESULT_OK) {
        ++mMalformedNum;
        return;
    }
    handleMember(route, id, f);
}

void VxNetLanSession::handleDiscovery(u16 id, const VxNetLanFields& f, u32 fromIp, u16 fromPort) {
    switch (id) {
        case VxNetLanProtocol::MSG_SEARCH_REQUEST: answerSearch(f); return;
        case VxNetLanProtocol::MSG_SEARCH_ANSWER: takeSearchAnswer(f); return;
        case VxNetLanProtocol::MSG_JOIN_REQUEST: answerJoin(f, fromIp); return;
        case VxNetLanProtocol::MSG_JOIN_ANSWER: takeJoinAnswer(f, fromIp, fromPort); return;
        case VxNetLanProtocol::MSG_ATTRIBUTE_REQUEST: answerAttributes(f); return;
        case VxNetLanProtocol::MSG_ATTRIBUTE_ANSWER: takeAttributeAnswer(f); return;
        default: return;
    }
}

void VxNetLanSession::answerSearch(const VxNetLanFields& f) {
    VxNetInterface* net = VxNetInterface::getInstance();
    const u32 keyHash = net ? net->getApplicationKeyHash() : 0;
    // A host that does not match stays silent instead of refusing, and so does a locked one. The
    // searcher simply does not list it.
    if (f.mKeyHash != keyHash || !mInSession || !mIsHost || mLocked) return;
    // mSlots is the number of free public places wanted. With 4 public slots and 3 public members
    // a request for 1 is answered; with 4 members, 0 is less than 1 and the host stays silent.
    if (mRecord.mPublicSlots - mRecord.mPublicMembers < static_cast<s32>(f.mSlots)) return;
    VxNetLanFields a;
    a.mHostId = mSelf.mId;
    a.mSearchNonce = f.mSearchNonce;
    a.mSessionKey = mRecord.mSessionKey;
    const s32 counts[6] = {mRecord.mMemberNum,    mRecord.mMaxMembers,    mRecord.mPrivateMembers,
                           mRecord.mPrivateSlots, mRecord.mPublicMembers, mRecord.mPublicSlots};
    for (int i = 0; i < 6; ++i) a.mCounts[i] = static_cast<u32>(counts[i]);
    copyName(a.mHostName, mSessionName);
    // Nine words of the info block travel. The other bytes are zero in the record that the
    // searcher builds.
    for (u32 k = 0; k < 9; ++k) a.mInfoWords[k] = readLE32(mRecord.mInfo + kInfoWordOffset + kInfoWordStep * k);
    sendDiscovery(VxNetLanProtocol::MSG_SEARCH_ANSWER, a, f.mAddressIp, f.mPrivatePort);
}

void VxNetLanSession::takeSearchAnswer(const VxNetLanFields& f) {
    VxNetRequest* search = mQueue.findRunning(REQUEST_SEARCH);
    // The nonce is the sequence number of the running search, so a late answer to an earlier
    // search does not enter the new results.
    if (!search || phaseOf<SearchPhase>(search) != SearchPhase::Collect || f.mSearchNonce != mSearchNonce) return;
    if (mInSession && isSameSession(f.mSessionKey, mRecord.mSessionKey)) return;
    if (isLocalId(f.mHostId)) return;
    u8 info[VxNetLanSessionRecord::kInfoSize] = {};
    // The words are put back at their own offsets, so the filters read the same positions as in a
    // full info block.
    for (u32 k = 0; k < 9; ++k) writeLE32(info + kInfoWordOffset + kInfoWordStep * k, f.mInfoWords[k]);
    bool pass = true;
    const s32 filters = mSearchParams.mFilterNum;
    for (s32 i = 0; i < filters && pass; ++i) pass = filterHolds(mSearchParams.mFilters[i], info, pass);
    if (!pass) return;

    s32 index = -1;
    // A further answer from a session already listed refreshes its entry instead of adding a
    // second one, and does so even when the list is full.
    for (s32 i = 0; i < mResults.mCount && index < 0; ++i)
        if (isSameSession(mResults.mResults[i].mRecord.mSessionKey, f.mSessionKey)) index = i;
    if (index < 0) {
        if (mResults.mCount >= mResultCapacity) return;
        index = mResults.mCount++;
        std::memset(&mResults.mResults[index].mRecord, 0, sizeof(VxNetLanSessionRecord));
        mResultDetail[index] = 0;
    }
    VxNetLanSearchResult& r = mResults.mResults[index];
    std::memcpy(r.mRecord.mInfo, info, sizeof info);
    r.mRecord.mMemberNum = clampCount(f.mCounts[0]);
    r.mRecord.mMaxMembers = clampCount(f.mCounts[1]);
    r.mRecord.mPrivateMembers = clampCount(f.mCounts[2]);
    r.mRecord.mPrivateSlots = clampCount(f.mCounts[3]);
    r.mRecord.mPublicMembers = clampCount(f.mCounts[4]);
    r.mRecord.mPublicSlots = clampCount(f.mCounts[5]);
    r.mRecord.mSessionKey = f.mSessionKey;
    copyName(r.mSessionName, f.mHostName);
    r.mHostId = f.mHostId;
    // The milliseconds from the broadcast to this answer, which runSearch hands out when bit 1 of
    // the options is set.
    mResultTime[index] = now() - mSearchStartTime;
}

bool VxNetLanSession::isJoinAskedAgain(const VxNetLanFields& f, u32 fromIp) const {
    // The member this machine's join already added: its id, from the same
    // address and the same private socket.
    for (const Member& m : mMembers)
        if (m.mUsed && !m.mDesc.mIsLocal && m.mDesc.mId.sameAs(f.mMemberId) && m.mDesc.mIp == fromIp &&
            m.mDesc.mPrivatePort == f.mPrivatePort)
            return true;
    return false;
}

void VxNetLanSession::answerJoin(const VxNetLanFields& f, u32 fromIp) {
    if (!mInSession || !mIsHost) return;
    if (mQueue.isRunning(REQUEST_CREATE) || mQueue.isRunning(REQUEST_LEAVE)) return;
    // Requests for another session get no answer, so their sender runs into its time limit. The
    // refusals below are sent back with a code and end the join at once.
    if (f.mSessionNonce != mRecord.mSessionKey.mNonce) return;
    s32 result;
    // Tested first, because with differing message layouts the two sides could not work together.
    // The repeated request is tested before the lock: a machine taken in just before the host
    // locked still gets its answer.
    if (f.mSignature != VxNetLanProtocol::getSignature()) {
        result = E_SIGNATURE;
    } else if (isJoinAskedAgain(f, fromIp)) {
        // The joiner did not hear the answer: the same answer again, not the
        // refusal of a second join.
        result = 0;
    } else if (mLocked) {
        result = E_SESSION_LOCKED;
    } else {
        VxNetMemberDesc d;
        d.mIndex = -1;
        d.mIsLocal = 0;
        d.mIsHost = 0;
        d.mHostCapable = 1;
        d.mExisting = 0;
        d.mIsPrivate = f.mMemberIsPrivate ? 1 : 0;
        d.mToken = 0;
        d.mId = f.mMemberId;
        d.mSessionKey = mRecord.mSessionKey;
        d.mIp = fromIp;  // the sender as seen, not what it says
        d.mP2pPort = f.mAddressPort;
        d.mPrivatePort = f.mPrivatePort;
        copyName(d.mName, f.mMemberName);
        result = addMember(d);
    }
    VxNetLanFields a;
    a.mJoinResult = static_cast<u32>(result);
    if (result == 0) {
        // Found by id because addMember returns only a code. This serves the new member and the
        // repeated request alike, and reports the private mark as addMember settled it, which may
        // differ from what was asked.
        for (const Member& m : mMembers) {
            if (m.mUsed && !m.mDesc.mIsLocal && m.mDesc.mId.sameAs(f.mMemberId)) {
                a.mMemberIndex = static_cast<u32>(m.mDesc.mIndex);
                a.mMemberToken = m.mDesc.mToken;
                a.mMemberIsPrivate = m.mDesc.mIsPrivate != 0;
            }
        }
    }
    if (mpSelfMember) {
        a.mHostIndex = static_cast<u32>(mpSelfMember->mDesc.mIndex);
        a.mHostToken = mpSelfMember->mDesc.mToken;
        a.mHostIsPrivate = mpSelfMember->mDesc.mIsPrivate != 0;
        copyName(a.mHostName, mpSelfMember->mDesc.mName);
        a.mHostId = mpSelfMember->mDesc.mId;
        a.mHostAddressIp = mpSelfMember->mDesc.mIp;
        a.mHostAddressPort = mpSelfMember->mDesc.mP2pPort;
    }
    sendDiscovery(VxNetLanProtocol::MSG_JOIN_ANSWER, a, fromIp, f.mPrivatePort);
}

void VxNetLanSession::takeJoinAnswer(const VxNetLanFields& f, u32 fromIp, u16 fromPort) {
    VxNetRequest* join = mQueue.findRunning(REQUEST_JOIN);
    // Only the first answer counts. The host may answer each repeated request, and entering it a
    // second time would meet its own used slot and turn a good join into E_JOIN_ADD.
    if (!join || phaseOf<JoinPhase>(join) != JoinPhase::AwaitAnswer || mJoinAnswered) return;
    mJoinAnswered = 1;
    // The code travels as an unsigned number; the cast brings a negative error code back.
    mJoinResult = static_cast<s32>(f.mJoinResult);
    // Kept in mSelf until the next step of runJoin, which adds this machine to the table under the
    // index and token given here.
    mSelf.mIndex = static_cast<s32>(f.mMemberIndex);
    mSelf.mToken = f.mMemberToken;
    mSelf.mIsPrivate = f.mMemberIsPrivate ? 1 : 0;
    if (mJoinResult != 0) return;
    // Compared as unsigned, so 0xFFFFFFFF is refused here and does not become index -1. Equal
    // indices would put host and joiner into the same slot.
    if (f.mMemberIndex >= static_cast<u32>(kMaxMembers) || f.mHostIndex >= static_cast<u32>(kMaxMembers) ||
        f.mMemberIndex == f.mHostIndex) {
        mJoinResult = E_JOIN_ADD;  // indices that the table cannot hold
        return;
    }
    VxNetMemberDesc h;
    h.mIndex = static_cast<s32>(f.mHostIndex);
    h.mIsLocal = 0;
    h.mIsHost = 1;
    h.mHostCapable = 1;
    h.mExisting = 1;
    h.mIsPrivate = f.mHostIsPrivate ? 1 : 0;
    h.mToken = f.mHostToken;
    h.mId = f.mHostId;
    h.mSessionKey = mRecord.mSessionKey;
    // The address and port are those the answer really came from, not the host address written in
    // the message.
    h.mIp = fromIp;
    h.mP2pPort = f.mHostAddressPort;
    h.mPrivatePort = fromPort;
    copyName(h.mName, f.mHostName);
    // The host is entered first and its route is requested at once, before this machine has its
    // own entry. onRouteOpened allows for that by recording the route without announcing the
    // member.
    if (addMember(h) != 0) mJoinResult = E_JOIN_ADD;
}

void VxNetLanSession::answerAttributes(const VxNetLanFields& f) {
    if (!mInSession || !mIsHost) return;
    VxNetLanFields a;
    a.mSearchNonce = f.mSearchNonce;
    // The nonce is shared by the whole search, so the key is what tells the asker which of its
    // results this answer belongs to.
    a.mSessionKey = mRecord.mSessionKey;
    a.mAttributeLength = static_cast<u32>(mRecord.mAttributeLength);
    std::memcpy(a.mAttributes, mRecord.mAttributes, sizeof a.mAttributes);
    sendDiscovery(VxNetLanProtocol::MSG_ATTRIBUTE_ANSWER, a, f.mAddressIp, f.mPrivatePort);
}

void VxNetLanSession::takeAttributeAnswer(const VxNetLanFields& f) {
    VxNetRequest* search = mQueue.findRunning(REQUEST_SEARCH);
    // Both phases are accepted, since the handler needs only a running search and a result with
    // the same key.
    const bool collecting = search &&
        (phaseOf<SearchPhase>(search) == SearchPhase::Collect || phaseOf<SearchPhase>(search) == SearchPhase::Details);
    if (!collecting || f.mSearchNonce != mSearchNonce) return;
    for (s32 i = 0; i < mResults.mCount; ++i) {
        VxNetLanSearchResult& r = mResults.mResults[i];
        if (!isSameSession(r.mRecord.mSessionKey, f.mSessionKey)) continue;
        // The length comes from the sender and is cut to the size of the buffer before it is
        // stored and passed on.
        const u32 length = f.mAttributeLength > VxNetLanSessionRecord::kAttributeSize
            ? VxNetLanSessionRecord::kAttributeSize
            : f.mAttributeLength;
        std::memcpy(r.mRecord.mAttributes, f.mAttributes, sizeof r.mRecord.mAttributes);
        r.mRecord.mAttributeLength = static_cast<s32>(length);
        // Hosts may be asked more than once and answer more than once. Counting a result only the
        // first time keeps mDetailNum from reaching mCount while another host is still unheard.
        if (!mResultDetail[i]) {
            mResultDetail[i] = 1;
            ++mDetailNum;
        }
        if (mpListener) {
            VxNetSessionAttributes attributes;
            std::memcpy(attributes.mData, r.mRecord.mAttributes, sizeof attributes.mData);
            attributes.mLength = r.mRecord.mAttributeLength;
            mpListener->onSearchResultAttributes(i, attributes);
        }
        return;
    }
}

void VxNetLanSession::handleMember(s32 route, u16 id, const VxNetLanFields& f) {
    switch (id) {
        case VxNetLanProtocol::MSG_MEMBER_ADDED: {
            if (!mInSession || mQueue.isRunning(REQUEST_LEAVE) || isLocalId(f.mMemberId)) return;
            VxNetMemberDesc d;
            // An index beyond the table becomes kMaxMembers, which addMember refuses. A plain cast
            // could turn 0xFFFFFFFF into -1, which on a host means that a slot is to be picked.
            d.mIndex = f.mMemberIndex < static_cast<u32>(kMaxMembers) ? static_cast<s32>(f.mMemberIndex) : kMaxMembers;
            d.mIsLocal = 0;
            d.mIsHost = 0;
            d.mHostCapable = 1;
            // A member marked as existing holds up a running join until its route is open; one
            // that came after this machine does not.
            d.mExisting = f.mExisting ? 1 : 0;
            d.mIsPrivate = f.mMemberIsPrivate ? 1 : 0;
            d.mToken = f.mMemberToken;
            d.mId = f.mMemberId;
            d.mSessionKey = mRecord.mSessionKey;
            d.mIp = f.mAddressIp;
            d.mP2pPort = f.mAddressPort;
            // The message has a field for this port, but sendMemberAdded does not fill it. Member
            // traffic uses the route port.
            d.mPrivatePort = 0;
            copyName(d.mName, f.mMemberName);
            addMember(d);
            return;
        }
        case VxNetLanProtocol::MSG_MEMBER_GONE: {
            Member* m = findByToken(f.mMemberToken);
            if (!m || m == mpSelfMember) return;
            // Noted now because removeMember clears mpHostMember.
            const bool wasHost = m == mpHostMember;
            m->mDesc.mHostCapable = 0;
            // The host passes the report on to the others. This includes the member that sent it,
            // which has kept its entry until now and removes it on this notice.
            if (mIsHost) {
                for (Member& other : mMembers)
                    if (other.mUsed && &other != m && other.mRoute.mRouteState == VxNetRouteState::Open)
                        sendMemberGone(&other, m);
            }
            removeMember(m);
            if (!mIsHost && wasHost && !mQueue.isRunning(REQUEST_JOIN) && !mQueue.isRunning(REQUEST_LEAVE))
                chooseHostCandidate();
            return;
        }
        case VxNetLanProtocol::MSG_HOST_CLAIM: {
            Member* m = findByRoute(route);
            if (!m) return;
            // Only recorded here. stepMigration compares mark and key in its AwaitClaim and
            // AwaitKeys steps, so a claim that arrives before this machine has noticed the loss of
            // the host is not lost.
            m->mDesc.mIsHost = f.mMemberIsHost ? 1 : 0;
            m->mDesc.mSessionKey = f.mSessionKey;
            return;
        }
        case VxNetLanProtocol::MSG_LIST_COMPLETE:
            // Taken only from the host's own route, since only the host knows when its
            // introductions are finished.
            if (mpHostMember && mpHostMember->mRoute.mRouteState == VxNetRouteState::Open &&
                mpHostMember->mRoute.mRoute == route)
                mListComplete = 1;
            return;
        case VxNetLanProtocol::MSG_LOCK_STATE: {
            const u8 locked = f.mLocked ? 1 : 0;
            if (locked == mLocked) return;
            mLocked = locked;
            if (mpListener) mpListener->onLockChanged(locked != 0);
            return;
        }
        case VxNetLanProtocol::MSG_HOST_CAPABLE: {
            Member* m = findByRoute(route);
            if (m) m->mDesc.mHostCapable = f.mHostCapable ? 1 : 0;
            return;
        }
        default: return;
    }
}

// ---- Requests ----

s32 VxNetLanSession::begin(VxNetRequest* request) {
    if (!mpParent) setFatal(E_NO_PARENT, 0, kNoNative);
    if (request->mId < REQUEST_CREATE || request->mId > REQUEST_LAST) {
        request->setFatal(unavailableCode(5), request->mId, kNoNative);
        return -1;
    }
    // A leave is let through on a failed service, because it is the request that closes the routes
    // and gives up the sockets.
    if (isFatal() && request->mId != REQUEST_LEAVE) return refuseWithServiceFailure(request);
    return 0;
}

s32 VxNetLanSession::run(VxNetRequest* request) {
    // The handlers return 0 to be called again in a later step at the phase they stored, and 1
    // when the request is over, whether it succeeded or failed.
    switch (request->mId) {
        case REQUEST_CREATE: return runCreate(request);
        case REQUEST_SEARCH: return runSearch(request);
        case REQUEST_JOIN: return runJoin(request);
        case REQUEST_LEAVE: return runLeave(request);
        case REQUEST_LOCK: return runLock(request);
        default: return 1;  // 0x306 to 0x308 complete at once
    }
}

// A finished request may have left something to wind down, so the destructor and
// reportServiceFailed queue a leave while this is set. A finished leave clears it.
void VxNetLanSession::onFinished(VxNetRequest* request) { mWindDown = request->mId != REQUEST_LEAVE; }

void VxNetLanSession::onFailed(VxNetRequest* request) {
    Guard guard(*this);
    if (!mpListener || !request->mIsNeedAnswer) return;
    VxNetFatal record;
    request->getFatal(&record);
    tellFailed(request, record);
}

void VxNetLanSession::tellFailed(VxNetRequest* request, const VxNetFatal& record) {
    // The listener must not be null here; the callers test it first. A leave has no failure
    // callback of its own and is reported as refused.
    switch (request->mId) {
        case REQUEST_CREATE: mpListener->onCreateFailed(request->mSequence, record); break;
        case REQUEST_SEARCH: mpListener->onSearchFailed(request->mSequence, record); break;
        case REQUEST_JOIN: mpListener->onJoinFailed(request->mSequence, record); break;
        case REQUEST_LOCK: mpListener->onLockFailed(request->mSequence, record); break;
        default: mpListener->onRequestRefused(request->mSequence, request->mId, record); break;
    }
}

s32 VxNetLanSession::finishFailed(VxNetRequest* request, bool failsService) {
    VxNetFatal record;
    request->getFatal(&record);
    // Create and join pass true, because they have already rewritten the record and the member
    // table. Search and lock pass false and leave the service usable.
    if (failsService) setFatal(&record);
    reportError(1, record);
    if (mpListener && request->mIsNeedAnswer) tellFailed(request, record);
    return 1;
}

bool VxNetLanSession::answerIfFailed(VxNetRequest* request) {
    VxNetFatal record;
    // Callers test mpListener and mIsNeedAnswer before calling this, in the same condition, since
    // the failure is told without another test.
    if (!answerFailed(request, &record)) return false;
    tellFailed(request, record);
    return true;
}

s32 VxNetLanSession::runCreate(VxNetRequest* request) {
    Guard guard(*this);
    const VxNetCreatePayload* payload = static_cast<const VxNetCreatePayload*>(request->getPayload());
    // Leaving the switch by break runs the next phase in the same step, so a create normally
    // passes from Check to Answer in one call.
    for (;;) {
        const CreatePhase phase = phaseOf<CreatePhase>(request);
        switch (phase) {
            case CreatePhase::Check: {
                if (!payload || !payload->mHasInfo) {
                    request->setFatal(E_CREATE_ARGUMENT, 1, kNoNative);
                    setPhase(request, CreatePhase::Refused);
                    break;
                }
                if (!payload->mHasAttributes) {
                    request->setFatal(E_CREATE_ARGUMENT, 2, kNoNative);
                    setPhase(request, CreatePhase::Refused);
                    break;
                }
                s32 maxMembers = static_cast<s32>(request->mArguments[0]);
                s32 privateSlots = static_cast<s32>(request->mArguments[1]);
                // The maximum is limited first because the private slots are limited by it. Asking
                // for 4 members with 6 private slots gives 4 private and 0 public, provided the
                // table holds 4.
                maxMembers = maxMembers < 0 ? 0 : (maxMembers > kMaxMembers ? kMaxMembers : maxMembers);
                privateSlots = privateSlots < 0 ? 0 : (privateSlots > maxMembers ? maxMembers : privateSlots);
                mRecord.mMaxMembers = maxMembers;
                mRecord.mPrivateSlots = privateSlots;
                mRecord.mPublicSlots = maxMembers - privateSlots;
                mRecord.mMemberNum = mRecord.mPrivateMembers = mRecord.mPublicMembers = 0;
                mRecord.mSessionKey = VxNetSessionKey{};
                // Gives mSelf its id and address, which the AddSelf phase puts into the host's own
                // entry.
                makeSelf();
                std::memcpy(mRecord.mInfo, payload->mInfo, sizeof mRecord.mInfo);
                setAttributes(&payload->mAttributes);
                resetMembers();
                setPhase(request, CreatePhase::Enter);
                break;
            }
            case CreatePhase::Enter:
                // Set before AddSelf, since addMember picks a slot for index -1 only on a host.
                // The list counts as complete because a host has nobody to wait for.
                mIsHost = 1;
                mInSession = 1;
                mListComplete = 1;
                mLocked = 0;
                mRecord.mSessionKey = newSessionKey();
                setPhase(request, CreatePhase::AddSelf);
                break;
            case CreatePhase::AddSelf: {
                VxNetMemberDesc d;
                d.mIndex = -1;
                d.mIsLocal = 1;
                d.mIsHost = 1;
                d.mHostCapable = 1;
                d.mExisting = 1;
                // With no public slots the host has to take a private one, or addMember would
                // refuse it. A session with a maximum of 0 is refused either way and the create
                // fails.
                d.mIsPrivate = mRecord.mPublicSlots == 0 ? 1 : 0;
                d.mToken = 0;
                d.mId = mSelf.mId;
                d.mSessionKey = mRecord.mSessionKey;
                d.mIp = mSelfAddress.ip;
                d.mP2pPort = mAddressP2p.port;
                d.mPrivatePort = mAddressPrivate.port;
                copyName(d.mName, mSelfIdText);
                const s32 r = addMember(d);
                if (r != 0) {
                    request->setFatal(E_CREATE_ADD, r, kNoNative);
                    setPhase(request, CreatePhase::Failed);
                } else {
                    setPhase(request, CreatePhase::AwaitSelf);
                }
                break;
            }
            case CreatePhase::AwaitSelf:
                if (!mpSelfMember) return 0;
                setPhase(request, CreatePhase::Answer);
                break;
            case CreatePhase::Answer: {
                // Set even when nobody wants an answer: onRouteOpened announces later members only
                // once this machine is announced.
                mpSelfMember->mAnnounced = 1;
                if (!mpListener || !request->mIsNeedAnswer || answerIfFailed(request)) return 1;
                mpListener->onCreated(request->mSequence, mpSelfMember->mDesc.mIndex, mpSelfMember->mInfo, mRecord);
                mpListener->onHostChanged(mpSelfMember->mDesc.mIndex, mpSelfMember->mInfo);
                mpListener->onLockChanged(mLocked != 0);
                return 1;
            }
            default:
                VX_ASSERT(phase == CreatePhase::Failed || phase == CreatePhase::Refused);
                return finishFailed(request, true);  // a failed create fails the service
        }
    }
}

void VxNetLanSession::askAttributes() {
    for (s32 i = 0; i < mResults.mCount; ++i) {
        // Results whose attributes have arrived are skipped, so a repeated round reaches only the
        // hosts still silent.
        if (mResultDetail[i]) continue;
        VxNetLanFields f;
        f.mSearchNonce = mSearchNonce;
        localAddressFields(&f);
        const VxNetSessionKey& key = mResults.mResults[i].mRecord.mSessionKey;
        sendDiscovery(VxNetLanProtocol::MSG_ATTRIBUTE_REQUEST, f, key.mHostIp, key.mHostPort);
    }
    mAttributesAskedAt = now();
}

s32 VxNetLanSession::runSearch(VxNetRequest* request) {
    Guard guard(*this);
    const VxNetSearchPayload* payload = static_cast<const VxNetSearchPayload*>(request->getPayload());
    const s32 capacity = static_cast<s32>(request->mArguments[0]);
    const u32 options = static_cast<u32>(request->mArguments[1]);
    for (;;) {
        const SearchPhase phase = phaseOf<SearchPhase>(request);
        switch (phase) {
            case SearchPhase::Check:
                if (!payload || !payload->mHasParams) {
                    request->setFatal(E_SEARCH_ARGUMENT, 1, kNoNative);
                    setPhase(request, SearchPhase::Failed);
                } else if (capacity > VxNetLanSearchResults::kCapacity) {
                    request->setFatal(E_SEARCH_ARGUMENT, 2, kNoNative);
                    setPhase(request, SearchPhase::Failed);
                } else {
                    setPhase(request, SearchPhase::Broadcast);
                }
                break;
            case SearchPhase::Broadcast: {
                request->setTimeLimit(kSearchTime);
                mSearchParams = payload->mParams;
                if (mSearchParams.mFilterNum < 0) mSearchParams.mFilterNum = 0;
                if (mSearchParams.mFilterNum > VxNetLanSearchParams::kMaxFilters)
                    mSearchParams.mFilterNum = VxNetLanSearchParams::kMaxFilters;
                mSearchOptions = options;
                // Results and nonce are set up before the request is sent, so that the first
                // answer meets an empty list and the right nonce.
                mResultCapacity = capacity < 0 ? 0 : capacity;
                mDetailNum = 0;
                mResults.mCount = 0;
                std::memset(mResultTime, 0, sizeof mResultTime);
                std::memset(mResultDetail, 0, sizeof mResultDetail);
                mSearchNonce = request->mSequence;
                VxNetLanFields f;
                f.mSearchNonce = mSearchNonce;
                f.mSearchFlag = true;
                f.mSlots = 1;
                localAddressFields(&f);
                VxNetInterface* net = VxNetInterface::getInstance();
                f.mKeyHash = net ? net->getApplicationKeyHash() : 0;
                sendDiscovery(VxNetLanProtocol::MSG_SEARCH_REQUEST, f, platform::net::kBroadcastIp,
                              mAddressPublic.port);
                mSearchStartTime = now();
                setPhase(request, SearchPhase::Collect);
                return 0;
            }
            case SearchPhase::Collect: {
                // A full list ends the wait early, so a caller asking for one session does not
                // wait out the time limit once it is found.
                if (!request->isTimedOut() && mResults.mCount < mResultCapacity) return 0;
                VxNetFatal record;
                const bool failed = answerFailed(request, &record);
                if (mpListener && request->mIsNeedAnswer && !failed) {
                    mpListener->onSearchResults(mResults);
                    // Bit 1 of the options asks for the answer times and bit 0, tested below, for
                    // the attributes. The results are handed out here already, before any
                    // attributes are requested; onSearchDone marks the end.
                    if (mSearchOptions & 2)
                        for (s32 i = 0; i < mResults.mCount; ++i) mpListener->onSearchResultTime(i, &mResultTime[i]);
                }
                if (!(mSearchOptions & 1) || failed) {
                    setPhase(request, SearchPhase::Answer);
                    break;
                }
                askAttributes();
                // The attributes get a time limit of their own, since the first one has usually
                // run out by now.
                request->setTimeLimit(kSearchTime);
                setPhase(request, SearchPhase::Details);
                return 0;
            }
            case SearchPhase::Details:
                // With no results, 0 is not less than 0 and the phase ends at the next step. Hosts
                // that stay silent until the time limit do not fail the search; their results just
                // lack attributes.
                if (!request->isTimedOut() && mDetailNum < mResults.mCount) {
                    // A request or its answer may have been lost: the hosts
                    // that have not answered are asked again.
                    if (now() - mAttributesAskedAt >= kAskAgainTime) askAttributes();
                    return 0;
                }
                setPhase(request, SearchPhase::Answer);
                break;
            case SearchPhase::Answer:
                if (!mpListener || !request->mIsNeedAnswer || answerIfFailed(request)) return 1;
                mpListener->onSearchDone(request->mSequence);
                return 1;
            default:
                VX_ASSERT(phase == SearchPhase::Failed);
                return finishFailed(request, false);  // the search fails on its own; the service stays usable
        }
    }
}

s32 VxNetLanSession::runJoin(VxNetRequest* request) {
    Guard guard(*this);
    const VxNetJoinPayload* payload = static_cast<const VxNetJoinPayload*>(request->getPayload());
    for (;;) {
        const JoinPhase phase = phaseOf<JoinPhase>(request);
        switch (phase) {
            case JoinPhase::Check:
                if (!payload || !payload->mHasRecord) {
                    request->setFatal(E_JOIN_ARGUMENT, 1, kNoNative);
                    setPhase(request, JoinPhase::Refused);
                } else {
                    setPhase(request, JoinPhase::Prepare);
                }
                break;
            case JoinPhase::Prepare:
                // Set once for the whole join. Asking again does not renew it, so the time for the
                // answer and for the routes comes out of the same limit.
                request->setTimeLimit(kJoinTime);
                mRecord = payload->mRecord;
                // The copied record holds the counts the host reported. addMember counts the
                // members up again as they are entered here, so the old numbers would be counted
                // twice.
                mRecord.mMemberNum = mRecord.mPrivateMembers = mRecord.mPublicMembers = 0;
                mSelf.mIndex = -1;
                mSelf.mToken = 0;
                mSelf.mIsLocal = 1;
                mSelf.mIsHost = 0;
                mSelf.mHostCapable = 1;
                mSelf.mExisting = 0;
                mSelf.mIsPrivate = 0;
                makeSelf();
                // makeSelf has just put this machine's own id here, but in a join the name must
                // come from the host, whose entry sets it.
                std::memset(mSessionName, 0, sizeof mSessionName);
                resetMembers();
                setPhase(request, JoinPhase::Enter);
                break;
            case JoinPhase::Enter:
                mIsHost = 0;
                // Set before the request goes out, because handleMember ignores introductions
                // while mInSession is 0.
                mInSession = 1;
                mListComplete = 0;
                mLocked = 0;
                setPhase(request, JoinPhase::Ask);
                break;
            case JoinPhase::Ask: {
                if (request->isTimedOut()) {
                    request->setFatal(E_JOIN_TIMEOUT, 3, kNoNative);
                    setPhase(request, JoinPhase::Failed);
                    break;
                }
                VxNetLanFields f;
                f.mSlots = 1;
                f.mMemberIsPrivate = mSelf.mIsPrivate != 0;
                copyName(f.mMemberName, mSelfIdText);
                f.mMemberId = mSelf.mId;
                localAddressFields(&f);
                f.mSessionNonce = mRecord.mSessionKey.mNonce;
                f.mSignature = VxNetLanProtocol::getSignature();
                if (!sendDiscovery(VxNetLanProtocol::MSG_JOIN_REQUEST, f, mRecord.mSessionKey.mHostIp,
                                   mRecord.mSessionKey.mHostPort))
                    return 0;  // not sent whole: again next step
                // Cleared only after a send that went through. The guard is held, and answers
                // count only in AwaitAnswer, so none can come between the send and this line.
                mJoinAnswered = 0;
                mJoinResult = 0;
                mJoinAskedAt = now();
                setPhase(request, JoinPhase::AwaitAnswer);
                return 0;
            }
            case JoinPhase::AwaitAnswer: {
                if (!mJoinAnswered) {
                    if (!request->isTimedOut()) {
                        if (now() - mJoinAskedAt < kAskAgainTime) return 0;
                        // The request or its answer may have been lost: ask again.
                        setPhase(request, JoinPhase::Ask);
                        break;
                    }
                    request->setFatal(E_JOIN_TIMEOUT, 4, kNoNative);
                    setPhase(request, JoinPhase::Failed);
                    break;
                }
                if (mJoinResult != 0) {
                    request->setFatal(mJoinResult, 0, kNoNative);
                    setPhase(request, JoinPhase::Failed);
                    break;
                }
                // Index, token and private mark were filled by takeJoinAnswer. As the index is not
                // -1, addMember enters the machine in the slot that the host named.
                VxNetMemberDesc d = mSelf;
                d.mIsLocal = 1;
                d.mHostCapable = mHostCapable;
                d.mExisting = 1;
                d.mSessionKey = mRecord.mSessionKey;
                d.mIp = mSelfAddress.ip;
                d.mP2pPort = mAddressP2p.port;
                d.mPrivatePort = mAddressPrivate.port;
                copyName(d.mName, mSelfIdText);
                const s32 r = addMember(d);
                if (r != 0) {
                    request->setFatal(E_JOIN_ADD, r, kNoNative);
                    setPhase(request, JoinPhase::Failed);
                } else {
                    setPhase(request, JoinPhase::AwaitList);
                }
                break;
            }
            case JoinPhase::AwaitList:
            case JoinPhase::Answer: {
                // A removed host and a host with a lost route both end the join. The phase number
                // goes into the record as detail: 5 while waiting for the list, 6 at the answer.
                if (!mpHostMember || mpHostMember->mRoute.mRouteState == VxNetRouteState::None) {
                    request->setFatal(E_JOIN_HOST_GONE, static_cast<s32>(phase), kNoNative);
                    setPhase(request, JoinPhase::Failed);
                    break;
                }
                if (phase == JoinPhase::AwaitList) {
                    // Two things must hold: the host has sent the end of its list, and the routes
                    // to the existing members are open. Members who joined later are not marked as
                    // existing, so a steady flow of newcomers cannot hold up the join.
                    bool complete = mListComplete != 0;
                    for (const Member& m : mMembers)
                        if (m.mUsed && m.mExisting && !m.mDesc.mIsLocal &&
                            m.mRoute.mRouteState != VxNetRouteState::Open)
                            complete = false;
                    if (complete) {
                        setPhase(request, JoinPhase::Answer);
                        break;
                    }
                    if (!request->isTimedOut()) return 0;
                    giveUpJoin();
                    request->setFatal(E_JOIN_INCOMPLETE, 0, kNoNative);
                    setPhase(request, JoinPhase::GivingUp);
                    return 0;
                }
                mpSelfMember->mAnnounced = 1;
                if (mpListener && request->mIsNeedAnswer && !answerIfFailed(request)) {
                    mpListener->onJoined(request->mSequence, mpSelfMember->mDesc.mIndex, mpSelfMember->mInfo, mRecord);
                    if (mpSelfMember == mpHostMember)
                        mpListener->onHostChanged(mpSelfMember->mDesc.mIndex, mpSelfMember->mInfo);
                    mpListener->onLockChanged(mLocked != 0);
                }
                // The listener hears of its own join before it hears of the others. Members whose
                // route is not open yet are left out here and announced by onRouteOpened, now that
                // this machine is announced.
                for (Member& m : mMembers)
                    if (m.mUsed && &m != mpSelfMember && !m.mAnnounced && m.mRoute.mRouteState == VxNetRouteState::Open)
                        announce(&m);
                return 1;
            }
            case JoinPhase::GivingUp:
                // The failure closes the routes: the notices go out first.
                if (now() < mGiveUpAt) return 0;
                setPhase(request, JoinPhase::Failed);
                break;
            default:
                VX_ASSERT(phase == JoinPhase::Failed || phase == JoinPhase::Refused);
                return finishFailed(request, true);  // a failed join fails the service
        }
    }
}

void VxNetLanSession::giveUpJoin() {
    // The host has taken this machine in and named the members it holds; a
    // member that never opened its route within the join's time is most
    // likely a machine gone without a word (killed, or a join of its own
    // given up) that the host still holds until its route falls silent.
    // Left alone, each machine's join would wait for the one before it in
    // vain and leave a member behind for the next one to wait for: the
    // host hears of both at once instead.
    mGiveUpAt = now() + kGiveUpTime;
    // Without an open route to the host no notice can be sent, but the waiting time is set above
    // in any case, so GivingUp still ends.
    if (!mpHostMember || mpHostMember->mRoute.mRouteState != VxNetRouteState::Open) return;
    for (const Member& m : mMembers)
        if (m.mUsed && m.mExisting && !m.mDesc.mIsLocal && &m != mpHostMember &&
            m.mRoute.mRouteState != VxNetRouteState::Open)
            sendMemberGone(mpHostMember, &m);
    // Sent last on purpose. On this notice the host removes this machine and closes the route, so
    // notices sent after it would not be taken.
    if (mpSelfMember) sendMemberGone(mpHostMember, mpSelfMember);
}

s32 VxNetLanSession::runLeave(VxNetRequest* request) {
    Guard guard(*this);
    for (;;) {
        const LeavePhase phase = phaseOf<LeavePhase>(request);
        switch (phase) {
            case LeavePhase::CloseRoutes:
                if (mInSession) {
                    // The next migration step sees the running leave, aborts and clears the
                    // candidate, so this wait ends by itself.
                    if (mpHostCandidate) return 0;  // the migration ends first
                    for (Member& m : mMembers) {
                        if (!m.mUsed) continue;
                        if (m.mRoute.mRouteState == VxNetRouteState::Open && mpListener)
                            mpListener->closeRoute(m.mRoute.mRoute);
                        loseRoute(&m);
                    }
                    // From here on searches, joins and introductions are ignored.
                    mInSession = 0;
                }
                setPhase(request, mIsDestroying ? LeavePhase::Answer : LeavePhase::DropSockets);
                break;
            case LeavePhase::DropSockets:
                // Without sockets the service cannot search, create or join
                // again; the layer above makes a new one.
                delete mpPrivateSocket;
                delete mpPublicSocket;
                mpPrivateSocket = nullptr;
                mpPublicSocket = nullptr;
                setPhase(request, LeavePhase::Answer);
                break;
            default:
                VX_ASSERT(phase == LeavePhase::Answer);
                // The members vanish without onMemberLeft; the listener gets the single onLeft
                // instead.
                resetMembers();
                if (mpListener && request->mIsNeedAnswer) mpListener->onLeft(request->mSequence);
                return 1;
        }
    }
}

s32 VxNetLanSession::runLock(VxNetRequest* request) {
    Guard guard(*this);
    const u8 wanted = request->mArguments[0] != 0 ? 1 : 0;
    for (;;) {
        const LockPhase phase = phaseOf<LockPhase>(request);
        switch (phase) {
            case LockPhase::Check:
                if (!mInSession || !mIsHost) {
                    request->setFatal(E_LOCK_NOT_HOST, 0, kNoNative);
                    setPhase(request, LockPhase::Failed);
                } else if (wanted == mLocked) {
                    setPhase(request, LockPhase::Answer);
                } else {
                    // Takes effect before anyone is told, so new join requests are refused while
                    // the notices still wait for routes.
                    mLocked = wanted;
                    setPhase(request, LockPhase::Tell);
                }
                break;
            case LockPhase::Tell: {
                if (isFatal()) {
                    // A failed service does not wait for routes any more.
                    VxNetFatal record;
                    getFatal(&record);
                    request->setFatal(&record);
                    setPhase(request, LockPhase::Failed);
                    break;
                }
                // sendMember drops messages for routes that are not open, so sending now would
                // leave a member still connecting without the new state.
                if (!allRoutesOpen()) return 0;
                VxNetLanFields f;
                f.mLocked = mLocked != 0;
                for (const Member& m : mMembers)
                    if (m.mUsed && m.mAnnounced && &m != mpSelfMember)
                        sendMember(&m, VxNetLanProtocol::MSG_LOCK_STATE, f);
                setPhase(request, LockPhase::Answer);
                break;
            }
            case LockPhase::Answer:
                if (!mpListener || !request->mIsNeedAnswer || answerIfFailed(request)) return 1;
                mpListener->onLockDone(request->mSequence, wanted != 0);
                return 1;
            default: VX_ASSERT(phase == LockPhase::Failed); return finishFailed(request, false);
        }
    }
}
