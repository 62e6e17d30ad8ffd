// The segment and shape queries of the collision system: broad phase by
// group and motion state, then each candidate mesh in its own space, part
// by part down to the triangles.

#include <algorithm>
#include <cmath>

#include "engine/collision/VxGeometry.h"
#include "engine/collision/cGeometry.h"
#include "engine/collision/rDynamicSbc.h"
#include "engine/collision/sCollisionSystem.h"
#include "engine/collision/uDynamicSbc.h"
#include "engine/collision/uScrollCollisionGeometry.h"
#include "engine/math/VxCast.h"
#include "engine/math/VxOverlapTriangle.h"
#include "engine/math/VxVectorOps.h"

namespace sCollision {

namespace {

VxGeomAABB boxShape(const VxAABB& b) {
    VxGeomAABB box;
    box.mAABB = b;
    return box;
}

VxAABB pointsBox(const VxVector4& a, const VxVector4& b, f32 grow) {
    return {{std::fmin(a.x, b.x) - grow, std::fmin(a.y, b.y) - grow, std::fmin(a.z, b.z) - grow, 0.0f},
            {std::fmax(a.x, b.x) + grow, std::fmax(a.y, b.y) + grow, std::fmax(a.z, b.z) + grow, 0.0f}};
}

bool setWanted(u32 set, u32 kindMask) {
    const bool moving = set == 1 || set == 4;
    return (kindMask & (moving ? Param::KIND_MOVING : Param::KIND_RESTING)) != 0;
}

// The object-level filters of a query's parameters.
bool objectPasses(const Sbc& s, const Param& param) {
    if (!s.mEnabled || !s.mpObject) return false;
    if (s.mpOwner && s.mpOwner == param.mExcludeOwner) return false;
    if (param.mExcludeKind == 1 && param.mExcludeObject == &s) return false;
    return s.mFilter.passes(param.mScrTypeMask, param.mScrGroupMask);
}

bool partPasses(const SbcParts& p, const Param& param) {
    if (!p.mEnabled) return false;
    return !(param.mExcludeKind == 1 && param.mExcludePart == &p);
}

// The matrix that takes a part's vertices to the world: the part's own,
// else its object's, else none.
const nCollision::cScrCollisionMoveMatrix* placement(const Sbc& s, const SbcParts& p) {
    if (p.mMoveMatrix.mValid) return &p.mMoveMatrix;
    if (s.mMoveMatrix.mValid) return &s.mMoveMatrix;
    return nullptr;
}

VxTriangle triangleOf(const rCollision& mesh, const rCollision::Part& part, const rCollision::Triangle& t) {
    const VxVector4* v = mesh.getVertices() + part.mFirstVertex;
    return {vxXYZ(v[t.mVertex[0]]), vxXYZ(v[t.mVertex[1]]), vxXYZ(v[t.mVertex[2]])};
}

// A part with a leaf of its own, found in the part sets.
template <class Query>
int onPartLeaf(void* context, const VxGeometry*, void* user, void*) {
    auto* q = static_cast<Query*>(context);
    const SbcParts& p = *static_cast<const SbcParts*>(user);
    if (!p.mpOwner || !objectPasses(*p.mpOwner, *q->mpParam) || !partPasses(p, *q->mpParam)) return 0;
    q->searchPart(*p.mpOwner, p.mIndex);
    return 0;
}

// Every tree of the groups and motion states the parameters select: whole
// objects to onObject, parts with leaves of their own to onPart.
void walkTrees(const cSbcArrayBP& broadPhase, const Param& param, const VxGeometry* shape, void* context,
               cDynamicBVHCollision::QueryCallback onObject, cDynamicBVHCollision::QueryCallback onPart, s32 slot) {
    if (!(param.mKindMask & Param::KIND_REGISTERED)) return;
    for (u32 g = 0; g < cSbcArrayBP::kGroups; ++g) {
        if (!(param.mScrGroupMask & (1u << g))) continue;
        for (u32 set = 0; set < cSbcArrayBP::kSets; ++set) {
            if (!setWanted(set, param.mKindMask)) continue;
            const cDynamicBVHCollision& tree = broadPhase.getTree(set, g);
            if (tree.collisionTreeHasRoot())
                tree.collisionTreeQuery(shape, context, set < 3 ? onObject : onPart, nullptr, false, slot);
        }
    }
}

// Where the segment a -> a + d enters a box given by its centre, three unit
// axes and half extents: the fraction and the outward face normal. A start
// inside answers fraction 0 with the normal against the direction.
bool enterBox(const VxVector4& a, const VxVector4& d, const VxVector4& centre, const VxVector4 axes[3],
              const f32 half[3], f32* t, VxVector4* normal) {
    f32 tIn = 0.0f, tOut = 1.0f;
    int axis = -1;
    f32 sign = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const f32 p = vxDot3(vxSub(a, centre), axes[i]);
        const f32 v = vxDot3(d, axes[i]);
        if (std::fabs(v) < 1e-12f) {
            if (p < -half[i] || p > half[i]) return false;
            continue;
        }
        f32 t0 = (-half[i] - p) / v, t1 = (half[i] - p) / v;
        f32 s = -1.0f;
        if (t0 > t1) {
            std::swap(t0, t1);
            s = 1.0f;
        }
        if (t0 > tIn) {
            tIn = t0;
            axis = i;
            sign = s;
        }
        tOut = std::min(tOut, t1);
        if (tIn > tOut) return false;
    }
    *t = tIn;
    *normal = axis < 0 ? vxScale(vxNormalize3(d), -1.0f) : vxScale(axes[axis], sign);
    return true;
}

// The segment a -> a + d against a scroll element's shape: boxes, oriented
// boxes and spheres exactly, other convex shapes by a cast of a point.
bool enterShape(const VxVector4& a, const VxVector4& d, const VxGeometry& shape, f32* t, VxVector4* normal) {
    switch (shape.getType()) {
        case VxGeometry::TYPE_AABB: {
            const VxAABB& b = static_cast<const VxGeomAABB&>(shape).mAABB;
            const VxVector4 axes[3] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
            const f32 half[3] = {0.5f * (b.maxpos.x - b.minpos.x), 0.5f * (b.maxpos.y - b.minpos.y),
                                 0.5f * (b.maxpos.z - b.minpos.z)};
            const VxVector4 c = vxXYZ(vxScale(vxAdd(b.minpos, b.maxpos), 0.5f));
            return enterBox(a, d, c, axes, half, t, normal);
        }
        case VxGeometry::TYPE_OBB: {
            const VxOBB& b = static_cast<const VxGeomOBB&>(shape).mOBB;
            VxVector4 axes[3];
            for (int i = 0; i < 3; ++i)
                axes[i] = vxNormalize3(VxVector4{b.coord.m[i][0], b.coord.m[i][1], b.coord.m[i][2], 0});
            const f32 half[3] = {b.extent.x, b.extent.y, b.extent.z};
            return enterBox(a, d, VxVector4{b.coord.m[3][0], b.coord.m[3][1], b.coord.m[3][2], 0}, axes, half, t,
                            normal);
        }
        case VxGeometry::TYPE_SPHERE: {
            const VxSphere& sp = static_cast<const VxGeomSphere&>(shape).mSphere;
            const VxVector4 m = vxSub(a, VxVector4{sp.mCenterX, sp.mCenterY, sp.mCenterZ, 0});
            const f32 c = vxDot3(m, m) - sp.r * sp.r;
            if (c <= 0.0f) {
                *t = 0.0f;
                *normal = vxScale(vxNormalize3(d), -1.0f);
                return true;
            }
            const f32 aa = vxDot3(d, d), bb = vxDot3(m, d);
            const f32 disc = bb * bb - aa * c;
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

}  // namespace

// ---- Segment query ----

struct System::SegmentQuery {
    SegmentQuery(System* system, const Param* param, u32 curSlot, u32 prevSlot, const VxVector4& start,
                 const VxVector4& end)
        : mpSystem(system), mpParam(param), mCurSlot(curSlot), mPrevSlot(prevSlot), mStart(start), mEnd(end) {}

    System* mpSystem;
    const Param* mpParam;
    u32 mCurSlot, mPrevSlot;
    VxVector4 mStart, mEnd;
    // The part being searched and the segment in its space.
    const Sbc* mpSbc = nullptr;
    u32 mPart = 0;
    const nCollision::cScrCollisionMoveMatrix* mpMatrix = nullptr;
    VxGeomLineSegment mLocal;
    // The nearest hit so far.
    f32 mBestTime = kVxFloatMax;
    TriangleInfo mBest;
    VxVector4 mBestPoint{0, 0, 0, 0};
    VxVector4 mBestNormal{0, 0, 0, 0};
    const nCollision::cScrCollisionMoveMatrix* mpBestMatrix = nullptr;
    // The best hit lies on a scroll collider; its contact distance.
    bool mBestOnScroll = false;
    f32 mBestDistance = kVxFloatMax;

    void enterPart(const Sbc& s, u32 part) {
        mpSbc = &s;
        mPart = part;
        mpMatrix = placement(s, *s.getPart(part));
        mLocal.mLineSegment.p0 = mStart;
        mLocal.mLineSegment.p1 = mEnd;
        if (mpMatrix) {
            const VxMatrix& inv = *mpMatrix->getInvMatrix(mCurSlot);
            mLocal.mLineSegment.p0 = vxXYZ(vxTransformPoint(mStart, inv));
            mLocal.mLineSegment.p1 = vxXYZ(vxTransformPoint(mEnd, inv));
        }
    }

    // One triangle against the segment in the part's space.
    void testTriangle(u32 prim, const rCollision::Triangle* t) {
        const rCollision& mesh = *mpSbc->mpObject;
        const rCollision::Part& part = *mesh.getPart(mPart);
        const u32 attribute = mesh.getAttributes()[t->mAttribute].mWord;
        if (!testAttributeMask(attribute, &mpParam->mAttributeMask)) return;
        if (mpParam->mFilterListener && mpParam->mFilterCallback) {
            SbcInfo candidate;
            candidate.setSbcHit(static_cast<s32>(mpSbc->mIndex), static_cast<s32>(mPart), mCurSlot, mPrevSlot);
            candidate.mTriangleRecord = t;
            candidate.mAttribute = &mesh.getAttributes()[t->mAttribute];
            candidate.mSubIndex = static_cast<s32>(prim);
            candidate.mTriangleIndex = static_cast<s32>(t - (mesh.getTriangles() + part.mFirstTriangle));
            if (!mpParam->passesFilter(&candidate)) return;
        }
        const VxTriangle tri = triangleOf(mesh, part, *t);
        VxVector4 point;
        f32 distance;
        if (!intersectSegmentTriangle(tri, mLocal.mLineSegment, &point, &distance)) return;
        const f32 length = vxLength3(vxSub(mLocal.mLineSegment.p1, mLocal.mLineSegment.p0));
        const f32 time = distance >= kVxFloatMax ? 0.0f : distance / length;
        if (!(time < mBestTime)) return;
        mBestTime = time;
        mBest.setSbcHit(static_cast<s32>(mpSbc->mIndex), static_cast<s32>(mPart), mCurSlot, mPrevSlot);
        mBest.mTriangleRecord = t;
        mBest.mAttribute = &mesh.getAttributes()[t->mAttribute];
        mBest.mSubIndex = static_cast<s32>(prim);
        mBest.mTriangleIndex = static_cast<s32>(t - (mesh.getTriangles() + part.mFirstTriangle));
        mBestPoint = vxXYZ(point);
        VxVector4 n = vxXYZ(t->mNormal);
        if (!(vxLengthSq3(n) >= kVxEpsilon)) n = vxCross3(vxSub(tri.p1, tri.p0), vxSub(tri.p2, tri.p0));
        mBestNormal = vxNormalize3(n);
        mpBestMatrix = mpMatrix;
        mBestOnScroll = false;
        mBestDistance = 0.0f;
    }

    void testPrimitive(u32 prim) {
        const rCollision::Triangle *first, *second;
        if (!mpSbc->mpObject->getPrimitiveTriangles(mPart, prim, &first, &second)) return;
        testTriangle(prim, first);
        if (second) testTriangle(prim, second);
    }

    static int onPrimitive(void* context, const void*, u32 prim, void*) {
        static_cast<SegmentQuery*>(context)->testPrimitive(prim);
        return 0;
    }

    void searchPart(const Sbc& s, u32 part) {
        enterPart(s, part);
        s.mpObject->queryPart(part, &mLocal, this, &onPrimitive, nullptr);
    }

    // A whole object: the parts that have no leaf of their own, in the
    // object's space.
    static int onPart(void* context, const void*, u32 part, void*) {
        auto* q = static_cast<SegmentQuery*>(context);
        const SbcParts* p = q->mpSbc->getPart(part);
        if (!p || p->mpLeaf || !partPasses(*p, *q->mpParam)) return 0;
        const Sbc& s = *q->mpSbc;
        const VxGeomLineSegment objectSegment = q->mLocal;
        q->searchPart(s, part);
        q->mpSbc = &s;
        q->mLocal = objectSegment;
        return 0;
    }

    static int onObject(void* context, const VxGeometry*, void* user, void*) {
        auto* q = static_cast<SegmentQuery*>(context);
        const Sbc& s = *static_cast<const Sbc*>(user);
        if (!objectPasses(s, *q->mpParam) || s.getPartCount() == 0) return 0;
        // The object's own space selects its parts.
        q->mpSbc = &s;
        q->mLocal.mLineSegment.p0 = q->mStart;
        q->mLocal.mLineSegment.p1 = q->mEnd;
        if (s.mMoveMatrix.mValid) {
            const VxMatrix& inv = *s.mMoveMatrix.getInvMatrix(q->mCurSlot);
            q->mLocal.mLineSegment.p0 = vxXYZ(vxTransformPoint(q->mStart, inv));
            q->mLocal.mLineSegment.p1 = vxXYZ(vxTransformPoint(q->mEnd, inv));
        }
        const VxGeomLineSegment objectSegment = q->mLocal;
        s.mpObject->queryParts(&objectSegment, q, &onPart, nullptr);
        return 0;
    }

    // ---- Scroll colliders (each element in the collider's frame) ----
    static int onScrollUnit(void* context, const VxGeometry*, void* user, void*) {
        static_cast<SegmentQuery*>(context)->testScrollCollider(*static_cast<const uScrollCollisionGeometry*>(user));
        return 0;
    }

    void testScrollCollider(const uScrollCollisionGeometry& u) {
        const Param& param = *mpParam;
        if (!u.getMove()) return;
        if (u.getOwner() && u.getOwner() == param.mExcludeOwner) return;
        if (param.mExcludeKind == 2 && param.mExcludeObject == &u) return;
        if (!u.matchesFilter(param.mScrTypeMask, param.mScrGroupMask)) return;
        const nCollision::cScrCollisionMoveMatrix* matrix = u.isMoveMatrixSet() ? &u.mMoveMatrix : nullptr;
        VxVector4 a = mStart, b = mEnd;
        if (matrix) {
            const VxMatrix& inv = *matrix->getInvMatrix(mCurSlot);
            a = vxXYZ(vxTransformPoint(mStart, inv));
            b = vxXYZ(vxTransformPoint(mEnd, inv));
        }
        const VxVector4 d = vxXYZ(vxSub(b, a));
        for (u32 i = 0; i < u.getGeometryCount(); ++i) {
            const uScrollCollisionGeometry::cGeometryInfo* e = u.getGeometryInfoConst(i);
            if (!e || !e->Active || !e->Geometry) continue;
            if (!testAttributeMask(e->Attribute, &param.mAttributeMask)) continue;
            SbcInfo candidate;
            setScrollHit(candidate, u, i, matrix);
            if (param.mFilterListener && param.mFilterCallback && !param.passesFilter(&candidate)) continue;
            f32 t = 0.0f;
            VxVector4 normal;
            if (!enterShape(a, d, *e->Geometry, &t, &normal)) continue;
            const f32 distance = 0.0f;
            // A hit at the start (inside an element) yields only to a
            // deeper one; otherwise the nearer fraction wins.
            const bool better = (mBestTime <= 0.0f && mBestDistance > distance) || mBestTime > t;
            if (!better) continue;
            mBestTime = t;
            mBestDistance = distance;
            static_cast<SbcInfo&>(mBest).copyFrom(candidate);
            mBestPoint = vxXYZ(vxAdd(a, vxScale(d, t)));
            mBestNormal = normal;
            mpBestMatrix = matrix;
            mBestOnScroll = true;
        }
    }

    void setScrollHit(SbcInfo& out, const uScrollCollisionGeometry& u, u32 element,
                      const nCollision::cScrCollisionMoveMatrix* matrix) const {
        out.clear();
        out.mDynamicObject = &u;
        out.mElementIndex = static_cast<s32>(element);
        if (!matrix) return;
        out.mHasMatrix = 1;
        out.mMatrixStill = matrix->mStill;
        out.mCurMatrix = matrix->getMatrix(mCurSlot);
        out.mCurMatrixInv = matrix->getInvMatrix(mCurSlot);
        out.mPrevMatrix = matrix->getMatrix(mPrevSlot);
        out.mPrevMatrixInv = matrix->getInvMatrix(mPrevSlot);
    }

    void searchScrollColliders(const System& system, const VxGeometry* shape, s32 slot) {
        const Param& param = *mpParam;
        if (!param.mTestDynamic || !(param.mKindMask & Param::KIND_DYNAMIC) || !system.mScrollObjects.mEnabled) return;
        for (u32 g = 0; g < SbcObject::kGroups; ++g) {
            if (!(param.mScrGroupMask & (1u << g))) continue;
            for (bool moving : {false, true}) {
                const cDynamicBVHCollision& tree = system.mScrollObjects.getTree(g, moving);
                if (tree.collisionTreeHasRoot())
                    tree.collisionTreeQuery(shape, this, &onScrollUnit, nullptr, false, slot);
            }
        }
    }

    // ---- Dynamic meshes (their skinned vertices are in world space) ----
    const uDynamicSbc* mpMesh = nullptr;
    u32 mMeshPart = 0, mMeshSub = 0;

    static int onSkinMesh(void* context, const VxGeometry*, void* user, void*) {
        static_cast<SegmentQuery*>(context)->testSkinMesh(*static_cast<const uDynamicSbc*>(user));
        return 0;
    }

    static int onMeshLeaf(void* context, const void*, u32 leaf, void*) {
        static_cast<SegmentQuery*>(context)->testMeshTriangle(leaf);
        return 0;
    }

    void testSkinMesh(const uDynamicSbc& unit) {
        const Param& param = *mpParam;
        if (!unit.isReady() || !unit.mpStaticData || !unit.getDeformedVertices()) return;
        if (!unit.mFilter.passes(param.mScrTypeMask, param.mScrGroupMask)) return;
        if (unit.getOwner() && static_cast<const void*>(unit.getOwner()) == param.mExcludeOwner) return;
        if (param.mExcludeKind == 3 && param.mExcludeObject == &unit) return;
        const VxGeomLineSegment line(mStart, mEnd);
        mpMesh = &unit;
        for (u32 i = 0; i < unit.getPartSlotNum(); ++i) {
            const uDynamicSbc::PartSlot& slot = *unit.getPartSlot(i);
            if (!unit.mFlgPartsActive[slot.mPartNumber & 0xFFu]) continue;
            for (u32 j = 0; j < slot.mSubMeshNum; ++j) {
                const uDynamicSbc::SubMesh& sub = slot.mSubMesh[j];
                if (!sub.mpTree || !sub.mCount) continue;
                mMeshPart = i;
                mMeshSub = j;
                sub.mpTree->query(&line, this, &onMeshLeaf, nullptr);
            }
        }
        mpMesh = nullptr;
    }

    void testMeshTriangle(u32 leaf) {
        const uDynamicSbc& unit = *mpMesh;
        const rDynamicSbc& mesh = *unit.mpStaticData;
        const uDynamicSbc::SubMesh& sub = unit.getPartSlot(mMeshPart)->mSubMesh[mMeshSub];
        if (leaf >= sub.mCount) return;
        const rDynamicSbc::Triangle& t = mesh.mTriangles[mesh.mParts[mMeshPart].mTriangles[sub.mFirst + leaf]];
        if (!testAttributeMask(mesh.mAttributes[t.mAttribute][0], &mpParam->mAttributeMask)) return;
        SbcInfo candidate;
        candidate.mDynamicObject = &unit;
        candidate.mPartIndex = static_cast<s32>(mMeshPart);
        candidate.mSubIndex = static_cast<s32>(mMeshSub);
        candidate.mTriangleIndex = static_cast<s32>(leaf);
        if (mpParam->mFilterListener && mpParam->mFilterCallback && !mpParam->passesFilter(&candidate)) return;
        const VxVector4* v = unit.getDeformedVertices();
        const VxTriangle tri{v[t.mVertex[0]], v[t.mVertex[1]], v[t.mVertex[2]]};
        const VxLineSegment seg{mStart, mEnd};
        VxVector4 point;
        f32 distance;
        if (!intersectSegmentTriangle(tri, seg, &point, &distance)) return;
        const f32 time = distance >= kVxFloatMax ? 0.0f : distance / vxLength3(vxSub(mEnd, mStart));
        if (!(time < mBestTime)) return;
        mBestTime = time;
        static_cast<SbcInfo&>(mBest).copyFrom(candidate);
        mBestPoint = vxXYZ(point);
        mBestNormal = vxNormalize3(vxCross3(vxSub(tri.p1, tri.p0), vxSub(tri.p2, tri.p0)));
        mpBestMatrix = nullptr;
        mBestOnScroll = false;
        mBestDistance = 0.0f;
    }

    void searchSkinMeshes(const System& system, const VxGeometry* shape, s32 slot) {
        if (!mpParam->mTestSkinMesh) return;
        const cDynamicBVHCollision& tree = system.mSkinMeshes.getTree();
        if (tree.collisionTreeHasRoot()) tree.collisionTreeQuery(shape, this, &onSkinMesh, nullptr, false, slot);
    }

    // ---- Height fields (in world space) ----
    s32 mField = -1;
    const rCollisionHeightField* mpField = nullptr;

    static int onQuad(void* self, s32 x, s32 z, s32 quad, void*, const cGridCollision::QueryStamp*) {
        auto* q = static_cast<SegmentQuery*>(self);
        const rCollisionHeightField::Quad* record = q->mpField->getQuad(static_cast<u32>(quad));
        if (!record) return 0;
        for (u32 t = 0; t < 2; ++t) {
            if (!record->mPresent[t]) continue;
            const u32 attribute = q->mpField->getAttributeWord(static_cast<u32>(x), static_cast<u32>(z), t);
            if (!testAttributeMask(attribute, &q->mpParam->mAttributeMask)) continue;
            if (q->mpParam->mFilterListener && q->mpParam->mFilterCallback) {
                SbcInfo candidate;
                candidate.setHeightFieldHit(q->mField, static_cast<s32>(t), x, z);
                if (!q->mpParam->passesFilter(&candidate)) continue;
            }
            VxVector4 v[3];
            if (!q->mpField->getTriangle(v, static_cast<u32>(quad), t)) continue;
            const VxTriangle tri{v[0], v[1], v[2]};
            VxVector4 point;
            f32 distance;
            const VxLineSegment seg{q->mStart, q->mEnd};
            if (!intersectSegmentTriangle(tri, seg, &point, &distance)) continue;
            const f32 time = distance >= kVxFloatMax ? 0.0f : distance / vxLength3(vxSub(q->mEnd, q->mStart));
            if (!(time < q->mBestTime)) continue;
            q->mBestTime = time;
            q->mBest.setHeightFieldHit(q->mField, static_cast<s32>(t), x, z);
            q->mBestPoint = vxXYZ(point);
            VxVector4 n = vxXYZ(record->mNormal[t]);
            if (!(vxLengthSq3(n) >= kVxEpsilon)) n = vxCross3(vxSub(tri.p1, tri.p0), vxSub(tri.p2, tri.p0));
            q->mBestNormal = vxNormalize3(n);
            q->mpBestMatrix = nullptr;
            q->mBestOnScroll = false;
            q->mBestDistance = 0.0f;
        }
        return 0;
    }

    void searchHeightFields(const System& system, s32 slot) {
        const VxGeomLineSegment line(mStart, mEnd);
        for (u32 i = 0; i < system.getHeightFieldNum(); ++i) {
            const cSbcHeightField::cHeightField* entry = system.getHeightField(static_cast<s32>(i));
            if (!entry || !entry->mEnabled || !entry->mpResource) continue;
            if (!entry->mFilter.passes(mpParam->mScrTypeMask, mpParam->mScrGroupMask)) continue;
            if (mpParam->mExcludeKind == 4 && mpParam->mExcludeObject == entry) continue;
            mField = static_cast<s32>(i);
            mpField = entry->mpResource;
            mpField->query(&line, this, &onQuad, nullptr, slot);
        }
    }
};

s32 System::finishSegment(SegmentQuery& q, TriangleInfo* out, const Param& param) {
    if (q.mBestTime == kVxFloatMax) return 0;
    TriangleInfo& hit = q.mBest;
    VxVector4 pos = q.mBestPoint;
    VxVector4 normal = q.mBestNormal;
    if (q.mpBestMatrix) {
        const VxMatrix& m = *q.mpBestMatrix->getMatrix(q.mCurSlot);
        pos = vxXYZ(vxTransformPoint(pos, m));
        normal = vxNormalize3(vxTransformVector(normal, m));
    }
    const VxVector4 dir = vxNormalize3(vxSub(q.mEnd, q.mStart));
    hit.mPlane = {normal.x, normal.y, normal.z, -vxDot3(normal, pos)};
    hit.mHitPos = pos;
    hit.mHitDir = dir;
    hit.mHitDistance = vxLength3(vxSub(pos, q.mStart));
    param.callHitCallback(&q, &hit);
    if (out) {
        out->SbcInfo::copyFrom(hit);
        out->mPlane = hit.mPlane;
        out->mHitPos = hit.mHitPos;
        out->mHitDir = hit.mHitDir;
        out->mHitDistance = hit.mHitDistance;
    }
    const u32 attribute = hit.getHitAttribute();
    const s32 scroll = q.mBestOnScroll ? CONTACT_DYNAMIC : 0;
    if (attribute & mGroundAttrMask) return CONTACT_FORCED_GROUND | scroll;
    if (attribute & mSlopeAttrMask) return CONTACT_FORCED_SLOPE | scroll;
    if (attribute & mWallAttrMask) return CONTACT_FORCED_WALL | scroll;
    return judgeSlope(0, normal.y) | scroll;
}

s32 System::checkLineSegment(const VxVector4 segment[2], u8, TriangleInfo* out, const Param& param) {
    if (!segment) return 0;
    const s32 slot = getThreadSlot();
    SegmentQuery q{this, &param, getCurMatrixSlot(slot), getPrevMatrixSlot(slot), vxXYZ(segment[0]), vxXYZ(segment[1])};
    // A point has no direction to hit anything along.
    const f32 lengthSq = vxLengthSq3(vxSub(q.mEnd, q.mStart));
    if (!(lengthSq >= kVxEpsilon * kVxEpsilon)) return 0;
    const VxGeomAABB box = boxShape(pointsBox(q.mStart, q.mEnd, 1.0f));
    const VxGeomLineSegment line(q.mStart, q.mEnd);
    const VxGeometry* shape = lengthSq < mLongSegmentSq ? static_cast<const VxGeometry*>(&box) : &line;
    walkTrees(mBroadPhase, param, shape, &q, &SegmentQuery::onObject, &onPartLeaf<SegmentQuery>, slot);
    q.searchScrollColliders(*this, shape, slot);
    q.searchSkinMeshes(*this, shape, slot);
    q.searchHeightFields(*this, slot);
    return finishSegment(q, out, param);
}

s32 System::checkLineSegmentOnHit(const VxVector4 segment[2], const SbcInfo* hit, u8, TriangleInfo* out,
                                  const Param& param) {
    if (!segment || !hit) return 0;
    const s32 slot = getThreadSlot();
    SegmentQuery q{this, &param, getCurMatrixSlot(slot), getPrevMatrixSlot(slot), vxXYZ(segment[0]), vxXYZ(segment[1])};
    if (!(vxLengthSq3(vxSub(q.mEnd, q.mStart)) >= kVxEpsilon * kVxEpsilon)) return 0;
    const Sbc* s = getSbc(hit->mSbcIndex);
    if (s && hit->mPartIndex >= 0 && objectPasses(*s, param)) {
        const u32 part = static_cast<u32>(hit->mPartIndex);
        const SbcParts* p = s->getPart(part);
        const rCollision::Part* record = s->mpObject->getPart(part);
        if (p && record && partPasses(*p, param) && hit->mTriangleIndex >= 0 &&
            u64{record->mFirstTriangle} + static_cast<u32>(hit->mTriangleIndex) < s->mpObject->getTriangleCount()) {
            q.enterPart(*s, part);
            q.testTriangle(static_cast<u32>(hit->mSubIndex),
                           s->mpObject->getTriangles() + record->mFirstTriangle + hit->mTriangleIndex);
        }
    }
    return finishSegment(q, out, param);
}

s32 System::checkLineSegmentInList(const VxVector4 segment[2], const SbcInfoList* list, u8 mode, TriangleInfo* out,
                                   const Param& param) {
    if (!list) return 0;
    if (list->mOverflow) return checkLineSegment(segment, mode, out, param);
    if (!segment) return 0;
    const s32 slot = getThreadSlot();
    SegmentQuery q{this, &param, getCurMatrixSlot(slot), getPrevMatrixSlot(slot), vxXYZ(segment[0]), vxXYZ(segment[1])};
    if (!(vxLengthSq3(vxSub(q.mEnd, q.mStart)) >= kVxEpsilon * kVxEpsilon)) return 0;
    SbcInfoBase entry;
    for (s32 i = 0; i < list->mCount; ++i) {
        if (!list->getEntry(i, entry)) break;
        // Only faces of registered meshes are tested here.
        if (entry.mDynamicObject || entry.mHeightFieldIndex != -1 || entry.mGeometryHit) continue;
        const Sbc* s = getSbc(entry.mSbcIndex);
        if (!s || entry.mPartIndex < 0 || !objectPasses(*s, param)) continue;
        const u32 part = static_cast<u32>(entry.mPartIndex);
        const SbcParts* p = s->getPart(part);
        const rCollision::Part* record = s->mpObject->getPart(part);
        if (!p || !record || !partPasses(*p, param) || entry.mTriangleIndex < 0) continue;
        if (u64{record->mFirstTriangle} + static_cast<u32>(entry.mTriangleIndex) >= s->mpObject->getTriangleCount())
            continue;
        if (q.mpSbc != s || q.mPart != part) q.enterPart(*s, part);
        q.testTriangle(static_cast<u32>(entry.mSubIndex),
                       s->mpObject->getTriangles() + record->mFirstTriangle + entry.mTriangleIndex);
    }
    return finishSegment(q, out, param);
}

// ---- Shape query ----

namespace {

struct ShapeQuery {
    ShapeQuery(System* system, const Param* param, SbcInfoList* list, const VxGeomConvex* shape, const VxAABB& box,
               u32 curSlot)
        : mpSystem(system), mpParam(param), mpList(list), mpShape(shape), mWorldBox(box), mCurSlot(curSlot) {}

    System* mpSystem;
    const Param* mpParam;
    SbcInfoList* mpList;
    const VxGeomConvex* mpShape;
    VxAABB mWorldBox;
    u32 mCurSlot;
    const Sbc* mpSbc = nullptr;
    u32 mPart = 0;
    const nCollision::cScrCollisionMoveMatrix* mpMatrix = nullptr;
    s32 mLastSbc = -1, mLastPart = -1, mLastTriangle = -1;

    bool overlaps(const VxTriangle& t) const {
        switch (mpShape->mType) {
            case VxGeometry::TYPE_LINE_SEGMENT:
                return testSegmentTriangle(t, static_cast<const VxGeomLineSegment*>(mpShape)->mLineSegment);
            case VxGeometry::TYPE_SPHERE:
                return testTriangleSphere(t, static_cast<const VxGeomSphere*>(mpShape)->mSphere);
            case VxGeometry::TYPE_CAPSULE:
                return testTriangleCapsule(t, static_cast<const VxGeomCapsule*>(mpShape)->mCapsule);
            case VxGeometry::TYPE_AABB: return testTriangleAABB(t, static_cast<const VxGeomAABB*>(mpShape)->mAABB);
            case VxGeometry::TYPE_OBB: return testTriangleOBB(t, static_cast<const VxGeomOBB*>(mpShape)->mOBB);
            default: return false;
        }
    }

    void collect(u32 prim, const rCollision::Triangle* t) {
        if (mpList->mOverflow) return;
        const rCollision& mesh = *mpSbc->mpObject;
        const rCollision::Part& part = *mesh.getPart(mPart);
        const u32 attribute = mesh.getAttributes()[t->mAttribute].mWord;
        if (!System::testAttributeMask(attribute, &mpParam->mAttributeMask)) return;
        const s32 triangle = static_cast<s32>(t - (mesh.getTriangles() + part.mFirstTriangle));
        SbcInfo hit;
        hit.setSbcHit(static_cast<s32>(mpSbc->mIndex), static_cast<s32>(mPart), mCurSlot, 2);
        hit.mTriangleRecord = t;
        hit.mAttribute = &mesh.getAttributes()[t->mAttribute];
        hit.mSubIndex = static_cast<s32>(prim);
        hit.mTriangleIndex = triangle;
        if (!mpParam->passesFilter(&hit)) return;
        VxVector4 a, b, c;
        hit.getHitTriangle(a, b, c);
        if (!overlaps(VxTriangle{a, b, c})) return;
        if (mLastSbc == hit.mSbcIndex && mLastPart == hit.mPartIndex && mLastTriangle == triangle) return;
        const u32 used = static_cast<u32>(mpList->mCount) * SbcInfoList::kEntrySize;
        if (!mpSystem->getHitListPool().grow(*mpList, used, SbcInfoList::kEntrySize)) {
            mpList->mOverflow = 1;
            return;
        }
        writeHitImage(mpList->mpEntries + used, hit);
        ++mpList->mCount;
        mLastSbc = hit.mSbcIndex;
        mLastPart = hit.mPartIndex;
        mLastTriangle = triangle;
    }

    static int onPrimitive(void* context, const void*, u32 prim, void*) {
        auto* q = static_cast<ShapeQuery*>(context);
        const rCollision::Triangle *first, *second;
        if (!q->mpSbc->mpObject->getPrimitiveTriangles(q->mPart, prim, &first, &second)) return 0;
        q->collect(prim, first);
        if (second) q->collect(prim, second);
        return 0;
    }

    // The shape's world box taken into the given space.
    VxGeomAABB localBox(const nCollision::cScrCollisionMoveMatrix* m) const {
        VxGeomAABB box;
        box.mAABB = m ? transformBox(mWorldBox, *m->getInvMatrix(mCurSlot)) : mWorldBox;
        return box;
    }

    void searchPart(const Sbc& s, u32 part) {
        mpSbc = &s;
        mPart = part;
        mpMatrix = placement(s, *s.getPart(part));
        const VxGeomAABB box = localBox(mpMatrix);
        s.mpObject->queryPart(part, &box, this, &onPrimitive, nullptr);
    }

    static int onPart(void* context, const void*, u32 part, void*) {
        auto* q = static_cast<ShapeQuery*>(context);
        const Sbc& s = *q->mpSbc;
        const SbcParts* p = s.getPart(part);
        if (!p || p->mpLeaf || !partPasses(*p, *q->mpParam)) return 0;
        q->searchPart(s, part);
        q->mpSbc = &s;
        return 0;
    }

    static int onObject(void* context, const VxGeometry*, void* user, void*) {
        auto* q = static_cast<ShapeQuery*>(context);
        const Sbc& s = *static_cast<const Sbc*>(user);
        if (!objectPasses(s, *q->mpParam)) return 0;
        q->mpSbc = &s;
        const VxGeomAABB box = q->localBox(s.mMoveMatrix.mValid ? &s.mMoveMatrix : nullptr);
        s.mpObject->queryParts(&box, q, &onPart, nullptr);
        return 0;
    }
};

bool shapeBox(const VxGeomConvex& shape, VxAABB& out) {
    switch (shape.mType) {
        case VxGeometry::TYPE_LINE_SEGMENT: {
            const VxLineSegment& s = static_cast<const VxGeomLineSegment&>(shape).mLineSegment;
            out = pointsBox(s.p0, s.p1, 0.0f);
            return true;
        }
        case VxGeometry::TYPE_SPHERE: {
            const VxSphere& s = static_cast<const VxGeomSphere&>(shape).mSphere;
            out = pointsBox(s.pos, s.pos, s.r);
            return true;
        }
        case VxGeometry::TYPE_CAPSULE: {
            const VxCapsule& c = static_cast<const VxGeomCapsule&>(shape).mCapsule;
            out = pointsBox(c.p0, c.p1, c.r);
            return true;
        }
        case VxGeometry::TYPE_AABB: {
            const VxAABB& b = static_cast<const VxGeomAABB&>(shape).mAABB;
            out = {vxXYZ(b.minpos), vxXYZ(b.maxpos)};
            return true;
        }
        case VxGeometry::TYPE_OBB: {
            const VxOBB& o = static_cast<const VxGeomOBB&>(shape).mOBB;
            VxMatrix m = o.coord;
            for (int i = 0; i < 3; ++i) m.m[i][3] = 0.0f;
            const VxAABB local{{-o.extent.x, -o.extent.y, -o.extent.z, 0.0f},
                               {o.extent.x, o.extent.y, o.extent.z, 0.0f}};
            out = transformBox(local, m);
            return true;
        }
        default: return false;
    }
}

}  // namespace

s32 System::checkShape(const VxGeomConvex& shape, SbcInfoList* list, const Param& param) {
    if (!list) return 0;
    mHitListPool.free(list->mpEntries);
    list->clear();
    VxAABB worldBox;
    if (!shapeBox(shape, worldBox)) return 0;
    const s32 slot = getThreadSlot();
    ShapeQuery q{this, &param, list, &shape, worldBox, getCurMatrixSlot(slot)};
    const VxGeomAABB box = boxShape(worldBox);
    walkTrees(mBroadPhase, param, &box, &q, &ShapeQuery::onObject, &onPartLeaf<ShapeQuery>, slot);
    return list->mCount;
}

}  // namespace sCollision
