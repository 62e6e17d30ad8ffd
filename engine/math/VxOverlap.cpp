/*
 * Decides whether pairs of shapes overlap, in most tests by comparing a squared distance from the
 * distance helpers with a squared radius sum or a squared threshold. Tests of spheres, capsules,
 * segments, rays and lines against an oriented box first move the other shape into the box's own
 * space, where the box is axis-aligned about the origin. Two oriented boxes are handled
 * separately: measureAxes fills a PairAxes record with separating-axis values, and that record
 * then feeds either the closest-point search for boxes apart or the edge or face contact for
 * overlapping ones. The contact steps read values that are complete only when measureAxes ran
 * without its early exit. No state is kept between calls.
 */
#include "engine/math/VxOverlap.h"

#include <cmath>
#include <utility>

#include "engine/base/VxTypes.h"
#include "engine/math/VxCast.h"
#include "engine/math/VxDistance.h"
#include "engine/math/VxShapeOps.h"
#include "engine/math/VxVectorOps.h"

namespace {

// Squared cross-axis length below which two box edges count as parallel.
constexpr float kCrossAxisMinSq = 1.0000001e-6f;
// A cross axis wins over the best face axis only when clearly better.
constexpr float kFaceAxisBias = 1.05f;

// Callers test this before using the axis as a segment, so that a capsule of almost no length is
// measured from p0 as a point and its direction is never needed.
bool isDegenerate(const VxCapsule& c) { return vxDistanceSq3(c.p1, c.p0) < kVxEpsilon; }

VxLineSegment axisOf(const VxCapsule& c) { return VxLineSegment{c.p0, c.p1}; }

// Squaring the sum lets two radii be compared with a squared distance without a root: radii 1 and
// 2 give 9, so centres up to 3 apart touch.
float sumSq(float a, float b) { return (a + b) * (a + b); }

// Signed: positive on the side the normal points to, negative behind it. It is a true distance
// only when the normal has unit length.
float sideOfPlane(const VxPlane& plane, const VxVector4& p) { return vxDot3(plane.normal, p) + plane.dist; }

// A box's inverse matrix, the box [-extent, +extent] and the radius scale
// (square root of the largest squared row length of the inverse's first three
// rows, all four components).
struct BoxSpace {
    VxMatrix inv;
    VxAABB box;
    float radiusScale;
};

// The matrix holds the box axes in rows 0 to 2 and the centre in row 3. The extents are used
// unscaled because the inverse already takes out any scale of the matrix, which is why a radius
// must be scaled before it is compared in this space.
BoxSpace boxSpace(const VxOBB& obb) {
    BoxSpace s;
    vxInverseOrIdentity(obb.coord, &s.inv);
    s.box.minpos = VxVector4{-obb.extent.x, -obb.extent.y, -obb.extent.z, 0.0f};
    s.box.maxpos = VxVector4{obb.extent.x, obb.extent.y, obb.extent.z, 0.0f};
    float m = 0.0f;
    for (int r = 0; r < 3; ++r) {
        // Taking the longest row means that under uneven scale the radius grows by the largest
        // factor. With a matrix that scales evenly by 2, the inverse rows have length 0.5 and a
        // radius of 3 becomes 1.5.
        const float l = vxDot4(vxRow(s.inv, r), vxRow(s.inv, r));
        if (l > m) m = l;
    }
    s.radiusScale = std::sqrt(m);
    return s;
}

// Identity axes with the centre in row 3, so an axis-aligned box can go through the oriented-box
// routine. Corners 2 and 6 on an axis give centre 4 and extent 2.
VxOBB obbFromAABB(const VxAABB& box) {
    VxOBB o;
    o.coord = vxIdentity();
    const VxVector4 c{(box.minpos.x + box.maxpos.x) * 0.5f, (box.minpos.y + box.maxpos.y) * 0.5f,
                      (box.minpos.z + box.maxpos.z) * 0.5f, 1.0f};
    vxSetRow(o.coord, 3, c);
    o.extent = VxVector4{box.maxpos.x - c.x, box.maxpos.y - c.y, box.maxpos.z - c.z, 0.0f};
    return o;
}

// Capsule against a box in box space; ends already transformed.
bool capsuleInBoxSpace(const BoxSpace& s, const VxVector4& q0, const VxVector4& q1, float r) {
    const float rr = r * s.radiusScale;
    // The length is measured again here because the inverse may have shrunk the axis: a length of
    // 0.001 passes the limit in world space, but at scale 0.1 its square is 1e-8 and the capsule
    // counts as a point.
    if (vxDistanceSq3(q0, q1) < kVxEpsilon) return aabbPointDistanceSq(s.box, q0) <= rr * rr;
    return segmentAABBDistanceSq(s.box, VxLineSegment{q0, q1}) <= rr * rr;
}

// Zero counts as positive, so the result is never 0 and a corner choice built on it always lands
// on a real corner instead of a face centre.
float sgn(float v) { return v < 0.0f ? -1.0f : 1.0f; }

// The parameter t is a distance from p0, not a fraction: on a segment of length 4, t = 1 gives the
// point a quarter of the way along.
VxVector4 pointAt(const VxLineSegment& s, float t) {
    const VxVector4 d = vxSub3(s.p1, s.p0);
    const float len = vxLength3(d);
    // Written as a negated comparison so that a NaN length also ends here instead of reaching the
    // division.
    if (!(len > 0.0f)) return VxVector4{s.p0.x, s.p0.y, s.p0.z, 0.0f};
    return vxMad3(s.p0, d, t / len);
}

}  // namespace

// --- spheres -----------------------------------------------------------------------

bool testSphereSphere(const VxSphere& a, const VxSphere& b) { return sumSq(a.r, b.r) >= vxDistanceSq3(a.pos, b.pos); }

bool testAABBSphere(const VxAABB& box, const VxSphere& sphere) {
    return sphere.r * sphere.r >= aabbPointDistanceSq(box, sphere.pos);
}

// The sphere's centre goes into box space and its radius is scaled to match; the box itself stays
// fixed at [-extent, +extent].
bool testSphereOBB(const VxSphere& sphere, const VxOBB& box) {
    const BoxSpace s = boxSpace(box);
    const float rr = sphere.r * s.radiusScale;
    return aabbPointDistanceSq(s.box, vxTransformPoint(sphere.pos, s.inv)) <= rr * rr;
}

bool testOBBSphere(const VxOBB& box, const VxSphere& sphere) { return testSphereOBB(sphere, box); }

bool testCapsuleSphere(const VxCapsule& capsule, const VxSphere& sphere) {
    const float rr = sumSq(capsule.r, sphere.r);
    if (isDegenerate(capsule)) return rr >= vxDistanceSq3(capsule.p0, sphere.pos);
    return rr >= segmentPointDistanceSq(axisOf(capsule), sphere.pos);
}

bool testSphereSegment(const VxSphere& sphere, const VxLineSegment& seg) {
    return sphere.r * sphere.r >= segmentPointDistanceSq(seg, sphere.pos);
}

bool testSphereRay(const VxSphere& sphere, const VxRay& ray) {
    return sphere.r * sphere.r >= rayPointDistanceSq(ray, sphere.pos);
}

bool testSphereLine(const VxSphere& sphere, const VxLine& line) {
    return sphere.r * sphere.r >= linePointDistanceSq(line, sphere.pos);
}

// --- capsules ------------------------------------------------------------------------

bool testCapsuleCapsule(const VxCapsule& a, const VxCapsule& b) {
    // The two radii are moved onto one side, which reduces the test to the distance between the
    // two axes. The four cases that follow differ only in which axis has shrunk to a point.
    const float rr = sumSq(a.r, b.r);
    const bool da = isDegenerate(a), db = isDegenerate(b);
    if (da && db) return rr >= vxDistanceSq3(a.p0, b.p0);
    if (da) return rr >= segmentPointDistanceSq(axisOf(b), a.p0);
    if (db) return rr >= segmentPointDistanceSq(axisOf(a), b.p0);
    // Only the distance matters here, so null is passed for both closest-point parameters.
    return rr >= segmentSegmentClosest(axisOf(a), axisOf(b), nullptr, nullptr, kVxShapeParallel);
}

bool testAABBCapsule(const VxAABB& box, const VxCapsule& capsule) {
    const float rr = capsule.r * capsule.r;
    if (isDegenerate(capsule)) return rr >= aabbPointDistanceSq(box, capsule.p0);
    return rr >= segmentAABBDistanceSq(box, axisOf(capsule));
}

bool testCapsuleOBB(const VxCapsule& capsule, const VxOBB& box) {
    // The zero-length decision is made on the world-space axis. Such a capsule becomes a sphere at
    // p0, its radius passed as the fourth number of the sphere's initialiser.
    if (isDegenerate(capsule))
        return testSphereOBB(VxSphere{{capsule.p0.x, capsule.p0.y, capsule.p0.z, capsule.r}}, box);
    return testOBBCapsule(box, capsule);
}

// Both ends are transformed separately, so the axis stays straight in box space and the capsule
// can be measured as a segment plus one scaled radius.
bool testOBBCapsule(const VxOBB& box, const VxCapsule& capsule) {
    const BoxSpace s = boxSpace(box);
    return capsuleInBoxSpace(s, vxTransformPoint(capsule.p0, s.inv), vxTransformPoint(capsule.p1, s.inv), capsule.r);
}

bool testCapsuleSegment(const VxCapsule& capsule, const VxLineSegment& seg) {
    const float rr = capsule.r * capsule.r;
    if (isDegenerate(capsule)) return rr >= segmentPointDistanceSq(seg, capsule.p0);
    return rr >= segmentSegmentClosest(axisOf(capsule), seg, nullptr, nullptr, kVxShapeParallel);
}

bool testCapsuleRay(const VxCapsule& capsule, const VxRay& ray) {
    const float rr = capsule.r * capsule.r;
    if (isDegenerate(capsule)) return rr >= rayPointDistanceSq(ray, capsule.p0);
    return rr >= segmentRayClosest(ray, axisOf(capsule), nullptr, nullptr, kVxShapeParallel);
}

bool testCapsuleLine(const VxCapsule& capsule, const VxLine& line) {
    const float rr = capsule.r * capsule.r;
    if (isDegenerate(capsule)) return rr >= linePointDistanceSq(line, capsule.p0);
    return rr >= segmentLineClosest(axisOf(capsule), line, nullptr, nullptr, kVxShapeParallel);
}

bool testCapsulePlane(const VxCapsule& capsule, const VxPlane& plane) {
    const float m = sideOfPlane(plane, capsule.p0);
    // A point-like capsule uses the absolute distance, so far behind the plane it does not
    // overlap, unlike the longer capsules below.
    if (isDegenerate(capsule)) return capsule.r >= std::fabs(m);
    const VxVector4 axis = vxSub3(capsule.p1, capsule.p0);
    const float len = vxLength3(axis);
    // Dividing by the length makes d the height gained per unit of distance along the axis, so t
    // below is a distance that can be compared with len.
    const float d = vxDot3(plane.normal, axis) / len;
    // The axis runs along the plane, so both ends have nearly the same height and p0 stands for
    // both. The comparison is signed: a height of -5 passes with any radius of zero or more.
    if (std::fabs(d) < kVxShapeParallel) return capsule.r >= m;
    // Distance from p0 to where the axis line meets the plane. With m = 3, d = -0.5 and len = 4, t
    // is 6, past the end; p1 then has height 1 and the capsule overlaps when its radius is at
    // least 1.
    const float t = -m / d;
    // The line crosses the plane before p0, so the axis moves away from the plane and p0 is the
    // end nearest to it.
    if (t < 0.0f) return capsule.r >= m;
    if (t <= len) return true;
    return capsule.r >= sideOfPlane(plane, capsule.p1);
}

// --- boxes ------------------------------------------------------------------------------

namespace nOverlapOBBPair {

// Keeps the part of a closed polygon with n . p <= limit. out needs count + 1 points.
int clipBelow(const VxVector4* in, int count, const VxVector4& n, float limit, VxVector4* out) {
    // The points must be in order around the polygon, as each one is joined to the next and the
    // last to the first. The arrays in and out must not be the same, since input points are still
    // read after output is written. An empty polygon skips the loop and gives 0.
    int m = 0;
    for (int i = 0; i < count; ++i) {
        const VxVector4& p = in[i];
        const VxVector4& q = in[(i + 1) % count];
        const float dp = vxDot3(n, p) - limit, dq = vxDot3(n, q) - limit;
        if (dp <= 0.0f) out[m++] = p;
        // Both signs must be strict: a point exactly on the limit is already kept by the line
        // above and would otherwise be written twice. The crossing is found by proportion, so dp =
        // -1 and dq = 3 give a quarter of the way from p to q.
        if ((dp < 0.0f && dq > 0.0f) || (dp > 0.0f && dq < 0.0f)) out[m++] = vxMad3(p, vxSub3(q, p), dp / (dp - dq));
    }
    return m;
}

// A box as three axis directions, a centre and half sizes in world space, the form the box pair
// routines work on instead of the matrix.
struct BoxAxes {
    VxVector4 axis[3];
    VxVector4 centre;
    float e[3];
};

BoxAxes axesOf(const VxOBB& box) {
    BoxAxes b;
    for (int i = 0; i < 3; ++i) {
        const VxVector4 row = vxRow(box.coord, i);
        const float len = std::sqrt(vxDot4(row, row));
        // Unit axes make a dot product with them a distance along the box. A row of almost no
        // length is kept as it is, to avoid dividing by nearly zero.
        b.axis[i] = len < kVxEpsilon ? vxXYZ(row) : VxVector4{row.x / len, row.y / len, row.z / len, 0.0f};
    }
    b.centre = vxXYZ(vxRow(box.coord, 3));
    b.e[0] = box.extent.x;
    b.e[1] = box.extent.y;
    b.e[2] = box.extent.z;
    return b;
}

// Bit k of bits picks the positive end of axis k, so 0 is the all-negative corner and 5 is
// positive on axes 0 and 2. cornerFaces and the edge list in closestBoxPoints rely on the same
// numbering.
VxVector4 corner(const BoxAxes& b, int bits) {
    VxVector4 p = b.centre;
    for (int k = 0; k < 3; ++k) p = vxMad3(p, b.axis[k], (bits >> k & 1) ? b.e[k] : -b.e[k]);
    return p;
}

// Nearest point of the box to p, in the box's own frame of unit axes.
VxVector4 nearestOnBox(const BoxAxes& b, const VxVector4& p) {
    const VxVector4 d = vxSub3(p, b.centre);
    VxVector4 q = b.centre;
    // Each coordinate is clamped on its own, which is valid because the axes are at right angles.
    // A point inside the box is returned unchanged, up to rounding.
    for (int k = 0; k < 3; ++k) q = vxMad3(q, b.axis[k], vxClampf(vxDot3(d, b.axis[k]), -b.e[k], b.e[k]));
    return q;
}

// Closest points of two box edges (neither of zero length unless the box
// is flat): squared distance, the points written.
float edgeEdgeClosest(const VxLineSegment& x, const VxLineSegment& y, VxVector4* px, VxVector4* py) {
    const VxVector4 d1 = vxSub3(x.p1, x.p0), d2 = vxSub3(y.p1, y.p0), r = vxSub3(x.p0, y.p0);
    const float a = vxDot3(d1, d1), e = vxDot3(d2, d2), f = vxDot3(d2, r);
    float s = 0.0f, t = 0.0f;
    // Both edges are points, so s and t stay 0 and the start points are the answer.
    if (a <= kVxEpsilon && e <= kVxEpsilon) {
    } else if (a <= kVxEpsilon) {
        t = vxClampf(f / e, 0.0f, 1.0f);
    } else {
        const float c = vxDot3(d1, r);
        if (e <= kVxEpsilon) {
            s = vxClampf(-c / a, 0.0f, 1.0f);
        } else {
            const float b = vxDot3(d1, d2), denom = a * e - b * b;
            // A zero denominator means parallel edges, where many pairs are equally near; s = 0
            // picks one and t is then fitted to it.
            s = denom > 0.0f ? vxClampf((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            // Once t is clamped, the old s no longer belongs to it and must be found again for
            // that end. For x from (0,0) to (4,0) and y from (5,1) to (5,3), t comes out as -0.5
            // and becomes 0, s is 1, and the squared distance is 2.
            if (t < 0.0f) {
                t = 0.0f;
                s = vxClampf(-c / a, 0.0f, 1.0f);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = vxClampf((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    *px = vxMad3(x.p0, d1, s);
    *py = vxMad3(y.p0, d2, t);
    return vxDistanceSq3(*px, *py);
}

// Faces of box a with some point of box b strictly in front of them: bit
// 2k for the -a_k face, 2k + 1 for the +a_k face.
unsigned frontFaces(const BoxAxes& a, const BoxAxes& b) {
    // Box b is reduced to its half width along each axis of a. If a has extent 1, the centre of b
    // lies at 3 and its half width is 1, then b reaches 4 and sets the + bit, while -3 + 1 = -2
    // leaves the - bit clear.
    const VxVector4 t = vxSub3(b.centre, a.centre);
    unsigned mask = 0;
    for (int k = 0; k < 3; ++k) {
        float reach = 0.0f;
        for (int j = 0; j < 3; ++j) reach += b.e[j] * std::fabs(vxDot3(a.axis[k], b.axis[j]));
        const float c = vxDot3(t, a.axis[k]);
        if (c + reach > a.e[k]) mask |= 2u << (2 * k);
        if (-c + reach > a.e[k]) mask |= 1u << (2 * k);
    }
    return mask;
}

// The faces (front-face bits) that meet at a corner.
unsigned cornerFaces(int bits) {
    // Uses the same bit layout as frontFaces, so the two masks can be combined with &. Corner 5
    // gives 2 + 4 + 32 = 38.
    unsigned m = 0;
    for (int k = 0; k < 3; ++k) m |= ((bits >> k & 1) ? 2u : 1u) << (2 * k);
    return m;
}

// Exact closest points of two separated boxes: the corners of each against
// the other box, and the edge pairs. The closest pair's direction lies in
// the normal cone of each box's feature, so a feature none of whose faces
// has the other box in front of it cannot carry it and is skipped. Returns
// the squared distance.
float closestBoxPoints(const BoxAxes& a, const BoxAxes& b, VxVector4* pa, VxVector4* pb) {
    // Each box is judged against the other, so the skipping below is done separately for the
    // features of a and those of b.
    const unsigned frontA = frontFaces(a, b), frontB = frontFaces(b, a);
    VxVector4 ca[8], cb[8];
    for (int c = 0; c < 8; ++c) {
        ca[c] = corner(a, c);
        cb[c] = corner(b, c);
    }
    // The corner tests run before the edge pairs so that best is already small when the cheap
    // bound below is used to skip pairs.
    float best = kVxFloatMax;
    for (int c = 0; c < 8; ++c) {
        if (cornerFaces(c) & frontA) {
            const VxVector4 q = nearestOnBox(b, ca[c]);
            const float d = vxDistanceSq3(ca[c], q);
            if (d < best) {
                best = d;
                *pa = ca[c];
                *pb = q;
            }
        }
        if (cornerFaces(c) & frontB) {
            const VxVector4 q = nearestOnBox(a, cb[c]);
            const float d = vxDistanceSq3(cb[c], q);
            // The roles are swapped in this half: the corner belongs to b, so the point found on a
            // goes to pa.
            if (d < best) {
                best = d;
                *pa = q;
                *pb = cb[c];
            }
        }
    }
    VxLineSegment ea[12], eb[12];
    int na = 0, nb = 0;
    for (int k = 0; k < 3; ++k)
        for (int bits = 0; bits < 8; ++bits) {
            // Only corners with bit k clear start an edge along axis k, and setting that bit gives
            // its other end. That makes four edges per axis, twelve in total, each listed once.
            if (bits >> k & 1) continue;
            // The two faces along the edge: those of the other two axes.
            const unsigned faces = cornerFaces(bits) & ~(3u << (2 * k));
            if (faces & frontA) ea[na++] = VxLineSegment{ca[bits], ca[bits | 1 << k]};
            if (faces & frontB) eb[nb++] = VxLineSegment{cb[bits], cb[bits | 1 << k]};
        }
    // Each edge as its midpoint and half length: a pair whose spheres lie
    // farther apart than the best so far cannot beat it.
    VxVector4 ma[12], mb[12];
    float ha[12], hb[12];
    for (int i = 0; i < na; ++i) {
        ma[i] = vxScale(vxAdd(ea[i].p0, ea[i].p1), 0.5f);
        ha[i] = 0.5f * std::sqrt(vxDistanceSq3(ea[i].p0, ea[i].p1));
    }
    for (int j = 0; j < nb; ++j) {
        mb[j] = vxScale(vxAdd(eb[j].p0, eb[j].p1), 0.5f);
        hb[j] = 0.5f * std::sqrt(vxDistanceSq3(eb[j].p0, eb[j].p1));
    }
    for (int i = 0; i < na; ++i)
        for (int j = 0; j < nb; ++j) {
            const float lower = std::sqrt(vxDistanceSq3(ma[i], mb[j])) - ha[i] - hb[j];
            // The sign is checked first because squaring would hide it: a bound of -3 means the
            // spheres overlap and rules nothing out, yet its square of 9 could exceed best.
            if (lower > 0.0f && lower * lower >= best) continue;
            VxVector4 x, y;
            const float d = edgeEdgeClosest(ea[i], eb[j], &x, &y);
            if (d < best) {
                best = d;
                *pa = x;
                *pb = y;
            }
        }
    return best;
}

// Best of three face values: the third when at least the larger of the
// others, else the first when strictly above the second.
int bestOfThree(const float s[3]) {
    // The order of the comparisons settles ties: {-1, -1, -2} gives 1 and {-1, -2, -1} gives 2.
    // Changing it would change which face is reported for symmetric poses.
    if (s[2] >= std::fmax(s[0], s[1])) return 2;
    return s[0] > s[1] ? 0 : 1;
}

// The separating-axis values of a box pair: each box's three faces and the
// nine edge pairs, with the best face of each box and the offset between
// their centres.
struct PairAxes {
    // Copies of both boxes in axis form, so the later contact steps need only this record.
    BoxAxes a, b;
    VxVector4 t;
    // Positive values are gaps along the face normal, negative ones are overlap depths; the
    // largest value is therefore the axis of least overlap.
    float sA[3], sB[3];
    // Not divided by the length of the cross axis. The sign is right as it stands, but the size is
    // comparable with sA and sB only after the division in chooseContactAxis.
    float edge[3][3];
    int ia = 0, ib = 0;
};

// Fills the pair's values; answers whether no axis separates the boxes.
// With `early` the first separating axis answers at once.
bool measureAxes(const VxOBB& boxA, const VxOBB& boxB, bool early, PairAxes* p) {
    const BoxAxes& a = p->a = axesOf(boxA);
    const BoxAxes& b = p->b = axesOf(boxB);
    const VxVector4 t = p->t = vxSub3(b.centre, a.centre);
    float ar[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) ar[i][j] = std::fabs(vxDot3(a.axis[i], b.axis[j]));
    bool overlap = true;
    for (int i = 0; i < 3; ++i) {
        // Distance between the centres along the axis, less the half widths of both boxes. Centres
        // 5 apart with half widths 2 and 2 leave a gap of 1; centres 3 apart give -1.
        p->sA[i] =
            std::fabs(vxDot3(t, a.axis[i])) - (a.e[i] + b.e[0] * ar[i][0] + b.e[1] * ar[i][1] + b.e[2] * ar[i][2]);
        p->sB[i] =
            std::fabs(vxDot3(t, b.axis[i])) - (b.e[i] + a.e[0] * ar[0][i] + a.e[1] * ar[1][i] + a.e[2] * ar[2][i]);
    }
    p->ia = bestOfThree(p->sA);
    p->ib = bestOfThree(p->sB);
    // Strictly greater than zero, so boxes that just touch count as overlapping.
    if (p->sA[p->ia] > 0.0f || p->sB[p->ib] > 0.0f) {
        if (early) return false;
        overlap = false;
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Parallel axes give a zero cross product, and the value is then 0 - 0, which does not
            // count as a separation. The face axes cover that case.
            const VxVector4 c = vxCross3(a.axis[i], b.axis[j]);
            float ra = 0.0f, rb = 0.0f;
            for (int k = 0; k < 3; ++k) {
                ra += a.e[k] * std::fabs(vxDot3(a.axis[k], c));
                rb += b.e[k] * std::fabs(vxDot3(b.axis[k], c));
            }
            p->edge[i][j] = std::fabs(vxDot3(t, c)) - (ra + rb);
            if (p->edge[i][j] > 0.0f) {
                // On an early return the rest of edge stays unset, so the record must not be used
                // for contacts.
                if (early) return false;
                overlap = false;
            }
        }
    return overlap;
}

// Both results from a point on each box: the normal from the first to the
// second (left as the difference when they meet) and their distance.
void answerPoints(const VxVector4& pa, const VxVector4& pb, u8 hit, VxHitResult* resultA, VxHitResult* resultB) {
    VxVector4 n = vxSub3(pb, pa);
    const float d = vxLength3(n);
    // When the points nearly coincide there is no direction to normalise, and dividing by d would
    // blow up the rounding error.
    if (d >= kVxEpsilon) n = vxScale(n, 1.0f / d);
    resultA->setHitResult(pa, n, d, 0.0f, hit);
    resultB->setHitResult(pb, vxScale(n, -1.0f), d, 0.0f, hit);
}

// Apart: the exact closest points of the two boxes.
bool answerApart(const PairAxes& p, VxHitResult* resultA, VxHitResult* resultB) {
    // The centres are starting values, so both points are defined even if no candidate pair is
    // accepted.
    VxVector4 pa = p.a.centre, pb = p.b.centre;
    closestBoxPoints(p.a, p.b, &pa, &pb);
    answerPoints(pa, pb, 0, resultA, resultB);
    return false;
}

// The contact axis of an overlapping pair: a face of either box (1-3 for the
// first box's, 4-6 for the second's) unless an edge pair separates clearly
// less; the normal points from the first box towards the second.
struct ContactAxis {
    VxVector4 n;
    bool useEdge = false;
    int faceId = 1, ei = 0, ej = 0;
    float edgeDepth = 0.0f;
};

ContactAxis chooseContactAxis(const PairAxes& p) {
    ContactAxis c;
    float bestFace = p.sA[p.ia];
    c.faceId = p.ia + 1;
    // Strict, so on a tie the first box keeps the reference face.
    if (p.sB[p.ib] > bestFace) {
        bestFace = p.sB[p.ib];
        c.faceId = p.ib + 4;
    }
    float bestEdge = -kVxFloatMax;
    bool edgeChosen = false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const float len = vxLengthSq3(vxCross3(p.a.axis[i], p.b.axis[j]));
            // For unit axes this is the squared sine of their angle, so pairs within about 0.001
            // radian of parallel are left out; dividing by so short a length would magnify
            // rounding error.
            if (len <= kCrossAxisMinSq) continue;
            const float v = p.edge[i][j] / std::sqrt(len);
            if (v > bestEdge) {
                bestEdge = v;
                edgeChosen = true;
                c.ei = i;
                c.ej = j;
            } else if (v == bestEdge) {
                // An exact tie between two edge pairs withdraws the edge choice, and a face
                // decides unless a later pair is strictly better than both.
                edgeChosen = false;
            }
        }
    // The values are zero or negative for overlapping boxes, so the factor makes the edge value
    // worse. With the face at -1, an edge at -0.9 becomes -0.945 and wins, while one at -0.97
    // becomes -1.0185 and loses.
    c.useEdge = edgeChosen && bestFace < kFaceAxisBias * bestEdge;
    c.edgeDepth = bestEdge;
    if (c.useEdge) {
        c.n = vxNormalize3(vxCross3(p.a.axis[c.ei], p.b.axis[c.ej]));
    } else {
        c.n = vxNormalize3(c.faceId <= 3 ? p.a.axis[c.faceId - 1] : p.b.axis[c.faceId - 4]);
    }
    // The sign of an axis or a cross product is arbitrary, so it is turned to agree with the
    // offset from the first centre to the second. The contact steps rely on this to pick the
    // facing features.
    if (vxDot3(p.t, c.n) < 0.0f) c.n = vxScale(c.n, -1.0f);
    return c;
}

// Edge against edge: the closest points of the two edges that meet.
bool answerEdgeContact(const PairAxes& p, const ContactAxis& c, VxHitResult* resultA, VxHitResult* resultB) {
    const BoxAxes &a = p.a, &b = p.b;
    // Each midpoint is moved from the centre to the touching edge: along the two axes other than
    // the edge's own, box A goes towards the normal and box B against it.
    VxVector4 midA = a.centre, midB = b.centre;
    for (int k = 0; k < 3; ++k) {
        if (k != c.ei) midA = vxMad3(midA, a.axis[k], a.e[k] * sgn(vxDot3(a.axis[k], c.n)));
        if (k != c.ej) midB = vxMad3(midB, b.axis[k], -b.e[k] * sgn(vxDot3(b.axis[k], c.n)));
    }
    const VxLineSegment edgeA{vxMad3(midA, a.axis[c.ei], a.e[c.ei]), vxMad3(midA, a.axis[c.ei], -a.e[c.ei])};
    const VxLineSegment edgeB{vxMad3(midB, b.axis[c.ej], -b.e[c.ej]), vxMad3(midB, b.axis[c.ej], b.e[c.ej])};
    float s = 0.0f, u = 0.0f;
    segmentSegmentClosest(edgeA, edgeB, &s, &u, kVxShapeParallel);
    // The parameters are distances along the edges, which is what pointAt expects. The stored
    // distance is the edge value, zero or negative for an overlapping pair.
    resultA->setHitResult(pointAt(edgeA, s), c.n, c.edgeDepth, 0.0f, 1);
    resultB->setHitResult(pointAt(edgeB, u), vxScale(c.n, -1.0f), c.edgeDepth, 0.0f, 1);
    return true;
}

// Face contact: the incident face of the other box clipped by the reference box.
bool answerFaceContact(const PairAxes& p, const ContactAxis& c, VxHitResult* resultA, VxHitResult* resultB) {
    const VxVector4 n = c.n, negN = vxScale(c.n, -1.0f);
    const bool refIsA = c.faceId <= 3;
    const BoxAxes& ref = refIsA ? p.a : p.b;
    const BoxAxes& inc = refIsA ? p.b : p.a;
    const int refAxis = refIsA ? c.faceId - 1 : c.faceId - 4;
    // The normal runs from the first box to the second, so it must be reversed when the second box
    // supplies the reference face.
    const VxVector4 nRef = refIsA ? n : negN;  // outward normal of the reference face
    int incAxis = 0;
    float bestDot = -1.0f;
    for (int k = 0; k < 3; ++k) {
        // The incident face is the one most nearly parallel to the reference face, found by the
        // largest absolute dot product; faceSign then picks the side that looks back at the
        // reference box.
        const float dd = std::fabs(vxDot3(inc.axis[k], nRef));
        if (dd > bestDot) {
            bestDot = dd;
            incAxis = k;
        }
    }
    const float faceSign = vxDot3(inc.axis[incAxis], nRef) > 0.0f ? -1.0f : 1.0f;
    const int u1 = (incAxis + 1) % 3, u2 = (incAxis + 2) % 3;
    VxVector4 faceCentre = vxMad3(inc.centre, inc.axis[incAxis], faceSign * inc.e[incAxis]);
    VxVector4 quad[4];
    // The signs walk around the face, (1,1), (-1,1), (-1,-1), (1,-1), as clipBelow needs
    // neighbouring corners in sequence.
    const float su[4] = {1.0f, -1.0f, -1.0f, 1.0f}, sv[4] = {1.0f, 1.0f, -1.0f, -1.0f};
    for (int k = 0; k < 4; ++k)
        quad[k] = vxMad3(vxMad3(faceCentre, inc.axis[u1], su[k] * inc.e[u1]), inc.axis[u2], sv[k] * inc.e[u2]);
    // Five clips at most, four for the side planes and one for the face, each adding at most one
    // point to a convex polygon: 4 + 5 = 9 points, which fits in 16.
    VxVector4 bufA[16], bufB[16];
    int count = 4;
    for (int k = 0; k < 4; ++k) bufA[k] = quad[k];
    VxVector4* cur = bufA;
    VxVector4* next = bufB;
    for (int k = 0; k < 3 && count > 0; ++k) {
        // The axis of the reference face itself is left out, so only the four side planes around
        // that face cut here.
        if (k == refAxis) continue;
        const float off = vxDot3(ref.axis[k], ref.centre);
        count = clipBelow(cur, count, ref.axis[k], off + ref.e[k], next);
        std::swap(cur, next);
        if (count == 0) break;
        // The opposite side uses the negated axis and offset. With the centre at 5 and extent 2,
        // the first clip keeps values up to 7 and this one keeps -x <= -3, so values from 3 up.
        count = clipBelow(cur, count, vxScale(ref.axis[k], -1.0f), -off + ref.e[k], next);
        std::swap(cur, next);
    }
    // Height of the reference face along its outward normal. The last clip drops what lies in
    // front of it, leaving the part of the incident face that is inside the box.
    const float faceLimit = vxDot3(nRef, ref.centre) + ref.e[refAxis];
    if (count > 0) {
        count = clipBelow(cur, count, nRef, faceLimit, next);
        std::swap(cur, next);
    }
    int deepest = -1;
    float depth = -kVxFloatMax;
    for (int k = 0; k < count; ++k) {
        const float dd = faceLimit - vxDot3(nRef, cur[k]);
        if (dd > depth) {
            depth = dd;
            deepest = k;
        }
    }
    // The small tolerance admits points that rounding has left just in front of the face. A face
    // height of 2 and a deepest point at 1.5 give depth 0.5, stored as a distance of -0.5.
    if (deepest >= 0 && depth > -0.001f) {
        const VxVector4 pInc = cur[deepest];
        // Moving the deepest point along the normal by its depth puts it on the plane of the
        // reference face, giving the matching point on the other box.
        const VxVector4 pRef = vxMad3(pInc, nRef, depth);
        resultA->setHitResult(refIsA ? pRef : pInc, n, -depth, 0.0f, 1);
        resultB->setHitResult(refIsA ? pInc : pRef, negN, -depth, 0.0f, 1);
        return true;
    }
    // Nothing left of the incident face: its corner nearest the reference box.
    float bestD = kVxFloatMax;
    VxVector4 pInc = quad[0], pRef = quad[0];
    for (int k = 0; k < 4; ++k) {
        const VxVector4 q = nearestOnBox(ref, quad[k]);
        const float dd = vxDistanceSq3(q, quad[k]);
        if (dd <= bestD) {
            bestD = dd;
            pInc = quad[k];
            pRef = q;
        }
    }
    // The hit flag stays 1 because the axes found an overlap, though the distance written here is
    // zero or positive.
    answerPoints(refIsA ? pRef : pInc, refIsA ? pInc : pRef, 1, resultA, resultB);
    return true;
}

}  // namespace nOverlapOBBPair

bool intersectOBBOBB(const VxOBB& boxA, const VxOBB& boxB, VxHitResult* resultA, VxHitResult* resultB, bool testOnly,
                     bool contacts) {
    using namespace nOverlapOBBPair;
    // The flags are cleared before any return, so a caller that reuses its records does not see an
    // old hit.
    if (resultA) resultA->hit = 0;
    if (resultB) resultB->hit = 0;
    PairAxes p;
    // Stopping early is allowed only when no contact is wanted, because boxes that are apart need
    // the full record for their closest points.
    const bool early = testOnly || !contacts;
    const bool overlap = measureAxes(boxA, boxB, early, &p);
    if (!overlap && early) return false;
    // Past this line both records exist. Here testOnly no longer matters: an overlapping pair with
    // contacts requested still has its records filled.
    if (!contacts || !resultA || !resultB) return overlap;
    if (!overlap) return answerApart(p, resultA, resultB);
    const ContactAxis c = chooseContactAxis(p);
    return c.useEdge ? answerEdgeContact(p, c, resultA, resultB) : answerFaceContact(p, c, resultA, resultB);
}

bool testOBBOBB(const VxOBB& a, const VxOBB& b) {
    VxHitResult ra, rb;
    // The two records serve only as arguments; without contacts nothing but their hit flags is
    // written.
    return intersectOBBOBB(a, b, &ra, &rb, true, false);
}

bool testAABBOBB(const VxAABB& box, const VxOBB& obb) { return testOBBOBB(obbFromAABB(box), obb); }

bool testOBBAABB(const VxOBB& obb, const VxAABB& box) { return testAABBOBB(box, obb); }

bool testAABBSegment(const VxAABB& box, const VxLineSegment& seg) { return intersectAABBSegment(box, seg); }

bool testAABBRay(const VxAABB& box, const VxRay& ray) { return intersectAABBRay(box, ray); }

bool testAABBLine(const VxAABB& box, const VxLine& line) { return intersectAABBLine(box, line); }

bool testOBBSegment(const VxOBB& box, const VxLineSegment& seg) {
    const BoxSpace s = boxSpace(box);
    return intersectAABBSegment(s.box, VxLineSegment{vxTransformPoint(seg.p0, s.inv), vxTransformPoint(seg.p1, s.inv)});
}

bool testOBBRay(const VxOBB& box, const VxRay& ray) {
    const BoxSpace s = boxSpace(box);
    // The inverse can change the length of the direction, so it is normalised again after the
    // transform. The origin goes through as a point, the direction as a vector.
    return intersectAABBRay(s.box,
                            VxRay{vxTransformPoint(ray.from, s.inv), vxNormalize3(vxTransformVector(ray.dir, s.inv))});
}

bool testOBBLine(const VxOBB& box, const VxLine& line) {
    const BoxSpace s = boxSpace(box);
    return intersectAABBLine(
        s.box, VxLine{vxTransformPoint(line.from, s.inv), vxNormalize3(vxTransformVector(line.dir, s.inv))});
}

bool testAABBPlane(const VxAABB& box, const VxPlane& plane) {
    const VxVector4 c = vxScale(vxAdd(box.minpos, box.maxpos), 0.5f);
    const VxVector4 h = vxSub3(box.maxpos, c);
    const VxVector4& n = plane.normal;
    // The left side is the half width of the box along the normal. Both sides scale with the
    // length of the normal, so it need not be a unit vector. The absolute value means that a box
    // wholly behind the plane does not overlap.
    return std::fabs(n.x) * h.x + std::fabs(n.y) * h.y + std::fabs(n.z) * h.z >= std::fabs(sideOfPlane(plane, c));
}

bool testOBBPlane(const VxOBB& box, const VxPlane& plane) {
    const VxVector4& n = plane.normal;
    // The rows are used as they stand, so a scale in the matrix widens the box's reach along the
    // normal.
    const float r = std::fabs(vxDot3(n, vxRow(box.coord, 0))) * box.extent.x +
        std::fabs(vxDot3(n, vxRow(box.coord, 1))) * box.extent.y +
        std::fabs(vxDot3(n, vxRow(box.coord, 2))) * box.extent.z;
    return r >= std::fabs(sideOfPlane(plane, vxRow(box.coord, 3)));
}

// --- thin shapes ----------------------------------------------------------------------------

bool testSegmentSegment(const VxLineSegment& a, const VxLineSegment& b, float x) {
    // The comparison is strict and x is a squared distance: shapes 0.1 apart need x above 0.01,
    // and a distance of exactly 0 does not pass x = 0.
    return segmentSegmentClosest(a, b, nullptr, nullptr, kVxShapeParallel) < x;
}

bool testSegmentLine(const VxLineSegment& seg, const VxLine& line, float x) {
    return segmentLineClosest(seg, line, nullptr, nullptr, kVxShapeParallel) < x;
}

bool testLineSegment(const VxLine& line, const VxLineSegment& seg, float x) { return testSegmentLine(seg, line, x); }

// Has no threshold parameter of its own, so the shared epsilon is passed on when the arguments are
// swapped.
bool testSegmentRay(const VxLineSegment& seg, const VxRay& ray) { return testRaySegment(ray, seg, kVxEpsilon); }

bool testRaySegment(const VxRay& ray, const VxLineSegment& seg, float x) {
    return segmentRayClosest(ray, seg, nullptr, nullptr, kVxShapeParallel) < x;
}

bool testLineLine(const VxLine& a, const VxLine& b, float x) {
    return lineLineClosest(a, b, nullptr, nullptr, kVxShapeParallel) < x;
}

bool testLineRay(const VxLine& line, const VxRay& ray, float x) {
    return lineRayClosest(ray, line, nullptr, nullptr, kVxShapeParallel) < x;
}

bool testRayLine(const VxRay& ray, const VxLine& line, float x) { return testLineRay(line, ray, x); }

bool testRayRay(const VxRay& a, const VxRay& b, float x) {
    return rayRayClosest(a, b, nullptr, nullptr, kVxShapeParallel) < x;
}

// --- planes ---------------------------------------------------------------------------------

bool testLinePlane(const VxLine& line, const VxPlane& plane) {
    const float d = vxDot3(plane.normal, line.dir);
    // A line that is not parallel to the plane must cross it somewhere, so no position is needed;
    // a parallel one overlaps only if its starting point lies almost in the plane.
    if (std::fabs(d) >= kVxShapePlaneParallel) return true;
    return std::fabs(sideOfPlane(plane, line.from)) <= kVxEpsilon;
}

bool testSegmentPlane(const VxLineSegment& seg, const VxPlane& plane) {
    const VxVector4 dv = vxSub3(seg.p1, seg.p0);
    const float len2 = vxLengthSq3(dv);
    const float d = vxDot3(plane.normal, vxNormalize3(dv));
    if (std::fabs(d) < kVxShapePlaneParallel) return false;
    // The direction was normalised, so t is a distance and its square is compared with the squared
    // length. From height 2 straight down, t is 2, and a segment of length 3 passes with 9 >= 4.
    // The epsilon admits an end that only just reaches the plane.
    const float t = -sideOfPlane(plane, seg.p0) / d;
    return t >= 0.0f && len2 + kVxEpsilon >= t * t;
}

bool testRayPlane(const VxRay& ray, const VxPlane& plane) {
    const float d = vxDot3(plane.normal, ray.dir);
    // Unlike testLinePlane, a ray parallel to the plane is rejected even when it lies in it.
    if (std::fabs(d) < kVxShapePlaneParallel) return false;
    return -sideOfPlane(plane, ray.from) / d >= 0.0f;
}

bool testRayYPlane(const VxRayY& ray, const VxPlane& plane) {
    // The ray's direction is one number along y, so the dot product with the normal has a single
    // term; x and z of the origin still count in the plane distance below.
    const float d = ray.dir * plane.normal.y;
    if (std::fabs(d) < kVxShapePlaneParallel) return false;
    const VxVector4 from{ray.from.x, ray.from.y, ray.from.z, 0.0f};
    return -sideOfPlane(plane, from) / d >= 0.0f;
}

// --- point containment ------------------------------------------------------------------------

bool testSphereContainsPoint(const VxSphere& sphere, const VxVector4& point) {
    return sphere.r * sphere.r >= vxDistanceSq3(sphere.pos, point);
}

bool testCapsuleContainsPoint(const VxCapsule& capsule, const VxVector4& point) {
    const float rr = capsule.r * capsule.r;
    if (isDegenerate(capsule)) return rr >= vxDistanceSq3(capsule.p0, point);
    return rr >= segmentPointDistanceSq(axisOf(capsule), point);
}

bool testOBBContainsPoint(const VxOBB& box, const VxVector4& point) {
    VxMatrix inv;
    // Only the inverse is needed, as a point has no radius to scale. Points on the surface count
    // as inside.
    vxInverseOrIdentity(box.coord, &inv);
    const VxVector4 q = vxTransformPoint(point, inv);
    return std::fabs(q.x) <= box.extent.x && std::fabs(q.y) <= box.extent.y && std::fabs(q.z) <= box.extent.z;
}

bool testSegmentContainsPoint(const VxLineSegment& seg, const VxVector4& point, float x) {
    return segmentPointDistanceSq(seg, point) < x;
}

bool testRayContainsPoint(const VxRay& ray, const VxVector4& point, float x) {
    return rayPointDistanceSq(ray, point) < x;
}

bool testLineContainsPoint(const VxLine& line, const VxVector4& point, float x) {
    return linePointDistanceSq(line, point) < x;
}
