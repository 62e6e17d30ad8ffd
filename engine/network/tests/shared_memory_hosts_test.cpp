// The shared memory across three processes on loopback, one network system
// each: every member locks, writes and unlocks records at random (delta and
// whole records mixed); at the end every member holds the same images, also
// when one member leaves halfway and the owners are rebalanced.

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <random>

#include "engine/core/VxCrc.h"
#include "engine/core/VxStream.h"
#include "engine/network/SharedMemory.h"
#include "engine/network/Transport.h"
#include "testing/Eventually.h"
#include "testing/NetSystemTestSupport.h"
#include "testing/Netns.h"

namespace shared_memory_hosts_test {

using namespace nNetwork::nSharedMemory2;
using netsystest::NetProcess;

namespace {

constexpr int kRecords = 64;
constexpr int kMembers = 3;
constexpr int kOps = 30;
constexpr int kLeaverOps = 12;

class Block : public CRecord {
public:
    Block(const char* name, u8 delta) : CRecord(name, 1, delta) {}
    void write(VxStream* s) override { s->write(mData, sizeof mData); }
    void read(VxStream* s) override {
        std::memset(mData, 0, sizeof mData);
        s->read(mData, sizeof mData);
    }
    u8 mData[16] = {};
};

// The game's part: the ring follows the members, the owners follow the ring.
class Members : public nNetwork::SessionListener {
public:
    explicit Members(Object* memory) : mpMemory(memory) {}
    void onMemberJoin(s32 index, const VxNetMemberInfo*) override {
        mpMemory->mRing.addNode(new CNode(index));
        mpMemory->rebalance(-1);
    }
    void onMemberLeave(s32 index, const VxNetMemberInfo*) override {
        mpMemory->mRing.removeNode(index);
        mpMemory->rebalance(-1);
        ++moves;
    }
    Object* mpMemory;
    int moves = 0;
};

class Answers : public ReplyListener {
public:
    void onGranted(u16 id) override { granted.push_back(id); }
    void onRefused(u16 id) override { refused.push_back(id); }
    bool has(const std::vector<u16>& v, u16 id) const { return std::find(v.begin(), v.end(), id) != v.end(); }
    std::vector<u16> granted, refused;
};

struct Board {
    std::atomic<int> hosting;
    std::atomic<int> meshed;
    std::atomic<int> leaverDone;
    std::atomic<int> finished;
    std::atomic<int> compared;
    std::atomic<u32> digest[kMembers];
};

// A lock, a write and an unlock of one record at its owner; a request that
// is refused or not answered within the wait is made again (the owner may
// have moved).
class Worker {
public:
    Worker(NetProcess& p, Object* memory, Answers& answers, u32 seed)
        : mP(p), mMemory(memory), mAnswers(answers), mRng(seed) {}

    // A grant of any of the tries counts: an answer may come after its
    // wait ran out.
    bool awaitGrant(const std::function<bool(u16*)>& request, int attempts) {
        std::vector<u16> tries;
        auto granted = [&] {
            for (u16 id : tries)
                if (mAnswers.has(mAnswers.granted, id)) return true;
            return false;
        };
        for (int attempt = 0; attempt < attempts && !granted(); ++attempt) {
            u16 id = 0;
            if (!request(&id)) {
                mP.frame();
                continue;
            }
            tries.push_back(id);
            int frames = 0;
            mP.runUntil([&] { return granted() || mAnswers.has(mAnswers.refused, id) || ++frames > 200; });
        }
        return granted();
    }

    // A write refused after the lock was granted means the record moved to
    // another owner meanwhile (a member left): lock it there and write again.
    bool op() {
        CRecord* r = mMemory->mRecords[mRng() % kRecords];
        for (int round = 0; round < 20; ++round) {
            Block changed(r->mName.getText(), r->mDelta);
            // Refused while locked, so that no request stays queued for a
            // try that was given up.
            // Another member may hold it for a while: tries until the patience runs out.
            const testing_wait::Deadline patience;
            bool locked = false;
            while (!locked && !patience.passed()) {
                locked = awaitGrant([&](u16* id) { return mMemory->lock(id, r->mKey, Object::MODE_REFUSE); }, 1);
                for (int f = 0; f < 4 && !locked; ++f) mP.frame();
            }
            if (!locked) return false;
            std::memcpy(changed.mData, static_cast<Block*>(r)->mData, sizeof changed.mData);
            changed.mData[mRng() % 16] = static_cast<u8>(mRng());
            changed.mData[mRng() % 16] = static_cast<u8>(mRng());
            const bool written = awaitGrant([&](u16* id) { return mMemory->write(id, r->mKey, &changed, 3); }, 2);
            u16 id = 0;
            mMemory->unlock(&id, r->mKey);
            if (written) return true;
        }
        return false;
    }

private:
    NetProcess& mP;
    Object* mMemory;
    Answers& mAnswers;
    std::mt19937 mRng;
};

u32 digestOf(Object* memory) {
    u32 crc = 0xFFFFFFFFu;
    for (CRecord* r : memory->mRecords) crc = crc32(static_cast<Block*>(r)->mData, 16, crc);
    return crc;
}

int member(int k, Board* board, u16 port, pid_t owner) {
    NetProcess p(port, owner);
    if (!p.ready()) return 30;
    nNetwork::Session* s = p.mpNet->createSession();
    Object* memory = p.mpNet->createSharedMemory(1);
    if (!s || !memory) return 31;
    for (int i = 0; i < kRecords; ++i) {
        char name[32];
        snprintf(name, sizeof name, "rec_%d", i);
        memory->addRecord(new Block(name, i % 2 == 0 ? 1 : 0));
    }
    Answers answers;
    memory->setReplyListener(&answers);
    Members members(memory);
    s->addListener(&members);
    const VxNetSessionAttributes key = netsystest::centerKey(owner);
    if (k == 0) {
        s->mDriver.mMaxMembers = 4;
        s->mDriver.mPrivateSlots = 0;
        s->setAttribute(key);
        if (!s->prepare() || !s->host()) return 32;
        if (!p.runUntil([&] { return s->getDriverState() == nNetwork::SessionDriver::STATE_IN_SESSION; })) return 33;
        board->hosting = 1;
    } else {
        // One after the other.
        if (!p.runUntil([&] { return board->hosting == 1 && board->meshed >= k; }, 60000)) return 34;
        const u8 info[80] = {};
        s->setConfig(info);
        s->mDriver.mSearchOptions = 3;
        if (!s->prepare()) return 35;
        u32 turn = 0;
        const bool joined = p.runUntil(
            [&] {
                const s32 state = s->getDriverState();
                if (state == nNetwork::SessionDriver::STATE_IDLE && s->getDatabase()->mResultCount > 0 &&
                    netsystest::sameAttributes(s->getDatabase()->mResult[0].mRecord, key)) {
                    if (s->selectSearchResult(0)) s->join();
                } else if (state == nNetwork::SessionDriver::STATE_IDLE && turn % 90 == 0) {
                    s->startSearch();
                }
                ++turn;
                return state == nNetwork::SessionDriver::STATE_IN_SESSION;
            },
            60000);
        if (!joined) return 36;
    }
    s->getTransport()->mFastTransfer = true;
    ++board->meshed;
    // Everyone starts once all are in and every record has its image.
    if (!p.runUntil(
            [&] {
                bool synced = true;
                for (CRecord* r : memory->mRecords) synced = synced && !r->mAwaitingImage;
                return board->meshed == kMembers && memory->mRing.findNode(0) &&
                    s->getDatabase()->mSessionInfo.mMemberNum == kMembers && synced;
            },
            60000))
        return 38;
    Worker worker(p, memory, answers, 1000u + static_cast<u32>(k));
    const int ops = k == 2 ? kLeaverOps : kOps;
    for (int i = 0; i < ops; ++i)
        if (!worker.op()) return 40 + k;
    if (k == 2) {
        board->leaverDone = 1;
        s->leave();
        p.runUntil([&] { return board->finished == kMembers - 1; }, 120000);
        s->removeListener(&members);
        return 0;
    }
    ++board->finished;
    // Quiet: everybody done, the leaver gone and its records moved.
    if (!p.runUntil([&] { return board->finished == kMembers - 1 && members.moves == 1; }, 120000)) return 50;
    // The last changes may still be on their way to this member: both keep
    // publishing their images' digest until they agree (or the patience
    // runs out, and the parent sees them differ).
    p.runUntil([&] {
        board->digest[k] = digestOf(memory);
        return board->digest[0] == board->digest[1];
    });
    ++board->compared;
    p.runUntil([&] { return board->compared == kMembers - 1; });
    s->removeListener(&members);
    return 0;
}

}  // namespace

TEST(SharedMemoryHostsTest, RandomWritesConvergeAlsoWhenAMemberLeaves) {
    testing_net::Shared<Board> board;
    const u16 port = nettest::pickPublicPort();
    const pid_t owner = getpid();
    testing_net::Children children;
    for (int k = 0; k < kMembers; ++k) children.start([&, k] { return member(k, board.get(), port, owner); });
    const std::vector<int> codes = children.wait(8 * testing_wait::kPatienceMs);
    for (size_t i = 0; i < codes.size(); ++i) EXPECT_EQ(codes[i], 0) << "process " << i;
    EXPECT_NE(board->digest[0], 0u);
    EXPECT_EQ(board->digest[0], board->digest[1]);
}

}  // namespace shared_memory_hosts_test
