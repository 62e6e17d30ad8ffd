// Several programs at once: each host or joiner is a process of its own
// (its own process id, so its own unique id), all on loopback, or on two
// network namespaces joined by a veth link. The processes tell each other
// how far they are through shared memory; each ends with a code that says
// what it saw (0: as expected).

#include <gtest/gtest.h>

#include <net/if.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "platform/net/Interface.h"
#include "testing/Eventually.h"
#include "testing/NetTestSupport.h"
#include "testing/Netns.h"

namespace session_hosts_test {

using nettest::World;
using S = VxNetSessionServiceBase;

namespace {

constexpr int kWait = testing_wait::kPatienceMs;  // ms any one step may take at most

struct Board {
    std::atomic<int> hosting;
    std::atomic<int> joined;
    std::atomic<int> meshed;  // members that know every other member
    std::atomic<int> spread;  // the others know the machine that may not be host
    std::atomic<int> hostLeft;
    std::atomic<int> seen;  // members that saw the new host
    std::atomic<int> checked;  // members that checked their tables
    std::atomic<int> searched;
    std::atomic<int> duplicateDone;
    std::atomic<int> finished;
    std::atomic<int> linkDown;
    std::atomic<int> selfIndex[8];
    std::atomic<int> newHost[8];
    std::atomic<int> code[8];
};

u8 sInfo[80] = {};
const VxNetSessionAttributes sAttributes = nettest::attributesOf("hall");

bool waitFor(World& w, const std::function<bool()>& condition, int ms = kWait) { return w.runUntil(condition, ms); }

// Searches until one session answers; its record in *out.
bool findSession(World& w, size_t service, VxNetLanSessionRecord* out, int attempts = 6) {
    const VxNetLanSearchParams params = nettest::noFilters();
    nettest::Events& e = w.events(service);
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const s32 done = e.searchDone + e.searchFailed;
        w.service(service)->search(nullptr, &params, 1, 2);
        if (!waitFor(w, [&] { return e.searchDone + e.searchFailed > done; })) return false;
        if (e.results.mCount > 0) {
            *out = e.results.mResults[0].mRecord;
            return true;
        }
    }
    return false;
}

bool join(World& w, size_t service, const VxNetLanSessionRecord& record) {
    nettest::Events& e = w.events(service);
    w.service(service)->join(nullptr, &record);
    if (waitFor(w, [&] { return e.joined + e.joinFailed > 0; }) && e.joined == 1) return true;
    fprintf(stderr, "join failed: %08X cause %d\n", static_cast<u32>(e.lastFailure.mNo), e.lastFailure.mCause);
    return false;
}

// A new link takes a moment before the system calls it up; a player
// context started before that would fail at once.
bool waitForLinkUp(const char* device) {
    const unsigned index = if_nametoindex(device);
    return testing_wait::eventually([&] { return platform::net::linkState(index) == platform::net::LinkState::Up; });
}

// Members of the table, counted.
s32 memberCount(VxNetLanSession* s) {
    VxNetLanMembers m;
    s->getMembers(&m);
    return m.mCount;
}

// The table holds n members, each announced to the listener.
bool knowsAll(VxNetLanSession* s, s32 n) {
    if (memberCount(s) != n) return false;
    for (const auto& m : s->mMembers)
        if (m.mUsed && !m.mAnnounced) return false;
    return true;
}

}  // namespace

// A host of four places, three joiners; the first may not be host. When the
// host leaves, the member with the smallest index that may be host takes
// over, and every member sees it.
TEST(VxNetLanSessionHostsTest, FoundJoinedLeftAndTakenOver) {
    testing_net::Shared<Board> board;
    const u16 port = nettest::pickPublicPort();
    const pid_t owner = getpid();
    testing_net::Children children;

    children.start([&]() {
        World w(port, owner);
        VxNetLanSession* s = w.addService();
        s->createSession(nullptr, sInfo, &sAttributes, 4, 0);
        if (!waitFor(w, [&] { return w.events().created == 1; })) return 10;
        board->hosting = 1;
        // The member list must have reached everyone before the host goes;
        // a member that does not know another yet would choose another host.
        if (!waitFor(w, [&] { return board->meshed == 3 && memberCount(s) == 4 && board->spread == 2; })) return 11;
        s->leave(nullptr);
        if (!waitFor(w, [&] { return w.events().left == 1; })) return 12;
        board->hostLeft = 1;
        return 0;
    });
    for (int k = 1; k <= 3; ++k) {
        children.start([&, k]() {
            World w(port, owner);
            VxNetLanSession* s = w.addService();
            nettest::Events& e = w.events();
            // The first joiner comes first, so that it holds index 1.
            if (!waitFor(w, [&] { return board->hosting == 1 && (k == 1 || board->joined >= 1); })) return 20;
            VxNetLanSessionRecord record;
            if (!findSession(w, 0, &record)) return 21;
            if (!join(w, 0, record)) return 22;
            board->selfIndex[k] = e.selfIndex;
            if (k == 1) s->setHostCapable(false);
            ++board->joined;
            if (!waitFor(w, [&] { return knowsAll(s, 4); })) return 28;
            ++board->meshed;
            // The others hear that the first joiner may not be host.
            if (k != 1) {
                const bool heard = waitFor(w, [&] {
                    const int first = board->selfIndex[1];
                    return first > 0 && s->mMembers[first].mUsed && s->mMembers[first].mDesc.mHostCapable == 0;
                });
                if (!heard) return 23;
                ++board->spread;
            }
            const s32 changes = e.hostChanged;
            if (!waitFor(w, [&] { return board->hostLeft == 1 && e.hostChanged > changes && e.hostIndex != 0; }))
                return 24;
            board->newHost[k] = e.hostIndex;
            ++board->seen;
            // Everyone keeps running until every member has the new host.
            if (!waitFor(w, [&] { return board->seen == 3; })) return 25;
            if (!waitFor(w, [&] { return memberCount(s) == 3; })) return 26;  // the old host is gone from every table
            ++board->checked;
            if (!waitFor(w, [&] { return board->checked == 3; })) return 29;  // nobody leaves before
            s->leave(nullptr);
            if (!waitFor(w, [&] { return e.left == 1; })) return 27;
            return 0;
        });
    }
    const std::vector<int> codes = children.wait(4 * kWait);
    for (size_t i = 0; i < codes.size(); ++i) EXPECT_EQ(codes[i], 0) << "process " << i;
    EXPECT_EQ(board->selfIndex[1], 1);
    // Index 1 may not be host: the next smallest index takes over.
    const int expected = std::min(board->selfIndex[2].load(), board->selfIndex[3].load());
    EXPECT_EQ(expected, 2);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(board->newHost[k], expected) << "joiner " << k;
}

// A session of four places, no private ones: a second join of the same
// machine is refused as a duplicate, and the fifth machine finds it full.
TEST(VxNetLanSessionHostsTest, DuplicateMachineAndFifthMachineAreRefused) {
    testing_net::Shared<Board> board;
    const u16 port = nettest::pickPublicPort();
    const pid_t owner = getpid();
    testing_net::Children children;
    constexpr int kProcesses = 5;
    auto finish = [&](World& w, int code) {
        ++board->finished;
        w.runUntil([&] { return board->finished == kProcesses; }, kWait);
        return code;
    };

    children.start([&]() {
        World w(port, owner);
        w.addService()->createSession(nullptr, sInfo, &sAttributes, 4, 0);
        if (!waitFor(w, [&] { return w.events().created == 1; })) return finish(w, 10);
        board->hosting = 1;
        return finish(w, 0);
    });
    // One machine with two services: the same unique id twice.
    children.start([&]() {
        World w(port, owner);
        w.addService();
        w.addService();
        if (!waitFor(w, [&] { return board->hosting == 1; })) return finish(w, 20);
        VxNetLanSessionRecord record;
        if (!findSession(w, 0, &record)) return finish(w, 21);
        if (!join(w, 0, record)) return finish(w, 22);
        ++board->joined;
        w.service(1)->join(nullptr, &record);
        if (!waitFor(w, [&] { return w.events(1).joinFailed == 1; })) return finish(w, 23);
        board->code[0] = w.events(1).lastFailure.mNo;
        board->duplicateDone = 1;
        return finish(w, 0);
    });
    for (int k = 2; k <= 3; ++k) {
        children.start([&, k]() {
            World w(port, owner);
            w.addService();
            if (!waitFor(w, [&] { return board->searched == 1; })) return finish(w, 30);
            VxNetLanSessionRecord record;
            if (!findSession(w, 0, &record)) return finish(w, 31);
            if (!join(w, 0, record)) {
                board->code[k] = w.events().lastFailure.mNo;
                return finish(w, 32);
            }
            ++board->joined;
            return finish(w, 0);
        });
    }
    // The fifth machine found the session while it had room.
    children.start([&]() {
        World w(port, owner);
        w.addService();
        w.addService();
        if (!waitFor(w, [&] { return board->duplicateDone == 1; })) return finish(w, 40);
        VxNetLanSessionRecord record;
        if (!findSession(w, 0, &record)) return finish(w, 41);
        board->searched = 1;
        if (!waitFor(w, [&] { return board->joined == 3; })) return finish(w, 42);
        w.service()->join(nullptr, &record);
        if (!waitFor(w, [&] { return w.events().joinFailed == 1; })) return finish(w, 43);
        board->code[1] = w.events().lastFailure.mNo;
        // Now full, the session answers no search.
        VxNetLanSessionRecord none;
        const bool found = findSession(w, 1, &none, 1);
        return finish(w, found ? 44 : 0);
    });
    const std::vector<int> codes = children.wait(5 * kWait);
    for (size_t i = 0; i < codes.size(); ++i) EXPECT_EQ(codes[i], 0) << "process " << i;
    EXPECT_EQ(board->code[0], S::E_DUPLICATE_ID);
    EXPECT_EQ(board->code[1], S::E_SESSION_FULL);
    EXPECT_EQ(board->code[2], 0);  // the joins that should succeed
    EXPECT_EQ(board->code[3], 0);
}

// Two hosts on a real link: the joiner finds the host by broadcast across
// it; when its adapter goes down, the next link check fails the joiner's
// player context, and its session service with it.
TEST(VxNetLanSessionHostsTest, DiscoveryAcrossALinkThatGoesDown) {
    if (!testing_net::netnsAvailable()) GTEST_SKIP() << "needs root and ip netns";
    testing_net::Netns a("ha"), b("hb");
    ASSERT_TRUE(a.ok() && b.ok());
    ASSERT_TRUE(testing_net::linkNamespaces(a, "qha0", "10.235.0.1", b, "qhb0", "10.235.0.2"));
    testing_net::Shared<Board> board;
    const u16 port = nettest::pickPublicPort();
    const pid_t owner = getpid();
    testing_net::Children children;

    children.start(
        [&]() {
            if (!waitForLinkUp("qha0")) return 9;
            World w(port, owner, false);
            w.addService()->createSession(nullptr, sInfo, &sAttributes, 4, 0);
            if (!waitFor(w, [&] { return w.events().created == 1; })) return 10;
            board->hosting = 1;
            if (!waitFor(
                    w, [&] { return board->finished == 1; }, 3 * kWait))
                return 11;
            return 0;
        },
        a.name());
    children.start(
        [&]() {
            if (!waitForLinkUp("qhb0")) return 19;
            platform::ManualClock clock;
            clock.setMs(platform::milliseconds());
            platform::installClock(&clock);
            int code = 0;
            {
                World w(port, owner, false);
                w.mpClock = &clock;
                w.addService();
                u32 host;
                platform::net::parseIp("10.235.0.1", &host);
                VxNetLanSessionRecord record;
                if (!waitFor(w, [&] { return board->hosting == 1; }))
                    code = 20;
                else if (!findSession(w, 0, &record))
                    code = 21;
                else if (record.mSessionKey.mHostIp != host)
                    code = 22;
                else if (!join(w, 0, record))
                    code = 23;
                if (code == 0) {
                    // From here on the network clock moves only when told:
                    // the link check comes when the test lets it, however
                    // long the link takes to go down.
                    w.mpClock = nullptr;
                    board->joined = 1;
                    // The adapter goes down; the system tells it after a moment.
                    const u32 index = w.mpSystem->mpInterface->mIfIndex[0];
                    if (!waitFor(w, [&] {
                            return board->linkDown == 1 &&
                                platform::net::linkState(index) == platform::net::LinkState::Down;
                        }))
                        code = 24;
                }
                if (code == 0) {
                    w.runFor(50);
                    if (w.events().serviceFailed != 0) code = 25;  // not before the next check
                    clock.advanceMs(10001);  // one check interval and a little
                    w.runFor(50);
                    if (w.events().serviceFailed != 0) code = 28;  // one down read is not enough
                    clock.advanceMs(1001);  // the read that confirms it
                    if (code == 0 && !waitFor(w, [&] { return w.events().serviceFailed == 1; })) code = 26;
                    if (code == 0 && w.events().lastFailure.mNo != VxNetPlayerContextBase::E_LINK_DOWN) code = 27;
                }
                board->finished = 1;
            }
            platform::installClock(nullptr);
            return code;
        },
        b.name());

    // Take the joiner's adapter down once it is in the session.
    EXPECT_TRUE(testing_wait::eventually([&] { return board->joined != 0; }, 4 * testing_wait::kPatienceMs));
    EXPECT_EQ(board->joined, 1);
    EXPECT_TRUE(b.ip("link set qhb0 down"));
    board->linkDown = 1;
    const std::vector<int> codes = children.wait(4 * kWait);
    EXPECT_EQ(codes[0], 0);
    EXPECT_EQ(codes[1], 0);
}

}  // namespace session_hosts_test
