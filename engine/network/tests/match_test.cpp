// The match object between three sessions over the in-memory switch: entry
// announcements, the host's match and terminate lists, a member that joins
// late, and a peer that disagrees about a fixed list.

#include <gtest/gtest.h>

#include "engine/network/Match.h"
#include "engine/network/RpcNetSystem.h"
#include "engine/network/tests/TransportTestSupport.h"

namespace match_test {

using namespace transporttest;
using nNetwork::Match;
using nNetwork::Member;

namespace {

class Flags : public nNetwork::SessionListener {
public:
    void onMemberFlag(Member*, s32 index, u32 value) override { entries.push_back({index, value}); }
    void onMatchList() override { ++matchLists; }
    void onTerminateList() override { ++terminateLists; }
    std::vector<std::pair<s32, u32>> entries;
    int matchLists = 0;
    int terminateLists = 0;
};

class MatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        meshThree(mA, mB, mC, mSwitch);
        for (int i = 0; i < 3; ++i) {
            mNodes[i]->db()->mHostIndex = 0;
            mNodes[i]->session.addListener(&mFlags[i]);
        }
    }
    void TearDown() override {
        for (int i = 0; i < 3; ++i) mNodes[i]->session.removeListener(&mFlags[i]);
    }
    void run(u32 ms) {
        for (u32 t = 0; t < ms; t += 10) {
            mClock.advance(10);
            for (Node* n : mNodes) {
                n->session.getMatch()->update();
                n->frame();
            }
            mSwitch.deliverDue();
        }
    }
    Match* match(int i) { return mNodes[i]->session.getMatch(); }
    u32 state(int i) { return mNodes[i]->db()->mSessionState; }

    ClockScope mClock;
    MemorySwitch mSwitch;
    Node mA{0}, mB{1}, mC{2};
    Node* mNodes[3] = {&mA, &mB, &mC};
    Flags mFlags[3];
};

}  // namespace

TEST_F(MatchTest, EntriesListsAndTheirOrder) {
    EXPECT_FALSE(match(0)->requestTerminate());  // no match list yet
    EXPECT_FALSE(match(1)->requestMatch());  // not the host
    EXPECT_TRUE(match(1)->setEntry());
    EXPECT_FALSE(match(1)->setEntry());
    EXPECT_TRUE(match(2)->setEntry());
    run(500);
    // Each of the others saw member 1's entry once.
    for (int i : {0, 2}) {
        int seen = 0;
        for (auto& e : mFlags[i].entries) seen += e.first == 1 && e.second == 1 ? 1 : 0;
        EXPECT_EQ(seen, 1) << i;
        EXPECT_TRUE(mNodes[i]->db()->mMember[1].getFlag<Member::FLAG_ENTRY>());
    }
    EXPECT_TRUE(match(2)->clearEntry());
    run(500);
    EXPECT_FALSE(mA.db()->mMember[2].getFlag<Member::FLAG_ENTRY>());

    // The host fixes the match list from the entries: member 1 only.
    ASSERT_TRUE(match(0)->requestMatch());
    EXPECT_FALSE(match(0)->requestMatch());
    run(500);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(state(i) & nNetwork::SessionDatabase::STATE_MATCH_LIST) << i;
        EXPECT_EQ(mFlags[i].matchLists, 1) << i;
        EXPECT_TRUE(mNodes[i]->db()->mMember[1].getFlag<Member::FLAG_MATCH>()) << i;
        EXPECT_FALSE(mNodes[i]->db()->mMember[2].getFlag<Member::FLAG_MATCH>()) << i;
    }
    // Fixing the terminate list: bit 4 set, bit 3 cleared.
    ASSERT_TRUE(match(0)->requestTerminate());
    run(500);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(state(i) & nNetwork::SessionDatabase::STATE_TERMINATE_LIST) << i;
        EXPECT_FALSE(state(i) & nNetwork::SessionDatabase::STATE_MATCH_LIST) << i;
        EXPECT_TRUE(mNodes[i]->db()->mMember[1].getFlag<Member::FLAG_TERMINATE>()) << i;
    }
}

TEST_F(MatchTest, ALateMemberAdoptsTheHostsListAndAConflictDisconnects) {
    match(1)->setEntry();
    run(300);
    ASSERT_TRUE(match(0)->requestMatch());
    run(300);
    // Member 2 comes in late, without the list; the host sends its own.
    mC.db()->mSessionState &= ~nNetwork::SessionDatabase::STATE_MATCH_LIST;
    mC.db()->mMember[1].setFlag<Member::FLAG_MATCH>(false);
    match(0)->onMemberJoin(2, nullptr);
    run(300);
    EXPECT_TRUE(state(2) & nNetwork::SessionDatabase::STATE_MATCH_LIST);
    EXPECT_TRUE(mC.db()->mMember[1].getFlag<Member::FLAG_MATCH>());

    // An unfixed list at a member with a fixed one closes the sender's route.
    mC.db()->mSessionState &= ~nNetwork::SessionDatabase::STATE_MATCH_LIST;
    nNetwork::RpcNetSystem_Match unfixed;
    unfixed.mFixed = false;
    ASSERT_TRUE(mC.session.sendRpc(1, &unfixed));
    run(300);
    EXPECT_EQ(static_cast<u32>(mB.route(1).mError.mNo), Match::E_CONFLICT);
    EXPECT_FALSE(mB.route(0).hasError());
}

}  // namespace match_test
