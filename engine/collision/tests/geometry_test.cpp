/*
 * Walks a table of class records, makes an object from each and compares its parent, type number,
 * convexity, margin and listed mType property with the table's row. After the loop it checks that
 * the two base classes are abstract, and that shapes built from points or by default carry a w of
 * 0.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/collision/VxGeometry.h"
#include "engine/core/VxPropertyList.h"

namespace geometry_test {

namespace {

TEST(VxGeometryTest, ClassRecordsCreateShapesWithTheirKindAndMargin) {
    struct Case {
        VxDTI* dti;
        const char* parent;
        u32 type;
        bool convex;
    };
    const Case cases[] = {
        {&VxGeomLineSegment::DTI, "VxGeomConvex", 2, true}, {&VxGeomRay::DTI, "VxGeometry", 3, false},
        {&VxGeomSphere::DTI, "VxGeomConvex", 5, true},      {&VxGeomCapsule::DTI, "VxGeomConvex", 6, true},
        {&VxGeomAABB::DTI, "VxGeomConvex", 7, true},        {&VxGeomOBB::DTI, "VxGeomConvex", 8, true},
        {&VxGeomTriangle::DTI, "VxGeomConvex", 11, true},   {&VxGeomRayY::DTI, "VxGeometry", 21, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dti->getName());
        EXPECT_STREQ(c.dti->getParent()->getName(), c.parent);
        // newInstance hands over the object; the pointer frees it at the end of each round, also
        // when an ASSERT leaves the test.
        std::unique_ptr<VxObject> object(c.dti->newInstance());
        ASSERT_NE(object, nullptr);
        auto* shape = static_cast<VxGeometry*>(object.get());
        EXPECT_EQ(shape->getType(), c.type);
        EXPECT_EQ(shape->isKindOf(&VxGeomConvex::DTI), c.convex);
        if (c.convex) {
            EXPECT_EQ(static_cast<VxGeomConvex*>(shape)->mMargin, 0.04f);
        }
        VxPropertyList list;
        shape->registerProperties(&list);
        ASSERT_NE(list.findByName("mType"), nullptr);
        EXPECT_EQ(list.findByName("mType")->getU32(), c.type);
    }
    EXPECT_TRUE(VxGeometry::DTI.isAbstract());
    EXPECT_TRUE(VxGeomConvex::DTI.isAbstract());
    EXPECT_EQ(VxGeometry::DTI.newInstance(), nullptr);

    // A w of 9 goes in and 0 comes out, while the z of 6 is kept.
    const VxGeomLineSegment segment(VxVector4{1, 2, 3, 9}, VxVector4{4, 5, 6, 9});
    EXPECT_EQ(segment.mLineSegment.p0.w, 0.0f);
    EXPECT_EQ(segment.mLineSegment.p1.z, 6.0f);
    VxGeomAABB box;
    EXPECT_EQ(box.mAABB.minpos.w, 0.0f);
    EXPECT_EQ(box.mAABB.maxpos.w, 0.0f);
}

}  // namespace

}  // namespace geometry_test
