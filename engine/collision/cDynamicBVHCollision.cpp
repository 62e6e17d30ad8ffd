/*
 * Keeps user pointers in a binary tree of boxes and reports to a callback the leaves whose boxes a
 * query shape touches. A leaf holds the caller's box and pointer; an internal node has two
 * children and a box that encloses both, which insertion and removal refresh by walking up from
 * the changed place. Nodes come from a reserved block, then a pool, then the heap, and freed ones
 * return to the block or the pool. A query picks a box test by the shape's kind and walks with a
 * stack owned by its thread slot and nesting level, or by recursion when it has none. Those stacks
 * are shared by all trees and must be created before queries can use them.
 */
#include "engine/collision/cDynamicBVHCollision.h"

#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#if defined(__x86_64__)
// SSE2 belongs to the x86-64 baseline, so no check of the processor at run time is needed; other
// targets take the scalar tests.
#define QEL_COLLISION_SSE 1
#include <emmintrin.h>
#else
#define QEL_COLLISION_SSE 0
#endif

#include "engine/base/VxAssert.h"
#include "engine/collision/CollisionThreadSlot.h"
#include "engine/collision/VxGeometry.h"
#include "engine/core/VxAllocator.h"
#include "engine/core/VxMemory.h"
#include "engine/core/VxPropertyList.h"
#include "engine/math/VxOverlap.h"
#include "engine/math/VxShapeOps.h"

VX_DTI_DEFINE(cDynamicBVHCollision, VxObject, 0);
VX_DTI_DEFINE_NAMED(cDynamicBVHCollision::Node, "cDynamicBVHCollision::Node", nCollision::cAllocaterIntermediate, 0);

using Node = cDynamicBVHCollision::Node;

namespace {

// The memory category of the "Collision" heap (see VxHeaps).
constexpr u32 kCollisionCategory = 4;

// Exact comparison, w included. It works as a test for "unchanged" because storedBox and unionInto
// both write 0 to w. A tolerance here would let refitUpward stop while an ancestor is still
// slightly too small.
inline bool sameBox(const VxAABB& a, const VxAABB& b) {
    return a.minpos.x == b.minpos.x && a.minpos.y == b.minpos.y && a.minpos.z == b.minpos.z &&
        a.minpos.w == b.minpos.w && a.maxpos.x == b.maxpos.x && a.maxpos.y == b.maxpos.y && a.maxpos.z == b.maxpos.z &&
        a.maxpos.w == b.maxpos.w;
}

// Both helpers return a when the values are equal or when either is NaN, since the comparison is
// then false.
inline float lower(float a, float b) { return b < a ? b : a; }
inline float upper(float a, float b) { return a < b ? b : a; }

// Both corners are worked out before out is written, so out may be the same box as a or b. Example
// on x: 0..2 and 1..5 give 0..5.
inline void unionInto(VxAABB& out, const VxAABB& a, const VxAABB& b) {
    const VxVector4 lo{lower(a.minpos.x, b.minpos.x), lower(a.minpos.y, b.minpos.y), lower(a.minpos.z, b.minpos.z),
                       0.0f};
    const VxVector4 hi{upper(a.maxpos.x, b.maxpos.x), upper(a.maxpos.y, b.maxpos.y), upper(a.maxpos.z, b.maxpos.z),
                       0.0f};
    out.minpos = lo;
    out.maxpos = hi;
}

// outer.min <= inner.min and inner.max <= outer.max on x, y and z.
inline bool encloses(const VxAABB& outer, const VxAABB& inner) {
    return outer.minpos.x <= inner.minpos.x && outer.minpos.y <= inner.minpos.y && outer.minpos.z <= inner.minpos.z &&
        inner.maxpos.x <= outer.maxpos.x && inner.maxpos.y <= outer.maxpos.y && inner.maxpos.z <= outer.maxpos.z;
}

// Refuses NaN anywhere and a minimum above the maximum.
inline bool validBox(const VxAABB& b) {
    // A box without thickness passes, so a point or a flat box can be a leaf. The w words are not
    // looked at.
    return b.minpos.x <= b.maxpos.x && b.minpos.y <= b.maxpos.y && b.minpos.z <= b.maxpos.z;
}

// The zero w words matter twice: sameBox compares them, and the w lane of SlabTest, whose start is
// also 0 there, must find 0 within 0..0 so that it rejects nothing.
inline VxAABB storedBox(const VxAABB& b) {
    return VxAABB{{b.minpos.x, b.minpos.y, b.minpos.z, 0.0f}, {b.maxpos.x, b.maxpos.y, b.maxpos.z, 0.0f}};
}

// Visits every node of the subtree, parents before children, without a stack.
template <class F>
void forEachNode(Node* top, F&& visit) {
    Node* n = top;
    while (n) {
        // The links are read after the visit, so visit may change the box but must leave the node
        // and its links in place.
        visit(n);
        if (!n->isLeaf()) {
            n = n->mpChild[0];
            continue;
        }
        // Climb until the node just finished is a first child, then go on with its sibling. Coming
        // back to top means that the whole subtree has been seen.
        for (;;) {
            if (n == top) return;
            Node* parent = n->mpParent;
            if (parent->mpChild[0] == n) {
                n = parent->mpChild[1];
                break;
            }
            n = parent;
        }
    }
}

// Hands every node of the subtree to dispose, children before their parent,
// without a stack. Each node's links to its children are cleared before it
// is disposed of, so an internal node goes as a bare node.
template <class F>
void disposeSubtree(Node* top, F&& dispose) {
    if (!top) return;
    Node* n = top;
    for (;;) {
        while (!n->isLeaf()) n = n->mpChild[0];
        for (;;) {
            if (n == top) {
                dispose(n);
                return;
            }
            // Read before dispose runs, because dispose may delete n or clear its links.
            Node* parent = n->mpParent;
            if (parent->mpChild[0] == n) {
                // The first child is done; the parent stays internal through its second.
                Node* next = parent->mpChild[1];
                // This also records that the first side is done: when the second child finishes,
                // the comparison above fails and the walk climbs to the parent.
                parent->mpChild[0] = nullptr;
                dispose(n);
                n = next;
                break;
            }
            parent->mpChild[1] = nullptr;
            dispose(n);
            n = parent;
        }
    }
}

// ---- Traversal work areas ----

// One traversal stack: node pointers on the "Collision" heap, kept between
// queries.
class cTraverseStack {
public:
    virtual ~cTraverseStack() { cTraverseStack::clear(); }
    // Gives the buffer back but leaves the stack usable: the next push starts again from capacity
    // 0.
    virtual void clear() {
        if (mppEntries) vxCategoryFree(kCollisionCategory, mppEntries);
        mppEntries = nullptr;
        mCount = 0;
        mCapacity = 0;
    }

    // Twice the capacity plus two entries, the old ones copied; false, with
    // the stack unchanged, when the heap has no room.
    bool grow() {
        VxAllocator* heap = getCategoryAllocator(kCollisionCategory);
        // Capacities run 0, 2, 6, 14, 30. The product is formed in 64 bits so that the limit check
        // below sees the true size before it is narrowed for the allocator.
        const u64 capacity = static_cast<u64>(mCapacity) * 2 + 2;
        const u64 bytes = capacity * sizeof(const Node*);
        if (!heap || bytes > 0xFFFFFFFFu) return false;
        auto** entries = static_cast<const Node**>(heap->alloc(static_cast<u32>(bytes), 16));
        if (!entries) return false;
        for (u32 i = 0; i < mCount; ++i) entries[i] = mppEntries[i];
        if (mppEntries) vxCategoryFree(kCollisionCategory, mppEntries);
        mppEntries = entries;
        mCapacity = static_cast<u32>(capacity);
        return true;
    }

    // False means that the node was not stored; the caller must then walk that subtree in another
    // way or its leaves are missed.
    bool push(const Node* node) {
        if (mCount == mCapacity && !grow()) return false;
        mppEntries[mCount++] = node;
        return true;
    }

    u32 mCount = 0;
    u32 mCapacity = 0;
    const Node** mppEntries = nullptr;
};

// One stack for each pair of thread slot and nesting level, laid out level by level: slot s at
// level k has index s + kCollisionThreadSlotCount * k.
constexpr u32 kStackCount = kCollisionThreadSlotCount * cDynamicBVHCollision::kNestingLevels;

// Null while no work areas exist, which sends queries to the recursive walk.
cTraverseStack* sStackBlock = nullptr;
cTraverseStack* sStackTable[kStackCount] = {};
// Queries in progress per thread slot: the next query's nesting level.
u32 sNesting[kCollisionThreadSlotCount] = {};

// ---- Walks ----

struct Walk {
    // The pointers are borrowed for the length of one query; nothing here owns them.
    const VxGeometry* shape;
    void* context;
    cDynamicBVHCollision::QueryCallback callback;
    void* argument;

    // The callback's result steers the walk: nonzero ends a query that stops at the first hit, and
    // otherwise the results are joined by OR.
    int report(const Node* leaf) const { return callback(context, shape, leaf->getUserData(), argument); }
};

// Tests the node it is given, so it can start at any subtree. Call depth follows the height of the
// tree. Example: leaves returning 1 and 4 give 5 without Stop, and 1 with Stop if the leaf
// returning 1 comes first.
template <bool Stop, class Test>
int walkRecursive(const Node* n, const Test& test, const Walk& w) {
    if (!test(n->mAABB)) return 0;
    if (n->isLeaf()) return w.report(n);
    const int first = walkRecursive<Stop>(n->mpChild[0], test, w);
    if (Stop && first) return first;
    const int second = walkRecursive<Stop>(n->mpChild[1], test, w);
    // With Stop the first side returned 0 to get here, so the second side's result is the whole
    // answer.
    return Stop ? second : (first | second);
}

// The root has passed the test already.
template <bool Stop, class Test>
int walkStack(const Node* root, const Test& test, const Walk& w, cTraverseStack& stack) {
    stack.mCount = 0;
    // The push fails when the stack has no buffer yet and cannot get one; nothing has been
    // reported so far, so the recursion can take the whole tree.
    if (!stack.push(root)) return walkRecursive<Stop>(root, test, w);
    int result = 0;
    bool stopped = false;
    // Folds one result in; true when the walk ends.
    auto take = [&](int r) {
        if (!Stop) {
            result |= r;
            return false;
        }
        if (!r) return false;
        result = r;
        stopped = true;
        return true;
    };
    // Entries have passed the box test before being pushed, so a popped leaf is reported without
    // another test. The second child is popped before the first, whereas walkRecursive goes to the
    // first child first; the two walks can therefore stop at different leaves.
    while (stack.mCount && !stopped) {
        const Node* n = stack.mppEntries[--stack.mCount];
        if (n->isLeaf()) {
            take(w.report(n));
            continue;
        }
        for (u32 i = 0; i < 2 && !stopped; ++i) {
            const Node* child = n->mpChild[i];
            // A child that fails the test is dropped and one that passes is pushed. The recursion
            // below is reached when a child passed but could not be pushed.
            if (!test(child->mAABB) || stack.push(child)) continue;
            // The stack cannot grow: this subtree by recursion.
            take(walkRecursive<Stop>(child, test, w));
        }
    }
    // A walk that stopped early leaves entries behind. The count is reset but the buffer is kept
    // for the next query.
    stack.mCount = 0;
    return result;
}

template <class Test>
int runQuery(const Node* root, const Test& test, const Walk& w, bool stopAtFirst, s32 threadSlot) {
    // Done before any slot is looked up, so a query that misses the whole tree costs one box test.
    if (!test(root->mAABB)) return 0;
    // A negative slot asks for the calling thread's own.
    const s32 slot = threadSlot < 0 ? getThreadSlot() : threadSlot;
    // The slot is checked against the limit before it indexes sNesting, so the order of these
    // conditions matters.
    if (!sStackBlock || slot >= static_cast<s32>(kCollisionThreadSlotCount) ||
        sNesting[slot] >= cDynamicBVHCollision::kNestingLevels) {
        // No traversal level of its own: a walk on the call stack rather than a shared stack.
        return stopAtFirst ? walkRecursive<true>(root, test, w) : walkRecursive<false>(root, test, w);
    }
    // A callback may start another query on the same thread. That query finds the level raised and
    // takes the next stack, so the outer walk's entries survive. The counter is a plain integer,
    // so two threads must not query under the same slot at once.
    u32& level = sNesting[slot];
    cTraverseStack& stack = *sStackTable[static_cast<u32>(slot) + kCollisionThreadSlotCount * level];
    ++level;
    const int result = stopAtFirst ? walkStack<true>(root, test, w, stack) : walkStack<false>(root, test, w, stack);
    // Given back on a normal return, so the callback must not leave by an exception or a jump.
    --level;
    return result;
}

// Touches no shared state, so it needs neither work areas nor a thread slot.
template <class Test>
int runRecursive(const Node* root, const Test& test, const Walk& w, bool stopAtFirst) {
    return stopAtFirst ? walkRecursive<true>(root, test, w) : walkRecursive<false>(root, test, w);
}

// ---- Node-box tests of the query shapes ----

#if QEL_COLLISION_SSE
// The slab test of testAABBSegment and testAABBRay with what depends only
// on the query (direction, its inverses, length) worked out once per query
// and the three axes taken at once: the same arithmetic, so the same
// answers, without a square root and three divisions at every node.
class SlabTest {
public:
    // The direction is scaled to length 1 so that slab distances can be compared with the
    // segment's length. Example: from x = 0 to x = 4 the length is 4, and a box at x 6..8 is
    // entered at 6, beyond the end, and is rejected.
    static SlabTest segment(const VxLineSegment& s) {
        const VxVector4 d = vxSub3(s.p1, s.p0);
        const float len2 = vxLengthSq3(d);
        if (len2 < kVxEpsilon) return SlabTest(s.p0);  // too short for a direction: the start point alone
        const float len = std::sqrt(len2);
        return SlabTest(s.p0, vxScale(d, 1.0f / len), true, len);
    }
    // The direction is used as given. The length of 0 has no effect because the segment mask is
    // clear.
    static SlabTest ray(const VxRay& r) { return SlabTest(r.from, r.dir, false, 0.0f); }

    bool operator()(const VxAABB& box) const {
        // These are aligned loads: both corners of the box must lie on 16-byte boundaries.
        const __m128 lo = _mm_load_ps(&box.minpos.x), hi = _mm_load_ps(&box.maxpos.x);
        // Parallel axes (all of them for a point, and the w lane): the start
        // must lie within the slab, which does not narrow the range.
        const __m128 outside = _mm_or_ps(_mm_cmplt_ps(mStart, lo), _mm_cmpgt_ps(mStart, hi));
        if (mPoint) return _mm_movemask_ps(outside) == 0;
        // Other axes: the slab must not lie behind the start nor beyond a
        // segment's end, and each narrows [enter, exit]. All axes are taken
        // without early exits, which gives the same answer since no axis can
        // widen the range again.
        const __m128 t1 = _mm_mul_ps(_mm_sub_ps(lo, mStart), mInverse);
        const __m128 t2 = _mm_mul_ps(_mm_sub_ps(hi, mStart), mInverse);
        // Which plane comes first depends on the direction's sign, so the two distances are
        // sorted. Example: start 10, direction -1, slab 2..4 gives t1 = 8 and t2 = 6, hence near 6
        // and far 8.
        const __m128 nearT = _mm_min_ps(t2, t1), farT = _mm_max_ps(t1, t2);
        const __m128 behind =
            _mm_or_ps(_mm_cmplt_ps(farT, _mm_setzero_ps()), _mm_and_ps(mSegment, _mm_cmpgt_ps(nearT, mLength)));
        // Each lane takes one of the two verdicts: parallel lanes the position check, the others
        // the check against the start and the segment's end.
        const __m128 reject = _mm_or_ps(_mm_andnot_ps(mParallel, behind), _mm_and_ps(mParallel, outside));
        const __m128 big = _mm_set1_ps(kVxFloatMax), small = _mm_set1_ps(-kVxFloatMax);
        __m128 enter = _mm_min_ps(_mm_max_ps(nearT, small), big);
        __m128 exit = _mm_min_ps(_mm_max_ps(farT, small), big);
        // Parallel lanes get the widest possible range, so they never win the maximum of the
        // entries or the minimum of the exits below.
        enter = _mm_or_ps(_mm_and_ps(mParallel, small), _mm_andnot_ps(mParallel, enter));
        exit = _mm_or_ps(_mm_and_ps(mParallel, big), _mm_andnot_ps(mParallel, exit));
        // Folds four lanes into one: lanes 2 and 3 onto 0 and 1, then lane 1 onto lane 0. Entries
        // keep the largest value, exits the smallest.
        enter = _mm_max_ps(enter, _mm_movehl_ps(enter, enter));
        enter = _mm_max_ss(enter, _mm_shuffle_ps(enter, enter, 1));
        exit = _mm_min_ps(exit, _mm_movehl_ps(exit, exit));
        exit = _mm_min_ss(exit, _mm_shuffle_ps(exit, exit, 1));
        // Equal entry and exit still count, so touching an edge or corner passes. Example: entries
        // 2 and 1 with exits 5 and 3 leave 2..3, a hit; entry 4 with exit 3 is a miss. The single
        // & avoids a branch.
        return (_mm_movemask_ps(reject) == 0) & !_mm_comigt_ss(enter, exit);
    }

private:
    // For a point the test returns after the position check, so the inverse, segment and length
    // values set here are never used.
    explicit SlabTest(const VxVector4& point)
        : mStart(_mm_setr_ps(point.x, point.y, point.z, 0.0f)), mInverse(_mm_setzero_ps()), mParallel(lanes(1, 1, 1)),
          mSegment(_mm_setzero_ps()), mLength(_mm_setzero_ps()), mPoint(true) {}

    SlabTest(const VxVector4& start, const VxVector4& u, bool segment, float length)
        : mStart(_mm_setr_ps(start.x, start.y, start.z, 0.0f)),
          mParallel(lanes(std::fabs(u.x) < kVxShapeParallel, std::fabs(u.y) < kVxShapeParallel,
                          std::fabs(u.z) < kVxShapeParallel)),
          mSegment(segment ? lanes(1, 1, 1, 1) : _mm_setzero_ps()), mLength(_mm_set1_ps(length)), mPoint(false) {
        const float c[3] = {u.x, u.y, u.z};
        float inverse[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        // Same threshold as mParallel: a component below it keeps an inverse of 0 instead of a
        // huge quotient, and the distances of its lane are masked out in the test.
        for (int i = 0; i < 3; ++i) {
            if (std::fabs(c[i]) >= kVxShapeParallel) inverse[i] = 1.0f / c[i];
        }
        mInverse = _mm_loadu_ps(inverse);
    }

    // A mask of all-ones lanes; the w lane is set unless told otherwise.
    static __m128 lanes(bool x, bool y, bool z, bool w = true) {
        // -1 has all 32 bits set, which the and/andnot selections need to pick whole lanes.
        const __m128i bits = _mm_setr_epi32(x ? -1 : 0, y ? -1 : 0, z ? -1 : 0, w ? -1 : 0);
        return _mm_castsi128_ps(bits);
    }

    __m128 mStart, mInverse, mParallel, mSegment, mLength;
    bool mPoint;
};
#else
struct SegmentTest {
    const VxLineSegment& segment;
    bool operator()(const VxAABB& b) const { return testAABBSegment(b, segment); }
};
struct RayTest {
    const VxRay& ray;
    bool operator()(const VxAABB& b) const { return testAABBRay(b, ray); }
};
#endif
// This test and most of those below hold a reference into the query shape, so the shape must stay
// alive and unchanged until the walk ends.
struct SphereTest {
    const VxSphere& sphere;
    bool operator()(const VxAABB& b) const { return testAABBSphere(b, sphere); }
};
struct CapsuleTest {
    const VxCapsule& capsule;
    bool operator()(const VxAABB& b) const { return testAABBCapsule(b, capsule); }
};
// Shared faces count as overlap: 0..1 and 1..2 on one axis pass.
struct BoxTest {
    VxAABB box;  // the shape's box with w words 0
    bool operator()(const VxAABB& b) const {
        // All six comparisons without branches between them.
        return (b.minpos.x <= box.maxpos.x) & (box.minpos.x <= b.maxpos.x) & (b.minpos.y <= box.maxpos.y) &
            (box.minpos.y <= b.maxpos.y) & (b.minpos.z <= box.maxpos.z) & (box.minpos.z <= b.maxpos.z);
    }
};
struct OBBTest {
    const VxOBB& obb;
    bool operator()(const VxAABB& b) const { return testAABBOBB(b, obb); }
};
struct RayYTest {
    const VxRayY& ray;
    bool operator()(const VxAABB& b) const { return testRayYAABB(ray, b); }
};

// Runs `run` with the node-box test of the shape's kind; 0 for other kinds.
template <class Run>
int dispatchShape(const VxGeometry* shape, Run&& run) {
    // The kind is decided once per query, and the walk is then instantiated for that test type, so
    // no switch runs at the nodes. The casts are unchecked: mType must match the object's real
    // class.
    switch (shape->mType) {
#if QEL_COLLISION_SSE
        case VxGeometry::TYPE_LINE_SEGMENT:
            return run(SlabTest::segment(static_cast<const VxGeomLineSegment*>(shape)->mLineSegment));
        case VxGeometry::TYPE_RAY: return run(SlabTest::ray(static_cast<const VxGeomRay*>(shape)->mRay));
#else
        case VxGeometry::TYPE_LINE_SEGMENT:
            return run(SegmentTest{static_cast<const VxGeomLineSegment*>(shape)->mLineSegment});
        case VxGeometry::TYPE_RAY: return run(RayTest{static_cast<const VxGeomRay*>(shape)->mRay});
#endif
        case VxGeometry::TYPE_SPHERE: return run(SphereTest{static_cast<const VxGeomSphere*>(shape)->mSphere});
        case VxGeometry::TYPE_CAPSULE: return run(CapsuleTest{static_cast<const VxGeomCapsule*>(shape)->mCapsule});
        case VxGeometry::TYPE_AABB: return run(BoxTest{storedBox(static_cast<const VxGeomAABB*>(shape)->mAABB)});
        case VxGeometry::TYPE_OBB: return run(OBBTest{static_cast<const VxGeomOBB*>(shape)->mOBB});
        case VxGeometry::TYPE_RAY_Y: return run(RayYTest{static_cast<const VxGeomRayY*>(shape)->mRayY});
        // The caller cannot tell an unsupported kind from a query without hits.
        default: return 0;
    }
}

}  // namespace

// ---- Free functions ----

void unionAABB(VxAABB& out, const VxAABB& a, const VxAABB& b) { unionInto(out, a, b); }

// The ray runs along y, so x and z are plain interval checks, written so that NaN fails them.
bool testRayYAABB(const VxRayY& ray, const VxAABB& box) {
    if (!(box.minpos.x <= ray.mFromX && ray.mFromX <= box.maxpos.x)) return false;
    if (!(box.minpos.z <= ray.mFromZ && ray.mFromZ <= box.maxpos.z)) return false;
    // Only the sign of dir counts, and 0 counts as upward. Example: for a box at y 2..4, a start
    // at 5 misses going up and hits going down, while a start at 3 hits both ways.
    return ray.dir >= 0.0f ? ray.mFromY <= box.maxpos.y : ray.mFromY >= box.minpos.y;
}

// ---- Node ----

Node::Node() : mAABB{{kVxFloatMax, kVxFloatMax, kVxFloatMax, 0.0f}, {-kVxFloatMax, -kVxFloatMax, -kVxFloatMax, 0.0f}} {}

// Takes the whole subtree with it, without recursing to the tree's depth: disposeSubtree clears
// each node's child links first, so the nested destructors return at the leaf check. The children
// must be single heap nodes, since each one is deleted.
Node::~Node() {
    if (isLeaf()) return;
    Node* children[2] = {mpChild[0], mpChild[1]};
    mpChild[0] = nullptr;
    mpChild[1] = nullptr;
    for (Node* child : children) {
        child->mpParent = nullptr;
        disposeSubtree(child, [](Node* n) { delete n; });
    }
}

// The null second entry is what marks a leaf. That leaves the first entry free for the user
// pointer, which may be null and must not be followed as a node.
void Node::initLeaf(const VxAABB& box, void* userPointer) {
    mAABB = storedBox(box);
    mpChild[0] = reinterpret_cast<Node*>(userPointer);
    mpChild[1] = nullptr;
    mpParent = nullptr;
}

Node* Node::getChildProperty(u32 index) const {
    // A leaf's first entry is its user pointer, which is no object.
    return (!isLeaf() && index < 2) ? mpChild[index] : nullptr;
}

void Node::registerProperties(VxPropertyList* list) {
    nCollision::cAllocaterIntermediate::registerProperties(list);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpParent", &mpParent);
    // Goes through getChildProperty so that a leaf's user pointer is not shown as an object; there
    // is no setter, so the links cannot be changed from here.
    list->addIndexedAccessor<VX_TYPE_CLASSREF, &Node::getChildProperty, nullptr, &Node::getChildCount>(this, "mpChild");
    list->addMember<VX_TYPE_AABB>(this, "mAABB", &mAABB);
}

// ---- Tree ----

cDynamicBVHCollision::~cDynamicBVHCollision() {
    // Must come before releaseReserve: live nodes may lie inside the reserve block, and the walk
    // over them reads their links.
    destroyNodes();
    // The pool's destruction destroys the pooled nodes.
    mNoUseNodeArray.mAutoDelete = true;
    releaseReserve();
}

void cDynamicBVHCollision::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpRoot", &mpRoot, VxProperty::ATTR_NOSAVE);
    list->addMember<VX_TYPE_U32>(this, "mLeafNum", &mLeafNum, VxProperty::ATTR_READONLY);
    list->addMember<VX_TYPE_S32>(this, "mUpdateBackNum", &mUpdateBackNum);
    list->addMember<VX_TYPE_CLASS>(this, "mNoUseNodeArray", &mNoUseNodeArray, VxProperty::ATTR_NOSAVE);
    list->addMember<VX_TYPE_U32>(this, "mReservedNodeNoUseNum", &mReservedNodeNoUseNum,
                                 VxProperty::ATTR_READONLY | VxProperty::ATTR_NOSAVE);
    list->addMember<VX_TYPE_U32>(this, "mReservedNodeNoUseMax", &mReservedNodeNoUseMax,
                                 VxProperty::ATTR_READONLY | VxProperty::ATTR_NOSAVE);
}

// Compares addresses as integers because ordering pointers into different blocks has no defined
// result in C++. The end address is excluded.
bool cDynamicBVHCollision::isReservedNode(const Node* node) const {
    const auto address = reinterpret_cast<uintptr_t>(node);
    const auto first = reinterpret_cast<uintptr_t>(mpReserveBlock);
    return mpReserveBlock && address >= first && address < first + mReservedNodeNoUseMax * sizeof(Node);
}

// Tries the reserve, then the pool, then the heap, and returns null when all three fail. A
// recycled node has null links but still its old box, so the caller must set the box.
Node* cDynamicBVHCollision::collisionTreeAllocNode() {
    VX_ASSERT(mReservedNodeNoUseNum <= mReservedNodeNoUseMax);
    if (mReservedNodeNoUseNum) return mppReserveFreeList[--mReservedNodeNoUseNum];
    if (mNoUseNodeArray.mLength) return static_cast<Node*>(mNoUseNodeArray.pop());
    void* memory = vxObjectTryAlloc(&Node::DTI, sizeof(Node), 16);
    return memory ? ::new (memory) Node() : nullptr;
}

// Releases this one node; its children are not followed. Clearing the links first also keeps the
// delete below from destroying nodes that are still in use.
void cDynamicBVHCollision::collisionTreeFreeNode(Node* node) {
    if (!node) return;
    node->mpParent = nullptr;
    node->mpChild[0] = nullptr;
    node->mpChild[1] = nullptr;
    if (isReservedNode(node)) {
        // More free reserved nodes than the reserve holds: one was freed twice.
        VX_ASSERT(mReservedNodeNoUseNum < mReservedNodeNoUseMax);
        if (mReservedNodeNoUseNum < mReservedNodeNoUseMax) mppReserveFreeList[mReservedNodeNoUseNum++] = node;
        return;
    }
    if (!mNoUseNodeArray.tryPush(node)) delete node;
}

// Starts at an internal node whose child has changed. It may stop at the first box that stays the
// same, because the boxes above depend on nothing else that changed. Example: a leaf growing from
// 0..1 to 0..3 beside a sibling at 2..5 leaves the parent at 0..5.
void cDynamicBVHCollision::refitUpward(Node* node) {
    while (node) {
        VX_ASSERT(!node->isLeaf() && node->mpChild[0]);
        VxAABB box;
        unionInto(box, node->mpChild[0]->mAABB, node->mpChild[1]->mAABB);
        if (sameBox(box, node->mAABB)) return;
        node->mAABB = box;
        node = node->mpParent;
    }
}

bool cDynamicBVHCollision::collisionTreeInsertLeaf(Node* start, Node* leaf) {
    VX_ASSERT(leaf && leaf->isLeaf() && !leaf->mpParent && leaf != mpRoot);
    // A single leaf is the root itself and needs no internal node, so this case cannot fail and
    // start is ignored.
    if (!mpRoot) {
        mpRoot = leaf;
        leaf->mpParent = nullptr;
        ++mLeafNum;
        return true;
    }
    // Taken before any link changes, so a failure leaves the tree as it was and the leaf still
    // with the caller.
    Node* parent = collisionTreeAllocNode();
    if (!parent) return false;
    // Twice the leaf's centre; the proximity of a child is the Manhattan
    // distance between the doubled centres.
    const float cx = leaf->mAABB.minpos.x + leaf->mAABB.maxpos.x;
    const float cy = leaf->mAABB.minpos.y + leaf->mAABB.maxpos.y;
    const float cz = leaf->mAABB.minpos.z + leaf->mAABB.maxpos.z;
    // Doubling both centres avoids the halving and does not change which child is nearer. Example
    // on x alone: a leaf at 0..2 gives 2, children at 4..6 and 10..12 give 10 and 22, so the
    // distances are 8 and 20 and the first child wins.
    auto proximity = [&](const Node* c) {
        return std::fabs(cx - (c->mAABB.minpos.x + c->mAABB.maxpos.x)) +
            std::fabs(cy - (c->mAABB.minpos.y + c->mAABB.maxpos.y)) +
            std::fabs(cz - (c->mAABB.minpos.z + c->mAABB.maxpos.z));
    };
    // start must be a node of this tree; a low one keeps the search local, null searches from the
    // root.
    Node* sibling = start ? start : mpRoot;
    while (!sibling->isLeaf()) {
        Node* first = sibling->mpChild[0];
        Node* second = sibling->mpChild[1];
        // Ties go to the first child.
        sibling = proximity(second) < proximity(first) ? second : first;
    }
    // The new parent takes the place of the chosen sibling, so the old link upward is read before
    // it is overwritten.
    Node* above = sibling->mpParent;
    unionInto(parent->mAABB, sibling->mAABB, leaf->mAABB);
    parent->mpParent = above;
    parent->mpChild[0] = sibling;
    parent->mpChild[1] = leaf;
    sibling->mpParent = parent;
    leaf->mpParent = parent;
    if (above) {
        above->mpChild[above->mpChild[1] == sibling ? 1 : 0] = parent;
    } else {
        mpRoot = parent;
    }
    ++mLeafNum;
    // The new parent's box is already the union, so refitting starts one level above it; with a
    // new root there is nothing to do.
    refitUpward(above);
    return true;
}

void cDynamicBVHCollision::collisionTreeRemoveLeaf(Node* leaf, bool free) {
    // Such a leaf is left alone and is not freed either, even when free is set.
    if (leaf != mpRoot && !leaf->mpParent) return;  // not in the tree
    VX_ASSERT(leaf->isLeaf() && mLeafNum > 0);
    if (mLeafNum) --mLeafNum;
    if (leaf == mpRoot) {
        mpRoot = nullptr;
    } else {
        Node* parent = leaf->mpParent;
        Node* grand = parent->mpParent;
        VX_ASSERT(parent->mpChild[0] == leaf || parent->mpChild[1] == leaf);
        // An internal node must have two children, so the parent goes as well and the sibling
        // moves up into its place.
        Node* sibling = parent->mpChild[parent->mpChild[0] == leaf ? 1 : 0];
        if (grand) {
            grand->mpChild[grand->mpChild[1] == parent ? 1 : 0] = sibling;
            sibling->mpParent = grand;
            // The boxes above may shrink now that the leaf is gone.
            refitUpward(grand);
        } else {
            mpRoot = sibling;
            sibling->mpParent = nullptr;
        }
        // Done after the relinking, since freeing clears the parent's links. reinsert relies on
        // this node being available again.
        collisionTreeFreeNode(parent);
    }
    if (free) {
        collisionTreeFreeNode(leaf);
    } else {
        // The box and the user pointer stay, so the leaf can be inserted again as it is.
        leaf->mpParent = nullptr;
    }
}

// The returned leaf is the caller's handle for moving and removing the entry, valid until it is
// removed or the tree is emptied. Null means an invalid box or no memory, with the tree unchanged.
Node* cDynamicBVHCollision::collisionTreeInsert(const VxAABB& box, void* userPointer) {
    if (!validBox(box)) return nullptr;
    Node* leaf = collisionTreeAllocNode();
    if (!leaf) return nullptr;
    leaf->initLeaf(box, userPointer);
    if (!collisionTreeInsertLeaf(mpRoot, leaf)) {
        // The tree had no node for a new parent, so the unused leaf is recycled rather than lost.
        collisionTreeFreeNode(leaf);
        return nullptr;
    }
    return leaf;
}

// The node is recycled at once and may come back for another entry, so the caller must drop its
// pointer.
void cDynamicBVHCollision::collisionTreeRemove(Node* leaf) {
    if (leaf) collisionTreeRemoveLeaf(leaf, true);
}

// start must survive the removal: it may not be the leaf itself or its parent, which is freed on
// the way.
void cDynamicBVHCollision::reinsert(Node* leaf, Node* start) {
    Node* parent = leaf->mpParent;
    // The removal recycles the parent and the insertion takes it back. When
    // the parent can go to neither the reserve nor the pool, refit instead,
    // so the leaf is never left without a place.
    if (parent && !isReservedNode(parent) && mNoUseNodeArray.mLength >= mNoUseNodeArray.mCapacity &&
        !mNoUseNodeArray.tryGrow()) {
        refitUpward(parent);
        return;
    }
    // The leaf is kept rather than freed so that the caller's handle still names the same entry.
    collisionTreeRemoveLeaf(leaf, false);
    // Cannot fail: the removal has just put a node on the reserve or the
    // pool (or emptied the tree, which needs none).
    collisionTreeInsertLeaf(start, leaf);
}

bool cDynamicBVHCollision::collisionTreeMove(const VxAABB& box, Node* leaf, u32 mode) {
    // On false the leaf keeps its old box and place.
    if (!leaf || !validBox(box)) return false;
    const VxAABB stored = storedBox(box);
    // An unchanged box ends here in any mode, so MOVE_REINSERT does not rearrange the tree for it.
    if (sameBox(stored, leaf->mAABB)) return true;
    leaf->mAABB = stored;
    switch (mode) {
        // Keeps the tree's shape and updates the boxes above, growing or shrinking them.
        case MOVE_REFIT: refitUpward(leaf->mpParent); break;
        case MOVE_LOCAL: {
            // Climb while the ancestor no longer encloses its children.
            Node* n = leaf;
            while (Node* above = n->mpParent) {
                VxAABB children;
                unionInto(children, above->mpChild[0]->mAABB, above->mpChild[1]->mAABB);
                // An ancestor that still encloses its children is not tightened, so boxes may stay
                // larger than the union after this mode.
                if (encloses(above->mAABB, children)) break;
                n = above;
            }
            // n is the leaf's parent or higher, so n->mpParent is not the node that the removal
            // frees. When n is the root it is null, and the search starts at the root.
            if (n != leaf) reinsert(leaf, n->mpParent);
            break;
        }
        // Searches from the root, so an entry that has moved far can settle in another part of the
        // tree.
        case MOVE_REINSERT: reinsert(leaf, nullptr); break;
        default: break;
    }
    return true;
}

// The callback must not change this tree: the walk holds pointers to nodes it has yet to visit.
int cDynamicBVHCollision::collisionTreeQuery(const VxGeometry* shape, void* context, QueryCallback callback,
                                             void* userArgument, bool stopAtFirst, s32 threadSlot) const {
    if (!mpRoot || !shape || !callback) return 0;
    const Walk walk{shape, context, callback, userArgument};
    const Node* root = mpRoot;
    return dispatchShape(shape, [&](const auto& test) { return runQuery(root, test, walk, stopAtFirst, threadSlot); });
}

int cDynamicBVHCollision::collisionTreeQueryRecursive(const VxGeometry* shape, void* context, QueryCallback callback,
                                                      void* userArgument, bool stopAtFirst) const {
    if (!mpRoot || !shape || !callback) return 0;
    const Walk walk{shape, context, callback, userArgument};
    const Node* root = mpRoot;
    return dispatchShape(shape, [&](const auto& test) { return runRecursive(root, test, walk, stopAtFirst); });
}

bool cDynamicBVHCollision::collisionTreeReserve(u32 count) {
    // Nodes in use lie inside the block about to be replaced, so the reserve can change only while
    // all of them are free.
    if (mReservedNodeNoUseNum != mReservedNodeNoUseMax) return false;
    Node* block = nullptr;
    Node** freeList = nullptr;
    if (count) {
        // Both blocks are obtained before the old reserve is touched, so a failure leaves it
        // intact. A count of 0 skips this and just drops the reserve.
        block = static_cast<Node*>(vxObjectTryAlloc(&Node::DTI, static_cast<size_t>(count) * sizeof(Node), 16));
        freeList = static_cast<Node**>(vxObjectTryAlloc(&DTI, static_cast<size_t>(count) * sizeof(Node*), 16));
        if (!block || !freeList) {
            if (block) vxObjectFree(&Node::DTI, block);
            if (freeList) vxObjectFree(&DTI, freeList);
            return false;
        }
        for (u32 i = 0; i < count; ++i) freeList[i] = ::new (block + i) Node();
    }
    // Every node of the old reserve is free (checked above): it goes whole.
    releaseReserve();
    mpReserveBlock = block;
    mppReserveFreeList = freeList;
    mReservedNodeNoUseNum = count;
    mReservedNodeNoUseMax = count;
    return true;
}

void cDynamicBVHCollision::releaseReserve() {
    if (mpReserveBlock) {
        // The nodes were built in place in one block, so they are destroyed by hand and the block
        // is freed once. They must all be free: their links are then null and no destructor
        // reaches another node.
        for (u32 i = 0; i < mReservedNodeNoUseMax; ++i) mpReserveBlock[i].~Node();
        vxObjectFree(&Node::DTI, mpReserveBlock);
    }
    if (mppReserveFreeList) vxObjectFree(&DTI, mppReserveFreeList);
    mpReserveBlock = nullptr;
    mppReserveFreeList = nullptr;
    mReservedNodeNoUseNum = 0;
    mReservedNodeNoUseMax = 0;
}

// Heap nodes are deleted, but a reserved node is part of a larger block and cannot be deleted
// singly.
void cDynamicBVHCollision::destroyNodes() {
    disposeSubtree(mpRoot, [this](Node* n) {
        if (isReservedNode(n)) {
            collisionTreeFreeNode(n);  // back on the reserve's free list
        } else {
            delete n;
        }
    });
    mpRoot = nullptr;
    mLeafNum = 0;
}

// Also returns the pooled nodes to the heap; the reserve stays, with all its nodes free again.
void cDynamicBVHCollision::collisionTreeClear() {
    destroyNodes();
    mNoUseNodeArray.deleteAll(true);
}

// Unlike collisionTreeClear, keeps the nodes for reuse, so refilling the tree needs fewer
// allocations.
void cDynamicBVHCollision::collisionTreeReleaseAll() {
    disposeSubtree(mpRoot, [this](Node* n) { collisionTreeFreeNode(n); });
    mpRoot = nullptr;
    mLeafNum = 0;
}

// Pooled nodes are not part of the tree, so its entries stay as they are.
void cDynamicBVHCollision::collisionTreePurgePool() { mNoUseNodeArray.deleteAll(true); }

// Adds offset to the boxes of leaves and internal nodes alike. No refit is needed: adding the same
// number to two floats keeps their order even after rounding, so a parent still encloses its
// children.
void cDynamicBVHCollision::collisionTreeShiftOrigin(const VxVector4& offset) {
    forEachNode(mpRoot, [&](Node* n) {
        n->mAABB.minpos.x += offset.x;
        n->mAABB.minpos.y += offset.y;
        n->mAABB.minpos.z += offset.z;
        n->mAABB.maxpos.x += offset.x;
        n->mAABB.maxpos.y += offset.y;
        n->mAABB.maxpos.z += offset.z;
    });
    VX_ASSERT(validate());
}

bool cDynamicBVHCollision::validate() const {
    if (mReservedNodeNoUseNum > mReservedNodeNoUseMax) return false;
    for (u32 i = 0; i < mReservedNodeNoUseNum; ++i) {
        const Node* n = mppReserveFreeList[i];
        // Free nodes must have the null links that collisionTreeFreeNode leaves.
        if (!isReservedNode(n) || n->mpParent || n->mpChild[0] || n->mpChild[1]) return false;
    }
    if (!mpRoot) return mLeafNum == 0;
    if (mpRoot->mpParent) return false;
    // Depth first with an explicit stack; a tree of n leaves has 2n - 1
    // nodes, so a longer walk means a cycle.
    const u64 maxNodes = 2 * static_cast<u64>(mLeafNum);
    std::vector<const Node*> pending{mpRoot};
    u64 visited = 0;
    u32 leaves = 0;
    while (!pending.empty()) {
        const Node* n = pending.back();
        pending.pop_back();
        if (++visited > maxNodes) return false;
        if (n->isLeaf()) {
            ++leaves;
            continue;
        }
        for (const Node* child : n->mpChild) {
            // Checks enclosure, not equality with the union, because MOVE_LOCAL may leave a box
            // larger than needed.
            if (!child || child->mpParent != n || !encloses(n->mAABB, child->mAABB)) return false;
            pending.push_back(child);
        }
    }
    return leaves == mLeafNum;
}

// Pairs with freeBlock: both name the tree's own DTI. Returns null when there is no memory.
void* cDynamicBVHCollision::allocBlock(u32 size, u32 align) { return vxObjectTryAlloc(&DTI, size, align); }

void cDynamicBVHCollision::freeBlock(void* block) {
    if (block) vxObjectFree(&DTI, block);
}

// ---- Work areas ----

void cDynamicBVHCollision::collisionTreeCreateWorkAreas() {
    if (sStackBlock) return;
    for (u32& n : sNesting) n = 0;
    VxAllocator* heap = getCategoryAllocator(kCollisionCategory);
    void* memory = heap ? heap->alloc(static_cast<u32>(kStackCount * sizeof(cTraverseStack)), 16) : nullptr;
    if (!memory) return;  // queries walk by recursion meanwhile
    sStackBlock = static_cast<cTraverseStack*>(memory);
    // Each stack starts without a buffer; the first push that needs one allocates it.
    for (u32 i = 0; i < kStackCount; ++i) sStackTable[i] = ::new (sStackBlock + i) cTraverseStack();
}

// Frees the buffers but keeps the stacks. No query may be in progress, since its pending entries
// would go too.
void cDynamicBVHCollision::collisionTreeResetWorkAreas() {
    if (!sStackBlock) return;
    for (u32 i = 0; i < kStackCount; ++i) sStackBlock[i].clear();
}

// The destructors release the buffers before the block that holds the stacks goes. No query may be
// running; later ones walk by recursion until the areas are created again.
void cDynamicBVHCollision::collisionTreeDestroyWorkAreas() {
    if (!sStackBlock) return;
    for (u32 i = 0; i < kStackCount; ++i) sStackBlock[i].~cTraverseStack();
    vxCategoryFree(kCollisionCategory, sStackBlock);
    sStackBlock = nullptr;
    for (cTraverseStack*& entry : sStackTable) entry = nullptr;
}
