#pragma once
// The points of the sound system's binary curves: straight segments from a
// start value at 0 through rising points to an end value at 1.

#include <vector>

#include "engine/base/VxTypes.h"

struct cSoundCurvePoint {
    f32 mT = 0.0f;  // 0..1, rising
    f32 mValue = 0.0f;
};

// The value at t in (0, 1): the last point at or before t (or the start)
// to the first point after it (or the end), linearly; a step where two
// points share a place.
inline f32 evaluateSoundCurvePoints(const std::vector<cSoundCurvePoint>& points, f32 t, f32 start, f32 end) {
    f32 t0 = 0.0f, v0 = start, t1 = 1.0f, v1 = end;
    for (const cSoundCurvePoint& p : points) {
        if (t < p.mT) {
            t1 = p.mT;
            v1 = p.mValue;
            break;
        }
        t0 = p.mT;
        v0 = p.mValue;
    }
    const f32 width = t1 - t0;
    if (!(width > 0.0f)) return v1;
    return v0 + (v1 - v0) * (t - t0) / width;
}
