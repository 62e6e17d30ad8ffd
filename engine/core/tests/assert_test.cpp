/*
 * Checks that VX_ASSERT evaluates its condition once and ends the process on failure under
 * QEL_ASSERTS, and otherwise skips the condition entirely.
 */
#include "engine/base/VxAssert.h"

#include <gtest/gtest.h>

namespace assert_test {

TEST(VxAssertDeathTest, ChecksOnlyWhereAssertsAreOn) {
    int evaluated = 0;
    VX_ASSERT(++evaluated == 1);
#if defined(QEL_ASSERTS)
    EXPECT_EQ(evaluated, 1);
    EXPECT_DEATH(VX_ASSERT(evaluated == 2), "assertion failed: evaluated == 2");
#else
    EXPECT_EQ(evaluated, 0);  // not evaluated at all
    VX_ASSERT(evaluated == 2);
#endif
}

}  // namespace assert_test
