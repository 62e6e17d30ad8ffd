#pragma once
// The bounding-volume tree over the primitives of one collision mesh or
// mesh part: either stored, as an offline tool wrote it into a "BVHC" block
// (four-wide nodes with four child boxes each, or two-wide nodes), or built
// at run time from the primitives' boxes by pairing them in the order given,
// level by level, and refitted along the same structure when the boxes
// move. The walkers
// report every primitive whose leaf box touches a query shape to the
// caller's callback, which makes the exact test; they never look at the
// primitives themselves.
//
// A loaded tree is read-only, so any number of threads may walk it at once.
// A walk keeps its pending nodes on a preallocated stack of its thread
// slot: two per slot, so that a callback may start one further walk; the
// loader refuses trees that such a stack could not walk (see load). A
// walk from a slot without a free stack (past the table, a third nesting
// level, or before createWalkStacks) walks by recursion, children in child
// order depth first, in every node form. Slot 40, shared by every thread
// outside the job system, has no stacks: its walks always take the
// recursive form, so such threads may walk at the same time.

#include <memory>
#include <vector>

#include "engine/base/VxTypes.h"
#include "engine/math/VxShape.h"

class VxGeometry;
class VxStreamReader;

class cBVHCollision {
public:
    static constexpr u32 kMagic = 0x43485642;  // "BVHC"
    static constexpr u32 kVersion = 0x77b17b24;
    static constexpr u32 kHeaderSize = 64;
    static constexpr u32 kWideNodeSize = 112;
    static constexpr u32 kDualNodeSize = 80;
    static constexpr u32 kStackEntries = 255;
    static constexpr u32 kNestingLevels = 2;

    enum Kind : u32 { KIND_ONLINE = 0, KIND_WIDE = 1, KIND_DUAL = 2 };

    // Called for every candidate primitive: (context, query, primitive
    // number, null). A first-hit walk stops at the first non-zero result.
    using Callback = int (*)(void* context, const void* query, u32 primitive, void* reserved);

    // Four-wide node: per child the inner/leaf bits, the child's node index
    // or primitive number, and its box in four lanes.
    struct WideNode {
        u8 mKinds[4];  // bit 0 inner, bit 1 leaf (from byte i of the node)
        u16 mChild[4];
        f32 mMinX[4], mMinY[4], mMinZ[4], mMaxX[4], mMaxY[4], mMaxZ[4];
    };
    // Two-wide node: flags 1/2 child 0/1 inner, 4/8 child 0/1 leaf.
    struct DualNode {
        VxAABB mBox[2];
        u16 mChild[2];
        u8 mFlags;
    };

    // Online node: its box, its two leaves' primitive numbers, flags (1 and
    // 2: first and second child is a node, 4 and 8: first and second leaf
    // present) and the array indices of its child nodes.
    struct OnlineNode {
        VxAABB mBox{{kVxFloatMax, kVxFloatMax, kVxFloatMax, 0.0f}, {-kVxFloatMax, -kVxFloatMax, -kVxFloatMax, 0.0f}};
        u16 mPrimitive[2] = {0, 0};
        u8 mFlags = 0;
        u32 mChild[2] = {0, 0};
    };
    static constexpr u32 kMaxLevels = 24;

    // The state of an online build: the caller's boxes (not owned), the
    // node count, whether the structure has been built, and where each
    // level starts (counted from node 1; the entry after the last level
    // holds the number of tree nodes). Made by setPrimitiveCount; a new one
    // makes the next build lay the structure anew.
    class cWorkBuildOnlineFast {
    public:
        u8 mOwnsInput = 0;
        const VxAABB* mpBoxes = nullptr;
        u32 mNodeCount = 0;
        u8 mBuilt = 0;
        s32 mLevelStart[kMaxLevels + 1] = {};
        s32 mLevelCount = 0;
    };

    cBVHCollision();
    ~cBVHCollision();
    cBVHCollision(const cBVHCollision&) = delete;
    cBVHCollision& operator=(const cBVHCollision&) = delete;

    // Reads one block: header, then the nodes of a four-wide or two-wide
    // tree (an online block and any other kind carry none). False, with the
    // tree empty, for a wrong magic or version, a short read, a child index that does not lead further down the
    // array or that two nodes share, a leaf whose primitive number is not
    // below primitiveLimit, or a tree deeper than one walk stack holds. A
    // stored tree without nodes loads and reports nothing.
    bool load(VxStreamReader& reader, u32 primitiveLimit);
    void release();

    // Prepares an online build over count primitives. With recreateWork the
    // build state is made anew when there is none or the count shrinks
    // (online) or dropped (not online); an unchanged count changes nothing
    // more.
    void setPrimitiveCount(u32 count, bool recreateWork, bool online);
    // Builds the tree over the boxes (per primitive its minimum and
    // maximum), or, after the first build and without rebuild, refits the
    // same structure to them. The caller keeps the boxes alive: the walkers
    // test each leaf's box before reporting it.
    void buildOnlineFast(const VxAABB& bounds, const VxAABB* boxes, bool rebuild);
    const OnlineNode* getOnlineNodes() const { return mOnline.empty() ? nullptr : mOnline.data(); }
    const cWorkBuildOnlineFast* getWork() const { return mpWork.get(); }
    // The stored nodes of a two-wide tree (null for other kinds).
    const DualNode* getDualNodes() const { return mKind == KIND_DUAL ? mpDual.get() : nullptr; }
    u32 getOnlineNodeCount() const { return static_cast<u32>(mOnline.size()); }

    // How far outside its leaf's box, on any axis, a hit on a leaf's faces
    // can lie, as the mesh that owns the tree measures it (the largest float
    // while unmeasured).
    void setLeafReach(f32 reach) { mLeafReach = reach; }
    f32 getLeafReach() const { return mLeafReach; }
    // Calls visit (primitive, leaf box) for every leaf of a four-wide tree.
    template <class Visit>
    void forEachWideLeaf(Visit&& visit) const {
        if (mKind != KIND_WIDE || !mpWide) return;
        for (u32 i = 0; i < mNodeCount; ++i) {
            const WideNode& n = mpWide[i];
            for (u32 c = 0; c < 4; ++c)
                if (!(n.mKinds[c] & 1u) && (n.mKinds[c] & 2u))
                    visit(
                        static_cast<u32>(n.mChild[c]),
                        VxAABB{{n.mMinX[c], n.mMinY[c], n.mMinZ[c], 0.0f}, {n.mMaxX[c], n.mMaxY[c], n.mMaxZ[c], 0.0f}});
        }
    }

    u32 getKind() const { return mKind; }
    u32 getNodeCount() const { return mNodeCount; }
    u32 getPrimitiveCount() const { return mPrimitiveCount; }
    const VxAABB& getBounds() const { return mBounds; }
    // Bytes the block's nodes take in the file.
    u32 getNodeBytes() const;

    // First-hit and all-hits queries: segment (2), ray (3, four-wide only),
    // axis-aligned box (7) and vertical ray (21). Other shapes and kinds: 0.
    // The walks run on the stacks of slot (a thread slot, getThreadSlot);
    // without it, the calling thread's.
    int queryFirst(const VxGeometry* shape, void* context, Callback callback, const void* query) const;
    int query(const VxGeometry* shape, void* context, Callback callback, const void* query) const;
    int queryFirst(const VxGeometry* shape, void* context, Callback callback, const void* query, s32 slot) const;
    int query(const VxGeometry* shape, void* context, Callback callback, const void* query, s32 slot) const;

    // The walk stacks of every tree: kNestingLevels per thread slot, made
    // once by the collision system (a second call changes nothing) and
    // dropped with it. The nesting level the next walk of slot takes (0
    // past the table), for checks.
    static void createWalkStacks();
    static void destroyWalkStacks();
    static u32 getWalkNesting(s32 slot);
    // All hits near a segment: the leaves whose boxes, grown by margin on
    // every axis, the segment touches. These are among the leaves a box
    // query with the segment's box grown by margin finds, and come in the
    // same order; a four-wide tree is walked by the segment, the other kinds
    // by that box. With limit given, the four-wide walk reads it after each
    // leaf and, once it falls below 1, walks on only by the segment's part
    // from its start to that fraction of it.
    int querySegmentNear(const VxLineSegment& segment, f32 margin, const f32* limit, void* context, Callback callback,
                         const void* query) const;
    int querySegmentNear(const VxLineSegment& segment, f32 margin, const f32* limit, void* context, Callback callback,
                         const void* query, s32 slot) const;

    // Walks the whole tree. A stored tree: every inner child further down
    // the array with one parent, the depth within a walk stack, and each inner child's boxes inside the
    // box its parent gives it. A built tree: child indices inside the node
    // array, every node's box enclosing its children's and its leaves'
    // boxes, every primitive a leaf exactly once. False at the first thing
    // that does not hold. For debug checks and tests.
    bool validate() const;

private:
    int walk(const VxGeometry* shape, void* context, Callback callback, const void* query, bool first, s32 slot) const;
    int walkWide(const VxGeometry* shape, void* context, Callback callback, const void* query, bool first,
                 s32 slot) const;
    int recurseWide(u32 node, u8 passed, const VxGeometry* shape, const void* lanes, void* context, Callback callback,
                    const void* query, bool first) const;
    int walkWideNear(const VxLineSegment& segment, f32 margin, const f32* limit, void* context, Callback callback,
                     const void* query, s32 slot) const;
    int walkDual(const VxGeometry* shape, void* context, Callback callback, const void* query, bool first,
                 s32 slot) const;
    int walkOnline(const VxGeometry* shape, void* context, Callback callback, const void* query, bool first,
                   s32 slot) const;
    // The stackless forms of the two-child walks: children in child order,
    // depth first, on the machine stack.
    int recurseDual(u32 node, u8 passed, const VxGeometry* shape, void* context, Callback callback, const void* query,
                    bool first) const;
    int recurseOnline(u32 node, const VxGeometry* shape, void* context, Callback callback, const void* query,
                      bool first) const;
    void buildLevels(bool rebuild);
    bool checkStructure(u32 primitiveLimit) const;
    bool validateStored() const;
    bool validateOnline() const;

    u32 mKind = 0;
    VxAABB mBounds{};
    f32 mLeafReach = kVxFloatMax;
    u32 mNodeCount = 0;
    u32 mPrimitiveCount = 0;
    std::unique_ptr<WideNode[]> mpWide;
    std::unique_ptr<DualNode[]> mpDual;
    // The online build: node 0 copies the root; the tree proper runs from
    // node 1, level by level from the leaves up.
    std::vector<OnlineNode> mOnline;
    std::unique_ptr<cWorkBuildOnlineFast> mpWork;
    std::vector<u16> mPrimitiveIndices;
};

// Shape against box tests shared by the collision walkers (all inclusive).
bool collisionShapeTouchesBox(const VxGeometry* shape, const VxAABB& box);
// The four-lane separating-axis test of a segment against one box.
bool collisionSegmentTouchesBox(const VxLineSegment& seg, f32 minX, f32 minY, f32 minZ, f32 maxX, f32 maxY, f32 maxZ);
