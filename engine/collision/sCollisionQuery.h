#pragma once
// The segment and swept-sphere queries of the collision system, as the
// effect units and particles ask them. The collision system installs its
// query operations here while it exists; without one nothing is hit.
// Queries may run from any thread between the collision system's frame
// steps; the service is installed and removed while none runs.

#include "engine/collision/sCollisionParam.h"
#include "engine/math/VxVector.h"

class VxGeomConvex;

namespace sCollision {

class TriangleInfo;

// What a triangle collection keeps: the faces param allows and, when a
// direction is given, a positive facing value keeps only the faces that
// turn against the direction (face normal . direction <= 0; edge-on faces
// stay); a facing value of 0 keeps every face.
struct TriangleQuery {
    Param mParam;
    u8 mHasDirection = 0;
    VxVector4 mDirection{0, 0, 0, 0};
    f32 mFacing = 0.0f;
};

// The operations of the collision system that serves the queries. Each
// answers hit flags (bits 0-1; 0 for no hit) and fills out when given.
struct QueryService {
    s32 (*checkLineSegment)(const VxVector4 segment[2], u8 mode, TriangleInfo* out, const Param& param) = nullptr;
    s32 (*checkSphereSweep)(const VxVector4& start, const VxVector4& end, f32 radius, TriangleInfo* out,
                            const Param& param) = nullptr;
    s32 (*collectTriangles)(const VxGeomConvex& shape, VxVector4* buffer, u32 maxCount,
                            const TriangleQuery& query) = nullptr;
};

// Installs the service (null: none). The caller keeps it alive.
void setQueryService(const QueryService* service);

// The nearest hit of the segment (start, end) among everything param
// allows; 0 without a service.
s32 checkLineSegment(const VxVector4 segment[2], u8 mode, TriangleInfo* out, const Param& param);
// The first hit of a sphere of the radius moved from start to end; 0
// without a service.
s32 checkSphereSweep(const VxVector4& start, const VxVector4& end, f32 radius, TriangleInfo* out, const Param& param);
// The faces overlapping the shape that the query keeps, in world space,
// into buffer as three points each (x, y, z, w 0: 48 bytes a face), at
// most maxCount faces in the order they are met; returns the count written.
// 0 without a service, a buffer or room.
s32 collectTriangles(const VxGeomConvex& shape, VxVector4* buffer, u32 maxCount, const TriangleQuery& query);

}  // namespace sCollision
