/*
 * Checks the thread wrapper from creation to join, and the helpers that act on the calling thread.
 * Many tests create a thread suspended, change something, resume it and join it, then look at what
 * the entry function recorded about itself. The join comes before the plain fields are read,
 * because it is what makes the other thread's writes visible. Other tests cover timed joins, stack
 * sizes, and priority and processor hints.
 */
#include "platform/sys/Thread.h"

#include "platform/sys/Event.h"
#include "platform/sys/tests/Spin.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

using platform::Event;
using platform::Thread;

namespace {

// Record that probeEntry() fills in from inside the new thread. The test sets resumed just before
// it calls resume(), so an entry that started too early would find it false. The object must
// outlive the thread.
struct Probe {
    std::atomic<bool> resumed{false};
    std::atomic<int> runs{0};
    bool sawResumed = false;
    uint32_t idInside = 0;
    // Linux limits a thread name to 16 bytes with its terminator, so this holds the longest one.
    char nameInside[16] = {};
    int niceInside = 0;
    cpu_set_t affinityInside;
};

void probeEntry(void* arg) {
    Probe* p = static_cast<Probe*>(arg);
    p->sawResumed = p->resumed.load();
    p->idInside = platform::currentThreadId();
    pthread_getname_np(pthread_self(), p->nameInside, sizeof p->nameInside);
    errno = 0;
    // On Linux a 0 here means the calling thread, not the whole process, so this reads the
    // thread's own nice value.
    p->niceInside = getpriority(PRIO_PROCESS, 0);
    sched_getaffinity(0, sizeof p->affinityInside, &p->affinityInside);
    ++p->runs;
}

void waitForEvent(void* arg) { static_cast<Event*>(arg)->wait(); }

}  // namespace

TEST(Thread, SuspendedThreadRunsOnlyAfterResume) {
    Probe probe;
    Thread t;
    ASSERT_TRUE(t.create(probeEntry, &probe, 0, "ResourceLoaderThread", true));
    EXPECT_NE(t.id(), 0u);
    EXPECT_NE(t.id(), platform::currentThreadId());
    EXPECT_FALSE(t.isRunning());
    EXPECT_FALSE(t.hasExited());
    // Refused although the first thread has not run yet; the later count of one run confirms that
    // no second thread was started.
    EXPECT_FALSE(t.create(probeEntry, &probe, 0, "again", false));  // one thread per object

    probe.resumed = true;
    t.resume();
    EXPECT_TRUE(t.join());
    EXPECT_EQ(probe.runs, 1);
    EXPECT_TRUE(probe.sawResumed);
    EXPECT_TRUE(t.hasExited());
    EXPECT_FALSE(t.isRunning());

    EXPECT_EQ(probe.idInside, t.id());
    // The 20 characters of the name are cut to 15 for the system, while the object keeps them in
    // full.
    EXPECT_STREQ(probe.nameInside, "ResourceLoaderT");  // the system keeps 15 bytes
    EXPECT_STREQ(t.name(), "ResourceLoaderThread");
    t.resume();  // no-op once exited
    EXPECT_EQ(probe.runs, 1);
}

TEST(Thread, JoinBeforeResumeReleasesWithoutRunning) {
    Probe probe;
    {
        Thread t;
        ASSERT_TRUE(t.create(probeEntry, &probe, 0, nullptr, true));
        EXPECT_STREQ(t.name(), "");
        // Joining a thread that was never resumed must not hang; it ends the thread without
        // calling the entry, as the run count of 0 below shows.
        EXPECT_TRUE(t.join());
        EXPECT_TRUE(t.hasExited());
        EXPECT_TRUE(t.join(0));  // a second join returns at once
        t.resume();
        EXPECT_TRUE(t.join());
    }
    {
        // The destructor has to cope with a suspended thread too. Probe is declared outside this
        // block, so it can still be checked afterwards.
        Thread never;  // destroyed while suspended
        ASSERT_TRUE(never.create(probeEntry, &probe, 0, "never", true));
    }
    EXPECT_EQ(probe.runs, 0);

    Thread unused;
    // An object without a thread counts as exited, so a join succeeds at once instead of waiting
    // for something that cannot happen.
    EXPECT_TRUE(unused.join(0));  // nothing was created
    EXPECT_TRUE(unused.hasExited());
    EXPECT_FALSE(unused.isRunning());
    EXPECT_FALSE(unused.create(nullptr, nullptr, 0, "x", false));
}

TEST(Thread, TimedJoinFailsWhileTheEntryRuns) {
    // Declared before the thread, so it is destroyed after it and the entry cannot be left waiting
    // on a dead event.
    Event release(true);
    Thread t;
    ASSERT_TRUE(t.create(waitForEvent, &release, 0, "worker", false));
    EXPECT_TRUE(t.isRunning());
    EXPECT_FALSE(t.join(20));
    EXPECT_TRUE(t.isRunning());
    release.set();
    EXPECT_TRUE(t.join());
    EXPECT_FALSE(t.isRunning());
}

TEST(Thread, StackIsAtLeastTheRequestAndNeverTiny) {
    // Asking for 4 KB must not give a stack this entry overflows; sizes
    // above the default are honoured.
    struct Deep {
        int sum = 0;
        size_t stackSize = 0;
        static void entry(void* arg) {
            Deep* d = static_cast<Deep*>(arg);
            // Large enough to overflow a 4 KB stack. Writing to both ends touches the full span,
            // and volatile keeps the compiler from dropping the writes; the sum 1 + 2 = 3 shows
            // that the entry got through.
            volatile char buffer[256 * 1024];
            buffer[0] = 1;
            buffer[sizeof buffer - 1] = 2;
            d->sum = buffer[0] + buffer[sizeof buffer - 1];
            pthread_attr_t attr;
            if (pthread_getattr_np(pthread_self(), &attr) == 0) {
                pthread_attr_getstacksize(&attr, &d->stackSize);
                pthread_attr_destroy(&attr);
            }
        }
    };
    // 0 asks for the default, 1 and 4096 are far too small for the entry, and the two sizes ending
    // in + 5 are not multiples of a page, so rounding down would give less than was asked.
    for (uint32_t size : {0u, 1u, 4096u, 3u * 1024 * 1024 + 5, 64u * 1024 * 1024 + 5}) {
        SCOPED_TRACE(size);
        Deep deep;
        Thread t;
        ASSERT_TRUE(t.create(Deep::entry, &deep, size, "deep", false));
        EXPECT_TRUE(t.join());
        EXPECT_EQ(deep.sum, 3);
        EXPECT_GE(deep.stackSize, size_t(size));
        // For any explicit request at least 1 MB is expected, even for 1 byte. With 0 the size is
        // left to the default and just has to hold the buffer.
        if (size != 0) {
            EXPECT_GE(deep.stackSize, size_t(1024 * 1024));
        }
    }
}

TEST(Thread, PriorityAndIdealProcessorSetBeforeResumeApplyWhenItRuns) {
    const int baseNice = getpriority(PRIO_PROCESS, getpid());
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    // Processor 0 may be outside the set this process is allowed to use, so the first permitted
    // one is looked up.
    int firstCpu = 0;
    while (!CPU_ISSET(firstCpu, &allowed)) ++firstCpu;

    {
        Probe probe;
        Thread t;
        ASSERT_TRUE(t.create(probeEntry, &probe, 0, "low", true));
        // Set while suspended, so the entry must already see the new nice value when it reads it.
        EXPECT_TRUE(t.setPriority(platform::kPriorityBelowNormal));
        EXPECT_EQ(t.priority(), platform::kPriorityBelowNormal);
        t.setIdealProcessor(static_cast<uint32_t>(firstCpu));
        t.resume();
        ASSERT_TRUE(t.join());
        // Below normal is five steps nicer, as far as the system's nicest
        // value allows (a test run under nice 19 stays there).
        EXPECT_EQ(probe.niceInside, std::min(baseNice + 5, 19));
        EXPECT_EQ(t.idealProcessor(), firstCpu);
        // A hint only: the thread is not pinned.
        EXPECT_EQ(CPU_COUNT(&probe.affinityInside), CPU_COUNT(&allowed));
    }
    {
        Probe probe;
        Thread t;
        ASSERT_TRUE(t.create(probeEntry, &probe, 0, "anywhere", true));
        EXPECT_EQ(t.idealProcessor(), -1);
        t.resume();
        ASSERT_TRUE(t.join());
        EXPECT_EQ(CPU_COUNT(&probe.affinityInside), CPU_COUNT(&allowed));
        // The processor count is the number this process may use, which can be lower than the
        // number in the machine.
        EXPECT_EQ(static_cast<uint32_t>(CPU_COUNT(&allowed)), platform::processorCount());
    }
}

TEST(Thread, HelpersOfTheCallingThread) {
    const uint32_t mine = platform::currentThreadId();
    EXPECT_NE(mine, 0u);
    EXPECT_EQ(platform::currentThreadId(), mine);
    uint32_t other = 0;
    std::thread([&] { other = platform::currentThreadId(); }).join();
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, mine);

    EXPECT_GE(platform::processorCount(), 1u);

    const auto start = std::chrono::steady_clock::now();
    platform::sleepMs(20);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
    platform::sleepMs(0);
    platform::yieldThread();
}

// A thread marked as a batch thread keeps its priority and is marked alone.
TEST(Thread, ABatchThreadKeepsItsPriorityAndOthersStayAsTheyWere) {
    // Start values that no successful run leaves behind: policy stays -1 if the call is refused,
    // and 99 lies outside the range of nice values.
    int policy = -1, nice = 99;
    // Runs on a thread of its own, because the batch policy would otherwise stay on the test's
    // thread.
    std::thread([&] {
        errno = 0;
        const int before = getpriority(PRIO_PROCESS, 0);
        if (!platform::setCallingThreadBatch()) return;
        policy = sched_getscheduler(0);
        nice = getpriority(PRIO_PROCESS, 0) - before;
    }).join();
    if (policy == -1) GTEST_SKIP() << "the system refuses the batch policy";
    EXPECT_EQ(policy, SCHED_BATCH);
    EXPECT_EQ(nice, 0);
    EXPECT_EQ(sched_getscheduler(0), SCHED_OTHER);
}
