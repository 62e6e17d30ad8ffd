/*
 * Checks both kinds of event: auto-reset, where a set lets one wait through, and manual-reset,
 * where it lets waits through until reset. Helper threads block on the event and count how many
 * were released. Tests that need threads to be blocked already poll waiterCount() before they call
 * set(). A wait of 0 ms serves as a probe for whether a signal is left, and on an auto-reset event
 * it also takes that signal.
 */
#include "platform/sys/Event.h"

#include "platform/sys/tests/Spin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using platform::Event;

namespace {

// Threads blocked in wait() on one event, counting how many came out.
struct Waiters {
    Event& event;
    std::atomic<int> released{0};
    std::vector<std::thread> threads;

    Waiters(Event& e, int n) : event(e) {
        for (int i = 0; i < n; ++i)
            threads.emplace_back([this] {
                if (event.wait(testing_wait::kPatienceMs))  // a bound so a lost release fails, not hangs
                    ++released;
            });
    }
    // Joins even when a failed ASSERT leaves the test early, since destroying a joinable
    // std::thread ends the process. The event must be declared before the Waiters so that it
    // outlives the threads.
    ~Waiters() { joinAll(); }
    void joinAll() {
        for (auto& t : threads)
            if (t.joinable()) t.join();
    }
};

}  // namespace

TEST(Event, AutoResetReleasesExactlyOneWaiterPerSet) {
    Event e(false);
    Waiters w(e, 3);
    ASSERT_TRUE(spinUntil([&] { return e.waiterCount() == 3; }));

    e.set();
    ASSERT_TRUE(spinUntil([&] { return w.released == 1; }));
    EXPECT_EQ(e.waiterCount(), 2u);
    EXPECT_FALSE(e.wait(0));  // the signal went to the waiter, none is left

    // Two sets in a row must free both remaining waiters. They would merge into one signal only if
    // nobody were waiting.
    e.set();
    e.set();
    w.joinAll();
    EXPECT_EQ(w.released, 3);
    EXPECT_FALSE(e.wait(0));
}

TEST(Event, AutoResetStaysSetUntilOneWaitTakesIt) {
    Event e(false);
    e.set();
    e.set();  // sets do not add up
    EXPECT_TRUE(e.wait(0));
    EXPECT_FALSE(e.wait(0));

    Event initially(false, true);
    EXPECT_TRUE(initially.wait(0));
    EXPECT_FALSE(initially.wait(0));

    e.set();
    e.reset();
    EXPECT_FALSE(e.wait(0));
}

TEST(Event, ManualResetReleasesAllWaitersEvenIfResetAtOnce) {
    Event e(true);
    Waiters w(e, 3);
    ASSERT_TRUE(spinUntil([&] { return e.waiterCount() == 3; }));
    e.set();
    e.reset();  // those waiting at set() are released all the same
    w.joinAll();
    EXPECT_EQ(w.released, 3);
    EXPECT_FALSE(e.wait(0));
}

TEST(Event, ManualResetKeepsReleasingUntilReset) {
    Event e(true, true);
    EXPECT_TRUE(e.wait(0));
    EXPECT_TRUE(e.wait(0));
    e.reset();
    EXPECT_FALSE(e.wait(0));
    e.set();
    // No need to wait for these to block: the event stays set, so late arrivals pass as well.
    Waiters w(e, 2);
    w.joinAll();
    EXPECT_EQ(w.released, 2);
    EXPECT_TRUE(e.wait(0));
}

TEST(Event, TimedWaitGivesUpAfterTimeoutOrReturnsOnSet) {
    for (bool manual : {false, true}) {
        SCOPED_TRACE(manual ? "manual" : "auto");
        Event e(manual);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(e.wait(30));
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
        // A wait that timed out must also take itself off the count.
        EXPECT_EQ(e.waiterCount(), 0u);

        std::atomic<bool> result{false};
        std::thread t([&] { result = e.wait(testing_wait::kPatienceMs); });
        ASSERT_TRUE(spinUntil([&] { return e.waiterCount() == 1; }));
        e.set();
        t.join();
        EXPECT_TRUE(result);
    }
}
