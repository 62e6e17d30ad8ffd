// The collision triangles gathered around a shape from the collider nodes'
// triangle geometries and from the parts of a turned and moved scroll
// collider, each against a plain loop over the same faces and parts.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "engine/collision/VxGeometry.h"
#include "engine/collision/VxShapeDispatch.h"
#include "engine/collision/sCollisionAreaPoly.h"
#include "engine/collision/sCollisionNode.h"
#include "engine/collision/sCollisionSystem.h"
#include "engine/collision/uScrollCollisionGeometry.h"
#include "engine/math/VxOverlapTriangle.h"
#include "engine/scene/sUnit.h"

namespace area_polygons_sources_test {

using sCollision::Param;
using sCollision::ParticlePolygon;
using sCollision::ParticlePolygonParam;
using sCollision::SoftBodyPolygon;

// A level triangle around (x, y, z) whose hit plane faces up (its corners
// run clockwise seen from above).
VxGeomTriangle levelTriangle(float x, float y, float z, float size) {
    VxGeomTriangle t;
    t.mTriangle.p0 = VxVector4{x - size, y, z - size, 0};
    t.mTriangle.p1 = VxVector4{x + size, y, z - size, 0};
    t.mTriangle.p2 = VxVector4{x, y, z + size, 0};
    return t;
}

// A quarter turn about y, then a move to (8, 0, 3).
VxMatrix unitPlacement() {
    VxMatrix m = vxIdentity();
    m.m[0][0] = 0;
    m.m[0][2] = -1;
    m.m[2][0] = 1;
    m.m[2][2] = 0;
    m.m[3][0] = 8;
    m.m[3][2] = 3;
    return m;
}

class AreaPolygonSources : public ::testing::Test {
protected:
    void SetUp() override {
        mSys = std::make_unique<sCollision::System>();
        // Seeded level triangles over a 10 x 10 ground, one a sliver.
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> u(0.0f, 10.0f), h(0.0f, 1.0f), s(0.3f, 1.0f);
        for (int i = 0; i < 40; ++i) mTriangles.push_back(levelTriangle(u(rng), h(rng), u(rng), s(rng)));
        VxGeomTriangle sliver = levelTriangle(5, 0.5f, 5, 1);
        sliver.mTriangle.p1 = VxVector4{sliver.mTriangle.p0.x + 1e-4f, 0.5f, sliver.mTriangle.p0.z, 0};
        mTriangles.push_back(sliver);
        mNode = std::make_unique<sCollision::Node>();
        for (VxGeomTriangle& t : mTriangles) mNode->addGeometryExpansion(&t, 0xFFFFFFFFu, 0, nullptr, true, false);

        // A scroll collider of three parts: two turned boxes and a ball.
        mUnits = sUnit::create<sUnit>();
        mUnit = new uScrollCollisionGeometry();
        mUnit->setGeometryCount(3);
        auto* a = new VxGeomOBB();
        a->mOBB.coord = vxIdentity();
        a->mOBB.coord.m[3][0] = 1;
        a->mOBB.extent = VxVector4{1.0f, 0.5f, 0.25f, 0};
        auto* b = new VxGeomOBB();
        b->mOBB.coord = vxIdentity();
        b->mOBB.coord.m[3][2] = -2;
        b->mOBB.extent = VxVector4{0.25f, 1.0f, 0.5f, 0};
        auto* c = new VxGeomSphere();
        c->mSphere.pos = VxVector4{-1.5f, 0.5f, 1.0f, 0.6f};
        mUnit->getGeometryInfo(0)->setGeometry(a);
        mUnit->getGeometryInfo(1)->setGeometry(b);
        mUnit->getGeometryInfo(2)->setGeometry(c);
        ASSERT_TRUE(mUnits->addUnit(0, mUnit, 0));
        mUnits->update();
        mUnit->reserveMatrix(unitPlacement(), true);
        frame();
        // The collider's step of this frame files the node.
        mSys->mCollider.addPassiveNode(mNode.get(), 1);
        mSys->mCollider.step();
    }
    void TearDown() override {
        mUnits.reset();
        mNode.reset();
        mSys.reset();
    }
    void frame() {
        mSys->preStep();
        mSys->update();
    }

    // The plain loops: the usable triangles the shape touches, and the
    // parts whose shape, placed in the world, it touches.
    std::set<u32> primitivesTouching(const VxGeomSphere& s) const {
        std::set<u32> out;
        for (u32 i = 0; i < mTriangles.size(); ++i)
            if (!mTriangles[i].isDegenerate() && testTriangleSphere(mTriangles[i].mTriangle, s.mSphere)) out.insert(i);
        return out;
    }
    std::set<s32> partsTouching(const VxGeometry& shape) const {
        std::set<s32> out;
        const VxMatrix m = unitPlacement();
        for (u32 i = 0; i < mUnit->getGeometryCount(); ++i) {
            const VxGeometry& local = *mUnit->getGeometryConst(i);
            VxGeomOBB box;
            VxGeomSphere ball;
            const VxGeometry* world = local.getType() == VxGeometry::TYPE_OBB
                ? (box.transform(local, m) ? static_cast<const VxGeometry*>(&box) : nullptr)
                : (ball.transform(local, m) ? static_cast<const VxGeometry*>(&ball) : nullptr);
            if (world && VxShapeDispatch::testShape(shape, *world)) out.insert(static_cast<s32>(i));
        }
        return out;
    }

    std::unique_ptr<sCollision::System> mSys;
    std::vector<VxGeomTriangle> mTriangles;
    std::unique_ptr<sCollision::Node> mNode;
    std::unique_ptr<sUnit> mUnits;
    uScrollCollisionGeometry* mUnit = nullptr;
};

// Seeded spheres over the ground and the collider: the soft-body records
// name exactly the primitives and parts the loops find; a part's record has
// id -1 and keeps the corners the caller set; the sliver never comes.
TEST_F(AreaPolygonSources, SoftBodyRecordsEqualThePlainLoops) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-1.0f, 11.0f), h(-0.5f, 1.5f), r(0.2f, 1.5f);
    int withParts = 0, withPrimitives = 0;
    for (int q = 0; q < 300; ++q) {
        VxGeomSphere sphere;
        sphere.mSphere.pos = VxVector4{u(rng), h(rng), u(rng), r(rng)};
        SoftBodyPolygon out[64];
        for (SoftBodyPolygon& p : out) p.mVertex[0] = VxVector4{7, 7, 7, 7};
        const s32 n = sCollision::gatherAreaPolygons(mSys.get(), sphere, out, 64, Param());
        ASSERT_GE(n, 0);
        std::set<u32> primitives;
        std::set<s32> parts;
        for (s32 i = 0; i < n; ++i) {
            const SoftBodyPolygon& p = out[i];
            EXPECT_EQ(p.mTriangleId, -1);
            if (p.mHit.getColliderNode()) {
                EXPECT_TRUE(primitives.insert(static_cast<u32>(p.mHit.mPartIndex)).second) << "a face twice";
                const VxTriangle& t = mTriangles[static_cast<u32>(p.mHit.mPartIndex)].mTriangle;
                EXPECT_EQ(p.mVertex[0].x, t.p0.x);
                EXPECT_EQ(p.mVertex[2].z, t.p2.z);
            } else {
                ASSERT_EQ(p.mHit.mDynamicObject, mUnit);
                EXPECT_EQ(p.mHit.mElementIndex, p.mHit.mPartIndex);
                EXPECT_TRUE(parts.insert(p.mHit.mPartIndex).second) << "a part twice";
                EXPECT_EQ(p.mVertex[0].w, 7.0f) << "a part's record keeps its corners";
            }
        }
        SCOPED_TRACE(testing::Message() << "query " << q);
        EXPECT_EQ(primitives, primitivesTouching(sphere));
        EXPECT_EQ(parts, partsTouching(sphere));
        withParts += !parts.empty();
        withPrimitives += !primitives.empty();
    }
    EXPECT_GT(withParts, 5);
    EXPECT_GT(withPrimitives, 50);

    // The sliver lies inside this sphere but is never gathered.
    VxGeomSphere atSliver;
    atSliver.mSphere.pos = VxVector4{4.5f, 0.5f, 4.5f, 0.3f};
    SoftBodyPolygon out[64];
    const s32 n = sCollision::gatherAreaPolygons(mSys.get(), atSliver, out, 64, Param());
    for (s32 i = 0; i < n; ++i) EXPECT_NE(out[i].mHit.mPartIndex, static_cast<s32>(mTriangles.size() - 1));
}

// Other query shapes reach the parts of the turned collider as well: an
// axis-aligned box (an oriented box in the collider's frame) and a capsule.
TEST_F(AreaPolygonSources, BoxesAndCapsulesFindTheTurnedParts) {
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> x(5.0f, 11.0f), y(-1.0f, 2.0f), z(0.0f, 6.0f), e(0.1f, 0.8f);
    for (int q = 0; q < 200; ++q) {
        SCOPED_TRACE(q);
        VxGeomAABB box;
        const VxVector4 c{x(rng), y(rng), z(rng), 0};
        const float half = e(rng);
        box.mAABB = {{c.x - half, c.y - half, c.z - half, 0}, {c.x + half, c.y + half, c.z + half, 0}};
        VxGeomCapsule capsule;
        capsule.mCapsule = VxCapsule{{c.x, c.y, c.z, 0}, {c.x + 1, c.y, c.z - 0.5f, 0}, half};
        for (const VxGeometry* shape :
             {static_cast<const VxGeometry*>(&box), static_cast<const VxGeometry*>(&capsule)}) {
            SoftBodyPolygon out[64];
            const s32 n = sCollision::gatherAreaPolygons(mSys.get(), *shape, out, 64, Param());
            std::set<s32> parts;
            for (s32 i = 0; i < n; ++i)
                if (out[i].mHit.mDynamicObject) parts.insert(out[i].mHit.mPartIndex);
            EXPECT_EQ(parts, partsTouching(*shape)) << "kind " << shape->getType();
        }
    }
}

// The particle form: primitives come with their corners, parts never do;
// the primitive's hit plane decides the plane test, values equal to the
// limit rejected; without the dynamic switch no part comes in either form.
TEST_F(AreaPolygonSources, ParticlesTakePrimitivesButNeverParts) {
    // Around the collider and over one primitive placed for the test.
    VxGeomSphere around;
    around.mSphere.pos = VxVector4{8, 0, 3, 2.5f};
    ParticlePolygon out[64];
    ParticlePolygonParam param;
    const s32 all = sCollision::gatherAreaPolygons(mSys.get(), around, out, 64, param);
    EXPECT_EQ(static_cast<size_t>(all), primitivesTouching(around).size());

    param.mPlaneTest = 1;
    param.mPlaneNormal = VxVector4{0, 1, 0, 0};
    param.mPlaneLimit = 1.0f;
    EXPECT_EQ(sCollision::gatherAreaPolygons(mSys.get(), around, out, 64, param), 0);
    param.mPlaneLimit = 1.0001f;
    EXPECT_EQ(sCollision::gatherAreaPolygons(mSys.get(), around, out, 64, param), all);

    SoftBodyPolygon records[64];
    const s32 withParts = sCollision::gatherAreaPolygons(mSys.get(), around, records, 64, Param());
    EXPECT_GT(withParts, all);
    Param noDynamic;
    noDynamic.mTestDynamic = 0;
    EXPECT_EQ(sCollision::gatherAreaPolygons(mSys.get(), around, records, 64, noDynamic), all);
    // A full array ends the gathering at its capacity.
    EXPECT_EQ(sCollision::gatherAreaPolygons(mSys.get(), around, records, 1, Param()), 1);
}

}  // namespace area_polygons_sources_test
