// Random casts and sweeps through the shape dispatch: a moving sphere,
// capsule or box, or a segment, ray, vertical ray or line, against each kind
// of target, with motions that may be non-finite. Nothing may crash; a
// non-finite motion must be refused; a hit must carry finite records with a
// travel within the path; and a sphere reported touching must, moved by that
// travel, actually reach the target.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <cmath>

#include "engine/collision/VxGeometry.h"
#include "engine/collision/VxShapeDispatch.h"
#include "engine/math/VxShapeOps.h"
#include "fuzz/shape_bytes.h"

namespace collision_casts_fuzz {

using Reader = ShapeBytes;

struct Shapes {
    VxGeomSphere sphere;
    VxGeomCapsule capsule;
    VxGeomAABB aabb;
    VxGeomOBB obb;
    VxGeomTriangle triangle;
    VxGeomPlane plane;
    VxGeomPlaneXZ planeXZ;
    VxGeomLineSegment segment;
    VxGeomRay ray;
    VxGeomRayY rayY;
    VxGeomLine line;
    VxGeomLineSweptSphere swept;
    bool sliver = false;
};

VxAABB boxAround(Reader& r) {
    const VxVector4 c = r.point();
    const VxVector4 h{r.next(0, 2), r.next(0, 2), r.next(0, 2), 0.0f};
    return VxAABB{{c.x - h.x, c.y - h.y, c.z - h.z, 0}, {c.x + h.x, c.y + h.y, c.z + h.z, 0}};
}

VxVector4 unitDir(Reader& r) {
    VxVector4 d = r.point();
    if (vxLengthSq3(d) < 1e-4f) d = VxVector4{0, 1, 0, 0};
    return vxNormalize3(d);
}

const VxGeometry& target(Shapes& s, Reader& r) {
    switch (r.byte() % 7) {
        case 0:
            s.sphere.mSphere.pos = r.point();
            s.sphere.mSphere.r = r.next(0, 2);
            return s.sphere;
        case 1: s.capsule.mCapsule = VxCapsule{r.point(), r.point(), r.next(0, 2)}; return s.capsule;
        case 2: s.aabb.mAABB = boxAround(r); return s.aabb;
        case 3: {
            const float a = r.next(0, 6.2831853f);
            const VxVector4 c = r.point();
            s.obb.mOBB.coord = VxMatrix{{{std::cos(a), std::sin(a), 0, 0},
                                         {-std::sin(a), std::cos(a), 0, 0},
                                         {0, 0, 1, 0},
                                         {c.x, c.y, c.z, 1}}};
            s.obb.mOBB.extent = {r.next(0, 2), r.next(0, 2), r.next(0, 2), 0.0f};
            return s.obb;
        }
        case 4: {
            // Slivers are kept apart: the static point-triangle distance that
            // the check below relies on is only trusted on fat triangles.
            VxTriangle& t = s.triangle.mTriangle;
            t = VxTriangle{r.point(), r.point(), r.point()};
            const VxVector4 e[3] = {vxSub3(t.p1, t.p0), vxSub3(t.p2, t.p1), vxSub3(t.p0, t.p2)};
            const float area2 = vxLength3(vxCross3(e[0], vxSub3(t.p2, t.p0)));
            float longest = 0.0f;
            for (const VxVector4& x : e) longest = std::fmax(longest, vxLength3(x));
            s.sliver = longest < 0.25f || area2 / longest < 0.25f;
            return s.triangle;
        }
        case 5: {
            const VxVector4 n = unitDir(r);
            s.plane.mPlane.normal = VxVector4{n.x, n.y, n.z, r.next(-4, 4)};
            return s.plane;
        }
        default: s.planeXZ.mPlaneXZ.dist = r.next(-4, 4); return s.planeXZ;
    }
}

const VxGeometry& mover(Shapes& s, Reader& r) {
    switch (r.byte() % 8) {
        case 0:
            s.sphere.mSphere.pos = r.point();
            s.sphere.mSphere.r = r.next(0, 2);
            return s.sphere;
        case 1: s.capsule.mCapsule = VxCapsule{r.point(), r.point(), r.next(0, 2)}; return s.capsule;
        case 2: s.aabb.mAABB = boxAround(r); return s.aabb;
        case 3: s.segment.mLineSegment = VxLineSegment{r.point(), r.point()}; return s.segment;
        case 4: s.ray.mRay = VxRay{r.point(), unitDir(r)}; return s.ray;
        case 5:
            s.rayY.mRayY.from = VxVector4{r.next(-4, 4), r.next(-4, 4), r.next(-4, 4), r.next(-8, 8)};
            return s.rayY;
        case 6: s.line.mLine = VxLine{r.point(), unitDir(r)}; return s.line;
        default: s.swept.mCapsule = VxCapsule{r.point(), r.point(), r.next(0, 2)}; return s.swept;
    }
}

bool finite3(const VxVector4& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace collision_casts_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace collision_casts_fuzz;
    Reader r{data, size};
    Shapes movers, targets;
    const VxGeometry& m = mover(movers, r);
    const VxGeometry& t = target(targets, r);
    const bool rawMotion = r.byte() & 1;
    const VxVector4 motion = rawMotion ? VxVector4{r.raw(), r.raw(), r.raw(), 0.0f}
                                       : VxVector4{r.next(-8, 8), r.next(-8, 8), r.next(-8, 8), 0.0f};
    const bool moves = m.getType() == VxGeometry::TYPE_SPHERE || m.getType() == VxGeometry::TYPE_CAPSULE ||
        m.getType() == VxGeometry::TYPE_AABB;

    VxHitResult out;
    const bool hit = VxShapeDispatch::sweepShape(m, t, motion, &out);
    if (!finite3(motion) && moves && hit) __builtin_trap();
    if (!hit) return 0;
    if (!finite3(out.point) || !finite3(out.normal) || !std::isfinite(out.param)) __builtin_trap();
    if (!moves) return 0;
    // The box's sweeps against round shapes and boxes belong to the portal
    // refinement solver and are checked with it.
    const u32 tt = t.getType();
    if (m.getType() == VxGeometry::TYPE_AABB &&
        (tt == VxGeometry::TYPE_SPHERE || tt == VxGeometry::TYPE_CAPSULE || tt == VxGeometry::TYPE_AABB ||
         tt == VxGeometry::TYPE_OBB))
        return 0;
    const float len = vxLength3(motion);
    // The box sweep may report a corner contact a little beyond the motion.
    if (out.param < -1e-3f || out.param > len * 1.01f + 1e-2f) __builtin_trap();
    if (m.getType() == VxGeometry::TYPE_SPHERE && len > 0.05f && !targets.sliver) {
        // The sphere moved to its reported contact touches the target.
        VxGeomSphere at;
        at.mSphere = movers.sphere.mSphere;
        at.mSphere.pos = vxMad3(movers.sphere.mSphere.pos, vxNormalize3(motion), out.param);
        at.mSphere.r = movers.sphere.mSphere.r + 2e-3f * (1.0f + len);
        if (!VxShapeDispatch::testShape(at, t)) __builtin_trap();
    }
    return 0;
}
