#pragma once
// Adds a fixed offset to one joint's pose in its parent's space: a scale
// along the joint's own axes, a rotation of three Euler angles in degrees
// (rotation orders 0-5; others rotate nothing) and a translation, faded in
// by the blend weight. Threads as uConstraint.

#include "engine/animation/uConstraint.h"

class rCnsJointOffset;

class uCnsJointOffset : public uConstraint {
    VX_DTI_DECLARE(uCnsJointOffset)

public:
    uCnsJointOffset() = default;
    ~uCnsJointOffset() override;
    uCnsJointOffset(const uCnsJointOffset&) = delete;
    uCnsJointOffset& operator=(const uCnsJointOffset&) = delete;

    void registerProperties(VxPropertyList* list) override;
    void apply(uModel::Joint* joint, uModel* model) override;
    void update() override { attachJointNo(getModel(), mJointNo); }
    void remove() override { detachJoint(); }
    // Takes the settings and attaches when a model is bound.
    void setResource(cResource* resource) override;
    cResource* getResource() const override;
    void setJoints(uModel::Joint* const* joints, u32 count) override;
    // Stores the number and attaches when a model is bound.
    void setJointNo(s32 number);

    VxVector4 mRot{0, 0, 0, 0};
    VxVector4 mScl{1, 1, 1, 0};
    VxVector4 mTrans{0, 0, 0, 0};
    u32 mOrder = 0;
    rCnsJointOffset* mpCnsJointOffsetRes = nullptr;
    u32 mJointNo = 0;

private:
    s32 getJointProperty() const { return static_cast<s32>(mJointNo); }
};
