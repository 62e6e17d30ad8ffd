// The convex hull resource and shape: the file read and written back, the
// refused files, the greedy support walk, boxes and spheres under a
// transform, and the hull as a node geometry's shape.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/collision/cGeomConvexHull.h"
#include "engine/collision/cGeometry.h"
#include "engine/collision/rConvexHull.h"
#include "engine/core/VxMemoryStream.h"

namespace convex_hull_test {

namespace {

void put32(std::vector<u8>& out, u32 v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<u8>(v >> (8 * i)));
}

void putF(std::vector<u8>& out, float f) {
    u32 v;
    std::memcpy(&v, &f, 4);
    put32(out, v);
}

// A hull file: vertices, per-vertex neighbour lists, the stride, box and
// sphere.
std::vector<u8> hullFile(const std::vector<VxVector4>& points, const std::vector<std::vector<u32>>& neighbours,
                         u32 stride, u32 version = 2, u32 magic = rConvexHull::kMagic) {
    std::vector<u8> out;
    put32(out, magic);
    put32(out, version);
    put32(out, static_cast<u32>(points.size()));
    for (const VxVector4& p : points) putF(out, p.x), putF(out, p.y), putF(out, p.z);
    for (const auto& n : neighbours) put32(out, static_cast<u32>(n.size()));
    put32(out, stride);
    for (const auto& n : neighbours)
        for (u32 i : n) put32(out, i);
    for (float f : {1.0f, 1.0f, 1.0f, -1.0f, -1.0f, -1.0f, 0.0f, 0.0f, 0.0f, 2.0f}) putF(out, f);
    return out;
}

// An octahedron of radius 1: +x, -x, +y, -y, +z, -z, each joined to the four
// vertices off its own axis.
std::vector<u8> octahedron(u32 version = 2) {
    const std::vector<VxVector4> p = {{1, 0, 0, 0},  {-1, 0, 0, 0}, {0, 1, 0, 0},
                                      {0, -1, 0, 0}, {0, 0, 1, 0},  {0, 0, -1, 0}};
    const std::vector<std::vector<u32>> n = {{2, 3, 4, 5}, {2, 3, 4, 5}, {0, 1, 4, 5},
                                             {0, 1, 4, 5}, {0, 1, 2, 3}, {0, 1, 2, 3}};
    return hullFile(p, n, 4, version);
}

bool load(rConvexHull& hull, std::vector<u8>& bytes) {
    VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    return hull.load(&s);
}

std::vector<u8> save(rConvexHull& hull) {
    VxMemoryStream out;
    EXPECT_TRUE(hull.save(&out));
    return std::vector<u8>(out.getBuffer(), out.getBuffer() + out.tell());
}

TEST(ConvexHullResourceTest, LoadsAndSavesBackByteForByte) {
    std::vector<u8> bytes = octahedron();
    rConvexHull hull;
    ASSERT_TRUE(load(hull, bytes));
    EXPECT_EQ(hull.getVertexNum(), 6u);
    EXPECT_EQ(hull.getNeighbour(4, 2), 2u);
    EXPECT_EQ(hull.mBoxMin.x, -1.0f);
    EXPECT_EQ(hull.mSphere[3], 2.0f);
    EXPECT_EQ(save(hull), bytes);

    // Only the version's low byte counts; it is saved back as 2.
    std::vector<u8> wide = octahedron(0x102);
    rConvexHull other;
    ASSERT_TRUE(load(other, wide));
    EXPECT_EQ(save(other), bytes);

    // A stream that cannot take the bytes fails the save.
    u8 small[8];
    VxMemoryStream full(small, sizeof(small), VxMemoryStream::FLAG_WRITE);
    EXPECT_FALSE(hull.save(&full));

    hull.unload();
    EXPECT_EQ(hull.getVertexNum(), 0u);
}

TEST(ConvexHullResourceTest, RefusesBadFiles) {
    const std::vector<VxVector4> two = {{0, 0, 0, 0}, {1, 0, 0, 0}};
    struct Case {
        const char* what;
        std::vector<u8> bytes;
    } cases[] = {
        {"magic", hullFile(two, {{1}, {0}}, 1, 2, 0x12345678u)},
        {"version", hullFile(two, {{1}, {0}}, 1, 3)},
        {"count above the stride", hullFile(two, {{1}, {0}}, 0)},
        {"index past the vertices", hullFile(two, {{5}, {0}}, 1)},
        {"table too large", hullFile(two, {{1}, {0}}, 0x7FFFFFFFu)},
    };
    for (Case& k : cases) {
        rConvexHull hull;
        EXPECT_FALSE(load(hull, k.bytes)) << k.what;
        EXPECT_EQ(hull.getVertexNum(), 0u) << k.what;
    }
    // A file cut short reads zeros for the rest.
    std::vector<u8> cut = octahedron();
    cut.resize(cut.size() - 8);
    rConvexHull hull;
    ASSERT_TRUE(load(hull, cut));
    EXPECT_EQ(hull.mSphere[3], 0.0f);
}

TEST(ConvexHullShapeTest, SupportWalk) {
    std::vector<u8> bytes = octahedron();
    auto* hull = new rConvexHull();
    ASSERT_TRUE(load(*hull, bytes));
    cGeomConvexHull shape;
    EXPECT_EQ(shape.getType(), 10u);
    const VxVector4 none = shape.getSupport(VxVector4{1, 0, 0, 0});
    EXPECT_EQ(none.x, 0.0f);

    shape.setResource(hull);
    EXPECT_EQ(hull->getRefCount(), 2);
    VxMatrix t = vxIdentity();
    t.m[3][0] = 10.0f;
    shape.setTransform(t);
    struct Case {
        VxVector4 d;
        VxVector4 expect;
    } cases[] = {
        {{0, 0, 1, 0}, {10, 0, 1, 0}},
        {{0, -1, 0, 0}, {10, -1, 0, 0}},
        {{0, 1, 1, 0}, {10, 1, 0, 0}},  // +y and +z both improve: the first listed wins
        {{1, 0, 0, 0}, {11, 0, 0, 0}},  // start vertex already best
    };
    for (const Case& k : cases) {
        const VxVector4 s = shape.getSupport(k.d);
        EXPECT_FLOAT_EQ(s.x, k.expect.x);
        EXPECT_FLOAT_EQ(s.y, k.expect.y);
        EXPECT_FLOAT_EQ(s.z, k.expect.z);
    }
    VxAABB box{};
    ASSERT_TRUE(shape.getAABB(&box));
    EXPECT_FLOAT_EQ(box.minpos.x, 9.0f);
    EXPECT_FLOAT_EQ(box.maxpos.x, 11.0f);
    VxMatrix scaled = vxIdentity();
    scaled.m[1][1] = 3.0f;
    cGeomConvexHull moved;
    moved.setResource(hull);
    moved.transform(shape, scaled);
    VxSphere sphere{};
    ASSERT_TRUE(moved.getBoundingSphere(&sphere));
    EXPECT_FLOAT_EQ(sphere.r, 6.0f);
    EXPECT_FLOAT_EQ(sphere.mCenterX, 10.0f);

    // A singular transform leaves the directions as they are.
    VxMatrix flat = vxIdentity();
    flat.m[2][2] = 0.0f;
    shape.setTransform(flat);
    EXPECT_FLOAT_EQ(shape.getSupport(VxVector4{0, 0, 1, 0}).z, 0.0f);

    shape.setResource(nullptr);
    EXPECT_EQ(hull->getRefCount(), 2);  // the moved shape still holds one
    moved.setResource(nullptr);
    hull->release();
}

TEST(ConvexHullShapeTest, OneVertexAndNodeGeometry) {
    std::vector<u8> bytes = hullFile({{1, 2, 3, 0}}, {{}}, 0);
    auto* hull = new rConvexHull();
    ASSERT_TRUE(load(*hull, bytes));
    cGeomConvexHull shape;
    shape.setResource(hull);
    hull->release();
    for (const VxVector4& d : {VxVector4{1, 0, 0, 0}, VxVector4{0, -1, 0, 0}}) {
        EXPECT_FLOAT_EQ(shape.getSupport(d).y, 2.0f);
    }

    nCollision::cGeometry g;
    g.setShapeKind(10);
    ASSERT_NE(g.Geometry, nullptr);
    EXPECT_EQ(g.Geometry->getDTI(), &cGeomConvexHull::DTI);
    // A copied geometry keeps the hull.
    g.setShape(&shape, true);
    auto* copy = static_cast<cGeomConvexHull*>(g.Geometry);
    EXPECT_EQ(copy->getResource(), shape.getResource());
    g.updateAABB();
    EXPECT_FLOAT_EQ(g.GeometryAABB.maxpos.x, 1.0f);
}

}  // namespace

}  // namespace convex_hull_test
