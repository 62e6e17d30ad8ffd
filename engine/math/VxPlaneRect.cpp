/*
 * Fills rectangle, segment and capsule records from their defining parameters and reads centres
 * and sizes back from stored rectangles. The collision rectangle takes the most work: a quaternion
 * turns the x and z axes into its plane, the corners are spanned from the turned axes, and the
 * edges, lengths and directions follow from the corners. The functions that read back rely on the
 * corner order the builders write. Nothing is kept between calls.
 */
#include "engine/math/VxPlaneRect.h"

#include <cmath>

#include "engine/math/VxConstants.h"

namespace {

constexpr f32 kAxisGuard = kVxEpsilon;  // 2^-23

struct Quat {
    VxVector4 v;  // x, y, z
    f32 w;
};

// q * p * conj(q) for a quaternion of any length (the result is scaled by
// its squared length; callers normalise).
VxVector4 rotate(const Quat& q, const VxVector4& p) {
    // Expanded form (w^2 - v.v) p + 2 (v.p) v + 2 w (v x p), so no inverse and no unit quaternion
    // is needed.
    const f32 vv = vxDot3(q.v, q.v);
    const VxVector4 c = vxCross3(q.v, p);
    const f32 s = q.w * q.w - vv;
    const f32 d = 2.0f * vxDot3(q.v, p);
    return {s * p.x + d * q.v.x + 2.0f * q.w * c.x, s * p.y + d * q.v.y + 2.0f * q.w * c.y,
            s * p.z + d * q.v.z + 2.0f * q.w * c.z, 0.0f};
}

// An axis shorter than the guard comes back unscaled, which avoids dividing by a length near 0.
VxVector4 normaliseAxis(const VxVector4& a) {
    const f32 len = vxLength3(a);
    if (len < kAxisGuard) return {a.x, a.y, a.z, 0.0f};
    const f32 inv = 1.0f / len;
    return {a.x * inv, a.y * inv, a.z * inv, 0.0f};
}

VxVector4 xyzOnly(const VxVector4& a) { return {a.x, a.y, a.z, 0.0f}; }

}  // namespace

void buildRect3d(VxRect3d& out, const VxVector4& normal, const VxVector4& center, f32 sizeX, f32 sizeY) {
    out.mNormalX = normal.x;
    out.mNormalY = normal.y;
    out.mNormalZ = normal.z;
    out.mSizeX = sizeX;
    out.mCenterX = center.x;
    out.mCenterY = center.y;
    out.mCenterZ = center.z;
    out.mSizeY = sizeY;
}

void buildRect3dXZ(VxRect3dXZ& out, f32 centerX, f32 centerZ, f32 sizeX, f32 sizeZ, f32 height) {
    const f32 hx = sizeX / 2.0f;
    const f32 hz = sizeZ / 2.0f;
    // Bit 1 of the corner index picks the x side and bit 0 the z side; rectXZCenter and rectXZSize
    // depend on this order.
    out.mCorner[0][0] = centerX - hx;
    out.mCorner[0][1] = centerZ - hz;
    out.mCorner[1][0] = centerX - hx;
    out.mCorner[1][1] = centerZ + hz;
    out.mCorner[2][0] = centerX + hx;
    out.mCorner[2][1] = centerZ - hz;
    out.mCorner[3][0] = centerX + hx;
    out.mCorner[3][1] = centerZ + hz;
    out.mHeight = height;
}

void clearRect3dCollision(VxRect3dCollision& out) {
    // The plane is left out because its w holds the plane distance.
    for (VxVector4& c : out.mCorner) c.w = 0.0f;
    out.mEdge1.w = 0.0f;
    out.mEdge2.w = 0.0f;
    out.mDir1.w = 0.0f;
    out.mDir2.w = 0.0f;
}

void buildRect3dCollision(VxRect3dCollision& out, const VxVector4& normal, const VxVector4& center, f32 sizeX,
                          f32 sizeY) {
    // Shortest arc from the up axis onto the normal.
    Quat q;
    // The normal must have unit length: its y is taken directly as the cosine of the angle to the
    // up axis.
    const f32 t = normal.y;
    if (t < -0.999f) {
        // Half turn about cross(up, x axis), normalised: (0, 0, -1).
        const VxVector4 axis = vxNormalize3(vxCross3({0.0f, 1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}));
        const f32 half = kVxPi / 2.0f;
        q = {vxScale(axis, std::sin(half)), std::cos(half)};
    } else {
        // s is twice the cosine of the half angle. Normal (1, 0, 0) gives t = 0, s = 1.414, c =
        // (0, 0, -1) and q = (0, 0, -0.707; 0.707), which turns x to (0, -1, 0) and keeps z.
        // Towards t = -1, s shrinks to 0 and the division breaks down, hence the separate half
        // turn.
        const f32 s = std::sqrt(2.0f * (1.0f + t));
        const VxVector4 c = vxCross3({0.0f, 1.0f, 0.0f, 0.0f}, normal);
        q = {{c.x / s, c.y / s, c.z / s, 0.0f}, s / 2.0f};
    }
    const VxVector4 u = normaliseAxis(rotate(q, {1.0f, 0.0f, 0.0f, 0.0f}));
    const VxVector4 v = normaliseAxis(rotate(q, {0.0f, 0.0f, 1.0f, 0.0f}));
    const VxVector4 halfU = vxScale(u, sizeX / 2.0f);
    const VxVector4 halfV = vxScale(v, sizeY / 2.0f);
    const VxVector4 c = xyzOnly(center);

    out.mCorner[0] = vxSub(vxSub(c, halfU), halfV);
    out.mCorner[1] = vxAdd(vxSub(c, halfU), halfV);
    out.mCorner[2] = vxSub(vxAdd(c, halfU), halfV);
    out.mCorner[3] = vxAdd(vxAdd(c, halfU), halfV);
    out.mPlane = {normal.x, normal.y, normal.z, -vxDot3(normal, c)};
    out.mEdge1 = vxSub(out.mCorner[2], out.mCorner[0]);
    out.mEdge2 = vxSub(out.mCorner[1], out.mCorner[0]);
    out.mLength1 = vxLength3(out.mEdge1);
    out.mLength2 = vxLength3(out.mEdge2);
    // An edge of length 0 has no direction of its own; it keeps its axis.
    out.mDir1 = out.mLength1 >= kVxEpsilon ? vxScale(out.mEdge1, 1.0f / out.mLength1) : u;
    out.mDir2 = out.mLength2 >= kVxEpsilon ? vxScale(out.mEdge2, 1.0f / out.mLength2) : v;
}

void initSegmentValue(VxLineSegment& out, const VxVector4& p0, const VxVector4& p1) {
    out.p0 = xyzOnly(p0);
    out.p1 = xyzOnly(p1);
}

void initCapsuleValue(VxCapsule& out, const VxVector4& p0, const VxVector4& p1, f32 radius) {
    out.p0 = xyzOnly(p0);
    out.p1 = xyzOnly(p1);
    out.r = radius;
}

void rectXZCenter(const VxRect3dXZ& rect, f32& x, f32& z) {
    // With centre x 10 and size 4 the corners hold 8 and 12, so this yields 8 + 4 / 2 = 10.
    x = rect.mCorner[0][0] + (rect.mCorner[2][0] - rect.mCorner[0][0]) / 2.0f;
    z = rect.mCorner[0][1] + (rect.mCorner[3][1] - rect.mCorner[0][1]) / 2.0f;
}

void rectXZSize(const VxRect3dXZ& rect, f32& x, f32& z) {
    x = rect.mCorner[2][0] - rect.mCorner[0][0];
    z = rect.mCorner[3][1] - rect.mCorner[0][1];
}

VxVector4 rectCollisionCenter(const VxRect3dCollision& rect) {
    const VxVector4 c = vxAdd(vxAdd(rect.mCorner[0], vxScale(rect.mEdge1, 0.5f)), vxScale(rect.mEdge2, 0.5f));
    return xyzOnly(c);
}

void rectCollisionSize(const VxRect3dCollision& rect, f32& x, f32& y) {
    // These are the lengths stored by the builder; changing the corners alone does not alter them.
    x = rect.mLength1;
    y = rect.mLength2;
}
