#pragma once
// The AI system: a list of services updated each frame on the calling
// thread and a list of tasks run each frame as jobs of the main system (in
// parallel, one thread per task). One instance at a time; its constructor
// makes it reachable through getInstance(). Neither program creates it; it
// exists for whoever creates it through its class record.
//
// The CPU clock against which task allowances are measured is the platform
// performance counter's frequency; a clock of 0 makes every slice run its
// job exactly once.

#include <atomic>
#include <memory>
#include <vector>

#include "engine/core/VxString.h"
#include "engine/core/cSystem.h"

class cAIService;
class cAITask;
namespace nAI {
class TaskPerformanceInfo;
}

class sAI : public cSystem {
    VX_DTI_DECLARE(sAI)

public:
    sAI();
    ~sAI() override;

    static sAI* getInstance() { return sInstance.load(std::memory_order_acquire); }

    // ServiceList, PerformanceIndicator, TaskPerformanceInfoList.
    void registerProperties(VxPropertyList* list) override;

    // Every service's reset, in list order.
    void reset() override;
    // Services (skipping disabled ones, and while paused those held on
    // pause), then every listed task as one job batch.
    void update() override;
    void shiftOrigin(const VxVector4& offset, u32 extra) override;

    // The first service of the class (or a derived one) and, when given,
    // exactly that name.
    cAIService* findService(const VxDTI* dti, const char* name) const;
    // Appends a service (the system owns it from then on); nothing for null
    // or a duplicate of class family and name (the duplicate is deleted).
    void addService(cAIService* service, const char* name);
    // Creates a service by class name; nothing when the class is not
    // registered or is not a service.
    void createService(const char* className, const char* serviceName);

    // Appends a task at the tail of the task list (the caller keeps
    // ownership) and prepares its job primitives; nothing when listed.
    void addTask(cAITask* task);
    // Takes the task out of the list; nothing when it is not in it.
    void removeTask(cAITask* task);

    u64 getCpuClock() const { return mCpuClock; }
    void setCpuClock(u64 clock) { mCpuClock = clock; }
    cAIService* getFirstService() const { return mpFirstService; }
    cAITask* getFirstTask() const { return mpFirstTask; }
    u32 getPerformanceInfoCount() const { return static_cast<u32>(mPerformanceTable.size()); }
    nAI::TaskPerformanceInfo* getPerformanceInfo(u32 index) const;

    f32 mPerformanceIndicator = 1.0f;
    VxString mName;

private:
    VxObject* getServiceAt(u32 index) const;
    void setServiceAt(VxObject*, u32) {}
    u32 getServiceCount() const;
    VxObject* getInfoAt(u32 index) const;
    void setInfoAt(VxObject*, u32) {}
    u32 getInfoCount() const { return getPerformanceInfoCount(); }
    void buildPerformanceTable();

    static std::atomic<sAI*> sInstance;

    u64 mCpuClock = 0;
    cAIService* mpFirstService = nullptr;
    cAIService* mpLastService = nullptr;
    cAITask* mpFirstTask = nullptr;
    cAITask* mpLastTask = nullptr;
    std::vector<std::unique_ptr<nAI::TaskPerformanceInfo>> mPerformanceTable;
};
