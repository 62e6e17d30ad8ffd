/*
 * Turns a flat collection of bound records into a binary tree of enclosing boxes. build hands the
 * records to buildNode, which splits them with partition, recurses into both parts and grows each
 * inner box from its children on the way back. Records belong to mBounds until build moves them
 * into leaves, after which deleting the root frees them.
 */
#include "engine/world/cClusterTree.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/core/VxPropertyList.h"

namespace {
constexpr f32 kFloatMax = 3.4028235e38f;

// Axis number (0 x, 1 z, 2 y) to vector component.
u32 componentOf(s32 axis) { return axis == 0 ? 0u : axis == 1 ? 2u : 1u; }

f32 lane(const VxVector4& v, u32 k) { return k == 0 ? v.x : k == 1 ? v.y : k == 2 ? v.z : v.w; }

// Min plus max is twice the box centre, which orders boxes as the centre does without a division.
// A box from 2 to 6 has key 8.
f32 keyOf(const cClusterTree::Bound* b, u32 k) { return lane(b->mAABB.minpos, k) + lane(b->mAABB.maxpos, k); }
}  // namespace

// ---------------------------------------------------------------- bound

cClusterTree::Bound::Bound() {
    // The inverted box is the neutral start for grow: the first union yields exactly the other
    // box.
    mAABB.minpos = {kFloatMax, kFloatMax, kFloatMax, 0.0f};
    mAABB.maxpos = {-kFloatMax, -kFloatMax, -kFloatMax, 0.0f};
}

cClusterTree::Bound::Bound(const VxAABB& box, VxObject* data, u8 ownership) : mpData(data), mOwnership(ownership) {
    mAABB.minpos = {box.minpos.x, box.minpos.y, box.minpos.z, 0.0f};
    mAABB.maxpos = {box.maxpos.x, box.maxpos.y, box.maxpos.z, 0.0f};
}

cClusterTree::Bound::~Bound() {
    // With OWN_NONE the data is left alone and must be released elsewhere.
    if (!mpData) return;
    if (mOwnership == OWN_DELETE) {
        delete mpData;
    } else if (mOwnership == OWN_FREE) {
        vxObjectFree(mpData->getDTI(), mpData);
    }
    mpData = nullptr;
}

void cClusterTree::Bound::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_AABB>(this, "mAABB", &mAABB);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpData", &mpData);
}

void cClusterTree::Bound::grow(const Bound& o) {
    VxVector4& lo = mAABB.minpos;
    VxVector4& hi = mAABB.maxpos;
    lo = {std::min(lo.x, o.mAABB.minpos.x), std::min(lo.y, o.mAABB.minpos.y), std::min(lo.z, o.mAABB.minpos.z),
          std::min(lo.w, o.mAABB.minpos.w)};
    hi = {std::max(hi.x, o.mAABB.maxpos.x), std::max(hi.y, o.mAABB.maxpos.y), std::max(hi.z, o.mAABB.maxpos.z),
          std::max(hi.w, o.mAABB.maxpos.w)};
}

// ---------------------------------------------------------------- node

cClusterTree::Node::~Node() {
    delete mpBound;
    delete mpLow;
    delete mpHigh;
}

// ---------------------------------------------------------------- tree

cClusterTree::cClusterTree() = default;

cClusterTree::~cClusterTree() { clear(); }

void cClusterTree::clear() {
    // After build the records hang from the nodes and mBounds is empty; before it they are only in
    // mBounds. Each record is thus deleted by one of the two steps.
    delete mpRoot;
    mpRoot = nullptr;
    mBounds.deleteAll(true);
    mLeafCount = 0;
}

// Bisects on the split value for 16 rounds: c moves down when more than half the keys lie below it
// and up otherwise, by a step that halves each time.
u32 cClusterTree::partition(Bound** records, u32 count, u32 k) {
    f32 lo = 1e9f, hi = -1e9f;
    for (u32 i = 0; i < count; ++i) {
        const f32 key = keyOf(records[i], k);
        lo = std::min(lo, key);
        hi = std::max(hi, key);
    }
    f32 c = (lo + hi) / 2.0f;
    f32 d = (hi - lo) / 2.0f;
    u32 n = 0;
    for (int round = 0; round < 16; ++round) {
        n = 0;
        for (u32 i = 0; i < count; ++i) n += keyOf(records[i], k) < c ? 1u : 0u;
        if (n > count - n)
            c -= d;
        else
            c += d;
        d /= 2.0f;
    }
    u32 j = n;
    for (u32 i = 0; i < n; ++i) {
        // A record in the front part whose key is not below c trades places with a later one whose
        // key is.
        if (keyOf(records[i], k) < c) continue;
        while (j < count && !(keyOf(records[j], k) < c)) ++j;
        if (j < count) std::swap(records[i], records[j]);
    }
    // Keeps both parts non-empty so that the recursion ends. Five records with equal keys give n =
    // 0, and the result is 3, a split of 3 and 2.
    return n > 0 && n < count ? n : (count + 1) / 2;
}

cClusterTree::Node* cClusterTree::buildNode(Bound** records, u32 count, s32 axis, s32 excluded) {
    auto* node = new Node;
    if (count == 1) {
        // The leaf takes over the record itself, while inner nodes allocate their own box without
        // data.
        node->mpBound = records[0];
        return node;
    }
    u32 split = (count + 1) / 2;
    // Two records need no partition: split is 1 and they keep their order.
    if (count > 2) split = partition(records, count, componentOf(axis));
    s32 next = (axis + 1) % 3;
    // Skips the excluded axis. With z (1) excluded the axes run 0, 2, 0, 2; with 128 nothing
    // matches and they run 0, 1, 2.
    if (next == excluded) next = (next + 1) % 3;
    node->mpBound = new Bound;
    node->mpLow = buildNode(records, split, next, excluded);
    node->mpBound->grow(*node->mpLow->mpBound);
    if (count - split > 0) {
        node->mpHigh = buildNode(records + split, count - split, next, excluded);
        node->mpBound->grow(*node->mpHigh->mpBound);
    }
    return node;
}

void cClusterTree::build(s32 excludedAxis) {
    // Deletes the previous tree with its records, so a rebuild uses only what has been collected
    // since. An empty collection leaves a null root.
    delete mpRoot;
    mpRoot = nullptr;
    const u32 n = mBounds.getLength();
    if (n > 0) {
        std::vector<Bound*> records(n);
        for (u32 i = 0; i < n; ++i) records[i] = static_cast<Bound*>(mBounds.get(i));
        // The root splits along x; its children go on with z, or y when z
        // is excluded.
        mpRoot = buildNode(records.data(), n, 0, excludedAxis);
    }
    mLeafCount = n;
    // The leaves own the records now; if they stayed listed here, clear would delete them a second
    // time.
    mBounds.resize(0);
    mBounds.reserve(0);
}
