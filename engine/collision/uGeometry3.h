#pragma once
// A unit with one joint group picked from an rGeometry3 (by unique ID or by
// index): each move updates the group on its model and mirrors the world
// shapes into the parts of an optional collision node.
// Runs on its move line.

#include "engine/collision/cCollisionNode.h"
#include "engine/collision/cGeometryJointGroup.h"
#include "engine/scene/cUnit.h"

class rGeometry3;
class uModel;

class uGeometry3 : public cUnit {
    VX_DTI_DECLARE(uGeometry3)

public:
    uGeometry3();
    ~uGeometry3() override;
    uGeometry3(const uGeometry3&) = delete;
    uGeometry3& operator=(const uGeometry3&) = delete;

    void registerProperties(VxPropertyList* list) override;
    void move() override;
    const char* getName() override { return "uGeometry3"; }
    // Nothing while a model carries the group; a total shift back at zero
    // restores the authored shapes; otherwise every shape moves by the
    // offset.
    void shiftOrigin(const VxVector4& offset, const VxVector4& total) override;

    void setResource(rGeometry3* resource);
    rGeometry3* getResource() const { return mpRGeometry; }
    // Ignored when unchanged or when the resource has no such group.
    void setUseGroupID(u32 id);
    void setUseGroupIndex(u32 index);
    u32 getUseGroupID() const { return static_cast<u32>(mUseGroupID); }
    u32 getUseGroupIndex() const { return static_cast<u32>(mUseGroupIndex); }
    nCollision::cGeometryJointGroup* getResourceGroup() const;
    // The resource's group copied into the unit's, keeping the model.
    void restoreGeometry();
    // Node parts from the group's world shapes, user pointers and listener
    // by mUserPtrUseMode.
    void syncColliderNode();
    // Takes ownership.
    void setColliderNode(nCollision::cCollisionNodeObject* node);

    rGeometry3* mpRGeometry = nullptr;
    nCollision::cGeometryJointGroup mGeometryGroup;
    nCollision::cCollisionNodeObject* mpColliderNode = nullptr;
    s32 mUseGroupID = -1;
    s32 mUseGroupIndex = -1;
    bool mFlgUseGroupID = true;
    u32 mUserPtrUseMode = 0;

private:
    VxObject* getResourceProperty() const;
    void setResourceProperty(VxObject* object);
    VxObject* getModelProperty() const;
    void setModelProperty(VxObject* object);
    VxObject* getNodeProperty() const { return mpColliderNode; }
    void setNodeProperty(VxObject* object);
};
