#pragma once
// The two embedded light-volume shapes: a sphere around a point light and a
// half-ellipsoid around a spot light's cone. Both enlarge their faceted unit
// meshes by 1 / cos 22.5 degrees so that the meshes enclose the true shape.
// The point and spot light draw objects and shadow units embed them. Used
// on the thread that owns the light or shadow.

#include <vector>

#include "engine/math/VxFrustum.h"
#include "engine/shadow/cLightVolumeShape.h"

class cLightVolumeSphere : public cLightVolumeShape {
public:
    static constexpr f32 kMeshScale = 1.0823922f;

    void build(const VxVector4& centre, f32 radius);
    VxMatrix getMatrix() const override { return mMatrix; }
    // The unit sphere, as a triangle list.
    void drawMesh(cDraw* draw) const override;
    bool intersectsBox(const VxOBB& box) const override;

    VxMatrix mMatrix = vxIdentity();
    VxVector4 mSphere = {1.0f, 1.0f, 1.0f, 1.0f};
};

class cLightVolumeCone : public cLightVolumeShape {
public:
    cLightVolumeCone();
    // Apex at position, axis along direction, full angle in degrees.
    void build(const VxVector4& position, const VxVector4& direction, f32 coneAngle, f32 range);
    VxMatrix getMatrix() const override { return mMatrix; }
    // The unit hemisphere (pole at +z, flat face at z = 0), as a triangle list.
    void drawMesh(cDraw* draw) const override;
    // Through the test frustum, which stands for the cone.
    bool intersectsBox(const VxOBB& box) const override;

    VxMatrix mMatrix = vxIdentity();
    VxFrustum mFrustum;
};

namespace nLightVolume {

// The rotation taking unit vector a onto unit vector b by the shortest arc,
// in rows 0-2; a half turn about Y when they are (nearly) opposite.
VxMatrix shortestArc(const VxVector4& a, const VxVector4& b);
// The unit meshes: position-only vertices, three floats each, triangle lists.
const std::vector<f32>& unitSphere();
const std::vector<f32>& unitHemisphere();
// Selects the light-volume program's pass and its position-only vertex
// format; false when the shader package has no such program.
bool useLightProgram(cDraw* draw, u32 pass);
// Draws a position-only triangle list from frame memory.
void drawTriangles(cDraw* draw, const std::vector<f32>& vertices);
// Draws the unit box (corners at +-1) as an indexed triangle list.
void drawUnitBox(cDraw* draw);

}  // namespace nLightVolume
