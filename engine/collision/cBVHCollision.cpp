/*
 * Walks trees of boxes for the primitives a query shape may touch and hands their numbers to a
 * callback, ORing its answers together. The nodes come either from a stream, as four-child or
 * two-child records that load decodes and checks, or from buildOnlineFast, which pairs the
 * caller's boxes level by level. walk tests the overall bounds first and then picks the walker for
 * the tree's kind. Walkers borrow a stack from a shared table indexed by thread slot and nesting
 * level, which createWalkStacks must have set up; without one they recurse or use a local array.
 */
#include "engine/collision/cBVHCollision.h"

#include <cmath>
#include <vector>

#include "engine/base/VxAssert.h"
#include "engine/base/VxBytes.h"
#include "engine/collision/CollisionBytes.h"
#include "engine/collision/CollisionThreadSlot.h"
#include "engine/collision/VxGeometry.h"
#include "engine/collision/cDynamicBVHCollision.h"
#include "engine/core/VxStreamReader.h"
#include "engine/math/VxOverlap.h"
#include "engine/math/VxVectorOps.h"

using namespace nCollisionBytes;

namespace {

// outer.min <= inner.min and inner.max <= outer.max on x, y and z.
bool boxHolds(const VxAABB& outer, const VxAABB& inner) {
    // Equal bounds count as held. A NaN on either side makes its comparison false, so such a pair
    // is not held.
    return outer.minpos.x <= inner.minpos.x && outer.minpos.y <= inner.minpos.y && outer.minpos.z <= inner.minpos.z &&
        inner.maxpos.x <= outer.maxpos.x && inner.maxpos.y <= outer.maxpos.y && inner.maxpos.z <= outer.maxpos.z;
}

// Every bound of every box is a number: boxes with a NaN (a mesh's bytes
// may hold one) have no order for the tree's walker to check.
bool boxesOrdered(const VxAABB* boxes, u32 count) {
    for (u32 i = 0; i < count; ++i) {
        const VxAABB& b = boxes[i];
        if (!(b.minpos.x == b.minpos.x && b.minpos.y == b.minpos.y && b.minpos.z == b.minpos.z &&
              b.maxpos.x == b.maxpos.x && b.maxpos.y == b.maxpos.y && b.maxpos.z == b.maxpos.z))
            return false;
    }
    return true;
}

// Inclusive on each axis: a box that ends at x = 2 touches one that starts at x = 2.
bool boxesTouch(const VxAABB& a, const VxAABB& b) {
    return a.minpos.x <= b.maxpos.x && b.minpos.x <= a.maxpos.x && a.minpos.y <= b.maxpos.y &&
        b.minpos.y <= a.maxpos.y && a.minpos.z <= b.maxpos.z && b.minpos.z <= a.maxpos.z;
}

// One pushed node: its index and the test results of its children, taken
// when it is pushed.
struct Entry {
    u32 mNode;
    // Bit c is set when child c passed. The online walker stores 0 here and tests the children
    // when it pops their parent instead.
    u8 mPassed;
};

// The walk stacks: stack (slot, level) is entry slot + 41 level of the
// table; the nesting counter of a slot is the level its next walk takes.
constexpr u32 kWalkStackCount = kCollisionThreadSlotCount * cBVHCollision::kNestingLevels;
// One allocation holds the stacks of all slots and levels, and the table points into it. A null
// block means there are no stacks, and WalkStack then grants none.
Entry* sWalkBlock = nullptr;
Entry* sWalkTable[kWalkStackCount] = {};
u32 sWalkNesting[kCollisionThreadSlotCount] = {};

// The stack a walk of slot takes for as long as it lives: the slot's next
// level, or none (a slot past the table, every level in use, no stacks).
class WalkStack {
public:
    explicit WalkStack(s32 slot) {
        // Slot 40 is every thread outside the job system at once: such a
        // walk keeps its own stack, so that two of them never share one.
        if (!sWalkBlock || slot < 0 || slot >= kCollisionOtherThreadSlot) return;
        // The counter changes without a lock, so a slot below 40 must belong to one running thread
        // at a time. A callback that starts another query on the same thread finds the counter
        // raised and gets the next level, not the stack its caller is still using.
        u32& level = sWalkNesting[slot];
        if (level >= cBVHCollision::kNestingLevels) return;
        // For example, slot 3 at level 1 takes table entry 3 + 41 = 44.
        mpEntries = sWalkTable[static_cast<u32>(slot) + kCollisionThreadSlotCount * level];
        // Set only once a level is really taken, so that the destructor of a walk without a stack
        // leaves the counter alone.
        mpLevel = &level;
        ++level;
    }
    ~WalkStack() {
        // Runs on each way out of a walker, including the early return of a first-hit query.
        // Leases are scoped locals, so nested walks give their levels back in reverse order.
        if (mpLevel) --*mpLevel;
    }
    WalkStack(const WalkStack&) = delete;
    WalkStack& operator=(const WalkStack&) = delete;
    // The stack, or local when the walk has none of the slot's.
    Entry* entries(Entry* local) const { return mpEntries ? mpEntries : local; }
    bool taken() const { return mpEntries != nullptr; }

private:
    Entry* mpEntries = nullptr;
    u32* mpLevel = nullptr;
};

}  // namespace

void cBVHCollision::createWalkStacks() {
    // A second call keeps the stacks that exist, along with the nesting counters of walks that may
    // be using them.
    if (sWalkBlock) return;
    for (u32& n : sWalkNesting) n = 0;
    sWalkBlock = new Entry[kWalkStackCount * kStackEntries];
    for (u32 i = 0; i < kWalkStackCount; ++i) sWalkTable[i] = sWalkBlock + i * kStackEntries;
}

void cBVHCollision::destroyWalkStacks() {
    if (!sWalkBlock) return;
    // No walk may hold a lease at this point, since it keeps a raw pointer into this block.
    delete[] sWalkBlock;
    sWalkBlock = nullptr;
    for (Entry*& e : sWalkTable) e = nullptr;
}

u32 cBVHCollision::getWalkNesting(s32 slot) {
    // A slot outside the table reads as 0. Slot 40 is inside it but also stays 0, because
    // WalkStack never leases for that slot.
    return slot >= 0 && static_cast<u32>(slot) < kCollisionThreadSlotCount ? sWalkNesting[slot] : 0;
}

// Separating-axis test on midpoint and half vector: three box axes, then the three cross products
// of the segment with them. Example: the segment (0,3,0)-(3,0,0) and the box 0..1 on each axis
// give d = (1,1,-0.5) and h = (1.5,-1.5,0). The box axes all overlap, but the last test compares 3
// with about 1.5 and separates them.
bool collisionSegmentTouchesBox(const VxLineSegment& seg, f32 minX, f32 minY, f32 minZ, f32 maxX, f32 maxY, f32 maxZ) {
    const f32 mx = (seg.p0.x + seg.p1.x) * 0.5f, my = (seg.p0.y + seg.p1.y) * 0.5f, mz = (seg.p0.z + seg.p1.z) * 0.5f;
    const f32 hx = seg.p1.x - mx, hy = seg.p1.y - my, hz = seg.p1.z - mz;
    const f32 cx = (minX + maxX) * 0.5f, cy = (minY + maxY) * 0.5f, cz = (minZ + maxZ) * 0.5f;
    const f32 ex = maxX - cx, ey = maxY - cy, ez = maxZ - cz;
    const f32 dx = mx - cx, dy = my - cy, dz = mz - cz;
    // The padding keeps the cross-product tests from rejecting on rounding when the segment is
    // almost parallel to a box axis and both sides come close to 0.
    const f32 ax = std::fabs(hx) + kVxEpsilon, ay = std::fabs(hy) + kVxEpsilon, az = std::fabs(hz) + kVxEpsilon;
    // Written as a negated <= so that a NaN in the segment or the box ends in a miss.
    if (!(std::fabs(dx) <= ex + std::fabs(hx))) return false;
    if (!(std::fabs(dy) <= ey + std::fabs(hy))) return false;
    if (!(std::fabs(dz) <= ez + std::fabs(hz))) return false;
    if (!(std::fabs(dy * hz - dz * hy) <= ey * az + ez * ay)) return false;
    if (!(std::fabs(dz * hx - dx * hz) <= ex * az + ez * ax)) return false;
    return std::fabs(dx * hy - dy * hx) <= ex * ay + ey * ax;
}

// Dispatches on the shape's type tag, which must match its real class because the casts are
// static. A type without a case touches nothing, so a walk with it finds nothing.
bool collisionShapeTouchesBox(const VxGeometry* shape, const VxAABB& box) {
    switch (shape->mType) {
        case VxGeometry::TYPE_LINE_SEGMENT: {
            const VxLineSegment& s = static_cast<const VxGeomLineSegment*>(shape)->mLineSegment;
            return collisionSegmentTouchesBox(s, box.minpos.x, box.minpos.y, box.minpos.z, box.maxpos.x, box.maxpos.y,
                                              box.maxpos.z);
        }
        case VxGeometry::TYPE_RAY: return testAABBRay(box, static_cast<const VxGeomRay*>(shape)->mRay);
        case VxGeometry::TYPE_AABB: return boxesTouch(static_cast<const VxGeomAABB*>(shape)->mAABB, box);
        case VxGeometry::TYPE_RAY_Y: return testRayYAABB(static_cast<const VxGeomRayY*>(shape)->mRayY, box);
        default: return false;
    }
}

cBVHCollision::cBVHCollision() = default;
cBVHCollision::~cBVHCollision() = default;

// Returns the tree to its empty state. load calls this before reading and again when a read or the
// structure check fails, so a failed load never leaves half a tree behind.
void cBVHCollision::release() {
    mKind = 0;
    mBounds = VxAABB{};
    mLeafReach = kVxFloatMax;
    mNodeCount = 0;
    mPrimitiveCount = 0;
    mpWide.reset();
    mpDual.reset();
    mOnline.clear();
    mpWork.reset();
    mPrimitiveIndices.clear();
}

// Counts the size of the node records as they stand in the stream, not the memory of the decoded
// arrays. A tree built online has no stored form and gives 0.
u32 cBVHCollision::getNodeBytes() const {
    if (mKind == KIND_WIDE) return mNodeCount * kWideNodeSize;
    if (mKind == KIND_DUAL) return mNodeCount * kDualNodeSize;
    return 0;
}

bool cBVHCollision::load(VxStreamReader& reader, u32 primitiveLimit) {
    release();
    u8 h[kHeaderSize];
    if (!readExact(reader, h, kHeaderSize)) return false;
    // Header layout as read here: magic at 0, version at 4, kind at 8, bounds at 16 and 32, node
    // count at 48, primitive count at 52. All values are little-endian.
    if (readLE32(h) != kMagic || readLE32(h + 4) != kVersion) return false;
    const u32 kind = readLE32(h + 8);
    const u32 nodes = readLE32(h + 48);
    if (kind == KIND_WIDE || kind == KIND_DUAL) {
        // Node indices are 16 bits wide: no stored tree has more nodes.
        if (nodes > 0x10000u) return false;
        const u32 size = kind == KIND_WIDE ? kWideNodeSize : kDualNodeSize;
        // One buffer serves both kinds, so kWideNodeSize must stay at least as large as
        // kDualNodeSize.
        u8 n[kWideNodeSize];
        if (kind == KIND_WIDE)
            mpWide.reset(new WideNode[nodes]);
        else
            mpDual.reset(new DualNode[nodes]);
        for (u32 i = 0; i < nodes; ++i) {
            if (!readExact(reader, n, size)) {
                release();
                return false;
            }
            if (kind == KIND_WIDE) {
                WideNode& w = mpWide[i];
                for (u32 c = 0; c < 4; ++c) {
                    const u8 bits = n[c];
                    // Child c has its own byte, and only bits c and c + 4 of it count: the first
                    // marks an inner child, the second a leaf. They are packed as 1 and 2. For c =
                    // 2 the byte 0x40 has bit 6 set and gives 2, a leaf.
                    w.mKinds[c] = static_cast<u8>(((bits >> c) & 1u) | (((bits >> (c + 4)) & 1u) << 1));
                    w.mChild[c] = readLE16(n + 4 + 2 * c);
                    w.mMinX[c] = readLEF32(n + 16 + 4 * c);
                    w.mMinY[c] = readLEF32(n + 32 + 4 * c);
                    w.mMinZ[c] = readLEF32(n + 48 + 4 * c);
                    w.mMaxX[c] = readLEF32(n + 64 + 4 * c);
                    w.mMaxY[c] = readLEF32(n + 80 + 4 * c);
                    w.mMaxZ[c] = readLEF32(n + 96 + 4 * c);
                }
            } else {
                DualNode& d = mpDual[i];
                d.mBox[0] = {readVec3(n), readVec3(n + 16)};
                d.mBox[1] = {readVec3(n + 32), readVec3(n + 48)};
                d.mChild[0] = readLE16(n + 64);
                d.mChild[1] = readLE16(n + 66);
                // Bits 0 and 1 mark children 0 and 1 as inner nodes, bits 2 and 3 mark them as
                // leaves. The online nodes use the same layout.
                d.mFlags = n[68];
            }
        }
    }
    mKind = kind;
    mBounds = {readVec3(h + 16), readVec3(h + 32)};
    // A stream of any other kind loads without nodes, and walk answers 0 for a tree whose node
    // count is 0.
    mNodeCount = (kind == KIND_WIDE || kind == KIND_DUAL) ? nodes : 0;
    mPrimitiveCount = readLE32(h + 52);
    // The kind and the node count must be set before this call, because the check reads them from
    // the members. The walkers index child nodes without a range check and rely on it having
    // passed.
    if (!checkStructure(primitiveLimit)) {
        release();
        return false;
    }
    return true;
}

// Every inner child lies further down the array and belongs to one parent
// only, so a walk visits each node once and ends; leaves name primitives
// below the limit; the depth fits the walk stack.
bool cBVHCollision::checkStructure(u32 primitiveLimit) const {
    if (mKind != KIND_WIDE && mKind != KIND_DUAL) return true;
    std::vector<u8> seen(mNodeCount, 0);
    std::vector<u16> depth(mNodeCount, 0);
    const u32 children = mKind == KIND_WIDE ? 4 : 2;
    // Popping a node and pushing all its children adds at most 3 entries in a wide tree and 1 in a
    // dual one. A walk down to depth d thus needs at most 1 + 3d or 1 + d entries; a wide tree of
    // depth 2 needs 7.
    const u32 maxDepth = mKind == KIND_WIDE ? (kStackEntries - 1) / 3 : kStackEntries - 1;
    for (u32 i = 0; i < mNodeCount; ++i) {
        for (u32 c = 0; c < children; ++c) {
            bool inner, leaf;
            u32 child;
            if (mKind == KIND_WIDE) {
                inner = mpWide[i].mKinds[c] & 1u;
                leaf = mpWide[i].mKinds[c] & 2u;
                child = mpWide[i].mChild[c];
            } else {
                inner = mpDual[i].mFlags & (1u << c);
                leaf = mpDual[i].mFlags & (4u << c);
                child = mpDual[i].mChild[c];
            }
            if (inner) {
                // Since a child's index is above its parent's, depth[i] is final by the time the
                // loop reaches node i, and no cycle can form. Node 0 can never be a child.
                if (child <= i || child >= mNodeCount || seen[child]) return false;
                seen[child] = 1;
                depth[child] = static_cast<u16>(depth[i] + 1);
                if (depth[child] > maxDepth) return false;
            } else if (leaf && child >= primitiveLimit) {
                return false;
            }
        }
    }
    return true;
}

int cBVHCollision::queryFirst(const VxGeometry* shape, void* context, Callback callback, const void* query) const {
    return walk(shape, context, callback, query, true, getThreadSlot());
}

int cBVHCollision::query(const VxGeometry* shape, void* context, Callback callback, const void* query) const {
    return walk(shape, context, callback, query, false, getThreadSlot());
}

int cBVHCollision::queryFirst(const VxGeometry* shape, void* context, Callback callback, const void* query,
                              s32 slot) const {
    return walk(shape, context, callback, query, true, slot);
}

int cBVHCollision::query(const VxGeometry* shape, void* context, Callback callback, const void* query, s32 slot) const {
    return walk(shape, context, callback, query, false, slot);
}

int cBVHCollision::walk(const VxGeometry* shape, void* context, Callback callback, const void* query, bool first,
                        s32 slot) const {
    // The walkers read node 0 without asking, so an empty tree has to stop here.
    if (!shape || !callback || mNodeCount == 0) return 0;
    if (!collisionShapeTouchesBox(shape, mBounds)) return 0;
    if (mKind == KIND_ONLINE) return walkOnline(shape, context, callback, query, first, slot);
    if (mKind == KIND_WIDE) return walkWide(shape, context, callback, query, first, slot);
    if (mKind == KIND_DUAL) {
        // Two-child trees answer only segments and boxes; any other shape gets 0.
        if (shape->mType != VxGeometry::TYPE_LINE_SEGMENT && shape->mType != VxGeometry::TYPE_AABB) return 0;
        return walkDual(shape, context, callback, query, first, slot);
    }
    return 0;
}

// ---- Online build ----

void cBVHCollision::setPrimitiveCount(u32 count, bool recreateWork, bool online) {
    // Clearing the nodes makes the next buildOnlineFast size the array again for the new count. If
    // online is false, the work record is dropped and not replaced, and buildOnlineFast then does
    // nothing.
    if (recreateWork && (mPrimitiveCount > count || !mpWork)) {
        mpWork.reset();
        mOnline.clear();
        if (online) mpWork = std::make_unique<cWorkBuildOnlineFast>();
    }
    if (count == mPrimitiveCount) return;
    // An online tree that shrinks changes only its count; the index list keeps its old length.
    if (online && count < mPrimitiveCount) {
        mPrimitiveCount = count;
        return;
    }
    mPrimitiveCount = count;
    mPrimitiveIndices.resize(count);
    for (u32 i = 0; i < count; ++i) mPrimitiveIndices[i] = static_cast<u16>(i);
}

void cBVHCollision::buildOnlineFast(const VxAABB& bounds, const VxAABB* boxes, bool rebuild) {
    if (!mpWork) return;
    mKind = KIND_ONLINE;
    if (mOnline.empty()) {
        // Node 0 plus every level's nodes; one leaf node at least.
        u32 count = 1;
        // Each level has half the nodes of the one below, rounded up. Five primitives give 3 + 2 +
        // 1 nodes, and with node 0 that makes 7.
        for (u32 a = mPrimitiveCount; a > 1; a = (a + 1) / 2) count += (a + 1) / 2;
        mOnline.assign(count < 2 ? 2 : count, OnlineNode{});
        mpWork->mNodeCount = static_cast<u32>(mOnline.size());
    }
    // Only the pointer is kept. Later walks and validate read the boxes through it, so the
    // caller's array must stay alive and in place as long as the tree is queried.
    mpWork->mpBoxes = boxes;
    mBounds = {vxXYZ(bounds.minpos), vxXYZ(bounds.maxpos)};
    buildLevels(rebuild);
    // The containment tests of validate fail on a NaN, so the assertion holds the tree to them
    // only when the boxes have none.
    VX_ASSERT(!boxesOrdered(boxes, mPrimitiveCount) || validate());
}

void cBVHCollision::buildLevels(bool rebuild) {
    // Leaves store primitive numbers in 16 bits, so 0x10000 primitives, numbered 0 to 0xFFFF, are
    // the most a tree can take.
    if (!mpWork || !mpWork->mpBoxes || mPrimitiveCount == 0 || mPrimitiveCount > 0x10000u) return;
    cWorkBuildOnlineFast& w = *mpWork;
    const u32 n = mPrimitiveCount;
    const VxAABB* b = w.mpBoxes;
    // Nodes counted from node 1: node k lives at mOnline[k + 1].
    auto node = [&](s32 k) -> OnlineNode& { return mOnline[static_cast<u32>(k) + 1]; };
    s32 c;
    // A full build lays out nodes and links again. Otherwise the links stay as they are and only
    // the boxes are refitted, which reads the boxes by the primitive numbers stored at the last
    // full build.
    if (!w.mBuilt || rebuild) {
        for (OnlineNode& o : mOnline) o = OnlineNode{};
        s32 built = 0;
        // Leaf level: neighbours in the caller's order are paired without sorting, so how tight
        // the boxes are depends on that order. Five primitives give the leaf nodes (0,1), (2,3)
        // and (4).
        for (u32 i = 0; 2 * i + 1 < n; ++i, ++built) {
            OnlineNode& o = node(built);
            o.mFlags = 4 | 8;
            o.mPrimitive[0] = static_cast<u16>(2 * i);
            o.mPrimitive[1] = static_cast<u16>(2 * i + 1);
            unionAABB(o.mBox, b[2 * i], b[2 * i + 1]);
        }
        if (n & 1) {
            OnlineNode& o = node(built++);
            o.mFlags = 4;
            o.mPrimitive[0] = static_cast<u16>(n - 1);
            o.mBox = {vxXYZ(b[n - 1].minpos), vxXYZ(b[n - 1].maxpos)};
        }
        w.mLevelStart[0] = 0;
        w.mLevelCount = 1;
        c = built;
        s32 e = 0;
        s32 m = built;
        // Here e is the first node of the level below, m its node count and c the next free node.
        // For five primitives, nodes 0 to 2 are the leaf level, 3 and 4 the next one, and 5 the
        // root.
        while (m > 1 && w.mLevelCount < static_cast<s32>(kMaxLevels)) {
            w.mLevelStart[w.mLevelCount] = c;
            s32 made = 0;
            for (s32 j = 0; 2 * j + 1 < m; ++j, ++made) {
                OnlineNode& o = node(c + made);
                o.mFlags = 1 | 2;
                // Child links index mOnline directly, whereas e + 2 * j counts from node 1, hence
                // the extra 1.
                o.mChild[0] = static_cast<u32>(e + 2 * j + 1);
                o.mChild[1] = static_cast<u32>(e + 2 * j + 2);
                unionAABB(o.mBox, node(e + 2 * j).mBox, node(e + 2 * j + 1).mBox);
            }
            // An odd node out gets a parent with a single child and the same box, so that all leaf
            // nodes stay at the same depth.
            if (m & 1) {
                OnlineNode& o = node(c + made);
                o.mFlags = 1;
                o.mChild[0] = static_cast<u32>(e + m - 1 + 1);
                o.mBox = node(e + m - 1).mBox;
                ++made;
            }
            ++w.mLevelCount;
            e = c;
            c += made;
            m = made;
        }
        // This closing entry lets every level end where the next one starts. It also equals the
        // root's index in mOnline, which the refit path reads back as c. For five primitives the
        // starts are 0, 3, 5 and 6.
        w.mLevelStart[w.mLevelCount] = c;
        mNodeCount = static_cast<u32>(c + 1);
        ++w.mLevelCount;
        w.mBuilt = 1;
    } else {
        for (s32 k = w.mLevelStart[0]; k < w.mLevelStart[1]; ++k) {
            OnlineNode& o = node(k);
            if (!(o.mFlags & 4)) continue;
            if (o.mFlags & 8)
                unionAABB(o.mBox, b[o.mPrimitive[0]], b[o.mPrimitive[1]]);
            else
                o.mBox = {vxXYZ(b[o.mPrimitive[0]].minpos), vxXYZ(b[o.mPrimitive[0]].maxpos)};
        }
        // Levels go upwards from the leaves, because a parent's box is made from child boxes that
        // must already be refitted.
        for (s32 level = 1; level <= w.mLevelCount - 2; ++level)
            for (s32 k = w.mLevelStart[level]; k < w.mLevelStart[level + 1]; ++k) {
                OnlineNode& o = mOnline[static_cast<u32>(k) + 1];
                if (!(o.mFlags & 1)) continue;
                if (o.mFlags & 2)
                    unionAABB(o.mBox, mOnline[o.mChild[0]].mBox, mOnline[o.mChild[1]].mBox);
                else
                    o.mBox = mOnline[o.mChild[0]].mBox;
            }
        c = w.mLevelStart[w.mLevelCount - 1];
    }
    // Node 0 copies the root, the last node built.
    mOnline[0] = mOnline[static_cast<u32>(c)];
}

int cBVHCollision::walkOnline(const VxGeometry* shape, void* context, Callback callback, const void* query, bool first,
                              s32 slot) const {
    // mBuilt is tested because the node array can be sized before any levels have been linked.
    if (!mpWork || mOnline.empty() || !mpWork->mBuilt) return 0;
    switch (shape->mType) {
        case VxGeometry::TYPE_LINE_SEGMENT:
        case VxGeometry::TYPE_AABB:
        case VxGeometry::TYPE_RAY_Y: break;
        default: return 0;
    }
    const WalkStack lease(slot);
    if (!lease.taken()) return recurseOnline(0, shape, context, callback, query, first);
    Entry* stack = lease.entries(nullptr);
    u32 top = 0;
    // Node 0 needs no test of its own, since walk has already tested the overall bounds.
    stack[top++] = {0, 0};
    int result = 0;
    while (top) {
        const OnlineNode& o = mOnline[stack[--top].mNode];
        for (u32 c = 0; c < 2; ++c) {
            if (o.mFlags & (1u << c)) {
                // The build's levels keep the depth far below a stack's room.
                const u32 child = o.mChild[c];
                if (child < mOnline.size() && top < kStackEntries &&
                    collisionShapeTouchesBox(shape, mOnline[child].mBox))
                    stack[top++] = {child, 0};
            } else if (o.mFlags & (4u << c)) {
                const u32 prim = o.mPrimitive[c];
                // A leaf node's box covers up to two primitives, so each is tested by its own box
                // before the callback sees it.
                if (mpWork->mpBoxes && !collisionShapeTouchesBox(shape, mpWork->mpBoxes[prim])) continue;
                const int r = callback(context, query, prim, nullptr);
                result |= r;
                if (first && r) return r;
            }
        }
    }
    return result;
}

// The same tests as the loop in walkOnline, for a walk without a leased stack. The order differs:
// this goes through children strictly in turn, while the loop reports a node's leaves first and
// then descends from the last inner child pushed. A first-hit query may therefore end on another
// primitive. The recursion stays shallow, as 65536 primitives make only 16 levels.
int cBVHCollision::recurseOnline(u32 node, const VxGeometry* shape, void* context, Callback callback, const void* query,
                                 bool first) const {
    const OnlineNode& o = mOnline[node];
    int result = 0;
    for (u32 c = 0; c < 2; ++c) {
        int r = 0;
        if (o.mFlags & (1u << c)) {
            const u32 child = o.mChild[c];
            if (child >= mOnline.size() || !collisionShapeTouchesBox(shape, mOnline[child].mBox)) continue;
            r = recurseOnline(child, shape, context, callback, query, first);
        } else if (o.mFlags & (4u << c)) {
            const u32 prim = o.mPrimitive[c];
            if (mpWork->mpBoxes && !collisionShapeTouchesBox(shape, mpWork->mpBoxes[prim])) continue;
            r = callback(context, query, prim, nullptr);
        }
        result |= r;
        if (first && r) return r;
    }
    return result;
}

namespace {

// The four-lane separating-axis test of the query segment against the four
// child boxes of a node: the segment's midpoint, half vector and padded
// half extents are taken once a walk, each lane's box centre, extent and
// offset as in collisionSegmentTouchesBox (the same operations, so the
// same answers), and the six axis tests combined without branches.
struct SegmentLanes {
    // mAbsHalf serves the three box-axis tests, mPad, with the epsilon added, the three
    // cross-product tests.
    f32 mMid[3], mHalf[3], mAbsHalf[3], mPad[3];

    // margin grows every child box on every axis (0: the boxes as stored).
    explicit SegmentLanes(const VxLineSegment& seg, f32 margin = 0.0f) : mMargin(margin) {
        const f32 p0[3] = {seg.p0.x, seg.p0.y, seg.p0.z}, p1[3] = {seg.p1.x, seg.p1.y, seg.p1.z};
        for (int k = 0; k < 3; ++k) {
            mMid[k] = (p0[k] + p1[k]) * 0.5f;
            mHalf[k] = p1[k] - mMid[k];
            mAbsHalf[k] = std::fabs(mHalf[k]);
            mPad[k] = mAbsHalf[k] + kVxEpsilon;
        }
    }

    f32 mMargin;

    // Returns one bit per child: hits on children 0 and 3 give 1 + 8 = 9. The child kinds are not
    // looked at, so the bit of an empty slot may be set; the walkers skip it because it is neither
    // inner nor leaf.
    u8 test(const cBVHCollision::WideNode& n) const {
        u8 passed = 0;
        for (u32 c = 0; c < 4; ++c) {
            const f32 cx = (n.mMinX[c] + n.mMaxX[c]) * 0.5f, cy = (n.mMinY[c] + n.mMaxY[c]) * 0.5f,
                      cz = (n.mMinZ[c] + n.mMaxZ[c]) * 0.5f;
            // The margin goes on the half extents, so it widens the cross-product limits below as
            // well as the box axes.
            const f32 ex = n.mMaxX[c] - cx + mMargin, ey = n.mMaxY[c] - cy + mMargin, ez = n.mMaxZ[c] - cz + mMargin;
            const f32 dx = mMid[0] - cx, dy = mMid[1] - cy, dz = mMid[2] - cz;
            const f32 hx = mHalf[0], hy = mHalf[1], hz = mHalf[2];
            const f32 ax = mPad[0], ay = mPad[1], az = mPad[2];
            const bool hit = (std::fabs(dx) <= ex + mAbsHalf[0]) & (std::fabs(dy) <= ey + mAbsHalf[1]) &
                (std::fabs(dz) <= ez + mAbsHalf[2]) & (std::fabs(dy * hz - dz * hy) <= ey * az + ez * ay) &
                (std::fabs(dz * hx - dx * hz) <= ex * az + ez * ax) &
                (std::fabs(dx * hy - dy * hx) <= ex * ay + ey * ax);
            passed = static_cast<u8>(passed | (static_cast<u32>(hit) << c));
        }
        return passed;
    }
};

// The four-lane overlap of the query box with the four child boxes of a
// node (inclusive on every axis, as boxesTouch).
u8 testWideBox(const cBVHCollision::WideNode& n, const VxAABB& q) {
    u8 passed = 0;
    for (u32 c = 0; c < 4; ++c) {
        const bool hit = (q.minpos.x <= n.mMaxX[c]) & (n.mMinX[c] <= q.maxpos.x) & (q.minpos.y <= n.mMaxY[c]) &
            (n.mMinY[c] <= q.maxpos.y) & (q.minpos.z <= n.mMaxZ[c]) & (n.mMinZ[c] <= q.maxpos.z);
        passed = static_cast<u8>(passed | (static_cast<u32>(hit) << c));
    }
    return passed;
}

// lanes must be non-null just for segment queries. Boxes take their own four-lane test, and the
// two ray types go through the scalar test child by child.
u8 testWide(const cBVHCollision::WideNode& n, const VxGeometry* shape, const SegmentLanes* lanes) {
    if (lanes) return lanes->test(n);
    if (shape->mType == VxGeometry::TYPE_AABB) return testWideBox(n, static_cast<const VxGeomAABB*>(shape)->mAABB);
    u8 passed = 0;
    for (u32 c = 0; c < 4; ++c) {
        if (shape->mType != VxGeometry::TYPE_AABB && !n.mKinds[c]) continue;
        const VxAABB box{{n.mMinX[c], n.mMinY[c], n.mMinZ[c], 0.0f}, {n.mMaxX[c], n.mMaxY[c], n.mMaxZ[c], 0.0f}};
        if (collisionShapeTouchesBox(shape, box)) passed = static_cast<u8>(passed | (1u << c));
    }
    return passed;
}

u8 testDual(const cBVHCollision::DualNode& n, const VxGeometry* shape) {
    u8 passed = 0;
    for (u32 c = 0; c < 2; ++c)
        if ((n.mFlags & (5u << c)) && collisionShapeTouchesBox(shape, n.mBox[c]))
            passed = static_cast<u8>(passed | (1u << c));
    return passed;
}

}  // namespace

int cBVHCollision::walkWide(const VxGeometry* shape, void* context, Callback callback, const void* query, bool first,
                            s32 slot) const {
    switch (shape->mType) {
        case VxGeometry::TYPE_LINE_SEGMENT:
        case VxGeometry::TYPE_RAY:
        case VxGeometry::TYPE_AABB:
        case VxGeometry::TYPE_RAY_Y: break;
        default: return 0;
    }
    // A segment's constants are taken once for the walk.
    const bool segment = shape->mType == VxGeometry::TYPE_LINE_SEGMENT;
    // For other shapes this is built from a default segment and never used, as segmentLanes is
    // then null.
    const SegmentLanes lanes(segment ? static_cast<const VxGeomLineSegment*>(shape)->mLineSegment : VxLineSegment{});
    const SegmentLanes* segmentLanes = segment ? &lanes : nullptr;
    const WalkStack lease(slot);
    if (!lease.taken())
        return recurseWide(0, testWide(mpWide[0], shape, segmentLanes), shape, segmentLanes, context, callback, query,
                           first);
    Entry* stack = lease.entries(nullptr);
    u32 top = 0;
    stack[top++] = {0, testWide(mpWide[0], shape, segmentLanes)};
    int result = 0;
    while (top) {
        // Copied, not referenced: the first push below writes into the very slot this entry was
        // popped from.
        const Entry e = stack[--top];
        const WideNode& n = mpWide[e.mNode];
        for (u32 c = 0; c < 4; ++c) {
            if (!(e.mPassed & (1u << c))) continue;
            if (n.mKinds[c] & 1u) {
                // Neither the child index nor top is checked here. checkStructure has already
                // bounded both when the tree was loaded.
                stack[top++] = {n.mChild[c], testWide(mpWide[n.mChild[c]], shape, segmentLanes)};
            } else if (n.mKinds[c] & 2u) {
                const int r = callback(context, query, n.mChild[c], nullptr);
                result |= r;
                if (first && r) return r;
            }
        }
    }
    return result;
}

int cBVHCollision::recurseWide(u32 node, u8 passed, const VxGeometry* shape, const void* lanes, void* context,
                               Callback callback, const void* query, bool first) const {
    // The lanes arrive as const void* because SegmentLanes is local to this source file and the
    // member's declaration cannot name it.
    const SegmentLanes* segmentLanes = static_cast<const SegmentLanes*>(lanes);
    const WideNode& n = mpWide[node];
    int result = 0;
    for (u32 c = 0; c < 4; ++c) {
        if (!(passed & (1u << c))) continue;
        int r = 0;
        if (n.mKinds[c] & 1u) {
            r = recurseWide(n.mChild[c], testWide(mpWide[n.mChild[c]], shape, segmentLanes), shape, lanes, context,
                            callback, query, first);
        } else if (n.mKinds[c] & 2u) {
            r = callback(context, query, n.mChild[c], nullptr);
        }
        result |= r;
        if (first && r) return r;
    }
    return result;
}

int cBVHCollision::querySegmentNear(const VxLineSegment& segment, f32 margin, const f32* limit, void* context,
                                    Callback callback, const void* query) const {
    return querySegmentNear(segment, margin, limit, context, callback, query, getThreadSlot());
}

int cBVHCollision::querySegmentNear(const VxLineSegment& segment, f32 margin, const f32* limit, void* context,
                                    Callback callback, const void* query, s32 slot) const {
    if (!callback || mNodeCount == 0) return 0;
    // Other kinds are walked with the box around the segment, grown by margin, and limit is not
    // read. The box takes in far more than the segment: (0,0,0)-(10,10,0) with margin 1 also
    // reaches primitives near (10,0,0), so the callback must do its own exact test.
    if (mKind != KIND_WIDE) {
        VxGeomAABB box;
        box.mAABB = {{std::fmin(segment.p0.x, segment.p1.x) - margin, std::fmin(segment.p0.y, segment.p1.y) - margin,
                      std::fmin(segment.p0.z, segment.p1.z) - margin, 0.0f},
                     {std::fmax(segment.p0.x, segment.p1.x) + margin, std::fmax(segment.p0.y, segment.p1.y) + margin,
                      std::fmax(segment.p0.z, segment.p1.z) + margin, 0.0f}};
        return walk(&box, context, callback, query, false, slot);
    }
    if (!collisionSegmentTouchesBox(segment, mBounds.minpos.x - margin, mBounds.minpos.y - margin,
                                    mBounds.minpos.z - margin, mBounds.maxpos.x + margin, mBounds.maxpos.y + margin,
                                    mBounds.maxpos.z + margin))
        return 0;
    return walkWideNear(segment, margin, limit, context, callback, query, slot);
}

int cBVHCollision::walkWideNear(const VxLineSegment& segment, f32 margin, const f32* limit, void* context,
                                Callback callback, const void* query, s32 slot) const {
    // The part of the segment still walked by: from its start to fraction.
    f32 fraction = 1.0f;
    VxLineSegment walked = segment;
    // Cuts the walked segment back when *limit has dropped below the current fraction, and tells
    // whether it did. The fraction never grows and is always taken of the whole segment: a limit
    // of 0.25 on (0,0,0)-(8,0,0) moves the end to (2,0,0). Values below 0 count as 0, and a null
    // limit never shortens.
    auto shorten = [&] {
        if (!limit || !(*limit < fraction)) return false;
        fraction = *limit > 0.0f ? *limit : 0.0f;
        walked.p1 = {segment.p0.x + (segment.p1.x - segment.p0.x) * fraction,
                     segment.p0.y + (segment.p1.y - segment.p0.y) * fraction,
                     segment.p0.z + (segment.p1.z - segment.p0.z) * fraction, 0.0f};
        return true;
    };
    // The limit may already be below 1 when the walk starts.
    shorten();
    SegmentLanes lanes(walked, margin);
    const WalkStack lease(slot);
    Entry local[kStackEntries];
    // With the local array as a fallback, a single loop does for both cases and no recursive twin
    // is needed.
    Entry* stack = lease.entries(local);
    u32 top = 0;
    stack[top++] = {0, lanes.test(mpWide[0])};
    int result = 0;
    while (top) {
        const Entry e = stack[--top];
        const WideNode& n = mpWide[e.mNode];
        for (u32 c = 0; c < 4; ++c) {
            if (!(e.mPassed & (1u << c))) continue;
            if (n.mKinds[c] & 1u) {
                stack[top++] = {n.mChild[c], lanes.test(mpWide[n.mChild[c]])};
            } else if (n.mKinds[c] & 2u) {
                result |= callback(context, query, n.mChild[c], nullptr);
                // The callback may have lowered *limit, so nodes tested from here on use the
                // shorter segment. Entries already on the stack keep the bits of the longer one,
                // which can cost extra visits but loses no hit.
                if (shorten()) lanes = SegmentLanes(walked, margin);
            }
        }
    }
    return result;
}

int cBVHCollision::walkDual(const VxGeometry* shape, void* context, Callback callback, const void* query, bool first,
                            s32 slot) const {
    // Same scheme as walkWide with two children: a node's child tests are made when it is pushed,
    // and the recursion takes over when no stack is leased.
    const WalkStack lease(slot);
    if (!lease.taken()) return recurseDual(0, testDual(mpDual[0], shape), shape, context, callback, query, first);
    Entry* stack = lease.entries(nullptr);
    u32 top = 0;
    stack[top++] = {0, testDual(mpDual[0], shape)};
    int result = 0;
    while (top) {
        const Entry e = stack[--top];
        const DualNode& n = mpDual[e.mNode];
        for (u32 c = 0; c < 2; ++c) {
            if (!(e.mPassed & (1u << c))) continue;
            if (n.mFlags & (1u << c)) {
                stack[top++] = {n.mChild[c], testDual(mpDual[n.mChild[c]], shape)};
            } else if (n.mFlags & (4u << c)) {
                const int r = callback(context, query, n.mChild[c], nullptr);
                result |= r;
                if (first && r) return r;
            }
        }
    }
    return result;
}

// passed holds the child tests of this node, made by the caller, just as an Entry carries them in
// the loop.
int cBVHCollision::recurseDual(u32 node, u8 passed, const VxGeometry* shape, void* context, Callback callback,
                               const void* query, bool first) const {
    const DualNode& n = mpDual[node];
    int result = 0;
    for (u32 c = 0; c < 2; ++c) {
        if (!(passed & (1u << c))) continue;
        int r = 0;
        if (n.mFlags & (1u << c)) {
            r = recurseDual(n.mChild[c], testDual(mpDual[n.mChild[c]], shape), shape, context, callback, query, first);
        } else if (n.mFlags & (4u << c)) {
            r = callback(context, query, n.mChild[c], nullptr);
        }
        result |= r;
        if (first && r) return r;
    }
    return result;
}

// ---- Consistency ----

bool cBVHCollision::validate() const {
    if (mKind == KIND_WIDE || mKind == KIND_DUAL) return validateStored();
    if (mKind == KIND_ONLINE && mpWork && mpWork->mBuilt) return validateOnline();
    // An online tree that has not been built yet is consistent. Any other kind is so only while it
    // has no nodes.
    return mNodeCount == 0 || mKind == KIND_ONLINE;
}

bool cBVHCollision::validateStored() const {
    if (mNodeCount == 0) return true;
    if (mKind == KIND_WIDE ? !mpWide : !mpDual) return false;
    // Leaf numbers were checked against the mesh when the tree was loaded.
    if (!checkStructure(~0u)) return false;
    for (u32 i = 0; i < mNodeCount; ++i) {
        if (mKind == KIND_WIDE) {
            const WideNode& w = mpWide[i];
            for (u32 c = 0; c < 4; ++c) {
                // Only inner children can be compared with boxes further down. The primitives' own
                // boxes are not stored in the tree, so a leaf's box is taken as it is.
                if (!(w.mKinds[c] & 1u)) continue;
                const VxAABB outer{{w.mMinX[c], w.mMinY[c], w.mMinZ[c], 0.0f},
                                   {w.mMaxX[c], w.mMaxY[c], w.mMaxZ[c], 0.0f}};
                const WideNode& child = mpWide[w.mChild[c]];
                for (u32 g = 0; g < 4; ++g) {
                    // The bounds of an empty slot mean nothing and must not fail the check.
                    if (!child.mKinds[g]) continue;
                    const VxAABB inner{{child.mMinX[g], child.mMinY[g], child.mMinZ[g], 0.0f},
                                       {child.mMaxX[g], child.mMaxY[g], child.mMaxZ[g], 0.0f}};
                    if (!boxHolds(outer, inner)) return false;
                }
            }
        } else {
            const DualNode& d = mpDual[i];
            for (u32 c = 0; c < 2; ++c) {
                if (!(d.mFlags & (1u << c))) continue;
                const DualNode& child = mpDual[d.mChild[c]];
                for (u32 g = 0; g < 2; ++g) {
                    if ((child.mFlags & (5u << g)) && !boxHolds(d.mBox[c], child.mBox[g])) return false;
                }
            }
        }
    }
    return true;
}

bool cBVHCollision::validateOnline() const {
    if (mOnline.empty() || !mpWork || !mpWork->mpBoxes) return false;
    const VxAABB* boxes = mpWork->mpBoxes;
    const u32 count = static_cast<u32>(mOnline.size());
    std::vector<u8> leafSeen(mPrimitiveCount, 0);
    std::vector<u8> nodeSeen(count, 0);
    std::vector<u32> pending{0};
    u32 leaves = 0;
    while (!pending.empty()) {
        const OnlineNode& o = mOnline[pending.back()];
        pending.pop_back();
        for (u32 c = 0; c < 2; ++c) {
            if (o.mFlags & (1u << c)) {
                const u32 child = o.mChild[c];
                // Node 0 is the copy of the root and no node links to it. A node reached twice
                // would mean that two parents share it or that the links form a cycle.
                if (child == 0 || child >= count || nodeSeen[child]) return false;
                if (!boxHolds(o.mBox, mOnline[child].mBox)) return false;
                nodeSeen[child] = 1;
                pending.push_back(child);
            } else if (o.mFlags & (4u << c)) {
                const u32 prim = o.mPrimitive[c];
                if (prim >= mPrimitiveCount || leafSeen[prim] || !boxHolds(o.mBox, boxes[prim])) return false;
                leafSeen[prim] = 1;
                ++leaves;
            }
        }
    }
    // No primitive is counted twice, so equal numbers prove that each one is in exactly one leaf.
    return leaves == mPrimitiveCount;
}
