/*
 * Runs one AI task per frame: runJobThunk forwards to runJob, which either runs a time slice over
 * the current job primitive or just polls the end flag. When the task is done, runJob sets the
 * status, calls the callback and takes the task off the sAI list. prepareJobs must have picked the
 * current primitive before a slice has anything to call.
 */
#include "engine/ai/cAITask.h"

#include <cmath>

#include "engine/ai/TaskPerformanceInfo.h"
#include "engine/ai/sAI.h"
#include "engine/core/VxPropertyList.h"
#include "platform/time/Clock.h"

VX_DTI_DEFINE(cAITask, cAIObject, 0);

cAITask::~cAITask() {
    if (mInList) {
        if (sAI* ai = sAI::getInstance()) ai->removeTask(this);
    }
}

void cAITask::registerProperties(VxPropertyList* list) {
    cAIObject::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mTaskStatus", &mTaskStatus, 0x1);
    list->addMember<VX_TYPE_BOOL>(this, "mEnablePerformanceManage", &mEnablePerformanceManage);
    list->addMember<VX_TYPE_U32>(this, "mOverloadManageType", &mOverloadManageType);
    list->addMember<VX_TYPE_F32>(this, "mPerformanceIndicator", &mPerformanceIndicator);
    list->addMember<VX_TYPE_S32>(this, "mLODLevel", &mLODLevel);
    list->addMember<VX_TYPE_F32>(this, "mTaskAllowTime", &mTaskAllowTime, 0x1);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpPerformanceInfo", &mpPerformanceInfo, 0x1);
}

void cAITask::setupJobs(cAITaskJobPrimList*) {}

void cAITask::prepareJobs() {
    setupJobs(&mJobList);
    mpCurrentJob = mJobList.getFirst();
}

bool cAITask::runSlice() {
    const sAI* ai = sAI::getInstance();
    // The allowance is scaled by the clock into counter ticks: a clock of 1000 and an allowance of
    // 0.5 give a budget of 500. Without an sAI instance the clock is 0, so the budget is 0 and the
    // primitive runs once.
    const u64 clock = ai ? ai->getCpuClock() : 0;
    // A budget that does not fit 64 bits (the default allowance) is no limit.
    const f64 product = static_cast<f64>(clock) * static_cast<f64>(mTaskAllowTime);
    const bool limited = std::isfinite(product) && product >= 0.0 && product < 18446744073709551615.0;
    const u64 budget = limited ? static_cast<u64>(product) : 0;
    const u64 start = platform::performanceCounter();
    if (mEnd) return true;
    for (;;) {
        if (mpCurrentJob && mpCurrentJob->mpObject && mpCurrentJob->mpFunction) {
            mpCurrentJob->mpFunction(mpCurrentJob->mpObject);
        }
        if (!limited || platform::performanceCounter() - start >= budget) {
            // The time check comes after the call, so even a spent budget allows one pass; without
            // a limit only mEnd ends the loop.
            if (limited) return mEnd != 0;
        }
        if (mEnd) return true;
    }
}

void cAITask::runJob() {
    bool finished = false;
    if (mRunMode == RUN_SLICED) {
        finished = runSlice();
    } else if (mRunMode == RUN_EXTERNAL) {
        finished = mEnd == 1;
    }
    if (!finished) return;
    mTaskStatus = STATUS_FINISHED;
    // The callback must not delete the task, because removeTask still receives this pointer
    // afterwards.
    if (mpCallbackUser && mpCallback) mpCallback(mpCallbackUser);
    if (sAI* ai = sAI::getInstance()) ai->removeTask(this);
}

void cAITask::runJobThunk(VxObject* task, uintptr_t, uintptr_t) { static_cast<cAITask*>(task)->runJob(); }
