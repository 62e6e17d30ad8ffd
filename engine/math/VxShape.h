#pragma once
// Plain shape records and the hit record that every shape test of the engine
// takes by address. All vectors are four floats aligned to 16 bytes; the
// tests read x, y, z and write 0 into w unless a record gives w a meaning
// (the sphere's radius, the plane's offset, the vertical ray's length).
//
// Records whose scalar shares the w word of a vector (sphere, plane,
// vertical ray) overlay the vector with named floats, so `s.pos` is the
// whole vector and `s.r` its w word.

#include <cstdint>

#include "engine/math/VxVector.h"

struct alignas(16) VxSphere {
    union {
        VxVector4 pos;  // centre in x, y, z
        struct {
            float mCenterX, mCenterY, mCenterZ;
            float r;  // radius, the w word of pos
        };
    };
};

// Axis-aligned box; minpos is not greater than maxpos on any axis.
struct alignas(16) VxAABB {
    VxVector4 minpos;
    VxVector4 maxpos;
};

struct alignas(16) VxLineSegment {
    VxVector4 p0;
    VxVector4 p1;
};

// Segment from p0 to p1 swept by a sphere of radius r.
struct alignas(16) VxCapsule {
    VxVector4 p0;
    VxVector4 p1;
    float r;
};

// Flat-capped cylinder with its axis from p0 to p1; same layout as VxCapsule.
struct alignas(16) VxCylinder {
    VxVector4 p0;
    VxVector4 p1;
    float r;
};

// Oriented box: rows 0..2 of coord are the box's X, Y, Z axes, row 3 its
// centre (w = 1); extent holds the half sizes along the three axes.
struct alignas(16) VxOBB {
    VxMatrix coord;
    VxVector4 extent;
};

// Triangle; its normal is (p1 - p0) x (p2 - p0), normalised.
struct alignas(16) VxTriangle {
    VxVector4 p0;
    VxVector4 p1;
    VxVector4 p2;
};

// Infinite line through from; dir is of unit length.
struct alignas(16) VxLine {
    VxVector4 from;
    VxVector4 dir;
};

// Half-line from from; dir is of unit length.
struct alignas(16) VxRay {
    VxVector4 from;
    VxVector4 dir;
};

// Vertical ray: the points from + t (0, dir, 0) for t >= 0; dir is signed.
struct alignas(16) VxRayY {
    union {
        VxVector4 from;  // origin in x, y, z
        struct {
            float mFromX, mFromY, mFromZ;
            float dir;  // signed length along Y, the w word of from
        };
    };
};

// The points p with normal . p + dist = 0; normal is of unit length.
struct alignas(16) VxPlane {
    union {
        VxVector4 normal;  // unit normal in x, y, z
        struct {
            float mNormalX, mNormalY, mNormalZ;
            float dist;  // offset, the w word of normal
        };
    };
};

// Horizontal plane: the points p with p.y + dist = 0, normal (0, 1, 0).
struct VxPlaneXZ {
    float dist;
};

// One record per shape of a pair. A fresh record has zero point and normal,
// separation FLT_MAX, param 0 and hit 0.
struct alignas(16) VxHitResult {
    VxVector4 point{0.0f, 0.0f, 0.0f, 0.0f};  // hit or closest point on this record's shape (w 0)
    VxVector4 normal{0.0f, 0.0f, 0.0f, 0.0f};  // unit normal at the point (w 0)
    float separation = kVxFloatMax;  // distance apart, negated depth on overlap, 0 for casts
    float param = 0.0f;  // distance along a ray, line or segment
    std::uint8_t hit = 0;  // 1 for a hit or a penetration

    // Copies x, y, z of both vectors (w words become 0), the two floats and the flag.
    void setHitResult(const VxVector4& pointIn, const VxVector4& normalIn, float separationIn, float paramIn,
                      std::uint8_t hitIn) {
        point = VxVector4{pointIn.x, pointIn.y, pointIn.z, 0.0f};
        normal = VxVector4{normalIn.x, normalIn.y, normalIn.z, 0.0f};
        separation = separationIn;
        param = paramIn;
        hit = hitIn;
    }

    // Copies every field of another record (w words become 0); returns this record.
    VxHitResult& copyHitResultPoints(const VxHitResult& other) {
        setHitResult(other.point, other.normal, other.separation, other.param, other.hit);
        return *this;
    }
};
