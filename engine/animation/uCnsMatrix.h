#pragma once
// Forces one joint to a given world matrix. At full blend weight the joint
// takes the matrix; below it the joint is interpolated towards it in its
// parent's frame. Two switches keep the joint's own translation or its own
// rotation rows. Threads as uConstraint.

#include "engine/animation/uConstraint.h"

class rCnsMatrix;

class uCnsMatrix : public uConstraint {
    VX_DTI_DECLARE(uCnsMatrix)

public:
    uCnsMatrix() = default;
    ~uCnsMatrix() override;
    uCnsMatrix(const uCnsMatrix&) = delete;
    uCnsMatrix& operator=(const uCnsMatrix&) = delete;

    void registerProperties(VxPropertyList* list) override;
    // The imposed matrix moves with the world origin.
    void shiftOrigin(const VxVector4& offset, const VxVector4& second) override;
    void apply(uModel::Joint* joint, uModel* model) override;
    void update() override { attachJointNo(getModel(), mJointNo); }
    void remove() override { detachJoint(); }
    void setResource(cResource* resource) override;
    cResource* getResource() const override;
    void setJoints(uModel::Joint* const* joints, u32 count) override;

    // Stores the number; false without a model or when the attach fails.
    bool setJointNo(u32 jointNo);
    void setup(uModel* model, u32 jointNo, u32 priority);
    // The matrix the joint takes.
    void setMatrix(const VxMatrix& m) { mMat = m; }

    bool mApplyTrans = true;
    bool mApplyRot = true;
    rCnsMatrix* mpCnsMatrixRes = nullptr;
    u32 mJointNo = 0;
    VxMatrix mMat = vxIdentity();

private:
    s32 getJointProperty() const { return static_cast<s32>(mJointNo); }
    void setJointProperty(s32 v) { setJointNo(static_cast<u32>(v)); }
};
