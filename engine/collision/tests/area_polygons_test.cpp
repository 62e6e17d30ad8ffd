// The collision triangles gathered around a shape for soft bodies and
// particles.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/collision/VxGeometry.h"
#include "engine/collision/sCollisionAreaPoly.h"
#include "engine/collision/sCollisionSystem.h"
#include "testing/CollisionMeshSupport.h"

namespace area_polygons_test {

using namespace collision_test;
using sCollision::Param;
using sCollision::ParticlePolygon;
using sCollision::ParticlePolygonParam;
using sCollision::SoftBodyPolygon;

namespace {

class AreaPolygons : public ::testing::Test {
protected:
    void SetUp() override {
        // A floor (two triangles) at height 0 and a wall at x = 3.
        mesh = makeMesh({floorPart(0, 0, 0, 1), wallPart(3)});
        ASSERT_NE(mesh, nullptr);
        index = sys->registerSbc(mesh, -1, 0, true, 0);
    }
    void TearDown() override {
        sys.reset();
        mesh->release();
    }
    std::unique_ptr<sCollision::System> sys = std::make_unique<sCollision::System>();
    rCollision* mesh = nullptr;
    s32 index = -1;
};

TEST_F(AreaPolygons, SoftBodyRecordsNameTheirTriangles) {
    VxGeomSphere sphere;
    sphere.mSphere.pos = {0.2f, 0.3f, 0.2f, 0.5f};
    SoftBodyPolygon out[30];
    ASSERT_EQ(sCollision::gatherAreaPolygons(sys.get(), sphere, out, 30, Param()), 2);
    for (u32 i = 0; i < 2; ++i) {
        EXPECT_EQ(out[i].mHit.mSbcIndex, index);
        EXPECT_EQ(out[i].mTriangleId, out[i].mHit.mTriangleIndex);  // the floor is the first part
        for (const VxVector4& v : out[i].mVertex) {
            EXPECT_EQ(v.y, 0.0f);
            EXPECT_EQ(v.w, 0.0f);
        }
    }
    // A sphere whose nearest point on the floor is 1.5 away: nothing.
    sphere.mSphere.pos = {0.2f, 1.5f, 0.2f, 1.0f};
    EXPECT_EQ(sCollision::gatherAreaPolygons(sys.get(), sphere, out, 30, Param()), 0);
    // Capacity 0 and a full array stop the writing.
    sphere.mSphere.pos = {0.2f, 0.3f, 0.2f, 0.5f};
    EXPECT_EQ(sCollision::gatherAreaPolygons(sys.get(), sphere, out, 0, Param()), 0);
    EXPECT_EQ(sCollision::gatherAreaPolygons(sys.get(), sphere, out, 1, Param()), 1);
    // The wall's triangles count from its part's first triangle.
    VxGeomAABB box;
    box.mAABB = {{2.5f, 0.5f, -0.5f, 0}, {3.0f, 1.0f, 0.5f, 0}};
    ASSERT_EQ(sCollision::gatherAreaPolygons(sys.get(), box, out, 30, Param()), 2);
    EXPECT_EQ(out[0].mTriangleId, 2 + out[0].mHit.mTriangleIndex);
    // Rays are not gathered.
    VxGeomRay ray;
    EXPECT_EQ(sCollision::gatherAreaPolygons(sys.get(), ray, out, 30, Param()), 0);
}

TEST_F(AreaPolygons, ParticlePlaneTestKeepsValuesBelowTheLimit) {
    VxGeomSphere sphere;
    sphere.mSphere.pos = {0.2f, 0.3f, 0.2f, 0.5f};
    ParticlePolygon out[8];
    ParticlePolygonParam param;
    EXPECT_EQ(sCollision::gatherAreaPolygons(sys.get(), sphere, out, 8, param), 2);
    param.mPlaneTest = 1;
    param.mPlaneNormal = {0, 1, 0, 0};
    param.mPlaneLimit = 1.0f;  // the floor's normal gives exactly 1
    EXPECT_EQ(sCollision::gatherAreaPolygons(sys.get(), sphere, out, 8, param), 0);
    param.mPlaneLimit = 1.0001f;
    EXPECT_EQ(sCollision::gatherAreaPolygons(sys.get(), sphere, out, 8, param), 2);
}

TEST_F(AreaPolygons, MovedObjectIsSearchedWhereItStandsAndWrittenWhereItIsStored) {
    // Turned a quarter about z (the floor's up becomes -x) and moved to x = 5.
    VxMatrix m = vxIdentity();
    m.m[0][0] = 0;
    m.m[0][1] = 1;
    m.m[1][0] = -1;
    m.m[1][1] = 0;
    m.m[3][0] = 5;
    ASSERT_TRUE(sys->moveSbcNow(index, &m, 0));
    VxGeomSphere sphere;
    sphere.mSphere.pos = {4.8f, 0.2f, 0.2f, 0.5f};
    ParticlePolygon out[8];
    ParticlePolygonParam param;
    ASSERT_EQ(sCollision::gatherAreaPolygons(sys.get(), sphere, out, 8, param), 2);
    for (const VxVector4& v : out[0].mVertex) EXPECT_EQ(v.y, 0.0f);
    // The plane test takes the face as it stands: facing -x.
    param.mPlaneTest = 1;
    param.mPlaneNormal = {-1, 0, 0, 0};
    param.mPlaneLimit = 0.5f;
    EXPECT_EQ(sCollision::gatherAreaPolygons(sys.get(), sphere, out, 8, param), 0);
    param.mPlaneNormal = {0, 1, 0, 0};
    EXPECT_EQ(sCollision::gatherAreaPolygons(sys.get(), sphere, out, 8, param), 2);
    // A soft body's records carry the triangles where they stand: on the
    // plane x = 5 the turned floor now lies in.
    SoftBodyPolygon records[8];
    ASSERT_EQ(sCollision::gatherAreaPolygons(sys.get(), sphere, records, 8, Param()), 2);
    for (u32 i = 0; i < 2; ++i) {
        for (const VxVector4& v : records[i].mVertex) EXPECT_FLOAT_EQ(v.x, 5.0f);
    }
    // Where the floor was stored nothing is found any more.
    sphere.mSphere.pos = {0.2f, 0.3f, 0.2f, 0.5f};
    EXPECT_EQ(sCollision::gatherAreaPolygons(sys.get(), sphere, out, 8, param), 0);
}

}  // namespace

}  // namespace area_polygons_test
