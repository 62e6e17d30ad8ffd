#include "engine/network/Session.h"

#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxNetObject.h"
#include "engine/core/VxPropertyList.h"
#include "engine/network/Connect.h"
#include "engine/network/ProtocolStandard.h"
#include "engine/network/RpcNetSystem.h"
#include "engine/network/SessionDatabase.h"
#include "engine/network/Transport.h"
#include "engine/network/cRemoteCall.h"

namespace nNetwork {

VX_DTI_DEFINE_NAMED(SessionDriver, "nNetwork::SessionDriver", VxObject, 0);
VX_DTI_DEFINE_NAMED(Session, "nNetwork::Session", VxObject, 0);

namespace {

// The code a route is closed with when its peer announced that it leaves.
constexpr u32 kPeerLeft = 0x8001003Cu;
constexpr u32 kNoNative = 0x80000000u;

class RpcHandler : public ReceiveHandler {
public:
    explicit RpcHandler(Session* session) : mpSession(session) {}
    void receive(s32 sender, const void* data, u32 length) override { mpSession->onRpc(sender, data, length); }
    VxObject* getOwner() const override { return mpSession; }

private:
    Session* mpSession;
};

}  // namespace

void SessionDriver::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_S32>(this, "mState", &mState);
}

Session::Session() {
    mDriver.mpSession = this;
    mTagChecker.setSession(this);
    RpcHandler* handler = new RpcHandler(this);
    mCallback.setHandler(TAG_RPC, handler, false, false);
    handler->release();
}

Session::~Session() {
    mCallback.removeHandler(TAG_RPC);
    mTagChecker.reset();
    // The transport's protocols give their blocks back while the database
    // (their routes) is still there.
    delete mpTransport;
    mpTransport = nullptr;
    delete mpConnect;
    mpConnect = nullptr;
    delete mpDatabase;
    mpDatabase = nullptr;
}

void Session::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mAttr", &mAttr);
    list->addMember<VX_TYPE_U32>(this, "mUserIndex", &mUserIndex);
    list->addMember<VX_TYPE_U32>(this, "mService", &mService);
}

bool Session::init(BlockPool* pool) {
    if (!pool || mpDatabase) return false;
    mpBlockPool = pool;
    mCallback.setPool(pool);
    mpDatabase = new SessionDatabase();
    mpConnect = new Connect();
    mpConnect->attach(this);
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

void Session::updateTransport() {
    if (mpTransport) mpTransport->update();
}

void Session::updateCallbacks() {
    mCallback.update();
    if (mpConnect) mpConnect->update();
    for (u32 route = 0; route < Callback::kRoutes; ++route) mCallback.getQueue(route).account();
}

Route* Session::getRoute(s32 index) { return mpDatabase ? mpDatabase->getRoute(index) : nullptr; }

Member* Session::getMember(s32 index) { return mpDatabase ? mpDatabase->getMember(index) : nullptr; }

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
    return mCallback.deliver(tag, route < 0 ? -1 : route, member, data, length);
}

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
    return (((target & TARGET_GROUP_MASK) >> 8) & m.mGroup) != 0;
}

bool Session::deliverLocal(const void* data, u32 size, u32 tag, s32 member) {
    return mCallback.deliver(tag, -1, member, data, size);
}

bool Session::sendToMember(s32 member, const void* data, u32 size, u32 flags, u32 tag, u32 sequence) {
    const s32 route = mpDatabase->getMemberRoute(member);
    if (route < 0 || !mpTransport) return true;
    return mpTransport->send(data, size, route, flags, tag, sequence);
}

bool Session::send(const void* data, u32 size, u32 target, u32 flags, u32 tag) {
    if (!mpDatabase || tag >= Callback::kTags) return false;
    const bool inSession = mpDatabase->isInSession();
    u32 sequence = 0;
    if ((flags & (SEND_MEMBER_SEQUENCE | SEND_RELIABLE)) == (SEND_MEMBER_SEQUENCE | SEND_RELIABLE) && inSession) {
        if (Member* self = mpDatabase->getMember(mpDatabase->mSelfIndex)) sequence = self->nextTag();
    }
    if (flags & SEND_ROUTE) {
        if (target >= SessionDatabase::kRoutes || !mpTransport) return true;
        return mpTransport->send(data, size, static_cast<s32>(target), flags, tag, sequence);
    }
    if (!inSession) {
        if (target == TARGET_SELF || target == TARGET_ALL) return deliverLocal(data, size, tag, -1);
        return true;
    }
    const s32 self = mpDatabase->mSelfIndex;
    if (target <= TARGET_SELF) {
        if (target == TARGET_SELF || static_cast<s32>(target) == self) return deliverLocal(data, size, tag, self);
        if (target >= SessionDatabase::kMembers || !mpDatabase->mMember[target].mValid) return true;
        return sendToMember(static_cast<s32>(target), data, size, flags, tag, sequence);
    }
    bool ok = true;
    for (s32 i = 0; i < static_cast<s32>(SessionDatabase::kMembers); ++i)
        if (i != self && selects(i, target)) ok = sendToMember(i, data, size, flags, tag, sequence) && ok;
    if (selects(self, target)) ok = deliverLocal(data, size, tag, self) && ok;
    return ok;
}

bool Session::sendRpc(u32 target, cRemoteCall* message) {
    u8 buffer[cRemoteCall::kMaxSize];
    VxMemoryStream stream(buffer, sizeof buffer, VxMemoryStream::FLAG_WRITE);
    if (!writeRemoteCall(&stream, message)) return false;
    return send(buffer, stream.tell(), target, SEND_RELIABLE, TAG_RPC);
}

void Session::onRpc(s32 sender, const void* data, u32 size) {
    if (!data || !mpDatabase) return;
    VxMemoryStream stream(const_cast<void*>(data), size, VxMemoryStream::FLAG_READ);
    cRemoteCall* message = readRemoteCall(&stream);
    if (!message) return;
    if (message->getDTI() == &RpcNetSystem_Leave::DTI) {
        if (Route* route = mpDatabase->getRoute(mpDatabase->getMemberRoute(sender)))
            route->recordError(kPeerLeft, 0, kNoNative);
    }
    mTagChecker.onRpc(sender, message);
    delete message;
}

}  // namespace nNetwork
