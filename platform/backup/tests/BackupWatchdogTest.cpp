/*
 * Checks when the watchdog arms, expires, re-arms and stops. Most tests move a manual clock and
 * call poll() themselves, so they hit exact milliseconds without sleeping. The last one leaves the
 * polling to the monitor thread on the ordinary clock and waits for its message.
 */
#include "platform/backup/BackupWatchdog.h"
#include "platform/time/Clock.h"

#include "BackupTestSupport.h"

#include <gtest/gtest.h>

using backup_test::LogCapture;
using platform::BackupWatchdog;

namespace {

constexpr int kRunning = BackupWatchdog::kStatusRunning;
constexpr int kExpired = BackupWatchdog::kStatusExpired;

// A watchdog on a manual clock, polled by the test.
class ManualWatchdog : public ::testing::Test {
protected:
    void SetUp() override { platform::installClock(&mClock); }
    // The installed clock is shared by the process, so it is taken out before mClock is destroyed.
    void TearDown() override { platform::installClock(nullptr); }

    platform::ManualClock mClock;
    LogCapture mLog;
};

}  // namespace

TEST_F(ManualWatchdog, IsNotArmedUntilTheFirstClear) {
    BackupWatchdog w(100, BackupWatchdog::Expiry::Log, false);
    EXPECT_EQ(w.status(), 0);
    mClock.advanceMs(100000);
    EXPECT_FALSE(w.poll());
    EXPECT_EQ(w.status(), 0);
    EXPECT_EQ(mLog.count(), 0u);
}

TEST_F(ManualWatchdog, ExpiresOncePerMissedTimeOut) {
    BackupWatchdog w(100, BackupWatchdog::Expiry::Log, false);
    ASSERT_TRUE(w.clear());
    EXPECT_EQ(w.status(), kRunning);
    mClock.advanceMs(99);
    EXPECT_FALSE(w.poll());
    // Clears in time keep it from expiring however long it runs.
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(w.clear());
        mClock.advanceMs(99);
        ASSERT_FALSE(w.poll());
    }
    // The last clear was 99 ms ago; this makes it exactly 100, which already counts as expired.
    mClock.advanceMs(1);
    EXPECT_TRUE(w.poll());
    EXPECT_EQ(w.status(), kRunning | kExpired);
    EXPECT_EQ(mLog.countContaining("watchdog expired"), 1u);
    mClock.advanceMs(1000);
    // The missed time-out was reported, and only a new clear() allows another report.
    EXPECT_FALSE(w.poll());
    EXPECT_EQ(mLog.count(), 1u);

    // A clear re-arms; the expiry stays in the status until stop().
    ASSERT_TRUE(w.clear());
    EXPECT_EQ(w.status(), kRunning | kExpired);
    mClock.advanceMs(100);
    EXPECT_TRUE(w.poll());
    EXPECT_EQ(mLog.count(), 2u);
}

TEST_F(ManualWatchdog, StopDisarmsAndForgets) {
    // With Abort, a stop() that failed to disarm would end the test process at the poll below.
    BackupWatchdog w(100, BackupWatchdog::Expiry::Abort, false);
    ASSERT_TRUE(w.clear());
    mClock.advanceMs(50);
    ASSERT_TRUE(w.stop());
    EXPECT_EQ(w.status(), 0);
    mClock.advanceMs(100000);
    EXPECT_FALSE(w.poll());
    EXPECT_EQ(mLog.count(), 0u);
}

TEST_F(ManualWatchdog, CountsAcrossTheMillisecondWrap) {
    BackupWatchdog w(100, BackupWatchdog::Expiry::Log, false);
    // 64 ms before the 32-bit counter wraps: 99 ms later it reads 35.
    mClock.setMs(0xFFFFFFC0u);
    ASSERT_TRUE(w.clear());
    mClock.advanceMs(99);  // past the wrap
    EXPECT_FALSE(w.poll());
    mClock.advanceMs(1);
    EXPECT_TRUE(w.poll());
}

TEST_F(ManualWatchdog, AbortEndsTheProcess) {
    // The threadsafe style runs the test program afresh for the child instead of going on from a
    // bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pattern is matched against the child's stderr, so the capture's sink is removed first to
    // let the message get there.
    EXPECT_DEATH(
        {
            platform::setBackupLogSink(nullptr);
            BackupWatchdog w(10, BackupWatchdog::Expiry::Abort, false);
            w.clear();
            mClock.advanceMs(10);
            w.poll();
        },
        "watchdog expired");
}

TEST(BackupWatchdogMonitor, ItsThreadNoticesAMissedClear) {
    LogCapture log;
    BackupWatchdog w(20, BackupWatchdog::Expiry::Log, true);
    ASSERT_TRUE(w.clear());
    ASSERT_TRUE(log.waitFor(1, testing_wait::kPatienceMs));
    // The thread polls every 5 ms, yet a single missed clear stays a single message.
    EXPECT_EQ(log.countContaining("watchdog expired"), 1u);
    EXPECT_EQ(w.status(), kRunning | kExpired);
}
