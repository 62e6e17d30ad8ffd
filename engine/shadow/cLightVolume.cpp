/*
 * Fits shared unit meshes and overlap shapes around the reach of a light. build() turns the
 * light's position and size into a mesh matrix and a matching sphere or frustum, which
 * intersectsBox() then tests. drawMesh() sends only the unit mesh, so the caller has to hand the
 * matrix to the shader. The unit meshes are made once, on first use. Points are row vectors here:
 * scale sits in rows 0 to 2 and translation in row 3.
 */
#include "engine/shadow/cLightVolume.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/math/VxConstants.h"
#include "engine/math/VxOverlap.h"
#include "engine/math/VxQuaternion.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/scene/sSceneMeshes.h"
#include "engine/render/shader/sShader2.h"

namespace {

// Scaling whole rows applies the scale before the rotation, so each factor stretches the mesh
// along its own axis, not a world axis.
VxMatrix scaledRows(f32 sx, f32 sy, f32 sz, const VxMatrix& rotation, const VxVector4& translation) {
    VxMatrix m = rotation;
    for (int c = 0; c < 4; ++c) {
        m.m[0][c] *= sx;
        m.m[1][c] *= sy;
        m.m[2][c] *= sz;
    }
    m.m[0][3] = m.m[1][3] = m.m[2][3] = 0.0f;
    vxSetRow(m, 3, {translation.x, translation.y, translation.z, 1.0f});
    return m;
}

std::vector<f32> flatten(const nSceneMeshes::Triangles& triangles) {
    std::vector<f32> out;
    out.reserve(triangles.size() * 3);
    for (const nSceneMeshes::Point& p : triangles) {
        out.push_back(p.x);
        out.push_back(p.y);
        out.push_back(p.z);
    }
    return out;
}

}  // namespace

namespace nLightVolume {

VxMatrix shortestArc(const VxVector4& a, const VxVector4& b) {
    const f32 d = vxDot3(a, b);
    VxVector4 q;
    // Nearly opposite vectors drive s below towards zero and the division would blow up. From
    // about 177.4 degrees on, a half turn about Y stands in, which is exact for taking (0, 0, -1)
    // to (0, 0, 1).
    if (d < -0.999f) {
        const f64 half = static_cast<f64>(kVxHalfPi);
        q = {0.0f, static_cast<f32>(std::sin(half)), 0.0f, static_cast<f32>(std::cos(half))};
    } else {
        // s is twice the cosine of half the angle, found without trigonometry. Perpendicular
        // vectors give d = 0, s = 1.414 and w = 0.707, a quarter turn.
        const f32 s = std::sqrt(2.0f * (1.0f + d));
        const VxVector4 c = vxCross3(a, b);
        q = {c.x / s, c.y / s, c.z / s, s * 0.5f};
    }
    VxMatrix m = quaternionToMatrix(q);
    m.m[3][3] = 1.0f;
    return m;
}

const std::vector<f32>& unitSphere() {
    static const std::vector<f32> mesh = flatten(nSceneMeshes::sphere(2));
    return mesh;
}

const std::vector<f32>& unitHemisphere() {
    static const std::vector<f32> mesh = [] {
        // The upper half of the sphere, closed by a fan over its rim.
        const nSceneMeshes::Triangles sphere = nSceneMeshes::sphere(2);
        nSceneMeshes::Triangles half;
        for (size_t t = 0; t + 2 < sphere.size(); t += 3) {
            const nSceneMeshes::Point* p = &sphere[t];
            // Triangles that dip below z = 0 are dropped whole, not cut. The shell therefore
            // closes only if the sphere mesh has edges lying exactly on that plane, which the rim
            // test compares with 0.
            if (p[0].z < 0.0f || p[1].z < 0.0f || p[2].z < 0.0f) continue;
            half.insert(half.end(), p, p + 3);
            for (int e = 0; e < 3; ++e) {
                const nSceneMeshes::Point& a = p[e];
                const nSceneMeshes::Point& b = p[(e + 1) % 3];
                if (a.z == 0.0f && b.z == 0.0f) {
                    // Seen from below, the disc is wound the other way round.
                    half.push_back(b);
                    half.push_back(a);
                    half.push_back({0.0f, 0.0f, 0.0f});
                }
            }
        }
        return flatten(half);
    }();
    return mesh;
}

bool useLightProgram(cDraw* draw, u32 pass) {
    const sShader2* shader = sShader2::getInstance();
    const u32 technique = shader ? shader->findObjectByName("TDeferredLight") : 0;
    if (!draw || technique == 0) return false;
    draw->setTechnique(technique, pass);
    draw->setVertexFormat(0, shader->findObjectByName("VFLightVolume"));
    return true;
}

void drawTriangles(cDraw* draw, const std::vector<f32>& vertices) {
    if (!draw || vertices.empty()) return;
    draw->setPrimitive(3);
    draw->commitState();
    const u32 count = static_cast<u32>(vertices.size() / 3);
    if (void* out = draw->allocVertexData(count, 12)) std::memcpy(out, vertices.data(), vertices.size() * sizeof(f32));
}

void drawUnitBox(cDraw* draw) {
    static const f32 kCorners[8][3] = {{-1, 1, -1}, {1, 1, -1}, {1, -1, -1}, {-1, -1, -1},
                                       {-1, 1, 1},  {1, 1, 1},  {1, -1, 1},  {-1, -1, 1}};
    // Corner i + 4 is corner i moved to z = 1. In all twelve triangles the cross product of the
    // first two edges points out of the box.
    static const u16 kIndices[36] = {0, 1, 2, 0, 2, 3, 1, 5, 6, 1, 6, 2, 5, 4, 7, 5, 7, 6,
                                     4, 0, 3, 4, 3, 7, 4, 5, 1, 4, 1, 0, 3, 2, 6, 3, 6, 7};
    if (!draw) return;
    draw->setPrimitive(3);
    draw->commitState();
    u16* indices = nullptr;
    void* vertices = draw->allocVertexDataFormat(0, 8, 36, 12, &indices);
    if (!vertices || !indices) return;
    std::memcpy(vertices, kCorners, sizeof kCorners);
    std::memcpy(indices, kIndices, sizeof kIndices);
}

}  // namespace nLightVolume

// ---- Sphere ----

void cLightVolumeSphere::build(const VxVector4& centre, f32 radius) {
    const f32 r = radius * kMeshScale;
    // The test sphere gets the enlarged radius as well, so it covers what the mesh covers: a
    // radius of 10 becomes 10.82 in both.
    mMatrix = scaledRows(r, r, r, vxIdentity(), centre);
    mSphere = {centre.x, centre.y, centre.z, r};
}

void cLightVolumeSphere::drawMesh(cDraw* draw) const { nLightVolume::drawTriangles(draw, nLightVolume::unitSphere()); }

bool cLightVolumeSphere::intersectsBox(const VxOBB& box) const {
    VxSphere s;
    s.pos = mSphere;
    return testSphereOBB(s, box);
}

// ---- Cone ----

cLightVolumeCone::cLightVolumeCone() {
    mFrustum.frustumFromFovFar(1.0f, 1.0f, 1.0f, 1.0f);
    mFrustum.mNoFarPlane = 1;
}

void cLightVolumeCone::build(const VxVector4& position, const VxVector4& direction, f32 coneAngle, f32 range) {
    const f32 t = std::tan(coneAngle * 0.5f * kVxDegToRad);
    const f32 u = t * range * cLightVolumeSphere::kMeshScale;
    // The mesh's -z axis turns to the light's direction and its flat face moves to the far end of
    // the range, which puts the pole at +z on the light's position.
    const VxMatrix rotation = nLightVolume::shortestArc({0.0f, 0.0f, -1.0f, 0.0f}, direction);
    mMatrix = scaledRows(u, u, range, rotation, vxAdd(position, vxScale(direction, range)));
    // The frustum's tip is set back by a, so that its near depth falls on the light and its far
    // depth on the full range. For range 10 the depths are 0.82 and 10.82, with the tip 0.82
    // behind the light.
    const f32 a = range * cLightVolumeSphere::kMeshScale - range;
    mFrustum.frustumFromFovFar(coneAngle * kVxDegToRad, 1.0f, a, range * cLightVolumeSphere::kMeshScale);
    VxMatrix place = rotation;
    vxSetRow(place, 3,
             {position.x - a * direction.x, position.y - a * direction.y, position.z - a * direction.z, 1.0f});
    mFrustum.transformFrustum(place);
}

void cLightVolumeCone::drawMesh(cDraw* draw) const {
    nLightVolume::drawTriangles(draw, nLightVolume::unitHemisphere());
}

bool cLightVolumeCone::intersectsBox(const VxOBB& box) const { return mFrustum.frustumTestOrientedBox(box); }
