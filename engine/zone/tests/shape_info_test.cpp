/*
 * Pins down the geometry of the zone shapes through their default values, so most expected numbers
 * follow from default sizes of 50 and 100. Shapes are made directly or by class name, then asked
 * for bounds, containment, fade weight, contacts and overlap through a common base interface.
 * Setters, vertex edits and transforms change a shape in place, and the checks after them show
 * what each shape clamps, recomputes or ignores. Several answers are deliberately coarse or differ
 * between shapes, so a change to one shape should not be copied to another unchecked.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/core/VxPropertyList.h"
#include "engine/math/VxShapeOps.h"
#include "engine/zone/ShapeInfo.h"

namespace shape_info_test {

using namespace nZone;

namespace {

constexpr float kTol = 1e-3f;

VxVector4 v3(float x, float y, float z) { return VxVector4{x, y, z, 0.0f}; }

// The w component is not compared.
void expectVec(const VxVector4& a, float x, float y, float z, float tol = kTol) {
    EXPECT_NEAR(a.x, x, tol);
    EXPECT_NEAR(a.y, y, tol);
    EXPECT_NEAR(a.z, z, tol);
}

// The list comes from the caller because the returned property is taken from it and is used after
// this helper returns.
VxProperty* prop(VxObject& o, VxPropertyList& list, const char* name) {
    o.registerProperties(&list);
    return list.findByName(name);
}

}  // namespace

TEST(ZoneShape, ClassRecordsAndTypesFollowTheTable) {
    struct Row {
        const char* name;
        u32 type;
    } rows[] = {{"nZone::ShapeInfoArea", 1},   {"nZone::ShapeInfoAABB", 2},    {"nZone::ShapeInfoOBB", 3},
                {"nZone::ShapeInfoSphere", 4}, {"nZone::ShapeInfoCapsule", 5}, {"nZone::ShapeInfoCylinder", 6},
                {"nZone::ShapeInfoPoint", 7},  {"nZone::ShapeInfoLine", 8},    {"nZone::ShapeInfoPanel", 9},
                {"nZone::ShapeInfoCone", 10},  {"nZone::ShapeInfoGlobal", 11}};
    for (const Row& r : rows) {
        VxDTI* dti = VxDTI::findByName(r.name, &ShapeInfoBase::DTI);
        ASSERT_NE(dti, nullptr) << r.name;
        // The instance arrives as a plain VxObject owned by the caller. The static_cast below
        // relies on the listed classes deriving from ShapeInfoBase.
        std::unique_ptr<VxObject> o(dti->newInstance());
        ASSERT_NE(o, nullptr) << r.name;
        auto* s = static_cast<ShapeInfoBase*>(o.get());
        EXPECT_EQ(s->getShapeType(), r.type) << r.name;
        EXPECT_FALSE(s->mIsNativeData);
        EXPECT_EQ(s->mDecay, 1.0f);
    }
}

TEST(ZoneShape, CentresBoundsAndSpheresOfTheDefaults) {
    ShapeInfoArea area;
    ShapeInfoCone cone;
    ShapeInfoPanel panel;
    ShapeInfoPoint point;
    ShapeInfoOBB obb;
    expectVec(area.getCenterPos(), 0, 50, 0);
    expectVec(cone.getCenterPos(), 0, 50, 0);
    expectVec(panel.getCenterPos(), 0, 0, 0);
    VxAABB box;
    point.getAABB(&box);
    // A point has no volume, yet it reports a box reaching 1 unit to each side. It has no bounding
    // sphere.
    expectVec(box.minpos, -1, -1, -1);
    expectVec(box.maxpos, 1, 1, 1);
    EXPECT_FALSE(point.hasBoundingSphere());
    area.getAABB(&box);
    expectVec(box.minpos, -50, 0, -50);
    expectVec(box.maxpos, 50, 100, 50);
    cone.getAABB(&box);
    expectVec(box.minpos, -100, 0, -100);
    expectVec(box.maxpos, 100, 100, 100);
    obb.getAABB(&box);
    expectVec(box.minpos, -50, 0, -50);
    VxSphere s;
    cone.getBoundingSphere(&s);
    // This is half the diagonal of the cone's box: the half sizes are 100, 50 and 100, and the
    // square root of 10000 + 2500 + 10000 is 150.
    EXPECT_NEAR(s.r, 150.0f, kTol);
    ShapeInfoBase base;
    EXPECT_FALSE(base.hasAABB());
    // The base class has no box, but still fills in a sphere with a fallback radius of 50.
    base.getBoundingSphere(&s);
    EXPECT_NEAR(s.r, 50.0f, kTol);
}

TEST(ZoneShape, SettersClampInsteadOfRefusing) {
    ShapeInfoArea area;
    // NaN is in the list because a plain h < minimum test is false for it and would let it
    // through.
    for (float h : {0.0f, -3.0f, NAN}) {
        area.setHeight(h);
        EXPECT_EQ(area.mHeight, 0.0625f);
    }
    ShapeInfoCone cone;
    cone.setHeight(0.0f);
    EXPECT_EQ(cone.mHeight, 0.001f);

    VxPropertyList list;
    VxProperty* vertex = prop(area, list, "mVertex");
    ASSERT_NE(vertex, nullptr);
    vertex->setIndex(2);
    // The index selects the array element before the write. The outline is flat, so the y of 77 is
    // dropped and stored as 0.
    ASSERT_TRUE(vertex->setVector3(v3(5, 77, 6)));
    expectVec(area.mVertex[2], 5, 0, 6);

    ShapeInfoOBB obb;
    // The box stores half sizes. A negative height leaves the default half height of 50 alone,
    // while 0 is accepted. The bottom stays at y = 0, so the centre drops to 0 with it.
    obb.setHeight(-1.0f);
    EXPECT_EQ(obb.mOBB.extent.y, 50.0f);
    obb.setHeight(0.0f);
    EXPECT_EQ(obb.mOBB.extent.y, 0.0f);
    expectVec(obb.getCenterPos(), 0, 0, 0);

    ShapeInfoAABB aabb;
    aabb.setCorner(ShapeInfoAABB::V111, v3(-100, 200, 0));
    // The requested x of -100 lies below the minimum of -50, so it stops 0.001 above that minimum.
    // The default tolerance is itself 0.001 and could not tell -49.999 from -50, hence the tighter
    // one.
    expectVec(aabb.mAABB.maxpos, -49.999f, 200, 0, 1e-4f);
    expectVec(aabb.mAABB.minpos, -50, 0, -50);
}

TEST(ZoneShape, PanelActionsComeBackRound) {
    ShapeInfoPanel p;
    // Moving one corner makes the four vertices distinguishable, so a wrong order after the round
    // trip is noticed.
    p.mVertex[0] = v3(1, 2, 3);
    ShapeInfoPanel orig;
    orig.copyFrom(p);
    p.reverseDirection();
    expectVec(p.mVertex[1], -50, 0, 50);
    p.reverseDirection();
    // One shift moves the vertices on by one place, so four shifts bring a quad back to its start.
    // Reversing undoes itself after two calls.
    for (int i = 0; i < 4; ++i) p.shiftDiagonal();
    for (int i = 0; i < 4; ++i) expectVec(p.mVertex[i], orig.mVertex[i].x, orig.mVertex[i].y, orig.mVertex[i].z);
    // A quad has triangles 0 and 1. Index 2 is out of range and yields a fixed unit triangle
    // instead of reading past the vertices.
    const VxTriangle t = p.getTriangle(2);
    expectVec(t.p0, 1, 0, 0);
    expectVec(t.p2, 0, 0, 1);
}

// copyFrom carries the values, such as the decay, but the native flag stays as it was in the
// destination.
TEST(ZoneShape, CopyLeavesTheNativeFlag) {
    ShapeInfoSphere a, b;
    a.mIsNativeData = true;
    a.mDecay = 0.25f;
    b.copyFrom(a);
    EXPECT_FALSE(b.mIsNativeData);
    EXPECT_EQ(b.mDecay, 0.25f);
}

// Surfaces count as inside, so the box holds its own corner. Point and line have no volume and
// accept a distance of 0.0001 but not 0.001. The cone has its tip at the origin and widens upwards
// to radius 100 at height 100: at y = 10 the radius is 10 and x = 60 is outside, at y = 95 it is
// 95 and x = 90 is inside.
TEST(ZoneShape, Containment) {
    ShapeInfoAABB aabb;
    ShapeInfoSphere sphere;
    ShapeInfoCapsule capsule;
    ShapeInfoCylinder cylinder;
    ShapeInfoPoint point;
    ShapeInfoLine line;
    ShapeInfoCone cone;
    ShapeInfoBase base;
    ShapeInfoGlobal global;
    struct Row {
        const ShapeInfoBase* s;
        VxVector4 p;
        bool in;
    } rows[] = {
        {&aabb, v3(50, 100, 50), true},      {&aabb, v3(50.01f, 0, 0), false},     {&sphere, v3(0, 100, 0), true},
        {&sphere, v3(0, 100.01f, 0), false}, {&capsule, v3(100, 50, 0), true},     {&capsule, v3(0, 100, 0), true},
        {&cylinder, v3(50, 0, 0), true},     {&cylinder, v3(0, 100.5f, 0), false}, {&point, v3(0.001f, 0, 0), false},
        {&point, v3(0.0001f, 0, 0), true},   {&line, v3(0, 0.001f, 0), false},     {&line, v3(0, 0.0001f, 0), true},
        {&cone, v3(0, 50, 0), true},         {&cone, v3(60, 10, 0), false},        {&cone, v3(90, 95, 0), true},
        {&base, v3(0, 0, 0), false},         {&global, v3(1e9f, 0, 0), true},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.s->containsPoint(r.p), r.in) << r.s->getShapeType() << " " << r.p.x << "," << r.p.y;

    ShapeInfoCone flat;
    // Set directly, because setHeight would raise 0 to 0.001. The radius at a given height cannot
    // be found by dividing by this height, so the flat cone is treated as a disc of radius 100.
    flat.mHeight = 0.0f;
    EXPECT_TRUE(flat.containsPoint(v3(90, 0, 0)));
    EXPECT_FALSE(flat.containsPoint(v3(101, 0, 0)));
}

TEST(ZoneShape, OutlineAnalysis) {
    ShapeInfoArea convex;
    convex.analyseOutline();
    EXPECT_TRUE(convex.mFlgConvex);
    EXPECT_EQ(convex.mConcaveStatus, 0u);
    const VxTriangle t0 = convex.getTriangle(0);
    expectVec(t0.p0, 50, 0, 50);

    // Bow tie: V3-V0 and V1-V2 cross at (5, 0, 5).
    ShapeInfoArea bow;
    // setVertex analyses the outline again by itself; the flags below are read without a call to
    // analyseOutline.
    bow.setVertex(0, v3(0, 0, 0));
    bow.setVertex(1, v3(10, 0, 0));
    bow.setVertex(2, v3(0, 0, 10));
    bow.setVertex(3, v3(10, 0, 10));
    EXPECT_FALSE(bow.mFlgConvex);
    EXPECT_EQ(bow.mConcaveStatus, 2u);
    expectVec(bow.mConcaveCrossPos, 5, 0, 5);
    // The outline splits at the crossing into two triangles that meet at (5, 5). The point (5, 2)
    // lies in the one along z = 0, while (2, 5) lies in the open gap to the left.
    EXPECT_TRUE(bow.containsPoint(v3(5, 1, 2)));
    EXPECT_FALSE(bow.containsPoint(v3(2, 1, 5)));

    // Dart: V0 pulled in past the V1-V3 diagonal makes a reflex corner at V0.
    ShapeInfoArea dart;
    dart.setVertex(0, v3(-20, 0, -20));
    EXPECT_FALSE(dart.mFlgConvex);
    EXPECT_EQ(dart.mConcaveStatus, 0u);
    // This point is in the narrow wing beside V0. At z = 40 the inner edge is at about x = -45.7,
    // so -48 is just inside.
    EXPECT_TRUE(dart.containsPoint(v3(-48, 1, 40)));
    EXPECT_TRUE(dart.containsPoint(v3(40, 1, -48)));
    // This point and the next lie in the notch. Both would be inside the default square, so a test
    // against the bounds alone would accept them.
    EXPECT_FALSE(dart.containsPoint(v3(0, 1, 0)));
    EXPECT_FALSE(dart.containsPoint(v3(20, 1, 20)));
    // A point on the shared edge of the two triangles counts as inside.
    EXPECT_TRUE(dart.containsPoint(v3(-35, 1, -35)));
}

TEST(ZoneShape, Weights) {
    ShapeInfoSphere sphere;
    // The decay is the fraction of the radius that keeps full weight. With 0.5 and radius 50 the
    // weight is 1 up to 25, then falls evenly to 0 at 50, which gives 0.5 at 37.5.
    sphere.mDecay = 0.5f;
    EXPECT_NEAR(sphere.getWeight(v3(25, 50, 0)), 1.0f, kTol);
    EXPECT_NEAR(sphere.getWeight(v3(37.5f, 50, 0)), 0.5f, kTol);
    EXPECT_EQ(sphere.getWeight(v3(50, 50, 0)), 0.0f);
    EXPECT_EQ(sphere.getWeight(v3(80, 50, 0)), 0.0f);

    ShapeInfoAABB aabb;
    EXPECT_EQ(aabb.getWeight(v3(49, 50, 0)), 1.0f);
    // A decay of 0 starts the fade at the centre, so halfway to the face gives 0.5. The default of
    // 1 used just above has no fade inside the box.
    aabb.mDecay = 0.0f;
    EXPECT_NEAR(aabb.getWeight(v3(25, 50, 0)), 0.5f, kTol);
    EXPECT_NEAR(aabb.getWeight(v3(50, 50, 0)), 0.0f, kTol);
    ShapeInfoAABB ext;
    ext.mIsEnableExtendedDecay = true;
    EXPECT_EQ(ext.getWeight(v3(49, 99, 0)), 1.0f);
    EXPECT_EQ(ext.getWeight(v3(51, 50, 0)), 0.0f);

    ShapeInfoOBB obb;
    obb.mDecay = 0.0f;
    EXPECT_NEAR(obb.getWeight(v3(25, 50, 0)), 0.5f, kTol);

    ShapeInfoCylinder cylinder;
    cylinder.mDecay = 0.5f;
    EXPECT_FALSE(cylinder.containsPoint(v3(0, 110, 0)));
    // The point is above the cylinder and not contained, yet its weight is positive. A weight
    // above 0 must not be read as containment; the cone below behaves the same way.
    EXPECT_GT(cylinder.getWeight(v3(0, 110, 0)), 0.0f);

    ShapeInfoCapsule capsule;
    capsule.mDecay = 0.5f;
    EXPECT_NEAR(capsule.getWeight(v3(0, 50 + 37.5f, 0)), 0.5f, kTol);

    ShapeInfoCone cone;
    cone.mDecay = 0.5f;
    EXPECT_EQ(cone.getWeight(v3(0, 50, 0)), 1.0f);
    EXPECT_GT(cone.getWeight(v3(0, 120, 0)), 0.0f);

    ShapeInfoArea area;
    area.mDecay = 0.5f;
    EXPECT_EQ(area.getWeight(v3(0, 50, 0)), 1.0f);
    EXPECT_NEAR(area.getWeight(v3(37.5f, 50, 0)), 0.5f, kTol);
    EXPECT_EQ(area.getWeight(v3(60, 50, 0)), 0.0f);

    ShapeInfoLine line;
    ShapeInfoPanel panel;
    ShapeInfoPoint point;
    ShapeInfoGlobal global;
    // These shapes have no weight, even at a point they contain. The global shape holds the origin
    // and still answers 0.
    for (const ShapeInfoBase* s :
         {static_cast<const ShapeInfoBase*>(&line), static_cast<const ShapeInfoBase*>(&panel),
          static_cast<const ShapeInfoBase*>(&point), static_cast<const ShapeInfoBase*>(&global)})
        EXPECT_EQ(s->getWeight(v3(0, 0, 0)), 0.0f);
}

TEST(ZoneShape, Contacts) {
    VxHitResult r;
    ShapeInfoGlobal global;
    // The query point itself is returned as the contact, with no separation.
    EXPECT_TRUE(global.getContact(v3(7, 8, 9), &r));
    expectVec(r.point, 7, 8, 9);
    EXPECT_EQ(r.separation, 0.0f);

    ShapeInfoPoint point;
    // The result is filled in even when the call returns false, so callers can use the distance on
    // a miss.
    EXPECT_FALSE(point.getContact(v3(0, 3, 0), &r));
    expectVec(r.normal, 0, 1, 0);
    EXPECT_NEAR(r.separation, 3.0f, kTol);

    struct Row {
        VxVector4 p;
        VxVector4 point, normal;
        float depth;
        bool hit;
    } rows[] = {
        {v3(0, 150, 0), v3(0, 100, 0), v3(0, 1, 0), 50, false},
        {v3(0, 10, 0), v3(0, 0, 0), v3(0, -1, 0), -10, true},
        {v3(70, 50, 0), v3(50, 50, 0), v3(-1, 0, 0), 20, false},
        {v3(45, 50, 0), v3(50, 50, 0), v3(-1, 0, 0), -5, true},
    };
    // Separation is positive outside and negative inside, measured to the nearest face. From (45,
    // 50, 0) the wall at x = 50 is 5 away, hence -5. The side normals point into the area, while
    // top and bottom point outwards.
    ShapeInfoArea area;
    for (const Row& row : rows) {
        // A fresh result for each row keeps values of the previous row from satisfying the checks.
        VxHitResult hr;
        EXPECT_EQ(area.getContact(row.p, &hr), row.hit) << row.p.x << "," << row.p.y;
        expectVec(hr.point, row.point.x, row.point.y, row.point.z);
        expectVec(hr.normal, row.normal.x, row.normal.y, row.normal.z);
        EXPECT_NEAR(hr.separation, row.depth, kTol);
    }

    ShapeInfoCone cone;
    EXPECT_TRUE(cone.getContact(v3(0, 50, 0), &r));
    expectVec(r.point, 0, 0, 0);
    EXPECT_NEAR(r.separation, -50.0f, kTol);
    expectVec(r.normal, 0, 1, 0);
    EXPECT_FALSE(cone.getContact(v3(100, 50, 0), &r));
    expectVec(r.point, 75, 50, 0);
    EXPECT_NEAR(r.separation, 25.0f, kTol);

    ShapeInfoSphere sphere;
    EXPECT_FALSE(sphere.getContact(v3(0, 150, 0), &r));
    expectVec(r.point, 0, 100, 0);
    EXPECT_NEAR(r.separation, 50.0f, kTol);
    ShapeInfoAABB aabb;
    EXPECT_TRUE(aabb.getContact(v3(45, 50, 0), &r));
    // The box's side normal points outwards, opposite to that of the area for the same query
    // point.
    expectVec(r.normal, 1, 0, 0);
    EXPECT_NEAR(r.separation, -5.0f, kTol);
}

TEST(ZoneShape, SegmentAndBoxOverlap) {
    ShapeInfoArea area;
    // This segment runs through the top and bottom without touching a side wall and is not
    // reported. The horizontal one below crosses the walls and is.
    EXPECT_FALSE(area.intersectsSegment(VxLineSegment{v3(0, -10, 0), v3(0, 110, 0)}));
    EXPECT_TRUE(area.intersectsSegment(VxLineSegment{v3(-100, 50, 0), v3(100, 50, 0)}));
    ShapeInfoCone cone;
    ShapeInfoBase base;
    ShapeInfoGlobal global;
    const VxLineSegment through{v3(-200, 50, 0), v3(200, 50, 0)};
    // The segment passes right through the cone, but the cone answers false, as the base class
    // does. A false here does not mean that the segment misses.
    EXPECT_FALSE(cone.intersectsSegment(through));
    EXPECT_FALSE(base.intersectsSegment(through));
    EXPECT_TRUE(global.intersectsSegment(through));
    ShapeInfoCylinder cyl;
    EXPECT_TRUE(cyl.intersectsSegment(through));
    EXPECT_FALSE(cyl.intersectsSegment(VxLineSegment{v3(-200, 150, 0), v3(200, 150, 0)}));
    ShapeInfoPanel panel;
    EXPECT_TRUE(panel.intersectsSegment(VxLineSegment{v3(10, -1, 10), v3(10, 1, 10)}));
    EXPECT_FALSE(panel.intersectsSegment(VxLineSegment{v3(60, -1, 10), v3(60, 1, 10)}));

    // A box touching the corner of the cone's bounding box overlaps it.
    const VxAABB corner{v3(100, 100, 100), v3(110, 110, 110)};
    // That corner is about 141 from the cone's axis, beyond its radius of 100. A true answer
    // therefore means only that the bounds overlap.
    EXPECT_TRUE(cone.intersectsAABB(corner));
    EXPECT_FALSE(base.intersectsAABB(corner));
    EXPECT_TRUE(global.intersectsAABB(corner));
    ShapeInfoPoint point;
    EXPECT_FALSE(point.intersectsAABB(corner));
}

TEST(ZoneShape, Placement) {
    const float halfPi = 1.5707963f;
    ShapeInfoCapsule capsule;
    capsule.rotateEuler(v3(0, halfPi, 0));
    // The capsule turns about its own centre, so its ends move from the x axis to the z axis at y
    // = 50. fabs leaves the direction of rotation open, and the zero sum below shows that the ends
    // stay opposite.
    EXPECT_NEAR(std::fabs(capsule.mCapsule.p0.z), 50.0f, kTol);
    EXPECT_NEAR(capsule.mCapsule.p0.x, 0.0f, kTol);
    EXPECT_NEAR(capsule.mCapsule.p0.y, 50.0f, kTol);
    EXPECT_NEAR(capsule.mCapsule.p0.z + capsule.mCapsule.p1.z, 0.0f, kTol);
    EXPECT_EQ(capsule.mCapsule.r, 50.0f);

    ShapeInfoAABB aabb;
    ShapeInfoSphere sphere;
    ShapeInfoCone cone;
    ShapeInfoPoint point;
    point.mPos = v3(1, 2, 3);
    // Box, sphere, cone, point and area ignore rotateEuler and keep both place and shape.
    aabb.rotateEuler(v3(0.3f, 1.1f, 2.0f));
    sphere.rotateEuler(v3(0.3f, 1.1f, 2.0f));
    cone.rotateEuler(v3(0.3f, 1.1f, 2.0f));
    point.rotateEuler(v3(0.3f, 1.1f, 2.0f));
    expectVec(aabb.mAABB.minpos, -50, 0, -50);
    expectVec(sphere.getCenterPos(), 0, 50, 0);
    expectVec(cone.mPos, 0, 0, 0);
    expectVec(point.mPos, 1, 2, 3);

    ShapeInfoArea area;
    area.rotateEuler(v3(1, 0, 0));
    expectVec(area.mVertex[0], 50, 0, 50);

    VxMatrix twice = vxIdentity();
    for (int i = 0; i < 3; ++i) twice.m[i][i] = 2.0f;
    ShapeInfoSphere s2;
    s2.transform(twice);
    EXPECT_NEAR(s2.mSphere.r, 100.0f, kTol);
    ShapeInfoAABB a2;
    a2.transform(twice);
    expectVec(a2.getCenterPos(), 0, 100, 0);
    // The box is moved but not scaled: its centre goes from y = 50 to 100 while the size stays
    // 100. The sphere above doubles its radius under the same matrix.
    expectVec(vxSub3(a2.mAABB.maxpos, a2.mAABB.minpos), 100, 100, 100);
    ShapeInfoOBB o2;
    o2.transform(twice);
    // The scale goes into the half sizes, and the axes stay at unit length.
    expectVec(o2.mOBB.extent, 100, 100, 100);
    expectVec(vxRow(o2.mOBB.coord, 0), 1, 0, 0);
    expectVec(o2.getCenterPos(), 0, 50, 0);

    VxMatrix flip = vxIdentity();
    flip.m[1][1] = -1.0f;
    ShapeInfoArea a3;
    a3.transform(flip);
    // Mirroring in y makes the height negative, and transform keeps it that way. The minimum of
    // 0.0625 applies only through setHeight.
    EXPECT_LT(a3.mHeight, 0.0f);

    ShapeInfoCone moved, fresh;
    moved.mHeight = 10.0f;
    // Only the position is written to the output. The height stays at the default 100 and does not
    // become 10, so the other values have to be in the output already.
    moved.getTranslated(&fresh, v3(1, 2, 3));
    expectVec(fresh.mPos, 1, 2, 3);
    EXPECT_EQ(fresh.mHeight, 100.0f);

    const VxVector4 id{0, 0, 0, 1};
    ShapeInfoAABB a4;
    a4.transformQuat(id, v3(5, 6, 7));
    expectVec(a4.mAABB.minpos, -45, 6, -43);
    ShapeInfoArea a5;
    a5.transformQuat(id, v3(5, 6, 7));
    // The vertical offset moves the bottom and the vertices alike: both end at y = 6 while the
    // height is unchanged.
    EXPECT_NEAR(a5.mBottom, 6.0f, kTol);
    EXPECT_NEAR(a5.mHeight, 100.0f, kTol);
    expectVec(a5.mVertex[0], 55, 6, 57);
}

}  // namespace shape_info_test
