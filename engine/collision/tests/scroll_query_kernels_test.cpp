// The shared query pieces: the particles' sphere and capsule contact
// kernels against a triangle, the swept box of a moving query shape, and
// the quad panel.

#include <gtest/gtest.h>

#include <memory>

#include "engine/collision/ParticleContact.h"
#include "engine/collision/VxCollisionGjk.h"
#include "engine/collision/VxGeometry.h"
#include "engine/collision/sCollisionQueryWork.h"
#include "engine/collision/sCollisionSystem.h"
#include "testing/CollisionMeshSupport.h"

namespace scroll_query_kernels_test {

using sCollision::particleCapsuleTriangle;
using sCollision::particleSphereTriangle;

namespace {

// Compares the contact kernels, the swept boxes and the quad panel with values worked out by hand.
// The sphere and capsule kernels get one shared floor triangle and its normal, so no collision
// system is needed there. The swept-box and mesh-quad tests create a System, because the boxes are
// kept in it and a quad names its mesh by the index the System gave out. Contact times are
// fractions of the motion vector, not lengths.
VxVector4 v3(float x, float y, float z) { return VxVector4{x, y, z, 0}; }

// A floor triangle at y = 0 facing up, over x and z from -2 to 2.
const VxTriangle kFloor{v3(-2, 0, -2), v3(0, 0, 2), v3(2, 0, -2)};
// Agrees with the corner order of kFloor: (2, 0, 4) x (4, 0, 0) = (0, 16, 0), which points up.
const VxVector4 kUp = v3(0, 1, 0);

// The radius travels in the fourth component of the position.
VxSphere ball(float x, float y, float z, float r) {
    VxSphere s;
    s.pos = VxVector4{x, y, z, r};
    return s;
}

}  // namespace

TEST(ScrollQueryKernels, SphereAgainstTriangle) {
    struct Case {
        const char* what;
        VxSphere sphere;
        VxVector4 velocity;
        bool hit;
        bool edge;
        float param;
    };
    // Falling: the sphere's lowest point is 2 - 0.5 = 1.5 above the floor and the motion is 3
    // long, so it touches at 0.5. Past an edge: the nearest point is the corner (2, 0, -2), about
    // 0.62 from the centre and within the radius 1, so the contact is at time 0 and counts as an
    // edge.
    const Case cases[] = {
        {"falling onto the face", ball(0, 2, 0, 0.5f), v3(0, -3, 0), true, false, 0.5f},
        {"resting on the face", ball(0, 0.4f, 0, 0.5f), v3(0, 0, 0), true, false, 0.0f},
        {"resting above it", ball(0, 0.6f, 0, 0.5f), v3(0, 0, 0), false, false, 0.0f},
        {"moving away", ball(0, 0.4f, 0, 0.5f), v3(0, 1, 0), false, false, 0.0f},
        {"wholly behind", ball(0, -1, 0, 0.5f), v3(0, -1, 0), false, false, 0.0f},
        {"past an edge", ball(2.5f, 0.3f, -2.2f, 1.0f), v3(0, -0.5f, 0), true, true, 0.0f},
    };
    for (const Case& c : cases) {
        VxHitResult contact;
        bool edge = false;
        const bool hit = particleSphereTriangle(c.sphere, c.velocity, kFloor, kUp, &contact, &edge);
        EXPECT_EQ(hit, c.hit) << c.what;
        // After a miss the contact is not read; a wrong answer has already been reported above.
        if (!hit || !c.hit) continue;
        EXPECT_EQ(edge, c.edge) << c.what;
        EXPECT_NEAR(contact.param, c.param, 1e-4f) << c.what;
        if (!c.edge) {
            // The contact normal points from the sphere into the face, opposite to kUp.
            EXPECT_NEAR(contact.normal.y, -1.0f, 1e-5f) << c.what;
        }
    }
}

TEST(ScrollQueryKernels, CapsuleAgainstTriangle) {
    const VxCapsule lying{v3(-0.5f, 2, 0), v3(0.5f, 2, 0), 0.25f};
    float travel = -1.0f;
    VxHitResult contact;
    bool onFace = false;
    ASSERT_TRUE(particleCapsuleTriangle(lying, kFloor, kUp, v3(0, -4, 0), 1.0f, &travel, &contact, &onFace));
    // The underside starts at 2 - 0.25 = 1.75 and the motion is 4 long, so the touch comes at
    // 0.4375. That is why the limit of 0.4 below ends in a miss.
    EXPECT_NEAR(travel, 1.75f / 4.0f, 1e-3f);
    EXPECT_TRUE(onFace);
    // The travel limit cuts the reach; moving away never touches.
    EXPECT_FALSE(particleCapsuleTriangle(lying, kFloor, kUp, v3(0, -4, 0), 0.4f, &travel, &contact, &onFace));
    EXPECT_FALSE(particleCapsuleTriangle(lying, kFloor, kUp, v3(0, 4, 0), 1.0f, &travel, &contact, &onFace));
    // Already overlapping: travel 0, whatever the motion.
    const VxCapsule touching{v3(-0.5f, 0.1f, 0), v3(0.5f, 0.1f, 0), 0.25f};
    // Set to a value no hit returns, so the 0 below must come from the kernel.
    travel = -1.0f;
    ASSERT_TRUE(particleCapsuleTriangle(touching, kFloor, kUp, v3(0, 4, 0), 1.0f, &travel, &contact, &onFace));
    EXPECT_EQ(travel, 0.0f);
    // A motion too short to have a direction.
    EXPECT_FALSE(particleCapsuleTriangle(lying, kFloor, kUp, v3(0, -1e-5f, 0), 1.0f, &travel, &contact, &onFace));
}

TEST(ScrollQueryKernels, SweptBoundsOfTheQueryShape) {
    auto sys = std::make_unique<sCollision::System>();
    VxGeomSphere sphere;
    sphere.mSphere.pos = VxVector4{0, 1, 0, 0.5f};
    VxGeomCapsule capsule;
    capsule.mCapsule = VxCapsule{v3(0, 0, 0), v3(0, 2, 0), 0.25f};
    VxGeomAABB box;
    box.mAABB = VxAABB{v3(-1, -1, -1), v3(1, 1, 1)};
    VxGeomLineSegment line(v3(0, 0, 0), v3(1, 0, 0));
    struct Case {
        VxGeomConvex* shape;
        VxAABB expected;
    };
    // Each box covers the shape at x = 10 and again at x = 12 after the move. The sphere of radius
    // 0.5 thus runs from 9.5 to 12.5, and the box of half width 1 from 9 to 13.
    const Case cases[] = {
        {&sphere, {v3(9.5f, 0.5f, -0.5f), v3(12.5f, 1.5f, 0.5f)}},
        {&capsule, {v3(9.75f, -0.25f, -0.25f), v3(12.25f, 2.25f, 0.25f)}},
        {&box, {v3(9, -1, -1), v3(13, 1, 1)}},
    };
    for (const Case& c : cases) {
        sCollision::ScrCollisionInfo record(v3(10, 0, 0), v3(2, 0, 0), c.shape, c.shape);
        const VxAABB* got = sCollision::computeSweptBounds(sys.get(), record, 3, false);
        ASSERT_NE(got, nullptr);
        // The result is a slot inside the System, chosen by the index argument, and not the
        // caller's to free. The next call with the same index overwrites it, so it must be read
        // first.
        EXPECT_EQ(got, &sys->mSweptBounds[3]);
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ((&got->minpos.x)[k], (&c.expected.minpos.x)[k]) << k;
            EXPECT_FLOAT_EQ((&got->maxpos.x)[k], (&c.expected.maxpos.x)[k]) << k;
        }
    }
    // A line segment is a shape without a swept box here, and callers must be ready for null.
    sCollision::ScrCollisionInfo other(v3(0, 0, 0), v3(1, 0, 0), &line, &line);
    EXPECT_EQ(sCollision::computeSweptBounds(sys.get(), other, 0, false), nullptr);

    // An adjust-position record with a probe segment takes it in on extend.
    sCollision::Param param;
    param.mHitMode = 1;
    param.mSegmentStart = v3(0, -5, 0);
    param.mSegmentEnd = v3(0, 5, 0);
    sCollision::ScrCollisionInfoAdjustPosition adjust(v3(0, 0, 0), v3(1, 0, 0), &sphere, &sphere, nullptr, 0.1f, 0.0f,
                                                      0);
    adjust.mpParam = &param;
    // Without extend only the sphere counts: centre 1 less radius 0.5. With extend the box reaches
    // down to the segment's start at -5.
    EXPECT_FLOAT_EQ(sCollision::computeSweptBounds(sys.get(), adjust, 0, false)->minpos.y, 0.5f);
    EXPECT_FLOAT_EQ(sCollision::computeSweptBounds(sys.get(), adjust, 0, true)->minpos.y, -5.0f);
}

TEST(ScrollQueryKernels, QuadPanelFromFourCorners) {
    QuadPanel panel;
    panel.set(v3(0, 1, 0), v3(2, 1, 0), v3(0, 1, 3), v3(2, 1, 3), kUp);
    EXPECT_FLOAT_EQ(panel.plane.y, 1.0f);
    // The plane satisfies n . p + w = 0, so a panel at y = 1 facing up has w = -1.
    EXPECT_FLOAT_EQ(panel.plane.w, -1.0f);
    // The first direction runs from corner 0 to corner 2 (3 along z), the second from corner 0 to
    // corner 1 (2 along x).
    EXPECT_FLOAT_EQ(panel.length1, 3.0f);
    EXPECT_FLOAT_EQ(panel.length2, 2.0f);
    EXPECT_FLOAT_EQ(panel.dir1.z, 1.0f);
    EXPECT_FLOAT_EQ(panel.dir2.x, 1.0f);
    EXPECT_FLOAT_EQ(panel.corner[3].w, 0.0f);
}

TEST(ScrollQueryKernels, SphereAgainstAMeshQuad) {
    auto sys = std::make_unique<sCollision::System>();
    rCollision* mesh = collision_test::makeMesh({collision_test::floorPart(0, 0, 0, 1)});
    ASSERT_NE(mesh, nullptr);
    // The hit records below refer to the mesh by this index, so registration has to come first.
    const s32 index = sys->registerSbc(mesh, -1, 0, true, 0);
    struct Case {
        const char* what;
        VxSphere sphere;
        VxVector4 velocity;
        bool hit;
        float param;
        float separation;
    };
    // Falling past the edge at x = 1: the centre is 0.2 beyond it, so a sphere of radius 0.25
    // touches at height sqrt(0.0625 - 0.04) = 0.15, reached from 0.3 after 0.15. Resting: 0.2 -
    // 0.25 gives the separation -0.05.
    const Case cases[] = {
        {"falling onto it", ball(0.5f, 2, -0.5f, 0.25f), v3(0, -4, 0), true, 0.4375f, 0.0f},
        {"falling past its edge", ball(1.2f, 0.3f, -0.5f, 0.25f), v3(0, -1, 0), true, 0.15f, 0.0f},
        {"resting on it", ball(0.5f, 0.2f, -0.5f, 0.25f), v3(0, 0, 0), true, 0.0f, -0.05f},
        {"moving away", ball(0.5f, 0.2f, -0.5f, 0.25f), v3(0, 1, 0), false, 0, 0},
        {"behind it", ball(0.5f, -1, -0.5f, 0.25f), v3(0, -1, 0), false, 0, 0},
    };
    for (const Case& c : cases) {
        sCollision::SbcInfo quad;
        quad.setSbcHit(index, 0, 0, 2);
        quad.mSubIndex = 0;
        VxHitResult contact;
        float distance = 0;
        // Starts true so that the check for false proves the kernel wrote it.
        bool flag = true;
        VxVector4 corners[3];
        const bool hit =
            sCollision::particleSphereQuad(c.sphere, c.velocity, quad, &contact, &distance, &flag, corners);
        EXPECT_EQ(hit, c.hit) << c.what;
        if (!hit || !c.hit) continue;
        EXPECT_NEAR(contact.param, c.param, 1e-4f) << c.what;
        EXPECT_NEAR(contact.separation, c.separation, 1e-4f) << c.what;
        EXPECT_FALSE(flag) << c.what;
        // The distance is that of the centre from the floor at y = 0 before the motion, not at the
        // time of contact.
        EXPECT_NEAR(distance, c.sphere.mCenterY, 1e-5f) << c.what;
        EXPECT_EQ(quad.mTriangleIndex, 0) << c.what;
        EXPECT_FLOAT_EQ(corners[0].x, -1.0f) << c.what;
    }
    // The System goes before the mesh that is registered in it.
    sys.reset();
    mesh->release();
}

}  // namespace scroll_query_kernels_test
