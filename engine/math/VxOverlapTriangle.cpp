#include "engine/math/VxOverlapTriangle.h"

#include <algorithm>
#include <cmath>

#include "engine/math/VxDistance.h"
#include "engine/math/VxShapeOps.h"
#include "engine/math/VxVectorOps.h"

bool testTriangleSphere(const VxTriangle& tri, const VxSphere& sphere) {
    const VxVector4 c{sphere.mCenterX, sphere.mCenterY, sphere.mCenterZ, 0.0f};
    return pointTriangleDistanceSq(tri, c) - sphere.r * sphere.r <= 0.001f;
}

// Touching within 0.001 of the squared radius counts, as for the sphere; a
// capsule whose axis is that short is its start sphere.
bool testTriangleCapsule(const VxTriangle& tri, const VxCapsule& capsule) {
    const float rr = capsule.r * capsule.r;
    if (vxLengthSq3(vxSub3(capsule.p1, capsule.p0)) < 0.001f)
        return pointTriangleDistanceSq(tri, vxXYZ(capsule.p0)) - rr <= 0.001f;
    return segmentTriangleDistanceSq(tri, capsule) - rr <= 0.001f;
}

namespace {

// The projections of the three corners and of the box (half extents h)
// on the axis overlap.
bool overlapOnAxis(const VxVector4 v[3], const VxVector4& h, const VxVector4& axis) {
    const float p0 = vxDot3(v[0], axis), p1 = vxDot3(v[1], axis), p2 = vxDot3(v[2], axis);
    const float r = h.x * std::fabs(axis.x) + h.y * std::fabs(axis.y) + h.z * std::fabs(axis.z);
    const float lo = std::min({p0, p1, p2}), hi = std::max({p0, p1, p2});
    // A slack scaled to the numbers keeps exact touching a hit.
    const float slack = 1e-6f * (r + std::max(std::fabs(lo), std::fabs(hi)));
    return !(lo > r + slack || hi < -r - slack);
}

}  // namespace

bool testTriangleAABB(const VxTriangle& tri, const VxAABB& box) {
    const VxVector4 c = vxScale(vxAdd(box.minpos, box.maxpos), 0.5f);
    const VxVector4 h = vxScale(vxSub(box.maxpos, box.minpos), 0.5f);
    const VxVector4 v[3] = {vxXYZ(vxSub(tri.p0, c)), vxXYZ(vxSub(tri.p1, c)), vxXYZ(vxSub(tri.p2, c))};
    const VxVector4 axes[3] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    for (const VxVector4& a : axes)
        if (!overlapOnAxis(v, h, a)) return false;
    const VxVector4 e[3] = {vxSub(v[1], v[0]), vxSub(v[2], v[1]), vxSub(v[0], v[2])};
    const VxVector4 n = vxCross3(e[0], e[1]);
    if (vxLengthSq3(n) > 0.0f && !overlapOnAxis(v, h, n)) return false;
    for (const VxVector4& a : axes)
        for (const VxVector4& edge : e) {
            const VxVector4 axis = vxCross3(a, edge);
            if (vxLengthSq3(axis) < kVxEpsilon * kVxEpsilon) continue;
            if (!overlapOnAxis(v, h, axis)) return false;
        }
    return true;
}

bool testTriangleOBB(const VxTriangle& tri, const VxOBB& box) {
    // Corners in the box's frame: offsets from the centre along its axes.
    const VxVector4 centre = vxXYZ(vxRow(box.coord, 3));
    VxVector4 axis[3];
    for (int i = 0; i < 3; ++i) axis[i] = vxNormalize3(vxXYZ(vxRow(box.coord, i)));
    auto local = [&](const VxVector4& p) {
        const VxVector4 d = vxSub(p, centre);
        return VxVector4{vxDot3(d, axis[0]), vxDot3(d, axis[1]), vxDot3(d, axis[2]), 0.0f};
    };
    const VxTriangle t{local(tri.p0), local(tri.p1), local(tri.p2)};
    const VxAABB b{{-box.extent.x, -box.extent.y, -box.extent.z, 0.0f},
                   {box.extent.x, box.extent.y, box.extent.z, 0.0f}};
    return testTriangleAABB(t, b);
}
