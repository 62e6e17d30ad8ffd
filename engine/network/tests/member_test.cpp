/*
 * Checks the flags, timed states, name and reset of a Member. Two of the states depend on
 * VxNetClock as well as on their flag, so the fixture replaces the clock and steps it by hand,
 * refreshing VxNetClock after each step.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/VxDTI.h"
#include "engine/core/VxNetObject.h"
#include "engine/network/Member.h"
#include "platform/time/Clock.h"

namespace member_test {

using nNetwork::Member;

namespace {

class MemberTest : public ::testing::Test {
protected:
    void SetUp() override {
        mClock.setMs(platform::milliseconds());
        platform::installClock(&mClock);
        VxNetClock::getInstance().updateMilliseconds();
    }
    void TearDown() override {
        platform::installClock(nullptr);
        VxNetClock::getInstance().updateMilliseconds();
    }
    void advance(u32 ms) {
        mClock.advanceMs(ms);
        VxNetClock::getInstance().updateMilliseconds();
    }
    platform::ManualClock mClock;
};

// Expiry is worked out when the state is asked for: 249 ms after the set it still holds, at 250 ms
// it does not. Code that reads the flag directly therefore sees a member as talking after
// getTalking() has stopped saying so.
TEST_F(MemberTest, TalkingHoldsFor250Milliseconds) {
    Member m;
    m.setTalking(true);
    EXPECT_TRUE(m.getTalking());
    advance(249);
    EXPECT_TRUE(m.getTalking());
    advance(1);
    EXPECT_FALSE(m.getTalking());
    EXPECT_TRUE(m.getFlag<Member::FLAG_TALKING>());  // the bit itself stays
    m.setTalking(true);
    m.setTalking(false);
    EXPECT_FALSE(m.getTalking());
}

TEST_F(MemberTest, NewbieOnlyDuringTheTickItWasSet) {
    Member m;
    m.setNewbie(true);
    EXPECT_FALSE(m.getNewbie());  // not a valid slot
    m.mValid = true;
    EXPECT_TRUE(m.getNewbie());
    // One millisecond on the refreshed clock is already another tick.
    advance(1);
    EXPECT_FALSE(m.getNewbie());
    m.setNewbie(true);
    m.setNewbie(false);
    EXPECT_FALSE(m.getNewbie());
}

TEST_F(MemberTest, BitsNameAndClear) {
    Member m;
    EXPECT_EQ(m.mRouteIndex, -1);
    m.setFlag<Member::FLAG_MUTE>(true);
    m.setFlag<Member::FLAG_SELF>(true);
    m.setFlag<Member::FLAG_SELF>(false);
    EXPECT_EQ(m.mFlags, Member::FLAG_MUTE);
    m.setGroup(3);
    EXPECT_EQ(m.getGroup(), 3u);
    const std::string longName(100, 'x');
    m.setName(longName.c_str());
    // A longer name is cut to its first 63 characters, not refused.
    EXPECT_EQ(std::string(m.getName()), std::string(63, 'x'));
    m.mRouteIndex = 4;
    m.mId = 99;
    EXPECT_EQ(m.nextTag(), 1u);
    m.clear();
    // The route index goes back to -1, while the id, tag and flags go back to 0.
    EXPECT_EQ(m.mRouteIndex, -1);
    EXPECT_EQ(m.mId, 0u);
    EXPECT_EQ(m.mTag, 0u);
    EXPECT_EQ(m.mFlags, 0);
    EXPECT_STREQ(m.getName(), "");
    EXPECT_NE(VxDTI::findByName("nNetwork::Member"), nullptr);
}

}  // namespace

}  // namespace member_test
