// Whole network systems in network namespaces joined by a bridge: the host
// in one namespace, two satellites in another. When the host's link goes
// down it falls silent; the satellites close its route at the silence
// limit, every listener hears that it left, and the host role moves.

#include <gtest/gtest.h>

#include <net/if.h>
#include <unistd.h>

#include <atomic>

#include "platform/net/Interface.h"
#include "testing/Eventually.h"
#include "testing/NetSystemTestSupport.h"
#include "testing/Netns.h"

namespace session_netns_test {

using netsystest::NetProcess;

namespace {

// Each member runs in a child process of its own, and the parent steers them through a shared
// board of counters and flags. The parent builds the network, starts the children, waits until all
// three are in the session, takes the host's link down and only then raises the flag for it. The
// satellites record what their listeners heard on the board before they exit. The parent checks
// the exit codes first and then the recorded values.
constexpr int kWait = testing_wait::kPatienceMs;

// Atomic because separate processes write and poll it. The arrays are indexed by satellite number,
// 1 or 2, so slot 0 stays unused.
struct Board {
    std::atomic<int> locked;
    std::atomic<int> down;
    std::atomic<int> heard;
    std::atomic<int> hostIndex;
    std::atomic<int> newHost[3];
    std::atomic<int> leaves[3];
};

// Keeps only the latest index of each event; -1 means none has come yet, since 0 can be a real
// member index.
class Recorder : public nNetwork::SessionListener {
public:
    void onMemberLeave(s32 index, const VxNetMemberInfo*) override { left = index; }
    void onHostChange(s32 index, u32) override { host = index; }
    s32 left = -1;
    s32 host = -1;
};

// The name is looked up once, before the polling, so the device must already exist in the caller's
// namespace.
bool linkUp(const char* device) {
    const unsigned index = if_nametoindex(device);
    return testing_wait::eventually([&] { return platform::net::linkState(index) == platform::net::LinkState::Up; });
}

// A veth pair from the namespace (device, address/24) to a port of the bridge.
bool plug(const testing_net::Netns& ns, const std::string& device, const std::string& address,
          const testing_net::Netns& bridge, const std::string& port) {
    return testing_net::sh("ip link add " + device + " netns " + ns.name() + " type veth peer name " + port +
                           " netns " + bridge.name()) &&
        ns.ip("addr add " + address + "/24 brd + dev " + device) && ns.ip("link set " + device + " up") &&
        bridge.ip("link set " + port + " master qbr0") && bridge.ip("link set " + port + " up");
}

}  // namespace

TEST(SessionNetnsTest, AHostWhoseLinkGoesDownFallsSilentAndTheRoleMoves) {
    if (!testing_net::netnsAvailable()) GTEST_SKIP() << "needs root and ip netns";
    testing_net::Netns a("sa"), b("sb"), br("sbr");
    ASSERT_TRUE(a.ok() && b.ok() && br.ok());
    ASSERT_TRUE(br.ip("link add qbr0 type bridge") && br.ip("link set qbr0 up"));
    ASSERT_TRUE(plug(a, "qsa0", "10.237.0.1", br, "qbra"));
    ASSERT_TRUE(plug(b, "qsb0", "10.237.0.2", br, "qbrb"));
    testing_net::Shared<Board> board;
    const u16 port = nettest::pickPublicPort();
    // Taken in the parent, because getpid() in a child would give each one a different owner and
    // they would not share a key.
    const pid_t owner = getpid();
    const VxNetSessionAttributes key = netsystest::centerKey(owner);
    testing_net::Children children;

    children.start(
        [&]() {
            if (!linkUp("qsa0")) return 9;
            NetProcess p(port, owner, false);
            if (!p.host(key, 3)) return 10;
            // Stored before locked is raised: the satellites read it once locked reaches 3.
            board->hostIndex = p.db()->mSelfIndex;
            ++board->locked;
            // Keeps running, unheard once its link is down, until the others are done.
            p.runUntil([&] { return board->heard == 2; }, 3 * kWait);
            return 0;
        },
        a.name());
    for (int k = 1; k <= 2; ++k) {
        children.start(
            [&, k]() {
                if (!linkUp("qsb0")) return 19;
                NetProcess p(port, owner, false);
                p.mpNet->mUnresponsiveLimit = 3000;
                if (!p.join(key)) return 20;
                Recorder first, second;
                p.session()->addListener(&first);
                p.session()->addListener(&second);
                ++board->locked;
                if (!p.runUntil([&] { return board->locked == 3 && p.db()->mSessionInfo.mMemberNum == 3; })) return 21;
                const s32 host = p.db()->mHostIndex;
                if (host != board->hostIndex) return 22;
                if (!p.runUntil([&] { return board->down == 1; })) return 23;
                if (!p.runUntil([&] { return first.left == host && second.left == host && first.host >= 0; }))
                    return 24;
                // Adds one for each listener that heard the host leave, so 2 means both did.
                board->leaves[k] = (first.left == host) + (second.left == host);
                board->newHost[k] = first.host;
                ++board->heard;
                // Stays in the session until the other satellite is done too. An early exit could
                // overwrite the other's recorded leave with this member's index, and its wait for
                // the host's index would then fail.
                p.runUntil([&] { return board->heard == 2; });
                p.session()->removeListener(&first);
                p.session()->removeListener(&second);
                return 0;
            },
            b.name());
    }
    // An expectation rather than an assertion, so that a timeout here still reaches the wait for
    // the children and their exit codes, which tell the step that failed: 9 and 10 for the host,
    // 19 to 24 for a satellite.
    EXPECT_TRUE(testing_wait::eventually([&] { return board->locked == 3; }, 4 * kWait));
    EXPECT_TRUE(a.ip("link set qsa0 down"));
    board->down = 1;
    const std::vector<int> codes = children.wait(6 * kWait);
    for (size_t i = 0; i < codes.size(); ++i) EXPECT_EQ(codes[i], 0) << "process " << i;
    for (int k = 1; k <= 2; ++k) {
        EXPECT_EQ(board->leaves[k], 2) << k;
        EXPECT_NE(board->newHost[k], board->hostIndex) << k;
        // Compares satellite 2 with satellite 1: both must name the same new host.
        EXPECT_EQ(board->newHost[k], board->newHost[1]) << k;
    }
}

}  // namespace session_netns_test
