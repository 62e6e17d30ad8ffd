// The shared memory's ring, keys and receiving routine in one process: a
// session whose members are set by hand, messages fed to the receiving
// routine and the answers caught where the protocol sends them.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/VxMap.h"
#include "engine/core/VxNetObject.h"
#include "engine/core/VxStream.h"
#include "engine/network/SessionDatabase.h"
#include "engine/network/SharedMemory.h"
#include "engine/network/sNetwork.h"
#include "platform/time/Clock.h"
#include "testing/NetTestSupport.h"

namespace shared_memory_test {

using namespace nNetwork::nSharedMemory2;

namespace {

// An 8-byte record (or of another size, when told).
class Bytes : public CRecord {
public:
    Bytes(const char* name, u8 delta, u32 size = 8) : CRecord(name, 1, delta), mData(size, 0) {}
    void write(VxStream* s) override { s->write(mData.data(), static_cast<u32>(mData.size())); }
    void read(VxStream* s) override {
        std::fill(mData.begin(), mData.end(), 0);
        s->read(mData.data(), static_cast<u32>(mData.size()));
    }
    void onReadAnswer(u16 id) override { answered.push_back(id); }
    std::vector<u8> mData;
    std::vector<u16> answered;
};

struct Sent {
    u32 target;
    std::vector<u8> bytes;
};

class Capture : public CProtocol {
public:
    bool send(const void* data, u32 size, u32 target, bool) override {
        const u8* p = static_cast<const u8*>(data);
        sent.push_back({target, std::vector<u8>(p, p + size)});
        return true;
    }
    std::vector<Sent> sent;
};

class Replies : public ReplyListener {
public:
    void onGranted(u16 id) override { granted.push_back(id); }
    void onRefused(u16 id) override { refused.push_back(id); }
    void onReadAnswer(u16 id) override { read.push_back(id); }
    std::vector<u16> granted, refused, read;
};

std::vector<u8> message(u8 op, u8 mode, u32 key, u16 id, const std::vector<u8>& body = {}) {
    std::vector<u8> m = {static_cast<u8>(mode << 4 | op), static_cast<u8>(key >> 24), static_cast<u8>(key >> 16),
                         static_cast<u8>(key >> 8), static_cast<u8>(key)};
    if (op != Object::OP_UPDATE) {
        m.push_back(static_cast<u8>(id >> 8));
        m.push_back(static_cast<u8>(id));
    }
    m.insert(m.end(), body.begin(), body.end());
    return m;
}

class SharedMemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        const VxNetStartInfo info = nettest::startInfo(getpid());
        mNet = new sNetwork(&info);
        nNetwork::Session* s = mNet->createSession();
        nNetwork::SessionDatabase* db = s->getDatabase();
        db->mSelfIndex = 0;
        db->mHostIndex = 0;
        db->mSessionState = nNetwork::SessionDatabase::STATE_IN_SESSION;
        for (int m = 0; m < 4; ++m) db->mMember[m].mValid = true;
        mMemory = mNet->createSharedMemory(1);
        mReal = mMemory->mpProtocol;
        mCapture.mTag = mReal->mTag;
        mCapture.mActive = true;
        mCapture.mpObject = mMemory;
        mMemory->mpProtocol = &mCapture;
        mMemory->setReplyListener(&mReplies);
    }
    void TearDown() override {
        mMemory->mpProtocol = mReal;
        delete mNet;
    }
    // Records owned here (the ring holds member 0 only), then what was sent
    // so far forgotten.
    void ownAll() {
        mMemory->mRing.addNode(new CNode(0));
        mMemory->rebalance(-1);
    }
    void feed(s32 sender, const std::vector<u8>& m) { mMemory->receive(sender, m.data(), static_cast<u32>(m.size())); }
    u8 lastOp(u32 target) {
        for (size_t i = mCapture.sent.size(); i-- > 0;)
            if (mCapture.sent[i].target == target) return mCapture.sent[i].bytes[0] & 0x0F;
        return 0xFF;
    }

    sNetwork* mNet = nullptr;
    Object* mMemory = nullptr;
    CProtocol* mReal = nullptr;
    Capture mCapture;
    Replies mReplies;
};

}  // namespace

TEST(SharedMemoryRingTest, KeysOwnersAndMovedRecords) {
    EXPECT_EQ(CConsistentHash::nodeKey(0, 0), 0xD7E53414u);
    EXPECT_EQ(VxMap::hashKey(0u), 0xDEBB20E3u);
    EXPECT_EQ(CRecord::keyOf("config_game"), 0x60069FC1u);

    // Every member builds the ring in its own order: the owners agree.
    CConsistentHash a, b;
    a.init();
    b.init();
    for (s32 m : {0, 1, 2, 3}) a.addNode(new CNode(m));
    for (s32 m : {3, 1, 0, 2}) b.addNode(new CNode(m));
    CNode twice(2);
    EXPECT_FALSE(a.addNode(&twice));  // a member's node enters once
    std::vector<s32> before;
    for (u32 i = 0; i < 300; ++i) {
        ASSERT_EQ(a.lookup(VxMap::hashKey(i))->mMember, b.lookup(VxMap::hashKey(i))->mMember) << i;
        before.push_back(a.lookup(VxMap::hashKey(i))->mMember);
    }
    // Removing a node moves its records only.
    a.removeNode(2);
    u32 moved = 0;
    for (u32 i = 0; i < 300; ++i) {
        const s32 now = a.lookup(VxMap::hashKey(i))->mMember;
        if (before[i] != 2)
            EXPECT_EQ(now, before[i]) << i;
        else
            ++moved;
        EXPECT_NE(now, 2);
    }
    EXPECT_GT(moved, 0u);
    CConsistentHash empty;
    empty.init();
    EXPECT_EQ(empty.lookup(5), nullptr);
}

// The lookup by key answers what a walk over the records in registration
// order answers, the first record of the key, while records come and go.
TEST(SharedMemoryLookupTest, AnswersAsAWalkOverTheRecordsInOrder) {
    // Two names of one key.
    const char* const kFirst = "credit_st1371838";
    const char* const kSameKey = "credit_st2000402";
    ASSERT_EQ(CRecord::keyOf(kFirst), CRecord::keyOf(kSameKey));

    enum Op { ADD, REMOVE };
    struct Step {
        Op op;
        const char* name;  // null: a record without a name
        bool added = false;  // ADD: whether addRecord takes it
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"a key that repeats is refused and answers the first record",
         {{ADD, kFirst, true}, {ADD, kSameKey, false}, {ADD, "config_game", true}, {ADD, kFirst, false}}},
        {"removing by a name of the same key removes the record of the key",
         {{ADD, kFirst, true}, {ADD, "config_game", true}, {REMOVE, kSameKey}, {ADD, kSameKey, true}}},
        {"removed and added again: found again, last in order",
         {{ADD, "a", true},
          {ADD, "b", true},
          {ADD, "c", true},
          {REMOVE, "b"},
          {ADD, "b", true},
          {REMOVE, "a"},
          {REMOVE, "c"},
          {ADD, "a", true},
          {REMOVE, "b"},
          {REMOVE, "a"}}},
        {"unknown keys: nothing found, nothing removed",
         {{REMOVE, "never_added"}, {ADD, "a", true}, {REMOVE, "never_added"}, {REMOVE, "a"}, {REMOVE, "a"}}},
        {"records without a name share one key",
         {{ADD, nullptr, true}, {ADD, nullptr, false}, {ADD, "a", true}, {REMOVE, ""}}},
    };
    auto walk = [](const std::vector<CRecord*>& records, u32 key) -> CRecord* {
        for (CRecord* r : records)
            if (r->mKey == key) return r;
        return nullptr;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Object memory;
        std::vector<CRecord*> expected;  // what the memory should hold, in order
        std::vector<u32> probes = {CRecord::keyOf("never_added"), 0u, 0xFFFFFFFFu};
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            SCOPED_TRACE(i);
            if (step.op == ADD) {
                CRecord* r = step.name ? new Bytes(step.name, 0) : new CRecord();
                probes.push_back(r->mKey);
                ASSERT_EQ(step.added, memory.addRecord(r));
                if (step.added)
                    expected.push_back(r);
                else
                    delete r;
            } else {
                const u32 key = CRecord::keyOf(step.name);
                probes.push_back(key);
                // The record the memory removes (and deletes), found before it goes.
                CRecord* const gone = walk(expected, key);
                memory.removeRecord(step.name);
                if (gone) expected.erase(std::find(expected.begin(), expected.end(), gone));
            }
            ASSERT_EQ(expected, memory.mRecords);
            for (u32 key : probes) EXPECT_EQ(walk(expected, key), memory.findRecordByKey(key)) << key;
            for (const Step& s : c.steps) {
                if (!s.name) continue;
                EXPECT_EQ(walk(expected, CRecord::keyOf(s.name)), memory.findRecord(s.name)) << s.name;
            }
        }
    }
}

TEST_F(SharedMemoryTest, LocksAreQueuedTakenOverAndFreedWhenTheHolderLeaves) {
    Bytes* r = new Bytes("config_game", 1);
    ASSERT_TRUE(mMemory->addRecord(r));
    Bytes sameKey("config_game", 1);
    EXPECT_FALSE(mMemory->addRecord(&sameKey));
    ownAll();
    const u32 key = r->mKey;
    feed(1, message(Object::OP_LOCK, 0, key, 11));
    EXPECT_EQ(r->mLockHolder, 1);
    EXPECT_EQ(lastOp(1), Object::OP_GRANTED);
    feed(2, message(Object::OP_LOCK, 0, key, 12));
    EXPECT_EQ(lastOp(2), 0xFF);  // waits
    feed(3, message(Object::OP_LOCK, 1, key, 13));
    EXPECT_EQ(lastOp(3), Object::OP_REFUSED);
    feed(3, message(Object::OP_LOCK, 0, key, 14));  // waits behind 2
    feed(2, message(Object::OP_UNLOCK, 0, key, 15));  // not the holder: nothing
    EXPECT_EQ(r->mLockHolder, 1);
    feed(1, message(Object::OP_UNLOCK, 0, key, 16));
    EXPECT_EQ(r->mLockHolder, 2);
    EXPECT_EQ(mCapture.sent.back().bytes[6], 12);  // the waiting request's id
    // The holder leaves: freed, the next waiting request granted.
    mMemory->onMemberLeave(2);
    EXPECT_EQ(r->mLockHolder, 3);
    // A leaver's waiting requests go with it.
    feed(1, message(Object::OP_LOCK, 0, key, 17));
    mMemory->onMemberLeave(1);
    feed(3, message(Object::OP_UNLOCK, 0, key, 18));
    EXPECT_EQ(r->mLockHolder, -1);
    // Take over.
    feed(1, message(Object::OP_LOCK, 0, key, 19));
    feed(2, message(Object::OP_LOCK, 2, key, 20));
    EXPECT_EQ(r->mLockHolder, 2);
    // Unknown keys, short messages and ops 8-15 get nothing.
    const size_t count = mCapture.sent.size();
    feed(1, message(Object::OP_LOCK, 0, key + 1, 21));
    feed(1, {0x00, 1, 2});
    std::vector<u8> shortLock = message(Object::OP_LOCK, 0, key, 0);
    shortLock.resize(5);
    feed(1, shortLock);
    feed(1, message(9, 0, key, 22));
    EXPECT_EQ(mCapture.sent.size(), count);
}

TEST_F(SharedMemoryTest, WritesUpdatesAndReadAnswers) {
    Bytes* r = new Bytes("credit_st1_0", 1);
    mMemory->addRecord(r);
    ownAll();
    ASSERT_NE(r->mpReference, nullptr);
    const u32 key = r->mKey;

    // The change of byte 2 by +5: bits 0 0 1 00000101 0 0 0 0 0 in two bytes.
    const std::vector<u8> change = {0x20, 0xA0};
    feed(1, message(Object::OP_WRITE, 3, key, 30, change));
    EXPECT_EQ(lastOp(1), Object::OP_REFUSED);  // no lock
    EXPECT_EQ(r->mData[2], 0);
    mCapture.sent.clear();
    feed(1, message(Object::OP_WRITE, 4, key, 31, change));
    EXPECT_EQ(r->mData[2], 5);
    EXPECT_EQ(r->mpReference[2], 5);
    ASSERT_EQ(mCapture.sent.size(), 2u);
    EXPECT_EQ(mCapture.sent[0].target, 0xC0u);  // the update, against the old reference
    EXPECT_EQ(mCapture.sent[0].bytes, message(Object::OP_UPDATE, 0, key, 0, change));
    EXPECT_EQ(lastOp(1), Object::OP_GRANTED);

    // An unchanged record: one byte 0x00 after the header.
    mCapture.sent.clear();
    ASSERT_TRUE(mMemory->broadcast(0xC0, key, r));
    ASSERT_EQ(mCapture.sent.size(), 1u);
    EXPECT_EQ(mCapture.sent[0].bytes.size(), 6u);
    EXPECT_EQ(mCapture.sent[0].bytes[5], 0x00);

    // A change encoding cut short or empty is refused; nothing is applied.
    mCapture.sent.clear();
    feed(1, message(Object::OP_WRITE, 4, key, 32, {0x20}));
    feed(1, message(Object::OP_WRITE, 4, key, 33, {}));
    EXPECT_EQ(r->mData[2], 5);
    EXPECT_EQ(lastOp(1), Object::OP_REFUSED);
    feed(1, message(Object::OP_UPDATE, 0, key, 0, {0xFF}));
    EXPECT_EQ(r->mData[2], 5);

    // A read answer applies the image, tells the record and the listener,
    // and becomes the reference: the next change decodes against it.
    feed(1, message(Object::OP_READ_ANSWER, 0, key, 34, {1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(r->mData[7], 8);
    ASSERT_EQ(r->answered.size(), 1u);
    EXPECT_EQ(r->answered[0], 34);
    ASSERT_EQ(mReplies.read.size(), 1u);
    feed(1, message(Object::OP_UPDATE, 0, key, 0, {0x00, 0x00}));  // unchanged
    EXPECT_EQ(r->mData[7], 8);
    // A whole image of another size is refused.
    feed(1, message(Object::OP_READ_ANSWER, 0, key, 35, {9, 9, 9}));
    EXPECT_EQ(r->mData[0], 1);

    // Grants and refusals reach the listener.
    feed(1, message(Object::OP_GRANTED, 0, key, 36));
    feed(1, message(Object::OP_REFUSED, 0, key, 37));
    EXPECT_EQ(mReplies.granted.back(), 36);
    EXPECT_EQ(mReplies.refused.back(), 37);
}

TEST_F(SharedMemoryTest, RequestsAreRefusedWhereTheyDoNotBelong) {
    Bytes* r = new Bytes("jackpot", 1);
    mMemory->addRecord(r);
    // Owned by member 1 here: locks and writes sent here are refused.
    mMemory->mRing.addNode(new CNode(1));
    mMemory->rebalance(-1);
    EXPECT_EQ(r->mOwnedBySelf, 0);
    feed(2, message(Object::OP_LOCK, 0, r->mKey, 40));
    EXPECT_EQ(lastOp(2), Object::OP_REFUSED);
    EXPECT_EQ(r->mLockHolder, -1);
    feed(2, message(Object::OP_WRITE, 4, r->mKey, 41, {0x80, 0x80}));
    EXPECT_EQ(lastOp(2), Object::OP_REFUSED);
    EXPECT_EQ(r->mData[0], 0);
    // Requests go to the owner.
    u16 id = 0;
    ASSERT_TRUE(mMemory->lock(&id, r->mKey, 0));
    EXPECT_EQ(mCapture.sent.back().target, 1u);
    EXPECT_EQ(mMemory->mNextRequestId, id + 1);
    // An image of another size than the reference is refused, nothing sent.
    Bytes longer("other", 1, 12);
    const size_t count = mCapture.sent.size();
    EXPECT_FALSE(mMemory->write(&id, r->mKey, &longer, 3));
    EXPECT_FALSE(mMemory->broadcast(0xC0, r->mKey, &longer));
    EXPECT_EQ(mCapture.sent.size(), count);
    EXPECT_FALSE(mMemory->lock(&id, r->mKey + 1, 0));
    // Started once only.
    EXPECT_FALSE(mMemory->start(1));
    EXPECT_EQ(mNet->getSharedMemory(2), nullptr);
    EXPECT_EQ(mNet->createSharedMemory(2), nullptr);
    mNet->deleteSharedMemory(2);
}

TEST_F(SharedMemoryTest, ALateJoinerTakesTheWholeImageBeforeChanges) {
    nNetwork::SessionDatabase* db = mNet->getSessionDatabase();
    db->mHostIndex = 1;  // this member joined a session hosted by member 1
    Bytes* r = new Bytes("config_game", 1);
    mMemory->addRecord(r);
    mMemory->onMemberJoin(0);
    ownAll();  // the ring moved the record here
    EXPECT_TRUE(r->mAwaitingImage);
    feed(2, message(Object::OP_LOCK, 0, r->mKey, 50));
    EXPECT_EQ(lastOp(2), Object::OP_REFUSED);  // not before the handover
    // A change against the joiner's defaults would decode wrong: ignored.
    feed(1, message(Object::OP_UPDATE, 0, r->mKey, 0, {0x20, 0xA0, 0x00}));
    EXPECT_EQ(r->mData[2], 0);
    feed(1, message(Object::OP_UPDATE, Object::MODE_WHOLE, r->mKey, 0, {10, 20, 30, 40, 50, 60, 70, 80}));
    EXPECT_FALSE(r->mAwaitingImage);
    EXPECT_EQ(r->mData[2], 30);
    feed(1, message(Object::OP_UPDATE, 0, r->mKey, 0, {0x20, 0xA0, 0x00}));
    EXPECT_EQ(r->mData[2], 35);
    feed(2, message(Object::OP_LOCK, 0, r->mKey, 51));
    EXPECT_EQ(lastOp(2), Object::OP_GRANTED);

    // A member joins: after the rebalance it gets the record whole.
    mCapture.sent.clear();
    mMemory->onMemberJoin(3);
    mMemory->rebalance(-1);
    ASSERT_EQ(mCapture.sent.size(), 1u);
    EXPECT_EQ(mCapture.sent[0].target, 3u);
    EXPECT_EQ(mCapture.sent[0].bytes,
              message(Object::OP_UPDATE, Object::MODE_WHOLE, r->mKey, 0, {10, 20, 35, 40, 50, 60, 70, 80}));
    // Becoming host re-sends the owned records to the local member.
    mCapture.sent.clear();
    mMemory->onHostChange(0);
    ASSERT_EQ(mCapture.sent.size(), 1u);
    EXPECT_EQ(mCapture.sent[0].target, 64u);
}

// Member 2 owned records and applied a write whose update reached this
// member (0) but not member 1 before it left. The records this member takes
// over go whole to everyone; a record that moved to member 1 is read there,
// so a late change of the leaver cannot outlast the new owner's image.
TEST_F(SharedMemoryTest, RecordsOfAMemberThatLeftGoWholeFromTheirNewOwner) {
    for (int i = 0; i < 24; ++i) {
        char name[16];
        snprintf(name, sizeof name, "rec_%d", i);
        mMemory->addRecord(new Bytes(name, static_cast<u8>(i % 2)));
    }
    for (s32 m : {0, 1, 2}) mMemory->mRing.addNode(new CNode(m));
    mMemory->rebalance(-1);
    CConsistentHash after;
    after.init();
    for (s32 m : {0, 1}) after.addNode(new CNode(m));
    // Per delta and whole record: one moving here and one moving to member 1.
    Bytes* toSelf[2] = {};
    Bytes* toOther[2] = {};
    for (u32 i = 0; i < mMemory->mRecords.size(); ++i) {
        auto* r = static_cast<Bytes*>(mMemory->mRecords[i]);
        if (r->mOwnerMember != 2) continue;
        const s32 next = after.lookup(VxMap::hashKey(i))->mMember;
        Bytes** slot = next == 0 ? &toSelf[r->mDelta] : &toOther[r->mDelta];
        if (!*slot) *slot = r;
    }
    for (int d = 0; d < 2; ++d) ASSERT_TRUE(toSelf[d] && toOther[d]) << d;
    // The leaver's updates arrive here.
    feed(2, message(Object::OP_UPDATE, 0, toSelf[1]->mKey, 0, {0xA0, 0x00}));  // byte 0 += 0x40
    feed(2, message(Object::OP_UPDATE, 0, toSelf[0]->mKey, 0, {7, 7, 7, 7, 7, 7, 7, 7}));
    ASSERT_EQ(toSelf[1]->mData[0], 0x40);

    mCapture.sent.clear();
    mMemory->onMemberLeave(2);
    mMemory->mRing.removeNode(2);
    mMemory->rebalance(-1);
    auto sentFor = [&](u32 key) {
        std::vector<Sent> found;
        for (const Sent& s : mCapture.sent)
            if ((static_cast<u32>(s.bytes[1]) << 24 | static_cast<u32>(s.bytes[2]) << 16 |
                 static_cast<u32>(s.bytes[3]) << 8 | s.bytes[4]) == key)
                found.push_back(s);
        return found;
    };
    for (int d = 0; d < 2; ++d) {
        const std::vector<Sent> whole = sentFor(toSelf[d]->mKey);
        ASSERT_EQ(whole.size(), 1u) << d;
        EXPECT_EQ(whole[0].target, 0xC0u);
        std::vector<u8> image = toSelf[d]->mData;
        EXPECT_EQ(whole[0].bytes, message(Object::OP_UPDATE, Object::MODE_WHOLE, toSelf[d]->mKey, 0, image));
    }
    // The reference is the image sent: an unchanged delta record encodes as
    // no change.
    EXPECT_EQ(toSelf[1]->mpReference[0], 0x40);
    std::vector<Sent> read = sentFor(toOther[1]->mKey);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].target, 1u);
    EXPECT_EQ(read[0].bytes[0], Object::OP_READ);
    const u16 id = static_cast<u16>(read[0].bytes[5] << 8 | read[0].bytes[6]);
    // The answer is taken as image and reference, and not reported as a
    // read this member's game asked for.
    feed(1, message(Object::OP_READ_ANSWER, 0, toOther[1]->mKey, id, {1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(toOther[1]->mData[7], 8);
    EXPECT_EQ(toOther[1]->mpReference[7], 8);
    EXPECT_TRUE(mReplies.read.empty());
    EXPECT_TRUE(toOther[1]->answered.empty());
    // Nothing more goes out on the next rebalance: the leave is dealt with.
    mCapture.sent.clear();
    mMemory->rebalance(-1);
    EXPECT_TRUE(mCapture.sent.empty());
}

// A member that joins owns every record for a moment (its ring holds only
// itself) and counts the members it learns of as joined: it must not hand
// them its defaults, and an owner takes no other member's image over its
// own. Such defaults, arriving after the owner's first writes, wiped them.
TEST_F(SharedMemoryTest, DefaultsOfAJoinerNeverReplaceTheOwnersImage) {
    nNetwork::SessionDatabase* db = mNet->getSessionDatabase();
    db->mHostIndex = 1;  // this member (0) joins a session hosted by member 1
    for (int i = 0; i < 8; ++i) {
        char name[16];
        snprintf(name, sizeof name, "rec_%d", i);
        mMemory->addRecord(new Bytes(name, static_cast<u8>(i % 2)));
    }
    mMemory->onMemberJoin(0);
    ownAll();
    mMemory->onMemberJoin(1);
    mMemory->mRing.addNode(new CNode(1));
    mCapture.sent.clear();
    mMemory->rebalance(-1);
    int moved = 0;
    for (CRecord* r : mMemory->mRecords) moved += r->mOwnerMember == 1;
    EXPECT_GT(moved, 0);
    EXPECT_TRUE(mCapture.sent.empty());  // nothing of its own defaults

    // The owner (this member, now the host's record) keeps its image.
    db->mHostIndex = 0;
    Bytes* owned = new Bytes("jackpot", 0);
    mMemory->addRecord(owned);
    mMemory->mRing.removeNode(1);
    mMemory->onMemberJoin(0);  // the host this time
    mMemory->rebalance(-1);
    ASSERT_EQ(owned->mOwnedBySelf, 1);
    feed(1, message(Object::OP_WRITE, 4, owned->mKey, 60, {1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(owned->mData[7], 8);
    feed(2, message(Object::OP_UPDATE, Object::MODE_WHOLE, owned->mKey, 0, std::vector<u8>(8, 0)));
    EXPECT_EQ(owned->mData[7], 8);
    // Its own re-sent image (a new host's) is taken.
    feed(0, message(Object::OP_UPDATE, Object::MODE_WHOLE, owned->mKey, 0, {9, 9, 9, 9, 9, 9, 9, 9}));
    EXPECT_EQ(owned->mData[7], 9);
}

namespace {

// A joiner whose records moved to it waits for their images from the
// members they moved from. An old owner that hands over only what it keeps,
// or one that leaves, sends none: after the wait the joiner reads each such
// record from the member it moved from (else from any other), and answers
// its requests once the image is in; alone, its own image counts.
class SharedMemoryHandoverTest : public SharedMemoryTest {
protected:
    void SetUp() override {
        mClock.setMs(platform::milliseconds());
        platform::installClock(&mClock);
        VxNetClock::getInstance().updateMilliseconds();
        SharedMemoryTest::SetUp();
    }
    void TearDown() override {
        SharedMemoryTest::TearDown();
        platform::installClock(nullptr);
        VxNetClock::getInstance().updateMilliseconds();
    }
    void advance(u32 ms) {
        mClock.advanceMs(ms);
        VxNetClock::getInstance().updateMilliseconds();
        mMemory->update();
    }
    // The reads sent for a record since the last clear: (target, id).
    std::vector<std::pair<u32, u16>> readsFor(u32 key) const {
        std::vector<std::pair<u32, u16>> out;
        for (const Sent& s : mCapture.sent) {
            const u32 k = static_cast<u32>(s.bytes[1]) << 24 | static_cast<u32>(s.bytes[2]) << 16 |
                static_cast<u32>(s.bytes[3]) << 8 | s.bytes[4];
            if (k == key && (s.bytes[0] & 0x0F) == Object::OP_READ)
                out.emplace_back(s.target, static_cast<u16>(s.bytes[5] << 8 | s.bytes[6]));
        }
        return out;
    }
    // This member (0) joins the session of host 1 with members 1 and 2;
    // the record at position 0 ends up here (the others' positions
    // hold records that go to members 1 and 2).
    Bytes* join() {
        nNetwork::SessionDatabase* db = mNet->getSessionDatabase();
        db->mHostIndex = 1;
        db->mMember[3].mValid = false;
        for (int i = 0; i < 16; ++i) {
            char name[16];
            snprintf(name, sizeof name, "rec_%d", i);
            mMemory->addRecord(new Bytes(name, static_cast<u8>(i % 2)));
        }
        mMemory->onMemberJoin(0);
        ownAll();
        for (s32 m : {1, 2}) {
            mMemory->onMemberJoin(m);
            mMemory->mRing.addNode(new CNode(m));
            mMemory->rebalance(-1);
        }
        for (CRecord* r : mMemory->mRecords)
            if (r->mOwnedBySelf) return static_cast<Bytes*>(r);
        return nullptr;
    }
    // The member the record moved from: its owner without this member.
    s32 previousOwner(CRecord* r) const {
        for (u32 i = 0; i < mMemory->mRecords.size(); ++i)
            if (mMemory->mRecords[i] == r) return mMemory->mRing.lookupOther(VxMap::hashKey(i), 0)->mMember;
        return -1;
    }
    u16 lockFrom(s32 member, CRecord* r, u16 id) {
        feed(member, message(Object::OP_LOCK, Object::MODE_REFUSE, r->mKey, id));
        return lastOp(static_cast<u32>(member));
    }

    platform::ManualClock mClock;
};

}  // namespace

TEST_F(SharedMemoryHandoverTest, AnImageThatNeverComesIsReadFromTheMemberItMovedFrom) {
    Bytes* r = join();
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(r->mAwaitingImage);
    const s32 from = previousOwner(r);
    ASSERT_TRUE(from == 1 || from == 2);
    const s32 asker = 3 - from;
    EXPECT_EQ(lockFrom(asker, r, 70), Object::OP_REFUSED);
    mCapture.sent.clear();
    advance(Object::kHandoverWaitMs - 1);
    EXPECT_TRUE(readsFor(r->mKey).empty());  // the handover may still come
    advance(1);
    std::vector<std::pair<u32, u16>> reads = readsFor(r->mKey);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].first, static_cast<u32>(from));
    EXPECT_EQ(lockFrom(asker, r, 71), Object::OP_REFUSED);  // not before the image is in

    // No answer: asked again one wait later.
    mCapture.sent.clear();
    advance(Object::kHandoverWaitMs);
    reads = readsFor(r->mKey);
    ASSERT_EQ(reads.size(), 1u);
    feed(from, message(Object::OP_READ_ANSWER, 0, r->mKey, reads[0].second, {1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_FALSE(r->mAwaitingImage);
    EXPECT_EQ(r->mData[7], 8);
    EXPECT_TRUE(mReplies.read.empty());  // not a read the game asked for
    EXPECT_TRUE(r->answered.empty());
    EXPECT_EQ(lockFrom(asker, r, 72), Object::OP_GRANTED);
    EXPECT_EQ(r->mLockHolder, asker);
    // Nothing more is read for it.
    mCapture.sent.clear();
    advance(Object::kHandoverWaitMs);
    EXPECT_TRUE(readsFor(r->mKey).empty());
}

TEST_F(SharedMemoryHandoverTest, WhenTheOldOwnerLeavesAnotherMemberIsAskedAndAloneTheOwnImageCounts) {
    Bytes* r = join();
    ASSERT_NE(r, nullptr);
    const s32 from = previousOwner(r);
    const s32 other = 3 - from;
    nNetwork::SessionDatabase* db = mNet->getSessionDatabase();
    // The old owner leaves before it handed anything over.
    db->mMember[from].mValid = false;
    db->mHostIndex = other;
    mMemory->onMemberLeave(from);
    mMemory->mRing.removeNode(from);
    mMemory->rebalance(-1);
    ASSERT_TRUE(r->mOwnedBySelf);
    ASSERT_TRUE(r->mAwaitingImage);
    mCapture.sent.clear();
    advance(Object::kHandoverWaitMs);
    std::vector<std::pair<u32, u16>> reads = readsFor(r->mKey);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].first, static_cast<u32>(other));
    // That member waits for the image itself and refuses: not reported, and
    // the next read goes out one wait later.
    feed(other, message(Object::OP_REFUSED, 0, r->mKey, reads[0].second));
    EXPECT_TRUE(mReplies.refused.empty());
    EXPECT_TRUE(r->mAwaitingImage);

    // The other member leaves as well: alone, this member's image counts.
    db->mMember[other].mValid = false;
    mMemory->onMemberLeave(other);
    mMemory->mRing.removeNode(other);
    mMemory->rebalance(-1);
    mCapture.sent.clear();
    advance(Object::kHandoverWaitMs);
    EXPECT_TRUE(readsFor(r->mKey).empty());
    EXPECT_FALSE(r->mAwaitingImage);
    EXPECT_EQ(lockFrom(other, r, 80), Object::OP_GRANTED);
}

// This member (0) joined the session of host 1 late; the shared record is
// owned by member 1, whose whole image never came here (it was itself
// waiting for its own when this member joined). Changes against the
// defaults are ignored; one wait after joining the image is read from the
// owner, again every wait until it is in, and nothing after.
TEST_F(SharedMemoryHandoverTest, AJoinerWhoseImageNeverComesReadsItFromTheOwner) {
    nNetwork::SessionDatabase* db = mNet->getSessionDatabase();
    db->mHostIndex = 1;
    Bytes* r = new Bytes("config_game", 1);
    mMemory->addRecord(r);
    mMemory->onMemberJoin(0);
    mMemory->mRing.addNode(new CNode(1));
    mMemory->rebalance(-1);
    ASSERT_FALSE(r->mOwnedBySelf);
    ASSERT_EQ(r->mOwnerMember, 1);
    const std::vector<u8> change = {0x20, 0xA0, 0x00};
    feed(1, message(Object::OP_UPDATE, 0, r->mKey, 0, change));
    EXPECT_EQ(r->mData[2], 0);
    mCapture.sent.clear();
    advance(Object::kHandoverWaitMs - 1);
    EXPECT_TRUE(readsFor(r->mKey).empty());  // the image may still come
    advance(1);
    std::vector<std::pair<u32, u16>> reads = readsFor(r->mKey);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].first, 1u);
    // The owner refuses while it waits itself: asked again one wait later.
    feed(1, message(Object::OP_REFUSED, 0, r->mKey, reads[0].second));
    EXPECT_TRUE(mReplies.refused.empty());  // not a read the game asked for
    mCapture.sent.clear();
    advance(Object::kHandoverWaitMs);
    reads = readsFor(r->mKey);
    ASSERT_EQ(reads.size(), 1u);
    feed(1, message(Object::OP_READ_ANSWER, 0, r->mKey, reads[0].second, {10, 20, 30, 40, 50, 60, 70, 80}));
    EXPECT_EQ(r->mData[2], 30);
    EXPECT_TRUE(r->answered.empty());
    feed(1, message(Object::OP_UPDATE, 0, r->mKey, 0, change));
    EXPECT_EQ(r->mData[2], 35);  // changes apply from now on
    mCapture.sent.clear();
    advance(Object::kHandoverWaitMs);
    EXPECT_TRUE(readsFor(r->mKey).empty());
}

}  // namespace shared_memory_test
