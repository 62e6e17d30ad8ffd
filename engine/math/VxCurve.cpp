#include "engine/math/VxCurve.h"

f32 evaluateEaseCurve(f32 c1, f32 c2, f32 x) {
    const f32 a = 3.0f * c1 - 3.0f * c2 + 1.0f;
    const f32 b = 3.0f * c2 - 6.0f * c1;
    const f32 c = 3.0f * c1;
    return ((a * x + b) * x + c) * x;
}

f32 evaluateEaseCurve(const VxEaseCurve& curve, f32 x) { return evaluateEaseCurve(curve.mC1, curve.mC2, x); }

f32 evaluateHermiteCurve(const VxHermiteCurve& curve, f32 x) {
    const f32* k = curve.mX;
    const f32* y = curve.mY;
    constexpr u32 n = VxHermiteCurve::kKeys;
    if (x <= k[0]) return y[0];
    if (x >= 1.0f) {
        for (u32 i = 0; i < n; ++i)
            if (k[i] == 1.0f) return y[i];
    }
    u32 seg = 0;
    for (u32 i = 1; i < n; ++i) {
        if (k[i] >= x) {
            seg = i - 1;
            break;
        }
    }
    const u32 i = seg;
    const f32 w = k[i + 1] - k[i];
    const f32 dy = y[i + 1] - y[i];
    // A repeated key makes a segment of width 0: it gives its start value,
    // and beside it a tangent takes the segment's own slope alone.
    if (w == 0.0f) return y[i] > 1.0f ? 1.0f : (y[i] < 0.0f ? 0.0f : y[i]);
    const f32 before = i == 0 ? 0.0f : k[i] - k[i - 1];
    const f32 m0 = before == 0.0f ? dy : 0.5f * (dy + (w / before) * (y[i] - y[i - 1]));
    // The last segment has no key after it: it ends as a curve ending at 1.
    const f32 after = (k[i + 1] == 1.0f || i + 2 >= n) ? 0.0f : k[i + 2] - k[i + 1];
    const f32 m1 = after == 0.0f ? dy : 0.5f * ((w / after) * (y[i + 2] - y[i + 1]) + dy);
    const f32 t = (x - k[i]) / w;
    const f32 v =
        (((2.0f * y[i] - 2.0f * y[i + 1] + m0 + m1) * t + (3.0f * y[i + 1] - 3.0f * y[i] - 2.0f * m0 - m1)) * t + m0) *
            t +
        y[i];
    if (v > 1.0f) return 1.0f;
    if (v < 0.0f) return 0.0f;
    return v;
}
