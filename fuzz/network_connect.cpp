// The connection manager's and the session's remote-call handlers fed
// arbitrary bodies over a fixture database: four members (the local one,
// two on direct routes, one over a detour), a route in use that no member
// is bound to yet, the link-state exchange on.
//
// Input: chunks of [target][class][length][body]:
//   target below 16: Connect::onRpc on that route index; otherwise
//   Session::onRpc from member (target - 16) (past 15 too);
//   class: the message class (mod 16) whose identifier goes in front of the
//   body; 255 puts nothing in front (the body names its own class);
//   length: the body's length, cut to what is left.
// After each chunk the clock moves on a little and the connection manager
// steps every fourth chunk.
// Checked on every input: nothing breaks memory; hop lists stay within 15
// hops of member indexes 0-15 and lead through routes in range; names stay
// text; relay candidates name routes in range; member records stay bound to
// routes in range.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <cstring>
#include <vector>

#include "engine/core/VxNetObject.h"
#include "engine/network/BlockPool.h"
#include "engine/network/Connect.h"
#include "engine/network/RpcNetSystem.h"
#include "engine/network/Session.h"
#include "engine/network/SessionDatabase.h"
#include "engine/network/TagChecker.h"
#include "engine/network/Transport.h"
#include "engine/network/VxNetPeerChannel.h"
#include "platform/time/Clock.h"

namespace {

using namespace nNetwork;

void check(bool condition) {
    if (!condition) abort();
}

const VxDTI* const kClasses[16] = {
    &RpcNetSystem_RouteKey::DTI,   &RpcNetSystem_RouteKeyAck::DTI,
    &RpcNetSystem_TryConnect::DTI, &RpcNetSystem_HealthCheck::DTI,
    &RpcNetSystem_LinkState::DTI,  &RpcNetSystem_ReqDetour::DTI,
    &RpcNetSystem_AnsDetour::DTI,  &RpcNetSystem_Config::DTI,
    &RpcNetSystem_Core::DTI,       &RpcNetSystem_Leave::DTI,
    &RpcNetSystem_Entry::DTI,      &RpcNetSystem_Match::DTI,
    &RpcNetSystem_Terminate::DTI,  &TagChecker::RpcSyncReq::DTI,
    &TagChecker::RpcSyncAns::DTI,  &cRemoteCall::DTI,
};

// A peer channel that takes every datagram and opens nothing.
class QuietChannel : public VxNetPeerChannelBase {
public:
    QuietChannel() : VxNetPeerChannelBase(nullptr) {}
    ~QuietChannel() override { endDestruction(); }
    void update() override {}
    bool isOpen(s32 index) override { return index >= 0 && index < kPeerCount; }
    s32 send(s32, const void*, s32 size) override { return size; }
    void close(s32) override {}
    bool canStart(VxNetRequest*) override { return true; }
    s32 begin(VxNetRequest*) override { return -1; }
    s32 run(VxNetRequest*) override { return 1; }
    void onFinished(VxNetRequest*) override {}
    void onFailed(VxNetRequest*) override {}

protected:
    void reportServiceFailed(const VxNetFatal&) override {}
    void reportServiceClosed() override {}
};

VxNetUniqueId idOf(u32 member) {
    const u8 value[6] = {10, 0, 0, 1, 0x40, static_cast<u8>(member + 1)};
    VxNetUniqueId id;
    id.set(VxNetUniqueId::KIND_LAN, value, sizeof value);
    return id;
}

constexpr u32 kPool = 1 << 19;
alignas(16) u8 sPoolMemory[kPool];

struct Fixture {
    platform::ManualClock clock;
    BlockPool pool;
    Session* session = nullptr;

    Fixture() {
        clock.setMs(1000000);
        platform::installClock(&clock);
        VxNetClock::getInstance().updateMilliseconds();
        pool.initOver(sPoolMemory, kPool);
    }

    // A fresh session with the fixture's members and routes.
    void build() {
        delete session;
        session = new Session();
        session->init(&pool);
        session->getConnect()->setLink(new QuietChannel());
        session->getConnect()->mLinkState = true;
        session->getConnect()->mQualityCheck = true;
        SessionDatabase* db = session->getDatabase();
        db->mSelfIndex = 0;
        db->mSelfKey = 100;
        db->resetRouteKeys(100);
        db->mSessionState = SessionDatabase::STATE_IN_SESSION;
        db->mSessionInfo.mMemberNum = 4;
        db->mSessionInfo.mPublicMembers = 4;
        session->mSelfId = idOf(0);
        db->mMember[0].mValid = true;
        db->mMember[0].mId = 100;
        for (u32 m = 1; m < 4; ++m) {
            const s32 r = static_cast<s32>(m - 1);
            Route& route = db->mRoute[r];
            route.setPeer(m, idOf(m), nullptr);
            route.mPeerRouteKey = 100 + m;
            route.confirmId();
            route.open(r);
            route.mMemberIndex = static_cast<s32>(m);
            route.mDirectIndex = r;
            session->getTransport()->openRoute(r);
            Member& member = db->mMember[m];
            member.mValid = true;
            member.mId = 100 + m;
            member.mUniqueId = idOf(m);
            member.mRouteIndex = r;
        }
        // Member 3 is reached through member 1.
        db->mRoute[2].mForwardNum = 1;
        db->mRoute[2].mRelayPath[0] = 1;
        db->mRoute[2].mDirectIndex = 0;
        // A route in use that no member is bound to yet.
        db->mRoute[3].setPeer(9, idOf(9), nullptr);
        db->mRoute[3].open(3);
        db->mRoute[3].mDirectIndex = 3;
        session->getTransport()->openRoute(3);
        session->getTagChecker().start();
    }

    void checkInvariants() {
        const SessionDatabase* db = session->getDatabase();
        for (const Route& r : db->mRoute) {
            check(r.mForwardNum <= 15);
            for (u32 k = 0; k < r.mForwardNum; ++k) check(r.mRelayPath[k] <= 15);
            check(r.mDirectIndex >= -1 && r.mDirectIndex < 16);
            check(r.mMemberIndex >= -1 && r.mMemberIndex < 16);
            check(memchr(r.mPeerName, 0, sizeof r.mPeerName) != nullptr);
            for (const Route::RelayCandidate& c : r.mCandidates) check(c.mRoute >= -1 && c.mRoute < 16);
        }
        for (const Member& m : db->mMember) {
            check(m.mRouteIndex >= -1 && m.mRouteIndex < 16);
            check(memchr(m.mName, 0, sizeof m.mName) != nullptr);
        }
    }
};

Fixture& fixture() {
    static Fixture* f = new Fixture();
    return *f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 8192) return 0;
    Fixture& f = fixture();
    f.build();
    size_t at = 0;
    u32 chunk = 0;
    while (at + 3 <= size) {
        const u8 target = data[at];
        const u8 kind = data[at + 1];
        size_t length = data[at + 2];
        at += 3;
        if (length > size - at) length = size - at;
        std::vector<u8> bytes;
        if (kind != 255) {
            const u32 id = kClasses[kind % 16]->getId();
            bytes = {static_cast<u8>(id >> 24), static_cast<u8>(id >> 16), static_cast<u8>(id >> 8),
                     static_cast<u8>(id)};
        }
        bytes.insert(bytes.end(), data + at, data + at + length);
        at += length;
        if (target < 16)
            f.session->getConnect()->onRpc(target, bytes.data(), static_cast<u32>(bytes.size()));
        else
            f.session->onRpc(static_cast<s32>(target) - 16, bytes.data(), static_cast<u32>(bytes.size()));
        f.clock.advanceMs(250);
        VxNetClock::getInstance().updateMilliseconds();
        if (++chunk % 4 == 0) {
            for (Route& r : f.session->getDatabase()->mRoute) r.step(250);
            f.session->getConnect()->update();
        }
        f.checkInvariants();
    }
    return 0;
}
