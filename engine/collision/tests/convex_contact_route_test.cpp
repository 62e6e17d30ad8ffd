// The convex solver's contact query with records: overlapping shapes get
// their penetration (opposite unit normals, the depth as a negative
// separation), whether the solver is called itself or the shape dispatch
// hands it a general convex argument; shapes apart keep their distance.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/collision/VxCollisionGjk.h"
#include "engine/collision/VxGeometry.h"
#include "engine/collision/VxShapeDispatch.h"
#include "engine/collision/cGeomConvexHull.h"
#include "engine/collision/rConvexHull.h"
#include "engine/collision/tests/CastOracle.h"
#include "engine/core/VxMemoryStream.h"

namespace convex_contact_route_test {

using cast_oracle::cvec;

VxGeomAABB box(const VxVector4& lo, const VxVector4& hi) {
    VxGeomAABB b;
    b.mAABB = VxAABB{lo, hi};
    return b;
}

void expectPenetration(const VxHitResult& ra, const VxHitResult& rb, const VxVector4& normalA, float depth) {
    EXPECT_EQ(ra.hit, 1);
    EXPECT_EQ(rb.hit, 1);
    EXPECT_NEAR(ra.separation, -depth, 2e-3f);
    EXPECT_EQ(rb.separation, ra.separation);
    EXPECT_NEAR(vxLength3(ra.normal), 1.0f, 1e-4f);
    EXPECT_GT(vxDot3(ra.normal, normalA), 0.999f);
    EXPECT_NEAR(rb.normal.x, -ra.normal.x, 1e-6f);
    EXPECT_NEAR(rb.normal.y, -ra.normal.y, 1e-6f);
    EXPECT_NEAR(rb.normal.z, -ra.normal.z, 1e-6f);
}

TEST(ConvexContactRoute, OverlappingBoxesGetTheirDepth) {
    const VxGeomAABB a = box(cvec(-1, -1, -1), cvec(1, 1, 1));
    const VxGeomAABB b = box(cvec(0.7f, -0.5f, -0.5f), cvec(2.7f, 1.5f, 1.5f));
    const VxCollisionGjk gjk(0.002f, 64, 0.001f, 0.001f);
    VxHitResult ra, rb;
    ASSERT_TRUE(gjk.intersect(a, b, &ra, &rb));
    expectPenetration(ra, rb, cvec(1, 0, 0), 0.3f);
}

TEST(ConvexContactRoute, ASphereDeepInABoxGetsTheDepthToTheNearestFace) {
    VxGeomSphere s;
    s.mSphere = cast_oracle::sphere(cvec(1, 0.2f, -0.3f), 0.5f);
    const VxGeomAABB b = box(cvec(-2, -2, -2), cvec(2, 2, 2));
    const VxCollisionGjk gjk(0.002f, 64, 0.001f, 0.001f);
    VxHitResult rs, rb;
    ASSERT_TRUE(gjk.intersect(s, b, &rs, &rb));
    // Out through x = 2: the sphere's radius plus its centre's depth there.
    expectPenetration(rs, rb, cvec(-1, 0, 0), 1.5f);
}

// Boxes on one centre (the same box twice, or one inside the other) and a
// sphere about a box's centre: the depth is that of the least way out, along
// some axis.
TEST(ConvexContactRoute, ShapesOnOneCentreGetTheLeastWayOut) {
    const VxCollisionGjk gjk(0.002f, 64, 0.001f, 0.001f);
    const VxGeomAABB unit = box(cvec(-1, -1, -1), cvec(1, 1, 1));
    struct Case {
        const char* what;
        VxGeomAABB other;
        float depth;
    } cases[] = {
        {"the same box", box(cvec(-1, -1, -1), cvec(1, 1, 1)), 2.0f},
        {"a box inside", box(cvec(-0.5f, -0.5f, -0.5f), cvec(0.5f, 0.5f, 0.5f)), 1.5f},
        {"a box around", box(cvec(-2, -2, -2), cvec(2, 2, 2)), 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VxHitResult ra, rb;
        ASSERT_TRUE(gjk.intersect(unit, c.other, &ra, &rb));
        const VxVector4 axis{std::round(ra.normal.x), std::round(ra.normal.y), std::round(ra.normal.z), 0.0f};
        EXPECT_NEAR(vxLength3(axis), 1.0f, 1e-6f);
        expectPenetration(ra, rb, axis, c.depth);
    }
    VxGeomSphere s;
    s.mSphere = cast_oracle::sphere(cvec(0, 0, 0), 0.5f);
    VxHitResult rs, rb;
    ASSERT_TRUE(gjk.intersect(s, unit, &rs, &rb));
    EXPECT_NEAR(rs.separation, -1.5f, 2e-3f);
    EXPECT_NEAR(vxLength3(rs.normal), 1.0f, 1e-4f);
}

// Boxes face to face, edge to edge or corner to corner: a contact without
// depth, its normals across the faces that touch.
TEST(ConvexContactRoute, TouchingBoxesGetTheNormalOfTheTouchingFaces) {
    const VxCollisionGjk gjk(0.002f, 64, 0.001f, 0.001f);
    const VxGeomAABB unit = box(cvec(-1, -1, -1), cvec(1, 1, 1));
    struct Case {
        const char* what;
        VxGeomAABB other;
        VxVector4 normal;
    } cases[] = {
        {"faces along x", box(cvec(1, -1, -1), cvec(3, 1, 1)), cvec(1, 0, 0)},
        {"faces along -y, shifted", box(cvec(-0.5f, -3, 0.2f), cvec(1.5f, -1, 2.2f)), cvec(0, -1, 0)},
        {"faces along z, smaller", box(cvec(-0.2f, -0.3f, 1), cvec(0.4f, 0.5f, 2)), cvec(0, 0, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VxHitResult ra, rb;
        ASSERT_TRUE(gjk.intersect(unit, c.other, &ra, &rb));
        EXPECT_NEAR(ra.separation, 0.0f, 2e-3f);
        EXPECT_GT(vxDot3(ra.normal, c.normal), 0.999f);
        EXPECT_GT(vxDot3(rb.normal, c.normal), -1.001f);
        EXPECT_LT(vxDot3(rb.normal, c.normal), -0.999f);
    }
}

TEST(ConvexContactRoute, ShapesApartKeepTheirDistance) {
    const VxGeomAABB a = box(cvec(-1, -1, -1), cvec(1, 1, 1));
    const VxGeomAABB b = box(cvec(1.5f, -1, -1), cvec(3, 1, 1));
    const VxCollisionGjk gjk(0.002f, 64, 0.001f, 0.001f);
    VxHitResult ra, rb;
    EXPECT_FALSE(gjk.intersect(a, b, &ra, &rb));
    EXPECT_EQ(ra.hit, 0);
    EXPECT_NEAR(ra.separation, 0.5f, 1e-3f);
    EXPECT_GT(ra.normal.x, 0.999f);
    EXPECT_LT(rb.normal.x, -0.999f);
    EXPECT_FALSE(gjk.intersect(a, b, nullptr, nullptr));
}

void put32(std::vector<u8>& out, u32 v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<u8>(v >> (8 * i)));
}

void putF(std::vector<u8>& out, float f) {
    u32 v;
    std::memcpy(&v, &f, 4);
    put32(out, v);
}

// A hull file of the cube [-1, 1]^3: corner i has x, y, z set by its bits
// 1, 2, 4 and is joined to the three corners one bit away.
std::vector<u8> cubeHullFile() {
    std::vector<u8> out;
    put32(out, rConvexHull::kMagic);
    put32(out, 2);
    put32(out, 8);
    for (u32 i = 0; i < 8; ++i) {
        putF(out, (i & 1) ? 1.0f : -1.0f);
        putF(out, (i & 2) ? 1.0f : -1.0f);
        putF(out, (i & 4) ? 1.0f : -1.0f);
    }
    for (u32 i = 0; i < 8; ++i) put32(out, 3);
    put32(out, 3);
    for (u32 i = 0; i < 8; ++i)
        for (u32 bit : {1u, 2u, 4u}) put32(out, i ^ bit);
    for (float f : {1.0f, 1.0f, 1.0f, -1.0f, -1.0f, -1.0f, 0.0f, 0.0f, 0.0f, 1.7320508f}) putF(out, f);
    return out;
}

TEST(ConvexContactRoute, TheDispatchGivesAConvexArgumentsPenetration) {
    std::vector<u8> bytes = cubeHullFile();
    auto* hull = new rConvexHull();
    VxMemoryStream stream(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    ASSERT_TRUE(hull->load(&stream));
    cGeomConvexHull cube;
    cube.setResource(hull);
    hull->release();
    VxMatrix at = vxIdentity();
    at.m[3][0] = 2.7f;  // the cube spans x 1.7 .. 3.7
    cube.setTransform(at);

    const VxGeomAABB receiver = box(cvec(-1, -1, -1), cvec(2, 1, 1));
    VxHitResult out;
    ASSERT_TRUE(VxShapeDispatch::collideShape(receiver, cube, &out));
    EXPECT_EQ(out.hit, 1);
    EXPECT_NEAR(out.separation, -0.3f, 2e-3f);
    EXPECT_GT(out.normal.x, 0.999f);
    EXPECT_TRUE(VxShapeDispatch::testShape(receiver, cube));
}

}  // namespace convex_contact_route_test
