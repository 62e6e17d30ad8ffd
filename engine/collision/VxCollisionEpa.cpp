/*
 * Turns the simplex of an overlapping pair into a contact. polytopeExpand stores the support step,
 * lets initPolytope close a first solid around the origin, then repeatedly takes the nearest face,
 * asks for a support point beyond it, removes the faces that see that point and fans new ones over
 * the hole. Vertices are appended to three parallel arrays and named by index; faces come from a
 * fixed pool and move between the live and free lists. A support step leaves its two shape points
 * in the ConvexPair, so they must be stored before the next step overwrites them.
 */
#include "engine/collision/VxCollisionEpa.h"

#include <cmath>

#include "engine/math/VxShapeOps.h"
#include "engine/math/VxVectorOps.h"

namespace {

const VxVector4 kCollisionEpaZero{0.0f, 0.0f, 0.0f, 0.0f};

// Signed distances of p and of the origin from the plane through a with
// normal n have a product strictly above 0.
bool sameSideOfPlane(const VxVector4& a, VxVector4 n, const VxVector4& p) {
    n = vxNormalize3(n);
    // Both values are signed distances from the plane. With a = (0, 0, 1), n = (0, 0, 1) and p =
    // (0, 0, -2) they are -3 for p and -1 for the origin, so the product 3 passes; a point on the
    // plane gives 0 and fails.
    const float sp = vxDot3(n, vxSub3(p, a));
    const float so = -vxDot3(n, a);
    return sp * so > 0.0f;
}

// Rodrigues' rotation of v about u, which must be a unit vector: the part of v along u stays and
// the part across it turns by angle radians.
VxVector4 rotateAbout(const VxVector4& v, const VxVector4& u, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    VxVector4 r = vxAdd(vxScale(vxXYZ(v), c), vxScale(vxCross3(u, v), s));
    r = vxMad3(r, u, vxDot3(u, v) * (1.0f - c));
    r.w = 0.0f;
    return r;
}

}  // namespace

// The casts are unchecked, so shapeA must really be a VxAABB and shapeB a VxTriangle. The farthest
// point of A - B along d is A's farthest along d minus B's farthest along -d; a unit d then moves
// it out by kVxGjkMargin.
VxVector4 supportPairAABBTriangle(ConvexPair& pair, const VxVector4& d) {
    pair.supportA = gjkSupportAABB(*static_cast<const VxAABB*>(pair.shapeA), d);
    pair.supportB = gjkSupportTriangle(*static_cast<const VxTriangle*>(pair.shapeB), vxScale(vxXYZ(d), -1.0f));
    return vxMad3(vxSub3(pair.supportA, pair.supportB), d, kVxGjkMargin);
}

bool polytopeSameSide(const VxVector4& a, const VxVector4& b, const VxVector4& c, const VxVector4& p) {
    return sameSideOfPlane(a, vxCross3(vxSub3(b, a), vxSub3(c, a)), p);
}

// Tests the plane of each face against the vertex left over. The origin on a face makes one
// product 0, so the answer is then false.
bool polytopeFaceVisible(const VxVector4& a, const VxVector4& b, const VxVector4& c, const VxVector4& d) {
    return sameSideOfPlane(a, vxCross3(vxSub3(b, a), vxSub3(c, a)), d) &&
        sameSideOfPlane(a, vxCross3(vxSub3(c, a), vxSub3(d, a)), b) &&
        sameSideOfPlane(a, vxCross3(vxSub3(d, a), vxSub3(b, a)), c) && polytopeSameSide(b, c, d, a);
}

// Index i names the same vertex in all three arrays, which lets a face carry one index per corner.
// The caller keeps mVertexCount below kMaxVertices: a start adds at most five vertices, and
// polytopeExpand checks before its push.
void VxCollisionEpa::pushVertex(const VxVector4& w, const VxVector4& a, const VxVector4& b) {
    mW[mVertexCount] = vxXYZ(w);
    mA[mVertexCount] = vxXYZ(a);
    mB[mVertexCount] = vxXYZ(b);
    ++mVertexCount;
}

VxVector4 supportPairOBBTriangle(ConvexPair& pair, const VxVector4& d) {
    pair.supportA = gjkSupportOBB(*static_cast<const VxOBB*>(pair.shapeA), d);
    pair.supportB = gjkSupportTriangle(*static_cast<const VxTriangle*>(pair.shapeB), vxScale(vxXYZ(d), -1.0f));
    return vxMad3(vxSub3(pair.supportA, pair.supportB), d, kVxGjkMargin);
}

VxVector4 convexSupportPair(ConvexPair& pair, const VxVector4& d) {
    pair.supportA = vxXYZ(gjkSupportConvex(*static_cast<const VxGeomConvex*>(pair.shapeA), d));
    pair.supportB = vxXYZ(gjkSupportConvex(*static_cast<const VxGeomConvex*>(pair.shapeB), vxScale(vxXYZ(d), -1.0f)));
    return vxMad3(vxSub3(pair.supportA, pair.supportB), d, kVxGjkMargin);
}

VxVector4 VxCollisionEpa::addSupportAABBTriangle(ConvexPair& pair, const VxVector4& d) {
    const VxVector4 w = supportPairAABBTriangle(pair, d);
    pushVertex(w, pair.supportA, pair.supportB);
    return vxXYZ(w);
}

VxVector4 VxCollisionEpa::polytopeAddSupportVertex(ConvexPair& pair, const VxVector4& d) {
    const VxVector4 w = (mSupport ? mSupport : supportPairAABBTriangle)(pair, d);
    pushVertex(w, pair.supportA, pair.supportB);
    return vxXYZ(w);
}

bool VxCollisionEpa::initPolytope(ConvexPair& pair, const VxCollisionGjk::Simplex& s) {
    // A workspace may start again after a failed start: nothing of that
    // attempt stays.
    mVertexCount = 0;
    mPoolUsed = 0;
    mLiveCount = 0;
    mFreeCount = 0;
    mSilhouetteCount = 0;
    const Support step = mSupport ? mSupport : supportPairAABBTriangle;
    switch (s.count) {
        case 2: {
            const VxVector4 u = vxNormalize3(vxSub3(s.w[1], s.w[0]));
            const float ax = std::fabs(u.x), ay = std::fabs(u.y), az = std::fabs(u.z);
            // Takes the axis along which u is smallest, so that the cross product below stays well
            // away from zero. For u = (0.6, 0.8, 0) that is z, and e1 becomes (0.8, -0.6, 0).
            VxVector4 axis{0.0f, 0.0f, 1.0f, 0.0f};
            if (ax < ay && ax < az)
                axis = VxVector4{1.0f, 0.0f, 0.0f, 0.0f};
            else if (ay <= ax && ay < az)
                axis = VxVector4{0.0f, 1.0f, 0.0f, 0.0f};
            // About 2.0944 radians, or 120 degrees: the three directions spread evenly around the
            // segment, so their support points form a triangle about it.
            const float angle = 2.0f * 1.0471975803375244f;
            const VxVector4 e1 = vxCross3(u, axis);
            const VxVector4 e2 = rotateAbout(e1, u, angle);
            const VxVector4 e3 = rotateAbout(e2, u, angle);
            polytopeAddSupportVertex(pair, e1);
            polytopeAddSupportVertex(pair, e2);
            polytopeAddSupportVertex(pair, e3);
            if (polytopeFaceVisible(mW[0], mW[1], mW[2], s.w[0])) {
                pushVertex(s.w[0], s.a[0], s.b[0]);
            } else if (polytopeFaceVisible(mW[0], mW[1], mW[2], s.w[1])) {
                pushVertex(s.w[1], s.a[1], s.b[1]);
            } else {
                // The origin lies in the plane of the three new points: the
                // segment's ends on both sides of it close the polytope.
                pushVertex(s.w[0], s.a[0], s.b[0]);
                pushVertex(s.w[1], s.a[1], s.b[1]);
                return initDoublePyramid();
            }
            break;
        }
        case 3: {
            for (u32 i = 0; i < 3; ++i) pushVertex(s.w[i], s.a[i], s.b[i]);
            VxVector4 n = vxNormalize3(vxCross3(vxSub3(s.w[1], s.w[0]), vxSub3(s.w[2], s.w[0])));
            // Turns n towards the side of the triangle on which the origin lies, since the fourth
            // vertex has to be found there.
            if (!(-vxDot3(n, s.w[0]) > 0.0f)) n = vxScale(n, -1.0f);
            const VxVector4 w = step(pair, n);
            pushVertex(w, pair.supportA, pair.supportB);
            if (polytopeFaceVisible(s.w[0], s.w[1], s.w[2], w)) break;
            // The origin lies in the triangle's plane (shapes in a symmetric
            // overlap): no apex on one side encloses it, but with the point
            // on the other side it lies in one of the tetrahedra on a
            // triangle edge and both points, or else inside the double
            // pyramid of the two.
            polytopeAddSupportVertex(pair, vxScale(n, -1.0f));
            for (u32 i = 0; i < 3; ++i) {
                const u32 j = (i + 1u) % 3u;
                if (!polytopeFaceVisible(mW[i], mW[j], mW[3], mW[4])) continue;
                const u32 k = (i + 2u) % 3u;
                // The edge's two ends, then the two points: vertex k gives
                // way to the last point.
                if (k != 2u) {
                    // Vertex 2 must be saved into slot k before slot 2 is overwritten. For i = 1,
                    // j = 2, k = 0 the slots end up holding old vertices 2, 1, 4 and 3; for k = 2
                    // there is nothing to save.
                    mW[k] = mW[2];
                    mA[k] = mA[2];
                    mB[k] = mB[2];
                }
                mW[2] = mW[4];
                mA[2] = mA[4];
                mB[2] = mB[4];
                mVertexCount = 4;
                return initTetrahedron();
            }
            return initDoublePyramid();
        }
        case 4:
            for (u32 i = 0; i < 4; ++i) pushVertex(s.w[i], s.a[i], s.b[i]);
            // Four points are taken as they are, with no attempt at repair: unless the origin is
            // strictly inside them, the start fails.
            if (!polytopeFaceVisible(mW[0], mW[1], mW[2], mW[3])) return false;
            break;
        default: return false;
    }
    return initTetrahedron();
}

bool VxCollisionEpa::initTetrahedron() {
    Face* f0 = polytopeAddFace(0, 1, 2);
    Face* f1 = polytopeAddFace(0, 3, 1);
    Face* f2 = polytopeAddFace(0, 2, 3);
    Face* f3 = polytopeAddFace(1, 3, 2);
    if (!f0 || !f1 || !f2 || !f3) return false;
    // Each pair is the face across edge 0, 1 or 2 and the number of the shared edge in that face.
    // Edge 0 of f0 runs 0 -> 1, which is edge 2 of f1 running 1 -> 0.
    linkFace(f0, f1, 2, f3, 2, f2, 0);
    linkFace(f1, f2, 2, f3, 0, f0, 0);
    linkFace(f2, f0, 2, f3, 1, f1, 0);
    linkFace(f3, f1, 1, f2, 1, f0, 1);
    return true;
}

// Writes f's side of the links only; the faces across need their own call with the mirrored edge
// numbers, or the silhouette walk would go astray.
void VxCollisionEpa::linkFace(Face* f, Face* a, u8 ea, Face* b, u8 eb, Face* c, u8 ec) {
    f->neighbour[0] = a;
    f->edgeIndex[0] = ea;
    f->neighbour[1] = b;
    f->edgeIndex[1] = eb;
    f->neighbour[2] = c;
    f->edgeIndex[2] = ec;
}

bool VxCollisionEpa::initDoublePyramid() {
    const u32 top = 3, bottom = 4;
    // Every face must have the origin strictly on the side of the rest of
    // the solid: then the solid is convex and encloses the origin.
    for (u32 i = 0; i < 3; ++i) {
        const u32 j = (i + 1u) % 3u, k = (i + 2u) % 3u;
        if (!polytopeSameSide(mW[top], mW[i], mW[j], mW[bottom]) || !polytopeSameSide(mW[top], mW[i], mW[j], mW[k]) ||
            !polytopeSameSide(mW[bottom], mW[j], mW[i], mW[top]) || !polytopeSameSide(mW[bottom], mW[j], mW[i], mW[k]))
            return false;
    }
    // Upper face i = (top, i, i + 1), lower face i = (bottom, i + 1, i).
    Face* up[3];
    Face* down[3];
    for (u32 i = 0; i < 3; ++i) {
        const u32 j = (i + 1u) % 3u;
        up[i] = polytopeAddFace(top, i, j);
        down[i] = polytopeAddFace(bottom, j, i);
        if (!up[i] || !down[i]) return false;
    }
    // Linking needs a second pass because an upper or lower face refers to both of its neighbours
    // in the ring, which must exist first.
    for (u32 i = 0; i < 3; ++i) {
        const u32 next = (i + 1u) % 3u, prev = (i + 2u) % 3u;
        // Edges of an upper face: top -> i (shared with the previous upper
        // face's edge 2), i -> i + 1 (the lower face's edge 1), i + 1 -> top
        // (the next upper face's edge 0); the lower faces in mirror.
        linkFace(up[i], up[prev], 2, down[i], 1, up[next], 0);
        linkFace(down[i], down[next], 2, up[i], 1, down[prev], 0);
    }
    return true;
}

VxCollisionEpa::Face* VxCollisionEpa::polytopeAddFace(u32 i, u32 j, u32 k) {
    VxVector4 n = vxCross3(vxSub3(mW[j], mW[i]), vxSub3(mW[k], mW[i]));
    n = vxNormalize3(n);
    // Three points on one line span no plane, so such a face is refused and the caller has to
    // handle null.
    if (vxLengthSq3(n) < kVxEpsilon) return nullptr;
    Face* f = nullptr;
    // Unused pool slots go first, then recycled ones. The reset that follows clears the retired
    // flag and old links of a recycled face.
    if (mPoolUsed < kMaxFaces)
        f = &mPool[mPoolUsed++];
    else if (mFreeCount > 0)
        f = mFree[--mFreeCount];
    else
        return nullptr;
    *f = Face{};
    f->normal = n;
    // For n = (0, 0, 1) and a vertex at z = 2, d is -2, closest is (0, 0, 2), distanceSq is 4 and
    // outward is 1. The flag records which way the normal points, so faces may be built with
    // either winding.
    f->d = -vxDot3(n, mW[i]);
    f->closest = vxScale(n, -f->d);
    f->distanceSq = f->d * f->d;
    f->outward = f->d < 0.0f ? 1 : 0;
    f->v[0] = static_cast<u16>(i);
    f->v[1] = static_cast<u16>(j);
    f->v[2] = static_cast<u16>(k);
    if (mLiveCount >= kMaxFaces) return nullptr;
    mLive[mLiveCount++] = f;
    return f;
}

// Returns an index into mLive that holds until the list next changes. An empty list also gives 0,
// so the caller must check mLiveCount before using it.
u32 VxCollisionEpa::polytopeNearestFace() {
    u32 best = 0;
    float bestDist = kVxFloatMax;
    bool found = false;
    for (u32 i = 0; i < mLiveCount;) {
        Face* f = mLive[i];
        if (f->retired) {
            if (mFreeCount < kMaxFaces) mFree[mFreeCount++] = f;
            // The last entry fills the gap and i stays put, so that the moved face is examined
            // too.
            mLive[i] = mLive[--mLiveCount];
            continue;
        }
        if (!found || f->distanceSq < bestDist) {
            best = i;
            bestDist = f->distanceSq;
            found = true;
        }
        ++i;
    }
    return best;
}

// Flood fill from the face across the given edge: faces that see w are retired and crossed, and
// the edge into a face that does not see it is recorded as part of the hole's rim.
bool VxCollisionEpa::polytopeSilhouette(Face* face, u32 edge, const VxVector4& w) {
    SilhouetteEdge stack[kMaxSilhouette];
    u32 top = 0;
    stack[top++] = {face->neighbour[edge], face->edgeIndex[edge]};
    while (top > 0) {
        const SilhouetteEdge e = stack[--top];
        Face* g = e.face;
        if (!g || g->retired) continue;
        const float s = vxDot3(g->normal, w) + g->d;
        // A point exactly on the plane counts as seen, so coplanar faces are removed as well and
        // no flat new face is built against them.
        const bool sees = g->outward ? s >= 0.0f : s <= 0.0f;
        if (!sees) {
            if (mSilhouetteCount >= kMaxSilhouette) return false;
            mSilhouette[mSilhouetteCount++] = e;
            continue;
        }
        if (top + 2 > kMaxSilhouette) return false;
        // Marked before its neighbours are pushed, so the walk cannot enter it twice. It stays in
        // mLive until polytopeNearestFace sweeps it out.
        g->retired = 1;
        const u32 k2 = (e.edge + 2u) % 3u;
        const u32 k1 = (e.edge + 1u) % 3u;
        // Edge e + 2 is pushed first so that e + 1 is walked first. This lists the rim in loop
        // order, which polytopeExpand relies on to join consecutive new faces. Entered over edge
        // 2, a face is left over edge 0, then edge 1.
        stack[top++] = {g->neighbour[k2], g->edgeIndex[k2]};
        stack[top++] = {g->neighbour[k1], g->edgeIndex[k1]};
    }
    return true;
}

bool VxCollisionEpa::penetration(ConvexPair& pair, const VxCollisionGjk::Simplex& simplex, VxHitResult* hitA,
                                 VxHitResult* hitB) {
    return polytopeExpand(pair, supportPairAABBTriangle, simplex, hitA, hitB);
}

bool VxCollisionEpa::polytopeExpand(ConvexPair& pair, Support support, const VxCollisionGjk::Simplex& simplex,
                                    VxHitResult* hitA, VxHitResult* hitB) {
    // Stored before the start so that initPolytope's extra vertices come from the same support
    // step as the loop's.
    mSupport = support;
    if (!initPolytope(pair, simplex)) return false;
    VxVector4 prev{kVxFloatMax, kVxFloatMax, kVxFloatMax, 0.0f};
    Face chosen{};
    bool haveChosen = false;
    for (u32 i = 0; i < kMaxIterations; ++i) {
        const u32 k = polytopeNearestFace();
        if (mLiveCount == 0) break;
        Face* f = mLive[k];
        // A copy, because the pool slot can be retired and reused below while this face may still
        // be the final answer.
        chosen = *f;
        haveChosen = true;
        const VxVector4 dir = f->d > 0.0f ? vxScale(f->normal, -1.0f) : f->normal;
        const VxVector4 w = support(pair, dir);
        // The same support point as in the round before means that the shapes reach no further
        // this way.
        if (std::fabs(w.x - prev.x) <= kVxEpsilon && std::fabs(w.y - prev.y) <= kVxEpsilon &&
            std::fabs(w.z - prev.z) <= kVxEpsilon)
            break;
        // Stops when the new point gains less than the tolerance over the face. With a tolerance
        // of 0.001, a face at distance 0.5 and a support point at 0.5004 gain 0.0004, so the face
        // is final.
        if (mTolerance > vxDot3(w, dir) - std::sqrt(vxDot3(f->closest, f->closest))) break;
        // The face is on the free list from here on, so the walk over its neighbours has to finish
        // before polytopeAddFace can hand the slot out again.
        mLive[k] = mLive[--mLiveCount];
        f->retired = 1;
        if (mFreeCount < kMaxFaces) mFree[mFreeCount++] = f;
        if (mVertexCount >= kMaxVertices) return false;
        const u32 n = mVertexCount;
        pushVertex(w, pair.supportA, pair.supportB);
        mSilhouetteCount = 0;
        bool walked = true;
        for (u32 e = 0; e < 3 && walked; ++e) walked = polytopeSilhouette(f, e, w);
        if (!walked || mSilhouetteCount == 0) break;
        Face* first = nullptr;
        Face* previous = nullptr;
        bool refused = false;
        for (u32 s = 0; s < mSilhouetteCount; ++s) {
            Face* g = mSilhouette[s].face;
            const u8 e = mSilhouette[s].edge;
            // The rim edge is taken in reverse, so the new face's edge 0 matches edge e of g. Its
            // edge 1 runs to the new vertex and its edge 2 comes back from it; those two join the
            // faces beside it in the fan.
            Face* nf = polytopeAddFace(g->v[(e + 1u) % 3u], g->v[e], n);
            if (!nf) {
                refused = true;
                break;
            }
            g->neighbour[e] = nf;
            g->edgeIndex[e] = 0;
            nf->neighbour[0] = g;
            nf->edgeIndex[0] = e;
            if (previous) {
                previous->neighbour[1] = nf;
                previous->edgeIndex[1] = 2;
                nf->neighbour[2] = previous;
                nf->edgeIndex[2] = 1;
            } else {
                first = nf;
            }
            previous = nf;
        }
        if (refused) break;
        // Joins the last face of the fan to the first, so that the polytope is closed again.
        previous->neighbour[1] = first;
        previous->edgeIndex[1] = 2;
        first->neighbour[2] = previous;
        first->edgeIndex[2] = 1;
        if (mLiveCount == 0) break;
        prev = w;
    }
    if (!haveChosen) return false;

    const VxVector4& v0 = mW[chosen.v[0]];
    const VxVector4 e1 = vxSub3(mW[chosen.v[1]], v0);
    const VxVector4 e2 = vxSub3(mW[chosen.v[2]], v0);
    // Solves q = u * e1 + v * e2. For corners (-1, -1, 1), (3, -1, 1), (-1, 3, 1) and closest (0,
    // 0, 1), q is (1, 1, 0) and u = v = 0.25, so the corners weigh 0.5, 0.25 and 0.25. The same
    // weights applied to mA and mB give the contact points.
    const VxVector4 q = vxSub3(chosen.closest, v0);
    const VxVector4 n2 = vxCross3(chosen.normal, e2);
    const VxVector4 n1 = vxCross3(chosen.normal, e1);
    const float g1 = vxDot3(n2, e1);
    if (std::fabs(g1) < kVxEpsilon) return false;
    const float g2 = vxDot3(n1, e2);
    if (std::fabs(g2) < kVxEpsilon) return false;
    const float u = vxDot3(n2, q) / g1;
    const float v = vxDot3(n1, q) / g2;
    const u16* iv = chosen.v;
    const VxVector4 pA = vxMad3(vxMad3(mA[iv[0]], vxSub3(mA[iv[1]], mA[iv[0]]), u), vxSub3(mA[iv[2]], mA[iv[0]]), v);
    const VxVector4 pB = vxMad3(vxMad3(mB[iv[0]], vxSub3(mB[iv[1]], mB[iv[0]]), u), vxSub3(mB[iv[2]], mB[iv[0]]), v);
    const VxVector4 sep = vxSub3(pB, pA);
    const float len = vxLength3(sep);
    const VxVector4 m = len >= kVxEpsilon ? vxScale(sep, 1.0f / len) : sep;
    // The face's direction away from the origin is the way A must move to
    // leave B. Points that lie the other way round along it belong to
    // shapes that only came within the margin: their gap is no depth, and
    // A's normal towards B is then m itself.
    const VxVector4 away = chosen.d > 0.0f ? vxScale(chosen.normal, -1.0f) : chosen.normal;
    const bool apart = vxDot3(sep, away) > 0.0f;
    // Shapes that only touch have their two points on each other, within
    // the expansion's tolerance: their difference names no direction, the
    // face does (the side toward which the points of deeper contacts lie).
    const bool touching = len < mTolerance;
    const VxVector4 normalA = touching ? away : (apart ? m : vxScale(m, -1.0f));
    // With pA at x = 1, pB at x = 0.7 and away along +x, sep is -0.3 in x: not apart, so normalA
    // is +x and the separation -0.3.
    const float separation = apart ? len : -len;
    if (hitA) hitA->setHitResult(pA, normalA, separation, 0.0f, 1);
    if (hitB) hitB->setHitResult(pB, vxScale(normalA, -1.0f), separation, 0.0f, 1);
    return true;
}
