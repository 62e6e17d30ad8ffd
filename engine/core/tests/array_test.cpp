/*
 * Checks an array of object pointers: how it grows, which operations delete elements, how it
 * sorts, and how the run-time type and property systems see it. Each item built with a log appends
 * its id there on destruction, so a test can read from the fixture's vector what was deleted and
 * in what order. The helpers fill an array with known ids and read them back, with -1 for a null
 * slot. The mAutoDelete flag decides ownership, and some tests switch it off and on to move a
 * pointer in or out without destroying its object.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/VxArray.h"
#include "engine/core/VxBlockAllocator.h"
#include "engine/core/VxMemory.h"
#include "engine/core/VxPropertyList.h"

namespace array_test {

namespace {

// An element that records its destruction.
class Item : public VxObject {
public:
    // Without a log the destruction goes unrecorded, which suits tests that look only at the order
    // of elements.
    explicit Item(int id, std::vector<int>* log = nullptr) : mId(id), mpLog(log) {}
    ~Item() override {
        if (mpLog) mpLog->push_back(mId);
    }
    int mId;
    std::vector<int>* mpLog;
};

int idAt(const VxArray& a, u32 i) {
    // get() gives null for a null element and for an index past the end, so -1 stands for both and
    // no item should use it as an id.
    VxObject* o = a.get(i);
    return o ? static_cast<Item*>(o)->mId : -1;
}

std::vector<int> ids(const VxArray& a) {
    std::vector<int> v;
    for (u32 i = 0; i < a.getLength(); ++i) v.push_back(idAt(a, i));
    return v;
}

class VxArrayTest : public ::testing::Test {
protected:
    // Fills the array with items 0..n-1 that log into mDeleted.
    void fill(VxArray& a, int n) {
        // Ids restart at 0 on each call, so filling the same array twice gives duplicate ids.
        for (int i = 0; i < n; ++i) a.push(new Item(i, &mDeleted));
    }
    // A fixture member outlives the arrays local to a test body, so items deleted by those arrays
    // still have a live log to write to.
    std::vector<int> mDeleted;
};

}  // namespace

TEST_F(VxArrayTest, NewArrayIsEmptyAndGrowsBySixteen) {
    VxArray a;
    EXPECT_EQ(a.getLength(), 0u);
    EXPECT_EQ(a.getCapacity(), 0u);
    EXPECT_FALSE(a.mAutoDelete);
    // No buffer exists until something is stored; get(0) must therefore check the length before it
    // touches memory.
    EXPECT_EQ(a.mpArray, nullptr);
    EXPECT_EQ(a.get(0), nullptr);

    a.mAutoDelete = true;
    fill(a, 16);
    EXPECT_EQ(a.getCapacity(), 16u);
    // Sixteen elements fit exactly; the seventeenth forces the next step, from 16 to 32 slots.
    fill(a, 1);
    EXPECT_EQ(a.getLength(), 17u);
    EXPECT_EQ(a.getCapacity(), 32u);
    EXPECT_EQ(idAt(a, 16), 0);
    EXPECT_EQ(idAt(a, 15), 15);
    EXPECT_EQ(a.get(17), nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a.mpArray) % 16, 0u);
}

TEST_F(VxArrayTest, ReserveKeepsElementsAndNeverDropsBelowTheLength) {
    VxArray a;
    a.mAutoDelete = true;
    fill(a, 5);
    // An explicit reserve is taken as given, not rounded up to a multiple of 16.
    a.reserve(100);
    EXPECT_EQ(a.getCapacity(), 100u);
    EXPECT_EQ(ids(a), (std::vector<int>{0, 1, 2, 3, 4}));
    // Reads the raw buffer because get() stops at the length; spare slots must already be null.
    for (u32 i = 5; i < 100; ++i) EXPECT_EQ(a.mpArray[i], nullptr);
    // A request below the length is raised to it, so capacity falls from 100 to 5 and no element
    // is lost.
    a.reserve(2);
    EXPECT_EQ(a.getCapacity(), 5u);
    EXPECT_EQ(ids(a), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(mDeleted.empty());
}

TEST_F(VxArrayTest, ShrinkingAnOwningArrayDeletesFromTheEnd) {
    VxArray a;
    a.mAutoDelete = true;
    fill(a, 5);
    // Index 4 goes first and index 3 second, hence the reversed order in the log.
    a.resize(3);
    EXPECT_EQ(mDeleted, (std::vector<int>{4, 3}));
    EXPECT_EQ(ids(a), (std::vector<int>{0, 1, 2}));

    // Growing adds null slots, which read back as -1, and deletes nothing.
    a.resize(6);
    EXPECT_EQ(a.getLength(), 6u);
    EXPECT_EQ(ids(a), (std::vector<int>{0, 1, 2, -1, -1, -1}));
    EXPECT_EQ(mDeleted.size(), 2u);
}

TEST_F(VxArrayTest, NonOwningArrayDeletesOnlyThroughDeleteAll) {
    // Keeps the pointers, since the first array drops them without deleting; the second array
    // frees them later.
    std::vector<Item*> items;
    {
        VxArray a;
        fill(a, 4);
        for (u32 i = 0; i < 4; ++i) items.push_back(static_cast<Item*>(a.get(i)));
        // The ids go from {0, 1, 2, 3} to {1, 2, 3} by erase, to {2, 3} by remove, and to {2} by
        // resize.
        a.erase(0);
        a.remove(items[1]);
        a.resize(1);
        EXPECT_TRUE(mDeleted.empty());
        EXPECT_EQ(ids(a), (std::vector<int>{2}));
    }  // the destructor leaves the elements alone
    EXPECT_TRUE(mDeleted.empty());

    VxArray b;
    for (Item* it : items) b.push(it);
    // A null element must be passed over: five entries, four deletions.
    b.push(nullptr);
    // The argument decides what happens to the buffer: false empties the array but keeps its 16
    // slots, true releases them as well.
    b.deleteAll(false);
    EXPECT_EQ(mDeleted.size(), 4u);
    EXPECT_EQ(b.getLength(), 0u);
    EXPECT_EQ(b.getCapacity(), 16u);
    b.deleteAll(true);
    EXPECT_EQ(b.getCapacity(), 0u);
    EXPECT_EQ(b.mpArray, nullptr);
}

TEST_F(VxArrayTest, EraseAndRemoveOnAnOwningArray) {
    VxArray a;
    a.mAutoDelete = true;
    fill(a, 4);
    Item* twice = static_cast<Item*>(a.get(2));
    a.mAutoDelete = false;
    // The array now holds ids {0, 1, 2, 3, 2}, with one object in two slots. Taking out one of
    // them while the array owns its elements would leave the other dangling, so ownership is off
    // until a single reference remains.
    a.push(twice);
    a.mAutoDelete = true;

    a.erase(1);
    EXPECT_EQ(mDeleted, (std::vector<int>{1}));
    EXPECT_EQ(ids(a), (std::vector<int>{0, 2, 3, 2}));
    a.erase(4);  // out of range: ignored
    EXPECT_EQ(a.getLength(), 4u);

    a.mAutoDelete = false;
    a.remove(twice);  // only the first occurrence goes
    EXPECT_EQ(ids(a), (std::vector<int>{0, 3, 2}));
    a.remove(nullptr);  // absent: nothing happens
    EXPECT_EQ(a.getLength(), 3u);
    a.mAutoDelete = true;
    // This is the last reference and the array owns it again, so the object is deleted and id 2
    // joins the log.
    a.remove(twice);
    EXPECT_EQ(mDeleted, (std::vector<int>{1, 2}));
    EXPECT_EQ(ids(a), (std::vector<int>{0, 3}));
}

TEST_F(VxArrayTest, DestroyingAnOwningArrayDeletesItsElements) {
    {
        VxArray a;
        a.mAutoDelete = true;
        fill(a, 3);
        a.push(nullptr);
    }
    // Sorted first, so the check does not depend on the order in which the destructor deletes.
    std::sort(mDeleted.begin(), mDeleted.end());
    EXPECT_EQ(mDeleted, (std::vector<int>{0, 1, 2}));
}

TEST_F(VxArrayTest, SortOrdersByThePredicate) {
    VxArray empty;
    int calls = 0;
    auto counting = [](VxObject*, VxObject*, void* user) {
        ++*static_cast<int*>(user);
        return true;
    };
    empty.sort(counting, &calls);
    EXPECT_EQ(calls, 0);

    VxArray a;
    a.mAutoDelete = true;
    const int values[] = {5, 3, 9, 1, 7, 3, 0, 8, 2, 6, 4, 11, 10, 3};
    for (int v : values) a.push(new Item(v));
    // a may stand after b when it is not smaller: ascending order.
    auto ascending = [](VxObject* x, VxObject* y, void* user) {
        ++*static_cast<int*>(user);
        // Equal values also return true; 3 occurs three times in the input, so the sort has to
        // finish with ties that hold in both directions.
        return static_cast<Item*>(x)->mId >= static_cast<Item*>(y)->mId;
    };
    a.sort(ascending, &calls);
    std::vector<int> expected(std::begin(values), std::end(values));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ids(a), expected);
    EXPECT_GT(calls, 0);
}

TEST(VxHeapArrayTest, RegisteredUnderVxArrayAndAllocatedFromItsOwnCategory) {
    EXPECT_EQ(VxDTI::findByName("VxHeapArray"), &VxHeapArray::DTI);
    EXPECT_EQ(VxHeapArray::DTI.mpParent, &VxArray::DTI);
    EXPECT_EQ(VxArray::DTI.mpParent, &VxObject::DTI);
    EXPECT_EQ(VxDTI::findByName("VxArray"), &VxArray::DTI);

    // Give VxHeapArray a category of its own, backed by a block allocator.
    constexpr u32 kCategory = 40;
    VxBlockAllocator blocks;
    ASSERT_TRUE(blocks.init("HeapArrayTest", 0, 64 << 10, 0));
    // The category table and the class's category outlive this test, so both old values are kept
    // and put back at the end.
    VxAllocator* before = getCategoryAllocator(kCategory);
    u32 savedCategory = VxHeapArray::DTI.getCategory();
    setCategoryAllocator(kCategory, &blocks);
    VxHeapArray::DTI.setCategory(kCategory);

    VxObject* created = VxHeapArray::DTI.newInstance();
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(created->isKindOf(&VxArray::DTI));
    // Usage is counted in whole blocks: one instance, one block.
    EXPECT_EQ(blocks.mUsedSize, blocks.mBlockSize);
    VxHeapArray* array = static_cast<VxHeapArray*>(created);
    // A plain new expression must reach the same allocator as newInstance().
    VxHeapArray* second = new VxHeapArray();
    EXPECT_EQ(blocks.mUsedSize, 2 * blocks.mBlockSize);
    // Element buffers still come from VxArray's category.
    for (int i = 0; i < 20; ++i) array->push(nullptr);
    // Twenty pushes outgrow the first 16 slots, yet the block count stays at the two array
    // objects.
    EXPECT_EQ(blocks.mUsedSize, 2 * blocks.mBlockSize);
    EXPECT_FALSE(blocks.owns(array->mpArray));
    // Both instances go before the allocator is unhooked, because blocks lives on this test's
    // stack.
    delete second;
    delete created;
    EXPECT_EQ(blocks.mUsedSize, 0u);

    VxHeapArray::DTI.setCategory(savedCategory);
    setCategoryAllocator(kCategory, before);
}

namespace {
// Reads element i through a classref accessor's getter.
VxObject* propertyElement(const VxProperty* p, u32 index) {
    alignas(16) unsigned char scratch[kVxMaxPropertyStride];
    // The getter returns the address of a value, here an object pointer, so one more dereference
    // yields the element.
    return *static_cast<VxObject* const*>(p->mpGetter(p->mpOwner, scratch, index));
}
}  // namespace

TEST_F(VxArrayTest, PropertiesDescribeTheElements) {
    VxHeapArray a;
    a.mAutoDelete = true;
    fill(a, 3);
    VxPropertyList list;
    a.registerProperties(&list);
    ASSERT_EQ(list.getCount(), 3u);

    const VxProperty* autoDelete = list.getAt(0);
    EXPECT_STREQ(autoDelete->getName(), "mAutoDelete");
    EXPECT_EQ(autoDelete->getType(), VX_TYPE_BOOL);
    EXPECT_EQ(autoDelete->getAttr(), 0u);
    // The property points into this very array, so the list is usable only while the array lives.
    EXPECT_EQ(autoDelete->mpAddress, &a.mAutoDelete);

    const VxProperty* length = list.getAt(1);
    EXPECT_STREQ(length->getName(), "mLength");
    EXPECT_EQ(length->getType(), VX_TYPE_U32);
    EXPECT_EQ(length->getAttr(), 0x0003u);
    EXPECT_EQ(length->mpAddress, &a.mLength);

    VxProperty* elements = list.getAt(2);
    EXPECT_STREQ(elements->getName(), "mpArray");
    EXPECT_EQ(elements->getType(), VX_TYPE_CLASSREF);
    EXPECT_EQ(elements->getAttr(), 0x00A0u);
    EXPECT_EQ(elements->mpCountFn(&a), 3u);
    EXPECT_EQ(propertyElement(elements, 1), a.get(1));
    EXPECT_EQ(propertyElement(elements, 3), nullptr);

    // The setter stores below the length only.
    VxObject* spare = new Item(99, &mDeleted);
    // The setter takes the address of the new value. Index 3 equals the length, so the call is
    // ignored and spare still belongs to the test.
    elements->mpSetter(&a, &spare, 3);
    EXPECT_EQ(a.getLength(), 3u);
    // The setter overwrites the slot without deleting what was there, so the test keeps the old
    // pointer and frees it; spare then belongs to the array.
    VxObject* old = a.get(0);
    elements->mpSetter(&a, &spare, 0);
    EXPECT_EQ(a.get(0), spare);
    delete old;

    // A new count first deletes the elements an owning array holds.
    mDeleted.clear();
    // Deletes ids 99, 1 and 2, then leaves two null slots. The log was cleared because deleting
    // old had already added id 0.
    elements->mpResize(&a, 2);
    EXPECT_EQ(mDeleted.size(), 3u);
    EXPECT_EQ(ids(a), (std::vector<int>{-1, -1}));
}

}  // namespace array_test
