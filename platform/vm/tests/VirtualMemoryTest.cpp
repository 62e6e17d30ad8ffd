/*
 * Checks reserving, committing, decommitting and releasing from the caller's side, including
 * zeroed pages, refused arguments, faults on inaccessible pages and the commit fault hook. Sizes
 * are multiples of pageSize(), so the expectations do not depend on one page size. The hook is
 * process-wide, so the test that sets it runs in a fixture that clears it.
 */
#include "platform/vm/VirtualMemory.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <atomic>

namespace vm = platform::vm;

namespace {

std::atomic<size_t> gRefusedSize{0};

bool refuseLarge(size_t size) {
    // Two pages still pass and three are refused. A size that passes leaves gRefusedSize as it
    // was.
    if (size <= 2 * vm::pageSize()) return false;
    gRefusedSize = size;
    return true;
}

// Clears the fault hook whatever the test's outcome.
class FaultHookTest : public testing::Test {
protected:
    void TearDown() override { vm::setCommitFaultHook(nullptr); }
};

}  // namespace

TEST(VirtualMemory, ReserveCommitWriteDecommitRelease) {
    const size_t page = vm::pageSize();
    ASSERT_GE(page, 4096u);
    ASSERT_EQ(page & (page - 1), 0u);

    char* base = static_cast<char*>(vm::reserve(16 * page - 100));  // rounded to 16 pages
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(base) % page, 0u);

    // A range straddling a page boundary commits both pages.
    ASSERT_TRUE(vm::commit(base + page + page / 2, page));
    // The range ran from the middle of page 1 to the middle of page 2, so both whole pages must
    // now be usable.
    char* p = base + page;
    for (size_t i = 0; i < 2 * page; ++i) EXPECT_EQ(p[i], 0) << i;
    memset(p, 0xAB, 2 * page);
    EXPECT_EQ(static_cast<unsigned char>(p[2 * page - 1]), 0xAB);

    // The 0xAB bytes written above make the zero check below meaningful: only dropped memory can
    // read zero again.
    ASSERT_TRUE(vm::decommit(p, 2 * page));
    ASSERT_TRUE(vm::commit(p, 2 * page));
    bool zero = true;
    for (size_t i = 0; i < 2 * page; ++i) zero = zero && p[i] == 0;
    EXPECT_TRUE(zero);  // memory came back fresh

    EXPECT_TRUE(vm::commit(base + 15 * page, page));  // the last page
    EXPECT_FALSE(vm::commit(base + 15 * page, page + 1));  // one byte past the end
    EXPECT_FALSE(vm::commit(base - page, page));

    EXPECT_TRUE(vm::release(base));
    EXPECT_FALSE(vm::release(base));  // already gone
    EXPECT_FALSE(vm::commit(base, page));
}

TEST(VirtualMemory, ReleaseAndCommitRefuseMemoryTheyDidNotReserve) {
    const size_t page = vm::pageSize();
    char* base = static_cast<char*>(vm::reserveCommit(4 * page));
    ASSERT_NE(base, nullptr);
    // Touching the first and last byte shows that the whole range came back committed.
    base[0] = 1;
    base[4 * page - 1] = 2;

    int onStack = 0;
    static char inData[64];
    // release looks for an exact base, whereas commit and decommit take any range inside a
    // reservation.
    EXPECT_FALSE(vm::release(base + page));  // inside, but not the base
    EXPECT_FALSE(vm::release(&onStack));
    EXPECT_FALSE(vm::release(inData));
    EXPECT_FALSE(vm::commit(inData, sizeof inData));
    EXPECT_FALSE(vm::decommit(inData, sizeof inData));
    EXPECT_EQ(base[0], 1);  // still ours
    EXPECT_TRUE(vm::release(base));
}

TEST(VirtualMemory, DegenerateArgumentsFail) {
    const size_t page = vm::pageSize();
    EXPECT_EQ(vm::reserve(0), nullptr);
    EXPECT_EQ(vm::reserveCommit(0), nullptr);
    EXPECT_EQ(vm::reserve(SIZE_MAX), nullptr);  // rounding would wrap
    // The smallest size whose rounding overflows; one byte less still rounds to a whole number of
    // pages.
    EXPECT_EQ(vm::reserve(SIZE_MAX - page + 2), nullptr);
    EXPECT_EQ(vm::reserveCommit(SIZE_MAX), nullptr);
    EXPECT_FALSE(vm::release(nullptr));
    EXPECT_FALSE(vm::commit(nullptr, page));
    EXPECT_FALSE(vm::decommit(nullptr, page));

    void* base = vm::reserve(page);
    ASSERT_NE(base, nullptr);
    EXPECT_FALSE(vm::commit(base, 0));
    EXPECT_FALSE(vm::decommit(base, 0));
    EXPECT_FALSE(vm::commit(base, SIZE_MAX));
    EXPECT_TRUE(vm::release(base));
}

TEST(VirtualMemoryDeathTest, PagesNotCommittedAreInaccessible) {
    // This style runs the test program afresh for the death check, so the child repeats the
    // mapping steps before it reaches the faulting write.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const size_t page = vm::pageSize();
    char* base = static_cast<char*>(vm::reserve(2 * page));
    ASSERT_NE(base, nullptr);
    ASSERT_TRUE(vm::commit(base, 2 * page));
    base[page] = 1;
    // One byte is enough to decommit the whole second page.
    ASSERT_TRUE(vm::decommit(base + page, 1));
    base[0] = 2;  // the first page stays committed
    // The volatile access keeps the compiler from dropping a store whose value is never read.
    EXPECT_DEATH(static_cast<volatile char*>(base)[page] = 3, "");
    EXPECT_TRUE(vm::release(base));
}

TEST_F(FaultHookTest, HookRefusesCommitsUntilCleared) {
    const size_t page = vm::pageSize();
    vm::setCommitFaultHook(refuseLarge);
    char* base = static_cast<char*>(vm::reserve(8 * page));  // reserving is not committing
    ASSERT_NE(base, nullptr);

    EXPECT_TRUE(vm::commit(base, 2 * page));
    EXPECT_FALSE(vm::commit(base, 2 * page + 1));  // three pages
    // The hook was given the rounded size, not the 2 * page + 1 that was asked for.
    EXPECT_EQ(gRefusedSize, 3 * page);
    EXPECT_EQ(vm::reserveCommit(4 * page), nullptr);
    EXPECT_EQ(gRefusedSize, 4 * page);
    void* small = vm::reserveCommit(page);
    EXPECT_NE(small, nullptr);

    vm::setCommitFaultHook(nullptr);
    // The refused commit left the reservation intact, so the same base can now be committed in
    // full.
    EXPECT_TRUE(vm::commit(base, 8 * page));
    void* big = vm::reserveCommit(4 * page);
    EXPECT_NE(big, nullptr);
    EXPECT_TRUE(vm::release(big));
    EXPECT_TRUE(vm::release(small));
    EXPECT_TRUE(vm::release(base));
}
