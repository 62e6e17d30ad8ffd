// The shape classes' own operations: stream form, bounds, degeneracy,
// transformation, copies and the convex operations.

#include <algorithm>
#include <cmath>

#include "engine/collision/VxGeometry.h"
#include "engine/core/VxStreamReader.h"
#include "engine/core/VxStreamWriter.h"
#include "engine/math/VxBounding.h"
#include "engine/math/VxShapeOps.h"
#include "engine/math/VxVectorOps.h"

namespace nGeometryOps {

// Clears w, so whatever a vector carries there, such as the radius kept in the w of a sphere's
// pos, does not leak into results used as plain points.
VxVector4 point3(const VxVector4& v) { return VxVector4{v.x, v.y, v.z, 0.0f}; }

VxVector4 mapPoint(const VxVector4& p, const VxMatrix& m) { return point3(vxTransformPoint(p, m)); }

// The largest squared length of the matrix's three axis rows, all four
// components counted.
f32 longestAxisSq(const VxMatrix& m) {
    // The translation in row 3 is left out. Axis rows of length 2, 3 and 1 have squares 4, 9 and
    // 1, so the result is 9, and callers take the root to get a scale of 3.
    f32 longest = 0.0f;
    for (int r = 0; r < 3; ++r) longest = std::max(longest, vxDot4(vxRow(m, r), vxRow(m, r)));
    return longest;
}

// Reads points[0] before the loop, so count must be at least 1. A sphere passes its centre as the
// one point and its radius as grow: centre (1, 2, 3) with radius 2 gives (-1, 0, 1) to (3, 4, 5).
void setBox(VxAABB* out, const VxVector4* points, u32 count, f32 grow) {
    VxVector4 lo = point3(points[0]), hi = point3(points[0]);
    for (u32 i = 1; i < count; ++i) {
        lo = vxMin3(lo, points[i]);
        hi = vxMax3(hi, points[i]);
    }
    out->minpos = VxVector4{lo.x - grow, lo.y - grow, lo.z - grow, 0.0f};
    out->maxpos = VxVector4{hi.x + grow, hi.y + grow, hi.z + grow, 0.0f};
}

void setSphere(VxSphere* out, const VxVector4& centre, f32 radius) {
    // pos goes first: point3 zeroes w, which is where the sphere's transform stores the radius, so
    // the opposite order would wipe out r.
    out->pos = point3(centre);
    out->r = radius;
}

// The sphere passes through the box's corners: (0, 0, 0) to (2, 4, 4) has centre (1, 2, 2), and
// the offset to the max corner, also (1, 2, 2), gives radius 3.
void boxSphere(const VxAABB& box, VxSphere* out) {
    const VxVector4 c = vxScale(vxAdd(point3(box.minpos), point3(box.maxpos)), 0.5f);
    setSphere(out, c, vxLength3(vxSub3(box.maxpos, c)));
}

VxVector4 midpoint(const VxVector4& a, const VxVector4& b) { return vxScale(vxAdd(point3(a), point3(b)), 0.5f); }

// Leaves w alone. The sphere scales its radius in a separate step, so scaling w here as well would
// apply the factor twice.
void scalePoint(VxVector4* p, f32 s) {
    p->x *= s;
    p->y *= s;
    p->z *= s;
}

// The offset's w is ignored, so moving a sphere's pos cannot alter the radius held in its w.
void movePoint(VxVector4* p, const VxVector4& v) {
    p->x += v.x;
    p->y += v.y;
    p->z += v.z;
}

// Both vectors of a two-vector record, interleaved by component.
u32 interleavedSlots(VxVector4& a, VxVector4& b, f32** slots) {
    // This order is the stream layout for both load and save. Changing it would put values from
    // data already saved into the wrong components.
    f32* order[8] = {&a.x, &b.x, &a.y, &b.y, &a.z, &b.z, &a.w, &b.w};
    std::copy(order, order + 8, slots);
    return 8;
}

// Rejects NaN and both infinities. An empty list passes, which lets a shape with no stream slots
// load.
bool allFinite(const f32* values, u32 count) {
    for (u32 i = 0; i < count; ++i)
        if (!std::isfinite(values[i])) return false;
    return true;
}

// The farther of a capsule's or segment's two ends along d (p0 only when strictly farther).
const VxVector4& fartherEnd(const VxVector4& p0, const VxVector4& p1, const VxVector4& d) {
    // Returns a reference to one of the arguments, so both ends must outlive its use. A tie,
    // including a zero d, yields p1.
    return vxDot3(p0, d) > vxDot3(p1, d) ? p0 : p1;
}

const VxVector4 kOrigin{0.0f, 0.0f, 0.0f, 0.0f};

// A zero vector has no direction and would divide by zero, so it stays zero. The sphere's core
// support then falls back to the centre, the capsule's to one of its ends.
VxVector4 unitOrZero(const VxVector4& d) {
    const f32 length = vxLength3(d);
    return length > 0.0f ? vxScale(point3(d), 1.0f / length) : kOrigin;
}

}  // namespace nGeometryOps

using namespace nGeometryOps;

// --- every shape ---------------------------------------------------------------

bool VxGeometry::load(VxStreamReader& reader) {
    // streamSlots fills this array without a bound check, so kMaxStreamFloats must cover the
    // largest shape here, the four-lane ones with 24 floats.
    f32* slots[kMaxStreamFloats];
    f32 values[kMaxStreamFloats];
    const u32 count = streamSlots(slots);
    // A value whose bytes are missing reads as 0 and consumes nothing, so a
    // short read shows as a position that did not move the whole way.
    const u32 start = reader.tell();
    // Values are gathered aside and checked before any slot is written, so a failed load leaves
    // the shape as it was, although the reader has already advanced.
    for (u32 i = 0; i < count; ++i) values[i] = reader.readF32();
    if (reader.tell() - start != count * 4u || !acceptStream(values, count)) return false;
    for (u32 i = 0; i < count; ++i) *slots[i] = values[i];
    return true;
}

// Writes bare floats in slot order, with no type or count in front, so whoever loads them must
// already have an object of the right class.
void VxGeometry::save(VxStreamWriter& writer) const {
    f32* slots[kMaxStreamFloats];
    // The slots are only read here.
    const u32 count = const_cast<VxGeometry*>(this)->streamSlots(slots);
    for (u32 i = 0; i < count; ++i) writer.writeF32(*slots[i]);
}

// With no slots, save writes nothing and load succeeds without reading.
u32 VxGeometry::streamSlots(f32** slots) {
    (void)slots;
    return 0;
}

bool VxGeometry::acceptStream(const f32* values, u32 count) const { return allFinite(values, count); }

// The default bounds do not depend on the shape's data: they are a fixed cube reaching 1 from the
// origin along each axis.
bool VxGeometry::getAABB(VxAABB* out) const {
    out->minpos = VxVector4{-1.0f, -1.0f, -1.0f, 0.0f};
    out->maxpos = VxVector4{1.0f, 1.0f, 1.0f, 0.0f};
    return true;
}

bool VxGeometry::getBoundingSphere(VxSphere* out) const {
    setSphere(out, kOrigin, 1.0f);
    return true;
}

// The default takes no data from source; true says just that the classes match.
bool VxGeometry::transform(const VxGeometry& source, const VxMatrix& matrix) {
    (void)matrix;
    return sameClass(source);
}

bool VxGeometry::copyFrom(const VxGeometry& other) { return sameClass(other); }

// --- convex shapes -------------------------------------------------------------

VxVector4 VxGeomConvex::support(const VxVector4& d) const {
    VxVector4 point;
    supportOut(&point, d);
    return point;
}

void VxGeomConvex::support(VxVector4* out, const VxVector4& d) const { supportOut(out, d); }

// Support point of the shape with its margin. The shape's own coreSupport finds the point on the
// bare core, and the margin is then added along d, so a shape class need not deal with the margin
// itself.
VxVector4* VxGeomConvex::supportOut(VxVector4* out, const VxVector4& d) const {
    // out is written here and d is read again below, so the two must not be the same vector.
    coreSupportOut(out, d);
    const f32 length = vxLength3(d);
    // Dividing by the length makes the push exactly one margin long: d = (0, 3, 4) with margin
    // 0.05 gives the factor 0.01 and an offset of (0, 0.03, 0.04). A zero d adds no margin.
    if (length > 0.0f) *out = vxMad3(*out, d, getMargin() / length);
    return out;
}

VxVector4* VxGeomConvex::coreSupportOut(VxVector4* out, const VxVector4& d) const {
    coreSupport(out, d);
    return out;
}

VxVector4 VxGeomConvex::coreSupport(const VxVector4& d) const {
    (void)d;
    return kOrigin;
}

VxVector4 VxGeomConvex::getCenter() const { return kOrigin; }

// The default ignores the factor, and translate below ignores its offset; a shape with data to
// scale or move overrides them.
void VxGeomConvex::scale(f32 factor) { (void)factor; }

void VxGeomConvex::translate(const VxVector4& offset) { (void)offset; }

// --- sphere ----------------------------------------------------------------------

u32 VxGeomSphere::streamSlots(f32** slots) {
    VxSphere& s = mSphere;
    // The radius must stay at index 3, where acceptStream checks it.
    f32* order[4] = {&s.mCenterX, &s.mCenterY, &s.mCenterZ, &s.r};
    std::copy(order, order + 4, slots);
    return 4;
}

bool VxGeomSphere::acceptStream(const f32* values, u32 count) const {
    // A zero radius is accepted; a negative one makes load fail before the shape is touched.
    return allFinite(values, count) && values[3] >= 0.0f;
}

bool VxGeomSphere::getAABB(VxAABB* out) const {
    setBox(out, &mSphere.pos, 1, mSphere.r);
    return true;
}

bool VxGeomSphere::getBoundingSphere(VxSphere* out) const {
    setSphere(out, mSphere.pos, mSphere.r);
    return true;
}

bool VxGeomSphere::isDegenerate() const { return mSphere.r < kVxEpsilon; }

bool VxGeomSphere::transform(const VxGeometry& source, const VxMatrix& matrix) {
    if (!sameClass(source)) return false;
    // Taken by value, so the source may be this same object.
    const VxSphere from = static_cast<const VxGeomSphere&>(source).mSphere;
    const VxVector4 c = mapPoint(from.pos, matrix);
    // The radius goes in as the w of pos. Under uneven scaling the shape stays a sphere and takes
    // the largest axis scale: row lengths 1, 2 and 3 triple the radius.
    mSphere.pos = VxVector4{c.x, c.y, c.z, from.r * std::sqrt(longestAxisSq(matrix))};
    return true;
}

bool VxGeomSphere::copyFrom(const VxGeometry& other) {
    if (!sameClass(other)) return false;
    // The radius comes along in the w of pos, so point3 must not be applied here.
    mSphere.pos = static_cast<const VxGeomSphere&>(other).mSphere.pos;
    return true;
}

// The direction is made unit first, so a longer one still gives a point on the sphere.
VxVector4 VxGeomSphere::coreSupport(const VxVector4& d) const { return vxMad3(mSphere.pos, unitOrZero(d), mSphere.r); }

VxVector4 VxGeomSphere::getCenter() const { return point3(mSphere.pos); }

// Scales about the origin, not about the centre: factor 2 turns centre (1, 0, 0) with radius 3
// into centre (2, 0, 0) with radius 6.
void VxGeomSphere::scale(f32 factor) {
    scalePoint(&mSphere.pos, factor);
    mSphere.r *= factor;
}

void VxGeomSphere::translate(const VxVector4& offset) { movePoint(&mSphere.pos, offset); }

// --- axis-aligned box ------------------------------------------------------------

void VxGeomAABB::initFromBox(const VxAABB& box) {
    // Type and margin are set along with the box, so a margin given earlier is replaced by the
    // default.
    mType = TYPE_AABB;
    mMargin = kDefaultMargin;
    mAABB = VxAABB{point3(box.minpos), point3(box.maxpos)};
}

u32 VxGeomAABB::streamSlots(f32** slots) { return interleavedSlots(mAABB.minpos, mAABB.maxpos, slots); }

bool VxGeomAABB::getAABB(VxAABB* out) const {
    *out = VxAABB{point3(mAABB.minpos), point3(mAABB.maxpos)};
    return true;
}

bool VxGeomAABB::getBoundingSphere(VxSphere* out) const {
    boxSphere(mAABB, out);
    return true;
}

// The stored box is left as it was; the result reports just whether the source is of the same
// class.
bool VxGeomAABB::transform(const VxGeometry& source, const VxMatrix& matrix) {
    return VxGeometry::transform(source, matrix);
}

bool VxGeomAABB::copyFrom(const VxGeometry& other) {
    if (!sameClass(other)) return false;
    const VxAABB& b = static_cast<const VxGeomAABB&>(other).mAABB;
    mAABB = VxAABB{point3(b.minpos), point3(b.maxpos)};
    return true;
}

// Picks a corner axis by axis. A component of exactly 0 takes the min side, so d = (1, 0, -2)
// gives (max.x, min.y, min.z) and a zero d gives the min corner.
VxVector4 VxGeomAABB::coreSupport(const VxVector4& d) const {
    return VxVector4{d.x > 0.0f ? mAABB.maxpos.x : mAABB.minpos.x, d.y > 0.0f ? mAABB.maxpos.y : mAABB.minpos.y,
                     d.z > 0.0f ? mAABB.maxpos.z : mAABB.minpos.z, 0.0f};
}

VxVector4 VxGeomAABB::getCenter() const { return midpoint(mAABB.minpos, mAABB.maxpos); }

// A box keeps its size: only the other convex shapes scale.
void VxGeomAABB::scale(f32 factor) { (void)factor; }

void VxGeomAABB::translate(const VxVector4& offset) {
    movePoint(&mAABB.minpos, offset);
    movePoint(&mAABB.maxpos, offset);
}

// --- line segment ----------------------------------------------------------------

u32 VxGeomLineSegment::streamSlots(f32** slots) { return interleavedSlots(mLineSegment.p0, mLineSegment.p1, slots); }

bool VxGeomLineSegment::getAABB(VxAABB* out) const {
    const VxVector4 p[2] = {mLineSegment.p0, mLineSegment.p1};
    setBox(out, p, 2, 0.0f);
    return true;
}

bool VxGeomLineSegment::getBoundingSphere(VxSphere* out) const {
    setSphere(out, midpoint(mLineSegment.p0, mLineSegment.p1),
              0.5f * vxLength3(vxSub3(mLineSegment.p1, mLineSegment.p0)));
    return true;
}

bool VxGeomLineSegment::isDegenerate() const {
    // The epsilon is compared with the squared length here, while the sphere compares it with the
    // plain radius.
    return vxLengthSq3(vxSub3(mLineSegment.p1, mLineSegment.p0)) < kVxEpsilon;
}

bool VxGeomLineSegment::transform(const VxGeometry& source, const VxMatrix& matrix) {
    if (!sameClass(source)) return false;
    const VxLineSegment from = static_cast<const VxGeomLineSegment&>(source).mLineSegment;
    mLineSegment.p0 = mapPoint(from.p0, matrix);
    mLineSegment.p1 = mapPoint(from.p1, matrix);
    return true;
}

bool VxGeomLineSegment::copyFrom(const VxGeometry& other) {
    if (!sameClass(other)) return false;
    const VxLineSegment& s = static_cast<const VxGeomLineSegment&>(other).mLineSegment;
    mLineSegment = VxLineSegment{point3(s.p0), point3(s.p1)};
    return true;
}

VxVector4 VxGeomLineSegment::coreSupport(const VxVector4& d) const {
    return point3(fartherEnd(mLineSegment.p0, mLineSegment.p1, d));
}

// The solvers start a segment at the origin, not at its midpoint.
VxVector4 VxGeomLineSegment::getCenter() const { return kOrigin; }

// The factor is ignored, so the ends stay where they are.
void VxGeomLineSegment::scale(f32 factor) { (void)factor; }

void VxGeomLineSegment::translate(const VxVector4& offset) {
    movePoint(&mLineSegment.p0, offset);
    movePoint(&mLineSegment.p1, offset);
}

// --- capsule and swept sphere ------------------------------------------------------

u32 VxGeomCapsule::streamSlots(f32** slots) {
    interleavedSlots(mCapsule.p0, mCapsule.p1, slots);
    // The ends fill slots 0 to 7, so the radius is value 8, the index acceptStream checks.
    slots[8] = &mCapsule.r;
    return 9;
}

bool VxGeomCapsule::acceptStream(const f32* values, u32 count) const {
    return allFinite(values, count) && values[8] >= 0.0f;
}

bool VxGeomCapsule::getAABB(VxAABB* out) const {
    const VxVector4 p[2] = {mCapsule.p0, mCapsule.p1};
    setBox(out, p, 2, mCapsule.r);
    return true;
}

bool VxGeomCapsule::getBoundingSphere(VxSphere* out) const {
    // Half the axis length plus one end cap: ends (0, 0, 0) and (0, 4, 0) with radius 1 give
    // centre (0, 2, 0) and radius 3.
    setSphere(out, midpoint(mCapsule.p0, mCapsule.p1), 0.5f * vxLength3(vxSub3(mCapsule.p1, mCapsule.p0)) + mCapsule.r);
    return true;
}

bool VxGeomCapsule::transform(const VxGeometry& source, const VxMatrix& matrix) {
    if (!sameClass(source)) return false;
    const VxCapsule from = static_cast<const VxGeomCapsule&>(source).mCapsule;
    mCapsule.p0 = mapPoint(from.p0, matrix);
    mCapsule.p1 = mapPoint(from.p1, matrix);
    // The ends go through the whole matrix, but the round part has a single radius, so it takes
    // the largest axis scale.
    mCapsule.r = from.r * std::sqrt(longestAxisSq(matrix));
    return true;
}

bool VxGeomCapsule::copyFrom(const VxGeometry& other) {
    if (!sameClass(other)) return false;
    const VxCapsule& c = static_cast<const VxGeomCapsule&>(other).mCapsule;
    mCapsule = VxCapsule{point3(c.p0), point3(c.p1), c.r};
    return true;
}

// Chooses the end first, then steps one radius along the unit direction. The margin is not
// included; supportOut adds it.
VxVector4 VxGeomCapsule::coreSupport(const VxVector4& d) const {
    return vxMad3(fartherEnd(mCapsule.p0, mCapsule.p1, d), unitOrZero(d), mCapsule.r);
}

VxVector4 VxGeomCapsule::getCenter() const { return midpoint(mCapsule.p0, mCapsule.p1); }

// Ends and radius scale together about the origin, so the capsule keeps its proportions.
void VxGeomCapsule::scale(f32 factor) {
    scalePoint(&mCapsule.p0, factor);
    scalePoint(&mCapsule.p1, factor);
    mCapsule.r *= factor;
}

void VxGeomCapsule::translate(const VxVector4& offset) {
    movePoint(&mCapsule.p0, offset);
    movePoint(&mCapsule.p1, offset);
}

// --- oriented box ----------------------------------------------------------------

u32 VxGeomOBB::streamSlots(f32** slots) {
    f32* extent[4] = {&mOBB.extent.x, &mOBB.extent.y, &mOBB.extent.z, &mOBB.extent.w};
    u32 n = 0;
    // Each matrix row is followed by one extent component, five floats a row and 20 in all, so the
    // extents sit at indices 4, 9, 14 and 19.
    for (int row = 0; row < 4; ++row) {
        for (int c = 0; c < 4; ++c) slots[n++] = &mOBB.coord.m[row][c];
        slots[n++] = extent[row];
    }
    return n;
}

bool VxGeomOBB::getAABB(VxAABB* out) const {
    const VxMatrix& m = mOBB.coord;
    // Row 3 of coord is the box's centre and rows 0 to 2 are its axes. An axis need not be unit
    // length; its length then multiplies the extent.
    const VxVector4 c = point3(vxRow(m, 3));
    VxVector4 corners[8];
    // Bits 0, 1 and 2 of i choose the sign along x, y and z, which covers all eight corners: i = 5
    // is +x, -y, +z.
    for (u32 i = 0; i < 8; ++i) {
        VxVector4 p = c;
        p = vxMad3(p, vxRow(m, 0), (i & 1) ? mOBB.extent.x : -mOBB.extent.x);
        p = vxMad3(p, vxRow(m, 1), (i & 2) ? mOBB.extent.y : -mOBB.extent.y);
        p = vxMad3(p, vxRow(m, 2), (i & 4) ? mOBB.extent.z : -mOBB.extent.z);
        corners[i] = p;
    }
    setBox(out, corners, 8, 0.0f);
    return true;
}

bool VxGeomOBB::getBoundingSphere(VxSphere* out) const {
    // The extent is the half diagonal for unit axes: (1, 2, 2) gives 3, and with a longest axis of
    // 2 the radius becomes 6.
    setSphere(out, vxRow(mOBB.coord, 3), vxLength3(mOBB.extent) * std::sqrt(longestAxisSq(mOBB.coord)));
    return true;
}

bool VxGeomOBB::transform(const VxGeometry& source, const VxMatrix& matrix) {
    if (!sameClass(source)) return false;
    // Copied because extent and coord are overwritten below while the old values are still needed,
    // which matters when source is this object.
    const VxOBB from = static_cast<const VxGeomOBB&>(source).mOBB;
    // The scale of each matrix row goes into the extent, so the stored axes
    // stay as long as they were.
    VxVector4 unit[3];
    f32 length[3];
    for (int i = 0; i < 3; ++i) {
        const VxVector4 row = vxRow(matrix, i);
        length[i] = vxLength4(row);
        // A zero row cannot be normalised, so it is kept as it is; its length of 0 also makes the
        // matching extent 0.
        unit[i] = length[i] > 0.0f ? vxScale(row, 1.0f / length[i]) : row;
    }
    // Extents pair with matrix rows by index: an extent.x of 3 and a row 0 of length 2 give 6.
    mOBB.extent = VxVector4{from.extent.x * length[0], from.extent.y * length[1], from.extent.z * length[2], 0.0f};
    // The axes turn with the unit rows; the centre is a point and goes
    // through the whole matrix, so a scaled matrix puts the box where it
    // puts the source's centre.
    for (int r = 0; r < 4; ++r) {
        const VxVector4 u = vxRow(from.coord, r);
        // A null here marks the centre row, which uses the matrix's own rows instead of the unit
        // ones.
        const VxVector4* rows = r < 3 ? unit : nullptr;
        VxVector4 v = vxScale(rows ? rows[0] : vxRow(matrix, 0), u.x);
        v = vxAdd(v, vxScale(rows ? rows[1] : vxRow(matrix, 1), u.y));
        v = vxAdd(v, vxScale(rows ? rows[2] : vxRow(matrix, 2), u.z));
        // u.w decides whether the translation applies: an axis row with w 0 ignores it, a centre
        // with w 1 takes it in full.
        v = vxAdd(v, vxScale(vxRow(matrix, 3), u.w));
        vxSetRow(mOBB.coord, r, v);
    }
    return true;
}

bool VxGeomOBB::copyFrom(const VxGeometry& other) {
    if (!sameClass(other)) return false;
    const VxOBB& b = static_cast<const VxGeomOBB&>(other).mOBB;
    mOBB.extent = point3(b.extent);
    mOBB.coord = b.coord;
    return true;
}

VxVector4 VxGeomOBB::coreSupport(const VxVector4& d) const {
    const VxVector4 dir = vxLengthSq3(d) == 0.0f ? VxVector4{1.0f, 1.0f, 1.0f, 0.0f} : d;
    VxMatrix inverse;
    vxInverseOrIdentity(mOBB.coord, &inverse);
    // In the box's own frame the choice of corner comes down to the sign of each component, as for
    // the axis-aligned box.
    const VxVector4 local = vxTransformVector(dir, inverse);
    VxVector4 p = point3(vxRow(mOBB.coord, 3));
    p = vxMad3(p, vxRow(mOBB.coord, 0), local.x > 0.0f ? mOBB.extent.x : -mOBB.extent.x);
    p = vxMad3(p, vxRow(mOBB.coord, 1), local.y > 0.0f ? mOBB.extent.y : -mOBB.extent.y);
    p = vxMad3(p, vxRow(mOBB.coord, 2), local.z > 0.0f ? mOBB.extent.z : -mOBB.extent.z);
    return p;
}

VxVector4 VxGeomOBB::getCenter() const { return point3(vxRow(mOBB.coord, 3)); }

// The box grows about its centre.
void VxGeomOBB::scale(f32 factor) { scalePoint(&mOBB.extent, factor); }

// Moves just the centre row; axes and extent are unaffected.
void VxGeomOBB::translate(const VxVector4& offset) {
    mOBB.coord.m[3][0] += offset.x;
    mOBB.coord.m[3][1] += offset.y;
    mOBB.coord.m[3][2] += offset.z;
}

// --- triangle --------------------------------------------------------------------

u32 VxGeomTriangle::streamSlots(f32** slots) {
    VxVector4* p[3] = {&mTriangle.p0, &mTriangle.p1, &mTriangle.p2};
    u32 n = 0;
    // Goes component by component: the x of p0, p1 and p2, then their y, z and w, 12 floats.
    // Indexing from &v->x relies on the four components lying next to each other.
    for (int c = 0; c < 4; ++c)
        for (VxVector4* v : p) slots[n++] = &(&v->x)[c];
    return n;
}

bool VxGeomTriangle::getAABB(VxAABB* out) const {
    const VxVector4 p[3] = {mTriangle.p0, mTriangle.p1, mTriangle.p2};
    setBox(out, p, 3, 0.0f);
    return true;
}

bool VxGeomTriangle::getBoundingSphere(VxSphere* out) const {
    triangleBoundingSphere(mTriangle, out);
    return true;
}

bool VxGeomTriangle::isDegenerate() const {
    const VxTriangle& t = mTriangle;
    const VxVector4 e01 = vxSub3(t.p1, t.p0), e12 = vxSub3(t.p2, t.p1), e20 = vxSub3(t.p0, t.p2);
    // Short edges must be ruled out before the normalising below, since an edge of no length has
    // no direction.
    if (vxLengthSq3(e01) < kVxEpsilon || vxLengthSq3(e12) < kVxEpsilon || vxLengthSq3(e20) < kVxEpsilon) return true;
    const f32 cosine = vxDot3(vxNormalize3(e01), vxNormalize3(e12));
    // Two successive edges that are nearly parallel or opposed mean the corners lie on one line,
    // however long the edges are.
    if (std::fabs(cosine) >= 0.9999999f) return true;
    // The cross product's length is twice the area, so this rejects areas below 0.005:
    // perpendicular legs of 0.05 and 0.1 give 0.005, squared 0.000025.
    return vxLengthSq3(vxCross3(vxSub3(t.p2, t.p0), e01)) < 1e-4f;
}

bool VxGeomTriangle::transform(const VxGeometry& source, const VxMatrix& matrix) {
    if (!sameClass(source)) return false;
    const VxTriangle from = static_cast<const VxGeomTriangle&>(source).mTriangle;
    mTriangle = VxTriangle{mapPoint(from.p0, matrix), mapPoint(from.p1, matrix), mapPoint(from.p2, matrix)};
    return true;
}

bool VxGeomTriangle::copyFrom(const VxGeometry& other) {
    if (!sameClass(other)) return false;
    const VxTriangle& t = static_cast<const VxGeomTriangle&>(other).mTriangle;
    mTriangle = VxTriangle{point3(t.p0), point3(t.p1), point3(t.p2)};
    return true;
}

VxVector4 VxGeomTriangle::coreSupport(const VxVector4& d) const {
    const VxVector4 dir = vxLengthSq3(d) == 0.0f ? VxVector4{1.0f, 1.0f, 1.0f, 0.0f} : d;
    // Ties go to p1 over p0, and p2 wins just when strictly farther, so equal corners give a
    // repeatable answer.
    const VxVector4* best = vxDot3(mTriangle.p0, dir) > vxDot3(mTriangle.p1, dir) ? &mTriangle.p0 : &mTriangle.p1;
    if (vxDot3(mTriangle.p2, dir) > vxDot3(*best, dir)) best = &mTriangle.p2;
    return point3(*best);
}

VxVector4 VxGeomTriangle::getCenter() const { return point3(triangleCenter(mTriangle)); }

void VxGeomTriangle::scale(f32 factor) {
    scalePoint(&mTriangle.p0, factor);
    scalePoint(&mTriangle.p1, factor);
    scalePoint(&mTriangle.p2, factor);
}

void VxGeomTriangle::translate(const VxVector4& offset) {
    movePoint(&mTriangle.p0, offset);
    movePoint(&mTriangle.p1, offset);
    movePoint(&mTriangle.p2, offset);
}

// --- shapes without convex operations ----------------------------------------------

u32 VxGeomRay::streamSlots(f32** slots) { return interleavedSlots(mRay.from, mRay.dir, slots); }

bool VxGeomRay::copyFrom(const VxGeometry& other) {
    if (!sameClass(other)) return false;
    const VxRay& r = static_cast<const VxGeomRay&>(other).mRay;
    mRay = VxRay{point3(r.from), point3(r.dir)};
    return true;
}

u32 VxGeomLine::streamSlots(f32** slots) { return interleavedSlots(mLine.from, mLine.dir, slots); }

bool VxGeomLine::copyFrom(const VxGeometry& other) {
    if (!sameClass(other)) return false;
    const VxLine& l = static_cast<const VxGeomLine&>(other).mLine;
    mLine = VxLine{point3(l.from), point3(l.dir)};
    return true;
}

u32 VxGeomPlane::streamSlots(f32** slots) {
    f32* order[4] = {&mPlane.mNormalX, &mPlane.mNormalY, &mPlane.mNormalZ, &mPlane.dist};
    std::copy(order, order + 4, slots);
    return 4;
}

bool VxGeomPlane::copyFrom(const VxGeometry& other) {
    if (!sameClass(other)) return false;
    mPlane.normal = static_cast<const VxGeomPlane&>(other).mPlane.normal;
    return true;
}

u32 VxGeomPlaneXZ::streamSlots(f32** slots) {
    slots[0] = &mPlaneXZ.dist;
    return 1;
}

bool VxGeomPlaneXZ::copyFrom(const VxGeometry& other) {
    if (!sameClass(other)) return false;
    mPlaneXZ = static_cast<const VxGeomPlaneXZ&>(other).mPlaneXZ;
    return true;
}

u32 VxGeomRayY::streamSlots(f32** slots) {
    // dir fills two slots, so save writes it twice and load keeps the second copy, the last one
    // assigned.
    f32* order[5] = {&mRayY.mFromX, &mRayY.mFromY, &mRayY.mFromZ, &mRayY.dir, &mRayY.dir};
    std::copy(order, order + 5, slots);
    return 5;
}

bool VxGeomRayY::copyFrom(const VxGeometry& other) {
    if (!sameClass(other)) return false;
    mRayY.from = static_cast<const VxGeomRayY&>(other).mRayY.from;
    return true;
}

// --- four-lane shapes --------------------------------------------------------------

u32 VxGeomAABB4::streamSlots(f32** slots) {
    // One whole box after another: the three minimums of lane 0, its three maximums, then lane 1,
    // 24 floats in all.
    VxVector4* arrays[6] = {&mAABB4.minX, &mAABB4.minY, &mAABB4.minZ, &mAABB4.maxX, &mAABB4.maxY, &mAABB4.maxZ};
    u32 n = 0;
    for (int lane = 0; lane < 4; ++lane)
        for (VxVector4* a : arrays) slots[n++] = &(&a->x)[lane];
    return n;
}

bool VxGeomAABB4::acceptStream(const f32* values, u32 count) const {
    // Just NaN is refused, so infinite bounds can be loaded here, unlike in the shapes that use
    // allFinite.
    for (u32 i = 0; i < count; ++i)
        if (std::isnan(values[i])) return false;
    return true;
}

bool VxGeomAABB4::getAABB(VxAABB* out) const {
    VxVector4 corners[8];
    // Every lane counts towards the bounds, with its two corners at 2i and 2i + 1.
    for (u32 i = 0; i < 4; ++i) {
        const VxAABB lane = getLane(i);
        corners[2 * i] = lane.minpos;
        corners[2 * i + 1] = lane.maxpos;
    }
    setBox(out, corners, 8, 0.0f);
    return true;
}

bool VxGeomAABB4::getBoundingSphere(VxSphere* out) const {
    // The sphere is drawn around the joint box of the lanes, so it can be larger than the tightest
    // one.
    VxAABB box;
    getAABB(&box);
    boxSphere(box, out);
    return true;
}

bool VxGeomAABB4::copyFrom(const VxGeometry& other) {
    if (!sameClass(other)) return false;
    mAABB4 = static_cast<const VxGeomAABB4&>(other).mAABB4;
    return true;
}

u32 VxGeomLineSegment4::streamSlots(f32** slots) {
    VxVector4* starts[3] = {&mStartX, &mStartY, &mStartZ};
    VxVector4* ends[3] = {&mEndX, &mEndY, &mEndZ};
    u32 n = 0;
    // Grouped by component, then lane, with start and end alternating: component c of lane l sits
    // at 8c + 2l and the next slot, so y of lane 2 takes slots 12 and 13.
    for (int c = 0; c < 3; ++c)
        for (int lane = 0; lane < 4; ++lane) {
            slots[n++] = &(&starts[c]->x)[lane];
            slots[n++] = &(&ends[c]->x)[lane];
        }
    return n;
}

bool VxGeomLineSegment4::getAABB(VxAABB* out) const {
    VxVector4 ends[8];
    for (u32 i = 0; i < 4; ++i) {
        const VxLineSegment lane = getLane(i);
        ends[2 * i] = lane.p0;
        ends[2 * i + 1] = lane.p1;
    }
    setBox(out, ends, 8, 0.0f);
    return true;
}

bool VxGeomLineSegment4::getBoundingSphere(VxSphere* out) const {
    VxAABB box;
    getAABB(&box);
    boxSphere(box, out);
    return true;
}

bool VxGeomLineSegment4::copyFrom(const VxGeometry& other) {
    if (!sameClass(other)) return false;
    const auto& o = static_cast<const VxGeomLineSegment4&>(other);
    // The fourth component is lane 3's data, so the vectors are copied whole rather than through
    // point3.
    mStartX = o.mStartX;
    mStartY = o.mStartY;
    mStartZ = o.mStartZ;
    mEndX = o.mEndX;
    mEndY = o.mEndY;
    mEndZ = o.mEndZ;
    return true;
}
