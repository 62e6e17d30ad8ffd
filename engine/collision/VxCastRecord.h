#pragma once
// Small pieces shared by the casts and sweeps of one shape along a path: the
// optional outputs written as a pair, the castUnit() rule of the casts, the
// finiteness guard on inputs, and the oriented-box frame carried both ways.
// Header-only; pure functions, any thread.

#include <cmath>

#include "engine/base/VxTypes.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxShape.h"
#include "engine/math/VxShapeOps.h"
#include "engine/math/VxVector.h"
#include "engine/math/VxVectorOps.h"

// castUnit(v): v over its length, or v itself when shorter than the guard.
inline VxVector4 castUnit(const VxVector4& v) { return vxNormalize3(v); }

inline bool castFinite3(const VxVector4& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A motion the sweeps accept: finite, and short enough that its squared
// length is finite too.
inline bool castMotionValid(const VxVector4& m) { return castFinite3(m) && std::isfinite(vxLengthSq3(m)); }

inline VxVector4 castNeg(const VxVector4& v) { return VxVector4{-v.x, -v.y, -v.z, 0.0f}; }

// Writes one record when it is wanted.
inline void castPut(VxHitResult* out, const VxVector4& point, const VxVector4& normal, f32 separation, f32 travel,
                    u8 hit) {
    if (out) out->setHitResult(point, normal, separation, travel, hit);
}

inline void castPutTravel(f32* out, f32 travel) {
    if (out) *out = travel;
}

// A fresh scratch record: w words 0, separation FLT_MAX, travel and hit 0.
inline VxHitResult castResetRecord() { return VxHitResult{}; }

// Distance along the capsule's axis from p0 to the foot of the point,
// clamped to the axis.
inline f32 castCapsuleAxisDistance(const VxCapsule& capsule, const VxVector4& point) {
    const VxVector4 axis = vxSub3(capsule.p1, capsule.p0);
    const f32 len = vxLength3(axis);
    if (len < kVxEpsilon) return 0.0f;
    return vxClampf(vxDot3(vxSub3(point, capsule.p0), axis) / len, 0.0f, len);
}

// An oriented box's frame: the inverse by cofactors (the identity for a
// singular matrix) carries world data into box space, the box matrix
// carries records back.
struct CastBoxFrame {
    VxMatrix toWorld;
    VxMatrix toBox;
    explicit CastBoxFrame(const VxOBB& box) : toWorld(box.coord) { vxInverseOrIdentity(box.coord, &toBox); }
    VxVector4 pointIn(const VxVector4& p) const {
        const VxVector4 q = vxTransformPoint(p, toBox);
        return VxVector4{q.x, q.y, q.z, 0.0f};
    }
    VxVector4 vectorIn(const VxVector4& v) const { return vxTransformVector(v, toBox); }
    void carryBack(VxHitResult* record) const {
        if (!record) return;
        const VxVector4 p = vxTransformPoint(record->point, toWorld);
        record->point = VxVector4{p.x, p.y, p.z, 0.0f};
        record->normal = vxNormalize3(vxTransformVector(record->normal, toWorld));
    }
};

inline VxAABB castBoxOfExtents(const VxOBB& box) {
    return VxAABB{VxVector4{-box.extent.x, -box.extent.y, -box.extent.z, 0.0f},
                  VxVector4{box.extent.x, box.extent.y, box.extent.z, 0.0f}};
}
