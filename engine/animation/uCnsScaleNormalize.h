#pragma once
// Removes scale from one joint: after the model has posed it, the joint's
// three axis rows are brought to unit length; orientation and position
// stay. Threads as uConstraint.

#include "engine/animation/uConstraint.h"

class rCnsScaleNormalize;

class uCnsScaleNormalize : public uConstraint {
    VX_DTI_DECLARE(uCnsScaleNormalize)

public:
    uCnsScaleNormalize() = default;
    ~uCnsScaleNormalize() override;
    uCnsScaleNormalize(const uCnsScaleNormalize&) = delete;
    uCnsScaleNormalize& operator=(const uCnsScaleNormalize&) = delete;

    void registerProperties(VxPropertyList* list) override;
    void apply(uModel::Joint* joint, uModel* model) override;
    void update() override;
    void remove() override { detachJoint(); }
    void setResource(cResource* resource) override;
    cResource* getResource() const override;
    void setJoints(uModel::Joint* const* joints, u32 count) override;

    // A number the model lacks changes nothing.
    void setJointNo(u32 jointNo);
    u32 getJointNo() const { return mJointNo; }

    rCnsScaleNormalize* mpResource = nullptr;
    u32 mJointNo = 0;
};
