#pragma once
// Small inline helpers that the contact-query sources share: record
// writing, axis lengths, box space of an oriented box. Internal to the
// contact queries; any thread.

#include <cmath>

#include "engine/math/VxShape.h"
#include "engine/math/VxShapeOps.h"
#include "engine/math/VxVector.h"
#include "engine/math/VxVectorOps.h"

namespace nContactQueryDetail {

inline constexpr float kEps = 1.1920929e-7f;
inline constexpr float kNear = 0.001f;

inline void put(VxHitResult* r, const VxVector4& point, const VxVector4& normal, float separation, bool hit) {
    if (r) r->setHitResult(point, normal, separation, 0.0f, hit ? 1 : 0);
}

inline VxVector4 neg3(const VxVector4& v) { return VxVector4{-v.x, -v.y, -v.z, 0.0f}; }
inline VxVector4 add3(const VxVector4& a, const VxVector4& b) {
    return VxVector4{a.x + b.x, a.y + b.y, a.z + b.z, 0.0f};
}
inline VxVector4 scale3(const VxVector4& a, float s) { return VxVector4{a.x * s, a.y * s, a.z * s, 0.0f}; }
inline VxVector4 axisVector(int k, float s = 1.0f) {
    VxVector4 v{0.0f, 0.0f, 0.0f, 0.0f};
    (&v.x)[k] = s;
    return v;
}
inline float comp(const VxVector4& v, int k) { return (&v.x)[k]; }

// Normalised when at least kEps long, else unchanged (w 0).
inline VxVector4 unitOrKeep(const VxVector4& v) {
    const float len = vxLength3(v);
    if (len < kEps) return VxVector4{v.x, v.y, v.z, 0.0f};
    return scale3(v, 1.0f / len);
}

inline bool finite3(const VxVector4& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Box space of an oriented box: the inverse of coord (identity when singular)
// and the box [-extent, +extent].
struct BoxFrame {
    VxMatrix inv;
    VxAABB box;
};

inline BoxFrame boxFrame(const VxOBB& obb) {
    BoxFrame f;
    vxInverseOrIdentity(obb.coord, &f.inv);
    f.box.minpos = VxVector4{-obb.extent.x, -obb.extent.y, -obb.extent.z, 0.0f};
    f.box.maxpos = VxVector4{obb.extent.x, obb.extent.y, obb.extent.z, 0.0f};
    return f;
}

inline VxVector4 toPoint(const VxVector4& p, const VxMatrix& m) {
    const VxVector4 r = vxTransformPoint(p, m);
    return VxVector4{r.x, r.y, r.z, 0.0f};
}
inline VxVector4 toVector(const VxVector4& v, const VxMatrix& m) { return vxTransformVector(v, m); }

// A record written in box space carried back into the world.
inline void recordToWorld(VxHitResult* r, const VxMatrix& coord) {
    if (!r) return;
    r->point = toPoint(r->point, coord);
    r->normal = unitOrKeep(toVector(r->normal, coord));
}

}  // namespace nContactQueryDetail
