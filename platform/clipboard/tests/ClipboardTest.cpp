/*
 * Drives the clipboard through its public functions: opening and closing, changes refused while
 * closed, and blocks held in place by locks. The store belongs to the whole process, so blocks and
 * locks would carry over from one test to the next without the fixture's reset.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/clipboard/Clipboard.h"

namespace cb = platform::clipboard;

namespace {

// Every test starts and ends with a closed, empty clipboard.
class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        // The result is ignored because false just means it was closed already. Closing also drops
        // locks left by a test that stopped early; with those held, empty would refuse.
        cb::close();
        ASSERT_TRUE(cb::open());
        ASSERT_TRUE(cb::empty());
        ASSERT_TRUE(cb::close());
    }
};

std::string locked(uint32_t format) {
    size_t size = 99;
    const void* p = cb::lock(format, &size);
    if (!p) return "<none>";
    // The bytes are copied before the unlock, after which the block may be replaced.
    std::string s(static_cast<const char*>(p), size);
    EXPECT_TRUE(cb::unlock(format));
    return s;
}

}  // namespace

TEST_F(ClipboardTest, OneUserAtATime) {
    EXPECT_FALSE(cb::isOpen());
    EXPECT_FALSE(cb::close());
    EXPECT_TRUE(cb::open());
    EXPECT_TRUE(cb::isOpen());
    EXPECT_FALSE(cb::open());
    EXPECT_TRUE(cb::close());
    EXPECT_FALSE(cb::isOpen());
}

TEST_F(ClipboardTest, ChangesOnlyWhileOpen) {
    EXPECT_FALSE(cb::setData(1, "abc", 3));
    EXPECT_FALSE(cb::empty());
    size_t size = 7;
    EXPECT_EQ(cb::lock(1, &size), nullptr);
    EXPECT_EQ(size, 0u);

    ASSERT_TRUE(cb::open());
    EXPECT_TRUE(cb::setData(1, "abc", 3));
    EXPECT_TRUE(cb::setData(13, "", 0));
    // Null data with a size of 4 is refused and leaves no block, unlike the empty block stored
    // under 13.
    EXPECT_FALSE(cb::setData(2, nullptr, 4));
    EXPECT_TRUE(cb::close());

    // The blocks outlive the session, and are read in the next one.
    EXPECT_TRUE(cb::hasData(1));
    EXPECT_TRUE(cb::hasData(13));
    EXPECT_FALSE(cb::hasData(2));
    EXPECT_EQ(cb::lock(1, &size), nullptr);
    ASSERT_TRUE(cb::open());
    EXPECT_EQ(locked(1), "abc");
    EXPECT_EQ(locked(13), "");
    EXPECT_EQ(locked(2), "<none>");
    EXPECT_TRUE(cb::setData(1, "xy", 2));
    EXPECT_EQ(locked(1), "xy");
    EXPECT_TRUE(cb::empty());
    EXPECT_FALSE(cb::hasData(1));
    EXPECT_TRUE(cb::close());
}

TEST_F(ClipboardTest, LockedBlocksStayInPlace) {
    ASSERT_TRUE(cb::open());
    ASSERT_TRUE(cb::setData(7, "hello", 5));
    size_t size = 0;
    const void* p = cb::lock(7, &size);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(cb::setData(7, "other", 5));
    EXPECT_FALSE(cb::empty());
    EXPECT_TRUE(cb::setData(8, "fine", 4));  // other formats are not held
    EXPECT_EQ(std::string(static_cast<const char*>(p), size), "hello");
    EXPECT_TRUE(cb::unlock(7));
    // One lock allows one unlock; the second finds the count at zero.
    EXPECT_FALSE(cb::unlock(7));
    EXPECT_TRUE(cb::empty());

    // Closing releases what is still locked.
    ASSERT_TRUE(cb::setData(7, "again", 5));
    // This lock has no unlock on purpose: empty succeeds after the reopening only if close cleared
    // the count.
    ASSERT_NE(cb::lock(7, &size), nullptr);
    EXPECT_TRUE(cb::close());
    ASSERT_TRUE(cb::open());
    EXPECT_TRUE(cb::empty());
    EXPECT_TRUE(cb::close());
}
