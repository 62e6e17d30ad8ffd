// Contact tests with normal and depth: the normal points from the first
// volume towards the shape, the depth is negative while they overlap.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/VxContact.h"

namespace {

VxSphere sphere(float x, float y, float z, float r) {
    VxSphere s{};
    s.pos = {x, y, z, 0};
    s.r = r;
    return s;
}

struct Expect {
    bool hit;
    VxVector4 normal;
    float depth;
};

// The hit flag is compared first, and a mismatch leaves check only, so the calling test goes on
// with its next case. After an expected miss the contact is not read, since it may still hold
// values from an earlier call.
void check(bool hit, const VxContact& c, const Expect& e, const char* what) {
    ASSERT_EQ(hit, e.hit) << what;
    if (!hit) return;
    EXPECT_NEAR(c.normal.x, e.normal.x, 1e-5f) << what;
    EXPECT_NEAR(c.normal.y, e.normal.y, 1e-5f) << what;
    EXPECT_NEAR(c.normal.z, e.normal.z, 1e-5f) << what;
    EXPECT_NEAR(c.depth, e.depth, 1e-5f) << what;
}

TEST(Contact, SpheresAndCapsules) {
    // One contact serves every case. check takes it by reference, so it sees what the collide call
    // wrote, whatever order the arguments are evaluated in.
    VxContact c;
    check(collideSphereSphere(sphere(0, 0, 0, 1), sphere(0, 1.5f, 0, 1), &c), c, {true, {0, 1, 0, 0}, -0.5f},
          "spheres overlapping");
    check(collideSphereSphere(sphere(0, 0, 0, 1), sphere(3, 0, 0, 1), &c), c, {false, {}, 0}, "spheres apart");
    // Equal centres give no direction to normalise, so a fixed normal of -Y is expected, with
    // depth 0 - (1 + 1) = -2.
    check(collideSphereSphere(sphere(0, 0, 0, 1), sphere(0, 0, 0, 1), &c), c, {true, {0, -1, 0, 0}, -2.0f},
          "coincident centres");
    const VxCapsule bar{{-1, 0, 0, 0}, {1, 0, 0, 0}, 0.5f};
    // The nearest axis point is (0.5, 0, 0), 0.8 below the centre: 0.8 - (0.5 + 0.5) = -0.2.
    check(collideSphereCapsule(sphere(0.5f, 0.8f, 0, 0.5f), bar, &c), c, {true, {0, -1, 0, 0}, -0.2f},
          "sphere on a capsule");
    check(collideCapsuleSphere(bar, sphere(2.0f, 0, 0, 0.75f), &c), c, {true, {1, 0, 0, 0}, -0.25f},
          "capsule end on a sphere");
    const VxCapsule cross{{0, 0.6f, -1, 0}, {0, 0.6f, 1, 0}, 0.5f};
    // The axes pass 0.6 apart at x = z = 0, so the depth is 0.6 - 1 = -0.4.
    check(collideCapsuleCapsule(cross, bar, &c), c, {true, {0, -1, 0, 0}, -0.4f}, "crossed capsules");
    const VxCapsule dot{{0, 3, 0, 0}, {0, 3, 0, 0}, 0.5f};
    check(collideCapsuleCapsule(dot, bar, &c), c, {false, {}, 0}, "point capsule apart");
}

TEST(Contact, Boxes) {
    VxContact c;
    const VxAABB floor{{-5, -1, -5, 0}, {5, 0, 5, 0}};
    check(collideSphereAABB(sphere(1, 0.2f, 0, 0.5f), floor, &c), c, {true, {0, -1, 0, 0}, -0.3f}, "above the floor");
    // The centre is 0.1 under the top face, so the depth adds up instead of cancelling: -(0.1 +
    // 0.5) = -0.6. The normal stays -Y, as for a centre outside.
    check(collideSphereAABB(sphere(1, -0.1f, 0, 0.5f), floor, &c), c, {true, {0, -1, 0, 0}, -0.6f},
          "centre inside: out through the top");
    check(collideSphereAABB(sphere(1, 2, 0, 0.5f), floor, &c), c, {false, {}, 0}, "clear of the floor");
    const VxCapsule lying{{-1, 0.3f, 0, 0}, {1, 0.1f, 0, 0}, 0.25f};
    // The lower end decides: 0.1 - 0.25 = -0.15.
    check(collideCapsuleAABB(lying, floor, &c), c, {true, {0, -1, 0, 0}, -0.15f}, "capsule tilted on the floor");
    // A box 4 along its own X axis turned so that X points along world Y.
    VxOBB turned{};
    turned.coord = vxIdentity();
    vxSetRow(turned.coord, 0, {0, 1, 0, 0});
    vxSetRow(turned.coord, 1, {-1, 0, 0, 0});
    // These are half sizes along the box's own axes, so in the world it spans 2 either way in Y
    // and 1 in X. The end case gives 2.3 - 2 - 0.5 = -0.2.
    turned.extent = {2, 1, 1, 0};
    check(collideSphereOBB(sphere(0, 2.3f, 0, 0.5f), turned, &c), c, {true, {0, -1, 0, 0}, -0.2f}, "oriented box end");
    check(collideSphereOBB(sphere(1.2f, 0, 0, 0.5f), turned, &c), c, {true, {-1, 0, 0, 0}, -0.3f}, "oriented box side");
    const VxCapsule above{{-0.5f, 2.2f, 0, 0}, {0.5f, 2.2f, 0, 0}, 0.5f};
    check(collideCapsuleOBB(above, turned, &c), c, {true, {0, -1, 0, 0}, -0.3f}, "capsule on the oriented box");
}

}  // namespace
