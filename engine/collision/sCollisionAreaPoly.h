#pragma once
// The collision triangles around a shape, for the soft bodies and the
// particles that collide with the scene's collision meshes on their own.
// Given a line segment, sphere, capsule, axis-aligned or oriented box, the
// request runs the collision system's shape query over every registered
// mesh the parameters allow and writes the triangles that touch the shape
// into the caller's array, up to its capacity. The triangles of registered
// meshes and of collider nodes (geometry primitives) take part; a primitive
// whose face is degenerate never does. The soft-body form also takes in the
// parts of scroll colliders (dynamic collision units) that the shape
// touches, as records without vertices.
//
// Each request uses only its own stack objects and the caller's array; it
// may run on a job thread between the collision system's frame steps.

#include "engine/collision/sCollisionHit.h"
#include "engine/collision/sCollisionParam.h"
#include "engine/math/VxVector.h"

class VxGeometry;

namespace sCollision {

class System;

// A soft body's triangle: its number in the mesh, its corners in the world
// as its object stands (w 0) and the hit record that names it. A
// primitive's record has number -1 and the face as its node holds it; a
// unit part's has number -1 and leaves the corners as the caller set them.
struct SoftBodyPolygon {
    s32 mTriangleId = -1;
    VxVector4 mVertex[3] = {};
    SbcInfo mHit;
};

// A particle's triangle: its corners where the mesh stores them (w 0).
struct ParticlePolygon {
    VxVector4 mVertex[3];
};

// A particle's parameters: the collision parameters, and a plane test that
// keeps only triangles whose world normal's dot product with the plane
// normal is below the limit.
struct ParticlePolygonParam {
    Param mParam;
    u8 mPlaneTest = 0;
    VxVector4 mPlaneNormal{0.0f, 0.0f, 0.0f, 0.0f};
    f32 mPlaneLimit = 0.0f;
};

// The triangles touching the shape, at most capacity; their number. Other
// shape kinds (rays, vertical rays) give 0.
s32 gatherAreaPolygons(System* system, const VxGeometry& shape, SoftBodyPolygon* out, u32 capacity, const Param& param);
s32 gatherAreaPolygons(System* system, const VxGeometry& shape, ParticlePolygon* out, u32 capacity,
                       const ParticlePolygonParam& param);

}  // namespace sCollision
