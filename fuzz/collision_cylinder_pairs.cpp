// Random cylinders against boxes, oriented boxes, triangles, spheres and
// other cylinders through the shape dispatch, in both orders, compared with
// the general convex test: a pair the convex test finds clearly apart must
// not overlap, and a pair it finds overlapping must not be refused. The
// bytes give the kinds and finite coordinates.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <cmath>

#include "engine/collision/VxCollisionGjk.h"
#include "engine/collision/VxGeomCylinder.h"
#include "engine/collision/VxGeometry.h"
#include "engine/collision/VxShapeDispatch.h"
#include "engine/collision/VxSimplexCylinder.h"
#include "engine/math/VxQuaternion.h"
#include "fuzz/shape_bytes.h"

namespace collision_cylinder_pairs_fuzz {

using Bytes = ShapeBytes;

VxCylinder cylinder(Bytes& b) {
    const VxVector4 p0 = b.point();
    VxVector4 p1 = b.point();
    // The tests take an axis with a length.
    if (vxLength3(vxSub(p1, p0)) < 0.1f) p1 = VxVector4{p0.x, p0.y + 1.0f, p0.z, 0.0f};
    return VxCylinder{p0, p1, b.next(0.05f, 1.5f)};
}

struct Others {
    VxGeomAABB aabb;
    VxGeomOBB obb;
    VxGeomTriangle triangle;
    VxGeomSphere sphere;
    VxGeomCylinder cyl;
};

VxGeomConvex* make(Others& o, Bytes& b) {
    switch (b.byte() % 5) {
        case 0: {
            const VxVector4 c = b.point();
            const VxVector4 h{b.next(0, 2), b.next(0, 2), b.next(0, 2), 0.0f};
            o.aabb.mAABB = VxAABB{{c.x - h.x, c.y - h.y, c.z - h.z, 0}, {c.x + h.x, c.y + h.y, c.z + h.z, 0}};
            return &o.aabb;
        }
        case 1: {
            float q[4] = {b.next(-1, 1), b.next(-1, 1), b.next(-1, 1), b.next(-1, 1)};
            float n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
            if (n < 1e-3f) {
                q[0] = 1.0f;
                n = 1.0f;
            }
            const float w = q[0] / n, x = q[1] / n, y = q[2] / n, z = q[3] / n;
            const VxVector4 c = b.point();
            o.obb.mOBB.coord = quaternionFrame({x, y, z, w}, c);
            o.obb.mOBB.extent = {b.next(0, 2), b.next(0, 2), b.next(0, 2), 0.0f};
            return &o.obb;
        }
        case 2: o.triangle.mTriangle = VxTriangle{b.point(), b.point(), b.point()}; return &o.triangle;
        case 3:
            o.sphere.mSphere.pos = b.point();
            o.sphere.mSphere.r = b.next(0, 2);
            return &o.sphere;
        default: o.cyl.mCylinder = cylinder(b); return &o.cyl;
    }
}

}  // namespace collision_cylinder_pairs_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace collision_cylinder_pairs_fuzz;
    Bytes b{data, size, 0, 3.0f};
    const VxGeomCylinder c(cylinder(b));
    Others others;
    const VxGeomConvex* other = make(others, b);
    const u32 kind = other->getType();
    const VxShapeDispatch::ArgKind arg =
        kind == VxGeometry::TYPE_CYLINDER ? VxShapeDispatch::ARG_CYLINDER : VxShapeDispatch::argKindOf(kind);
    const bool forward = VxShapeDispatch::test(c, arg, VxShapeDispatch::shapeData(*other));
    const bool backward = VxShapeDispatch::test(*other, VxShapeDispatch::ARG_CYLINDER, &c.mCylinder);
    const VxCollisionGjk gjk(0.002f, 64, 0.001f, 0.001f);
    VxHitResult ga, gb;
    const bool convex = gjk.intersect(c, *other, &ga, &gb);
    // Cylinder pairs touch through their search's margin.
    const float slack = kind == VxGeometry::TYPE_CYLINDER ? 0.15f : 0.05f;
    if (!convex && ga.separation > slack && (forward || backward)) __builtin_trap();
    // Overlapping beyond the convex test's own tolerance: a cylinder 0.01
    // smaller all round still meets the other shape.
    VxCylinder thinner = c.mCylinder;
    thinner.r -= 0.01f;
    const VxVector4 axis = vxSub(thinner.p1, thinner.p0);
    const float length = vxLength3(axis);
    const VxVector4 inset = vxScale(axis, 0.01f / length);
    thinner.p0 = vxAdd(thinner.p0, inset);
    thinner.p1 = vxSub(thinner.p1, inset);
    const bool deep = convex && thinner.r > 0.0f && length > 0.03f &&
        gjk.intersect(VxGeomCylinder(thinner), *other, nullptr, nullptr);
    if (deep && (!forward || !backward)) __builtin_trap();
    return 0;
}
