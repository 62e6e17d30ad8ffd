// The property listings of the shape classes, in listing order: names,
// types and attribute words are what object files store and editors show.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/collision/VxGeomCylinder.h"
#include "engine/collision/VxGeometry.h"
#include "engine/core/VxPropertyList.h"

namespace shape_listing_test {

// One property reduced to the three values the tests compare. listingOf fills such entries from a
// live shape and the case table spells them out by hand, so that a single vector comparison checks
// names, types, attribute words, order and count together.
struct Entry {
    std::string name;
    u32 type;
    u32 attr;
    bool operator==(const Entry& o) const { return name == o.name && type == o.type && attr == o.attr; }
};

// Has to stay in the namespace of Entry, where argument-dependent lookup finds it; a failed
// comparison then prints readable entries. The stream goes back to decimal at the end because
// std::hex sticks, and the type of the next entry would otherwise print in hexadecimal.
std::ostream& operator<<(std::ostream& out, const Entry& e) {
    return out << "{" << e.name << ", type " << e.type << ", attr 0x" << std::hex << e.attr << std::dec << "}";
}

// Registers the shape's properties in a list local to this call and copies them out. The name
// lands in a std::string, so the entries stay valid after the list is gone.
std::vector<Entry> listingOf(VxObject& shape) {
    VxPropertyList list;
    shape.registerProperties(&list);
    std::vector<Entry> out;
    // The walk starts at the last property and goes back until null. The tables below are written
    // in the order this walk gives, so walking the other way would fail each case that has more
    // than one entry.
    for (VxProperty* p = list.getLast(); p; p = p->getPrev()) out.push_back({p->getName(), p->getType(), p->getAttr()});
    return out;
}

constexpr u32 kField = 0x2000;  // the member properties' attribute word
// The type word carries the member attribute with the lowest bit set as well; the margin has the
// plain member word.
const Entry kType{"mType", VX_TYPE_U32, 0x2001};
const Entry kMargin{"mMargin", VX_TYPE_F32, kField};

TEST(ShapeListing, EveryClassListsItsFieldsInOrder) {
    struct Case {
        // Each lambda returns a pointer to its own class, which std::function converts to the base
        // pointer on return.
        std::function<std::unique_ptr<VxGeometry>()> make;
        std::vector<Entry> listing;
    };
    // Shared by the capsule and the line-swept sphere, which must list the same names, mCapsule
    // included.
    const std::vector<Entry> capsule = {kType,
                                        kMargin,
                                        {"mCapsule.p0", VX_TYPE_VECTOR3, kField},
                                        {"mCapsule.p1", VX_TYPE_VECTOR3, kField},
                                        {"mCapsule.r", VX_TYPE_F32, kField},
                                        {"mCapsule", VX_TYPE_CAPSULE, 0}};
    // Where a shape lists its parts, they come before the entry of the whole record, which has
    // attribute word 0. The cylinder, both planes and the four boxes list the record without
    // parts.
    const Case cases[] = {
        {[] { return std::make_unique<VxGeomSphere>(); },
         {kType,
          kMargin,
          {"mSphere.pos", VX_TYPE_FLOAT3, kField},
          {"mSphere.r", VX_TYPE_F32, kField},
          {"mSphere", VX_TYPE_SPHERE, 0}}},
        {[] { return std::make_unique<VxGeomAABB>(); },
         {kType,
          kMargin,
          {"mAABB.minpos", VX_TYPE_VECTOR3, kField},
          {"mAABB.maxpos", VX_TYPE_VECTOR3, kField},
          {"mAABB", VX_TYPE_AABB, 0}}},
        {[] { return std::make_unique<VxGeomLineSegment>(); },
         {kType,
          kMargin,
          {"mLineSegment.p0", VX_TYPE_VECTOR3, kField},
          {"mLineSegment.p1", VX_TYPE_VECTOR3, kField},
          {"mLineSegment", VX_TYPE_LINESEGMENT, 0}}},
        {[] { return std::make_unique<VxGeomCapsule>(); }, capsule},
        {[] { return std::make_unique<VxGeomLineSweptSphere>(); }, capsule},
        {[] { return std::make_unique<VxGeomCylinder>(); }, {kType, kMargin, {"mCylinder", VX_TYPE_CYLINDER, 0}}},
        {[] { return std::make_unique<VxGeomOBB>(); },
         {kType,
          kMargin,
          {"mOBB.extent", VX_TYPE_VECTOR3, kField},
          {"mOBB.coord", VX_TYPE_MATRIX44, kField},
          {"mOBB", VX_TYPE_OBB, 0}}},
        {[] { return std::make_unique<VxGeomTriangle>(); },
         {kType,
          kMargin,
          {"mTriangle.p0", VX_TYPE_VECTOR3, kField},
          {"mTriangle.p1", VX_TYPE_VECTOR3, kField},
          {"mTriangle.p2", VX_TYPE_VECTOR3, kField},
          {"mTriangle", VX_TYPE_TRIANGLE, 0}}},
        {[] { return std::make_unique<VxGeomRay>(); },
         {kType,
          {"mRay.from", VX_TYPE_VECTOR3, kField},
          {"mRay.dir", VX_TYPE_VECTOR3, kField},
          {"mRay", VX_TYPE_RAY, 0}}},
        {[] { return std::make_unique<VxGeomLine>(); },
         {kType,
          {"mLine.from", VX_TYPE_VECTOR3, kField},
          {"mLine.dir", VX_TYPE_VECTOR3, kField},
          {"mLine", VX_TYPE_LINE, 0}}},
        {[] { return std::make_unique<VxGeomPlane>(); }, {kType, {"mPlane", VX_TYPE_PLANE, 0}}},
        {[] { return std::make_unique<VxGeomPlaneXZ>(); }, {kType, {"mPlaneXZ", VX_TYPE_PLANE_XZ, 0}}},
        {[] { return std::make_unique<VxGeomRayY>(); }, {kType, {"from", VX_TYPE_FLOAT3, 0}, {"dir", VX_TYPE_F32, 0}}},
        {[] { return std::make_unique<VxGeomAABB4>(); }, {kType, {"mAABB4", VX_TYPE_AABB4, 0}}},
        // The four segments list their lanes alone, through accessors.
        {[] { return std::make_unique<VxGeomLineSegment4>(); },
         {{"mLineSegment4", VX_TYPE_LINESEGMENT4, VxProperty::ATTR_ACCESSOR}}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<VxGeometry> shape = c.make();
        // Vectors of different length are unequal, so a missing or extra property fails like a
        // changed one. The class name is printed because the loop itself doesn't tell which case
        // failed.
        EXPECT_EQ(listingOf(*shape), c.listing) << shape->getDTI()->getName();
    }
}

// The members are checked between the write and the read: a setter and getter that mixed up the
// same lanes would survive a plain round trip.
TEST(ShapeListing, FourSegmentLanesThroughTheirOneValue) {
    VxGeomLineSegment4 four;
    VxPropertyList list;
    four.registerProperties(&list);
    VxProperty* lanes = list.findByName("mLineSegment4");
    ASSERT_NE(lanes, nullptr);
    VxLineSegment4Lanes in{};
    float* f = &in.startX.x;
    // Numbers the six vectors as one run of 24 floats. Index 11 is startZ.w and gets 12, index 12
    // is endX.x and gets 13, which the checks below expect in the members.
    for (int i = 0; i < 24; ++i) f[i] = static_cast<float>(i + 1);
    ASSERT_TRUE(lanes->setLineSegment4(in));
    EXPECT_EQ(four.mStartX.x, 1.0f);
    EXPECT_EQ(four.mStartZ.w, 12.0f);
    EXPECT_EQ(four.mEndX.x, 13.0f);
    EXPECT_EQ(four.mEndZ.w, 24.0f);
    VxLineSegment4Lanes out{};
    ASSERT_TRUE(lanes->getLineSegment4(out));
    const float* g = &out.startX.x;
    for (int i = 0; i < 24; ++i) EXPECT_EQ(g[i], static_cast<float>(i + 1)) << i;
}

}  // namespace shape_listing_test
