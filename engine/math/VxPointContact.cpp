/*
 * Answers whether points, lines, rays and segments meet the basic shapes, and fills an optional
 * hit record with the contact. Boxes are reduced to a frame centred on 0 and share one contact
 * routine, while spheres and capsules share another that works from a centre and a radius.
 * Oriented boxes go through the inverse of their matrix and the result is carried back. Rays that
 * miss a triangle fall back to the closest point to their origin. Nothing is kept between calls.
 */
#include "engine/math/VxPointContact.h"

#include <cmath>
#include <utility>

#include "engine/math/VxDistance.h"
#include "engine/math/VxShapeOps.h"

namespace {

// A distance in the plane and triangle tests, but compared with a squared distance in
// roundContact, where it reaches about 0.032.
constexpr float kPlaneTol = 0.001f;

// A null record is allowed, so callers that want just the flag can share the same path.
void setRecord(VxHitResult* out, const VxVector4& point, const VxVector4& normal, float separation, bool hit) {
    if (out) out->setHitResult(point, normal, separation, 0.0f, hit ? 1 : 0);
}

// Contact about a box in its own frame (centre 0, half sizes h).
bool boxLocalContact(const VxVector4& h, const VxVector4& p, VxVector4* point, VxVector4* normal, float* sep) {
    const float c[3] = {p.x, p.y, p.z};
    const float e[3] = {h.x, h.y, h.z};
    float q[3];
    bool inside = true;
    for (int i = 0; i < 3; ++i) {
        // Clamping gives the nearest box point when p is outside. If no coordinate changes, p is
        // inside or on the surface, and the nearest face must be searched for instead.
        q[i] = vxClampf(c[i], -e[i], e[i]);
        if (q[i] != c[i]) inside = false;
    }
    if (!inside) {
        *point = VxVector4{q[0], q[1], q[2], 0.0f};
        VxVector4 d = vxSub3(p, *point);
        *sep = vxLength3(d);
        *normal = vxNormalize3(d);
        return false;
    }
    int best = 0;
    float bestDist = kVxFloatMax;
    float sign = 1.0f;
    // Find the face with the least depth. For h = (1, 2, 3) and p = (0.5, 0, 0) the +x face wins
    // at 0.5, giving point (1, 0, 0), normal +x and separation -0.5. The strict comparisons settle
    // ties for the lower axis and its positive side, so the centre of a cube yields +x.
    for (int i = 0; i < 3; ++i) {
        const float up = e[i] - c[i];
        const float down = c[i] + e[i];
        if (up < bestDist) {
            bestDist = up;
            best = i;
            sign = 1.0f;
        }
        if (down < bestDist) {
            bestDist = down;
            best = i;
            sign = -1.0f;
        }
    }
    q[0] = c[0];
    q[1] = c[1];
    q[2] = c[2];
    q[best] = sign * e[best];
    float n[3] = {0.0f, 0.0f, 0.0f};
    n[best] = sign;
    *point = VxVector4{q[0], q[1], q[2], 0.0f};
    *normal = VxVector4{n[0], n[1], n[2], 0.0f};
    *sep = -bestDist;
    return true;
}

// Contact about a sphere of radius r at c; axisDir (may be zero) is the
// axis that a point on the centre takes a normal perpendicular to.
bool roundContact(const VxVector4& c, float r, const VxVector4& p, const VxVector4& axisDir, VxHitResult* out) {
    VxVector4 d = vxSub3(p, c);
    const float d2 = vxLengthSq3(d);
    VxVector4 n;
    float len = std::sqrt(d2);
    // Too close to the centre, the offset gives no reliable direction, so a fixed normal is
    // chosen: +x without an axis, otherwise one perpendicular to the axis.
    if (d2 < kPlaneTol) {
        n = VxVector4{1.0f, 0.0f, 0.0f, 0.0f};
        if (vxLengthSq3(axisDir) > 0.0f) {
            VxVector4 perp = vxCross3(axisDir, VxVector4{0.0f, 1.0f, 0.0f, 0.0f});
            // An axis parallel to y makes the first cross product vanish; crossing with x then
            // gives a usable perpendicular.
            if (vxLengthSq3(perp) < kVxEpsilon) perp = vxCross3(axisDir, VxVector4{1.0f, 0.0f, 0.0f, 0.0f});
            n = vxNormalize3(perp);
        }
        if (len < kVxEpsilon) len = 0.0f;
    } else {
        n = vxScale(d, 1.0f / len);
    }
    const bool inside = d2 <= r * r;
    // The surface point lies at radius r along n, and the separation is negative inside: distance
    // 0.5 in a sphere of radius 2 gives -1.5.
    setRecord(out, vxMad3(c, n, r), n, len - r, inside);
    return inside;
}

// Also hands the inverse back, since lineOBBEntry needs it for the direction. When the inversion
// reports 0 the identity is used, and p is then measured untransformed.
VxVector4 localOf(const VxOBB& box, const VxVector4& p, VxMatrix* inv) {
    if (vxInverseOrIdentity(box.coord, inv) == 0.0f) *inv = vxIdentity();
    VxVector4 l = vxTransformPoint(p, *inv);
    l.w = 0.0f;
    return l;
}

// The direction follows the corner order p0, p1, p2; callers that need a particular side flip it
// themselves.
VxVector4 triNormal(const VxTriangle& t) { return vxNormalize3(vxCross3(vxSub3(t.p1, t.p0), vxSub3(t.p2, t.p0))); }

}  // namespace

bool sphereContainsPoint(const VxSphere& s, const VxVector4& p) { return vxDistanceSq3(s.pos, p) <= s.r * s.r; }

bool capsuleContainsPoint(const VxCapsule& c, const VxVector4& p) {
    float d2;
    // An axis this short is treated as a sphere about p0.
    if (vxDistanceSq3(c.p0, c.p1) < kVxEpsilon)
        d2 = vxDistanceSq3(c.p0, p);
    else
        d2 = segmentPointDistanceSq(VxLineSegment{c.p0, c.p1}, p);
    return d2 <= c.r * c.r;
}

bool cylinderContainsPoint(const VxCylinder& c, const VxVector4& p) {
    const VxVector4 axis = vxSub3(c.p1, c.p0);
    const float len2 = vxLengthSq3(axis);
    const VxVector4 rel = vxSub3(p, c.p0);
    // h is not divided by the axis length, so the end planes lie at 0 and len2. With an axis of
    // length 2 and a point 1 along it and 0.5 aside, h = 2, len2 = 4 and radial2 = 1.25 - 4 / 4 =
    // 0.25.
    const float h = vxDot3(rel, axis);
    if (h < 0.0f || h > len2) return false;
    // Must come before the division by len2; a cylinder this short keeps just a radius test about
    // p0.
    if (len2 < kVxEpsilon) return vxLengthSq3(rel) <= c.r * c.r;
    const float radial2 = vxLengthSq3(rel) - h * h / len2;
    return radial2 <= c.r * c.r;
}

bool obbContainsPoint(const VxOBB& box, const VxVector4& p) {
    VxMatrix inv;
    const VxVector4 l = localOf(box, p, &inv);
    return std::fabs(l.x) <= box.extent.x && std::fabs(l.y) <= box.extent.y && std::fabs(l.z) <= box.extent.z;
}

bool segmentNearPoint(const VxLineSegment& seg, const VxVector4& p, float tolerance) {
    // The tolerance is a squared distance, so 0.01 reaches 0.1 units; the strict comparison means
    // that 0 accepts nothing.
    return segmentPointDistanceSq(seg, p) < tolerance;
}

bool aabbPointContact(const VxAABB& box, const VxVector4& p, VxHitResult* out) {
    const VxVector4 c = vxScale(vxAdd(box.minpos, box.maxpos), 0.5f);
    const VxVector4 h = vxSub3(box.maxpos, c);
    VxVector4 q, n;
    float sep;
    const bool inside = boxLocalContact(h, vxSub3(p, c), &q, &n, &sep);
    // The box frame differs from the world by a shift alone, so the normal and separation need no
    // conversion.
    setRecord(out, vxAdd(q, c), n, sep, inside);
    return inside;
}

bool obbPointContact(const VxOBB& box, const VxVector4& p, VxHitResult* out) {
    VxMatrix inv;
    const VxVector4 l = localOf(box, p, &inv);
    VxVector4 q, n;
    float sep;
    const bool inside = boxLocalContact(box.extent, l, &q, &n, &sep);
    VxVector4 wq = vxTransformPoint(q, box.coord);
    wq.w = 0.0f;
    // The normal is renormalised because coord may carry scale. The separation is passed on as
    // measured in the box frame, so it is a world distance when coord has no scale.
    setRecord(out, wq, vxNormalize3(vxTransformVector(n, box.coord)), sep, inside);
    return inside;
}

bool spherePointContact(const VxSphere& s, const VxVector4& p, VxHitResult* out) {
    return roundContact(VxVector4{s.pos.x, s.pos.y, s.pos.z, 0.0f}, s.r, p, VxVector4{0, 0, 0, 0}, out);
}

bool capsulePointContact(const VxCapsule& c, const VxVector4& p, VxHitResult* out) {
    VxVector4 closest;
    // The nearest axis point acts as the centre of a sphere, which covers the side and both round
    // ends in one call.
    segmentClosestPoint(VxLineSegment{c.p0, c.p1}, p, nullptr, &closest, nullptr);
    return roundContact(closest, c.r, p, vxNormalize3(vxSub3(c.p1, c.p0)), out);
}

bool cylinderPointContact(const VxCylinder& c, const VxVector4& p, VxHitResult* out) {
    const VxVector4 axisV = vxSub3(c.p1, c.p0);
    const float len = vxLength3(axisV);
    // A cylinder without length still needs a unit axis for the steps below, so it takes the up
    // axis.
    const VxVector4 u = len < kVxEpsilon ? VxVector4{0.0f, 1.0f, 0.0f, 0.0f} : vxScale(axisV, 1.0f / len);
    const VxVector4 rel = vxSub3(p, c.p0);
    const float h = vxDot3(rel, u);
    const VxVector4 radialV = vxMad3(rel, u, -h);
    const float radial = vxLength3(radialV);
    VxVector4 ru = radial < kVxEpsilon ? VxVector4{0, 0, 0, 0} : vxScale(radialV, 1.0f / radial);
    // On the axis there is no radial direction; any perpendicular serves, picked as in
    // roundContact.
    if (radial < kVxEpsilon) {
        VxVector4 perp = vxCross3(u, VxVector4{0.0f, 1.0f, 0.0f, 0.0f});
        if (vxLengthSq3(perp) < kVxEpsilon) perp = vxCross3(u, VxVector4{1.0f, 0.0f, 0.0f, 0.0f});
        ru = vxNormalize3(perp);
    }
    const bool inside = h >= 0.0f && h <= len && radial <= c.r;
    if (!inside) {
        // Clamping height and radius separately gives the nearest point of the solid, including
        // its rims. For length 4, radius 1, h = 6 and radial 3, the nearest point is on the rim at
        // height 4 and the separation is sqrt(2^2 + 2^2) = 2.83.
        const float hc = vxClampf(h, 0.0f, len);
        const float rc = radial < c.r ? radial : c.r;
        const VxVector4 q = vxMad3(vxMad3(c.p0, u, hc), ru, rc);
        const VxVector4 d = vxSub3(p, q);
        setRecord(out, q, vxNormalize3(d), vxLength3(d), false);
        return false;
    }
    // Inside, the nearest of side and caps wins, with ties going to the side, then to the p0 cap.
    // For length 10, radius 2, h = 1 and radial 0.5 the depths are 1, 9 and 1.5, so the p0 cap is
    // reported with separation -1.
    const float toCap0 = h, toCap1 = len - h, toSide = c.r - radial;
    if (toSide <= toCap0 && toSide <= toCap1) {
        setRecord(out, vxMad3(vxMad3(c.p0, u, h), ru, c.r), ru, -toSide, true);
    } else if (toCap0 <= toCap1) {
        setRecord(out, vxMad3(p, u, -h), vxScale(u, -1.0f), -toCap0, true);
    } else {
        setRecord(out, vxMad3(p, u, toCap1), u, -toCap1, true);
    }
    return true;
}

bool planePointContact(const VxPlane& plane, const VxVector4& p, VxHitResult* out) {
    const VxVector4 n{plane.mNormalX, plane.mNormalY, plane.mNormalZ, 0.0f};
    const float g = vxDot3(n, p) + plane.dist;
    const bool on = std::fabs(g) < kPlaneTol;
    // Unlike the solid shapes, the separation is never negative; the normal turns to the point's
    // side instead. Normal (0, 1, 0), dist -2 and a point at y = 5 give g = 3 and a surface point
    // at y = 2. The normal must have unit length for g to be a distance.
    if (out) setRecord(out, vxMad3(p, n, -g), g > 0.0f ? n : vxScale(n, -1.0f), std::fabs(g), on);
    return on;
}

bool triangleClosestPoint(const VxTriangle& t, const VxVector4& p, VxHitResult* out) {
    // Closest point by region (Voronoi regions of the corners and edges).
    const VxVector4 a = t.p0, b = t.p1, c = t.p2;
    const VxVector4 ab = vxSub3(b, a), ac = vxSub3(c, a), ap = vxSub3(p, a);
    const float d1 = vxDot3(ab, ap), d2 = vxDot3(ac, ap);
    VxVector4 q;
    bool face = false;
    if (d1 <= 0.0f && d2 <= 0.0f) {
        q = a;
    } else {
        const VxVector4 bp = vxSub3(p, b);
        const float d3 = vxDot3(ab, bp), d4 = vxDot3(ac, bp);
        const VxVector4 cp = vxSub3(p, c);
        const float d5 = vxDot3(ab, cp), d6 = vxDot3(ac, cp);
        // vc, vb and va are the unscaled barycentric weights of c, b and a; a weight of 0 or less
        // puts the point on or beyond the opposite edge.
        const float vc = d1 * d4 - d3 * d2;
        const float vb = d5 * d2 - d1 * d6;
        const float va = d3 * d6 - d5 * d4;
        if (d3 >= 0.0f && d4 <= d3) {
            q = b;
        } else if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) {
            // d1 - d3 equals the squared length of ab, so the quotient is the fraction along the
            // edge: d1 = 1 and d3 = -3 give 0.25.
            q = vxMad3(a, ab, d1 / (d1 - d3));
        } else if (d6 >= 0.0f && d5 <= d6) {
            q = c;
        } else if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) {
            q = vxMad3(a, ac, d2 / (d2 - d6));
        } else if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f) {
            q = vxMad3(b, vxSub3(c, b), (d4 - d3) / ((d4 - d3) + (d5 - d6)));
        } else {
            const float sum = va + vb + vc;
            // The weights add up to the squared length of ab x ac, so a triangle with almost no
            // area ends here and falls back to corner a instead of dividing by it.
            if (std::fabs(sum) < kVxEpsilon) {
                q = a;
            } else {
                const float inv = 1.0f / sum;
                q = vxMad3(vxMad3(a, ab, vb * inv), ac, vc * inv);
                face = true;
            }
        }
    }
    q.w = 0.0f;
    const VxVector4 d = vxSub3(p, q);
    const float dist = vxLength3(d);
    VxVector4 n = triNormal(t);
    // The record carries the face normal turned towards p, even when the closest point is on an
    // edge and the offset d points elsewhere.
    if (vxDot3(n, d) < 0.0f) n = vxScale(n, -1.0f);
    // A closest point on an edge or corner never counts as inside, even at distance 0, because
    // face is set just in the interior branch.
    const bool inside = face && dist < kPlaneTol;
    setRecord(out, q, n, dist, inside);
    return inside;
}

bool rayTriangleHit(const VxTriangle& t, const VxRay& ray, VxHitResult* out) {
    const VxVector4 n = triNormal(t);
    const float denom = vxDot3(n, ray.dir);
    // This also guards the division below. The fallback can still return true, when the ray's
    // origin itself lies on the face.
    if (std::fabs(denom) < 1.0e-5f) return triangleClosestPoint(t, ray.from, out);
    const float s = vxDot3(n, vxSub3(t.p0, ray.from)) / denom;
    if (s < 0.0f) return triangleClosestPoint(t, ray.from, out);
    const VxVector4 x = vxMad3(ray.from, ray.dir, s);
    // No plane check is needed, since x was computed to lie on the plane.
    const bool in = pointOnTriangle(t, x, false, 0.0f);
    // A crossing outside the triangle also falls back to the origin's closest point, so on a false
    // result the record describes the origin and not the crossing.
    if (!in) return triangleClosestPoint(t, ray.from, out);
    // The normal faces against the ray, and param is s in units of ray.dir. From y = 5 straight
    // down onto a triangle at y = 2, s = 3.
    if (out) out->setHitResult(x, denom < 0.0f ? n : vxScale(n, -1.0f), 0.0f, s, 1);
    return true;
}

bool pointOnTriangle(const VxTriangle& t, const VxVector4& p, bool planeCheck, float tolerance) {
    const VxVector4 n = triNormal(t);
    if (planeCheck && std::fabs(vxDot3(n, vxSub3(p, t.p0))) > tolerance) return false;
    const VxVector4* c[3] = {&t.p0, &t.p1, &t.p2};
    for (int i = 0; i < 3; ++i) {
        // With a unit edge the product below is the signed distance from the edge line, positive
        // inwards, so the limit means the same for large and small triangles.
        const VxVector4 edge = vxNormalize3(vxSub3(*c[(i + 1) % 3], *c[i]));
        const VxVector4 rel = vxSub3(p, *c[i]);
        if (vxDot3(vxCross3(edge, rel), n) < kVxShapeTriangleInside) return false;
    }
    return true;
}

bool lineAABBEntry(const VxAABB& box, const VxLine& line, VxHitResult* out) {
    const float o[3] = {line.from.x, line.from.y, line.from.z};
    const float d[3] = {line.dir.x, line.dir.y, line.dir.z};
    const float lo[3] = {box.minpos.x, box.minpos.y, box.minpos.z};
    const float hi[3] = {box.maxpos.x, box.maxpos.y, box.maxpos.z};
    float tIn = -kVxFloatMax, tOut = kVxFloatMax;
    for (int i = 0; i < 3; ++i) {
        // An almost parallel line never crosses this pair of faces usefully, so its start must
        // already lie between them.
        if (std::fabs(d[i]) < 0.001f) {
            if (o[i] < lo[i] || o[i] > hi[i]) return false;
            continue;
        }
        float t0 = (lo[i] - o[i]) / d[i], t1 = (hi[i] - o[i]) / d[i];
        if (t0 > t1) std::swap(t0, t1);
        // The line is in the box from the latest entry to the earliest exit. For x faces 0 and 1,
        // a start at x = -2 heading along +x gives 2 and 3, so tIn is 2.
        if (t0 > tIn) tIn = t0;
        if (t1 < tOut) tOut = t1;
    }
    // tIn keeps its start value when no axis had a usable direction, as for a zero dir; that is
    // reported as a miss.
    if (tIn > tOut || tIn == -kVxFloatMax) return false;
    if (out) out->setHitResult(vxMad3(line.from, line.dir, tIn), VxVector4{0, 0, 0, 0}, 0.0f, tIn, 1);
    return true;
}

bool lineOBBEntry(const VxOBB& box, const VxLine& line, VxHitResult* out) {
    VxMatrix inv;
    const VxVector4 from = localOf(box, line.from, &inv);
    // Must follow localOf, which fills inv. The direction is not renormalised, so the entry
    // parameter found in the box frame holds for the world line too.
    const VxVector4 dir = vxTransformVector(line.dir, inv);
    const VxAABB local{VxVector4{-box.extent.x, -box.extent.y, -box.extent.z, 0.0f},
                       VxVector4{box.extent.x, box.extent.y, box.extent.z, 0.0f}};
    // A local record is needed even when out is null, because lineAABBEntry writes the box-frame
    // point that is converted below.
    VxHitResult r;
    if (!lineAABBEntry(local, VxLine{from, dir}, &r)) return false;
    VxVector4 wp = vxTransformPoint(r.point, box.coord);
    wp.w = 0.0f;
    if (out) out->setHitResult(wp, VxVector4{0, 0, 0, 0}, 0.0f, r.param, 1);
    return true;
}

bool testTriangleSegment(const VxTriangle& tri, const VxLineSegment& seg) {
    // The limit applies to the squared distance and gives touching a little slack for rounding.
    return segmentTriangleDistanceSq(tri, seg) <= kVxEpsilon;
}

bool testCylinderSegment(const VxCylinder& c, const VxLineSegment& seg) {
    // Clip the segment to the slab between the end planes, then measure the
    // clipped part against the axis line.
    const VxVector4 axisV = vxSub3(c.p1, c.p0);
    const float len2 = vxLengthSq3(axisV);
    if (len2 < kVxEpsilon) return false;
    // Heights as fractions of the axis: 0 at the p0 cap and 1 at the p1 cap.
    const float h0 = vxDot3(vxSub3(seg.p0, c.p0), axisV) / len2;
    const float h1 = vxDot3(vxSub3(seg.p1, c.p0), axisV) / len2;
    float s0 = 0.0f, s1 = 1.0f;
    const float dh = h1 - h0;
    if (std::fabs(dh) < kVxEpsilon) {
        if (h0 < 0.0f || h0 > 1.0f) return false;
    } else {
        // Solve for the segment parameters at both caps. Heights -1 and 3 give dh = 4, a = 0.25
        // and b = 0.5, so the middle quarter from 0.25 to 0.5 remains.
        float a = (0.0f - h0) / dh, b = (1.0f - h0) / dh;
        if (a > b) std::swap(a, b);
        if (a > s0) s0 = a;
        if (b < s1) s1 = b;
        if (s0 > s1) return false;
    }
    const VxVector4 d = vxSub3(seg.p1, seg.p0);
    const VxLineSegment clipped{vxMad3(seg.p0, d, s0), vxMad3(seg.p0, d, s1)};
    const VxLine axis{c.p0, vxNormalize3(axisV)};
    // The endless axis line is enough here because the clipped part already lies between the caps;
    // measuring the unclipped segment would accept hits beyond them.
    return segmentLineClosest(clipped, axis, nullptr, nullptr, kVxShapeParallel) <= c.r * c.r;
}
