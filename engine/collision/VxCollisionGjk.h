#pragma once
// Convex-distance solver: the simplex record and its reduction, closest
// points of a finished search and the shape casts. A cast moves shape A by
// -lambda * ray and finds the first lambda in [0, 1] at which it touches B;
// the Minkowski difference is widened by kVxGjkMargin along the search
// direction, so shapes count as touching that far apart. Casts keep no
// state beyond their arguments and write the two optional hit records:
// point zero, unit normal (A's outward normal facing B on result A, negated
// on result B), separation 0, param = lambda, hit 1.

#include "engine/core/VxObject.h"
#include "engine/math/VxShape.h"

class VxGeomConvex;

inline constexpr float kVxGjkMargin = 0.08f;

// The two shapes of a cast and the last support point found on each. The
// shape pointers are the records the cast's name gives (VxCapsule, VxAABB,
// ...; VxGeomConvex objects for the generic cast).
struct alignas(16) ConvexPair {
    const void* shapeA = nullptr;
    const void* shapeB = nullptr;
    VxVector4 supportA{0.0f, 0.0f, 0.0f, 0.0f};
    VxVector4 supportB{0.0f, 0.0f, 0.0f, 0.0f};
};

// Parallelogram panel spanned at corner 0 by edge 1 and edge 2.
struct alignas(16) QuadPanel {
    VxVector4 corner[4];
    VxVector4 plane;  // normal in x, y, z, offset in w
    VxVector4 edge1;  // corner 2 - corner 0
    VxVector4 edge2;  // corner 1 - corner 0
    float length1 = 0.0f;
    float length2 = 0.0f;
    VxVector4 dir1;  // unit edge 1
    VxVector4 dir2;  // unit edge 2

    // The panel of four corners and its normal: plane offset -(n . p0),
    // edge 1 = p2 - p0, edge 2 = p1 - p0 with their lengths and directions.
    void set(const VxVector4& p0, const VxVector4& p1, const VxVector4& p2, const VxVector4& p3,
             const VxVector4& normal);
};

// Horizontal rectangle at height y: corners as (x, z) pairs.
struct RectXZ {
    float corner[4][2];  // (minX, minZ), (minX, maxZ), (maxX, minZ), (maxX, maxZ)
    float y = 0.0f;
};

class VxCollisionGjk : public VxObject {
    VX_DTI_DECLARE(VxCollisionGjk)

public:
    struct alignas(16) Simplex {
        u32 count = 0;
        VxVector4 w[6];  // Minkowski vertices
        VxVector4 a[6];  // support points on A
        VxVector4 b[6];  // support points on B
        VxVector4 work[2];
        VxVector4 closest;  // point of the simplex nearest the origin (the search vector)
        VxVector4 lastSupport;  // the last point offered
        u8 valid = 0;  // what a solve with nothing new answers; never set
        u8 dirty = 1;  // a point was offered since the last solve
        f32 tolerance = 0.001f;  // the duplicate-point tolerance

        Simplex();
        explicit Simplex(f32 duplicateTolerance);
        // Empties the record; the duplicate tolerance stays.
        void reset();
    };

    VxCollisionGjk();
    VxCollisionGjk(f32 distanceTolerance, u32 limit, f32 epaTolerance, f32 castTolerance);

    // False when w adds nothing: it lies within the duplicate tolerance of the
    // current point, segment or triangle (or the simplex is full).
    static bool addSupportPoint(Simplex& s, const VxVector4& w, const VxVector4& supportA, const VxVector4& supportB);
    // Reduces the simplex to its part nearest the origin and writes that point
    // to v (zero when the origin is enclosed). False for an empty simplex, and
    // for a second solve with no point offered since the last one (v gets the
    // same point again).
    static bool solveSimplex(Simplex& s, VxVector4* v, u32 iteration);

    // The casts: true for an impact within the ray. The first form runs on a
    // fresh simplex record with the cast tolerance, the second on the caller's.
    bool castCapsuleCapsule(ConvexPair& pair, VxVector4 ray, VxHitResult* resultA, VxHitResult* resultB) const;
    bool castCapsuleCapsule(ConvexPair& pair, VxVector4 ray, Simplex& s, VxHitResult* resultA,
                            VxHitResult* resultB) const;
    bool castCapsuleAABB(ConvexPair& pair, VxVector4 ray, VxHitResult* resultA, VxHitResult* resultB) const;
    bool castCapsuleAABB(ConvexPair& pair, VxVector4 ray, Simplex& s, VxHitResult* resultA, VxHitResult* resultB) const;
    bool castCapsuleOBB(ConvexPair& pair, VxVector4 ray, VxHitResult* resultA, VxHitResult* resultB) const;
    bool castCapsuleOBB(ConvexPair& pair, VxVector4 ray, Simplex& s, VxHitResult* resultA, VxHitResult* resultB) const;
    bool castCapsuleQuad(ConvexPair& pair, VxVector4 ray, VxHitResult* resultA, VxHitResult* resultB) const;
    bool castCapsuleQuad(ConvexPair& pair, VxVector4 ray, Simplex& s, VxHitResult* resultA, VxHitResult* resultB) const;
    bool castCapsuleRectXZ(ConvexPair& pair, VxVector4 ray, VxHitResult* resultA, VxHitResult* resultB) const;
    bool castCapsuleRectXZ(ConvexPair& pair, VxVector4 ray, Simplex& s, VxHitResult* resultA,
                           VxHitResult* resultB) const;
    bool castCapsuleSphere(ConvexPair& pair, VxVector4 ray, VxHitResult* resultA, VxHitResult* resultB) const;
    bool castCapsuleSphere(ConvexPair& pair, VxVector4 ray, Simplex& s, VxHitResult* resultA,
                           VxHitResult* resultB) const;
    bool castCapsuleTriangle(ConvexPair& pair, VxVector4 ray, VxHitResult* resultA, VxHitResult* resultB) const;
    bool castCapsuleTriangle(ConvexPair& pair, VxVector4 ray, Simplex& s, VxHitResult* resultA,
                             VxHitResult* resultB) const;
    bool castAABBTriangle(ConvexPair& pair, VxVector4 ray, Simplex& s, VxHitResult* resultA,
                          VxHitResult* resultB) const;
    // General convex test of two shape objects through their support points,
    // without margin: true when they overlap or lie within the distance
    // tolerance. Apart, the records get the closest points, the unit normal
    // from each toward the other, the distance, param 0 and hit 0; on
    // overlap, the penetration contact of the polytope expansion (opposite
    // normals, the depth as a negative separation). The search stops after
    // the iteration limit.
    bool intersect(const VxGeomConvex& a, const VxGeomConvex& b, VxHitResult* resultA, VxHitResult* resultB) const;
    // Two VxGeomConvex shapes through their own support.
    bool castConvex(ConvexPair& pair, VxVector4 ray, VxHitResult* resultA, VxHitResult* resultB) const;
    bool castConvex(ConvexPair& pair, VxVector4 ray, Simplex& s, VxHitResult* resultA, VxHitResult* resultB) const;

    // Box against triangle, static, on the object's own simplex: true when they
    // overlap (within the margin). Apart, the records get the closest points,
    // the unit separation normals and the separation as depth, hit 0;
    // overlapping, the penetration contact of the polytope expansion.
    bool intersectAABBTriangle(const VxAABB& box, const VxTriangle& tri, VxHitResult* resultBox,
                               VxHitResult* resultTri);
    // Box moving by motion against the triangle: true for a contact within the
    // motion, param = fraction of the motion. A miss writes {zero point and
    // normal, separation 0, param 1, hit 0}.
    bool sweepAABBTriangle(const VxAABB& box, const VxTriangle& tri, const VxVector4& motion, VxHitResult* resultBox,
                           VxHitResult* resultTri, bool penetrationContact);

    // Oriented box (shape A, VxOBB) against a triangle (shape B): the cast of
    // the pair along the ray on the caller's simplex, with the distance
    // tolerance as cast tolerance. The same contract as the casts above.
    bool rayCast(ConvexPair& pair, VxVector4 ray, Simplex& s, VxHitResult* hitA, VxHitResult* hitB) const;
    // Static test of the oriented box and the triangle on the object's own
    // simplex, as intersectAABBTriangle for the axis-aligned box: true when
    // they overlap within the margin, the records then holding the
    // penetration contact; apart, false with the closest points.
    bool penetrate(const VxOBB& box, const VxTriangle& tri, VxHitResult* hitA, VxHitResult* hitB);
    // The oriented box moving by displacement against the triangle: false
    // with both records emptied (separation FLT_MAX, hit 0) for no contact
    // within the displacement. A contact at the start answers with the
    // penetration contact when wantPenetration is set (else the cast's
    // records); a later one with the closest points of the box moved to the
    // time of impact, the cast's normals, separation 0 and param = the
    // fraction of the displacement.
    bool castShapes(const VxOBB& box, const VxTriangle& tri, const VxVector4& displacement, VxHitResult* hitA,
                    VxHitResult* hitB, bool wantPenetration);
    // The same static test for two VxGeomConvex shapes through their own
    // supports, starting from the direction between their centres.
    bool penetrateConvex(const VxGeomConvex& a, const VxGeomConvex& b, VxHitResult* hitA, VxHitResult* hitB);

    // Casts the capsule along its motion (not the ray) against the rectangle.
    bool sweepCapsuleRectXZ(const VxCapsule& capsule, const RectXZ& rect, const VxVector4& motion, VxHitResult* resultA,
                            VxHitResult* resultB) const;

    Simplex mSimplex;
    u32 iterationLimit = 64;
    f32 touchDistanceSq = 0.002f;
    f32 epaAccuracy = 0.001f;
    f32 contactTolerance = 0.001f;
    u32 mReserved[2] = {0, 0};
    VxVector4 mReservedAxis{0.0f, 0.0f, 1.0f, 0.0f};
};

// The search's simplex record under its own name.
using VxGjkSimplex = VxCollisionGjk::Simplex;

// Support points of the shape records along d (capsule and sphere expect a
// unit d; a zero d gives the triangle and the oriented box the direction
// (1, 1, 1)).
VxVector4 gjkSupportAABB(const VxAABB& box, const VxVector4& d);
VxVector4 gjkSupportCapsule(const VxCapsule& capsule, const VxVector4& d);
VxVector4 gjkSupportSphere(const VxSphere& sphere, const VxVector4& d);
VxVector4 gjkSupportTriangle(const VxTriangle& tri, const VxVector4& d);
VxVector4 gjkSupportOBB(const VxOBB& box, const VxVector4& d);
VxVector4 gjkSupportQuad(const QuadPanel& quad, const VxVector4& d);
VxVector4 gjkSupportRectXZ(const RectXZ& rect, const VxVector4& d);
// Support of any convex shape object by its kind; the centre for kinds
// without one.
VxVector4 gjkSupportConvex(const VxGeomConvex& shape, const VxVector4& d);

// Four-vertex step: true with the nearest point written and the simplex
// reduced to the face, edge or vertex carrying it; false when the origin is
// enclosed (or no face gives a point), the simplex unchanged.
bool gjkReduceTetrahedron(VxCollisionGjk::Simplex& s, VxVector4* closest, const VxVector4& w0, const VxVector4& w1,
                          const VxVector4& w2, const VxVector4& w3);

// Closest points on the two shapes from a finished simplex; the offsets are
// added to the stored points of A and of B first.
void gjkClosestPoints(const VxCollisionGjk::Simplex& s, VxVector4* pointA, VxVector4* pointB, VxVector4* separation,
                      VxVector4* negatedSeparation, const VxVector4& offsetA, const VxVector4& offsetB);
