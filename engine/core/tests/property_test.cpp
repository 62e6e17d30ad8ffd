/*
 * Checks how property records are listed, typed and allocated. A VxPropertyList links its records
 * from the newest at the head to the oldest, which lets a derived class override an inherited
 * record by registering the same name later. The type tests tie codes, names and widths together
 * and fill the slots for custom types. The pool tests follow records from a fixed first block to
 * blocks allocated on demand and back to a shared free list, so they depend on how many records
 * are in use. The last test reads a block allocator's figures through its records.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/VxBlockAllocator.h"
#include "engine/core/VxMemory.h"
#include "engine/core/VxPropertyList.h"

namespace property_test {

namespace {

class TestBase : public VxObject {
public:
    void registerProperties(VxPropertyList* list) override {
        VxObject::registerProperties(list);
        list->addMember<VX_TYPE_S32>(this, "mA", &mA);
        list->addMember<VX_TYPE_F32>(this, "mShared", &mShared);
    }
    s32 mA = 1;
    f32 mShared = 2.0f;
};

// Registers the parent's records first and then a second mShared with another type and address, so
// both stay in the list.
class TestDerived : public TestBase {
public:
    void registerProperties(VxPropertyList* list) override {
        TestBase::registerProperties(list);
        list->addMember<VX_TYPE_U32>(this, "mB", &mB);
        list->addMember<VX_TYPE_U32>(this, "mShared", &mShared2);
    }
    u32 mB = 3;
    u32 mShared2 = 4;
};

// Walks from the oldest record to the newest. getLast is the oldest, and getPrev leads toward the
// head, so the names come out in the order of registration.
std::vector<std::string> namesInOrder(const VxPropertyList& list) {
    std::vector<std::string> names;
    for (VxProperty* p = list.getLast(); p; p = p->getPrev()) names.emplace_back(p->getName());
    return names;
}

// A marker has no owner and no storage, so list tests can use it where just the name and the place
// matter.
VxProperty marker(const char* name) {
    VxProperty p;
    p.initMarker(VX_TYPE_GROUP, name, 0);
    return p;
}

}  // namespace

TEST(VxPropertyListTest, DerivedListStartsWithTheParentsRecordsAndOverridesByName) {
    TestDerived d;
    VxPropertyList list;
    d.registerProperties(&list);

    EXPECT_EQ(namesInOrder(list), (std::vector<std::string>{"mA", "mShared", "mB", "mShared"}));
    EXPECT_EQ(list.getCount(), 4u);
    EXPECT_STREQ(list.getAt(0)->getName(), "mA");
    EXPECT_EQ(list.getAt(0), list.getLast());
    // Valid positions are 0 to 3, counted from the oldest; the position equal to the count gives
    // null.
    EXPECT_EQ(list.getAt(4), nullptr);

    // The search by name starts at the newest record, so it meets the derived class's mShared
    // first.
    VxProperty* shared = list.findByName("mShared");
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->getType(), VX_TYPE_U32);
    EXPECT_EQ(shared->mpAddress, &d.mShared2);
    EXPECT_EQ(shared->getOwner(), static_cast<VxObject*>(&d));
    // Adding the type to the search still reaches the hidden parent record.
    EXPECT_EQ(list.find(VX_TYPE_F32, "mShared")->mpAddress, &d.mShared);
    EXPECT_EQ(list.findByName("mC"), nullptr);
    EXPECT_EQ(list.findByName(nullptr), nullptr);
    // The name exists, but as a U32; both parts have to match.
    EXPECT_EQ(list.find(VX_TYPE_S32, "mB"), nullptr);

    list.release();
    EXPECT_EQ(list.getCount(), 0u);
    EXPECT_EQ(list.getLast(), nullptr);
}

TEST(VxPropertyListTest, AddAndInsertKeepTheHeadOnTheNewestRecord) {
    VxPropertyList list;
    VxProperty* a = list.add(marker("a"));
    // With one record the head and the last are the same, and both of its links are null.
    EXPECT_EQ(list.getHead(), a);
    EXPECT_EQ(list.getLast(), a);
    EXPECT_EQ(a->getPrev(), nullptr);
    EXPECT_EQ(a->getNext(), nullptr);

    list.add(marker("b"));
    list.insert(marker("first"), nullptr);  // new oldest
    EXPECT_EQ(namesInOrder(list), (std::vector<std::string>{"first", "a", "b"}));
    // Inserting after the head has to move the head, or the new record could not be reached by a
    // walk from it.
    VxProperty* last = list.insert(marker("after b"), list.getHead());  // after the newest: new head
    EXPECT_EQ(list.getHead(), last);
    list.insert(marker("after a"), a);
    EXPECT_EQ(namesInOrder(list), (std::vector<std::string>{"first", "a", "after a", "b", "after b"}));

    VxPropertyList other;
    other.add(marker("x"));
    other.add(marker("y"));
    // Copies the records of the other list in their order after a and returns the copy of its
    // newest, so further inserts can continue from there.
    VxProperty* y = list.insertList(other, a);
    EXPECT_STREQ(y->getName(), "y");
    EXPECT_EQ(namesInOrder(list), (std::vector<std::string>{"first", "a", "x", "y", "after a", "b", "after b"}));

    // Into an empty list, and a list into itself.
    VxPropertyList empty;
    empty.insert(marker("only"), nullptr);
    EXPECT_EQ(empty.getHead(), empty.getLast());
    EXPECT_EQ(list.insertList(empty, nullptr)->getName(), std::string("only"));
    // The list grows while it is being read. Just the two records present at the start may be
    // copied, or the walk would keep meeting its own copies.
    other.insertList(other, other.getHead());
    EXPECT_EQ(namesInOrder(other), (std::vector<std::string>{"x", "y", "x", "y"}));
}

// Attribute bits are taken as they stand or already in their place above
// the type code (as class descriptions write them): a no-save, read-only
// record given either way is both.
TEST(VxPropertyListTest, AttributeBitsInEitherForm) {
    struct Holder : VxObject {
        u32 value = 0;
    } holder;
    VxPropertyList list;
    // 0x30000 is 0x3 shifted up by 16 bits, which is where a record keeps its attributes above the
    // type code.
    const u32 forms[] = {VxProperty::ATTR_READONLY | VxProperty::ATTR_NOSAVE, 0x30000u};
    for (const u32 attr : forms) {
        VxProperty* p = list.addMember<VX_TYPE_U32>(&holder, "value", &holder.value, attr);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getAttr(), 0x3u) << std::hex << attr;
        // The placed form must not leak into the type code that shares the word.
        EXPECT_EQ(p->getType(), static_cast<u32>(VX_TYPE_U32));
    }
    // An accessor adds its own bit to what it is given in the placed form.
    struct Owner : VxObject {
        u32 get() const { return 7; }
    } owner;
    // In the placed form 0x820000 stands for 0x82, and the accessor bit must be merged after
    // shifting, not added at the wrong place.
    VxProperty* a = list.addAccessor<VX_TYPE_U32, &Owner::get>(&owner, "seven", 0x820000u);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getAttr(), VxProperty::ATTR_ACCESSOR | VxProperty::ATTR_NOSAVE);
    list.release();
}

TEST(VxPropertyTypeTest, NameAndWidthTable) {
    struct Case {
        u32 code;
        const char* name;
        u32 width;
    };
    // Codes 128 to 143 are the sixteen custom slots. 144 is just past them: it still reads as
    // custom but has no width.
    for (const Case& c :
         {Case{0, "undefined", 0}, Case{3, "bool", 1}, Case{14, "string", 4}, Case{23, "property", 40},
          Case{44, "Plane", 16}, Case{53, "ellpsoid", 32}, Case{68, "rect3d_collision", 160}, Case{74, "event64", 0},
          Case{75, "custom", 0}, Case{128, "custom", 4}, Case{143, "custom", 4}, Case{144, "custom", 0}}) {
        EXPECT_STREQ(vxPropertyTypeName(c.code), c.name) << c.code;
        EXPECT_EQ(vxPropertyTypeWidth(c.code), c.width) << c.code;
    }
    // The name custom belongs to code 75 as well as to the slots; the look-up gives the first
    // slot, 128.
    EXPECT_EQ(VxProperty::getTypeByName("custom"), 128u);
    EXPECT_EQ(VxProperty::getTypeByName("Plane"), 44u);
    // Names are compared with case, so the lower-case spelling is unknown and gives 0, the code of
    // undefined.
    EXPECT_EQ(VxProperty::getTypeByName("plane"), 0u);
    EXPECT_EQ(VxProperty::getTypeByName("event64"), 74u);
    EXPECT_EQ(VxProperty::getTypeByName(""), 0u);
    EXPECT_EQ(VxProperty::getTypeByName(nullptr), 0u);
    for (u32 code = 0; code < VX_TYPE_BUILTIN_COUNT; ++code)
        EXPECT_EQ(VxProperty::getTypeByName(vxPropertyTypeName(code)), code);
}

namespace {
class NamedType : public VxCustomPropertyType {
public:
    // Keeps the pointer and not the text, so the string passed in must outlive the handler.
    explicit NamedType(const char* name) : mName(name) {}
    const char* getName() const override { return mName; }
    u32 read(VxProperty*, VxPropertyTextPair*, u32) override { return 0; }
    void write(VxProperty*, const VxPropertyTextPair*, u32) override {}
    const char* mName;
};
}  // namespace

TEST(VxPropertyTypeTest, CustomTypesTakeSlotsAndUnknownCodesReadAsUnknown) {
    std::vector<std::unique_ptr<NamedType>> handlers;
    std::vector<std::string> names;
    // All names are in place before the first pointer is taken: growing the vector later could
    // move the strings and leave the handlers with stale pointers.
    for (int i = 0; i < 17; ++i) names.push_back("testtype" + std::to_string(i));
    u32 registered = 0;
    for (const auto& n : names) {
        handlers.push_back(std::make_unique<NamedType>(n.c_str()));
        if (registerCustomPropertyType(handlers.back().get())) ++registered;
    }
    // The limit is an upper bound because other handlers in the process may already hold slots.
    EXPECT_LE(registered, kVxCustomTypeSlots);
    EXPECT_FALSE(registerCustomPropertyType(handlers.back().get()));  // no seventeenth slot
    ASSERT_GE(registered, 1u);

    NamedType* first = handlers[0].get();
    EXPECT_EQ(findCustomPropertyType("testtype0"), first);
    u32 code = vxCustomPropertyTypeCode("testtype0");
    EXPECT_EQ(getCustomPropertyType(code), first);

    int dummy = 0;
    VxProperty p;
    p.initCustom(nullptr, "mRef", "testtype0", &dummy, 0, 0);
    EXPECT_EQ(p.getType(), code);
    EXPECT_STREQ(p.getTypeName(), "custom");
    p.initCustom(nullptr, "mRef", "no such type", &dummy, 0, 0);
    // An unknown name does not fail; the record falls back to the first custom code.
    EXPECT_EQ(p.getType(), 128u);

    EXPECT_EQ(findCustomPropertyType("no such type"), nullptr);
    // 127 and 144 lie directly on either side of the slot range and must not index the table.
    EXPECT_EQ(getCustomPropertyType(127), nullptr);
    EXPECT_EQ(getCustomPropertyType(144), nullptr);
    EXPECT_EQ(getCustomPropertyType(0xFFFF), nullptr);

    // Includes the handlers that found no slot, so unregistering one of those must be harmless.
    // All must be gone before the vector deletes them.
    for (auto& h : handlers) unregisterCustomPropertyType(h.get());
    EXPECT_EQ(findCustomPropertyType("testtype0"), nullptr);
}

TEST(VxPropertyPoolTest, FirstBlockThenBlocksOf1024AndReturnedRecordsFirst) {
    // The pool is shared by all lists in the process, so the test first drops the extra blocks
    // left by earlier ones.
    VxPropertyList::freePoolBlocks();
    ASSERT_EQ(VxPropertyList::getPoolBlockCount(), 0u);

    // Take every returned record, then the rest of the first block.
    VxPropertyList list;
    const u32 returned = VxPropertyList::getPoolFreeCount();
    // Returned records are handed out first, so they have to be used up before the fresh part of
    // the first block is reached.
    for (u32 i = 0; i < returned; ++i) list.add(marker("r"));
    EXPECT_EQ(VxPropertyList::getPoolFreeCount(), 0u);
    VxProperty* p = nullptr;
    u32 taken = returned;
    // The number of first-block records already handed out is not known here, so the loop runs
    // until a block is opened. The bound of twice the first block's size ends it if that never
    // happens.
    while (VxPropertyList::getPoolBlockCount() == 0 && taken < 2 * VxPropertyList::kFirstBlockRecords) {
        p = list.add(marker("n"));
        ++taken;
    }
    ASSERT_EQ(VxPropertyList::getPoolBlockCount(), 1u);
    // Every record of the first block is in the list: the one that opened
    // the block is the 8193rd.
    u32 inFirst = 0;
    for (VxProperty* r = list.getHead(); r; r = r->getNext()) inFirst += VxPropertyList::isFirstBlockRecord(r);
    EXPECT_EQ(inFirst, VxPropertyList::kFirstBlockRecords);
    // p is the record whose request opened the new block, so it is that block's first one.
    EXPECT_FALSE(VxPropertyList::isFirstBlockRecord(p));

    // The block holds 1024 records side by side; the 1025th opens another.
    VxProperty* blockStart = p;
    // Starts at 1 because p already took place 0; each further record must sit directly after the
    // one before it.
    for (u32 i = 1; i < VxPropertyList::kBlockRecords; ++i) EXPECT_EQ(list.add(marker("b")), blockStart + i);
    EXPECT_EQ(VxPropertyList::getPoolBlockCount(), 1u);
    list.add(marker("c"));
    EXPECT_EQ(VxPropertyList::getPoolBlockCount(), 2u);

    // Returned records are handed out before new ones, last returned first.
    const u32 total = list.getCount();
    // Release returns the records from the newest to the oldest, so this one is returned last and
    // handed out first.
    VxProperty* oldest = list.getLast();
    list.release();
    EXPECT_EQ(VxPropertyList::getPoolFreeCount(), total);
    VxPropertyList again;
    EXPECT_EQ(again.add(marker("again")), oldest);
    EXPECT_EQ(VxPropertyList::getPoolBlockCount(), 2u);
    again.release();

    // Shutdown frees the blocks; only first-block records stay on the free list.
    VxPropertyList::freePoolBlocks();
    EXPECT_EQ(VxPropertyList::getPoolBlockCount(), 0u);
    // The list held the entire first block before its release, so all of those records are free
    // now. Any record of a freed block left on the free list would point to memory that is gone.
    EXPECT_EQ(VxPropertyList::getPoolFreeCount(), VxPropertyList::kFirstBlockRecords);
    VxPropertyList after;
    EXPECT_TRUE(VxPropertyList::isFirstBlockRecord(after.add(marker("after"))));
}

namespace {
// An allocator that has nothing to give.
class RefusingAllocator : public VxAllocator {
public:
    using VxAllocator::alloc;
    // Hides the inherited overloads of the same name, which is why the using declaration is
    // needed.
    void* alloc(u32, u32, u32, u32) override { return nullptr; }
    void free(void*) override {}
    u32 getSize(const void*) override { return 0; }
};
}  // namespace

TEST(VxPropertyPoolDeathTest, FailedBlockAllocationIsFatal) {
    // This style runs the test body again in a new process, so the child starts without this
    // process's pool or threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The category and allocator changes happen in the child and do not reach other tests. The
    // loop asks for four times the first block's records, so a new block is needed and refused.
    // The exit code must be 1 and the error output must contain the given words.
    EXPECT_EXIT(
        {
            static RefusingAllocator refusing;
            constexpr u32 kSpareCategory = 63;
            VxPropertyList::DTI.setCategory(kSpareCategory);
            setCategoryAllocator(kSpareCategory, &refusing);
            VxPropertyList list;
            for (u32 i = 0; i < 4 * VxPropertyList::kFirstBlockRecords; ++i) list.add(marker("x"));
        },
        ::testing::ExitedWithCode(1), "property records");
}

TEST(VxAllocatorPropertiesTest, BlockAllocatorListsItsFieldsAndFigures) {
    VxBlockAllocator b;
    // 1 << 20 is 1048576 bytes. The allocator reports 1044480 as its total, 4096 less, which makes
    // 1020 blocks of 1024.
    ASSERT_TRUE(b.init("Blocks", 0, 1 << 20, 0));
    // Ten bytes still use a whole block, which is why the used figure below is 1024.
    void* block = b.alloc(10, 16);
    VxPropertyList list;
    b.registerProperties(&list);
    EXPECT_EQ(namesInOrder(list),
              (std::vector<std::string>{"mName", "mType", "mAttr", "mTotalSize", "mUsedSize", "mMaxUsedSize", "Total",
                                        "Used", "Avail", "Map", "mBlockNum", "mBlockSize", "mEmptyPt"}));
    EXPECT_STREQ(list.findByName("mName")->getString(), "Blocks");
    EXPECT_TRUE(list.findByName("mName")->hasAttr(VxProperty::ATTR_READONLY | VxProperty::ATTR_NOSAVE));
    EXPECT_EQ(list.findByName("mAttr")->getAttr(), 0u);
    EXPECT_EQ(list.findByName("Total")->getU64(), 1044480u);
    EXPECT_EQ(list.findByName("Used")->getU64(), 1024u);
    EXPECT_EQ(list.findByName("Avail")->getU64(), 1044480u - 1024u);
    EXPECT_FALSE(list.findByName("Avail")->setU64(5));  // no setter
    VxProperty* map = list.findByName("Map");
    EXPECT_TRUE(map->isAccessor());
    EXPECT_EQ(map->getU32(), 1024u);
    EXPECT_TRUE(map->setU32(7));  // accepted and ignored
    // The setter of Map must not reach the counters, although its getter reports the same figure
    // as mUsedSize.
    EXPECT_EQ(b.mUsedSize, 1024u);
    // One of the 1020 blocks is taken, which leaves 1019.
    EXPECT_EQ(list.findByName("mEmptyPt")->getU32(), 1019u);
    EXPECT_EQ(list.findByName("mType")->getU16(), 0u);
    b.free(block);
}

}  // namespace property_test
