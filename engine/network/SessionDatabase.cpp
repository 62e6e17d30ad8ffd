/*
 * Keeps the tables of members, routes and search results in step with each other. A member enters
 * through addSelf or addMember, which fill its slot and raise the member counts together;
 * removeMember clears the slot, frees the route and lowers the counts again. A remote member gets
 * its key and name from its route, so the route must be filled before addMember runs. Search
 * results are copied in first, and their attributes and answer times then follow by index.
 */
#include "engine/network/SessionDatabase.h"

#include <cstring>

#include "engine/core/VxNetObject.h"
#include "engine/core/VxPropertyList.h"
#include "engine/network/VxNetLanSession.h"

namespace nNetwork {

VX_DTI_DEFINE_NAMED(SessionDatabase, "nNetwork::SessionDatabase", VxObject, 0);

namespace {

u64 sessionDatabaseNetworkNow() { return VxNetClock::getInstance().getMilliseconds(); }

bool sessionDatabaseIsMemberIndex(s32 index) {
    return index >= 0 && index < static_cast<s32>(SessionDatabase::kMembers);
}

}  // namespace

// The views keep pointers to these arrays, the counter and the record, all inside this object, so
// later copies and resets write in place and need no new binding.
SessionDatabase::SessionDatabase() {
    mResultView.bind(mResult, mResultTime, &mResultCount);
    mSessionInfoView.bind(&mSessionInfo);
}

void SessionDatabase::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mResultCount", &mResultCount);
    list->addMember<VX_TYPE_CLASS>(this, "SEARCH RESULT LIST", &mResultView);
    list->addMember<VX_TYPE_CLASS>(this, "SESSION INFO", &mSessionInfoView);
    list->addMemberArray<VX_TYPE_CLASS>(this, "MEMBER LIST", mMember);
    list->addMemberArray<VX_TYPE_CLASS>(this, "ROUTE LIST", mRoute);
    list->addMember<VX_TYPE_S32>(this, "mHostIndex", &mHostIndex);
    list->addMember<VX_TYPE_S32>(this, "mSelfIndex", &mSelfIndex);
    list->addMember<VX_TYPE_U32>(this, "SESSION STATE", &mSessionState);
    list->addMember<VX_TYPE_U32>(this, "mSelfKey", &mSelfKey);
    list->addMember<VX_TYPE_U32>(this, "BroadcastSendRate", &mBroadcastSend.mRate);
    list->addMember<VX_TYPE_U32>(this, "BroadvastRecvRate", &mBroadcastRecv.mRate);
}

// The route records keep their mMemberIndex here, and addMember takes only a route whose
// mMemberIndex is below 0, so a route must be released on its own before a new member can use it.
void SessionDatabase::reset() {
    for (Member& m : mMember) m.clear();
    std::memset(&mSessionInfo, 0, sizeof mSessionInfo);
    std::memset(mSelfName, 0, sizeof mSelfName);
    mSessionState = 0;
    mHostIndex = -1;
    mSelfIndex = -1;
    mBroadcastSend = RateRecord();
    mBroadcastRecv = RateRecord();
}

void SessionDatabase::copyResults(const VxNetLanSearchResults* list) {
    mResultCount = 0;
    if (!list) return;
    const s32 limit = static_cast<s32>(kResults);
    // A negative count becomes 0 and a count of 40 becomes 32, so the loop stays inside mResult
    // whatever the list says.
    const s32 count = list->mCount < 0 ? 0 : list->mCount > limit ? limit : list->mCount;
    for (s32 i = 0; i < count; ++i) {
        mResult[i].mRecord = list->mResults[i].mRecord;
        std::memcpy(mResult[i].mSessionName, list->mResults[i].mSessionName, sizeof mResult[i].mSessionName);
        mResult[i].mSessionName[sizeof mResult[i].mSessionName - 1] = '\0';
        mResult[i].mHostId = list->mResults[i].mHostId;
        mResultTime[i] = 0;
    }
    // Set last: until here the count is 0, so it covers only entries that are completely filled.
    mResultCount = static_cast<u32>(count);
}

void SessionDatabase::setResultAttributes(s32 i, const VxNetSessionAttributes& attributes) {
    if (i < 0 || i >= static_cast<s32>(kResults)) return;
    // The write goes through the view into mResult[i] itself, which clamps the length. The index
    // is checked against the table size and not against mResultCount.
    mResultView.mEntry[i].mRecord.mBinary.set(&attributes);
}

void SessionDatabase::setResultTime(s32 i, const u64* time) {
    if (i < 0 || i >= static_cast<s32>(kResults)) return;
    mResultTime[i] = time ? *time : 0;
}

bool SessionDatabase::getMemberFlags(s32 index) const {
    return sessionDatabaseIsMemberIndex(index) && mMember[index].mValid;
}

namespace {

// Copies only what the service knows. The callers add key, name and join time, and set mValid to
// true themselves whatever info says.
void takeInfo(Member& m, const VxNetMemberInfo& info) {
    m.mValid = info.mValid != 0;
    m.mUniqueId = info.mId;
    m.mHost = info.mIsHost != 0;
    m.mPrivate = info.mIsPrivate != 0;
}

}  // namespace

void SessionDatabase::addSelf(s32 index, const VxNetMemberInfo& info) {
    if (!sessionDatabaseIsMemberIndex(index)) return;
    Member& m = mMember[index];
    takeInfo(m, info);
    m.mValid = true;
    if (info.mIsHost) mHostIndex = index;
    m.setFlag<Member::FLAG_SELF>(true);
    // The key and the name are copied from the database, so mSelfKey and mSelfName must be set
    // before this call for the member to carry them.
    m.mId = mSelfKey;
    m.mJoinTime = sessionDatabaseNetworkNow();
    m.mTag = 1;
    std::memcpy(m.mName, mSelfName, sizeof m.mName);
    ++mSessionInfo.mMemberNum;
    ++(info.mIsPrivate ? mSessionInfo.mPrivateMembers : mSessionInfo.mPublicMembers);
    mSelfIndex = index;
}

void SessionDatabase::addMember(s32 index, const VxNetMemberInfo& info) {
    if (!sessionDatabaseIsMemberIndex(index) || mMember[index].mValid) return;
    s32 route = -1;
    // A route in use, with a peer but no member yet, is wanted. If routes 2 and 5 both lead to
    // this id and 2 already has a member, 5 is taken.
    for (u32 i = 0; i < kRoutes && route < 0; ++i)
        if (mRoute[i].mServiceHandle != 0 && mRoute[i].mMemberIndex < 0 && mRoute[i].mPeerUniqueId.sameAs(info.mId))
            route = static_cast<s32>(i);
    if (route < 0) return;
    Route& r = mRoute[route];
    // The binding is stored on both sides, here and in mRouteIndex below, and both must change
    // together.
    r.mMemberIndex = index;
    Member& m = mMember[index];
    takeInfo(m, info);
    m.mValid = true;
    if (info.mIsHost) mHostIndex = index;
    m.mRouteIndex = route;
    m.setFlag<Member::FLAG_SELF>(false);
    m.mId = r.mPeerRouteKey;
    m.mJoinTime = sessionDatabaseNetworkNow();
    std::memcpy(m.mName, r.mPeerName, sizeof m.mName);
    ++mSessionInfo.mMemberNum;
    ++(info.mIsPrivate ? mSessionInfo.mPrivateMembers : mSessionInfo.mPublicMembers);
}

void SessionDatabase::removeMember(s32 index, const VxNetMemberInfo& info) {
    if (!sessionDatabaseIsMemberIndex(index)) return;
    mMember[index].clear();
    for (Route& r : mRoute)
        if (r.mMemberIndex == index) r.mMemberIndex = -1;
    if (mSessionInfo.mMemberNum > 0) --mSessionInfo.mMemberNum;
    // The slot is already cleared, so the kind is read from info. It must be the kind the member
    // entered with, or the private and public counts drift apart. Both counts stop at 0.
    s32& kind = info.mIsPrivate ? mSessionInfo.mPrivateMembers : mSessionInfo.mPublicMembers;
    if (kind > 0) --kind;
}

// The old flag is cleared before the new slot is checked, so two members never carry it through
// this call; naming the current host again clears and sets the same flag.
void SessionDatabase::setHost(s32 index) {
    if (sessionDatabaseIsMemberIndex(mHostIndex) && mMember[mHostIndex].mValid) mMember[mHostIndex].mHost = false;
    if (!sessionDatabaseIsMemberIndex(index) || !mMember[index].mValid) return;
    mMember[index].mHost = true;
    mHostIndex = index;
}

void SessionDatabase::refresh(VxNetLanSession* service, bool takeAttribute, bool takeCounts) {
    if (!service) return;
    // The service's record overwrites the whole of mSessionInfo, so the parts to keep are saved
    // first and put back. With 3 members counted here and 4 in the service's record, the count
    // stays 3 unless takeCounts is true.
    const VxNetLanSessionRecord saved = mSessionInfo;
    service->getSessionRecord(&mSessionInfo);
    if (!takeCounts) {
        mSessionInfo.mMemberNum = saved.mMemberNum;
        mSessionInfo.mPrivateMembers = saved.mPrivateMembers;
        mSessionInfo.mPublicMembers = saved.mPublicMembers;
    }
    if (!takeAttribute) {
        std::memcpy(mSessionInfo.mAttributes, saved.mAttributes, sizeof saved.mAttributes);
        mSessionInfo.mAttributeLength = saved.mAttributeLength;
    }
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

// The zeros mark empty entries, which is why isKnownRouteKey refuses key 0 before it searches.
void SessionDatabase::resetRouteKeys(u32 selfKey) {
    for (u32& k : mRouteKeyHistory) k = 0;
    mRouteKeyNext = 0;
    addRouteKey(selfKey);
}

void SessionDatabase::addRouteKey(u32 key) {
    mRouteKeyHistory[mRouteKeyNext] = key;
    // After position 127 comes (127 + 1) % 128 = 0, so a full ring overwrites its oldest key.
    mRouteKeyNext = (mRouteKeyNext + 1) % kRouteKeyHistory;
}

bool SessionDatabase::isKnownRouteKey(u32 key) const {
    if (key == 0) return false;
    for (u32 k : mRouteKeyHistory)
        if (k == key) return true;
    return false;
}

}  // namespace nNetwork
