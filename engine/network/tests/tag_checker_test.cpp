// The tag checker between sessions over the in-memory switch, and its
// ring and answers on their own.

#include <gtest/gtest.h>

#include "engine/core/VxMemoryStream.h"
#include "engine/network/ProtocolStandard.h"
#include "engine/network/RpcNetSystem.h"
#include "engine/network/TagChecker.h"
#include "engine/network/tests/TransportTestSupport.h"

namespace tag_checker_test {

using namespace transporttest;
using nNetwork::TagChecker;

namespace {

class TagCheckerTest : public ::testing::Test {
protected:
    // Three members, each linked to the other two; every checker started.
    void mesh() {
        meshThree(mA, mB, mC, mSwitch);
        for (Node* n : mNodes) n->session.getTagChecker().start();
    }
    void run(u32 ms) { runFrames({&mA, &mB, &mC}, mSwitch, mClock, ms); }
    // Member 2 leaves at node n: the checker first, then the database.
    void leave(Node& n, s32 member) {
        n.session.getTagChecker().onMemberLeave(member);
        n.db()->mMember[member].clear();
    }
    // Queued chunks of the common protocol towards a route.
    static s32 queued(Node& n, s32 route) {
        auto* p = static_cast<nNetwork::ProtocolStandard*>(n.transport()->getProtocol(0));
        return p->getQueue(route).getCount();
    }

    ClockScope mClock;
    MemorySwitch mSwitch;
    Node mA{0}, mB{1}, mC{2};
    Node* mNodes[3] = {&mA, &mB, &mC};
};

}  // namespace

TEST_F(TagCheckerTest, AQuestionAboutAPresentMemberIsAnsweredOnceItLeavesThereToo) {
    mesh();
    mA.db()->mMember[2].mTag = 40;  // what A saw of C
    mB.db()->mMember[2].mTag = 45;  // what B saw of C
    leave(mA, 2);
    const TagChecker::Entry* entry = mA.session.getTagChecker().getEntry(0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->mMember, 2);
    EXPECT_EQ(entry->mId, keyOf(2));
    EXPECT_EQ(entry->mTag, 40u);
    EXPECT_EQ(entry->mAsked, 1u << 1);  // B only: not C, not A itself
    run(500);
    // C is still present at B: the question waits there.
    EXPECT_EQ(mB.session.getTagChecker().getPendingAnswer(2), 1u << 0);
    EXPECT_EQ(entry->mAnswered, 0u);

    leave(mB, 2);
    run(500);
    EXPECT_EQ(entry->mAnswered, 1u << 1);
    EXPECT_EQ(entry->mHighest, 45u);
    EXPECT_EQ(mB.session.getTagChecker().getPendingAnswer(2), 0u);
    // And B's own question was answered by A from its entry.
    const TagChecker::Entry* atB = mB.session.getTagChecker().getEntry(0);
    ASSERT_NE(atB, nullptr);
    EXPECT_EQ(atB->mAnswered, 1u << 0);
    EXPECT_EQ(atB->mHighest, 40u);
}

TEST_F(TagCheckerTest, ACheckerNotStartedSendsNothing) {
    mesh();
    mA.session.getTagChecker().reset();
    EXPECT_FALSE(mA.session.getTagChecker().mActive);
    const u32 free = mA.pool.getFreeCount();
    mA.session.getTagChecker().onMemberLeave(2);
    EXPECT_EQ(queued(mA, 0), 0);
    EXPECT_EQ(mA.session.getTagChecker().getEntry(0), nullptr);
    EXPECT_EQ(mA.pool.getFreeCount(), free);
    // Started, the same leave asks B.
    mA.session.getTagChecker().start();
    mA.session.getTagChecker().onMemberLeave(2);
    EXPECT_EQ(queued(mA, 0), 2);  // one chunk towards B
}

TEST_F(TagCheckerTest, TheRingOf42EntriesWraps) {
    Node a(0);
    TagChecker& checker = a.session.getTagChecker();
    checker.start();
    ASSERT_TRUE(checker.mActive);
    EXPECT_EQ(checker.mEntryCount, 42u);
    for (u32 i = 0; i < 43; ++i) {
        nNetwork::Member& m = a.db()->mMember[3];
        m.mValid = true;
        m.mId = 1000 + i;
        m.mTag = i;
        checker.onMemberLeave(3);
        m.clear();
    }
    EXPECT_EQ(checker.mNext, 1u);
    EXPECT_EQ(checker.getEntry(0)->mId, 1042u);
    EXPECT_EQ(checker.getEntry(1)->mId, 1001u);
    EXPECT_EQ(checker.getEntry(41)->mId, 1041u);
    EXPECT_EQ(checker.getEntry(42), nullptr);
    // The local member leaving is not recorded.
    checker.onMemberLeave(0);
    EXPECT_EQ(checker.mNext, 1u);
}

TEST_F(TagCheckerTest, KeysNoEntryKnowsGoToTheRouteKeyHistory) {
    Node a(0);
    TagChecker& checker = a.session.getTagChecker();
    checker.start();
    TagChecker::RpcSyncReq req;
    req.mMember = 4;
    req.mId = 0xABCDEF;
    checker.onRpc(1, &req);
    EXPECT_TRUE(a.db()->isKnownRouteKey(0xABCDEF));
    TagChecker::RpcSyncAns ans;
    ans.mMember = 5;
    ans.mId = 0x123456;
    checker.onRpc(1, &ans);
    EXPECT_TRUE(a.db()->isKnownRouteKey(0x123456));
    // A sender outside 0-15 is ignored.
    req.mId = 0x777;
    checker.onRpc(16, &req);
    EXPECT_FALSE(a.db()->isKnownRouteKey(0x777));
    // A member index past 15 is refused on the wire.
    u8 bytes[16] = {};
    VxMemoryStream out(bytes, sizeof bytes, VxMemoryStream::FLAG_WRITE);
    req.mMember = 3;
    ASSERT_TRUE(writeRemoteCall(&out, &req));
    bytes[7] = 16;
    VxMemoryStream in(bytes, sizeof bytes, VxMemoryStream::FLAG_READ);
    EXPECT_EQ(readRemoteCall(&in), nullptr);
}

TEST_F(TagCheckerTest, ALeaveMessageClosesTheSendersRoute) {
    mesh();
    nNetwork::RpcNetSystem_Leave leave;
    ASSERT_TRUE(mC.session.sendRpc(0x80 | 0x40, &leave));
    run(200);
    EXPECT_EQ(static_cast<u32>(mA.route(1).mError.mNo), 0x8001003Cu);
    EXPECT_EQ(static_cast<u32>(mB.route(1).mError.mNo), 0x8001003Cu);
    EXPECT_FALSE(mA.route(0).hasError());
}

}  // namespace tag_checker_test
