// Every query family of the shape dispatch over every receiver class and
// argument kind, with shapes of zero size, shapes lying on each other, and
// data or motions that are not numbers or infinite: each call answers, and
// no record it writes holds a value that is not a number.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/collision/VxCollisionGjk.h"
#include "engine/collision/VxGeomCylinder.h"
#include "engine/collision/VxGeometry.h"
#include "engine/collision/VxShapeDispatch.h"
#include "engine/collision/tests/CastOracle.h"

namespace shape_query_limits_test {

using cast_oracle::cvec;
using K = VxShapeDispatch;

// Comparisons such as less or greater are false for this value, so a routine that rejects by
// "farther than" lets it pass on into the arithmetic.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// How the shape data of one run is made. Both tests combine each receiver mode with each argument
// mode, sixteen pairs, so that spoilt data meets good data from either side.
enum class Mode { Placed, Zero, NotANumber, Infinite };

// For the trace messages. The default label takes Infinite, so a newly added mode would print as
// infinite until it has a case of its own.
const char* name(Mode m) {
    switch (m) {
        case Mode::Placed: return "placed";
        case Mode::Zero: return "zero size";
        case Mode::NotANumber: return "not a number";
        default: return "infinite";
    }
}

// One of every shape record, all about the origin (so that each pair of
// like shapes lies exactly on each other), shrunk to nothing or spoilt by
// one bad coordinate.
struct Shapes {
    VxCylinder cylinder;
    VxTriangle triangle;
    VxPlaneXZ planeXZ;
    VxPlane plane;
    VxOBB obb;
    VxAABB aabb;
    VxCapsule capsule;
    VxSphere sphere;
    VxLineSegment segment;
    VxRay ray;
    VxRayY rayY;
    VxLine line;
    VxVector4 point;

    // Builds each record at size 1 or 0 and then, for the two bad modes, overwrites single values.
    // The bad modes therefore start from placed shapes and stay finite elsewhere.
    explicit Shapes(Mode m) {
        const bool zero = m == Mode::Zero;
        const float s = zero ? 0.0f : 1.0f;
        cylinder = VxCylinder{cvec(0, -s, 0), cvec(0, s, 0), s};
        triangle = VxTriangle{cvec(-s, 0, -s), cvec(0, 0, s), cvec(s, 0, -s)};
        planeXZ = VxPlaneXZ{0.0f};
        // A plane has no size to shrink, so at zero size its normal becomes the zero vector and it
        // faces nowhere.
        plane.normal = VxVector4{0, zero ? 0.0f : 1.0f, 0, 0};
        // At zero size the axes vanish along with the extent, which leaves a matrix without an
        // inverse.
        obb.coord = VxMatrix{{{s, 0, 0, 0}, {0, s, 0, 0}, {0, 0, s, 0}, {0, 0, 0, 1}}};
        obb.extent = VxVector4{s, s, s, 0};
        aabb = VxAABB{cvec(-s, -s, -s), cvec(s, s, s)};
        capsule = VxCapsule{cvec(0, -s, 0), cvec(0, s, 0), s};
        sphere = cast_oracle::sphere(cvec(0, 0, 0), s);
        segment = VxLineSegment{cvec(-s, 0, 0), cvec(s, 0, 0)};
        // Starts at x = -2, outside the unit shapes, and points at them. At zero size the
        // direction is the zero vector too.
        ray = VxRay{cvec(-2 * s, 0, 0), cvec(s, 0, 0)};
        rayY.from = VxVector4{0, 2 * s, 0, -s};
        line = VxLine{cvec(0, 0, -2 * s), cvec(0, 0, s)};
        point = cvec(0, 0, 0);
        if (m == Mode::NotANumber || m == Mode::Infinite) {
            const float bad = m == Mode::NotANumber ? kNaN : kInf;
            // One y per record goes bad while x and z stay finite, so a check that looks at x
            // alone would not notice.
            for (VxVector4* v : {&cylinder.p1, &triangle.p2, &obb.extent, &aabb.maxpos, &capsule.p1, &segment.p1,
                                 &ray.dir, &line.from, &point})
                v->y = bad;
            cylinder.r = capsule.r = bad;
            planeXZ.dist = bad;
            plane.normal.x = bad;
            // Row 3 holds the box's position, so its centre is bad along x in addition to the bad
            // extent along y.
            obb.coord.m[3][0] = bad;
            sphere.r = bad;
            rayY.dir = bad;
        }
    }

    // Gives the untyped record that goes with a kind. Nothing in a void pointer reveals a
    // mismatch, so each case must return the very type its kind stands for. The pointer leads into
    // this object and is valid as long as it is. Kinds without a case get the point.
    const void* of(K::ArgKind k) const {
        switch (k) {
            case K::ARG_CYLINDER: return &cylinder;
            case K::ARG_TRIANGLE: return &triangle;
            case K::ARG_PLANE_XZ: return &planeXZ;
            case K::ARG_PLANE: return &plane;
            case K::ARG_OBB: return &obb;
            case K::ARG_AABB: return &aabb;
            case K::ARG_CAPSULE: return &capsule;
            case K::ARG_SPHERE: return &sphere;
            case K::ARG_SEGMENT: return &segment;
            case K::ARG_RAY: return &ray;
            case K::ARG_LINE: return &line;
            default: return &point;
        }
    }
};

// The receiver classes, holding the shapes of one mode.
struct Receivers {
    VxGeomSphere sphere;
    VxGeomAABB aabb;
    VxGeomLineSegment segment;
    VxGeomCapsule capsule;
    VxGeomOBB obb;
    VxGeomTriangle triangle;
    VxGeomCylinder cylinder;
    VxGeomLineSweptSphere swept;
    VxGeomRay ray;
    VxGeomRayY rayY;
    VxGeomLine line;
    VxGeomPlane plane;
    VxGeomPlaneXZ planeXZ;

    // Sets the shape record of each receiver and nothing else; other fields, such as the margin,
    // keep what their constructors gave them. The capsule record serves two classes.
    explicit Receivers(const Shapes& s) {
        sphere.mSphere = s.sphere;
        aabb.mAABB = s.aabb;
        segment.mLineSegment = s.segment;
        capsule.mCapsule = s.capsule;
        obb.mOBB = s.obb;
        triangle.mTriangle = s.triangle;
        cylinder.mCylinder = s.cylinder;
        swept.mCapsule = s.capsule;
        ray.mRay = s.ray;
        rayY.mRayY = s.rayY;
        line.mLine = s.line;
        plane.mPlane = s.plane;
        planeXZ.mPlaneXZ = s.planeXZ;
    }

    // The pointers lead into this object, which must outlive the vector. A receiver left out here
    // is not queried by the first test.
    std::vector<const VxGeometry*> all() const {
        return {&sphere, &aabb, &segment, &capsule, &obb,   &triangle, &cylinder,
                &swept,  &ray,  &rayY,    &line,    &plane, &planeXZ};
    }
};

// Infinite values pass, and the w of point and normal is not looked at.
bool hasNaN(const VxHitResult& r) {
    for (float f : {r.point.x, r.point.y, r.point.z, r.normal.x, r.normal.y, r.normal.z, r.separation, r.param})
        if (std::isnan(f)) return true;
    return false;
}

// The answers of the queries are dropped on purpose: for spoilt data the test does not judge hit
// or miss, just that the call returns and its records hold numbers.
TEST(ShapeQueryLimits, EveryFamilyAnswersWithoutNaNInItsRecords) {
    // No motion, an ordinary one, two that are not finite, and 1e30, which is finite but whose
    // square, 1e60, exceeds the float range of about 3.4e38.
    const VxVector4 motions[] = {cvec(0, 0, 0), cvec(1.5f, -0.5f, 0.25f), cvec(kNaN, 0, 0), cvec(0, kInf, 0),
                                 cvec(1e30f, 0, 0)};
    for (Mode receiverMode : {Mode::Placed, Mode::Zero, Mode::NotANumber, Mode::Infinite}) {
        const Shapes rs(receiverMode);
        const Receivers receivers(rs);
        for (Mode argumentMode : {Mode::Placed, Mode::Zero, Mode::NotANumber, Mode::Infinite}) {
            const Shapes args(argumentMode);
            for (const VxGeometry* receiver : receivers.all()) {
                for (int k = 0; k < K::ARG_COUNT; ++k) {
                    const auto kind = static_cast<K::ArgKind>(k);
                    SCOPED_TRACE(testing::Message()
                                 << "receiver type " << receiver->getType() << " " << name(receiverMode)
                                 << ", argument kind " << k << " " << name(argumentMode));
                    const void* data = args.of(kind);
                    K::test(*receiver, kind, data);
                    VxHitResult out;
                    K::collide(*receiver, kind, data, &out);
                    EXPECT_FALSE(hasNaN(out)) << "contact";
                    // Cleared before the next query, since one that misses may leave the record
                    // alone and a value from the previous query would then be blamed on it.
                    out = VxHitResult{};
                    K::depenetrate(*receiver, kind, data, &out);
                    EXPECT_FALSE(hasNaN(out)) << "penetration";
                    for (const VxVector4& m : motions) {
                        out = VxHitResult{};
                        K::sweep(*receiver, kind, data, m, &out);
                        EXPECT_FALSE(hasNaN(out)) << "sweep by " << m.x << " " << m.y << " " << m.z;
                        VxHitResult outArg;
                        out = VxHitResult{};
                        // The second motion stays fixed and finite while the first runs through
                        // the list, and the records of both sides are checked.
                        K::sweepPair(*receiver, kind, data, m, cvec(-0.5f, 0.25f, 0), &out, &outArg);
                        EXPECT_FALSE(hasNaN(out) || hasNaN(outArg)) << "pair sweep by " << m.x;
                    }
                }
            }
        }
    }
}

// The convex solver's contact query over the convex receivers of every
// mode against each other.
TEST(ShapeQueryLimits, TheConvexSolverAnswersWithoutNaNInItsRecords) {
    const VxCollisionGjk gjk(0.002f, 64, 0.001f, 0.001f);
    for (Mode ma : {Mode::Placed, Mode::Zero, Mode::NotANumber, Mode::Infinite}) {
        const Shapes sa(ma);
        const Receivers a(sa);
        for (Mode mb : {Mode::Placed, Mode::Zero, Mode::NotANumber, Mode::Infinite}) {
            const Shapes sb(mb);
            const Receivers b(sb);
            // Six shapes against six in 4 x 4 modes make 576 ordered pairs, so each two shapes
            // also meet with their roles exchanged.
            const VxGeomConvex* as[] = {&a.sphere, &a.aabb, &a.capsule, &a.obb, &a.triangle, &a.segment};
            const VxGeomConvex* bs[] = {&b.sphere, &b.aabb, &b.capsule, &b.obb, &b.triangle, &b.segment};
            for (const VxGeomConvex* x : as)
                for (const VxGeomConvex* y : bs) {
                    SCOPED_TRACE(testing::Message() << "types " << x->getType() << " " << name(ma) << ", "
                                                    << y->getType() << " " << name(mb));
                    VxHitResult rx, ry;
                    const bool hit = gjk.intersect(*x, *y, &rx, &ry);
                    EXPECT_FALSE(hasNaN(rx) || hasNaN(ry));
                    // Without records the answer must be the same, so asking for contact data may
                    // not sway the decision.
                    EXPECT_EQ(gjk.intersect(*x, *y, nullptr, nullptr), hit);
                }
        }
    }
}

}  // namespace shape_query_limits_test
