// The online tree against the stored one over the same boxes: every
// segment, box and vertical-ray query finds the same primitives through
// both, for boxes in a coherent order and in a shuffled one; and the walk
// work of each tree, as the number of node boxes a query opens.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <set>

#include "engine/collision/VxGeometry.h"
#include "engine/collision/cBVHCollision.h"
#include "engine/collision/rCollisionWriter.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxStreamReader.h"

namespace bvh_online_offline_test {

// A rough ground of 40 x 40 cells, two triangle boxes a cell, row by row;
// shuffled, the same boxes in a random order.
std::vector<VxAABB> groundBoxes(bool shuffled) {
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> height(0.0f, 3.0f);
    std::vector<VxAABB> boxes;
    for (int z = 0; z < 40; ++z)
        for (int x = 0; x < 40; ++x)
            for (int t = 0; t < 2; ++t) {
                const float y0 = height(rng), y1 = y0 + height(rng) * 0.3f;
                boxes.push_back({{static_cast<float>(x), y0, static_cast<float>(z), 0},
                                 {static_cast<float>(x + 1), y1, static_cast<float>(z + 1), 0}});
            }
    if (shuffled) std::shuffle(boxes.begin(), boxes.end(), rng);
    return boxes;
}

std::unique_ptr<cBVHCollision> storedTree(const std::vector<VxAABB>& boxes, u32 kind) {
    std::vector<VxVector4> lo, hi;
    for (const VxAABB& b : boxes) {
        lo.push_back(b.minpos);
        hi.push_back(b.maxpos);
    }
    const std::vector<u8> block = rCollisionWriter::writeTree(lo, hi, kind);
    VxMemoryStream stream(const_cast<u8*>(block.data()), static_cast<u32>(block.size()), VxMemoryStream::FLAG_READ);
    VxStreamReader reader(&stream, 4096);
    auto tree = std::make_unique<cBVHCollision>();
    EXPECT_TRUE(tree->load(reader, static_cast<u32>(boxes.size())));
    return tree;
}

std::unique_ptr<cBVHCollision> onlineTree(const std::vector<VxAABB>& boxes) {
    auto tree = std::make_unique<cBVHCollision>();
    tree->setPrimitiveCount(static_cast<u32>(boxes.size()), true, true);
    tree->buildOnlineFast({{0, 0, 0, 0}, {40, 4, 40, 0}}, boxes.data(), true);
    EXPECT_TRUE(tree->validate());
    return tree;
}

std::set<u32> found(const cBVHCollision& tree, const VxGeometry& shape) {
    std::set<u32> out;
    tree.query(
        &shape, &out,
        [](void* c, const void*, u32 prim, void*) {
            static_cast<std::set<u32>*>(c)->insert(prim);
            return 0;
        },
        nullptr);
    return out;
}

bool overlaps(const VxAABB& a, const VxAABB& b) {
    return a.minpos.x <= b.maxpos.x && b.minpos.x <= a.maxpos.x && a.minpos.y <= b.maxpos.y &&
        b.minpos.y <= a.maxpos.y && a.minpos.z <= b.maxpos.z && b.minpos.z <= a.maxpos.z;
}

// Node boxes a box query opens: the online tree from node 0 down.
u32 openedOnline(const cBVHCollision& tree, const VxAABB& q) {
    const cBVHCollision::OnlineNode* nodes = tree.getOnlineNodes();
    u32 opened = 0;
    std::vector<u32> stack{0};
    while (!stack.empty()) {
        const cBVHCollision::OnlineNode& n = nodes[stack.back()];
        stack.pop_back();
        if (!overlaps(n.mBox, q)) continue;
        ++opened;
        for (int c = 0; c < 2; ++c)
            if (n.mFlags & (1 << c)) stack.push_back(n.mChild[c]);
    }
    return opened;
}

// The same for a stored two-wide tree: the root and every inner child
// whose box the query meets.
u32 openedDual(const cBVHCollision& tree, const VxAABB& q) {
    const cBVHCollision::DualNode* nodes = tree.getDualNodes();
    if (!overlaps(tree.getBounds(), q)) return 0;
    u32 opened = 1;
    std::vector<u32> stack{0};
    while (!stack.empty()) {
        const cBVHCollision::DualNode& n = nodes[stack.back()];
        stack.pop_back();
        for (int c = 0; c < 2; ++c)
            if ((n.mFlags & (1 << c)) && overlaps(n.mBox[c], q)) {
                ++opened;
                stack.push_back(n.mChild[c]);
            }
    }
    return opened;
}

TEST(BvhOnlineOfflineTest, EveryQueryFindsWhatTheStoredTreeFinds) {
    for (bool shuffled : {false, true}) {
        const std::vector<VxAABB> boxes = groundBoxes(shuffled);
        const auto wide = storedTree(boxes, cBVHCollision::KIND_WIDE);
        const auto dual = storedTree(boxes, cBVHCollision::KIND_DUAL);
        const auto online = onlineTree(boxes);
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> across(-2.0f, 42.0f), up(-1.0f, 5.0f), extent(0.1f, 4.0f);
        u64 openedByOnline = 0, openedByStored = 0, hits = 0;
        for (int i = 0; i < 1000; ++i) {
            VxGeomAABB box;
            const VxVector4 at{across(rng), up(rng), across(rng), 0};
            box.mAABB = {at, {at.x + extent(rng), at.y + extent(rng), at.z + extent(rng), 0}};
            VxGeomLineSegment segment({across(rng), up(rng), across(rng), 0}, {across(rng), up(rng), across(rng), 0});
            VxGeomRayY ray;
            ray.mRayY.from = {at.x, at.y + 2, at.z, -1};
            std::set<u32> expect;
            for (u32 k = 0; k < boxes.size(); ++k)
                if (overlaps(boxes[k], box.mAABB)) expect.insert(k);
            const std::set<u32> got = found(*online, box);
            EXPECT_EQ(got, expect) << "box " << i << (shuffled ? " shuffled" : "");
            EXPECT_EQ(found(*dual, box), expect) << "box " << i;
            EXPECT_EQ(found(*wide, box), expect) << "box " << i;
            EXPECT_EQ(found(*online, segment), found(*dual, segment)) << "segment " << i;
            EXPECT_EQ(found(*online, segment), found(*wide, segment)) << "segment " << i;
            EXPECT_EQ(found(*online, ray), found(*wide, ray)) << "vertical ray " << i;
            hits += got.size();
            openedByOnline += openedOnline(*online, box.mAABB);
            openedByStored += openedDual(*dual, box.mAABB);
        }
        EXPECT_GT(hits, 1000u);
        const double ratio = static_cast<double>(openedByOnline) / static_cast<double>(openedByStored);
        std::printf("%s order: node boxes opened per box query, online %.1f, stored two-wide %.1f (ratio %.2f)\n",
                    shuffled ? "shuffled" : "coherent", openedByOnline / 1000.0, openedByStored / 1000.0, ratio);
        RecordProperty(shuffled ? "opened_ratio_shuffled" : "opened_ratio_coherent", std::to_string(ratio));
        // In the mesh's own order the pairing keeps neighbours together.
        if (!shuffled) {
            EXPECT_LT(ratio, 3.0);
        }
    }
}

TEST(BvhOnlineOfflineTest, TheBuildStateLivesInItsWorkObject) {
    std::vector<VxAABB> boxes = groundBoxes(false);
    boxes.resize(5);
    cBVHCollision tree;
    EXPECT_EQ(tree.getWork(), nullptr);
    tree.buildOnlineFast({{0, 0, 0, 0}, {5, 4, 1, 0}}, boxes.data(), true);  // no work object: nothing
    EXPECT_EQ(tree.getOnlineNodes(), nullptr);
    tree.setPrimitiveCount(5, true, true);
    ASSERT_NE(tree.getWork(), nullptr);
    EXPECT_EQ(tree.getWork()->mBuilt, 0);
    tree.buildOnlineFast({{0, 0, 0, 0}, {5, 4, 1, 0}}, boxes.data(), false);
    const cBVHCollision::cWorkBuildOnlineFast* work = tree.getWork();
    EXPECT_EQ(work->mBuilt, 1);
    EXPECT_EQ(work->mpBoxes, boxes.data());
    EXPECT_EQ(work->mNodeCount, 7u);  // node 0, three leaf nodes, two above them, the root
    // Levels start at nodes 0, 3 and 5; the closing entry is the node total.
    ASSERT_EQ(work->mLevelCount, 4);
    EXPECT_EQ(work->mLevelStart[0], 0);
    EXPECT_EQ(work->mLevelStart[1], 3);
    EXPECT_EQ(work->mLevelStart[2], 5);
    EXPECT_EQ(work->mLevelStart[3], 6);
    // A smaller count with recreateWork replaces the work object, so the
    // next build lays the structure anew.
    tree.setPrimitiveCount(3, true, true);
    EXPECT_EQ(tree.getWork()->mBuilt, 0);
    tree.buildOnlineFast({{0, 0, 0, 0}, {5, 4, 1, 0}}, boxes.data(), false);
    EXPECT_EQ(tree.getWork()->mBuilt, 1);
    EXPECT_TRUE(tree.validate());
    tree.setPrimitiveCount(2, true, false);  // shrinking, not online: the work object goes
    EXPECT_EQ(tree.getWork(), nullptr);
    tree.release();
    EXPECT_EQ(tree.getWork(), nullptr);
}

}  // namespace bvh_online_offline_test
