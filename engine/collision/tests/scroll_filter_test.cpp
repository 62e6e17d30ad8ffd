// The scroll filter as its properties show it, under its own names and
// under an owner's labels, and the format version an object declares by
// its first property.

#include <gtest/gtest.h>

#include <string>

#include "engine/collision/CollisionObjectUtil.h"
#include "engine/collision/cScrCollisionMoveMatrix.h"
#include "engine/core/VxPropertyList.h"

namespace scroll_filter_test {

using nCollision::cScrCommonFilter;

// Checks the scroll filter from outside, by writing properties and reading back both the filter's
// fields and the neighbouring properties. The group mask and the group index describe one choice,
// so a write to either must show in the other. The same three values are then registered under an
// owner's labels, where types and attribute bits differ. Declared, an object with a selectable
// property layout, tests the rule by which getObjectVersion finds a version.
TEST(ScrollFilter, OwnPropertiesReadAndWriteTheFilter) {
    cScrCommonFilter f;
    VxPropertyList list;
    f.registerProperties(&list);
    ASSERT_EQ(list.getCount(), 3u);
    const char* names[3] = {"mScrType", "ScrGroup", "ScrGroup(Index)"};
    for (u32 i = 0; i < 3; ++i) {
        EXPECT_EQ(std::string(list.getAt(i)->getName()), names[i]);
        EXPECT_EQ(list.getAt(i)->getType(), static_cast<u32>(VX_TYPE_U32)) << names[i];
    }
    // The type is a plain member, but mask and index need accessors, because a direct write to one
    // would leave the other stale.
    EXPECT_FALSE(list.getAt(0)->isAccessor());
    EXPECT_TRUE(list.getAt(1)->isAccessor());
    EXPECT_TRUE(list.getAt(2)->isAccessor());

    // A new filter has every type bit set.
    EXPECT_EQ(list.getAt(0)->getU32(), 0xFFFFFFFFu);
    ASSERT_TRUE(list.getAt(0)->setU32(0x12u));
    EXPECT_EQ(f.mScrType, 0x12u);
    // The group mask goes through setGroup: its lowest bit.
    ASSERT_TRUE(list.getAt(1)->setU32(0x30u));
    // 0x30 has bits 4 and 5 set; only the lower one survives, so the mask is 1 << 4 and the index
    // 4.
    EXPECT_EQ(f.mGroupMask, 0x10u);
    EXPECT_EQ(f.mGroupIndex, 4u);
    EXPECT_EQ(list.getAt(1)->getU32(), 0x10u);
    EXPECT_EQ(list.getAt(2)->getU32(), 4u);
    // The index through setGroupIndex: 32 keeps the index, mask 1.
    ASSERT_TRUE(list.getAt(2)->setU32(32));
    EXPECT_EQ(f.mGroupIndex, 32u);
    EXPECT_EQ(f.mGroupMask, 1u);
    // An ordinary index after 32 brings the mask back to a shift by the index.
    ASSERT_TRUE(list.getAt(2)->setU32(9));
    EXPECT_EQ(f.mGroupMask, 1u << 9);
}

TEST(ScrollFilter, LabeledPropertiesMarkTheGroupForSkippingCopies) {
    cScrCommonFilter f;
    VxPropertyList list;
    f.registerLabeledProperties(&list, "ScrollType", "ScrollGroup", "ScrollGroupIndex");
    ASSERT_EQ(list.getCount(), 3u);
    struct Want {
        const char* name;
        u32 type;
        bool marked;
    } want[3] = {
        {"ScrollType", VX_TYPE_U32, false}, {"ScrollGroup", VX_TYPE_U32, true}, {"ScrollGroupIndex", VX_TYPE_U8, true}};
    // Under labels the index is a u8, while under its own name it is a u32, so it is read with
    // getU8 below.
    for (u32 i = 0; i < 3; ++i) {
        SCOPED_TRACE(want[i].name);
        const VxProperty* p = list.getAt(i);
        EXPECT_EQ(std::string(p->getName()), want[i].name);
        EXPECT_EQ(p->getType(), want[i].type);
        EXPECT_EQ(p->hasAttr(0x1u), want[i].marked);
    }
    // 0x100 is bit 8, hence index 8; writing index 3 then gives mask 1 << 3 = 8.
    ASSERT_TRUE(list.getAt(1)->setU32(0x100u));
    EXPECT_EQ(list.getAt(2)->getU8(), 8u);
    ASSERT_TRUE(list.getAt(2)->setU8(3));
    EXPECT_EQ(f.mGroupMask, 8u);
}

// An object whose properties the test lays out.
class Declared : public VxObject {
public:
    enum Layout { VER_FIRST, VER_SECOND, VER_AS_U32, OTHER_NAME, NONE };
    explicit Declared(Layout layout) : mLayout(layout) {}
    void registerProperties(VxPropertyList* list) override {
        switch (mLayout) {
            case VER_FIRST: list->addMember<VX_TYPE_U16>(this, "ver", &mVer); break;
            case VER_SECOND:
                list->addMember<VX_TYPE_U32>(this, "mOther", &mOther);
                list->addMember<VX_TYPE_U16>(this, "ver", &mVer);
                break;
            case VER_AS_U32: list->addMember<VX_TYPE_U32>(this, "ver", &mOther); break;
            case OTHER_NAME: list->addMember<VX_TYPE_U16>(this, "version", &mVer); break;
            case NONE: break;
        }
        // Added after the switch so that "ver" stays the first property with another one behind
        // it.
        if (mLayout == VER_FIRST) list->addMember<VX_TYPE_U32>(this, "mOther", &mOther);
    }
    Layout mLayout;
    // Both fields hold 3, so a lookup that ignored the position, type or name of the property
    // would return 3 where the table expects 0.
    u16 mVer = 3;
    u32 mOther = 3;
};

TEST(ScrollFilter, ObjectVersionIsAFirstU16NamedVer) {
    struct Case {
        Declared::Layout layout;
        u16 version;
    } cases[] = {{Declared::VER_FIRST, 3},
                 {Declared::VER_SECOND, 0},
                 {Declared::VER_AS_U32, 0},
                 {Declared::OTHER_NAME, 0},
                 {Declared::NONE, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.layout));
        Declared d(c.layout);
        EXPECT_EQ(nCollisionUtil::getObjectVersion(&d), c.version);
    }
    // A null object also has version 0, so callers cannot tell it from an object that declares
    // none.
    EXPECT_EQ(nCollisionUtil::getObjectVersion(nullptr), 0u);
}

}  // namespace scroll_filter_test
