// The cell callbacks of the sphere and capsule casts on a registered height
// field of flat cells, sloped cells whose halves share a plane and twisted
// cells, against an oracle: the first time, by a scan and bisection of the
// moving shape's distance to the cell's two triangles, at which the shape
// touches the cell.

#include <gtest/gtest.h>

#include "engine/collision/tests/CastOracle.h"

#include <cmath>

#include "engine/collision/ShapeCastCallbacks.h"
#include "engine/collision/VxGeometry.h"
#include "engine/collision/rCollisionHeightField.h"
#include "engine/collision/rCollisionWriter.h"
#include "engine/collision/sCollisionHit.h"
#include "engine/collision/sCollisionParam.h"
#include "engine/collision/sCollisionScrInfo.h"
#include "engine/collision/sCollisionSystem.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/math/VxDistance.h"
#include "engine/math/VxShapeOps.h"
#include "engine/math/VxVectorOps.h"

namespace cell_quad_cast_test {

using cast_oracle::cvec;
using namespace sCollision;

// A 4 x 4 field over [0, 4] x [0, 4], one quad per cell: columns 0 and 1
// flat at height 0, column 2 rising from 0 to 0.5 along x (both halves in
// one plane), column 3 twisted (its far corners alternate in height).
float heightAt(int x, int z) {
    if (x <= 2) return 0.0f;
    if (x == 3) return 0.5f;
    return 1.0f + 0.3f * static_cast<float>(z % 2);
}

struct Field {
    sCollision::System sys;
    rCollisionHeightField* field = new rCollisionHeightField();

    explicit Field(u8 diagonal) {
        std::vector<float> heights;
        for (int z = 0; z <= 4; ++z)
            for (int x = 0; x <= 4; ++x) heights.push_back(heightAt(x, z));
        std::vector<rCollisionWriter::HeightQuad> quads;
        for (s16 x = 0; x < 4; ++x)
            for (s16 z = 0; z < 4; ++z)
                quads.push_back({x, z, static_cast<s16>(x + 1), static_cast<s16>(z + 1), diagonal, {0, 0}, {1, 1}});
        std::vector<u8> bytes =
            rCollisionWriter::writeHeightField({0, -1, 0, 0}, {4, 2, 4, 0}, 4, 4, heights, quads, {1});
        VxMemoryStream stream(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
        EXPECT_TRUE(field->load(&stream));
        EXPECT_EQ(sys.getHeightFields().add(field, 0xffffffffu, 0), 0);
    }
    ~Field() {
        sys.reset();
        field->release();
    }
    // The cell's two triangles in the world.
    void cell(int x, int z, VxTriangle out[2]) const {
        const s32 quad = field->getCellQuad(static_cast<u32>(x), static_cast<u32>(z));
        for (u32 t = 0; t < 2; ++t) {
            VxVector4 v[3];
            EXPECT_TRUE(field->getTriangle(v, static_cast<u32>(quad), t));
            out[t] = VxTriangle{v[0], v[1], v[2]};
        }
    }
};

// The query of a cast of shape from start by move, in the world.
struct Cast {
    ScrCollisionInfoCastConvex query;
    Param param;
    Cast(const VxVector4& start, const VxVector4& move, VxGeomConvex* shape, VxGeomConvex* local)
        : query(start, move, shape, local, nullptr, 0.01f) {
        query.mpParam = &param;
        castSphereEnterStatic(nullptr, nullptr, query);  // world pointers; the shape's kind does not matter
    }
};

SbcInfo cellHit(int x, int z) {
    SbcInfo hit;
    hit.setHeightFieldHit(0, 0, x, z);
    return hit;
}

// The shape's core (a point or a segment) moved by by: its distance to
// the cell less the radius.
struct Core {
    VxVector4 a, b;
    float r;
    float gap(const VxTriangle tri[2], const VxVector4& by) const {
        const VxLineSegment seg{vxAdd(a, by), vxAdd(b, by)};
        float best = kVxFloatMax;
        for (int t = 0; t < 2; ++t) best = std::fmin(best, std::sqrt(segmentTriangleDistanceSq(tri[t], seg)));
        return best - r;
    }
};

// Seeded casts onto flat and sloped cells from above, with sideways drift
// that carries some of them past the cell: the first touch to 1e-4 of the
// path and never after it, the normal along the nearest points, the point
// on the cell, the cell's plane, and the half the contact lies over.
TEST(CellQuadCast, SpheresAndCapsulesMeetTheCellAtTheFirstTouch) {
    for (u8 diagonal = 0; diagonal < 2; ++diagonal) {
        Field f(diagonal);
        cast_oracle::Dice dice(40u + diagonal);
        int hits = 0, misses = 0;
        for (int i = 0; i < 240; ++i) {
            const bool capsule = i % 2 == 1;
            const int x = (i / 2) % 3, z = (i / 6) % 4;  // flat (0, 1) and sloped (2) columns
            VxTriangle tri[2];
            f.cell(x, z, tri);
            const float r = dice.in(0.15f, 0.45f);
            const VxVector4 half =
                capsule ? cvec(dice.in(-0.4f, 0.4f), dice.in(-0.2f, 0.2f), dice.in(-0.4f, 0.4f)) : cvec(0, 0, 0);
            const VxVector4 start = cvec(x + dice.in(0.0f, 1.0f), dice.in(1.5f, 3.0f), z + dice.in(0.0f, 1.0f));
            const VxVector4 move = cvec(dice.in(-1.2f, 1.2f), -dice.in(2.5f, 4.0f), dice.in(-1.2f, 1.2f));
            const Core core{vxScale(half, -1.0f), half, r};
            SCOPED_TRACE(testing::Message() << "diagonal " << int(diagonal) << " case " << i << " capsule " << capsule);
            const double expected =
                cast_oracle::firstTouchScanned([&](float t) { return core.gap(tri, vxMad3(start, move, t)) <= 0.0f; });
            VxGeomSphere sphere, sphereLocal;
            sphere.mSphere.pos = cvec(0, 0, 0);
            sphere.mSphere.r = r;
            VxGeomCapsule caps, capsLocal;
            caps.mCapsule = VxCapsule{core.a, core.b, r};
            Cast cast(start, move, capsule ? static_cast<VxGeomConvex*>(&caps) : &sphere,
                      capsule ? static_cast<VxGeomConvex*>(&capsLocal) : &sphereLocal);
            SbcInfo hit = cellHit(x, z);
            const s32 kept =
                capsule ? castCapsuleCellQuad(&f.sys, hit, cast.query) : castSphereCellQuad(&f.sys, hit, cast.query);
            const float length = vxLength3(move);
            if (!kept) {
                if (expected >= 0.0) {
                    // Only a graze may be missed.
                    float least = kVxFloatMax;
                    for (int k = 0; k <= 400; ++k)
                        least = std::fmin(least, core.gap(tri, vxMad3(start, move, k / 400.0f)));
                    EXPECT_GT(least, -1e-3f) << "missed, oracle " << expected;
                }
                ++misses;
                continue;
            }
            ASSERT_GE(expected, 0.0) << "a hit where the oracle finds none, at " << cast.query.mHitTime;
            ++hits;
            const float t = cast.query.mHitTime;
            EXPECT_LE(t * length, expected * length + 1e-4f * length);
            EXPECT_GE(t * length, expected * length - 1e-4f * length);
            EXPECT_NEAR(cast.query.mContact.param, t * length, 1e-4f * length);
            // The point: on the named half of the cell, r from the core at
            // the time of contact (a flat capsule touches along a line, so
            // any such point will do); the normal from the point to the core.
            const VxVector4 at = vxMad3(start, move, static_cast<float>(expected));
            const VxVector4 p = cast.query.mHitPos;
            const VxTriangle& named = tri[cast.query.mHitInfo.mCellTriangle];
            EXPECT_LE(pointTriangleDistanceSq(named, p),
                      pointTriangleDistanceSq(tri[1 - cast.query.mHitInfo.mCellTriangle], p))
                << "the other half lies nearer";
            EXPECT_LT(pointTriangleDistanceSq(named, p), 2.5e-5f) << "the point lies off the cell";
            float s = 0.0f;
            const VxLineSegment axis{vxAdd(core.a, at), vxAdd(core.b, at)};
            EXPECT_NEAR(std::sqrt(segmentPointDistanceSq(axis, p, &s)), r, 2e-3f);
            const VxVector4 dir = vxSub3(axis.p1, axis.p0);
            const float dirLength = vxLength3(dir);
            const VxVector4 onCore = dirLength > 0.0f ? vxMad3(axis.p0, dir, s / dirLength) : axis.p0;
            EXPECT_GT(vxDot3(cast.query.mHitNormal, cast_oracle::unit3(vxSub3(onCore, p))), 0.999f);
            // The plane is the cell's: up for a flat cell.
            const VxVector4 n =
                cast_oracle::unit3(vxCross3(vxSub3(tri[0].p1, tri[0].p0), vxSub3(tri[0].p2, tri[0].p0)));
            const float up = n.y < 0.0f ? -1.0f : 1.0f;
            EXPECT_NEAR(cast.query.mHitPlane[1], n.y * up, 1e-5f);
            EXPECT_NEAR(cast.query.mHitPlane[0], n.x * up, 1e-5f);
            EXPECT_NEAR(cast.query.mHitPlane[3], -vxDot3(vxScale(n, up), tri[0].p0), 1e-5f);
            if (x < 2) {
                EXPECT_EQ(cast.query.mHitPlane[1], 1.0f);
            }
        }
        EXPECT_GT(hits, 120);
        EXPECT_GT(misses, 10);
    }
}

// Cells no cast takes as one face, and the rules of keeping: a twisted
// cell is left to its triangles; a shape moving away from a flat cell's top
// or a motion that is not a number finds nothing; a later hit does not
// replace an earlier one; a resting sphere overlapping a sloped cell has
// its contact at the start.
TEST(CellQuadCast, CellsAndHitsThatAreNotKept) {
    Field f(0);
    VxGeomSphere sphere, local;
    sphere.mSphere.pos = cvec(0, 0, 0);
    sphere.mSphere.r = 0.3f;
    struct Case {
        const char* what;
        int x;
        VxVector4 start, move;
        s32 kept;
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        {"twisted cell", 3, cvec(3.5f, 3, 0.5f), cvec(0, -5, 0), 0},
        {"up from below a flat cell", 0, cvec(0.5f, -1, 0.5f), cvec(0, 3, 0), 0},
        {"not a number", 0, cvec(0.5f, 1, 0.5f), cvec(0, nan, 0), 0},
        {"onto a flat cell", 0, cvec(0.5f, 1, 0.5f), cvec(0, -2, 0), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Cast cast(c.start, c.move, &sphere, &local);
        SbcInfo hit = cellHit(c.x, 0);
        EXPECT_EQ(castSphereCellQuad(&f.sys, hit, cast.query), c.kept);
        VxGeomCapsule caps, capsLocal;
        caps.mCapsule = VxCapsule{cvec(-0.2f, 0, 0), cvec(0.2f, 0, 0), 0.3f};
        Cast capsuleCast(c.start, c.move, &caps, &capsLocal);
        SbcInfo capsuleHit = cellHit(c.x, 0);
        EXPECT_EQ(castCapsuleCellQuad(&f.sys, capsuleHit, capsuleCast.query), c.kept);
    }
    // An earlier hit on another cell stays.
    Cast cast(cvec(0.5f, 1, 0.5f), cvec(0, -2, 0), &sphere, &local);
    SbcInfo first = cellHit(0, 0);
    ASSERT_EQ(castSphereCellQuad(&f.sys, first, cast.query), 1);
    cast.query.mHitTime = 0.1f;
    SbcInfo second = cellHit(0, 0);
    EXPECT_EQ(castSphereCellQuad(&f.sys, second, cast.query), 0);
    EXPECT_EQ(cast.query.mHitTime, 0.1f);
    // Resting in a sloped cell's face: the static contact.
    Cast resting(cvec(2.5f, 0.3f, 0.5f), cvec(0, 0, 0), &sphere, &local);
    SbcInfo sloped = cellHit(2, 0);
    ASSERT_EQ(castSphereCellQuad(&f.sys, sloped, resting.query), 1);
    EXPECT_EQ(resting.query.mHitTime, 0.0f);
    EXPECT_LT(resting.query.mContact.separation, 0.0f);
    EXPECT_GT(resting.query.mHitNormal.y, 0.85f);  // the slope's normal
}

// The sets carry the cell callbacks in their last slot; the box has none.
TEST(CellQuadCast, TheCastSetsInstallTheCellCallbacks) {
    EXPECT_EQ(CastCallbackSet::capsule().onCellQuad, &castCapsuleCellQuad);
    EXPECT_EQ(CastCallbackSet::sphere().onCellQuad, &castSphereCellQuad);
    EXPECT_EQ(CastCallbackSet::box().onCellQuad, nullptr);
}

// Copies of each kind moved by the offset, one per group; kinds the casts
// do not move and groups past the table give none.
TEST(CellQuadCast, ShapeCopiesPerGroup) {
    const VxVector4 offset = cvec(1, 2, 3);
    VxGeomSphere sphere;
    sphere.mSphere.pos = cvec(1, 0, 0);
    sphere.mSphere.r = 0.5f;
    auto* a = static_cast<VxGeomSphere*>(placeShapeCopy(sphere, 0, offset));
    auto* b = static_cast<VxGeomSphere*>(placeShapeCopy(sphere, 5, cvec(0, 0, 0)));
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    cast_oracle::expectNear3(a->mSphere.pos, cvec(2, 2, 3), 0.0f, "sphere group 0");
    EXPECT_EQ(a->mSphere.r, 0.5f);
    cast_oracle::expectNear3(b->mSphere.pos, cvec(1, 0, 0), 0.0f, "sphere group 5");
    VxGeomCapsule capsule;
    capsule.mCapsule = VxCapsule{cvec(0, 0, 0), cvec(0, 1, 0), 0.2f};
    auto* c = static_cast<VxGeomCapsule*>(placeShapeCopy(capsule, 1, offset));
    ASSERT_TRUE(c);
    cast_oracle::expectNear3(c->mCapsule.p1, cvec(1, 3, 3), 0.0f, "capsule");
    VxGeomOBB obb;
    obb.mOBB = VxOBB{vxIdentity(), cvec(1, 1, 1)};
    auto* o = static_cast<VxGeomOBB*>(placeShapeCopy(obb, 2, offset));
    ASSERT_TRUE(o);
    EXPECT_EQ(o->mOBB.coord.m[3][2], 3.0f);
    EXPECT_EQ(o->mOBB.coord.m[0][0], 1.0f);
    VxGeomTriangle tri;
    tri.mTriangle = VxTriangle{cvec(0, 0, 0), cvec(1, 0, 0), cvec(0, 1, 0)};
    auto* t = static_cast<VxGeomTriangle*>(placeShapeCopy(tri, 3, offset));
    ASSERT_TRUE(t);
    cast_oracle::expectNear3(t->mTriangle.p2, cvec(1, 3, 3), 0.0f, "triangle");
    EXPECT_EQ(placeShapeCopy(sphere, kShapeCopyGroups, offset), nullptr);
    VxGeomPlane plane;
    EXPECT_EQ(placeShapeCopy(plane, 0, offset), nullptr);
}

}  // namespace cell_quad_cast_test
