/*
 * Exercises VxArrayEx through its own methods: inserting, changing the length, pushing while
 * storage is refused, and popping. Most entries point to stack objects, so those arrays must stay
 * without ownership; only the length test hands elements to the array, and a live counter shows
 * when they are made and deleted.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/collision/VxArrayEx.h"
#include "engine/collision/tests/CollisionTestSupport.h"
#include "engine/core/VxPropertyList.h"

namespace array_ex_test {

using VxCollisionUtil::VxArrayEx;

// Counts its live instances.
class CollisionTestItem : public VxObject {
    VX_DTI_DECLARE(CollisionTestItem)

public:
    CollisionTestItem() { ++sLive; }
    ~CollisionTestItem() override { --sLive; }
    static int sLive;
};
int CollisionTestItem::sLive = 0;
VX_DTI_DEFINE(CollisionTestItem, VxObject, 0);

namespace {

using Item = CollisionTestItem;

// Copies just the first mLength pointers, so spare capacity beyond the length stays out of the
// comparison.
std::vector<VxObject*> contents(const VxArrayEx& a) { return std::vector<VxObject*>(a.mpArray, a.mpArray + a.mLength); }

TEST(VxArrayExTest, InsertFillsANullEntryOrMovesTheRestUp) {
    VxArrayEx a;
    VxObject x, y, z, w;
    a.push(&x);
    a.push(nullptr);
    a.push(&y);
    a.insert(1, &z);  // the null entry takes it
    EXPECT_EQ(contents(a), (std::vector<VxObject*>{&x, &z, &y}));
    a.insert(0, &w);  // taken: the rest move up
    EXPECT_EQ(contents(a), (std::vector<VxObject*>{&w, &x, &z, &y}));
    a.insert(99, &x);  // past the end: appended
    EXPECT_EQ(contents(a), (std::vector<VxObject*>{&w, &x, &z, &y, &x}));
    // Growth by 16 entries when full.
    for (int i = 0; i < 11; ++i) a.push(&x);
    // Five entries and 11 pushes make 16, exactly full, so the next insert has to grow the storage
    // and still move every entry up.
    ASSERT_EQ(a.mLength, a.mCapacity);
    a.insert(0, &y);
    EXPECT_EQ(a.mCapacity, 32u);
    EXPECT_EQ(a.mLength, 17u);
    EXPECT_EQ(a.mpArray[0], &y);
    EXPECT_EQ(a.mpArray[1], &w);
}

TEST(VxArrayExTest, LengthPropertyDeletesOwnedTailAndCreatesOnGrow) {
    {
        VxArrayEx a;
        a.mAutoDelete = true;
        a.mCreateOnGrow = true;
        a.mArrayDTI.setDti(&Item::DTI);
        VxPropertyList list;
        a.registerProperties(&list);
        VxProperty* length = list.findByName("mLength");
        ASSERT_NE(length, nullptr);
        EXPECT_TRUE(length->setU32(4));
        EXPECT_EQ(a.mLength, 4u);
        EXPECT_EQ(Item::sLive, 4);
        for (u32 i = 0; i < 4; ++i) EXPECT_TRUE(a.mpArray[i]->isKindOf(&Item::DTI));
        // Going from 4 to 1 deletes elements 1 to 3 and clears their slots; slot 1 can still be
        // read because the storage stays.
        EXPECT_TRUE(length->setU32(1));
        EXPECT_EQ(Item::sLive, 1);
        EXPECT_EQ(a.mpArray[1], nullptr);
        EXPECT_EQ(length->getU32(), 1u);
    }
    EXPECT_EQ(Item::sLive, 0);  // the owning array's destruction deleted the rest

    // Without create-on-grow the new entries are null; without ownership
    // nothing is deleted.
    VxArrayEx a;
    Item kept;
    a.push(&kept);
    a.setLength(3);
    EXPECT_EQ(contents(a), (std::vector<VxObject*>{&kept, nullptr, nullptr}));
    a.setLength(0);
    EXPECT_EQ(Item::sLive, 1);
}

TEST(VxArrayExTest, TryPushFailsWithoutEndingTheProgram) {
    collision_test::CountedClass arrays(VxArray::DTI, 61);
    VxArrayEx a;
    VxObject x;
    arrays->mRefuse = true;
    EXPECT_FALSE(a.tryPush(&x));
    EXPECT_EQ(a.mLength, 0u);
    EXPECT_EQ(a.mCapacity, 0u);
    arrays->mRefuse = false;
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(a.tryPush(&x));
    arrays->mRefuse = true;
    // The 16 entries fill the first block, so this 17th needs new storage. The failure leaves the
    // length at 16.
    EXPECT_FALSE(a.tryPush(&x));
    EXPECT_EQ(a.mLength, 16u);
    arrays->mRefuse = false;
    // The result tells whether the entry was stored, so pushing null succeeds as well.
    EXPECT_TRUE(a.tryPush(nullptr));
    EXPECT_EQ(a.mCapacity, 32u);
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(a.tryPush(&x));
    EXPECT_EQ(a.mCapacity, 64u);  // doubles from there on
    // Cuts 33 entries back to 17, which makes the null pushed above the last one. The first pop
    // returns that entry, not a sign of an empty array.
    a.resize(17);
    EXPECT_EQ(a.pop(), nullptr);
    EXPECT_EQ(a.pop(), &x);
    EXPECT_EQ(a.mLength, 15u);
}

}  // namespace

}  // namespace array_ex_test
