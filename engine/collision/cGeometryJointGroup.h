#pragma once
// A collision node of joint geometries that follows one model: it hands
// the model to each geometry, drops it once the model is neither new nor
// active, and, with a motion sequence support, switches itself on and off
// with the model's motion. Activation collapses the swept spheres so that
// none spans the time the group was off. The group's thread only.

#include <memory>

#include "engine/collision/VxArrayEx.h"
#include "engine/collision/cCollisionNode.h"

class uModel;

namespace nCollision {

class cGeometryJoint;
class cMotionSequenceSupport;

class cGeometryJointGroup : public cCollisionNode {
    VX_DTI_DECLARE(cGeometryJointGroup)

public:
    cGeometryJointGroup();
    ~cGeometryJointGroup() override;

    void registerProperties(VxPropertyList* list) override;

    // Drops a model that left the new and active states, follows the
    // sequence support, then the node's update.
    void update() override;
    void copy(const cObjectBase& other) override { copyFrom(other, false, true, true); }
    void setActive(bool active) override;
    void copyFrom(const cObjectBase& other, bool, bool deep) override { copyFrom(other, deep, true, true); }
    virtual void copyFrom(const cObjectBase& other, bool deepGeometries, bool copyFree, bool copyFreeObject);
    // Gives an existing joint geometry the group's model and free-object
    // class.
    virtual void setupGeometry(s32 index);

    s32 addGeometry(VxGeometry* shape, bool copyShape) override;
    s32 setGeometry(VxGeometry* shape, s32 index, bool copyShape) override;
    s32 insertGeometry(VxGeometry* shape, s32 index, bool copyShape) override;

    void setModel(uModel* model);
    uModel* getModel() const { return mpModel; }
    cGeometryJoint* getJointGeometry(s32 index) const;

    u32 getUniqueIDNum() const { return mUniqueIDNum; }
    u32 getUniqueID(u32 index) const { return index < mUniqueIDNum ? mpUniqueID[index] : 0u; }
    void setUniqueID(u32 value, u32 index) {
        if (index < mUniqueIDNum) mpUniqueID[index] = value;
    }
    bool resizeUniqueID(u32 count);

    u32 Free0 = 0, Free1 = 0, Free2 = 0, Free3 = 0;
    VxObject* mpFreeObject = nullptr;
    uModel* mpModel = nullptr;
    u32 ID = 0xFFFFFFFFu;
    cMotionSequenceSupport* mpMotionSequenceSupport = nullptr;
    VxCollisionUtil::VxDtiObject mGeometryFreeObjectDTI;

private:
    u32 mUniqueIDNum = 0;
    std::unique_ptr<u32[]> mpUniqueID;
};

}  // namespace nCollision
