#pragma once
// Plane rectangles (property types "rect3d", "rect3d_xz" and
// "rect3d_collision") and the builders that the object-file readers use to
// rebuild them from their defining parameters, plus the initialisers of the
// two-point values and the centre and size read back from the stored forms.

#include "engine/base/VxTypes.h"
#include "engine/math/VxShape.h"

// rect3d: a rectangle given by its plane normal, centre and two sizes.
struct VxRect3d {
    f32 mNormalX, mNormalY, mNormalZ;
    f32 mSizeX;
    f32 mCenterX, mCenterY, mCenterZ;
    f32 mSizeY;
};

// rect3d_xz: an axis-aligned rectangle in the x-z plane at a height. The
// corners, as (x, z) pairs, are (cx - sx/2, cz - sz/2), (cx - sx/2, cz + sz/2),
// (cx + sx/2, cz - sz/2), (cx + sx/2, cz + sz/2).
struct VxRect3dXZ {
    f32 mCorner[4][2];
    f32 mHeight;
    f32 mReserved[3];  // not written by the builder
};

// rect3d_collision: a rectangle in any plane, ready for contact tests. The
// fourth word of every vector is 0 except the plane's, which holds minus the
// dot product of the normal and the centre.
struct alignas(16) VxRect3dCollision {
    VxVector4 mCorner[4];
    VxVector4 mPlane;
    VxVector4 mEdge1;  // corner 2 - corner 0
    VxVector4 mEdge2;  // corner 1 - corner 0
    f32 mLength1, mLength2;
    f32 mReserved[2];  // not written by the builder
    VxVector4 mDir1;  // edge 1 over its length
    VxVector4 mDir2;  // edge 2 over its length
};

static_assert(sizeof(VxRect3d) == 32);
static_assert(sizeof(VxRect3dXZ) == 48);
static_assert(sizeof(VxRect3dCollision) == 160);

void buildRect3d(VxRect3d& out, const VxVector4& normal, const VxVector4& center, f32 sizeX, f32 sizeY);
void buildRect3dXZ(VxRect3dXZ& out, f32 centerX, f32 centerZ, f32 sizeX, f32 sizeZ, f32 height);
// Rotates the x and z axes onto the plane of the normal along the shortest
// arc from the up axis (a half turn for normals pointing down) and spans the
// rectangle with them: corners c - U - V, c - U + V, c + U - V, c + U + V
// with U = sizeX/2 along the rotated x axis and V = sizeY/2 along the rotated
// z axis. An edge of length 0 gets the rotated axis as its direction.
void buildRect3dCollision(VxRect3dCollision& out, const VxVector4& normal, const VxVector4& center, f32 sizeX,
                          f32 sizeY);
// Clears the fourth words of the corners, edges and directions.
void clearRect3dCollision(VxRect3dCollision& out);

// Two-point values: the points with fourth words 0 (and the radius).
void initSegmentValue(VxLineSegment& out, const VxVector4& p0, const VxVector4& p1);
void initCapsuleValue(VxCapsule& out, const VxVector4& p0, const VxVector4& p1, f32 radius);

// Centre (x, z) and size (x, z) of a stored rect3d_xz.
void rectXZCenter(const VxRect3dXZ& rect, f32& x, f32& z);
void rectXZSize(const VxRect3dXZ& rect, f32& x, f32& z);
// Centre (corner 0 plus half of each edge, w 0) and the two edge lengths of
// a stored rect3d_collision.
VxVector4 rectCollisionCenter(const VxRect3dCollision& rect);
void rectCollisionSize(const VxRect3dCollision& rect, f32& x, f32& y);
