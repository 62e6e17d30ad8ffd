// The segment query of the collision system: traversals over the candidate
// objects, per-object visits down to the primitives, and the callback set of
// the segment tests.
//
// Index (its sections, in order):
//   Mesh visits
//   Scroll colliders
//   Collider nodes
//   Dynamic meshes
//   Height fields
//   Set-up and run
//   Traversals
//   The tests of set 0

#include "engine/collision/sCollisionQueryWork.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/collision/BoxEntry.h"
#include "engine/collision/cCollisionNode.h"
#include "engine/collision/cGeometry.h"
#include "engine/collision/cGeometryRay.h"
#include "engine/collision/rDynamicSbc.h"
#include "engine/collision/sCollisionSystem.h"
#include "engine/collision/uDynamicSbc.h"
#include "engine/collision/uScrollCollisionGeometry.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxOverlap.h"
#include "engine/math/VxVectorOps.h"

namespace sCollision {

namespace {

// One tolerance serves several quantities: the segment's displacement along a face normal, a
// normal's squared length, a squared cross product and the squared difference of two normals.
// Changing it moves all of these tests at once.
constexpr f32 kParallel = 1e-4f;
// The growth of a segment's box on every axis when it is searched with.
constexpr f32 kWalkMargin = 1.0f;

VxVector4 queryWorkSub(const VxVector4& a, const VxVector4& b) { return vxXYZ(vxSub(a, b)); }
VxVector4 queryWorkAdd(const VxVector4& a, const VxVector4& b) { return vxXYZ(vxAdd(a, b)); }
VxVector4 queryWorkMul(const VxVector4& a, f32 s) { return vxXYZ(vxScale(a, s)); }
f32 queryWorkDot(const VxVector4& a, const VxVector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
VxVector4 queryWorkCross(const VxVector4& a, const VxVector4& b) { return vxXYZ(vxCross3(a, b)); }

// The points may come in either order, since each axis is sorted by fmin and fmax. With grow 1, x
// values 5 and 2 give the range 1 to 6.
VxAABB collisionQueryWorkPointsBox(const VxVector4& a, const VxVector4& b, f32 grow) {
    return {{std::fmin(a.x, b.x) - grow, std::fmin(a.y, b.y) - grow, std::fmin(a.z, b.z) - grow, 0.0f},
            {std::fmax(a.x, b.x) + grow, std::fmax(a.y, b.y) + grow, std::fmax(a.z, b.z) + grow, 0.0f}};
}

// Whether a query shape meets a box; no shape meets every box.
bool shapeMeetsBox(const VxGeometry* shape, const VxAABB& box) {
    return !shape || nCollision::shapeTouchesBox(*shape, box);
}

// The area terms of the three edges: all at least the tolerance.
bool insideEdges(const VxVector4& p, const VxVector4 v[3], const VxVector4& n, f32 tolerance) {
    // With a unit normal each term is the edge's length times the distance of p from that edge,
    // positive on the inner side when the winding agrees with n. A tolerance of -0.1 therefore
    // lets p lie 0.05 outside an edge of length 2, but 0.2 outside one of length 0.5. A part of p
    // off the plane does not change the term.
    for (int i = 0; i < 3; ++i) {
        const VxVector4& a = v[i];
        const VxVector4& b = v[(i + 1) % 3];
        if (queryWorkDot(queryWorkCross(queryWorkSub(a, p), queryWorkSub(b, a)), n) < tolerance) return false;
    }
    return true;
}

// The segment a -> a + d against a scroll element's shape: boxes, oriented
// boxes and spheres exactly, other convex shapes by a cast of a point.
bool shapeEntry(const VxVector4& a, const VxVector4& d, const VxGeometry& shape, f32* t, VxVector4* normal) {
    // The answer t is a fraction of d, not a distance, so it compares directly with the face hits'
    // times. Callers must read t and normal only when the result is true.
    switch (shape.getType()) {
        case VxGeometry::TYPE_AABB: {
            const VxAABB& b = static_cast<const VxGeomAABB&>(shape).mAABB;
            const VxVector4 axes[3] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
            const f32 half[3] = {0.5f * (b.maxpos.x - b.minpos.x), 0.5f * (b.maxpos.y - b.minpos.y),
                                 0.5f * (b.maxpos.z - b.minpos.z)};
            // A box from 2 to 6 on an axis has centre 4 and half size 2. The oriented box below
            // feeds the same entry test, with its own axes and extents in place of these.
            const VxVector4 c = vxXYZ(vxScale(vxAdd(b.minpos, b.maxpos), 0.5f));
            return nCollision::enterBox(a, d, 1.0f, c, axes, half, t, normal);
        }
        case VxGeometry::TYPE_OBB: {
            const VxOBB& b = static_cast<const VxGeomOBB&>(shape).mOBB;
            VxVector4 axes[3];
            for (int i = 0; i < 3; ++i)
                axes[i] = vxNormalize3(VxVector4{b.coord.m[i][0], b.coord.m[i][1], b.coord.m[i][2], 0});
            const f32 half[3] = {b.extent.x, b.extent.y, b.extent.z};
            return nCollision::enterBox(a, d, 1.0f, VxVector4{b.coord.m[3][0], b.coord.m[3][1], b.coord.m[3][2], 0},
                                        axes, half, t, normal);
        }
        case VxGeometry::TYPE_SPHERE: {
            const VxSphere& sp = static_cast<const VxGeomSphere&>(shape).mSphere;
            const VxVector4 m = vxSub(a, VxVector4{sp.mCenterX, sp.mCenterY, sp.mCenterZ, 0});
            // The squared distance from the start to the centre, less the squared radius. Zero or
            // less means the segment starts in or on the sphere: that is a hit at fraction 0, and
            // as no surface is crossed the normal is the reversed direction.
            const f32 c = vxDot3(m, m) - sp.r * sp.r;
            if (c <= 0.0f) {
                *t = 0.0f;
                *normal = vxScale(vxNormalize3(d), -1.0f);
                return true;
            }
            // bb is half the linear coefficient, so the usual factors 2 and 4 drop out. Start x =
            // -5, d = 10 and radius 1 at the origin give c = 24, aa = 100, bb = -50, disc = 100
            // and root = (50 - 10) / 100 = 0.4, which is the point x = -1.
            const f32 aa = vxDot3(d, d), bb = vxDot3(m, d);
            const f32 disc = bb * bb - aa * c;
            // A zero-length d would divide by zero below, a positive bb means the segment leads
            // away from the centre, and a negative disc means its line passes the sphere by.
            if (aa <= 0.0f || bb > 0.0f || disc < 0.0f) return false;
            const f32 root = (-bb - std::sqrt(disc)) / aa;
            if (root < 0.0f || root > 1.0f) return false;
            *t = root;
            *normal = vxNormalize3(vxAdd(m, vxScale(d, root)));
            return true;
        }
        default: {
            VxGeomSphere point;
            point.mSphere.pos = VxVector4{a.x, a.y, a.z, 0.0f};
            VxHitResult contact;
            if (!nCollision::testShapeSweep(point, d, shape, VxVector4{0, 0, 0, 0}, &contact, nullptr)) return false;
            *t = contact.param;
            *normal = vxScale(vxNormalize3(vxXYZ(contact.normal)), -1.0f);
            return true;
        }
    }
}

// The current segment of the work record.
struct Segment {
    // dir is the whole displacement from start to end, so start + dir * t runs over the segment
    // for t from 0 to 1. unit is the same direction scaled to length 1, and length repeats one
    // value in x, y and z.
    VxVector4 start, dir, length, unit;
};
// Reads through the pointers that enterFrame set, so the result is in the frame entered last. A
// test has to call this after the enter callback, never keep a copy across one.
Segment current(const QueryWork& w) {
    const ScrCollisionInfoFind& i = w.mInfo;
    return {*i.mpStart, *i.mpDir, *i.mpLength, *i.mpUnitDir};
}

// The triangle a hit-info record names, in the frame its tests use, with
// its face normal; the dynamic-mesh flag for skinned triangles.
bool triangleOf(const SbcInfo& hit, VxVector4 v[3], VxVector4* n, bool* dynamic) {
    *dynamic = false;
    // Skinned triangles are looked up by part, sub-mesh and triangle index, with each index
    // checked first, because a record may come from an earlier hit that retest replays. Their
    // points are the deformed vertices, so the normal has to be computed from them on each call.
    if (hit.mDynamicObject && static_cast<const VxObject*>(hit.mDynamicObject)->isKindOf(&uDynamicSbc::DTI)) {
        const auto& unit = *static_cast<const uDynamicSbc*>(hit.mDynamicObject);
        const rDynamicSbc* mesh = unit.mpStaticData;
        const VxVector4* deformed = unit.getDeformedVertices();
        if (!mesh || !deformed || hit.mPartIndex < 0 || hit.mSubIndex < 0 || hit.mTriangleIndex < 0) return false;
        const uDynamicSbc::PartSlot* slot = unit.getPartSlot(static_cast<u32>(hit.mPartIndex));
        if (!slot || static_cast<u32>(hit.mSubIndex) >= slot->mSubMeshNum) return false;
        const uDynamicSbc::SubMesh& sm = slot->mSubMesh[hit.mSubIndex];
        if (static_cast<u32>(hit.mTriangleIndex) >= sm.mCount) return false;
        // The triangle index counts from the start of its sub-mesh. With mFirst 40 and index 3,
        // entry 43 of the part's list is read, and that entry is the number of the triangle in the
        // mesh.
        const rDynamicSbc::Triangle& t =
            mesh->mTriangles[mesh->mParts[static_cast<u32>(hit.mPartIndex)]
                                 .mTriangles[sm.mFirst + static_cast<u32>(hit.mTriangleIndex)]];
        for (int k = 0; k < 3; ++k) v[k] = vxXYZ(deformed[t.mVertex[k]]);
        *n = vxNormalize3(queryWorkCross(queryWorkSub(v[1], v[0]), queryWorkSub(v[2], v[0])));
        *dynamic = true;
        return true;
    }
    if (!hit.getHitTriangleLocal(v[0], v[1], v[2])) return false;
    hit.getHitNormal(n);
    // Written as a negated comparison so that a NaN normal is replaced too, not only one that is
    // almost zero.
    if (!(queryWorkDot(*n, *n) >= kParallel))
        *n = vxNormalize3(queryWorkCross(queryWorkSub(v[1], v[0]), queryWorkSub(v[2], v[0])));
    return true;
}

// Overwrites the best hit without comparing: the caller must already have checked t against
// mHitTime. Position, normal, plane and reversed direction are stored in the current frame, and
// runSegmentQuery carries the first two and the last into the world once the traversal has ended.
void acceptFace(QueryWork& w, const SbcInfo& hit, const VxVector4& p, const VxVector4& n, f32 planeD, f32 t,
                const Segment& s) {
    ScrCollisionInfoFind& info = w.mInfo;
    info.mHitPos = p;
    w.mHitReverse = queryWorkMul(s.unit, -1.0f);
    info.mHitNormal = n;
    info.mHitPlane[0] = n.x;
    info.mHitPlane[1] = n.y;
    info.mHitPlane[2] = n.z;
    info.mHitPlane[3] = planeD;
    info.mHitInfo = hit;
    info.mHitFlag = 1;
    info.mHitTime = t;
}

// Intersects the current segment with the triangle's plane, then checks the point against the
// edges. With edgeTest a segment that runs along the plane can still hit, by passing close to an
// edge. Returns 1 only when the triangle has become the best hit.
s32 testTriangleWith(const SbcInfo& hit, QueryWork& w, bool twoSided, bool edgeTest) {
    VxVector4 v[3], n;
    bool dynamic;
    if (!triangleOf(hit, v, &n, &dynamic)) return 0;
    if (dynamic) {
        const VxVector4 e0 = queryWorkSub(v[1], v[0]), e1 = queryWorkSub(v[2], v[1]), e2 = queryWorkSub(v[0], v[2]);
        // Deformation can collapse a triangle, so skinned ones are dropped here when an edge is
        // too short, when two edges are nearly in line, or when the squared cross product is below
        // 1e-4, which is an area below 0.005. Normalising such edges would give no usable
        // direction.
        if (queryWorkDot(e0, e0) < kVxEpsilon || queryWorkDot(e1, e1) < kVxEpsilon || queryWorkDot(e2, e2) < kVxEpsilon)
            return 0;
        if (std::fabs(queryWorkDot(vxNormalize3(e0), vxNormalize3(e1))) >= 0.9999999f) return 0;
        const VxVector4 c = queryWorkCross(e0, queryWorkSub(v[2], v[0]));
        if (queryWorkDot(c, c) < kParallel) return 0;
    }
    const Segment s = current(w);
    const f32 p = -queryWorkDot(n, v[0]);
    const f32 dn = queryWorkDot(s.dir, n);
    // A positive dn means the segment travels along the normal and so meets the face from behind.
    // Single-sided tests refuse that.
    if (!twoSided && dn > 0.0f) return 0;
    const f32 len = s.length.x;
    f32 t;
    bool parallel = false;
    // dn is measured with the full displacement, so this asks how far the segment moves across the
    // plane, not at what angle. A very short segment can count as parallel even when it points
    // straight at the face.
    if (std::fabs(dn) < kParallel) {
        if (!edgeTest || len <= 0.0f) return 0;
        parallel = true;
        // The maximum stands for no edge reached. The loop keeps the smallest fraction of the
        // segment among the edges that are near enough.
        t = kVxFloatMax;
        const VxVector4 end = queryWorkAdd(s.start, s.dir);
        for (int i = 0; i < 3; ++i) {
            f32 along = 0.0f;
            // closestOnSegments returns a squared distance, so 0.001 accepts edges up to about
            // 0.032 away.
            if (closestOnSegments(s.start, end, v[i], v[(i + 1) % 3], &along, nullptr, nullptr) <= 0.001f)
                t = std::min(t, along);
        }
        if (t == kVxFloatMax) return 0;
    } else {
        // With n = (0, 1, 0), a face at height 0, a start at height 10 and dir.y = -20, p is 0, dn
        // is -20 and t = -(10 + 0) / -20 = 0.5.
        t = -(queryWorkDot(n, s.start) + p) / dn;
    }
    // Only a later hit is refused, so a face at exactly the best time replaces the earlier one.
    // The walk in visitPart counts on this when it keeps faces at the best hit's fraction.
    if (t > w.mInfo.mHitTime) return 0;
    if (!parallel && (t < 0.0f || t > 1.0f)) return 0;
    const VxVector4 hitPoint = queryWorkAdd(s.start, queryWorkMul(s.dir, t));
    // The parallel case has already been matched to an edge and skips this check. For the others
    // the negative tolerance lets a point slightly outside pass, so that a segment through a seam
    // between faces does not slip between them.
    if (!parallel && !insideEdges(hitPoint, v, n, -0.1f)) return 0;
    acceptFace(w, hit, hitPoint, n, -queryWorkDot(n, v[0]), t, s);
    return 1;
}

s32 testQuadWith(System* system, const SbcInfo& hit, QueryWork& w, bool twoSided) {
    const Sbc* sbc = system ? system->getSbc(hit.mSbcIndex) : nullptr;
    const rCollision::Triangle *first = nullptr, *second = nullptr;
    // Without two triangles from a registered object there is no quad to speak of, and the record
    // is tested as the single triangle it names.
    if (!sbc || !sbc->mpObject || hit.mPartIndex < 0 ||
        !sbc->mpObject->getPrimitiveTriangles(static_cast<u32>(hit.mPartIndex), static_cast<u32>(hit.mSubIndex), &first,
                                              &second) ||
        !second) {
        return testTriangleWith(hit, w, twoSided, false);
    }
    const rCollision& mesh = *sbc->mpObject;
    const rCollision::Part& part = *mesh.getPart(static_cast<u32>(hit.mPartIndex));
    // The incoming record names one half only. Each copy gets its own triangle, attribute and
    // part-relative index, so that the hit finally stored names the half that was struck.
    SbcInfo halves[2] = {hit, hit};
    const rCollision::Triangle* tris[2] = {first, second};
    for (int k = 0; k < 2; ++k) {
        halves[k].mTriangleRecord = tris[k];
        halves[k].mAttribute = &mesh.getAttributes()[tris[k]->mAttribute];
        halves[k].mTriangleIndex = static_cast<s32>(tris[k] - (mesh.getTriangles() + part.mFirstTriangle));
    }
    VxVector4 v[2][3], n[2];
    bool dynamic;
    if (!triangleOf(halves[0], v[0], &n[0], &dynamic) || !triangleOf(halves[1], v[1], &n[1], &dynamic)) return 0;
    // Two halves that do not share one plane are two triangles.
    if (queryWorkDot(queryWorkSub(n[0], n[1]), queryWorkSub(n[0], n[1])) > kParallel ||
        std::fabs(queryWorkDot(n[0], queryWorkSub(v[1][0], v[0][0]))) > 1e-3f) {
        // Both halves run in order, and since the first may lower mHitTime, the second is accepted
        // only if it is no later.
        const s32 a = testTriangleWith(halves[0], w, twoSided, false);
        const s32 b = testTriangleWith(halves[1], w, twoSided, false);
        return a | b;
    }
    const Segment s = current(w);
    const f32 p = -queryWorkDot(n[0], v[0][0]);
    const f32 dn = queryWorkDot(s.dir, n[0]);
    if ((!twoSided && dn > 0.0f) || std::fabs(dn) < kParallel) return 0;
    const f32 t = -(queryWorkDot(n[0], s.start) + p) / dn;
    if (t > w.mInfo.mHitTime || t < 0.0f || t > 1.0f) return 0;
    const VxVector4 hitPoint = queryWorkAdd(s.start, queryWorkMul(s.dir, t));
    int half = 0;
    // One plane point is checked against both halves. On the shared diagonal, or within the
    // tolerance around it, the first half wins.
    if (!insideEdges(hitPoint, v[0], n[0], -0.1f)) {
        if (!insideEdges(hitPoint, v[1], n[0], -0.1f)) return 0;
        half = 1;
    }
    acceptFace(w, halves[half], hitPoint, n[0], p, t, s);
    return 1;
}

// The segment carried into a frame (or used as it is) and made current.
void enterFrame(QueryWork& w, const VxMatrix* worldToLocal) {
    ScrCollisionInfoFind& i = w.mInfo;
    // Makes a frame current by pointing mpStart, mpDir, mpLength and mpUnitDir at either the world
    // values or the local ones. A point at fraction t of the segment keeps that fraction in any
    // frame the matrix leads to, so hit times found in different objects can be compared without
    // conversion.
    if (!worldToLocal) {
        i.mpStart = &i.mStart;
        i.mpDir = &i.mDir;
        i.mpLength = &i.mLength;
        i.mpUnitDir = &i.mUnitDir;
    } else {
        i.mLocalStart = vxXYZ(vxTransformPoint(i.mStart, *worldToLocal));
        // In a segment query mMove holds the end point, so it is transformed as a point. The local
        // direction is then the difference of the two points, in which the matrix's translation
        // cancels.
        i.mLocalMove = vxXYZ(vxTransformPoint(i.mMove, *worldToLocal));
        i.mLocalDir = queryWorkSub(i.mLocalMove, i.mLocalStart);
        // Measured again because the matrix may scale. The world length would then be wrong for
        // this frame.
        const f32 l = std::sqrt(queryWorkDot(i.mLocalDir, i.mLocalDir));
        i.mLocalLength = VxVector4{l, l, l, 0.0f};
        // A direction shrunk almost to nothing is kept as it is, which avoids dividing by zero.
        i.mLocalUnitDir = l < kVxEpsilon ? i.mLocalDir : queryWorkMul(i.mLocalDir, 1.0f / l);
        i.mpStart = &i.mLocalStart;
        i.mpDir = &i.mLocalDir;
        i.mpLength = &i.mLocalLength;
        i.mpUnitDir = &i.mLocalUnitDir;
    }
    // Without a search shape there is nothing to carry into the frame, and mUseTransformed keeps
    // its value.
    if (!w.mpShape) return;
    const VxVector4 a = *i.mpStart, b = queryWorkAdd(*i.mpStart, *i.mpDir);
    if (w.mpShape->getType() == VxGeometry::TYPE_LINE_SEGMENT) {
        w.mTransformedSegment.mLineSegment.p0 = a;
        w.mTransformedSegment.mLineSegment.p1 = b;
        w.mpTransformed = &w.mTransformedSegment;
    } else {
        // The box is built anew round the local segment instead of transforming the world box,
        // which would grow under rotation. Its growth has to stay equal to kWalkMargin, because
        // visitPart measures the tree's leaf reach against that constant.
        w.mTransformedBox.mAABB = collisionQueryWorkPointsBox(a, b, 1.0f);
        w.mpTransformed = &w.mTransformedBox;
    }
    w.mUseTransformed = 1;
}

// The record's mHasMatrix picks the callback, so the matrix fields must be filled before this is
// called. Either callback may be null, and then the frame that was current stays current.
s32 callEnter(System* system, const SbcInfo& hit, QueryWork& w) {
    const QueryCallbackSet& set = w.set();
    QueryCallback enter = hit.mHasMatrix ? set.mEnterMovingObject : set.mEnterStaticObject;
    return enter ? enter(system, hit, w) : 0;
}

// A candidate is put to the filter only when both the listener and the callback are set. Otherwise
// it passes.
bool userFilter(const QueryWork& w, const SbcInfo& candidate) {
    const Param& param = *w.mpParam;
    return !(param.mFilterListener && param.mFilterCallback) || param.passesFilter(&candidate);
}

// The owner is tested for null first, so an object without an owner is not shut out by a param
// that excludes no owner. mExcludeObject is compared only under mExcludeKind 1, as other kinds use
// it for other types of object.
bool collisionQueryWorkObjectPasses(const Sbc& s, const Param& param) {
    if (!s.mEnabled || !s.mpObject) return false;
    if (s.mpOwner && s.mpOwner == param.mExcludeOwner) return false;
    if (param.mExcludeKind == 1 && param.mExcludeObject == &s) return false;
    return s.mFilter.passes(param.mScrTypeMask, param.mScrGroupMask);
}

bool collisionQueryWorkPartPasses(const SbcParts& p, const Param& param) {
    if (!p.mEnabled) return false;
    return !(param.mExcludeKind == 1 && param.mExcludePart == &p);
}

// ---- Mesh visits ----

struct MeshVisit {
    // One visit record goes through all the tree walks of a query as their context pointer. mpSbc
    // and mPart say which part onPrimitive belongs to and must be set before a part is walked.
    // mResult gathers the bits returned by the tests.
    System* mpSystem;
    QueryWork* mpWork;
    const Sbc* mpSbc = nullptr;
    u32 mPart = 0;
    s32 mResult = 0;
};

// Refines a part's record to one triangle and keeps its object and matrix fields. The triangle
// index counts from the part's first triangle: record 103 of a part that starts at 100 gets index
// 3. The primitive number goes into mSubIndex, by which testQuadWith finds both halves again.
SbcInfo triangleHit(const SbcInfo& partHit, const rCollision& mesh, u32 part, u32 prim, const rCollision::Triangle* t) {
    SbcInfo out = partHit;
    const rCollision::Part& record = *mesh.getPart(part);
    out.mTriangleRecord = t;
    out.mAttribute = &mesh.getAttributes()[t->mAttribute];
    out.mSubIndex = static_cast<s32>(prim);
    out.mTriangleIndex = static_cast<s32>(t - (mesh.getTriangles() + record.mFirstTriangle));
    return out;
}

// A mesh primitive: one triangle, or a quad of two.
void visitQuad(MeshVisit& v, u32 prim) {
    QueryWork& w = *v.mpWork;
    const rCollision& mesh = *v.mpSbc->mpObject;
    const rCollision::Triangle *first = nullptr, *second = nullptr;
    if (!mesh.getPrimitiveTriangles(v.mPart, prim, &first, &second)) return;
    const QueryCallbackSet& set = w.set();
    // The attribute mask is tested before the caller's filter, so the filter is not asked about
    // faces the mask already rules out, and it receives a complete triangle record.
    auto usable = [&](const rCollision::Triangle* t, SbcInfo& out) {
        if (!System::testAttributeMask(mesh.getAttributes()[t->mAttribute].mWord, &w.mpParam->mAttributeMask))
            return false;
        out = triangleHit(w.mHitInfo, mesh, v.mPart, prim, t);
        return userFilter(w, out);
    };
    SbcInfo a, b;
    const bool okA = usable(first, a);
    if (!second) {
        if (okA && set.mTestTriangle) v.mResult |= set.mTestTriangle(v.mpSystem, a, w);
        return;
    }
    const bool okB = usable(second, b);
    // The quad test is used only when both halves are allowed, because it can answer with either
    // of them. If one half is filtered out, the other is tested as a single triangle.
    if (okA && okB && set.mTestQuad) {
        v.mResult |= set.mTestQuad(v.mpSystem, a, w);
        return;
    }
    if (!set.mTestTriangle) return;
    if (okA) v.mResult |= set.mTestTriangle(v.mpSystem, a, w);
    if (okB) v.mResult |= set.mTestTriangle(v.mpSystem, b, w);
}

int onPrimitive(void* context, const void*, u32 prim, void*) {
    visitQuad(*static_cast<MeshVisit*>(context), prim);
    return 0;
}

// Fills the part's record with its current and previous matrices, enters the part's frame, then
// walks its primitives. The order matters: callEnter reads the matrix from the record, and
// walkShape gives the shape for this part only once the frame has been entered.
void visitPart(MeshVisit& v, const Sbc& s, u32 part) {
    QueryWork& w = *v.mpWork;
    const s32 slot = w.mSlot;
    w.mHitInfo.setSbcHit(static_cast<s32>(s.mIndex), static_cast<s32>(part), v.mpSystem->getCurMatrixSlot(slot),
                         v.mpSystem->getPrevMatrixSlot(slot));
    w.mpCandidate = &s;
    w.mPart = static_cast<s32>(part);
    callEnter(v.mpSystem, w.mHitInfo, w);
    v.mpSbc = &s;
    v.mPart = part;
    const rCollision::Part* record = s.mpObject->getPart(part);
    const VxGeometry* shape = w.walkShape();
    if (w.mWalkNear && record && record->mpTree && record->mpTree->getKind() == cBVHCollision::KIND_WIDE && shape &&
        shape->getType() == VxGeometry::TYPE_AABB) {
        // A face is hit only at a point of the segment, up to the best hit's
        // fraction of it (a face there still replaces it), and at most the
        // tree's leaf reach outside the face's leaf box. While that reach
        // with room for rounding stays inside the segment box's growth, the
        // leaves near the segment are those of the box's leaves that can be
        // hit, in the box walk's order.
        const cBVHCollision& tree = *record->mpTree;
        // The largest coordinate bounds the rounding error of positions in this tree. With
        // coordinates up to 10000 the slack is 0.001 + 0.1 = 0.101, so the near walk is taken for
        // a leaf reach up to 1 - 0.202 = 0.798.
        const VxAABB& b = tree.getBounds();
        const f32 extent = std::max({std::fabs(b.minpos.x), std::fabs(b.minpos.y), std::fabs(b.minpos.z),
                                     std::fabs(b.maxpos.x), std::fabs(b.maxpos.y), std::fabs(b.maxpos.z)});
        const f32 slack = 1e-3f + 1e-5f * extent;
        const f32 margin = tree.getLeafReach() + slack;
        if (margin + slack <= kWalkMargin) {
            const ScrCollisionInfoFind& i = w.mInfo;
            const VxLineSegment segment{*i.mpStart, queryWorkAdd(*i.mpStart, *i.mpDir)};
            // The hit time is passed by address, so the walk can read the value as the tests lower
            // it.
            tree.querySegmentNear(segment, margin, &i.mHitTime, &v, &onPrimitive, nullptr, w.mSlot);
            return;
        }
    }
    s.mpObject->queryPart(part, shape, &v, &onPrimitive, nullptr, w.mSlot);
}

int onObjectPart(void* context, const void*, u32 part, void*) {
    auto& v = *static_cast<MeshVisit*>(context);
    const Sbc& s = *v.mpSbc;
    const SbcParts* p = s.getPart(part);
    // Parts with a leaf of their own are reached by queryWorkOnPartLeaf through the broad phase.
    // Visiting them here as well would test them twice.
    if (!p || p->mpLeaf || !collisionQueryWorkPartPasses(*p, *v.mpWork->mpParam)) return 0;
    visitPart(v, s, part);
    v.mpSbc = &s;
    return 0;
}

// A whole object: its parts reached in its own frame.
int onObject(void* context, const VxGeometry*, void* user, void*) {
    auto& v = *static_cast<MeshVisit*>(context);
    QueryWork& w = *v.mpWork;
    const Sbc& s = *static_cast<const Sbc*>(user);
    // Runs before the matrix and the mesh are touched, as the check also covers an object whose
    // mpObject is null.
    if (!collisionQueryWorkObjectPasses(s, *w.mpParam) || s.getPartCount() == 0) return 0;
    v.mpSbc = &s;
    // The parts are searched in the object's own space, so the segment is brought there by the
    // inverse of its current matrix. An object without a valid move matrix is searched in the
    // world.
    enterFrame(w, s.mMoveMatrix.mValid ? s.mMoveMatrix.getInvMatrix(v.mpSystem->getCurMatrixSlot(w.mSlot)) : nullptr);
    // The frame's shape picks the parts; each part then enters its own.
    VxGeomLineSegment segment;
    VxGeomAABB box;
    const VxGeometry* shape = w.walkShape();
    // These two shapes live in the work record and are rewritten when visitPart enters a part's
    // frame, while queryParts is still using its shape. The local copies keep the search shape
    // unchanged during that walk.
    if (shape == &w.mTransformedSegment) {
        segment = w.mTransformedSegment;
        shape = &segment;
    } else if (shape == &w.mTransformedBox) {
        box = w.mTransformedBox;
        shape = &box;
    }
    s.mpObject->queryParts(shape, &v, &onObjectPart, nullptr, w.mSlot);
    return 0;
}

// A part with a tree leaf of its own.
int queryWorkOnPartLeaf(void* context, const VxGeometry*, void* user, void*) {
    auto& v = *static_cast<MeshVisit*>(context);
    const SbcParts& p = *static_cast<const SbcParts*>(user);
    // A part leaf leads straight to the part, so the owner's enable flag, exclusions and filter
    // have to be checked here along with the part's own.
    if (!p.mpOwner || !collisionQueryWorkObjectPasses(*p.mpOwner, *v.mpWork->mpParam) ||
        !collisionQueryWorkPartPasses(p, *v.mpWork->mpParam))
        return 0;
    visitPart(v, *p.mpOwner, p.mIndex);
    return 0;
}

// Sets 1 and 4 hold what counts as moving, and the other sets count as resting. A set is walked if
// the kind mask has the bit of its class.
bool collisionQueryWorkSetWanted(u32 set, u32 kindMask) {
    const bool moving = set == 1 || set == 4;
    return (kindMask & (moving ? Param::KIND_MOVING : Param::KIND_RESTING)) != 0;
}

// ---- Scroll colliders ----

void setScrollHit(SbcInfo& out, System* system, const uScrollCollisionGeometry& u, s32 slot) {
    // Builds a record for a scroll collider. Without a move matrix it stops at the object pointer,
    // and callEnter then goes by the cleared matrix flag. With one, both the current and the
    // previous matrices of the thread's slot are filled in.
    out.clear();
    out.mDynamicObject = &u;
    if (!u.isMoveMatrixSet()) return;
    const nCollision::cScrCollisionMoveMatrix& m = u.mMoveMatrix;
    const u32 cur = system->getCurMatrixSlot(slot), prev = system->getPrevMatrixSlot(slot);
    out.mHasMatrix = 1;
    out.mMatrixStill = m.mStill;
    out.mCurMatrix = m.getMatrix(cur);
    out.mCurMatrixInv = m.getInvMatrix(cur);
    out.mPrevMatrix = m.getMatrix(prev);
    out.mPrevMatrixInv = m.getInvMatrix(prev);
}

// Fits testAttributeMask to the ScrollAttributeFilter signature. The first argument is not used.
bool systemAttributeFilter(const void*, u32 attribute, const u32* mask) {
    return System::testAttributeMask(attribute, mask);
}

// The current segment against one convex shape (a scroll element or a
// collider node's part) in the frame the segment was entered in.
bool segmentShapeTest(QueryWork& w, const SbcInfo& hit, const VxGeometry& element) {
    // Works for any shape shapeEntry can handle and stores the result itself, so callers need only
    // the yes or no. The shape must be in the same frame as the segment.
    const Segment s = current(w);
    f32 t = 0.0f;
    VxVector4 n;
    if (!segmentEnterShape(s.start, s.dir, element, &t, &n)) return false;
    // A segment has no gap to the shape it enters, so the distance is 0. With both hits at
    // distance 0, isBetterHit refuses a tie and the earlier shape stays, whereas a face at an
    // equal time replaces the best hit.
    const f32 distance = 0.0f;
    ScrCollisionInfoFind& info = w.mInfo;
    if (!isBetterHit(info.mHitDistance, info.mHitTime, distance, t)) return false;
    info.mHitTime = t;
    info.mHitDistance = distance;
    info.mHitFlag = 1;
    info.mHitInfo = hit;
    info.mHitPos = queryWorkAdd(s.start, queryWorkMul(s.dir, t));
    w.mHitReverse = n;
    // The shape's entry normal also serves as the reversed direction here, while acceptFace stores
    // the segment's own direction turned round.
    info.mHitNormal = n;
    info.mHitPlane[0] = n.x;
    info.mHitPlane[1] = n.y;
    info.mHitPlane[2] = n.z;
    info.mHitPlane[3] = -queryWorkDot(n, info.mHitPos);
    return true;
}

// The segment against one scroll element, in the collider's frame.
s32 segmentElementTest(QueryWork& w, SbcInfo& hit, const VxGeometry& element, void*, const uScrollCollisionGeometry&,
                       u32) {
    return segmentShapeTest(w, hit, element) ? 1 : 0;
}

int onScrollUnit(void* context, const VxGeometry*, void* user, void*) {
    auto& v = *static_cast<MeshVisit*>(context);
    QueryWork& w = *v.mpWork;
    const auto& u = *static_cast<const uScrollCollisionGeometry*>(user);
    const Param& param = *w.mpParam;
    if (!u.getMove()) return 0;
    if (u.getOwner() && u.getOwner() == param.mExcludeOwner) return 0;
    SbcInfo hit;
    setScrollHit(hit, v.mpSystem, u, w.mSlot);
    const QueryCallback test = w.set().mTestScrollCollider;
    // A hit is reported as 0x21. runSegmentQuery only asks whether the sum of results is zero, and
    // works out the flags for its caller from the best hit.
    if (test) v.mResult |= test(v.mpSystem, hit, w) ? 0x20 | 1 : 0;
    return 0;
}

// ---- Collider nodes ----

// The passive nodes of the collider set stand in the segment query as
// collider nodes: each node geometry is one part, its shape in the world
// (nodes carry no move matrix). Nodes are filed in the collider's layers,
// which play the part of the type bits; they all stand in group 0. The
// nodes of the lists the collider has built this frame and the persistent
// passive entries are visited.
struct NodeVisit {
    // mSeen lists the nodes already handled in this query, because the same node may be offered
    // more than once and should be tested once.
    MeshVisit* mpVisit;
    std::vector<const nCollision::cCollisionNodeObject*> mSeen;
};

bool queryShapeVisitsNodes(const VxGeometry* shape) {
    // No shape means no nodes, unlike shapeMeetsBox, where a null shape meets everything.
    if (!shape) return false;
    switch (shape->getType()) {
        case VxGeometry::TYPE_LINE_SEGMENT:
        case VxGeometry::TYPE_RAY:
        case VxGeometry::TYPE_SPHERE:
        case VxGeometry::TYPE_CAPSULE:
        case VxGeometry::TYPE_AABB:
        case VxGeometry::TYPE_OBB:
        case VxGeometry::TYPE_RAY_Y: return true;
        default: return false;
    }
}

// A node counts as moving when any component of its move vector differs from zero. The comparison
// is exact, so the smallest movement is enough.
bool nodeMoving(const nCollision::cCollisionNodeObject& node) {
    const VxVector4& m = node.mMoveVector;
    return m.x != 0.0f || m.y != 0.0f || m.z != 0.0f;
}

void visitNodePart(MeshVisit& v, const nCollision::cCollisionNodeObject& node, u32 index, bool moving) {
    QueryWork& w = *v.mpWork;
    const Param& param = *w.mpParam;
    const nCollision::cGeometry* g = node.getGeometry(static_cast<s32>(index));
    // A node may have empty or inactive geometry slots, and these are passed over before the shape
    // is read.
    if (!g || !g->isActive() || !g->Geometry) return;
    if (param.mExcludeKind == 1 && param.mExcludePart == g) return;
    VxAABB box{};
    if (!nCollision::getShapeAABB(*g->Geometry, &box) || !shapeMeetsBox(w.walkShape(), box)) return;
    // The attribute mask comes before the record is built and the caller's filter is asked, as in
    // visitQuad.
    if (!System::testAttributeMask(colliderNodePartAttribute(node, index), &param.mAttributeMask)) return;
    SbcInfo hit;
    hit.setColliderNodeHit(&node, static_cast<s32>(index));
    if (!userFilter(w, hit)) return;
    const QueryCallbackSet& set = w.set();
    const QueryCallback enter = moving ? set.mEnterMovingObject : set.mEnterStaticObject;
    if (enter) enter(v.mpSystem, hit, w);
    // A triangle goes through the query's triangle callback, which knows whether it is one-sided
    // and whether edges count. The other shapes are tested as solids by segmentShapeTest.
    if (g->Geometry->getType() == VxGeometry::TYPE_TRIANGLE) {
        if (set.mTestTriangle) v.mResult |= set.mTestTriangle(v.mpSystem, hit, w);
        return;
    }
    if (segmentShapeTest(w, hit, *g->Geometry)) v.mResult |= 1;
}

void visitNode(NodeVisit& n, const nCollision::cCollisionNodeObject* node) {
    if (!node || std::find(n.mSeen.begin(), n.mSeen.end(), node) != n.mSeen.end()) return;
    // Noted before the other checks, so a node that is refused once is not checked again when it
    // is offered a second time.
    n.mSeen.push_back(node);
    MeshVisit& v = *n.mpVisit;
    const Param& param = *v.mpWork->mpParam;
    if (!node->isActive()) return;
    if (node->Owner && node->Owner == param.mExcludeOwner) return;
    if (param.mExcludeKind == 1 && param.mExcludeObject == node) return;
    // The same moving flag decides whether the kind mask admits the node and which enter callback
    // its parts use.
    const bool moving = nodeMoving(*node);
    if (!(param.mKindMask & (moving ? Param::KIND_MOVING : Param::KIND_RESTING))) return;
    for (u32 i = 0; i < node->getGeometryNum(); ++i) visitNodePart(v, *node, i, moving);
}

void visitColliderNodes(MeshVisit& v, const VxGeometry* shape) {
    const Param& param = *v.mpWork->mpParam;
    // The nodes belong to group 0, so they are left out unless the group mask has bit 0. The type
    // mask is passed on as the layer mask.
    if (!queryShapeVisitsNodes(shape) || !(param.mScrGroupMask & 1u)) return;
    const Collider& collider = v.mpSystem->mCollider;
    NodeVisit n{&v, {}};
    collider.visitQueryNodes(param.mScrTypeMask, [&n](const nCollision::cCollisionNodeObject* node) {
        visitNode(n, node);
        return true;
    });
}

// ---- Dynamic meshes ----

struct SkinVisit {
    // What onSkinLeaf needs to turn a tree leaf number back into a triangle. It lives on the stack
    // of onSkinMesh for the length of one sub-mesh walk.
    MeshVisit* mpVisit;
    const uDynamicSbc* mpMesh;
    u32 mPart, mSub;
};

// Serves both the tree walk and retest, so the leaf number is checked here. The caller must have
// checked part and sub-mesh. In this body the parameter queryWorkSub hides the vector helper of
// that name.
s32 testSkinTriangle(MeshVisit& v, const uDynamicSbc& unit, u32 part, u32 queryWorkSub, u32 leaf) {
    QueryWork& w = *v.mpWork;
    const rDynamicSbc& mesh = *unit.mpStaticData;
    const uDynamicSbc::SubMesh& sm = unit.getPartSlot(part)->mSubMesh[queryWorkSub];
    if (leaf >= sm.mCount) return 0;
    const rDynamicSbc::Triangle& t = mesh.mTriangles[mesh.mParts[part].mTriangles[sm.mFirst + leaf]];
    if (!System::testAttributeMask(mesh.mAttributes[t.mAttribute][0], &w.mpParam->mAttributeMask)) return 0;
    // Only indices go into the record. The points are fetched by triangleOf when the test runs,
    // from the same three numbers.
    SbcInfo candidate;
    candidate.mDynamicObject = &unit;
    candidate.mPartIndex = static_cast<s32>(part);
    candidate.mSubIndex = static_cast<s32>(queryWorkSub);
    candidate.mTriangleIndex = static_cast<s32>(leaf);
    if (!userFilter(w, candidate)) return 0;
    const QueryCallback test = w.set().mTestTriangle;
    return test ? test(v.mpSystem, candidate, w) : 0;
}

int onSkinLeaf(void* context, const void*, u32 leaf, void*) {
    auto& s = *static_cast<SkinVisit*>(context);
    s.mpVisit->mResult |= testSkinTriangle(*s.mpVisit, *s.mpMesh, s.mPart, s.mSub, leaf);
    return 0;
}

// Refuses a mesh without static data or deformed vertices, which the triangle code reads without
// further checks. The unit is excluded as an object under mExcludeKind 3.
bool skinMeshPasses(const uDynamicSbc& unit, const Param& param) {
    if (!unit.isReady() || !unit.mpStaticData || !unit.getDeformedVertices()) return false;
    if (!unit.mFilter.passes(param.mScrTypeMask, param.mScrGroupMask)) return false;
    if (unit.getOwner() && static_cast<const void*>(unit.getOwner()) == param.mExcludeOwner) return false;
    return !(param.mExcludeKind == 3 && param.mExcludeObject == &unit);
}

int onSkinMesh(void* context, const VxGeometry*, void* user, void*) {
    auto& v = *static_cast<MeshVisit*>(context);
    QueryWork& w = *v.mpWork;
    const auto& unit = *static_cast<const uDynamicSbc*>(user);
    if (!skinMeshPasses(unit, *w.mpParam)) return 0;
    SbcInfo hit;
    hit.mDynamicObject = &unit;
    // The record has no matrix, so the static callback is taken and the world segment is current
    // again, whatever frame an earlier object left behind.
    callEnter(v.mpSystem, hit, w);
    // The sub-mesh trees are searched with the world segment itself, from start to end point, even
    // when the query's search shape is a box.
    const VxGeomLineSegment line(w.mInfo.mStart, w.mInfo.mMove);
    for (u32 i = 0; i < unit.getPartSlotNum(); ++i) {
        const uDynamicSbc::PartSlot& slot = *unit.getPartSlot(i);
        // The part number's low eight bits pick the flag: part number 0x105 reads flag 5. Parts
        // switched off in this way are skipped with all their sub-meshes.
        if (!unit.mFlgPartsActive[slot.mPartNumber & 0xFFu]) continue;
        for (u32 j = 0; j < slot.mSubMeshNum; ++j) {
            const uDynamicSbc::SubMesh& sm = slot.mSubMesh[j];
            if (!sm.mpTree || !sm.mCount) continue;
            SkinVisit s{&v, &unit, i, j};
            sm.mpTree->query(&line, &s, &onSkinLeaf, nullptr, w.mSlot);
        }
    }
    return 0;
}

// ---- Height fields ----

struct FieldVisit {
    // Tells onCell which field its cell coordinates belong to, as the index goes into the hit
    // record and the resource supplies the quads.
    MeshVisit* mpVisit;
    s32 mField;
    const rCollisionHeightField* mpResource;
};

// A cell of a height field; quad -1 takes the quad the cell lists first.
s32 visitCell(MeshVisit& v, s32 field, const rCollisionHeightField& resource, s32 x, s32 z, s32 quad) {
    // Tests one cell, either as a whole or as up to two triangles. retest passes quad -1 because a
    // stored hit keeps the cell's coordinates and not its quad.
    QueryWork& w = *v.mpWork;
    if (quad < 0) quad = resource.getCellQuad(static_cast<u32>(x), static_cast<u32>(z));
    const rCollisionHeightField::Quad* record = quad >= 0 ? resource.getQuad(static_cast<u32>(quad)) : nullptr;
    if (!record) return 0;
    SbcInfo cell;
    cell.setHeightFieldHit(field, 0, x, z);
    // Field cells are tested in the world, so the frame of the object visited before has to be
    // left first.
    callEnter(v.mpSystem, cell, w);
    const QueryCallbackSet& set = w.set();
    s32 result = 0;
    SbcInfo halves[2];
    bool ok[2];
    for (s32 t = 0; t < 2; ++t) {
        halves[t].setHeightFieldHit(field, t, x, z);
        // The order saves work and keeps the filter quiet: an absent half is neither looked up for
        // its attribute nor shown to the caller's filter.
        ok[t] = record->mPresent[t] &&
            System::testAttributeMask(
                    resource.getAttributeWord(static_cast<u32>(x), static_cast<u32>(z), static_cast<u32>(t)),
                    &w.mpParam->mAttributeMask) &&
            userFilter(w, halves[t]);
    }
    // The whole-cell test needs two present halves with one attribute, both allowed. If the filter
    // refuses one half, control falls through to the triangle tests and the other can still be
    // hit.
    if (record->mSharedAttribute && set.mTestHeightFieldCell && record->mPresent[0] && record->mPresent[1]) {
        if (ok[0] && ok[1]) return set.mTestHeightFieldCell(v.mpSystem, halves[0], w);
    }
    if (!set.mTestTriangle) return 0;
    for (s32 t = 0; t < 2; ++t)
        if (ok[t]) result |= set.mTestTriangle(v.mpSystem, halves[t], w);
    return result;
}

int onCell(void* self, s32 x, s32 z, s32 quad, void*, const cGridCollision::QueryStamp*) {
    auto& f = *static_cast<FieldVisit*>(self);
    f.mpVisit->mResult |= visitCell(*f.mpVisit, f.mField, *f.mpResource, x, z, quad);
    return 0;
}

// Covers the null entry, the disabled one and the one without a resource, so callers may use
// mpResource afterwards. Fields are excluded as objects under mExcludeKind 4.
bool fieldPasses(const cSbcHeightField::cHeightField* entry, const Param& param) {
    if (!entry || !entry->mEnabled || !entry->mpResource) return false;
    return !(param.mExcludeKind == 4 && param.mExcludeObject == entry);
}

}  // namespace

f32 closestOnSegments(const VxVector4& p1, const VxVector4& q1, const VxVector4& p2, const VxVector4& q2, f32* s1,
                      VxVector4* c1, VxVector4* c2) {
    // Returns the squared distance of the closest points. s runs along p1 to q1 and t along p2 to
    // q2, both kept within 0 to 1, and the outputs s1, c1 and c2 may each be null.
    const VxVector4 d1 = queryWorkSub(q1, p1), d2 = queryWorkSub(q2, p2), r = queryWorkSub(p1, p2);
    const f32 a = queryWorkDot(d1, d1), e = queryWorkDot(d2, d2), f = queryWorkDot(d2, r);
    f32 s = 0.0f, t = 0.0f;
    // With two points in place of segments, s and t stay 0 and the distance is that between p1 and
    // p2.
    if (a < kVxEpsilon * kVxEpsilon && e < kVxEpsilon * kVxEpsilon) {
    } else if (a < kVxEpsilon * kVxEpsilon) {
        // The first segment is a point, so it is projected onto the second. The branch below does
        // the reverse.
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        const f32 c = queryWorkDot(d1, r);
        if (e < kVxEpsilon * kVxEpsilon) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            const f32 b = queryWorkDot(d1, d2), denom = a * e - b * b;
            // For parallel segments denom is about 0 and any s is as good as another, so 0 is
            // taken and t follows from it.
            s = denom > kVxEpsilon * kVxEpsilon ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            // When t leaves its range it is clamped and s is solved again for that end point. From
            // (0,0) to (10,0) against (4,1) to (4,3), s is 0.4 and t is -0.5, which becomes 0. s
            // is then 40 / 100 = 0.4 and the squared distance is 1.
            if (t < 0.0f) {
                t = 0.0f;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    if (s1) *s1 = s;
    const VxVector4 a1 = queryWorkAdd(p1, queryWorkMul(d1, s)), a2 = queryWorkAdd(p2, queryWorkMul(d2, t));
    if (c1) *c1 = a1;
    if (c2) *c2 = a2;
    return queryWorkDot(queryWorkSub(a1, a2), queryWorkSub(a1, a2));
}

// ---- Set-up and run ----

void initSegmentQuery(QueryWork& work, System* system, const Param& param, bool twoSided) {
    // Fills callback set 0 and makes it current. It must run before runSegmentQuery, which takes
    // the system and the param from the work record. The best hit is not reset here but at the
    // start of the run.
    QueryCallbackSet& set = work.mSets[0];
    set.mTestQuad = twoSided ? &testQuadDouble : &testQuadSingle;
    // mAltTriangleTest chooses the variants that let a segment running along a face hit its edges.
    const bool edge = param.mAltTriangleTest != 0;
    set.mTestTriangle = twoSided ? (edge ? &testTriangleDoubleEdge : &testTriangleDouble)
                                 : (edge ? &testTriangleSingleEdge : &testTriangleSingle);
    set.mEnterMovingObject = &enterMovingObject;
    set.mEnterStaticObject = &enterStaticObject;
    set.mTestScrollCollider = &testScrollCollider;
    set.mTestHeightFieldCell = &testHeightFieldCell;
    work.mSetIndex = 0;
    work.mpSystem = system;
    // Keeps the address, not a copy, so param has to live until the query has run.
    work.mpParam = &param;
    work.mUseTransformed = 0;
}

s32 runSegmentQuery(const VxVector4 segment[2], bool, TriangleInfo* out, QueryWork& work, QueryTraversal traversal) {
    System* system = work.mpSystem;
    // Sets up the segment and an empty best hit, lets the traversal improve that hit through the
    // callbacks, then turns the result into world space and flags. On each return of 0 out is left
    // untouched.
    if (!system || !segment || !work.mpParam) return 0;
    ScrCollisionInfoFind& info = work.mInfo;
    info.mStart = vxXYZ(segment[0]);
    // mMove receives the end point, not a displacement. enterFrame, the skinned meshes and the
    // height fields read it as such.
    info.mMove = vxXYZ(segment[1]);
    info.mDir = queryWorkSub(info.mMove, info.mStart);
    const f32 lengthSq = queryWorkDot(info.mDir, info.mDir);
    // A point has no direction to hit anything along.
    if (!(lengthSq >= kVxEpsilon * kVxEpsilon)) return 0;
    const f32 length = std::sqrt(lengthSq);
    info.mLength = VxVector4{length, length, length, 0.0f};
    info.mUnitDir = queryWorkMul(info.mDir, 1.0f / length);
    // With the maximum as best time, the first hit of any kind is accepted. The same value after
    // the traversal means nothing was hit.
    info.mHitTime = kVxFloatMax;
    info.mHitDistance = kVxFloatMax;
    info.mHitFlag = 0;
    info.mHitInfo.clear();
    // Points the current segment at the world values, so that it is valid even before any object
    // is entered. The flag is cleared next because the search starts with the caller's shape, not
    // a transformed one.
    enterFrame(work, nullptr);
    work.mUseTransformed = 0;
    VxGeomAABB box;
    box.mAABB = collisionQueryWorkPointsBox(info.mStart, info.mMove, 1.0f);
    const VxGeomLineSegment line(info.mStart, info.mMove);
    // A short segment is searched with its box grown by 1, a long one with the line itself, since
    // the box of a long diagonal would gather far too many candidates. mWalkNear is set for the
    // box case and allows visitPart its narrower walk.
    const VxGeometry* shape = lengthSq < system->mLongSegmentSq ? static_cast<const VxGeometry*>(&box) : &line;
    work.mWalkNear = shape == &box;
    const s32 visited = traversal ? traversal(system, shape, work) : 0;
    work.mWalkNear = 0;
    // The box and the line end with this call: the work keeps no pointer to them.
    work.mpShape = nullptr;
    if (visited == 0 || info.mHitTime == kVxFloatMax) return 0;
    const Param& param = *work.mpParam;
    const SbcInfo& best = info.mHitInfo;
    VxVector4 pos = info.mHitPos;
    VxVector4 normal = info.mHitNormal;
    // The best hit was stored in its object's frame. The current matrix brings it to the world,
    // and the normal is made unit length again in case the matrix scales.
    if (best.mHasMatrix && best.mCurMatrix) {
        const VxMatrix& m = *best.mCurMatrix;
        pos = vxXYZ(vxTransformPoint(pos, m));
        normal = vxNormalize3(vxXYZ(vxTransformVector(normal, m)));
        work.mHitReverse = vxXYZ(vxTransformVector(work.mHitReverse, m));
    } else {
        normal = vxNormalize3(normal);
    }
    // The listener hears of the hit as the caller gets it, in the world.
    TriangleInfo result;
    result.SbcInfo::copyFrom(best);
    // The plane is built from the world values, not from mHitPlane, which is still in the object's
    // frame. Normal (0, 1, 0) at height 3 gives the fourth value -3.
    result.mPlane = {normal.x, normal.y, normal.z, -queryWorkDot(normal, pos)};
    result.mHitPos = pos;
    result.mHitDir = info.mUnitDir;
    // Measured in the world from the segment's start, whereas mHitTime is a fraction: fraction 0.5
    // of a segment of length 20 is distance 10.
    result.mHitDistance = std::sqrt(queryWorkDot(queryWorkSub(pos, info.mStart), queryWorkSub(pos, info.mStart)));
    param.callHitCallback(&info, &result);
    if (out) {
        out->SbcInfo::copyFrom(result);
        out->mPlane = result.mPlane;
        out->mHitPos = result.mHitPos;
        out->mHitDir = result.mHitDir;
        out->mHitDistance = result.mHitDistance;
    }
    const u32 attribute = best.getHitAttribute();
    const bool onScroll = best.mDynamicObject &&
        static_cast<const VxObject*>(best.mDynamicObject)->isKindOf(&uScrollCollisionGeometry::DTI);
    const s32 scroll = onScroll ? System::CONTACT_DYNAMIC : 0;
    // The attribute masks overrule the slope: ground is tried first, then slope, then wall, and
    // the first match wins. Without a match the height of the unit normal decides. A scroll
    // collider adds its own bit in each case.
    if (attribute & system->mGroundAttrMask) return System::CONTACT_FORCED_GROUND | scroll;
    if (attribute & system->mSlopeAttrMask) return System::CONTACT_FORCED_SLOPE | scroll;
    if (attribute & system->mWallAttrMask) return System::CONTACT_FORCED_WALL | scroll;
    return system->judgeSlope(0, normal.y) | scroll;
}

// ---- Traversals ----

s32 traverseAll(System* system, const VxGeometry* shape, QueryWork& work) {
    // Walks the object trees, collider nodes, scroll colliders, skinned meshes and height fields
    // one after another. They all share one best hit, so an early near hit lets the later tests
    // refuse farther faces, and at equal times the order decides which one stays.
    if (!system || !work.mpParam) return 0;
    const Param& param = *work.mpParam;
    work.mInfo.mpParam = &param;
    // The slot belongs to the calling thread. It picks the matrices and goes to the tree walks, so
    // it must be set before any of them starts.
    work.mSlot = getThreadSlot();
    work.mpShape = shape;
    if (shape && shape->getType() == VxGeometry::TYPE_AABB)
        work.mShapeBox = static_cast<const VxGeomAABB*>(shape)->mAABB;
    work.mUseTransformed = 0;
    work.mFullTraversal = 1;
    MeshVisit v{system, &work};
    const cSbcArrayBP& broadPhase = system->getBroadPhase();
    if (param.mKindMask & Param::KIND_REGISTERED) {
        // There is one tree for each pair of set and group, so whole trees are skipped by mask
        // before any object is looked at.
        for (u32 g = 0; g < cSbcArrayBP::kGroups; ++g) {
            if (!(param.mScrGroupMask & (1u << g))) continue;
            for (u32 set = 0; set < cSbcArrayBP::kSets; ++set) {
                if (!collisionQueryWorkSetWanted(set, param.mKindMask)) continue;
                const cDynamicBVHCollision& tree = broadPhase.getTree(set, g);
                // Sets 0 to 2 hold whole objects, whose parts are found in a second search, and
                // the sets from 3 up hold single parts.
                if (tree.collisionTreeHasRoot())
                    tree.collisionTreeQuery(shape, &v, set < 3 ? &onObject : &queryWorkOnPartLeaf, nullptr, false,
                                            work.mSlot);
            }
        }
    }
    if (param.mKindMask & Param::KIND_REGISTERED) visitColliderNodes(v, shape);
    if (param.mTestDynamic && (param.mKindMask & Param::KIND_DYNAMIC) && system->mScrollObjects.mEnabled) {
        for (u32 g = 0; g < SbcObject::kGroups; ++g) {
            if (!(param.mScrGroupMask & (1u << g))) continue;
            // Resting and moving colliders stand in separate trees, and both are searched, as the
            // kind mask was already checked for scroll colliders as a whole.
            for (bool moving : {false, true}) {
                const cDynamicBVHCollision& tree = system->mScrollObjects.getTree(g, moving);
                if (tree.collisionTreeHasRoot())
                    tree.collisionTreeQuery(shape, &v, &onScrollUnit, nullptr, false, work.mSlot);
            }
        }
    }
    if (param.mTestSkinMesh) {
        const cDynamicBVHCollision& tree = system->mSkinMeshes.getTree();
        if (tree.collisionTreeHasRoot()) tree.collisionTreeQuery(shape, &v, &onSkinMesh, nullptr, false, work.mSlot);
    }
    // Height fields are walked along the segment in mInfo and not with the search shape, so mStart
    // and mMove must be filled in before any traversal is called.
    const VxGeomLineSegment line(work.mInfo.mStart, work.mInfo.mMove);
    for (u32 i = 0; i < system->getHeightFieldNum(); ++i) {
        const cSbcHeightField::cHeightField* entry = system->getHeightField(static_cast<s32>(i));
        if (!fieldPasses(entry, param)) continue;
        FieldVisit f{&v, static_cast<s32>(i), entry->mpResource};
        entry->mpResource->query(&line, &f, &onCell, nullptr, work.mSlot);
    }
    work.mFullTraversal = 0;
    return v.mResult;
}

s32 traverseBox(System* system, const VxAABB& box, QueryWork& work) {
    VxGeomAABB shape;
    shape.mAABB = box;
    return traverseAll(system, &shape, work);
}

namespace {

// One earlier hit tested again, by what it names.
s32 retest(MeshVisit& v, const SbcInfoBase& entry, SbcInfoBase& previous) {
    // Finds the object a stored record names and checks it afresh, since it may have gone, been
    // disabled or changed its filter after the hit was recorded. The kinds are told apart in
    // order: height field, dynamic object, then registered object.
    System* system = v.mpSystem;
    QueryWork& w = *v.mpWork;
    const Param& param = *w.mpParam;
    // Consecutive entries on the same part share a frame, so the enter callback need not run
    // again. previous is updated straight away, even if this entry is then refused.
    const bool changed = entry.mSbcIndex != previous.mSbcIndex || entry.mPartIndex != previous.mPartIndex ||
        entry.mDynamicObject != previous.mDynamicObject || entry.mHeightFieldIndex != previous.mHeightFieldIndex;
    previous.copyBaseImage(entry);
    if (entry.mHeightFieldIndex != -1) {
        const cSbcHeightField::cHeightField* field = system->getHeightField(entry.mHeightFieldIndex);
        if (!fieldPasses(field, param) || !field->mFilter.passes(param.mScrTypeMask, param.mScrGroupMask)) return 0;
        return visitCell(v, entry.mHeightFieldIndex, *field->mpResource, entry.mCellX, entry.mCellZ, -1);
    }
    if (entry.mDynamicObject) {
        const auto* object = static_cast<const VxObject*>(entry.mDynamicObject);
        if (object->isKindOf(&uScrollCollisionGeometry::DTI)) {
            const auto& u = *static_cast<const uScrollCollisionGeometry*>(object);
            if (!u.getMove()) return 0;
            SbcInfo hit;
            setScrollHit(hit, system, u, w.mSlot);
            if (changed) callEnter(system, hit, w);
            const QueryCallback test = w.set().mTestScrollCollider;
            // The whole collider is tested again, not just the element that was hit, and any hit
            // in it counts.
            return test && test(system, hit, w) ? 0x20 | 1 : 0;
        }
        if (object->isKindOf(&uDynamicSbc::DTI)) {
            const auto& unit = *static_cast<const uDynamicSbc*>(object);
            if (!skinMeshPasses(unit, param) || entry.mPartIndex < 0 || entry.mSubIndex < 0 || entry.mTriangleIndex < 0)
                return 0;
            const uDynamicSbc::PartSlot* slot = unit.getPartSlot(static_cast<u32>(entry.mPartIndex));
            if (!slot || !unit.mFlgPartsActive[slot->mPartNumber & 0xFFu] ||
                static_cast<u32>(entry.mSubIndex) >= slot->mSubMeshNum)
                return 0;
            if (changed) {
                SbcInfo hit;
                hit.mDynamicObject = &unit;
                callEnter(system, hit, w);
            }
            // Skinned triangles are replayed by index, so the test sees the vertices as they are
            // deformed now.
            return testSkinTriangle(v, unit, static_cast<u32>(entry.mPartIndex), static_cast<u32>(entry.mSubIndex),
                                    static_cast<u32>(entry.mTriangleIndex));
        }
        return 0;
    }
    const Sbc* s = system->getSbc(entry.mSbcIndex);
    if (!s || entry.mPartIndex < 0 || entry.mTriangleIndex < 0 || !collisionQueryWorkObjectPasses(*s, param)) return 0;
    const u32 part = static_cast<u32>(entry.mPartIndex);
    const SbcParts* p = s->getPart(part);
    const rCollision::Part* record = s->mpObject->getPart(part);
    if (!p || !record || !collisionQueryWorkPartPasses(*p, param)) return 0;
    // Added in 64 bits, because the sum of two large 32-bit numbers could wrap round and pass the
    // check.
    if (u64{record->mFirstTriangle} + static_cast<u32>(entry.mTriangleIndex) >= s->mpObject->getTriangleCount())
        return 0;
    // An earlier entry of this part may have been refused before its frame was entered, so
    // previous alone is not enough. mHitInfo shows which part was really entered last.
    if (changed || w.mHitInfo.mSbcIndex != entry.mSbcIndex || w.mHitInfo.mPartIndex != entry.mPartIndex) {
        w.mHitInfo.setSbcHit(entry.mSbcIndex, entry.mPartIndex, system->getCurMatrixSlot(w.mSlot),
                             system->getPrevMatrixSlot(w.mSlot));
        callEnter(system, w.mHitInfo, w);
    }
    const rCollision& mesh = *s->mpObject;
    const rCollision::Triangle* t = mesh.getTriangles() + record->mFirstTriangle + entry.mTriangleIndex;
    if (!System::testAttributeMask(mesh.getAttributes()[t->mAttribute].mWord, &param.mAttributeMask)) return 0;
    const SbcInfo hit = triangleHit(w.mHitInfo, mesh, part, static_cast<u32>(entry.mSubIndex), t);
    if (!userFilter(w, hit)) return 0;
    const QueryCallback test = w.set().mTestTriangle;
    return test ? test(system, hit, w) : 0;
}

void beginRetest(System* system, const VxGeometry* shape, QueryWork& work) {
    work.mInfo.mpParam = work.mpParam;
    work.mSlot = getThreadSlot();
    work.mpShape = shape;
    work.mUseTransformed = 0;
    work.mFullTraversal = 0;
    // Cleared so that the comparison in retest cannot match a part left over from an earlier
    // query, whose frame is no longer current.
    work.mHitInfo.clear();
    (void)system;
}

}  // namespace

s32 traverseCandidateList(System* system, const VxGeometry* shape, QueryWork& work) {
    const SbcInfoList* list = work.mpCandidateList;
    if (!system || !work.mpParam || !list) return 0;
    // A list that overflowed does not hold all the candidates, and trusting it could miss a hit.
    // The full traversal takes its place.
    if (list->mOverflow) return traverseAll(system, shape, work);
    beginRetest(system, shape, work);
    MeshVisit v{system, &work};
    SbcInfoBase entry, previous;
    // An index no entry should carry, which makes the first one count as changed and enter its
    // frame.
    previous.mSbcIndex = -2;
    for (s32 i = 0; i < list->mCount; ++i) {
        if (!list->getEntry(i, entry)) break;
        v.mResult |= retest(v, entry, previous);
    }
    return v.mResult;
}

s32 traverseCandidate(System* system, const VxGeometry* shape, QueryWork& work) {
    if (!system || !work.mpParam || !work.mpCandidateHit) return 0;
    beginRetest(system, shape, work);
    MeshVisit v{system, &work};
    SbcInfoBase previous;
    previous.mSbcIndex = -2;
    // Replays the one stored hit with the same checks and frame set-up as a list entry. No other
    // object is searched.
    return retest(v, *work.mpCandidateHit, previous);
}

// ---- The tests of set 0 ----

s32 testTriangleSingle(System*, const SbcInfo& hit, QueryWork& work) {
    return testTriangleWith(hit, work, false, false);
}
// The four variants share testTriangleWith and differ in two flags: Double also accepts faces met
// from behind, and Edge also accepts a segment along the face that passes close to an edge.
s32 testTriangleSingleEdge(System*, const SbcInfo& hit, QueryWork& work) {
    return testTriangleWith(hit, work, false, true);
}
s32 testTriangleDouble(System*, const SbcInfo& hit, QueryWork& work) {
    return testTriangleWith(hit, work, true, false);
}
s32 testTriangleDoubleEdge(System*, const SbcInfo& hit, QueryWork& work) {
    return testTriangleWith(hit, work, true, true);
}
s32 testQuadSingle(System* system, const SbcInfo& hit, QueryWork& work) {
    return testQuadWith(system, hit, work, false);
}
s32 testQuadDouble(System* system, const SbcInfo& hit, QueryWork& work) {
    return testQuadWith(system, hit, work, true);
}

s32 enterMovingObject(System* system, const SbcInfo& hit, QueryWork& work) {
    // A record without a usable inverse matrix is handled in the world instead of following a null
    // pointer.
    if (!hit.mHasMatrix || !hit.mCurMatrixInv) return enterStaticObject(system, hit, work);
    enterFrame(work, hit.mCurMatrixInv);
    return 1;
}

s32 enterStaticObject(System*, const SbcInfo&, QueryWork& work) {
    enterFrame(work, nullptr);
    return 1;
}

s32 testScrollCollider(System* system, const SbcInfo& hit, QueryWork& work) {
    // The record's object pointer has no type of its own, so its class is confirmed before the
    // cast.
    if (!hit.mDynamicObject ||
        !static_cast<const VxObject*>(hit.mDynamicObject)->isKindOf(&uScrollCollisionGeometry::DTI))
        return 0;
    const auto& u = *static_cast<const uScrollCollisionGeometry*>(hit.mDynamicObject);
    // The world shape is passed, since the collider's bounds are compared in the world before its
    // frame is entered. The system goes along as the filter's test object.
    return testSbcForQuery(system, work.mpShape, work, u, nullptr, system, &systemAttributeFilter, &segmentElementTest)
        ? 1
        : 0;
}

s32 testHeightFieldCell(System* system, const SbcInfo& hit, QueryWork& work) {
    const cSbcHeightField::cHeightField* field = system ? system->getHeightField(hit.mHeightFieldIndex) : nullptr;
    if (!field || !field->mpResource || hit.mCellX < 0 || hit.mCellZ < 0) return 0;
    const rCollisionHeightField& resource = *field->mpResource;
    const s32 quad = resource.getCellQuad(static_cast<u32>(hit.mCellX), static_cast<u32>(hit.mCellZ));
    const rCollisionHeightField::Quad* record = quad >= 0 ? resource.getQuad(static_cast<u32>(quad)) : nullptr;
    VxVector4 v[2][3];
    // Both triangles are needed: they bound the cell in either branch below, and their points
    // carry the plane.
    if (!record || !resource.getTriangle(v[0], static_cast<u32>(quad), 0) ||
        !resource.getTriangle(v[1], static_cast<u32>(quad), 1))
        return 0;
    const Segment s = current(work);
    const VxVector4 up{0, 1, 0, 0};
    const VxVector4 n0 = vxXYZ(record->mNormal[0]);
    // An exactly level cell gets the precise up vector and, further down, a plain range check in x
    // and z in place of six edge tests.
    const bool horizontal = n0.x == 0.0f && n0.z == 0.0f && n0.y > 0.0f;
    const VxVector4 n = horizontal ? up : vxNormalize3(n0);
    // Cells are hit from above their surface only. A segment that travels along the normal comes
    // from below.
    if (queryWorkDot(s.unit, n) > 0.0f) return 0;
    const f32 dn = queryWorkDot(s.dir, n);
    if (std::fabs(dn) < kVxEpsilon) return 0;
    // The fraction at which the segment reaches the plane through the first corner: a start 6
    // above it and a drop of 8 give -6 / -8 = 0.75.
    const f32 t = queryWorkDot(queryWorkSub(v[0][0], s.start), n) / dn;
    if (t < 0.0f || t > 1.0f) return 0;
    const VxVector4 p = queryWorkAdd(s.start, queryWorkMul(s.dir, t));
    if (horizontal) {
        f32 lo[2] = {kVxFloatMax, kVxFloatMax}, hi[2] = {-kVxFloatMax, -kVxFloatMax};
        for (const auto& tri : v)
            for (int k = 0; k < 3; ++k) {
                lo[0] = std::min(lo[0], tri[k].x);
                hi[0] = std::max(hi[0], tri[k].x);
                lo[1] = std::min(lo[1], tri[k].z);
                hi[1] = std::max(hi[1], tri[k].z);
            }
        // The limits themselves count as inside, so a point on the border between two cells hits
        // whichever is tested, and no gap opens between them.
        if (p.x < lo[0] || p.x > hi[0] || p.z < lo[1] || p.z > hi[1]) return 0;
    } else if (!insideEdges(p, v[0], n, 0.0f) && !insideEdges(p, v[1], n, 0.0f)) {
        return 0;
    }
    if (t > work.mInfo.mHitTime) return 0;
    SbcInfo cell = hit;
    // The cell was hit as a whole, so the half is settled now for the record. A point on the
    // diagonal goes to triangle 0.
    cell.mCellTriangle = insideEdges(p, v[0], n, 0.0f) ? 0 : 1;
    ScrCollisionInfoFind& info = work.mInfo;
    info.mHitPos = p;
    work.mHitReverse = queryWorkMul(s.unit, -1.0f);
    info.mHitNormal = n;
    info.mHitPlane[0] = n.x;
    info.mHitPlane[1] = n.y;
    info.mHitPlane[2] = n.z;
    info.mHitPlane[3] = -queryWorkDot(n, p);
    info.mHitFlag = 0;
    info.mHitInfo = cell;
    info.mHitTime = t;
    return 1;
}

// An earlier fraction wins. Once the best fraction is 0 or less no positive one can beat it, and
// the smaller distance decides: best (distance 2, fraction 0) gives way to (1, 0), but not to (2,
// 0).
bool isBetterHit(f32 bestDistance, f32 bestFraction, f32 newDistance, f32 newFraction) {
    return (bestFraction <= 0.0f && bestDistance > newDistance) || bestFraction > newFraction;
}

bool testSbcForQuery(System* system, const VxGeometry* shape, QueryWork& work, const uScrollCollisionGeometry& collider,
                     void* user, const void* testObject, ScrollAttributeFilter filter, ScrollElementTest test) {
    if (!system || !work.mpParam || !test) return false;
    const Param& param = *work.mpParam;
    // The exclusion, the filter and the world bounds are checked before the collider's frame is
    // entered, so a refused collider leaves the current frame as it was.
    if (param.mExcludeKind == 2 && param.mExcludeObject == &collider) return false;
    if (!collider.matchesFilter(param.mScrTypeMask, param.mScrGroupMask)) return false;
    if (shape && !shapeMeetsBox(shape, collider.getBounds())) return false;
    SbcInfo hit;
    setScrollHit(hit, system, collider, work.mSlot);
    callEnter(system, hit, work);
    // Read after callEnter, when the transformed shape is in the collider's frame and can be
    // compared with the element bounds. Without one, no element is skipped by its bounds.
    const VxGeometry* local = work.mUseTransformed ? work.mpTransformed : nullptr;
    bool any = false;
    for (u32 i = 0; i < collider.getGeometryCount(); ++i) {
        const uScrollCollisionGeometry::cGeometryInfo* e = collider.getGeometryInfoConst(i);
        if (!e || !e->Active || !e->Geometry) continue;
        if (filter && !filter(testObject, e->Attribute, &param.mAttributeMask)) continue;
        // Set before the caller's filter runs, so that the filter and the stored hit both name
        // this element. One record is reused for all elements.
        hit.mElementIndex = static_cast<s32>(i);
        if (!userFilter(work, hit)) continue;
        const VxAABB* bounds = collider.getGeometryBounds(i);
        if (local && bounds && !shapeMeetsBox(local, *bounds)) continue;
        // The loop goes on after a hit, because a later element may lie nearer. The test itself
        // keeps the better one.
        if (test(work, hit, *e->Geometry, user, collider, i)) any = true;
    }
    return any;
}

const VxAABB* computeSweptBounds(System* system, const ScrCollisionInfo& record, s32 slot, bool extend) {
    // Computes a box round the shape over its whole movement, from mStart to mStart + mMove. Here
    // mMove is a displacement, unlike the end point it holds in a segment query.
    if (!system || !record.mpShape || slot < 0 || slot >= static_cast<s32>(kCollisionThreadSlotCount)) return nullptr;
    const VxVector4 o = vxXYZ(record.mStart), d = vxXYZ(record.mMove);
    VxAABB box{};
    // Widens the box to take in two more points with a radius. The box must already hold a first
    // piece, as it is only ever enlarged.
    auto cover = [&](const VxVector4& a, const VxVector4& b, f32 r) {
        const VxAABB piece = collisionQueryWorkPointsBox(a, b, r);
        box.minpos = vxXYZ(vxMin3(box.minpos, piece.minpos));
        box.maxpos = vxXYZ(vxMax3(box.maxpos, piece.maxpos));
    };
    switch (record.mpShape->getType()) {
        case VxGeometry::TYPE_SPHERE: {
            const VxSphere& sp = static_cast<const VxGeomSphere*>(record.mpShape)->mSphere;
            const VxVector4 c = queryWorkAdd(VxVector4{sp.mCenterX, sp.mCenterY, sp.mCenterZ, 0.0f}, o);
            // A sphere of radius 1 at the origin, started at x = 10 and moved by 5, covers x from
            // 9 to 16.
            box = collisionQueryWorkPointsBox(c, queryWorkAdd(c, d), sp.r);
            break;
        }
        case VxGeometry::TYPE_CAPSULE: {
            const VxCapsule& cp = static_cast<const VxGeomCapsule*>(record.mpShape)->mCapsule;
            const VxVector4 a = queryWorkAdd(vxXYZ(cp.p0), o), b = queryWorkAdd(vxXYZ(cp.p1), o);
            box = collisionQueryWorkPointsBox(a, b, cp.r);
            // The capsule is boxed at its start and at its end. The box round both also holds each
            // position between them, since the movement is straight.
            cover(queryWorkAdd(a, d), queryWorkAdd(b, d), cp.r);
            break;
        }
        case VxGeometry::TYPE_AABB: {
            const VxAABB& b = static_cast<const VxGeomAABB*>(record.mpShape)->mAABB;
            const VxVector4 lo = queryWorkAdd(vxXYZ(b.minpos), o), hi = queryWorkAdd(vxXYZ(b.maxpos), o);
            box = collisionQueryWorkPointsBox(lo, hi, 0.0f);
            cover(queryWorkAdd(lo, d), queryWorkAdd(hi, d), 0.0f);
            break;
        }
        // Other shapes have no swept box. The slot keeps what it held before.
        default: return nullptr;
    }
    // The class must match exactly, a derived one does not count. For it, the segment or the
    // moving sphere in the param is added, so that one box covers the extra test as well.
    if (extend && record.getDTI() == &ScrCollisionInfoAdjustPosition::DTI) {
        const Param* param = record.mpParam;
        if (param && param->mHitMode == 1) {
            cover(vxXYZ(param->mSegmentStart), vxXYZ(param->mSegmentEnd), 0.0f);
        } else if (param && param->mHitMode == 2) {
            const VxVector4 c{param->mSphere[0], param->mSphere[1], param->mSphere[2], 0.0f};
            cover(c, queryWorkAdd(c, vxXYZ(param->mOffset)), param->mSphere[3]);
        }
    }
    // The result lives in the system, one box for each thread slot. The pointer stays valid, but
    // the next call for the same slot overwrites what it points to.
    system->mSweptBounds[slot] = box;
    return &system->mSweptBounds[slot];
}

bool segmentEnterShape(const VxVector4& a, const VxVector4& d, const VxGeometry& shape, f32* t, VxVector4* normal) {
    return shapeEntry(a, d, shape, t, normal);
}

}  // namespace sCollision
