#pragma once
// Where the path from + t dir, 0 <= t <= tMax, enters a box given by its
// centre, three unit axes and half extents (the slab test): t and the
// outward normal of the face it crosses. A start inside the box enters at 0
// with the normal against the direction (straight up for a direction of no
// length). Segment queries pass tMax 1 (t is then the fraction of the
// segment), rays the largest float.

#include <algorithm>
#include <cmath>

#include "engine/math/VxVectorOps.h"

namespace nCollision {

inline bool enterBox(const VxVector4& from, const VxVector4& dir, f32 tMax, const VxVector4& centre,
                     const VxVector4 axes[3], const f32 half[3], f32* t, VxVector4* normal) {
    f32 tIn = 0.0f, tOut = tMax;
    int axis = -1;
    f32 sign = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const f32 p = vxDot3(vxSub(from, centre), axes[i]);
        const f32 v = vxDot3(dir, axes[i]);
        if (std::fabs(v) < 1e-12f) {
            if (p < -half[i] || p > half[i]) return false;
            continue;
        }
        f32 t0 = (-half[i] - p) / v, t1 = (half[i] - p) / v;
        f32 s = -1.0f;
        if (t0 > t1) {
            std::swap(t0, t1);
            s = 1.0f;
        }
        if (t0 > tIn) {
            tIn = t0;
            axis = i;
            sign = s;
        }
        tOut = std::min(tOut, t1);
        if (tIn > tOut) return false;
    }
    *t = tIn;
    if (axis >= 0) {
        *normal = vxScale(axes[axis], sign);
    } else {
        const VxVector4 n = vxNormalize3(vxScale(vxXYZ(dir), -1.0f));
        *normal = vxLengthSq3(n) > 0.0f ? n : VxVector4{0.0f, 1.0f, 0.0f, 0.0f};
    }
    return true;
}

}  // namespace nCollision
