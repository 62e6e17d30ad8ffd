// The geometry resource files: geo2 lists, geog groups and geo3 joint groups
// written and read back, the refused headers and graphs, and the lookups.

#include <gtest/gtest.h>

#include <vector>

#include "engine/collision/VxGeometry.h"
#include "engine/collision/cGeometryJointGroup.h"
#include "engine/collision/rGeometry2.h"
#include "engine/core/VxMemoryStream.h"

namespace geometry2_resource_test {

namespace {

// Copies the bytes up to tell(), so the vector's size is what the save wrote, also after a refused
// save. A helper that returns a value cannot hold an ASSERT, hence EXPECT.
template <class R>
std::vector<u8> saveBytes(R& resource, bool expectOk = true) {
    VxMemoryStream out;
    EXPECT_EQ(resource.save(&out), expectOk);
    return std::vector<u8>(out.getBuffer(), out.getBuffer() + out.tell());
}

template <class R>
bool loadBytes(R& resource, std::vector<u8>& bytes) {
    VxMemoryStream in(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    return resource.load(&in);
}

// Puts a little-endian word together whatever the host's byte order: bytes A4 81 FB 0B give
// 0x0BFB81A4. Each byte is widened first, since a u8 shifted as a signed int could reach the sign
// bit. The caller makes sure that four bytes are there from at on.
u32 word(const std::vector<u8>& bytes, size_t at) {
    return static_cast<u32>(bytes[at]) | static_cast<u32>(bytes[at + 1]) << 8 | static_cast<u32>(bytes[at + 2]) << 16 |
        static_cast<u32>(bytes[at + 3]) << 24;
}

// A list of two shapes: a sphere following joint 3 by translation and an
// unscaled capsule on the model transform, with sequence switching on.
void fill(rGeometry2& resource, f32 radius) {
    // The list ends up in mpGeometry without a look at what was there, so fill is called on
    // resources that hold no list yet.
    auto* list = new rGeometry2::cGeometryArray;
    VxGeomSphere sphere;
    sphere.mSphere.r = radius;
    VxGeomCapsule capsule;
    // Both shapes are locals that end with this function while the list is saved later, so the
    // list has to keep shapes of its own. addGeometry answers the new entry's index, 0 and then 1.
    ASSERT_EQ(list->addGeometry(&sphere, true), 0);
    ASSERT_EQ(list->addGeometry(&capsule, true), 1);
    auto* first = static_cast<rGeometry2::cGeometry*>(list->getGeometry(0));
    first->mAttachMode = 1;
    first->mJointNo0 = 3;
    static_cast<rGeometry2::cGeometry*>(list->getGeometry(1))->Scale = false;
    list->mFlgEnableSequence = true;
    list->mMotionListIndex = 2;
    list->mTargetSequenceBitIndex = 7;
    resource.mpGeometry = list;
}

TEST(Geometry2ResourceTest, ListRoundTripsWithHeaderFieldsAndShapes) {
    rGeometry2 resource;
    fill(resource, 1.5f);
    std::vector<u8> bytes = saveBytes(resource);
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(word(bytes, 0), rGeometry2::kMagic);
    // The number is written out instead of a class constant, so a changed constant fails here and
    // cannot slip through with both sides altered.
    EXPECT_EQ(word(bytes, 4), 0x0BFB81A4u);

    rGeometry2 loaded;
    ASSERT_TRUE(loadBytes(loaded, bytes));
    ASSERT_EQ(loaded.getGeometryCount(), 2u);
    // static_cast checks nothing, so the class record has to confirm the kind before the list is
    // used as a cGeometryArray.
    ASSERT_TRUE(loaded.mpGeometry->isKindOf(&rGeometry2::cGeometryArray::DTI));
    auto* list = static_cast<rGeometry2::cGeometryArray*>(loaded.mpGeometry);
    EXPECT_TRUE(list->mFlgEnableSequence);
    EXPECT_EQ(list->mMotionListIndex, 2u);
    EXPECT_EQ(list->mTargetSequenceBitIndex, 7u);
    EXPECT_EQ(list->getAddonObject(), nullptr);

    auto* first = static_cast<rGeometry2::cGeometry*>(list->getGeometry(0));
    ASSERT_TRUE(first->isKindOf(&rGeometry2::cGeometry::DTI));
    EXPECT_EQ(first->mAttachMode, 1u);
    EXPECT_EQ(first->mJointNo0, 3u);
    EXPECT_EQ(first->mJointNo1, 255u);
    EXPECT_TRUE(first->Scale);
    ASSERT_NE(first->getShape(), nullptr);
    ASSERT_EQ(first->getShapeKind(), static_cast<u32>(VxGeometry::TYPE_SPHERE));
    EXPECT_EQ(static_cast<VxGeomSphere*>(first->getShape())->mSphere.r, 1.5f);
    auto* second = static_cast<rGeometry2::cGeometry*>(list->getGeometry(1));
    EXPECT_FALSE(second->Scale);
    EXPECT_EQ(second->getShapeKind(), static_cast<u32>(VxGeometry::TYPE_CAPSULE));
    EXPECT_FALSE(loaded.hasParent());

    // Loading again replaces the list rather than adding to it.
    ASSERT_TRUE(loadBytes(loaded, bytes));
    EXPECT_EQ(loaded.getGeometryCount(), 2u);
}

TEST(Geometry2ResourceTest, AddonObjectIsSavedWithItsGeometry) {
    rGeometry2 resource;
    fill(resource, 1.0f);
    auto* list = static_cast<rGeometry2::cGeometryArray*>(resource.mpGeometry);
    auto* addon = new VxGeomSphere;
    addon->mSphere.r = 9.0f;
    // Just entry 1 gets the addon, so entry 0 coming back without one shows that the load ties it
    // to the right geometry. The addon is left to the geometry; the test does not delete it.
    static_cast<rGeometry2::cGeometry*>(list->getGeometry(1))->setAddonObject(addon);
    std::vector<u8> bytes = saveBytes(resource);

    rGeometry2 loaded;
    ASSERT_TRUE(loadBytes(loaded, bytes));
    auto* second = static_cast<rGeometry2::cGeometry*>(loaded.mpGeometry->getGeometry(1));
    ASSERT_NE(second->getAddonObject(), nullptr);
    ASSERT_TRUE(second->getAddonObject()->isKindOf(&VxGeomSphere::DTI));
    EXPECT_EQ(static_cast<VxGeomSphere*>(second->getAddonObject())->mSphere.r, 9.0f);
    EXPECT_EQ(static_cast<rGeometry2::cGeometry*>(loaded.mpGeometry->getGeometry(0))->getAddonObject(), nullptr);
}

TEST(Geometry2ResourceTest, RefusedFilesLeaveNoContent) {
    rGeometry2 resource;
    fill(resource, 1.0f);
    const std::vector<u8> good = saveBytes(resource);

    struct Case {
        const char* name;
        size_t at;  // byte flipped
        u8 mask;
    };
    // Bytes 0 to 3 hold the magic, 4 to 7 the version, and the graph starts at 8. Bit 0 of byte 4
    // turns A4 into A5 and 0x80 on byte 7 turns 0B into 8B, so a near and a far version are both
    // refused.
    for (const Case& c : {Case{"magic", 0, 0x01}, Case{"version one bit", 4, 0x01}, Case{"version top bit", 7, 0x80},
                          Case{"graph header", 8, 0xFF}}) {
        std::vector<u8> bytes = good;
        bytes[c.at] ^= c.mask;
        rGeometry2 loaded;
        // The resource starts with a list of its own; a fresh one would have a null mpGeometry
        // anyway and could not show that a refused load drops the old content.
        fill(loaded, 2.0f);
        EXPECT_FALSE(loadBytes(loaded, bytes)) << c.name;
        EXPECT_EQ(loaded.mpGeometry, nullptr) << c.name;
        EXPECT_EQ(loaded.getGeometryCount(), 0u) << c.name;
    }

    // The header words just read stay.
    std::vector<u8> bytes = good;
    bytes[4] ^= 1;
    rGeometry2 loaded;
    EXPECT_FALSE(loadBytes(loaded, bytes));
    EXPECT_EQ(loaded.mMagic, rGeometry2::kMagic);
    EXPECT_EQ(loaded.mVersion, 0x0BFB81A4u ^ 1u);

    // Short files of every length.
    for (size_t n = 0; n < good.size(); n += 7) {
        // The lengths run 0, 7, 14 and on, staying below the full size; 0 and 7 end inside the 8
        // header bytes, the later ones after them.
        std::vector<u8> cut(good.begin(), good.begin() + static_cast<long>(n));
        rGeometry2 r;
        EXPECT_FALSE(loadBytes(r, cut)) << n;
    }
}

TEST(Geometry2ResourceTest, SavingWithoutListWritesNothing) {
    rGeometry2 resource;
    // saveBytes expects the refusal itself; the empty vector then shows that not even the header
    // went out.
    EXPECT_TRUE(saveBytes(resource, false).empty());
}

TEST(Geometry2ResourceTest, GroupOfThreeListsOwnsThemAsParent) {
    rGeometry2Group group;
    for (f32 r : {1.0f, 2.0f, 3.0f}) {
        auto* resource = new rGeometry2;
        fill(*resource, r);
        // No parent is set here, so the parent found on the loaded lists below comes from the
        // load.
        group.mGeometryResourceArray.push(resource);
    }
    std::vector<u8> bytes = saveBytes(group);
    EXPECT_EQ(word(bytes, 0), rGeometry2Group::kMagic);
    EXPECT_EQ(word(bytes, 4), 0x0BFB7B00u);

    rGeometry2Group loaded;
    ASSERT_TRUE(loadBytes(loaded, bytes));
    ASSERT_EQ(loaded.getCount(), 3u);
    for (u32 i = 0; i < 3; ++i) {
        rGeometry2* resource = loaded.getGeometry(i);
        ASSERT_NE(resource, nullptr);
        EXPECT_TRUE(resource->hasParent());
        EXPECT_EQ(resource->getParent(), &loaded);
        ASSERT_EQ(resource->getGeometryCount(), 2u);
        auto* shape = static_cast<VxGeomSphere*>(resource->mpGeometry->getGeometry(0)->getShape());
        // The radii were pushed as 1, 2, 3, so entry i must hold i + 1: this checks the order as
        // well as the values.
        EXPECT_EQ(shape->mSphere.r, static_cast<f32>(i + 1));
    }
    EXPECT_EQ(loaded.getGeometry(3), nullptr);
    EXPECT_TRUE(loaded.mGeometryResourceArray.mAutoDelete);

    // A version one bit off is refused and nothing is kept.
    bytes[4] ^= 1;
    EXPECT_FALSE(loadBytes(loaded, bytes));
    EXPECT_EQ(loaded.getCount(), 0u);
}

TEST(Geometry2ResourceTest, EmptyGroupSavesAHeaderThatLoadsAgain) {
    rGeometry2Group group;
    std::vector<u8> bytes = saveBytes(group);
    EXPECT_EQ(word(bytes, 0), rGeometry2Group::kMagic);
    EXPECT_EQ(word(bytes, 4), rGeometry2Group::kVersion);
    rGeometry2Group loaded;
    EXPECT_TRUE(loadBytes(loaded, bytes));
    EXPECT_EQ(loaded.getCount(), 0u);
}

TEST(Geometry2ResourceTest, JointGroupsRoundTripWithUniqueIdLookups) {
    rGeometry3 resource;
    for (u32 i = 0; i < 2; ++i) {
        auto* group = new nCollision::cGeometryJointGroup;
        group->ID = 10 + i;
        resource.mGroupArray.push(group);
    }
    // The table needs its four slots before setUniqueID can fill them. The first argument is the
    // group's index and the second the unique id, so id 0 leads to group 1 and id 1 to group 0.
    ASSERT_TRUE(resource.resizeUniqueID(4));
    resource.setUniqueID(1, 0);
    resource.setUniqueID(0, 1);
    resource.setUniqueID(2, 2);  // past the group count
    resource.setUniqueID(1, 3);
    resource.mFlgEnableMotionSequence = true;
    std::vector<u8> bytes = saveBytes(resource);
    EXPECT_EQ(word(bytes, 0), rGeometry3::kMagic);
    EXPECT_EQ(word(bytes, 4), 0x77CFDF9Cu);

    rGeometry3 loaded;
    ASSERT_TRUE(loadBytes(loaded, bytes));
    ASSERT_EQ(loaded.getGroupCount(), 2u);
    EXPECT_TRUE(loaded.mFlgEnableMotionSequence);
    ASSERT_EQ(loaded.getUniqueIDCount(), 4u);
    struct Case {
        u32 id;
        s32 group;  // -1: none
    };
    // Id 2 has a slot, but it names group 2 where only 0 and 1 exist; 4 is the first id past the
    // table and 0xFFFFFFFF the largest a u32 holds. These three must answer null. Ids 0 and 3
    // share group 1.
    for (const Case& c : {Case{0, 1}, Case{1, 0}, Case{2, -1}, Case{3, 1}, Case{4, -1}, Case{0xFFFFFFFFu, -1}}) {
        nCollision::cGeometryJointGroup* found = loaded.getGroupByUniqueId(c.id);
        if (c.group < 0) {
            EXPECT_EQ(found, nullptr) << c.id;
        } else {
            ASSERT_NE(found, nullptr) << c.id;
            EXPECT_EQ(found, loaded.getGroupByIndex(static_cast<u32>(c.group))) << c.id;
            EXPECT_EQ(found->ID, 10u + static_cast<u32>(c.group)) << c.id;
        }
    }
    EXPECT_EQ(loaded.getGroupByIndex(2), nullptr);

    // A wrong header leaves what was loaded.
    bytes[0] ^= 1;
    // Here a refused header keeps the old groups and ids, unlike rGeometry2 and rGeometry2Group,
    // which end up empty.
    EXPECT_FALSE(loadBytes(loaded, bytes));
    EXPECT_EQ(loaded.getGroupCount(), 2u);
    EXPECT_EQ(loaded.getUniqueIDCount(), 4u);

    // The limit itself is already too many. The refused resize still drops the old table, so the
    // count falls from 4 to 0.
    EXPECT_FALSE(loaded.resizeUniqueID(rGeometry3::kMaxUniqueIDs));
    EXPECT_EQ(loaded.getUniqueIDCount(), 0u);
}

}  // namespace

}  // namespace geometry2_resource_test
