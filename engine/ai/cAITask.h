#pragma once
// A unit of AI work that the AI system runs once per frame as a job: a slice
// calls the task's current job primitive until the task raises its end flag
// or its time allowance is used up. A task runs on one job thread per frame;
// its list links change under the AI system's lock.

#include "engine/ai/cAIObject.h"

namespace nAI {
class TaskPerformanceInfo;
}

class cAITask : public cAIObject {
    VX_DTI_DECLARE(cAITask)

public:
    static constexpr u32 STATUS_FINISHED = 3;
    enum RunMode : u32 { RUN_SLICED = 0, RUN_EXTERNAL = 1 };

    using Callback = void (*)(void* user);

    cAITask() = default;
    // Leaves the AI system's task list when still in it; deletes its primitives.
    ~cAITask() override;
    cAITask(const cAITask&) = delete;
    cAITask& operator=(const cAITask&) = delete;

    // mTaskStatus, mEnablePerformanceManage, mOverloadManageType,
    // mPerformanceIndicator, mLODLevel, mTaskAllowTime, mpPerformanceInfo.
    void registerProperties(VxPropertyList* list) override;

    // Adds the task's job primitives to the list; none here.
    virtual void setupJobs(cAITaskJobPrimList* list);

    // One time-sliced run; true when the task has finished.
    bool runSlice();
    // The frame's job: a slice (run mode 0) or a check of the end flag (run
    // mode 1); a finished task gets status 3, its callback, and leaves the list.
    void runJob();
    // The form the main system's job list calls.
    static void runJobThunk(VxObject* task, uintptr_t, uintptr_t);

    // Sets up the primitives through setupJobs and makes the first current.
    void prepareJobs();

    bool isListed() const { return mInList != 0; }

    u32 mStepResult = 0;
    cAITaskJobPrimList mJobList;
    cAITaskJobPrim* mpCurrentJob = nullptr;
    u32 mTaskStatus = 0;
    // Raised by the job or from another thread; read anew on every pass.
    volatile u8 mEnd = 0;
    bool mEnablePerformanceManage = false;
    u32 mOverloadManageType = 0;
    f32 mPerformanceIndicator = 1.0f;
    f32 mTaskAllowTime = 3.4028235e38f;
    cAITask* mpPrev = nullptr;
    cAITask* mpNext = nullptr;
    u8 mInList = 0;
    u32 mRunMode = RUN_SLICED;
    void* mpCallbackUser = nullptr;
    Callback mpCallback = nullptr;
    s32 mLODLevel = -1;
    nAI::TaskPerformanceInfo* mpPerformanceInfo = nullptr;
};
