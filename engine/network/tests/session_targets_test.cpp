// Sessions in session over the in-memory switch on the manual clock: who a
// target reaches, and a route whose direct link is cut moving to a detour
// through the third member and back.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/network/Connect.h"
#include "engine/network/tests/TransportTestSupport.h"

namespace session_targets_test {

using namespace transporttest;

namespace {

// n members, each linked to every other: node i's route and peer index for
// member j is j, less one past i.
class Mesh {
public:
    explicit Mesh(u32 n) {
        for (u32 i = 0; i < n; ++i) mNodes.push_back(std::make_unique<Node>(i));
        for (u32 i = 0; i < n; ++i) joinSwitch(*mNodes[i], static_cast<int>(i), mSwitch);
        for (u32 i = 0; i < n; ++i)
            for (u32 j = i + 1; j < n; ++j)
                mSwitch.link(static_cast<int>(i), index(i, j), static_cast<int>(j), index(j, i));
        for (u32 i = 0; i < n; ++i)
            for (u32 j = 0; j < n; ++j)
                if (i != j) node(i).keyDirect(index(i, j), j, index(i, j));
    }
    static s32 index(u32 at, u32 member) { return static_cast<s32>(member < at ? member : member - 1); }
    Node& node(u32 i) { return *mNodes[i]; }
    std::vector<Node*> all() {
        std::vector<Node*> v;
        for (auto& n : mNodes) v.push_back(n.get());
        return v;
    }
    void run(ClockScope& clock, u32 ms) { runFrames(all(), mSwitch, clock, ms); }

    MemorySwitch mSwitch;
    std::vector<std::unique_ptr<Node>> mNodes;
};

}  // namespace

TEST(SessionTargetsTest, TargetsReachTheMembersTheyName) {
    ClockScope clock;
    Mesh mesh(4);
    Node& a = mesh.node(0);
    a.db()->mMember[1].setGroup(0x2);
    a.db()->mMember[2].setGroup(0x1);
    a.db()->mMember[3].setGroup(0x3);
    struct Case {
        u32 target;
        std::vector<u32> reached;  // members, 0 locally
    };
    const Case cases[] = {
        {0xC0, {1, 2, 3}},
        {0x80, {0, 1, 2, 3}},
        {0x0200, {1, 3}},
        {0x0240, {1, 3}},
        {64, {0}},
        {2, {2}},
        {0x80 | 0x40 | 0x10000, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        for (auto& n : mesh.mNodes) n->received.clear();
        ASSERT_TRUE(a.send(c.target, pattern(20, c.target)));
        mesh.run(clock, 300);
        for (u32 m = 0; m < 4; ++m) {
            const bool expected = std::find(c.reached.begin(), c.reached.end(), m) != c.reached.end();
            ASSERT_EQ(mesh.node(m).received.size(), expected ? 1u : 0u) << std::hex << c.target << " member " << m;
            if (expected) {
                EXPECT_EQ(mesh.node(m).received[0].sender, 0) << std::hex << c.target;
            }
        }
    }
    // A member slot that is not valid is not sent to.
    a.db()->mMember[3].mValid = false;
    for (auto& n : mesh.mNodes) n->received.clear();
    ASSERT_TRUE(a.send(3, pattern(20, 1)));
    mesh.run(clock, 300);
    EXPECT_TRUE(mesh.node(3).received.empty());
}

TEST(SessionTargetsTest, ACutLinkMovesToTheDetourAndBack) {
    ClockScope clock;
    Mesh mesh(3);
    for (Node* n : mesh.all()) {
        n->mConnect = true;
        n->session.getConnect()->mLinkState = true;
        n->session.getConnect()->mQualityCheck = true;
        n->db()->mSessionInfo.mPublicMembers = 3;
        n->db()->mSessionInfo.mMemberNum = 3;
    }
    Node& a = mesh.node(0);
    Node& c = mesh.node(2);
    const s32 toC = Mesh::index(0, 2);
    const s32 toB = Mesh::index(0, 1);
    mesh.run(clock, 8000);
    ASSERT_EQ(a.route(toC).mForwardNum, 0u);

    mesh.mSwitch.cut(0, 2, true);
    mesh.run(clock, 9000);
    ASSERT_EQ(a.route(toC).mForwardNum, 1u);
    EXPECT_EQ(a.route(toC).mRelayPath[0], 1);
    EXPECT_EQ(a.route(toC).mDirectIndex, toB);
    EXPECT_FALSE(a.route(toC).hasError());
    // Messages still arrive, through member 1.
    c.received.clear();
    ASSERT_TRUE(a.send(2, pattern(100, 7)));
    mesh.run(clock, 1000);
    ASSERT_EQ(c.received.size(), 1u);
    EXPECT_EQ(c.received[0].sender, 0);

    mesh.mSwitch.cut(0, 2, false);
    mesh.run(clock, 5000);
    EXPECT_EQ(a.route(toC).mForwardNum, 0u);
    EXPECT_EQ(a.route(toC).mDirectIndex, toC);
    EXPECT_FALSE(a.route(toC).hasError());
}

}  // namespace session_targets_test
