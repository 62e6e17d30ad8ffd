/*
 * Measures the link to one peer and ranks other routes as relays towards it. Senders and receivers
 * feed raw counts through the count, charge, note and sample methods, and step, run once per
 * frame, ages the timers and turns those counts into rates, quartiles, base loss and utilisation
 * at 250 ms and one-second boundaries. Relay choice reads the round-trip quartile and pacing that
 * the other routes in the table derived the same way. The methods do not take mLock themselves.
 */
#include "engine/network/Route.h"

#include <cstring>

#include "engine/core/VxPropertyList.h"

namespace nNetwork {

VX_DTI_DEFINE_NAMED(Route, "nNetwork::Route", VxObject, 0);

namespace {

// Compares against the room left before adding, so a timer that reaches the top stays there
// instead of wrapping to a small age.
u32 addSaturated(u32 a, u32 b) { return a > 0xFFFFFFFFu - b ? 0xFFFFFFFFu : a + b; }
// Subtracts in 64 bits; since b is unsigned only the lower end needs a clamp. Countdowns may
// therefore run on below zero.
s32 subClamped(s32 a, u32 b) {
    const s64 v = static_cast<s64>(a) - b;
    return v < INT32_MIN ? INT32_MIN : static_cast<s32>(v);
}

}  // namespace

// The totals must stay equal to the sum of the eight slots, because step takes a slot's share out
// of them when the slot is reused.
void Route::RateMeter::count(u32 bytes) {
    mBytes[mSlot] += bytes;
    mCounts[mSlot] += 1;
    mTotalBytes += bytes;
    mTotalCount += 1;
}

// Bytes over two seconds times 8 bits, divided by 2, gives the factor 4: 1000 bytes read as 4000
// bits per second. Ten packets give an interval of 200 ms; none gives 0. The ninth turn is there
// to publish the zero totals once eight turns have emptied the slots.
void Route::RateMeter::step(u32 elapsed, u32& rate, u32& interval) {
    mCountdown = subClamped(mCountdown, elapsed);
    // After eight slot boundaries every slot has been cleared; a longer
    // pause only moves the phase.
    for (u32 turns = 0; mCountdown < 0 && turns < 9; ++turns) {
        mCountdown += 250;
        rate = 4 * mTotalBytes;
        interval = mTotalCount ? 2000 / mTotalCount : 0;
        // The outputs above are taken first, while the oldest slot still counts; only then is that
        // slot subtracted and cleared for reuse.
        mSlot = (mSlot + 1) % 8;
        mTotalBytes -= mBytes[mSlot];
        mTotalCount -= mCounts[mSlot];
        mBytes[mSlot] = mCounts[mSlot] = 0;
    }
    // The remainder is negative or 0, so the result lies in 1 to 250. A countdown of 100 and a
    // pause of 3000 ms leave -650 after nine turns, which becomes 250 - 150 = 100.
    if (mCountdown < 0) mCountdown = 250 + mCountdown % 250;
}

void Route::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_S32>(this, "mPeerId", &mPeerId);
    list->addMember<VX_TYPE_S32>(this, "mMemberIndex", &mMemberIndex);
    list->addMember<VX_TYPE_S32>(this, "mDirectIndex", &mDirectIndex);
    list->addMember<VX_TYPE_U32>(this, "mForwardNum", &mForwardNum);
    list->addMember<VX_TYPE_U32>(this, "SendRate", &mSendRate);
    list->addMember<VX_TYPE_U32>(this, "SendInterval", &mSendInterval);
    list->addMember<VX_TYPE_U32>(this, "RecvRate", &mRecvRate);
    list->addMember<VX_TYPE_U32>(this, "RecvInterval", &mRecvInterval);
    list->addMember<VX_TYPE_U32>(this, "mSendElapse", &mSendElapse);
    list->addMember<VX_TYPE_U32>(this, "mRecvElapse", &mRecvElapse);
    list->addMember<VX_TYPE_U32>(this, "mSendSequence", &mSendSequence);
    list->addMember<VX_TYPE_U32>(this, "mRecvSequence", &mRecvSequence);
    list->addMember<VX_TYPE_U32>(this, "RttQ3", &mRttQ3);
    list->addMember<VX_TYPE_U32>(this, "Rtt", &mRtt);
    list->addMember<VX_TYPE_U32>(this, "Iqr", &mIqr);
    list->addMember<VX_TYPE_F32>(this, "RecvLoss", &mRecvLoss);
    list->addMember<VX_TYPE_F32>(this, "SendLoss", &mSendLoss);
    list->addMember<VX_TYPE_F32>(this, "BaseLoss", &mBaseLoss);
    list->addMember<VX_TYPE_U32>(this, "mQueueDelay", &mQueueDelay);
    list->addMember<VX_TYPE_U32>(this, "mBandwidth", &mBandwidth);
}

void Route::reset() {
    mError = {0, 0, 0};
    mTimeInError = 0;
    mPeerUniqueId = VxNetUniqueId();
    std::memset(mPeerAddress, 0, sizeof(mPeerAddress));
    mServiceHandle = mPeerRequest = 0;
    mPeerId = -1;
    mMemberIndex = -1;
    mPeerRouteKey = 0;
    mSinceSent = mSinceReceived = mSinceHeard = 0;
    mTimers[0] = mTimers[1] = 0;
    mDetourTimer = mPeerTimer = 0;
    mOpen = mEstablished = mServed = mRequestAborted = false;
    std::memset(mPeerName, 0, sizeof(mPeerName));
    mDirectIndex = -1;
    // No arrival has 0 hops, as a direct path counts as 1, so the first one takes the hop-change
    // branch of countReceived and sets mLossFirst.
    mLastHopCount = 0;
    mForwardNum = 0;
    std::memset(mRelayPath, 0, sizeof(mRelayPath));
    std::memset(mRelayPacing, 0, sizeof(mRelayPacing));
    for (RelayCandidate& c : mCandidates) c = RelayCandidate();
    mSendMeter = RateMeter();
    mRecvMeter = RateMeter();
    mSendRate = mSendInterval = mRecvRate = mRecvInterval = 0;
    mSendElapse = mRecvElapse = 0;
    // Sequence 0 marks a loss slot without arrivals. mSendSequenceSecondAgo starts at the same 1,
    // so the first difference counts real sends only.
    mSendSequence = 1;
    mRecvSequence = 0;
    mBroadcastRecvSequence = 0;
    mSentLastSecond = 0;
    mSendSequenceSecondAgo = 1;
    std::memset(mRttRing, 0, sizeof(mRttRing));
    std::memset(mRttCounts, 0, sizeof(mRttCounts));
    mRttQ1 = mRttMedian = mRttQ3 = mRtt = 256;
    mIqr = 0;
    mRttSampleCount = 0;
    clearLossWindow();
    mLossFirst = 0;
    mRecvLoss = 0;
    // These zeros hold mBaseLoss at 0 until eight reports have replaced them.
    for (f32& f : mReportedLoss) f = 0;
    mReportedLossIndex = 0;
    mSendLoss = mBaseLoss = 0;
    mQueueDelay = mQueueDelayMax = 0;
    mBandwidth = 65536;
    mUtilisation = 0;
    mRecentBytes = 0;
    mPacing = 0;
    mPacketSizeLimit = 512;
    mIncreaseHold = mDecreaseHold = 0;
    mDecreaseStage = 0;
    mSendCredit = 0;
    mSecondCountdown = 0;
    mUtilisationCounter = 0;
}

// Leaves mLossFirst alone, so the caller sets it to the sequence at which the new window begins. A
// start of 0 means that no slot with arrivals has expired yet.
void Route::clearLossWindow() {
    for (LossSlot& s : mLossSlots) s = LossSlot();
    mLossWindowCount = 0;
    mLossWindowStart = 0;
    mLossLatest = 0;
    mLossSlot = 0;
}

void Route::open(s32 peerId) {
    mPeerId = peerId;
    mOpen = true;
    mSinceReceived = 0;
    mPeerRequest = 0;
    mRequestAborted = false;
}

// The error, mEstablished and the statistics survive a close; reset clears them.
void Route::close() {
    mPeerId = -1;
    mOpen = false;
    mPeerRequest = 0;
    mRequestAborted = false;
}

void Route::setPeer(u32 handle, const VxNetUniqueId& uniqueId, const u8 address[20]) {
    mServiceHandle = handle;
    mPeerUniqueId = uniqueId;
    if (address)
        std::memcpy(mPeerAddress, address, sizeof(mPeerAddress));
    else
        std::memset(mPeerAddress, 0, sizeof(mPeerAddress));
}

// A code of 0 is ignored because mNo 0 means no error. Once an error is held, step begins to count
// mTimeInError.
void Route::recordError(u32 code, u32 cause, u32 native) {
    if (mError.mNo != 0 || code == 0) return;
    mError = {static_cast<s32>(code), static_cast<s32>(cause), static_cast<s32>(native)};
}

void Route::step(u32 elapsed) {
    const u32 e = elapsed;
    mSendMeter.step(e, mSendRate, mSendInterval);
    mRecvMeter.step(e, mRecvRate, mRecvInterval);

    mSecondCountdown = subClamped(mSecondCountdown, e);
    if (mSecondCountdown < 0) {
        // Unsigned subtraction keeps this count right when the sequence wraps.
        mSentLastSecond = mSendSequence - mSendSequenceSecondAgo;
        mSendSequenceSecondAgo = mSendSequence;
        updateQuartiles();
        // The loss window moves on by one second: the slot reused is eight
        // seconds old. A slot that saw no arrival leaves the start as it was.
        mLossSlot = (mLossSlot + 1) % kLossSlots;
        LossSlot& old = mLossSlots[mLossSlot];
        // Sequences after the expired slot's last one are those the window still expects.
        if (old.mLastSequence != 0) mLossWindowStart = old.mLastSequence;
        mLossWindowCount -= old.mCount < mLossWindowCount ? old.mCount : mLossWindowCount;
        old = LossSlot();
        f32 base = 1.0f;
        for (f32 f : mReportedLoss) base = f < base ? f : base;
        mBaseLoss = base;
        // A bandwidth unit is 1/8192 byte per ms, so 65536 allows 8000 bytes per second; sending
        // that much gives 8000 * 8192 * 0.001 / 65536 = 1.0.
        mUtilisation = mBandwidth ? static_cast<f32>(static_cast<f64>(mUtilisationCounter) * 0.001 / mBandwidth) : 0.0f;
        mUtilisationCounter = 0;
        // Set, not added, so a long pause counts as one second and the overshoot is dropped: with
        // 16 ms frames the period is 1008 ms.
        mSecondCountdown = 1000;
    }

    mDecreaseHold = subClamped(mDecreaseHold, e);
    mIncreaseHold = subClamped(mIncreaseHold, e);
    mTimers[0] = subClamped(mTimers[0], e);
    mTimers[1] = subClamped(mTimers[1], e);
    mSinceSent = addSaturated(mSinceSent, e);
    mSinceReceived = addSaturated(mSinceReceived, e);
    mSinceHeard = addSaturated(mSinceHeard, e);
    mSendElapse = addSaturated(mSendElapse, e);
    mRecvElapse = addSaturated(mRecvElapse, e);
    // Publishes the largest delay noted since the previous step and starts a new maximum.
    mQueueDelay = mQueueDelayMax;
    mQueueDelayMax = 0;
    // Sending raises the credit and time lowers it. At a bandwidth of 65536 a datagram of 512
    // bytes adds 4194304, which takes 64 ms to drain.
    mSendCredit -= static_cast<s64>(e) * mBandwidth;
    if (mError.mNo != 0) mTimeInError = addSaturated(mTimeInError, e);

    for (RelayCandidate& c : mCandidates) {
        if (c.mRoute < 0) continue;
        c.mLifetime = subClamped(c.mLifetime, e);
        // The default candidate has route -1, which frees the slot for offerRelay.
        if (c.mLifetime <= 0) c = RelayCandidate();
    }

    // A relayed route is paced by its slowest relay, replacing the average that markServed keeps
    // for direct routes.
    if (mForwardNum > 0) {
        u32 pacing = 0;
        const u32 n = mForwardNum < kMaxRelays ? mForwardNum : kMaxRelays;
        for (u32 i = 0; i < n; ++i) pacing = mRelayPacing[i] > pacing ? mRelayPacing[i] : pacing;
        mPacing = pacing;
    }
}

void Route::countSent(u32 bytes) {
    mSendMeter.count(bytes);
    mRecentBytes = addSaturated(mRecentBytes, bytes);
    mSendElapse = 0;
    // Lets the next markServed take a new pacing sample.
    mServed = false;
}

// Loss is one minus arrivals over expected sequences: a first sequence of 101 gives start 100, so
// 20 arrivals up to 125 give 1 - 20/25 = 0.2. Below 20 arrivals the figure would be too coarse and
// is 0. The test of start against sequence also keeps the unsigned difference from wrapping or
// being 0.
void Route::countReceived(u32 sequence, u32 bytes, u32 hops) {
    if (hops != mLastHopCount) {
        // Relayed and direct periods are measured apart.
        clearLossWindow();
        mLossFirst = sequence;
        mLastHopCount = hops;
    }
    mRecvMeter.count(bytes);
    mLossSlots[mLossSlot].mLastSequence = sequence;
    mLossSlots[mLossSlot].mCount += 1;
    mLossWindowCount += 1;
    mLossLatest = sequence;
    const u32 start = mLossWindowStart ? mLossWindowStart : mLossFirst - 1;
    if (mLossWindowCount >= 20 && start < sequence) {
        const f32 loss = 1.0f - static_cast<f32>(mLossWindowCount) / static_cast<f32>(sequence - start);
        // Late or repeated arrivals can outnumber the expected sequences, which would make the
        // loss negative.
        mRecvLoss = loss < 0.0f ? 0.0f : loss;
    } else {
        mRecvLoss = 0;
    }
    mRecvElapse = 0;
}

void Route::chargeDatagram(u32 bytes) {
    // Idle time saves up at most 16 ms of sending, 128 bytes at a bandwidth of 65536, so a quiet
    // route cannot follow with a long burst.
    const s64 floor = -static_cast<s64>(mBandwidth) * 16;
    mSendCredit = (mSendCredit > floor ? mSendCredit : floor) + static_cast<s64>(bytes) * 8192;
    mUtilisationCounter += static_cast<u64>(bytes) * 8192;
    mSinceSent = 0;
}

void Route::markServed() {
    if (mServed) return;
    mServed = true;
    // Only the first call after a send gets here. The new gap weighs one sixteenth: pacing 32 and
    // a gap of 48 give (48 + 480) / 16 = 33.
    if (mForwardNum == 0) mPacing = mPacing == 0 ? mSendElapse : (mSendElapse + 15 * mPacing) / 16;
}

void Route::noteQueueDelay(u32 ms) {
    if (ms > mQueueDelayMax) mQueueDelayMax = ms;
}

void Route::addRttSample(u32 ms) {
    // Moves one sixteenth towards the sample: 256 with a sample of 512 becomes 272.
    mRtt = static_cast<u32>((static_cast<u64>(ms) + 15ull * mRtt) / 16);
    // Buckets are 32 ms wide and run from 1 to 64, so 100 ms falls in 3; bucket 1 also takes times
    // below 32 and bucket 64 all from 2048 up. 0 stays free for an unused ring entry.
    const u8 bucket = ms >= 2080 ? 64 : ms < 32 ? 1 : static_cast<u8>(ms / 32);
    const u32 slot = mRttSampleCount % kRttSamples;
    // In a full ring the sample being overwritten leaves the histogram first, so the counts add up
    // to the samples held.
    if (mRttSampleCount >= kRttSamples && mRttRing[slot] != 0) mRttCounts[mRttRing[slot] - 1] -= 1;
    mRttRing[slot] = bucket;
    mRttCounts[bucket - 1] += 1;
    // Falls back to 64 rather than 0: the ring still counts as full and the next slot is 0, as it
    // would have been.
    mRttSampleCount = mRttSampleCount == 0xFFFFFFFFu ? kRttSamples : mRttSampleCount + 1;
}

// Up to 15 samples are too few for a histogram, so the smoothed time stands in. Otherwise each
// quartile is the upper edge of the bucket where the running sum passes its limit: 16 samples all
// in bucket 3 give 128 three times.
void Route::updateQuartiles() {
    if (mRttSampleCount <= 15) {
        mRttQ1 = mRttMedian = mRttQ3 = mRtt;
        mIqr = 0;
        return;
    }
    const u32 m = mRttSampleCount < kRttSamples ? mRttSampleCount : kRttSamples;
    const u32 limits[3] = {m / 4, m / 2, 3 * m / 4};
    u32* outputs[3] = {&mRttQ1, &mRttMedian, &mRttQ3};
    u32 sum = 0, next = 0;
    for (u32 bucket = 1; bucket <= 64 && next < 3; ++bucket) {
        sum += mRttCounts[bucket - 1];
        while (next < 3 && sum > limits[next]) *outputs[next++] = 32 * (bucket + 1);
    }
    // Capping the first quartile makes an evenly slow link show a spread: 1600 for both quartiles
    // gives 576.
    const u32 q1 = mRttQ1 < 1024 ? mRttQ1 : 1024;
    mIqr = mRttQ3 > q1 ? mRttQ3 - q1 : 0;
}

void Route::setReportedLoss(f32 value) {
    mReportedLoss[mReportedLossIndex] = value;
    mReportedLossIndex = (mReportedLossIndex + 1) % 8;
    mSendLoss = value;
}

u32 Route::candidateCost(const Route* routes, const RelayCandidate& c) {
    if (!routes || c.mRoute < 0 || c.mRoute >= 16) return 0xFFFFFFFFu;
    const Route& r = routes[c.mRoute];
    // For example, a quartile of 128, the larger interval 20 and an own cost of 50 give 128 + 80 +
    // 50 = 258. An unusable candidate costs the maximum and so ranks last.
    const u64 cost = static_cast<u64>(r.mRttQ3) + 4ull * (c.mInterval > r.mPacing ? c.mInterval : r.mPacing) + c.mCost;
    return cost > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<u32>(cost);
}

// The search for the same route must finish before a free slot is taken, or one route could fill
// two slots. With all slots taken, the first one that costs at least as much is replaced, and a
// dearer offer is dropped.
void Route::offerRelay(const Route* routes, s32 route, u32 interval, u32 cost, s32 lifetime) {
    if (route < 0 || route >= 16) return;
    const RelayCandidate offer{route, interval, cost, lifetime};
    for (RelayCandidate& c : mCandidates)
        if (c.mRoute == route) {
            c = offer;
            return;
        }
    for (RelayCandidate& c : mCandidates)
        if (c.mRoute < 0) {
            c = offer;
            return;
        }
    const u32 offered = candidateCost(routes, offer);
    for (RelayCandidate& c : mCandidates)
        if (candidateCost(routes, c) >= offered) {
            c = offer;
            return;
        }
}

void Route::dropRelay(s32 route) {
    for (RelayCandidate& c : mCandidates)
        if (c.mRoute == route && route >= 0) c = RelayCandidate();
}

bool Route::chooseRelay(const Route* routes, s32 maxRelayCount, u32& budget, u32& interval, s32& route) const {
    if (!routes) return false;
    s32 best = -1;
    u32 bestCost = 0;
    for (u32 i = 0; i < kRelayCandidates; ++i) {
        const RelayCandidate& c = mCandidates[i];
        if (c.mRoute < 0 || c.mRoute >= 16) continue;
        const Route& r = routes[c.mRoute];
        if (r.mMemberIndex < 0) continue;
        // The negative case is tested first, since the cast would turn -1 into a huge limit.
        if (maxRelayCount < 0 || r.mForwardNum > static_cast<u32>(maxRelayCount)) continue;
        bool loops = false;
        const u32 n = r.mForwardNum < kMaxRelays ? r.mForwardNum : kMaxRelays;
        // A relay whose own path runs through this peer would send the traffic in a circle.
        for (u32 k = 0; k < n; ++k) loops = loops || static_cast<s32>(r.mRelayPath[k]) == mMemberIndex;
        if (loops) continue;
        const u32 cost = candidateCost(routes, c);
        if (cost > budget) continue;
        if (best < 0 || cost <= bestCost) {
            best = static_cast<s32>(i);
            bestCost = cost;
        }
    }
    if (best < 0) return false;
    // The outputs are written only from here on, which keeps them unchanged on failure.
    budget = bestCost;
    interval = mCandidates[best].mInterval;
    route = mCandidates[best].mRoute;
    return true;
}

}  // namespace nNetwork
