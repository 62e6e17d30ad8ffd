// Whole network systems, one per process, on loopback: a center that hosts
// and locks, satellites that search, join and hold the same member list;
// the host's leave, its route closed by the others and the host role moved.
// The processes tell each other how far they are through shared memory;
// each ends with a code that says what it saw (0: as expected).

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>

#include "testing/Eventually.h"
#include "testing/NetSystemTestSupport.h"
#include "testing/Netns.h"

namespace session_flow_test {

using netsystest::NetProcess;
using nNetwork::SessionListener;

namespace {

constexpr int kWait = testing_wait::kPatienceMs;
constexpr int kSatellites = 3;

struct Board {
    std::atomic<int> locked;
    std::atomic<int> compared;
    std::atomic<int> hostLeft;
    std::atomic<int> moved;
    std::atomic<int> done;
    std::atomic<u32> memberKey[kSatellites + 1][16];
    std::atomic<int> selfIndex[kSatellites + 1];
    std::atomic<int> leaveSeen[kSatellites + 1];
    std::atomic<int> newHost[kSatellites + 1];
};

// What a member hears of the others.
class Recorder : public SessionListener {
public:
    void onMemberLeave(s32 index, const VxNetMemberInfo*) override { left = index; }
    void onHostChange(s32 index, u32) override { host = index; }
    s32 left = -1;
    s32 host = -1;
};

s32 validMembers(NetProcess& p) {
    s32 n = 0;
    for (const nNetwork::Member& m : p.db()->mMember) n += m.mValid ? 1 : 0;
    return n;
}

void publishMembers(Board* board, int k, NetProcess& p) {
    for (int i = 0; i < 16; ++i) {
        const nNetwork::Member& m = p.db()->mMember[i];
        board->memberKey[k][i] = m.mValid ? m.mId : 0;
    }
    board->selfIndex[k] = p.db()->mSelfIndex;
}

}  // namespace

TEST(SessionFlowTest, SatellitesJoinTheLockedCenterAndTheHostRoleMovesWhenItLeaves) {
    testing_net::Shared<Board> board;
    const u16 port = nettest::pickPublicPort();
    const pid_t owner = getpid();
    const VxNetSessionAttributes key = netsystest::centerKey(owner);
    testing_net::Children children;

    children.start([&]() {
        NetProcess p(port, owner);
        if (!p.host(key, kSatellites + 1)) return 10;
        ++board->locked;
        if (!p.runUntil([&] { return board->locked == kSatellites + 1 && validMembers(p) == kSatellites + 1; }))
            return 11;
        publishMembers(board.get(), 0, p);
        ++board->compared;
        if (!p.runUntil([&] { return board->compared == kSatellites + 1; })) return 12;
        if (!p.session()->leave()) return 13;
        // The leaver's own service never gets to leave here (its driver does
        // not step): the others learn of it from the leave message alone.
        nNetwork::Session* s = p.session();
        const bool moved = testing_wait::eventually([&] {
            p.mpNet->mpCore->update();
            s->updateCallbacks();
            s->updateTransport();
            return board->moved == kSatellites;
        });
        if (!moved) return 14;
        ++board->done;
        p.runUntil([&] { return board->done == kSatellites + 1; }, kWait);
        return 0;
    });
    for (int k = 1; k <= kSatellites; ++k) {
        children.start([&, k]() {
            NetProcess p(port, owner);
            // Silence cannot end the host's route during the test.
            p.mpNet->mUnresponsiveLimit = 600000;
            if (!p.join(key)) return 21;
            Recorder recorder;
            p.session()->addListener(&recorder);
            ++board->locked;
            // Everybody knows everybody a little after the lock.
            if (!p.runUntil([&] { return board->locked == kSatellites + 1 && validMembers(p) == kSatellites + 1; }))
                return 22;
            publishMembers(board.get(), k, p);
            ++board->compared;
            const s32 hostIndex = p.db()->mHostIndex;
            if (!p.runUntil([&] { return recorder.left == hostIndex && recorder.host >= 0; })) return 23;
            board->leaveSeen[k] = 1;
            board->newHost[k] = recorder.host;
            ++board->moved;
            if (p.db()->mMember[hostIndex].mValid) return 24;
            ++board->done;
            p.runUntil([&] { return board->done == kSatellites + 1; }, kWait);
            p.session()->removeListener(&recorder);
            return 0;
        });
    }
    const std::vector<int> codes = children.wait(6 * kWait);
    for (size_t i = 0; i < codes.size(); ++i) EXPECT_EQ(codes[i], 0) << "process " << i;
    // Every member holds the same list: the same slots with the same keys.
    for (int k = 1; k <= kSatellites; ++k)
        for (int i = 0; i < 16; ++i) EXPECT_EQ(board->memberKey[k][i], board->memberKey[0][i]) << k << " slot " << i;
    int valid = 0;
    for (int i = 0; i < 16; ++i) valid += board->memberKey[0][i] != 0 ? 1 : 0;
    EXPECT_EQ(valid, kSatellites + 1);
    for (int k = 1; k <= kSatellites; ++k) {
        EXPECT_EQ(board->newHost[k], board->newHost[1]) << k;
        EXPECT_NE(board->newHost[k], board->selfIndex[0]) << k;
    }
}

// A locked session refuses a late satellite; unlocked it takes it, and the
// center locks it again.
TEST(SessionFlowTest, AnUnlockedCenterTakesALateSatelliteAndLocksAgain) {
    struct Steps {
        std::atomic<int> firstIn;
        std::atomic<int> unlocked;
        std::atomic<int> secondIn;
    };
    testing_net::Shared<Steps> steps;
    const u16 port = nettest::pickPublicPort();
    const pid_t owner = getpid();
    const VxNetSessionAttributes key = netsystest::centerKey(owner);
    testing_net::Children children;

    children.start([&]() {
        NetProcess p(port, owner);
        if (!p.host(key, 2)) return 10;
        if (!p.runUntil([&] { return steps->firstIn == 1; })) return 11;
        nNetwork::Session* s = p.session();
        if (!s->lock(false)) return 12;
        if (!p.runUntil([&] {
                return s->getDriverState() == nNetwork::SessionDriver::STATE_IN_SESSION &&
                    (p.db()->mSessionState & nNetwork::SessionDatabase::STATE_LOCKED) == 0;
            }))
            return 13;
        ++steps->unlocked;
        if (!p.runUntil([&] { return p.db()->mSessionInfo.mMemberNum == 3; })) return 14;
        if (!s->lock() || !p.runUntil([&] { return p.inSessionLocked(); })) return 15;
        p.runUntil([&] { return steps->secondIn == 1; });
        return 0;
    });
    children.start([&]() {
        NetProcess p(port, owner);
        p.mpNet->mUnresponsiveLimit = 600000;
        if (!p.join(key)) return 20;
        ++steps->firstIn;
        p.runUntil([&] { return steps->secondIn == 1; });
        return 0;
    });
    children.start([&]() {
        NetProcess p(port, owner);
        p.mpNet->mUnresponsiveLimit = 600000;
        // Only once the first is in: the session it finds is locked until
        // the center opens it.
        if (!p.runUntil([&] { return steps->firstIn == 1; })) return 30;
        if (!p.join(key)) return 31;
        if (steps->unlocked != 1) return 32;
        ++steps->secondIn;
        return 0;
    });
    const std::vector<int> codes = children.wait(6 * kWait);
    for (size_t i = 0; i < codes.size(); ++i) EXPECT_EQ(codes[i], 0) << "process " << i;
}

}  // namespace session_flow_test
