// The collision system's first-hit casts: where a cast comes to rest and
// what it reports, moving out of a face it starts in, moved objects and
// scroll colliders, the cached forms, refused input, thin walls at high
// speed, and the same first hit as a loop over every registered triangle.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>

#include "engine/collision/VxCollisionGjk.h"
#include "engine/collision/VxGeometry.h"
#include "engine/collision/sCollisionCastWalk.h"
#include "engine/collision/sCollisionSystem.h"
#include "engine/collision/uScrollCollisionGeometry.h"
#include "engine/math/VxVectorOps.h"
#include "engine/scene/sUnit.h"
#include "testing/CollisionMeshSupport.h"

namespace collision_cast_test {

using namespace collision_test;
using sCollision::Param;
using sCollision::System;
using sCollision::TriangleInfo;

VxVector4 at(float x, float y, float z) { return VxVector4{x, y, z, 0}; }

VxSphere ball(float r, VxVector4 c = at(0, 0, 0)) {
    VxSphere s;
    s.pos = VxVector4{c.x, c.y, c.z, r};
    return s;
}

// A thin wall: a square in the plane x = x0 facing -x.
rCollisionWriter::Part wallFacingMinusX(float x0, float half, u32 attribute = 1) {
    rCollisionWriter::Part p;
    p.mVertices = {{x0, -half, -half, 0}, {x0, -half, half, 0}, {x0, half, half, 0}, {x0, half, -half, 0}};
    p.mTriangles = {{{0, 1, 2}, attribute}, {{0, 2, 3}, attribute}};
    return p;
}

class CollisionCastTest : public ::testing::Test {
protected:
    void TearDown() override {
        mSys.reset();
        for (rCollision* m : mMeshes) m->release();
    }
    s32 add(const std::vector<rCollisionWriter::Part>& parts, u32 nodeKind = 2) {
        rCollision* mesh = makeMesh(parts, nodeKind);
        EXPECT_NE(mesh, nullptr);
        mMeshes.push_back(mesh);
        return mSys->registerSbc(mesh, -1, 0, true, 0);
    }

    std::unique_ptr<System> mSys = std::make_unique<System>();
    std::vector<rCollision*> mMeshes;
};

TEST_F(CollisionCastTest, EachShapeStopsAtItsFirstHitOffTheSurface) {
    add({floorPart(0, 0, 0, 10, 1)});
    mSys->mGroundAttrMask = 1;
    struct Case {
        const char* name;
        int kind;  // 0 sphere, 1 capsule, 2 box
        float lowest;  // the shape's lowest point below the position
        float tolerance;  // the box's cast counts the convex solver's margin as touching
    };
    const Case cases[] = {{"sphere", 0, 0.5f, 2e-3f}, {"capsule", 1, 0.5f + 0.25f, 2e-3f}, {"box", 2, 0.5f, 2e-3f}};
    for (const Case& c : cases) {
        // Starts 2 above its contact, moves 4 down: touches at half its motion.
        const VxVector4 start = at(1, 2 + c.lowest, -2);
        VxVector4 end = at(1, -2 + c.lowest, -2);
        TriangleInfo hit;
        int cls = 0;
        if (c.kind == 0) cls = mSys->castSphere(end, start, ball(0.5f), &hit, Param());
        if (c.kind == 1) {
            const VxCapsule cap{at(0, -0.25f, 0), at(0, 0.25f, 0), 0.5f};
            cls = mSys->castCapsule(end, start, cap, &hit, Param());
        }
        if (c.kind == 2)
            cls = mSys->castAABB(end, start, VxAABB{at(-0.5f, -0.5f, -0.5f), at(0.5f, 0.5f, 0.5f)}, &hit, Param());
        EXPECT_EQ(cls, 129) << c.name;
        EXPECT_NEAR(end.x, 1.0f, 1e-3f) << c.name;
        EXPECT_NEAR(end.y, c.lowest + 0.1f, c.tolerance) << c.name;
        EXPECT_NEAR(end.z, -2.0f, 1e-3f) << c.name;
        EXPECT_EQ(end.w, 0.0f);
        EXPECT_NEAR(hit.mHitDistance, 2.0f, c.tolerance) << c.name;
        EXPECT_NEAR(hit.mHitPos.y, 0.0f, 1e-3f) << c.name;
        EXPECT_NEAR(hit.mContactNormal.y, 1.0f, 1e-3f) << c.name;
        EXPECT_NEAR(hit.mPlane.y, 1.0f, 1e-5f) << c.name;
        EXPECT_NEAR(hit.mPlane.w, 0.0f, 1e-3f) << c.name;
        EXPECT_EQ(hit.mDepth, 0.0f) << c.name;
        EXPECT_EQ(hit.mSbcIndex, 0) << c.name;
    }
}

TEST_F(CollisionCastTest, ContactClassFollowsTheMasksThenTheSlope) {
    add({floorPart(0, 0, 0, 10, 2), wallFacingMinusX(5, 5, 4)});
    struct Case {
        u32 ground, slope, wall;
        VxVector4 from, to;
        int cls;
    };
    const Case cases[] = {
        {2, 0, 0, at(0, 3, 0), at(0, -1, 0), 0x81},
        {0, 2, 0, at(0, 3, 0), at(0, -1, 0), 0x102},
        {0, 0, 4, at(2, 2, 0), at(8, 2, 0), 0x204},
        // No mask: the judged class of the face normal (up: ground, side: wall).
        {0, 0, 0, at(0, 3, 0), at(0, -1, 0), 1},
        {0, 0, 0, at(2, 2, 0), at(8, 2, 0), 4},
    };
    mSys->setGroundAngle(45);
    mSys->setWallAngle(80);
    for (const Case& c : cases) {
        mSys->mGroundAttrMask = c.ground;
        mSys->mSlopeAttrMask = c.slope;
        mSys->mWallAttrMask = c.wall;
        VxVector4 end = c.to;
        EXPECT_EQ(mSys->castSphere(end, c.from, ball(0.5f), nullptr, Param()), c.cls) << c.cls;
    }
}

TEST_F(CollisionCastTest, StartingInsideMovesOutAlongTheContactNormal) {
    add({wallFacingMinusX(3, 5)});
    // The sphere's centre is 0.2 before the wall: it is inside by 0.3.
    const VxVector4 start = at(2.8f, 0, 0);
    VxVector4 end = at(4, 0, 0);
    TriangleInfo hit;
    EXPECT_NE(mSys->castSphere(end, start, ball(0.5f), &hit, Param()), 0);
    EXPECT_NEAR(end.x, 2.8f - 0.4f, 1e-4f);
    EXPECT_NEAR(hit.mDepth, 0.3f, 1e-4f);
    EXPECT_EQ(hit.mHitDistance, 0.0f);

    // A zero move answers the contact at the start the same way; a zero
    // move in the clear answers nothing.
    VxVector4 still = start;
    EXPECT_NE(mSys->castSphere(still, start, ball(0.5f), nullptr, Param()), 0);
    EXPECT_NEAR(still.x, 2.4f, 1e-4f);
    VxVector4 clear = at(0, 0, 0);
    EXPECT_EQ(mSys->castSphere(clear, at(0, 0, 0), ball(0.5f), nullptr, Param()), 0);
}

TEST_F(CollisionCastTest, MissesLeaveEndAndRecordUntouched) {
    add({floorPart(0, 0, 0, 2)});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        VxVector4 from, to;
        float radius;
    };
    const Case cases[] = {
        {"away from the floor", at(0, 1, 0), at(0, 5, 0), 0.5f},
        {"beside the floor", at(5, 1, 0), at(5, -3, 0), 0.5f},
        {"from below (the face's back)", at(0, -3, 0), at(0, 3, 0), 0.5f},
        {"NaN end", at(0, 3, 0), at(0, nan, 0), 0.5f},
        {"NaN start", at(nan, 3, 0), at(0, -3, 0), 0.5f},
        {"NaN radius", at(0, 3, 0), at(0, -3, 0), nan},
    };
    for (const Case& c : cases) {
        VxVector4 end = c.to;
        TriangleInfo hit;
        hit.mHitDistance = 7.0f;
        EXPECT_EQ(mSys->castSphere(end, c.from, ball(c.radius), &hit, Param()), 0) << c.name;
        EXPECT_EQ(std::memcmp(&end, &c.to, sizeof end), 0) << c.name;
        EXPECT_EQ(hit.mHitDistance, 7.0f) << c.name;
        EXPECT_EQ(hit.mSbcIndex, -1) << c.name;
    }
}

TEST_F(CollisionCastTest, DegenerateTrianglesAreNeverHit) {
    rCollisionWriter::Part p;
    // A sliver (three corners in one line) and a triangle with a zero edge.
    p.mVertices = {{-1, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, 2, 0}, {0, 0, 2, 0}, {1, 0, 3, 0}};
    p.mTriangles = {{{0, 1, 2}, 1}, {{3, 4, 5}, 1}};
    add({p});
    for (const VxVector4& x : {at(0, 0, 0), at(0.3f, 0, 2.5f)}) {
        VxVector4 end = at(x.x, -2, x.z);
        EXPECT_EQ(mSys->castSphere(end, at(x.x, 2, x.z), ball(0.1f), nullptr, Param()), 0);
    }
}

TEST_F(CollisionCastTest, ThinWallStopsShapesMovingFarPerStep) {
    add({wallFacingMinusX(0, 100)});
    const float r = 0.1f;
    // 100 times the shape's size in one step, the wall in the middle.
    const VxVector4 start = at(-10, 0.3f, -0.2f);
    const VxVector4 target = at(10, 0.3f, -0.2f);
    VxVector4 a = target, b = target, c = target;
    EXPECT_NE(mSys->castSphere(a, start, ball(r), nullptr, Param()), 0);
    EXPECT_NE(mSys->castCapsule(b, start, VxCapsule{at(0, -0.05f, 0), at(0, 0.05f, 0), r}, nullptr, Param()), 0);
    EXPECT_NE(mSys->castAABB(c, start, VxAABB{at(-r, -r, -r), at(r, r, r)}, nullptr, Param()), 0);
    EXPECT_NEAR(a.x, -r - 0.1f, 2e-3f);
    EXPECT_NEAR(b.x, -r - 0.1f, 2e-3f);
    EXPECT_NEAR(c.x, -r - 0.1f, 2e-3f);
}

TEST_F(CollisionCastTest, MovedObjectIsHitWhereItStandsNow) {
    const s32 i = add({floorPart(0, 0, 0, 2, 1)});
    // Turned a quarter about z (its up becomes -x) and moved to x = 5.
    VxMatrix m = vxIdentity();
    m.m[0][0] = 0;
    m.m[0][1] = 1;
    m.m[1][0] = -1;
    m.m[1][1] = 0;
    m.m[3][0] = 5;
    ASSERT_TRUE(mSys->moveSbcNow(i, &m, 0));
    VxVector4 end = at(8, 0.5f, 0.5f);
    TriangleInfo hit;
    EXPECT_NE(mSys->castSphere(end, at(2, 0.5f, 0.5f), ball(0.5f), &hit, Param()), 0);
    EXPECT_NEAR(end.x, 5 - 0.5f - 0.1f, 2e-3f);
    EXPECT_NEAR(hit.mContactNormal.x, -1.0f, 1e-3f);
    EXPECT_NEAR(hit.mPlane.x, -1.0f, 1e-4f);
    EXPECT_NEAR(hit.mPlane.w, 5.0f, 1e-3f);
    EXPECT_NEAR(hit.mHitPos.x, 5.0f, 1e-3f);
}

TEST_F(CollisionCastTest, CachedFormsSearchOnlyTheirCandidates) {
    add({floorPart(0, 0, 0, 4), floorPart(10, 0, 0, 4)});
    VxGeomAABB around;
    around.mAABB = VxAABB{at(-5, -1, -5), at(5, 3, 5)};
    sCollision::SbcInfoList list;
    list.clear();
    ASSERT_GT(mSys->checkShape(around, &list, Param()), 0);
    // Over the listed floor: the same hit as the full cast.
    VxVector4 full = at(1, -3, 1), cached = full;
    EXPECT_NE(mSys->castSphere(full, at(1, 3, 1), ball(0.5f), nullptr, Param()), 0);
    EXPECT_NE(mSys->castSphereCached(cached, at(1, 3, 1), ball(0.5f), &list, nullptr, Param()), 0);
    EXPECT_FLOAT_EQ(cached.y, full.y);
    // Over the other floor: only the full cast sees it; a list that
    // overflowed, or none, stands for the whole world.
    const VxCapsule cap{at(0, 0, 0), at(0, 1, 0), 0.5f};
    VxVector4 other = at(10, -3, 0);
    EXPECT_EQ(mSys->castCapsuleCached(other, at(10, 3, 0), cap, &list, nullptr, Param()), 0);
    EXPECT_NE(mSys->castCapsuleCached(other, at(10, 3, 0), cap, nullptr, nullptr, Param()), 0);
    list.mOverflow = 1;
    VxVector4 over = at(10, -3, 0);
    EXPECT_NE(mSys->castCapsuleCached(over, at(10, 3, 0), cap, &list, nullptr, Param()), 0);
    list.release();
}

TEST_F(CollisionCastTest, CastGeometryTakesSpheresCapsulesAndBoxesOfTheRunningSystem) {
    add({floorPart(0, 0, 0, 4)});
    ASSERT_EQ(sCollision::getInstance(), mSys.get());
    VxGeomSphere sphere;
    sphere.mSphere = ball(0.5f);
    VxGeomCapsule capsule;
    capsule.mCapsule = VxCapsule{at(0, 0, 0), at(0, 1, 0), 0.5f};
    VxGeomAABB box;
    box.mAABB = VxAABB{at(-0.5f, -0.5f, -0.5f), at(0.5f, 0.5f, 0.5f)};
    VxGeomOBB obb;
    for (const VxGeometry* g : {static_cast<const VxGeometry*>(&sphere), static_cast<const VxGeometry*>(&capsule),
                                static_cast<const VxGeometry*>(&box)}) {
        VxVector4 end = at(0, -3, 0);
        EXPECT_NE(sCollision::castGeometry(end, at(0, 3, 0), *g, nullptr, Param()), 0) << g->getType();
        EXPECT_GT(end.y, 0.5f);
    }
    VxVector4 end = at(0, -3, 0);
    EXPECT_EQ(sCollision::castGeometry(end, at(0, 3, 0), obb, nullptr, Param()), 0);
    EXPECT_EQ(end.y, -3.0f);
}

struct Listener : VxObject {
    s32 mHeard = 0;
    s32 mPart = -1;
    static void onHit(VxObject* self, const sCollision::SbcInfoBase* hit, u32 word) {
        auto* l = static_cast<Listener*>(self);
        l->mHeard += static_cast<s32>(word);
        l->mPart = hit->mPartIndex;
    }
    // Passes over every face of part 0.
    static bool skipPartZero(VxObject*, const sCollision::SbcInfo* candidate, u32) {
        return candidate->mPartIndex != 0;
    }
};

TEST_F(CollisionCastTest, ListenerHearsTheHitAndTheFaceFilterPassesOverFaces) {
    // Two floors: part 0 at y 0, part 1 at y -2.
    add({floorPart(0, 0, 0, 4), floorPart(0, -2, 0, 4)});
    Listener listener;
    Param param;
    param.mListener = &listener;
    param.mHitCallback = &Listener::onHit;
    param.mUserWord = 1;
    VxVector4 end = at(0, -5, 0);
    EXPECT_NE(mSys->castSphere(end, at(0, 3, 0), ball(0.5f), nullptr, param), 0);
    EXPECT_EQ(listener.mHeard, 1);
    EXPECT_EQ(listener.mPart, 0);
    EXPECT_NEAR(end.y, 0.6f, 1e-3f);
    // A miss tells nobody.
    VxVector4 away = at(0, 9, 0);
    EXPECT_EQ(mSys->castSphere(away, at(0, 3, 0), ball(0.5f), nullptr, param), 0);
    EXPECT_EQ(listener.mHeard, 1);
    // The filter refuses the upper floor: the cast goes on to the lower one.
    param.mFilterListener = &listener;
    param.mFilterCallback = &Listener::skipPartZero;
    end = at(0, -5, 0);
    EXPECT_NE(mSys->castSphere(end, at(0, 3, 0), ball(0.5f), nullptr, param), 0);
    EXPECT_EQ(listener.mPart, 1);
    EXPECT_NEAR(end.y, -2 + 0.6f, 1e-3f);
}

TEST(CollisionCastScrollTest, ScrollColliderHitIsAPrimitiveContact) {
    auto sys = std::make_unique<System>();
    std::unique_ptr<sUnit> units = sUnit::create<sUnit>();
    auto* unit = new uScrollCollisionGeometry();
    auto* box = new VxGeomAABB();
    box->mAABB = VxAABB{{-2, -1, -2, 0}, {2, 1, 2, 0}};
    unit->getGeometryInfo(0)->setGeometry(box);
    ASSERT_TRUE(units->addUnit(0, unit, 0));
    units->update();
    sys->preStep();
    sys->update();
    VxVector4 to{0, -2, 0, 0};
    TriangleInfo hit;
    const int cls = sys->castSphere(to, VxVector4{0, 4, 0, 0}, ball(0.5f), &hit, Param());
    EXPECT_EQ(cls & System::CONTACT_DYNAMIC, System::CONTACT_DYNAMIC);
    // Sphere against box goes through the convex solver: within its margin.
    EXPECT_NEAR(to.y, 1.0f + 0.5f + 0.1f, 5e-3f);
    EXPECT_EQ(hit.mGeometryHit, 1);
    units.reset();
    sys.reset();
}

// A seeded scene: triangles of random size and facing in a 40-unit cube.
std::vector<rCollisionWriter::Part> randomScene(u32 count, std::mt19937& rng) {
    std::uniform_real_distribution<float> pos(-20, 20), off(-1.5f, 1.5f);
    std::vector<rCollisionWriter::Part> parts(4);
    for (u32 i = 0; i < count; ++i) {
        rCollisionWriter::Part& p = parts[i % parts.size()];
        const VxVector4 c = at(pos(rng), pos(rng), pos(rng));
        const u16 base = static_cast<u16>(p.mVertices.size());
        for (int k = 0; k < 3; ++k) p.mVertices.push_back(at(c.x + off(rng), c.y + off(rng), c.z + off(rng)));
        p.mTriangles.push_back({{base, static_cast<u16>(base + 1), static_cast<u16>(base + 2)}, 1});
    }
    return parts;
}

// Every cast of the system finds the earliest contact that a cast of the same
// body against every registered triangle, one by one, finds; the cached
// forms find it among the faces listed around the motion.
TEST_F(CollisionCastTest, FirstHitMatchesALoopOverEveryTriangle) {
    std::mt19937 rng(81);
    const std::vector<rCollisionWriter::Part> parts = randomScene(10000, rng);
    for (u32 kind : {1u, 2u}) add(parts, kind);
    // The second copy stands turned and moved: its faces are cast where they
    // stand now.
    VxMatrix m = vxIdentity();
    m.m[0][0] = 0.8f;
    m.m[0][2] = -0.6f;
    m.m[2][0] = 0.6f;
    m.m[2][2] = 0.8f;
    m.m[3][1] = 3.0f;
    ASSERT_TRUE(mSys->moveSbcNow(1, &m, 0));

    std::vector<VxVector4> world;
    for (u32 copy = 0; copy < 2; ++copy)
        for (const rCollisionWriter::Part& p : parts)
            for (const rCollisionWriter::Triangle& t : p.mTriangles)
                for (u16 k : t.mVertex)
                    world.push_back(copy == 0 ? p.mVertices[k] : vxXYZ(vxTransformPoint(p.mVertices[k], m)));

    std::uniform_real_distribution<float> pos(-22, 22), len(0.5f, 12), rad(0.1f, 1.0f), unitDist(-1, 1);
    u32 hits = 0;
    for (int i = 0; i < 1000; ++i) {
        sCollision::CastBody body;
        body.mKind = static_cast<u8>(i % 3);
        body.mR = rad(rng);
        if (body.isCapsule()) body.mB = at(unitDist(rng), unitDist(rng), unitDist(rng));
        if (body.isBox()) {
            body.mA = at(-body.mR, -body.mR * 0.5f, -body.mR);
            body.mB = at(body.mR, body.mR * 0.5f, body.mR);
            body.mR = 0;
        }
        const VxVector4 start = at(pos(rng), pos(rng), pos(rng));
        VxVector4 dir = at(unitDist(rng), unitDist(rng), unitDist(rng));
        dir = vxScale(dir, len(rng) / std::max(vxLength3(dir), 1e-3f));
        const VxVector4 motion = vxXYZ(dir);

        sCollision::CastHit brute;
        for (size_t t = 0; t + 2 < world.size(); t += 3) {
            const VxVector4 v[3] = {world[t], world[t + 1], world[t + 2]};
            sCollision::castBodyTriangle(body, start, motion, v, sCollision::SbcInfo(), brute);
        }
        TriangleInfo hit;
        VxVector4 end = vxXYZ(vxAdd(start, motion));
        int cls = 0;
        if (body.mKind == 0) cls = mSys->castSphere(end, start, ball(body.mR, body.mA), &hit, Param());
        if (body.mKind == 1) cls = mSys->castCapsule(end, start, VxCapsule{body.mA, body.mB, body.mR}, &hit, Param());
        if (body.mKind == 2) cls = mSys->castAABB(end, start, VxAABB{body.mA, body.mB}, &hit, Param());
        // A contact at the very end of the motion may fall either side of it
        // by the rounding of a moved face's corners.
        const bool atEnd = brute.mFound ? brute.mTime > 1 - 1e-3f : hit.mHitDistance > (1 - 1e-3f) * vxLength3(motion);
        if ((cls != 0) != brute.mFound && atEnd) continue;
        ASSERT_EQ(cls != 0, brute.mFound) << "cast " << i << " kind " << int(body.mKind);
        if (!brute.mFound) continue;
        ++hits;
        const f32 length = vxLength3(motion);
        EXPECT_NEAR(hit.mHitDistance, brute.mTime * length, 1e-4f * length) << "cast " << i;
        EXPECT_NEAR(hit.mDepth, -brute.mDistance, 1e-4f) << "cast " << i;
        // The cached forms, over the faces a shape query listed around the
        // motion, find the same (checked on a share of the casts).
        if (body.isBox() || i % 4 >= 2) continue;
        VxGeomAABB around;
        around.mAABB = body.sweptBox(start, motion);
        around.mAABB.minpos = vxXYZ(vxSub(around.mAABB.minpos, at(0.1f, 0.1f, 0.1f)));
        around.mAABB.maxpos = vxXYZ(vxAdd(around.mAABB.maxpos, at(0.1f, 0.1f, 0.1f)));
        sCollision::SbcInfoList list;
        list.clear();
        mSys->checkShape(around, &list, Param());
        TriangleInfo cachedHit;
        VxVector4 cachedEnd = vxXYZ(vxAdd(start, motion));
        const int cached = body.isCapsule()
            ? mSys->castCapsuleCached(cachedEnd, start, VxCapsule{body.mA, body.mB, body.mR}, &list, &cachedHit,
                                      Param())
            : mSys->castSphereCached(cachedEnd, start, ball(body.mR, body.mA), &list, &cachedHit, Param());
        list.release();
        EXPECT_EQ(cached, cls) << "cast " << i;
        EXPECT_EQ(cachedHit.mHitDistance, hit.mHitDistance) << "cast " << i;
    }
    // The scene is dense enough that the comparison covers many hits.
    EXPECT_GT(hits, 300u);
}

}  // namespace collision_cast_test
