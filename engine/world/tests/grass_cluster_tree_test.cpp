// The grass cluster tree: the balancing split, the shape of the tree and
// the bounds of its inner nodes.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/world/cClusterTree.h"

namespace grass_cluster_tree_test {

namespace {

// A record centred at c on x (and on y and z), half-width 1.
cClusterTree::Bound* at(f32 c) {
    VxAABB box;
    box.minpos = {c - 1.0f, c - 1.0f, c - 1.0f, 0.0f};
    box.maxpos = {c + 1.0f, c + 1.0f, c + 1.0f, 0.0f};
    return new cClusterTree::Bound(box, nullptr, cClusterTree::Bound::OWN_NONE);
}

// The sum of both ends is twice the centre, which orders records just as the centre does without a
// division. A record at 10 spans 9 to 11 and gives 20.
std::vector<f32> keys(const std::vector<cClusterTree::Bound*>& r) {
    std::vector<f32> out;
    for (auto* b : r) out.push_back(b->mAABB.minpos.x + b->mAABB.maxpos.x);
    return out;
}

// The split is the number of records on the low side, and five records put three there. Keys 20,
// 4, 2, 0 become 2, 0 | 20, 4: each side holds the right records but is not sorted within itself.
TEST(GrassClusterTree, PartitionBalancesWithoutSorting) {
    struct Case {
        std::vector<f32> centres;
        u32 split;
        std::vector<f32> keysAfter;
    } cases[] = {
        {{10, 2, 1, 0}, 2, {2, 0, 20, 4}},
        {{2.5f, 0.5f, 1.5f, 1, 2}, 3, {2, 1, 3, 5, 4}},
        // All keys equal: no side can be told apart.
        {{3, 3, 3, 3, 3}, 3, {6, 6, 6, 6, 6}},
    };
    for (const Case& c : cases) {
        std::vector<cClusterTree::Bound*> records;
        for (f32 x : c.centres) records.push_back(at(x));
        EXPECT_EQ(cClusterTree::partition(records.data(), static_cast<u32>(records.size()), 0), c.split);
        EXPECT_EQ(keys(records), c.keysAfter);
        // partition only reorders the pointers in the array, so the records are still the test's
        // to delete.
        for (auto* r : records) delete r;
    }
}

// Every leaf under a node, in low-then-high order.
void leaves(const cClusterTree::Node* n, std::vector<const cClusterTree::Bound*>* out) {
    if (!n) return;
    // Inner nodes have a bound too, so a leaf has to be recognised by isLeaf and not by mpBound
    // being set.
    if (n->isLeaf()) {
        out->push_back(n->mpBound);
        return;
    }
    leaves(n->mpLow, out);
    leaves(n->mpHigh, out);
}

bool encloses(const cClusterTree::Bound& outer, const cClusterTree::Bound& inner) {
    // Touching faces count as enclosed. They must, because a tight inner box shares its faces with
    // its outermost leaves.
    return outer.mAABB.minpos.x <= inner.mAABB.minpos.x && outer.mAABB.minpos.y <= inner.mAABB.minpos.y &&
        outer.mAABB.minpos.z <= inner.mAABB.minpos.z && outer.mAABB.maxpos.x >= inner.mAABB.maxpos.x &&
        outer.mAABB.maxpos.y >= inner.mAABB.maxpos.y && outer.mAABB.maxpos.z >= inner.mAABB.maxpos.z;
}

TEST(GrassClusterTree, SmallTrees) {
    cClusterTree empty;
    empty.build(cClusterTree::kNoExcludedAxis);
    EXPECT_EQ(empty.mpRoot, nullptr);
    EXPECT_EQ(empty.mLeafCount, 0u);

    cClusterTree one;
    cClusterTree::Bound* only = at(4);
    one.mBounds.push(only);
    one.build(cClusterTree::kNoExcludedAxis);
    ASSERT_NE(one.mpRoot, nullptr);
    EXPECT_TRUE(one.mpRoot->isLeaf());
    EXPECT_EQ(one.mpRoot->mpBound, only);
    // build takes the records out of the collection, and the leaf then holds the very pointer that
    // was pushed.
    EXPECT_EQ(one.mBounds.getLength(), 0u);

    cClusterTree two;
    cClusterTree::Bound* first = at(9);
    cClusterTree::Bound* second = at(1);
    two.mBounds.push(first);
    two.mBounds.push(second);
    two.build(cClusterTree::kNoExcludedAxis);
    // The first record pushed stays on the low side although its centre, 9, is the greater one.
    // The root's box joins 8..10 and 0..2 into 0..10.
    EXPECT_EQ(two.mpRoot->mpLow->mpBound, first);
    EXPECT_EQ(two.mpRoot->mpHigh->mpBound, second);
    EXPECT_EQ(two.mpRoot->mpBound->mAABB.minpos.x, 0.0f);
    EXPECT_EQ(two.mpRoot->mpBound->mAABB.maxpos.x, 10.0f);
}

TEST(GrassClusterTree, InnerBoundsEncloseEveryLeafAndDataIsNotOwned) {
    // Counts the deletions of the objects the records point at.
    static int deleted = 0;
    // A member function of a local class cannot use the enclosing function's automatic variables,
    // so the counter has to be static.
    struct Counted : VxObject {
        ~Counted() override { ++deleted; }
    };
    // Declared outside the tree's block, so that the tree is destroyed while the objects still
    // live and the check for zero deletions afterwards concerns the tree alone.
    std::vector<Counted> data(37);
    {
        cClusterTree tree;
        for (u32 i = 0; i < 37; ++i) {
            VxAABB box;
            // 7 and 37 share no factor, so x takes each value from 0 to 36 once, in scattered
            // order: i = 6 gives 42 % 37 = 5. z repeats, as it has only 13 values.
            const f32 x = static_cast<f32>((i * 7) % 37), z = static_cast<f32>((i * 11) % 13);
            box.minpos = {x, 0.0f, z, 0.0f};
            box.maxpos = {x + 2.0f, 5.0f, z + 1.0f, 0.0f};
            tree.mBounds.push(new cClusterTree::Bound(box, &data[i], cClusterTree::Bound::OWN_NONE));
        }
        tree.build(cClusterTree::kNoExcludedAxis);
        EXPECT_EQ(tree.mLeafCount, 37u);
        std::vector<const cClusterTree::Bound*> all;
        leaves(tree.mpRoot, &all);
        EXPECT_EQ(all.size(), 37u);
        // A std::function, because the lambda calls itself by name. Each inner node is compared
        // with all leaves below it, not just with its two children.
        std::function<void(const cClusterTree::Node*)> check = [&](const cClusterTree::Node* n) {
            if (!n || n->isLeaf()) return;
            std::vector<const cClusterTree::Bound*> below;
            leaves(n, &below);
            for (const auto* b : below) EXPECT_TRUE(encloses(*n->mpBound, *b));
            EXPECT_EQ(n->mpBound->mpData, nullptr);
            check(n->mpLow);
            check(n->mpHigh);
        };
        check(tree.mpRoot);
        // Rebuilding from an empty collection drops the old tree.
        tree.build(cClusterTree::kNoExcludedAxis);
        EXPECT_EQ(tree.mpRoot, nullptr);
    }
    EXPECT_EQ(deleted, 0);

    // Ownership 1 deletes the data with the record.
    auto* owned = new Counted;
    delete new cClusterTree::Bound(VxAABB{}, owned, cClusterTree::Bound::OWN_DELETE);
    EXPECT_EQ(deleted, 1);
}

}  // namespace

}  // namespace grass_cluster_tree_test
