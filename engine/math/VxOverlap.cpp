#include "engine/math/VxOverlap.h"

#include <cmath>

#include "engine/math/VxCast.h"
#include "engine/math/VxDistance.h"
#include "engine/math/VxShapeOps.h"

namespace {

// Squared cross-axis length below which two box edges count as parallel.
constexpr float kCrossAxisMinSq = 1.0000001e-6f;
// A cross axis wins over the best face axis only when clearly better.
constexpr float kFaceAxisBias = 1.05f;

bool isDegenerate(const VxCapsule& c) { return vxDistanceSq3(c.p1, c.p0) < kVxEpsilon; }

VxLineSegment axisOf(const VxCapsule& c) { return VxLineSegment{c.p0, c.p1}; }

float sumSq(float a, float b) { return (a + b) * (a + b); }

float planeSide(const VxPlane& plane, const VxVector4& p) { return vxDot3(plane.normal, p) + plane.dist; }

// A box's inverse matrix, the box [-extent, +extent] and the radius scale
// (square root of the largest squared row length of the inverse's first three
// rows, all four components).
struct BoxSpace {
    VxMatrix inv;
    VxAABB box;
    float radiusScale;
};

BoxSpace boxSpace(const VxOBB& obb) {
    BoxSpace s;
    vxInverseOrIdentity(obb.coord, &s.inv);
    s.box.minpos = VxVector4{-obb.extent.x, -obb.extent.y, -obb.extent.z, 0.0f};
    s.box.maxpos = VxVector4{obb.extent.x, obb.extent.y, obb.extent.z, 0.0f};
    float m = 0.0f;
    for (int r = 0; r < 3; ++r) {
        const float l = vxDot4(vxRow(s.inv, r), vxRow(s.inv, r));
        if (l > m) m = l;
    }
    s.radiusScale = std::sqrt(m);
    return s;
}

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
    if (vxDistanceSq3(q0, q1) < kVxEpsilon) return aabbPointDistanceSq(s.box, q0) <= rr * rr;
    return segmentAABBDistanceSq(s.box, VxLineSegment{q0, q1}) <= rr * rr;
}

float sgn(float v) { return v < 0.0f ? -1.0f : 1.0f; }

VxVector4 pointAt(const VxLineSegment& s, float t) {
    const VxVector4 d = vxSub3(s.p1, s.p0);
    const float len = vxLength3(d);
    if (!(len > 0.0f)) return VxVector4{s.p0.x, s.p0.y, s.p0.z, 0.0f};
    return vxMad3(s.p0, d, t / len);
}

}  // namespace

// --- spheres -----------------------------------------------------------------------

bool testSphereSphere(const VxSphere& a, const VxSphere& b) { return sumSq(a.r, b.r) >= vxDistanceSq3(a.pos, b.pos); }

bool testAABBSphere(const VxAABB& box, const VxSphere& sphere) {
    return sphere.r * sphere.r >= aabbPointDistanceSq(box, sphere.pos);
}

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
    const float rr = sumSq(a.r, b.r);
    const bool da = isDegenerate(a), db = isDegenerate(b);
    if (da && db) return rr >= vxDistanceSq3(a.p0, b.p0);
    if (da) return rr >= segmentPointDistanceSq(axisOf(b), a.p0);
    if (db) return rr >= segmentPointDistanceSq(axisOf(a), b.p0);
    return rr >= segmentSegmentClosest(axisOf(a), axisOf(b), nullptr, nullptr, kVxShapeParallel);
}

bool testAABBCapsule(const VxAABB& box, const VxCapsule& capsule) {
    const float rr = capsule.r * capsule.r;
    if (isDegenerate(capsule)) return rr >= aabbPointDistanceSq(box, capsule.p0);
    return rr >= segmentAABBDistanceSq(box, axisOf(capsule));
}

bool testCapsuleOBB(const VxCapsule& capsule, const VxOBB& box) {
    if (isDegenerate(capsule))
        return testSphereOBB(VxSphere{{capsule.p0.x, capsule.p0.y, capsule.p0.z, capsule.r}}, box);
    return testOBBCapsule(box, capsule);
}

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
    const float m = planeSide(plane, capsule.p0);
    if (isDegenerate(capsule)) return capsule.r >= std::fabs(m);
    const VxVector4 axis = vxSub3(capsule.p1, capsule.p0);
    const float len = vxLength3(axis);
    const float d = vxDot3(plane.normal, axis) / len;
    if (std::fabs(d) < kVxShapeParallel) return capsule.r >= m;
    const float t = -m / d;
    if (t < 0.0f) return capsule.r >= m;
    if (t <= len) return true;
    return capsule.r >= planeSide(plane, capsule.p1);
}

// --- boxes ------------------------------------------------------------------------------

bool obbSeparatingAxis(const VxOBB& a, const VxOBB& b, VxHitResult* resultA, VxHitResult* resultB,
                       bool stopAtSeparating, bool fillRecords) {
    if (resultA) resultA->hit = 0;
    if (resultB) resultB->hit = 0;
    VxVector4 axA[3], axB[3];
    for (int i = 0; i < 3; ++i) {
        axA[i] = vxRow(a.coord, i);
        axA[i].w = 0.0f;
        axB[i] = vxRow(b.coord, i);
        axB[i].w = 0.0f;
    }
    const VxVector4 cA = vxRow(a.coord, 3), cB = vxRow(b.coord, 3);
    const float eA[3] = {a.extent.x, a.extent.y, a.extent.z};
    const float eB[3] = {b.extent.x, b.extent.y, b.extent.z};
    const VxVector4 d = vxSub3(cB, cA);

    // Gap between the two projections on a unit axis (negative on overlap).
    auto value = [&](const VxVector4& l) {
        float rA = 0.0f, rB = 0.0f;
        for (int i = 0; i < 3; ++i) {
            rA += eA[i] * std::fabs(vxDot3(axA[i], l));
            rB += eB[i] * std::fabs(vxDot3(axB[i], l));
        }
        return std::fabs(vxDot3(d, l)) - (rA + rB);
    };

    bool overlap = true;
    float bestFace = -kVxFloatMax, bestCross = -kVxFloatMax;
    VxVector4 faceAxis{1.0f, 0.0f, 0.0f, 0.0f}, crossAxis{1.0f, 0.0f, 0.0f, 0.0f};
    int faceIndex = 0, crossI = -1, crossJ = -1;
    for (int i = 0; i < 6; ++i) {
        const VxVector4 l = vxNormalize3(i < 3 ? axA[i] : axB[i - 3]);
        const float s = value(l);
        if (s > 0.0f) {
            overlap = false;
            if (stopAtSeparating) return false;
        }
        if (s > bestFace) {
            bestFace = s;
            faceAxis = l;
            faceIndex = i;
        }
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const VxVector4 c = vxCross3(axA[i], axB[j]);
            if (vxLengthSq3(c) < kCrossAxisMinSq) continue;
            const VxVector4 l = vxNormalize3(c);
            const float s = value(l);
            if (s > 0.0f) {
                overlap = false;
                if (stopAtSeparating) return false;
            }
            if (s > bestCross) {
                bestCross = s;
                crossAxis = l;
                crossI = i;
                crossJ = j;
            }
        }
    if (!fillRecords) return overlap;

    const bool useCross = crossI >= 0 && bestFace < kFaceAxisBias * bestCross;
    VxVector4 n = useCross ? crossAxis : faceAxis;
    const float sep = useCross ? bestCross : bestFace;
    if (vxDot3(d, n) < 0.0f) n = vxScale(n, -1.0f);

    // A's extreme point toward B and B's extreme point toward A; skip leaves
    // one axis at the centre (the edge of a cross axis).
    auto supportA = [&](int skip) {
        VxVector4 p{cA.x, cA.y, cA.z, 0.0f};
        for (int i = 0; i < 3; ++i)
            if (i != skip) p = vxMad3(p, axA[i], eA[i] * sgn(vxDot3(axA[i], n)));
        return p;
    };
    auto supportB = [&](int skip) {
        VxVector4 p{cB.x, cB.y, cB.z, 0.0f};
        for (int j = 0; j < 3; ++j)
            if (j != skip) p = vxMad3(p, axB[j], -eB[j] * sgn(vxDot3(axB[j], n)));
        return p;
    };
    VxVector4 pA, pB;
    if (useCross) {
        const VxVector4 mA = supportA(crossI), mB = supportB(crossJ);
        const VxLineSegment edgeA{vxMad3(mA, axA[crossI], -eA[crossI]), vxMad3(mA, axA[crossI], eA[crossI])};
        const VxLineSegment edgeB{vxMad3(mB, axB[crossJ], -eB[crossJ]), vxMad3(mB, axB[crossJ], eB[crossJ])};
        float tA, tB;
        segmentSegmentClosest(edgeA, edgeB, &tA, &tB, kVxShapeParallel);
        pA = pointAt(edgeA, tA);
        pB = pointAt(edgeB, tB);
    } else if (faceIndex < 3) {
        pB = supportB(-1);
        pA = vxMad3(pB, n, -sep);
    } else {
        pA = supportA(-1);
        pB = vxMad3(pA, n, sep);
    }
    const std::uint8_t hit = overlap ? 1 : 0;
    if (resultA) resultA->setHitResult(pA, n, sep, 0.0f, hit);
    if (resultB) resultB->setHitResult(pB, vxScale(n, -1.0f), sep, 0.0f, hit);
    return overlap;
}

bool testOBBOBB(const VxOBB& a, const VxOBB& b) {
    VxHitResult ra, rb;
    return obbSeparatingAxis(a, b, &ra, &rb, true, false);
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
    return std::fabs(n.x) * h.x + std::fabs(n.y) * h.y + std::fabs(n.z) * h.z >= std::fabs(planeSide(plane, c));
}

bool testOBBPlane(const VxOBB& box, const VxPlane& plane) {
    const VxVector4& n = plane.normal;
    const float r = std::fabs(vxDot3(n, vxRow(box.coord, 0))) * box.extent.x +
        std::fabs(vxDot3(n, vxRow(box.coord, 1))) * box.extent.y +
        std::fabs(vxDot3(n, vxRow(box.coord, 2))) * box.extent.z;
    return r >= std::fabs(planeSide(plane, vxRow(box.coord, 3)));
}

// --- thin shapes ----------------------------------------------------------------------------

bool testSegmentSegment(const VxLineSegment& a, const VxLineSegment& b, float x) {
    return segmentSegmentClosest(a, b, nullptr, nullptr, kVxShapeParallel) < x;
}

bool testSegmentLine(const VxLineSegment& seg, const VxLine& line, float x) {
    return segmentLineClosest(seg, line, nullptr, nullptr, kVxShapeParallel) < x;
}

bool testLineSegment(const VxLine& line, const VxLineSegment& seg, float x) { return testSegmentLine(seg, line, x); }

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
    if (std::fabs(d) >= kVxShapePlaneParallel) return true;
    return std::fabs(planeSide(plane, line.from)) <= kVxEpsilon;
}

bool testSegmentPlane(const VxLineSegment& seg, const VxPlane& plane) {
    const VxVector4 dv = vxSub3(seg.p1, seg.p0);
    const float len2 = vxLengthSq3(dv);
    const float d = vxDot3(plane.normal, vxNormalize3(dv));
    if (std::fabs(d) < kVxShapePlaneParallel) return false;
    const float t = -planeSide(plane, seg.p0) / d;
    return t >= 0.0f && len2 + kVxEpsilon >= t * t;
}

bool testRayPlane(const VxRay& ray, const VxPlane& plane) {
    const float d = vxDot3(plane.normal, ray.dir);
    if (std::fabs(d) < kVxShapePlaneParallel) return false;
    return -planeSide(plane, ray.from) / d >= 0.0f;
}

bool testRayYPlane(const VxRayY& ray, const VxPlane& plane) {
    const float d = ray.dir * plane.normal.y;
    if (std::fabs(d) < kVxShapePlaneParallel) return false;
    const VxVector4 from{ray.from.x, ray.from.y, ray.from.z, 0.0f};
    return -planeSide(plane, from) / d >= 0.0f;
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
