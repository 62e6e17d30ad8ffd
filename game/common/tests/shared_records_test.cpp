// Records, groups, events and the shared-memory node. Members live in one
// process: each has its own shared-memory object whose messages are caught
// and handed to the addressed member's receiving routine.

#include <gtest/gtest.h>

#include <unistd.h>

#include <deque>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/network/SessionDatabase.h"
#include "engine/network/SharedMemory.h"
#include "engine/network/sNetwork.h"
#include "game/common/QelLinkCodec.h"
#include "game/common/cQelNetworkSharedMemory.h"
#include "game/common/cQelPcStations.h"
#include "game/common/cQelRecordBase.h"
#include "game/common/cQelRecordCenterMechanics.h"
#include "game/common/cQelRecordConfig.h"
#include "game/common/cQelRecordInspection.h"
#include "game/common/cQelRecordLog.h"
#include "game/common/cQelRecordPayoutControl.h"
#include "game/common/cQelSeatServices.h"
#include "game/common/cQelSharedMemoryEvent.h"
#include "game/common/cQelSharedMemoryGroups.h"
#include "testing/NetTestSupport.h"

using namespace nNetwork::nSharedMemory2;

namespace {

// A sent message waits here as a copy until pump() hands it on. `from` is the index of the sending
// member and `target` is the address exactly as the protocol was given it, either a member index
// or one of the group values that pump() resolves.
struct Message {
    s32 from;
    u32 target;
    std::vector<u8> bytes;
};

// Takes the place of a member's real protocol, so that nothing goes out to a network. `queue`
// starts as null and must be set before the first send, which makeMembers() does; all captures of
// a test share one queue, which keeps the sending order across members.
class Capture : public CProtocol {
public:
    // The bytes are copied because the message is delivered later, when the caller's buffer may be
    // gone. Sending reports success each time, so a refusal or a lost answer has to be staged by
    // the test itself, through answerEvent() or by clearing the queue.
    bool send(const void* data, u32 size, u32 target, bool) override {
        const u8* p = static_cast<const u8*>(data);
        queue->push_back({from, target, std::vector<u8>(p, p + size)});
        return true;
    }
    std::deque<Message>* queue = nullptr;
    s32 from = 0;
};

// `memory->mpProtocol` points at `capture` inside this struct, so a Member must stay at one
// address. That is why the fixture holds members by unique_ptr: the vector may grow without moving
// them. `memory` is a raw pointer that TearDown() deletes, and `real` keeps the protocol the
// object was started with.
struct Member {
    Object* memory = nullptr;
    CProtocol* real = nullptr;
    Capture capture;
    cQelNetworkSharedMemory node;
};

// Runs several members over one session database. The database has a single mSelfIndex, so it has
// to be switched to a member before that member's code runs; frame(), pump() and makeMembers() do
// this. After pump() the index stays at the last member that received something.
class NodeTest : public ::testing::Test {
protected:
    // No network is joined: the session state is set by hand to in-session, with member 0 as both
    // self and host, before any shared-memory object is started on it.
    void SetUp() override {
        const VxNetStartInfo info = nettest::startInfo(getpid());
        mNet = new sNetwork(&info);
        nNetwork::Session* s = mNet->createSession();
        mDb = s->getDatabase();
        mDb->mSelfIndex = 0;
        mDb->mHostIndex = 0;
        mDb->mSessionState = nNetwork::SessionDatabase::STATE_IN_SESSION;
    }
    // The order matters. The node lets go of the memory while the object still exists, then the
    // real protocol goes back in, so that the object is not deleted with a pointer to the capture
    // that lives inside Member. Only then may the Members go, and the network under them last.
    void TearDown() override {
        for (auto& m : mMembers) {
            m->node.shutdown();
            m->memory->mpProtocol = m->real;
            delete m->memory;
        }
        mMembers.clear();
        delete mNet;
    }
    // Call this once, before anything is raised. The first loop builds each member's object and
    // groups, the second introduces every member, itself included, to every node, which needs all
    // of them to exist already.
    void makeMembers(s32 n) {
        for (s32 i = 0; i < n; ++i) {
            mDb->mMember[i].mValid = true;
            auto m = std::make_unique<Member>();
            mDb->mSelfIndex = i;
            m->memory = new Object();
            // The object has to be started before its protocol is swapped, because the capture
            // takes over the tag of the protocol found there.
            m->memory->start(1);
            m->real = m->memory->mpProtocol;
            m->capture.mTag = m->real->mTag;
            m->capture.mActive = true;
            m->capture.mpObject = m->memory;
            m->capture.queue = &mQueue;
            m->capture.from = i;
            m->memory->mpProtocol = &m->capture;
            m->node.createGroups(m->memory);
            mMembers.push_back(std::move(m));
        }
        for (s32 i = 0; i < n; ++i) {
            mDb->mSelfIndex = i;
            for (s32 j = 0; j < n; ++j) mMembers[i]->node.addMember(j);
        }
        // Messages caused by the joining itself are thrown away undelivered, so a test starts with
        // an empty queue and its log holds nothing but its own traffic.
        mQueue.clear();
    }
    // Hands every queued message to its members, until none is left.
    void pump() {
        while (!mQueue.empty()) {
            // The message is taken off the queue before delivery because receive() may send an
            // answer, which is appended to this same queue. The loop therefore also carries the
            // answers, and the answers to those, within one call.
            Message m = std::move(mQueue.front());
            mQueue.pop_front();
            // The log is written here and not when sending, so a message dropped by mQueue.clear()
            // never shows up in opsFrom().
            mLog.push_back(m);
            for (s32 t = 0; t < static_cast<s32>(mMembers.size()); ++t) {
                // 0x80 reaches every member including the sender, 0xC0 every member but the
                // sender, and 64 the sender alone; anything else is a member index. With two
                // members, a message from 0 to 0xC0 is received by member 1 only.
                const bool to = m.target == 0x80 || (m.target == 0xC0 && t != m.from) ||
                    (m.target == 64 && t == m.from) || m.target == static_cast<u32>(t);
                if (!to) continue;
                mDb->mSelfIndex = t;
                mMembers[t]->memory->receive(m.from, m.bytes.data(), static_cast<u32>(m.bytes.size()));
            }
        }
    }
    // One frame of one member. Groups go first: they turn raised flags into events, and the event
    // update after them sends the first request in the same frame. With `deliver` false the
    // requests stay in mQueue, so a test can look at them, answer by hand or lose them.
    void frame(s32 member, bool deliver = true) {
        mDb->mSelfIndex = member;
        mMembers[member]->node.updateRecordGroups();
        mMembers[member]->node.updateEvents();
        if (deliver) pump();
    }
    // The requests member `from` sent about a record, in order.
    std::vector<u8> opsFrom(s32 from, u32 key) const {
        std::vector<u8> ops;
        for (const Message& m : mLog) {
            // The key stands in bytes 1 to 4, highest byte first, and the operation in the low
            // four bits of byte 0. Answers and other operations are left out, so the result is
            // what the member asked for and not what came of it.
            const u32 k = static_cast<u32>(m.bytes[1]) << 24 | static_cast<u32>(m.bytes[2]) << 16 |
                static_cast<u32>(m.bytes[3]) << 8 | m.bytes[4];
            const u8 op = m.bytes[0] & 15;
            const bool request = op == Object::OP_LOCK || op == Object::OP_UNLOCK || op == Object::OP_WRITE;
            if (m.from == from && k == key && request) ops.push_back(op);
        }
        return ops;
    }
    cQelRecordBase* record(s32 member, const char* key) {
        return static_cast<cQelRecordBase*>(mMembers[member]->memory->findRecord(key));
    }
    template <typename T>
    T* recordAs(s32 member, const char* key) {
        // Gives null when the record exists but has another type, as well as when the key is
        // unknown, whereas record() casts without a check.
        return dynamic_cast<T*>(record(member, key));
    }

    sNetwork* mNet = nullptr;
    nNetwork::SessionDatabase* mDb = nullptr;
    std::vector<std::unique_ptr<Member>> mMembers;
    std::deque<Message> mQueue;
    std::vector<Message> mLog;
};

TEST(RecordBase, KeyHashDatesAndRings) {
    EXPECT_EQ(0x1CF96D7Cu, CRecord::keyOf("123456789"));

    // A date at or before the base (a clock reset) is still an entry: it
    // packs as the first date there is, never as the 0 of no entry.
    EXPECT_EQ(1u, cQelRecordBase::packDate(946652400));
    // The base itself does not survive the round trip: it packs as 1, which unpacks to one second
    // later. The base and the second after it share the packed value 1.
    EXPECT_EQ(946652401, cQelRecordBase::unpackDate(cQelRecordBase::packDate(946652400)));
    EXPECT_EQ(1u, cQelRecordBase::packDate(100));
    EXPECT_EQ(0u, cQelRecordBase::packDate(0));
    EXPECT_EQ(0u, cQelRecordBase::packDate(-5));
    EXPECT_EQ(1u, cQelRecordBase::packDate(946652401));
    EXPECT_EQ(946652401, cQelRecordBase::unpackDate(1));

    // `n` is the ring size and `filled` the number of leading slots given a date; a slot with date
    // 0 counts as empty. `index` and `sequence` are where the next entry goes and its number,
    // `newest` is the slot of the latest entry or -1 for an empty ring. `seq` needs at least
    // `filled` values.
    struct Case {
        u32 n;
        std::vector<u8> seq;  // empty records: none listed past the size
        u32 filled;
        u32 index;
        u8 sequence;
        s32 newest;
    };
    std::vector<u8> high(40), wrap10 = {250, 251, 252, 253, 254, 255, 0, 1, 2, 3};
    // Slots 0 to 39 get 216 to 255, so the newest is slot 39 and the next entry takes slot 0 with
    // number 255 + 1, which wraps to 0 in a byte.
    for (u32 i = 0; i < 40; ++i) high[i] = static_cast<u8>(216 + i);
    // In wrap10 the numbers run 250 to 255 and then 0 to 3. The highest number, 255 in slot 5, is
    // not the newest; slot 9 with 3 is, because the run goes on through the wrap. The next entry
    // therefore takes slot 0 and number 4.
    const Case cases[] = {
        {40, {}, 0, 0, 0, -1},     {40, {0}, 1, 1, 1, 0},        {40, high, 40, 0, 0, 39},
        {10, wrap10, 10, 0, 4, 9}, {10, {7, 8, 9}, 3, 3, 10, 2},
    };
    for (const Case& c : cases) {
        s64 dates[40] = {};
        u8 seq[40] = {};
        // All filled slots have the same date, so the date can only tell used from empty and the
        // order must come from the sequence numbers.
        for (u32 i = 0; i < c.filled; ++i) dates[i] = 1000, seq[i] = c.seq[i];
        // The outputs start at 99, which no case expects, so a value that ringNext() leaves unset
        // is noticed.
        u32 index = 99;
        u8 sequence = 99;
        s32 newest = 99;
        cQelRecordBase::ringNext(dates, seq, c.n, &index, &sequence, &newest);
        EXPECT_EQ(c.index, index);
        EXPECT_EQ(c.sequence, sequence);
        EXPECT_EQ(c.newest, newest);
    }
    // After the wrap in the ring of 40, record 0 with 0 (256) is the newest.
    s64 dates[40];
    for (s64& d : dates) d = 1000;
    // Slot 0 now holds 0, which follows the 255 in slot 39, while slot 1 still holds 217, the
    // oldest. The next entry has to replace slot 1.
    high[0] = 0;
    u32 index;
    u8 sequence;
    s32 newest;
    cQelRecordBase::ringNext(dates, high.data(), 40, &index, &sequence, &newest);
    EXPECT_EQ(0, newest);
    EXPECT_EQ(1u, index);
}

TEST(RecordBase, ShortPackedFormKeepsTheFields) {
    cQelRecordCredit r("credit_st1_0");
    r.mDate = 946652400 + 77;
    r.mSequence = 5;
    r.mAfter = 0x010203;
    const std::vector<u8> image = r.image();
    ASSERT_EQ(13u, image.size());
    // The date fills the first four bytes with the highest first: base + 77 packs as 77, which
    // lands in byte 3.
    EXPECT_EQ(77, image[3]);
    cQelRecordCredit back("credit_st1_0");
    back.apply(image);
    EXPECT_EQ(r.mDate, back.mDate);
    EXPECT_EQ(0x010203u, back.mAfter);
    // A different value is put in first, so that the shortened image shows whether the field was
    // left alone. With the last byte cut off, mAfter no longer fits: it keeps 9 instead of taking
    // a partial value, and one short read is counted.
    back.mAfter = 9;
    back.apply(std::vector<u8>(image.begin(), image.end() - 1));
    EXPECT_EQ(9u, back.mAfter);
    EXPECT_EQ(1u, back.getShortReads());
}

// A group of the names it is given, in that order.
class NamedGroup : public cQelRecordGroup {
public:
    // Only stores the names. The records are made in buildKeys(), which reads this list, so the
    // list has to be complete before createRecords() is called.
    explicit NamedGroup(std::vector<std::string> names) : mNames(std::move(names)) {}

protected:
    void buildKeys() override {
        for (const std::string& n : mNames) addRecord(new cQelRecordError(n.c_str()));
    }

private:
    std::vector<std::string> mNames;
};

TEST(RecordGroup, FindsEachRecordByItsNameAlsoWhereKeysMeet) {
    // Two names of one key (found by counting "n0", "n1", ... up).
    const std::string first = "n1371838", second = "n2000402";
    ASSERT_EQ(CRecord::keyOf(first.c_str()), CRecord::keyOf(second.c_str()));
    // Six records but four different keys: slot 3 has the key of slot 1 under another name, and
    // slot 4 repeats the name of slot 0. The group keeps all six, while the memory takes one for
    // each key.
    NamedGroup group({"error_st1_000", first, "error_ct_000", second, "error_st1_000", "error_st1_001"});
    Object memory;
    group.createRecords(&memory);
    ASSERT_EQ(6u, group.getRecordCount());
    // A name found by its key's hash and then by the name itself; of two
    // records of one name, the first.
    const struct {
        const char* name;
        s32 slot;
    } cases[] = {
        {"error_st1_000", 0},  {first.c_str(), 1}, {"error_ct_000", 2}, {second.c_str(), 3}, {"error_st1_001", 5},
        {"error_st1_002", -1}, {"", -1},           {nullptr, -1}};
    for (const auto& c : cases) {
        // The comparison is by pointer, so finding another record of the same name or the same key
        // fails. Slot 3 shows that a matching hash is not enough, as slot 1 with the same hash
        // comes first.
        cQelRecordBase* want = c.slot < 0 ? nullptr : group.getRecord(static_cast<u32>(c.slot));
        EXPECT_EQ(want, group.findRecord(c.name)) << (c.name ? c.name : "(null)");
        if (c.name) {
            EXPECT_EQ(want, group.findRecord(c.name, CRecord::keyOf(c.name))) << c.name;
        }
    }
    // A hash that is not the name's finds nothing.
    EXPECT_EQ(nullptr, group.findRecord("error_ct_000", CRecord::keyOf("error_st1_000")));
    // The memory took one record of each key; those it took leave with it,
    // the others stay the group's and are still found.
    EXPECT_EQ(4u, memory.mRecords.size());
    // Slots 0, 1, 2 and 5 were taken by the memory and are gone from the group afterwards. Slots 3
    // and 4 stay, so "error_st1_000", which found slot 0 before, now finds its second record in
    // slot 4.
    group.releaseRecords(&memory);
    EXPECT_EQ(0u, memory.mRecords.size());
    EXPECT_EQ(nullptr, group.findRecord("error_ct_000"));
    EXPECT_EQ(nullptr, group.findRecord(first.c_str()));
    EXPECT_EQ(group.getRecord(3), group.findRecord(second.c_str()));
    // Without this check the line before would also pass if both sides were null.
    EXPECT_NE(nullptr, group.getRecord(3));
    EXPECT_EQ(group.getRecord(4), group.findRecord("error_st1_000", CRecord::keyOf("error_st1_000")));
}

TEST_F(NodeTest, GroupsRegisterEveryKey) {
    makeMembers(1);
    cQelNetworkSharedMemory& node = mMembers[0]->node;
    u32 total = 0;
    for (u32 i = 0; i < cQelNetworkSharedMemory::kGroups; ++i) total += node.getGroup(i)->getRecordCount();
    // The two equal totals show more than the count: if two group records shared a key, the memory
    // would hold fewer records than the groups do.
    EXPECT_EQ(613u, total);
    EXPECT_EQ(613u, mMembers[0]->memory->mRecords.size());
    for (const char* key : {"income_10days_st6_09", "error_st6_039", "error_ct_000", "last_game_st1_0",
                            "config_payout_st6", "testmode_center_pocket_clear_right", "ct_mecha_roulette"})
        EXPECT_NE(nullptr, record(0, key)) << key;
    // Payout and system records have the delta flag off, the game settings have it on. A record
    // that changes sides here would be written in another form.
    EXPECT_EQ(0, record(0, "config_payout_st1")->mDelta);
    EXPECT_EQ(0, record(0, "config_system")->mDelta);
    EXPECT_EQ(1, record(0, "config_game")->mDelta);
    EXPECT_NE(nullptr, node.getPlayLog());
    EXPECT_NE(nullptr, node.getTestModeCenterPocketClearRight());
}

TEST(NodeFatal, GroupBeforeCreateIsFatal) {
    cQelNetworkSharedMemory node;
    // EXPECT_EXIT runs the call in a child process, so the exit ends only that process. The text
    // is matched against what the child writes to stderr.
    EXPECT_EXIT(node.getPlayLog(), ::testing::ExitedWithCode(1), "SharedMemoryPlayLogへのアクセスタイミング違反");
}

TEST_F(NodeTest, SetterTwiceInAFrameWritesOnce) {
    makeMembers(1);
    cQelRecordConfigGame* r = recordAs<cQelRecordConfigGame>(0, "config_game");
    r->mMaxBet = 100;
    r->raiseUpdate();
    r->mMinBet[1] = 20;
    // Raising the flag a second time before the frame adds nothing: it marks the record as changed
    // and does not count, and the one write that follows carries both fields.
    r->raiseUpdate();
    for (int i = 0; i < 4; ++i) frame(0);
    const std::vector<u8> ops = opsFrom(0, r->mKey);
    EXPECT_EQ((std::vector<u8>{Object::OP_LOCK, Object::OP_WRITE, Object::OP_UNLOCK}),
              std::vector<u8>(ops.begin(), ops.begin() + std::min<size_t>(ops.size(), 3)));
    size_t writes = 0;
    for (u8 op : ops) writes += op == Object::OP_WRITE;
    EXPECT_EQ(1u, writes);
    // A lock holder of -1 means that nobody holds the record, so the unlock has arrived too.
    EXPECT_EQ(-1, r->mLockHolder);
    EXPECT_FALSE(mMembers[0]->node.hasEvents());
}

TEST_F(NodeTest, TenNewRequestsPerFrame) {
    makeMembers(1);
    cQelNetworkSharedMemory& node = mMembers[0]->node;
    // Twelve records of the error log.
    for (u32 i = 0; i < 12; ++i) node.getErrorLog()->getRecord(i)->raiseUpdate();
    // Nothing is delivered, so the first ten events keep waiting for their answers. The next
    // update has room for the two left over, and the third sends nothing, since waiting events do
    // not repeat their request.
    frame(0, false);
    EXPECT_EQ(10u, node.getLastSent());
    node.updateEvents();
    EXPECT_EQ(2u, node.getLastSent());
    node.updateEvents();
    EXPECT_EQ(0u, node.getLastSent());
}

TEST_F(NodeTest, EventSteps) {
    makeMembers(1);
    Object* memory = mMembers[0]->memory;
    CRecord* r = memory->findRecord("config_game");
    cQelSharedMemoryEvent unlock;
    unlock.startUnlock(r);
    EXPECT_TRUE(unlock.isActive());
    // An unlock is finished by its first step: it does not wait for an answer, unlike a lock or a
    // write.
    EXPECT_TRUE(unlock.step(memory, true));
    EXPECT_FALSE(unlock.isActive());
    unlock.startLock(r);  // an event runs once
    EXPECT_FALSE(unlock.isActive());

    // Two events with the same request number: the first listed takes the answer.
    cQelNetworkSharedMemory& node = mMembers[0]->node;
    auto* a = new cQelSharedMemoryEvent();
    auto* b = new cQelSharedMemoryEvent();
    a->startLock(r);
    b->startLock(r);
    node.addEvent(a);
    node.addEvent(b);
    node.updateEvents();
    // Setting the counter back makes the next request, the one of `c`, go out under the number `a`
    // already uses. `a` and `c` are then both waiting on that number, and `a` stands earlier in
    // the list.
    memory->mNextRequestId = static_cast<u16>(a->getRequest());
    auto* c = new cQelSharedMemoryEvent();
    c->startLock(r);
    node.addEvent(c);
    node.updateEvents();
    ASSERT_EQ(a->getRequest(), c->getRequest());
    node.answerEvent(a->getRequest(), true);
    EXPECT_FALSE(a->isWaiting());
    EXPECT_TRUE(c->isWaiting());
    // The grant takes two updates to show in full. The first one ends the event and marks it
    // granted; isDone() turns true only with the second, so code that deletes an event on isDone()
    // has seen a whole update with the result.
    node.updateEvents();
    EXPECT_FALSE(a->isActive());
    EXPECT_TRUE(a->isGranted());
    EXPECT_FALSE(a->isDone());
    node.updateEvents();
    EXPECT_TRUE(a->isDone());
    // The node still lists the three events, so it has to drop them before they are deleted.
    // Events handed over with addEvent() by the test are deleted by the test.
    node.shutdown();
    delete a;
    delete b;
    delete c;
    mQueue.clear();
}

// A write refused after the lock was granted still gives the lock back,
// and the change goes again on a later frame.
TEST_F(NodeTest, RefusedWriteUnlocksAndRetries) {
    makeMembers(1);
    cQelNetworkSharedMemory& node = mMembers[0]->node;
    cQelRecordConfigExchange* r = recordAs<cQelRecordConfigExchange>(0, "config_exchange");
    r->mCredits = 5;
    r->raiseUpdate();
    frame(0, false);  // lock sent
    ASSERT_EQ(1u, mQueue.size());
    // The event is the one the group started for its record 0, and it carries lock, write and
    // unlock in turn. The answers are given by hand here, with the request number read from the
    // event each time, because a delivered message would be answered by the memory and the write
    // would not be refused.
    cQelSharedMemoryEvent* e = node.getConfigExchange()->getPendingEvent(0);
    node.answerEvent(e->getRequest(), true);
    mQueue.clear();
    node.updateEvents();  // write sent
    ASSERT_EQ(1u, mQueue.size());
    EXPECT_EQ(Object::OP_WRITE, mQueue.back().bytes[0] & 15);
    node.answerEvent(e->getRequest(), false);
    mQueue.clear();
    node.updateEvents();  // unlock sent although the write was refused
    ASSERT_EQ(1u, mQueue.size());
    EXPECT_EQ(Object::OP_UNLOCK, mQueue.back().bytes[0] & 15);
    mQueue.clear();
    // The unlock has only just been sent, so the event has not yet reported its failure to the
    // group and the flag is still down.
    EXPECT_FALSE(r->isUpdateRaised());
    // Events are updated before the groups here, the reverse of frame(): the event has to end
    // first, then the group can see that it failed. The group may raise the flag or already start
    // a new event, so either state counts.
    node.updateEvents();
    node.updateRecordGroups();
    EXPECT_TRUE(r->isUpdateRaised() || node.hasEvents());
}

// A lock held by another member refuses ours; the flag goes up again and
// the write happens once the lock is free.
TEST_F(NodeTest, RefusedLockRetriesNextFrame) {
    makeMembers(1);
    cQelRecordConfigGame* r = recordAs<cQelRecordConfigGame>(0, "config_game");
    // Member 3 does not exist here, so the lock stays taken until the test clears it.
    r->mLockHolder = 3;
    r->mMaxBet = 200;
    r->raiseUpdate();
    for (int i = 0; i < 3; ++i) frame(0);
    // Still 3 after three frames: an event whose lock was refused must not send an unlock that
    // frees another member's lock.
    EXPECT_EQ(3, r->mLockHolder);
    r->mLockHolder = -1;
    for (int i = 0; i < 6; ++i) frame(0);
    size_t writes = 0;
    // The count runs over the whole test, so it also shows that no write went out during the
    // frames in which the lock was refused.
    for (u8 op : opsFrom(0, r->mKey)) writes += op == Object::OP_WRITE;
    EXPECT_EQ(1u, writes);
    EXPECT_FALSE(r->isUpdateRaised());
    EXPECT_EQ(-1, r->mLockHolder);
}

// An answer that never comes ends the event after the time-out; the change
// is raised again.
TEST_F(NodeTest, UnansweredEventEnds) {
    makeMembers(1);
    cQelNetworkSharedMemory& node = mMembers[0]->node;
    cQelRecordBase* r = record(0, "config_game");
    r->raiseUpdate();
    frame(0, false);
    // The lock request is lost before delivery, so no answer can ever come.
    mQueue.clear();
    cQelSharedMemoryEvent* e = node.getConfigGame()->getPendingEvent(0);
    // Runs one update fewer than the time-out, after which the event must still be waiting; the
    // single update that follows ends it. With a time-out of 5 this would be 4 updates and then
    // the fifth.
    for (u32 i = 0; i + 1 < cQelSharedMemoryEvent::kAnswerTimeout; ++i) node.updateEvents();
    EXPECT_TRUE(e->isActive());
    node.updateEvents();
    EXPECT_FALSE(e->isActive());
    // From here on `e` must not be used, as the group gives up the ended event.
    node.updateEvents();
    node.updateRecordGroups();
    // Deleted, flag raised again and a new event started at once.
    ASSERT_NE(nullptr, node.getConfigGame()->getPendingEvent(0));
    EXPECT_TRUE(node.getConfigGame()->getPendingEvent(0)->isActive());
}

TEST_F(NodeTest, TwoMembersEndEqual) {
    makeMembers(2);
    // A record member 1 owns, changed on member 0.
    const char* key = nullptr;
    for (u32 i = 0; i < mMembers[0]->node.getConfigPayout()->getRecordCount() && !key; ++i) {
        CRecord* r = mMembers[0]->node.getConfigPayout()->getRecord(i);
        if (r->mOwnerMember == 1) key = r->mName.getText();
    }
    ASSERT_NE(nullptr, key);
    auto* mine = recordAs<cQelRecordPayout>(0, key);
    mine->mRate = 85;
    mine->mPeriod = 700;
    mine->raiseUpdate();
    for (int i = 0; i < 5; ++i) {
        // Two members need turns of both: a request goes to the owner during frame(0) and is
        // answered within the same pump(), and frame(1) shows that the owner sends no request of
        // its own for the change it received.
        frame(0);
        frame(1);
    }
    EXPECT_EQ((std::vector<u8>{Object::OP_LOCK, Object::OP_WRITE, Object::OP_UNLOCK}), opsFrom(0, mine->mKey));
    EXPECT_EQ(mine->image(), record(1, key)->image());
    EXPECT_EQ(85u, recordAs<cQelRecordPayout>(1, key)->mRate);
    EXPECT_EQ(-1, record(1, key)->mLockHolder);

    // A delta-coded ring record owned by member 0, written by member 1.
    cQelSharedMemoryGameLog* log = mMembers[1]->node.getGameLog();
    // The first byte holds two values: 0x31 gives kind 1 from its low four bits and status 3 from
    // its high four. The remaining bytes are zero and are kept as they are in mResult.
    const u8 msg[20] = {0x31, 1, 2, 3};
    cQelRecordSatelliteLastGame* entry = log->addLastGameLog(0, msg, 946652400 + 100);
    ASSERT_NE(nullptr, entry);
    for (int i = 0; i < 5; ++i) {
        frame(1);
        frame(0);
    }
    EXPECT_EQ(entry->image(), record(0, entry->mName.getText())->image());
    auto* copy = recordAs<cQelRecordSatelliteLastGame>(0, entry->mName.getText());
    EXPECT_EQ(0, memcmp(msg, copy->mResult, 20));
    EXPECT_EQ(1, copy->mKind);
    EXPECT_EQ(3, copy->mStatus);
}

// Two members change one record at once: one lock is refused, and the
// other's write replaces the refused member's copy before it retries. The
// retry makes its change again on the record as it now stands, so both
// changes land on every copy, whichever member goes first.
TEST_F(NodeTest, ChangesMadeAtOnceOnTwoMembersBothLand) {
    makeMembers(2);
    cQelSharedMemoryConfigExchange* a = mMembers[0]->node.getConfigExchange();
    cQelSharedMemoryConfigExchange* b = mMembers[1]->node.getConfigExchange();
    // Each member sets a different field of the same record before either has run a frame. If a
    // retry simply sent its old copy, the field set by the other member would fall back to its
    // former value.
    a->setNormalCredits(1);
    b->setPremium(2, 50);
    for (int i = 0; i < 8; ++i) {
        frame(0);
        frame(1);
    }
    // The second round swaps both the fields and the order of the frames, so each member once goes
    // first and once has to retry. The final values are those of this round: 3 credits, and 4
    // units for 60.
    a->setPremium(4, 60);
    b->setNormalCredits(3);
    for (int i = 0; i < 8; ++i) {
        frame(1);
        frame(0);
    }
    for (cQelSharedMemoryConfigExchange* g : {a, b}) {
        EXPECT_EQ(3u, g->getNormalCredits());
        EXPECT_EQ(4u, g->getPremiumUnits());
        EXPECT_EQ(60u, g->getPremiumCredits());
        // No change may stay pending, or it would be applied once more on top of a later write.
        EXPECT_EQ(0u, g->getExchange()->getPendingChanges());
        EXPECT_FALSE(g->getExchange()->isUpdateRaised());
    }
    EXPECT_EQ(a->getExchange()->image(), b->getExchange()->image());
}

// Additions to the payout differences from two members at once, on records
// that either member owns: every addition reaches every copy once.
TEST_F(NodeTest, AdditionsAtOnceOnTwoMembersAreNeverLostNorCountedTwice) {
    makeMembers(2);
    cQelSharedMemoryPayoutControl* a = mMembers[0]->node.getPayoutControl();
    cQelSharedMemoryPayoutControl* b = mMembers[1]->node.getPayoutControl();
    std::set<s32> owners;
    for (u32 st = 0; st < 6; ++st) owners.insert(a->getDifference(st)->mOwnerMember);
    // Makes sure that the six records are spread over both members, so that a change to an owned
    // record and a change to a remote one are both covered.
    ASSERT_EQ((std::set<s32>{0, 1}), owners);
    for (int round = 0; round < 5; ++round) {
        for (u32 st = 0; st < 6; ++st) {
            a->addDifference(st, 100, 1);
            b->addDifference(st, 7, 2);
        }
        // New additions are made in each round without waiting for the earlier ones to land, and
        // the member that goes first alternates. Some additions therefore arrive while a lock or
        // write of the same record is still under way.
        frame(round & 1);
        frame(1 - (round & 1));
    }
    // Frames without new additions, so that refused locks get their retries before the totals are
    // compared.
    for (int i = 0; i < 10; ++i) {
        frame(0);
        frame(1);
    }
    for (u32 st = 0; st < 6; ++st) {
        for (cQelSharedMemoryPayoutControl* g : {a, b}) {
            // Each round adds 100 + 7 to the first value and 1 + 2 to the second; five rounds give
            // 535 and 15. A lost addition makes the total smaller, one applied again on a retry
            // makes it larger.
            EXPECT_EQ(5 * 107, g->getDifference(st)->mValue[0]) << st;
            EXPECT_EQ(5 * 3, g->getDifference(st)->mValue[1]) << st;
            EXPECT_EQ(0u, g->getDifference(st)->getPendingChanges()) << st;
        }
    }
}

// An entry dated at the base moment (a clock set back) is an entry on the
// other member too, not an empty record.
TEST_F(NodeTest, AnEntryDatedAtTheBaseStaysAnEntryOnEveryMember) {
    makeMembers(2);
    ASSERT_NE(nullptr, mMembers[0]->node.getErrorLog()->addErrorLog(2, 123, 946652400));
    for (int i = 0; i < 5; ++i) {
        frame(0);
        frame(1);
    }
    cQelSharedMemoryErrorLog* other = mMembers[1]->node.getErrorLog();
    EXPECT_GT(other->getErrorDate(2, 0), 0);
    EXPECT_EQ(123, other->getErrorNumber(2, 0));
    // The position counts from the start of station 2's ring, so the first entry gives 0 and not 2
    // * kRing. getNewestErrorIndex() could not show this, as it also gives 0 for an empty ring.
    EXPECT_EQ(0, other->newestInRing(2 * cQelSharedMemoryErrorLog::kRing, cQelSharedMemoryErrorLog::kRing));
}

TEST_F(NodeTest, MembersEnterTheRingUnderTheirNodeNames) {
    makeMembers(2);
    const CConsistentHash& ring = mMembers[0]->memory->mRing;
    // "shm_node_no_0\n0" and the other names of both members.
    EXPECT_EQ(ring.findNode(0), ring.lookup(0xD7E53414u));
    for (s32 member = 0; member < 2; ++member)
        for (u32 v = 0; v < ring.mVirtualNodes; ++v)
            EXPECT_EQ(ring.findNode(member), ring.lookup(CConsistentHash::nodeKey(member, v))) << member << " " << v;
    // With member 1 gone, its keys fall to the next node on the ring, which can only belong to
    // member 0.
    mMembers[0]->node.removeMember(1);
    EXPECT_EQ(nullptr, ring.findNode(1));
    EXPECT_EQ(ring.findNode(0), ring.lookup(CConsistentHash::nodeKey(1, 0)));
}

TEST(PayoutControlRecords, PackedForms) {
    cQelRecordPayoutControl control("payout_ctrl_st1");
    control.mSequence = 7;
    // Each value differs in its highest and its lowest byte, so a wrong byte order or a shift by
    // one value is seen. Value 1 is 0x02000001 and is packed as 2, 0, 0, 1.
    for (u32 i = 0; i < 14; ++i) control.mValue[i] = 0x01000000u * (i + 1) + i;
    std::vector<u8> image = control.image();
    // One byte of sequence number and 14 values of four bytes: 1 + 14 * 4 = 57. The difference
    // record has no sequence number and takes 56.
    ASSERT_EQ(57u, image.size());
    EXPECT_EQ(7, image[0]);
    EXPECT_EQ((std::vector<u8>{1, 0, 0, 0, 2, 0, 0, 1}), std::vector<u8>(image.begin() + 1, image.begin() + 9));
    cQelRecordPayoutControl back("payout_ctrl_st1");
    back.apply(image);
    EXPECT_EQ(image, back.image());

    cQelRecordPayoutDifferent diff("payout_diff_st1");
    diff.mValue[0] = -2;
    diff.mValue[13] = 3;
    // Raised before packing, so that a flag slipping into the image would reach the copy.
    diff.raiseUpdate();
    image = diff.image();
    ASSERT_EQ(56u, image.size());
    EXPECT_EQ((std::vector<u8>{0xFF, 0xFF, 0xFF, 0xFE}), std::vector<u8>(image.begin(), image.begin() + 4));
    EXPECT_EQ(3, image[55]);
    cQelRecordPayoutDifferent diffBack("payout_diff_st1");
    diffBack.apply(image);
    EXPECT_EQ(-2, diffBack.mValue[0]);
    EXPECT_FALSE(diffBack.isUpdateRaised());  // the flag stays local
}

// The PC of stations 0 and 1.
struct FirstPc : cQelPcStations {
    u32 getStationA() const override { return 0; }
    u32 getStationB() const override { return 1; }
};

// Notes the reload requests in the order in which they come. `group` is null until the fixture's
// SetUp() has created the member and its groups.
struct ReloadServices : cQelSeatServices {
    std::vector<u32> reloads;
    cQelSharedMemoryPayoutControl* group = nullptr;
    void requestReload(u32 station) override { reloads.push_back(station); }
    cQelSharedMemoryPayoutControl* getPayoutControl() override { return group; }
};

// One member that acts as the PC of stations 0 and 1. The node and the installed services are
// given the addresses of fixture fields, which is sound because both are undone in TearDown(),
// before those fields are destroyed.
class PayoutControlTest : public NodeTest {
protected:
    void SetUp() override {
        NodeTest::SetUp();
        makeMembers(1);
        mMembers[0]->node.setCommon(&mCommon);  // stations 0 and 1
        mGroup = mMembers[0]->node.getPayoutControl();
        mServices.group = mGroup;
        cQelSeatServices::install(&mServices);
    }
    void TearDown() override {
        // The services are taken out first, so that nothing run during the node's shutdown can
        // reach them.
        cQelSeatServices::install(nullptr);
        NodeTest::TearDown();
    }
    FirstPc mCommon;
    ReloadServices mServices;
    cQelSharedMemoryPayoutControl* mGroup = nullptr;
};

// Additions to a station's difference record in one frame leave in one
// write; the control record's totals read back per station and minigame.
TEST_F(PayoutControlTest, AdditionsLeaveInOneWrite) {
    mGroup->addDifference(1, 100, 80);
    mGroup->addDifference(1, -30, 5);
    mGroup->addMinigameDifference(1, 2, 40, 10);
    const cQelRecordPayoutDifferent* d = mGroup->getDifference(1);
    // Values 0 and 1 are the station's own pair: 100 - 30 = 70 and 80 + 5 = 85. A pair for each
    // minigame follows from index 2, so minigame 2 is at 2 + 2 * 2 = 6 and 7. Minigame 5 takes 12
    // and 13, the last of the 14.
    EXPECT_EQ((std::vector<s32>{70, 85, 0, 0, 0, 0, 40, 10, 0, 0, 0, 0, 0, 0}),
              std::vector<s32>(d->mValue, d->mValue + 14));
    EXPECT_EQ(0, mGroup->getDifference(0)->mValue[0]);
    for (int i = 0; i < 4; ++i) frame(0);
    size_t writes = 0;
    for (u8 op : opsFrom(0, d->mKey)) writes += op == Object::OP_WRITE;
    EXPECT_EQ(1u, writes);

    cQelRecordPayoutControl* c = mGroup->getControl(1);
    c->mValue[0] = 10000;
    c->mValue[1] = 9000;
    c->mValue[2 + 2 * 5] = 66;
    c->mValue[3 + 2 * 5] = 55;
    EXPECT_EQ(10000u, mGroup->getTotalBet(1));
    EXPECT_EQ(9000u, mGroup->getTotalWin(1));
    EXPECT_EQ(66u, mGroup->getMinigameBet(1, 5));
    EXPECT_EQ(55u, mGroup->getMinigameWin(1, 5));
    EXPECT_EQ(0u, mGroup->getTotalBet(0));
}

// A new sequence number of a control record reloads the seat when the
// station is this PC's, including the wrap from 255 to 0.
TEST_F(PayoutControlTest, SequenceChangesReloadOwnStations) {
    frame(0);
    EXPECT_TRUE(mServices.reloads.empty());  // sequence 0 as last seen
    mGroup->getControl(1)->mSequence = 255;
    mGroup->getControl(4)->mSequence = 9;  // another PC's station
    // The second frame must not ask again: the number 255 has been noted as seen by then.
    frame(0);
    frame(0);
    EXPECT_EQ(std::vector<u32>{1}, mServices.reloads);
    mGroup->getControl(1)->mSequence = 0;
    mGroup->getControl(0)->mSequence = 3;
    frame(0);
    // The stations are checked in rising order, so 0 comes before 1 within the last frame. Any
    // difference from the seen number counts, which is why 255 to 0 is a change like any other.
    EXPECT_EQ((std::vector<u32>{1, 0, 1}), mServices.reloads);
    EXPECT_EQ(0, mGroup->getSeenSequence(1));
    // The 9 of station 4 is not even noted as seen, because that station belongs to another PC.
    EXPECT_EQ(0, mGroup->getSeenSequence(4));
}

TEST_F(PayoutControlTest, EntryForAnotherStationIsFatal) {
    const u8 msg[20] = {1};
    EXPECT_NE(nullptr, mMembers[0]->node.getGameLog()->addLastGameLog(1, msg, 946652400 + 5));
    // Stations count from 0 in the code and from 1 in the message, so station 3 is reported as
    // ST-4.
    EXPECT_EXIT(mMembers[0]->node.getGameLog()->addLastGameLog(3, msg, 946652400 + 5), ::testing::ExitedWithCode(1),
                "他のサテライトのラストゲーム履歴を登録しようとしました ST-4");
}

// Rings through the groups: positions, sequence numbers, what an entry
// clears, and the station check.
TEST_F(PayoutControlTest, GroupRingEntries) {
    cQelSharedMemoryErrorLog* errors = mMembers[0]->node.getErrorLog();
    // 41 entries in a ring of 40: the last one, with i = 40, comes back to slot 0 and leaves
    // number 140 and sequence 40 there, while slot 39 still has sequence 39.
    for (u32 i = 0; i < 41; ++i)
        ASSERT_NE(nullptr, errors->addErrorLog(1, static_cast<u16>(100 + i), 946652400 + 10 + i));
    EXPECT_EQ(40, errors->getError(1, 0)->mSequence);
    EXPECT_EQ(140, errors->getErrorNumber(1, 0));
    EXPECT_EQ(0u, errors->getNewestErrorIndex(1));
    EXPECT_EQ(39, errors->getError(1, 39)->mSequence);
    // An empty ring gives index 0 as well, so a caller cannot tell from the index alone whether
    // there is an entry.
    EXPECT_EQ(0u, errors->getNewestErrorIndex(0));  // empty ring
    errors->addCenterErrorLog(7, 946652400 + 3);
    errors->addCenterErrorLog(8, 946652400 + 4);
    EXPECT_EQ(1u, errors->getNewestCenterErrorIndex());
    EXPECT_EQ(8, errors->getCenterErrorNumber(1));

    cQelSharedMemoryGameLog* log = mMembers[0]->node.getGameLog();
    cQelRecordCredit* credit = nullptr;
    // This ring has ten slots. The eleventh entry, with i = 10, replaces slot 0 and has 500 + 10 =
    // 510 as its value before.
    for (u32 i = 0; i < 11; ++i) credit = log->addCreditLog(0, 2, 500 + i, 0, 946652400 + 100 + i);
    ASSERT_NE(nullptr, credit);
    EXPECT_EQ(credit, log->getCredit(0, 0));
    EXPECT_EQ(10, credit->mSequence);
    EXPECT_EQ(510u, credit->mBefore);
    EXPECT_EQ(0u, log->getNewestCreditSlot(0));
    cQelRecordRental* rental = log->addRentalLog(1, 1, 50, 1, 946652400 + 5);
    EXPECT_EQ(log->getRental(1, 0), rental);
    EXPECT_TRUE(rental->isUpdateRaised());

    // A last game entered through the group clears what an earlier game set.
    u8 emergency[20] = {0x07, 9};
    u8 jp[20] = {0x04};
    cQelRecordSatelliteLastGame* first = log->addLastGameLog(0, emergency, 946652400 + 1);
    EXPECT_EQ(9, first->mEmergencyWin);
    // Nine more games fill slots 1 to 9, so the next one lands on the record of the emergency
    // game. Entries reuse the record objects, and a field the new game does not set has to be
    // cleared, or the old 9 would appear in it.
    for (u32 i = 0; i < 9; ++i) log->addLastGameLog(0, jp, 946652400 + 2 + i);
    cQelRecordSatelliteLastGame* again = log->addLastGameLog(0, jp, 946652400 + 20);
    EXPECT_EQ(first, again);
    EXPECT_EQ(0, again->mEmergencyWin);
    EXPECT_EQ(4, again->mKind);
    EXPECT_EQ(0u, log->getLastGameJpWaitBet(0, 0));
    EXPECT_TRUE(log->isLastGameBossBattleWinZero(0, 0));

    cQelRecordJackpot* j = log->addJackpotLog(3, -1, true, 777, 946652400 + 9);
    EXPECT_EQ(log->getJackpot(0), j);
    EXPECT_EQ(0u, log->getNewestJackpotSlot());

    EXPECT_EXIT(log->addCreditLog(2, 1, 0, 0, 946652400 + 5), ::testing::ExitedWithCode(1),
                "他のサテライトのクレジット操作を登録しようとしました ST-3");
    EXPECT_EXIT(log->addRentalLog(5, 1, 0, 0, 946652400 + 5), ::testing::ExitedWithCode(1),
                "他のサテライトの貸出履歴を登録しようとしました ST-6");
    EXPECT_EXIT(errors->addErrorLog(4, 1, 946652400 + 5), ::testing::ExitedWithCode(1),
                "他のサテライトのエラーログを登録しようとしました ST-5");
}

TEST_F(PayoutControlTest, SettingsSetters) {
    cQelNetworkSharedMemory& node = mMembers[0]->node;
    cQelSharedMemoryConfigGame* game = node.getConfigGame();
    game->setTouchSwap(2, true);
    game->setTouchSwap(3, false);
    game->setTouchSwap(3, true);
    const cQelRecordConfigGame* g = game->getGame();
    // The calls name 2 and 3, yet only the middle entry is set and the last stays 0. This fits one
    // entry for two stations, as 2 / 2 and 3 / 2 are both 1; the last of the three calls decides.
    EXPECT_EQ((std::vector<u8>{0, 1, 0}), std::vector<u8>(g->mTouchSwap, g->mTouchSwap + 3));
    game->setJackpotMax(20000);
    EXPECT_EQ(20000u, g->mJackpotMax[5]);
    EXPECT_EQ(20000u, game->getJackpotMax());
    game->setBetTime(6, 45);
    EXPECT_EQ(45u, game->getBetTime(6));
    EXPECT_TRUE(g->mUpdate);

    cQelSharedMemoryConfigPayout* payout = node.getConfigPayout();
    payout->setPayoutRate(1, 90);
    payout->setPayoutRate(1, 90);
    // The same rate set twice counts as two changes: the counter follows the calls and not the
    // difference in value.
    EXPECT_EQ(2, payout->getPayout(1)->mRateChanges);
    payout->setCorrectionPeriod(1, 5050);
    EXPECT_EQ(5050u, payout->getCorrectionPeriod(1));

    cQelSharedMemoryConfigExchange* exchange = node.getConfigExchange();
    exchange->setPremium(5, 100);
    EXPECT_TRUE(exchange->isPremiumEnabled());
    exchange->disablePremium();
    EXPECT_FALSE(exchange->isPremiumEnabled());
    // Disabling leaves the credits as they were, so isPremiumEnabled() has to be asked before this
    // value is used.
    EXPECT_EQ(100u, exchange->getPremiumCredits());

    // One write per record for all of it.
    for (int i = 0; i < 4; ++i) frame(0);
    // Both records are cast to CRecord so that they can stand in one list. All setters above ran
    // before the first frame, which is why a single write is expected for each record.
    for (const CRecord* r : {static_cast<const CRecord*>(g), static_cast<const CRecord*>(payout->getPayout(1))}) {
        size_t writes = 0;
        for (u8 op : opsFrom(0, r->mKey)) writes += op == Object::OP_WRITE;
        EXPECT_EQ(1u, writes) << r->mName.getText();
    }
}

TEST_F(PayoutControlTest, InspectionAndPlayLog) {
    cQelNetworkSharedMemory& node = mMembers[0]->node;
    cQelSharedMemoryInspection* in = node.getInspection();
    in->countMinigameBet(1, 5);
    in->countMinigameBet(1, 5);
    in->countExtra(1, 4);
    in->countSimultaneousBet(1, 2);
    // Minigames run from 0 to 5. Number 6 has to be ignored, since counting it would touch a slot
    // past the minigame counters.
    in->countMinigameBet(1, 6);  // not a minigame
    const cQelRecordInspectionPlayProfile* p = in->getPlayProfile(1);
    EXPECT_EQ(2u, p->mCount[cQelRecordInspectionPlayProfile::MINIGAME_BET + 5]);
    EXPECT_EQ(1u, p->mCount[cQelRecordInspectionPlayProfile::EXTRA + 4]);
    // A bet on two at once is counted in the slot just before DICE.
    EXPECT_EQ(1u, p->mCount[cQelRecordInspectionPlayProfile::DICE - 1]);
    for (int i = 0; i < 4; ++i) frame(0);
    size_t writes = 0;
    for (u8 op : opsFrom(0, p->mKey)) writes += op == Object::OP_WRITE;
    EXPECT_EQ(1u, writes);

    // The counters start with ball 3, so ball 20 is at index 17. The getter returns the count in a
    // single byte: 300 - 256 = 44.
    in->getBetGamesBall(2)->mCount[20 - 3] = 300;
    EXPECT_EQ(44, in->getDayBallCount(2, 20));
    EXPECT_EQ(0, in->getDayBallCount(2, 21));

    cQelSharedMemoryPlayLog* play = node.getPlayLog();
    play->getAttendant()->mSaved[4] = 1000000;
    play->getAttendant()->mSaved[3] = 999998;
    // The getter stops at 999999, while the record keeps the 1000000 it was given; 999998 lies
    // below the limit and comes through unchanged.
    EXPECT_EQ(999999u, play->getSavedMedals(4));
    EXPECT_EQ(999998u, play->getSavedMedals(3));
    play->getIncomeDay(5, 9)->mBet = 12;
    // The time of a day is read from station 0's record alone, whereas the bet is read from the
    // station asked for.
    play->getIncomeDay(0, 9)->mDate = 77;
    EXPECT_EQ(12u, play->getIncomeDayBet(5, 9));
    EXPECT_EQ(77, play->getIncomeDayTime(9));
    EXPECT_STREQ("income_10days_st6_09", play->getIncomeDay(5, 9)->mName.getText());
}

struct VolumeCall {
    u32 station, category, channel;
    f32 volume;
};
// The sink is a lambda without captures, so it can only reach a vector outside the test. It has to
// be cleared before use, as it outlives each test.
std::vector<VolumeCall> gVolumeCalls;

TEST_F(PayoutControlTest, StationVolumesApplyToOwnStationsOnly) {
    gVolumeCalls.clear();
    cQelSharedMemoryConfigSound* sound = mMembers[0]->node.getConfigSound();
    sound->setVolumeSink([](u32 st, u32 cat, u32 ch, f32 v) { gVolumeCalls.push_back({st, cat, ch, v}); });
    frame(0);
    // Both seats, eight levels, system and error on all three channels.
    EXPECT_EQ(2u * (6 + 2 * 3), gVolumeCalls.size());
    gVolumeCalls.clear();
    sound->setStationLevel(0, cQelSharedMemoryConfigSound::JP_VOICE, 7);
    sound->setStationLevel(3, cQelSharedMemoryConfigSound::SE, 9);
    // Only the low four bits of a level are kept, so 16 becomes 0, the value already there, and no
    // call follows.
    sound->setStationLevel(1, cQelSharedMemoryConfigSound::SE, 16);  // masked: still 0
    frame(0);
    ASSERT_EQ(1u, gVolumeCalls.size());
    EXPECT_EQ(0u, gVolumeCalls[0].station);
    EXPECT_EQ(1u, gVolumeCalls[0].category);
    EXPECT_EQ(2u, gVolumeCalls[0].channel);
    // A level is a tenth of the full volume, so 7 gives 0.7.
    EXPECT_FLOAT_EQ(0.7f, gVolumeCalls[0].volume);
    for (int i = 0; i < 3; ++i) frame(0);
    // Station 4's record is written although it is not applied here.
    size_t writes = 0;
    for (u8 op : opsFrom(0, sound->getStationVolume(3)->mKey)) writes += op == Object::OP_WRITE;
    EXPECT_EQ(1u, writes);
}

// A test-mode right: taken under the lock, values written while held, one
// write for two setters in a frame, none for an unchanged value, then given
// back.
TEST_F(PayoutControlTest, TestModeRightSteps) {
    cQelSharedMemoryTestModeProjectorRight* right = mMembers[0]->node.getTestModeProjectorRight();
    auto* record = dynamic_cast<cQelRecordTestModeProjector*>(right->getRight());
    ASSERT_NE(nullptr, record);
    const u32 key = record->mKey;
    // Counts over the whole log, so the numbers expected below are running totals: one write for
    // taking the right, one for the two setters and one for giving it back.
    auto writes = [&] {
        size_t n = 0;
        for (u8 op : opsFrom(0, key)) n += op == Object::OP_WRITE;
        return n;
    };
    // A true result only means that the request was raised. The right is held once the lock has
    // been granted and the write has gone through, which takes the frames below.
    EXPECT_TRUE(right->requestRight(0));
    EXPECT_FALSE(right->requestRight(1));  // a request is raised
    EXPECT_FALSE(right->releaseRight(0));  // nothing written yet
    for (int i = 0; i < 6; ++i) frame(0);
    EXPECT_TRUE(right->isHeldBy(0));
    // Unlike for a settings change, the record stays locked after the write, for as long as the
    // right is held. The number given to requestRight() is the holder of the right, while
    // mLockHolder is the member that has the lock.
    EXPECT_EQ(0, record->mLockHolder);
    EXPECT_FALSE(right->requestRight(1));
    EXPECT_EQ(1u, writes());

    right->setColorBar(true);
    right->setAllWhite(true);
    for (int i = 0; i < 4; ++i) frame(0);
    EXPECT_EQ(2u, writes());
    EXPECT_EQ(1, record->mColorBar);
    EXPECT_EQ(1, record->mAllWhite);
    // The getters read the record as it stands, which a reader elsewhere
    // (the center's test system) sees.
    EXPECT_TRUE(right->isColorBar());
    EXPECT_TRUE(right->isAllWhite());
    EXPECT_FALSE(right->isPositionAdjust());
    record->mColorBar = 0;
    EXPECT_FALSE(right->isColorBar());
    record->mColorBar = 1;
    // The record already has this value, so the setter must not raise a write and the total stays
    // at 2.
    right->setColorBar(true);
    for (int i = 0; i < 4; ++i) frame(0);
    EXPECT_EQ(2u, writes());

    // Only the present holder can give the right back.
    EXPECT_FALSE(right->releaseRight(1));
    EXPECT_TRUE(right->releaseRight(0));
    for (int i = 0; i < 6; ++i) frame(0);
    EXPECT_EQ(-1, right->getHolder());
    EXPECT_EQ(-1, record->mLockHolder);
    EXPECT_EQ(3u, writes());
    EXPECT_TRUE(right->requestRight(1));

    // Values set while the right is not held are dropped without a write.
    cQelSharedMemoryTestModeClockRight* clock = mMembers[0]->node.getTestModeClockRight();
    clock->setTime(946652400 + 50);
    for (int i = 0; i < 4; ++i) frame(0);
    size_t clockWrites = 0;
    for (u8 op : opsFrom(0, clock->getRight()->mKey)) clockWrites += op == Object::OP_WRITE;
    EXPECT_EQ(0u, clockWrites);
    // The value was dropped when it was set, and not kept for the moment the right is gained.
    EXPECT_EQ(0, clock->getChangeTime());
    cQelSharedMemoryTestModeSpeakerRight* speaker = mMembers[0]->node.getTestModeSpeakerRight();
    auto* sound = dynamic_cast<cQelRecordTestModeSpeaker*>(speaker->getRight());
    ASSERT_NE(nullptr, sound);
    sound->mTone = 1;
    EXPECT_TRUE(speaker->isCenterTone());
    EXPECT_FALSE(speaker->isCenterNoise());
}

// Another member holding the record's lock refuses ours: the right stays
// free and may be asked for again.
TEST_F(PayoutControlTest, RefusedRightLock) {
    cQelSharedMemoryCenterMechanics* mecha = mMembers[0]->node.getCenterMechanics();
    mecha->getRight()->mLockHolder = 3;
    EXPECT_TRUE(mecha->requestRight(1));
    for (int i = 0; i < 6; ++i) frame(0);
    EXPECT_FALSE(mecha->isHeldBy(1));
    // The refused request has been dropped and is not retried by itself, unlike a refused settings
    // change. This is why requestRight() is accepted again below, where a request still raised
    // would make it return false.
    EXPECT_EQ(-1, mecha->getHolder());
    mecha->getRight()->mLockHolder = -1;
    EXPECT_TRUE(mecha->requestRight(1));
    for (int i = 0; i < 6; ++i) frame(0);
    EXPECT_TRUE(mecha->isHeldBy(1));
}

// The ball lifter as the pages read it: the ball count is its exit sensor's
// counter, and each state its own byte of the lifter record.
TEST_F(PayoutControlTest, BallLifterStatesAndBallCount) {
    cQelSharedMemoryCenterMechanics* mecha = mMembers[0]->node.getCenterMechanics();
    cQelRecordCenterMechanicsLifter* lifter = mecha->getLifter();
    ASSERT_NE(lifter, nullptr);
    EXPECT_EQ(mecha->getBallCount(), 0u);
    EXPECT_FALSE(mecha->isBallLifterMotorOn());
    lifter->mMotor = 1;
    lifter->mStandby = 1;
    // The three counters get different values, so a getter that reads the wrong one is noticed.
    lifter->mRotationCount = 4;
    lifter->mStandbyCount = 5;
    lifter->mDischargeCount = 123;
    EXPECT_EQ(mecha->getBallCount(), 123u);
    EXPECT_TRUE(mecha->isBallLifterMotorOn());
    // Motor and standby are set and the other two states are left at 0, so each getter is shown to
    // read its own byte. A counter above 0 does not make its sensor read as on.
    EXPECT_FALSE(mecha->isBallLifterMoveSensorOn());
    EXPECT_TRUE(mecha->isBallLifterWaitSensorOn());
    EXPECT_FALSE(mecha->isBallLifterExitSensorOn());
    EXPECT_EQ(mecha->getBallLifterMoveSensorCount(), 4u);
    EXPECT_EQ(mecha->getBallLifterWaitSensorCount(), 5u);
}

}  // namespace
