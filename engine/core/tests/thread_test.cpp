#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "engine/core/VxThread.h"
#include "platform/sys/Thread.h"

namespace {

class CountingThread : public VxThread {
public:
    explicit CountingThread(u32 user, const char* name = "Counter") : VxThread(0x4000, user, name) {}
    ~CountingThread() override { join(); }

    std::atomic<int> runs{0};
    std::atomic<int> loops{0};
    std::atomic<u32> seenUser{0};
    std::atomic<bool> joinInside{false};

protected:
    void run(u32 user) override {
        ++runs;
        seenUser = user;
        if (joinInside) join();  // only asks for the end
        while (!isEndRequested()) {
            ++loops;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
};

bool waitFor(const std::atomic<int>& value, int atLeast) {
    for (int i = 0; i < 5000 && value.load() < atLeast; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return value.load() >= atLeast;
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
    t.start();  // cannot be restarted
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(t.runs.load(), 0);
    EXPECT_EQ(t.getState(), VxThread::STATE_ENDED);

    // A second join, and the destructor's, return at once.
    const auto before = std::chrono::steady_clock::now();
    t.join();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(100));
}

TEST(VxThreadTest, StartsOnceAndEndsCooperatively) {
    CountingThread t(0xBEEF);
    EXPECT_EQ(t.start(), 0);
    EXPECT_EQ(t.start(), 0);
    ASSERT_TRUE(waitFor(t.loops, 3));
    EXPECT_EQ(t.getState(), VxThread::STATE_RUNNING);
    EXPECT_EQ(t.seenUser.load(), 0xBEEFu);
    t.join();
    EXPECT_EQ(t.getState(), VxThread::STATE_ENDED);
    EXPECT_EQ(t.runs.load(), 1);
    const int loops = t.loops.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(t.loops.load(), loops);  // it has really stopped
}

TEST(VxThreadTest, JoinFromInsideRunOnlyAsksForTheEnd) {
    CountingThread t(1);
    t.joinInside = true;
    t.start();
    ASSERT_TRUE(waitFor(t.runs, 1));
    for (int i = 0; i < 5000 && t.getState() != VxThread::STATE_ENDED; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(t.getState(), VxThread::STATE_ENDED);
    EXPECT_EQ(t.loops.load(), 0);
}

TEST(VxThreadTest, Names) {
    VxThread plain(4096, 0, nullptr);
    EXPECT_STREQ(plain.getName(), "VxThread");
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
    for (int i = 0; i < 5000 && t->getState() != VxThread::STATE_ENDED; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(t->getState(), VxThread::STATE_ENDED);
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
        if (big.isCreated()) std::exit(2);
        if (big.getState() != VxThread::STATE_ENDED) std::exit(3);
        big.start();
        big.join();
        if (big.getState() != VxThread::STATE_ENDED) std::exit(4);
        std::exit(0);
    };
    // Other tests may have left helper threads behind: start the program anew.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "cannot create thread \"Big\"");
    GTEST_FLAG_SET(death_test_style, style);
}
