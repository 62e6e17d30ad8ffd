// The stored-tree walkers on their per-slot stacks: the nesting level a
// walk takes and gives back (an early stop included), walks started from a
// callback, and slots without a stack, whose four-wide walks recurse; every
// way finds the same primitives.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "engine/collision/CollisionThreadSlot.h"
#include "engine/collision/VxGeometry.h"
#include "engine/collision/cBVHCollision.h"
#include "engine/collision/rCollisionWriter.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxStreamReader.h"
#include "testing/CollisionMeshSupport.h"

namespace bvh_walk_stacks_test {

// Seeded boxes over a 20 x 20 ground, and the stored tree of a kind over
// them.
std::vector<VxAABB> boxes() {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::vector<VxAABB> out;
    for (int z = 0; z < 20; ++z)
        for (int x = 0; x < 20; ++x) {
            const float y = 2.0f * u(rng);
            out.push_back({{static_cast<float>(x), y, static_cast<float>(z), 0},
                           {static_cast<float>(x) + 1.0f, y + u(rng), static_cast<float>(z) + 1.0f, 0}});
        }
    return out;
}

std::unique_ptr<cBVHCollision> storedTree(const std::vector<VxAABB>& b, u32 kind) {
    std::vector<VxVector4> lo, hi;
    for (const VxAABB& box : b) {
        lo.push_back(box.minpos);
        hi.push_back(box.maxpos);
    }
    const std::vector<u8> block = rCollisionWriter::writeTree(lo, hi, kind);
    VxMemoryStream stream(const_cast<u8*>(block.data()), static_cast<u32>(block.size()), VxMemoryStream::FLAG_READ);
    VxStreamReader reader(&stream, 4096);
    auto tree = std::make_unique<cBVHCollision>();
    EXPECT_TRUE(tree->load(reader, static_cast<u32>(b.size())));
    return tree;
}

// A tree of a kind over the boxes: stored, or built online (the boxes stay
// the caller's and must outlive it).
std::unique_ptr<cBVHCollision> treeOf(const std::vector<VxAABB>& b, u32 kind) {
    if (kind != cBVHCollision::KIND_ONLINE) return storedTree(b, kind);
    auto tree = std::make_unique<cBVHCollision>();
    tree->setPrimitiveCount(static_cast<u32>(b.size()), true, true);
    VxAABB all{{1e30f, 1e30f, 1e30f, 0}, {-1e30f, -1e30f, -1e30f, 0}};
    for (const VxAABB& box : b) {
        all.minpos = {std::min(all.minpos.x, box.minpos.x), std::min(all.minpos.y, box.minpos.y),
                      std::min(all.minpos.z, box.minpos.z), 0};
        all.maxpos = {std::max(all.maxpos.x, box.maxpos.x), std::max(all.maxpos.y, box.maxpos.y),
                      std::max(all.maxpos.z, box.maxpos.z), 0};
    }
    tree->buildOnlineFast(all, b.data(), true);
    EXPECT_TRUE(tree->validate());
    return tree;
}

constexpr u32 kEveryKind[] = {cBVHCollision::KIND_WIDE, cBVHCollision::KIND_DUAL, cBVHCollision::KIND_ONLINE};

// The stacks exist for the test's length.
struct WalkStacks {
    WalkStacks() { cBVHCollision::createWalkStacks(); }
    ~WalkStacks() { cBVHCollision::destroyWalkStacks(); }
};

struct Visit {
    const cBVHCollision* tree;
    s32 slot;
    std::vector<u32> order;
    std::vector<u32> levels;  // the slot's nesting level seen by each callback
    int nestDepth = 0;  // how many further walks the first callback starts, one inside the other
    std::set<u32> nested;

    static int record(void* c, const void*, u32 prim, void*) {
        auto* v = static_cast<Visit*>(c);
        v->order.push_back(prim);
        v->levels.push_back(cBVHCollision::getWalkNesting(v->slot));
        if (v->nestDepth > 0 && v->order.size() == 1) {  // from the first callback only
            Visit inner{v->tree, v->slot, {}, {}, v->nestDepth - 1, {}};
            VxGeomAABB all;
            all.mAABB = {{-1, -1, -1, 0}, {30, 30, 30, 0}};
            v->tree->query(&all, &inner, &Visit::record, nullptr, v->slot);
            v->nested.insert(inner.order.begin(), inner.order.end());
        }
        return 0;
    }
};

std::set<u32> expected(const std::vector<VxAABB>& b, const VxAABB& q) {
    std::set<u32> out;
    for (u32 i = 0; i < b.size(); ++i)
        if (b[i].minpos.x <= q.maxpos.x && q.minpos.x <= b[i].maxpos.x && b[i].minpos.y <= q.maxpos.y &&
            q.minpos.y <= b[i].maxpos.y && b[i].minpos.z <= q.maxpos.z && q.minpos.z <= b[i].maxpos.z)
            out.insert(i);
    return out;
}

// Box queries on both stored forms from a slot with stacks, from slots
// without (past the table, or -1), and from inside callbacks two and three
// walks deep: the same primitives each way, each once; a walk runs on the
// slot's next level and gives it back.
TEST(BvhWalkStacks, EverySlotAndNestingFindsTheSamePrimitives) {
    const WalkStacks stacks;
    const std::vector<VxAABB> b = boxes();
    const VxAABB q{{3.5f, 0.5f, 2.5f, 0}, {9.2f, 2.5f, 7.5f, 0}};
    const std::set<u32> want = expected(b, q);
    ASSERT_GT(want.size(), 10u);
    VxGeomAABB shape;
    shape.mAABB = q;
    for (u32 kind : kEveryKind) {
        const auto tree = treeOf(b, kind);
        for (s32 slot : {0, 7, kCollisionOtherThreadSlot, 41, -1}) {
            for (int nest = 0; nest <= 2; ++nest) {
                SCOPED_TRACE(testing::Message() << "kind " << kind << " slot " << slot << " nesting " << nest);
                Visit v{tree.get(), slot, {}, {}, nest, {}};
                EXPECT_EQ(tree->query(&shape, &v, &Visit::record, nullptr, slot), 0);
                EXPECT_EQ(std::set<u32>(v.order.begin(), v.order.end()), want);
                EXPECT_EQ(v.order.size(), want.size()) << "a primitive reported twice";
                if (nest > 0) {
                    EXPECT_EQ(v.nested.size(), b.size());
                }
                const bool stacked = slot >= 0 && slot < kCollisionOtherThreadSlot;
                for (u32 level : v.levels) EXPECT_EQ(level, stacked ? 1u : 0u);
                EXPECT_EQ(cBVHCollision::getWalkNesting(slot), 0u);
            }
        }
    }
}

// A first-hit walk stops at the first non-zero result and gives its level
// back, in every node form; from a slot without a stack the walk recurses
// in child order depth first and stops at the same kind of answer.
TEST(BvhWalkStacks, FirstHitWalksStopAndGiveTheirLevelBack) {
    const WalkStacks stacks;
    const std::vector<VxAABB> b = boxes();
    VxGeomAABB shape;
    shape.mAABB = {{0, 0, 0, 0}, {20, 4, 20, 0}};
    for (u32 kind : kEveryKind)
        for (s32 slot : {3, kCollisionOtherThreadSlot, 41}) {
            const auto tree = treeOf(b, kind);
            SCOPED_TRACE(testing::Message() << "kind " << kind << " slot " << slot);
            int calls = 0;
            const int r = tree->queryFirst(
                &shape, &calls,
                [](void* c, const void*, u32 prim, void*) {
                    ++*static_cast<int*>(c);
                    return static_cast<int>(prim) + 1;
                },
                nullptr, slot);
            EXPECT_GT(r, 0);
            EXPECT_EQ(calls, 1);
            EXPECT_EQ(cBVHCollision::getWalkNesting(slot), 0u);
        }
}

// Without the stacks (before the collision system makes them) every walk
// still answers, on the machine stack.
TEST(BvhWalkStacks, WalksWithoutStacksStillAnswer) {
    cBVHCollision::destroyWalkStacks();
    const std::vector<VxAABB> b = boxes();
    const VxAABB q{{1.5f, 0, 1.5f, 0}, {4.5f, 3, 4.5f, 0}};
    VxGeomAABB shape;
    shape.mAABB = q;
    for (u32 kind : kEveryKind) {
        const auto tree = treeOf(b, kind);
        Visit v{tree.get(), 0, {}, {}, 0, {}};
        tree->query(&shape, &v, &Visit::record, nullptr, 0);
        EXPECT_EQ(std::set<u32>(v.order.begin(), v.order.end()), expected(b, q)) << kind;
        for (u32 level : v.levels) EXPECT_EQ(level, 0u);
    }
}

// Seeded segments on every node form, from slots with and without stacks:
// the all-hits walk reports exactly the leaves whose boxes a loop over every
// box finds the segment touching, each once.
TEST(BvhWalkStacks, SegmentWalksOfEveryFormEqualALoopOverTheBoxes) {
    const WalkStacks stacks;
    const std::vector<VxAABB> b = boxes();
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> u(-2.0f, 22.0f), h(-1.0f, 4.0f);
    std::vector<VxGeomLineSegment> segments;
    for (int i = 0; i < 60; ++i) {
        VxGeomLineSegment seg;
        seg.mLineSegment = {{u(rng), h(rng), u(rng), 0}, {u(rng), h(rng), u(rng), 0}};
        segments.push_back(seg);
    }
    // One lying in the top face of box 0 along x.
    VxGeomLineSegment flat;
    flat.mLineSegment = {{b[0].minpos.x - 1, b[0].maxpos.y, 0.5f, 0}, {b[0].maxpos.x + 1, b[0].maxpos.y, 0.5f, 0}};
    segments.push_back(flat);
    for (u32 kind : kEveryKind) {
        const auto tree = treeOf(b, kind);
        for (u32 i = 0; i < segments.size(); ++i) {
            const VxLineSegment& s = segments[i].mLineSegment;
            std::set<u32> want;
            for (u32 k = 0; k < b.size(); ++k)
                if (collisionSegmentTouchesBox(s, b[k].minpos.x, b[k].minpos.y, b[k].minpos.z, b[k].maxpos.x,
                                               b[k].maxpos.y, b[k].maxpos.z))
                    want.insert(k);
            if (i + 1 == segments.size()) {
                EXPECT_TRUE(want.count(0));
            }
            for (s32 slot : {5, kCollisionOtherThreadSlot, -1}) {
                SCOPED_TRACE(testing::Message() << "kind " << kind << " segment " << i << " slot " << slot);
                Visit v{tree.get(), slot, {}, {}, 0, {}};
                tree->query(&segments[i], &v, &Visit::record, nullptr, slot);
                EXPECT_EQ(std::set<u32>(v.order.begin(), v.order.end()), want);
                EXPECT_EQ(v.order.size(), want.size());
            }
        }
    }
}

// A mesh's part queries walk on the stacks of the slot the query record
// gives them, not the calling thread's: both the walk over the parts and
// the walk inside a part, in either stored node form.
TEST(BvhWalkStacks, MeshQueriesWalkOnTheSlotTheyAreGiven) {
    const WalkStacks stacks;
    for (u32 kind : {cBVHCollision::KIND_WIDE, cBVHCollision::KIND_DUAL}) {
        SCOPED_TRACE(kind);
        rCollision* mesh = collision_test::makeMesh(
            {collision_test::floorPart(0, 0, 0, 1), collision_test::floorPart(4, 0, 0, 1)}, kind);
        ASSERT_NE(mesh, nullptr);
        VxGeomAABB all;
        all.mAABB = {{-10, -1, -10, 0}, {10, 1, 10, 0}};
        constexpr s32 kSlot = 6;
        std::vector<u32> levels;
        auto record = [](void* c, const void*, u32, void*) {
            static_cast<std::vector<u32>*>(c)->push_back(cBVHCollision::getWalkNesting(kSlot));
            return 0;
        };
        mesh->queryParts(&all, &levels, record, nullptr, kSlot);
        mesh->queryPart(1, &all, &levels, record, nullptr, kSlot);
        EXPECT_EQ(levels, (std::vector<u32>{1, 1, 1, 1}));
        levels.clear();
        mesh->queryPart(1, &all, &levels, record, nullptr, 7);
        EXPECT_EQ(levels, (std::vector<u32>{0, 0}));
        mesh->release();
    }
}

// Threads outside the job system all have slot 40: walking at once from
// it, each finds what a walk alone finds (none shares a stack with another).
TEST(BvhWalkStacks, ThreadsOutsideTheJobSystemWalkAtOnce) {
    const WalkStacks stacks;
    const std::vector<VxAABB> b = boxes();
    const VxAABB q{{3.5f, 0.5f, 2.5f, 0}, {9.2f, 2.5f, 7.5f, 0}};
    const std::set<u32> want = expected(b, q);
    VxGeomAABB shape;
    shape.mAABB = q;
    for (u32 kind : kEveryKind) {
        const auto tree = treeOf(b, kind);
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < 300; ++i) {
                    Visit v{tree.get(), kCollisionOtherThreadSlot, {}, {}, 0, {}};
                    tree->query(&shape, &v, &Visit::record, nullptr, kCollisionOtherThreadSlot);
                    if (std::set<u32>(v.order.begin(), v.order.end()) != want || v.order.size() != want.size()) ++wrong;
                }
            });
        for (std::thread& t : threads) t.join();
        EXPECT_EQ(wrong.load(), 0) << "kind " << kind;
    }
}

}  // namespace bvh_walk_stacks_test
