/*
 * Checks the counting semaphore: its limit, the clamping of its start values and the waking of
 * waiters. Waits of 0 ms take the units one by one, so the number that succeed before the first
 * failure is the count.
 */
#include "platform/sys/Semaphore.h"

#include "testing/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using platform::Semaphore;

TEST(Semaphore, ReleaseBeyondMaximumIsRefusedAndLeavesTheCount) {
    Semaphore s(1, 3, "LoadSemaphore 0X0000002A");
    EXPECT_STREQ(s.name(), "LoadSemaphore 0X0000002A");

    int32_t previous = -1;
    EXPECT_TRUE(s.release(2, &previous));
    EXPECT_EQ(previous, 1);

    // Set to -1 again to show that a refused release leaves the output alone.
    previous = -1;
    EXPECT_FALSE(s.release(1, &previous));  // 3 + 1 > 3
    EXPECT_EQ(previous, -1);
    EXPECT_FALSE(s.release(0));
    EXPECT_FALSE(s.release(-2));

    for (int i = 0; i < 3; ++i) EXPECT_TRUE(s.wait(0)) << i;
    EXPECT_FALSE(s.wait(0));
}

TEST(Semaphore, OutOfRangeConstructionIsClamped) {
    struct Case {
        int32_t initial, maximum, units;
    };
    // 5 of at most 2 is cut to 2 units, -4 is raised to 0, and a maximum of 0 is raised to 1,
    // which leaves room for the one initial unit.
    for (const Case c : {Case{5, 2, 2}, Case{-4, 2, 0}, Case{1, 0, 1}}) {
        SCOPED_TRACE(testing::Message() << c.initial << "/" << c.maximum);
        Semaphore s(c.initial, c.maximum);
        EXPECT_STREQ(s.name(), "");
        for (int i = 0; i < c.units; ++i) EXPECT_TRUE(s.wait(0));
        EXPECT_FALSE(s.wait(0));
        EXPECT_TRUE(s.release(1));
    }
}

TEST(Semaphore, ReleaseWakesAsManyWaitersAsUnits) {
    Semaphore s(0, 4);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(s.wait(30));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));

    std::atomic<int> taken{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i)
        threads.emplace_back([&] {
            if (s.wait(testing_wait::kPatienceMs)) ++taken;
        });
    // The releases may run before the threads wait: up to 4 units are kept, so none of the 3 is
    // lost.
    EXPECT_TRUE(s.release(2));
    EXPECT_TRUE(s.release(1));
    for (auto& t : threads) t.join();
    EXPECT_EQ(taken, 3);
    EXPECT_FALSE(s.wait(0));
}
