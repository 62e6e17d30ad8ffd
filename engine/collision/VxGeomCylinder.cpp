/*
 * Implements a flat-capped cylinder held as two axis end points and one radius, and nearly every
 * method works directly on that record. Bounds, point and segment queries go to the math layer,
 * while the support point, centre, bounding sphere and mapping are worked out here. Streaming
 * depends on two methods agreeing on one slot order, with the radius last.
 */
#include "engine/collision/VxGeomCylinder.h"

#include <cmath>
#include <initializer_list>

#include "engine/core/VxPropertyList.h"
#include "engine/math/VxBounding.h"
#include "engine/math/VxPointContact.h"

VX_DTI_DEFINE(VxGeomCylinder, VxGeomConvex, 0);

namespace {

f32 dot3(const VxVector4& a, const VxVector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A vector shorter than kVxEpsilon comes back unchanged, w included, so a zero vector never causes
// a division by zero. Callers must therefore not assume unit length.
VxVector4 normalisedOrSame(const VxVector4& v) {
    const f32 length = std::sqrt(dot3(v, v));
    if (length < kVxEpsilon) return v;
    return {v.x / length, v.y / length, v.z / length, 0.0f};
}

// Row-vector convention: rows 0 to 2 are the axes and row 3 is the translation. The point's own w
// is ignored and row 3 is added in full, as if w were 1.
VxVector4 transformPoint(const VxVector4& p, const VxMatrix& m) {
    VxVector4 out;
    out.x = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
    out.y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
    out.z = p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2];
    out.w = 0.0f;
    return out;
}

}  // namespace

VxGeomCylinder::VxGeomCylinder() : VxGeomConvex(TYPE_CYLINDER), mCylinder{} {}

VxGeomCylinder::VxGeomCylinder(const VxCylinder& record) : VxGeomConvex(TYPE_CYLINDER), mCylinder(record) {
    mCylinder.p0.w = 0.0f;
    mCylinder.p1.w = 0.0f;
}

void VxGeomCylinder::registerProperties(VxPropertyList* list) {
    VxGeomConvex::registerProperties(list);
    list->addMember<VX_TYPE_CYLINDER>(this, "mCylinder", &mCylinder);
}

bool VxGeomCylinder::getAABB(VxAABB* out) const {
    computeCylinderAABB(mCylinder, out);
    out->minpos.w = 0.0f;
    out->maxpos.w = 0.0f;
    return true;
}

bool VxGeomCylinder::getBoundingSphere(VxSphere* out) const {
    const VxVector4 c = getCenter();
    const VxVector4 axis{mCylinder.p1.x - mCylinder.p0.x, mCylinder.p1.y - mCylinder.p0.y,
                         mCylinder.p1.z - mCylinder.p0.z, 0.0f};
    // The whole vector goes in first because the radius shares the w word of pos. In the other
    // order the centre's w of 0 would wipe out the radius.
    out->pos = c;
    // Half the length plus the radius is never less than the distance to the cap rim, so the
    // sphere encloses the shape without being the tightest one. Length 100 and radius 100 give
    // 150, while the rim lies about 111.8 from the centre.
    out->r = 0.5f * std::sqrt(dot3(axis, axis)) + mCylinder.r;
    return true;
}

// Scales about the origin, not the cylinder's centre, so a shape away from the origin also moves.
// Ends at y 100 and 200 with factor 2 go to 200 and 400.
void VxGeomCylinder::scale(f32 factor) {
    for (VxVector4* p : {&mCylinder.p0, &mCylinder.p1}) {
        p->x *= factor;
        p->y *= factor;
        p->z *= factor;
    }
    mCylinder.r *= factor;
}

void VxGeomCylinder::translate(const VxVector4& offset) {
    for (VxVector4* p : {&mCylinder.p0, &mCylinder.p1}) {
        p->x += offset.x;
        p->y += offset.y;
        p->z += offset.z;
    }
}

u32 VxGeomCylinder::streamSlots(f32** slots) {
    VxCylinder& c = mCylinder;
    // Coordinates go in pairs across both end points, and the radius is at index 8, where
    // acceptStream looks for it. The pointers lead into this object, so writing through them
    // changes the shape.
    f32* order[9] = {&c.p0.x, &c.p1.x, &c.p0.y, &c.p1.y, &c.p0.z, &c.p1.z, &c.p0.w, &c.p1.w, &c.r};
    for (u32 i = 0; i < 9; ++i) slots[i] = order[i];
    return 9;
}

bool VxGeomCylinder::acceptStream(const f32* values, u32 count) const {
    return VxGeomConvex::acceptStream(values, count) && values[8] >= 0.0f;
}

bool VxGeomCylinder::transform(const VxGeometry& sourceShape, const VxMatrix& matrix) {
    if (!sameClass(sourceShape)) return false;
    // Copied by value so that a shape may be transformed from itself without reading end points
    // already overwritten.
    const VxCylinder from = static_cast<const VxGeomCylinder&>(sourceShape).mCylinder;
    mCylinder.p0 = transformPoint(from.p0, matrix);
    mCylinder.p1 = transformPoint(from.p1, matrix);
    // Starts below any squared length, so even an all-zero row replaces it and the root below gets
    // no negative start value. Rows of length 1, 2 and 3 turn radius 100 into 300.
    f32 longest = -1.0f;
    for (int row = 0; row < 3; ++row) {
        const f32* r = matrix.m[row];
        const f32 squared = r[0] * r[0] + r[1] * r[1] + r[2] * r[2] + r[3] * r[3];
        if (squared > longest) longest = squared;
    }
    mCylinder.r = from.r * std::sqrt(longest);
    return true;
}

bool VxGeomCylinder::copyFrom(const VxGeometry& other) {
    if (const auto* cylinder = dynamic_cast<const VxGeomCylinder*>(&other)) {
        mCylinder = cylinder->mCylinder;
        return true;
    }
    // A swept sphere derives from the capsule and is accepted here too. Only the record is taken
    // over; this shape keeps its own kind and margin.
    if (const auto* capsule = dynamic_cast<const VxGeomCapsule*>(&other)) {
        mCylinder.p0 = capsule->mCapsule.p0;
        mCylinder.p1 = capsule->mCapsule.p1;
        mCylinder.r = capsule->mCapsule.r;
        return true;
    }
    return false;
}

VxVector4 VxGeomCylinder::getCenter() const {
    const VxVector4& a = mCylinder.p0;
    const VxVector4& b = mCylinder.p1;
    return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f, 0.0f};
}

VxVector4 VxGeomCylinder::getSupport(const VxVector4& d) const {
    const VxVector4& a = mCylinder.p0;
    const VxVector4& b = mCylinder.p1;
    // On a tie, as when d is square to the axis, the second end point is chosen.
    const VxVector4& base = dot3(a, d) > dot3(b, d) ? a : b;
    const VxVector4 axis = normalisedOrSame({b.x - a.x, b.y - a.y, b.z - a.z, 0.0f});
    const f32 along = dot3(d, axis);
    // Removing the part of d along the axis leaves the direction towards the rim. With ends (0, 0,
    // 0) and (0, 100, 0), radius 100 and d (3, 1, 4), the base is the second end, the radial part
    // (3, 0, 4) becomes (0.6, 0, 0.8), and the result is (60, 100, 80).
    const VxVector4 radial = normalisedOrSame({d.x - axis.x * along, d.y - axis.y * along, d.z - axis.z * along, 0.0f});
    const f32 r = mCylinder.r;
    return {base.x + radial.x * r, base.y + radial.y * r, base.z + radial.z * r, 0.0f};
}

bool VxGeomCylinder::intersectsPoint(const VxVector4& point) const { return cylinderContainsPoint(mCylinder, point); }

bool VxGeomCylinder::intersectsLineSegment(const VxLineSegment& segment) const {
    return testCylinderSegment(mCylinder, segment);
}

bool VxGeomCylinder::contactPoint(const VxVector4& point, VxHitResult* out) const {
    VxHitResult hit;
    const bool result = cylinderPointContact(mCylinder, point, &hit);
    // The record is copied on a miss as well, so a caller must check the result before using it.
    if (out) *out = hit;
    return result;
}
