// The records of the casts and sweeps field by field: for each routine one
// placed case whose answer is worked out by hand, the travel output, the
// casting or moving shape's record and the target's (point, normal,
// separation, travel, hit). The conventions: the normal of a record points
// from its shape toward the other, the separation of a hit is 0, the
// moving shape's record carries the travel and the target's 0 unless the
// routine gives it its own (the plane's and triangle's ray casts, the
// segment's sphere cast, the axis distance of a capsule target).

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "engine/collision/VxCapsuleBoxSweep.h"
#include "engine/collision/VxCapsuleSweep.h"
#include "engine/collision/VxCollisionMpr.h"
#include "engine/collision/VxRayCast.h"
#include "engine/collision/VxSegmentCast.h"
#include "engine/collision/VxSphereSweep.h"
#include "engine/collision/tests/CastOracle.h"

namespace cast_record_fields_test {

using cast_oracle::cvec;

// Checks cast and sweep routines through tables of cases, each pairing a lambda that makes one
// call with the return value, travel and two records it must produce. runTable makes the call,
// then hands the travel to expectField and both records to expectRecord, which compares them
// number by number. This NaN marks an expected number that is not compared: expectField returns
// early on it. The checks are EXPECT ones, so a wrong field is reported and the remaining fields
// and cases still run.
constexpr float kAny = std::numeric_limits<float>::quiet_NaN();  // not checked

// The expected contents of one VxHitResult. Only x, y and z of the vectors are compared, so their
// w may hold anything.
struct Want {
    VxVector4 point;
    VxVector4 normal;
    float separation;
    // Compared with the record's param field, not with the travel output of the call.
    float travel;
    // 1 for a hit, 0 for a miss. An int cannot hold NaN, so a negative value plays the part of
    // kAny here.
    int hit;
};

using Run = std::function<bool(f32*, VxHitResult*, VxHitResult*)>;

// Filled by position from brace lists, so the member order is part of every table. The tolerance
// comes last with a default, which lets a case leave it out; it covers the travel output and both
// records alike.
struct Case {
    const char* what;
    Run run;
    bool result;
    // Expected value of the f32 output. It stands apart from h1.travel because a routine can leave
    // the output unwritten while the record holds 0, as in the parallel sphere and plane case.
    float travel;
    Want h1;
    Want h2;
    float tolerance = 1e-4f;
};

// The NaN test has to come first, since EXPECT_NEAR against NaN fails for every value. A NaN in
// got is not let through: with a real expected number the comparison fails.
void expectField(float got, float want, float tol, const char* field) {
    if (std::isnan(want)) return;
    EXPECT_NEAR(got, want, tol) << field;
}

// Normals are compared by component without normalising, so a normal of the wrong length fails as
// well as one of the wrong direction.
void expectRecord(const VxHitResult& got, const Want& want, float tol, const char* which) {
    SCOPED_TRACE(which);
    expectField(got.point.x, want.point.x, tol, "point x");
    expectField(got.point.y, want.point.y, tol, "point y");
    expectField(got.point.z, want.point.z, tol, "point z");
    expectField(got.normal.x, want.normal.x, tol, "normal x");
    expectField(got.normal.y, want.normal.y, tol, "normal y");
    expectField(got.normal.z, want.normal.z, tol, "normal z");
    expectField(got.separation, want.separation, tol, "separation");
    expectField(got.param, want.travel, tol, "travel");
    if (want.hit >= 0) {
        EXPECT_EQ(got.hit, want.hit);
    }
    // Runs even for fields marked kAny: the routine may put any number there, but these four must
    // not be NaN.
    EXPECT_FALSE(std::isnan(got.separation) || std::isnan(got.param) || std::isnan(got.point.x) ||
                 std::isnan(got.normal.x));
}

// Runs each case twice, first with all outputs and then with none. The trace names the case and
// then the record, so a failure inside the shared helpers can be traced to its table row.
void runTable(const Case* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        // A value no routine is likely to produce, so an output that was never written shows up.
        // The parallel sphere and plane case expects exactly this number back.
        f32 travel = -123.0f;
        // Declared inside the loop so that nothing left by one case can satisfy the next.
        VxHitResult h1, h2;
        EXPECT_EQ(c.run(&travel, &h1, &h2), c.result);
        expectField(travel, c.travel, c.tolerance, "travel output");
        expectRecord(h1, c.h1, c.tolerance, "H1");
        // The second record is checked as strictly as the first; a case that does not care about
        // it has to say so with kAny and a negative hit.
        expectRecord(h2, c.h2, c.tolerance, "H2");
        // Every output may be left out.
        EXPECT_EQ(c.run(nullptr, nullptr, nullptr), c.result);
    }
}

// Unit directions along x and y and their opposites. The tables use them both as cast directions
// and as expected normals, where the two records of a contact usually hold an opposite pair.
const VxVector4 X{1, 0, 0, 0}, NX{-1, 0, 0, 0}, Y{0, 1, 0, 0}, NY{0, -1, 0, 0};
const VxVector4 kAnyVec{kAny, kAny, kAny, 0};

const VxSphere kUnitBall = cast_oracle::sphere(cvec(0, 0, 0), 1.0f);
const VxAABB kUnitBox{cvec(-1, -1, -1), cvec(1, 1, 1)};
// The axis runs from y = -2 to y = 2, and with radius 1 the end spheres reach y = -3 and y = 3.
// Distances along the axis count from the first end: a contact at y = 0.5 gives 0.5 + 2 = 2.5.
const VxCapsule kUpright{cvec(0, -2, 0), cvec(0, 2, 0), 1.0f};
// The last matrix row is the position, so the centre is (5, 0, 0) and, with half sizes of 1, the
// box covers x from 4 to 6.
const VxOBB kBoxAt5{VxMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {5, 0, 0, 1}}}, VxVector4{1, 1, 1, 0}};
// The plane y = 0 and a triangle in it facing +y.
const VxPlane kGround{VxVector4{0, 1, 0, 0}};
// The corner order sets the facing: (5, 0, 10) cross (10, 0, 0) is (0, 100, 0), which points to
// +y. Swapping two corners would turn it round.
const VxTriangle kFloor{cvec(-5, 0, -5), cvec(0, 0, 5), cvec(5, 0, -5)};
// Covers x >= 0, z >= 0, x + z <= 1 in the plane y = 0. The point (0.2, 0.2) is inside, and (3, 3)
// is well outside.
const VxTriangle kSmall{cvec(0, 0, 0), cvec(0, 0, 1), cvec(1, 0, 0)};

VxRay ray(const VxVector4& o, const VxVector4& d) { return VxRay{o, d}; }

// Rays start outside and inside the shapes. The expected numbers come from the geometry of the
// shapes above, so moving or resizing one of those means working out the affected rows again.
TEST(CastRecordFields, RayCasts) {
    const float cap = std::sqrt(0.75f);  // the end sphere's half chord at 0.5 off its centre
    const Case cases[] = {
        {"ray, sphere",
         [](f32* t, VxHitResult* a, VxHitResult* b) {
             return castRaySphere(ray(cvec(-5, 0, 0), X), kUnitBall, t, a, b);
         },
         true,
         4,
         {cvec(-1, 0, 0), X, 0, 4, 1},
         {cvec(-1, 0, 0), NX, 0, 0, 1}},
        {"ray, sphere, from inside",
         [](f32* t, VxHitResult* a, VxHitResult* b) {
             // From the centre the ray can only meet the surface on its way out, at x = 1. The
             // ray's normal turns to -x, against the motion, because the surface is left rather
             // than entered.
             return castRaySphere(ray(cvec(0, 0, 0), X), kUnitBall, t, a, b);
         },
         true,
         1,
         {cvec(1, 0, 0), NX, 0, 1, 1},
         {cvec(1, 0, 0), X, 0, 0, 1}},
        {"ray, box",
         [](f32* t, VxHitResult* a, VxHitResult* b) {
             return castRayAABB(ray(cvec(-5, 0.5f, 0), X), kUnitBox, t, a, b);
         },
         true,
         4,
         {cvec(-1, 0.5f, 0), X, 0, 4, 1},
         {cvec(-1, 0.5f, 0), NX, 0, 0, 1}},
        {"ray, box, from inside",
         [](f32* t, VxHitResult* a, VxHitResult* b) {
             return castRayAABB(ray(cvec(0, 0.5f, 0), X), kUnitBox, t, a, b);
         },
         true,
         1,
         {cvec(1, 0.5f, 0), NX, 0, 1, 1},
         {cvec(1, 0.5f, 0), X, 0, 0, 1}},
        {"ray, oriented box",
         [](f32* t, VxHitResult* a, VxHitResult* b) { return castRayOBB(ray(cvec(0, 0.5f, 0), X), kBoxAt5, t, a, b); },
         true,
         4,
         {cvec(4, 0.5f, 0), X, 0, 4, 1},
         {cvec(4, 0.5f, 0), NX, 0, 0, 1}},
        {"ray, capsule side",
         [](f32* t, VxHitResult* a, VxHitResult* b) {
             // The target's travel is not 0 here but the distance along the capsule's axis: the
             // contact at y = 0.5 lies 2.5 above the first end at y = -2.
             return castRayCapsule(ray(cvec(-5, 0.5f, 0), X), kUpright, t, a, b);
         },
         true,
         4,
         {cvec(-1, 0.5f, 0), X, 0, 4, 1},
         {cvec(-1, 0.5f, 0), NX, 0, 2.5f, 1}},
        {"ray, capsule along its axis",
         [](f32* t, VxHitResult* a, VxHitResult* b) {
             // Coming from below, the ray meets the lower end sphere at y = -3 after 2 units. The
             // axis distance is held at 0, the first end, although the contact lies below it.
             return castRayCapsule(ray(cvec(0, -5, 0), Y), kUpright, t, a, b);
         },
         true,
         2,
         {cvec(0, -3, 0), Y, 0, 2, 1},
         {cvec(0, -3, 0), NY, 0, 0, 1}},
        {"ray, capsule end sphere",
         [](f32* t, VxHitResult* a, VxHitResult* b) {
             // At y = 2.5 the ray passes above the axis end at y = 2, so only the end sphere can
             // be hit. Half the chord is about 0.866, giving a travel of about 4.134. The normal
             // points from the contact to the sphere centre (0, 2, 0), and the axis distance stops
             // at 4, the axis length.
             return castRayCapsule(ray(cvec(-5, 2.5f, 0), X), kUpright, t, a, b);
         },
         true,
         5 - cap,
         {cvec(-cap, 2.5f, 0), cvec(cap, -0.5f, 0), 0, 5 - cap, 1},
         {cvec(-cap, 2.5f, 0), cvec(-cap, 0.5f, 0), 0, 4, 1}},
        {"ray, plane",
         [](f32* t, VxHitResult* a, VxHitResult* b) { return castRayPlane(ray(cvec(0, 5, 0), NY), kGround, t, a, b); },
         true,
         5,
         {cvec(0, 0, 0), NY, 0, 5, 1},
         {cvec(0, 0, 0), Y, 0, 5, 1}},
        {"ray, horizontal plane",
         [](f32* t, VxHitResult* a, VxHitResult* b) {
             // VxPlaneXZ holds the plane's constant, not its height: y - 1 = 0 puts the plane at y
             // = 1, hence 5 - 1 = 4.
             return castRayPlaneXZ(ray(cvec(0, 5, 0), NY), VxPlaneXZ{-1}, t, a, b);
         },
         true,
         4,
         {cvec(0, 1, 0), NY, 0, 4, 1},
         {cvec(0, 1, 0), Y, 0, 4, 1}},
        {"ray, triangle",
         [](f32* t, VxHitResult* a, VxHitResult* b) {
             return castRayTriangle(ray(cvec(0.2f, 5, 0.2f), NY), kSmall, t, a, b);
         },
         true,
         5,
         {cvec(0.2f, 0, 0.2f), NY, 0, 5, 1},
         {cvec(0.2f, 0, 0.2f), Y, 0, 5, 1}},
        {"ray, triangle's plane beside it",
         [](f32* t, VxHitResult* a, VxHitResult* b) {
             // The ray crosses the triangle's plane but outside its edges. The call returns false,
             // yet the travel and both records describe the plane crossing, with hit set to 1. A
             // caller must go by the return value, not by the record's hit.
             return castRayTriangle(ray(cvec(3, 5, 3), NY), kSmall, t, a, b);
         },
         false,
         5,
         {cvec(3, 0, 3), NY, 0, 5, 1},
         {cvec(3, 0, 3), Y, 0, 5, 1}},
        {"vertical ray, box",
         [](f32* t, VxHitResult* a, VxHitResult* b) {
             VxRayY r;
             // The w component carries the signed vertical step, and the travel counts such steps:
             // from y = 5 to the top at y = 1 is 4 units, which is 2 steps of -2.
             r.from = VxVector4{0.5f, 5, 0, -2};
             return castRayYAABB(r, kUnitBox, t, a, b);
         },
         true,
         2,
         {cvec(0.5f, 1, 0), NY, 0, 2, 1},
         {cvec(0.5f, 1, 0), Y, 0, 0, 1}},
        {"vertical ray, sphere",
         [](f32* t, VxHitResult* a, VxHitResult* b) {
             VxRayY r;
             r.from = VxVector4{0, 5, 0, -1};
             return castRayYSphere(r, kUnitBall, t, a, b);
         },
         true,
         4,
         {cvec(0, 1, 0), NY, 0, 4, 1},
         {cvec(0, 1, 0), Y, 0, 0, 1}},
        {"vertical ray, oriented box (travel in multiples of dy)",
         [](f32* t, VxHitResult* a, VxHitResult* b) {
             VxRayY r;
             // x = 5.5 is off the box's centre but inside its span of 4 to 6, so the top face is
             // hit at y = 1 after two steps of -2.
             r.from = VxVector4{5.5f, 5, 0, -2};
             return castRayYOBB(r, kBoxAt5, t, a, b);
         },
         true,
         2,
         {cvec(5.5f, 1, 0), NY, 0, 2, 1},
         {cvec(5.5f, 1, 0), Y, 0, 0, 1}},
        {"vertical ray, horizontal plane",
         [](f32* t, VxHitResult* a, VxHitResult* b) {
             VxRayY r;
             // Four units down to y = 1 at a step of -2 gives 2. Unlike the vertical casts at
             // solid shapes, the plane's record repeats the travel.
             r.from = VxVector4{0, 5, 0, -2};
             return castRayYPlaneXZ(r, VxPlaneXZ{-1}, t, a, b);
         },
         true,
         2,
         {cvec(0, 1, 0), NY, 0, 2, 1},
         {cvec(0, 1, 0), Y, 0, 2, 1}},
        {"line, sphere root (outward first record)",
         [](f32* t, VxHitResult* a, VxHitResult* b) {
             // The flag picks the root: false gives the entry at x = -1, true in the next case the
             // exit at x = 1. The first record's normal points out of the sphere here, the reverse
             // of what castRaySphere gives for the same hit.
             return castLineSphereRoot(VxLine{cvec(-5, 0, 0), X}, kUnitBall, false, t, a, b);
         },
         true,
         4,
         {cvec(-1, 0, 0), NX, 0, 4, 1},
         {cvec(-1, 0, 0), X, 0, 0, 1}},
        {"line, sphere exit root",
         [](f32* t, VxHitResult* a, VxHitResult* b) {
             return castLineSphereRoot(VxLine{cvec(-5, 0, 0), X}, kUnitBall, true, t, a, b);
         },
         true,
         6,
         {cvec(1, 0, 0), X, 0, 6, 1},
         {cvec(1, 0, 0), NX, 0, 0, 1}},
        {"vertical ray, capsule along its axis",
         [](f32* t, VxHitResult* a, VxHitResult* b) {
             VxRayY r;
             // Reaches the top of the upper end sphere at y = 3 after 2 units. The target's travel
             // is 0, not the axis length of 4 that the ray cast gives for a hit at that end.
             r.from = VxVector4{0, 5, 0, -1};
             return castRayYCapsule(r, kUpright, t, a, b);
         },
         true,
         2,
         {cvec(0, 3, 0), NY, 0, 2, 1},
         {cvec(0, 3, 0), Y, 0, 0, 1}},
    };
    runTable(cases, std::size(cases));
}

// Segments are bounded at both ends and lines at neither, so these cases add ends inside the
// shape, negative travels and a cast too short to have a direction. Several second records differ
// from those of the matching ray casts.
TEST(CastRecordFields, SegmentAndLineCasts) {
    const float cap = std::sqrt(0.75f);
    const float chord = std::sqrt(0.96f);  // 0.2 off the end sphere's centre
    const Case cases[] = {
        {"segment, sphere",
         [](f32* t, VxHitResult* a, VxHitResult* b) {
             // Both records carry the travel, while the box cast below leaves the target's at 0.
             return castSegmentSphere(VxLineSegment{cvec(-5, 0, 0), cvec(5, 0, 0)}, kUnitBall, t, a, b);
         },
         true,
         4,
         {cvec(-1, 0, 0), X, 0, 4, 1},
         {cvec(-1, 0, 0), NX, 0, 4, 1}},
        {"segment, sphere, both ends inside",
         [](f32* t, VxHitResult* a, VxHitResult* b) {
             // No surface is crossed, yet the call reports a hit at the second end. The travel is
             // the full segment length, 1, and the separation is the end's distance from the
             // centre less the radius: 0.5 - 1 = -0.5.
             return castSegmentSphere(VxLineSegment{cvec(-0.5f, 0, 0), cvec(0.5f, 0, 0)}, kUnitBall, t, a, b);
         },
         true,
         1,
         {cvec(0.5f, 0, 0), X, -0.5f, 1, 1},
         {cvec(0.5f, 0, 0), NX, -0.5f, 1, 1}},
        {"segment, sphere, from inside",
         [](f32* t, VxHitResult* a, VxHitResult* b) {
             // Travel counts from the first end, so leaving the unit ball from its centre gives 1.
             // The normals turn round as they do for a ray starting inside.
             return castSegmentSphere(VxLineSegment{cvec(0, 0, 0), cvec(5, 0, 0)}, kUnitBall, t, a, b);
         },
         true,
         1,
         {cvec(1, 0, 0), NX, 0, 1, 1},
         {cvec(1, 0, 0), X, 0, 1, 1}},
        {"segment, box",
         [](f32* t, VxHitResult* a, VxHitResult* b) {
             return castSegmentAABB(VxLineSegment{cvec(-5, 0.5f, 0), cvec(5, 0.5f, 0)}, kUnitBox, t, a, b);
         },
         true,
         4,
         {cvec(-1, 0.5f, 0), X, 0, 4, 1},
         {cvec(-1, 0.5f, 0), NX, 0, 0, 1}},
        {"segment, box, from inside (travel from p1)",
         [](f32* t, VxHitResult* a, VxHitResult* b) {
             // The exit face is at x = 1, and the travel of 4 is its distance from the second end
             // at x = 5, not the 1 unit from the start. The normals also stay as for a hit from
             // outside, unlike the sphere case above.
             return castSegmentAABB(VxLineSegment{cvec(0, 0.5f, 0), cvec(5, 0.5f, 0)}, kUnitBox, t, a, b);
         },
         true,
         4,
         {cvec(1, 0.5f, 0), X, 0, 4, 1},
         {cvec(1, 0.5f, 0), NX, 0, 0, 1}},
        {"segment, box, both ends inside",
         [](f32* t, VxHitResult* a, VxHitResult* b) {
             // With no face crossed, the answer is again the second end and the segment's length
             // of 1. Here the box's record carries the travel too, which it does not for a face
             // hit.
             return castSegmentAABB(VxLineSegment{cvec(-0.5f, 0, 0), cvec(0.5f, 0, 0)}, kUnitBox, t, a, b);
         },
         true,
         1,
         {cvec(0.5f, 0, 0), X, kAny, 1, 1},
         {cvec(0.5f, 0, 0), NX, kAny, 1, 1}},
        {"segment, oriented box, too short to cast",
         [](f32* t, VxHitResult* a, VxHitResult* b) {
             // The segment is 0.01 long and lies inside the box, which covers x from 4 to 6. The
             // call still returns true, with travel 0 and the first end as the point. Nothing is
             // asked of the box's record except that it holds no NaN.
             return castSegmentOBB(VxLineSegment{cvec(5.7f, 0.2f, 0), cvec(5.7f, 0.2f, 0.01f)}, kBoxAt5, t, a, b);
         },
         true,
         0,
         {cvec(5.7f, 0.2f, 0), kAnyVec, kAny, 0, 1},
         {kAnyVec, kAnyVec, kAny, kAny, -1}},
        {"segment, capsule side",
         [](f32* t, VxHitResult* a, VxHitResult* b) {
             return castSegmentCapsule(VxLineSegment{cvec(-5, 0.5f, 0), cvec(5, 0.5f, 0)}, kUpright, t, a, b);
         },
         true,
         4,
         {cvec(-1, 0.5f, 0), X, 0, 4, 1},
         {cvec(-1, 0.5f, 0), NX, 0, 2.5f, 1}},
        {"segment, capsule along its axis",
         [](f32* t, VxHitResult* a, VxHitResult* b) {
             // At 0.2 from the axis the segment enters the lower end sphere, centred at y = -2,
             // about 0.98 below that centre. That is y = -2.98, a travel of about 2.02 from y =
             // -5.
             return castSegmentCapsule(VxLineSegment{cvec(0.2f, -5, 0), cvec(0.2f, 5, 0)}, kUpright, t, a, b);
         },
         true,
         3 - chord,
         {cvec(0.2f, -2 - chord, 0), cvec(-0.2f, chord, 0), 0, 3 - chord, 1},
         {cvec(0.2f, -2 - chord, 0), cvec(0.2f, -chord, 0), 0, 0, 1}},
        {"segment, horizontal plane",
         [](f32* t, VxHitResult* a, VxHitResult* b) {
             return castSegmentPlaneXZ(VxLineSegment{cvec(0, 5, 0), cvec(0, -5, 0)}, VxPlaneXZ{-1}, t, a, b);
         },
         true,
         4,
         {cvec(0, 1, 0), NY, 0, 4, 1},
         {cvec(0, 1, 0), Y, 0, 4, 1}},
        {"segment, triangle",
         [](f32* t, VxHitResult* a, VxHitResult* b) {
             // The triangle's record has travel 0 here, while the ray cast at the same triangle
             // repeats the 5.
             return castSegmentTriangle(VxLineSegment{cvec(0.2f, 5, 0.2f), cvec(0.2f, -5, 0.2f)}, kSmall, t, a, b);
         },
         true,
         5,
         {cvec(0.2f, 0, 0.2f), kAnyVec, 0, 5, 1},
         {cvec(0.2f, 0, 0.2f), kAnyVec, 0, 0, 1}},
        {"line, sphere behind",
         [](f32* t, VxHitResult* a, VxHitResult* b) {
             // A line has no start, so shapes behind the given point count. The root that comes
             // first along the direction is x = -1, and from x = 5 that is a travel of -6, not the
             // nearer -4.
             return castLineSphere(VxLine{cvec(5, 0, 0), X}, kUnitBall, t, a, b);
         },
         true,
         -6,
         {cvec(-1, 0, 0), X, 0, -6, 1},
         {cvec(-1, 0, 0), NX, 0, 0, 1}},
        {"line, box behind",
         [](f32* t, VxHitResult* a, VxHitResult* b) {
             return castLineAABB(VxLine{cvec(5, 0.5f, 0), X}, kUnitBox, t, a, b);
         },
         true,
         -6,
         {cvec(-1, 0.5f, 0), X, 0, -6, 1},
         {cvec(-1, 0.5f, 0), NX, 0, 0, 1}},
        {"line, oriented box",
         [](f32* t, VxHitResult* a, VxHitResult* b) {
             return castLineOBB(VxLine{cvec(0, 0.5f, 0), X}, kBoxAt5, t, a, b);
         },
         true,
         4,
         {cvec(4, 0.5f, 0), X, 0, 4, 1},
         {cvec(4, 0.5f, 0), NX, 0, 0, 1}},
        {"line, capsule side behind",
         [](f32* t, VxHitResult* a, VxHitResult* b) {
             // The travel may be negative, but the capsule's record still holds the distance along
             // its own axis, 2.5, measured from the first end.
             return castLineCapsule(VxLine{cvec(5, 0.5f, 0), X}, kUpright, t, a, b);
         },
         true,
         -6,
         {cvec(-1, 0.5f, 0), X, 0, -6, 1},
         {cvec(-1, 0.5f, 0), NX, 0, 2.5f, 1}},
        {"line, capsule end sphere",
         [](f32* t, VxHitResult* a, VxHitResult* b) {
             return castLineCapsule(VxLine{cvec(-5, 2.5f, 0), X}, kUpright, t, a, b);
         },
         true,
         5 - cap,
         {cvec(-cap, 2.5f, 0), cvec(cap, -0.5f, 0), 0, 5 - cap, 1},
         {cvec(-cap, 2.5f, 0), cvec(-cap, 0.5f, 0), 0, 4, 1}},
        {"line, plane",
         [](f32* t, VxHitResult* a, VxHitResult* b) {
             // Same crossing as the ray and plane case, but the plane's record has travel 0
             // instead of 5.
             return castLinePlane(VxLine{cvec(0, 5, 0), NY}, kGround, t, a, b);
         },
         true,
         5,
         {cvec(0, 0, 0), NY, 0, 5, 1},
         {cvec(0, 0, 0), Y, 0, 0, 1}},
        {"line, plane, parallel",
         [](f32* t, VxHitResult* a, VxHitResult* b) {
             // A miss that still fills its outputs: travel 0, the line's own point instead of a
             // point on the plane, normals as for a plane below, and hit 0.
             return castLinePlane(VxLine{cvec(0, 5, 0), X}, kGround, t, a, b);
         },
         false,
         0,
         {cvec(0, 5, 0), NY, 0, 0, 0},
         {cvec(0, 5, 0), Y, 0, 0, 0}},
        {"line, triangle",
         [](f32* t, VxHitResult* a, VxHitResult* b) {
             return castLineTriangle(VxLine{cvec(0.2f, 5, 0.2f), NY}, kSmall, t, a, b);
         },
         true,
         5,
         {cvec(0.2f, 0, 0.2f), NY, 0, 5, 1},
         {cvec(0.2f, 0, 0.2f), Y, 0, 0, 1}},
    };
    runTable(cases, std::size(cases));
}

// The lambdas refer to these local spheres, which is sound because runTable makes all the calls
// before the test returns. Travel is the distance the sphere's centre moves, not a fraction of the
// motion.
TEST(CastRecordFields, SphereSweeps) {
    const VxSphere ball = cast_oracle::sphere(cvec(-5, 0, 0), 0.5f);
    // Raised by 0.5 so that the contact misses the middle of the capsule's axis, and an axis
    // distance taken from the wrong end would give 1.5 instead of 2.5.
    const VxSphere ballHigh = cast_oracle::sphere(cvec(-5, 0.5f, 0), 0.5f);
    const VxSphere above = cast_oracle::sphere(cvec(0, 5, 0), 1.0f);
    const Case cases[] = {
        {"sphere, sphere",
         [&](f32* t, VxHitResult* a, VxHitResult* b) {
             // Contact comes when the centres are 0.5 + 1 apart, with the moving centre at x =
             // -1.5, so it has moved 3.5 from x = -5.
             return sweepSphereSphere(ball, kUnitBall, cvec(10, 0, 0), t, a, b);
         },
         true,
         3.5f,
         {cvec(-1, 0, 0), X, 0, 3.5f, 1},
         {cvec(-1, 0, 0), NX, 0, 0, 1}},
        {"sphere, sphere beyond the motion",
         [&](f32* t, VxHitResult* a, VxHitResult* b) {
             // The motion is 2 long and the contact 3.5 away. The call returns false with hit 0,
             // but the travel and contact are still those of the full path.
             return sweepSphereSphere(ball, kUnitBall, cvec(2, 0, 0), t, a, b);
         },
         false,
         3.5f,
         {cvec(-1, 0, 0), X, 0, 3.5f, 0},
         {cvec(-1, 0, 0), NX, 0, 0, 0}},
        {"sphere, capsule",
         [&](f32* t, VxHitResult* a, VxHitResult* b) {
             return sweepSphereCapsule(ballHigh, kUpright, cvec(10, 0, 0), t, a, b);
         },
         true,
         3.5f,
         {cvec(-1, 0.5f, 0), X, 0, 3.5f, 1},
         {cvec(-1, 0.5f, 0), NX, 0, 2.5f, 1}},
        {"sphere, box",
         [&](f32* t, VxHitResult* a, VxHitResult* b) {
             return sweepSphereAABB(ballHigh, kUnitBox, cvec(10, 0, 0), t, a, b);
         },
         true,
         3.5f,
         {cvec(-1, 0.5f, 0), X, 0, 3.5f, 1},
         {cvec(-1, 0.5f, 0), NX, 0, 0, 1}},
        {"sphere, oriented box",
         [&](f32* t, VxHitResult* a, VxHitResult* b) {
             // The near face is at x = 4, so the centre stops at 3.5, which is 8.5 from its start.
             return sweepSphereOBB(ballHigh, kBoxAt5, cvec(10, 0, 0), t, a, b);
         },
         true,
         8.5f,
         {cvec(4, 0.5f, 0), X, 0, 8.5f, 1},
         {cvec(4, 0.5f, 0), NX, 0, 0, 1}},
        {"sphere, plane",
         [&](f32* t, VxHitResult* a, VxHitResult* b) {
             return sweepSpherePlane(above, kGround, cvec(0, -10, 0), t, a, b);
         },
         true,
         4,
         {cvec(0, 0, 0), NY, 0, 4, 1},
         {cvec(0, 0, 0), Y, 0, 0, 1}},
        {"sphere, plane, moving away",
         [&](f32* t, VxHitResult* a, VxHitResult* b) {
             // The plane lies 4 units behind the motion, so the travel is -4 on a false return. A
             // caller reading the travel alone would take it for an early contact.
             return sweepSpherePlane(above, kGround, cvec(0, 10, 0), t, a, b);
         },
         false,
         -4,
         {cvec(0, 0, 0), NY, 0, -4, 0},
         {cvec(0, 0, 0), Y, 0, 0, 0}},
        {"sphere, plane, parallel",
         [&](f32* t, VxHitResult* a, VxHitResult* b) {
             // The only case here that leaves the travel output as it was, so the starting value
             // of -123 is expected, with both records all zero.
             return sweepSpherePlane(above, kGround, cvec(10, 0, 0), t, a, b);
         },
         false,
         -123.0f,
         {cvec(0, 0, 0), cvec(0, 0, 0), 0, 0, 0},
         {cvec(0, 0, 0), cvec(0, 0, 0), 0, 0, 0}},
        {"sphere, horizontal plane",
         [&](f32* t, VxHitResult* a, VxHitResult* b) {
             return sweepSpherePlaneXZ(above, VxPlaneXZ{0}, cvec(0, -10, 0), t, a, b);
         },
         true,
         4,
         {cvec(0, 0, 0), NY, 0, 4, 1},
         {cvec(0, 0, 0), Y, 0, 0, 1}},
        {"sphere, sphere, touching at the start",
         [&](f32* t, VxHitResult* a, VxHitResult* b) {
             // The centres are 1.2 apart and the radii sum to 1.5, so the spheres overlap by 0.3
             // at the start. The separation is then negative instead of 0, and the travel is 0
             // even though the motion is long.
             return sweepSphereSphere(cast_oracle::sphere(cvec(-1.2f, 0, 0), 0.5f), kUnitBall, cvec(10, 0, 0), t, a, b);
         },
         true,
         0,
         {kAnyVec, kAnyVec, -0.3f, 0, 1},
         {kAnyVec, kAnyVec, -0.3f, 0, 1}},
        {"sphere, triangle edge",
         [&](f32* t, VxHitResult* a, VxHitResult* b) {
             // The centre falls past the edge z = -5 at a distance of 0.5 outside it. Contact
             // comes when the centre is sqrt(1 - 0.25), about 0.866, above the plane, so the
             // travel is about 4.134. For this edge hit the triangle's record repeats the travel,
             // while the face hit below leaves it at 0.
             return sweepSphereTriangle(cast_oracle::sphere(cvec(0, 5, -5.5f), 1.0f), kFloor, cvec(0, -10, 0), t, a, b);
         },
         true,
         5 - std::sqrt(0.75f),
         {cvec(0, 0, -5), cvec(0, -std::sqrt(0.75f), 0.5f), 0, 5 - std::sqrt(0.75f), 1},
         {cvec(0, 0, -5), cvec(0, std::sqrt(0.75f), -0.5f), 0, 5 - std::sqrt(0.75f), 1}},
        {"sphere, triangle face",
         [&](f32* t, VxHitResult* a, VxHitResult* b) {
             return sweepSphereTriangle(above, kFloor, cvec(0, -10, 0), t, a, b);
         },
         true,
         4,
         {cvec(0, 0, 0), NY, 0, 4, 1},
         {cvec(0, 0, 0), Y, 0, 0, 1}},
    };
    runTable(cases, std::size(cases));
}

// Where the shapes meet along a line or a face there is no single contact point, so those
// coordinates are kAny. Many rows also widen the tolerance, to 2e-3 or 0.02, for the whole row,
// records included.
TEST(CastRecordFields, CapsuleAndBoxSweeps) {
    const VxCapsule standing{cvec(-5, -1, 0), cvec(-5, 1, 0), 0.5f};
    const VxCapsule lying{cvec(0, 0, -2), cvec(0, 0, 2), 1.0f};
    // Both ends coincide, so there is no axis direction to work with; the capsule should act as a
    // sphere of radius 0.5.
    const VxCapsule point{cvec(-5, 0.5f, 0), cvec(-5, 0.5f, 0), 0.5f};
    const VxCapsule flat{cvec(-1, 5, 0), cvec(1, 5, 0), 0.5f};
    // Covers the same space as kBoxAt5, so the sweeps at the plain and the oriented box must give
    // the same numbers.
    const VxAABB farBox{cvec(4, -1, -1), cvec(6, 1, 1)};
    const Case cases[] = {
        {"capsule, sphere",
         [&](f32* t, VxHitResult* a, VxHitResult* b) {
             return sweepCapsuleSphere(standing, kUnitBall, cvec(10, 0, 0), t, a, b);
         },
         true,
         3.5f,
         {cvec(-1, 0, 0), X, 0, 3.5f, 1},
         {cvec(-1, 0, 0), NX, 0, 0, 1},
         2e-3f},
        {"capsule, capsule",
         [&](f32* t, VxHitResult* a, VxHitResult* b) {
             // The capsules cross at right angles and touch at z = 0. The target's axis starts at
             // z = -2, which gives the axis distance of 2.
             return sweepCapsuleCapsule(standing, lying, cvec(10, 0, 0), t, a, b);
         },
         true,
         3.5f,
         {cvec(-1, 0, 0), X, 0, 3.5f, 1},
         {cvec(-1, 0, 0), NX, 0, 2, 1},
         2e-3f},
        {"capsule without an axis, capsule",
         [&](f32* t, VxHitResult* a, VxHitResult* b) {
             return sweepCapsuleCapsule(point, kUpright, cvec(10, 0, 0), t, a, b);
         },
         true,
         3.5f,
         {cvec(-1, 0.5f, 0), X, 0, 3.5f, 1},
         {cvec(-1, 0.5f, 0), NX, 0, 2.5f, 1}},
        {"capsule, box",
         [&](f32* t, VxHitResult* a, VxHitResult* b) {
             // The capsule's straight side meets the face x = 4 along a whole line, so the
             // contact's y may be any number. The travel is 4 - 0.5 + 5 = 8.5.
             return sweepCapsuleAABB(standing, farBox, cvec(10, 0, 0), t, a, b);
         },
         true,
         8.5f,
         {cvec(4, kAny, 0), X, 0, 8.5f, 1},
         {cvec(4, kAny, 0), NX, 0, 0, 1},
         2e-3f},
        {"capsule, oriented box",
         [&](f32* t, VxHitResult* a, VxHitResult* b) {
             return sweepCapsuleOBB(standing, kBoxAt5, cvec(10, 0, 0), t, a, b);
         },
         true,
         8.5f,
         {cvec(4, kAny, 0), X, 0, 8.5f, 1},
         {cvec(4, kAny, 0), NX, 0, 0, 1},
         2e-3f},
        {"capsule, triangle face",
         [&](f32* t, VxHitResult* a, VxHitResult* b) {
             // The axis is parallel to the floor, so the capsule lands along its length and the
             // contact's x is open. Its underside starts at y = 4.5, which is the travel.
             return sweepCapsuleTriangle(flat, kFloor, cvec(0, -10, 0), t, a, b);
         },
         true,
         4.5f,
         {cvec(kAny, 0, 0), NY, 0, 4.5f, 1},
         {cvec(kAny, 0, 0), Y, 0, 0, 1},
         2e-3f},
        {"box, plane",
         [&](f32* t, VxHitResult* a, VxHitResult* b) {
             // The plane's constant of 5 puts it at y = -5, and the box's bottom at y = -1 has 4
             // to fall. The expected point is 0.001 above the plane, and the default tolerance is
             // tight enough to tell that from -5.
             return sweepAABBPlane(kUnitBox, VxPlane{VxVector4{0, 1, 0, 5}}, cvec(0, -10, 0), t, a, b);
         },
         true,
         4,
         {cvec(kAny, -4.999f, kAny), NY, 0, 4, 1},
         {cvec(kAny, -4.999f, kAny), Y, 0, 0, 1}},
        {"box, horizontal plane",
         [&](f32* t, VxHitResult* a, VxHitResult* b) {
             // The same plane in its one-number form, so the answer has to match the general
             // plane's, including the 0.001 offset of the point.
             return sweepAABBPlaneXZ(kUnitBox, VxPlaneXZ{5}, cvec(0, -10, 0), t, a, b);
         },
         true,
         4,
         {cvec(kAny, -4.999f, kAny), NY, 0, 4, 1},
         {cvec(kAny, -4.999f, kAny), Y, 0, 0, 1}},
        {"box, triangle",
         [&](f32* t, VxHitResult* a, VxHitResult* b) {
             const VxTriangle low{cvec(-5, -5, -5), cvec(0, -5, 5), cvec(5, -5, -5)};
             // The triangle lies 4 below the box's bottom face. Only the travels, the hits and the
             // return value are held to numbers, since a face landing flat has no single contact
             // point.
             return sweepAABBTriangle(kUnitBox, low, cvec(0, -10, 0), t, a, b, 0.0001f, 0.001f);
         },
         true,
         4,
         {kAnyVec, kAnyVec, kAny, 4, 1},
         {kAnyVec, kAnyVec, kAny, 0, 1},
         0.02f},
        {"box, sphere",
         [&](f32* t, VxHitResult* a, VxHitResult* b) {
             return sweepAABBSphere(kUnitBox, cast_oracle::sphere(cvec(5, 0, 0), 1), cvec(10, 0, 0), t, a, b);
         },
         true,
         3,
         {kAnyVec, kAnyVec, kAny, 3, 1},
         {kAnyVec, kAnyVec, kAny, 0, 1},
         0.02f},
        {"box, oriented box",
         [&](f32* t, VxHitResult* a, VxHitResult* b) {
             // From the face at x = 1 to the oriented box's near face at x = 4 is 3, the same gap
             // as to the sphere in the case above.
             return sweepAABBOBB(kUnitBox, kBoxAt5, cvec(10, 0, 0), t, a, b);
         },
         true,
         3,
         {kAnyVec, kAnyVec, kAny, 3, 1},
         {kAnyVec, kAnyVec, kAny, 0, 1},
         0.02f},
    };
    runTable(cases, std::size(cases));
}

}  // namespace cast_record_fields_test
