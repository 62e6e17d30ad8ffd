#include "engine/network/Connect.h"

#include "engine/core/VxPropertyList.h"
#include "engine/network/Session.h"
#include "engine/network/SessionDatabase.h"
#include "engine/network/Transport.h"

namespace nNetwork {

VX_DTI_DEFINE_NAMED(Connect, "nNetwork::Connect", VxObject, 0);

Connect::~Connect() {
    if (mpP2p) {
        mpP2p->clearListener();
        delete mpP2p;
        mpP2p = nullptr;
    }
}

void Connect::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_BOOL>(this, "mQualityCheck", &mQualityCheck);
    list->addMember<VX_TYPE_BOOL>(this, "mLinkState", &mLinkState);
}

void Connect::update() {
    if (mpSession && mpP2p) mpP2p->update();
}

void Connect::setLink(VxNetPeerChannelBase* channel) {
    if (mpP2p && mpP2p != channel) {
        mpP2p->clearListener();
        delete mpP2p;
    }
    mpP2p = channel;
    if (mpP2p) mpP2p->setListener(this);
}

s32 Connect::sendOverLink(s32 peer, const void* data, u32 size) {
    if (!mpP2p) return 0;
    return mpP2p->send(peer, data, static_cast<s32>(size));
}

bool Connect::setDetour(s32 route, s32 relayRoute, u32 delay, const u8* hops, u32 count) {
    SessionDatabase* db = mpSession ? mpSession->getDatabase() : nullptr;
    if (!mLinkState || !db || count == 0 || !hops || route == relayRoute) return false;
    Route* r = db->getRoute(route);
    const Route* d = db->getRoute(relayRoute);
    if (!r || !d || d->mForwardNum > Route::kMaxRelays - 1 || d->mForwardNum + count > Route::kMaxRelays - 1)
        return false;
    for (u32 i = 0; i < count; ++i) {
        if (hops[i] >= SessionDatabase::kMembers) return false;
        for (u32 k = 0; k < d->mForwardNum; ++k)
            if (d->mRelayPath[k] == hops[i]) return false;
    }
    u8 path[Route::kMaxRelays];
    u32 pacing[Route::kMaxRelays];
    u32 n = 0;
    for (u32 k = 0; k < d->mForwardNum; ++k, ++n) {
        path[n] = d->mRelayPath[k];
        pacing[n] = d->mPacing;
    }
    for (u32 i = 0; i < count; ++i, ++n) {
        path[n] = hops[i];
        pacing[n] = delay;
    }
    for (u32 k = 0; k < n; ++k) {
        r->mRelayPath[k] = path[k];
        r->mRelayPacing[k] = pacing[k];
    }
    r->mForwardNum = n;
    r->mDirectIndex = d->mDirectIndex;
    return true;
}

void Connect::onReceived(s32 index, const void* data, s32 size) {
    if (!mpSession || size < 0) return;
    if (Transport* transport = mpSession->getTransport()) transport->receivePacket(data, static_cast<u32>(size), index);
}

}  // namespace nNetwork
