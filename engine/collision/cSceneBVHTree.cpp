/*
 * Adapts the dynamic bounding-volume tree to the scene's tree interface. Leaves travel as untyped
 * handles that are cast back to tree nodes, so a handle must come from insertLeaf of the same
 * tree. The two queries wrap their shape and pass visitSceneLeaf, which forwards to the scene's
 * visitor.
 */
#include "engine/collision/cSceneBVHTree.h"

#include "engine/collision/VxGeometry.h"
#include "engine/render/scene/SceneHooks.h"

namespace {

struct SceneTreeVisit {
    void* context;
    cSceneTree::Visit visit;
};

int visitSceneLeaf(void* context, const VxGeometry*, void* user, void*) {
    const auto& v = *static_cast<const SceneTreeVisit*>(context);
    return v.visit(v.context, user);
}

// The constant exists for its initialiser, which fills the scene's create hook during static
// initialisation.
[[maybe_unused]] const bool kSceneTreeHooks = [] {
    nSceneHooks::trees().create = []() -> cSceneTree* { return new cSceneBVHTree; };
    return true;
}();

}  // namespace

void* cSceneBVHTree::insertLeaf(const VxAABB& box, void* user) { return mTree.collisionTreeInsert(box, user); }

const VxAABB& cSceneBVHTree::getLeafBox(const void* leaf) const {
    return static_cast<const cDynamicBVHCollision::Node*>(leaf)->mAABB;
}

void cSceneBVHTree::moveLeaf(const VxAABB& box, void* leaf) {
    mTree.collisionTreeMove(box, static_cast<cDynamicBVHCollision::Node*>(leaf), cDynamicBVHCollision::MOVE_REINSERT);
}

void cSceneBVHTree::removeLeaf(void* leaf) {
    mTree.collisionTreeRemove(static_cast<cDynamicBVHCollision::Node*>(leaf));
}

void cSceneBVHTree::querySphere(const VxSphere& sphere, void* context, Visit visit) const {
    VxGeomSphere shape;
    shape.mSphere = sphere;
    // The visitor and its context lie on the stack, so their address is good only until the query
    // returns.
    SceneTreeVisit v{context, visit};
    mTree.collisionTreeQuery(&shape, &v, &visitSceneLeaf, nullptr, false);
}

void cSceneBVHTree::queryBox(const VxAABB& box, void* context, Visit visit) const {
    VxGeomAABB shape;
    shape.mAABB = box;
    SceneTreeVisit v{context, visit};
    mTree.collisionTreeQuery(&shape, &v, &visitSceneLeaf, nullptr, false);
}
