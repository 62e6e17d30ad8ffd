#pragma once
// What a session knows about itself and its peers: sixteen member records
// (by member index) and sixteen route records (by route index), which
// member is the host and which the local machine, the session state bits,
// the local session key and name, the ring of route keys seen recently, and
// the rate meters of broadcast traffic. A member is bound to exactly one
// route and a route to at most one member.

#include "engine/network/Member.h"
#include "engine/network/Route.h"

namespace nNetwork {

class SessionDatabase : public VxObject {
    VX_DTI_DECLARE(SessionDatabase)

public:
    static constexpr u32 kMembers = 16;
    static constexpr u32 kRoutes = 16;
    static constexpr u32 kRouteKeyHistory = 128;
    static constexpr u32 kNameSize = 64;
    // "SESSION STATE" bits.
    static constexpr u32 STATE_IN_SESSION = 0x01;
    static constexpr u32 STATE_LOCKED = 0x02;
    static constexpr u32 STATE_FLAG = 0x04;
    static constexpr u32 STATE_MATCH_LIST = 0x08;
    static constexpr u32 STATE_TERMINATE_LIST = 0x10;

    // Bytes and counts of broadcast sub-records over two seconds.
    struct RateRecord {
        Route::RateMeter mMeter;
        u32 mRate = 0;  // bits per second
        u32 mInterval = 0;  // ms between sub-records

        void count(u32 bytes) { mMeter.count(bytes); }
        void step(u32 elapsed) { mMeter.step(elapsed, mRate, mInterval); }
    };

    SessionDatabase() = default;
    ~SessionDatabase() override = default;

    // mHostIndex, mSelfIndex, "SESSION STATE", "mSelfKey",
    // "BroadcastSendRate", "BroadvastRecvRate".
    void registerProperties(VxPropertyList* list) override;

    // Member or route 0-15, or null.
    Member* getMember(s32 index) {
        return index >= 0 && index < static_cast<s32>(kMembers) ? &mMember[index] : nullptr;
    }
    Route* getRoute(s32 index) { return index >= 0 && index < static_cast<s32>(kRoutes) ? &mRoute[index] : nullptr; }
    bool isInSession() const { return (mSessionState & STATE_IN_SESSION) != 0; }

    // The route bound to the valid member of that index, or -1.
    s32 getMemberRoute(s32 member) const;
    // The first member whose Id is the key, -1 when none.
    s32 findMemberById(u32 key) const;
    // The first route whose peer unique id is the same as the id, -1 when
    // none.
    s32 findRouteByAddress(const VxNetUniqueId& id) const;
    // The first route whose peer route key is the key, -1 when none.
    s32 findRouteByKey(u32 key) const;

    // Route-key history: the ring starts over with the local key as its
    // first entry; a key is added at the next position; a key is known when
    // any entry holds it (0 never is).
    void resetRouteKeys(u32 selfKey);
    void addRouteKey(u32 key);
    bool isKnownRouteKey(u32 key) const;

    Member mMember[kMembers];
    Route mRoute[kRoutes];
    s32 mHostIndex = -1;
    s32 mSelfIndex = -1;
    u32 mSessionState = 0;
    u32 mSelfKey = 0;
    char mSelfName[kNameSize] = {};
    u32 mRouteKeyHistory[kRouteKeyHistory] = {};
    u32 mRouteKeyNext = 0;
    RateRecord mBroadcastSend;
    RateRecord mBroadcastRecv;
};

}  // namespace nNetwork
