#pragma once
// The area system: the tree of area classes and the stack of live areas.
//
// The tree is built once, by the constructor, from the class registry: node
// 0 is the root ("AreaRoot", the cArea record); every class below cArea gets
// a node under the node of the class its getParentArea answers. Abstract
// classes get no node, but their subclasses do. The stack holds one area per
// level of the path from the root's child down to the current area.
// Requesting an area (requestArea, served by the next update once the top
// area has started, or changeArea at once) ends and deletes the levels that
// are not on the new path and creates the missing ones; each new area is
// polled with isReady every frame, started once and then updated every frame.
//
// The tree holds at most 512 nodes and the stack 8 levels: classes beyond
// the tree's room and paths deeper than the stack are refused with a log
// line on the error output.
//
// Main thread only.

#include <atomic>

#include "engine/core/cSystem.h"

class cArea;

class sArea : public cSystem {
    VX_DTI_DECLARE(sArea)

public:
    static constexpr u32 kMaxNodes = 512;
    static constexpr u32 kMaxLevels = 8;
    static constexpr const char* kRootName = "AreaRoot";

    // One node of the area tree.
    class AreaInfo : public VxObject {
        VX_DTI_DECLARE(AreaInfo)

    public:
        AreaInfo() = default;

        const char* mName = "";
        const VxDTI* mpDTI = nullptr;
        AreaInfo* mpParent = nullptr;
        AreaInfo* mpChild = nullptr;
        AreaInfo* mpNext = nullptr;
        AreaInfo* mpPrev = nullptr;
    };

    sArea();
    // Ends and deletes the stack from the top down.
    ~sArea() override;

    // The one area system, or null while none exists.
    static sArea* getInstance() { return sInstance.load(std::memory_order_acquire); }

    // mAreaPt, mpArea (indexed, 8 levels).
    void registerProperties(VxPropertyList* list) override;

    // ---- cSystem ----
    // Ends and deletes every area from the top down; no request, depth 0.
    void reset() override;
    // Polls, starts and updates the stack from level 0 up to the first area
    // that is not ready; then serves a pending request once the stack is
    // empty or its top area has started.
    void update() override;
    // "Reload", then one item per leaf of the tree that requests its area;
    // classes with the hidden attribute are left out with their subtrees.
    void buildDebugMenu(VxPropertyList* menu) override;

    // ---- The area system's own operations ----
    // Ends and deletes the stack from the top down and creates a fresh
    // instance of each class at its level; the new areas start again from
    // not ready.
    virtual void reload();
    // Stores the request for the next update (a later one replaces it).
    virtual void requestArea(const VxDTI* area);
    // Changes the stack at once to the path of the class. False, with the
    // stack unchanged, for a class that is not an area, a class the tree
    // has no room for, or a path deeper than the stack.
    virtual bool changeArea(const VxDTI* area);

    // ---- Reading the tree and the stack ----
    u32 getNodeCount() const { return mNodeCount; }
    const AreaInfo* getNode(u32 index) const { return index < mNodeCount ? &mNodes[index] : nullptr; }
    const AreaInfo* findNode(const VxDTI* area) const;
    u32 getDepth() const { return mAreaPt; }
    cArea* getArea(u32 level) const { return level < kMaxLevels ? mpArea[level] : nullptr; }
    cArea* getTopArea() const { return mAreaPt > 0 ? mpArea[mAreaPt - 1] : nullptr; }
    const VxDTI* getPendingRequest() const { return mpRequest; }

private:
    static std::atomic<sArea*> sInstance;

    void buildTree();
    void walkClasses(const VxDTI* first);
    void addClass(const VxDTI* dti);
    AreaInfo* findOrAddNode(const VxDTI* dti);
    static void appendChild(AreaInfo* parent, AreaInfo* child);
    void addMenuItems(VxPropertyList* menu, const AreaInfo* first);
    void requestNode(u32 index);
    // Ends and deletes the levels from the top down to `keep` (exclusive).
    void popTo(u32 keep);
    // A new area of the class at the level; null (logged) when the class
    // cannot be made or is no area.
    cArea* createArea(const VxDTI* dti, u32 level);
    void setAreaProperty(cArea* area, u32 level);
    u32 getLevelCount() const { return kMaxLevels; }

    AreaInfo mNodes[kMaxNodes];
    u32 mNodeCount = 0;
    u32 mAreaPt = 0;
    const VxDTI* mpRequest = nullptr;
    cArea* mpArea[kMaxLevels] = {};
    u32 mRefusedClasses = 0;
    const char* mpFirstRefused = nullptr;
};
