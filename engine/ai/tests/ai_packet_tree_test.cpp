/*
 * Checks how a packet queue lets go of its packets and how the quad tree sizes its levels.
 */
#include <gtest/gtest.h>

#include "engine/ai/cAIPacket.h"
#include "engine/ai/cAIQuadTree.h"
#include "engine/core/VxPropertyList.h"

TEST(AIPacket, QueueClearsOwnedAndBorrowedPackets) {
    cAIPacket a, b;
    EXPECT_STREQ(a.mName.getText(), "none");
    a.mpNextPacket = &b;
    b.mpPrevPacket = &a;
    {
        // The packets are locals, so this queue may only detach them; clear() also cuts the links
        // between them.
        cAIPacketQueue borrowed;
        borrowed.mpFirst = &a;
        borrowed.mSecond = 7;
        borrowed.clear();
        EXPECT_EQ(borrowed.mpFirst, nullptr);
        EXPECT_EQ(borrowed.mSecond, 0u);
    }
    EXPECT_EQ(a.mpNextPacket, nullptr);
    EXPECT_EQ(b.mpPrevPacket, nullptr);

    // An owning queue deletes its packets (checked by the sanitizer builds).
    cAIPacketQueue owned;
    // The packets come from new and are not deleted here, so the queue has to free them when it is
    // destroyed.
    owned.mOwnsPackets = 1;
    owned.mpFirst = new cAIPacket();
    owned.mpFirst->mpNextPacket = new cAIPacket();

    VxPropertyList list;
    a.registerProperties(&list);
    EXPECT_EQ(list.getCount(), 3u);  // no payload yet
    a.mPayload.initMarker(VX_TYPE_GROUP, "g", 0);
    VxPropertyList withPayload;
    a.registerProperties(&withPayload);
    EXPECT_EQ(withPayload.getAt(1)->getType(), static_cast<u32>(VX_TYPE_GROUP));
}

TEST(AIQuadTree, BuildsCompleteLevelsOverTheBox) {
    struct Case {
        u32 mLevels;
        u32 mNodes;
        u8 mCells;
    };
    // Each level has four times the cells of the one above: 3 levels give 1 + 4 + 16 = 21 nodes
    // and 4 cells per side. Eight levels give 128 per side; a ninth would need 256, more than a u8
    // holds.
    for (const Case& c : {Case{0, 0, 0}, Case{1, 1, 1}, Case{3, 21, 4}, Case{8, 21845, 128}}) {
        cAIQuadTree tree;
        EXPECT_EQ(tree.mFlag, 1);
        ASSERT_TRUE(tree.build({-10, 0, -10, 0}, {10, 5, 10, 0}, c.mLevels, 0));
        EXPECT_EQ(tree.getNodeCount(), c.mNodes) << c.mLevels;
        EXPECT_EQ(tree.mCellsPerSide, c.mCells) << c.mLevels;
        EXPECT_EQ(tree.mFlag, 0);
        const VxAABB box = tree.getBounds();
        EXPECT_EQ(box.minpos.x, -10.0f);
        EXPECT_EQ(box.maxpos.y, 5.0f);
        EXPECT_EQ(box.maxpos.z, 10.0f);
        EXPECT_EQ(box.maxpos.w, 0.0f);
    }
    cAIQuadTree deep;
    EXPECT_FALSE(deep.build({0, 0, 0, 0}, {1, 1, 1, 0}, 9, 0));
    EXPECT_EQ(deep.getNodeCount(), 0u);
}
