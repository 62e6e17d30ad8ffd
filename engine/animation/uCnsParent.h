#pragma once
// Makes one joint follow one joint of another model (the parent model) in
// world space: position (mAttr bit 1), orientation (2) and scale (4) are
// each taken from the parent joint by choice, and the result is faded in
// by the blend weight. The constraint attaches to its own joint when
// "Joint" is written or through setJoints. A parent model that is no
// longer new or active is dropped at the next move. Threads as uConstraint.

#include "engine/animation/uConstraint.h"

class rCnsParent;

// The matrix a joint takes from a followed joint: each axis row the
// followed direction (orient), the followed length (scale), both or
// neither; the followed position (position) or its own.
VxMatrix cnsFollowMatrix(const VxMatrix& own, const VxMatrix& followed, bool orient, bool scale, bool position);

class uCnsParent : public uConstraint {
    VX_DTI_DECLARE(uCnsParent)

public:
    static constexpr u16 ATTR_POSITION = 0x1;
    static constexpr u16 ATTR_ORIENTATION = 0x2;
    static constexpr u16 ATTR_SCALE = 0x4;

    uCnsParent() = default;
    ~uCnsParent() override;
    uCnsParent(const uCnsParent&) = delete;
    uCnsParent& operator=(const uCnsParent&) = delete;

    void registerProperties(VxPropertyList* list) override;
    void move() override;
    u32 getDependJointNum() const override { return getDependJoint(0) ? 1u : 0u; }
    uModel::Joint* getDependJoint(u32 index) const override;
    void apply(uModel::Joint* joint, uModel* model) override;
    void remove() override { detachJoint(); }
    // Takes the settings; attaches at the next "Joint" write or setJoints.
    void setResource(cResource* resource) override;
    cResource* getResource() const override;
    void setJoints(uModel::Joint* const* joints, u32 count) override;

    // Stores the low 8 bits and attaches to the number (detached when the
    // model lacks it).
    void setJointNo(s32 number);

    rCnsParent* mpCnsParentRes = nullptr;
    uModel* mpParentModel = nullptr;
    u16 mAttr = 7;
    u8 mJointNo = 0;
    u8 mpParentJoint = 0;

private:
    s32 getJointProperty() const { return mJointNo; }
    s32 getParentJointProperty() const { return mpParentJoint; }
    void setParentJointProperty(s32 v) { mpParentJoint = static_cast<u8>(v); }
    u32 getAttrProperty() const { return mAttr; }
    void setAttrProperty(u32 v) { mAttr = static_cast<u16>(v); }
};
