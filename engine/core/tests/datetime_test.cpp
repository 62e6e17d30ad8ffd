/*
 * Checks the conversion between calendar fields, seconds since 1970 and formatted text in a chosen
 * time zone. The zone is process-wide state held in the TZ variable, so the fixture saves it
 * before each test and restores it afterwards, and a test picks its zone before it converts
 * anything. The last test reads the fields from several threads at once, with the zone set before
 * they start.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <time.h>
#include <vector>

#include "engine/core/VxDateTime.h"
#include "engine/core/VxString.h"

namespace datetime_test {

namespace {

// Runs each test in a chosen zone and puts the environment's zone back.
class VxDateTimeTest : public ::testing::Test {
protected:
    // The text is copied because a later setenv may invalidate the pointer that getenv returned.
    // The flag keeps an unset variable apart from an empty one.
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        mHadZone = tz != nullptr;
        if (tz) mZone = tz;
    }
    void TearDown() override {
        if (mHadZone) {
            setenv("TZ", mZone.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        // The C library takes up the restored variable here; changing the environment alone may
        // leave the old zone in force.
        tzset();
    }
    static void useZone(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }

    bool mHadZone = false;
    std::string mZone;
};

// Midnight UTC on that day is 946684800; nine hours, 32400 seconds, earlier gives this value.
constexpr s64 kJst2000 = 946652400;  // 2000-01-01 00:00 at UTC+9

}  // namespace

TEST_F(VxDateTimeTest, LocalDateInAZoneNineHoursEastOfUtc) {
    // In a POSIX zone string the number is what must be added to local time to reach UTC, so -9
    // means nine hours ahead of UTC.
    useZone("JST-9");
    VxDateTime t(2000, 1, 1, 0, 0, 0);
    EXPECT_EQ(t.getTime(), kJst2000);
    EXPECT_EQ(t.getYear(), 2000);
    EXPECT_EQ(t.getMonth(), 1);
    EXPECT_EQ(t.getDay(), 1);
    EXPECT_EQ(t.getHour(), 0);
    EXPECT_EQ(t.getMinute(), 0);
    EXPECT_EQ(t.getSecond(), 0);

    VxDateTime later(2024, 2, 29, 23, 59, 58);
    EXPECT_EQ(later.getTime(), 1709218798);
    EXPECT_EQ(later.getMonth(), 2);
    EXPECT_EQ(later.getDay(), 29);
    EXPECT_EQ(later.getSecond(), 58);

    useZone("UTC0");
    EXPECT_EQ(VxDateTime(1970, 1, 1, 0, 0, 0).getTime(), 0);
    // Fields out of their range roll over, as the calendar conversion does.
    EXPECT_EQ(VxDateTime(1970, 1, 1, 25, 0, 0).getTime(), 25 * 3600);
}

TEST_F(VxDateTimeTest, FormatsLocalTime) {
    useZone("JST-9");
    VxString out("previous");
    // 3723 seconds are 1 hour, 2 minutes and 3 seconds.
    EXPECT_EQ(&formatLocalTime(kJst2000 + 3723, out, "%Y/%m/%d %H:%M:%S"), &out);
    EXPECT_STREQ(out.getText(), "2000/01/01 01:02:03");

    // Longer than 255 characters: nothing fits, the output stays empty.
    std::string pattern(300, 'x');
    formatLocalTime(kJst2000, out, pattern.c_str());
    EXPECT_TRUE(out.isEmpty());
    std::string fits(255, 'y');
    // Exactly 255 characters is the longest result that still comes through whole.
    formatLocalTime(kJst2000, out, fits.c_str());
    EXPECT_EQ(out.getLength(), 255u);

    // A time without a local-time form gives the empty string.
    out = "previous";
    // The year of this time does not fit the int field of the C library's broken-down time.
    formatLocalTime(INT64_MAX, out, "%Y");
    EXPECT_TRUE(out.isEmpty());
    formatLocalTime(kJst2000, out, nullptr);
    EXPECT_TRUE(out.isEmpty());
}

TEST_F(VxDateTimeTest, BreakdownSurvivesAFailedConversion) {
    useZone("UTC0");
    // One day and two hours after the epoch: 2 January, 02:00 in UTC.
    EXPECT_TRUE(setCurrentDateTime(86400 + 7200));
    EXPECT_FALSE(setCurrentDateTime(INT64_MAX));
    VxDateTime t(86400 + 7200);
    EXPECT_EQ(t.getDay(), 2);
    EXPECT_EQ(t.getHour(), 2);
}

TEST_F(VxDateTimeTest, AccessorsAgreeAcrossThreads) {
    useZone("JST-9");
    constexpr int kThreads = 8;
    std::vector<std::thread> threads;
    std::vector<int> wrong(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &wrong] {
            // Each thread reads a different hour of the same day.
            VxDateTime v(kJst2000 + t * 3600 + t * 60 + t);
            for (int i = 0; i < 20000; ++i) {
                // Thread 7 expects 07:07:07. With eight threads the hour stays far from midnight,
                // so the day is 1 for all of them.
                if (v.getHour() != t || v.getMinute() != t || v.getSecond() != t || v.getDay() != 1) ++wrong[t];
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

}  // namespace datetime_test
