#pragma once
// Tree tasks of the AI framework: cAITreeBase keeps a node array whose nodes
// hold item lists (a key word and an object each); cAIQuadTree is the
// complete quad tree over an axis-aligned box (1 + 4 + 16 + ... nodes).
// Data holders used on the thread that owns them.

#include <vector>

#include "engine/ai/cAITask.h"
#include "engine/math/VxShape.h"

class cAITreeBase : public cAITask {
    VX_DTI_DECLARE(cAITreeBase)

public:
    struct Item {
        u32 mKey = 0;
        VxObject* mpObject = nullptr;
    };

    class Node : public VxObject {
        VX_DTI_DECLARE(Node)

    public:
        // Replaces the items by `count` zeroed ones.
        void resizeItems(u32 count) { mItems.assign(count, Item{}); }
        u32 getItemCount() const { return static_cast<u32>(mItems.size()); }
        Item* getItem(u32 index) { return index < mItems.size() ? &mItems[index] : nullptr; }
        const Item* getItem(u32 index) const { return index < mItems.size() ? &mItems[index] : nullptr; }

    private:
        std::vector<Item> mItems;
    };

    u32 getNodeCount() const { return static_cast<u32>(mNodes.size()); }
    Node* getNode(u32 index) { return index < mNodes.size() ? &mNodes[index] : nullptr; }
    const Node* getNode(u32 index) const { return index < mNodes.size() ? &mNodes[index] : nullptr; }

    u8 mLevelCount = 0;
    u8 mCellsPerSide = 0;
    u8 mFlag = 1;

protected:
    std::vector<Node> mNodes;
};

class cAIQuadTree : public cAITreeBase {
    VX_DTI_DECLARE(cAIQuadTree)

public:
    // The deepest tree whose cells per side (2^(n-1)) fit the u8 field.
    static constexpr u32 kMaxLevels = 8;

    // Builds the nodes of `levels` levels over the box; false (nothing
    // changed) for more than kMaxLevels levels.
    bool build(const VxVector4& minimum, const VxVector4& maximum, u32 levels, u8 flag);
    VxAABB getBounds() const;
    // Nodes of a tree of n levels: 1 + 4 + ... + 4^(n-1).
    static u32 nodeCountFor(u32 levels);

    u8 mBuilt = 0;
    VxVector4 mOrigin{0.0f, 0.0f, 0.0f, 0.0f};
    VxVector4 mSize{0.0f, 0.0f, 0.0f, 0.0f};
};
