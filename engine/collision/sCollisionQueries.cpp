// The segment and shape queries of the collision system: broad phase by
// group and motion state, then each candidate mesh in its own space, part
// by part down to the triangles.

#include <algorithm>
#include <cmath>

#include "engine/collision/VxGeometry.h"
#include "engine/collision/cGeometry.h"
#include "engine/collision/rDynamicSbc.h"
#include "engine/collision/sCollisionQueryWork.h"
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

}  // namespace

// ---- Segment queries ----

namespace {
// Mode 0 (what every caller passes) hits faces from both sides; any other
// mode only from their front.
bool twoSided(u8 mode) { return mode == 0; }
}  // namespace

s32 System::checkLineSegment(const VxVector4 segment[2], u8 mode, TriangleInfo* out, const Param& param) {
    QueryWork work;
    initSegmentQuery(work, this, param, twoSided(mode));
    return runSegmentQuery(segment, twoSided(mode), out, work, &traverseAll);
}

s32 System::checkLineSegmentOnHit(const VxVector4 segment[2], const SbcInfo* hit, u8 mode, TriangleInfo* out,
                                  const Param& param) {
    if (!hit) return 0;
    QueryWork work;
    initSegmentQuery(work, this, param, twoSided(mode));
    work.mpCandidateHit = hit;
    return runSegmentQuery(segment, twoSided(mode), out, work, &traverseCandidate);
}

s32 System::checkLineSegmentInList(const VxVector4 segment[2], const SbcInfoList* list, u8 mode, TriangleInfo* out,
                                   const Param& param) {
    if (!list) return 0;
    QueryWork work;
    initSegmentQuery(work, this, param, twoSided(mode));
    work.mpCandidateList = list;
    return runSegmentQuery(segment, twoSided(mode), out, work, &traverseCandidateList);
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
    // With a sink every kept face goes to it as world points instead of
    // into the list; a false answer stops the collection.
    bool (*mpSink)(void* context, const VxVector4 face[3]) = nullptr;
    // With a face sink every kept face goes to it as its hit record.
    System::FaceVisitor mpFaceSink = nullptr;
    void* mpSinkContext = nullptr;
    bool mSinkFull = false;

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
        if (mpSink || mpFaceSink ? mSinkFull : mpList->mOverflow != 0) return;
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
        if (mpSink || mpFaceSink) {
            const VxVector4 face[3] = {a, b, c};
            mSinkFull = mpSink ? !mpSink(mpSinkContext, face) : !mpFaceSink(mpSinkContext, hit);
            mLastSbc = hit.mSbcIndex;
            mLastPart = hit.mPartIndex;
            mLastTriangle = triangle;
            return;
        }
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

namespace {

struct TriangleSink {
    VxVector4* mpOut;
    u32 mMax;
    u32 mCount;
    const TriangleQuery* mpQuery;

    static bool take(void* context, const VxVector4 face[3]) {
        auto* s = static_cast<TriangleSink*>(context);
        const TriangleQuery& q = *s->mpQuery;
        if (q.mHasDirection && q.mFacing > 0.0f) {
            const VxVector4 n = vxCross3(vxSub(face[1], face[0]), vxSub(face[2], face[0]));
            if (vxDot3(n, q.mDirection) > 0.0f) return true;
        }
        for (int k = 0; k < 3; ++k) s->mpOut[s->mCount * 3 + static_cast<u32>(k)] = vxXYZ(face[k]);
        return ++s->mCount < s->mMax;
    }
};

}  // namespace

s32 System::collectTriangles(const VxGeomConvex& shape, VxVector4* buffer, u32 maxCount, const TriangleQuery& query) {
    if (!buffer || maxCount == 0) return 0;
    VxAABB worldBox;
    if (!shapeBox(shape, worldBox)) return 0;
    SbcInfoList unused;
    unused.clear();
    const s32 slot = getThreadSlot();
    ShapeQuery q{this, &query.mParam, &unused, &shape, worldBox, getCurMatrixSlot(slot)};
    TriangleSink sink{buffer, maxCount, 0, &query};
    q.mpSink = &TriangleSink::take;
    q.mpSinkContext = &sink;
    const VxGeomAABB box = boxShape(worldBox);
    walkTrees(mBroadPhase, query.mParam, &box, &q, &ShapeQuery::onObject, &onPartLeaf<ShapeQuery>, slot);
    return static_cast<s32>(sink.mCount);
}

void System::visitFaces(const VxGeomConvex& shape, const Param& param, FaceVisitor visit, void* context) {
    VxAABB worldBox;
    if (!visit || !shapeBox(shape, worldBox)) return;
    SbcInfoList unused;
    unused.clear();
    const s32 slot = getThreadSlot();
    ShapeQuery q{this, &param, &unused, &shape, worldBox, getCurMatrixSlot(slot)};
    q.mpFaceSink = visit;
    q.mpSinkContext = context;
    const VxGeomAABB box = boxShape(worldBox);
    walkTrees(mBroadPhase, param, &box, &q, &ShapeQuery::onObject, &onPartLeaf<ShapeQuery>, slot);
}

}  // namespace sCollision
