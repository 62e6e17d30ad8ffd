// The scroll-collision query records and the surface tests of the chain
// sweep: defaults and resets of the records, the segment-triangle test, the
// probe segment, the face and primitive tests with their tie-break, the
// finishing step, the swept bounds and the world hit normal.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/collision/VxGeometry.h"
#include "engine/collision/sCollisionScrInfo.h"
#include "engine/collision/sCollisionSystem.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxVectorOps.h"

namespace scroll_query_test {

using namespace sCollision;

namespace {

// Drives the query records directly, without a sweep through a world. A Face supplies one mesh
// triangle, segmentRecord and sphereRecord prepare an adjust-position record, and the surface
// tests write into its two hit slots: slot 0 for the nearest hit of the query itself, slot 1 for
// that of the probe segment. finishHits comes last, as it turns the stored planes by the part's
// matrix, settles the class and clears the pending marks. A time of kMax, the largest finite
// float, means that nothing was hit yet, so any real hit is nearer.
constexpr float kMax = 3.4028235e38f;

VxVector4 v3(float x, float y, float z) { return VxVector4{x, y, z, 0.0f}; }

// One mesh face as a hit record sees it: vertices, a triangle record with
// its stored normal and a part record, with no attribute record.
struct Face {
    rCollision::Part part{};
    rCollision::Triangle tri{};
    VxVector4 v[3];
    // Points at part, tri and v of this same object, so a Face must be used where it was built:
    // the info of a copy would still refer to the source. The helpers below return a new Face,
    // which C++17 constructs in place.
    SbcInfo info;

    Face(const VxVector4& a, const VxVector4& b, const VxVector4& c, const VxVector4& n) {
        v[0] = a;
        v[1] = b;
        v[2] = c;
        tri.mNormal = n;
        // The triangle's corner indices run straight through v.
        tri.mVertex[0] = 0;
        tri.mVertex[1] = 1;
        tri.mVertex[2] = 2;
        info.mSbcIndex = 0;
        info.mPartRecord = &part;
        info.mTriangleRecord = &tri;
        info.mVertices = v;
    }
};

// A floor at height y, facing up, spanning x and z from -s to s (counter-
// clockwise about +y).
Face floorFace(float y, float s = 10.0f) { return Face(v3(-s, y, -s), v3(0, y, s), v3(s, y, -s), v3(0, 1, 0)); }

// A wall in the plane x = x0 facing -x.
Face wallFace(float x0) { return Face(v3(x0, -10, -10), v3(x0, -10, 10), v3(x0, 10, 0), v3(-1, 0, 0)); }

// A 70-degree slope through the origin (a slope, not ground, with the
// default angles), facing up and towards -x.
Face slopeFace() {
    // t is half the slope's length, about (3.42, 9.40, 0), and the normal is about (-0.94, 0.34,
    // 0). Their dot product is 0, so the stored normal fits the corners.
    const float a = 70.0f * kVxPi / 180.0f;
    const VxVector4 t = v3(10 * std::cos(a), 10 * std::sin(a), 0);
    return Face(v3(-t.x, -t.y, -10), v3(-t.x, -t.y, 10), v3(t.x, t.y, 0), v3(-std::sin(a), std::cos(a), 0));
}

class ScrollQueryTest : public ::testing::Test {
protected:
    // The records are never handed this System, yet a mask set on it in the finishing test changes
    // their result, so it must exist while they are used.
    void SetUp() override { mSys = std::make_unique<System>(); }
    void TearDown() override { mSys.reset(); }

    // The record keeps a pointer to the fixture's mParam instead of its own settings. Building a
    // second record therefore also changes what the first one reads, so finish with one before
    // making the next, or change mParam on purpose to switch a record's mode.
    ScrCollisionInfoAdjustPosition segmentRecord(const VxVector4& a, const VxVector4& b) {
        mParam.mHitMode = 1;
        mParam.mSegmentStart = a;
        mParam.mSegmentEnd = b;
        ScrCollisionInfoAdjustPosition r(v3(0, 0, 0), v3(0, 0, 0), nullptr, nullptr, nullptr, 0.05f, 0.0f, 0);
        r.mpParam = &mParam;
        // Reads the segment through mpParam, so the pointer has to be set first.
        r.prepareWorldSegment(nullptr);
        return r;
    }
    ScrCollisionInfoAdjustPosition sphereRecord(const VxVector4& c, float radius, const VxVector4& move) {
        mParam.mHitMode = 2;
        mParam.mSphere[0] = c.x;
        mParam.mSphere[1] = c.y;
        mParam.mSphere[2] = c.z;
        mParam.mSphere[3] = radius;
        // The sphere's motion comes from the parameter's offset; the record's own start and move
        // stay zero.
        mParam.mOffset = move;
        ScrCollisionInfoAdjustPosition r(v3(0, 0, 0), v3(0, 0, 0), nullptr, nullptr, nullptr, 0.05f, 0.0f, 0);
        r.mpParam = &mParam;
        r.prepareWorldSphere(nullptr);
        return r;
    }

    std::unique_ptr<System> mSys;
    Param mParam;
};

TEST(ScrollQueryRecordTest, DefaultsResetsAndClassRecords) {
    ScrCollisionInfoFind find(v3(1, 2, 3), v3(0, -1, 0), nullptr, nullptr, nullptr);
    EXPECT_EQ(find.mHitTime, kMax);
    EXPECT_EQ(find.mHitDistance, kMax);
    EXPECT_EQ(find.mHit, 0);
    // An index of -1 marks a record without a hit, since 0 is a valid index.
    EXPECT_EQ(find.mHitInfo.mSbcIndex, -1);
    EXPECT_EQ(find.mLocalStart.y, 2.0f);
    EXPECT_EQ(find.mLocalMove.y, -1.0f);

    ScrCollisionInfoCastConvex cast(v3(0, 0, 0), v3(1, 0, 0), nullptr, nullptr, nullptr, 0.02f);
    cast.mContact.separation = -0.5f;
    cast.mContact.param = 0.25f;
    cast.mContactFound = 1;
    cast.mHitTime = 0.25f;
    cast.mSeparating = 1;
    // Clears only what the next search compares against: both times go back to kMax and the
    // separating flag to 0. The found flag and the separation survive, so a contact from an
    // earlier search is still known.
    cast.resetResults();
    EXPECT_EQ(cast.mContactFound, 1);
    EXPECT_EQ(cast.mContact.separation, -0.5f);
    EXPECT_EQ(cast.mContact.param, kMax);
    EXPECT_EQ(cast.mHitTime, kMax);
    EXPECT_EQ(cast.mSeparating, 0);

    ScrCollisionInfoAdjustPosition adjust(v3(0, 0, 0), v3(0, 0, 0), nullptr, nullptr, nullptr, 0.05f, 0.0f, 1);
    EXPECT_FLOAT_EQ(adjust.mSkinDistance, 0.05f);
    EXPECT_EQ(adjust.mAdjustHit[0].mTime, kMax);
    EXPECT_EQ(adjust.mAdjustHit[1].mClass, 0);
    EXPECT_EQ(adjust.mCastFlag, 1);

    ScrCollisionInfoGetAreaPoly area(v3(0, 0, 0), v3(0, 0, 0), nullptr, nullptr, 4, 1, v3(0, 1, 0), 0.5f);
    EXPECT_EQ(area.mArea.getType(), VxGeometry::TYPE_OBB);
    EXPECT_EQ(area.mCount, 0);

    for (VxDTI* dti : {&ScrCollisionInfoFind4::DTI, &ScrCollisionInfoAdjustPosition::DTI,
                       &ScrCollisionInfoGetAreaPoly::DTI, &ScrCollisionInfoPreTraverse::DTI}) {
        // The caller owns an object made through its class record and has to delete it.
        VxObject* made = dti->newInstance();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->getDTI(), dti);
        delete made;
    }
    std::unique_ptr<VxObject> made(ScrCollisionInfoCastConvex::DTI.newInstance());
    // An object made by name starts with contact time 0, not with the kMax that resetResults
    // leaves, so it needs a reset before its time can be compared.
    EXPECT_EQ(static_cast<ScrCollisionInfoCastConvex*>(made.get())->mContact.param, 0.0f);
}

TEST(ScrollSegmentTriangleTest, FrontFacesInsideTheTolerance) {
    // The corners run so that (b - a) x (c - a) points along n; swapping two of them, as one case
    // does, makes the edge tests fail although n stays the same.
    const VxVector4 a = v3(-1, 0, -1), b = v3(0, 0, 1), c = v3(1, 0, -1), n = v3(0, 1, 0);
    struct Case {
        const char* what;
        VxVector4 start, end, v0, v1, v2;
        bool hit;
        float time;
    } cases[] = {
        {"down through the middle", v3(0, 1, 0), v3(0, -1, 0), a, b, c, true, 0.5f},
        {"up, along the normal", v3(0, -1, 0), v3(0, 1, 0), a, b, c, false, 0},
        {"other winding", v3(0, 1, 0), v3(0, -1, 0), a, c, b, false, 0},
        {"parallel above", v3(-5, 0.5f, 0), v3(5, 0.5f, 0), a, b, c, false, 0},
        {"parallel in the plane", v3(-5, 0, 0), v3(5, 0, 0), a, b, c, false, 0},
        {"ends above the plane", v3(0, 2, 0), v3(0, 1, 0), a, b, c, false, 0},
        // Edge z = -1 has |cross| 2: 0.004 outside gives -0.008, within -0.01.
        {"just outside an edge", v3(0, 1, -1.004f), v3(0, -1, -1.004f), a, b, c, true, 0.5f},
        {"outside the tolerance", v3(0, 1, -1.01f), v3(0, -1, -1.01f), a, b, c, false, 0},
    };
    for (const Case& k : cases) {
        VxHitResult out;
        // The hitting segments run from y = 1 to y = -1 and cross the plane halfway, at 0.5. For
        // the last case the edge value is 2 * -0.01 = -0.02, beyond the tolerance of -0.01.
        EXPECT_EQ(testSegmentTriangle(k.start, k.end, k.v0, k.v1, k.v2, n, &out), k.hit) << k.what;
        if (k.hit) {
            EXPECT_FLOAT_EQ(out.param, k.time) << k.what;
            EXPECT_EQ(out.hit, 1);
            // The reported normal is the face normal turned round, along the segment's travel.
            EXPECT_FLOAT_EQ(out.normal.y, -1.0f) << k.what;
        }
    }
}

TEST(ScrollSweepSphereTriangleTest, FaceEdgeAndStart) {
    const VxVector4 a = v3(-1, 0, -1), b = v3(0, 0, 1), c = v3(1, 0, -1);
    VxSphere s;
    float t = -1;
    s.pos = VxVector4{0, 2, 0, 0.5f};
    ASSERT_TRUE(sweepSphereTriangle(s, a, b, c, v3(0, -4, 0), &t));
    EXPECT_NEAR(t, 1.5f, 1e-5f);  // a length along the motion
    // At x = 5 the sphere passes well clear of the triangle, which ends at x = 1.
    s.pos = VxVector4{5, 2, 0, 0.5f};
    EXPECT_FALSE(sweepSphereTriangle(s, a, b, c, v3(0, -4, 0), &t));
    // Beside the edge z = -1: the sphere touches the edge when its centre is
    // 0.5 above it.
    s.pos = VxVector4{0, 2, -1.3f, 0.5f};
    ASSERT_TRUE(sweepSphereTriangle(s, a, b, c, v3(0, -4, 0), &t));
    // The centre is 0.3 beyond the edge sideways, so with radius 0.5 it touches at height
    // sqrt(0.25 - 0.09) = 0.4.
    EXPECT_NEAR(2.0f - t, 0.4f, 1e-4f);
    s.pos = VxVector4{0, 0.2f, 0, 0.5f};
    // No motion at all, but the centre is 0.2 from the face with a radius of 0.5: an overlap at
    // the start reports 0 without needing a direction.
    ASSERT_TRUE(sweepSphereTriangle(s, a, b, c, v3(0, 0, 0), &t));
    EXPECT_EQ(t, 0.0f);
}

TEST_F(ScrollQueryTest, ProbeSegmentLengths) {
    ScrCollisionInfoAdjustPosition r = segmentRecord(v3(0, 0, 0), v3(2, 0, 0));
    VxVector4 probe[2];
    ASSERT_TRUE(r.getProbeSegment(probe));
    EXPECT_FLOAT_EQ(probe[1].x, 2.0f);
    const VxVector4 up = v3(0, 5, 0), side = v3(5, 0, 0);
    // The move changes only the probe's length, not its direction: a rise of 5 stretches the probe
    // to 5 along x. The record keeps the pointer, so the vector must outlive its use.
    r.mpMove = &up;
    ASSERT_TRUE(r.getProbeSegment(probe));
    EXPECT_FLOAT_EQ(probe[1].x, 5.0f);
    r.mpMove = &side;  // only the y component counts
    ASSERT_TRUE(r.getProbeSegment(probe));
    EXPECT_FLOAT_EQ(probe[1].x, 2.0f);

    ScrCollisionInfoAdjustPosition s = sphereRecord(v3(0, 1, 0), 0.5f, v3(0, -2, 0));
    ASSERT_TRUE(s.getProbeSegment(probe));
    // A sphere's probe starts at the centre and goes down by the radius and the motion's length: 1
    // - 0.5 - 2 = -1.5.
    EXPECT_FLOAT_EQ(probe[1].y, 1.0f - 0.5f - 2.0f);
    s.mpMove = &up;
    ASSERT_TRUE(s.getProbeSegment(probe));
    // The move's height of 5 now replaces the 2. The probe still goes down although the move
    // points up, so only the amount counts.
    EXPECT_FLOAT_EQ(probe[1].y, 1.0f - 5.5f);

    mParam.mHitMode = 0;
    // Mode 0 has no probe, and the false return says that the array was not prepared.
    EXPECT_FALSE(s.getProbeSegment(probe));
}

TEST_F(ScrollQueryTest, PreparationsMoveTheQueryIntoThePart) {
    VxMatrix toLocal = vxIdentity();
    // Row 3 holds the translation, so this matrix takes world x = 10 to local x = 0.
    toLocal.m[3][0] = -10.0f;  // the part sits at x = 10
    ScrCollisionInfoAdjustPosition r = segmentRecord(v3(10, 1, 0), v3(10, -1, 0));
    // The box starts inside out, with its minimum above its maximum, so that the first point taken
    // in sets both sides.
    VxAABB box{v3(1e9f, 1e9f, 1e9f), v3(-1e9f, -1e9f, -1e9f)};
    r.prepareLocalSegment(&box, toLocal);
    // From here on the record reads the local copy, so face tests run in the part's space.
    EXPECT_EQ(r.mpSegment, r.mLocalSegment);
    EXPECT_FLOAT_EQ(r.mLocalSegment[0].x, 0.0f);
    EXPECT_FLOAT_EQ(box.minpos.y, -1.0f);
    EXPECT_FLOAT_EQ(box.maxpos.y, 1.0f);

    ScrCollisionInfoAdjustPosition s = sphereRecord(v3(10, 1, 0), 0.5f, v3(0, -2, 0));
    VxAABB sbox{v3(1e9f, 1e9f, 1e9f), v3(-1e9f, -1e9f, -1e9f)};
    s.prepareLocalSphere(&sbox, toLocal);
    EXPECT_FLOAT_EQ(s.mLocalSphere[0], 0.0f);
    // The radius is carried over as it is; only the centre and the motion go through the matrix.
    EXPECT_FLOAT_EQ(s.mLocalSphere[3], 0.5f);
    EXPECT_FLOAT_EQ(s.mLocalSphereMove.y, -2.0f);
    // The box covers the sphere at both ends of its motion: the centre goes from y = 1 to y = -1,
    // which with the radius gives 1.5 down to -1.5.
    EXPECT_FLOAT_EQ(sbox.minpos.y, -1.5f);
    EXPECT_FLOAT_EQ(sbox.maxpos.y, 1.5f);
    EXPECT_FLOAT_EQ(sbox.minpos.x, -0.5f);
}

TEST_F(ScrollQueryTest, SegmentFaceKeepsTheNearestHits) {
    Face low = floorFace(-0.5f);
    Face high = floorFace(0.5f);
    ScrCollisionInfoAdjustPosition r = segmentRecord(v3(0, 1, 0), v3(0, -1, 0));
    // The segment falls 2 units from y = 1, so the floor at -0.5 is met at 1.5 / 2 = 0.75 and the
    // one at 0.5 at 0.25. The class is returned only when the face became the new nearest hit.
    EXPECT_EQ(r.testSegmentFace(low.info), System::CONTACT_GROUND);
    EXPECT_FLOAT_EQ(r.mAdjustHit[0].mTime, 0.75f);
    EXPECT_EQ(r.testSegmentFace(high.info), System::CONTACT_GROUND);
    EXPECT_FLOAT_EQ(r.mAdjustHit[0].mTime, 0.25f);
    // The fourth plane value is -(n . p), so a floor at height 0.5 gives -0.5.
    EXPECT_FLOAT_EQ(r.mAdjustHit[0].mPlane[3], -0.5f);
    EXPECT_EQ(r.testSegmentFace(low.info), 0);  // farther: hit 1 stays
    EXPECT_EQ(r.mAdjustHitInfo[0].mTriangleRecord, &high.tri);
    EXPECT_EQ(r.mAdjustHit[1].mPending, 1);  // the probe is the segment itself
    // Other modes test nothing.
    mParam.mHitMode = 2;
    EXPECT_EQ(r.testSegmentFace(high.info), 0);
}

TEST_F(ScrollQueryTest, SphereFaceSkipsFacesAlongTheMotion) {
    Face wall = wallFace(3.0f);  // normal -x
    ScrCollisionInfoAdjustPosition r = sphereRecord(v3(0, 0, 0), 0.5f, v3(0, 0, 4));
    // The motion along z has no part along the wall's normal, so the face is passed over without a
    // hit being stored.
    EXPECT_EQ(r.testSphereFace(wall.info), 0);
    EXPECT_EQ(r.mAdjustHit[0].mPending, 0);
    ScrCollisionInfoAdjustPosition toward = sphereRecord(v3(0, 0, 0), 0.5f, v3(4, 0, 0));
    EXPECT_EQ(toward.testSphereFace(wall.info), System::CONTACT_WALL);
    // The sphere's side reaches the wall at x = 3 after 2.5 of the 4 units.
    EXPECT_NEAR(toward.mAdjustHit[0].mTime, 2.5f / 4.0f, 1e-5f);
}

TEST_F(ScrollQueryTest, SphereFaceTieBreak) {
    // The time at which a sphere falling onto the slope touches it, then
    // pretend an earlier face made the same time with the given class.
    Face slope = slopeFace();
    Face floor = floorFace(-1.0f);
    Face wall = wallFace(1.0f);
    struct Case {
        const char* what;
        Face* face;
        s32 before;
        s32 after;
    } cases[] = {
        {"slope replaces ground", &slope, System::CONTACT_GROUND, System::CONTACT_SLOPE},
        {"slope replaces forced ground", &slope, System::CONTACT_FORCED_GROUND, System::CONTACT_SLOPE},
        {"ground never replaces slope", &floor, System::CONTACT_SLOPE, System::CONTACT_SLOPE},
        {"ground never replaces wall", &floor, System::CONTACT_WALL, System::CONTACT_WALL},
        {"wall replaces slope", &wall, System::CONTACT_SLOPE, System::CONTACT_WALL},
        {"wall replaces ground", &wall, System::CONTACT_GROUND, System::CONTACT_WALL},
    };
    for (const Case& k : cases) {
        // The wall faces -x, so its case needs a motion towards +x; the slope and the floor are
        // met by falling.
        const VxVector4 move = k.face == &wall ? v3(4, -1, 0) : v3(0, -4, 0);
        ScrCollisionInfoAdjustPosition r = sphereRecord(v3(-0.5f, 2, 0), 0.25f, move);
        ASSERT_NE(r.testSphereFace(k.face->info), 0) << k.what;
        const float t = r.mAdjustHit[0].mTime;
        // Only the class is replaced. Testing the same face again then gives exactly the stored
        // time, so the class order alone decides which hit stays.
        r.mAdjustHit[0].mClass = k.before;
        r.testSphereFace(k.face->info);
        EXPECT_EQ(r.mAdjustHit[0].mClass, k.after) << k.what;
        // An exact comparison on purpose: a tie may change the class but not the time.
        EXPECT_EQ(r.mAdjustHit[0].mTime, t) << k.what;
    }
}

TEST_F(ScrollQueryTest, PrimitiveSegmentRecordsBothHits) {
    VxGeomAABB box;
    // The top of the box is at y = 0, halfway down a segment from 2 to -2.
    box.mAABB = VxAABB{v3(-1, -1, -1), v3(1, 0, 1)};
    ScrCollisionInfoAdjustPosition r = segmentRecord(v3(0, 2, 0), v3(0, -2, 0));
    EXPECT_EQ(r.testPrimitive(box), System::CONTACT_GROUND);
    EXPECT_NEAR(r.mAdjustHit[0].mTime, 0.5f, 0.05f);
    // Slot 0 holds the normal turned to face up, which the ground class depends on, while slot 1
    // keeps the contact's own direction.
    EXPECT_NEAR(r.mAdjustHit[0].mPlane[1], 1.0f, 1e-3f);
    EXPECT_NEAR(r.mAdjustHit[1].mPlane[1], -1.0f, 1e-3f);  // as the contact gives it
    EXPECT_EQ(r.mAdjustHit[1].mPending, 1);

    // Sphere mode whose probe touches nothing leaves hit 2 alone.
    VxGeomAABB far;
    far.mAABB = VxAABB{v3(2, -1, -1), v3(4, 1, 1)};
    // The box begins at x = 2 and the sphere of radius 1.5 at the origin ends short of it; its
    // probe runs straight down and misses as well.
    ScrCollisionInfoAdjustPosition s = sphereRecord(v3(0, 0, 0), 1.5f, v3(0, 0, 0));
    s.testPrimitive(far);
    EXPECT_EQ(s.mAdjustHit[1].mPending, 0);
    EXPECT_EQ(s.mAdjustHit[1].mTime, kMax);
}

TEST_F(ScrollQueryTest, FinishHits) {
    Face floor = floorFace(0.0f);
    ScrCollisionInfoAdjustPosition r = segmentRecord(v3(0, 1, 0), v3(0, -1, 0));
    r.testSegmentFace(floor.info);
    // Copied beforehand, because finishHits may rewrite the plane in place.
    const float plane[4] = {r.mAdjustHit[0].mPlane[0], r.mAdjustHit[0].mPlane[1], r.mAdjustHit[0].mPlane[2],
                            r.mAdjustHit[0].mPlane[3]};
    r.finishHits();  // no matrix: plane and class stay
    EXPECT_EQ(r.mAdjustHit[0].mPending, 0);
    EXPECT_EQ(r.mAdjustHit[1].mPending, 0);
    EXPECT_EQ(r.mAdjustHit[0].mClass, System::CONTACT_GROUND);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(r.mAdjustHit[0].mPlane[i], plane[i]);

    // The face's part turned on its side: its up normal becomes -x, a wall.
    Face moved = floorFace(-2.0f);
    VxMatrix rot = vxIdentity();
    rot.m[0][0] = 0;
    rot.m[0][1] = 1;
    // Vectors multiply from the left, so a normal of (0, 1, 0) picks out row 1 and becomes (-1, 0,
    // 0).
    rot.m[1][0] = -1;
    rot.m[1][1] = 0;
    moved.info.mHasMatrix = 1;
    // Only the pointer is kept, so rot has to live until finishHits has run.
    moved.info.mCurMatrix = &rot;
    ScrCollisionInfoAdjustPosition m = segmentRecord(v3(0, 1, 0), v3(0, -3, 0));
    ASSERT_NE(m.testSegmentFace(moved.info), 0);
    m.finishHits();
    EXPECT_NEAR(m.mAdjustHit[0].mPlane[0], -1.0f, 1e-6f);
    EXPECT_NEAR(m.mAdjustHit[0].mPlane[3], 0.0f, 1e-6f);  // d (n . n') with n . n' = 0
    // The stored normal alone would make this face ground; the class is taken from the turned
    // normal.
    EXPECT_EQ(m.mAdjustHit[0].mClass, System::CONTACT_WALL);
    // Set on the live System before the next record is tested, so that the forced wall class wins
    // over the plain one given by the same geometry above.
    mSys->mWallAttrMask = 0x1;  // forced by the attribute word
    ScrCollisionInfoAdjustPosition f = segmentRecord(v3(0, 1, 0), v3(0, -3, 0));
    f.testSegmentFace(moved.info);
    f.finishHits();
    EXPECT_EQ(f.mAdjustHit[0].mClass, System::CONTACT_FORCED_WALL);
}

TEST(ScrollSweptBoundsTest, SphereAndCapsuleAtRest) {
    VxGeomSphere sphere;
    sphere.mSphere.pos = VxVector4{0, 0, 0, 0.5f};
    VxGeomCapsule capsule;
    capsule.mCapsule.p0 = v3(0, 0, 0);
    capsule.mCapsule.p1 = v3(0, 1, 0);
    capsule.mCapsule.r = 0.5f;
    ScrCollisionInfo r(v3(1, 2, 3), v3(0, 0, 0), nullptr, nullptr);
    VxAABB box{};
    r.mpCurShape = &sphere;
    r.getSweptBounds(&box);
    // The sphere's box is 0.01 wider than its radius on each side and the capsule's only 0.001, so
    // the two margins must be checked separately.
    EXPECT_FLOAT_EQ(box.minpos.x, 1.0f - 0.51f);
    EXPECT_FLOAT_EQ(box.maxpos.z, 3.0f + 0.51f);
    r.mpCurShape = &capsule;
    r.getSweptBounds(&box);
    // With the record at y = 2 the capsule's axis runs from 2 to 3, and the margin is added beyond
    // both ends.
    EXPECT_FLOAT_EQ(box.minpos.y, 2.0f - 0.501f);
    EXPECT_FLOAT_EQ(box.maxpos.y, 3.0f + 0.501f);
    VxGeomAABB other;
    const VxAABB before = box;
    r.mpCurShape = &other;
    r.getSweptBounds(&box);
    // For other shapes the box is left as it was, so a caller that reuses one would read the
    // previous shape's bounds.
    EXPECT_EQ(box.minpos.y, before.minpos.y);
}

TEST(ScrollHitNormalTest, WorldNormalFollowsTheMatrix) {
    ScrCollisionInfoFind r(v3(0, 0, 0), v3(0, 0, 0), nullptr, nullptr, nullptr);
    // A length of 2 shows whether the normal is rescaled: without a matrix it comes back as 2.
    r.mHitNormal = v3(0, 2, 0);
    SbcInfo hit;
    VxVector4 out;
    r.getHitNormalWorld(&out, hit);
    EXPECT_EQ(out.y, 2.0f);  // no matrix: as stored
    VxMatrix rot = vxIdentity();
    rot.m[1][0] = -1;
    rot.m[1][1] = 0;
    hit.mHasMatrix = 1;
    hit.mCurMatrix = &rot;
    r.getHitNormalWorld(&out, hit);
    // Row 1 gives 2 * (-1, 0, 0) = (-2, 0, 0), and the expected -1 shows that the path through the
    // matrix returns a unit normal.
    EXPECT_FLOAT_EQ(out.x, -1.0f);
    EXPECT_FLOAT_EQ(out.y, 0.0f);
}

}  // namespace

}  // namespace scroll_query_test
