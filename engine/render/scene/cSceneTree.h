#pragma once
// A tree of boxes that the scene system keeps its local lights and point and
// line winds in, each leaf carrying the unit it stands for. The scene system
// owns this interface and asks nSceneHooks::trees() for the trees behind it;
// the collision system supplies them. Changed under the scene lock, queried
// from the recording threads while nothing changes it.

#include "engine/base/VxTypes.h"
#include "engine/math/VxShape.h"

class cSceneTree {
public:
    // Called with the user pointer of each leaf whose box the query shape
    // touches.
    using Visit = int (*)(void* context, void* user);

    virtual ~cSceneTree() = default;

    // A new leaf for the box, or null when none could be made.
    virtual void* insertLeaf(const VxAABB& box, void* user) = 0;
    // The leaf's box, and its move to a new box (re-inserted from the root).
    virtual const VxAABB& getLeafBox(const void* leaf) const = 0;
    virtual void moveLeaf(const VxAABB& box, void* leaf) = 0;
    virtual void removeLeaf(void* leaf) = 0;
    // Forgets every leaf and node.
    virtual void collisionTreeClear() = 0;
    virtual void collisionTreeShiftOrigin(const VxVector4& offset) = 0;
    virtual bool collisionTreeHasRoot() const = 0;
    virtual u32 getLeafNum() const = 0;
    // Walks the whole tree; false at the first link or box that does not
    // hold (a tree without a walker: true). For debug checks.
    virtual bool validate() const { return true; }
    // Visits the leaves that touch a sphere or a box.
    virtual void querySphere(const VxSphere& sphere, void* context, Visit visit) const = 0;
    virtual void queryBox(const VxAABB& box, void* context, Visit visit) const = 0;
};
