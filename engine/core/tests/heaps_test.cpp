/*
 * Tests the start-up step that creates the engine's nine heaps and enters them in the category
 * table, where several categories share one heap. The fixture saves the table before each test and
 * restores it afterwards, since the table is global to the process. One test compares each heap
 * with a table of settings and follows an object through the "Global" heap; the other makes one
 * heap's memory fail and expects the process to exit.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/VxHeaps.h"
#include "engine/core/VxMemory.h"
#include "engine/core/VxScalableAllocator.h"
#include "platform/vm/VirtualMemory.h"

namespace heaps_test {

namespace {
// Creates the heaps for one test and puts the category table back afterwards.
class HeapsTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (u32 i = 0; i < kVxCategoryCount; ++i) mSaved[i] = getCategoryAllocator(i);
    }
    void TearDown() override {
        // The heaps are collected before the table is restored, because afterwards nothing here
        // would point to them. They are deleted last, so the table does not refer to a deleted
        // heap. Going through kVxHeaps rather than all categories keeps a shared heap from being
        // deleted twice.
        VxAllocator* heaps[kVxHeapCount];
        for (u32 i = 0; i < kVxHeapCount; ++i) heaps[i] = getCategoryAllocator(kVxHeaps[i].mCategory);
        for (u32 i = 0; i < kVxCategoryCount; ++i) setCategoryAllocator(i, mSaved[i]);
        for (VxAllocator* heap : heaps) {
            // Entries still on the default allocator were not created by the test, as when
            // createHeaps ran only in a child process.
            if (heap != getDefaultAllocator()) delete heap;
        }
    }
    VxAllocator* mSaved[kVxCategoryCount];
};

// 0xC000000 is 192 << 20, the size of the "Resource" heap alone, so the other heaps are not
// refused.
bool refuseResourceRegion(size_t size) { return size == 0xC000000; }
}  // namespace

TEST_F(HeapsTest, NineHeapsWithTheirSettingsAndSharedCategories) {
    createHeaps();
    struct Expect {
        u32 category;
        const char* name;
        u32 size;
        u16 kind;
        u32 granularity;  // units
        u32 managers;
    } expected[] = {
        {1, "Global", 16 << 20, 0, 4096, 8},      {5, "Temp", 128 << 20, 0, 4096, 8},
        {10, "Resource", 192 << 20, 0, 4096, 8},  {11, "System", 48 << 20, 4, 1, 1},
        {12, "Unit", 96 << 20, 4, 4096, 8},       {13, "Area", 1 << 20, 3, 4096, 8},
        {3, "Array/String", 8 << 20, 3, 4096, 8}, {4, "Collision", 4 << 20, 3, 1, 8},
        {15, "Physics", 16 << 20, 3, 4096, 8},
    };
    for (const Expect& e : expected) {
        VxAllocator* a = getCategoryAllocator(e.category);
        // Checked before the cast: a category left on the default allocator has no heap to
        // inspect.
        ASSERT_NE(a, getDefaultAllocator()) << e.name;
        auto* heap = a->as<VxScalableAllocator>();
        ASSERT_NE(heap, nullptr) << e.name;
        EXPECT_STREQ(heap->getName(), e.name);
        EXPECT_EQ(heap->mTotalSize, e.size) << e.name;
        EXPECT_EQ(heap->getType(), e.kind) << e.name;
        EXPECT_EQ(heap->getAttr(), 6u) << e.name;
        EXPECT_EQ(heap->getGranularity(), e.granularity) << e.name;
        EXPECT_EQ(heap->getManagerCount(), e.managers) << e.name;
        EXPECT_EQ(heap->getPad(), 4u) << e.name;
        EXPECT_EQ(heap->mUsedSize, 0u) << e.name;
        EXPECT_TRUE(heap->ownsMemory());
    }
    struct Share {
        u32 category;
        u32 source;
    } shares[] = {{8, 10}, {14, 10}, {16, 11}, {17, 12}, {18, 12}, {19, 12}, {2, 3}};
    for (const Share& s : shares)
        EXPECT_EQ(getCategoryAllocator(s.category), getCategoryAllocator(s.source)) << s.category;
    // These six, the nine heaps and the seven shares together cover categories 0 to 21, each once.
    for (u32 keeps : {0u, 6u, 7u, 9u, 20u, 21u}) EXPECT_EQ(getCategoryAllocator(keeps), getDefaultAllocator()) << keeps;

    // Plain objects now come from the "Global" heap.
    auto* global = static_cast<VxScalableAllocator*>(getCategoryAllocator(1));
    VxObject* object = new VxObject();
    EXPECT_NE(global->getChunk(object), nullptr);
    EXPECT_GT(global->mUsedSize, 0u);
    // The object has to go before TearDown deletes the heap it lives in.
    delete object;
    EXPECT_EQ(global->mUsedSize, 0u);
    EXPECT_TRUE(global->verify());
}

TEST_F(HeapsTest, AHeapThatCannotBeCreatedEndsTheProgram) {
    // The block runs in a child process, so the fault hook and any heaps vanish with it. If
    // creation wrongly succeeded, the child would exit with 0 and the test would fail; the pattern
    // also requires the heap's name in the error output.
    EXPECT_EXIT(
        {
            platform::vm::setCommitFaultHook(&refuseResourceRegion);
            createHeaps();
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "Resource");
}

}  // namespace heaps_test
