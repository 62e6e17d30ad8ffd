/*
 * Builds view, projection, reflection and Euler matrices for row vectors, turns rotations back
 * into angles, blends transforms and clamps angles. The view and projection builders start from a
 * zero matrix and fill in only the entries they need; the projections send their quotients through
 * safeDiv. After the divide by w, each projection maps the near distance to depth 0 and the far
 * distance to 1. A view matrix must be paired with a projection of the same handedness, as the two
 * kinds look along opposite z directions.
 */
#include "engine/math/VxMatrixOps.h"

#include <cmath>

#include "engine/math/VxVectorOps.h"

namespace {

// a / b, or 0 when the quotient is not a finite number (b zero or too small).
inline float safeDiv(float a, float b) {
    const float q = a / b;
    return std::isfinite(q) ? q : 0.0f;
}

VxMatrix zeroMatrix() { return VxMatrix{}; }

}  // namespace

// The camera looks along its own -z, so the side and forward axes are stored negated. The axes
// fill the columns, which inverts the rotation, and row 3 holds minus the eye's projection on each
// stored axis, so the eye maps to the origin. When up is parallel to the view direction, s and u
// become zero and the matrix is singular.
VxMatrix matrixLookAt(const VxVector4& eye, const VxVector4& target, const VxVector4& up) {
    const VxVector4 f = vxNormalize3(vxXYZ(vxSub(target, eye)));
    const VxVector4 s = vxNormalize3(vxCross3(up, f));
    const VxVector4 u = vxCross3(f, s);
    VxMatrix m = zeroMatrix();
    m.m[0][0] = -s.x;
    m.m[1][0] = -s.y;
    m.m[2][0] = -s.z;
    m.m[0][1] = u.x;
    m.m[1][1] = u.y;
    m.m[2][1] = u.z;
    m.m[0][2] = -f.x;
    m.m[1][2] = -f.y;
    m.m[2][2] = -f.z;
    m.m[3][0] = vxDot3(s, eye);
    m.m[3][1] = -vxDot3(u, eye);
    m.m[3][2] = vxDot3(f, eye);
    m.m[3][3] = 1.0f;
    return m;
}

// Same axes as matrixLookAt, but s and f keep their sign, so the target lies on +z.
VxMatrix matrixLookAtLH(const VxVector4& eye, const VxVector4& target, const VxVector4& up) {
    const VxVector4 f = vxNormalize3(vxXYZ(vxSub(target, eye)));
    const VxVector4 s = vxNormalize3(vxCross3(up, f));
    const VxVector4 u = vxCross3(f, s);
    VxMatrix m = zeroMatrix();
    m.m[0][0] = s.x;
    m.m[1][0] = s.y;
    m.m[2][0] = s.z;
    m.m[0][1] = u.x;
    m.m[1][1] = u.y;
    m.m[2][1] = u.z;
    m.m[0][2] = f.x;
    m.m[1][2] = f.y;
    m.m[2][2] = f.z;
    m.m[3][0] = -vxDot3(s, eye);
    m.m[3][1] = -vxDot3(u, eye);
    m.m[3][2] = -vxDot3(f, eye);
    m.m[3][3] = 1.0f;
    return m;
}

VxMatrix matrixOrthographicLH(float width, float height, float nearDist, float farDist) {
    VxMatrix m = zeroMatrix();
    m.m[0][0] = safeDiv(2.0f, width);
    m.m[1][1] = safeDiv(2.0f, height);
    // With near 1 and far 101 the entries are 0.01 and -0.01, so z = 1 gives 0 and z = 101 gives
    // 1.
    m.m[2][2] = safeDiv(1.0f, farDist - nearDist);
    m.m[3][2] = safeDiv(nearDist, nearDist - farDist);
    m.m[3][3] = 1.0f;
    return m;
}

VxMatrix matrixOrthographic(float width, float height, float nearDist, float farDist) {
    VxMatrix m = zeroMatrix();
    m.m[0][0] = safeDiv(2.0f, width);
    m.m[1][1] = safeDiv(2.0f, height);
    // Visible points have negative z here, so the scale is negative and z = -nearDist gives 0.
    m.m[2][2] = safeDiv(1.0f, nearDist - farDist);
    m.m[3][2] = safeDiv(nearDist, nearDist - farDist);
    m.m[3][3] = 1.0f;
    return m;
}

// The distances come first here, while the Size variants take them last; all are floats, so
// swapped arguments still compile.
VxMatrix matrixPerspectiveLH(float nearDist, float farDist, float fovY, float aspect) {
    const float y = safeDiv(1.0f, std::tan(fovY * 0.5f));
    VxMatrix m = zeroMatrix();
    m.m[0][0] = safeDiv(y, aspect);
    m.m[1][1] = y;
    m.m[2][2] = safeDiv(farDist, farDist - nearDist);
    // Copies z into w, so the later divide by w produces the perspective. With near 1 and far 101,
    // z = 101 gives 102.01 - 1.01 = 101, and 101 / 101 = 1.
    m.m[2][3] = 1.0f;
    m.m[3][2] = safeDiv(-nearDist * farDist, farDist - nearDist);
    return m;
}

VxMatrix matrixPerspective(float nearDist, float farDist, float fovY, float aspect) {
    const float y = safeDiv(1.0f, std::tan(fovY * 0.5f));
    VxMatrix m = zeroMatrix();
    m.m[0][0] = safeDiv(y, aspect);
    m.m[1][1] = y;
    m.m[2][2] = safeDiv(farDist, nearDist - farDist);
    // w becomes -z, which is positive for points in front of this camera.
    m.m[2][3] = -1.0f;
    m.m[3][2] = safeDiv(nearDist * farDist, nearDist - farDist);
    return m;
}

VxMatrix matrixPerspectiveSizeLH(float width, float height, float nearDist, float farDist) {
    VxMatrix m = zeroMatrix();
    // A point at the near distance with x = width / 2 gets x' = nearDist and w = nearDist, the
    // edge value 1.
    m.m[0][0] = safeDiv(2.0f * nearDist, width);
    m.m[1][1] = safeDiv(2.0f * nearDist, height);
    m.m[2][2] = safeDiv(farDist, farDist - nearDist);
    m.m[2][3] = 1.0f;
    m.m[3][2] = safeDiv(nearDist * farDist, nearDist - farDist);
    return m;
}

VxMatrix matrixPerspectiveSize(float width, float height, float nearDist, float farDist) {
    VxMatrix m = zeroMatrix();
    m.m[0][0] = safeDiv(2.0f * nearDist, width);
    m.m[1][1] = safeDiv(2.0f * nearDist, height);
    m.m[2][2] = safeDiv(farDist, nearDist - farDist);
    m.m[2][3] = -1.0f;
    m.m[3][2] = safeDiv(nearDist * farDist, nearDist - farDist);
    return m;
}

VxMatrix matrixReflect(const VxVector4& plane) {
    const float len = vxLength3(plane);
    // A plane without a normal reflects nothing.
    if (!(len >= kVxEpsilon)) return vxIdentity();
    // The offset d must be divided by the same length as the normal, or the mirror plane would
    // shift.
    const float inv = 1.0f / len;
    const float n[3] = {plane.x * inv, plane.y * inv, plane.z * inv};
    const float d = plane.w * inv;
    VxMatrix m = zeroMatrix();
    for (int r = 0; r < 3; ++r) {
        // Plane (0, 2, 0, -4) is y = 2: n = (0, 1, 0) and d = -2 give the y scale -1 and the
        // translation 4, so y = 5 maps to -1.
        for (int c = 0; c < 3; ++c) m.m[r][c] = (r == c ? 1.0f : 0.0f) - 2.0f * n[r] * n[c];
        m.m[3][r] = -2.0f * d * n[r];
    }
    m.m[3][3] = 1.0f;
    return m;
}

VxMatrix matrixFromEuler(const VxVector4& euler, const VxVector4& point) {
    const float sx = std::sin(euler.x), cx = std::cos(euler.x);
    const float sy = std::sin(euler.y), cy = std::cos(euler.y);
    const float sz = std::sin(euler.z), cz = std::cos(euler.z);
    VxMatrix m;
    m.m[0][0] = cz * cy;
    m.m[0][1] = cy * sz;
    m.m[0][2] = -sy;
    m.m[0][3] = 0.0f;
    m.m[1][0] = cz * sy * sx - cx * sz;
    m.m[1][1] = sz * sy * sx + cz * cx;
    m.m[1][2] = cy * sx;
    m.m[1][3] = 0.0f;
    m.m[2][0] = cz * sy * cx + sz * sx;
    m.m[2][1] = sz * sy * cx - cz * sx;
    m.m[2][2] = cx * cy;
    m.m[2][3] = 0.0f;
    m.m[3][0] = point.x;
    m.m[3][1] = point.y;
    m.m[3][2] = point.z;
    m.m[3][3] = 1.0f;
    return m;
}

void multiplyByEulerMatrix(VxMatrix& matrix, const VxVector4& euler, const VxVector4& point) {
    // The existing transform is applied first, then the Euler rotation and the translation.
    matrix = vxMul(matrix, matrixFromEuler(euler, point));
}

// Each order tests one element against exactly +1 and -1; at or beyond them
// the rotation is in gimbal lock and the third angle is fixed at 0.

VxVector4 matrixToEulerOrder0(const VxMatrix& m) {
    // This element is -sin(y). At y = -pi/2 only x + z can be recovered, so x takes the whole sum
    // and z is 0; at +pi/2 x takes x - z. The other orders work alike, the first rotation
    // absorbing the last. Testing the limits first also keeps rounding such as 1.0000001 away from
    // asin, which would return NaN.
    const float e = m.m[0][2];
    if (e >= 1.0f) return {-std::atan2(m.m[1][0], m.m[1][1]), -kVxHalfPi, 0.0f, 0.0f};
    if (e <= -1.0f) return {std::atan2(m.m[1][0], m.m[1][1]), kVxHalfPi, 0.0f, 0.0f};
    return {std::atan2(m.m[1][2], m.m[2][2]), -std::asin(e), std::atan2(m.m[0][1], m.m[0][0]), 0.0f};
}

VxVector4 matrixToEulerOrder1(const VxMatrix& m) {
    const float e = m.m[0][1];
    if (e >= 1.0f) return {-std::atan2(-m.m[2][0], m.m[2][2]), 0.0f, kVxHalfPi, 0.0f};
    if (e <= -1.0f) return {-std::atan2(m.m[2][0], m.m[2][2]), 0.0f, -kVxHalfPi, 0.0f};
    return {-std::atan2(m.m[2][1], m.m[1][1]), -std::atan2(m.m[0][2], m.m[0][0]), std::asin(e), 0.0f};
}

VxVector4 matrixToEulerOrder2(const VxMatrix& m) {
    const float e = m.m[1][2];
    if (e >= 1.0f) return {kVxHalfPi, -std::atan2(-m.m[0][1], m.m[0][0]), 0.0f, 0.0f};
    if (e <= -1.0f) return {-kVxHalfPi, -std::atan2(m.m[0][1], m.m[0][0]), 0.0f, 0.0f};
    return {std::asin(e), -std::atan2(m.m[0][2], m.m[2][2]), -std::atan2(m.m[1][0], m.m[1][1]), 0.0f};
}

VxVector4 matrixToEulerOrder3(const VxMatrix& m) {
    const float e = m.m[1][0];
    if (e >= 1.0f) return {0.0f, -std::atan2(m.m[2][1], m.m[2][2]), -kVxHalfPi, 0.0f};
    if (e <= -1.0f) return {0.0f, std::atan2(m.m[2][1], m.m[2][2]), kVxHalfPi, 0.0f};
    return {std::atan2(m.m[1][2], m.m[1][1]), std::atan2(m.m[2][0], m.m[0][0]), -std::asin(e), 0.0f};
}

VxVector4 matrixToEulerOrder4(const VxMatrix& m) {
    const float e = m.m[2][1];
    if (e >= 1.0f) return {-kVxHalfPi, 0.0f, -std::atan2(m.m[0][2], m.m[0][0]), 0.0f};
    // With x = +pi/2 row 0 holds (cos(z - y), 0, sin(z - y)), so z comes from
    // m02 and m00, the mirror of the branch above.
    if (e <= -1.0f) return {kVxHalfPi, 0.0f, std::atan2(m.m[0][2], m.m[0][0]), 0.0f};
    return {-std::asin(e), std::atan2(m.m[2][0], m.m[2][2]), std::atan2(m.m[0][1], m.m[1][1]), 0.0f};
}

VxVector4 matrixToEulerOrder5(const VxMatrix& m) {
    const float e = m.m[2][0];
    if (e >= 1.0f) return {0.0f, kVxHalfPi, -std::atan2(-m.m[0][1], -m.m[0][2]), 0.0f};
    if (e <= -1.0f) return {0.0f, -kVxHalfPi, std::atan2(m.m[0][1], m.m[0][2]), 0.0f};
    return {-std::atan2(m.m[2][1], m.m[2][2]), std::asin(e), -std::atan2(m.m[1][0], m.m[0][0]), 0.0f};
}

VxVector4 matrixToEulerOrder(const VxMatrix& m, u32 order) {
    switch (order) {
        case 0: return matrixToEulerOrder0(m);
        case 1: return matrixToEulerOrder1(m);
        case 2: return matrixToEulerOrder2(m);
        case 3: return matrixToEulerOrder3(m);
        case 4: return matrixToEulerOrder4(m);
        case 5: return matrixToEulerOrder5(m);
        default: return VxVector4{0.0f, 0.0f, 0.0f, 0.0f};
    }
}

VxMatrix blendMatrix(const VxMatrix& a, const VxMatrix& b, float t) {
    const float u = 1.0f - t;
    float scale[3];
    // Lengths are taken before the rows are normalised, so scale blends apart from direction; t =
    // 1 gives A's lengths.
    for (int r = 0; r < 3; ++r) scale[r] = u * vxLength4(vxRow(b, r)) + t * vxLength4(vxRow(a, r));

    const VxVector4 row0 = vxNormalize4(vxBlend4(vxNormalize4(vxRow(a, 0)), vxNormalize4(vxRow(b, 0)), t));
    const VxVector4 blended2 = vxNormalize4(vxBlend4(vxNormalize4(vxRow(a, 2)), vxNormalize4(vxRow(b, 2)), t));
    // Row 0 keeps its blended direction, while row 2 only helps to find row 1 and is then rebuilt
    // at right angles. The inputs' own row 1 contributes nothing but its length.
    const VxVector4 row1 = vxNormalize3(vxCross3(blended2, row0));  // w 0, zero when the rows are parallel
    const VxVector4 row2 = vxCross3(row0, row1);

    VxMatrix m;
    vxSetRow(m, 0, vxScale(row0, scale[0]));
    vxSetRow(m, 1, vxScale(row1, scale[1]));
    vxSetRow(m, 2, vxScale(row2, scale[2]));
    vxSetRow(m, 3, vxBlend4(vxRow(a, 3), vxRow(b, 3), t));
    return m;
}

// Compares directions rather than numbers, so angles may be any number of turns away. An angle on
// the arc is returned as given, not wrapped into the range of the bounds.
float clampAngle(float angle, float lower, float upper, bool* clamped) {
    // Directions on the unit circle as (sin, cos).
    const float loX = std::sin(lower), loY = std::cos(lower);
    const float hiX = std::sin(upper), hiY = std::cos(upper);
    const float k = loX * hiX + loY * hiY;

    float midX, midY;
    if (k > 0.9999f) {
        if (!(std::fabs(upper - lower) < 0.1f)) {
            // The bounds are a whole turn apart: every angle is on the arc.
            if (clamped) *clamped = false;
            return angle;
        }
        midX = loX;
        midY = loY;
    } else if (k < -0.9999f) {
        // For a half turn the sum of the bounds is nearly zero and has no usable direction, so the
        // middle is taken a quarter turn before upper.
        midX = -hiY;
        midY = hiX;
    } else {
        midX = loX + hiX;
        midY = loY + hiY;
        const float len = std::sqrt(midX * midX + midY * midY);
        midX /= len;
        midY /= len;
        // This is sin(upper - lower). When it is not positive the arc exceeds a half turn and the
        // sum points at the middle of the gap: bounds of 0 and 270 degrees sum towards 315,
        // flipped to 135.
        if (loY * hiX - loX * hiY <= 0.0f) {
            midX = -midX;
            midY = -midY;
        }
    }

    const float aX = std::sin(angle), aY = std::cos(angle);
    // Outside means farther from the middle than the bounds are. For 0 to 90 degrees and an angle
    // of 180, the cosines are 0.707 and -0.707, so it is clamped, and upper is the nearer bound.
    if (midX * loX + midY * loY > midX * aX + midY * aY) {
        if (clamped) *clamped = true;
        return (aX * loX + aY * loY > aX * hiX + aY * hiY) ? lower : upper;
    }
    if (clamped) *clamped = false;
    return angle;
}
