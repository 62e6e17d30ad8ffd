/*
 * Implements the geometry of the zone shapes: moving them, bounding them, copying them and
 * exposing their fields as properties. The base class answers with fixed neutral values, and the
 * concrete shapes replace these with results computed from their own data. Most shapes recentre by
 * translating by the difference between the wanted and the current centre, so getCenterPos and
 * translate must agree on what moves. Bounds go through a few shared helpers, and some are
 * deliberately simple upper limits rather than tight fits. Values that must obey a rule, such as a
 * minimum height, are registered through setters, while plain fields are registered by address.
 */
#include "engine/zone/ShapeInfo.h"

#include <cmath>
#include <utility>

#include "engine/core/VxPropertyList.h"
#include "engine/math/VxShapeOps.h"
#include "engine/math/VxVectorOps.h"

VX_DTI_DEFINE_NAMED(nZone::ShapeInfoBase, "nZone::ShapeInfoBase", VxObject, 0);
VX_DTI_DEFINE_NAMED(nZone::ShapeInfoArea, "nZone::ShapeInfoArea", nZone::ShapeInfoBase, 0);
VX_DTI_DEFINE_NAMED(nZone::ShapeInfoAABB, "nZone::ShapeInfoAABB", nZone::ShapeInfoBase, 0);
VX_DTI_DEFINE_NAMED(nZone::ShapeInfoOBB, "nZone::ShapeInfoOBB", nZone::ShapeInfoBase, 0);
VX_DTI_DEFINE_NAMED(nZone::ShapeInfoSphere, "nZone::ShapeInfoSphere", nZone::ShapeInfoBase, 0);
VX_DTI_DEFINE_NAMED(nZone::ShapeInfoCapsule, "nZone::ShapeInfoCapsule", nZone::ShapeInfoBase, 0);
VX_DTI_DEFINE_NAMED(nZone::ShapeInfoCylinder, "nZone::ShapeInfoCylinder", nZone::ShapeInfoBase, 0);
VX_DTI_DEFINE_NAMED(nZone::ShapeInfoPoint, "nZone::ShapeInfoPoint", nZone::ShapeInfoBase, 0);
VX_DTI_DEFINE_NAMED(nZone::ShapeInfoLine, "nZone::ShapeInfoLine", nZone::ShapeInfoBase, 0);
VX_DTI_DEFINE_NAMED(nZone::ShapeInfoPanel, "nZone::ShapeInfoPanel", nZone::ShapeInfoBase, 0);
VX_DTI_DEFINE_NAMED(nZone::ShapeInfoCone, "nZone::ShapeInfoCone", nZone::ShapeInfoBase, 0);
VX_DTI_DEFINE_NAMED(nZone::ShapeInfoGlobal, "nZone::ShapeInfoGlobal", nZone::ShapeInfoBase, 0);

namespace nZone {

namespace {

// Attribute words of the shape properties: stored analysis results and the
// native flag are read-only, views are not saved.
constexpr u32 kStored = VxProperty::ATTR_READONLY;
constexpr u32 kView = VxProperty::ATTR_NOSAVE;

VxVector4 v3(float x, float y, float z) { return VxVector4{x, y, z, 0.0f}; }
// Halves the sum of the two points on each axis and sets w to 0.
VxVector4 mid(const VxVector4& a, const VxVector4& b) {
    return v3((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f);
}

// Starts from an inverted box so that the first point sets both ends. With n = 0 the box stays
// inverted, minimum above maximum. fmin and fmax return the other operand when one is NaN, so a
// NaN coordinate does not spread into the result.
void boundsOf(const VxVector4* p, u32 n, VxAABB* out) {
    VxVector4 lo = v3(kVxFloatMax, kVxFloatMax, kVxFloatMax);
    VxVector4 hi = v3(-kVxFloatMax, -kVxFloatMax, -kVxFloatMax);
    for (u32 i = 0; i < n; ++i) {
        lo = v3(std::fmin(lo.x, p[i].x), std::fmin(lo.y, p[i].y), std::fmin(lo.z, p[i].z));
        hi = v3(std::fmax(hi.x, p[i].x), std::fmax(hi.y, p[i].y), std::fmax(hi.z, p[i].z));
    }
    out->minpos = lo;
    out->maxpos = hi;
}

// Boxes the two end points and widens the box by r on every axis. This is exact for a sphere or a
// capsule, but only an upper limit for a cylinder, whose flat ends do not reach r beyond the end
// points along its axis.
void roundBounds(const VxVector4& p0, const VxVector4& p1, float r, VxAABB* out) {
    out->minpos = v3(std::fmin(p0.x, p1.x) - r, std::fmin(p0.y, p1.y) - r, std::fmin(p0.z, p1.z) - r);
    out->maxpos = v3(std::fmax(p0.x, p1.x) + r, std::fmax(p0.y, p1.y) + r, std::fmax(p0.z, p1.z) + r);
}

// The radius travels in the w component of pos, next to the centre.
void sphereOf(const VxVector4& c, float r, VxSphere* out) { out->pos = VxVector4{c.x, c.y, c.z, r}; }

// Reads exactly four points, so `p` must point at a full quad. Used as a radius around `c`, the
// result reaches every one of them.
float farthest(const VxVector4& c, const VxVector4* p) {
    float best = 0.0f;
    for (int i = 0; i < 4; ++i) best = std::fmax(best, std::sqrt(vxDistanceSq3(c, p[i])));
    return best;
}

// A flat square of side 100 on y = 0, centred on the origin. The vertices follow the outline in
// order, which the panel's triangles and its diagonal shift rely on.
void setQuad(VxVector4* v) {
    v[0] = v3(50.0f, 0.0f, 50.0f);
    v[1] = v3(50.0f, 0.0f, -50.0f);
    v[2] = v3(-50.0f, 0.0f, -50.0f);
    v[3] = v3(-50.0f, 0.0f, 50.0f);
}

}  // namespace

// ---- Base --------------------------------------------------------------------

void ShapeInfoBase::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_BOOL>(this, "mIsNativeData", &mIsNativeData, kStored);
    list->addAccessor<VX_TYPE_VECTOR3, &ShapeInfoBase::getCenterPos, &ShapeInfoBase::setCenterPos>(this, "CenterPos",
                                                                                                   kView);
    list->addMember<VX_TYPE_F32>(this, "mDecay", &mDecay);
}

// Copies the decay only; mIsNativeData keeps the value of the target. The copyFrom methods of the
// shapes call this first or alongside their own fields, and they all return true.
bool ShapeInfoBase::copyFrom(const ShapeInfoBase& other) {
    mDecay = other.mDecay;
    return true;
}

void ShapeInfoBase::translate(const VxVector4&) {}
bool ShapeInfoBase::containsPoint(const VxVector4&) const { return false; }
bool ShapeInfoBase::intersectsSegment(const VxLineSegment&) const { return false; }
bool ShapeInfoBase::intersectsAABB(const VxAABB&) const { return false; }
// Reports no contact and leaves the hit result untouched, so a caller must test the return value
// before reading it.
bool ShapeInfoBase::getContact(const VxVector4&, VxHitResult*) const { return false; }

// A box of zero size at the origin. It does not enclose the default sphere below, so the two
// bounds are not interchangeable here.
void ShapeInfoBase::getAABB(VxAABB* out) const {
    out->minpos = v3(0.0f, 0.0f, 0.0f);
    out->maxpos = v3(0.0f, 0.0f, 0.0f);
}

void ShapeInfoBase::getBoundingSphere(VxSphere* out) const { sphereOf(v3(0.0f, 50.0f, 0.0f), 50.0f, out); }
VxVector4 ShapeInfoBase::getCenterPos() const { return v3(0.0f, 50.0f, 0.0f); }
// The base has no position to store, so the new centre is dropped and getCenterPos keeps returning
// (0, 50, 0).
void ShapeInfoBase::setCenterPos(const VxVector4&) {}

f32 ShapeInfoBase::getWeight(const VxVector4&) const { return 0.0f; }

// ---- Area --------------------------------------------------------------------

ShapeInfoArea::ShapeInfoArea() { setQuad(mVertex); }

// Bottom and height go through their setters, so that an edit also moves the vertices or respects
// the minimum height. The outline results are shown read-only because they are derived from the
// vertices.
void ShapeInfoArea::registerProperties(VxPropertyList* list) {
    ShapeInfoBase::registerProperties(list);
    list->addIndexedAccessor<VX_TYPE_VECTOR3, &ShapeInfoArea::getVertex, &ShapeInfoArea::setVertexProp,
                             &ShapeInfoArea::getVertexCount>(this, "mVertex", kView);
    list->addAccessor<VX_TYPE_F32, &ShapeInfoArea::getBottom, &ShapeInfoArea::setBottom>(this, "mBottom");
    list->addAccessor<VX_TYPE_F32, &ShapeInfoArea::getHeight, &ShapeInfoArea::setHeight>(this, "mHeight");
    list->addMember<VX_TYPE_VECTOR3>(this, "mConcaveCrossPos", &mConcaveCrossPos, kStored);
    list->addMember<VX_TYPE_BOOL>(this, "mFlgConvex", &mFlgConvex, kStored);
    list->addMember<VX_TYPE_U32>(this, "mConcaveStatus", &mConcaveStatus, kStored);
}

bool ShapeInfoArea::copyFrom(const ShapeInfoBase& other) {
    // The cast is unchecked: `other` must really be a ShapeInfoArea. The same precondition holds
    // for the copyFrom of each concrete shape below.
    const auto& o = static_cast<const ShapeInfoArea&>(other);
    ShapeInfoBase::copyFrom(other);
    for (int i = 0; i < 4; ++i) mVertex[i] = o.mVertex[i];
    mConcaveCrossPos = o.mConcaveCrossPos;
    mBottom = o.mBottom;
    mHeight = o.mHeight;
    // The outline results are copied along with the vertices they describe, so no new analysis is
    // needed.
    mFlgConvex = o.mFlgConvex;
    mConcaveStatus = o.mConcaveStatus;
    return true;
}

// Moving the whole outline does not change whether it is convex, so the analysis is not rerun; the
// stored crossing point only has to move along. mBottom must follow the vertices, because
// setVertex writes it into the y of the next vertex set.
void ShapeInfoArea::translate(const VxVector4& offset) {
    for (auto& v : mVertex) v = vxMad3(v, offset, 1.0f);
    mConcaveCrossPos = vxMad3(mConcaveCrossPos, offset, 1.0f);
    mBottom += offset.y;
}

void ShapeInfoArea::getAABB(VxAABB* out) const {
    boundsOf(mVertex, 4, out);
    // The vertices lie on the bottom, so boundsOf yields a flat box, and raising its top by the
    // height encloses the whole volume.
    out->maxpos.y += mHeight;
}

void ShapeInfoArea::getBoundingSphere(VxSphere* out) const {
    const VxVector4 c = getCenterPos();
    // The centre sits at half height, so a top corner is as far away as the bottom corner beneath
    // it, and measuring the four bottom vertices is enough. The default square with a height of
    // 100 gives sqrt(50² + 50² + 50²), about 86.6.
    sphereOf(c, farthest(c, mVertex), out);
}

// The average of the four vertices, raised by half the height. For an uneven outline this is not
// the centroid of its area.
VxVector4 ShapeInfoArea::getCenterPos() const {
    VxVector4 s = vxMad3(vxMad3(vxMad3(mVertex[0], mVertex[1], 1.0f), mVertex[2], 1.0f), mVertex[3], 1.0f);
    s = vxScale(s, 0.25f);
    s.y += mHeight * 0.5f;
    return s;
}

void ShapeInfoArea::setCenterPos(const VxVector4& pos) { translate(vxSub3(pos, getCenterPos())); }

// The index wraps, so 5 addresses vertex 1. The y of the point is replaced by mBottom to keep the
// outline flat, and the analysis is refreshed because one moved vertex can turn a convex outline
// concave.
void ShapeInfoArea::setVertex(u32 i, VxVector4 point) {
    mVertex[i & 3] = v3(point.x, mBottom, point.z);
    analyseOutline();
}

// Writes the new level into each vertex too, since bounds and centre read y from the vertices and
// not from mBottom.
void ShapeInfoArea::setBottom(f32 bottom) {
    mBottom = bottom;
    for (auto& v : mVertex) v.y = bottom;
}

// Heights up to 0.0625, including zero, negative values and NaN, become 0.0625, so the volume
// never goes flat.
void ShapeInfoArea::setHeight(f32 height) { mHeight = height > 0.0625f ? height : 0.0625f; }

// ---- AABB --------------------------------------------------------------------

ShapeInfoAABB::ShapeInfoAABB() {
    mAABB.minpos = v3(-50.0f, 0.0f, -50.0f);
    mAABB.maxpos = v3(50.0f, 100.0f, 50.0f);
}

void ShapeInfoAABB::registerProperties(VxPropertyList* list) {
    ShapeInfoBase::registerProperties(list);
    list->addMember<VX_TYPE_BOOL>(this, "mIsEnableExtendedDecay", &mIsEnableExtendedDecay);
    // The X decay is the mDecay of the base under a second name. The base already registers it for
    // saving, so this entry is only a view. The OBB does the same.
    list->addMember<VX_TYPE_F32>(this, "mDecayX", &mDecay, kView);
    list->addMember<VX_TYPE_F32>(this, "mDecayY", &mDecayY);
    list->addMember<VX_TYPE_F32>(this, "mDecayZ", &mDecayZ);
    using S = ShapeInfoAABB;
    // The corner entries are views that read and write parts of mAABB, the entry that is saved.
    // The first two show the same corners as v000 and v111 under other names.
    list->addAccessor<VX_TYPE_VECTOR3, &S::getCornerProp<V000>, &S::setCornerProp<V000>>(this, "std::minpos", kView);
    list->addAccessor<VX_TYPE_VECTOR3, &S::getCornerProp<V111>, &S::setCornerProp<V111>>(this, "std::maxpos", kView);
    list->addAccessor<VX_TYPE_VECTOR3, &S::getCornerProp<V000>, &S::setCornerProp<V000>>(this, "v000", kView);
    list->addAccessor<VX_TYPE_VECTOR3, &S::getCornerProp<V100>, &S::setCornerProp<V100>>(this, "v100", kView);
    list->addAccessor<VX_TYPE_VECTOR3, &S::getCornerProp<V010>, &S::setCornerProp<V010>>(this, "v010", kView);
    list->addAccessor<VX_TYPE_VECTOR3, &S::getCornerProp<V110>, &S::setCornerProp<V110>>(this, "v110", kView);
    list->addAccessor<VX_TYPE_VECTOR3, &S::getCornerProp<V001>, &S::setCornerProp<V001>>(this, "v001", kView);
    list->addAccessor<VX_TYPE_VECTOR3, &S::getCornerProp<V101>, &S::setCornerProp<V101>>(this, "v101", kView);
    list->addAccessor<VX_TYPE_VECTOR3, &S::getCornerProp<V011>, &S::setCornerProp<V011>>(this, "v011", kView);
    list->addAccessor<VX_TYPE_VECTOR3, &S::getCornerProp<V111>, &S::setCornerProp<V111>>(this, "v111", kView);
    list->addMember<VX_TYPE_AABB>(this, "mAABB", &mAABB);
}

bool ShapeInfoAABB::copyFrom(const ShapeInfoBase& other) {
    const auto& o = static_cast<const ShapeInfoAABB&>(other);
    ShapeInfoBase::copyFrom(other);
    mAABB = o.mAABB;
    mDecayY = o.mDecayY;
    mDecayZ = o.mDecayZ;
    mIsEnableExtendedDecay = o.mIsEnableExtendedDecay;
    return true;
}

void ShapeInfoAABB::translate(const VxVector4& offset) {
    mAABB.minpos = vxMad3(mAABB.minpos, offset, 1.0f);
    mAABB.maxpos = vxMad3(mAABB.maxpos, offset, 1.0f);
}

void ShapeInfoAABB::getAABB(VxAABB* out) const { *out = mAABB; }

void ShapeInfoAABB::getBoundingSphere(VxSphere* out) const {
    // Half the space diagonal reaches every corner: the default box of side 100 gives about 86.6.
    sphereOf(getCenterPos(), 0.5f * std::sqrt(vxDistanceSq3(mAABB.minpos, mAABB.maxpos)), out);
}

VxVector4 ShapeInfoAABB::getCenterPos() const { return mid(mAABB.minpos, mAABB.maxpos); }
void ShapeInfoAABB::setCenterPos(const VxVector4& pos) { translate(vxSub3(pos, getCenterPos())); }

// The code holds two bits per axis, x lowest; 2 picks the maximum side and anything else the
// minimum. For example, binary 100110 reads x = 2, y = 1, z = 2 and returns (max.x, min.y, max.z).
// The loop relies on x, y and z lying next to each other in memory.
VxVector4 ShapeInfoAABB::getCorner(u32 code) const {
    const float* lo = &mAABB.minpos.x;
    const float* hi = &mAABB.maxpos.x;
    float c[3];
    for (u32 axis = 0; axis < 3; ++axis) c[axis] = ((code >> (axis * 2)) & 3u) == 2u ? hi[axis] : lo[axis];
    return v3(c[0], c[1], c[2]);
}

// Moves only the sides that the code names, so the opposite corner stays where it is. Unlike in
// getCorner, an axis code of 0 or 3 changes nothing.
void ShapeInfoAABB::setCorner(u32 code, const VxVector4& value) {
    float* lo = &mAABB.minpos.x;
    float* hi = &mAABB.maxpos.x;
    const float val[3] = {value.x, value.y, value.z};
    for (u32 axis = 0; axis < 3; ++axis) {
        const u32 side = (code >> (axis * 2)) & 3u;
        // A minimum pushed past the maximum stops just short of it, so that the box cannot turn
        // inside out: with a maximum of 50, a value of 80 is stored as 49.999. A value equal to
        // the maximum is kept and leaves the box flat on that axis.
        if (side == 1u)
            lo[axis] = val[axis] > hi[axis] ? hi[axis] - 0.001f : val[axis];
        else if (side == 2u)
            hi[axis] = lo[axis] > val[axis] ? lo[axis] + 0.001f : val[axis];
    }
}

// ---- OBB ---------------------------------------------------------------------

ShapeInfoOBB::ShapeInfoOBB() {
    // Rows 0 to 2 of the matrix are the box axes and row 3 is its centre. The extents are half
    // sizes, so with the centre at y = 50 the default box stands on y = 0 and is 100 high.
    mOBB.coord = vxIdentity();
    mOBB.coord.m[3][1] = 50.0f;
    mOBB.extent = v3(50.0f, 50.0f, 50.0f);
}

void ShapeInfoOBB::registerProperties(VxPropertyList* list) {
    ShapeInfoBase::registerProperties(list);
    list->addMember<VX_TYPE_BOOL>(this, "mIsEnableExtendedDecay", &mIsEnableExtendedDecay);
    list->addMember<VX_TYPE_F32>(this, "mDecayX", &mDecay, kView);
    list->addMember<VX_TYPE_F32>(this, "mDecayY", &mDecayY);
    list->addMember<VX_TYPE_F32>(this, "mDecayZ", &mDecayZ);
    // Height is derived from extent.y and the whole mOBB repeats the two entries above it, so only
    // the extent and the matrix are saved.
    list->addAccessor<VX_TYPE_F32, &ShapeInfoOBB::getHeight, &ShapeInfoOBB::setHeight>(this, "Height", kView);
    list->addMember<VX_TYPE_VECTOR3>(this, "mOBB.extent", &mOBB.extent);
    list->addMember<VX_TYPE_MATRIX44>(this, "mOBB.coord", &mOBB.coord);
    list->addMember<VX_TYPE_OBB>(this, "mOBB", &mOBB, kView);
}

bool ShapeInfoOBB::copyFrom(const ShapeInfoBase& other) {
    const auto& o = static_cast<const ShapeInfoOBB&>(other);
    ShapeInfoBase::copyFrom(other);
    mOBB = o.mOBB;
    mDecayY = o.mDecayY;
    mDecayZ = o.mDecayZ;
    mIsEnableExtendedDecay = o.mIsEnableExtendedDecay;
    return true;
}

// Only the centre row changes; the axes and extents stay as they are.
void ShapeInfoOBB::translate(const VxVector4& offset) {
    mOBB.coord.m[3][0] += offset.x;
    mOBB.coord.m[3][1] += offset.y;
    mOBB.coord.m[3][2] += offset.z;
}

// Builds the eight corners from the centre and the three half axes, then boxes them, which follows
// the rotation and any scale in the rows.
void ShapeInfoOBB::getAABB(VxAABB* out) const {
    const VxVector4 c = getCenterPos();
    const VxVector4 ax = vxScale(vxRow(mOBB.coord, 0), mOBB.extent.x);
    const VxVector4 ay = vxScale(vxRow(mOBB.coord, 1), mOBB.extent.y);
    const VxVector4 az = vxScale(vxRow(mOBB.coord, 2), mOBB.extent.z);
    VxVector4 corners[8];
    for (int i = 0; i < 8; ++i) {
        // The low three bits of i choose the sign along each axis, so all eight combinations occur
        // once. For i = 5 the corner lies at +x, -y, +z.
        VxVector4 p = vxMad3(c, ax, (i & 1) ? 1.0f : -1.0f);
        p = vxMad3(p, ay, (i & 2) ? 1.0f : -1.0f);
        corners[i] = vxMad3(p, az, (i & 4) ? 1.0f : -1.0f);
    }
    boundsOf(corners, 8, out);
}

// The rows may carry scale, so the half diagonal is multiplied by the longest row. With
// perpendicular axes this reaches every corner even when the scales differ; with unit rows the
// factor is 1.
void ShapeInfoOBB::getBoundingSphere(VxSphere* out) const {
    float axis = 0.0f;
    for (int i = 0; i < 3; ++i) axis = std::fmax(axis, vxLength3(vxRow(mOBB.coord, i)));
    sphereOf(getCenterPos(), vxLength3(mOBB.extent) * axis, out);
}

VxVector4 ShapeInfoOBB::getCenterPos() const { return v3(mOBB.coord.m[3][0], mOBB.coord.m[3][1], mOBB.coord.m[3][2]); }
void ShapeInfoOBB::setCenterPos(const VxVector4& pos) { translate(vxSub3(pos, getCenterPos())); }

// Changes the height while the bottom face stays in place, by moving the centre along the box's
// own y axis by half the difference. From 100 to 160 the difference is 60: the default centre
// rises from 50 to 80 and extent.y becomes 80, so the bottom remains at 0. Negative heights are
// ignored; zero is accepted and flattens the box.
void ShapeInfoOBB::setHeight(f32 height) {
    if (height < 0.0f) return;
    // Must be computed before extent.y is overwritten below, since it needs the old height.
    const float d = height - 2.0f * mOBB.extent.y;
    translate(vxScale(vxXYZ(vxRow(mOBB.coord, 1)), d * 0.5f));
    mOBB.extent.y = height * 0.5f;
}

// ---- Sphere ------------------------------------------------------------------

ShapeInfoSphere::ShapeInfoSphere() { mSphere.pos = VxVector4{0.0f, 50.0f, 0.0f, 50.0f}; }

void ShapeInfoSphere::registerProperties(VxPropertyList* list) {
    ShapeInfoBase::registerProperties(list);
    list->addMember<VX_TYPE_SPHERE>(this, "mSphere", &mSphere);
}

bool ShapeInfoSphere::copyFrom(const ShapeInfoBase& other) {
    ShapeInfoBase::copyFrom(other);
    mSphere = static_cast<const ShapeInfoSphere&>(other).mSphere;
    return true;
}

void ShapeInfoSphere::translate(const VxVector4& offset) {
    mSphere.mCenterX += offset.x;
    mSphere.mCenterY += offset.y;
    mSphere.mCenterZ += offset.z;
}

// A sphere is the case where both end points coincide, leaving the centre widened by the radius.
void ShapeInfoSphere::getAABB(VxAABB* out) const { roundBounds(getCenterPos(), getCenterPos(), mSphere.r, out); }
void ShapeInfoSphere::getBoundingSphere(VxSphere* out) const { *out = mSphere; }
VxVector4 ShapeInfoSphere::getCenterPos() const { return v3(mSphere.mCenterX, mSphere.mCenterY, mSphere.mCenterZ); }

// Writes the three coordinates one by one, because assigning pos as a whole would overwrite the
// radius stored in its w.
void ShapeInfoSphere::setCenterPos(const VxVector4& pos) {
    mSphere.mCenterX = pos.x;
    mSphere.mCenterY = pos.y;
    mSphere.mCenterZ = pos.z;
}

// ---- Capsule and cylinder ----------------------------------------------------

ShapeInfoCapsule::ShapeInfoCapsule() {
    // The default capsule lies along x. Its round ends add the radius at each side, so it spans
    // -100 to 100 in x and 0 to 100 in y.
    mCapsule.p0 = v3(-50.0f, 50.0f, 0.0f);
    mCapsule.p1 = v3(50.0f, 50.0f, 0.0f);
    mCapsule.r = 50.0f;
}

void ShapeInfoCapsule::registerProperties(VxPropertyList* list) {
    ShapeInfoBase::registerProperties(list);
    // The ends and the radius are views into mCapsule, which is saved as a whole further down.
    list->addMember<VX_TYPE_VECTOR3>(this, "Position0", &mCapsule.p0, kView);
    list->addMember<VX_TYPE_VECTOR3>(this, "Position1", &mCapsule.p1, kView);
    list->addMember<VX_TYPE_F32>(this, "Radius", &mCapsule.r, kView);
    list->addMember<VX_TYPE_CAPSULE>(this, "mCapsule", &mCapsule);
}

bool ShapeInfoCapsule::copyFrom(const ShapeInfoBase& other) {
    ShapeInfoBase::copyFrom(other);
    mCapsule = static_cast<const ShapeInfoCapsule&>(other).mCapsule;
    return true;
}

void ShapeInfoCapsule::translate(const VxVector4& offset) {
    mCapsule.p0 = vxMad3(mCapsule.p0, offset, 1.0f);
    mCapsule.p1 = vxMad3(mCapsule.p1, offset, 1.0f);
}

void ShapeInfoCapsule::getAABB(VxAABB* out) const { roundBounds(mCapsule.p0, mCapsule.p1, mCapsule.r, out); }

void ShapeInfoCapsule::getBoundingSphere(VxSphere* out) const {
    // Half the axis plus the radius reaches exactly to the tips of the round ends: the default
    // gives 50 + 50 = 100.
    sphereOf(getCenterPos(), 0.5f * std::sqrt(vxDistanceSq3(mCapsule.p0, mCapsule.p1)) + mCapsule.r, out);
}

VxVector4 ShapeInfoCapsule::getCenterPos() const { return mid(mCapsule.p0, mCapsule.p1); }
void ShapeInfoCapsule::setCenterPos(const VxVector4& pos) { translate(vxSub3(pos, getCenterPos())); }

ShapeInfoCylinder::ShapeInfoCylinder() {
    // The default cylinder stands upright on y = 0, with p0 at the top and p1 at the bottom.
    mCylinder.p0 = v3(0.0f, 100.0f, 0.0f);
    mCylinder.p1 = v3(0.0f, 0.0f, 0.0f);
    mCylinder.r = 50.0f;
}

void ShapeInfoCylinder::registerProperties(VxPropertyList* list) {
    ShapeInfoBase::registerProperties(list);
    list->addMember<VX_TYPE_VECTOR3>(this, "Position0", &mCylinder.p0, kView);
    list->addMember<VX_TYPE_VECTOR3>(this, "Position1", &mCylinder.p1, kView);
    list->addMember<VX_TYPE_F32>(this, "Radius", &mCylinder.r, kView);
    list->addMember<VX_TYPE_CYLINDER>(this, "mCylinder", &mCylinder);
}

bool ShapeInfoCylinder::copyFrom(const ShapeInfoBase& other) {
    ShapeInfoBase::copyFrom(other);
    mCylinder = static_cast<const ShapeInfoCylinder&>(other).mCylinder;
    return true;
}

void ShapeInfoCylinder::translate(const VxVector4& offset) {
    mCylinder.p0 = vxMad3(mCylinder.p0, offset, 1.0f);
    mCylinder.p1 = vxMad3(mCylinder.p1, offset, 1.0f);
}

// The box allows for the radius along the axis as well: the default cylinder covers 0 to 100 in y,
// but its box runs from -50 to 150.
void ShapeInfoCylinder::getAABB(VxAABB* out) const { roundBounds(mCylinder.p0, mCylinder.p1, mCylinder.r, out); }

void ShapeInfoCylinder::getBoundingSphere(VxSphere* out) const {
    // An upper limit, not a tight fit: the default gives 100, while its farthest points, on the
    // rims, are sqrt(50² + 50²), about 70.7, from the centre.
    sphereOf(getCenterPos(), 0.5f * std::sqrt(vxDistanceSq3(mCylinder.p0, mCylinder.p1)) + mCylinder.r, out);
}

VxVector4 ShapeInfoCylinder::getCenterPos() const { return mid(mCylinder.p0, mCylinder.p1); }
void ShapeInfoCylinder::setCenterPos(const VxVector4& pos) { translate(vxSub3(pos, getCenterPos())); }

// ---- Point and line ----------------------------------------------------------

void ShapeInfoPoint::registerProperties(VxPropertyList* list) {
    ShapeInfoBase::registerProperties(list);
    list->addMember<VX_TYPE_VECTOR3>(this, "mPos", &mPos);
}

bool ShapeInfoPoint::copyFrom(const ShapeInfoBase& other) {
    ShapeInfoBase::copyFrom(other);
    mPos = static_cast<const ShapeInfoPoint&>(other).mPos;
    return true;
}

void ShapeInfoPoint::translate(const VxVector4& offset) { mPos = vxMad3(mPos, offset, 1.0f); }
// A point has no size, so its box is given 1 unit on each side: x = 10 yields 9 to 11.
void ShapeInfoPoint::getAABB(VxAABB* out) const { roundBounds(mPos, mPos, 1.0f, out); }
// The position is itself the centre, so it is set directly, with w cleared.
void ShapeInfoPoint::setCenterPos(const VxVector4& pos) { mPos = v3(pos.x, pos.y, pos.z); }

void ShapeInfoLine::registerProperties(VxPropertyList* list) {
    ShapeInfoBase::registerProperties(list);
    list->addMember<VX_TYPE_VECTOR3>(this, "Position0", &Position0);
    list->addMember<VX_TYPE_VECTOR3>(this, "Position1", &Position1);
}

bool ShapeInfoLine::copyFrom(const ShapeInfoBase& other) {
    const auto& o = static_cast<const ShapeInfoLine&>(other);
    ShapeInfoBase::copyFrom(other);
    Position0 = o.Position0;
    Position1 = o.Position1;
    return true;
}

void ShapeInfoLine::translate(const VxVector4& offset) {
    Position0 = vxMad3(Position0, offset, 1.0f);
    Position1 = vxMad3(Position1, offset, 1.0f);
}

// No margin is added, so a line parallel to an axis gets a box with zero thickness on the other
// two.
void ShapeInfoLine::getAABB(VxAABB* out) const { roundBounds(Position0, Position1, 0.0f, out); }

void ShapeInfoLine::getBoundingSphere(VxSphere* out) const {
    // Half the length is enough, as both ends are equally far from the midpoint. Coinciding ends
    // give a radius of 0.
    sphereOf(getCenterPos(), 0.5f * std::sqrt(vxDistanceSq3(Position0, Position1)), out);
}

VxVector4 ShapeInfoLine::getCenterPos() const { return mid(Position0, Position1); }
void ShapeInfoLine::setCenterPos(const VxVector4& pos) { translate(vxSub3(pos, getCenterPos())); }

// ---- Panel -------------------------------------------------------------------

ShapeInfoPanel::ShapeInfoPanel() { setQuad(mVertex); }

void ShapeInfoPanel::registerProperties(VxPropertyList* list) {
    ShapeInfoBase::registerProperties(list);
    // Both events only reorder the vertices: one flips the facing, the other changes which
    // diagonal splits the quad.
    list->addEvent<&ShapeInfoPanel::reverseDirection>(this, "Direction reversal", kView);
    list->addMemberArray<VX_TYPE_VECTOR3>(this, "mVertex", mVertex);
    list->addEvent<&ShapeInfoPanel::shiftDiagonal>(this, "Shift Diagonal", kView);
}

bool ShapeInfoPanel::copyFrom(const ShapeInfoBase& other) {
    const auto& o = static_cast<const ShapeInfoPanel&>(other);
    ShapeInfoBase::copyFrom(other);
    for (int i = 0; i < 4; ++i) mVertex[i] = o.mVertex[i];
    return true;
}

void ShapeInfoPanel::translate(const VxVector4& offset) {
    for (auto& v : mVertex) v = vxMad3(v, offset, 1.0f);
}

void ShapeInfoPanel::getAABB(VxAABB* out) const { boundsOf(mVertex, 4, out); }

// The centre depends on two vertices only, so the radius is measured to all four; otherwise the
// other two could fall outside.
void ShapeInfoPanel::getBoundingSphere(VxSphere* out) const {
    const VxVector4 c = getCenterPos();
    sphereOf(c, farthest(c, mVertex), out);
}

// The midpoint of the diagonal from vertex 1 to vertex 3, the edge that the two triangles share.
// In a quad that is not a parallelogram it differs from the average of the vertices.
VxVector4 ShapeInfoPanel::getCenterPos() const { return mid(mVertex[1], mVertex[3]); }
void ShapeInfoPanel::setCenterPos(const VxVector4& pos) { translate(vxSub3(pos, getCenterPos())); }

// Splits the quad along the diagonal between vertices 1 and 3, with both triangles wound the same
// way round.
VxTriangle ShapeInfoPanel::getTriangle(u32 index) const {
    if (index == 0) return VxTriangle{mVertex[3], mVertex[0], mVertex[1]};
    if (index == 1) return VxTriangle{mVertex[2], mVertex[3], mVertex[1]};
    // Any other index returns a fixed triangle unrelated to the panel, with no sign of failure, so
    // callers must keep to 0 and 1.
    return VxTriangle{v3(1.0f, 0.0f, 0.0f), v3(0.0f, 1.0f, 0.0f), v3(0.0f, 0.0f, 1.0f)};
}

// Swapping the ends of the diagonal reverses the winding of both triangles: the first goes from 3,
// 0, 1 to 1, 0, 3 in the old numbering. The outline, the diagonal and the centre stay the same.
void ShapeInfoPanel::reverseDirection() { std::swap(mVertex[1], mVertex[3]); }

// Moves each vertex one place on, so that the shared edge now joins the old vertices 0 and 2. The
// order around the outline is kept and so is the winding, but the centre can move, as it follows
// the diagonal. Four calls restore the original order.
void ShapeInfoPanel::shiftDiagonal() {
    // Saved first because the next line overwrites it; the copies then run from the end down, so
    // that each vertex is read before it is replaced.
    const VxVector4 last = mVertex[3];
    mVertex[3] = mVertex[2];
    mVertex[2] = mVertex[1];
    mVertex[1] = mVertex[0];
    mVertex[0] = last;
}

// ---- Cone --------------------------------------------------------------------

void ShapeInfoCone::registerProperties(VxPropertyList* list) {
    ShapeInfoBase::registerProperties(list);
    list->addMember<VX_TYPE_VECTOR3>(this, "mPos", &mPos);
    // Height goes through its setter to keep the minimum; the two radii are written directly,
    // without a limit.
    list->addAccessor<VX_TYPE_F32, &ShapeInfoCone::getHeight, &ShapeInfoCone::setHeight>(this, "mHeight");
    list->addMember<VX_TYPE_F32>(this, "mTopRadius", &mTopRadius);
    list->addMember<VX_TYPE_F32>(this, "mBottomRadius", &mBottomRadius);
}

bool ShapeInfoCone::copyFrom(const ShapeInfoBase& other) {
    const auto& o = static_cast<const ShapeInfoCone&>(other);
    ShapeInfoBase::copyFrom(other);
    mPos = o.mPos;
    mHeight = o.mHeight;
    mTopRadius = o.mTopRadius;
    mBottomRadius = o.mBottomRadius;
    return true;
}

void ShapeInfoCone::translate(const VxVector4& offset) { mPos = vxMad3(mPos, offset, 1.0f); }

// mPos is the middle of the bottom, and the body rises along y from there. The larger radius is
// used over the full height, so the box holds whichever end is wider.
void ShapeInfoCone::getAABB(VxAABB* out) const {
    const float r = std::fmax(mBottomRadius, mTopRadius);
    out->minpos = v3(mPos.x - r, mPos.y, mPos.z - r);
    out->maxpos = v3(mPos.x + r, mPos.y + mHeight, mPos.z + r);
}

void ShapeInfoCone::getBoundingSphere(VxSphere* out) const {
    // The sum of radius and half height is an upper limit: radii 50 and 30 with height 100 give
    // 100, while the farthest rim is about 70.7 away.
    sphereOf(getCenterPos(), std::fmax(mBottomRadius, mTopRadius) + mHeight * 0.5f, out);
}

VxVector4 ShapeInfoCone::getCenterPos() const { return v3(mPos.x, mPos.y + mHeight * 0.5f, mPos.z); }
// Since the centre lies half a height above mPos, mPos ends up below the given position: with
// height 100, a centre at y = 80 puts mPos at y = 30.
void ShapeInfoCone::setCenterPos(const VxVector4& pos) { translate(vxSub3(pos, getCenterPos())); }
// Zero, negative and NaN heights become 0.001. mPos is not touched, so the bottom stays and only
// the top moves.
void ShapeInfoCone::setHeight(f32 height) { mHeight = height > 0.001f ? height : 0.001f; }

// ---- Global ------------------------------------------------------------------

bool ShapeInfoGlobal::getContact(const VxVector4& point, VxHitResult* out) const {
    out->setHitResult(point, v3(0.0f, 0.0f, 0.0f), 0.0f, 0.0f, 1);
    return true;
}

}  // namespace nZone
