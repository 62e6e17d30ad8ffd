// The record node across two processes on loopback, one network system
// each: a change made on the member that does not own the record becomes a
// lock, a write and an unlock, and afterwards both members hold the same
// images of all 613 records.

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>

#include "engine/core/VxCrc.h"
#include "engine/network/SharedMemory.h"
#include "game/common/cQelNetworkSharedMemory.h"
#include "game/common/cQelRecordConfig.h"
#include "game/common/cQelRecordGroup.h"
#include "game/common/cQelSharedMemoryEvent.h"
#include "game/common/cQelSharedMemoryGroups.h"
#include "testing/Eventually.h"
#include "testing/NetSystemTestSupport.h"
#include "testing/Netns.h"

using namespace nNetwork::nSharedMemory2;
using netsystest::NetProcess;

namespace {

struct Board {
    std::atomic<int> written;
    std::atomic<int> compared;
    std::atomic<u32> digest[2];
};

// The link's part: members in and out of the node's ring.
class Members : public nNetwork::SessionListener {
public:
    explicit Members(cQelNetworkSharedMemory* node) : mpNode(node) {}
    void onMemberJoin(s32 index, const VxNetMemberInfo*) override { mpNode->addMember(index); }
    void onMemberLeave(s32 index, const VxNetMemberInfo*) override { mpNode->removeMember(index); }
    cQelNetworkSharedMemory* mpNode;
};

u32 digestOf(Object* memory) {
    u32 crc = 0xFFFFFFFFu;
    for (CRecord* r : memory->mRecords) {
        const std::vector<u8> image = r->image();
        crc = crc32(image.data(), static_cast<u32>(image.size()), crc);
    }
    return crc;
}

int member(int k, Board* board, u16 port, pid_t owner) {
    NetProcess p(port, owner);
    if (!p.ready()) return 30;
    cQelNetworkSharedMemory* node = nullptr;
    Object* memory = nullptr;
    Members members(nullptr);
    // However the member ends, the session it listens to forgets it before
    // it goes (the process's network closes its sessions after it).
    struct Unlisten {
        NetProcess& process;
        Members& listener;
        ~Unlisten() {
            if (nNetwork::Session* session = process.session()) session->removeListener(&listener);
        }
    } unlisten{p, members};
    // The link's frame: listens to the session from its start, puts this
    // member on the ring once it is in, then steps the groups and events.
    bool listening = false;
    p.mHook = [&] {
        nNetwork::Session* session = p.session();
        if (!session) return;
        // The shared memory starts once there is a session.
        if (!node) {
            node = new cQelNetworkSharedMemory();
            node->createGroups();
            memory = node->getMemory();
            members.mpNode = node;
        }
        if (!memory) return;
        if (!listening) listening = session->addListener(&members);
        if (session->getDriverState() == nNetwork::SessionDriver::STATE_IN_SESSION &&
            !memory->mRing.findNode(p.db()->mSelfIndex))
            node->addMember(p.db()->mSelfIndex);
        node->updateRecordGroups();
        node->updateEvents();
    };
    const VxNetSessionAttributes key = netsystest::centerKey(owner);
    if (k == 0 ? !p.host(key, 2) : !p.join(key)) return 32 + k;
    if (!memory) return 31;
    nNetwork::Session* s = p.session();
    // Both members on the ring and every record with its image.
    if (!p.runUntil(
            [&] {
                bool synced = true;
                for (CRecord* r : memory->mRecords) synced = synced && !r->mAwaitingImage;
                return memory->mRing.findNode(0) && memory->mRing.findNode(1) && synced;
            },
            60000 * testing_wait::kSlowdown)) {
        int awaiting = 0;
        for (CRecord* r : memory->mRecords) awaiting += r->mAwaitingImage;
        fprintf(stderr, "member %d: nodes %d %d awaiting %d self %d\n", k, memory->mRing.findNode(0) != nullptr,
                memory->mRing.findNode(1) != nullptr, awaiting, p.db()->mSelfIndex);
        return 36;
    }
    for (int i = 0; i < 100; ++i) p.frame();

    // The first payout record member 0 owns.
    auto ownedByFirst = [&]() -> cQelRecordPayout* {
        cQelRecordGroup* group = node->getConfigPayout();
        for (u32 i = 0; i < group->getRecordCount(); ++i)
            if (group->getRecord(i)->mOwnerMember == 0) return group->recordAs<cQelRecordPayout>(i);
        return nullptr;
    };
    if (k == 1) {
        cQelRecordGroup* group = node->getConfigPayout();
        cQelRecordPayout* r = ownedByFirst();
        if (!r) return 37;
        r->mRate = 77;
        r->raiseUpdate();
        p.frame();
        if (!group->getPendingEvent(0) && !node->hasEvents()) return 38;
        if (!p.runUntil([&] { return !node->hasEvents() && !r->isUpdateRaised(); })) return 39;
        board->written = 1;
    }
    if (!p.runUntil([&] { return board->written == 1; }, 60000 * testing_wait::kSlowdown)) return 40;
    // The write has reached this member's copy (on a loaded machine that can
    // take more than a hundred frames), then the images settle.
    if (!p.runUntil(
            [&] {
                const cQelRecordPayout* r = ownedByFirst();
                return r && r->mRate == 77;
            },
            60000 * testing_wait::kSlowdown))
        return 41;
    for (int i = 0; i < 100; ++i) p.frame();
    board->digest[k] = digestOf(memory);
    ++board->compared;
    p.runUntil([&] { return board->compared == 2; });
    for (int i = 0; i < 20; ++i) p.frame();
    s->removeListener(&members);
    node->shutdown();
    delete node;
    return 0;
}

}  // namespace

TEST(RecordNodeHostsTest, AWriteReachesBothMembers) {
    testing_net::Shared<Board> board;
    const u16 port = nettest::pickPublicPort();
    const pid_t owner = getpid();
    testing_net::Children children;
    for (int k = 0; k < 2; ++k) children.start([&, k] { return member(k, board.get(), port, owner); });
    const std::vector<int> codes = children.wait(8 * testing_wait::kPatienceMs);
    for (size_t i = 0; i < codes.size(); ++i) EXPECT_EQ(codes[i], 0) << "process " << i;
    EXPECT_NE(board->digest[0], 0u);
    EXPECT_EQ(board->digest[0], board->digest[1]);
}
