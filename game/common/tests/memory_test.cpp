// The program's memory set-up. Each test runs in a child process: the heaps
// and the categories are the process's own and are never given back.

#include <gtest/gtest.h>
#include <stdlib.h>

#include "engine/core/VxAllocator.h"
#include "engine/core/VxCategoryPrefixTable.h"
#include "engine/core/VxDTI.h"
#include "engine/core/VxMemory.h"
#include "engine/core/VxString.h"
#include "engine/scene/uCoord.h"
#include "game/common/QelMemory.h"
#include "game/common/QelSystemTable.h"
#include "game/common/sQelMain.h"

// Stand-ins with the names the table knows but no class of this test has.
class TestEffectBase : public cUnit {
    // Together with TestEffect this forms the chain uTestEffect, uBaseEffect, cUnit. The test
    // expects 18 for it and not the 12 of cUnit, so the nearer ancestor decides.
    VX_DTI_DECLARE(TestEffectBase)
};
class TestEffect : public TestEffectBase {
    VX_DTI_DECLARE(TestEffect)
};
class TestUuid : public VxObject {
    VX_DTI_DECLARE(TestUuid)
};
class TestPlainUnit : public uCoord {
    VX_DTI_DECLARE(TestPlainUnit)
};

// The quoted name is what the class table is searched for, not the C++ name. Only the DTI objects
// are used, so the classes can be marked abstract and are never created.
VX_DTI_DEFINE_NAMED(TestEffectBase, "uBaseEffect", cUnit, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE_NAMED(TestEffect, "uTestEffect", TestEffectBase, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE_NAMED(TestUuid, "cUUID", VxObject, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE_NAMED(TestPlainUnit, "uTestPlainUnit", uCoord, VxDTI::ATTR_ABSTRACT);

namespace {

// A category without an allocator gives a string and not null, so the result can go straight into
// strcmp.
const char* heapName(u32 category) {
    VxAllocator* a = getCategoryAllocator(category);
    return a ? a->getName() : "";
}

// Ends the child with code 3, which the parent's ExitedWithCode(0) rejects, since a gtest
// expectation failing in the child would not be recorded in the parent. The do-while makes it one
// statement, so it can be the body of a loop without braces.
#define CHILD_CHECK(cond)                                                                                              \
    do {                                                                                                               \
        if (!(cond)) {                                                                                                 \
            fprintf(stderr, "failed: %s (line %d)\n", #cond, __LINE__);                                                \
            _exit(3);                                                                                                  \
        }                                                                                                              \
    } while (0)

TEST(QelMemoryTest, TheClassTableHoldsEveryRowInFillOrder) {
    VxCategoryPrefixTable table(kQelClassTableCapacity);
    EXPECT_EQ(fillQelClassTable(&table), 204u);
    // First rows win: the two names that stand twice with different
    // categories resolve to the first.
    EXPECT_EQ(table.find("cUUID"), 6);
    EXPECT_EQ(table.find("VxFCurve"), 10);
    EXPECT_EQ(table.find("sMain"), 0);
    EXPECT_EQ(table.find("cSystem"), 11);
    EXPECT_EQ(table.find("cQelStringInfo"), 12);
    EXPECT_EQ(table.find("cQelSharedMemoryTestModeRight"), 16);
    EXPECT_EQ(table.find("nGUISample::Control"), 19);
    // Lookup distinguishes upper and lower case: the same name with its capitals gave 12 above.
    EXPECT_EQ(table.find("cqelstringinfo"), VxCategoryPrefixTable::kNotFound);
}

void checkClassCategories() {
    {
        // Has to come first, because it sets up the categories and heaps that the checks below ask
        // about.
        setupMemory();
        CHILD_CHECK(getAllocatorCategoryCount() == 22);
        CHILD_CHECK(strcmp(getAllocatorCategoryName(21), "TEST_UNIT") == 0);
        // A unit class without a row of its own, through cUnit.
        CHILD_CHECK(TestPlainUnit::DTI.getCategory() == 12);
        CHILD_CHECK(strcmp(heapName(TestPlainUnit::DTI.getCategory()), "Unit") == 0);
        // An effect unit through EFFECT, which shares the Unit heap.
        CHILD_CHECK(TestEffect::DTI.getCategory() == 18);
        CHILD_CHECK(strcmp(heapName(18), "Unit") == 0);
        // The main system through "sMain", although sMain is a cSystem.
        CHILD_CHECK(sQelMain::DTI.getCategory() == 0);
        CHILD_CHECK(getCategoryAllocator(0) == getDefaultAllocator());
        CHILD_CHECK(TestUuid::DTI.getCategory() == 6);
        // _exit leaves without running static destructors, so nothing is torn down while the heaps
        // are still in use.
        _exit(0);
    }
}

TEST(QelMemoryTest, ClassesLandOnTheHeapsOfTheirRowsOrTheirAncestorsRows) {
    // The empty pattern accepts whatever the child prints, so the exit code alone decides.
    EXPECT_EXIT(checkClassCategories(), testing::ExitedWithCode(0), "");
}

void checkHeaps() {
    {
        setupMemory();
        const struct {
            u32 category;
            const char* heap;
        } kHeaps[] = {
            {1, "Global"},   {5, "Temp"},     {10, "Resource"},    {11, "System"},
            {12, "Unit"},    {13, "Area"},    {3, "Array/String"}, {4, "Collision"},
            {15, "Physics"}, {8, "Resource"}, {14, "Resource"},    {16, "System"},
            {17, "Unit"},    {18, "Unit"},    {19, "Unit"},        {2, "Array/String"},
        };
        for (const auto& h : kHeaps) {
            if (strcmp(heapName(h.category), h.heap) != 0) {
                fprintf(stderr, "category %u on %s\n", h.category, heapName(h.category));
                _exit(3);
            }
        }
        // These six and the sixteen above cover all 22 categories. Category 21 is still on the
        // default allocator at this point; this check must stay ahead of the main system's
        // construction below, which moves it.
        for (u32 c : {0u, 6u, 7u, 9u, 20u, 21u}) CHILD_CHECK(getCategoryAllocator(c) == getDefaultAllocator());
        CHILD_CHECK(VxString::getHeap() == getCategoryAllocator(2));
        VxString s;
        s.assign("on the string heap");
        CHILD_CHECK(strcmp(s.getText(), "on the string heap") == 0);
        // The main system's construction puts TEST_UNIT on the Unit heap.
        u32 count = 0;
        const QelSystemRow* table = getQelSystemTable(&count);
        const QelSystemRow* step = nullptr;
        for (u32 i = 0; i < count; ++i)
            if (strcmp(table[i].mName, "TestUnitHeap") == 0) step = &table[i];
        CHILD_CHECK(step != nullptr);
        {
            // A table of just this one row is enough to run the step, and no build is needed for
            // it. Afterwards category 21 shares the allocator of category 12, the Unit heap.
            sQelMain main(step, 1, nullptr);
            CHILD_CHECK(getCategoryAllocator(21) == getCategoryAllocator(12));
        }
        _exit(0);
    }
}

// The nine are the different names in the list: Global, Temp, Resource, System, Unit, Area,
// Array/String, Collision and Physics.
TEST(QelMemoryTest, NineHeapsAndTheSharedCategories) { EXPECT_EXIT(checkHeaps(), testing::ExitedWithCode(0), ""); }

}  // namespace

#undef CHILD_CHECK
