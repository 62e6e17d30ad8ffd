/*
 * Checks the interlocked operations in two ways. One test runs them on a single thread and pins
 * down what each call returns, every step starting from the value the previous one left. The other
 * has four threads change the same variables at once and compares the totals after the joins, when
 * nothing writes any more.
 */
#include "platform/sys/Atomic.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace platform;

TEST(Atomic, ResultsFollowTheInterlockedConventions) {
    volatile int32_t a = 5;
    EXPECT_EQ(interlockedIncrement(&a), 6);  // new value
    EXPECT_EQ(interlockedDecrement(&a), 5);
    EXPECT_EQ(interlockedExchange(&a, 9), 5);  // initial value
    EXPECT_EQ(interlockedExchangeAdd(&a, -4), 9);  // initial value
    EXPECT_EQ(a, 5);
    EXPECT_EQ(interlockedCompareExchange(&a, 7, 4), 5);  // no match: unchanged
    EXPECT_EQ(a, 5);
    EXPECT_EQ(interlockedCompareExchange(&a, 7, 5), 5);  // match: stored
    EXPECT_EQ(a, 7);

    volatile int32_t low = INT32_MIN;
    EXPECT_EQ(interlockedDecrement(&low), INT32_MAX);  // wraps like the hardware

    // These values need more than 32 bits, so an operation that handled just the low half would
    // fail: 0x100000001 plus 0x100000000 gives 0x200000001, which must match in full before 1 is
    // stored.
    volatile int64_t b = 0x100000000LL;
    EXPECT_EQ(interlockedIncrement(&b), 0x100000001LL);
    EXPECT_EQ(interlockedExchangeAdd(&b, int64_t(0x100000000LL)), 0x100000001LL);
    EXPECT_EQ(interlockedCompareExchange(&b, int64_t(1), int64_t(0x200000001LL)), 0x200000001LL);
    EXPECT_EQ(b, 1);

    volatile uint32_t u = 0;
    EXPECT_EQ(interlockedDecrement(&u), 0xFFFFFFFFu);

    int x = 0, y = 0;
    int* volatile p = nullptr;
    EXPECT_EQ(interlockedCompareExchange(&p, &x, nullptr), nullptr);
    EXPECT_EQ(p, &x);
    EXPECT_EQ(interlockedCompareExchange(&p, &y, nullptr), &x);  // no match
    EXPECT_EQ(interlockedExchange(&p, &y), &x);
    EXPECT_EQ(p, &y);
}

TEST(Atomic, OperationsStayExactUnderContention) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 50000;
    volatile int32_t count32 = 0;
    volatile int64_t count64 = 0;
    volatile uint32_t sum = 0;
    volatile int64_t casSum = 0;
    volatile int32_t tokens = 0;  // a token passed round by exchange
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&] {
            for (int k = 0; k < kRounds; ++k) {
                interlockedIncrement(&count32);
                interlockedDecrement(&count64);
                interlockedExchangeAdd(&sum, 3u);
                int64_t seen = 0;  // a guess; each failed exchange returns the real value
                for (;;) {
                    // With casSum at 6 and seen at 0, nothing is stored and 6 comes back, so the
                    // next try offers 8 against 6.
                    const int64_t before = interlockedCompareExchange(&casSum, seen + 2, seen);
                    if (before == seen) break;
                    seen = before;
                }
                // Taking the tokens leaves 0 behind, so no two threads hold the same ones. A
                // thread that finds 0 adds just 1, and the total still grows by one per round.
                const int32_t mine = interlockedExchange(&tokens, 0);
                interlockedExchangeAdd(&tokens, mine + 1);
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(count32, kThreads * kRounds);
    EXPECT_EQ(count64, -int64_t(kThreads) * kRounds);
    EXPECT_EQ(sum, 3u * kThreads * kRounds);
    EXPECT_EQ(casSum, 2LL * kThreads * kRounds);
    EXPECT_EQ(tokens, kThreads * kRounds);
}
