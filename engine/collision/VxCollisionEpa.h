#pragma once
// Polytope expansion: grows the simplex with which the convex-distance
// search ended on overlapping shapes into a closed triangle polytope of the
// Minkowski difference A - B and pushes it out until its face nearest the
// origin stops moving. That face gives the penetration direction and depth,
// and the weights of the origin's projection on it give a contact point on
// each shape. A workspace serves one query. The expansion itself is one
// routine; a shape pair brings only its support step.

#include "engine/collision/VxCollisionGjk.h"

class VxCollisionEpa {
public:
    static constexpr u32 kMaxVertices = 128;
    static constexpr u32 kMaxFaces = 128;
    static constexpr u32 kMaxSilhouette = 64;
    static constexpr u32 kMaxIterations = 1024;

    struct Face {
        VxVector4 normal;  // unit unless the cross product was degenerate
        float d = 0.0f;  // plane: normal . p + d = 0
        VxVector4 closest;  // point of the plane nearest the origin
        float distanceSq = 0.0f;
        u8 retired = 0;
        u8 edgeIndex[3] = {0, 0, 0};  // index of edge e in the face across it
        u16 v[3] = {0, 0, 0};
        Face* neighbour[3] = {nullptr, nullptr, nullptr};  // across edge v[e] -> v[(e + 1) % 3]
        u8 outward = 0;  // d < 0: the origin lies behind the plane
    };

    struct SilhouetteEdge {
        Face* face;
        u8 edge;
    };

    // Stores the pair's support points in the pair and returns the widened
    // Minkowski point a - b + margin x d.
    using Support = VxVector4 (*)(ConvexPair& pair, const VxVector4& d);

    explicit VxCollisionEpa(float tolerance = 0.001f) : mTolerance(tolerance) {}
    VxCollisionEpa(const VxCollisionEpa&) = delete;
    VxCollisionEpa& operator=(const VxCollisionEpa&) = delete;

    // Box (shape A, VxAABB) against triangle (shape B, VxTriangle): true with
    // both records written (either may be null); false leaves them as they were.
    bool penetration(ConvexPair& pair, const VxCollisionGjk::Simplex& simplex, VxHitResult* hitA, VxHitResult* hitB);
    // The same for any pair through its support step. A contact whose two
    // points lie apart along the face's direction (shapes within the margin
    // but not overlapping) reports the gap as a positive separation, with
    // the normals still pointing from each shape towards the other.
    bool polytopeExpand(ConvexPair& pair, Support support, const VxCollisionGjk::Simplex& simplex, VxHitResult* hitA,
                        VxHitResult* hitB);

    bool initPolytope(ConvexPair& pair, const VxCollisionGjk::Simplex& simplex);
    Face* polytopeAddFace(u32 i, u32 j, u32 k);
    u32 polytopeNearestFace();
    // False when the walk would overflow its stack or the silhouette list.
    bool polytopeSilhouette(Face* face, u32 edge, const VxVector4& w);
    // Appends (w, a, b) with the box-triangle support along d; returns w.
    VxVector4 addSupportAABBTriangle(ConvexPair& pair, const VxVector4& d);
    // Appends (w, a, b) with the workspace's current support step along d.
    VxVector4 polytopeAddSupportVertex(ConvexPair& pair, const VxVector4& d);

    VxVector4 mW[kMaxVertices];
    VxVector4 mA[kMaxVertices];
    VxVector4 mB[kMaxVertices];
    u16 mVertexCount = 0;
    Face mPool[kMaxFaces];
    u32 mPoolUsed = 0;
    Face* mLive[kMaxFaces] = {};
    u16 mLiveCount = 0;
    Face* mFree[kMaxFaces] = {};
    u32 mFreeCount = 0;
    SilhouetteEdge mSilhouette[kMaxSilhouette] = {};
    u32 mSilhouetteCount = 0;
    float mTolerance;
    Support mSupport = nullptr;  // the box-triangle step when null

private:
    // The four faces of the tetrahedron of vertices 0 to 3.
    bool initTetrahedron();
    static void linkFace(Face* f, Face* a, u8 ea, Face* b, u8 eb, Face* c, u8 ec);
    // Closes a polytope of six faces around vertices 0 to 2 with vertices 3
    // and 4 as the apexes on either side; false unless it encloses the
    // origin.
    bool initDoublePyramid();
    void pushVertex(const VxVector4& w, const VxVector4& a, const VxVector4& b);
};

// Box along d, triangle along -d; returns the widened Minkowski point.
VxVector4 supportPairAABBTriangle(ConvexPair& pair, const VxVector4& d);
// Oriented box (VxOBB) along d, triangle along -d; the widened point.
VxVector4 supportPairOBBTriangle(ConvexPair& pair, const VxVector4& d);
// Two VxGeomConvex shapes through their own supports; the widened point.
VxVector4 convexSupportPair(ConvexPair& pair, const VxVector4& d);

// True when the origin lies strictly inside the tetrahedron a, b, c, d.
bool polytopeFaceVisible(const VxVector4& a, const VxVector4& b, const VxVector4& c, const VxVector4& d);
// True when p and the origin lie strictly on the same side of plane a, b, c.
bool polytopeSameSide(const VxVector4& a, const VxVector4& b, const VxVector4& c, const VxVector4& p);
