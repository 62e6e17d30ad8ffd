#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/core/VxSystemLock.h"
#include "engine/core/VxTextSearch.h"
#include "engine/core/cSystem.h"
#include "engine/core/tests/LockProbe.h"
#include "testing/Eventually.h"

namespace utility_test {

using lockprobe::getsThroughWhileHeld;
using lockprobe::isKeptOutWhileHeld;

TEST(FindTextNoCaseTest, Cases) {
    struct Case {
        const char* text;
        const char* pattern;
        int position;  // -1: no match
    };
    const Case cases[] = {
        {"HELLO WORLD", "world", 6},
        {"hello world", "WORLD", 6},
        {"Hello", "hello", 0},
        {"abcabc", "CA", 2},
        {"aab", "ab", 1},
        {"short", "shorter", -1},
        {"abc", "abd", -1},
        {"abc", "", -1},
        {"", "a", -1},
        {"", "", -1},
        {"x[y]", "[Y]", 1},
        // Bytes of 0x80 and above are compared unchanged: no case folding of
        // the lead or trail bytes of two-byte characters, nor of Latin-1.
        {"\x82\xa0\x82\xa2", "\x82\xa2", 2},
        {"\xc0", "\xe0", -1},
        {"\x83\x41", "\x83\x61", 0},  // trail bytes below 0x80 fold like letters
    };
    for (const Case& c : cases) {
        const char* found = findTextNoCase(c.text, c.pattern);
        if (c.position < 0) {
            EXPECT_EQ(found, nullptr) << c.text << " / " << c.pattern;
        } else {
            EXPECT_EQ(found, c.text + c.position) << c.text << " / " << c.pattern;
        }
    }
    EXPECT_EQ(findTextNoCase(nullptr, "a"), nullptr);
    EXPECT_EQ(findTextNoCase("a", nullptr), nullptr);
}

TEST(VxSystemLockTest, TakenOnlyWhileAFlagIsOn) {
    VxSystemLock lock;
    ASSERT_FALSE(isParallelSection());
    EXPECT_FALSE(lock.isLockAlways());
    EXPECT_FALSE(lock.isActive());
    EXPECT_TRUE(getsThroughWhileHeld(lock));

    lock.setLockAlways(true);
    EXPECT_TRUE(lock.isActive());
    EXPECT_TRUE(isKeptOutWhileHeld(lock));
    lock.setLockAlways(false);

    setParallelSection(true);
    EXPECT_TRUE(lock.isActive());
    EXPECT_TRUE(isKeptOutWhileHeld(lock));
    setParallelSection(false);

    // The owner may take it again.
    lock.setLockAlways(true);
    lock.lock();
    lock.lock();
    lock.unlock();
    lock.unlock();
    lock.setLockAlways(false);
}

TEST(VxSystemLockTest, GuardReleasesWhatItTook) {
    VxSystemLock lock;
    {
        lock.setLockAlways(true);
        VxSystemLock::Guard guard(lock);
        lock.setLockAlways(false);  // switched while held
    }
    // Released although the flag was off at the end: another thread gets it.
    lock.setLockAlways(true);
    std::atomic<bool> entered{false};
    std::thread other([&lock, &entered] {
        VxSystemLock::Guard guard(lock);
        entered = true;
    });
    const bool got = testing_wait::eventually([&] { return entered.load(); });
    if (!got) lock.unlock();  // the guard leaked it: let the other thread finish
    other.join();
    EXPECT_TRUE(got);
    lock.setLockAlways(false);
}

}  // namespace utility_test
