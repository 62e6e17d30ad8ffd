/*
 * Exercises the adapter list, link states and discovery port against three backgrounds: the
 * machine's own network, a fake one handed in by pointer, and a pair of linked namespaces. The
 * loopback mode and the port come from environment variables and the fake is installed for the
 * whole process, so these have to be undone before another test runs. Checks inside a namespace
 * run in child processes, whose exit codes name the step that failed.
 */
#include "platform/net/Interface.h"

#include "platform/net/Socket.h"
#include "testing/Eventually.h"
#include "testing/Netns.h"

#include <gtest/gtest.h>

#include <net/if.h>
#include <stdlib.h>

using namespace platform::net;

namespace {

// The end of the object clears the variable rather than restoring it: after a nested object the
// outer mode no longer applies.
struct LoopbackMode {
    explicit LoopbackMode(bool on) { setenv("QEL_NET_LOOPBACK", on ? "on" : "off", 1); }
    ~LoopbackMode() { unsetenv("QEL_NET_LOOPBACK"); }
};

Interface adapter(const char* name, uint32_t index, bool loopback, LinkState link, std::vector<uint32_t> ips) {
    Interface i;
    i.name = name;
    i.index = index;
    i.isLoopback = loopback;
    i.isRunning = link == LinkState::Up;
    i.link = link;
    i.hardwareAddressLength = loopback ? 0 : 6;
    for (uint32_t k = 0; k < i.hardwareAddressLength; ++k) i.hardwareAddress[k] = static_cast<uint8_t>(0x10 + k);
    for (uint32_t ip : ips) i.addresses.push_back(InterfaceAddress{ip, 0x00FFFFFFu, ip | 0xFF000000u});
    return i;
}

}  // namespace

TEST(InterfaceTest, SystemAdaptersAndLoopbackMode) {
    {
        LoopbackMode mode(false);
        std::vector<Interface> list;
        ASSERT_TRUE(listInterfaces(&list));
        for (const Interface& i : list) EXPECT_FALSE(i.addresses.empty()) << i.name;
    }
    LoopbackMode mode(true);
    std::vector<Interface> list;
    ASSERT_TRUE(listInterfaces(&list));
    ASSERT_FALSE(list.empty());
    bool sawLoopbackAddress = false;
    for (const Interface& i : list) {
        EXPECT_TRUE(i.isLoopback) << i.name;
        EXPECT_EQ(i.index, if_nametoindex(i.name.c_str()));
        for (const InterfaceAddress& a : i.addresses) sawLoopbackAddress = sawLoopbackAddress || a.ip == loopbackIp();
    }
    EXPECT_TRUE(sawLoopbackAddress);
}

TEST(InterfaceTest, SystemLinkState) {
    EXPECT_EQ(linkState(if_nametoindex("lo")), LinkState::Up);
    // The system numbers adapters from 1, and if_nametoindex() gives 0 for a name it does not
    // know, so 0 must read as unknown.
    EXPECT_EQ(linkState(0), LinkState::Unknown);
    EXPECT_EQ(linkState(0x7FFFFFF0u), LinkState::Unknown);
}

TEST(InterfaceTest, FakeNetworkStandsInForTheSystem) {
    LoopbackMode mode(false);
    FakeNetwork fake;
    fake.interfaces.push_back(adapter("lo", 1, true, LinkState::Up, {loopbackIp()}));
    fake.interfaces.push_back(adapter("eth0", 2, false, LinkState::Down, {0x0100000Au, 0x0200000Au}));
    fake.interfaces.push_back(adapter("eth1", 3, false, LinkState::Up, {}));
    // Installed by address, so fake must outlive its use; later changes to it, such as refuseList,
    // take effect at once.
    installFakeNetwork(&fake);

    std::vector<Interface> list;
    ASSERT_TRUE(listInterfaces(&list));
    ASSERT_EQ(list.size(), 2u);  // eth1 has no IPv4 address
    // Loopback mode off does not hide lo; it stays first, as in the fake.
    EXPECT_EQ(list[1].name, "eth0");
    EXPECT_EQ(list[1].addresses.size(), 2u);
    EXPECT_EQ(linkState(2), LinkState::Down);
    EXPECT_EQ(linkState(1), LinkState::Up);
    EXPECT_EQ(linkState(9), LinkState::Unknown);
    // One read for each linkState() call, the unknown index included; listing the adapters adds
    // none.
    EXPECT_EQ(fake.linkReads, 3u);

    {
        LoopbackMode loopback(true);
        ASSERT_TRUE(listInterfaces(&list));
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].name, "lo");
    }
    fake.refuseList = true;
    EXPECT_FALSE(listInterfaces(&list));
    installFakeNetwork(nullptr);
    EXPECT_TRUE(listInterfaces(&list));
}

// The link state follows the adapter in its own namespace.
TEST(InterfaceTest, LinkStateFollowsAnAdapterGoingDown) {
    if (!testing_net::netnsAvailable()) GTEST_SKIP() << "needs root and ip netns";
    testing_net::Netns a("ia"), b("ib");
    ASSERT_TRUE(a.ok() && b.ok());
    ASSERT_TRUE(testing_net::linkNamespaces(a, "qia0", "10.232.0.1", b, "qib0", "10.232.0.2"));
    // Taking down the far end removes the carrier from qia0, whose own settings stay as they were.
    ASSERT_TRUE(b.ip("link set qib0 down"));

    testing_net::Children children;
    children.start(
        []() {
            const uint32_t index = if_nametoindex("qia0");
            if (index == 0) return 2;
            // The peer is down: no carrier (the system tells it after a moment).
            if (!testing_wait::eventually([&] { return linkState(index) == LinkState::Down; })) return 3;
            std::vector<Interface> list;
            if (!listInterfaces(&list)) return 4;
            for (const Interface& i : list)
                if (i.name == "qia0" && i.hardwareAddressLength == 6 && i.addresses.size() == 1) return 0;
            return 5;
        },
        a.name());
    // Twice the patience of the wait inside the child, so a link that never changes comes back as
    // code 3 and not as a child cut off.
    EXPECT_EQ(children.wait(2 * testing_wait::kPatienceMs)[0], 0);

    ASSERT_TRUE(b.ip("link set qib0 up"));
    testing_net::Children again;
    again.start(
        []() {
            const bool up = testing_wait::eventually([] { return linkState(if_nametoindex("qia0")) == LinkState::Up; });
            return up ? 0 : 6;
        },
        a.name());
    EXPECT_EQ(again.wait(2 * testing_wait::kPatienceMs)[0], 0);
}

TEST(NetSettings, TheDiscoveryPortTakesOnlyAPortNumber) {
    struct Case {
        const char* text;
        uint16_t port;
    };
    const Case cases[] = {{"7000", 7000}, {"65535", 65535}, {"0", 0},   {"65536", 0},
                          {"-5", 0},      {"port", 0},      {"70x", 0}, {"", 0}};
    for (const Case& c : cases) {
        setenv("QEL_NET_DISCOVERY_PORT", c.text, 1);
        testing::internal::CaptureStderr();
        // Both calls run under one capture, so a message repeated by the second would show up in
        // the comparison. A new bad text speaks again even right after another bad one.
        EXPECT_EQ(discoveryPort(), c.port) << c.text;
        // A setting that cannot be used says so, once; a port or none says nothing.
        EXPECT_EQ(discoveryPort(), c.port) << c.text;
        const std::string said = testing::internal::GetCapturedStderr();
        if (c.port != 0 || c.text[0] == 0) {
            EXPECT_EQ(said, "") << c.text;
        } else {
            EXPECT_EQ(said,
                      std::string("net: [net] discovery_port=") + c.text +
                          " is not a port from 1 to 65535; the network's own port is used\n");
        }
    }
    unsetenv("QEL_NET_DISCOVERY_PORT");
}
