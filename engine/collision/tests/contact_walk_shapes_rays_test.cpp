// The ray, vertical-ray and four-segment shapes in the collision nodes'
// contact walk: what each pair test answers (hit, miss, where along the
// ray, partners not taken), the box overlap of query shapes, the
// four-segment shape's box and sphere, and a ray node meeting a box node
// through a collider step.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/collision/VxGeomCylinder.h"
#include "engine/collision/VxGeometry.h"
#include "engine/collision/cGeometry.h"
#include "engine/collision/cGeometryRay.h"
#include "engine/collision/sCollisionCollider.h"
#include "engine/collision/sCollisionNode.h"

namespace contact_walk_shapes_rays_test {

namespace {

using nCollision::testShapeOverlap;
using nCollision::testShapeSweep;

// The direction is stored as given, with no normalising, so the reported param is a distance only
// while dir has unit length; a zero direction can be passed in as well.
std::unique_ptr<VxGeometry> ray(VxVector4 from, VxVector4 dir) {
    auto r = std::make_unique<VxGeomRay>();
    r->mRay.from = from;
    r->mRay.dir = dir;
    return r;
}
// Here dir is a single signed number instead of a vector: its sign picks up or down along y, and
// its size sets the unit in which param is counted.
std::unique_ptr<VxGeometry> rayY(VxVector4 from, float length) {
    auto r = std::make_unique<VxGeomRayY>();
    r->mRayY.from = from;
    r->mRayY.dir = length;
    return r;
}
// The radius goes in as the fourth component of pos.
std::unique_ptr<VxGeometry> sphere(float x, float y, float z, float r) {
    auto s = std::make_unique<VxGeomSphere>();
    s->mSphere.pos = VxVector4{x, y, z, r};
    return s;
}
std::unique_ptr<VxGeometry> box(VxVector4 lo, VxVector4 hi) {
    auto b = std::make_unique<VxGeomAABB>();
    b->mAABB = VxAABB{lo, hi};
    return b;
}
// A cube with half extents of 1, turned about the y axis by the angle in radians. The rows of
// coord are the box's axes and row 3 is its centre, so the turn must keep rows 0 and 2
// orthonormal.
std::unique_ptr<VxGeometry> obb(float x, float angle) {
    auto b = std::make_unique<VxGeomOBB>();
    b->mOBB.coord = vxIdentity();
    b->mOBB.coord.m[0][0] = std::cos(angle);
    b->mOBB.coord.m[0][2] = -std::sin(angle);
    b->mOBB.coord.m[2][0] = std::sin(angle);
    b->mOBB.coord.m[2][2] = std::cos(angle);
    b->mOBB.coord.m[3][0] = x;
    b->mOBB.extent = VxVector4{1, 1, 1, 0};
    return b;
}
std::unique_ptr<VxGeometry> capsule(VxVector4 a, VxVector4 b, float r) {
    auto c = std::make_unique<VxGeomCapsule>();
    c->mCapsule.p0 = a;
    c->mCapsule.p1 = b;
    c->mCapsule.r = r;
    return c;
}
std::unique_ptr<VxGeometry> segment(VxVector4 a, VxVector4 b) { return std::make_unique<VxGeomLineSegment>(a, b); }
// Facing up, in the plane y = h, covering x and z in [-2, 2] around (x, h, 0).
std::unique_ptr<VxGeometry> triangle(float x, float h) {
    auto t = std::make_unique<VxGeomTriangle>();
    t->mTriangle.p0 = VxVector4{x - 2, h, -2, 0};
    t->mTriangle.p1 = VxVector4{x, h, 2, 0};
    t->mTriangle.p2 = VxVector4{x + 2, h, -2, 0};
    return t;
}

// Unit length, so a param along it reads directly as distance.
const VxVector4 kPlusX{1, 0, 0, 0};

// The expected param and point are compared for hits only, so the misses leave them zero or empty.
// The z of point is not compared.
struct PairCase {
    const char* what;
    std::unique_ptr<VxGeometry> a, b;
    bool hit;
    float param;  // along the ray (a or b, whichever is the ray)
    VxVector4 point;
};

TEST(ContactWalkRaysTest, RayPairsAnswerTheFirstTouchAlongTheRay) {
    const VxVector4 origin{-5, 0, 0, 0};
    // Most rays start at x = -5 and run along +x, so a touch at x = -1 gives param 4. The box
    // turned by 0.5 is entered where x * cos(0.5) = -1, at about x = -1.14, hence param 3.86. The
    // two near-miss segments show that 0.001 bounds the squared distance: 0.03 squared is 0.0009
    // and hits, 0.05 squared is 0.0025 and misses. On that near hit the expected point lies on the
    // ray, at y = 0, not on the segment.
    PairCase cases[] = {
        {"sphere ahead", ray(origin, kPlusX), sphere(0, 0, 0, 1), true, 4.0f, {-1, 0, 0, 0}},
        {"sphere behind", ray(origin, kPlusX), sphere(-10, 0, 0, 1), false, 0, {}},
        {"sphere aside", ray(origin, kPlusX), sphere(0, 3, 0, 1), false, 0, {}},
        {"origin inside the sphere", ray(origin, kPlusX), sphere(-5, 0, 0, 2), true, 0.0f, {-5, 0, 0, 0}},
        {"box ahead", ray(origin, kPlusX), box({-1, -1, -1, 0}, {1, 1, 1, 0}), true, 4.0f, {-1, 0, 0, 0}},
        {"box behind", ray(origin, kPlusX), box({-9, -1, -1, 0}, {-7, 1, 1, 0}), false, 0, {}},
        {"turned box ahead",
         ray(origin, kPlusX),
         obb(0, 0.5f),
         true,
         5.0f - 1.0f / std::cos(0.5f),
         {-1.0f / std::cos(0.5f), 0, 0, 0}},
        {"capsule across", ray(origin, kPlusX), capsule({0, -3, 0, 0}, {0, 3, 0, 0}, 1), true, 4.0f, {-1, 0, 0, 0}},
        {"capsule beside", ray(origin, kPlusX), capsule({0, 2, 0, 0}, {0, 5, 0, 0}, 1), false, 0, {}},
        {"segment crossing", ray(origin, kPlusX), segment({0, -1, 0, 0}, {0, 1, 0, 0}), true, 5.0f, {0, 0, 0, 0}},
        {"segment within 0.001",
         ray(origin, kPlusX),
         segment({0, 0.03f, -1, 0}, {0, 0.03f, 1, 0}),
         true,
         5.0f,
         {0, 0, 0, 0}},
        {"segment farther", ray(origin, kPlusX), segment({0, 0.05f, -1, 0}, {0, 0.05f, 1, 0}), false, 0, {}},
        {"ray crossing", ray(origin, kPlusX), ray({0, -5, 0, 0}, {0, 1, 0, 0}), true, 5.0f, {0, 0, 0, 0}},
        {"triangle from above", ray({0, 5, 0, 0}, {0, -1, 0, 0}), triangle(0, 1), true, 4.0f, {0, 1, 0, 0}},
        {"triangle from below", ray({0, -5, 0, 0}, {0, 1, 0, 0}), triangle(0, 1), true, 6.0f, {0, 1, 0, 0}},
        {"triangle behind", ray({0, 5, 0, 0}, {0, 1, 0, 0}), triangle(0, 1), false, 0, {}},
        // The ray on the other side of the pair answers the same.
        {"ray second", sphere(0, 0, 0, 1), ray(origin, kPlusX), true, 4.0f, {-1, 0, 0, 0}},
    };
    for (PairCase& c : cases) {
        VxHitResult ra, rb;
        const bool hit = testShapeOverlap(*c.a, *c.b, &ra, &rb);
        EXPECT_EQ(hit, c.hit) << c.what;
        // On a miss there are no records to compare, and a wrong answer has already been reported
        // above.
        if (!hit || !c.hit) continue;
        // Records follow argument order, so the ray's record is the first one only when the ray is
        // shape a. With two rays this picks the first; that case has both rays meeting 5 units
        // from their starts, so the choice does not change the expected param.
        const VxHitResult& onRay = nCollision::isRayKind(c.a->getType()) ? ra : rb;
        const VxHitResult& onOther = nCollision::isRayKind(c.a->getType()) ? rb : ra;
        EXPECT_NEAR(onRay.param, c.param, 1e-3f) << c.what;
        EXPECT_NEAR(onRay.point.x, c.point.x, 1e-3f) << c.what;
        EXPECT_NEAR(onRay.point.y, c.point.y, 1e-3f) << c.what;
        EXPECT_EQ(onRay.hit, 1u) << c.what;
        // The two normals face each other.
        EXPECT_NEAR(vxDot3(onRay.normal, onOther.normal), -1.0f, 1e-4f) << c.what;
        // A sweep with a ray is its ray test; the motions do not count.
        VxHitResult sa, sb;
        EXPECT_TRUE(testShapeSweep(*c.a, VxVector4{0, 9, 0, 0}, *c.b, VxVector4{}, &sa, &sb)) << c.what;
        EXPECT_NEAR((nCollision::isRayKind(c.a->getType()) ? sa : sb).param, c.param, 1e-3f) << c.what;
    }
}

// The ray's length does not limit its reach: from y = 5 with length -1 it still hits the top at y
// = 1, with param (1 - 5) / -1 = 4. From y = -5 with length 2 the bottom at y = -1 gives param 4 /
// 2 = 2.
TEST(ContactWalkRaysTest, VerticalRayAgainstBoxesAndTriangles) {
    const VxVector4 lo{-1, -1, -1, 0}, hi{1, 1, 1, 0};
    struct Case {
        const char* what;
        VxVector4 from;
        float length;
        bool hit;
        float y;
    } boxes[] = {
        {"above pointing down", {0.5f, 5, 0.5f, 0}, -1, true, 1},
        {"above pointing up", {0.5f, 5, 0.5f, 0}, 1, false, 0},
        {"at the top pointing up", {0.5f, 1, 0.5f, 0}, 1, true, 1},
        {"below pointing up", {0.5f, -5, 0.5f, 0}, 2, true, -1},
        {"below pointing down", {0.5f, -5, 0.5f, 0}, -1, false, 0},
        {"inside pointing down", {0.5f, 0, 0.5f, 0}, -1, true, 0},
        {"beside", {2, 5, 0, 0}, -1, false, 0},
    };
    auto target = box(lo, hi);
    for (const Case& c : boxes) {
        auto r = rayY(c.from, c.length);
        VxHitResult rr, br;
        EXPECT_EQ(testShapeOverlap(*r, *target, &rr, &br), c.hit) << c.what;
        // The plain box query must agree with the pair test on every case, including the starts on
        // the top face and inside the box.
        EXPECT_EQ(nCollision::shapeTouchesBox(*r, VxAABB{lo, hi}), c.hit) << c.what;
        if (!c.hit) continue;
        EXPECT_NEAR(rr.point.y, c.y, 1e-5f) << c.what;
        EXPECT_NEAR(rr.param, (c.y - c.from.y) / c.length, 1e-5f) << c.what;
        // The box's normal depends on the ray's direction alone, not on the face nearest the
        // start: the ray that starts on the top face and points up still gets a normal pointing
        // down.
        EXPECT_NEAR(br.normal.y, c.length < 0 ? 1.0f : -1.0f, 1e-6f) << c.what;
    }

    auto floor = triangle(0, 0);
    auto down = rayY({0, 4, 0, 0}, -2);
    VxHitResult rr;
    // The triangle comes first here, so the ray's record is the second one; the null shows that a
    // caller may leave out a record it does not want.
    ASSERT_TRUE(testShapeOverlap(*floor, *down, nullptr, &rr));
    EXPECT_NEAR(rr.point.y, 0.0f, 1e-5f);
    EXPECT_NEAR(rr.param, 2.0f, 1e-5f);  // in units of the signed length
    // x = 5 lies outside the triangle's span of -2 to 2.
    EXPECT_FALSE(testShapeOverlap(*rayY({5, 4, 0, 0}, -2), *floor, nullptr, nullptr));
}

// The cylinder, sphere and ray partners are placed so that the shapes really do cross. A false
// answer therefore comes from the pair not being handled, not from the geometry. The last case is
// a handled pair whose ray has no direction.
TEST(ContactWalkRaysTest, PairsTheWalkDoesNotTake) {
    auto cylinder = std::make_unique<VxGeomCylinder>(VxCylinder{{0, -1, 0, 0}, {0, 1, 0, 0}, 1});
    auto four = std::make_unique<VxGeomLineSegment4>();
    // Each case owns a but only borrows b, so the cylinder, the four segments and the ball must
    // outlive the table. A null b stands for the partner ray made below.
    struct Case {
        const char* what;
        std::unique_ptr<VxGeometry> a;
        const VxGeometry* b;
    };
    auto ball = sphere(0, 0, 0, 1);
    Case cases[] = {
        {"ray against a cylinder", ray({-5, 0, 0, 0}, kPlusX), cylinder.get()},
        {"vertical ray against a sphere", rayY({0, 5, 0, 0}, -1), ball.get()},
        {"vertical ray against a ray", rayY({0, 5, 0, 0}, -1), nullptr},
        {"four segments against a sphere", sphere(0, 0, 0, 1), four.get()},
        {"ray without a direction", ray({-5, 0, 0, 0}, {0, 0, 0, 0}), ball.get()},
    };
    auto partnerRay = ray({0, 0, 0, 0}, kPlusX);
    for (Case& c : cases) {
        const VxGeometry& b = c.b ? *c.b : *partnerRay;
        EXPECT_FALSE(testShapeOverlap(*c.a, b, nullptr, nullptr)) << c.what;
        EXPECT_FALSE(testShapeSweep(*c.a, kPlusX, b, VxVector4{}, nullptr, nullptr)) << c.what;
    }
}

TEST(ContactWalkRaysTest, FourSegmentsAnswerTheirBoxAndSphere) {
    // Each lane is one segment, spread over the six arrays. Lane 3 runs from (3, 0, 0) to (-1, 4,
    // 0) and alone sets the box's least x, greatest x and greatest y, so a box built from fewer
    // lanes fails the checks.
    VxGeomLineSegment4 four;
    four.mStartX = {0, 1, 2, 3};
    four.mStartY = {0, 0, 0, 0};
    four.mStartZ = {0, 0, 0, 0};
    four.mEndX = {0, 1, 2, -1};
    four.mEndY = {2, 2, 2, 4};
    four.mEndZ = {0, 0, 0, 0};
    EXPECT_EQ(four.getType(), 17u);
    VxAABB b{};
    ASSERT_TRUE(nCollision::getShapeAABB(four, &b));
    EXPECT_FLOAT_EQ(b.minpos.x, -1);
    EXPECT_FLOAT_EQ(b.maxpos.x, 3);
    EXPECT_FLOAT_EQ(b.maxpos.y, 4);
    EXPECT_FLOAT_EQ(b.maxpos.w, 0);
    VxSphere s{};
    ASSERT_TRUE(nCollision::getShapeBoundingSphere(four, &s));
    // The sphere is the one around the box: its centre is the box's middle, (-1 + 3) / 2 = 1 and
    // (0 + 4) / 2 = 2, and its radius is half the 4 by 4 diagonal, about 2.83.
    EXPECT_FLOAT_EQ(s.pos.x, 1);
    EXPECT_FLOAT_EQ(s.pos.y, 2);
    EXPECT_NEAR(s.r, 0.5f * std::sqrt(16.0f + 16.0f), 1e-5f);

    // Copies and moves keep every lane.
    std::unique_ptr<VxGeometry> copy(nCollision::cloneShape(four));
    ASSERT_NE(copy, nullptr);
    nCollision::translateShape(copy.get(), VxVector4{10, 0, -1, 0});
    // Lane 3 shows the move reaching both ends: the start x goes from 3 to 13 and the end z from 0
    // to -1, while the end y stays 4.
    const VxLineSegment lane = static_cast<VxGeomLineSegment4&>(*copy).getLane(3);
    EXPECT_FLOAT_EQ(lane.p0.x, 13);
    EXPECT_FLOAT_EQ(lane.p1.y, 4);
    EXPECT_FLOAT_EQ(lane.p1.z, -1);
    // This asks the source shape, which must not have moved with its copy. Lane 3 starts at x = 3,
    // inside the first box; the second box begins at x = 4, past every lane.
    EXPECT_TRUE(nCollision::shapeTouchesBox(four, VxAABB{{2.5f, -1, -1, 0}, {5, 1, 1, 0}}));
    EXPECT_FALSE(nCollision::shapeTouchesBox(four, VxAABB{{4, -1, -1, 0}, {5, 1, 1, 0}}));
}

// Contacts are copied by value, so the test can read them after the step has returned. Events with
// another code, or without a contact, are dropped.
struct Events : VxObject {
    std::vector<VxHitResult> contacts;
    void onEvent(u32 code, nCollision::cCollisionNodeObject*, nCollision::cCollisionNodeObject*, VxHitResult* contact,
                 u32, s32, s32, s32, s32) {
        if (code == 0 && contact) contacts.push_back(*contact);
    }
};

TEST(ContactWalkRaysTest, ARayNodeMeetsABoxNodeInTheColliderStep) {
    sCollision::Collider collider;
    collider.initialize(1);
    // The wall lies ahead of the ray's start at x = -5 and the far node lies behind it, so one
    // step covers both a hit and a miss.
    sCollision::Node probe, wall, far;
    auto r = ray({-5, 0.5f, 0, 0}, kPlusX);
    probe.addGeometryExpansion(r.get(), ~0u, 0, nullptr, true, false);
    auto near = box({1, -1, -1, 0}, {2, 1, 1, 0});
    wall.addGeometryExpansion(near.get(), ~0u, 0, nullptr, true, false);
    auto behind = box({-9, -1, -1, 0}, {-8, 1, 1, 0});
    far.addGeometryExpansion(behind.get(), ~0u, 0, nullptr, true, false);
    // A ray's box is open along its direction.
    VxAABB rb{};
    ASSERT_TRUE(nCollision::getShapeAABB(*r, &rb));
    EXPECT_FLOAT_EQ(rb.minpos.x, -5);
    EXPECT_GT(rb.maxpos.x, 1e30f);
    EXPECT_FLOAT_EQ(rb.minpos.y, 0.5f);
    EXPECT_FLOAT_EQ(rb.maxpos.y, 0.5f);

    Events events;
    collider.addPassiveNode(&wall, 1);
    collider.addPassiveNode(&far, 1);
    // Only the probe is added as active and carries the callback; the cast turns the Events member
    // function into the collider's callback type, so the object passed with it must be an Events.
    collider.addActiveNode(&probe, 1, &events, static_cast<sCollision::ColliderEventCallback>(&Events::onEvent), 0,
                           nCollision::cCollisionNodeObject::TEST_CONTACT);
    collider.step();
    // Exactly one contact proves two things: the wall is reported once, and the box behind the ray
    // not at all.
    ASSERT_EQ(events.contacts.size(), 1u);
    EXPECT_NEAR(events.contacts[0].point.x, 1.0f, 1e-4f);
    // These calls run while the nodes, shapes and events still exist; all of them are declared
    // after the collider and so are destroyed before it.
    collider.beginFrame();
    collider.resetLists();
}

}  // namespace

}  // namespace contact_walk_shapes_rays_test
