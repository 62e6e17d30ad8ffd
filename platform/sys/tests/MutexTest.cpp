#include "platform/sys/Mutex.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using platform::RecursiveMutex;
using platform::ScopedLock;

namespace {

bool tryLockFromOtherThread(RecursiveMutex& m) {
    bool taken = false;
    std::thread t([&] {
        taken = m.tryLock();
        if (taken) m.unlock();
    });
    t.join();
    return taken;
}

}  // namespace

TEST(RecursiveMutex, OwnerRelocksAndOthersWaitUntilEveryLockIsUndone) {
    RecursiveMutex m;
    m.lock();
    ASSERT_TRUE(m.tryLock());  // same thread, second level
    {
        ScopedLock third(m);  // and a third
    }
    EXPECT_FALSE(tryLockFromOtherThread(m));
    m.unlock();
    EXPECT_FALSE(tryLockFromOtherThread(m));  // one level still held
    m.unlock();
    EXPECT_TRUE(tryLockFromOtherThread(m));
}

TEST(RecursiveMutex, ScopedLockSerialisesThreads) {
    RecursiveMutex m;
    long counter = 0;  // plain on purpose: only the lock protects it
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            for (int k = 0; k < 20000; ++k) {
                ScopedLock outer(m);
                ScopedLock inner(m);
                ++counter;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 4 * 20000);
    EXPECT_TRUE(tryLockFromOtherThread(m));
}

// A lock the system refuses is a programming fault: the process stops with
// the call named instead of going on unprotected.
TEST(RecursiveMutexDeathTest, UnlockWithoutHoldingIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            RecursiveMutex m;
            m.unlock();
        },
        "pthread_mutex_unlock failed");
}
