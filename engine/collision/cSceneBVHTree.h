#pragma once
// The scene system's box tree (cSceneTree) as a dynamic bounding-volume
// tree: each leaf is a cDynamicBVHCollision node, so the leaf handles the
// scene keeps are the tree's nodes; moves re-insert from the root. Filled
// into the scene's tree hook while the engine loads. Threads as the scene's
// trees: changed under the scene lock, queried while nothing changes it.

#include "engine/collision/cDynamicBVHCollision.h"
#include "engine/render/scene/cSceneTree.h"

class cSceneBVHTree : public cSceneTree {
public:
    void* insertLeaf(const VxAABB& box, void* user) override;
    const VxAABB& getLeafBox(const void* leaf) const override;
    void moveLeaf(const VxAABB& box, void* leaf) override;
    void removeLeaf(void* leaf) override;
    void collisionTreeClear() override { mTree.collisionTreeClear(); }
    void collisionTreeShiftOrigin(const VxVector4& offset) override { mTree.collisionTreeShiftOrigin(offset); }
    bool collisionTreeHasRoot() const override { return mTree.collisionTreeHasRoot(); }
    u32 getLeafNum() const override { return mTree.getLeafNum(); }
    bool validate() const override { return mTree.validate(); }
    void querySphere(const VxSphere& sphere, void* context, Visit visit) const override;
    void queryBox(const VxAABB& box, void* context, Visit visit) const override;

    const cDynamicBVHCollision& getTree() const { return mTree; }

private:
    cDynamicBVHCollision mTree;
};
