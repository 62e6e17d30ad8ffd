#pragma once
// Keeps one joint's rotation relative to its parent within per-axis angle
// limits: the rotation in the parent's frame is taken as Euler angles in a
// chosen order (0-5), the selected axes are clamped, the rotation is
// rebuilt and blended into the joint by the blend weight. An order above 5
// switches the limiting off (the joint is only blended). Limits are radians
// inside, degrees through the properties. Threads as uConstraint.

#include "engine/animation/uConstraint.h"
#include "engine/math/VxConstants.h"

class rCnsRotateLimit;

class uCnsRotateLimit : public uConstraint {
    VX_DTI_DECLARE(uCnsRotateLimit)

public:
    uCnsRotateLimit() = default;
    ~uCnsRotateLimit() override;
    uCnsRotateLimit(const uCnsRotateLimit&) = delete;
    uCnsRotateLimit& operator=(const uCnsRotateLimit&) = delete;

    void registerProperties(VxPropertyList* list) override;
    void apply(uModel::Joint* joint, uModel* model) override;
    // Detaches, then attaches to the configured joint when the model has it.
    void update() override;
    void remove() override { detachJoint(); }
    // Takes the settings as they are; attaches at the next update.
    void setResource(cResource* resource) override;
    cResource* getResource() const override;
    void setJoints(uModel::Joint* const* joints, u32 count) override;
    // Clamps the angles (x, y, z) of the axes selected by mAxis.
    virtual void clampRotation(VxVector4* angles) const;

    bool setJointNo(u32 jointNo);
    // Limits in degrees; the setters clamp the maximum to [0, 180] and the
    // minimum to [-180, 0].
    VxVector4 getRotMax() const;
    VxVector4 getRotMin() const;
    void setRotMax(const VxVector4& degrees);
    void setRotMin(const VxVector4& degrees);

    rCnsRotateLimit* mpResource = nullptr;
    VxVector4 mRotMax{kVxPi, kVxPi, kVxPi, 0.0f};
    VxVector4 mRotMin{-kVxPi, -kVxPi, -kVxPi, 0.0f};
    u8 mJointNo = 0;
    u8 mOrder = 3;
    u8 mAxis = 7;

private:
    u32 getJointProperty() const { return mJointNo; }
    void setJointProperty(u32 v) { setJointNo(v); }
    u32 getOrderProperty() const { return mOrder; }
    void setOrderProperty(u32 v) { mOrder = static_cast<u8>(v & 0xFu); }
    u32 getAxisProperty() const { return mAxis; }
    void setAxisProperty(u32 v) { mAxis = static_cast<u8>(v & 0xFu); }
};
