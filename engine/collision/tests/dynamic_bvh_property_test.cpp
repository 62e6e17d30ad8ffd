// A long seeded run of insertions, moves in every mode and removals, with
// the tree's structure checked after every operation and its queries
// compared with a scan of all leaves along the way.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/collision/VxGeometry.h"
#include "engine/collision/tests/CollisionTestSupport.h"
#include "engine/core/VxRandom.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxOverlap.h"

namespace dynamic_bvh_property_test {

using namespace collision_test;

namespace {

// Draws from the engine's own generator, seeded, so every run sees the same numbers.
float range(VxRandom& r, float lo, float hi) { return lo + (hi - lo) * r.getFloat(); }
// Takes a remainder, so the result lies in 0 to n - 1 and n must not be zero. The calls that pass
// the number of live leaves are reached only when there is at least one.
u32 below(VxRandom& r, u32 n) { return r.next() % n; }

// Edge of the cube in which boxes are created: lower corners fall in 0 to 100 on each axis, so a
// new box reaches 104 at most. Later moves are not held to this range.
constexpr float kWorld = 100.0f;

// The upper corner is the lower one plus 0.5 to 4 on each axis, so a box is never inverted and the
// tree has no reason to refuse it.
VxAABB randomBox(VxRandom& r) {
    const float x = range(r, 0, kWorld), y = range(r, 0, kWorld), z = range(r, 0, kWorld);
    return box(x, y, z, x + range(r, 0.5f, 4), y + range(r, 0.5f, 4), z + range(r, 0.5f, 4));
}

// Adds the same offset to both corners, so the size stays the same up to rounding. Nothing clamps
// the result, so a leaf nudged many times can wander out of the world.
VxAABB nudged(VxRandom& r, const VxAABB& b, float reach) {
    const float dx = range(r, -reach, reach), dy = range(r, -reach, reach), dz = range(r, -reach, reach);
    return box(b.minpos.x + dx, b.minpos.y + dy, b.minpos.z + dz, b.maxpos.x + dx, b.maxpos.y + dy, b.maxpos.z + dz);
}

VxVector4 randomPoint(VxRandom& r) {
    return VxVector4{range(r, -5, kWorld + 5), range(r, -5, kWorld + 5), range(r, -5, kWorld + 5), 0};
}

// One query shape of each kind the tree answers, with the test a scan of
// the leaves applies to each leaf's box.
struct Shapes {
    // The shapes are members because the leaf tests made in forEach read them through this: the
    // tree's query and the scan then work from the same values.
    VxGeomLineSegment segment;
    VxGeomRay ray;
    VxGeomSphere sphere;
    VxGeomCapsule capsule;
    VxGeomAABB aabb;
    VxGeomOBB obb;
    VxGeomRayY rayY;

    // Redraws every shape from the generator that also picks the operations, so adding or dropping
    // a single draw here changes the whole sequence that follows for a given seed.
    void randomise(VxRandom& r) {
        segment.mLineSegment = VxLineSegment{randomPoint(r), randomPoint(r)};
        ray.mRay.from = randomPoint(r);
        ray.mRay.dir = vxNormalize3(VxVector4{range(r, -1, 1), range(r, -1, 1), range(r, -1, 1), 0});
        sphere.mSphere.pos = randomPoint(r);
        sphere.mSphere.r = range(r, 1, 15);
        capsule.mCapsule = VxCapsule{randomPoint(r), randomPoint(r), range(r, 0.5f, 6)};
        // Replaces the second end drawn above with one at most 20 away on each axis. The axis is
        // then no longer than about 34.6, where two free points could span the whole world and
        // touch far more leaves.
        capsule.mCapsule.p1 =
            VxVector4{capsule.mCapsule.p0.x + range(r, -20, 20), capsule.mCapsule.p0.y + range(r, -20, 20),
                      capsule.mCapsule.p0.z + range(r, -20, 20), 0};
        aabb.mAABB = randomBox(r);
        // Widens the query to at most 24 in x and z but leaves it at most 4 high, a slab that can
        // meet many leaves.
        aabb.mAABB.maxpos.x += range(r, 0, 20);
        aabb.mAABB.maxpos.z += range(r, 0, 20);
        aabb.mAABB.minpos.w = 5.0f;  // the query must ignore the w words
        const float a = range(r, 0, kVxTwoPi);
        const float c = std::cos(a), s = std::sin(a);
        const VxVector4 centre = randomPoint(r);
        // A turn by a about y: rows 0 to 2 are the box's unit axes and row 3 its centre. For a
        // quarter turn the x axis becomes (0, 0, -1) and the z axis (1, 0, 0).
        obb.mOBB.coord = VxMatrix{{{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {centre.x, centre.y, centre.z, 1}}};
        obb.mOBB.extent = VxVector4{range(r, 1, 12), range(r, 1, 12), range(r, 1, 12), 0};
        // The w word is the direction, -1 down and 1 up, and not part of the position. Starting
        // heights from -10 to 110 give rays that begin below, among and above the boxes.
        rayY.mRayY.from = VxVector4{range(r, 0, kWorld), range(r, -10, kWorld + 10), range(r, 0, kWorld),
                                    r.getFloat() < 0.5f ? -1.0f : 1.0f};
    }

    // Calls f once per shape with the shape as its base type and the matching leaf test. Each test
    // is a lambda of its own type, so f needs a generic second parameter. The tests hold this and
    // must not outlive the object.
    template <class F>
    void forEach(F&& f) const {
        f(static_cast<const VxGeometry&>(segment),
          [this](const VxAABB& b) { return testAABBSegment(b, segment.mLineSegment); });
        f(static_cast<const VxGeometry&>(ray), [this](const VxAABB& b) { return testAABBRay(b, ray.mRay); });
        f(static_cast<const VxGeometry&>(sphere),
          [this](const VxAABB& b) { return testAABBSphere(b, sphere.mSphere); });
        f(static_cast<const VxGeometry&>(capsule),
          [this](const VxAABB& b) { return testAABBCapsule(b, capsule.mCapsule); });
        f(static_cast<const VxGeometry&>(aabb), [this](const VxAABB& b) {
            // Closed comparisons, so boxes that only touch overlap: 0 to 2 and 2 to 5 on one axis
            // count as a hit. The w words are not read.
            const VxAABB& q = aabb.mAABB;
            return b.minpos.x <= q.maxpos.x && q.minpos.x <= b.maxpos.x && b.minpos.y <= q.maxpos.y &&
                q.minpos.y <= b.maxpos.y && b.minpos.z <= q.maxpos.z && q.minpos.z <= b.maxpos.z;
        });
        f(static_cast<const VxGeometry&>(obb), [this](const VxAABB& b) { return testAABBOBB(b, obb.mOBB); });
        f(static_cast<const VxGeometry&>(rayY), [this](const VxAABB& b) { return testRayYAABB(rayY.mRayY, b); });
    }
};

// Structure check without allocation: links, leaf count and boxes.
struct Checker {
    // Kept between checks, because clear leaves the capacity in place: once it has grown to the
    // tree's needs, a check after every operation allocates nothing.
    std::vector<const Node*> todo;

    // Walks down from the root and stops at the first fault, leaving its text in why. With tight
    // set, each internal box must equal the union of its children; otherwise it need only enclose
    // it. Children spanning 0 to 1 and 2 to 3 under a box of 0 to 4 pass only the loose form.
    bool check(const cDynamicBVHCollision& tree, bool tight, std::string& why) {
        u32 leafCount = 0;
        todo.clear();
        if (tree.mpRoot) {
            // Together with the parent checks below, this also bounds the walk: a node is entered
            // only from the parent it names, and the root names none, so no cycle can be followed.
            if (tree.mpRoot->mpParent) return fail(why, "root has a parent");
            todo.push_back(tree.mpRoot);
        }
        while (!todo.empty()) {
            const Node* n = todo.back();
            todo.pop_back();
            // A leaf ends the descent, since its first child entry holds the user pointer and not
            // a node. Its box is compared with the model in run.
            if (n->isLeaf()) {
                ++leafCount;
                continue;
            }
            const Node* a = n->mpChild[0];
            const Node* b = n->mpChild[1];
            if (!a || a->mpParent != n || b->mpParent != n) return fail(why, "broken links");
            VxAABB u;
            unionAABB(u, a->mAABB, b->mAABB);
            if (tight ? !sameBox(u, n->mAABB) : !encloses(n->mAABB, u)) {
                return fail(why,
                            tight ? "internal box is not the union of its children"
                                  : "internal box does not enclose its children");
            }
            todo.push_back(a);
            todo.push_back(b);
        }
        if (leafCount != tree.mLeafNum) return fail(why, "leaf count differs");
        return true;
    }
    static bool fail(std::string& why, const char* text) {
        why = text;
        return false;
    }
};

// The test's own model of a leaf. The box is a copy kept apart from the tree, so a box the tree
// damages can be noticed.
struct Live {
    Node* leaf;
    VxAABB box;
};

// Runs `operations` seeded operations; mode 1 is used only when allowed.
// Returns the number of query comparisons made.
u32 run(u32 seed, u32 operations, bool withModeOne) {
    cDynamicBVHCollision::collisionTreeCreateWorkAreas();
    VxRandom r(seed);
    cDynamicBVHCollision tree;
    // A tree of n leaves has 2n - 1 nodes, so 64 reserved nodes serve up to 32 leaves. The run
    // grows past that and also has to use nodes from elsewhere.
    EXPECT_TRUE(tree.collisionTreeReserve(64));
    std::vector<Live> live;
    std::unordered_map<uintptr_t, size_t> index;  // user tag -> entry in live
    Checker checker;
    Shapes shapes;
    std::vector<void*> found, found2;
    std::vector<uintptr_t> expected, got;
    uintptr_t nextTag = 1;
    u32 comparisons = 0;

    for (u32 op = 0; op < operations; ++op) {
        const u32 n = static_cast<u32>(live.size());
        // Untouched, the draw gives 40 insertions, 20 removals and 40 moves in a hundred, so the
        // tree tends to grow towards the upper limit.
        u32 pick = below(r, 100);
        // The remainder is below 40, so with fewer than 64 leaves the operation is an insertion.
        // After the first 64 operations the count therefore stays at 63 or more.
        if (n < 64) pick = pick % 40;  // mostly insertions while small
        // Gives 40 to 59, a removal, so the tree holds 513 leaves at most.
        if (n > 512) pick = 40 + pick % 20;  // removals while large
        if (n == 0) pick = 0;
        if (pick < 40) {
            const VxAABB b = randomBox(r);
            Node* leaf = tree.collisionTreeInsert(b, tag(nextTag));
            if (!leaf) {
                // ASSERT macros need a function returning void, so run records the failure and
                // returns by hand, before the model and the tree can drift apart.
                ADD_FAILURE() << "insertion failed at operation " << op;
                return comparisons;
            }
            index[nextTag++] = live.size();
            live.push_back({leaf, b});
        } else if (pick < 60) {
            const size_t i = below(r, n);
            // The tag has to be read before the removal, after which the node may serve as
            // something else.
            index.erase(reinterpret_cast<uintptr_t>(live[i].leaf->getUserData()));
            tree.collisionTreeRemove(live[i].leaf);  // the leaf is recycled: forget it
            // Fills the gap with the last entry and corrects that entry's index: with five entries
            // and i = 1, entry 4 moves to 1. When i is the last one nothing moves, and the index
            // must not be written again for the removed leaf.
            if (i + 1 != live.size()) {
                live[i] = live.back();
                index[reinterpret_cast<uintptr_t>(live[i].leaf->getUserData())] = i;
            }
            live.pop_back();
        } else {
            Live& entry = live[below(r, n)];
            u32 mode = below(r, withModeOne ? 3 : 2);
            // Without mode 1 the draw is 0 or 1, and the 1 becomes 2, so modes 0 and 2 are equally
            // likely.
            if (!withModeOne && mode == 1) mode = 2;
            // About one move in fifty passes the unchanged box. Re-insertions go up to 8 on each
            // axis to reach other parts of the tree; the other modes step 0.5 at most, so mode 1
            // often stays within the parent's box.
            const VxAABB b = below(r, 50) == 0 ? entry.box : nudged(r, entry.box, mode == 2 ? 8.0f : 0.5f);
            if (!tree.collisionTreeMove(b, entry.leaf, mode)) {
                ADD_FAILURE() << "move refused at operation " << op;
                return comparisons;
            }
            entry.box = b;
        }
        std::string why;
        if (!checker.check(tree, !withModeOne, why)) {
            ADD_FAILURE() << why << " after operation " << op << " (pick " << pick << ")";
            return comparisons;
        }
        // The checker compared the counter with the leaves it could reach. This compares it with
        // the model, which catches a leaf lost from both.
        if (tree.mLeafNum != live.size()) {
            ADD_FAILURE() << "leaf count " << tree.mLeafNum << " for " << live.size() << " live leaves";
            return comparisons;
        }

        // Queries are compared at operation 0 and each 97th after it, 516 times in 50,000
        // operations, since scanning all leaves for every shape costs far more than the structure
        // check.
        if (op % 97 != 0) continue;
        // Every leaf is where its handle says, with its box.
        for (const Live& e : live) {
            if (!sameBox(e.leaf->mAABB, e.box) || !e.leaf->isLeaf()) {
                ADD_FAILURE() << "a leaf lost its box at operation " << op;
                return comparisons;
            }
        }
        shapes.randomise(r);
        bool ok = true;
        shapes.forEach([&](const VxGeometry& shape, auto&& leafTest) {
            expected.clear();
            for (const Live& e : live)
                if (leafTest(e.box)) expected.push_back(reinterpret_cast<uintptr_t>(e.leaf->getUserData()));
            // The two walks report in different orders and removals shuffle the model, so both
            // lists are sorted. Duplicates are kept, so a leaf reported twice makes them differ.
            std::sort(expected.begin(), expected.end());
            for (bool recursive : {false, true}) {
                found.clear();
                if (recursive) {
                    tree.collisionTreeQueryRecursive(&shape, &found, collect, nullptr, false);
                } else {
                    tree.collisionTreeQuery(&shape, &found, collect, nullptr, false, -1);
                }
                got.clear();
                for (void* p : found) got.push_back(reinterpret_cast<uintptr_t>(p));
                std::sort(got.begin(), got.end());
                ++comparisons;
                if (got != expected) {
                    ADD_FAILURE() << "shape kind " << shape.mType << (recursive ? " (recursive)" : " (stack)")
                                  << " found " << got.size() << " leaves, the scan " << expected.size()
                                  << " at operation " << op;
                    // A return here would leave only the lambda. The flag lets the remaining
                    // shapes be compared at this operation and then ends the run.
                    ok = false;
                }
            }
        });
        if (!ok) return comparisons;
    }
    return comparisons;
}

TEST(DynamicBVHPropertyTest, SeededOperationsKeepTheTreeSoundAndQueriesExact) {
    // 100,000 operations in all: the first half moves in modes 0 and 2 only,
    // so every internal box stays exactly the union of its children; the
    // second half adds mode 1, after which ancestors may stay larger.
    const u32 tight = run(0x5eed1234u, 50000, false);
    const u32 loose = run(0xc0111de5u, 50000, true);
    // A full run makes 516 rounds of 7 shapes in 2 walks, 7224 comparisons. The bound catches a
    // run that ended early or hardly queried.
    EXPECT_GT(tight, 1000u);
    EXPECT_GT(loose, 1000u);
}

}  // namespace

}  // namespace dynamic_bvh_property_test
