#pragma once
// An animated model with a clipping plane that follows it: while clipping
// is on, every move puts the plane through the model's world position plus
// mPlaneOffset, keeping its normal.

#include "engine/math/VxConstants.h"
#include "engine/model/uModel.h"

class uModelPlaneClip : public uModel {
    VX_DTI_DECLARE(uModelPlaneClip)

public:
    // Normals shorter than this are stored as they are.
    static constexpr f32 kNormalGuard = kVxEpsilon;

    uModelPlaneClip() = default;
    ~uModelPlaneClip() override = default;

    void registerProperties(VxPropertyList* list) override;
    void move() override;

    // The normal made unit length; d is kept.
    void setPlaneNormal(const VxVector4& v);
    // The offset, and d through the offset and the model's world position.
    void setPlaneOffset(const VxVector4& v);
    VxVector4 getPlaneNormal() const { return {mPlane.x, mPlane.y, mPlane.z, 0.0f}; }
    VxVector4 getPlaneOffset() const { return {mPlaneOffset.x, mPlaneOffset.y, mPlaneOffset.z, 0.0f}; }
    // The plane (normal x, y, z and d).
    const VxVector4& getPlane() const { return mPlane; }

    bool mEnableClip = false;
    VxVector4 mPlaneOffset{0.0f, 0.0f, 0.0f, 0.0f};
    VxVector4 mPlane{0.0f, 1.0f, 0.0f, 0.0f};

private:
    void placePlane();
};
