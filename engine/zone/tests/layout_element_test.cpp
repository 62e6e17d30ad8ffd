/*
 * Checks how a layout element changes its shape, who owns that shape, and how its contents group
 * and pool index stay in step. setShapeType carries most of it: it makes a shape of the new type
 * from the old one's placement and decay, and replaces the old one. Many expected numbers rest on
 * the default placement of a fresh shape, so changing those defaults changes the results here.
 */
#include <gtest/gtest.h>

#include "engine/zone/ShapeInfo.h"
#include "engine/zone/cLayoutElement.h"

using namespace nZone;

namespace {

VxVector4 v3(float x, float y, float z) { return VxVector4{x, y, z, 0.0f}; }

void expectVec(const VxVector4& a, float x, float y, float z) {
    EXPECT_NEAR(a.x, x, 1e-3f);
    EXPECT_NEAR(a.y, y, 1e-3f);
    EXPECT_NEAR(a.z, z, 1e-3f);
}

template <class T>
T* shapeAs(cLayoutElement& e) {
    // The cast is unchecked, so T must match the type last set. The pointer is good only until the
    // element's shape is replaced.
    return static_cast<T*>(e.mpShapeInfo);
}

}  // namespace

TEST(ZoneLayoutElement, Defaults) {
    cLayoutElement e;
    EXPECT_EQ(e.mPriority, 512);
    EXPECT_EQ(e.mpShapeInfo, nullptr);
    EXPECT_EQ(e.mContentsPoolID, -1);
    EXPECT_EQ(e.mContentsGroup, -1);
    EXPECT_TRUE(e.mIsEnable);
    EXPECT_FALSE(e.mIsDynamic);
    EXPECT_EQ(e.mUniqueID, 0xFFFFFFFFu);
    EXPECT_EQ(e.mGroupID, -1);
}

TEST(ZoneLayoutElement, ShapeConversionCarriesThePlacement) {
    cLayoutElement e;
    e.setShapeType(ShapeInfoBase::TYPE_CAPSULE);
    e.setShapeType(ShapeInfoBase::TYPE_CYLINDER);
    const VxCylinder& c = shapeAs<ShapeInfoCylinder>(e)->mCylinder;
    expectVec(c.p0, -50, 50, 0);
    expectVec(c.p1, 50, 50, 0);
    EXPECT_EQ(c.r, 50.0f);

    cLayoutElement line;
    line.setShapeType(ShapeInfoBase::TYPE_LINE);
    line.setShapeType(ShapeInfoBase::TYPE_CAPSULE);
    // A line has no radius to pass on, so the capsule gets 50.
    EXPECT_EQ(shapeAs<ShapeInfoCapsule>(line)->mCapsule.r, 50.0f);

    cLayoutElement cone;
    cone.setShapeType(ShapeInfoBase::TYPE_SPHERE);
    cone.setShapeType(ShapeInfoBase::TYPE_CONE);
    const ShapeInfoCone* k = shapeAs<ShapeInfoCone>(cone);
    // The cone stays centred on the sphere's default centre: 12.5 plus half of the height, 37.5,
    // is 50.
    expectVec(k->mPos, 0, 12.5f, 0);
    EXPECT_NEAR(k->mHeight, 75.0f, 1e-3f);
    EXPECT_NEAR(k->mTopRadius, 12.5f, 1e-3f);
    EXPECT_NEAR(k->mBottomRadius, 12.5f, 1e-3f);

    cLayoutElement point;
    point.setShapeType(ShapeInfoBase::TYPE_POINT);
    shapeAs<ShapeInfoPoint>(point)->mPos = v3(5, 5, 5);
    point.setShapeType(ShapeInfoBase::TYPE_AABB);
    // A point has no extent, so the box reaches one unit to each side: 5 - 1 = 4 and 5 + 1 = 6.
    expectVec(shapeAs<ShapeInfoAABB>(point)->mAABB.minpos, 4, 4, 4);
    expectVec(shapeAs<ShapeInfoAABB>(point)->mAABB.maxpos, 6, 6, 6);
    cLayoutElement point2;
    point2.setShapeType(ShapeInfoBase::TYPE_POINT);
    shapeAs<ShapeInfoPoint>(point2)->mPos = v3(5, 5, 5);
    point2.setShapeType(ShapeInfoBase::TYPE_SPHERE);
    expectVec(shapeAs<ShapeInfoSphere>(point2)->getCenterPos(), 0, 50, 0);

    cLayoutElement flat;
    flat.setShapeType(ShapeInfoBase::TYPE_LINE);
    flat.setShapeType(ShapeInfoBase::TYPE_AREA);
    const ShapeInfoArea* area = shapeAs<ShapeInfoArea>(flat);
    // The area needs a thickness that the line lacks and takes one unit on each side, which gives
    // height 2 and a first corner at z 1.
    EXPECT_NEAR(area->mHeight, 2.0f, 1e-3f);
    expectVec(area->getCenterPos(), 0, 0, 0);
    EXPECT_NEAR(area->mVertex[0].z, 1.0f, 1e-3f);
}

TEST(ZoneLayoutElement, DecayIsCarriedOverWithinItsRange) {
    // A conversion clamps the decay to 0.1 through 1: 0.05 rises, 3 falls and 0.5 passes
    // unchanged.
    const struct { float before, after; } rows[] = {{0.05f, 0.1f}, {3.0f, 1.0f}, {0.5f, 0.5f}};
    for (const auto& r : rows) {
        cLayoutElement e;
        e.setShapeType(ShapeInfoBase::TYPE_SPHERE);
        e.mpShapeInfo->mDecay = r.before;
        e.setShapeType(ShapeInfoBase::TYPE_AABB);
        EXPECT_EQ(e.mpShapeInfo->mDecay, r.after) << r.before;
    }
    cLayoutElement same;
    same.setShapeType(ShapeInfoBase::TYPE_SPHERE);
    same.mpShapeInfo->mDecay = 0.05f;
    ShapeInfoBase* before = same.mpShapeInfo;
    same.setShapeType(ShapeInfoBase::TYPE_SPHERE);
    // Setting the type an owned shape already has does nothing, so the pointer stays and even the
    // out-of-range 0.05 is not clamped.
    EXPECT_EQ(same.mpShapeInfo, before);
    EXPECT_EQ(same.mpShapeInfo->mDecay, 0.05f);
}

TEST(ZoneLayoutElement, BorrowedShapesAreNeverDeleted) {
    // This shape lives on the stack, so an element that deleted it would corrupt memory. It is
    // declared first in order to outlive the elements that borrow it.
    ShapeInfoSphere borrowed;
    cLayoutElement e;
    e.borrowShape(&borrowed);
    e.setShapeType(ShapeInfoBase::TYPE_SPHERE);  // makes an owned copy
    EXPECT_NE(e.mpShapeInfo, &borrowed);
    EXPECT_FALSE(e.isShapeBorrowed());

    cLayoutElement source, target;
    target.borrowShape(&borrowed);
    target.copyFrom(&source);  // the source has no shape: the borrowed one is only dropped
    EXPECT_EQ(target.mpShapeInfo, nullptr);
    EXPECT_EQ(borrowed.getShapeType(), u32{ShapeInfoBase::TYPE_SPHERE});
}

TEST(ZoneLayoutElement, ContentsSelection) {
    cContentsPool pool;
    for (s32 g : {4, 8}) {
        auto* list = new cContentsPool::cContentsList(g);
        list->mZoneContentsArray.push(new cContentsPool());
        list->mZoneContentsArray.push(new cLayoutElement());
        pool.mContentsListArray.push(list);
    }
    cLayoutElement e;
    e.setContentsGroup(77);
    EXPECT_EQ(e.mContentsGroup, 77);  // without a pool any number is stored
    // Clear the stored 77, or the refused call below could not be told from an accepted one.
    e.mContentsGroup = -1;
    e.mpContentsPool = &pool;
    e.setContentsGroup(77);
    EXPECT_EQ(e.mContentsGroup, -1);
    EXPECT_EQ(e.mContentsPoolID, -1);
    e.setContentsGroup(8);
    EXPECT_EQ(e.mContentsPoolID, 1);
    // The pool has indices 0 and 1 only, so 5 is ignored and the earlier choice stays.
    e.setContentsPoolID(5);
    EXPECT_EQ(e.mContentsPoolID, 1);
    EXPECT_EQ(e.findContents(&cLayoutElement::DTI, 0), 1);
    // Each list holds one layout element, at index 1, so match 0 is found there and a third match,
    // number 2, does not exist.
    EXPECT_EQ(e.findContents(&cLayoutElement::DTI, 2), -1);
    EXPECT_EQ(e.findContents(&VxObject::DTI, 0), -1);  // a subclass does not match
    EXPECT_NE(e.getContentsOfClass(&cContentsPool::DTI, 0), nullptr);
    EXPECT_EQ(e.getContents(2), nullptr);
}
