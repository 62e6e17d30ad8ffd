// The convex casts and sweeps on shapes and motions from the bytes: boxes,
// oriented boxes, capsules, spheres and triangles (degenerate ones among
// them) and motions that may be zero, tiny, huge or not numbers. No input
// may crash a cast; a reported hit has a finite fraction within the motion
// and finite records; a motion that is not a number never gives a swept hit
// of the casts.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <cmath>

#include "engine/collision/VxCapsuleSweep.h"
#include "engine/collision/VxCollisionGjk.h"
#include "engine/collision/VxCollisionMpr.h"
#include "engine/math/VxShapeOps.h"
#include "fuzz/shape_bytes.h"

namespace collision_convex_casts_fuzz {

using Reader = ShapeBytes;

// Mostly ordinary motions; some zero, tiny, huge or not numbers.
VxVector4 readMotion(ShapeBytes& r) {
    const uint8_t k = r.byte();
    const VxVector4 p = {r.next(-8, 8), r.next(-8, 8), r.next(-8, 8), 0.0f};
    switch (k % 8) {
        case 0: return {0, 0, 0, 0};
        case 1: return vxScale(p, 1e-4f);
        case 2: return vxScale(p, 1e6f);
        case 3: return {std::nanf(""), p.y, p.z, 0.0f};
        case 4: return {p.x, INFINITY, p.z, 0.0f};
        default: return p;
    }
}

bool finite(const VxHitResult& h) {
    return std::isfinite(h.point.x) && std::isfinite(h.point.y) && std::isfinite(h.point.z) &&
        std::isfinite(h.normal.x) && std::isfinite(h.normal.y) && std::isfinite(h.normal.z) && std::isfinite(h.param);
}

bool numbers(const VxVector4& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace collision_convex_casts_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace collision_convex_casts_fuzz;
    Reader r{data, size};
    const VxVector4 c = r.point();
    const VxVector4 h{r.next(0, 2), r.next(0, 2), r.next(0, 2), 0.0f};
    const VxAABB box{vxSub3(c, h), vxAdd(c, h)};
    const VxCapsule capsule{r.point(), r.point(), r.next(0, 2)};
    VxSphere sphere{};
    sphere.pos = r.point();
    sphere.r = r.next(0, 2);
    // Triangles may be degenerate: the casts must stay sound on them.
    VxTriangle tri{r.point(), r.point(), r.point()};
    if (r.byte() & 1) tri.p2 = tri.p1;
    VxOBB obb{vxIdentity(), {r.next(0, 2), r.next(0, 2), r.next(0, 2), 0.0f}};
    const float yaw = r.next(-3, 3);
    obb.coord.m[0][0] = obb.coord.m[2][2] = std::cos(yaw);
    obb.coord.m[0][2] = -std::sin(yaw);
    obb.coord.m[2][0] = std::sin(yaw);
    const VxVector4 oc = r.point();
    obb.coord.m[3][0] = oc.x;
    obb.coord.m[3][1] = oc.y;
    obb.coord.m[3][2] = oc.z;
    const VxVector4 motion = readMotion(r);
    const bool bad = !numbers(motion);

    // The GJK casts: a hit lies within the ray, and a ray that is not a
    // number has none.
    const VxCollisionGjk coarse(0.75f, 64, 0.001f, 0.001f);
    const VxVector4 ray = vxScale(motion, -1.0f);
    auto checkCast = [&](bool hit, const VxHitResult& ra) {
        if (!hit) return;
        if (bad || !finite(ra) || ra.param < 0.0f || ra.param > 1.0f) __builtin_trap();
    };
    {
        ConvexPair pair;
        pair.shapeA = &capsule;
        VxHitResult ra;
        pair.shapeB = &box;
        checkCast(coarse.castCapsuleAABB(pair, ray, &ra, nullptr), ra);
        pair.shapeB = &tri;
        checkCast(coarse.castCapsuleTriangle(pair, ray, &ra, nullptr), ra);
        pair.shapeB = &obb;
        checkCast(coarse.castCapsuleOBB(pair, ray, &ra, nullptr), ra);
        pair.shapeB = &sphere;
        checkCast(coarse.castCapsuleSphere(pair, ray, &ra, nullptr), ra);
    }
    // The box sweeps against a triangle: a hit's fraction within [0, 1] and
    // finite records, the penetration contact included.
    VxCollisionGjk fine(0.00001f, 64, 0.001f, 0.00001f);
    {
        VxHitResult ra, rb;
        if (fine.sweepAABBTriangle(box, tri, motion, &ra, &rb, (r.byte() & 1) != 0)) {
            if (!std::isfinite(ra.param) || ra.param < 0.0f || ra.param > 1.0f) __builtin_trap();
            if (ra.hit && !finite(ra)) __builtin_trap();
        }
        if (fine.castShapes(obb, tri, motion, &ra, &rb, true)) {
            if (!std::isfinite(ra.param) || ra.param < 0.0f || ra.param > 1.0f) __builtin_trap();
            if (ra.hit && !finite(ra)) __builtin_trap();
        }
    }
    // The swept tests of a moving box and a moving capsule: a hit's distance
    // lies within the motion.
    const float length = vxLength3(motion);
    auto checkSweep = [&](bool hit, const VxHitResult& rec, float distance) {
        if (!hit) return;
        if (!finite(rec) || !std::isfinite(distance)) __builtin_trap();
        if (!bad && distance > length * 1.0001f + 1e-3f) __builtin_trap();
    };
    {
        VxHitResult rb, rs;
        float distance = 0.0f;
        bool hit = sweepAABBSphere(box, sphere, motion, &distance, &rb, &rs);
        checkSweep(hit, rb, rb.param);
        hit = sweepAABBOBB(box, obb, motion, &distance, &rb, &rs);
        checkSweep(hit, rb, rb.param);
        hit = sweepAABBCapsule(box, capsule, motion, &distance, &rb, &rs);
        checkSweep(hit, rb, rb.param);
        distance = 0.0f;
        hit = sweepCapsuleSphere(capsule, sphere, motion, &distance, &rb, &rs);
        checkSweep(hit, rb, distance);
        distance = 0.0f;
        hit = sweepCapsuleAABB(capsule, box, motion, &distance, &rb, &rs);
        checkSweep(hit, rb, distance);
    }
    return 0;
}
