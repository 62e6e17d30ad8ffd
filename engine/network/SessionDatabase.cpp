#include "engine/network/SessionDatabase.h"

#include "engine/core/VxPropertyList.h"

namespace nNetwork {

VX_DTI_DEFINE_NAMED(SessionDatabase, "nNetwork::SessionDatabase", VxObject, 0);

void SessionDatabase::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_S32>(this, "mHostIndex", &mHostIndex);
    list->addMember<VX_TYPE_S32>(this, "mSelfIndex", &mSelfIndex);
    list->addMember<VX_TYPE_U32>(this, "SESSION STATE", &mSessionState);
    list->addMember<VX_TYPE_U32>(this, "mSelfKey", &mSelfKey);
    list->addMember<VX_TYPE_U32>(this, "BroadcastSendRate", &mBroadcastSend.mRate);
    list->addMember<VX_TYPE_U32>(this, "BroadvastRecvRate", &mBroadcastRecv.mRate);
}

s32 SessionDatabase::getMemberRoute(s32 member) const {
    if (member < 0 || member >= static_cast<s32>(kMembers) || !mMember[member].mValid) return -1;
    const s32 route = mMember[member].mRouteIndex;
    return route >= 0 && route < static_cast<s32>(kRoutes) ? route : -1;
}

s32 SessionDatabase::findMemberById(u32 key) const {
    for (u32 i = 0; i < kMembers; ++i)
        if (mMember[i].mId == key) return static_cast<s32>(i);
    return -1;
}

s32 SessionDatabase::findRouteByAddress(const VxNetUniqueId& id) const {
    for (u32 i = 0; i < kRoutes; ++i)
        if (mRoute[i].mPeerUniqueId.sameAs(id)) return static_cast<s32>(i);
    return -1;
}

s32 SessionDatabase::findRouteByKey(u32 key) const {
    for (u32 i = 0; i < kRoutes; ++i)
        if (mRoute[i].mPeerRouteKey == key) return static_cast<s32>(i);
    return -1;
}

void SessionDatabase::resetRouteKeys(u32 selfKey) {
    for (u32& k : mRouteKeyHistory) k = 0;
    mRouteKeyNext = 0;
    addRouteKey(selfKey);
}

void SessionDatabase::addRouteKey(u32 key) {
    mRouteKeyHistory[mRouteKeyNext] = key;
    mRouteKeyNext = (mRouteKeyNext + 1) % kRouteKeyHistory;
}

bool SessionDatabase::isKnownRouteKey(u32 key) const {
    if (key == 0) return false;
    for (u32 k : mRouteKeyHistory)
        if (k == key) return true;
    return false;
}

}  // namespace nNetwork
