#include "engine/collision/VxContactQuery.h"

#include <cmath>

#include "engine/collision/VxContactQueryDetail.h"
#include "engine/math/VxDistance.h"

using namespace nContactQueryDetail;

// --- validity ----------------------------------------------------------------------

bool contactPointValid(const VxVector4& p) { return finite3(p); }
bool contactShapeValid(const VxSphere& s) { return finite3(s.pos) && std::isfinite(s.r) && s.r >= 0.0f; }
bool contactShapeValid(const VxCapsule& c) {
    return finite3(c.p0) && finite3(c.p1) && std::isfinite(c.r) && c.r >= 0.0f;
}
bool contactShapeValid(const VxCylinder& c) {
    return finite3(c.p0) && finite3(c.p1) && std::isfinite(c.r) && c.r >= 0.0f;
}
bool contactShapeValid(const VxAABB& b) {
    return finite3(b.minpos) && finite3(b.maxpos) && b.minpos.x <= b.maxpos.x && b.minpos.y <= b.maxpos.y &&
        b.minpos.z <= b.maxpos.z;
}
bool contactShapeValid(const VxOBB& b) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!std::isfinite(b.coord.m[r][c])) return false;
    return finite3(b.extent) && b.extent.x >= 0.0f && b.extent.y >= 0.0f && b.extent.z >= 0.0f;
}
bool contactShapeValid(const VxTriangle& t) { return finite3(t.p0) && finite3(t.p1) && finite3(t.p2); }
bool contactShapeValid(const VxLineSegment& s) { return finite3(s.p0) && finite3(s.p1); }
bool contactShapeValid(const VxLine& l) { return finite3(l.from) && finite3(l.dir); }
bool contactShapeValid(const VxRay& r) { return finite3(r.from) && finite3(r.dir); }
bool contactShapeValid(const VxPlane& p) { return finite3(p.normal) && std::isfinite(p.dist); }
bool contactShapeValid(const VxPlaneXZ& p) { return std::isfinite(p.dist); }

VxVector4 contactPerpendicular(const VxVector4& u) {
    VxVector4 r{1.0f, 0.0f, 0.0f, 0.0f};
    if (std::fabs(vxDot3(u, r)) > 0.999f) r = VxVector4{0.0f, 1.0f, 0.0f, 0.0f};
    return vxNormalize3(vxCross3(vxCross3(u, r), u));
}

namespace nContactQuerySphere {

bool capsuleIsPoint(const VxCapsule& c) { return vxDistanceSq3(c.p1, c.p0) < kEps; }

VxLineSegment axisOf(const VxCapsule& c) { return VxLineSegment{c.p0, c.p1}; }

VxVector4 unitAxis(const VxVector4& p0, const VxVector4& p1) { return unitOrKeep(vxSub3(p1, p0)); }

bool sphereSphere(const VxVector4& ca, float ra, const VxVector4& cb, float rb, VxHitResult* resultA,
                  VxHitResult* resultB) {
    const VxVector4 d = vxSub3(cb, ca);
    const float d2 = vxLengthSq3(d);
    const float reach = ra + rb;
    const bool hit = d2 <= reach * reach;
    VxVector4 n{1.0f, 0.0f, 0.0f, 0.0f};
    float dist = 0.0f;
    if (d2 >= kNear) {
        dist = std::sqrt(d2);
        n = scale3(d, 1.0f / dist);
    }
    const float sep = dist - reach;
    put(resultA, vxMad3(ca, n, ra), n, sep, hit);
    put(resultB, vxMad3(cb, n, -rb), neg3(n), sep, hit);
    return hit;
}

// The sphere's record against a line-like shape whose nearest point is q.
bool sphereNear(const VxSphere& sphere, float d2, const VxVector4& q, const VxVector4& dir, VxHitResult* result) {
    const float dist = std::sqrt(d2);
    // A centre on the line has no direction toward it: take the line's perpendicular.
    const VxVector4 n = dist >= kEps ? scale3(vxSub3(q, sphere.pos), 1.0f / dist) : contactPerpendicular(dir);
    const bool hit = dist <= sphere.r;
    put(result, vxMad3(sphere.pos, n, sphere.r), n, dist - sphere.r, hit);
    return hit;
}

bool capsuleNear(const VxCapsule& c, float d2, const VxVector4& q, const VxVector4& o, const VxVector4& u,
                 VxHitResult* result) {
    const VxVector4 n = d2 < kNear ? contactPerpendicular(u) : scale3(vxSub3(o, q), 1.0f / std::sqrt(d2));
    const float sep = std::sqrt(d2) - c.r;
    const bool hit = sep <= 0.0f;
    put(result, vxMad3(q, n, c.r), n, sep, hit);
    return hit;
}

}  // namespace nContactQuerySphere

using namespace nContactQuerySphere;

// --- spheres ----------------------------------------------------------------------------

bool collideSphereSphere(const VxSphere& a, const VxSphere& b, VxHitResult* resultA, VxHitResult* resultB) {
    if (!contactShapeValid(a) || !contactShapeValid(b)) return false;
    return sphereSphere(a.pos, a.r, b.pos, b.r, resultA, resultB);
}

bool collideSpherePoint(const VxSphere& sphere, const VxVector4& point, VxHitResult* result) {
    if (!contactShapeValid(sphere) || !contactPointValid(point)) return false;
    return sphereSphere(sphere.pos, sphere.r, point, 0.0f, result, nullptr);
}

bool collideSphereLine(const VxSphere& sphere, const VxLine& line, VxHitResult* result, float* param) {
    if (!contactShapeValid(sphere) || !contactShapeValid(line)) return false;
    float t = 0.0f;
    const float d2 = linePointDistanceSq(line, sphere.pos, &t);
    if (param) *param = t;
    return sphereNear(sphere, d2, vxMad3(line.from, line.dir, t), line.dir, result);
}

bool collideSphereSegment(const VxSphere& sphere, const VxLineSegment& seg, VxHitResult* result, float* param) {
    if (!contactShapeValid(sphere) || !contactShapeValid(seg)) return false;
    float t = 0.0f;
    const float d2 = segmentPointDistanceSq(seg, sphere.pos, &t);
    if (param) *param = t;
    const VxVector4 u = unitAxis(seg.p0, seg.p1);
    return sphereNear(sphere, d2, vxMad3(seg.p0, u, t), u, result);
}

bool collideSphereRay(const VxSphere& sphere, const VxRay& ray, VxHitResult* result, float* param) {
    if (!contactShapeValid(sphere) || !contactShapeValid(ray)) return false;
    float t = 0.0f;
    const float d2 = rayPointDistanceSq(ray, sphere.pos, &t);
    if (param) *param = t;
    return sphereNear(sphere, d2, vxMad3(ray.from, ray.dir, t), ray.dir, result);
}

// --- capsules ------------------------------------------------------------------------------

bool collideCapsuleSphere(const VxCapsule& capsule, const VxSphere& sphere, VxHitResult* resultCapsule,
                          VxHitResult* resultSphere) {
    if (!contactShapeValid(capsule) || !contactShapeValid(sphere)) return false;
    if (capsuleIsPoint(capsule))
        return sphereSphere(capsule.p0, capsule.r, sphere.pos, sphere.r, resultCapsule, resultSphere);
    float t = 0.0f;
    const float d2 = segmentPointDistanceSq(axisOf(capsule), sphere.pos, &t);
    const VxVector4 u = unitAxis(capsule.p0, capsule.p1);
    const VxVector4 q = vxMad3(capsule.p0, u, t);
    VxVector4 n = vxSub3(sphere.pos, q);
    if (d2 < kNear) n = vxCross3(vxCross3(u, n), u);
    // A centre exactly on the axis leaves no direction: the axis's
    // perpendicular keeps the normal a unit vector.
    n = vxLength3(n) >= kEps ? vxNormalize3(n) : contactPerpendicular(u);
    const float sep = std::sqrt(d2) - (capsule.r + sphere.r);
    const bool hit = sep <= 0.0f;
    put(resultCapsule, vxMad3(q, n, capsule.r), n, sep, hit);
    put(resultSphere, vxMad3(sphere.pos, n, -sphere.r), neg3(n), sep, hit);
    return hit;
}

bool collideCapsuleCapsule(const VxCapsule& a, const VxCapsule& b, VxHitResult* resultA, VxHitResult* resultB) {
    if (!contactShapeValid(a) || !contactShapeValid(b)) return false;
    const bool pointA = capsuleIsPoint(a), pointB = capsuleIsPoint(b);
    if (pointA && pointB) return sphereSphere(a.p0, a.r, b.p0, b.r, resultA, resultB);
    if (pointA) {
        VxSphere s;
        s.pos = a.p0;
        s.r = a.r;
        return collideCapsuleSphere(b, s, resultB, resultA);
    }
    if (pointB) {
        VxSphere s;
        s.pos = b.p0;
        s.r = b.r;
        return collideCapsuleSphere(a, s, resultA, resultB);
    }
    float s = 0.0f, t = 0.0f;
    const float d2 = segmentSegmentClosest(axisOf(a), axisOf(b), &s, &t, kNear);
    const VxVector4 uA = unitAxis(a.p0, a.p1), uB = unitAxis(b.p0, b.p1);
    const VxVector4 qa = vxMad3(a.p0, uA, s), qb = vxMad3(b.p0, uB, t);
    const VxVector4 n = d2 < kNear ? contactPerpendicular(uA) : vxNormalize3(vxSub3(qb, qa));
    const float sep = std::sqrt(d2) - (a.r + b.r);
    const bool hit = sep <= 0.0f;
    put(resultA, vxMad3(qa, n, a.r), n, sep, hit);
    put(resultB, vxMad3(qb, n, -b.r), neg3(n), sep, hit);
    return hit;
}

bool collideCapsulePoint(const VxCapsule& capsule, const VxVector4& point, VxHitResult* result) {
    if (!contactShapeValid(capsule) || !contactPointValid(point)) return false;
    if (capsuleIsPoint(capsule)) return sphereSphere(capsule.p0, capsule.r, point, 0.0f, result, nullptr);
    float t = 0.0f;
    const float d2 = segmentPointDistanceSq(axisOf(capsule), point, &t);
    const VxVector4 u = unitAxis(capsule.p0, capsule.p1);
    return capsuleNear(capsule, d2, vxMad3(capsule.p0, u, t), point, u, result);
}

bool collideCapsuleLine(const VxCapsule& capsule, const VxLine& line, VxHitResult* result, float* param) {
    if (!contactShapeValid(capsule) || !contactShapeValid(line)) return false;
    if (capsuleIsPoint(capsule)) {
        VxSphere s;
        s.pos = capsule.p0;
        s.r = capsule.r;
        return collideSphereLine(s, line, result, param);
    }
    float s = 0.0f, t = 0.0f;
    const float d2 = segmentLineClosest(axisOf(capsule), line, &s, &t, kNear);
    if (param) *param = t;
    const VxVector4 u = unitAxis(capsule.p0, capsule.p1);
    return capsuleNear(capsule, d2, vxMad3(capsule.p0, u, s), vxMad3(line.from, line.dir, t), u, result);
}

bool collideCapsuleSegment(const VxCapsule& capsule, const VxLineSegment& seg, VxHitResult* result, float* param) {
    if (!contactShapeValid(capsule) || !contactShapeValid(seg)) return false;
    if (capsuleIsPoint(capsule)) {
        VxSphere s;
        s.pos = capsule.p0;
        s.r = capsule.r;
        return collideSphereSegment(s, seg, result, param);
    }
    float s = 0.0f, t = 0.0f;
    const float d2 = segmentSegmentClosest(axisOf(capsule), seg, &s, &t, kNear);
    if (param) *param = t;
    const VxVector4 u = unitAxis(capsule.p0, capsule.p1);
    return capsuleNear(capsule, d2, vxMad3(capsule.p0, u, s), vxMad3(seg.p0, unitAxis(seg.p0, seg.p1), t), u, result);
}

bool collideCapsuleRay(const VxCapsule& capsule, const VxRay& ray, VxHitResult* result, float* param) {
    if (!contactShapeValid(capsule) || !contactShapeValid(ray)) return false;
    if (capsuleIsPoint(capsule)) {
        VxSphere s;
        s.pos = capsule.p0;
        s.r = capsule.r;
        return collideSphereRay(s, ray, result, param);
    }
    float s = 0.0f, t = 0.0f;
    const float d2 = segmentRayClosest(ray, axisOf(capsule), &t, &s, kNear);
    if (param) *param = t;
    const VxVector4 u = unitAxis(capsule.p0, capsule.p1);
    return capsuleNear(capsule, d2, vxMad3(capsule.p0, u, s), vxMad3(ray.from, ray.dir, t), u, result);
}

// --- planes -----------------------------------------------------------------------------------

namespace nContactQueryPlane {

float side(const VxPlane& p, const VxVector4& v) { return vxDot3(p.normal, v) + p.dist; }

VxPlane planeOfXZ(const VxPlaneXZ& p) {
    VxPlane out;
    out.normal = VxVector4{0.0f, 1.0f, 0.0f, 0.0f};
    out.dist = p.dist;
    return out;
}

// The extreme-corner rule shared by the box queries: c+ farthest along n, c- along -n.
bool boxPlane(const VxVector4& cPlus, const VxVector4& cMinus, const VxPlane& plane, VxHitResult* resultBox,
              VxHitResult* resultPlane) {
    const VxVector4 n = vxXYZ(plane.normal);
    const float hp = side(plane, cPlus), hm = side(plane, cMinus);
    if ((hp > 0.0f && hm < 0.0f) || (hp < 0.0f && hm > 0.0f)) {
        if (std::fabs(hm) > std::fabs(hp)) {
            put(resultBox, cPlus, n, -hp, true);
            put(resultPlane, vxMad3(cPlus, n, -hp), neg3(n), -hp, true);
        } else {
            put(resultBox, cMinus, neg3(n), hm, true);
            put(resultPlane, vxMad3(cMinus, n, -hm), n, hm, true);
        }
        return true;
    }
    if (hp > 0.0f) {
        put(resultBox, cMinus, neg3(n), hm, false);
        put(resultPlane, vxMad3(cMinus, n, -hm), n, hm, false);
    } else {
        put(resultBox, cPlus, n, -hp, false);
        put(resultPlane, vxMad3(cPlus, n, -hp), neg3(n), -hp, false);
    }
    return false;
}

}  // namespace nContactQueryPlane

using namespace nContactQueryPlane;

bool collideSpherePlane(const VxSphere& sphere, const VxPlane& plane, VxHitResult* resultSphere,
                        VxHitResult* resultPlane) {
    if (!contactShapeValid(sphere) || !contactShapeValid(plane)) return false;
    const VxVector4 n = vxXYZ(plane.normal);
    const float h = side(plane, sphere.pos);
    const bool hit = sphere.r > std::fabs(h);
    if (h > 0.0f) {
        put(resultSphere, vxMad3(sphere.pos, n, -sphere.r), neg3(n), h - sphere.r, hit);
        put(resultPlane, vxMad3(sphere.pos, n, -h), n, h - sphere.r, hit);
    } else {
        put(resultSphere, vxMad3(sphere.pos, n, sphere.r), n, -sphere.r - h, hit);
        put(resultPlane, vxMad3(sphere.pos, n, -h), neg3(n), -sphere.r - h, hit);
    }
    return hit;
}

bool collideSpherePlaneXZ(const VxSphere& sphere, const VxPlaneXZ& plane, VxHitResult* resultSphere,
                          VxHitResult* resultPlane) {
    return contactShapeValid(plane) && collideSpherePlane(sphere, planeOfXZ(plane), resultSphere, resultPlane);
}

bool collideCapsulePlane(const VxCapsule& capsule, const VxPlane& plane, VxHitResult* resultCapsule,
                         VxHitResult* resultPlane) {
    if (!contactShapeValid(capsule) || !contactShapeValid(plane)) return false;
    if (capsuleIsPoint(capsule)) {
        VxSphere s;
        s.pos = capsule.p0;
        s.r = capsule.r;
        return collideSpherePlane(s, plane, resultCapsule, resultPlane);
    }
    VxHitResult t;
    float d0 = 0.0f, d1 = 0.0f, s = 0.0f;
    const bool crosses = collidePlaneSegment(plane, axisOf(capsule), &d0, &d1, &t, &s, 0);
    const bool hit = crosses || t.separation < capsule.r;
    const float sep = t.separation - capsule.r;
    const VxVector4 u = unitAxis(capsule.p0, capsule.p1);
    put(resultCapsule, vxMad3(vxMad3(capsule.p0, u, s), t.normal, -capsule.r), neg3(t.normal), sep, hit);
    put(resultPlane, t.point, t.normal, sep, hit);
    return hit;
}

bool collideAABBPlane(const VxAABB& box, const VxPlane& plane, VxHitResult* resultBox, VxHitResult* resultPlane) {
    if (!contactShapeValid(box) || !contactShapeValid(plane)) return false;
    VxVector4 cPlus{0.0f, 0.0f, 0.0f, 0.0f}, cMinus{0.0f, 0.0f, 0.0f, 0.0f};
    for (int k = 0; k < 3; ++k) {
        const float nk = comp(plane.normal, k);
        (&cPlus.x)[k] = nk > 0.0f ? comp(box.maxpos, k) : comp(box.minpos, k);
        (&cMinus.x)[k] = -nk > 0.0f ? comp(box.maxpos, k) : comp(box.minpos, k);
    }
    return boxPlane(cPlus, cMinus, plane, resultBox, resultPlane);
}

bool collideAABBPlaneXZ(const VxAABB& box, const VxPlaneXZ& plane, VxHitResult* resultBox, VxHitResult* resultPlane) {
    return contactShapeValid(plane) && collideAABBPlane(box, planeOfXZ(plane), resultBox, resultPlane);
}

bool collideOBBPlane(const VxOBB& box, const VxPlane& plane, VxHitResult* resultBox, VxHitResult* resultPlane) {
    if (!contactShapeValid(box) || !contactShapeValid(plane)) return false;
    const BoxFrame f = boxFrame(box);
    VxVector4 dir = toVector(plane.normal, f.inv);
    if (vxLengthSq3(plane.normal) == 0.0f) dir = VxVector4{1.0f, 1.0f, 1.0f, 0.0f};
    VxVector4 cPlus{0.0f, 0.0f, 0.0f, 0.0f}, cMinus{0.0f, 0.0f, 0.0f, 0.0f};
    for (int k = 0; k < 3; ++k) {
        const float e = comp(box.extent, k), dk = comp(dir, k);
        (&cPlus.x)[k] = dk > 0.0f ? e : -e;
        (&cMinus.x)[k] = -dk > 0.0f ? e : -e;
    }
    return boxPlane(toPoint(cPlus, box.coord), toPoint(cMinus, box.coord), plane, resultBox, resultPlane);
}

bool collideOBBPlaneXZ(const VxOBB& box, const VxPlaneXZ& plane, VxHitResult* resultBox, VxHitResult* resultPlane) {
    return contactShapeValid(plane) && collideOBBPlane(box, planeOfXZ(plane), resultBox, resultPlane);
}

bool collidePlanePoint(const VxPlane& plane, const VxVector4& point, VxHitResult* result) {
    if (!contactShapeValid(plane) || !contactPointValid(point)) return false;
    const VxVector4 n = vxXYZ(plane.normal);
    const float g = side(plane, point);
    const bool hit = std::fabs(g) < kNear;
    put(result, vxMad3(point, n, -g), g > 0.0f ? n : neg3(n), std::fabs(g), hit);
    return hit;
}

bool collidePlaneXZPoint(const VxPlaneXZ& plane, const VxVector4& point, VxHitResult* result) {
    return contactShapeValid(plane) && collidePlanePoint(planeOfXZ(plane), point, result);
}

bool collideLinePlane(const VxLine& line, const VxPlane& plane, float* param) {
    if (!contactShapeValid(line) || !contactShapeValid(plane)) return false;
    const float k = vxDot3(line.dir, plane.normal), l = side(plane, line.from);
    float t = 0.0f;
    bool hit;
    if (std::fabs(k) >= kNear) {
        t = -l / k;
        hit = true;
    } else {
        hit = std::fabs(l) <= kNear;
    }
    if (param) *param = t;
    return hit;
}

bool collideRayPlane(const VxRay& ray, const VxPlane& plane, float* param) {
    if (!contactShapeValid(ray) || !contactShapeValid(plane)) return false;
    const float k = vxDot3(ray.dir, plane.normal), l = side(plane, ray.from);
    float t = 0.0f;
    bool hit;
    if (std::fabs(k) >= kNear) {
        t = -l / k;
        hit = t >= 0.0f;
        if (!hit) t = 0.0f;
    } else {
        hit = std::fabs(l) < kNear;
    }
    if (param) *param = t;
    return hit;
}

bool collideSegmentPlaneXZ(const VxLineSegment& seg, const VxPlaneXZ& plane, float* param) {
    if (!contactShapeValid(seg) || !contactShapeValid(plane)) return false;
    const VxVector4 dv = vxSub3(seg.p1, seg.p0);
    const float len = vxLength3(dv);
    const float h0 = seg.p0.y + plane.dist, h1 = seg.p1.y + plane.dist;
    float t = 0.0f;
    bool hit;
    if (std::fabs(dv.y) < kNear) {
        hit = std::fabs(h0) < kNear;
    } else if ((h0 < 0.0f && h1 > 0.0f) || (h0 > 0.0f && h1 < 0.0f)) {
        hit = true;
        const float a0 = std::fabs(h0), a1 = std::fabs(h1);
        const bool takeP1 = a1 < a0 || (a1 == a0 && h1 < 0.0f);
        t = takeP1 ? len : 0.0f;
    } else {
        const float s = -h0 / dv.y;
        if (s < 0.0f) {
            hit = false;
        } else if (s > 1.0f) {
            hit = false;
            t = len;
        } else {
            hit = true;
            t = s * len;
        }
    }
    if (param) *param = t;
    return hit;
}

// --- shared pieces -------------------------------------------------------------------------------

bool collidePlaneSegment(const VxPlane& plane, const VxLineSegment& seg, float* d0Out, float* d1Out,
                         VxHitResult* result, float* segDist, int mode) {
    const VxVector4 n = vxXYZ(plane.normal);
    const float d0 = side(plane, seg.p0), d1 = side(plane, seg.p1);
    if (d0Out) *d0Out = d0;
    if (d1Out) *d1Out = d1;
    const VxVector4 dv = vxSub3(seg.p1, seg.p0);
    const float len = vxLength3(dv);
    if (segDist) *segDist = 0.0f;
    const VxVector4 u = len >= kEps ? scale3(dv, 1.0f / len) : VxVector4{0.0f, 0.0f, 0.0f, 0.0f};
    const auto footRecord = [&](const VxVector4& p, float d, float dist) {
        put(result, vxMad3(p, n, -d), d < 0.0f ? neg3(n) : n, std::fabs(d), false);
        if (segDist) *segDist = dist;
        return false;
    };
    if (std::fabs(vxDot3(n, u)) < kNear) {
        if (std::fabs(d0) < kNear) {
            put(result, seg.p0, n, 0.0f, true);
            return true;
        }
        return footRecord(seg.p0, d0, 0.0f);
    }
    if (mode == 0 && ((d0 < 0.0f && d1 > 0.0f) || (d1 < 0.0f && d0 > 0.0f))) {
        const float a0 = std::fabs(d0), a1 = std::fabs(d1);
        const bool takeP1 = a1 < a0 || (a1 == a0 && d1 < 0.0f);
        const VxVector4& p = takeP1 ? seg.p1 : seg.p0;
        const float d = takeP1 ? d1 : d0;
        // The normal toward that end, negated: the way back out of the plane.
        put(result, vxMad3(p, n, -d), d < 0.0f ? n : neg3(n), -std::fabs(d), true);
        if (segDist) *segDist = takeP1 ? len : 0.0f;
        return true;
    }
    const float k = -d0 / vxDot3(n, dv);
    if (k < 0.0f) return footRecord(seg.p0, d0, 0.0f);
    if (k > 1.0f) return footRecord(seg.p1, d1, len);
    put(result, vxMad3(seg.p0, dv, k), n, d0 < d1 ? d0 : d1, true);
    if (segDist) *segDist = k * len;
    return true;
}

bool closestPointsAABBPoint(const VxAABB& box, const VxVector4& point, VxHitResult* result) {
    VxVector4 c;
    const float d2 = aabbClosestPoint(box, point, &c);
    if (d2 < kEps) return true;
    const float d = std::sqrt(d2);
    put(result, c, scale3(vxSub3(point, c), 1.0f / d), d, false);
    return false;
}
