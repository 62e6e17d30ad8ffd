#pragma once
// The shadow-region kinds: a sphere, a capsule, a cone and an oriented box
// inside which drawn objects get a strength for one of the two shadow
// groups, falling off towards the border. They draw nothing; the scene
// system asks the overlapping regions of a view for their attenuation at an
// object and keeps the largest per group. The world shape is rebuilt in the
// second move pass; the draw passes only read it.

#include "engine/shadow/uShadow.h"

class uPointShadowRegion : public uShadowRegion {
    VX_DTI_DECLARE(uPointShadowRegion)

public:
    void registerProperties(VxPropertyList* list) override;
    void movePassB() override;
    f32 getAttenuation(const VxVector4& sphere) override;

    VxVector4 mPos = {0.0f, 0.0f, 0.0f, 0.0f};
    f32 mStart = 100.0f;
    f32 mEnd = 3000.0f;
    VxVector4 worldPos = {0.0f, 0.0f, 0.0f, 0.0f};
};

class uCapsuleShadowRegion : public uShadowRegion {
    VX_DTI_DECLARE(uCapsuleShadowRegion)

public:
    void registerProperties(VxPropertyList* list) override;
    void movePassB() override;
    f32 getAttenuation(const VxVector4& sphere) override;

    VxVector4 mPosA = {0.0f, 0.0f, 0.0f, 0.0f};
    VxVector4 mPosB = {0.0f, 0.0f, 0.0f, 0.0f};
    f32 mStart = 100.0f;
    f32 mEnd = 3000.0f;
    VxVector4 worldPosA = {0.0f, 0.0f, 0.0f, 0.0f};
    VxVector4 worldPosB = {0.0f, 0.0f, 0.0f, 0.0f};
};

class uSpotShadowRegion : public uShadowRegion {
    VX_DTI_DECLARE(uSpotShadowRegion)

public:
    void registerProperties(VxPropertyList* list) override;
    void movePassB() override;
    f32 getAttenuation(const VxVector4& sphere) override;

    cUnit* getTarget() const { return mTarget.get(); }
    void setTarget(cUnit* unit) { mTarget = unit; }

    VxVector4 mPos = {0.0f, 0.0f, 0.0f, 0.0f};
    VxVector4 mDir = {0.0f, 0.0f, 1.0f, 0.0f};
    VxVector4 mTargetPos = {0.0f, 0.0f, 1.0f, 0.0f};
    bool mTargetMode = false;
    s32 mTargetNo = -1;
    f32 mStart = 100.0f;
    f32 mEnd = 3000.0f;
    f32 mCone = 30.0f;  // full angle, degrees
    f32 mSpread = 10.0f;  // soft border inside the cone, degrees
    VxVector4 worldPos = {0.0f, 0.0f, 0.0f, 0.0f};
    VxVector4 worldDir = {0.0f, 0.0f, 1.0f, 0.0f};

private:
    UnitLink mTarget;
};

class uCuboidShadowRegion : public uShadowRegion {
    VX_DTI_DECLARE(uCuboidShadowRegion)

public:
    void registerProperties(VxPropertyList* list) override;
    void movePassB() override;
    f32 getAttenuation(const VxVector4& sphere) override;

    // Makes the box symmetric about mCenter without moving or resizing it.
    void adjustCenter();
    // The orientation as Euler angles (rotation order 4) and back.
    VxVector4 getAngle() const;
    void setAngle(const VxVector4& angle);

    VxVector4 mCenter = {0.0f, 0.0f, 0.0f, 0.0f};
    VxVector4 mQuat = {0.0f, 0.0f, 0.0f, 1.0f};
    f32 mTopFace = 500.0f;  // +Y
    f32 mBottomFace = 500.0f;  // -Y
    f32 mFrontFace = 500.0f;  // -Z
    f32 mBackFace = 500.0f;  // +Z
    f32 mLeftFace = 500.0f;  // -X
    f32 mRightFace = 500.0f;  // +X
    VxVector4 mDecayStart = {0.8f, 0.8f, 0.8f, 0.0f};
    VxMatrix localBox = {{{500, 0, 0, 0}, {0, 500, 0, 0}, {0, 0, 500, 0}, {0, 0, 0, 1}}};
    VxMatrix worldBox = {{{500, 0, 0, 0}, {0, 500, 0, 0}, {0, 0, 500, 0}, {0, 0, 0, 1}}};
    VxMatrix worldToBox = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    VxVector4 decayScale = {0.0f, 0.0f, 0.0f, 0.0f};

private:
    // The box centre in the parent's space (mCenter moved by the uneven faces).
    VxVector4 boxCentre() const;
};
