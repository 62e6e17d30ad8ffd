// Records, groups, events and the shared-memory node. Members live in one
// process: each has its own shared-memory object whose messages are caught
// and handed to the addressed member's receiving routine.

#include <gtest/gtest.h>

#include <unistd.h>

#include <deque>
#include <memory>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/network/SessionDatabase.h"
#include "engine/network/SharedMemory.h"
#include "engine/network/sNetwork.h"
#include "engine/network/tests/NetTestSupport.h"
#include "game/common/QelLinkCodec.h"
#include "game/common/cQelDataCommonSatellite.h"
#include "game/common/cQelDataSatellite.h"
#include "game/common/cQelNetworkSharedMemory.h"
#include "game/common/cQelRecordBase.h"
#include "game/common/cQelRecordConfig.h"
#include "game/common/cQelRecordLog.h"
#include "game/common/cQelRecordPayoutControl.h"
#include "game/common/cQelSeatServices.h"
#include "game/common/cQelSharedMemoryEvent.h"
#include "game/common/cQelSharedMemoryGroups.h"

using namespace nNetwork::nSharedMemory2;

namespace {

struct Message {
    s32 from;
    u32 target;
    std::vector<u8> bytes;
};

class Capture : public CProtocol {
public:
    bool send(const void* data, u32 size, u32 target, bool) override {
        const u8* p = static_cast<const u8*>(data);
        queue->push_back({from, target, std::vector<u8>(p, p + size)});
        return true;
    }
    std::deque<Message>* queue = nullptr;
    s32 from = 0;
};

struct Member {
    Object* memory = nullptr;
    CProtocol* real = nullptr;
    Capture capture;
    cQelNetworkSharedMemory node;
};

class NodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        const VxNetStartInfo info = nettest::startInfo(getpid());
        mNet = new sNetwork(&info);
        nNetwork::Session* s = mNet->createSession();
        mDb = s->getDatabase();
        mDb->mSelfIndex = 0;
        mDb->mHostIndex = 0;
        mDb->mSessionState = nNetwork::SessionDatabase::STATE_IN_SESSION;
    }
    void TearDown() override {
        for (auto& m : mMembers) {
            m->node.shutdown();
            m->memory->mpProtocol = m->real;
            delete m->memory;
        }
        mMembers.clear();
        delete mNet;
    }
    void makeMembers(s32 n) {
        for (s32 i = 0; i < n; ++i) {
            mDb->mMember[i].mValid = true;
            auto m = std::make_unique<Member>();
            mDb->mSelfIndex = i;
            m->memory = new Object();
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
        mQueue.clear();
    }
    // Hands every queued message to its members, until none is left.
    void pump() {
        while (!mQueue.empty()) {
            Message m = std::move(mQueue.front());
            mQueue.pop_front();
            mLog.push_back(m);
            for (s32 t = 0; t < static_cast<s32>(mMembers.size()); ++t) {
                const bool to = m.target == 0x80 || (m.target == 0xC0 && t != m.from) ||
                    (m.target == 64 && t == m.from) || m.target == static_cast<u32>(t);
                if (!to) continue;
                mDb->mSelfIndex = t;
                mMembers[t]->memory->receive(m.from, m.bytes.data(), static_cast<u32>(m.bytes.size()));
            }
        }
    }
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

    EXPECT_EQ(0u, cQelRecordBase::packDate(946652400));
    EXPECT_EQ(0, cQelRecordBase::unpackDate(cQelRecordBase::packDate(946652400)));
    EXPECT_EQ(0u, cQelRecordBase::packDate(-5));
    EXPECT_EQ(1u, cQelRecordBase::packDate(946652401));
    EXPECT_EQ(946652401, cQelRecordBase::unpackDate(1));

    struct Case {
        u32 n;
        std::vector<u8> seq;  // empty records: none listed past the size
        u32 filled;
        u32 index;
        u8 sequence;
        s32 newest;
    };
    std::vector<u8> high(40), wrap10 = {250, 251, 252, 253, 254, 255, 0, 1, 2, 3};
    for (u32 i = 0; i < 40; ++i) high[i] = static_cast<u8>(216 + i);
    const Case cases[] = {
        {40, {}, 0, 0, 0, -1},     {40, {0}, 1, 1, 1, 0},        {40, high, 40, 0, 0, 39},
        {10, wrap10, 10, 0, 4, 9}, {10, {7, 8, 9}, 3, 3, 10, 2},
    };
    for (const Case& c : cases) {
        s64 dates[40] = {};
        u8 seq[40] = {};
        for (u32 i = 0; i < c.filled; ++i) dates[i] = 1000, seq[i] = c.seq[i];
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
    EXPECT_EQ(77, image[3]);
    cQelRecordCredit back("credit_st1_0");
    back.apply(image);
    EXPECT_EQ(r.mDate, back.mDate);
    EXPECT_EQ(0x010203u, back.mAfter);
    back.mAfter = 9;
    back.apply(std::vector<u8>(image.begin(), image.end() - 1));
    EXPECT_EQ(9u, back.mAfter);
    EXPECT_EQ(1u, back.getShortReads());
}

TEST_F(NodeTest, GroupsRegisterEveryKey) {
    makeMembers(1);
    cQelNetworkSharedMemory& node = mMembers[0]->node;
    u32 total = 0;
    for (u32 i = 0; i < cQelNetworkSharedMemory::kGroups; ++i) total += node.getGroup(i)->getRecordCount();
    EXPECT_EQ(613u, total);
    EXPECT_EQ(613u, mMembers[0]->memory->mRecords.size());
    for (const char* key : {"income_10days_st6_09", "error_st6_039", "error_ct_000", "last_game_st1_0",
                            "config_payout_st6", "testmode_center_pocket_clear_right", "ct_mecha_roulette"})
        EXPECT_NE(nullptr, record(0, key)) << key;
    EXPECT_EQ(0, record(0, "config_payout_st1")->mDelta);
    EXPECT_EQ(0, record(0, "config_system")->mDelta);
    EXPECT_EQ(1, record(0, "config_game")->mDelta);
    EXPECT_NE(nullptr, node.getPlayLog());
    EXPECT_NE(nullptr, node.getTestModeCenterPocketClearRight());
}

TEST(NodeFatal, GroupBeforeCreateIsFatal) {
    cQelNetworkSharedMemory node;
    EXPECT_EXIT(node.getPlayLog(), ::testing::ExitedWithCode(1), "SharedMemoryPlayLogへのアクセスタイミング違反");
}

TEST_F(NodeTest, SetterTwiceInAFrameWritesOnce) {
    makeMembers(1);
    cQelRecordConfigGame* r = recordAs<cQelRecordConfigGame>(0, "config_game");
    r->mMaxBet = 100;
    r->raiseUpdate();
    r->mMinBet[1] = 20;
    r->raiseUpdate();
    for (int i = 0; i < 4; ++i) frame(0);
    const std::vector<u8> ops = opsFrom(0, r->mKey);
    EXPECT_EQ((std::vector<u8>{Object::OP_LOCK, Object::OP_WRITE, Object::OP_UNLOCK}),
              std::vector<u8>(ops.begin(), ops.begin() + std::min<size_t>(ops.size(), 3)));
    size_t writes = 0;
    for (u8 op : ops) writes += op == Object::OP_WRITE;
    EXPECT_EQ(1u, writes);
    EXPECT_EQ(-1, r->mLockHolder);
    EXPECT_FALSE(mMembers[0]->node.hasEvents());
}

TEST_F(NodeTest, TenNewRequestsPerFrame) {
    makeMembers(1);
    cQelNetworkSharedMemory& node = mMembers[0]->node;
    // Twelve records of the error log.
    for (u32 i = 0; i < 12; ++i) node.getErrorLog()->getRecord(i)->raiseUpdate();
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
    memory->mNextRequestId = static_cast<u16>(a->getRequest());
    auto* c = new cQelSharedMemoryEvent();
    c->startLock(r);
    node.addEvent(c);
    node.updateEvents();
    ASSERT_EQ(a->getRequest(), c->getRequest());
    node.answerEvent(a->getRequest(), true);
    EXPECT_FALSE(a->isWaiting());
    EXPECT_TRUE(c->isWaiting());
    node.updateEvents();
    EXPECT_FALSE(a->isActive());
    EXPECT_TRUE(a->isGranted());
    EXPECT_FALSE(a->isDone());
    node.updateEvents();
    EXPECT_TRUE(a->isDone());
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
    EXPECT_FALSE(r->isUpdateRaised());
    node.updateEvents();
    node.updateRecordGroups();
    EXPECT_TRUE(r->isUpdateRaised() || node.hasEvents());
}

// A lock held by another member refuses ours; the flag goes up again and
// the write happens once the lock is free.
TEST_F(NodeTest, RefusedLockRetriesNextFrame) {
    makeMembers(1);
    cQelRecordConfigGame* r = recordAs<cQelRecordConfigGame>(0, "config_game");
    r->mLockHolder = 3;
    r->mMaxBet = 200;
    r->raiseUpdate();
    for (int i = 0; i < 3; ++i) frame(0);
    EXPECT_EQ(3, r->mLockHolder);
    r->mLockHolder = -1;
    for (int i = 0; i < 6; ++i) frame(0);
    size_t writes = 0;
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
    mQueue.clear();
    cQelSharedMemoryEvent* e = node.getConfigGame()->getPendingEvent(0);
    for (u32 i = 0; i + 1 < cQelSharedMemoryEvent::kAnswerTimeout; ++i) node.updateEvents();
    EXPECT_TRUE(e->isActive());
    node.updateEvents();
    EXPECT_FALSE(e->isActive());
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
        frame(0);
        frame(1);
    }
    EXPECT_EQ((std::vector<u8>{Object::OP_LOCK, Object::OP_WRITE, Object::OP_UNLOCK}), opsFrom(0, mine->mKey));
    EXPECT_EQ(mine->image(), record(1, key)->image());
    EXPECT_EQ(85u, recordAs<cQelRecordPayout>(1, key)->mRate);
    EXPECT_EQ(-1, record(1, key)->mLockHolder);

    // A delta-coded ring record owned by member 0, written by member 1.
    cQelSharedMemoryGameLog* log = mMembers[1]->node.getGameLog();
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

TEST_F(NodeTest, MembersEnterTheRingUnderTheirNodeNames) {
    makeMembers(2);
    const CConsistentHash& ring = mMembers[0]->memory->mRing;
    // "shm_node_no_0\n0" and the other names of both members.
    EXPECT_EQ(ring.findNode(0), ring.lookup(0xD7E53414u));
    for (s32 member = 0; member < 2; ++member)
        for (u32 v = 0; v < ring.mVirtualNodes; ++v)
            EXPECT_EQ(ring.findNode(member), ring.lookup(CConsistentHash::nodeKey(member, v))) << member << " " << v;
    mMembers[0]->node.removeMember(1);
    EXPECT_EQ(nullptr, ring.findNode(1));
    EXPECT_EQ(ring.findNode(0), ring.lookup(CConsistentHash::nodeKey(1, 0)));
}

TEST(PayoutControlRecords, PackedForms) {
    cQelRecordPayoutControl control("payout_ctrl_st1");
    control.mSequence = 7;
    for (u32 i = 0; i < 14; ++i) control.mValue[i] = 0x01000000u * (i + 1) + i;
    std::vector<u8> image = control.image();
    ASSERT_EQ(57u, image.size());
    EXPECT_EQ(7, image[0]);
    EXPECT_EQ((std::vector<u8>{1, 0, 0, 0, 2, 0, 0, 1}), std::vector<u8>(image.begin() + 1, image.begin() + 9));
    cQelRecordPayoutControl back("payout_ctrl_st1");
    back.apply(image);
    EXPECT_EQ(image, back.image());

    cQelRecordPayoutDifferent diff("payout_diff_st1");
    diff.mValue[0] = -2;
    diff.mValue[13] = 3;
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

struct ReloadServices : cQelSeatServices {
    std::vector<u32> reloads;
    cQelSharedMemoryPayoutControl* group = nullptr;
    void requestReload(u32 station) override { reloads.push_back(station); }
    cQelSharedMemoryPayoutControl* getPayoutControl() override { return group; }
};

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
        cQelSeatServices::install(nullptr);
        NodeTest::TearDown();
    }
    cQelDataCommonSatellite mCommon;
    ReloadServices mServices;
    cQelSharedMemoryPayoutControl* mGroup = nullptr;
};

// The seat's forwarders add to its station's difference record; several
// additions in a frame leave in one write.
TEST_F(PayoutControlTest, SeatAdditionsLeaveInOneWrite) {
    u8 word[qelLink::kStationWordSize] = {};
    u8 block[qelLink::kStationBlockSize] = {1};
    qelLink::initStationWord(word);
    qelLink::resetStationBlock(block);
    cQelDataSatellite seat(1, mCommon.getSettingsBlock(), mCommon.getCommonBlock(), word, block);
    seat.addPayoutDifference(100, 80);
    seat.addPayoutDifference(-30, 5);
    seat.addPayoutMinigameDifference(8, 40, 10);  // minigame 3
    seat.addPayoutMinigameDifference(5, 1, 1);  // not a minigame
    seat.addPayoutMinigameDifference(12, 1, 1);
    const cQelRecordPayoutDifferent* d = mGroup->getDifference(1);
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
    EXPECT_EQ(10000u, seat.getPayoutTotalBet());
    EXPECT_EQ(9000u, seat.getPayoutTotalWin());
    EXPECT_EQ(66u, seat.getPayoutMinigameBet(5));
    EXPECT_EQ(55u, seat.getPayoutMinigameWin(5));
    EXPECT_EQ(0u, seat.getPayoutMinigameBet(6));
}

// A new sequence number of a control record reloads the seat when the
// station is this PC's, including the wrap from 255 to 0.
TEST_F(PayoutControlTest, SequenceChangesReloadOwnStations) {
    frame(0);
    EXPECT_TRUE(mServices.reloads.empty());  // sequence 0 as last seen
    mGroup->getControl(1)->mSequence = 255;
    mGroup->getControl(4)->mSequence = 9;  // another PC's station
    frame(0);
    frame(0);
    EXPECT_EQ(std::vector<u32>{1}, mServices.reloads);
    mGroup->getControl(1)->mSequence = 0;
    mGroup->getControl(0)->mSequence = 3;
    frame(0);
    EXPECT_EQ((std::vector<u32>{1, 0, 1}), mServices.reloads);
    EXPECT_EQ(0, mGroup->getSeenSequence(1));
    EXPECT_EQ(0, mGroup->getSeenSequence(4));
}

TEST_F(PayoutControlTest, EntryForAnotherStationIsFatal) {
    const u8 msg[20] = {1};
    EXPECT_NE(nullptr, mMembers[0]->node.getGameLog()->addLastGameLog(1, msg, 946652400 + 5));
    EXPECT_EXIT(mMembers[0]->node.getGameLog()->addLastGameLog(3, msg, 946652400 + 5), ::testing::ExitedWithCode(1),
                "他のサテライトのラストゲーム履歴を登録しようとしました ST-4");
}

}  // namespace
