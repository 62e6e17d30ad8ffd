// The cast callbacks on hand-made faces: a floor triangle (or a primitive's
// triangle) named by a hit-info record, the query record of a cast, and the
// callbacks called as a walker would call them. The swept answers are
// checked against closed forms of a shape falling onto a floor.

#include <gtest/gtest.h>

#include "engine/collision/tests/ConvexTestSupport.h"

#include <cmath>
#include <memory>
#include <random>

#include "engine/collision/ShapeCastCallbacks.h"
#include "engine/collision/VxCollisionGjk.h"
#include "engine/collision/VxGeometry.h"
#include "engine/collision/rCollision.h"
#include "engine/collision/sCollisionHit.h"
#include "engine/collision/sCollisionParam.h"
#include "engine/collision/sCollisionScrInfo.h"
#include "engine/collision/sCollisionSystem.h"
#include "engine/math/VxShapeOps.h"
#include "engine/math/VxVectorOps.h"
#include "testing/CollisionMeshSupport.h"

namespace shape_cast_callbacks_test {

using convex_test::v3;
using namespace sCollision;

// One face of a mesh part as the hit-info record names it.
struct Face {
    rCollision::Part part{};
    rCollision::Triangle triangle{};
    rCollision::Attribute attribute{0};
    VxVector4 vertices[3];
    VxMatrix matrix = vxIdentity();
    VxMatrix inverse = vxIdentity();
    SbcInfo hit;

    Face(const VxVector4& a, const VxVector4& b, const VxVector4& c) {
        vertices[0] = a;
        vertices[1] = b;
        vertices[2] = c;
        triangle.mNormal = vxNormalize3(vxCross3(vxSub3(b, a), vxSub3(c, a)));
        triangle.mVertex[0] = 0;
        triangle.mVertex[1] = 1;
        triangle.mVertex[2] = 2;
        hit.mPartRecord = &part;
        hit.mTriangleRecord = &triangle;
        hit.mVertices = vertices;
        hit.mAttribute = &attribute;
    }
    // The object moves: its stored face lies at the origin of a frame turned
    // about y by angle and moved by offset.
    void move(float angle, const VxVector4& offset) {
        const float c = std::cos(angle), s = std::sin(angle);
        matrix = vxIdentity();
        matrix.m[0][0] = c;
        matrix.m[0][2] = -s;
        matrix.m[2][0] = s;
        matrix.m[2][2] = c;
        matrix.m[3][0] = offset.x;
        matrix.m[3][1] = offset.y;
        matrix.m[3][2] = offset.z;
        vxInverseOrIdentity(matrix, &inverse);
        hit.mHasMatrix = 1;
        hit.mCurMatrix = &matrix;
        hit.mCurMatrixInv = &inverse;
    }
};

// A floor at height y, wide enough for every cast here, facing up.
Face floorAt(float y) { return Face(v3(-50, y, -50), v3(0, y, 50), v3(50, y, -50)); }

VxGeomSphere sphereShape(float r) {
    VxGeomSphere s;
    s.mSphere.pos = v3(0, 0, 0);
    s.mSphere.r = r;
    return s;
}

VxGeomCapsule capsuleShape(const VxVector4& a, const VxVector4& b, float r) {
    VxGeomCapsule c;
    c.mCapsule = VxCapsule{a, b, r};
    return c;
}

VxGeomAABB boxShape(const VxVector4& half) {
    VxGeomAABB b;
    b.mAABB = VxAABB{vxScale(half, -1.0f), half};
    return b;
}

// The query of a cast of shape from start by move, its work copy local.
struct Cast {
    ScrCollisionInfoCastConvex query;
    Param param;
    Cast(const VxVector4& start, const VxVector4& move, VxGeomConvex* shape, VxGeomConvex* local)
        : query(start, move, shape, local, nullptr, 0.01f) {
        query.mpParam = &param;
    }
};

// Runs the set's enter callback for the face's object, then its triangle
// callback.
s32 visit(const CastCallbackSet& set, Cast& cast, Face& face) {
    VxAABB bounds;
    if (face.hit.mHasMatrix)
        set.onEnterMoved(&bounds, &face.hit, cast.query);
    else
        set.onEnterStatic(&bounds, nullptr, cast.query);
    return set.onTriangle(nullptr, face.hit, cast.query);
}

// ---- swept hits against the closed form of a fall onto a floor --------------

// Shapes dropped onto a floor from seeded heights and with seeded sideways
// drift: the fraction at which the lowest point reaches the floor, the
// contact normal up, the floor's plane, the hit point. The box's sweep is
// the convex cast, whose margin stops the box that far above the floor, its
// hit point on the box's bottom there.
TEST(ShapeCastCallbacks, FallsOntoAFloorMeetItAtTheClosedFormTime) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int i = 0; i < 60; ++i) {
        const float floorY = u(rng);
        const VxVector4 start = v3(3 * u(rng), floorY + 2.0f + std::fabs(u(rng)), 3 * u(rng));
        const VxVector4 move = v3(u(rng), -4.0f - std::fabs(u(rng)), u(rng));
        struct Kind {
            const char* name;
            float lowest;  // below the start
            float tolerance;  // of the fraction
            float gap;  // left between shape and floor
        };
        VxGeomSphere sphere = sphereShape(0.5f), sphereLocal = sphereShape(0.5f);
        VxGeomCapsule capsule = capsuleShape(v3(-0.5f, 0.1f, 0), v3(0.5f, -0.2f, 0.3f), 0.3f);
        VxGeomCapsule capsuleLocal = capsule;
        VxGeomAABB box = boxShape(v3(0.4f, 0.3f, 0.2f));
        VxGeomOBB boxLocal;
        const Kind kinds[] = {
            {"sphere", 0.5f, 1e-5f, 0.0f}, {"capsule", 0.5f, 1e-4f, 0.0f}, {"box", 0.3f, 1e-3f, kVxGjkMargin}};
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(testing::Message() << kinds[k].name << " case " << i);
            Face face = floorAt(floorY);
            VxGeomConvex* shape = k == 0 ? static_cast<VxGeomConvex*>(&sphere)
                : k == 1                 ? static_cast<VxGeomConvex*>(&capsule)
                                         : static_cast<VxGeomConvex*>(&box);
            VxGeomConvex* local = k == 0 ? static_cast<VxGeomConvex*>(&sphereLocal)
                : k == 1                 ? static_cast<VxGeomConvex*>(&capsuleLocal)
                                         : static_cast<VxGeomConvex*>(&boxLocal);
            const CastCallbackSet& set = k == 0 ? CastCallbackSet::sphere()
                : k == 1                        ? CastCallbackSet::capsule()
                                                : CastCallbackSet::box();
            Cast cast(start, move, shape, local);
            ASSERT_EQ(visit(set, cast, face), 1);
            const float expected = (start.y - kinds[k].lowest - kinds[k].gap - floorY) / -move.y;
            const ScrCollisionInfoCastConvex& q = cast.query;
            EXPECT_LE(q.mHitTime, expected + 1e-5f);
            EXPECT_NEAR(q.mHitTime, expected, kinds[k].tolerance);
            EXPECT_NEAR(q.mContact.param, q.mHitTime * vxLength3(move), 1e-4f);
            convex_test::expectVec(q.mHitNormal, v3(0, 1, 0), 1e-3f);
            EXPECT_NEAR(q.mHitPlane[1], 1.0f, 1e-6f);
            EXPECT_NEAR(q.mHitPlane[3], -floorY, 1e-5f);
            EXPECT_NEAR(q.mHitPos.y, floorY + kinds[k].gap, 5e-3f);
            EXPECT_EQ(q.mContactFound, 1);
            EXPECT_EQ(q.mSeparating, 0);
            EXPECT_EQ(q.mHitDistance, kVxFloatMax);
            convex_test::expectVec(q.mHitMove, move, 1e-6f);
        }
    }
}

// The same fall onto a floor of a moved object: the callbacks carry the cast
// into the object's space and find the same fraction as in the world.
TEST(ShapeCastCallbacks, MovedObjectsGiveTheWorldAnswer) {
    const VxVector4 start = v3(1.0f, 3.0f, -0.5f);
    const VxVector4 move = v3(0.5f, -5.0f, 0.25f);
    struct Case {
        float angle;
        VxVector4 offset;
    };
    const Case cases[] = {{0.0f, v3(0, 0.5f, 0)}, {0.7f, v3(2, -0.25f, 1)}, {-2.0f, v3(-1, 1, 3)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        // The face stored at height 0, moved to c.offset.y.
        VxGeomSphere sphere = sphereShape(0.5f), sphereLocal = sphereShape(0.5f);
        VxGeomCapsule capsule = capsuleShape(v3(-0.5f, 0, 0), v3(0.5f, 0, 0), 0.3f), capsuleLocal = capsule;
        VxGeomAABB box = boxShape(v3(0.4f, 0.3f, 0.2f));
        VxGeomOBB boxLocal;
        const float lowest[3] = {0.5f, 0.3f, 0.3f + kVxGjkMargin};
        const float tolerance[3] = {1e-5f, 1e-4f, 1e-3f};
        for (int k = 0; k < 3; ++k) {
            Face face = floorAt(0.0f);
            face.move(c.angle, c.offset);
            VxGeomConvex* shape = k == 0 ? static_cast<VxGeomConvex*>(&sphere)
                : k == 1                 ? static_cast<VxGeomConvex*>(&capsule)
                                         : static_cast<VxGeomConvex*>(&box);
            VxGeomConvex* local = k == 0 ? static_cast<VxGeomConvex*>(&sphereLocal)
                : k == 1                 ? static_cast<VxGeomConvex*>(&capsuleLocal)
                                         : static_cast<VxGeomConvex*>(&boxLocal);
            const CastCallbackSet& set = k == 0 ? CastCallbackSet::sphere()
                : k == 1                        ? CastCallbackSet::capsule()
                                                : CastCallbackSet::box();
            Cast cast(start, move, shape, local);
            ASSERT_EQ(visit(set, cast, face), 1) << k;
            EXPECT_NEAR(cast.query.mHitTime, (start.y - lowest[k] - c.offset.y) / -move.y, tolerance[k]) << k;
            // The local answer: the normal is the stored face's.
            convex_test::expectVec(cast.query.mHitNormal, v3(0, 1, 0), 1e-3f);
        }
    }
}

// ---- contacts at the start ------------------------------------------------------

// Touching or overlapping at the start: a contact at fraction 0 whose kept
// distance is the separation less 0.001 (a box touching within 0.001 counts
// as distance 0, kept as -0.001); a shape moving away from a face never hits
// it, even overlapping.
TEST(ShapeCastCallbacks, StartContactsAndShapesMovingAway) {
    struct Case {
        const char* name;
        int kind;  // 0 sphere, 1 capsule, 2 box
        float height;  // of the start above the floor at 0
        float moveY;
        bool kept;
        float distance;  // kept distance
    };
    const Case cases[] = {
        {"sphere overlapping", 0, 0.4f, -1.0f, true, -0.1f - 0.001f},
        {"sphere moving away", 0, 0.4f, 1.0f, false, 0.0f},
        {"capsule overlapping", 1, 0.2f, -1.0f, true, -0.1f - 0.001f},
        {"box overlapping", 2, 0.25f, -1.0f, true, -0.05f - 0.001f},
        {"box touching within 0.001", 2, 0.3005f, -1.0f, true, -0.001f},
        {"box moving away", 2, 0.25f, 1.0f, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Face face = floorAt(0.0f);
        VxGeomSphere sphere = sphereShape(0.5f), sphereLocal = sphereShape(0.5f);
        VxGeomCapsule capsule = capsuleShape(v3(-0.5f, 0, 0), v3(0.5f, 0, 0), 0.3f), capsuleLocal = capsule;
        VxGeomAABB box = boxShape(v3(0.4f, 0.3f, 0.2f));
        VxGeomOBB boxLocal;
        VxGeomConvex* shape = c.kind == 0 ? static_cast<VxGeomConvex*>(&sphere)
            : c.kind == 1                 ? static_cast<VxGeomConvex*>(&capsule)
                                          : static_cast<VxGeomConvex*>(&box);
        VxGeomConvex* local = c.kind == 0 ? static_cast<VxGeomConvex*>(&sphereLocal)
            : c.kind == 1                 ? static_cast<VxGeomConvex*>(&capsuleLocal)
                                          : static_cast<VxGeomConvex*>(&boxLocal);
        const CastCallbackSet& set = c.kind == 0 ? CastCallbackSet::sphere()
            : c.kind == 1                        ? CastCallbackSet::capsule()
                                                 : CastCallbackSet::box();
        Cast cast(v3(0, c.height, 0), v3(0, c.moveY, 0), shape, local);
        EXPECT_EQ(visit(set, cast, face), c.kept ? 1 : 0);
        if (!c.kept) {
            EXPECT_EQ(cast.query.mContactFound, 0);
            continue;
        }
        EXPECT_EQ(cast.query.mHitTime, 0.0f);
        EXPECT_NEAR(cast.query.mHitDistance, c.distance, 2e-4f);
        EXPECT_EQ(cast.query.mContact.separation, cast.query.mHitDistance);
        EXPECT_GT(cast.query.mHitNormal.y, 0.99f);
    }
}

// A box that starts within the cast's margin of a face (near it, not
// touching) has a contact at the start, in the world and in a moved
// object's space alike: it never passes through the face.
TEST(ShapeCastCallbacks, BoxNearAFaceAtTheStartHasAStartContact) {
    for (bool moved : {false, true}) {
        SCOPED_TRACE(moved);
        Face face = floorAt(0.0f);
        if (moved) face.move(0.5f, v3(0, 0, 0));
        VxGeomAABB box = boxShape(v3(0.4f, 0.3f, 0.2f));
        VxGeomOBB local;
        Cast cast(v3(0, 0.35f, 0), v3(0, -2, 0), &box, &local);
        ASSERT_EQ(visit(CastCallbackSet::box(), cast, face), 1);
        EXPECT_EQ(cast.query.mHitTime, 0.0f);
        EXPECT_LT(cast.query.mHitDistance, 0.05f);
        EXPECT_GT(cast.query.mHitNormal.y, 0.99f);
    }
}

// Once a contact at the start is kept, later swept hits of the same cast
// are refused; a deeper start contact still replaces it.
TEST(ShapeCastCallbacks, StartContactBlocksLaterSweptHits) {
    VxGeomCapsule capsule = capsuleShape(v3(-0.5f, 0, 0), v3(0.5f, 0, 0), 0.3f), local = capsule;
    Cast cast(v3(0, 0.2f, 0), v3(0, -3, 0), &capsule, &local);
    Face touching = floorAt(0.0f);
    ASSERT_EQ(visit(CastCallbackSet::capsule(), cast, touching), 1);
    Face below = floorAt(-1.0f);  // would be a swept hit
    EXPECT_EQ(visit(CastCallbackSet::capsule(), cast, below), 0);
    Face deeper = floorAt(0.15f);
    EXPECT_EQ(visit(CastCallbackSet::capsule(), cast, deeper), 1);
    EXPECT_NEAR(cast.query.mHitDistance, -0.25f - 0.001f, 2e-4f);
}

// A motion shorter than 0.001 gives the capsule no swept hit.
TEST(ShapeCastCallbacks, TinyCapsuleMotionHasNoSweptHit) {
    VxGeomCapsule capsule = capsuleShape(v3(-0.5f, 0, 0), v3(0.5f, 0, 0), 0.3f), local = capsule;
    Cast cast(v3(0, 0.3005f, 0), v3(0, -0.0009f, 0), &capsule, &local);
    Face face = floorAt(0.0f);
    EXPECT_EQ(visit(CastCallbackSet::capsule(), cast, face), 0);
}

// One-sided faces: a sphere whose centre starts behind the face, or a
// capsule whose axis passes behind it, keeps no start contact; without the
// one-sided setting both do.
TEST(ShapeCastCallbacks, OneSidedFacesIgnoreShapesBehindThem) {
    for (u8 oneSided : {u8{1}, u8{0}}) {
        SCOPED_TRACE(static_cast<int>(oneSided));
        VxGeomSphere sphere = sphereShape(0.5f), sphereLocal = sphereShape(0.5f);
        Cast sc(v3(0, -0.2f, 0), v3(0, -1, 0), &sphere, &sphereLocal);
        sc.param.mFrontSideOnly = oneSided;
        Face face = floorAt(0.0f);
        EXPECT_EQ(visit(CastCallbackSet::sphere(), sc, face), oneSided ? 0 : 1);
        // A capsule tilted through the face with its axis point nearest the
        // face below it.
        VxGeomCapsule capsule = capsuleShape(v3(-0.5f, -0.3f, 0), v3(0.5f, -0.1f, 0), 0.3f), local = capsule;
        Cast cc(v3(0, 0, 0), v3(0, -1, 0), &capsule, &local);
        cc.param.mFrontSideOnly = oneSided;
        EXPECT_EQ(visit(CastCallbackSet::capsule(), cc, face), oneSided ? 0 : 1);
    }
}

// A start contact behind one face yields to a start contact in front of
// another, even a shallower one; it is kept as behind its face.
TEST(ShapeCastCallbacks, SphereContactInFrontReplacesOneBehind) {
    VxGeomSphere sphere = sphereShape(0.5f), local = sphereShape(0.5f);
    Cast cast(v3(0, 0, 0), v3(0, -1, 0), &sphere, &local);
    cast.param.mFrontSideOnly = 0;
    Face above = floorAt(0.1f);  // the centre 0.1 behind it
    ASSERT_EQ(visit(CastCallbackSet::sphere(), cast, above), 1);
    EXPECT_EQ(cast.query.mContactKind, 1);
    // A wall whose face the centre lies in front of, touched less deeply.
    Face wall(v3(-0.45f, -50, -50), v3(-0.45f, 50, 0), v3(-0.45f, -50, 50));
    ASSERT_GT(wall.triangle.mNormal.x, 0.99f);
    ASSERT_EQ(visit(CastCallbackSet::sphere(), cast, wall), 1);
    EXPECT_EQ(cast.query.mContactKind, 0);
    EXPECT_GT(cast.query.mHitNormal.x, 0.99f);
}

TEST(ShapeCastCallbacks, SphereCastBoundsAndEnterBounds) {
    VxSphere s{};
    s.pos = v3(0, 0, 0);
    s.r = 1.0f;
    VxAABB sweep;
    VxVector4 extent;
    setSphereCastBounds(s, &sweep, &extent);
    convex_test::expectVec(sweep.minpos, v3(-1.01f, -1.01f, -1.01f), 1e-6f);
    convex_test::expectVec(sweep.maxpos, v3(1.01f, 1.01f, 1.01f), 1e-6f);
    convex_test::expectVec(extent, v3(1, 1, 1), 0.0f);
    // The static enter bounds span the shape at the start and at the end.
    VxGeomSphere sphere = sphereShape(0.5f), local = sphereShape(0.5f);
    Cast cast(v3(1, 2, 3), v3(2, -1, 0), &sphere, &local);
    VxAABB bounds;
    castSphereEnterStatic(&bounds, nullptr, cast.query);
    convex_test::expectVec(bounds.minpos, v3(0.5f, 0.5f, 2.5f), 1e-6f);
    convex_test::expectVec(bounds.maxpos, v3(3.5f, 2.5f, 3.5f), 1e-6f);
    VxGeomAABB box = boxShape(v3(0.5f, 0.5f, 0.5f));
    VxGeomOBB boxLocal;
    Cast bc(v3(1, 2, 3), v3(2, -1, 0), &box, &boxLocal);
    castBoxEnterStatic(&bounds, nullptr, bc.query);
    convex_test::expectVec(bounds.minpos, v3(0.5f, 0.5f, 2.5f), 1e-6f);
    convex_test::expectVec(bounds.maxpos, v3(3.5f, 2.5f, 3.5f), 1e-6f);
    // Turned a quarter about y, the box's bounds in the object's space.
    Face face = floorAt(0.0f);
    face.move(1.5707964f, v3(0, 0, 0));
    castBoxEnterMoved(&bounds, &face.hit, bc.query);
    EXPECT_NEAR(bounds.maxpos.x - bounds.minpos.x, 1.0f, 1e-5f);
    EXPECT_NEAR(bounds.maxpos.z - bounds.minpos.z, 3.0f, 1e-5f);  // the motion's x became z
}

// ---- faces and moves that are never hit -----------------------------------------

// A primitive's degenerate triangles (two coincident corners, three corners
// on a line, a sliver) are skipped by every cast; mesh faces are trusted.
TEST(ShapeCastCallbacks, DegenerateGeometryTrianglesAreNeverHit) {
    struct Tri {
        const char* name;
        VxVector4 a, b, c;
    };
    const Tri tris[] = {
        {"coincident corners", v3(0, 0, 0), v3(0, 0, 0), v3(1, 0, 1)},
        {"corners on a line", v3(-1, 0, 0), v3(0, 0, 0), v3(1, 0, 0)},
        {"sliver", v3(-1, 0, 0), v3(0, 0.00001f, 0.00001f), v3(1, 0, 0)},
    };
    for (const Tri& t : tris) {
        SCOPED_TRACE(t.name);
        for (int k = 0; k < 3; ++k) {
            Face face(t.a, t.b, t.c);
            face.triangle.mNormal = v3(0, 1, 0);
            face.hit.mGeometryHit = 1;
            VxGeomSphere sphere = sphereShape(0.5f), sphereLocal = sphereShape(0.5f);
            VxGeomCapsule capsule = capsuleShape(v3(-0.5f, 0, 0), v3(0.5f, 0, 0), 0.3f), capsuleLocal = capsule;
            VxGeomAABB box = boxShape(v3(0.4f, 0.3f, 0.2f));
            VxGeomOBB boxLocal;
            VxGeomConvex* shape = k == 0 ? static_cast<VxGeomConvex*>(&sphere)
                : k == 1                 ? static_cast<VxGeomConvex*>(&capsule)
                                         : static_cast<VxGeomConvex*>(&box);
            VxGeomConvex* local = k == 0 ? static_cast<VxGeomConvex*>(&sphereLocal)
                : k == 1                 ? static_cast<VxGeomConvex*>(&capsuleLocal)
                                         : static_cast<VxGeomConvex*>(&boxLocal);
            const CastCallbackSet& set = k == 0 ? CastCallbackSet::sphere()
                : k == 1                        ? CastCallbackSet::capsule()
                                                : CastCallbackSet::box();
            // Straight through the degenerate face, and resting on it.
            for (const VxVector4& start : {v3(0, 2, 0.1f), v3(0, 0.1f, 0.1f)}) {
                Cast cast(start, v3(0, -4, 0), shape, local);
                EXPECT_EQ(visit(set, cast, face), 0) << k;
                EXPECT_EQ(cast.query.mContactFound, 0) << k;
            }
        }
    }
}

// A motion that is not a number hits nothing, and leaves the query as it
// was.
TEST(ShapeCastCallbacks, MotionsThatAreNotNumbersHitNothing) {
    const float nan = std::nanf("");
    for (int k = 0; k < 3; ++k) {
        Face face = floorAt(0.0f);
        VxGeomSphere sphere = sphereShape(0.5f), sphereLocal = sphereShape(0.5f);
        VxGeomCapsule capsule = capsuleShape(v3(-0.5f, 0, 0), v3(0.5f, 0, 0), 0.3f), capsuleLocal = capsule;
        VxGeomAABB box = boxShape(v3(0.4f, 0.3f, 0.2f));
        VxGeomOBB boxLocal;
        VxGeomConvex* shape = k == 0 ? static_cast<VxGeomConvex*>(&sphere)
            : k == 1                 ? static_cast<VxGeomConvex*>(&capsule)
                                     : static_cast<VxGeomConvex*>(&box);
        VxGeomConvex* local = k == 0 ? static_cast<VxGeomConvex*>(&sphereLocal)
            : k == 1                 ? static_cast<VxGeomConvex*>(&capsuleLocal)
                                     : static_cast<VxGeomConvex*>(&boxLocal);
        const CastCallbackSet& set = k == 0 ? CastCallbackSet::sphere()
            : k == 1                        ? CastCallbackSet::capsule()
                                            : CastCallbackSet::box();
        Cast cast(v3(0, 2, 0), v3(0, nan, 0), shape, local);
        EXPECT_EQ(visit(set, cast, face), 0) << k;
        EXPECT_EQ(cast.query.mContactFound, 0) << k;
        EXPECT_EQ(cast.query.mHitTime, kVxFloatMax) << k;
    }
}

// A registered mesh's quad tested as one face pair: falling onto it, the
// fraction at which the sphere reaches it and the half it lands on; resting
// on it, a contact at the start.
TEST(ShapeCastCallbacks, SphereMeetsAMeshQuadAsOneFace) {
    auto sys = std::make_unique<System>();
    rCollision* mesh = collision_test::makeMesh({collision_test::floorPart(0, 0, 0, 1)});
    ASSERT_NE(mesh, nullptr);
    const s32 index = sys->registerSbc(mesh, -1, 0, true, 0);
    struct Case {
        const char* what;
        VxVector4 start;
        VxVector4 move;
        s32 kept;
        f32 time;
        f32 distance;
    };
    const Case cases[] = {
        {"falling onto it", v3(0.5f, 2, -0.5f), v3(0, -4, 0), 1, 0.4375f, kVxFloatMax},
        {"resting on it", v3(0.5f, 0.2f, -0.5f), v3(0, -1, 0), 1, 0.0f, -0.051f},
        {"moving away", v3(0.5f, 0.2f, -0.5f), v3(0, 1, 0), 0, kVxFloatMax, kVxFloatMax},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SbcInfo quad;
        quad.setSbcHit(index, 0, 0, 2);
        quad.mSubIndex = 0;
        VxGeomSphere sphere = sphereShape(0.25f), local = sphereShape(0.25f);
        Cast cast(c.start, c.move, &sphere, &local);
        castSphereEnterStatic(nullptr, nullptr, cast.query);
        EXPECT_EQ(castSphereQuad(sys.get(), quad, cast.query), c.kept);
        EXPECT_NEAR(cast.query.mHitTime, c.time, 1e-4f);
        EXPECT_NEAR(cast.query.mHitDistance, c.distance, 1e-4f);
        if (c.kept) {
            EXPECT_GT(cast.query.mHitNormal.y, 0.99f);
            EXPECT_EQ(cast.query.mHitInfo.mTriangleIndex, 0);
        }
    }
    sys.reset();
    mesh->release();
}

// ---- the swept-hit acceptance -------------------------------------------------------

TEST(ShapeCastCallbacks, SweptHitAcceptance) {
    const VxVector4 up = v3(0, 1, 0);
    const VxVector4 faceContact = v3(0, -1, 0);  // the contact normal of a face contact
    const VxVector4 edgeContact = vxNormalize3(v3(0.3f, -1, 0));
    struct Case {
        const char* name;
        f32 keptTime;
        f32 keptDistance;
        u8 keptEdge;
        f32 fraction;
        VxVector4 normal;
        bool accepted;
    };
    const Case cases[] = {
        {"nothing kept", kVxFloatMax, kVxFloatMax, 0, 0.5f, faceContact, true},
        {"fraction 0", kVxFloatMax, kVxFloatMax, 0, 0.0f, faceContact, false},
        {"start contact kept", 0.0f, -0.2f, 0, 0.5f, faceContact, false},
        {"earlier", 0.5f, kVxFloatMax, 0, 0.4f, faceContact, true},
        {"later", 0.5f, kVxFloatMax, 0, 0.6f, faceContact, false},
        {"face contact just after an edge contact", 0.5f, kVxFloatMax, 1, 0.505f, faceContact, true},
        {"face contact well after an edge contact", 0.5f, kVxFloatMax, 1, 0.52f, faceContact, false},
        {"edge contact just after an edge contact", 0.5f, kVxFloatMax, 1, 0.505f, edgeContact, false},
    };
    const Face face = floorAt(0.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VxGeomSphere sphere = sphereShape(0.5f);
        Cast cast(v3(0, 0, 0), v3(0, -1, 0), &sphere, &sphere);
        cast.query.mHitTime = c.keptTime;
        cast.query.mHitDistance = c.keptDistance;
        cast.query.mSeparating = c.keptEdge;
        EXPECT_EQ(acceptSweptHit(nullptr, c.fraction, c.normal, face.hit, cast.query, up, 0.01f), c.accepted);
    }
}

// ---- a primitive's convex parts ---------------------------------------------------

// A resting cast tests the part statically (fraction 0, the overlap's
// distance); a moving one sweeps it (the fraction of the touch); the better
// of the two is kept, a start contact over any swept one.
TEST(ShapeCastCallbacks, PrimitivePartsStaticAndSwept) {
    VxGeomAABB part = boxShape(v3(1, 1, 1));
    const Face owner = floorAt(-5.0f);
    VxGeomSphere sphere = sphereShape(0.5f), local = sphereShape(0.5f);
    // Moving: from x = -4 towards the box's face at x = -1.
    Cast moving(v3(-4, 0, 0), v3(6, 0, 0), &sphere, &local);
    castSphereEnterStatic(nullptr, nullptr, moving.query);
    ASSERT_TRUE(castPrimitivePart(nullptr, owner.hit, part, moving.query));
    // The parts' swept test is the convex cast, with its margin.
    EXPECT_NEAR(moving.query.mHitTime, (2.5f - kVxGjkMargin) / 6.0f, 2e-3f);
    EXPECT_EQ(moving.query.mHitFlag, 1);
    EXPECT_LT(moving.query.mHitNormal.x, -0.99f);
    // A later part does not replace it.
    VxGeomAABB farPart = boxShape(v3(1, 1, 1));
    farPart.mAABB.minpos.x += 1.0f;
    farPart.mAABB.maxpos.x += 1.0f;
    EXPECT_FALSE(castPrimitivePart(nullptr, owner.hit, farPart, moving.query));
    // Resting inside the box: a static contact at fraction 0.
    Cast resting(v3(-1.2f, 0, 0), v3(0, 0, 0), &sphere, &local);
    castSphereEnterStatic(nullptr, nullptr, resting.query);
    ASSERT_TRUE(castPrimitivePart(nullptr, owner.hit, part, resting.query));
    EXPECT_EQ(resting.query.mHitTime, 0.0f);
    EXPECT_LT(resting.query.mHitDistance, 0.0f);
    // Resting clear of it: nothing.
    Cast clear(v3(-3, 0, 0), v3(0, 0, 0), &sphere, &local);
    castSphereEnterStatic(nullptr, nullptr, clear.query);
    EXPECT_FALSE(castPrimitivePart(nullptr, owner.hit, part, clear.query));
}

}  // namespace shape_cast_callbacks_test
