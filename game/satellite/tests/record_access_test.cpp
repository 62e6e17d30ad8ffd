// The game flow's record-group accessor over a real node: each getter is
// its group, and the reset walks the groups in the flow's order.

#include <gtest/gtest.h>

#include "game/common/cQelNetworkSharedMemory.h"
#include "game/satellite/flow/sQelSystem.h"
#include "testing/LinkTestSupport.h"

namespace {

TEST(RecordAccess, GettersAreTheirGroupsAndTheResetKeepsItsOrder) {
    linktest::HostedMemory host;
    nNetwork::nSharedMemory2::Object* memory = host.memory;
    cQelNetworkSharedMemory node;
    // The groups must exist before the accessor is used, since the checks compare its results with
    // the node's own group pointers.
    node.createGroups(memory);

    cQelSharedMemoryAccess access(&node);
    EXPECT_EQ(access.getSharedMemoryPlayLog(), node.getGroup(0));
    EXPECT_EQ(access.getSharedMemoryGameLog(), node.getGroup(1));
    EXPECT_EQ(access.getSharedMemoryErrorLog(), node.getGroup(2));
    EXPECT_EQ(access.getSharedMemoryConfigSound(), node.getGroup(3));
    EXPECT_EQ(access.getSharedMemoryConfigPayout(), node.getGroup(4));
    EXPECT_EQ(access.getSharedMemoryPayoutControl(), node.getGroup(5));
    EXPECT_EQ(access.getSharedMemoryConfigSystem(), node.getGroup(6));
    EXPECT_EQ(access.getSharedMemoryConfigGame(), node.getGroup(7));
    EXPECT_EQ(access.getSharedMemoryConfigExchange(), node.getGroup(8));
    EXPECT_EQ(access.getSharedMemoryInspection(), node.getGroup(9));
    EXPECT_EQ(access.getSharedMemoryCenterMechanics(), node.getGroup(10));
    // The named getters go from 11 to 13; group 12 is covered by the reset order below.
    EXPECT_EQ(access.getSharedMemoryTestModeConfigRight(), node.getGroup(11));
    EXPECT_EQ(access.getSharedMemoryTestModeSpeakerRight(), node.getGroup(13));
    EXPECT_EQ(access.getSharedMemoryTestModeProjectorRight(), node.getGroup(14));
    EXPECT_EQ(access.getSharedMemoryTestModeClockRight(), node.getGroup(15));
    EXPECT_EQ(access.getSharedMemoryTestModeCenterPocketClearRight(), node.getGroup(16));

    // Starts out null, so a place that getResetOrder() leaves unfilled shows up in the checks
    // below.
    cQelRecordGroup* order[cQelSharedMemoryAccess::kGroups] = {};
    access.getResetOrder(order);
    // Groups 5 to 8 come before 3 and 4; the rest keep their index order. Each of the 17 groups
    // appears once, so a group added later needs a place here too.
    const u32 expected[] = {0, 1, 2, 5, 6, 7, 8, 3, 4, 9, 10, 11, 12, 13, 14, 15, 16};
    for (u32 i = 0; i < cQelSharedMemoryAccess::kGroups; ++i) {
        EXPECT_EQ(order[i], node.getGroup(expected[i])) << i;
        // Equality alone would also hold if both pointers were null.
        EXPECT_NE(order[i], nullptr);
    }
    access.resetAllGroups(1);  // every group takes it

    // The node is shut down while the host that provides its memory is still alive.
    node.shutdown();
}

}  // namespace
