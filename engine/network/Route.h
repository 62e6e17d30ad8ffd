#pragma once
// The per-peer record of a session: the peer's identities, whether the
// route is open, established and relayed, the sub-record counters, and the
// link statistics that pacing, redundancy, resend timing and bandwidth
// adaptation read: send and receive rate meters, a round-trip histogram
// with quartiles, loss over a window of eight seconds, queue delay,
// bandwidth and send credit. The session database keeps sixteen of them;
// the transport and the connection manager write the plain fields.

#include "engine/core/VxNetObject.h"
#include "engine/network/VxNetUniqueId.h"
#include "platform/sys/Mutex.h"

namespace nNetwork {

class Route : public VxObject {
    VX_DTI_DECLARE(Route)

public:
    static constexpr u32 kMaxRelays = 16;
    static constexpr u32 kRelayCandidates = 4;
    static constexpr u32 kRttSamples = 64;
    static constexpr u32 kLossSlots = 8;

    // Bytes and counts over eight slots of 250 ms: rate in bits per second
    // over the two seconds, mean interval in ms.
    struct RateMeter {
        u32 mBytes[8] = {};
        u32 mCounts[8] = {};
        u32 mTotalBytes = 0;
        u32 mTotalCount = 0;
        s32 mCountdown = 0;
        u32 mSlot = 0;

        void count(u32 bytes);
        // Advances by elapsed ms; outputs recomputed at each slot boundary.
        void step(u32 elapsed, u32& rate, u32& interval);
    };

    struct RelayCandidate {
        s32 mRoute = -1;
        u32 mInterval = 0;
        u32 mCost = 0;
        s32 mLifetime = 0;
    };

    struct LossSlot {
        u32 mLastSequence = 0;
        u32 mCount = 0;
    };

    Route() { reset(); }
    ~Route() override = default;

    void registerProperties(VxPropertyList* list) override;

    // Every field to its initial value.
    void reset();
    void open(s32 peerId);
    void close();
    void setPeer(u32 handle, const VxNetUniqueId& uniqueId, const u8 address[20]);
    void confirmId() { mEstablished = true; }
    // Keeps the first error.
    void recordError(u32 code, u32 cause, u32 native);
    bool hasError() const { return mError.mNo != 0; }

    // Timers and statistics, once per frame for an active route.
    void step(u32 elapsed);
    // A sub-record of that first-part length went out.
    void countSent(u32 bytes);
    // A new sub-record arrived, over a path of hops (path length + 1).
    void countReceived(u32 sequence, u32 bytes, u32 hops);
    // A datagram of that size went out.
    void chargeDatagram(u32 bytes);
    // The route may send while its credit is below 1.
    bool maySend() const { return mSendCredit < 1; }
    void markServed();
    void noteQueueDelay(u32 ms);
    void addRttSample(u32 ms);
    void setReportedLoss(f32 value);

    // Relay candidates. routes is the session's table of 16 routes (the
    // candidates' routes are looked up there).
    void offerRelay(const Route* routes, s32 route, u32 interval, u32 cost, s32 lifetime);
    void dropRelay(s32 route);
    // The cheapest usable candidate within the budget (ties to the later
    // slot): its cost goes to budget, with its interval and route. False,
    // outputs unchanged, when none is usable within the budget. maxRelayCount
    // is the session's members in public slots less 3.
    bool chooseRelay(const Route* routes, s32 maxRelayCount, u32& budget, u32& interval, s32& route) const;

    // The first error.
    VxNetFatal mError;
    u32 mTimeInError;
    platform::RecursiveMutex mLock;
    VxNetUniqueId mPeerUniqueId;
    u8 mPeerAddress[20];
    u32 mServiceHandle;
    u32 mPeerRequest;
    s32 mPeerId;
    s32 mMemberIndex;
    u32 mPeerRouteKey;
    u32 mSinceSent;
    u32 mSinceReceived;
    u32 mSinceHeard;
    s32 mTimers[2];
    u64 mDetourTimer;
    u64 mPeerTimer;
    bool mOpen;
    bool mEstablished;
    bool mServed;
    bool mRequestAborted;
    char mPeerName[64];
    s32 mDirectIndex;
    u32 mLastHopCount;
    u32 mForwardNum;
    u8 mRelayPath[kMaxRelays];
    u32 mRelayPacing[kMaxRelays];
    RelayCandidate mCandidates[kRelayCandidates];
    RateMeter mSendMeter;
    RateMeter mRecvMeter;
    u32 mSendRate;
    u32 mSendInterval;
    u32 mRecvRate;
    u32 mRecvInterval;
    u32 mSendElapse;
    u32 mRecvElapse;
    u32 mSendSequence;
    u32 mRecvSequence;
    u32 mBroadcastRecvSequence;
    u32 mSentLastSecond;
    u32 mSendSequenceSecondAgo;
    u8 mRttRing[kRttSamples];
    u8 mRttCounts[kRttSamples];  // per bucket 1 .. 64
    u32 mRttQ1;
    u32 mRttMedian;
    u32 mRttQ3;
    u32 mRtt;
    u32 mIqr;
    u32 mRttSampleCount;
    LossSlot mLossSlots[kLossSlots];
    u32 mLossWindowCount;
    u32 mLossWindowStart;
    u32 mLossLatest;
    u32 mLossFirst;
    u32 mLossSlot;
    f32 mRecvLoss;
    f32 mReportedLoss[8];
    u32 mReportedLossIndex;
    f32 mSendLoss;
    f32 mBaseLoss;
    u32 mQueueDelay;
    u32 mQueueDelayMax;
    u32 mBandwidth;
    f32 mUtilisation;
    u32 mRecentBytes;
    u32 mPacing;
    u32 mPacketSizeLimit;
    s32 mIncreaseHold;
    s32 mDecreaseHold;
    u32 mDecreaseStage;
    // Held wide: a long pause times the bandwidth does not fit 32 bits.
    s64 mSendCredit;
    s32 mSecondCountdown;
    u64 mUtilisationCounter;

private:
    void updateQuartiles();
    void clearLossWindow();
    static u32 candidateCost(const Route* routes, const RelayCandidate& c);
};

}  // namespace nNetwork
