// Box contact queries: box against box, and the axis-aligned and oriented
// boxes against points, spheres, capsules, lines, rays and segments.

#include <cmath>
#include <initializer_list>

#include "engine/collision/VxCollisionContact.h"
#include "engine/collision/VxContactQuery.h"
#include "engine/collision/VxContactQueryDetail.h"
#include "engine/math/VxCast.h"
#include "engine/math/VxDistance.h"
#include "engine/math/VxOverlap.h"

using namespace nContactQueryDetail;

namespace nContactQueryBox {

// Midpoint of the two corners, with w zero. closestAcrossCorners compares these midpoints to find
// the facing sides, and collideAABBSegment uses one as its origin.
VxVector4 centreOf(const VxAABB& b) {
    return VxVector4{(b.minpos.x + b.maxpos.x) * 0.5f, (b.minpos.y + b.maxpos.y) * 0.5f,
                     (b.minpos.z + b.maxpos.z) * 0.5f, 0.0f};
}

// Both bounds are inclusive, so a corner lying exactly on a face counts as inside. Boxes that
// merely touch depend on this to find a shared corner: with a ending at x = 1 and b starting
// there, a's corner at x = 1 still passes.
bool insideBox(const VxAABB& b, const VxVector4& p) {
    return p.x >= b.minpos.x && p.x <= b.maxpos.x && p.y >= b.minpos.y && p.y <= b.maxpos.y && p.z >= b.minpos.z &&
        p.z <= b.maxpos.z;
}

// The two face coordinates of contact axis k.
void faceAxes(int k, int* a, int* b) {
    *a = k == 0 ? 1 : 0;
    *b = k == 2 ? 1 : 2;
}

// Corner orders round a face: 0 lo, 1 hi on the first and second face axis.
constexpr int kRound[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
// Along Z the order depends on the direction of the normal and on the box. The search in
// answerOverlap stops at the first corner that fits, so these orders decide which corner is
// reported when several lie inside; reordering them moves contact points without changing normal
// or depth.
constexpr int kZPlusA[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
constexpr int kZPlusB[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
constexpr int kZMinusA[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
constexpr int kZMinusB[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};

// Builds one corner of the face at faceValue on axis k. sel picks minimum (0) or maximum (1) on
// the two other axes: for k = 0 and sel {0, 1} the corner is (faceValue, min y, max z). The writes
// index from x, so they need x, y and z to be consecutive floats.
VxVector4 faceCorner(const VxAABB& box, int k, float faceValue, const int sel[2]) {
    int a, b;
    faceAxes(k, &a, &b);
    VxVector4 p{0.0f, 0.0f, 0.0f, 0.0f};
    (&p.x)[k] = faceValue;
    (&p.x)[a] = sel[0] ? comp(box.maxpos, a) : comp(box.minpos, a);
    (&p.x)[b] = sel[1] ? comp(box.maxpos, b) : comp(box.minpos, b);
    return p;
}

// The four edges of a box face (k, faceValue) in order round the face.
void faceEdges(const VxAABB& box, int k, float faceValue, VxLineSegment out[4]) {
    VxVector4 c[4];
    for (int i = 0; i < 4; ++i) c[i] = faceCorner(box, k, faceValue, kRound[i]);
    // The mask wraps the last edge back to the first corner, so i = 3 joins corner 3 to corner 0.
    for (int i = 0; i < 4; ++i) out[i] = VxLineSegment{c[i], c[(i + 1) & 3]};
}

// t is a distance from p0, not a fraction of the length, which is why the direction is brought to
// unit length first.
VxVector4 segPoint(const VxLineSegment& s, float t) { return vxMad3(s.p0, unitOrKeep(vxSub3(s.p1, s.p0)), t); }

// Closest points of two segments: pa on a, pb on b; returns the squared distance.
float closestOfSegments(const VxLineSegment& a, const VxLineSegment& b, VxVector4* pa, VxVector4* pb) {
    float s = 0.0f, t = 0.0f;
    // s and t come back as distances from each segment's p0, the form segPoint expects.
    const float d2 = segmentSegmentClosest(a, b, &s, &t, kNear);
    *pa = segPoint(a, s);
    *pb = segPoint(b, t);
    return d2;
}

// Writes the box as an oriented one: no rotation, the centre in the translation row and half the
// edge lengths as extent. An edge from 0 to 4 gives centre 2 and extent 2.
VxOBB obbOf(const VxAABB& box) {
    VxOBB o;
    o.coord = vxIdentity();
    const VxVector4 c = centreOf(box);
    o.coord.m[3][0] = c.x;
    o.coord.m[3][1] = c.y;
    o.coord.m[3][2] = c.z;
    o.coord.m[3][3] = 1.0f;
    o.extent = VxVector4{(box.maxpos.x - box.minpos.x) * 0.5f, (box.maxpos.y - box.minpos.y) * 0.5f,
                         (box.maxpos.z - box.minpos.z) * 0.5f, 0.0f};
    return o;
}

}  // namespace nContactQueryBox

using namespace nContactQueryBox;

// --- box against box ----------------------------------------------------------------------

namespace nContactQueryBoxPair {

// Stands in for both contact points when the caller did not ask for them.
const VxVector4 kZero{0.0f, 0.0f, 0.0f, 0.0f};

// Overlapping boxes: the axis of least separation, and with points a corner
// of one box inside the other on the faces that meet.
void answerOverlap(const VxAABB& a, const VxAABB& b, VxHitResult* resultA, VxHitResult* resultB, bool wantPoints) {
    // kp and bp track the best axis for a normal along the positive direction, km and bm the best
    // for the negative direction.
    int kp = 0, km = 0;
    float bp = -kVxFloatMax, bm = -kVxFloatMax;
    for (int k = 0; k < 3; ++k) {
        // sp is the separation when B lies on A's positive side, sm when it lies on the negative
        // side. Neither is positive for overlapping boxes, so the largest value is the shallowest
        // way out. With a from 0 to 4 and b from 3 to 7, sp = 3 - 4 = -1 and sm = 0 - 7 = -7. On
        // equal values the later axis wins.
        const float sp = comp(b.minpos, k) - comp(a.maxpos, k);
        const float sm = comp(a.minpos, k) - comp(b.maxpos, k);
        if (sp >= bp) {
            bp = sp;
            kp = k;
        }
        if (sm >= bm) {
            bm = sm;
            km = k;
        }
    }
    // The comparison is strict, so when both directions are equally deep, as for two identical
    // boxes, the negative direction is taken.
    const bool positive = bp > bm;
    const int k = positive ? kp : km;
    const float sep = positive ? bp : bm;
    const VxVector4 n = axisVector(k, positive ? 1.0f : -1.0f);
    VxVector4 pa = kZero, pb = kZero;
    if (wantPoints) {
        // The two faces that meet: A's face on the side the normal points to, and B's face
        // opposite it. They lie sep apart along n, which lets either contact point be derived from
        // the other.
        const float faceA = positive ? comp(a.maxpos, k) : comp(a.minpos, k);
        const float faceB = positive ? comp(b.minpos, k) : comp(b.maxpos, k);
        const int(*orderA)[2] = k < 2 ? kRound : (positive ? kZPlusA : kZMinusA);
        const int(*orderB)[2] = k < 2 ? kRound : (positive ? kZPlusB : kZMinusB);
        bool found = false;
        // A's and B's corners are tried in turn, A first in each round. Suppose a spans 0 to 4 on
        // all axes and b spans x 3 to 7, y 1 to 5, z 0 to 4. A's corner (4, 0, 0) fails on y, then
        // b's corner (3, 1, 0) lies inside a and becomes pb.
        for (int i = 0; i < 4 && !found; ++i) {
            const VxVector4 ca = faceCorner(a, k, faceA, orderA[i]);
            if (insideBox(b, ca)) {
                pa = ca;
                // sep is negative here, so this steps back against the normal from A's face onto
                // B's face.
                pb = vxMad3(ca, n, sep);
                found = true;
                break;
            }
            const VxVector4 cb = faceCorner(b, k, faceB, orderB[i]);
            if (insideBox(a, cb)) {
                pb = cb;
                // The reverse step, from B's face to A's. With sep = -1 and n along +X, (3, 1, 0)
                // becomes (4, 1, 0).
                pa = vxMad3(cb, n, -sep);
                found = true;
            }
        }
        if (!found) {
            // Faces crossing without a corner inside: the middle of the
            // overlap of the two faces.
            int fa, fb;
            faceAxes(k, &fa, &fb);
            (&pa.x)[k] = faceA;
            // The boxes overlap on both face axes, so lo does not exceed hi and the midpoint lies
            // within both faces' ranges.
            for (int ax : {fa, fb}) {
                const float lo = std::fmax(comp(a.minpos, ax), comp(b.minpos, ax));
                const float hi = std::fmin(comp(a.maxpos, ax), comp(b.maxpos, ax));
                (&pa.x)[ax] = (lo + hi) * 0.5f;
            }
            pb = vxMad3(pa, n, sep);
        }
    }
    put(resultA, pa, n, sep, true);
    put(resultB, pb, neg3(n), sep, true);
}

// Separated on two or three axes: the closest corners, or the closest points
// of the two edges along the one axis on which the boxes overlap.
void closestAcrossCorners(const VxAABB& a, const VxAABB& b, int count, int single, VxVector4* outA, VxVector4* outB) {
    // Only separated axes consult the centres. There one interval lies wholly before the other, so
    // the centres differ and the two comparisons pick opposite sides.
    const VxVector4 ca = centreOf(a), cb = centreOf(b);
    // A's side facing B and B's side facing A on an axis.
    const auto sideA = [&](int k) { return comp(cb, k) > comp(ca, k) ? comp(a.maxpos, k) : comp(a.minpos, k); };
    const auto sideB = [&](int k) { return comp(cb, k) < comp(ca, k) ? comp(b.maxpos, k) : comp(b.minpos, k); };
    VxVector4 pa = kZero, pb = kZero;
    // With no shared axis each box contributes one definite corner, and the gap is the distance
    // between the two.
    if (count == 0) {
        for (int k = 0; k < 3; ++k) {
            (&pa.x)[k] = sideA(k);
            (&pb.x)[k] = sideB(k);
        }
    } else {
        VxLineSegment ea, eb;
        ea.p0 = kZero;
        eb.p0 = kZero;
        // Each edge runs the full length of its box along the shared axis and sits on the facing
        // side of the other two. For unit cubes offset by 2 in x and y, the edges are (1, 1, z)
        // and (2, 2, z), a distance of about 1.41.
        for (int k = 0; k < 3; ++k) {
            if (k == single) {
                (&ea.p0.x)[k] = comp(a.minpos, k);
                (&eb.p0.x)[k] = comp(b.minpos, k);
            } else {
                (&ea.p0.x)[k] = sideA(k);
                (&eb.p0.x)[k] = sideB(k);
            }
        }
        // The far ends start as copies and then differ on the shared axis alone, so this has to
        // follow the loop that fills the near ends.
        ea.p1 = ea.p0;
        eb.p1 = eb.p0;
        (&ea.p1.x)[single] = comp(a.maxpos, single);
        (&eb.p1.x)[single] = comp(b.maxpos, single);
        closestOfSegments(ea, eb, &pa, &pb);
    }
    *outA = pa;
    *outB = pb;
}

// Separated on one axis only: the gap between the facing faces, and with
// points a corner of one face over the other face or the closest edges.
void facingGap(const VxAABB& a, const VxAABB& b, int k, bool wantPoints, VxVector4* outA, VxVector4* outB,
               VxVector4* outN, float* outSep) {
    VxVector4 pa = kZero, pb = kZero, n;
    float sep;
    // Of the two face distances the smaller belongs to the faces that look at each other. With a
    // from 0 to 1 and b from 3 to 5 they are |1 - 3| = 2 and |0 - 5| = 5, so the normal is
    // positive and sep is 2.
    const float gapPlus = std::fabs(comp(a.maxpos, k) - comp(b.minpos, k));
    const float gapMinus = std::fabs(comp(a.minpos, k) - comp(b.maxpos, k));
    const bool positive = gapPlus < gapMinus;
    n = axisVector(k, positive ? 1.0f : -1.0f);
    sep = positive ? gapPlus : gapMinus;
    if (wantPoints) {
        const float faceA = positive ? comp(a.maxpos, k) : comp(a.minpos, k);
        const float faceB = positive ? comp(b.minpos, k) : comp(b.maxpos, k);
        int fa, fb;
        faceAxes(k, &fa, &fb);
        // Tests the two face axes and leaves out k, because the boxes are apart on k and a full
        // inside test would always fail.
        const auto within = [&](const VxAABB& box, const VxVector4& p) {
            return comp(p, fa) >= comp(box.minpos, fa) && comp(p, fa) <= comp(box.maxpos, fa) &&
                comp(p, fb) >= comp(box.minpos, fb) && comp(p, fb) <= comp(box.maxpos, fb);
        };
        bool found = false;
        // A's corners are tried before B's, and the first one over the opposite face is kept. sep
        // is positive here, so adding it along the normal carries a point from A's face to B's.
        for (int i = 0; i < 4 && !found; ++i) {
            const VxVector4 c = faceCorner(a, k, faceA, kRound[i]);
            if (within(b, c)) {
                pa = c;
                pb = vxMad3(c, n, sep);
                found = true;
            }
        }
        for (int i = 0; i < 4 && !found; ++i) {
            const VxVector4 c = faceCorner(b, k, faceB, kRound[i]);
            if (within(a, c)) {
                pb = c;
                pa = vxMad3(c, n, -sep);
                found = true;
            }
        }
        // No corner lies over the other face when the faces cross like a plus sign. Their outlines
        // then cross in projection, so all sixteen edge pairs are compared and the first of
        // equally near pairs is kept.
        if (!found) {
            VxLineSegment edA[4], edB[4];
            faceEdges(a, k, faceA, edA);
            faceEdges(b, k, faceB, edB);
            float best = kVxFloatMax;
            for (const VxLineSegment& ea : edA)
                for (const VxLineSegment& eb : edB) {
                    VxVector4 qa, qb;
                    const float d2 = closestOfSegments(ea, eb, &qa, &qb);
                    if (d2 < best) {
                        best = d2;
                        pa = qa;
                        pb = qb;
                    }
                }
        }
    }
    *outA = pa;
    *outB = pb;
    *outN = n;
    *outSep = sep;
}

}  // namespace nContactQueryBoxPair

bool collideAABBAABB(const VxAABB& a, const VxAABB& b, VxHitResult* resultA, VxHitResult* resultB, bool wantPoints,
                     bool wantSeparated) {
    using namespace nContactQueryBoxPair;
    // Every later step relies on ordered, finite boxes: the interval tests and the choice of
    // facing sides mean nothing for an inverted box.
    if (!contactShapeValid(a) || !contactShapeValid(b)) return false;
    bool overlapAxis[3];
    bool overlap = true;
    for (int k = 0; k < 3; ++k) {
        // The comparisons are inclusive, so boxes sharing only a face, edge or corner go to
        // answerOverlap and are a hit with separation 0.
        overlapAxis[k] = comp(a.minpos, k) <= comp(b.maxpos, k) && comp(b.minpos, k) <= comp(a.maxpos, k);
        overlap = overlap && overlapAxis[k];
    }
    if (overlap) {
        answerOverlap(a, b, resultA, resultB, wantPoints);
        return true;
    }
    if (!wantSeparated) return false;

    // count is the number of axes on which the boxes overlap, at most two at this point. single
    // has a meaning when count is 1, and apart when count is 2, because only then is there one
    // such axis.
    int count = 0, single = -1, apart = -1;
    for (int k = 0; k < 3; ++k) {
        if (overlapAxis[k]) {
            ++count;
            single = k;
        } else {
            apart = k;
        }
    }
    VxVector4 pa = kZero, pb = kZero, n;
    float sep;
    if (count <= 1) {
        // The points are computed even when the caller does not want them, since the separation
        // and the normal are derived from them. They are dropped only when the records are
        // written.
        closestAcrossCorners(a, b, count, single, &pa, &pb);
        const VxVector4 d = vxSub3(pb, pa);
        sep = vxLength3(d);
        n = unitOrKeep(d);
    } else {
        facingGap(a, b, apart, wantPoints, &pa, &pb, &n, &sep);
    }
    put(resultA, wantPoints ? pa : kZero, n, sep, false);
    put(resultB, wantPoints ? pb : kZero, neg3(n), sep, false);
    // A separated pair returns false although its records have been filled, so the caller can
    // still use the gap and normal.
    return false;
}

// The axis-aligned box is checked before obbOf converts it; the oriented one is checked by
// collideOBBOBB. A stays the first shape, so the records need no swapping.
bool collideAABBOBB(const VxAABB& a, const VxOBB& b, VxHitResult* resultA, VxHitResult* resultB) {
    if (!contactShapeValid(a)) return false;
    return collideOBBOBB(obbOf(a), b, resultA, resultB);
}

bool collideOBBOBB(const VxOBB& a, const VxOBB& b, VxHitResult* resultA, VxHitResult* resultB) {
    if (!contactShapeValid(a) || !contactShapeValid(b)) return false;
    // The pair test works on local records, so it runs the same way whichever of the caller's
    // pointers are null.
    VxHitResult ta, tb;
    const bool hit = intersectOBBOBB(a, b, &ta, &tb, false, true);
    if (resultA) resultA->copyHitResultPoints(ta);
    if (resultB) resultB->copyHitResultPoints(tb);
    return hit;
}

// --- axis-aligned box against points and other shapes ---------------------------------------

bool collideAABBPoint(const VxAABB& box, const VxVector4& point, VxHitResult* result) {
    if (!contactShapeValid(box) || !contactPointValid(point)) return false;
    VxHitResult outside;
    // The helper returns true for a point in the box and leaves the record alone, so this branch
    // is the outside case, where its record is already the full answer.
    if (!closestPointsAABBPoint(box, point, &outside)) {
        if (result) result->copyHitResultPoints(outside);
        return false;
    }
    const VxVector4 c = centreOf(box);
    int best = 0;
    float bestS = -kVxFloatMax;
    VxVector4 n{0.0f, 0.0f, 0.0f, 0.0f};
    // Inside the box each axis offers its nearer face, and s is minus the distance to it. The
    // largest s is the shortest way out. In a box from 0 to 10, the point (9, 5, 5) gives -1, -5
    // and -5, so the normal is +X. Equal distances go to the later axis, and a point at the centre
    // counts as nearer the maximum face.
    for (int k = 0; k < 3; ++k) {
        const bool low = comp(point, k) - comp(c, k) < 0.0f;
        const float s = low ? comp(box.minpos, k) - comp(point, k) : comp(point, k) - comp(box.maxpos, k);
        if (s >= bestS) {
            bestS = s;
            best = k;
            n = axisVector(k, low ? -1.0f : 1.0f);
        }
    }
    (void)best;
    // bestS is not positive, so its negation moves the point outward onto the chosen face: (9, 5,
    // 5) becomes (10, 5, 5).
    put(result, vxMad3(point, n, -bestS), n, bestS, true);
    return true;
}

bool collideSphereAABB(const VxSphere& sphere, const VxAABB& box, VxHitResult* resultSphere, VxHitResult* resultBox) {
    if (!contactShapeValid(sphere) || !contactShapeValid(box)) return false;
    VxHitResult t;
    // The return value is ignored, because a centre outside the box can still mean a hit. The
    // signed separation covers both cases once the radius is subtracted: a centre 3 away with
    // radius 2 gives 1, and a centre 1 deep gives -3.
    collideAABBPoint(box, sphere.pos, &t);
    const float sep = t.separation - sphere.r;
    const bool hit = sep <= 0.0f;
    // t.normal points from the box to the sphere, so the sphere's contact point lies one radius
    // back from its centre, and its own normal is reversed.
    put(resultSphere, vxMad3(sphere.pos, t.normal, -sphere.r), neg3(t.normal), sep, hit);
    put(resultBox, t.point, t.normal, sep, hit);
    return hit;
}

bool collideAABBCapsule(const VxAABB& box, const VxCapsule& capsule, VxHitResult* resultBox,
                        VxHitResult* resultCapsule) {
    if (!contactShapeValid(box) || !contactShapeValid(capsule)) return false;
    // A capsule this short has no useful direction and is handled as a sphere at p0. That query
    // takes the sphere first, so the two records are passed in swapped order.
    if (vxDistanceSq3(capsule.p1, capsule.p0) < kNear) {
        VxSphere s;
        s.pos = capsule.p0;
        s.r = capsule.r;
        return collideSphereAABB(s, box, resultCapsule, resultBox);
    }
    VxHitResult t;
    collideAABBSegment(box, VxLineSegment{capsule.p0, capsule.p1}, &t, nullptr);
    const float sep = t.separation - capsule.r;
    const bool hit = capsule.r > t.separation;
    put(resultBox, t.point, t.normal, sep, hit);
    // The core segment's point lies t.separation out from the box point along the normal, and the
    // capsule surface lies r closer. Stepping by sep from the box point reaches that surface.
    put(resultCapsule, vxMad3(t.point, t.normal, sep), neg3(t.normal), sep, hit);
    return hit;
}

bool collideAABBLine(const VxAABB& box, const VxLine& line, VxHitResult* result, float* param) {
    if (!contactShapeValid(box) || !contactShapeValid(line)) return false;
    float t = 0.0f;
    const bool near = lineAABBDistanceSq(box, line, &t) < kEps;
    if (param) *param = t;
    // Without a record the distance test alone decides the result, and the point query is skipped.
    if (!result) return near;
    // The point query stands first in the || because it also writes the record. With the operands
    // exchanged, a line that touches would return true and leave the record unwritten.
    return collideAABBPoint(box, vxMad3(line.from, line.dir, t), result) || near;
}

bool collideAABBRay(const VxAABB& box, const VxRay& ray, VxHitResult* result, float* param) {
    if (!contactShapeValid(box) || !contactShapeValid(ray)) return false;
    float t = 0.0f;
    const bool near = rayAABBDistanceSq(box, ray, &t) < kEps;
    // A ray starting inside the box enters it behind its origin: its own
    // nearest point is the origin.
    if (t < 0.0f) t = 0.0f;
    if (param) *param = t;
    if (!result) return near;
    // As for lines, the point query has to run before near is considered, or the record would stay
    // empty on a hit.
    return collideAABBPoint(box, vxMad3(ray.from, ray.dir, t), result) || near;
}

bool collideAABBSegment(const VxAABB& box, const VxLineSegment& seg, VxHitResult* result, float* param) {
    if (!contactShapeValid(box) || !contactShapeValid(seg)) return false;
    const VxVector4 dv = vxSub3(seg.p1, seg.p0);
    // A segment without length has no direction to normalise, so it is answered as the point p0
    // with parameter 0.
    if (vxLengthSq3(dv) < kEps) {
        if (param) *param = 0.0f;
        return collideAABBPoint(box, seg.p0, result);
    }
    const VxVector4 u = vxNormalize3(dv);
    // A segment clear of the box needs no push: its nearest point is found and passed to the point
    // query. Everything after this branch deals with a segment that passes through the box.
    if (!intersectAABBSegment(box, seg)) {
        float t = 0.0f;
        segmentAABBDistanceSq(box, seg, &t);
        if (param) *param = t;
        if (!result) return false;
        return collideAABBPoint(box, vxMad3(seg.p0, u, t), result);
    }
    // Working relative to the centre makes the box's projection on any axis the symmetric interval
    // from -rr to rr.
    const VxVector4 c = centreOf(box);
    const VxVector4 h = vxSub3(box.maxpos, c);
    const VxVector4 a0 = vxSub3(seg.p0, c), a1 = vxSub3(seg.p1, c);
    float best = -kVxFloatMax;
    VxVector4 push{0.0f, 0.0f, 0.0f, 0.0f};
    // These candidate directions are at right angles to both the segment and one box edge. An axis
    // nearly parallel to the segment gives a cross product close to zero, which cannot be
    // normalised, and is left to the face test below.
    for (int k = 0; k < 3; ++k) {
        const VxVector4 cr = neg3(vxCross3(u, axisVector(k)));
        if (vxLength3(cr) < kEps) continue;
        const VxVector4 l = vxNormalize3(cr);
        const float pa = vxDot3(a0, l), pb = vxDot3(a1, l);
        const float lo = std::fmin(pa, pb), hi = std::fmax(pa, pb);
        // Half the box's width along l. With l = (0.6, 0.8, 0) and half sizes (1, 2, 3) it is 0.6
        // + 1.6 = 2.2.
        const float rr = std::fabs(l.x) * h.x + std::fabs(l.y) * h.y + std::fabs(l.z) * h.z;
        float v = 0.0f;
        int sideOut = 0;
        const int state = intervalOverlap(lo, hi, -rr, rr, &v, &sideOut);
        // A gap here can only come from rounding (the segment passes through
        // the box): such an axis offers no way out.
        if (state != 1) continue;
        if (v >= best) {
            best = v;
            push = sideOut == 1 ? l : neg3(l);
        }
    }
    // The face directions are tested by giving the segment's bounds to the box query. Along a
    // coordinate axis, bounds and segment cover the same interval, so the depth is exact. A
    // segment parallel to an axis gives flat bounds, which still count as ordered.
    VxAABB bounds;
    bounds.minpos = vxMin3(seg.p0, seg.p1);
    bounds.maxpos = vxMax3(seg.p0, seg.p1);
    VxHitResult f;
    collideAABBAABB(bounds, box, &f, nullptr, true, true);
    // Equal depth goes to the face direction. f.normal runs from the segment toward the box, so
    // push points into the box.
    if (f.separation >= best) {
        best = f.separation;
        push = f.normal;
    }
    // best is not positive, so the shift runs against push, away from the box. The extra tenth
    // carries the segment past mere contact: with best = -2 and push along +X it moves by -2.2 in
    // x, which leaves a gap of 0.2.
    const VxVector4 shift = scale3(push, 1.1f * best);
    const VxLineSegment moved{add3(seg.p0, shift), add3(seg.p1, shift)};
    float t = 0.0f;
    // Moving the segment changes neither its direction nor its length, so t is also a valid
    // distance along the original.
    segmentAABBDistanceSq(box, moved, &t);
    if (param) *param = t;
    if (!result) return true;
    VxHitResult p;
    collideAABBPoint(box, vxMad3(moved.p0, u, t), &p);
    // Only the box point comes from the moved segment. The separation stays best, because p holds
    // the small gap left by the extra shift. push is reversed to give the normal from the box
    // toward the segment.
    put(result, p.point, neg3(push), best, true);
    return true;
}

// --- oriented box: the queries above in box space -----------------------------------------------

bool collideOBBPoint(const VxOBB& box, const VxVector4& point, VxHitResult* result) {
    // Refused input has to leave here: further down, the record is converted to world space
    // whether or not the inner query wrote to it.
    if (!contactShapeValid(box) || !contactPointValid(point)) return false;
    const BoxFrame f = boxFrame(box);
    const bool hit = collideAABBPoint(f.box, toPoint(point, f.inv), result);
    recordToWorld(result, box.coord);
    return hit;
}

// The radius and separation pass through unchanged, so box.coord has to be a pure rotation and
// translation; with scale in it, distances in box space would not match those in the world.
bool collideOBBSphere(const VxOBB& box, const VxSphere& sphere, VxHitResult* resultBox, VxHitResult* resultSphere) {
    if (!contactShapeValid(box) || !contactShapeValid(sphere)) return false;
    const BoxFrame f = boxFrame(box);
    VxSphere local;
    local.pos = toPoint(sphere.pos, f.inv);
    local.r = sphere.r;
    // The inner query takes the sphere first, so the records are handed over in the opposite order
    // from this function's own.
    const bool hit = collideSphereAABB(local, f.box, resultSphere, resultBox);
    recordToWorld(resultBox, box.coord);
    recordToWorld(resultSphere, box.coord);
    return hit;
}

// Both ends of the core segment move into box space, and collideAABBCapsule does the work there.
// Its records are in box space as well, so both are converted back.
bool collideOBBCapsule(const VxOBB& box, const VxCapsule& capsule, VxHitResult* resultBox, VxHitResult* resultCapsule) {
    if (!contactShapeValid(box) || !contactShapeValid(capsule)) return false;
    const BoxFrame f = boxFrame(box);
    VxCapsule local;
    local.p0 = toPoint(capsule.p0, f.inv);
    local.p1 = toPoint(capsule.p1, f.inv);
    local.r = capsule.r;
    const bool hit = collideAABBCapsule(f.box, local, resultBox, resultCapsule);
    recordToWorld(resultBox, box.coord);
    recordToWorld(resultCapsule, box.coord);
    return hit;
}

bool collideOBBSegment(const VxOBB& box, const VxLineSegment& seg, VxHitResult* result, float* param) {
    if (!contactShapeValid(box) || !contactShapeValid(seg)) return false;
    const BoxFrame f = boxFrame(box);
    const bool hit =
        collideAABBSegment(f.box, VxLineSegment{toPoint(seg.p0, f.inv), toPoint(seg.p1, f.inv)}, result, param);
    // Only the record needs converting. param is a distance along the segment, which a rigid
    // change of frame leaves alone.
    recordToWorld(result, box.coord);
    return hit;
}

bool collideOBBLine(const VxOBB& box, const VxLine& line, VxHitResult* result, float* param) {
    if (!contactShapeValid(box) || !contactShapeValid(line)) return false;
    const BoxFrame f = boxFrame(box);
    // The direction is normalised again after the transform because the parameter is a distance:
    // rounding in its length would scale t.
    const bool hit = collideAABBLine(f.box, VxLine{toPoint(line.from, f.inv), vxNormalize3(toVector(line.dir, f.inv))},
                                     result, param);
    recordToWorld(result, box.coord);
    return hit;
}

bool collideOBBRay(const VxOBB& box, const VxRay& ray, VxHitResult* result, float* param) {
    if (!contactShapeValid(box) || !contactShapeValid(ray)) return false;
    const BoxFrame f = boxFrame(box);
    const bool hit = collideAABBRay(f.box, VxRay{toPoint(ray.from, f.inv), toVector(ray.dir, f.inv)}, result, param);
    // t is counted from the ray's start in either frame, so only the point and normal are taken
    // back to the world.
    recordToWorld(result, box.coord);
    return hit;
}
