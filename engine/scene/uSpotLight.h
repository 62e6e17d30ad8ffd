/*
 * Declares three uLight subclasses whose public fields are the settings and whose updateKind
 * derives bounds, constants and techniques from them. The fields can be written directly, as
 * nothing derived changes until updateKind runs. The spot and capsule lights can hang from a
 * parent unit, which makes their positions local to it, while the cuboid light is placed in world
 * space. Only the spot light stores its derived placement, for its getters and its spherical
 * harmonics.
 */
#pragma once
// The local lights with a shape: the spot light (a cone from mPos along
// mDir, or aimed at a target point), the capsule light (between two ends)
// and the cuboid light (a box projected from mPos along mDir).

#include "engine/scene/UnitLink.h"
#include "engine/scene/uLight.h"

class uSpotLight : public uLight {
    VX_DTI_DECLARE(uSpotLight)

public:
    uSpotLight();
    void registerProperties(VxPropertyList* list) override;
    void shiftOrigin(const VxVector4& offset, const VxVector4& second) override;
    bool getRangeOBB(VxMatrix* coord, VxVector4* extent) override;
    void setRangeOBB(const VxMatrix& coord, const VxVector4& extent) override;
    // For a model inside the cone: directional along the light, fading with
    // distance and towards the cone's edge.
    bool getSphericalHarmonics(cDraw* draw, const VxVector4& sphere, f32* out) override;

    cUnit* getParent() const { return mParent.get(); }
    void setParent(cUnit* unit) { mParent = unit; }
    cUnit* getTarget() const { return mTarget.get(); }
    void setTarget(cUnit* unit) { mTarget = unit; }
    bool getLimitRange() const { return (getAttr() & ATTR_LIMIT_RANGE) != 0; }
    // Changes this one bit and hands the other attributes back as they were.
    void setLimitRange(bool on) { setAttr(on ? getAttr() | ATTR_LIMIT_RANGE : getAttr() & ~ATTR_LIMIT_RANGE); }
    const VxVector4& getWorldDir() const { return mWorldDir; }
    const VxVector4& getWorldPos() const { return mWorldPos; }

    // Relative to the parent's matrix when there is one, otherwise a world position.
    VxVector4 mPos = {};
    // Ignored in target mode. It is turned by the parent's matrix and normalised when there is
    // one, and used as given when there is none.
    VxVector4 mDir = {0.0f, 0.0f, 1.0f, 0.0f};
    VxVector4 mTargetPos = {0.0f, 0.0f, 1.0f, 0.0f};
    f32 mStart = 100.0f;
    f32 mEnd = 3000.0f;
    // Full opening angle in degrees; mSpread is the part of it given to the soft edge, so 30 and
    // 10 leave 20 degrees at full strength.
    f32 mCone = 30.0f;
    f32 mSpread = 10.0f;
    bool mTargetMode = false;
    s32 mParentNo = -1;
    s32 mTargetNo = -1;
    f32 mProjectionWrap = 1.0f;
    f32 mFalloff = 1.0f;
    // Range box, reported by getRangeOBB only while the limit attribute is set.
    VxMatrix mRangeCoord = vxIdentity();
    VxVector4 mRangeExtent = {200.0f, 200.0f, 200.0f, 0.0f};

protected:
    void updateKind() override;

private:
    // Both links are cleared by updateKind once their unit is no longer active.
    UnitLink mParent;
    UnitLink mTarget;
    // Written by updateKind; until its first run these hold the defaults, whatever mPos and mDir
    // say.
    VxVector4 mWorldPos = {};
    VxVector4 mWorldDir = {0.0f, 0.0f, 1.0f, 0.0f};
};

class uCapsuleLight : public uLight {
    VX_DTI_DECLARE(uCapsuleLight)

public:
    uCapsuleLight();
    void registerProperties(VxPropertyList* list) override;
    void shiftOrigin(const VxVector4& offset, const VxVector4& second) override;

    cUnit* getParent() const { return mParent.get(); }
    void setParent(cUnit* unit) { mParent = unit; }

    VxVector4 mPos0 = {};
    VxVector4 mPos1 = {1.0f, 1.0f, 1.0f, 0.0f};
    // Distances from the segment between the two ends. mEnd also widens the bounds on all sides.
    f32 mStart = 100.0f;
    f32 mEnd = 3000.0f;
    s32 mParentNo = -1;

protected:
    void updateKind() override;

private:
    UnitLink mParent;
};

class uCuboidLight : public uLight {
    VX_DTI_DECLARE(uCuboidLight)

public:
    uCuboidLight();
    void registerProperties(VxPropertyList* list) override;
    void shiftOrigin(const VxVector4& offset, const VxVector4& second) override;

    VxVector4 mPos = {0.0f, 1000.0f, 0.0f, 0.0f};
    VxVector4 mDir = {0.0f, 0.0f, 1.0f, 0.0f};
    VxVector4 mUpDir = {0.0f, 1.0f, 0.0f, 0.0f};
    f32 mWidth = 1000.0f;
    f32 mHeight = 1000.0f;
    // Distances along mDir: light rises between the first pair and falls between the second. The
    // first and last are also the near and far planes of the projected box, so they should be kept
    // in ascending order.
    f32 mIncreaseStart = 50.0f;
    f32 mIncreaseEnd = 100.0f;
    f32 mDecreaseStart = 2000.0f;
    f32 mDecreaseEnd = 3000.0f;
    f32 mSpread = 0.2f;
    f32 mProjectionWrap = 1.0f;

protected:
    void updateKind() override;
};
