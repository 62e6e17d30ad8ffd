// The segment and shape queries of the collision system: broad phase by
// group and motion state, then each candidate mesh in its own space, part
// by part down to the triangles.

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/collision/VxGeometry.h"
#include "engine/collision/VxShapeDispatch.h"
#include "engine/collision/cCollisionNode.h"
#include "engine/collision/cGeometry.h"
#include "engine/collision/cGeometryRay.h"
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

// The box around two points, widened by grow on every side. A sphere passes its centre twice: (1,
// 2, 3) with radius 0.5 gives (0.5, 1.5, 2.5) to (1.5, 2.5, 3.5).
VxAABB pointsBox(const VxVector4& a, const VxVector4& b, f32 grow) {
    return {{std::fmin(a.x, b.x) - grow, std::fmin(a.y, b.y) - grow, std::fmin(a.z, b.z) - grow, 0.0f},
            {std::fmax(a.x, b.x) + grow, std::fmax(a.y, b.y) + grow, std::fmax(a.z, b.z) + grow, 0.0f}};
}

// Sets 1 and 4 hold what moves, 1 whole objects and 4 parts; every other set counts as resting. A
// kindMask of KIND_REGISTERED | KIND_RESTING therefore skips 1 and 4.
bool setWanted(u32 set, u32 kindMask) {
    const bool moving = set == 1 || set == 4;
    return (kindMask & (moving ? Param::KIND_MOVING : Param::KIND_RESTING)) != 0;
}

// The object-level filters of a query's parameters.
bool objectPasses(const Sbc& s, const Param& param) {
    if (!s.mEnabled || !s.mpObject) return false;
    // The null test matters: mExcludeOwner is null by default, and a bare comparison would drop
    // every object without an owner.
    if (s.mpOwner && s.mpOwner == param.mExcludeOwner) return false;
    // Under kind 1 the object and the part are compared separately: a match here drops the whole
    // mesh, a match in partPasses just that part.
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
    // The part's matrix is used alone, not combined with the object's, so a valid one has to hold
    // the part's full placement in the world.
    if (p.mMoveMatrix.mValid) return &p.mMoveMatrix;
    if (s.mMoveMatrix.mValid) return &s.mMoveMatrix;
    return nullptr;
}

// A part with a leaf of its own, found in the part sets.
template <class Query>
int onPartLeaf(void* context, const VxGeometry*, void* user, void*) {
    auto* q = static_cast<Query*>(context);
    const SbcParts& p = *static_cast<const SbcParts*>(user);
    // These parts come from their own trees without their object going through onObject, so the
    // object's filters are applied here as well.
    if (!p.mpOwner || !objectPasses(*p.mpOwner, *q->mpParam) || !partPasses(p, *q->mpParam)) return 0;
    q->searchPart(*p.mpOwner, p.mIndex);
    return 0;
}

// Every tree of the groups and motion states the parameters select: whole
// objects to onObject, parts with leaves of their own to onPart.
void walkTrees(const cSbcArrayBP& broadPhase, const Param& param, const VxGeometry* shape, void* context,
               cDynamicBVHCollision::QueryCallback onObject, cDynamicBVHCollision::QueryCallback onPart, s32 slot) {
    // The registered bit gates all these trees; the moving and resting bits then choose among the
    // sets.
    if (!(param.mKindMask & Param::KIND_REGISTERED)) return;
    for (u32 g = 0; g < cSbcArrayBP::kGroups; ++g) {
        if (!(param.mScrGroupMask & (1u << g))) continue;
        for (u32 set = 0; set < cSbcArrayBP::kSets; ++set) {
            if (!setWanted(set, param.mKindMask)) continue;
            const cDynamicBVHCollision& tree = broadPhase.getTree(set, g);
            // The set number also fixes what a leaf's user pointer is: an Sbc below 3, an SbcParts
            // from 3 on. The callback has to match, because each casts the pointer without a
            // check.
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

// The three segment queries share their setup and run, and differ in the traverse function and in
// what the work names as candidates: nothing here, one earlier hit or a list of hits in the next
// two.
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

// Carries one shape through the nested walks: onObject finds the parts of a mesh, searchPart the
// primitives of a part, and collect judges the triangles. mpSbc and mPart tell the inner callbacks
// where they are. A kept triangle goes to mpSink if set, else to mpFaceSink, else into mpList, so
// a sink has to be set before the walk starts.
struct ShapeQuery {
    ShapeQuery(System* system, const Param* param, SbcInfoList* list, const VxGeomConvex* shape, const VxAABB& box,
               s32 slot)
        : mpSystem(system), mpParam(param), mpList(list), mpShape(shape), mWorldBox(box),
          mCurSlot(system->getCurMatrixSlot(slot)), mSlot(slot) {}

    System* mpSystem;
    const Param* mpParam;
    SbcInfoList* mpList;
    const VxGeomConvex* mpShape;
    VxAABB mWorldBox;
    u32 mCurSlot;
    // The querying thread's slot: the mesh walks run on its stacks.
    s32 mSlot;
    const Sbc* mpSbc = nullptr;
    u32 mPart = 0;
    const nCollision::cScrCollisionMoveMatrix* mpMatrix = nullptr;
    // The triangle kept last, used to drop a repeat that comes directly after it; -1 matches no
    // triangle.
    s32 mLastSbc = -1, mLastPart = -1, mLastTriangle = -1;
    // With a sink every kept face goes to it as world points instead of
    // into the list; a false answer stops the collection.
    bool (*mpSink)(void* context, const VxVector4 face[3]) = nullptr;
    // With a face sink every kept face goes to it as its hit record.
    System::FaceVisitor mpFaceSink = nullptr;
    void* mpSinkContext = nullptr;
    bool mSinkFull = false;

    // Tests world-space triangles against the shape as given. shapeBox and
    // FaceVisitFrameShape::carry handle the same five types; a new one needs a case in all three,
    // or its queries find nothing there.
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

    // The attribute mask comes first, then the caller's filter, then the exact overlap. The filter
    // callback therefore also sees triangles that the shape turns out not to touch.
    void collect(u32 prim, const rCollision::Triangle* t) {
        // A full output does not break off the tree walk; the remaining triangles are turned away
        // here. With a sink, mSinkFull decides and the list's overflow mark is not looked at.
        if (mpSink || mpFaceSink ? mSinkFull : mpList->mOverflow != 0) return;
        const rCollision& mesh = *mpSbc->mpObject;
        const rCollision::Part& part = *mesh.getPart(mPart);
        const u32 attribute = mesh.getAttributes()[t->mAttribute].mWord;
        if (!System::testAttributeMask(attribute, &mpParam->mAttributeMask)) return;
        // The index counts from the part's first triangle: with mFirstTriangle 120, triangle 127
        // of the mesh becomes 7.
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
            // The record lives in this call, so a visitor that wants to keep it must copy it. The
            // face that gets a false answer has already been delivered; the stop applies to the
            // ones after it.
            mSinkFull = mpSink ? !mpSink(mpSinkContext, face) : !mpFaceSink(mpSinkContext, hit);
            mLastSbc = hit.mSbcIndex;
            mLastPart = hit.mPartIndex;
            mLastTriangle = triangle;
            return;
        }
        const u32 used = static_cast<u32>(mpList->mCount) * SbcInfoList::kEntrySize;
        // grow may move the entries to another run, so the write address is formed from mpEntries
        // after the call. On failure the entries stored so far stay in the list, and mOverflow
        // tells the caller that it is cut short.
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
        // A primitive gives one triangle or two. Both are collected under the same primitive
        // number in mSubIndex, and mTriangleIndex tells them apart.
        if (!q->mpSbc->mpObject->getPrimitiveTriangles(q->mPart, prim, &first, &second)) return 0;
        q->collect(prim, first);
        if (second) q->collect(prim, second);
        return 0;
    }

    // The shape's world box taken into the given space.
    VxGeomAABB localBox(const nCollision::cScrCollisionMoveMatrix* m) const {
        VxGeomAABB box;
        // This box is a coarse cull in the mesh's own space; collect tests the world triangles
        // against the shape itself. Without a matrix the mesh already stands in the world and the
        // box is used as it is.
        box.mAABB = m ? transformBox(mWorldBox, *m->getInvMatrix(mCurSlot)) : mWorldBox;
        return box;
    }

    // The caller makes sure that the part exists: onPart tests for null, and onPartLeaf starts
    // from the part's own record. mpSbc and mPart are set before the walk because onPrimitive and
    // collect read them during it.
    void searchPart(const Sbc& s, u32 part) {
        mpSbc = &s;
        mPart = part;
        mpMatrix = placement(s, *s.getPart(part));
        const VxGeomAABB box = localBox(mpMatrix);
        s.mpObject->queryPart(part, &box, this, &onPrimitive, nullptr, mSlot);
    }

    static int onPart(void* context, const void*, u32 part, void*) {
        auto* q = static_cast<ShapeQuery*>(context);
        const Sbc& s = *q->mpSbc;
        const SbcParts* p = s.getPart(part);
        // A part with a leaf of its own is left to the part sets; searching it here too could
        // report its triangles twice.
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
        // The parts are looked up in the object's space. searchPart then takes the world box
        // afresh into each part's space, since a part may have a matrix of its own.
        const VxGeomAABB box = q->localBox(s.mMoveMatrix.mValid ? &s.mMoveMatrix : nullptr);
        s.mpObject->queryParts(&box, q, &onPart, nullptr, q->mSlot);
        return 0;
    }
};

// Gives the world box for the broad phase. False means a shape type the queries cannot test, and
// the callers then return without walking a tree.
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
            // The w words of the three axis rows are cleared in a copy, so the caller's shape
            // stays as it is.
            for (int i = 0; i < 3; ++i) m.m[i][3] = 0.0f;
            // extent holds half sizes: the box runs from -extent to +extent around its centre
            // before the matrix places it in the world.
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
    // The old run goes back before clear, while the list still names it, so mpEntries must be null
    // or come from this pool. Both steps precede the shape test, so an unsupported shape also
    // leaves an emptied list.
    mHitListPool.free(list->mpEntries);
    list->clear();
    VxAABB worldBox;
    if (!shapeBox(shape, worldBox)) return 0;
    const s32 slot = getThreadSlot();
    ShapeQuery q{this, &param, list, &shape, worldBox, slot};
    const VxGeomAABB box = boxShape(worldBox);
    walkTrees(mBroadPhase, param, &box, &q, &ShapeQuery::onObject, &onPartLeaf<ShapeQuery>, slot);
    // After an overflow this is the number of entries that fitted.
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
            // The normal follows the winding: (0,0,0), (1,0,0), (0,1,0) gives (0,0,1). A direction
            // of (0,0,1) makes the product 1 and the face is skipped; (0,0,-1) keeps it. Edge-on
            // faces give 0 and are kept. A skipped face answers true, so the collection goes on.
            if (vxDot3(n, q.mDirection) > 0.0f) return true;
        }
        // Each face takes three vectors, so the buffer needs room for 3 * mMax of them: the third
        // face, with mCount 2, fills 6, 7 and 8.
        for (int k = 0; k < 3; ++k) s->mpOut[s->mCount * 3 + static_cast<u32>(k)] = vxXYZ(face[k]);
        // False as soon as the last place is filled: with mMax 4 the fourth face gives 4 < 4. That
        // stops the collection before a write past the buffer.
        return ++s->mCount < s->mMax;
    }
};

}  // namespace

s32 System::collectTriangles(const VxGeomConvex& shape, VxVector4* buffer, u32 maxCount, const TriangleQuery& query) {
    // take writes a face before it compares the count, so a maxCount of 0 has to be turned away
    // here.
    if (!buffer || maxCount == 0) return 0;
    VxAABB worldBox;
    if (!shapeBox(shape, worldBox)) return 0;
    // ShapeQuery wants a list, but with a sink set collect returns before it would store anything
    // in it.
    SbcInfoList unused;
    unused.clear();
    const s32 slot = getThreadSlot();
    ShapeQuery q{this, &query.mParam, &unused, &shape, worldBox, slot};
    TriangleSink sink{buffer, maxCount, 0, &query};
    q.mpSink = &TriangleSink::take;
    q.mpSinkContext = &sink;
    const VxGeomAABB box = boxShape(worldBox);
    walkTrees(mBroadPhase, query.mParam, &box, &q, &ShapeQuery::onObject, &onPartLeaf<ShapeQuery>, slot);
    return static_cast<s32>(sink.mCount);
}

void System::visitFaces(const VxGeomConvex& shape, const Param& param, FaceVisitor visit, void* context) {
    // Source bits of 0 leave the registered meshes as the one source.
    visitFaces(shape, param, visit, context, 0);
}

namespace {

// The query shape carried into a frame by its world-to-local matrix: a
// sphere, capsule, segment or oriented box keeps its kind; an axis-aligned
// box becomes the oriented box it is in that frame.
struct FaceVisitFrameShape {
    VxGeomSphere mSphere;
    VxGeomCapsule mCapsule;
    VxGeomLineSegment mSegment;
    VxGeomOBB mBox;

    // The result points into this object or is the world shape itself, so both must outlive its
    // use. Null means that the shape could not be carried over, and onUnit then skips the
    // collider.
    const VxGeometry* carry(const VxGeomConvex& world, const VxMatrix* toLocal) {
        if (!toLocal) return &world;
        switch (world.mType) {
            case VxGeometry::TYPE_SPHERE: return mSphere.transform(world, *toLocal) ? &mSphere : nullptr;
            case VxGeometry::TYPE_CAPSULE: return mCapsule.transform(world, *toLocal) ? &mCapsule : nullptr;
            case VxGeometry::TYPE_LINE_SEGMENT: return mSegment.transform(world, *toLocal) ? &mSegment : nullptr;
            case VxGeometry::TYPE_OBB: return mBox.transform(world, *toLocal) ? &mBox : nullptr;
            case VxGeometry::TYPE_AABB: {
                const VxAABB& b = static_cast<const VxGeomAABB&>(world).mAABB;
                VxGeomOBB box;
                box.mOBB.coord = vxIdentity();
                // Row 3 takes the centre and extent the half sizes: a box from (0, 0, 0) to (2, 4,
                // 6) gets centre (1, 2, 3) and extent (1, 2, 3).
                box.mOBB.coord.m[3][0] = 0.5f * (b.minpos.x + b.maxpos.x);
                box.mOBB.coord.m[3][1] = 0.5f * (b.minpos.y + b.maxpos.y);
                box.mOBB.coord.m[3][2] = 0.5f * (b.minpos.z + b.maxpos.z);
                box.mOBB.extent = {0.5f * (b.maxpos.x - b.minpos.x), 0.5f * (b.maxpos.y - b.minpos.y),
                                   0.5f * (b.maxpos.z - b.minpos.z), 0.0f};
                return mBox.transform(box, *toLocal) ? &mBox : nullptr;
            }
            default: return nullptr;
        }
    }
};

// The parts of the scroll colliders near the shape: each element whose box
// and shape the shape touches in the collider's frame, as a record naming
// the collider and the element.
struct FaceVisitUnits {
    System* mpSystem;
    const Param* mpParam;
    const VxGeomConvex* mpShape;
    s32 mSlot;
    System::FaceVisitor mVisit;
    void* mpContext;
    bool mStopped = false;

    static int onUnit(void* context, const VxGeometry*, void* user, void*) {
        auto* v = static_cast<FaceVisitUnits*>(context);
        if (v->mStopped) return 0;
        const auto& u = *static_cast<const uScrollCollisionGeometry*>(user);
        const Param& param = *v->mpParam;
        if (!u.getMove()) return 0;
        if (u.getOwner() && u.getOwner() == param.mExcludeOwner) return 0;
        if (param.mExcludeKind == 2 && param.mExcludeObject == &u) return 0;
        if (!u.matchesFilter(param.mScrTypeMask, param.mScrGroupMask)) return 0;
        // One record serves all elements of the collider: the matrices are set once, the element
        // fields anew for each. A visitor that keeps hits has to copy them.
        SbcInfo hit;
        hit.mDynamicObject = &u;
        const VxMatrix* toLocal = nullptr;
        if (u.isMoveMatrixSet()) {
            const nCollision::cScrCollisionMoveMatrix& m = u.mMoveMatrix;
            const u32 cur = v->mpSystem->getCurMatrixSlot(v->mSlot), prev = v->mpSystem->getPrevMatrixSlot(v->mSlot);
            hit.mHasMatrix = 1;
            hit.mMatrixStill = m.mStill;
            hit.mCurMatrix = m.getMatrix(cur);
            hit.mCurMatrixInv = m.getInvMatrix(cur);
            hit.mPrevMatrix = m.getMatrix(prev);
            hit.mPrevMatrixInv = m.getInvMatrix(prev);
            toLocal = hit.mCurMatrixInv;
        }
        FaceVisitFrameShape frame;
        // The shape goes into the collider's frame once, which saves taking each element out to
        // the world.
        const VxGeometry* local = frame.carry(*v->mpShape, toLocal);
        if (!local) return 0;
        for (u32 i = 0; i < u.getGeometryCount() && !v->mStopped; ++i) {
            const uScrollCollisionGeometry::cGeometryInfo* e = u.getGeometryInfoConst(i);
            if (!e || !e->Active || !e->Geometry) continue;
            if (!System::testAttributeMask(e->Attribute, &param.mAttributeMask)) continue;
            hit.mElementIndex = static_cast<s32>(i);
            hit.mPartIndex = static_cast<s32>(i);
            if (!param.passesFilter(&hit)) continue;
            const VxAABB* bounds = u.getGeometryBounds(i);
            // The stored bounds are a cheap first test; an element without bounds goes straight to
            // the exact one.
            if (bounds && !nCollision::shapeTouchesBox(*local, *bounds)) continue;
            if (!VxShapeDispatch::testShape(*local, *e->Geometry)) continue;
            v->mStopped = !v->mVisit(v->mpContext, hit);
        }
        return 0;
    }
};

// The triangle geometries of the passive collider nodes the shape touches.
// Nodes stand in the world, filed in the collider's layers (the type bits)
// and all in group 0.
bool faceVisitPrimitives(System& system, const Param& param, const VxAABB& worldBox,
                         bool (*overlaps)(const void* query, const VxTriangle& t), const void* query,
                         System::FaceVisitor visit, void* context) {
    // True means go on, so leaving the nodes out does not keep visitFaces from its next source. A
    // group mask of 2, for instance, lacks bit 0 and skips all nodes.
    if (!(param.mKindMask & Param::KIND_REGISTERED) || !(param.mScrGroupMask & 1u)) return true;
    const Collider& collider = system.mCollider;
    std::vector<const nCollision::cCollisionNodeObject*> seen;
    auto visitNode = [&](const nCollision::cCollisionNodeObject* node) {
        // A node that is offered again, say from another layer, is passed over, so its faces are
        // visited once.
        if (!node || std::find(seen.begin(), seen.end(), node) != seen.end()) return true;
        seen.push_back(node);
        if (!node->isActive()) return true;
        if (node->Owner && node->Owner == param.mExcludeOwner) return true;
        if (param.mExcludeKind == 1 && param.mExcludeObject == node) return true;
        const VxVector4& move = node->mMoveVector;
        // The nodes are not split into moving and resting sets here; a non-zero component of the
        // move vector makes a node count as moving.
        const bool moving = move.x != 0.0f || move.y != 0.0f || move.z != 0.0f;
        if (!(param.mKindMask & (moving ? Param::KIND_MOVING : Param::KIND_RESTING))) return true;
        for (u32 i = 0; i < node->getGeometryNum(); ++i) {
            const nCollision::cGeometry* g = node->getGeometry(static_cast<s32>(i));
            if (!g || !g->isActive() || !g->Geometry || g->Geometry->getType() != VxGeometry::TYPE_TRIANGLE) continue;
            if (param.mExcludeKind == 1 && param.mExcludePart == g) continue;
            const VxTriangle& t = static_cast<const VxGeomTriangle*>(g->Geometry)->mTriangle;
            VxAABB box{};
            // The box test spares the attribute lookup, the filter callback and the exact test for
            // triangles away from the shape.
            if (!nCollision::getShapeAABB(*g->Geometry, &box) || !nCollision::boxesTouch(box, worldBox)) continue;
            if (!System::testAttributeMask(colliderNodePartAttribute(*node, i), &param.mAttributeMask)) continue;
            SbcInfo hit;
            hit.setColliderNodeHit(node, static_cast<s32>(i));
            if (!param.passesFilter(&hit)) continue;
            if (!overlaps(query, t)) continue;
            if (!visit(context, hit)) return false;
        }
        return true;
    };
    return collider.visitQueryNodes(param.mScrTypeMask, visitNode);
}

}  // namespace

// Visits the registered meshes, then the node triangles, then the unit parts, the last two when
// sources asks for them. A false answer from visit ends the whole call, so a stop is checked
// before the next source begins.
void System::visitFaces(const VxGeomConvex& shape, const Param& param, FaceVisitor visit, void* context, u32 sources) {
    VxAABB worldBox;
    if (!visit || !shapeBox(shape, worldBox)) return;
    SbcInfoList unused;
    unused.clear();
    const s32 slot = getThreadSlot();
    ShapeQuery q{this, &param, &unused, &shape, worldBox, slot};
    q.mpFaceSink = visit;
    q.mpSinkContext = context;
    const VxGeomAABB box = boxShape(worldBox);
    walkTrees(mBroadPhase, param, &box, &q, &ShapeQuery::onObject, &onPartLeaf<ShapeQuery>, slot);
    if (q.mSinkFull) return;
    if ((sources & FACES_PRIMITIVES) &&
        !faceVisitPrimitives(
            *this, param, worldBox,
            [](const void* query, const VxTriangle& t) { return static_cast<const ShapeQuery*>(query)->overlaps(t); },
            &q, visit, context))
        return;
    // mTestDynamic and KIND_DYNAMIC are separate switches, and both must be on for the unit parts
    // to be searched.
    if ((sources & FACES_UNIT_PARTS) && param.mTestDynamic && (param.mKindMask & Param::KIND_DYNAMIC) &&
        mScrollObjects.mEnabled) {
        FaceVisitUnits units{this, &param, &shape, slot, visit, context};
        for (u32 g = 0; g < SbcObject::kGroups && !units.mStopped; ++g) {
            if (!(param.mScrGroupMask & (1u << g))) continue;
            // Both trees are walked whatever the moving and resting bits of mKindMask say; those
            // bits do not select among unit parts.
            for (bool moving : {false, true}) {
                const cDynamicBVHCollision& tree = mScrollObjects.getTree(g, moving);
                if (tree.collisionTreeHasRoot())
                    tree.collisionTreeQuery(&box, &units, &FaceVisitUnits::onUnit, nullptr, false, slot);
            }
        }
    }
}

}  // namespace sCollision
