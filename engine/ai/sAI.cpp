/*
 * Drives AI services and tasks from two intrusive doubly linked lists. update() first runs the
 * services in list order on the calling thread, then submits the listed tasks as one batch of jobs
 * to the main system. Tasks may leave their list while jobs run, so linking and unlinking a task
 * takes the lock; the service list is handled without it. Services belong to the system and die
 * with it, while tasks stay the property of their callers.
 */
#include "engine/ai/sAI.h"

#include <cstring>

#include "engine/ai/TaskPerformanceInfo.h"
#include "engine/ai/cAIService.h"
#include "engine/ai/cAITask.h"
#include "engine/app/sMain.h"
#include "engine/core/VxCrc.h"
#include "engine/core/VxPropertyList.h"
#include "platform/time/Clock.h"

VX_DTI_DEFINE(sAI, cSystem, 0);

std::atomic<sAI*> sAI::sInstance{nullptr};

namespace {

// Task classes below the root in depth-first order, each before its
// subclasses; classes registered only as bases are skipped but descended into.
void collectTaskClasses(const VxDTI* root, std::vector<const VxDTI*>* out) {
    // The root itself is not added. If it has an abstract child A with a subclass B, followed by a
    // sibling C, the result is B, C.
    for (const VxDTI* child = root->getChild(); child; child = child->getNext()) {
        if ((child->getAttr() & VxDTI::ATTR_ABSTRACT) == 0) out->push_back(child);
        collectTaskClasses(child, out);
    }
}

}  // namespace

sAI::sAI() : mName("newfile") {
    sInstance.store(this, std::memory_order_release);
    buildPerformanceTable();
    mCpuClock = platform::performanceFrequency();
    // Services are created by class name, so a program that does not register these classes starts
    // with an empty service list.
    createService("cAISvDynamicEnum", "DynamicEnum");
    createService("cAISvUserProcess", "UserProcess");
}

sAI::~sAI() {
    for (cAIService* s = mpFirstService; s;) {
        // The successor is read before the delete because the link lives inside the service.
        cAIService* next = s->mpNext;
        delete s;
        s = next;
    }
    mPerformanceTable.clear();
    sAI* self = this;
    // The pointer is cleared only while it still names this object; if another sAI was constructed
    // later, its registration stays.
    sInstance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

// Makes one record for each concrete task class known at construction; classes registered
// afterwards get none.
void sAI::buildPerformanceTable() {
    std::vector<const VxDTI*> classes;
    collectTaskClasses(&cAITask::DTI, &classes);
    for (const VxDTI* dti : classes) {
        auto info = std::make_unique<nAI::TaskPerformanceInfo>();
        info->mpClass = dti;
        mPerformanceTable.push_back(std::move(info));
    }
}

nAI::TaskPerformanceInfo* sAI::getPerformanceInfo(u32 index) const {
    return index < mPerformanceTable.size() ? mPerformanceTable[index].get() : nullptr;
}

VxObject* sAI::getServiceAt(u32 index) const {
    cAIService* s = mpFirstService;
    // Walking off the end leaves s null, so an index equal to the count yields null.
    for (u32 i = 0; s && i < index; ++i) s = s->mpNext;
    return s;
}

u32 sAI::getServiceCount() const {
    u32 n = 0;
    for (cAIService* s = mpFirstService; s; s = s->mpNext) ++n;
    return n;
}

VxObject* sAI::getInfoAt(u32 index) const { return getPerformanceInfo(index); }

void sAI::registerProperties(VxPropertyList* list) {
    cSystem::registerProperties(list);
    // The setters behind both lists do nothing, so writing through these properties changes
    // neither list.
    list->addIndexedAccessor<VX_TYPE_CLASSREF, &sAI::getServiceAt, &sAI::setServiceAt, &sAI::getServiceCount>(
        this, "ServiceList", VxProperty::ATTR_NOSAVE);
    list->addMember<VX_TYPE_F32>(this, "PerformanceIndicator", &mPerformanceIndicator);
    list->addIndexedAccessor<VX_TYPE_CLASSREF, &sAI::getInfoAt, &sAI::setInfoAt, &sAI::getInfoCount>(
        this, "TaskPerformanceInfoList", VxProperty::ATTR_NOSAVE);
}

void sAI::reset() {
    // Flags are not looked at here, so disabled services are reset as well.
    for (cAIService* s = mpFirstService; s; s = s->mpNext) s->reset();
}

void sAI::shiftOrigin(const VxVector4& offset, u32 extra) {
    for (cAIService* s = mpFirstService; s; s = s->mpNext) s->shiftOrigin(offset, extra);
}

void sAI::update() {
    sMain* main = sMain::getInstance();
    const bool paused = main && main->isFramePaused();
    // The next link is read after the service's update, so a service must not delete itself there;
    // one appended meanwhile is still reached in this pass.
    for (cAIService* s = mpFirstService; s; s = s->mpNext) {
        if (s->mFlags & cAIService::FLAG_DISABLED) continue;
        if ((s->mFlags & cAIService::FLAG_HOLD_ON_PAUSE) && paused) continue;
        s->update();
    }
    // The list is read whole before any job runs: tasks that finish leave it
    // from their jobs.
    std::vector<cAITask*> tasks;
    for (cAITask* t = mpFirstTask; t; t = t->mpNext) tasks.push_back(t);
    if (!main) {
        for (cAITask* t : tasks) t->runJob();
        return;
    }
    // The vector holds plain pointers, so every task must stay alive until the batch is done, even
    // if it has left the list.
    for (cAITask* t : tasks) main->addJob(sMain::JOB_PLAIN, t, &cAITask::runJobThunk);
    main->runJobs(sMain::JOB_PLAIN);
}

// A null dti or name matches everything; with both null the first service is returned.
cAIService* sAI::findService(const VxDTI* dti, const char* name) const {
    for (cAIService* s = mpFirstService; s; s = s->mpNext) {
        if (dti && !s->getDTI()->isKindOf(dti)) continue;
        if (name && std::strcmp(s->mName.getText(), name) != 0) continue;
        return s;
    }
    return nullptr;
}

void sAI::addService(cAIService* service, const char* name) {
    if (!service) return;
    const char* className = service->getDTI()->getName();
    const char* serviceName = name ? name : className;
    // The match includes derived classes: a derived service of the same name blocks a base one,
    // but an existing base service does not block a derived one. The argument is deleted then, so
    // callers must not use it afterwards.
    if (findService(service->getDTI(), serviceName)) {
        delete service;
        return;
    }
    service->mName = serviceName;
    service->mpPrev = mpLastService;
    service->mpNext = nullptr;
    if (mpLastService) {
        mpLastService->mpNext = service;
    } else {
        mpFirstService = service;
    }
    mpLastService = service;
    VxString id;
    id.format("%s-%s", className, serviceName);
    service->mID = crc32(id.getText(), 0xFFFFFFFFu);
}

void sAI::createService(const char* className, const char* serviceName) {
    const VxDTI* dti = VxDTI::findByName(className);
    if (!dti) return;
    VxObject* object = dti->newInstance();
    if (!object) return;
    if (!object->isKindOf(&cAIService::DTI)) {
        delete object;
        return;
    }
    addService(static_cast<cAIService*>(object), serviceName);
}

void sAI::addTask(cAITask* task) {
    if (!task || task->mInList) return;
    lock();
    task->mpPrev = mpLastTask;
    task->mpNext = nullptr;
    if (mpLastTask) {
        mpLastTask->mpNext = task;
    } else {
        mpFirstTask = task;
    }
    mpLastTask = task;
    task->mInList = 1;
    unlock();
    // Preparation happens after the lock is released, and a task that already has a current job is
    // not prepared again.
    if (!task->mpCurrentJob) task->prepareJobs();
}

void sAI::removeTask(cAITask* task) {
    if (!task || !task->mInList) return;
    lock();
    if (task->mpPrev) {
        task->mpPrev->mpNext = task->mpNext;
    } else {
        mpFirstTask = task->mpNext;
    }
    if (task->mpNext) {
        task->mpNext->mpPrev = task->mpPrev;
    } else {
        mpLastTask = task->mpPrev;
    }
    // Clearing the links and the flag makes a second removal a no-op and lets the task be added
    // again.
    task->mpPrev = nullptr;
    task->mpNext = nullptr;
    task->mInList = 0;
    unlock();
}
