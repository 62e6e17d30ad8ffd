// The sweep and pair-sweep families of the shape dispatch: each supported
// receiver and argument pair reaches its routine with the data in the right
// order, unsupported pairs answer false, line-like arguments exchange the
// roles once, line-swept spheres move along their own path, and general
// convex shapes go to the convex solver only for convex receivers.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "engine/collision/VxCapsuleBoxSweep.h"
#include "engine/collision/VxCapsuleSweep.h"
#include "engine/collision/VxCollisionMpr.h"
#include "engine/collision/VxGeometry.h"
#include "engine/collision/VxPairSweep.h"
#include "engine/collision/VxRayCast.h"
#include "engine/collision/VxSegmentCast.h"
#include "engine/collision/VxShapeDispatch.h"
#include "engine/collision/VxSphereSweep.h"
#include "engine/collision/cGeomConvexHull.h"
#include "engine/collision/tests/CastOracle.h"

namespace shape_dispatch_sweep_test {

using namespace cast_oracle;
using K = VxShapeDispatch;

// One of each argument kind, placed around x = 4 so that shapes moving
// along +x from the origin reach them.
struct Arguments {
    VxGeomTriangle triangle;
    VxGeomPlaneXZ planeXZ;
    VxGeomPlane plane;
    VxGeomOBB obb;
    VxGeomAABB aabb;
    VxGeomCapsule capsule;
    VxGeomSphere sphere;
    Arguments() {
        // A right triangle in the plane x = 4, covering the half where y + z is below 0. A centre
        // moving from the origin by (6, -0.5, 0.1) crosses the plane at 2/3 of its way, near (4,
        // -0.33, 0.07), which is inside.
        triangle.mTriangle = VxTriangle{cvec(4, -3, -3), cvec(4, 3, -3), cvec(4, -3, 3)};
        // The stored distance is the negated height. The sphere and the box of the first test sink
        // only to y = -1 and miss this plane, so those rows compare two answers of false.
        planeXZ.mPlaneXZ = VxPlaneXZ{2.0f};  // y = -2
        // Points on the plane satisfy normal . p + w = 0, here -x + 4 = 0. The normal faces the
        // origin, where the moving shapes start.
        plane.mPlane.normal = VxVector4{-1, 0, 0, 4};  // x = 4
        // The rows are unit axes turned about z, with the centre in the last row. With half
        // extents of 1 the box reaches 0.8 + 0.6 = 1.4 to each side in x, from 3.6 to 6.4.
        obb.mOBB.coord = VxMatrix{{{0.8f, 0.6f, 0, 0}, {-0.6f, 0.8f, 0, 0}, {0, 0, 1, 0}, {5, 0, 0, 1}}};
        obb.mOBB.extent = VxVector4{1, 1, 1, 0};
        aabb.mAABB = VxAABB{cvec(4, -1, -1), cvec(6, 1, 1)};
        capsule.mCapsule = VxCapsule{cvec(5, -1, 0), cvec(5, 1, 0.5f), 0.5f};
        // The centre sits off the x axis, so that a contact's normal has more than one component
        // to compare.
        sphere.mSphere = cast_oracle::sphere(cvec(5, 0.2f, 0), 1);
    }
    // Returns a reference into this object, which must outlive its use. The default covers
    // ARG_SPHERE and also any kind without a case, so a new kind needs its own case or it silently
    // tests the sphere.
    const VxGeometry& of(K::ArgKind k) const {
        switch (k) {
            case K::ARG_TRIANGLE: return triangle;
            case K::ARG_PLANE_XZ: return planeXZ;
            case K::ARG_PLANE: return plane;
            case K::ARG_OBB: return obb;
            case K::ARG_AABB: return aabb;
            case K::ARG_CAPSULE: return capsule;
            default: return sphere;
        }
    }
};

// The list that the tests loop over. A kind missing here is not exercised, whatever the switches
// handle.
const K::ArgKind kKinds[] = {K::ARG_TRIANGLE, K::ARG_PLANE_XZ, K::ARG_PLANE, K::ARG_OBB,
                             K::ARG_AABB,     K::ARG_CAPSULE,  K::ARG_SPHERE};

using Direct = std::function<bool(K::ArgKind, const void*, VxHitResult*)>;

template <class T>
const T& as(const void* p) {
    // An unchecked cast: T must be the data type that belongs to the kind being handled. The
    // switches below keep the two in step, one type to each case.
    return *static_cast<const T*>(p);
}

// Runs one receiver against each kind twice, through the dispatch and through the routine named by
// direct, and expects identical answers. Motion goes only to the dispatch; direct brings its own
// data for the receiver and its path.
void expectSame(const VxGeometry& receiver, const Arguments& args, const VxVector4& motion, const Direct& direct,
                const char* name) {
    for (K::ArgKind kind : kKinds) {
        SCOPED_TRACE(testing::Message() << name << " against kind " << kind);
        const VxGeometry& arg = args.of(kind);
        // Both results start with the same defaults, so the field checks below also hold when both
        // sides miss and write nothing.
        VxHitResult viaDispatch, viaRoutine;
        const bool a = VxShapeDispatch::sweepShape(receiver, arg, motion, &viaDispatch);
        // Hands the routine the same stored data that the dispatch works from, so a difference can
        // only come from the choice of routine or the order of its arguments.
        const bool b = direct(kind, VxShapeDispatch::shapeData(arg), &viaRoutine);
        // On a mismatch this leaves the helper, not the test: the remaining kinds of this receiver
        // are skipped and the next receiver still runs.
        ASSERT_EQ(a, b);
        // The tolerance is 0 throughout. The same routine with the same input must give the same
        // bits, and a near match would hide a call to a similar routine.
        EXPECT_EQ(viaDispatch.param, viaRoutine.param);
        expectNear3(viaDispatch.point, viaRoutine.point, 0, "point");
        expectNear3(viaDispatch.normal, viaRoutine.normal, 0, "normal");
    }
}

TEST(ShapeDispatchSweepTest, EachReceiverReachesItsRoutines) {
    const Arguments args;
    // All three components differ and none is 0, so a motion passed reversed or with components
    // mixed up changes the results.
    const VxVector4 m = cvec(6, -0.5f, 0.1f);

    VxGeomSphere ball;
    ball.mSphere = sphere(cvec(0, 0, 0), 0.5f);
    const VxSphere& s = ball.mSphere;
    expectSame(
        ball, args, m,
        [&](K::ArgKind k, const void* d, VxHitResult* out) {
            switch (k) {
                case K::ARG_TRIANGLE: return sweepSphereTriangle(s, as<VxTriangle>(d), m, nullptr, out, nullptr);
                case K::ARG_PLANE_XZ: return sweepSpherePlaneXZ(s, as<VxPlaneXZ>(d), m, nullptr, out, nullptr);
                case K::ARG_PLANE: return sweepSpherePlane(s, as<VxPlane>(d), m, nullptr, out, nullptr);
                case K::ARG_OBB: return sweepSphereOBB(s, as<VxOBB>(d), m, nullptr, out, nullptr);
                case K::ARG_AABB: return sweepSphereAABB(s, as<VxAABB>(d), m, nullptr, out, nullptr);
                case K::ARG_CAPSULE: return sweepSphereCapsule(s, as<VxCapsule>(d), m, nullptr, out, nullptr);
                default: return sweepSphereSphere(s, as<VxSphere>(d), m, nullptr, out, nullptr);
            }
        },
        "sphere");

    VxGeomAABB box;
    // A unit cube about the origin: its leading face starts at x = 0.5 and meets the wall at x = 4
    // after 3.5 of the 6 units moved in x.
    box.mAABB = VxAABB{cvec(-0.5f, -0.5f, -0.5f), cvec(0.5f, 0.5f, 0.5f)};
    const VxAABB& b = box.mAABB;
    expectSame(
        box, args, m,
        [&](K::ArgKind k, const void* d, VxHitResult* out) {
            switch (k) {
                case K::ARG_TRIANGLE:
                    // The two closing numbers are tolerances of this routine alone. As the results
                    // are compared exactly, they have to agree with the ones that the dispatch
                    // passes.
                    return sweepAABBTriangle(b, as<VxTriangle>(d), m, nullptr, out, nullptr, 0.0001f, 0.001f);
                case K::ARG_PLANE_XZ: return sweepAABBPlaneXZ(b, as<VxPlaneXZ>(d), m, nullptr, out, nullptr);
                case K::ARG_PLANE: return sweepAABBPlane(b, as<VxPlane>(d), m, nullptr, out, nullptr);
                case K::ARG_OBB: return sweepAABBOBB(b, as<VxOBB>(d), m, nullptr, out, nullptr);
                case K::ARG_AABB: return sweepAABBAABB(b, as<VxAABB>(d), m, nullptr, out, nullptr);
                case K::ARG_CAPSULE: return sweepAABBCapsule(b, as<VxCapsule>(d), m, nullptr, out, nullptr);
                default: return sweepAABBSphere(b, as<VxSphere>(d), m, nullptr, out, nullptr);
            }
        },
        "box");

    VxGeomCapsule stick;
    // An upright capsule. For the two plane kinds the expected answer is false, so the dispatch
    // must refuse them and leave the result untouched.
    stick.mCapsule = VxCapsule{cvec(0, -0.5f, 0), cvec(0, 0.5f, 0), 0.3f};
    const VxCapsule& c = stick.mCapsule;
    expectSame(
        stick, args, m,
        [&](K::ArgKind k, const void* d, VxHitResult* out) {
            switch (k) {
                case K::ARG_TRIANGLE: return sweepCapsuleTriangle(c, as<VxTriangle>(d), m, nullptr, out, nullptr);
                case K::ARG_OBB: return sweepCapsuleOBB(c, as<VxOBB>(d), m, nullptr, out, nullptr);
                case K::ARG_AABB: return sweepCapsuleAABB(c, as<VxAABB>(d), m, nullptr, out, nullptr);
                case K::ARG_CAPSULE: return sweepCapsuleCapsule(c, as<VxCapsule>(d), m, nullptr, out, nullptr);
                case K::ARG_SPHERE: return sweepCapsuleSphere(c, as<VxSphere>(d), m, nullptr, out, nullptr);
                default: return false;  // the capsule has no plane sweeps
            }
        },
        "capsule");

    // The line-like receivers cast along themselves; the motion is not used.
    VxGeomLineSegment seg(cvec(0, 0.1f, 0), cvec(8, 0.1f, 0.2f));
    // The passed motion of 50 units along y would carry a moving shape away from the arguments, so
    // using it by mistake would change the answers.
    const VxLineSegment& sg = seg.mLineSegment;
    expectSame(
        seg, args, cvec(0, 50, 0),
        [&](K::ArgKind k, const void* d, VxHitResult* out) {
            switch (k) {
                case K::ARG_TRIANGLE: return castSegmentTriangle(sg, as<VxTriangle>(d), nullptr, out, nullptr);
                case K::ARG_PLANE_XZ: return castSegmentPlaneXZ(sg, as<VxPlaneXZ>(d), nullptr, out, nullptr);
                // The expected hit is worked out by hand here instead of by a cast. The segment
                // runs from x = 0 to x = 8, so the plane is met halfway, at a distance of about
                // 4.001. The expected normal is +x, although the plane's own normal is -x.
                case K::ARG_PLANE: {
                    // x = 4 crossed at 4 / 8 of the segment.
                    if (out)
                        out->setHitResult(vxMad3(sg.p0, vxSub3(sg.p1, sg.p0), 0.5f), cvec(1, 0, 0), 0,
                                          0.5f * vxLength3(vxSub3(sg.p1, sg.p0)), 1);
                    return true;
                }
                case K::ARG_OBB: return castSegmentOBB(sg, as<VxOBB>(d), nullptr, out, nullptr);
                case K::ARG_AABB: return castSegmentAABB(sg, as<VxAABB>(d), nullptr, out, nullptr);
                case K::ARG_CAPSULE: return castSegmentCapsule(sg, as<VxCapsule>(d), nullptr, out, nullptr);
                default: return castSegmentSphere(sg, as<VxSphere>(d), nullptr, out, nullptr);
            }
        },
        "segment");

    VxGeomRay ray;
    // Tilted slightly in y and z so that the hits do not fall on symmetric points, and brought to
    // unit length.
    ray.mRay = VxRay{cvec(0, 0.1f, 0), unit3(cvec(1, -0.02f, 0.01f))};
    const VxRay& ry = ray.mRay;
    expectSame(
        ray, args, cvec(0, 50, 0),
        [&](K::ArgKind k, const void* d, VxHitResult* out) {
            switch (k) {
                case K::ARG_TRIANGLE: return castRayTriangle(ry, as<VxTriangle>(d), nullptr, out, nullptr);
                case K::ARG_PLANE_XZ: return castRayPlaneXZ(ry, as<VxPlaneXZ>(d), nullptr, out, nullptr);
                case K::ARG_PLANE: return castRayPlane(ry, as<VxPlane>(d), nullptr, out, nullptr);
                case K::ARG_OBB: return castRayOBB(ry, as<VxOBB>(d), nullptr, out, nullptr);
                case K::ARG_AABB: return castRayAABB(ry, as<VxAABB>(d), nullptr, out, nullptr);
                case K::ARG_CAPSULE: return castRayCapsule(ry, as<VxCapsule>(d), nullptr, out, nullptr);
                default: return castRaySphere(ry, as<VxSphere>(d), nullptr, out, nullptr);
            }
        },
        "ray");

    VxGeomLine line;
    // Starts beyond the arguments at x = 10 and points back along -x, so it meets them from the
    // side opposite to the other receivers.
    line.mLine = VxLine{cvec(10, 0.1f, 0), cvec(-1, 0, 0)};
    const VxLine& ln = line.mLine;
    expectSame(
        line, args, cvec(0, 50, 0),
        [&](K::ArgKind k, const void* d, VxHitResult* out) {
            switch (k) {
                case K::ARG_TRIANGLE: return castLineTriangle(ln, as<VxTriangle>(d), nullptr, out, nullptr);
                case K::ARG_PLANE: return castLinePlane(ln, as<VxPlane>(d), nullptr, out, nullptr);
                case K::ARG_OBB: return castLineOBB(ln, as<VxOBB>(d), nullptr, out, nullptr);
                case K::ARG_AABB: return castLineAABB(ln, as<VxAABB>(d), nullptr, out, nullptr);
                case K::ARG_CAPSULE: return castLineCapsule(ln, as<VxCapsule>(d), nullptr, out, nullptr);
                case K::ARG_SPHERE: return castLineSphere(ln, as<VxSphere>(d), nullptr, out, nullptr);
                default: return false;  // no horizontal plane for the line
            }
        },
        "line");

    // The vertical ray.
    VxGeomRayY down;
    // Starts at height 4 and points down, as the -1 in w says. With x = 5 and z = 0.1 it passes
    // through the box, whose top face at y = 1 is 3 below the start.
    down.mRayY.from = VxVector4{5, 4, 0.1f, -1};
    VxHitResult h;
    f32 t = 0;
    ASSERT_TRUE(VxShapeDispatch::sweepShape(down, args.aabb, cvec(0, 0, 0), &h));
    ASSERT_TRUE(castRayYAABB(down.mRayY, args.aabb.mAABB, &t, nullptr, nullptr));
    EXPECT_EQ(h.param, t);
    ASSERT_TRUE(VxShapeDispatch::sweepShape(down, args.planeXZ, cvec(0, 0, 0), &h));
    // The height fallen: from y = 4 to y = -2 is 6. The two checks that follow use the same rule,
    // with 5 for the plane at y = -1 and 4 for the triangle at y = 0.
    EXPECT_FLOAT_EQ(h.param, 6.0f);
    VxGeomPlane level;
    level.mPlane.normal = VxVector4{0, 1, 0, 1};  // y = -1
    ASSERT_TRUE(VxShapeDispatch::sweepShape(down, level, cvec(0, 0, 0), &h));
    EXPECT_FLOAT_EQ(h.param, 5.0f);
    VxGeomTriangle up;
    // A level triangle covering x from 4, z from -1, and x + z up to 6. The ray comes down at x +
    // z = 5.1, inside the slanted edge.
    up.mTriangle = VxTriangle{cvec(4, 0, -1), cvec(4, 0, 2), cvec(7, 0, -1)};
    EXPECT_TRUE(VxShapeDispatch::sweepShape(down, up, cvec(0, 0, 0), &h));
    EXPECT_FLOAT_EQ(h.param, 4.0f);

    // Oriented boxes and triangles do not sweep.
    for (K::ArgKind kind : kKinds) {
        EXPECT_FALSE(VxShapeDispatch::sweepShape(args.obb, args.of(kind), m, &h));
        EXPECT_FALSE(VxShapeDispatch::sweepShape(args.triangle, args.of(kind), m, &h));
    }
}

TEST(ShapeDispatchSweepTest, RolesPathsAndRefusals) {
    const Arguments args;
    // A sphere swept against a ray: the ray's own cast against the sphere.
    VxGeomRay ray;
    // Runs up through x = 5. The sphere's lowest point on that line is at y = -0.8, so the cast
    // hits after 4.2 units. The motion of (1, 0, 0) given to the sweep plays no part in that.
    ray.mRay = VxRay{cvec(5, -5, 0), cvec(0, 1, 0)};
    VxHitResult h, want;
    f32 t = 0;
    ASSERT_TRUE(VxShapeDispatch::sweepShape(args.sphere, ray, cvec(1, 0, 0), &h));
    ASSERT_TRUE(castRaySphere(ray.mRay, args.sphere.mSphere, &t, &want, nullptr));
    EXPECT_EQ(h.param, t);
    // Line-like against line-like: no second exchange.
    VxGeomLineSegment seg(cvec(5, -5, 0), cvec(5, 5, 0));
    // Both lie on the same vertical line and overlap, so the refusal comes from the pairing of
    // kinds and not from a miss.
    EXPECT_FALSE(VxShapeDispatch::sweepShape(seg, ray, cvec(1, 0, 0), &h));
    EXPECT_FALSE(VxShapeDispatch::sweepShape(ray, seg, cvec(1, 0, 0), &h));
    // A shape of kind 0 is never dispatched; a cylinder is not swept.
    const VxGeometry none;
    // Kind 0 is tried as argument and as receiver, since the dispatch looks at both.
    EXPECT_FALSE(VxShapeDispatch::sweepShape(args.sphere, none, cvec(1, 0, 0), &h));
    EXPECT_FALSE(VxShapeDispatch::sweepShape(none, args.sphere, cvec(1, 0, 0), &h));

    // A line-swept sphere moves along its own path, whatever motion is passed.
    VxGeomLineSweptSphere swept;
    // The capsule's two ends serve as the start and end of the path: a sphere of radius 0.5 at the
    // first end with the motion (8, 0, 0). The direct call below spells this out.
    swept.mCapsule = VxCapsule{cvec(0, 0, 0), cvec(8, 0, 0), 0.5f};
    VxHitResult a, b;
    // A sphere that followed the passed motion would rise at x = 0 and never reach the box, so a
    // hit proves that the stored path was used.
    ASSERT_TRUE(VxShapeDispatch::sweepShape(swept, args.aabb, cvec(0, 100, 0), &a));
    ASSERT_TRUE(sweepSphereAABB(sphere(cvec(0, 0, 0), 0.5f), args.aabb.mAABB, cvec(8, 0, 0), nullptr, &b, nullptr));
    EXPECT_EQ(a.param, b.param);
    // As a pair-sweep argument too: its own path, not the motion passed.
    VxGeomSphere mover;
    mover.mSphere = sphere(cvec(8, 0, 0), 0.5f);
    VxHitResult p1, p2, q1, q2;
    // The 77 along y is a decoy in the same way. Following it, the two spheres would never come
    // closer than about 8, far more than their radii of 0.5 each.
    ASSERT_TRUE(VxShapeDispatch::sweepShapePair(mover, swept, cvec(-8, 0, 0), cvec(0, 77, 0), &p1, &p2));
    ASSERT_TRUE(
        sweepPairSphereSphere(mover.mSphere, sphere(cvec(0, 0, 0), 0.5f), cvec(-8, 0, 0), cvec(8, 0, 0), &q1, &q2));
    EXPECT_EQ(p1.param, q1.param);
    // The centres start 8 apart and touch at a distance of 1, so 7 units are closed at 16 per unit
    // of time, which gives 0.4375.
    EXPECT_NEAR(p1.param, 7.0f / 16.0f, 1e-5f);  // they meet head-on at x = 4 +- 0.5
    expectNear3(p1.point, cvec(4, 0, 0), 1e-5f, "meeting point");
    expectNear3(p2.point, cvec(4, 0, 0), 1e-5f, "meeting point");
    // Pair sweeps only against moving spheres and capsules.
    EXPECT_TRUE(VxShapeDispatch::sweepShapePair(mover, args.capsule, cvec(-8, 0, 0), cvec(0, 0, 0), &p1, &p2));
    // The mover's path does cross this box, so false means that the pair is not supported. The
    // next line checks the same two with the roles exchanged.
    EXPECT_FALSE(VxShapeDispatch::sweepShapePair(mover, args.aabb, cvec(-8, 0, 0), cvec(0, 0, 0), &p1, &p2));
    EXPECT_FALSE(VxShapeDispatch::sweepShapePair(args.aabb, mover, cvec(-8, 0, 0), cvec(0, 0, 0), &p1, &p2));
    VxGeomCapsule stick;
    stick.mCapsule = VxCapsule{cvec(0, -1, 0), cvec(0, 1, 0), 0.2f};
    EXPECT_TRUE(VxShapeDispatch::sweepShapePair(stick, mover, cvec(4, 0, 0), cvec(-4, 0, 0), &p1, &p2));
    // The radii 0.2 and 0.5 add up to 0.7, and the gap of 8 closes at 8 in total, so contact comes
    // at 0.9125.
    EXPECT_NEAR(p1.param, (8 - 0.7f) / 8, 1e-4f);
    // The other capsule rests at x = 5 and the radii again add up to 0.7, so contact needs a move
    // of 4.3. A motion of 5 gets there; the 4 on the next line stops short, a plain miss of a
    // supported pair.
    EXPECT_TRUE(VxShapeDispatch::sweepShapePair(stick, args.capsule, cvec(5, 0, 0), cvec(0, 0, 0), &p1, &p2));
    EXPECT_FALSE(VxShapeDispatch::sweepShapePair(stick, args.capsule, cvec(4, 0, 0), cvec(0, 0, 0), &p1, &p2));

    // General convex shapes: the solver for convex receivers, false for the rest.
    const cGeomConvexHull point;  // without a hull it is the point at the origin
    VxGeomSphere near;
    // The surface is 2 away from the point at the origin. Moving by -4 reaches it halfway, and
    // moving by +4 leads away from it.
    near.mSphere = sphere(cvec(3, 0, 0), 1);
    EXPECT_TRUE(VxShapeDispatch::sweepShape(near, point, cvec(-4, 0, 0), &h));
    EXPECT_FALSE(VxShapeDispatch::sweepShape(near, point, cvec(4, 0, 0), &h));
    EXPECT_FALSE(VxShapeDispatch::sweepShape(ray, point, cvec(-4, 0, 0), &h));
    EXPECT_FALSE(VxShapeDispatch::sweepShape(args.plane, point, cvec(-4, 0, 0), &h));
    // The sphere moves by -2 and the point by +2. Neither motion alone would carry one through the
    // other, but together they close 4 units over a gap of 2.
    EXPECT_TRUE(VxShapeDispatch::sweepShapePair(near, point, cvec(-2, 0, 0), cvec(2, 0, 0), &p1, &p2));

    // Non-finite motions are refused and write nothing.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Earlier hits have filled h, so it is reset here. The checks at the end can then tell that
    // none of the refused calls wrote to it.
    h = VxHitResult{};
    for (K::ArgKind kind : kKinds) {
        EXPECT_FALSE(VxShapeDispatch::sweepShape(near, args.of(kind), cvec(nan, 0, 0), &h));
        // The capsule gets its NaN in y and the sphere in x, so a check that looked at one
        // component only would be caught.
        EXPECT_FALSE(VxShapeDispatch::sweepShape(stick, args.of(kind), cvec(0, nan, 0), &h));
    }
    EXPECT_FALSE(VxShapeDispatch::sweepShapePair(near, mover, cvec(nan, 0, 0), cvec(0, 0, 0), &p1, &p2));
    // The NaN is now in the second shape's motion. Each of the two motions must be checked by
    // itself.
    EXPECT_FALSE(VxShapeDispatch::sweepShapePair(near, mover, cvec(0, 0, 0), cvec(0, nan, 0), &p1, &p2));
    // The path to the convex solver needs the same refusal as the direct routines.
    EXPECT_FALSE(VxShapeDispatch::sweepShape(near, point, cvec(nan, 0, 0), &h));
    // These are the values of a fresh result: no hit, and the largest float as separation.
    EXPECT_EQ(h.hit, 0);
    EXPECT_EQ(h.separation, kVxFloatMax);
}

}  // namespace shape_dispatch_sweep_test
