#pragma once
// The records of scroll-collision queries. A caller builds one on its stack
// for one query (a segment, sphere, capsule or box moved through the world,
// a box that gathers faces, a shape that lists every touched face); the
// traversal stores the query parameters in it and, per candidate object,
// points the "in use" pointers at the world values or at local copies; the
// per-face and per-primitive tests keep the best hit in it. There is no
// virtual query operation: the record's kind says which tests apply.
//
// The adjust-position record also carries the surface tests of the chain
// sweep: a segment or a moving sphere from the parameters (hit 1) and its
// probe segment (hit 2), finished into world space after the traversal.
//
// A record belongs to one query on one thread; nothing here locks.

#include "engine/collision/VxGeometry.h"
#include "engine/collision/sCollisionHit.h"
#include "engine/collision/sCollisionHitListPool.h"
#include "engine/collision/sCollisionParam.h"
#include "engine/core/VxObject.h"
#include "engine/math/VxShape.h"
#include "engine/math/VxVector.h"

namespace sCollision {

// The segment-triangle test of the face tests: only faces seen from their
// front are hit; the edge test takes the vertices counter-clockwise about n
// with a tolerance of -0.01 in units of the unnormalised cross product. On a
// hit writes point, the segment's unit direction as normal, distance 0, the
// time as a fraction of the segment and flag 1.
bool testSegmentTriangle(const VxVector4& start, const VxVector4& end, const VxVector4& v0, const VxVector4& v1,
                         const VxVector4& v2, const VxVector4& n, VxHitResult* out);

// The moving sphere (centre and radius) against a triangle: the first time,
// in units of the motion's length, at which it touches. False without a
// touch within the motion or for a zero motion that does not touch.
bool sweepSphereTriangle(const VxSphere& sphere, const VxVector4& v0, const VxVector4& v1, const VxVector4& v2,
                         const VxVector4& motion, f32* time);

class ScrCollisionInfoBase : public VxObject {
    VX_DTI_DECLARE(ScrCollisionInfoBase)

public:
    ScrCollisionInfoBase() = default;
    ScrCollisionInfoBase(const VxVector4& start, const VxVector4& move);
    ~ScrCollisionInfoBase() override = default;

    VxVector4 mStart{0, 0, 0, 0};
    VxVector4 mLocalStart{0, 0, 0, 0};
    VxVector4 mHitStart{0, 0, 0, 0};
    const VxVector4* mpStart = nullptr;
    VxVector4 mMove{0, 0, 0, 0};
    VxVector4 mLocalMove{0, 0, 0, 0};
    VxVector4 mHitMove{0, 0, 0, 0};
    const VxVector4* mpMove = nullptr;
    SbcInfo mHitInfo;
    u8 mHitFlag = 0;
    const Param* mpParam = nullptr;
    u8 mHit = 0;
};

class ScrCollisionInfo : public ScrCollisionInfoBase {
    VX_DTI_DECLARE(ScrCollisionInfo)

public:
    ScrCollisionInfo() = default;
    ScrCollisionInfo(const VxVector4& start, const VxVector4& move, VxGeomConvex* shape, VxGeomConvex* localShape);

    void setShapes(VxGeomConvex* shape, VxGeomConvex* localShape) {
        mpShape = shape;
        mpLocalShape = localShape;
    }
    // The box of the shape in use over the local motion; kinds other than
    // sphere and capsule leave the box as it is.
    void getSweptBounds(VxAABB* box) const;

    VxGeomConvex* mpShape = nullptr;
    VxGeomConvex* mpLocalShape = nullptr;
    const VxGeomConvex* mpCurShape = nullptr;
    VxVector4 mDir{0, 0, 0, 0};
    VxVector4 mLocalDir{0, 0, 0, 0};
    VxVector4 mUnitDir{0, 0, 0, 0};
    VxVector4 mLocalUnitDir{0, 0, 0, 0};
    VxVector4 mLength{0, 0, 0, 0};
    VxVector4 mLocalLength{0, 0, 0, 0};
    const VxVector4* mpDir = nullptr;
    const VxVector4* mpUnitDir = nullptr;
    const VxVector4* mpLength = nullptr;
};

class ScrCollisionInfoFind : public ScrCollisionInfo {
    VX_DTI_DECLARE(ScrCollisionInfoFind)

public:
    ScrCollisionInfoFind() = default;
    ScrCollisionInfoFind(const VxVector4& start, const VxVector4& move, VxGeomConvex* shape, VxGeomConvex* localShape,
                         TriangleInfo* user);

    // mHitNormal in world space (rotated by the hit's current matrix when it
    // has one), w 0.
    void getHitNormalWorld(VxVector4* out, const SbcInfo& hit) const;

    VxVector4 mHitPos{0, 0, 0, 0};
    VxVector4 mHitNormal{0, 0, 0, 0};
    f32 mHitPlane[4] = {0, 0, 0, 0};
    f32 mHitTime = kVxFloatMax;
    f32 mHitDistance = kVxFloatMax;
    TriangleInfo* mpUser = nullptr;
    f32 mHitRawTime = 0.0f;
};

class ScrCollisionInfoCastConvex : public ScrCollisionInfoFind {
    VX_DTI_DECLARE(ScrCollisionInfoCastConvex)

public:
    ScrCollisionInfoCastConvex();
    ScrCollisionInfoCastConvex(const VxVector4& start, const VxVector4& move, VxGeomConvex* shape,
                               VxGeomConvex* localShape, TriangleInfo* user, f32 skinDistance);

    // Makes the next contact of any time win; mHit, mContactFound and the
    // contact's distance stay.
    void resetResults();

    VxHitResult mContact;
    f32 mSkinDistance = 0.0f;
    u8 mSeparating = 0;
    u8 mContactFound = 0;
    u8 mContactKind = 0;
    u8 mCastFlag = 1;
};

class ScrCollisionInfoAdjustPosition : public ScrCollisionInfoCastConvex {
    VX_DTI_DECLARE(ScrCollisionInfoAdjustPosition)

public:
    struct AdjustHit {
        s32 mClass = 0;
        f32 mPlane[4] = {0, 0, 0, 0};
        f32 mTime = kVxFloatMax;
        u8 mPending = 0;
    };

    ScrCollisionInfoAdjustPosition() = default;
    ScrCollisionInfoAdjustPosition(const VxVector4& start, const VxVector4& move, VxGeomConvex* shape,
                                   VxGeomConvex* localShape, TriangleInfo* user, f32 skinDistance, f32 adjustValue,
                                   u8 groundFit);

    const f32* getParamSphere() const { return mpParam ? mpParam->mSphere : nullptr; }
    const VxVector4* getParamSphereMove() const { return mpParam ? &mpParam->mOffset : nullptr; }
    bool isSphereQuery() const { return mpParam && mpParam->isSphereProbe(); }

    // Preparations per candidate: the parameters' segment or sphere moved
    // into the part's space by worldToLocal, or used as it is; each grows
    // the box (when given) by what it covers. Return 0.
    s32 prepareLocalSegment(VxAABB* box, const VxMatrix& worldToLocal);
    s32 prepareWorldSegment(VxAABB* box);
    s32 prepareLocalSphere(VxAABB* box, const VxMatrix& worldToLocal);
    s32 prepareWorldSphere(VxAABB* box);

    // The probe segment of the query in use (start, end); false when there
    // is none.
    bool getProbeSegment(VxVector4 out[2]) const;

    // The face and primitive tests: the class of a new (or replaced) hit,
    // or 0.
    s32 testSegmentFace(const SbcInfo& face);
    s32 testSphereFace(const SbcInfo& face);
    s32 testProbeFace(const SbcInfo& face);
    s32 testPrimitive(const VxGeometry& primitive);
    // Turns the pending hits' planes and classes into world space.
    void finishHits();

    f32 mAdjustValue = 0.0f;
    u8 mGroundFit = 0;
    VxVector4 mLocalSegment[2]{{0, 0, 0, 0}, {0, 0, 0, 0}};
    const VxVector4* mpSegment = nullptr;
    f32 mLocalSphere[4] = {0, 0, 0, 0};
    VxVector4 mLocalSphereMove{0, 0, 0, 0};
    const f32* mpSphere = nullptr;
    const VxVector4* mpSphereMove = nullptr;
    AdjustHit mAdjustHit[2];
    u8 mPlaneStored = 0;
    f32 mStoredPlane[4] = {0, 0, 0, 0};
    u8 mStop = 0;
    SbcInfo mAdjustHitInfo[2];

private:
    bool faceUsable(const SbcInfo& face, VxVector4 v[3]) const;
    void recordHit(u32 k, s32 cls, const VxVector4& n, const VxVector4& v0, f32 time, const SbcInfo& info);
};

class ScrCollisionInfoGetAreaPoly : public ScrCollisionInfo {
    VX_DTI_DECLARE(ScrCollisionInfoGetAreaPoly)

public:
    struct Polygon {
        s32 mFaceIndex = -1;
        VxVector4 mVertex[3]{};
        SbcInfo mInfo;
    };

    ScrCollisionInfoGetAreaPoly() = default;
    ScrCollisionInfoGetAreaPoly(const VxVector4& start, const VxVector4& move, VxGeomConvex* shape,
                                VxGeomConvex* localShape, s32 capacity, u8 facingTest, const VxVector4& facingDir,
                                f32 facingLimit);

    Polygon* mpPolygons = nullptr;
    s32 mCapacity = 0;
    s32 mCount = 0;
    u8 mFacingTest = 0;
    VxVector4 mFacingDir{0, 0, 0, 0};
    f32 mFacingLimit = 0.0f;
    VxGeomOBB mArea;
};

class ScrCollisionInfoOriginal : public ScrCollisionInfo {
    VX_DTI_DECLARE(ScrCollisionInfoOriginal)

public:
    ScrCollisionInfoOriginal() = default;
};

class ScrCollisionInfoPreTraverse : public ScrCollisionInfo {
    VX_DTI_DECLARE(ScrCollisionInfoPreTraverse)

public:
    ScrCollisionInfoPreTraverse() = default;

    SbcInfoList* mpHitList = nullptr;
};

// Registered only; built like ScrCollisionInfo.
class ScrCollisionInfoFind4 : public ScrCollisionInfoBase {
    VX_DTI_DECLARE(ScrCollisionInfoFind4)

public:
    ScrCollisionInfoFind4() = default;

    VxGeomConvex* mpShape = nullptr;
    VxGeomConvex* mpLocalShape = nullptr;
    const VxGeomConvex* mpCurShape = nullptr;
};

}  // namespace sCollision
