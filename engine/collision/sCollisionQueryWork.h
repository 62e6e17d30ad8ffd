#pragma once
// The segment query of the collision system, in three layers: a traversal
// picks the candidate objects (broad-phase trees, scroll colliders, dynamic
// meshes, height fields, or a list of earlier hits), a visit walks one
// object's own tree down to its primitives, and a set of six callbacks
// decides what the test of a primitive is. Each primitive is tested in the
// frame of the object that owns it; the best hit is carried back to the
// world at the end.
//
// The work record lives on the querying thread's stack; scratch areas come
// from the collision system by the thread's slot. Nothing here locks.

#include "engine/collision/VxGeometry.h"
#include "engine/collision/sCollisionHit.h"
#include "engine/collision/sCollisionParam.h"
#include "engine/collision/sCollisionScrInfo.h"
#include "engine/math/VxShape.h"

class uScrollCollisionGeometry;

namespace sCollision {

class System;
struct QueryWork;

// One callback: (system, the candidate's hit-info record, work) -> 1 for an
// accepted hit (or a preparation done), else 0.
using QueryCallback = s32 (*)(System* system, const SbcInfo& hit, QueryWork& work);

struct QueryCallbackSet {
    QueryCallback mTestQuad = nullptr;
    QueryCallback mTestTriangle = nullptr;
    QueryCallback mEnterMovingObject = nullptr;
    QueryCallback mEnterStaticObject = nullptr;
    QueryCallback mTestScrollCollider = nullptr;
    QueryCallback mTestHeightFieldCell = nullptr;
};

// A traversal: (system, query shape, work) -> OR of the visits' results.
using QueryTraversal = s32 (*)(System* system, const VxGeometry* shape, QueryWork& work);

struct QueryWork {
    // Null disables every callback call.
    System* mpSystem = nullptr;
    QueryCallbackSet mSets[3];
    u32 mSetIndex = 0;
    // The broad-phase shape and its box.
    const VxGeometry* mpShape = nullptr;
    VxAABB mShapeBox{};
    // The segment (world and current), the best hit so far.
    ScrCollisionInfoFind mInfo;
    // The best hit's reversed direction (the segment's negated unit
    // direction for faces).
    VxVector4 mHitReverse{0, 0, 0, 0};
    const Param* mpParam = nullptr;
    // The candidate being visited and its current hit-info record.
    const void* mpCandidate = nullptr;
    SbcInfo mHitInfo;
    s32 mPart = -1;
    s32 mSubMesh = -1;
    // The query shape as the current object's frame sees it.
    u8 mUseTransformed = 0;
    VxGeomLineSegment mTransformedSegment;
    VxGeomAABB mTransformedBox;
    const VxGeometry* mpTransformed = nullptr;
    s32 mSlot = 40;
    // A segment query searching with the segment's box: the stored
    // four-wide trees of meshes are walked by the segment near which a hit
    // can lie, the leaves the box finds that the segment cannot hit left out.
    u8 mWalkNear = 0;
    // The traversal's kind: the full one dedupes height-field cells.
    u8 mFullTraversal = 0;
    // The candidate list of traverseCandidateList, or the one record of
    // traverseCandidate.
    const SbcInfoList* mpCandidateList = nullptr;
    const SbcInfo* mpCandidateHit = nullptr;

    const QueryCallbackSet& set() const { return mSets[mSetIndex]; }
    // The shape the walks use: the transformed one when switched on.
    const VxGeometry* walkShape() const { return mUseTransformed && mpTransformed ? mpTransformed : mpShape; }
};

// Fills set 0 with the segment tests (single- or two-sided; with the edge
// test of parallel segments when the parameters ask for it), stores the
// system and the parameters and clears the transformed-shape switch.
void initSegmentQuery(QueryWork& work, System* system, const Param& param, bool twoSided);

// One segment query: the result word (0 nothing; 129, 258, 516 or the
// slope judgement; plus 0x20 for a hit on a scroll collider).
s32 runSegmentQuery(const VxVector4 segment[2], bool twoSided, TriangleInfo* out, QueryWork& work,
                    QueryTraversal traversal);

// Traversals.
s32 traverseAll(System* system, const VxGeometry* shape, QueryWork& work);
s32 traverseBox(System* system, const VxAABB& box, QueryWork& work);
s32 traverseCandidateList(System* system, const VxGeometry* shape, QueryWork& work);
s32 traverseCandidate(System* system, const VxGeometry* shape, QueryWork& work);

// The segment tests of set 0.
s32 testTriangleSingle(System* system, const SbcInfo& hit, QueryWork& work);
s32 testTriangleSingleEdge(System* system, const SbcInfo& hit, QueryWork& work);
s32 testTriangleDouble(System* system, const SbcInfo& hit, QueryWork& work);
s32 testTriangleDoubleEdge(System* system, const SbcInfo& hit, QueryWork& work);
s32 testQuadSingle(System* system, const SbcInfo& hit, QueryWork& work);
s32 testQuadDouble(System* system, const SbcInfo& hit, QueryWork& work);
s32 enterMovingObject(System* system, const SbcInfo& hit, QueryWork& work);
s32 enterStaticObject(System* system, const SbcInfo& hit, QueryWork& work);
s32 testScrollCollider(System* system, const SbcInfo& hit, QueryWork& work);
s32 testHeightFieldCell(System* system, const SbcInfo& hit, QueryWork& work);

// The acceptance rule of scroll-element hits: a kept hit at fraction 0 or
// below yields only to a smaller contact distance; otherwise a smaller
// fraction wins.
bool isBetterHit(f32 bestDistance, f32 bestFraction, f32 newDistance, f32 newFraction);

// The element test of a scroll-collider visit: (work, hit-info record, the
// element's shape, user argument, collider, element index) -> accepted.
using ScrollElementTest = s32 (*)(QueryWork& work, SbcInfo& hit, const VxGeometry& element, void* user,
                                  const uScrollCollisionGeometry& collider, u32 index);
// The attribute filter of the test object: (object, attribute word, mask).
using ScrollAttributeFilter = bool (*)(const void* object, u32 attribute, const u32* mask);

// The visit of one scroll collider: every active element that passes the
// filters and overlaps the query (in the collider's frame) goes to the
// element test. True when any element test accepted.
bool testSbcForQuery(System* system, const VxGeometry* shape, QueryWork& work, const uScrollCollisionGeometry& collider,
                     void* user, const void* testObject, ScrollAttributeFilter filter, ScrollElementTest test);

// The box of the record's shape (at the record's start) over its move,
// written into the system's scratch box of the slot: sphere, capsule and
// box shapes; null for other kinds. With extend, an adjust-position record
// whose parameters carry a probe also takes in the probe's box.
const VxAABB* computeSweptBounds(System* system, const ScrCollisionInfo& record, s32 slot, bool extend);

// Where the segment a -> a + d first meets a convex shape: the fraction of
// d and the outward normal there; a start inside answers fraction 0 with the
// normal against the direction.
bool segmentEnterShape(const VxVector4& a, const VxVector4& d, const VxGeometry& shape, f32* t, VxVector4* normal);

// The closest points of segments p1-q1 and p2-q2: their squared distance,
// the fraction along the first and the two points.
f32 closestOnSegments(const VxVector4& p1, const VxVector4& q1, const VxVector4& p2, const VxVector4& q2, f32* s1,
                      VxVector4* c1, VxVector4* c2);

}  // namespace sCollision
