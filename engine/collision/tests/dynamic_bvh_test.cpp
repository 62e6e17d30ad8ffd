/*
 * Pins down the dynamic bounding volume tree on small hand-made cases: where a new leaf is linked,
 * what each move mode changes, where nodes come from and go to, and what queries report. Most
 * tests share a fixture whose tree takes its nodes from a counting allocator that can also be told
 * to refuse. They usually record links, boxes or counts, perform one operation and compare, with a
 * structure check to confirm that the boxes still fit. The later tests hold the tree's segment and
 * ray answers, the vertical ray test and the box union against known results, and check the class
 * records and properties.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/collision/VxGeometry.h"
#include "engine/collision/tests/CollisionTestSupport.h"
#include "engine/core/VxArray.h"
#include "engine/core/VxPropertyList.h"
#include "engine/math/VxOverlap.h"

namespace dynamic_bvh_test {

using namespace collision_test;

namespace {

class DynamicBVHTest : public ::testing::Test {
protected:
    // Runs before each test, so the work areas are requested again every time, ahead of any
    // insertion or query.
    void SetUp() override { cDynamicBVHCollision::collisionTreeCreateWorkAreas(); }

    // Nodes come from a counted spare category for the whole test.
    CountedClass mNodes{cDynamicBVHCollision::Node::DTI, 62};
    // Declared after the counter, so it is destroyed first and its nodes are freed while they are
    // still being counted.
    cDynamicBVHCollision mTree;
};

// Returns the user pointers in the order the walk reported them, unsorted, so callers can compare
// order as well as content. Stopping at the first hit is off.
std::vector<void*> query(const cDynamicBVHCollision& tree, const VxGeometry& shape, bool recursive = false) {
    std::vector<void*> found;
    if (recursive) {
        tree.collisionTreeQueryRecursive(&shape, &found, collect, nullptr, false);
    } else {
        tree.collisionTreeQuery(&shape, &found, collect, nullptr, false, -1);
    }
    return found;
}

VxGeomAABB aabbShape(const VxAABB& b) {
    VxGeomAABB shape;
    shape.mAABB = b;
    return shape;
}

TEST_F(DynamicBVHTest, FirstAndSecondInsertionsAndRemovalShapeTheTree) {
    Node* a = mTree.collisionTreeInsert(box(0, 0, 0, 1, 1, 1), tag(1));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(mTree.mpRoot, a);
    EXPECT_EQ(a->mpParent, nullptr);
    EXPECT_EQ(a->getUserData(), tag(1));
    EXPECT_EQ(mTree.mLeafNum, 1u);
    EXPECT_TRUE(mTree.collisionTreeHasRoot());

    Node* b = mTree.collisionTreeInsert(box(5, 0, 0, 6, 1, 1), tag(2));
    ASSERT_NE(b, nullptr);
    Node* root = mTree.mpRoot;
    // The second insertion turns a lone root leaf into an internal root: the old leaf becomes
    // child 0 and the new one child 1.
    ASSERT_FALSE(root->isLeaf());
    EXPECT_EQ(root->mpChild[0], a);
    EXPECT_EQ(root->mpChild[1], b);
    EXPECT_EQ(root->mpParent, nullptr);
    EXPECT_TRUE(sameBox(root->mAABB, box(0, 0, 0, 6, 1, 1)));
    EXPECT_EQ(mTree.mLeafNum, 2u);
    // Every internal node has two children, so n leaves need 2n - 1 nodes. The node counts in the
    // tests below rest on this.
    EXPECT_EQ(allNodes(mTree).size(), 3u);

    // Removing a leaf whose parent is the root promotes its sibling.
    mTree.collisionTreeRemove(a);
    EXPECT_EQ(mTree.mpRoot, b);
    EXPECT_EQ(b->mpParent, nullptr);
    EXPECT_EQ(mTree.mLeafNum, 1u);
    EXPECT_EQ(mTree.mNoUseNodeArray.mLength, 2u);  // the old root and the leaf

    // The last leaf has no parent or sibling, so its removal simply empties the tree.
    mTree.collisionTreeRemove(b);
    EXPECT_EQ(mTree.mpRoot, nullptr);
    EXPECT_EQ(mTree.mLeafNum, 0u);
    EXPECT_FALSE(mTree.collisionTreeHasRoot());
}

TEST_F(DynamicBVHTest, DescentTakesTheNearerChildAndChildZeroOnATie) {
    // The boxes are centred at x = -2 and x = 2 and have the same size, so the next one, centred
    // at 0, is equally near to both.
    Node* left = mTree.collisionTreeInsert(box(-3, 0, 0, -1, 1, 1), tag(1));
    Node* right = mTree.collisionTreeInsert(box(1, 0, 0, 3, 1, 1), tag(2));
    // Exactly between the two: equal proximity.
    Node* middle = mTree.collisionTreeInsert(box(-0.5f, 0, 0, 0.5f, 1, 1), tag(3));
    // The tie goes to child 0: a new internal node takes the left leaf's place and holds it
    // together with the middle one, while the right leaf keeps its link.
    Node* pair = mTree.mpRoot->mpChild[0];
    ASSERT_FALSE(pair->isLeaf());
    EXPECT_EQ(pair->mpChild[0], left);
    EXPECT_EQ(pair->mpChild[1], middle);
    EXPECT_EQ(mTree.mpRoot->mpChild[1], right);
    // Nearer to the right one: it pairs with that.
    Node* nearRight = mTree.collisionTreeInsert(box(2, 0, 0, 2.5f, 1, 1), tag(4));
    // The new box is centred at 2.25, a quarter from the right leaf's centre but 3.5 from that of
    // the left pair, which spans -3 to 0.5.
    EXPECT_EQ(nearRight->mpParent->mpChild[0], right);
    EXPECT_EQ(nearRight->mpParent->mpChild[1], nearRight);
    EXPECT_EQ(checkTree(mTree, true), "");
}

TEST_F(DynamicBVHTest, MovesInEachModeTouchWhatTheyShould) {
    std::vector<Node*> handles;
    for (int i = 0; i < 16; ++i) {
        // Boxes 2 wide with gaps of 1: leaf i spans 3i to 3i + 2, so the leaf moved below, number
        // 5, starts at 15 to 17 and carries tag 6.
        const float x = static_cast<float>(i * 3);
        handles.push_back(mTree.collisionTreeInsert(box(x, 0, 0, x + 2, 2, 2), tag(i + 1)));
    }
    Node* leaf = handles[5];

    // The same box: nothing changes.
    auto before = snapshot(mTree);
    // Even the mode that would insert the leaf again leaves every link and box alone when the box
    // is unchanged.
    EXPECT_TRUE(mTree.collisionTreeMove(leaf->mAABB, leaf, cDynamicBVHCollision::MOVE_REINSERT));
    EXPECT_EQ(snapshot(mTree), before);

    // Mode 1 inside the parent's box: only the leaf changes, even though
    // the ancestors are now larger than needed.
    const VxAABB inside = box(15.5f, 0.5f, 0.5f, 16.5f, 1.5f, 1.5f);
    // The mode 1 case depends on this. The target 15.5 to 16.5 lies within the leaf's old box 15
    // to 17, and so within its parent's.
    ASSERT_TRUE(encloses(leaf->mpParent->mAABB, inside));
    EXPECT_TRUE(mTree.collisionTreeMove(inside, leaf, cDynamicBVHCollision::MOVE_LOCAL));
    auto after = snapshot(mTree);
    // Every other node is compared whole, links and box, which shows that the move did not refit
    // the ancestors.
    for (auto& [node, state] : before) {
        if (node == leaf) {
            EXPECT_TRUE(sameBox(after[node].box, inside));
            EXPECT_EQ(after[node].parent, state.parent);
        } else {
            EXPECT_EQ(after[node], state);
        }
    }
    // Only enclosure is asked for here: the ancestors still cover the leaf's old box and may be
    // larger than the union of their children.
    EXPECT_EQ(checkTree(mTree, false), "");

    // Mode 0: the same links, the ancestors refitted.
    before = snapshot(mTree);
    EXPECT_TRUE(mTree.collisionTreeMove(box(100, 0, 0, 101, 1, 1), leaf, cDynamicBVHCollision::MOVE_REFIT));
    after = snapshot(mTree);
    for (auto& [node, state] : before) {
        EXPECT_EQ(after[node].parent, state.parent);
        EXPECT_EQ(after[node].child0, state.child0);
        EXPECT_EQ(after[node].child1, state.child1);
    }
    // The exact check passes again, because refitting this leaf's ancestors also removes the slack
    // that the mode 1 move left on the same path.
    EXPECT_EQ(checkTree(mTree, true), "");

    // Mode 1 outside the parent: the leaf is inserted again and the tree
    // encloses it.
    EXPECT_TRUE(mTree.collisionTreeMove(box(-50, 0, 0, -49, 1, 1), leaf, cDynamicBVHCollision::MOVE_LOCAL));
    EXPECT_EQ(checkTree(mTree, false), "");
    EXPECT_TRUE(mTree.validate());
    // A query box of no size on the moved leaf's corner. Touching counts, and all other leaves
    // start at x = 0 or beyond, so only tag 6 may answer.
    EXPECT_EQ(query(mTree, aabbShape(box(-50, 0, 0, -50, 0, 0))), std::vector<void*>{tag(6)});

    // An unknown mode only stores the box.
    before = snapshot(mTree);
    // The call answers true although no ancestor is refitted. The ancestors then no longer enclose
    // the leaf, which is why no structure check follows.
    EXPECT_TRUE(mTree.collisionTreeMove(box(-60, 0, 0, -59, 1, 1), leaf, 7));
    after = snapshot(mTree);
    for (auto& [node, state] : before) {
        if (node != leaf) {
            EXPECT_EQ(after[node], state);
        }
    }
    EXPECT_TRUE(sameBox(leaf->mAABB, box(-60, 0, 0, -59, 1, 1)));
}

TEST_F(DynamicBVHTest, ModeTwoRecyclesExactlyOneNode) {
    std::vector<Node*> handles;
    for (int i = 0; i < 32; ++i) {
        const float x = static_cast<float>(i);
        handles.push_back(mTree.collisionTreeInsert(box(x, x, 0, x + 1, x + 1, 1), tag(i + 1)));
    }
    // 32 leaves make 63 nodes. A re-insertion gives up the leaf's old parent and needs one new
    // parent, so this number and the allocation counts must not change.
    const size_t nodes = allNodes(mTree).size();
    const u32 allocs = mNodes->mAllocs;
    const u32 frees = mNodes->mFrees;
    for (int round = 0; round < 3; ++round) {
        // Takes leaves 0, 7 and 14 and moves them to x = -10, -20 and -30, each time beyond the
        // far left end of the tree, so that each one gets a new place.
        Node* leaf = handles[static_cast<size_t>(round * 7)];
        EXPECT_TRUE(mTree.collisionTreeMove(box(-10.0f * (round + 1), 0, 0, -10.0f * round - 9, 1, 1), leaf,
                                            cDynamicBVHCollision::MOVE_REINSERT));
        EXPECT_EQ(mTree.mNoUseNodeArray.mLength, 0u);  // the one freed parent was taken back
        EXPECT_EQ(allNodes(mTree).size(), nodes);
        EXPECT_EQ(checkTree(mTree, true), "");
        EXPECT_TRUE(mTree.validate());
    }
    EXPECT_EQ(mNodes->mAllocs, allocs);
    EXPECT_EQ(mNodes->mFrees, frees);
}

TEST_F(DynamicBVHTest, NodesComeFromTheReserveThenThePoolThenTheHeap) {
    ASSERT_TRUE(mTree.collisionTreeReserve(3));
    EXPECT_EQ(mTree.mReservedNodeNoUseNum, 3u);
    // The first allocation takes the block's last node.
    EXPECT_EQ(mTree.collisionTreeInsert(box(0, 0, 0, 1, 1, 1), tag(1)), mTree.mpReserveBlock + 2);
    // Four leaves need seven nodes: three empty the reserve and the other four come from the heap.
    for (int i = 1; i < 4; ++i) mTree.collisionTreeInsert(box(i, 0, 0, i + 1.0f, 1, 1), tag(i + 1));
    EXPECT_EQ(mTree.mReservedNodeNoUseNum, 0u);
    // Remembers the heap nodes by address, so that their reuse after the release can be
    // recognised.
    std::set<Node*> fromHeap;
    for (Node* n : allNodes(mTree))
        if (!mTree.isReservedNode(n)) fromHeap.insert(n);
    EXPECT_EQ(fromHeap.size(), 4u);

    // Takes the tree apart without freeing anything: the three reserved nodes return to the
    // reserve and the four heap nodes go to the pool.
    mTree.collisionTreeReleaseAll();
    EXPECT_EQ(mTree.mpRoot, nullptr);
    EXPECT_EQ(mTree.mLeafNum, 0u);
    EXPECT_EQ(mTree.mReservedNodeNoUseNum, 3u);
    EXPECT_EQ(mTree.mNoUseNodeArray.mLength, 4u);

    const u32 allocs = mNodes->mAllocs;
    // First leaf and the second's two nodes: the reserve.
    Node* first = mTree.collisionTreeInsert(box(0, 0, 0, 1, 1, 1), tag(1));
    EXPECT_TRUE(mTree.isReservedNode(first));
    Node* second = mTree.collisionTreeInsert(box(2, 0, 0, 3, 1, 1), tag(2));
    EXPECT_TRUE(mTree.isReservedNode(second));
    EXPECT_TRUE(mTree.isReservedNode(second->mpParent));
    // Then the pool's four nodes.
    for (int i = 3; i <= 4; ++i) {
        Node* leaf = mTree.collisionTreeInsert(box(i * 2.0f, 0, 0, i * 2.0f + 1, 1, 1), tag(i));
        // Each further leaf takes two nodes, itself and a new parent, so leaves 3 and 4 use up the
        // four pooled ones and the allocation count stands still.
        EXPECT_EQ(fromHeap.count(leaf), 1u);
        EXPECT_EQ(fromHeap.count(leaf->mpParent), 1u);
    }
    EXPECT_EQ(mNodes->mAllocs, allocs);
    // Then the heap.
    mTree.collisionTreeInsert(box(20, 0, 0, 21, 1, 1), tag(5));
    // The fifth leaf finds the reserve and the pool empty and costs two allocations: nine nodes in
    // all, 3 + 4 + 2.
    EXPECT_EQ(mNodes->mAllocs, allocs + 2);
    EXPECT_EQ(mTree.mLeafNum, 5u);
    EXPECT_TRUE(mTree.validate());
}

// Each case breaks one link or figure of a tree of eight leaves with a
// reserve; validate must report it. The tree is mended before it goes, as
// its destruction follows the links.
TEST_F(DynamicBVHTest, ValidateReportsABrokenTree) {
    // Eight leaves use 15 of the 16 nodes. The one left over is the free entry that the last case
    // below replaces.
    ASSERT_TRUE(mTree.collisionTreeReserve(16));
    std::vector<Node*> handles;
    for (int i = 0; i < 8; ++i)
        handles.push_back(mTree.collisionTreeInsert(box(i * 2.0f, 0, 0, i * 2.0f + 1, 1, 1), tag(i)));
    ASSERT_TRUE(mTree.validate());
    Node* leaf = handles[3];
    Node* parent = leaf->mpParent;
    ASSERT_NE(parent, nullptr);
    struct Case {
        const char* name;
        std::function<void()> breakIt, mend;
    };
    // Taken before anything is broken, since mending writes these saved values back. The cases
    // capture the locals by reference and run only within this test.
    const VxAABB parentBox = parent->mAABB;
    const VxAABB leafBox = leaf->mAABB;
    Node* const root = mTree.mpRoot;
    const u32 leaves = mTree.mLeafNum;
    Node* const freeReserved = mTree.mppReserveFreeList[0];
    const Case cases[] = {
        {"child names another parent", [&] { leaf->mpParent = root; }, [&] { leaf->mpParent = parent; }},
        {"parent box too small", [&] { parent->mAABB.maxpos.x -= 0.5f; }, [&] { parent->mAABB = parentBox; }},
        {"leaf box outside", [&] { leaf->mAABB.minpos.y = -5; }, [&] { leaf->mAABB = leafBox; }},
        {"root with a parent", [&] { root->mpParent = parent; }, [&] { root->mpParent = nullptr; }},
        {"leaf count", [&] { ++mTree.mLeafNum; }, [&] { mTree.mLeafNum = leaves; }},
        {"free reserved node in use", [&] { mTree.mppReserveFreeList[0] = leaf; },
         [&] { mTree.mppReserveFreeList[0] = freeReserved; }},
    };
    for (const Case& c : cases) {
        c.breakIt();
        // An EXPECT and not an ASSERT: a broken tree that validate accepts must still be mended
        // before the test goes on or ends.
        EXPECT_FALSE(mTree.validate()) << c.name;
        c.mend();
        // Shows that the mending worked, so the next case starts from a sound tree and its failure
        // is due to its own change alone.
        ASSERT_TRUE(mTree.validate()) << c.name;
    }
}

TEST_F(DynamicBVHTest, ReserveIsRefusedWhileReservedNodesAreInUse) {
    ASSERT_TRUE(mTree.collisionTreeReserve(4));
    Node* block = mTree.mpReserveBlock;
    Node* leaf = mTree.collisionTreeInsert(box(0, 0, 0, 1, 1, 1), tag(1));
    ASSERT_TRUE(mTree.isReservedNode(leaf));
    // Replacing the block would free the memory of a leaf still linked in the tree, so the call is
    // refused and the block, its size and the free count stay as they were.
    EXPECT_FALSE(mTree.collisionTreeReserve(8));
    EXPECT_EQ(mTree.mpReserveBlock, block);
    EXPECT_EQ(mTree.mReservedNodeNoUseMax, 4u);
    EXPECT_EQ(mTree.mReservedNodeNoUseNum, 3u);

    mTree.collisionTreeRemove(leaf);
    // Counted after the leaf has gone back to the reserve, so what is live now includes the old
    // block. The block counts as one allocation however many nodes it holds.
    const size_t live = mNodes->mLive.size();
    EXPECT_TRUE(mTree.collisionTreeReserve(8));
    EXPECT_EQ(mTree.mReservedNodeNoUseMax, 8u);
    EXPECT_EQ(mTree.mReservedNodeNoUseNum, 8u);
    // The first block went back to the heap: one block for one.
    EXPECT_EQ(mNodes->mLive.size(), live);
    EXPECT_EQ(mNodes->mLive.count(block), 0u);

    // Asking for zero nodes drops the block and allocates none, which leaves one live allocation
    // fewer.
    EXPECT_TRUE(mTree.collisionTreeReserve(0));
    EXPECT_EQ(mTree.mpReserveBlock, nullptr);
    EXPECT_EQ(mNodes->mLive.size(), live - 1);
}

TEST_F(DynamicBVHTest, ClearReturnsReservedNodesAndFreesTheRest) {
    ASSERT_TRUE(mTree.collisionTreeReserve(4));
    // Read while only the reserve exists. This is the level to which clearing and purging must
    // return.
    const size_t reserveBlocks = mNodes->mLive.size();
    std::vector<Node*> handles;
    for (int i = 0; i < 6; ++i) handles.push_back(mTree.collisionTreeInsert(box(i, 0, 0, i + 1.0f, 1, 1), tag(i)));
    // Six leaves use eleven nodes, four of them reserved. The removal gives up two, and at least
    // one heap node among them lands in the pool.
    mTree.collisionTreeRemove(handles[2]);  // something in the pool too
    EXPECT_GT(mTree.mNoUseNodeArray.mLength, 0u);

    mTree.collisionTreeClear();
    EXPECT_EQ(mTree.mpRoot, nullptr);
    EXPECT_EQ(mTree.mLeafNum, 0u);
    EXPECT_EQ(mTree.mReservedNodeNoUseNum, 4u);
    EXPECT_EQ(mTree.mNoUseNodeArray.mLength, 0u);
    // Clearing also gives up the pool array's own storage, whereas the purge below is only asked
    // to leave it without nodes.
    EXPECT_EQ(mTree.mNoUseNodeArray.mCapacity, 0u);
    EXPECT_EQ(mNodes->mLive.size(), reserveBlocks);  // only the reserve is left
    // Every reserved node is free again, so the reserve can be replaced.
    EXPECT_TRUE(mTree.collisionTreeReserve(2));

    for (int i = 0; i < 6; ++i) mTree.collisionTreeInsert(box(i, 0, 0, i + 1.0f, 1, 1), tag(i));
    // The new reserve holds 2 of the eleven nodes, so the release sends 9 to the pool. The purge
    // then destroys those and must leave the reserve block alone.
    mTree.collisionTreeReleaseAll();
    EXPECT_GT(mTree.mNoUseNodeArray.mLength, 0u);
    mTree.collisionTreePurgePool();
    EXPECT_EQ(mTree.mNoUseNodeArray.mLength, 0u);
    EXPECT_EQ(mNodes->mLive.size(), reserveBlocks);
}

TEST_F(DynamicBVHTest, DestructionFreesEveryNodePoolAndReserve) {
    {
        // A tree of its own scope, so that its destructor runs inside the test and the counts can
        // be read afterwards. The fixture's tree is still empty and adds nothing to them.
        cDynamicBVHCollision tree;
        ASSERT_TRUE(tree.collisionTreeReserve(5));
        std::vector<Node*> handles;
        for (int i = 0; i < 20; ++i) handles.push_back(tree.collisionTreeInsert(box(i, 0, 0, i + 1.0f, 1, 1), tag(i)));
        // Removes 7 of the 20 leaves, so that at destruction there are nodes in the tree, in the
        // pool and in the reserve block.
        for (int i = 0; i < 20; i += 3) tree.collisionTreeRemove(handles[static_cast<size_t>(i)]);
        EXPECT_GT(mNodes->mLive.size(), 2u);
    }
    EXPECT_TRUE(mNodes->mLive.empty());
    // A whole subtree goes with its root node.
    Node* root = nullptr;
    for (int i = 0; i < 10; ++i) mTree.collisionTreeInsert(box(i, 0, 0, i + 1.0f, 1, 1), tag(i));
    mTree.collisionTreePurgePool();
    // The tree must forget the root and the leaf count before the root is deleted. Otherwise its
    // own destructor would follow a pointer to freed nodes.
    std::swap(root, mTree.mpRoot);
    mTree.mLeafNum = 0;
    // Deleting one node takes its whole subtree along, here all 19 nodes of ten leaves.
    delete root;
    EXPECT_TRUE(mNodes->mLive.empty());
}

TEST_F(DynamicBVHTest, ShiftOriginMovesEveryBoxAndKeepsTheShape) {
    for (int i = 0; i < 9; ++i) mTree.collisionTreeInsert(box(i, -i, 0, i + 1.0f, 1, 2), tag(i));
    auto before = snapshot(mTree);
    // The offsets and the coordinates are small multiples of one half, which floats hold exactly,
    // so the expected boxes need no tolerance.
    mTree.collisionTreeShiftOrigin(VxVector4{10, -20, 0.5f, 99});
    for (auto& [node, state] : snapshot(mTree)) {
        const NodeState& old = before.at(node);
        EXPECT_EQ(state.parent, old.parent);
        EXPECT_EQ(state.child0, old.child0);
        EXPECT_EQ(state.child1, old.child1);
        EXPECT_TRUE(sameBox(state.box,
                            box(old.box.minpos.x + 10, old.box.minpos.y - 20, old.box.minpos.z + 0.5f,
                                old.box.maxpos.x + 10, old.box.maxpos.y - 20, old.box.maxpos.z + 0.5f)));
    }
}

TEST_F(DynamicBVHTest, BadBoxesAreRefusedAtInsertionAndMove) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A NaN in each of the six coordinates in turn, then a lower corner above the upper one on
    // each axis, so that a check that skips one coordinate is noticed.
    const VxAABB bad[] = {
        box(nan, 0, 0, 1, 1, 1), box(0, nan, 0, 1, 1, 1), box(0, 0, nan, 1, 1, 1),
        box(0, 0, 0, nan, 1, 1), box(0, 0, 0, 1, nan, 1), box(0, 0, 0, 1, 1, nan),
        box(2, 0, 0, 1, 1, 1),   box(0, 2, 0, 1, 1, 1),   box(0, 0, 2, 1, 1, 1),
    };
    Node* leaf = mTree.collisionTreeInsert(box(0, 0, 0, 1, 1, 1), tag(1));
    mTree.collisionTreeInsert(box(3, 0, 0, 4, 1, 1), tag(2));
    const auto before = snapshot(mTree);
    // An unchanged count shows that the box is judged before a node is allocated for it.
    const u32 allocs = mNodes->mAllocs;
    for (const VxAABB& b : bad) {
        EXPECT_EQ(mTree.collisionTreeInsert(b, tag(3)), nullptr);
        for (u32 mode = 0; mode < 3; ++mode) EXPECT_FALSE(mTree.collisionTreeMove(b, leaf, mode));
    }
    EXPECT_EQ(snapshot(mTree), before);
    EXPECT_EQ(mTree.mLeafNum, 2u);
    EXPECT_EQ(mNodes->mAllocs, allocs);
    // A flat box is a box.
    EXPECT_NE(mTree.collisionTreeInsert(box(1, 1, 1, 1, 1, 1), tag(3)), nullptr);
}

TEST_F(DynamicBVHTest, FailedNodeAllocationNeverLinksANullNode) {
    // Empty tree, no node to be had: no leaf.
    mNodes->mRefuse = true;
    EXPECT_EQ(mTree.collisionTreeInsert(box(0, 0, 0, 1, 1, 1), tag(1)), nullptr);
    EXPECT_EQ(mTree.mLeafNum, 0u);
    EXPECT_EQ(mTree.mpRoot, nullptr);
    mNodes->mRefuse = false;

    // The leaf comes from the pool but its parent cannot be had: the leaf
    // goes back to the pool and the tree is as it was.
    mTree.collisionTreeInsert(box(0, 0, 0, 1, 1, 1), tag(1));
    // Inserting and removing at once leaves the tree with its first leaf and puts two nodes in the
    // pool: the removed leaf and the parent made for it.
    mTree.collisionTreeRemove(mTree.collisionTreeInsert(box(3, 0, 0, 4, 1, 1), tag(2)));
    ASSERT_EQ(mTree.mNoUseNodeArray.mLength, 2u);
    // An insertion into a tree that already has a leaf needs two nodes. With one pooled and the
    // heap refusing, the leaf is obtained and the request for its parent fails, which is the path
    // under test.
    delete mTree.mNoUseNodeArray.pop();  // exactly one pooled node left
    mNodes->mRefuse = true;
    const auto before = snapshot(mTree);
    EXPECT_EQ(mTree.collisionTreeInsert(box(20, 0, 0, 21, 1, 1), tag(5)), nullptr);
    EXPECT_EQ(snapshot(mTree), before);
    EXPECT_EQ(mTree.mLeafNum, 1u);
    // The node taken for the leaf is back in the pool, so the failed insertion leaks nothing.
    EXPECT_EQ(mTree.mNoUseNodeArray.mLength, 1u);
    mNodes->mRefuse = false;
    EXPECT_EQ(checkTree(mTree, true), "");
}

TEST_F(DynamicBVHTest, AMoveThatCannotRecycleItsNodeKeepsTheLeaf) {
    // No reserve and a pool that never held a node: a re-insertion would
    // need the pool to grow and, failing that, the heap.
    CountedClass arrays(VxArray::DTI, 61);
    std::vector<Node*> handles;
    for (int i = 0; i < 12; ++i)
        handles.push_back(mTree.collisionTreeInsert(box(i * 2.0f, 0, 0, i * 2.0f + 1, 1, 1), tag(i + 1)));
    // Insertions alone never give a node back, so the pool array has no storage yet, and taking in
    // even one node would need an allocation that is refused below.
    ASSERT_EQ(mTree.mNoUseNodeArray.mCapacity, 0u);
    arrays->mRefuse = true;
    mNodes->mRefuse = true;
    // With MOVE_LOCAL as mode 1 and MOVE_REINSERT as mode 2, these are leaves 4 and 5, sent to x =
    // -40 and x = -80. Both targets lie outside the parent's box, so the local move cannot settle
    // for changing the leaf alone.
    for (u32 mode : {cDynamicBVHCollision::MOVE_LOCAL, cDynamicBVHCollision::MOVE_REINSERT}) {
        Node* leaf = handles[3 + mode];
        const VxAABB target = box(-40.0f * mode, 5, 5, -40.0f * mode + 1, 6, 6);
        EXPECT_TRUE(mTree.collisionTreeMove(target, leaf, mode));
        EXPECT_TRUE(sameBox(leaf->mAABB, target));
        // Climbs the parent links to show that the leaf still hangs from the tree's root. The leaf
        // count alone would not reveal a detached leaf.
        Node* top = leaf;
        while (top->mpParent) top = top->mpParent;
        EXPECT_EQ(top, mTree.mpRoot);
        EXPECT_EQ(mTree.mLeafNum, 12u);
        // The exact form: even when nodes cannot be recycled, the ancestors must be refitted to
        // the new box.
        EXPECT_EQ(checkTree(mTree, true), "");
        EXPECT_EQ(query(mTree, aabbShape(target)), std::vector<void*>{leaf->getUserData()});
    }
    // A removal whose nodes the pool cannot take destroys them instead.
    const size_t live = mNodes->mLive.size();
    mTree.collisionTreeRemove(handles[0]);
    // Two nodes go, the leaf and its former parent. They are freed at once and not lost when the
    // pool array cannot grow.
    EXPECT_EQ(mNodes->mLive.size(), live - 2);
    arrays->mRefuse = false;
    mNodes->mRefuse = false;
    EXPECT_EQ(checkTree(mTree, true), "");
}

TEST_F(DynamicBVHTest, ReserveThatCannotBeAllocatedChangesNothing) {
    mNodes->mRefuse = true;
    EXPECT_FALSE(mTree.collisionTreeReserve(8));
    EXPECT_FALSE(mTree.collisionTreeReserve(0x7FFFFFFFu));
    mNodes->mRefuse = false;
    // A refused reserve must leave no size or count behind, as these would promise nodes that do
    // not exist. The insertion that follows then has to find its node elsewhere.
    EXPECT_EQ(mTree.mReservedNodeNoUseMax, 0u);
    EXPECT_EQ(mTree.mReservedNodeNoUseNum, 0u);
    EXPECT_EQ(mTree.mpReserveBlock, nullptr);
    EXPECT_NE(mTree.collisionTreeInsert(box(0, 0, 0, 1, 1, 1), tag(1)), nullptr);
}

// ---- Queries ----

struct CountingContext {
    u32 calls = 0;
};
// Returns a non-zero value, so a query result of 0 also tells that the callback was not reached.
int countCalls(void* context, const VxGeometry*, void*, void*) {
    ++static_cast<CountingContext*>(context)->calls;
    return 1;
}

TEST_F(DynamicBVHTest, UnsupportedShapeKindsReturnZeroAndCallNothing) {
    for (int i = 0; i < 5; ++i) mTree.collisionTreeInsert(box(i, 0, 0, i + 1.0f, 1, 1), tag(i + 1));
    VxGeomTriangle triangle;
    triangle.mTriangle = VxTriangle{{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}};
    // A geometry of a kind for which the tree has no test, next to a triangle, which is a real
    // shape but equally unsupported.
    VxGeometry unknown(12);
    const VxGeometry* const shapes[] = {&triangle, &unknown};
    for (const VxGeometry* shape : shapes) {
        CountingContext counter;
        EXPECT_EQ(mTree.collisionTreeQuery(shape, &counter, countCalls, nullptr, false, -1), 0);
        EXPECT_EQ(mTree.collisionTreeQueryRecursive(shape, &counter, countCalls, nullptr, true), 0);
        EXPECT_EQ(counter.calls, 0u);
    }
    // An empty tree answers 0 to every shape.
    cDynamicBVHCollision empty;
    CountingContext counter;
    // The tree is empty and the shape unsupported, so the answer is 0 on either ground and no
    // callback may run.
    EXPECT_EQ(empty.collisionTreeQuery(&triangle, &counter, countCalls, nullptr, false, 0), 0);
    EXPECT_EQ(counter.calls, 0u);
}

TEST_F(DynamicBVHTest, StackWalkReportsChildOneFirstAndRecursionChildZeroFirst) {
    mTree.collisionTreeInsert(box(0, 0, 0, 1, 1, 1), tag(1));
    mTree.collisionTreeInsert(box(2, 0, 0, 3, 1, 1), tag(2));
    const VxGeomAABB all = aabbShape(box(-10, -10, -10, 10, 10, 10));
    // The order is pinned down because it decides which leaf a query that stops at the first hit
    // reports: when both overlap, the stack walk gives tag 2 and the recursion tag 1.
    EXPECT_EQ(query(mTree, all), (std::vector<void*>{tag(2), tag(1)}));
    EXPECT_EQ(query(mTree, all, true), (std::vector<void*>{tag(1), tag(2)}));
}

TEST_F(DynamicBVHTest, StopAtFirstEndsAtTheFirstNonZeroResult) {
    for (int i = 0; i < 10; ++i) mTree.collisionTreeInsert(box(i, 0, 0, i + 1.0f, 1, 1), tag(i + 1));
    const VxGeomAABB all = aabbShape(box(-10, -10, -10, 20, 10, 10));
    for (bool recursive : {false, true}) {
        std::vector<void*> found;
        // Handed through the query to the callback, which returns it as the result for each leaf.
        int stop = 5;
        const int r = recursive ? mTree.collisionTreeQueryRecursive(&all, &found, collect, &stop, true)
                                : mTree.collisionTreeQuery(&all, &found, collect, &stop, true, -1);
        EXPECT_EQ(r, 5);
        EXPECT_EQ(found.size(), 1u);
        found.clear();
        // Without stopping, ten results of 5 still combine to 5 and not to a sum of 50, so results
        // can carry flag bits.
        const int orResult = recursive ? mTree.collisionTreeQueryRecursive(&all, &found, collect, &stop, false)
                                       : mTree.collisionTreeQuery(&all, &found, collect, &stop, false, 3);
        EXPECT_EQ(orResult, 5);
        EXPECT_EQ(found.size(), 10u);
        // Zero results never stop the walk.
        found.clear();
        int zero = 0;
        // Stopping is switched on, yet all ten leaves are visited, because a callback that returns
        // 0 does not count as a find.
        EXPECT_EQ(mTree.collisionTreeQuery(&all, &found, collect, &zero, true, -1), 0);
        EXPECT_EQ(found.size(), 10u);
    }
}

TEST_F(DynamicBVHTest, QueriesFindNothingWhenTheRootIsMissed) {
    for (int i = 0; i < 4; ++i) mTree.collisionTreeInsert(box(i, 0, 0, i + 1.0f, 1, 1), tag(i + 1));
    CountedCategory heap(kCollisionCategory);
    const VxGeomAABB far = aabbShape(box(100, 100, 100, 101, 101, 101));
    CountingContext counter;
    // The leaves together span 0 to 4 in x and the query starts at 100, so the root's box already
    // rules everything out.
    EXPECT_EQ(mTree.collisionTreeQuery(&far, &counter, countCalls, nullptr, false, -1), 0);
    EXPECT_EQ(counter.calls, 0u);
}

// Segments and rays on a small integer grid meet boxes on the grid edge on,
// face on, along their faces and not at all: the tree's node test answers
// as the shape tests of the math library do in every such case.
TEST(DynamicBVHShapeTest, SegmentAndRayTestsMatchTheShapeTestsOnGridCases) {
    // This test does not use the fixture, so it has to create the work areas itself.
    cDynamicBVHCollision::collisionTreeCreateWorkAreas();
    // A cube, a box flat in y and a single point. The degenerate ones make touching and parallel
    // cases common, where a loose comparison would show.
    const VxAABB boxes[] = {box(1, 1, 1, 2, 2, 2), box(0, 1, 1, 3, 1, 2), box(1, 1, 1, 1, 1, 1)};
    u32 cases = 0, hits = 0;
    for (const VxAABB& b : boxes) {
        // With one leaf the root is that leaf, so the answer is the node test alone, with no
        // influence from internal boxes.
        cDynamicBVHCollision tree;
        tree.collisionTreeInsert(b, tag(1));
        // The index is read as three base-4 digits, x first: 27 gives the point (3, 2, 1). Two
        // such loops pair all 64 starts with all 64 ends.
        for (int a = 0; a < 64; ++a) {
            const VxVector4 p0{static_cast<float>(a % 4), static_cast<float>(a / 4 % 4), static_cast<float>(a / 16), 0};
            for (int c = 0; c < 64; ++c) {
                // Odd x digits are pulled back by a half, so the ends lie at x = 0, 0.5, 2 or 2.5
                // and the lines also cross the boxes off the grid.
                const VxVector4 p1{static_cast<float>(c % 4) - 0.5f * (c % 2), static_cast<float>(c / 4 % 4),
                                   static_cast<float>(c / 16), 0};
                std::vector<void*> found;
                VxGeomLineSegment segment(p0, p1);
                tree.collisionTreeQuery(&segment, &found, collect, nullptr, false, 0);
                const bool expected = testAABBSegment(b, segment.mLineSegment);
                EXPECT_EQ(!found.empty(), expected) << "segment " << a << " " << c;
                hits += expected;
                ++cases;
                const VxVector4 d = vxSub(p1, p0);
                // Equal ends give no direction to normalise, so only the segment test applies to
                // them.
                if (vxLengthSq3(d) == 0.0f) continue;
                VxGeomRay ray;
                ray.mRay = VxRay{p0, vxNormalize3(d)};
                found.clear();
                tree.collisionTreeQuery(&ray, &found, collect, nullptr, false, 0);
                EXPECT_EQ(!found.empty(), testAABBRay(b, ray.mRay)) << "ray " << a << " " << c;
            }
        }
    }
    // There are 3 x 4096 = 12288 cases, so more than 1228 must hit and at least one must miss. A
    // test that always gave the same answer would not get through.
    EXPECT_GT(hits, cases / 10);
    EXPECT_LT(hits, cases);
}

TEST(RayYAABBTest, VerticalRayAgainstABox) {
    const VxAABB b = box(0, 0, 0, 2, 2, 2);
    struct Case {
        float x, y, z, dir;
        bool hit;
    };
    const Case cases[] = {
        {1, -5, 1, 1, true},  // below, upwards
        {1, -5, 1, -1, false},  // below, downwards
        {1, 5, 1, -1, true},  // above, downwards
        {1, 5, 1, 1, false},  // above, upwards
        {1, 1, 1, 1, true},  // inside
        {1, 2, 1, 0, true},  // on the top, a zero direction counts as upwards
        {-0.1f, -5, 1, 1, false}, {1, -5, 2.1f, 1, false}, {2, -5, 0, 1, true},  // the x-z edges count
    };
    for (const Case& c : cases) {
        VxRayY ray;
        // The fourth word holds the direction and not a coordinate. Only its sign matters in these
        // cases, with zero taken as upwards.
        ray.from = VxVector4{c.x, c.y, c.z, c.dir};
        EXPECT_EQ(testRayYAABB(ray, b), c.hit) << c.x << " " << c.y << " " << c.z << " " << c.dir;
    }
}

TEST(UnionAABBTest, EnclosesBothWithZeroW) {
    VxAABB out;
    unionAABB(out, VxAABB{{0, 5, -1, 7}, {1, 6, 0, 7}}, VxAABB{{-2, 6, 0, 3}, {0, 9, 4, 3}});
    EXPECT_TRUE(sameBox(out, box(-2, 5, -1, 1, 9, 4)));
    // The destination is also the first input, so the union has to come out right when it is
    // written over a box it reads.
    unionAABB(out, out, box(-3, 0, 0, 0, 0, 0));
    EXPECT_TRUE(sameBox(out, box(-3, 0, -1, 1, 9, 4)));
}

// ---- Class records and properties ----

std::vector<std::pair<std::string, u32>> propertyList(VxObject& object) {
    // Lists what an object registers, in registration order, so a comparison with a fixed list
    // also catches a changed order.
    VxPropertyList list;
    object.registerProperties(&list);
    std::vector<std::pair<std::string, u32>> out;
    for (u32 i = 0; i < list.getCount(); ++i) {
        const VxProperty* p = list.getAt(i);
        // Packs both figures into one word, the type in the low 16 bits and the attributes above
        // them. The expected values shift their attributes by the same 16.
        out.emplace_back(p->getName(), p->getType() | (p->getAttr() << 16));
    }
    return out;
}

TEST_F(DynamicBVHTest, ClassRecordsAndProperties) {
    EXPECT_STREQ(cDynamicBVHCollision::DTI.getName(), "cDynamicBVHCollision");
    EXPECT_EQ(cDynamicBVHCollision::DTI.getParent(), &VxObject::DTI);
    EXPECT_STREQ(Node::DTI.getName(), "cDynamicBVHCollision::Node");
    EXPECT_STREQ(Node::DTI.getParent()->getName(), "nCollision::cAllocaterIntermediate");
    EXPECT_TRUE(Node::DTI.getParent()->isAbstract());
    // The intermediate record is abstract, so asking it for an instance gives null and not an
    // object.
    EXPECT_EQ(Node::DTI.getParent()->newInstance(), nullptr);
    EXPECT_EQ(VxDTI::findByName("cDynamicBVHCollision::Node"), &Node::DTI);

    // Created through the class record and owned by the caller, who deletes it below through the
    // base pointer. The figures in between are those of a tree that has not been used.
    VxObject* created = cDynamicBVHCollision::DTI.newInstance();
    ASSERT_NE(created, nullptr);
    auto* tree = static_cast<cDynamicBVHCollision*>(created);
    EXPECT_EQ(tree->mUpdateBackNum, -1);
    EXPECT_EQ(tree->mLeafNum, 0u);
    EXPECT_EQ(tree->mpRoot, nullptr);
    EXPECT_EQ(tree->mReservedNodeNoUseMax, 0u);
    EXPECT_FALSE(tree->mNoUseNodeArray.mAutoDelete);
    delete created;

    const u32 ro = VxProperty::ATTR_READONLY << 16, ns = VxProperty::ATTR_NOSAVE << 16;
    EXPECT_EQ(propertyList(mTree),
              (std::vector<std::pair<std::string, u32>>{
                  {"mpRoot", VX_TYPE_CLASSREF | ns},
                  {"mLeafNum", VX_TYPE_U32 | ro},
                  {"mUpdateBackNum", VX_TYPE_S32},
                  {"mNoUseNodeArray", VX_TYPE_CLASS | ns},
                  {"mReservedNodeNoUseNum", VX_TYPE_U32 | ro | ns},
                  {"mReservedNodeNoUseMax", VX_TYPE_U32 | ro | ns},
              }));

    // The tag is an arbitrary number and no real address, so code that took it for an object would
    // go wrong visibly.
    Node* a = mTree.collisionTreeInsert(box(0, 0, 0, 1, 1, 1), tag(0x1234));
    Node* b = mTree.collisionTreeInsert(box(2, 0, 0, 3, 1, 1), tag(2));
    Node* root = mTree.mpRoot;
    VxPropertyList list;
    root->registerProperties(&list);
    ASSERT_EQ(list.getCount(), 3u);
    EXPECT_STREQ(list.getAt(0)->getName(), "mpParent");
    EXPECT_EQ(list.getAt(0)->getType(), static_cast<u32>(VX_TYPE_CLASSREF));
    VxProperty* children = list.findByName("mpChild");
    ASSERT_NE(children, nullptr);
    EXPECT_EQ(children->getType(), static_cast<u32>(VX_TYPE_CLASSREF));
    EXPECT_TRUE(children->isIndexed());
    // One property stands for both children; the index chosen here selects which one the next read
    // returns.
    children->setIndex(0);
    EXPECT_EQ(children->getObject(), a);
    children->setIndex(1);
    EXPECT_EQ(children->getObject(), b);
    VxAABB read{};
    EXPECT_TRUE(list.findByName("mAABB")->getAabb(read));
    EXPECT_TRUE(sameBox(read, box(0, 0, 0, 3, 1, 1)));
    // A leaf's first entry is its user pointer, never handed out as an object.
    VxPropertyList leafList;
    a->registerProperties(&leafList);
    VxProperty* leafChildren = leafList.findByName("mpChild");
    leafChildren->setIndex(0);
    // The entry holds the tag 0x1234. Returning it as an object would let a property reader follow
    // a pointer that is not one.
    EXPECT_EQ(leafChildren->getObject(), nullptr);
    VxProperty* parent = leafList.findByName("mpParent");
    EXPECT_EQ(parent->getObject(), root);

    // A fresh node: no links, the empty box.
    Node fresh;
    EXPECT_EQ(fresh.mpParent, nullptr);
    EXPECT_TRUE(fresh.isLeaf());
    // The empty box is inverted, lower corner at the largest float and upper at its negative, so a
    // union with any real box gives that box: the minimum of the largest float and 3 is 3.
    EXPECT_TRUE(
        sameBox(fresh.mAABB, box(kVxFloatMax, kVxFloatMax, kVxFloatMax, -kVxFloatMax, -kVxFloatMax, -kVxFloatMax)));
}

}  // namespace

}  // namespace dynamic_bvh_test
