#pragma once
// The engine's dynamic tree of axis-aligned boxes: a binary tree whose
// leaves carry one box and one user pointer each, built by insertion and
// kept tight by refitting, for sets of boxes that change every frame. The
// tree never looks at its user pointers; callers keep the leaf that
// insertion returns as their handle and pass it back to move or remove.
//
// Nodes are recycled: freed nodes go to the reserve (one block made by
// collisionTreeReserve) or to the pool, and node allocation takes from the
// reserve first, then the pool, then the heap of the node class.
//
// Queries walk the tree with per-thread traversal stacks (three nesting
// levels for each of the 41 thread slots of getThreadSlot), which the
// collision system creates once for the whole program. A query started
// from another query's callback takes the next level; a query nested
// deeper than three, or one made while the stacks do not exist, walks by
// recursion instead.
//
// Not locked: any number of threads may query a tree while nobody changes
// it; changes need exclusive use.

#include "engine/collision/VxArrayEx.h"
#include "engine/collision/cAllocaterIntermediate.h"
#include "engine/math/VxShape.h"

class VxGeometry;

class cDynamicBVHCollision : public VxObject {
    VX_DTI_DECLARE(cDynamicBVHCollision)

public:
    class Node : public nCollision::cAllocaterIntermediate {
        VX_DTI_DECLARE(Node)

    public:
        // No parent, no children, the empty box (+max to -max).
        Node();
        // Destroys an internal node's whole subtree with it; a leaf's user
        // pointer is never touched.
        ~Node() override;
        Node(const Node&) = delete;
        Node& operator=(const Node&) = delete;

        // "mpParent" (classref), "mpChild" (classref, two entries: an
        // internal node's children, null for a leaf), "mAABB" (aabb).
        void registerProperties(VxPropertyList* list) override;

        bool isLeaf() const { return mpChild[1] == nullptr; }
        void* getUserData() const { return reinterpret_cast<void*>(mpChild[0]); }
        // Box (w words 0) and user pointer; no parent, no second child.
        void initLeaf(const VxAABB& box, void* userPointer);

        Node* mpParent = nullptr;
        // Internal node: both children. Leaf: the user pointer, then null.
        Node* mpChild[2] = {nullptr, nullptr};
        VxAABB mAABB;

    private:
        Node* getChildProperty(u32 index) const;
        u32 getChildCount() const { return 2; }
    };

    // Called for every leaf a query finds: (context, the query's shape, the
    // leaf's user pointer, the query's user argument).
    using QueryCallback = int (*)(void* context, const VxGeometry* shape, void* userPointer, void* userArgument);

    enum MoveMode : u32 {
        MOVE_REFIT = 0,  // refit the ancestors; the shape of the tree stays
        MOVE_LOCAL = 1,  // re-insert below the first ancestor that still encloses, if the parent does not
        MOVE_REINSERT = 2,  // re-insert from the root
    };

    static constexpr u32 kNestingLevels = 3;

    cDynamicBVHCollision() = default;
    // Frees every node, the pooled ones and the reserve.
    ~cDynamicBVHCollision() override;
    cDynamicBVHCollision(const cDynamicBVHCollision&) = delete;
    cDynamicBVHCollision& operator=(const cDynamicBVHCollision&) = delete;

    // "mpRoot", "mLeafNum", "mUpdateBackNum", "mNoUseNodeArray",
    // "mReservedNodeNoUseNum", "mReservedNodeNoUseMax".
    void registerProperties(VxPropertyList* list) override;

    // A new leaf with the box and the user pointer: the caller's handle.
    // Null, with the tree unchanged, for a box with a NaN or a minimum above
    // its maximum, or when no node can be had.
    Node* collisionTreeInsert(const VxAABB& box, void* userPointer);
    // Removes the leaf and recycles its nodes.
    void collisionTreeRemove(Node* leaf);
    // Gives the leaf a new box and restores the tree in the given mode
    // (MoveMode; any other mode only stores the box). A box equal to the
    // stored one changes nothing. False, with nothing changed, for a box
    // that insertion refuses. A re-insertion that could not recycle its
    // node refits instead, keeping the leaf where it is.
    bool collisionTreeMove(const VxAABB& box, Node* leaf, u32 mode);

    // Calls the callback for every leaf whose box passes the shape's box
    // test, walking with the traversal stack of the thread slot (-1: the
    // calling thread's, getThreadSlot) and of the slot's next nesting level;
    // child 1's leaves come before child 0's. Returns the OR of the results,
    // or with stopAtFirst the first non-zero result, where the walk ends.
    // Shapes: line segment, ray, sphere, capsule, axis-aligned box, oriented
    // box and vertical ray; any other kind returns 0 without a call.
    int collisionTreeQuery(const VxGeometry* shape, void* context, QueryCallback callback, void* userArgument,
                           bool stopAtFirst, s32 threadSlot = -1) const;
    // The same query by recursion, child 0 first; uses no work area.
    int collisionTreeQueryRecursive(const VxGeometry* shape, void* context, QueryCallback callback, void* userArgument,
                                    bool stopAtFirst) const;

    bool collisionTreeHasRoot() const { return mpRoot != nullptr; }
    // Makes a block of count nodes that node allocation takes first (0: no
    // reserve). Refused while a reserved node is in use, or when the block
    // cannot be allocated; a reserve that is replaced is freed.
    bool collisionTreeReserve(u32 count);
    // Destroys every node (reserved nodes go back to the reserve) and the
    // pooled ones, and frees the pool's storage; the tree is empty.
    void collisionTreeClear();
    // Hands every node of the tree to the reserve or the pool; the tree is
    // empty.
    void collisionTreeReleaseAll();
    // Destroys the pooled nodes and frees the pool's storage.
    void collisionTreePurgePool();
    // Adds the offset to the box of every node.
    void collisionTreeShiftOrigin(const VxVector4& offset);

    // The internal steps. InsertLeaf links a detached leaf below start (the
    // root when null); false, with the tree unchanged, when the new parent
    // node cannot be had. RemoveLeaf unlinks the leaf, recycles its parent
    // and, with free, the leaf; otherwise the leaf keeps its box and user
    // pointer for a later insertion.
    bool collisionTreeInsertLeaf(Node* start, Node* leaf);
    void collisionTreeRemoveLeaf(Node* leaf, bool free);
    // A node from the reserve, else the pool, else the heap; null when the
    // heap has none.
    Node* collisionTreeAllocNode();
    // Clears the node's links and puts it on the reserve (a reserved node)
    // or the pool; a node the pool cannot take is destroyed. Null is ignored.
    void collisionTreeFreeNode(Node* node);

    bool isReservedNode(const Node* node) const;
    // Walks the whole tree: the root has no parent, every internal node has
    // two children that name it as their parent and lie inside its box,
    // the leaves add up to the leaf count, and the reserve's free nodes lie
    // in its block and are bare. A box stored by a move in a mode that
    // restores nothing may stick out of its parent until the next refit:
    // check after the tree's own operations. False at the first thing that
    // does not hold. For debug checks and tests.
    bool validate() const;
    u32 getLeafNum() const { return mLeafNum; }
    Node* getRoot() const { return mpRoot; }

    // Memory from the tree class's allocator, for owners that place trees
    // themselves. Null when the allocator has none.
    static void* allocBlock(u32 size, u32 align);
    static void freeBlock(void* block);

    // The traversal stacks shared by every tree (the collision system
    // creates, resets and destroys them). Create does nothing when they
    // exist; reset frees every stack's entries; destroy frees the stacks.
    static void collisionTreeCreateWorkAreas();
    static void collisionTreeResetWorkAreas();
    static void collisionTreeDestroyWorkAreas();

    Node* mpRoot = nullptr;
    s32 mUpdateBackNum = -1;  // kept for owners; no operation depends on it
    u32 mLeafNum = 0;
    Node* mpReserveBlock = nullptr;
    Node** mppReserveFreeList = nullptr;  // stack of the free reserved nodes
    u32 mReservedNodeNoUseNum = 0;
    u32 mReservedNodeNoUseMax = 0;
    VxCollisionUtil::VxArrayEx mNoUseNodeArray;  // pool of free nodes outside the reserve

private:
    void refitUpward(Node* node);
    void reinsert(Node* leaf, Node* start);
    void releaseReserve();
    void destroyNodes();
};

// The box enclosing both boxes (w words 0).
void unionAABB(VxAABB& out, const VxAABB& a, const VxAABB& b);
// A vertical ray (origin x, y, z; the sign of w its direction) against a
// box: inside the box's x and z ranges and, upwards (w >= 0), not above the
// box's top, downwards not below its bottom.
bool testRayYAABB(const VxRayY& ray, const VxAABB& box);
