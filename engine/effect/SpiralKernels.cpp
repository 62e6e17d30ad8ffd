/*
 * Places a particle on its spiral: the phase and radius give a point on a circle in the local xz
 * plane, which is then rotated and moved to the motion's centre. Both point functions share
 * localPoint and place and differ only in the rotation, where the oriented one adds a turn of a
 * basis axis onto the velocity. The span split at the end is separate integer arithmetic. Nothing
 * here keeps state between calls.
 */
#include "engine/effect/SpiralKernels.h"

#include <cmath>

#include "engine/effect/EffectMath.h"
#include "engine/math/VxQuaternion.h"
#include "engine/math/VxSinTable.h"

namespace spiral_kernels {

// The spiral's local point: radius x (sin, 0, cos) of the phase, x and z
// scaled by the frame.
VxVector4 localPoint(const ParticleSpiralMotion& m, const VxVector4& frameScale) {
    const f32 s = tableSin(m.mSpiralPhase), c = tableCos(m.mSpiralPhase);
    return {frameScale.x * s * m.mSpiralRadius, 0.0f, frameScale.z * c * m.mSpiralRadius, 0.0f};
}

VxVector4 place(const ParticleSpiralMotion& m, const VxVector4& l, const VxMatrix& e) {
    const VxVector4 t = vxTransformPoint(l, e);
    const VxVector4& c = m.centre();
    return {c.x + t.x, c.y + t.y, c.z + t.z, 0.0f};
}

// The rotation matrix of the unit quaternion (x, y, z, w), rows as vectors
// multiply from the left.
VxMatrix quaternionRows(f32 x, f32 y, f32 z, f32 w) {
    VxMatrix m = quaternionToMatrix({x, y, z, w});
    m.m[3][3] = 1.0f;
    return m;
}

}  // namespace spiral_kernels

VxVector4 computeSpiralPoint(const ParticleSpiralMotion& motion, const VxVector4& frameScale, u32 order) {
    const VxMatrix e = matrixFromEulerOrder(motion.mSpinAngle, order);
    return spiral_kernels::place(motion, spiral_kernels::localPoint(motion, frameScale), e);
}

VxVector4 computeSpiralPointOriented(const ParticleSpiralMotion& motion, const VxVector4& frameScale, u32 order,
                                     u32 axisKind) {
    const VxMatrix e = matrixFromEulerOrder(motion.mSpinAngle, order);
    VxVector4 d{motion.mVelocity.x, motion.mVelocity.y, motion.mVelocity.z, 0.0f};
    const f32 len = std::sqrt(vxDot3(d, d));
    // A velocity too short to normalise is left as it is, which avoids a division by zero.
    if (len >= 1.1920929e-7f) d = {d.x / len, d.y / len, d.z / len, 0.0f};
    const VxVector4 b = getBasisVector(axisKind);
    const f32 c = vxDot3(b, d);
    VxMatrix q;
    if (c >= -0.999f) {
        // For unit vectors s is twice the cosine of the half angle, so at 90 degrees s is 1.414
        // and w is 0.707. It nears zero for opposite vectors, hence the other branch.
        const f32 s = std::sqrt((c + 1.0f) * 2.0f);
        const VxVector4 x = vxCross3(b, d);
        q = spiral_kernels::quaternionRows(x.x / s, x.y / s, x.z / s, s * 0.5f);
    } else {
        // Opposite vectors need a half turn, w 0, about an axis at right angles to b. For b (0, 1,
        // 0), h is (1, 0, 0) and a is (0, 0, -1).
        const VxVector4 h = std::fabs(b.x) < 0.01f ? VxVector4{1, 0, 0, 0}
            : std::fabs(b.y) < 0.01f               ? VxVector4{0, 1, 0, 0}
                                                   : VxVector4{0, 0, 1, 0};
        VxVector4 a = vxCross3(b, h);
        const f32 al = std::sqrt(vxDot3(a, a));
        if (al > 0.0f) a = {a.x / al, a.y / al, a.z / al, 0.0f};
        q = spiral_kernels::quaternionRows(a.x, a.y, a.z, 0.0f);
    }
    return spiral_kernels::place(motion, spiral_kernels::localPoint(motion, frameScale), vxMul(e, q));
}

void splitForceSpan(u32 total, u32 unit, u32 limit, u32 count, u32 extra, u16 out[2]) {
    // Zero counts as 1, which keeps the division below defined.
    unit = unit ? unit : 1u;
    limit = limit ? limit : 1u;
    const u32 f = total / unit + 1;
    const u32 g = limit > f ? 0u : f - limit + 1;
    const u32 h = total - unit * g;
    const u32 f2 = f - g + 1;
    const u32 F = (f2 - 1) * extra + f2;
    // Total 100, unit 10, limit 5, count 3 and extra 1 give h 30, F 9 and r 20, so the output is
    // 20 and 10.
    u32 r = ((F - count) * h) / F;
    if (h < r) r = 0;
    if (r < h) {
        out[0] = static_cast<u16>(r);
        out[1] = static_cast<u16>(h - r);
    } else {
        out[0] = static_cast<u16>(h);
        out[1] = static_cast<u16>(r - h);
    }
}
