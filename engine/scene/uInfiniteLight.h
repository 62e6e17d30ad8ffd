#pragma once
// The infinite light: a global light from the direction mDir (towards the
// light); with mAttr 0x10 mDir is read in the space of viewport 0's camera.

#include "engine/scene/UnitLink.h"
#include "engine/scene/uLight.h"

class uInfiniteLight : public uLight {
    VX_DTI_DECLARE(uInfiniteLight)

public:
    uInfiniteLight();
    void registerProperties(VxPropertyList* list) override;
    bool getSphericalHarmonics(cDraw* draw, const VxVector4& sphere, f32* out) override;

    VxVector4 mDir = {0.0f, 0.0f, 1.0f, 0.0f};

protected:
    void updateKind() override;
};

// The point light: a local light at mPos (through the parent when one is
// set), falling off from mStart to mEnd.
class uPointLight : public uLight {
    VX_DTI_DECLARE(uPointLight)

public:
    uPointLight();
    void registerProperties(VxPropertyList* list) override;
    void shiftOrigin(const VxVector4& offset, const VxVector4& second) override;
    bool getRangeOBB(VxMatrix* coord, VxVector4* extent) override;
    void setRangeOBB(const VxMatrix& coord, const VxVector4& extent) override;
    // Directional from the light towards the model, fading from mStart to
    // mEnd of the distance to the model's surface.
    bool getSphericalHarmonics(cDraw* draw, const VxVector4& sphere, f32* out) override;

    cUnit* getParent() const;
    void setParent(cUnit* unit);
    const VxVector4& getWorldPos() const { return mWorldPos; }
    bool getLimitRange() const { return (getAttr() & ATTR_LIMIT_RANGE) != 0; }
    void setLimitRange(bool on) { setAttr(on ? getAttr() | ATTR_LIMIT_RANGE : getAttr() & ~ATTR_LIMIT_RANGE); }

    VxVector4 mPos = {};
    VxVector4 mProjectionAngle = {};
    f32 mStart = 100.0f;
    f32 mEnd = 3000.0f;
    s32 mParentNo = -1;
    VxMatrix mRangeCoord = vxIdentity();
    VxVector4 mRangeExtent = {200.0f, 200.0f, 200.0f, 0.0f};

protected:
    void updateKind() override;

private:
    VxVector4 mWorldPos = {};
    UnitLink mParent;
};
