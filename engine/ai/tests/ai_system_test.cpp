/*
 * Exercises the AI system with a service and a task that only count their calls. Service tests
 * cover lookup, naming, pause handling and reset; task tests step update() and watch when a task's
 * job runs, when it finishes and when it leaves the list. Some tests create a main system so that
 * tasks run as its jobs, the others run them on the calling thread.
 */
#include <gtest/gtest.h>

#include "engine/ai/TaskPerformanceInfo.h"
#include "engine/ai/cAIService.h"
#include "engine/ai/cAITask.h"
#include "engine/ai/sAI.h"
#include "engine/app/sMain.h"
#include "engine/core/VxCrc.h"
#include "engine/core/VxPropertyList.h"

namespace aitest {

class CountingService : public cAIService {
    VX_DTI_DECLARE(CountingService)

public:
    void update() override { ++mUpdates; }
    void reset() override { ++mResets; }
    int mUpdates = 0;
    int mResets = 0;
};

// A task whose job counts its calls and ends after a given number.
class CountingTask : public cAITask {
    VX_DTI_DECLARE(CountingTask)

public:
    void setupJobs(cAITaskJobPrimList* list) override {
        auto* prim = new cAITaskJobPrim();
        prim->mpObject = this;
        prim->mpFunction = [](VxObject* o) -> s32 {
            auto* t = static_cast<CountingTask*>(o);
            // Raising mEnd from inside the job is what ends the task; until then the job is called
            // again in later slices.
            if (++t->mCalls >= t->mEndAfter) t->mEnd = 1;
            return 0;
        };
        list->append(prim);
    }
    int mCalls = 0;
    int mEndAfter = 1;
};

}  // namespace aitest

// The registered name differs from the C++ name, and createService() finds the class only by the
// registered one.
VX_DTI_DEFINE_NAMED(aitest::CountingService, "AITestCountingService", cAIService, 0);
VX_DTI_DEFINE_NAMED(aitest::CountingTask, "AITestCountingTask", cAITask, 0);

using namespace aitest;

namespace {
void countCall(void* user) { ++*static_cast<int*>(user); }
}  // namespace

TEST(AISystem, ServicesAreFoundNamedAndUpdated) {
    sMain main;
    sAI ai;
    EXPECT_EQ(sAI::getInstance(), &ai);
    // The two named service classes are not registered: no services.
    EXPECT_EQ(ai.getFirstService(), nullptr);
    EXPECT_STREQ(ai.mName.getText(), "newfile");

    ai.createService("AITestCountingService", "Path");
    ai.createService("AITestCountingService", "Path");  // duplicate
    // sAI is a registered class but not a service, so the new object is deleted again. Its
    // constructor takes over the instance pointer and its destructor clears it, so getInstance()
    // is checked before this line.
    ai.createService("sAI", "NotAService");
    // Without a name the service takes its class name, which gives the id text
    // "cAIService-cAIService".
    ai.addService(new cAIService(), nullptr);
    auto* path = static_cast<CountingService*>(ai.findService(&CountingService::DTI, "Path"));
    ASSERT_NE(path, nullptr);
    // Path is found through its base class because it was appended first; the next check shows
    // that names are case-sensitive.
    EXPECT_EQ(ai.findService(&cAIService::DTI, nullptr), path);
    EXPECT_EQ(ai.findService(&cAIService::DTI, "path"), nullptr);
    cAIService* plain = ai.findService(&cAIService::DTI, "cAIService");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->mID, crc32("cAIService-cAIService", 0xFFFFFFFFu));
    EXPECT_EQ(path->mID, crc32("AITestCountingService-Path", 0xFFFFFFFFu));
    EXPECT_EQ(path->mpNext, plain);

    VxPropertyList list;
    ai.registerProperties(&list);
    VxProperty* services = list.findByName("ServiceList");
    ASSERT_NE(services, nullptr);
    // Only Path and the plain service remain; the duplicate and the non-service were dropped.
    EXPECT_EQ(services->getCount(), 2u);

    ai.update();
    EXPECT_EQ(path->mUpdates, 1);
    path->mFlags = cAIService::FLAG_DISABLED;
    ai.update();
    EXPECT_EQ(path->mUpdates, 1);
    // Held on pause: skipped while paused, updated on a single step.
    path->mFlags = cAIService::FLAG_HOLD_ON_PAUSE;
    main.mPause = true;
    ai.update();
    EXPECT_EQ(path->mUpdates, 1);
    // A single step lifts the pause for the frame, so the held service runs although mPause is
    // still set.
    main.skipFrame();
    ai.update();
    EXPECT_EQ(path->mUpdates, 2);
    main.mPause = false;
    ai.reset();
    EXPECT_EQ(path->mResets, 1);
}

TEST(AISystem, TasksRunInSlicesAndLeaveWhenFinished) {
    sMain main;
    sAI ai;
    ai.setCpuClock(0);  // each slice runs its job exactly once
    ai.update();  // nothing listed: an empty batch

    CountingTask once, thrice, outside;
    int callbacks = 0;
    once.mpCallbackUser = &callbacks;
    once.mpCallback = countCall;
    thrice.mEndAfter = 3;
    outside.mRunMode = cAITask::RUN_EXTERNAL;
    ai.addTask(&once);
    ai.addTask(&thrice);
    ai.addTask(&outside);

    ai.update();
    // The first call already meets mEndAfter = 1, so the task finishes, calls back and leaves the
    // list within one update.
    EXPECT_EQ(once.mTaskStatus, cAITask::STATUS_FINISHED);
    EXPECT_EQ(callbacks, 1);
    EXPECT_FALSE(once.isListed());
    EXPECT_EQ(thrice.mCalls, 1);
    EXPECT_TRUE(thrice.isListed());
    EXPECT_EQ(outside.mCalls, 0);

    // Two more updates bring thrice from 1 to 3 calls; the callback count stays at 1 because
    // thrice has no callback.
    ai.update();
    ai.update();
    EXPECT_EQ(thrice.mCalls, 3);
    EXPECT_FALSE(thrice.isListed());
    EXPECT_EQ(callbacks, 1);
    // Run mode 1 runs no job and stays until the flag is raised outside.
    EXPECT_TRUE(outside.isListed());
    EXPECT_EQ(outside.mCalls, 0);
    outside.mEnd = 1;
    ai.update();
    EXPECT_FALSE(outside.isListed());
    EXPECT_EQ(ai.getFirstTask(), nullptr);
}

TEST(AISystem, UnlimitedAllowanceRunsToTheEndInOneFrame) {
    sAI ai;  // no main system: tasks run on the calling thread
    // With a nonzero clock and the default allowance, a slice repeats the job until the task ends,
    // so all 50 calls fall into one update.
    ai.setCpuClock(1000000000ull);
    CountingTask task;
    task.mEndAfter = 50;
    ai.addTask(&task);
    ai.update();
    EXPECT_EQ(task.mCalls, 50);
    EXPECT_EQ(task.mTaskStatus, cAITask::STATUS_FINISHED);
}

TEST(AISystem, DeletingAListedTaskUnlinksIt) {
    sAI ai;
    auto* a = new CountingTask();
    CountingTask b;
    ai.addTask(a);
    ai.addTask(&b);
    // The task's destruction takes it out of the list, which makes b the head with no predecessor.
    delete a;
    EXPECT_EQ(ai.getFirstTask(), &b);
    EXPECT_EQ(b.mpPrev, nullptr);
    ai.removeTask(&b);
    // The second removal finds the task unlisted and does nothing.
    ai.removeTask(&b);
    EXPECT_EQ(ai.getFirstTask(), nullptr);
}

TEST(AISystem, PerformanceTableDescribesTaskClasses) {
    sAI ai;
    bool sawCounting = false;
    for (u32 i = 0; i < ai.getPerformanceInfoCount(); ++i) {
        nAI::TaskPerformanceInfo* info = ai.getPerformanceInfo(i);
        VxPropertyList list;
        info->registerProperties(&list);
        VxProperty* name = list.findByName("mName");
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name->getString(), info->mpClass->getName());
        // Writing the name is ignored: it is still read from the class record.
        name->setCString("other");
        EXPECT_STREQ(name->getString(), info->mpClass->getName());
        EXPECT_EQ(info->mOverloadManageType, 1u);
        EXPECT_EQ(list.findByName("LODList")->getCount(), 0u);
        // The table is built from the registered task classes, so the one defined in this test
        // must be in it.
        if (info->mpClass == &CountingTask::DTI) sawCounting = true;
    }
    EXPECT_TRUE(sawCounting);
    EXPECT_EQ(ai.getPerformanceInfo(ai.getPerformanceInfoCount()), nullptr);
}
