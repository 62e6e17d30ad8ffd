#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "engine/app/sMain.h"
#include "engine/core/VxPropertyList.h"
#include "platform/sys/Thread.h"
#include "testing/Eventually.h"

namespace job_threads_test {

namespace {

// Polls until `done` holds; false after a minute (a hang becomes a failure).
bool waitFor(const std::function<bool()>& done) {
    return testing_wait::eventually(done, 2 * testing_wait::kPatienceMs, std::chrono::microseconds(200));
}

// Counts the runs of each job and checks what every run was given.
class JobProbe : public VxObject {
public:
    explicit JobProbe(u32 count) : mRuns(count) {}

    void run(uintptr_t threadArgument, uintptr_t index) {
        mRuns[index].fetch_add(1);
        const s32 thread = sMain::getInstance()->getJobThreadIndex();
        if (thread < 0 || threadArgument != 100u + static_cast<u32>(thread)) mBadArgument.fetch_add(1);
        {
            std::lock_guard<std::mutex> hold(mThreadsLock);
            mThreads.insert(thread);
        }
        if (isParallelSection()) mParallel.fetch_add(1);
    }

    void count(uintptr_t index) { mRuns[index].fetch_add(1); }

    bool allRanOnce() const {
        for (const auto& r : mRuns) {
            if (r.load() != 1) return false;
        }
        return true;
    }

    std::vector<std::atomic<u32>> mRuns;
    std::atomic<u32> mBadArgument{0};
    std::atomic<u32> mParallel{0};
    std::mutex mThreadsLock;
    std::set<s32> mThreads;
};

class JobThreadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests ask for up to 8 job threads whatever this machine has.
        mMain.mCPULogicalProcessorNum = 8;
        for (u32 i = 0; i < sMain::kMaxJobThreads; ++i) mMain.setJobThreadArgument(i, 100 + i);
    }
    // A job-thread count takes effect at the next frame.
    void useThreads(u32 n) {
        mMain.setJobThreadNum(n);
        mMain.waitFrame();
        ASSERT_EQ(mMain.getFrameJobThreadNum(), n);
    }

    sMain mMain;
};

TEST_F(JobThreadsTest, HundredJobsOnFourThreadsRunOnceEach) {
    useThreads(4);
    JobProbe probe(100);
    for (u32 i = 0; i < 100; ++i) {
        mMain.addJob(sMain::JOB_THREAD_ARG_ARG, &probe, sMain::jobMethod<&JobProbe::run>(), i);
    }
    mMain.runJobs(sMain::JOB_THREAD_ARG_ARG);

    EXPECT_TRUE(probe.allRanOnce());
    EXPECT_EQ(mMain.getJobCount(), 0u);
    EXPECT_EQ(probe.mBadArgument.load(), 0u);
    EXPECT_EQ(probe.mParallel.load(), 100u);  // every job ran with the systems locked
    EXPECT_FALSE(isParallelSection());
    for (s32 t : probe.mThreads) {
        EXPECT_GE(t, 0);
        EXPECT_LT(t, 4);  // the caller and workers 1 to 3 only
    }
}

TEST_F(JobThreadsTest, ASingleJobRunsInlineWithoutLocking) {
    useThreads(8);
    JobProbe probe(1);
    mMain.addJob(sMain::JOB_THREAD_ARG_ARG, &probe, sMain::jobMethod<&JobProbe::run>(), 0);
    mMain.runJobs(sMain::JOB_THREAD_ARG_ARG);
    EXPECT_TRUE(probe.allRanOnce());
    EXPECT_EQ(probe.mThreads, std::set<s32>{0});
    EXPECT_EQ(probe.mParallel.load(), 0u);
    EXPECT_EQ(mMain.getFrameJobThreadNum(), 8u);  // restored after the inline run

    // One job thread: a batch of many runs inline too.
    useThreads(1);
    JobProbe many(50);
    for (u32 i = 0; i < 50; ++i) mMain.addJob(sMain::JOB_THREAD_ARG_ARG, &many, sMain::jobMethod<&JobProbe::run>(), i);
    mMain.runJobs(sMain::JOB_THREAD_ARG_ARG);
    EXPECT_TRUE(many.allRanOnce());
    EXPECT_EQ(many.mThreads, std::set<s32>{0});
    EXPECT_EQ(many.mParallel.load(), 0u);
}

// What a job of each kind is called with.
class CallRecorder : public VxObject {
public:
    static void record(VxObject* object, uintptr_t x, uintptr_t y) {
        CallRecorder* self = static_cast<CallRecorder*>(object);
        ++self->mCalls;
        self->mX = x;
        self->mY = y;
    }
    int mCalls = 0;
    uintptr_t mX = 0, mY = 0;
};

TEST_F(JobThreadsTest, EveryKindPassesItsArguments) {
    struct Case {
        u32 kind;
        int calls;
        uintptr_t x, y;
    };
    // Thread 0's argument is 100; the job carries 7 and 9.
    const Case cases[] = {
        {sMain::JOB_PLAIN, 1, 0, 0},
        {sMain::JOB_THREAD_ARG, 1, 100, 0},
        {sMain::JOB_ARG, 1, 7, 0},
        {sMain::JOB_ARG2, 1, 7, 9},
        {sMain::JOB_ARG_B, 1, 7, 0},
        {sMain::JOB_THREAD_ARG_ARG, 1, 100, 7},
        {6, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CallRecorder recorder;
        mMain.addJob(c.kind, &recorder, &CallRecorder::record, 7, 9);
        mMain.runJobs(c.kind);
        EXPECT_EQ(recorder.mCalls, c.calls) << "kind " << c.kind;
        EXPECT_EQ(recorder.mX, c.x) << "kind " << c.kind;
        EXPECT_EQ(recorder.mY, c.y) << "kind " << c.kind;
        EXPECT_EQ(mMain.getJobCount(), 0u);
    }
}

TEST_F(JobThreadsTest, AFullListRunsItsBatchInsteadOfOverflowing) {
    useThreads(4);
    const u32 total = sMain::kJobCapacity + 10;
    JobProbe probe(total);
    for (u32 i = 0; i < total; ++i) mMain.addJob(sMain::JOB_ARG, &probe, sMain::jobMethod<&JobProbe::count>(), i);
    EXPECT_EQ(mMain.getJobCount(), 10u);  // the full list ran when the next job came
    mMain.runJobs(sMain::JOB_ARG);
    EXPECT_TRUE(probe.allRanOnce());
}

TEST_F(JobThreadsTest, TheThreadCountSettingClamps) {
    VxPropertyList props;
    mMain.registerProperties(&props);
    VxProperty* count = props.findByName("mJobThreadNum");
    ASSERT_NE(count, nullptr);
    struct Case {
        u32 logical, value, stored;
    };
    const Case cases[] = {{8, 0, 1},  {8, 1, 1},    {8, 5, 5},    {8, 8, 8},
                          {8, 40, 8}, {32, 40, 16}, {32, 16, 16}, {2, 3, 2}};
    for (const Case& c : cases) {
        mMain.mCPULogicalProcessorNum = c.logical;
        ASSERT_TRUE(count->setU32(c.value));
        EXPECT_EQ(count->getU32(), c.stored) << c.logical << " " << c.value;
    }
    // The frame picks the count up at its start (a count other than the
    // running frame's, which follows this machine's processors).
    mMain.mCPULogicalProcessorNum = 8;
    count->setU32(3);
    const u32 next = mMain.getFrameJobThreadNum() == 5u ? 4u : 5u;
    mMain.setJobThreadNum(next);
    EXPECT_NE(mMain.getFrameJobThreadNum(), next);
    mMain.waitFrame();
    EXPECT_EQ(mMain.getFrameJobThreadNum(), next);
}

// Two jobs that each wait for the other to have started, so they run on
// two threads at once.
class Rendezvous : public VxObject {
public:
    void meet(uintptr_t slot) {
        sMain* main = sMain::getInstance();
        mJobIndex[slot] = main->getJobThreadIndex();
        mDelayIndex[slot] = main->getDelayJobThreadIndex();
        mArrived.fetch_add(1);
        if (!waitFor([this] { return mArrived.load() == mNeeded; })) mTimedOut = true;
    }
    int mNeeded = 2;
    std::atomic<int> mArrived{0};
    std::atomic<bool> mTimedOut{false};
    s32 mJobIndex[8] = {-9, -9, -9, -9, -9, -9, -9, -9};
    s32 mDelayIndex[8] = {-9, -9, -9, -9, -9, -9, -9, -9};
};

class IndexProbe : public VxObject {
public:
    void look(uintptr_t) {
        sMain* main = sMain::getInstance();
        mJobIndex = main->getJobThreadIndex();
        mDelayIndex = main->getDelayJobThreadIndex();
    }
    std::atomic<s32> mJobIndex{-9};
    std::atomic<s32> mDelayIndex{-9};
};

TEST_F(JobThreadsTest, ThreadIndicesTellTheKindsOfThreadApart) {
    EXPECT_EQ(mMain.getJobThreadIndex(), 0);
    EXPECT_EQ(mMain.getDelayJobThreadIndex(), 0);
    s32 foreign[2] = {-9, -9};
    std::thread([&] {
        foreign[0] = mMain.getJobThreadIndex();
        foreign[1] = mMain.getDelayJobThreadIndex();
    }).join();
    EXPECT_EQ(foreign[0], -1);
    EXPECT_EQ(foreign[1], -1);

    useThreads(2);
    Rendezvous meeting;
    mMain.addJob(sMain::JOB_ARG, &meeting, sMain::jobMethod<&Rendezvous::meet>(), 0);
    mMain.addJob(sMain::JOB_ARG, &meeting, sMain::jobMethod<&Rendezvous::meet>(), 1);
    mMain.runJobs(sMain::JOB_ARG);
    ASSERT_FALSE(meeting.mTimedOut);
    EXPECT_EQ(std::set<s32>(meeting.mJobIndex, meeting.mJobIndex + 2), (std::set<s32>{0, 1}));
    for (int i = 0; i < 2; ++i) EXPECT_EQ(meeting.mDelayIndex[i], meeting.mJobIndex[i] == 0 ? 0 : -1);

    IndexProbe probe;
    const u64 ticket = mMain.queueDelayJob(&probe, sMain::jobMethod<&IndexProbe::look>(), 0);
    ASSERT_TRUE(waitFor([&] { return mMain.isDelayJobFinished(ticket); }));
    EXPECT_EQ(probe.mJobIndex.load(), -1);
    EXPECT_GE(probe.mDelayIndex.load(), 0);
    EXPECT_LT(probe.mDelayIndex.load(), static_cast<s32>(mMain.getDelayJobThreadNum()));
}

// A system that is locked only during parallel runs.
class sCounterSystem : public cSystem {
public:
    void add(uintptr_t times) {
        for (uintptr_t i = 0; i < times; ++i) {
            lock();
            ++mCount;  // plain: only the lock keeps the workers apart
            unlock();
        }
        if (isParallelSection()) mParallelJobs.fetch_add(1);
    }
    u64 mCount = 0;
    std::atomic<u32> mParallelJobs{0};
};

TEST_F(JobThreadsTest, TheSystemLockGuardsSystemsDuringParallelBatches) {
    EXPECT_TRUE(mMain.isLockAlways());
    useThreads(4);
    sCounterSystem system;
    EXPECT_FALSE(system.isLockAlways());
    for (u32 i = 0; i < 200; ++i) mMain.addJob(sMain::JOB_ARG, &system, sMain::jobMethod<&sCounterSystem::add>(), 1000);
    mMain.runJobs(sMain::JOB_ARG);
    EXPECT_EQ(system.mCount, 200'000u);
    EXPECT_EQ(system.mParallelJobs.load(), 200u);
    EXPECT_FALSE(isParallelSection());
}

TEST_F(JobThreadsTest, DelayJobsRunOnceEachThroughTheRing) {
    const u32 total = 3 * sMain::kDelayRingSize + 17;
    JobProbe probe(total);
    std::vector<u64> tickets;
    for (u32 i = 0; i < total; ++i) {
        tickets.push_back(mMain.queueDelayJob(&probe, sMain::jobMethod<&JobProbe::count>(), i));
        ASSERT_NE(tickets.back(), 0u);
    }
    EXPECT_EQ(tickets.front(), 1u);
    ASSERT_TRUE(waitFor([&] {
        for (u64 t : tickets) {
            if (!mMain.isDelayJobFinished(t)) return false;
        }
        return true;
    }));
    EXPECT_TRUE(probe.allRanOnce());
    EXPECT_EQ(mMain.getDelayJobWritePt(), total + 1u);
    EXPECT_TRUE(waitFor([&] { return mMain.getDelayJobReadPt() == total + 1u; }));

    // Nothing to run: refused, and nothing waits for it.
    EXPECT_EQ(mMain.queueDelayJob(nullptr, sMain::jobMethod<&JobProbe::count>(), 0), 0u);
    EXPECT_EQ(mMain.queueDelayJob(&probe, nullptr, 0), 0u);
    EXPECT_TRUE(mMain.isDelayJobFinished(0));
    EXPECT_FALSE(mMain.isDelayJobFinished(mMain.getDelayJobWritePt()));  // not issued yet
}

class Gate : public VxObject {
public:
    void hold(uintptr_t) {
        mEntered = true;
        while (!mOpen.load()) std::this_thread::sleep_for(std::chrono::microseconds(100));
        mPassed = true;
    }
    std::atomic<bool> mOpen{false};
    std::atomic<bool> mEntered{false};
    std::atomic<bool> mPassed{false};
};

TEST_F(JobThreadsTest, AJobStillRunningIsNeverReportedFinishedNorItsEntryReused) {
    if (mMain.getDelayJobThreadNum() < 2) GTEST_SKIP() << "needs two delay-job threads";
    Gate gate;
    const u64 held = mMain.queueDelayJob(&gate, sMain::jobMethod<&Gate::hold>(), 0);
    const u32 others = sMain::kDelayRingSize - 1;
    JobProbe probe(others + 1);
    for (u32 i = 0; i < others; ++i) mMain.queueDelayJob(&probe, sMain::jobMethod<&JobProbe::count>(), i);
    ASSERT_TRUE(waitFor([&] {
        u32 done = 0;
        for (u32 i = 0; i < others; ++i) done += probe.mRuns[i].load();
        return done == others;
    }));
    // 4095 later tickets are out and the held job has not finished.
    EXPECT_EQ(mMain.getDelayJobWritePt() - held, sMain::kDelayRingSize);
    EXPECT_FALSE(gate.mPassed.load());
    EXPECT_FALSE(mMain.isDelayJobFinished(held));

    // The next ticket would reuse the held job's entry: its producer waits.
    // What it sees once through tells whether it waited for the held job.
    std::atomic<bool> queued{false};
    std::atomic<bool> heldHadPassed{false};
    std::thread producer([&] {
        mMain.queueDelayJob(&probe, sMain::jobMethod<&JobProbe::count>(), others);
        heldHadPassed = gate.mPassed.load();
        queued = true;
    });
    EXPECT_FALSE(queued.load());
    EXPECT_FALSE(mMain.isDelayJobFinished(held));
    EXPECT_EQ(probe.mRuns[others].load(), 0u);

    gate.mOpen = true;
    producer.join();
    EXPECT_TRUE(heldHadPassed.load());
    EXPECT_TRUE(gate.mPassed.load());
    EXPECT_TRUE(mMain.isDelayJobFinished(held));
    ASSERT_TRUE(waitFor([&] { return probe.mRuns[others].load() == 1; }));
    EXPECT_TRUE(probe.allRanOnce());
}

TEST_F(JobThreadsTest, StoppingTwiceIsHarmlessAndLaterJobsRunInline) {
    useThreads(4);
    JobProbe warm(8);
    for (u32 i = 0; i < 8; ++i) mMain.addJob(sMain::JOB_ARG, &warm, sMain::jobMethod<&JobProbe::count>(), i);
    mMain.runJobs(sMain::JOB_ARG);  // the workers are running now

    mMain.stopJobThreads();
    mMain.stopJobThreads();

    JobProbe after(20);
    for (u32 i = 0; i < 20; ++i) {
        mMain.addJob(sMain::JOB_THREAD_ARG_ARG, &after, sMain::jobMethod<&JobProbe::run>(), i);
    }
    mMain.runJobs(sMain::JOB_THREAD_ARG_ARG);
    EXPECT_TRUE(after.allRanOnce());
    EXPECT_EQ(after.mThreads, std::set<s32>{0});

    JobProbe late(1);
    EXPECT_EQ(mMain.queueDelayJob(&late, sMain::jobMethod<&JobProbe::count>(), 0), 0u);
    EXPECT_TRUE(late.allRanOnce());
}

}  // namespace

namespace {

// Every job of a batch runs exactly once, with its thread's argument, for
// batch sizes around the points where the dispatch changes: no job, one
// (inline), fewer jobs than threads (fewer workers asked), as many, the
// runs a thread claims at a time shrinking to single jobs, and a full list.
TEST_F(JobThreadsTest, EveryJobRunsOnceWhateverTheBatchSize) {
    const u32 sizes[] = {
        0, 1, 2, 3, 6, 7, 8, 9, 55, 56, 57, 64, 100, 1000, sMain::kJobCapacity - 1, sMain::kJobCapacity};
    for (u32 threads : {1u, 2u, 4u, 7u, 8u}) {
        useThreads(threads);
        for (u32 size : sizes) {
            JobProbe probe(size);
            for (u32 i = 0; i < size; ++i) {
                mMain.addJob(sMain::JOB_THREAD_ARG_ARG, &probe, sMain::jobMethod<&JobProbe::run>(), i);
            }
            mMain.runJobs(sMain::JOB_THREAD_ARG_ARG);
            EXPECT_TRUE(probe.allRanOnce()) << threads << " threads, " << size << " jobs";
            EXPECT_EQ(probe.mBadArgument.load(), 0u) << threads << " threads, " << size << " jobs";
            EXPECT_EQ(mMain.getJobCount(), 0u);
            EXPECT_FALSE(isParallelSection());
            for (s32 t : probe.mThreads) EXPECT_LT(t, static_cast<s32>(threads));
            // More than one job on more than one thread runs as a parallel batch.
            EXPECT_EQ(probe.mParallel.load(), size > 1 && threads > 1 ? size : 0u) << threads << " " << size;
        }
    }
}

// Many small batches in a row, most of them over before an asked worker
// wakes: a worker that was asked too late never runs a job of a later batch
// it was not asked for, and every worker still answers afterwards.
TEST_F(JobThreadsTest, WorkersAskedTooLateStayUsable) {
    useThreads(8);
    for (u32 batch = 0; batch < 3000; ++batch) {
        const u32 size = 2 + batch % 9;
        JobProbe probe(size);
        for (u32 i = 0; i < size; ++i)
            mMain.addJob(sMain::JOB_THREAD_ARG_ARG, &probe, sMain::jobMethod<&JobProbe::run>(), i);
        mMain.runJobs(sMain::JOB_THREAD_ARG_ARG);
        ASSERT_TRUE(probe.allRanOnce()) << batch;
        ASSERT_EQ(probe.mBadArgument.load(), 0u) << batch;
    }
    // Eight jobs that each wait until all eight have started need all
    // eight threads at once.
    Rendezvous meeting;
    meeting.mNeeded = 8;
    for (u32 i = 0; i < 8; ++i) mMain.addJob(sMain::JOB_ARG, &meeting, sMain::jobMethod<&Rendezvous::meet>(), i);
    mMain.runJobs(sMain::JOB_ARG);
    ASSERT_FALSE(meeting.mTimedOut);
    EXPECT_EQ(std::set<s32>(meeting.mJobIndex, meeting.mJobIndex + 8), (std::set<s32>{0, 1, 2, 3, 4, 5, 6, 7}));
}

}  // namespace

}  // namespace job_threads_test
