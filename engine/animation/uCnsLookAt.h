#pragma once
// Turns one joint so that a chosen axis points at a target while a second
// axis keeps as close as it can to the joint's current direction of that
// axis. The target is a position in world space, in another model's space
// or in the space of one of its joints. The result is blended into the
// joint by the blend weight; the joint keeps its axis scales.
//
// Axis codes 0-5: +X, +Y, +Z, -X, -Y, -Z. mAxisFlags is what apply reads:
// bits 0-2 the up axis (1 X, 2 Y, 4 Z), 0x8 up negated, bits 4-6 the look
// axis (0x10 X, 0x20 Y, 0x40 Z), 0x80 look negated, bits 8-11 the up row.
// Threads as uConstraint.

#include "engine/animation/uConstraint.h"

class rCnsLookAt;

class uCnsLookAt : public uConstraint {
    VX_DTI_DECLARE(uCnsLookAt)

public:
    uCnsLookAt() = default;
    ~uCnsLookAt() override;
    uCnsLookAt(const uCnsLookAt&) = delete;
    uCnsLookAt& operator=(const uCnsLookAt&) = delete;

    void registerProperties(VxPropertyList* list) override;
    // Drops a target model that is no longer new or active, then the blend step.
    void move() override;
    // A world-space target moves with the world origin.
    void shiftOrigin(const VxVector4& offset, const VxVector4& second) override;
    u32 getDependJointNum() const override { return mpTargetModel ? 1u : 0u; }
    uModel::Joint* getDependJoint(u32 index) const override;
    void apply(uModel::Joint* joint, uModel* model) override;
    void update() override { attachJointNo(getModel(), mJointNo); }
    void remove() override { detachJoint(); }
    void setResource(cResource* resource) override;
    cResource* getResource() const override;
    void setJoints(uModel::Joint* const* joints, u32 count) override;

    // Takes the settings of a resource (the class is not checked here).
    void applyResource(cResource* resource);
    void setup(uModel* model, cResource* resource, uModel* targetModel);
    bool setJointNo(u32 jointNo);
    // Codes above 5 are stored but leave the axes apply uses.
    void setDir(u32 code);
    void setUp(u32 code);
    void setTargetModel(uModel* model) { mpTargetModel = model; }
    void setTargetJointNo(u32 number) { mTargetJointNo = static_cast<u8>(number); }
    // The target in world space through the target's full matrix, and back
    // (the inverse of an orthonormal matrix).
    VxVector4 getTargetWorldPos() const { return targetToWorld(mpTargetModel, mTargetJointNo, mTargetPos); }
    void setTargetWorldPos(const VxVector4& p) { mTargetPos = worldToTarget(mpTargetModel, mTargetJointNo, p); }
    // The same for any target: a position in the space of the model's
    // joint (or of the model without that joint; world space without a
    // model) to world space, and back.
    static VxVector4 targetToWorld(uModel* model, u32 jointNo, const VxVector4& pos);
    static VxVector4 worldToTarget(uModel* model, u32 jointNo, const VxVector4& p);

    uModel* mpTargetModel = nullptr;
    VxVector4 mTargetPos{0, 0, 0, 0};
    VxVector4 mTargetWorldPos{0, 0, 0, 0};
    rCnsLookAt* mpCnsLookAtRes = nullptr;
    u8 mDir = 2;
    u8 mUp = 1;
    u8 mJointNo = 0;
    u8 mTargetJointNo = 255;
    u32 mAxisFlags = 0x142;

private:
    s32 getJointProperty() const { return mJointNo; }
    void setJointProperty(s32 v);
    u8 getDirProperty() const { return mDir; }
    void setDirProperty(u8 v) { setDir(v); }
    u8 getUpProperty() const { return mUp; }
    void setUpProperty(u8 v) { setUp(v); }
    uModel* getTargetModelProperty() const { return mpTargetModel; }
    void setTargetModelProperty(uModel* m) { mpTargetModel = m; }
    s32 getTargetJointProperty() const { return mTargetJointNo; }
    void setTargetJointProperty(s32 v) { mTargetJointNo = static_cast<u8>(v); }
};
