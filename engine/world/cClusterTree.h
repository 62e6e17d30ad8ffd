#pragma once
// The bounding-box tree a first-generation grass field builds over its
// clusters when it loads, so that the grass unit can cull whole groups of
// clusters at once. Each leaf holds one bound record whose data is one
// cluster; each inner node owns a record enclosing its children. The tree
// is built top-down by splitting the records at a balancing split value
// along x, z and y in turn, without sorting.
//
// Built while the resource loads, read-only afterwards; no lock.

#include "engine/core/VxArray.h"
#include "engine/core/VxObject.h"
#include "engine/math/VxShape.h"

class cClusterTree {
public:
    // Excludes no axis.
    static constexpr s32 kNoExcludedAxis = 128;

    class Bound : public VxObject {
    public:
        enum Ownership : u8 { OWN_NONE = 0, OWN_DELETE = 1, OWN_FREE = 2 };

        // The empty box, no data.
        Bound();
        Bound(const VxAABB& box, VxObject* data, u8 ownership);
        ~Bound() override;
        Bound(const Bound&) = delete;
        Bound& operator=(const Bound&) = delete;

        void registerProperties(VxPropertyList* list) override;
        // Component-wise union with another bound (all four lanes).
        void grow(const Bound& other);

        VxObject* mpData = nullptr;
        VxAABB mAABB;
        u8 mOwnership = OWN_NONE;
    };

    class Node {
    public:
        Node() = default;
        // Deletes the record, then the low and the high subtrees.
        virtual ~Node();
        Node(const Node&) = delete;
        Node& operator=(const Node&) = delete;

        bool isLeaf() const { return !mpHigh && !mpLow; }

        Bound* mpBound = nullptr;
        Node* mpHigh = nullptr;
        Node* mpLow = nullptr;
    };

    cClusterTree();
    // Deletes the tree and whatever records are still collected.
    virtual ~cClusterTree();
    cClusterTree(const cClusterTree&) = delete;
    cClusterTree& operator=(const cClusterTree&) = delete;

    // Builds the tree from the collected records, which then belong to the
    // nodes; the collection is emptied. Axis numbers: 0 x, 1 z, 2 y; the
    // root always splits along x.
    virtual void build(s32 excludedAxis);
    // Deletes the tree and the collected records.
    void clear();

    // Reorders count (at least 3) records so that those whose key
    // (min + max on the axis component) lies below a balancing split value
    // come first; returns their number, or (count + 1) / 2 when one side
    // would be empty.
    static u32 partition(Bound** records, u32 count, u32 component);

    u32 mLeafCount = 0;
    Node* mpRoot = nullptr;
    VxArray mBounds;

private:
    static Node* buildNode(Bound** records, u32 count, s32 axis, s32 excluded);
};
