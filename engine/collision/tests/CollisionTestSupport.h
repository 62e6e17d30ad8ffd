#pragma once
// Helpers of the collision tests: boxes, a counting allocator that can be
// told to refuse, and checks of a tree's structure.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "engine/collision/cDynamicBVHCollision.h"
#include "engine/core/VxAllocator.h"
#include "engine/core/VxMemory.h"

namespace collision_test {

using Node = cDynamicBVHCollision::Node;

inline VxAABB box(float x0, float y0, float z0, float x1, float y1, float z1) {
    return VxAABB{{x0, y0, z0, 0.0f}, {x1, y1, z1, 0.0f}};
}

// Forwards to the default allocator, counts what it hands out and takes
// back, and refuses every allocation while mRefuse is set or once its
// allowance is used up.
class CountingAllocator : public VxAllocator {
public:
    using VxAllocator::alloc;
    void* alloc(u32 size, u32 align, u32 tag, u32 aux) override {
        if (mRefuse || mAllowance == 0) return nullptr;
        if (mAllowance > 0) --mAllowance;
        void* p = getDefaultAllocator()->alloc(size, align, tag, aux);
        if (p) {
            ++mAllocs;
            mLive.insert(p);
        }
        return p;
    }
    void free(void* p) override {
        if (!p) return;
        ++mFrees;
        mLive.erase(p);
        getDefaultAllocator()->free(p);
    }
    u32 getSize(const void* p) override { return getDefaultAllocator()->getSize(p); }

    bool mRefuse = false;
    int mAllowance = -1;  // allocations still granted; -1: no limit
    u32 mAllocs = 0;
    u32 mFrees = 0;
    std::set<void*> mLive;
};

// Puts a class record on a spare category served by a counting allocator
// for the lifetime of the object, then restores it.
class CountedClass {
public:
    CountedClass(VxDTI& dti, u32 spareCategory)
        : mDti(dti), mCategory(dti.getCategory()), mSpare(spareCategory),
          mPrevious(getCategoryAllocator(spareCategory)) {
        setCategoryAllocator(spareCategory, &mAllocator);
        dti.setCategory(spareCategory);
    }
    ~CountedClass() {
        mDti.setCategory(mCategory);
        setCategoryAllocator(mSpare, mPrevious);
    }
    CountedClass(const CountedClass&) = delete;
    CountedClass& operator=(const CountedClass&) = delete;

    CountingAllocator* operator->() { return &mAllocator; }

private:
    CountingAllocator mAllocator;
    VxDTI& mDti;
    u32 mCategory;
    u32 mSpare;
    VxAllocator* mPrevious;
};

// Serves a whole category (the "Collision" heap's) from a counting
// allocator for the lifetime of the object.
class CountedCategory {
public:
    explicit CountedCategory(u32 category) : mCategory(category), mPrevious(getCategoryAllocator(category)) {
        setCategoryAllocator(category, &mAllocator);
    }
    ~CountedCategory() { setCategoryAllocator(mCategory, mPrevious); }
    CountedCategory(const CountedCategory&) = delete;
    CountedCategory& operator=(const CountedCategory&) = delete;

    CountingAllocator* operator->() { return &mAllocator; }

private:
    CountingAllocator mAllocator;
    u32 mCategory;
    VxAllocator* mPrevious;
};

inline constexpr u32 kCollisionCategory = 4;

// Every node of the tree, parents first.
inline std::vector<Node*> allNodes(const cDynamicBVHCollision& tree) {
    std::vector<Node*> out;
    std::vector<Node*> todo;
    if (tree.mpRoot) todo.push_back(tree.mpRoot);
    while (!todo.empty()) {
        Node* n = todo.back();
        todo.pop_back();
        out.push_back(n);
        if (!n->isLeaf()) {
            todo.push_back(n->mpChild[1]);
            todo.push_back(n->mpChild[0]);
        }
    }
    return out;
}

inline std::vector<Node*> leaves(const cDynamicBVHCollision& tree) {
    std::vector<Node*> out;
    for (Node* n : allNodes(tree))
        if (n->isLeaf()) out.push_back(n);
    return out;
}

inline bool sameBox(const VxAABB& a, const VxAABB& b) {
    return a.minpos.x == b.minpos.x && a.minpos.y == b.minpos.y && a.minpos.z == b.minpos.z &&
        a.minpos.w == b.minpos.w && a.maxpos.x == b.maxpos.x && a.maxpos.y == b.maxpos.y && a.maxpos.z == b.maxpos.z &&
        a.maxpos.w == b.maxpos.w;
}

inline bool encloses(const VxAABB& outer, const VxAABB& inner) {
    return outer.minpos.x <= inner.minpos.x && outer.minpos.y <= inner.minpos.y && outer.minpos.z <= inner.minpos.z &&
        inner.maxpos.x <= outer.maxpos.x && inner.maxpos.y <= outer.maxpos.y && inner.maxpos.z <= outer.maxpos.z;
}

// Links and boxes of every node: parents point back, internal nodes have
// two children, the leaf count matches, and each internal box equals
// (tight) or encloses (loose) the union of its children. Empty text when
// all hold, else what failed first.
inline std::string checkTree(const cDynamicBVHCollision& tree, bool tight) {
    if (tree.mpRoot && tree.mpRoot->mpParent) return "root has a parent";
    u32 leafCount = 0;
    for (Node* n : allNodes(tree)) {
        if (n->mAABB.minpos.w != 0.0f || n->mAABB.maxpos.w != 0.0f) return "w word not 0";
        if (n->isLeaf()) {
            ++leafCount;
            continue;
        }
        Node* a = n->mpChild[0];
        Node* b = n->mpChild[1];
        if (!a) return "internal node without child 0";
        if (a->mpParent != n || b->mpParent != n) return "child does not point back";
        VxAABB u;
        unionAABB(u, a->mAABB, b->mAABB);
        if (tight ? !sameBox(u, n->mAABB) : !encloses(n->mAABB, u)) {
            return tight ? "internal box differs from the union" : "internal box does not enclose the union";
        }
    }
    if (leafCount != tree.mLeafNum) return "leaf count differs";
    return "";
}

// Snapshot of every node's links and box, to show what an operation touched.
struct NodeState {
    Node* parent;
    Node* child0;
    Node* child1;
    VxAABB box;
    bool operator==(const NodeState& o) const {
        return parent == o.parent && child0 == o.child0 && child1 == o.child1 && sameBox(box, o.box);
    }
};
inline std::map<Node*, NodeState> snapshot(const cDynamicBVHCollision& tree) {
    std::map<Node*, NodeState> out;
    for (Node* n : allNodes(tree)) out[n] = NodeState{n->mpParent, n->mpChild[0], n->mpChild[1], n->mAABB};
    return out;
}

// Query callback: appends the user pointer to the vector in context and
// returns the int the user argument points at (0 when null).
inline int collect(void* context, const VxGeometry*, void* user, void* argument) {
    static_cast<std::vector<void*>*>(context)->push_back(user);
    return argument ? *static_cast<int*>(argument) : 0;
}

inline void* tag(uintptr_t i) { return reinterpret_cast<void*>(i); }

}  // namespace collision_test
