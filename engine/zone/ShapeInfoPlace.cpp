// Placement of the zone shapes: translated, rotated and transformed copies
// and the same changes in place. Every shape keeps its kind: an axis-aligned
// box only moves, a cone stays upright, a sphere stays a sphere.
#include <cmath>

#include "engine/math/VxMatrixOps.h"
#include "engine/math/VxQuaternion.h"
#include "engine/math/VxShapeOps.h"
#include "engine/zone/ShapeInfo.h"

namespace nZone {

namespace {

// Positions built here carry w = 0, matching what xform returns, so stored points share one form.
VxVector4 placeV3(float x, float y, float z) { return VxVector4{x, y, z, 0.0f}; }

// vxMad3 yields p + o * 1, so the xyz parts are added.
VxVector4 shift(const VxVector4& p, const VxVector4& o) { return vxMad3(p, o, 1.0f); }

// c + (v - c) R, with only the upper 3x3 of R.
VxVector4 rotateAbout(const VxVector4& v, const VxVector4& c, const VxMatrix& r) {
    // Subtracting c first makes it the fixed point: v equal to c comes back as c. With c =
    // (1,0,0), v = (3,0,0) and a quarter turn taking +x to +z, the offset (2,0,0) becomes (0,0,2)
    // and the result is (1,0,2).
    return vxMad3(c, vxTransformVector(vxSub3(v, c), r), 1.0f);
}

// Clears w after the transform so that a leftover homogeneous value never reaches a stored
// position.
VxVector4 xform(const VxVector4& p, const VxMatrix& m) {
    VxVector4 q = vxTransformPoint(p, m);
    q.w = 0.0f;
    return q;
}

// Vectors are multiplied as rows here, so row r is the image of axis r and its length is the scale
// along that axis. The fourth column counts too; it adds nothing while it is zero. A row (0,3,4,0)
// gives 5.
float rowLength(const VxMatrix& m, int r) {
    return std::sqrt(m.m[r][0] * m.m[r][0] + m.m[r][1] * m.m[r][1] + m.m[r][2] * m.m[r][2] + m.m[r][3] * m.m[r][3]);
}

// The cast is unchecked: out must point to a shape of exactly the kind that is writing, otherwise
// unrelated memory is overwritten.
template <class T>
T* outAs(ShapeInfoBase* out) {
    return static_cast<T*>(out);
}

}  // namespace

// ---- Shared ----------------------------------------------------------------

f32 ShapeInfoBase::scaleFactor(const VxMatrix& m) {
    // The largest of the three axis scales wins, so scales of 1, 2 and 3 give 3. Starting from 0
    // means an all-zero 3x4 part gives 0.
    float best = 0.0f;
    for (int r = 0; r < 3; ++r) best = std::fmax(best, rowLength(m, r));
    return best;
}

// The copying variants hand the caller's object to the place methods as out and leave this shape
// unchanged. Only the fields that a place method writes are set, so out should already hold a copy
// of the shape for its remaining fields to be right.
void ShapeInfoBase::getRotatedEuler(ShapeInfoBase* out, const VxVector4& angles) const {
    placeRotate(out, matrixRotationXYZ(eulerAngles(angles)));
}
// Here the source and the destination are the same object. That is why the place methods below
// finish reading the old values before they store new ones; any new override must do the same.
void ShapeInfoBase::rotateEuler(const VxVector4& angles) { placeRotate(this, matrixRotationXYZ(eulerAngles(angles))); }
void ShapeInfoBase::getTransformedEuler(ShapeInfoBase* out, const VxVector4& angles, const VxVector4& pos) const {
    placeTransform(out, matrixFromEuler(eulerAngles(angles), pos));
}
void ShapeInfoBase::transformEuler(const VxVector4& angles, const VxVector4& pos) {
    placeTransform(this, matrixFromEuler(eulerAngles(angles), pos));
}
// Euler and quaternion input differ only in how the matrix is built; both end in the same
// placeTransform.
void ShapeInfoBase::getTransformedQuat(ShapeInfoBase* out, const VxVector4& quat, const VxVector4& pos) const {
    placeTransform(out, quaternionFrame(quat, pos));
}
void ShapeInfoBase::transformQuat(const VxVector4& quat, const VxVector4& pos) {
    placeTransform(this, quaternionFrame(quat, pos));
}

// Default for a shape without its own version: nothing is written, so an in-place change has no
// effect and a separate out keeps whatever it held.
void ShapeInfoBase::placeTranslate(ShapeInfoBase*, const VxVector4&) const {}
void ShapeInfoBase::placeRotate(ShapeInfoBase*, const VxMatrix&) const {}
void ShapeInfoBase::placeTransform(ShapeInfoBase*, const VxMatrix&) const {}

// ---- AABB ------------------------------------------------------------------

void ShapeInfoAABB::placeTranslate(ShapeInfoBase* out, const VxVector4& o) const {
    // Both corners move by the same offset, so the size is unchanged.
    const VxAABB box{shift(mAABB.minpos, o), shift(mAABB.maxpos, o)};
    outAs<ShapeInfoAABB>(out)->mAABB = box;
}

void ShapeInfoAABB::placeTransform(ShapeInfoBase* out, const VxMatrix& m) const {
    const VxVector4 c = getCenterPos();
    // Half the size, measured before the centre moves. Rotation and scale in m reach only the
    // centre: box (0,0,0)-(2,4,6) under a uniform scale of 2 has its centre go from (1,2,3) to
    // (2,4,6) and becomes (1,2,3)-(3,6,9), still 2 by 4 by 6.
    const VxVector4 h = vxSub3(mAABB.maxpos, c);
    const VxVector4 nc = xform(c, m);
    outAs<ShapeInfoAABB>(out)->mAABB = VxAABB{vxSub3(nc, h), shift(nc, h)};
}

// ---- OBB -------------------------------------------------------------------

void ShapeInfoOBB::placeTranslate(ShapeInfoBase* out, const VxVector4& o) const {
    VxOBB b = mOBB;
    // Row 3 of coord holds the box position; the axis rows and the extents stay as they are.
    b.coord.m[3][0] += o.x;
    b.coord.m[3][1] += o.y;
    b.coord.m[3][2] += o.z;
    outAs<ShapeInfoOBB>(out)->mOBB = b;
}

void ShapeInfoOBB::placeRotate(ShapeInfoBase* out, const VxMatrix& r) const {
    VxOBB b = mOBB;
    // Only the three axis rows turn. Row 3 is left alone, so the box spins about its own centre
    // instead of swinging round the origin.
    for (int i = 0; i < 3; ++i) {
        const VxVector4 row = vxTransformVector(vxRow(mOBB.coord, i), r);
        b.coord.m[i][0] = row.x;
        b.coord.m[i][1] = row.y;
        b.coord.m[i][2] = row.z;
    }
    outAs<ShapeInfoOBB>(out)->mOBB = b;
}

void ShapeInfoOBB::placeTransform(ShapeInfoBase* out, const VxMatrix& m) const {
    VxOBB b = mOBB;
    VxMatrix n = m;
    // Walks extent.x, y and z as an array, which relies on the three floats lying next to each
    // other in that order.
    float* ext = &b.extent.x;
    for (int r = 0; r < 3; ++r) {
        // Moves the scale out of the matrix and into the extents so that coord keeps unit axes. A
        // row (0,2,0,0) has length 2: an extent of 3 becomes 6 and the row becomes (0,1,0,0).
        const float len = rowLength(m, r);
        ext[r] *= len;
        // A zero row cannot be normalised; it stays zero and its extent has already become 0.
        if (len > 0.0f)
            for (int c = 0; c < 4; ++c) n.m[r][c] /= len;
    }
    b.coord = vxMul(mOBB.coord, n);
    outAs<ShapeInfoOBB>(out)->mOBB = b;
}

// ---- Sphere ----------------------------------------------------------------

void ShapeInfoSphere::placeTranslate(ShapeInfoBase* out, const VxVector4& o) const {
    const VxVector4 c = shift(getCenterPos(), o);
    // The radius travels in the w of pos, so it has to be written back together with the moved
    // centre.
    outAs<ShapeInfoSphere>(out)->mSphere.pos = VxVector4{c.x, c.y, c.z, mSphere.r};
}

void ShapeInfoSphere::placeTransform(ShapeInfoBase* out, const VxMatrix& m) const {
    const VxVector4 c = xform(getCenterPos(), m);
    // A single radius cannot follow uneven scaling, so the largest axis scale is used: radius 3
    // under scales 1, 2, 1 becomes 6.
    outAs<ShapeInfoSphere>(out)->mSphere.pos = VxVector4{c.x, c.y, c.z, mSphere.r * scaleFactor(m)};
}

// ---- Capsule, cylinder and line --------------------------------------------

namespace {

// Works for any record with p0 and p1. Starting from a copy keeps further fields, such as a
// radius, unchanged.
template <class R>
R translatedAxis(const R& rec, const VxVector4& o) {
    R r = rec;
    r.p0 = shift(rec.p0, o);
    r.p1 = shift(rec.p1, o);
    return r;
}

template <class R>
R rotatedAxis(const R& rec, const VxMatrix& m) {
    R r = rec;
    // The pivot is the midpoint of the axis, so the shape turns in place.
    const VxVector4 c =
        placeV3((rec.p0.x + rec.p1.x) * 0.5f, (rec.p0.y + rec.p1.y) * 0.5f, (rec.p0.z + rec.p1.z) * 0.5f);
    // Only one half of the axis is rotated and the other end is its mirror image, which keeps the
    // midpoint fixed. For ends (0,0,0) and (4,0,0), d is (-2,0,0); a quarter turn taking +x to +z
    // makes it (0,0,-2), giving ends (2,0,-2) and (2,0,2).
    const VxVector4 d = vxTransformVector(vxSub3(rec.p0, c), m);
    r.p0 = vxMad3(c, d, 1.0f);
    r.p1 = vxMad3(c, d, -1.0f);
    return r;
}

// The ends pass through the full matrix, so the axis length follows the scale along its own
// direction, while the radius takes the single factor passed in. It needs a record with a radius
// r, so the line does not use it.
template <class R>
R transformedAxis(const R& rec, const VxMatrix& m, float scale) {
    R r = rec;
    r.p0 = xform(rec.p0, m);
    r.p1 = xform(rec.p1, m);
    r.r = rec.r * scale;
    return r;
}

}  // namespace

void ShapeInfoCapsule::placeTranslate(ShapeInfoBase* out, const VxVector4& o) const {
    outAs<ShapeInfoCapsule>(out)->mCapsule = translatedAxis(mCapsule, o);
}
void ShapeInfoCapsule::placeRotate(ShapeInfoBase* out, const VxMatrix& r) const {
    outAs<ShapeInfoCapsule>(out)->mCapsule = rotatedAxis(mCapsule, r);
}
void ShapeInfoCapsule::placeTransform(ShapeInfoBase* out, const VxMatrix& m) const {
    outAs<ShapeInfoCapsule>(out)->mCapsule = transformedAxis(mCapsule, m, scaleFactor(m));
}
void ShapeInfoCylinder::placeTranslate(ShapeInfoBase* out, const VxVector4& o) const {
    outAs<ShapeInfoCylinder>(out)->mCylinder = translatedAxis(mCylinder, o);
}
void ShapeInfoCylinder::placeRotate(ShapeInfoBase* out, const VxMatrix& r) const {
    outAs<ShapeInfoCylinder>(out)->mCylinder = rotatedAxis(mCylinder, r);
}
void ShapeInfoCylinder::placeTransform(ShapeInfoBase* out, const VxMatrix& m) const {
    outAs<ShapeInfoCylinder>(out)->mCylinder = transformedAxis(mCylinder, m, scaleFactor(m));
}

void ShapeInfoLine::placeTranslate(ShapeInfoBase* out, const VxVector4& o) const {
    // The line stores two loose points, so they are packed into a segment to share the axis
    // helpers and unpacked afterwards.
    const VxLineSegment s = translatedAxis(VxLineSegment{Position0, Position1}, o);
    outAs<ShapeInfoLine>(out)->Position0 = s.p0;
    outAs<ShapeInfoLine>(out)->Position1 = s.p1;
}
void ShapeInfoLine::placeRotate(ShapeInfoBase* out, const VxMatrix& r) const {
    const VxLineSegment s = rotatedAxis(VxLineSegment{Position0, Position1}, r);
    outAs<ShapeInfoLine>(out)->Position0 = s.p0;
    outAs<ShapeInfoLine>(out)->Position1 = s.p1;
}
void ShapeInfoLine::placeTransform(ShapeInfoBase* out, const VxMatrix& m) const {
    const VxVector4 p0 = xform(Position0, m), p1 = xform(Position1, m);
    outAs<ShapeInfoLine>(out)->Position0 = p0;
    outAs<ShapeInfoLine>(out)->Position1 = p1;
}

// ---- Point -----------------------------------------------------------------

void ShapeInfoPoint::placeTranslate(ShapeInfoBase* out, const VxVector4& o) const {
    outAs<ShapeInfoPoint>(out)->mPos = shift(mPos, o);
}
void ShapeInfoPoint::placeTransform(ShapeInfoBase* out, const VxMatrix& m) const {
    outAs<ShapeInfoPoint>(out)->mPos = xform(mPos, m);
}

// ---- Panel -----------------------------------------------------------------

void ShapeInfoPanel::placeTranslate(ShapeInfoBase* out, const VxVector4& o) const {
    // Collects all four results first, because out may be this same panel.
    VxVector4 v[4];
    for (int i = 0; i < 4; ++i) v[i] = shift(mVertex[i], o);
    for (int i = 0; i < 4; ++i) outAs<ShapeInfoPanel>(out)->mVertex[i] = v[i];
}
void ShapeInfoPanel::placeRotate(ShapeInfoBase* out, const VxMatrix& r) const {
    // The centre is taken once from the unrotated vertices, so all four turn about the same point.
    const VxVector4 c = getCenterPos();
    VxVector4 v[4];
    for (int i = 0; i < 4; ++i) v[i] = rotateAbout(mVertex[i], c, r);
    for (int i = 0; i < 4; ++i) outAs<ShapeInfoPanel>(out)->mVertex[i] = v[i];
}
void ShapeInfoPanel::placeTransform(ShapeInfoBase* out, const VxMatrix& m) const {
    VxVector4 v[4];
    for (int i = 0; i < 4; ++i) v[i] = xform(mVertex[i], m);
    for (int i = 0; i < 4; ++i) outAs<ShapeInfoPanel>(out)->mVertex[i] = v[i];
}

// ---- Cone ------------------------------------------------------------------

void ShapeInfoCone::placeTranslate(ShapeInfoBase* out, const VxVector4& o) const {
    // Only the base position changes; height and both radii in out are not touched.
    outAs<ShapeInfoCone>(out)->mPos = shift(mPos, o);
}

void ShapeInfoCone::placeTransform(ShapeInfoBase* out, const VxMatrix& m) const {
    const float s = scaleFactor(m);
    const VxVector4 p = xform(mPos, m);
    // The top of the axis is transformed as well, and only its vertical distance from the new base
    // becomes the height. That keeps the cone upright: a height of 4 tilted by 60 degrees becomes
    // 2.
    const VxVector4 tip = xform(placeV3(mPos.x, mPos.y + mHeight, mPos.z), m);
    auto* o = outAs<ShapeInfoCone>(out);
    // Both radii are computed before the first store, since o may be this cone.
    const float top = mTopRadius * s, bottom = mBottomRadius * s;
    o->mPos = p;
    o->mHeight = std::fabs(tip.y - p.y);
    o->mTopRadius = top;
    o->mBottomRadius = bottom;
}

// ---- Area ------------------------------------------------------------------

void ShapeInfoArea::placeTranslate(ShapeInfoBase* out, const VxVector4& o) const {
    auto* a = outAs<ShapeInfoArea>(out);
    VxVector4 v[4];
    for (int i = 0; i < 4; ++i) v[i] = shift(mVertex[i], o);
    // The crossing point and the floor height move along with the vertices; otherwise getTriangle
    // and the height test would work on the old place.
    const VxVector4 cross = shift(mConcaveCrossPos, o);
    const float bottom = mBottom + o.y;
    for (int i = 0; i < 4; ++i) a->mVertex[i] = v[i];
    a->mConcaveCrossPos = cross;
    a->mBottom = bottom;
}

void ShapeInfoArea::placeRotate(ShapeInfoBase* out, const VxMatrix& r) const {
    auto* a = outAs<ShapeInfoArea>(out);
    // The pivot is the average of the four vertices.
    VxVector4 c = vxMad3(vxMad3(vxMad3(mVertex[0], mVertex[1], 1.0f), mVertex[2], 1.0f), mVertex[3], 1.0f);
    c = vxScale(c, 0.25f);
    VxVector4 v[4];
    for (int i = 0; i < 4; ++i) {
        v[i] = rotateAbout(mVertex[i], c, r);
        if (out != this) v[i].y = mBottom;
    }
    for (int i = 0; i < 4; ++i) a->mVertex[i] = v[i];
    // The crossing point is derived again from the new edges, so this must follow the vertex
    // writes. It reads the convex flag and concave status of a, which are not set here.
    a->updateCrossPos();
}

void ShapeInfoArea::placeTransform(ShapeInfoBase* out, const VxMatrix& m) const {
    auto* a = outAs<ShapeInfoArea>(out);
    VxVector4 c = vxMad3(vxMad3(vxMad3(mVertex[0], mVertex[1], 1.0f), mVertex[2], 1.0f), mVertex[3], 1.0f);
    c = vxScale(c, 0.25f);
    // The transformed average of the vertices sets the new floor, and every vertex is flattened
    // onto it below, so the outline stays level even when m tilts.
    const float bottom = xform(c, m).y;
    // Height is the vertical distance between the transformed floor centre and the point mHeight
    // above it. With a y scale of 2, a centre at y = 1 and a height of 3, the floor lands at 2,
    // the top at 8, and the height is 6.
    const float height = xform(placeV3(c.x, c.y + mHeight, c.z), m).y - bottom;
    VxVector4 v[4];
    for (int i = 0; i < 4; ++i) {
        v[i] = xform(mVertex[i], m);
        v[i].y = bottom;
    }
    for (int i = 0; i < 4; ++i) a->mVertex[i] = v[i];
    a->mBottom = bottom;
    a->mHeight = height;
    a->updateCrossPos();
}

}  // namespace nZone
