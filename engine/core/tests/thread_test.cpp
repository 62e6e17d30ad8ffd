/*
 * Exercises VxThread through a subclass whose run() counts its entries and then loops until the
 * end is asked for. The worker writes those counters while the test thread polls them, which is
 * why they are atomics. Progress is awaited by polling with a condition, so the tests do not guess
 * how long a thread needs to get going. The last test runs its checks in a child process, because
 * it lowers a limit that holds for the whole process.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "engine/core/VxThread.h"
#include "platform/sys/Thread.h"
#include "testing/Eventually.h"

namespace thread_test {

namespace {

class CountingThread : public VxThread {
public:
    explicit CountingThread(u32 user, const char* name = "Counter") : VxThread(0x4000, user, name) {}
    // Joining here, in the most derived class, keeps the counters and the run() override alive
    // until the thread is done. A join left to the base destructor would come after these members
    // were destroyed.
    ~CountingThread() override { join(); }

    std::atomic<int> runs{0};
    std::atomic<int> loops{0};
    std::atomic<u32> seenUser{0};
    std::atomic<bool> joinInside{false};
    std::atomic<bool> leftRun{false};

protected:
    void run(u32 user) override {
        ++runs;
        seenUser = user;
        if (joinInside) join();  // only asks for the end
        // With joinInside set the end has already been requested at this point, so the body is
        // skipped and loops stays 0.
        while (!isEndRequested()) {
            ++loops;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        leftRun = true;
    }
};

bool waitFor(const std::atomic<int>& value, int atLeast) {
    return testing_wait::eventually([&] { return value.load() >= atLeast; });
}

bool waitForEnd(const VxThread& t) {
    return testing_wait::eventually([&] { return t.getState() == VxThread::STATE_ENDED; });
}

}  // namespace

TEST(VxThreadTest, JoinedBeforeStartNeverRuns) {
    CountingThread t(7);
    EXPECT_TRUE(t.isCreated());
    EXPECT_EQ(t.getState(), VxThread::STATE_CREATED);
    EXPECT_FALSE(t.isEndRequested());
    t.join();
    EXPECT_EQ(t.getState(), VxThread::STATE_ENDED);
    EXPECT_TRUE(t.isEndRequested());
    EXPECT_EQ(t.runs.load(), 0);  // join waited until the thread had gone
    t.start();  // cannot be restarted: it stays ended, nothing is let go
    EXPECT_EQ(t.getState(), VxThread::STATE_ENDED);
    EXPECT_EQ(t.runs.load(), 0);

    // A second join, and the destructor's, return (one that waited for the
    // thread again would never come back).
    t.join();
    EXPECT_EQ(t.getState(), VxThread::STATE_ENDED);
}

TEST(VxThreadTest, StartsOnceAndEndsCooperatively) {
    CountingThread t(0xBEEF);
    EXPECT_EQ(t.start(), 0);
    // The second start also reports 0 but must not enter run() again; runs is checked to be 1
    // after the join.
    EXPECT_EQ(t.start(), 0);
    ASSERT_TRUE(waitFor(t.loops, 3));
    EXPECT_EQ(t.getState(), VxThread::STATE_RUNNING);
    EXPECT_EQ(t.seenUser.load(), 0xBEEFu);
    t.join();
    EXPECT_EQ(t.getState(), VxThread::STATE_ENDED);
    EXPECT_EQ(t.runs.load(), 1);
    EXPECT_TRUE(t.leftRun.load());  // join came back only once run() had returned
}

TEST(VxThreadTest, JoinFromInsideRunOnlyAsksForTheEnd) {
    CountingThread t(1);
    // Has to be set before start(), since run() reads it just once, near its beginning.
    t.joinInside = true;
    t.start();
    ASSERT_TRUE(waitFor(t.runs, 1));
    EXPECT_TRUE(waitForEnd(t));
    EXPECT_EQ(t.loops.load(), 0);
}

TEST(VxThreadTest, Names) {
    VxThread plain(4096, 0, nullptr);
    EXPECT_STREQ(plain.getName(), "VxThread");
    // 70 characters go in and 63 are expected back: a name that is too long is cut, not refused.
    const std::string seventy(70, 'n');
    VxThread longName(4096, 0, seventy.c_str());
    EXPECT_EQ(std::string(longName.getName()), seventy.substr(0, 63));
    CountingThread named(0, "uMovie::PlayerThread");
    EXPECT_STREQ(named.getName(), "uMovie::PlayerThread");
    named.setPriority(platform::kPriorityBelowNormal);
    named.start();
    ASSERT_TRUE(waitFor(named.runs, 1));
}

TEST(VxThreadTest, CreatedThroughItsClassRecord) {
    const VxDTI* dti = VxDTI::findByName("VxThread");
    ASSERT_NE(dti, nullptr);
    EXPECT_EQ(dti->getParent(), &VxObject::DTI);
    EXPECT_EQ(dti->getAttr(), 0u);
    VxObject* o = dti->newInstance();
    ASSERT_NE(o, nullptr);
    VxThread* t = o->as<VxThread>();
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->getName(), "VxThread");
    EXPECT_EQ(t->getUserValue(), 0u);
    t->start();  // the base run does nothing and returns
    EXPECT_TRUE(waitForEnd(*t));
    delete t;
}

TEST(VxThreadTest, AThreadThatCannotBeCreatedIsReportedAndJoinsAtOnce) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers need more address space than the limit leaves";
#endif
    auto child = [] {
        // No room for a 2 GB stack in a 1 GB address space.
        rlimit limit{1ull << 30, 1ull << 30};
        setrlimit(RLIMIT_AS, &limit);
        VxThread big(0x80000000u, 0, "Big");
        // Each failed check leaves with its own exit code, 2 to 4, so the parent's report shows
        // which one it was.
        if (big.isCreated()) std::exit(2);
        if (big.getState() != VxThread::STATE_ENDED) std::exit(3);
        // Both calls must return on an object that has no thread behind it; a join that waited
        // would hang the child.
        big.start();
        big.join();
        if (big.getState() != VxThread::STATE_ENDED) std::exit(4);
        std::exit(0);
    };
    // Other tests may have left helper threads behind: start the program anew.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The text is matched against the child's stderr, so the failed creation has to be reported
    // there as well as survived.
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "cannot create thread \"Big\"");
    GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace thread_test
