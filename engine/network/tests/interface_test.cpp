/*
 * Exercises the adapter table, link state, key hash and failure handling of VxNetInterface, alone
 * and as owned by VxNetSystem. Tests fill mFake.interfaces before they build the object, because
 * its constructor walks the adapters and makes the first link read. After that, time moves through
 * the manual clock, and update() or selectEntry() decides whether the link is read again.
 * mFake.linkReads counts those reads, so the tests can tell a fresh reading from a remembered one.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstring>

#include "engine/network/VxNetInterface.h"
#include "engine/network/VxNetSystem.h"
#include "platform/net/Interface.h"
#include "platform/net/Socket.h"
#include "platform/time/Clock.h"

namespace interface_test {

using platform::net::FakeNetwork;
using platform::net::Interface;
using platform::net::InterfaceAddress;
using platform::net::LinkState;

namespace {

// Builds one fake adapter whose bytes show where they came from: hardware byte k is index * 16 +
// k, so adapter 3 has 0x30, 0x31 and so on. Address values hold the first octet in the low byte,
// so adding a << 24 raises the last octet: 0x0100A8C0 is followed by 0x0200A8C0 and 0x0300A8C0.
Interface adapter(uint32_t index, bool loopback, uint32_t hardwareLength, LinkState link, uint32_t addresses,
                  uint32_t firstIp) {
    Interface i;
    i.name = "if" + std::to_string(index);
    i.index = index;
    i.isLoopback = loopback;
    i.isRunning = true;
    i.link = link;
    i.hardwareAddressLength = hardwareLength;
    for (uint32_t k = 0; k < hardwareLength; ++k) i.hardwareAddress[k] = static_cast<uint8_t>(index * 16 + k);
    for (uint32_t a = 0; a < addresses; ++a) i.addresses.push_back(InterfaceAddress{firstIp + (a << 24), 0, 0});
    return i;
}

// A fake network and a manual clock for one test.
class InterfaceFixture : public ::testing::Test {
protected:
    // The manual clock takes over the real time before it is installed, so VxNetClock does not
    // jump when it is refreshed. The loopback setting starts as "off" so that a value in the
    // caller's environment cannot change the table.
    void SetUp() override {
        setenv("QEL_NET_LOOPBACK", "off", 1);
        platform::net::installFakeNetwork(&mFake);
        mClock.setMs(platform::milliseconds());
        platform::installClock(&mClock);
        VxNetClock::getInstance().updateMilliseconds();
    }
    // The clock and the network are members of the fixture, so their pointers must be uninstalled
    // before it is destroyed. The refresh follows the removal of the manual clock, which puts
    // VxNetClock back on real time for later tests.
    void TearDown() override {
        platform::installClock(nullptr);
        VxNetClock::getInstance().updateMilliseconds();
        platform::net::installFakeNetwork(nullptr);
        unsetenv("QEL_NET_LOOPBACK");
    }
    // VxNetClock keeps the time of its last refresh, so moving the manual clock alone would not be
    // seen by code that reads VxNetClock.
    void advance(uint32_t ms) {
        mClock.advanceMs(ms);
        VxNetClock::getInstance().updateMilliseconds();
    }

    FakeNetwork mFake;
    platform::ManualClock mClock;
};

}  // namespace

TEST_F(InterfaceFixture, AdapterTableRules) {
    mFake.interfaces.push_back(adapter(1, true, 6, LinkState::Up, 1, 0x0100007F));  // loopback: skipped
    mFake.interfaces.push_back(adapter(2, false, 0, LinkState::Up, 2, 0x0A0A000A));  // no hardware address
    mFake.interfaces.push_back(adapter(3, false, 6, LinkState::Up, 3, 0x0100A8C0));  // three addresses
    // Adapter 3 fills three entries, so only 13 of these 20 addresses fit below the limit of 16.
    // The down link does not keep the adapter out of the table.
    mFake.interfaces.push_back(adapter(4, false, 8, LinkState::Down, 20, 0x0101000A));
    VxNetInterface net;
    ASSERT_EQ(net.getAddressNum(), 16u);  // the walk stops at 16
    EXPECT_EQ(net.getEntryNum(), 16u);
    EXPECT_TRUE(net.hasAddress());
    u32 ip = 0;
    u64 hw0 = 0, hw2 = 0, hw3 = 0;
    net.getAddress(0, &ip);
    EXPECT_EQ(ip, 0x0100A8C0u);
    net.getAddress(2, &ip);
    EXPECT_EQ(ip, 0x0300A8C0u);
    net.getHardwareAddress(0, &hw0);
    net.getHardwareAddress(2, &hw2);
    net.getHardwareAddress(3, &hw3);
    // Entries are addresses, not adapters: entries 0 to 2 come from adapter 3 and repeat its
    // hardware address and index, and entry 3 is the first of adapter 4.
    EXPECT_EQ(hw0, hw2);
    EXPECT_EQ(hw0 & 0xFF, 0x30u);
    EXPECT_EQ(hw0 >> 48, 0u);  // 6 bytes, zero-padded
    EXPECT_NE(hw3, hw0);
    EXPECT_EQ(net.mIfIndex[0], 3u);
    EXPECT_EQ(net.mIfIndex[2], 3u);
    EXPECT_EQ(net.mIfIndex[3], 4u);
    EXPECT_TRUE(net.isLinkUp());  // entry 0 is selected
    net.getAddress(0, nullptr);  // ignored
}

TEST_F(InterfaceFixture, OnlyLoopbackOrNoHardwareGivesAnEmptyTable) {
    mFake.interfaces.push_back(adapter(1, true, 0, LinkState::Up, 1, 0x0100007F));
    mFake.interfaces.push_back(adapter(2, false, 0, LinkState::Up, 1, 0x0A0A000A));
    VxNetInterface net;
    EXPECT_FALSE(net.hasAddress());
    EXPECT_FALSE(net.isLinkUp());
    EXPECT_EQ(net.getEntryNum(), 0u);

    // The loopback adapter stands in when the setting admits it.
    setenv("QEL_NET_LOOPBACK", "on", 1);
    // The setting is changed before this second object is built. The count of 1 shows that it
    // admits the loopback adapter only: adapter 2 has no hardware address either and stays out.
    VxNetInterface loopback;
    EXPECT_TRUE(loopback.hasAddress());
    EXPECT_EQ(loopback.getAddressNum(), 1u);
    EXPECT_TRUE(loopback.isLinkUp());

    // Loopback is still admitted here, so the empty table comes from the refused list alone.
    mFake.refuseList = true;
    VxNetInterface refused;
    EXPECT_FALSE(refused.hasAddress());
}

TEST_F(InterfaceFixture, LinkStateIsReadAgainAfterTenSecondsOrOnSelection) {
    mFake.interfaces.push_back(adapter(3, false, 6, LinkState::Up, 1, 0x0100A8C0));
    mFake.interfaces.push_back(adapter(4, false, 6, LinkState::Down, 1, 0x0200A8C0));
    VxNetInterface net;
    // The constructor reads the selected entry's link once, and the ten seconds count from that
    // read.
    EXPECT_EQ(mFake.linkReads, 1u);
    EXPECT_TRUE(net.isLinkUp());

    mFake.interfaces[0].link = LinkState::Down;
    advance(10000);
    net.update();
    EXPECT_EQ(mFake.linkReads, 1u);  // not at exactly 10 s
    EXPECT_TRUE(net.isLinkUp());
    // The interval has to be exceeded, not just reached: no read at 10000 ms, one at 10001 ms. The
    // one-second wait after a down reading works the same way, with no read at 1000 ms and one at
    // 1001 ms.
    advance(1);
    net.update();
    EXPECT_EQ(mFake.linkReads, 2u);
    // One down read is no down link yet: the read a second later tells.
    EXPECT_TRUE(net.isLinkUp());
    advance(1000);
    net.update();
    EXPECT_EQ(mFake.linkReads, 2u);
    advance(1);
    net.update();
    EXPECT_EQ(mFake.linkReads, 3u);
    EXPECT_FALSE(net.isLinkUp());
    net.update();
    EXPECT_EQ(mFake.linkReads, 3u);

    net.selectEntry(0);  // already selected
    EXPECT_EQ(mFake.linkReads, 3u);
    mFake.interfaces[0].link = LinkState::Up;
    mFake.interfaces[1].link = LinkState::Up;
    // Changing the selection reads the new entry's link at once, without waiting for the interval.
    // A single up reading is enough to report the link as up; only down needs a second one.
    net.selectEntry(1);
    EXPECT_EQ(mFake.linkReads, 4u);
    EXPECT_EQ(net.getSelected(), 1u);
    EXPECT_TRUE(net.isLinkUp());

    // A state that cannot be read leaves the last one.
    mFake.interfaces[1].index = 99;
    // The entry was recorded with index 4, which the fake no longer lists, so the read that is due
    // now finds no adapter.
    advance(10001);
    net.update();
    EXPECT_TRUE(net.isLinkUp());
}

// A link read down once and up a second later (a probe caught in a passing
// state) never counts as down; one read down at start-up waits the same.
TEST_F(InterfaceFixture, ALinkThatReadsDownOnceStaysUp) {
    mFake.interfaces.push_back(adapter(3, false, 6, LinkState::Down, 1, 0x0100A8C0));
    VxNetInterface net;
    EXPECT_TRUE(net.isLinkUp());
    mFake.interfaces[0].link = LinkState::Up;
    // The down reading in the constructor already shortened the wait, so 1001 ms is enough for the
    // second read.
    advance(1001);
    net.update();
    EXPECT_EQ(mFake.linkReads, 2u);
    EXPECT_TRUE(net.isLinkUp());
    // Back to the long interval; a single down read again waits for its
    // second read.
    mFake.interfaces[0].link = LinkState::Down;
    advance(1001);
    net.update();
    EXPECT_EQ(mFake.linkReads, 2u);
    // Together with the 1001 ms above this makes 10001 ms since the last read, just past the long
    // interval.
    advance(9000);
    net.update();
    EXPECT_EQ(mFake.linkReads, 3u);
    EXPECT_TRUE(net.isLinkUp());
    mFake.interfaces[0].link = LinkState::Up;
    advance(1001);
    net.update();
    EXPECT_EQ(mFake.linkReads, 4u);
    EXPECT_TRUE(net.isLinkUp());
}

TEST_F(InterfaceFixture, KeyHashPortsIdValueAndTime) {
    mFake.interfaces.push_back(adapter(3, false, 6, LinkState::Up, 1, 0x0100A8C0));
    VxNetInterface net;
    const u8 qel[8] = {'Q', 'E', 'L', 0, 0, 0, 0, 0};
    u32 expected = 0;
    // Multiplies by 37 and adds the next byte, wrapping at 32 bits. All eight bytes take part, so
    // the five zeros after the letters still multiply the hash by 37 five times.
    for (u8 b : qel) expected = expected * 37u + b;
    EXPECT_EQ(VxNetInterface::hashApplicationKey(qel), expected);
    EXPECT_EQ(expected, ((('Q' * 37u + 'E') * 37u + 'L') * 37u * 37u * 37u * 37u * 37u));
    const u8 zero[8] = {};
    EXPECT_EQ(VxNetInterface::hashApplicationKey(zero), 0u);
    EXPECT_EQ(net.getApplicationKeyHash(), 0u);
    net.setApplicationKey(qel);
    EXPECT_EQ(net.getApplicationKeyHash(), expected);

    net.mPort[2] = 4321;
    EXPECT_EQ(net.getPort(2), 4321);
    EXPECT_EQ(net.getPort(4), 0);
    EXPECT_EQ(net.getPort(-1), 0);

    const u64 value = net.getLocalIdValue();
    u8 bytes[8];
    std::memcpy(bytes, &value, 8);
    const u32 pid = static_cast<u32>(getpid());
    // The id value is compared as bytes in memory: the four octets of the address, then the
    // process id with its most significant byte first. A process id of 0x1234 gives 00 00 12 34.
    const u8 want[8] = {0xC0, 0xA8, 0x00, 0x01, u8(pid >> 24), u8(pid >> 16), u8(pid >> 8), u8(pid)};
    EXPECT_EQ(std::memcmp(bytes, want, 8), 0);

    s64 seconds = 0;
    // The result is false, yet the output is still filled in, so a caller has to look at both.
    EXPECT_FALSE(net.getNetworkTime(&seconds));
    EXPECT_GT(seconds, 1600000000);
}

TEST_F(InterfaceFixture, NetSystemOwnsTheInterfaceAndTakesOverItsFailure) {
    mFake.interfaces.push_back(adapter(3, false, 6, LinkState::Up, 1, 0x0100A8C0));
    VxNetStartInfo info = {77, {'Q', 'E', 'L', 0, 0, 0, 0, 0}};
    {
        // The inner block ends the system's life before the last three checks, which need its
        // destructor to have run.
        VxNetSystem system(&info);
        EXPECT_EQ(VxNetSystem::getInstance(), &system);
        ASSERT_NE(system.mpInterface, nullptr);
        EXPECT_EQ(VxNetInterface::getInstance(), system.mpInterface);
        EXPECT_NE(VxNetServiceError::getInstance(), nullptr);
        EXPECT_EQ(system.mpInterface->mWindow, 77u);
        EXPECT_EQ(system.mpInterface->getApplicationKeyHash(),
                  VxNetInterface::hashApplicationKey(info.mApplicationKey));

        const u64 before = VxNetClock::getInstance().getMilliseconds();
        // The clock is moved without the fixture's advance(), because system.update() itself has
        // to refresh VxNetClock.
        mClock.advanceMs(40);
        system.update();
        EXPECT_EQ(VxNetClock::getInstance().getMilliseconds(), before + 40);

        // A failure set on the interface reaches the system's own record at its next update().
        // clearFailures() has to clear both, or the following update would take the old failure
        // over again.
        system.mpInterface->setFatal(0x80010031, 1, 2);
        system.update();
        EXPECT_EQ(system.mFatal.mNo, static_cast<s32>(0x80010031));
        system.clearFailures();
        EXPECT_FALSE(system.isFatal());
        EXPECT_FALSE(system.mpInterface->isFatal());
    }
    EXPECT_EQ(VxNetSystem::getInstance(), nullptr);
    EXPECT_EQ(VxNetInterface::getInstance(), nullptr);
    EXPECT_EQ(VxNetServiceError::getInstance(), nullptr);
}

}  // namespace interface_test
