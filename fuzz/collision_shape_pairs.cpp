// Random shape pairs through the shape dispatch, compared with the general
// convex test: a pair the convex test finds clearly apart must not be
// reported in contact or overlapping, and a pair the convex test finds
// overlapping must not be reported clearly apart. Both argument orders must
// agree away from touching. The bytes choose the two kinds and give finite
// coordinates.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <cmath>

#include "engine/collision/VxCollisionGjk.h"
#include "engine/collision/VxGeometry.h"
#include "engine/collision/VxShapeDispatch.h"
#include "engine/math/VxQuaternion.h"
#include "engine/math/VxShapeOps.h"
#include "fuzz/shape_bytes.h"

namespace collision_shape_pairs_fuzz {

using Reader = ShapeBytes;

struct Shapes {
    VxGeomSphere sphere;
    VxGeomCapsule capsule;
    VxGeomAABB aabb;
    VxGeomOBB obb;
    VxGeomTriangle triangle;
};

VxGeomConvex* make(Shapes& s, Reader& r) {
    switch (r.byte() % 5) {
        case 0:
            s.sphere.mSphere.pos = r.point();
            s.sphere.mSphere.r = r.next(0, 2);
            return &s.sphere;
        case 1: s.capsule.mCapsule = VxCapsule{r.point(), r.point(), r.next(0, 2)}; return &s.capsule;
        case 2: {
            const VxVector4 c = r.point();
            const VxVector4 h{r.next(0, 2), r.next(0, 2), r.next(0, 2), 0.0f};
            s.aabb.mAABB = VxAABB{{c.x - h.x, c.y - h.y, c.z - h.z, 0}, {c.x + h.x, c.y + h.y, c.z + h.z, 0}};
            return &s.aabb;
        }
        case 3: {
            float q[4] = {r.next(-1, 1), r.next(-1, 1), r.next(-1, 1), r.next(-1, 1)};
            float n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
            if (n < 1e-3f) {
                q[0] = 1.0f;
                n = 1.0f;
            }
            const float w = q[0] / n, x = q[1] / n, y = q[2] / n, z = q[3] / n;
            const VxVector4 c = r.point();
            s.obb.mOBB.coord = quaternionFrame({x, y, z, w}, c);
            s.obb.mOBB.extent = {r.next(0, 2), r.next(0, 2), r.next(0, 2), 0.0f};
            return &s.obb;
        }
        default: {
            // The triangle tests' inside tolerance is measured in area units,
            // so slivers are fat by design: keep every altitude at least 0.25.
            VxTriangle& t = s.triangle.mTriangle;
            t = VxTriangle{r.point(), r.point(), r.point()};
            const VxVector4 e[3] = {vxSub3(t.p1, t.p0), vxSub3(t.p2, t.p1), vxSub3(t.p0, t.p2)};
            const float area2 = vxLength3(vxCross3(e[0], vxSub3(t.p2, t.p0)));
            float longest = 0.0f;
            for (const VxVector4& x : e) longest = std::fmax(longest, vxLength3(x));
            if (longest < 0.25f || area2 / longest < 0.25f)
                t = VxTriangle{t.p0, {t.p0.x + 1, t.p0.y, t.p0.z, 0}, {t.p0.x, t.p0.y + 1, t.p0.z, 0}};
            return &s.triangle;
        }
    }
}

}  // namespace collision_shape_pairs_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace collision_shape_pairs_fuzz;
    Reader r{data, size};
    Shapes sa, sb;
    const VxGeomConvex* a = make(sa, r);
    const VxGeomConvex* b = make(sb, r);
    // The contact family: a pair without a routine leaves the records alone.
    VxHitResult ra, rb;
    ra.param = rb.param = -1.0f;
    const bool hitAB = VxShapeDispatch::collideShape(*a, *b, &ra);
    const bool hitBA = VxShapeDispatch::collideShape(*b, *a, &rb);
    const bool answered = ra.param != -1.0f;
    if (answered != (rb.param != -1.0f)) __builtin_trap();
    // The orders may differ only at touching, where rounding decides.
    if (hitAB != hitBA && std::fabs(ra.separation) > 1e-3f) __builtin_trap();
    if (answered && (!std::isfinite(ra.separation) || !std::isfinite(ra.normal.x))) __builtin_trap();
    const bool overlapAB = VxShapeDispatch::testShape(*a, *b) || VxShapeDispatch::testShape(*b, *a);
    const VxCollisionGjk gjk(0.002f, 64, 0.001f, 0.001f);
    VxHitResult ga, gb;
    const bool convex = gjk.intersect(*a, *b, &ga, &gb);
    // Clear cases only: the tests have their own tolerances at touching.
    if (!convex && ga.separation > 0.05f && (overlapAB || hitAB)) __builtin_trap();
    if (convex && !hitAB && answered && ra.separation > 0.05f) __builtin_trap();
    return 0;
}
