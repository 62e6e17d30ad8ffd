#include <gtest/gtest.h>

#include <memory>

#include "engine/core/VxDTI.h"
#include "engine/network/Route.h"

namespace route_test {

using nNetwork::Route;

namespace {

TEST(Route, InitialValuesAndOpenClose) {
    Route r;
    EXPECT_EQ(r.mPeerId, -1);
    EXPECT_EQ(r.mMemberIndex, -1);
    EXPECT_EQ(r.mSendSequence, 1u);
    EXPECT_EQ(r.mRtt, 256u);
    EXPECT_EQ(r.mRttQ3, 256u);
    EXPECT_EQ(r.mBandwidth, 65536u);
    EXPECT_EQ(r.mPacketSizeLimit, 512u);
    r.mRequestAborted = true;
    r.mSinceReceived = 500;
    r.open(7);
    EXPECT_TRUE(r.mOpen);
    EXPECT_EQ(r.mPeerId, 7);
    EXPECT_EQ(r.mSinceReceived, 0u);
    EXPECT_FALSE(r.mRequestAborted);
    r.close();
    EXPECT_FALSE(r.mOpen);
    EXPECT_EQ(r.mPeerId, -1);
    r.recordError(0x80FF0003, 1, 2);
    r.recordError(0x80FF0004, 3, 4);
    EXPECT_EQ(static_cast<u32>(r.mError.mNo), 0x80FF0003u);
    r.step(40);
    EXPECT_EQ(r.mTimeInError, 40u);
    EXPECT_NE(VxDTI::findByName("nNetwork::Route"), nullptr);
}

TEST(Route, QuartilesSwitchToTheHistogramAtTheSixteenthSample) {
    Route r;
    for (int i = 0; i < 15; ++i) r.addRttSample(100);
    r.step(1);  // per-second work runs on the first step
    EXPECT_EQ(r.mRttQ3, r.mRtt);
    EXPECT_EQ(r.mIqr, 0u);
    r.addRttSample(100);
    r.step(1001);
    // 100 ms is bucket 3: quartiles 128.
    EXPECT_EQ(r.mRttQ1, 128u);
    EXPECT_EQ(r.mRttMedian, 128u);
    EXPECT_EQ(r.mRttQ3, 128u);
    EXPECT_EQ(r.mIqr, 0u);
}

TEST(Route, RttBuckets) {
    struct Case {
        u32 sample;
        u32 quartile;
    };
    for (const Case c : {Case{0, 64}, Case{31, 64}, Case{63, 64}, Case{64, 96}, Case{2079, 2080}, Case{5000, 2080}}) {
        Route r;
        for (int i = 0; i < 16; ++i) r.addRttSample(c.sample);
        r.step(1);
        EXPECT_EQ(r.mRttQ3, c.quartile) << c.sample;
    }
    // Only the last 64 samples count: 64 slow ones push out 64 fast ones.
    Route r;
    for (int i = 0; i < 64; ++i) r.addRttSample(10);
    for (int i = 0; i < 48; ++i) r.addRttSample(1000);
    r.step(1);
    EXPECT_EQ(r.mRttQ1, 1024u);  // 48 of 64 at bucket 31
    EXPECT_EQ(r.mRttQ3, 1024u);
    for (int i = 0; i < 20; ++i) r.addRttSample(10);
    r.step(1001);
    EXPECT_EQ(r.mRttQ1, 64u);
    EXPECT_EQ(r.mIqr, 1024u - 64u);
}

TEST(Route, LossWindow) {
    Route r;
    // Every other sub-record arrives: no figure before 20 arrivals.
    u32 seq = 1;
    for (int i = 0; i < 19; ++i, seq += 2) {
        r.countReceived(seq, 10, 1);
        EXPECT_EQ(r.mRecvLoss, 0.0f) << i;
    }
    r.countReceived(seq, 10, 1);
    EXPECT_NEAR(r.mRecvLoss, 1.0f - 20.0f / 39.0f, 1e-6);  // 20 of 1 .. 39
    // A path change starts a new window.
    r.countReceived(seq + 2, 10, 2);
    EXPECT_EQ(r.mRecvLoss, 0.0f);
    EXPECT_EQ(r.mLossWindowCount, 1u);
    // Eight seconds on, the window starts after the old arrivals.
    Route q;
    for (u32 s = 1; s <= 30; ++s) q.countReceived(s, 10, 1);
    EXPECT_EQ(q.mRecvLoss, 0.0f);
    for (int i = 0; i < 9; ++i) q.step(1001);
    EXPECT_EQ(q.mLossWindowCount, 0u);
    EXPECT_EQ(q.mLossWindowStart, 30u);
    for (u32 s = 41; s <= 60; ++s) q.countReceived(s, 10, 1);
    EXPECT_NEAR(q.mRecvLoss, 1.0f - 20.0f / 30.0f, 1e-6);
}

TEST(Route, IdleCreditIsCappedAtSixteenMilliseconds) {
    Route r;
    EXPECT_TRUE(r.maySend());
    r.step(100000);  // a long idle time
    EXPECT_TRUE(r.maySend());
    r.chargeDatagram(256);
    EXPECT_FALSE(r.maySend());  // 256 bytes cost 32 ms of the 16 ms banked
    r.step(15);
    EXPECT_FALSE(r.maySend());
    r.step(1);
    EXPECT_TRUE(r.maySend());
}

TEST(Route, RateMetersAndPacing) {
    Route r;
    for (int i = 0; i < 8; ++i) {
        r.countSent(100);
        r.step(250);
        r.markServed();
    }
    EXPECT_EQ(r.mSendRate, 4u * 800u);
    EXPECT_EQ(r.mSendInterval, 2000u / 8u);
    EXPECT_EQ(r.mPacing, 250u);
    r.step(5000);  // a long pause clears the meters
    r.step(250);
    EXPECT_EQ(r.mSendRate, 0u);
    EXPECT_EQ(r.mSendInterval, 0u);
    r.mForwardNum = 2;
    r.mRelayPacing[0] = 30;
    r.mRelayPacing[1] = 70;
    r.step(1);
    EXPECT_EQ(r.mPacing, 70u);
}

TEST(Route, RelayCandidates) {
    std::unique_ptr<Route[]> routes(new Route[16]);
    for (int i = 0; i < 16; ++i) {
        routes[i].mMemberIndex = i;
        routes[i].mRttQ3 = 100;
    }
    Route& self = routes[0];
    self.offerRelay(routes.get(), 1, 10, 50, 1000);  // 100 + 4*10 + 50 = 190
    self.offerRelay(routes.get(), 2, 10, 20, 1000);  // 160
    self.offerRelay(routes.get(), 3, 10, 20, 1000);  // 160, later slot wins the tie
    self.offerRelay(routes.get(), 4, 10, 500, 1000);  // 640
    u32 budget = 1000, interval = 0;
    s32 route = -1;
    ASSERT_TRUE(self.chooseRelay(routes.get(), 13, budget, interval, route));
    EXPECT_EQ(route, 3);
    EXPECT_EQ(budget, 160u);
    // Full: a cheaper offer replaces the first slot that is not cheaper.
    self.offerRelay(routes.get(), 5, 10, 0, 1000);  // 140 replaces route 1's slot
    EXPECT_EQ(self.mCandidates[0].mRoute, 5);
    self.offerRelay(routes.get(), 6, 10, 9000, 1000);  // costs more than all: no change
    for (const auto& c : self.mCandidates) EXPECT_NE(c.mRoute, 6);
    // A relay whose own path runs through us is not usable, nor one with
    // too many relays, nor one above the budget.
    routes[5].mForwardNum = 1;
    routes[5].mRelayPath[0] = 0;
    routes[3].mForwardNum = 11;
    budget = 1000;
    ASSERT_TRUE(self.chooseRelay(routes.get(), 10, budget, interval, route));
    EXPECT_EQ(route, 2);
    budget = 100;
    route = 99;
    EXPECT_FALSE(self.chooseRelay(routes.get(), 10, budget, interval, route));
    EXPECT_EQ(route, 99);
    EXPECT_EQ(budget, 100u);
    // Lifetimes run out.
    self.step(1000);
    for (const auto& c : self.mCandidates) EXPECT_EQ(c.mRoute, -1);
}

}  // namespace

}  // namespace route_test
