#pragma once
// The small three-component vector helpers of the collision system's walks
// and sweeps: every result has w = 0 whatever the inputs' w.

#include <algorithm>
#include <cmath>

#include "engine/base/VxTypes.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxVector.h"
#include "engine/math/VxVectorOps.h"

namespace sCollision {
namespace collisionvec {

inline VxVector4 v3(f32 x, f32 y, f32 z) { return VxVector4{x, y, z, 0.0f}; }
inline VxVector4 add(const VxVector4& a, const VxVector4& b) { return vxXYZ(vxAdd(a, b)); }
inline VxVector4 sub(const VxVector4& a, const VxVector4& b) { return vxXYZ(vxSub(a, b)); }
inline VxVector4 mul(const VxVector4& a, f32 s) { return vxXYZ(vxScale(a, s)); }
inline f32 dot(const VxVector4& a, const VxVector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline VxVector4 cross(const VxVector4& a, const VxVector4& b) { return vxXYZ(vxCross3(a, b)); }
inline f32 lengthSq(const VxVector4& a) { return dot(a, a); }

// Unit vector; a vector shorter than the tolerance stays as it is.
inline VxVector4 unit(const VxVector4& a) {
    const f32 l = std::sqrt(lengthSq(a));
    return l < kVxEpsilon ? vxXYZ(a) : mul(a, 1.0f / l);
}

// The point of segment (a, b) nearest to c.
inline VxVector4 segmentPoint(const VxVector4& a, const VxVector4& b, const VxVector4& c) {
    const VxVector4 d = sub(b, a);
    const f32 dd = lengthSq(d);
    if (dd < kVxEpsilon * kVxEpsilon) return a;
    return add(a, mul(d, std::clamp(dot(sub(c, a), d) / dd, 0.0f, 1.0f)));
}

}  // namespace collisionvec
}  // namespace sCollision
