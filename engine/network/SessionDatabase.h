#pragma once
// What a session knows about itself and its peers: sixteen member records
// (by member index) and sixteen route records (by route index), which
// member is the host and which the local machine, the session state bits,
// the local session key and name, the ring of route keys seen recently, and
// the rate meters of broadcast traffic, the results of the last search and
// the record of the current session. A member is bound to exactly one route
// and a route to at most one member. Member and result indexes from outside
// are checked: an index past the tables is never valid.

#include "engine/network/Member.h"
#include "engine/network/Route.h"
#include "engine/network/SessionViews.h"
#include "engine/network/VxNetLanSessionRecord.h"

class VxNetLanSession;

namespace nNetwork {

class SessionDatabase : public VxObject {
    VX_DTI_DECLARE(SessionDatabase)

public:
    static constexpr u32 kMembers = 16;
    static constexpr u32 kRoutes = 16;
    static constexpr u32 kRouteKeyHistory = 128;
    static constexpr u32 kNameSize = 64;
    static constexpr u32 kResults = 32;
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

    // Binds the views to the results and the session record.
    SessionDatabase();
    ~SessionDatabase() override = default;

    // mResultCount, "SEARCH RESULT LIST", "SESSION INFO", "MEMBER LIST",
    // "ROUTE LIST", mHostIndex, mSelfIndex, "SESSION STATE", "mSelfKey",
    // "BroadcastSendRate", "BroadvastRecvRate".
    void registerProperties(VxPropertyList* list) override;

    // Members reset; session record, local name and state cleared; no host
    // and no local member; rate records cleared. The local key, the search
    // results and the routes stay.
    void reset();
    void clearResults() { mResultCount = 0; }
    // The service's results (count limited to 32), answer times cleared;
    // null empties the results.
    void copyResults(const VxNetLanSearchResults* list);
    // Result i's attributes and answer time (null clears it); nothing for
    // an index outside 0-31.
    void setResultAttributes(s32 i, const VxNetSessionAttributes& attributes);
    void setResultTime(s32 i, const u64* time);
    // The slot's Valid flag; false for an index outside 0-15.
    bool getMemberFlags(s32 index) const;
    // The local member enters slot index (0-15) with the service's info.
    void addSelf(s32 index, const VxNetMemberInfo& info);
    // Another member enters slot index, bound to the first route that leads
    // to its unique id and has no member yet; nothing without one, for a
    // slot in use or an index outside 0-15.
    void addMember(s32 index, const VxNetMemberInfo& info);
    void removeMember(s32 index, const VxNetMemberInfo& info);
    // The host flag moves to the slot when it is valid; otherwise the old
    // host's flag is cleared and mHostIndex stays.
    void setHost(s32 index);
    // The service's current record into mSessionInfo, keeping the own
    // counts unless takeCounts and the attributes unless takeAttribute.
    void refresh(VxNetLanSession* service, bool takeAttribute, bool takeCounts);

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

    u32 mResultCount = 0;
    VxNetLanSearchResult mResult[kResults];
    u64 mResultTime[kResults] = {};
    SearchResultListPtr mResultView;
    VxNetLanSessionRecord mSessionInfo = {};
    SessionRecordPtr mSessionInfoView;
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
