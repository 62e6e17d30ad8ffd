/*
 * Moves a service from its first failure to its closing and keeps it running while it waits to be
 * destroyed. A derived update calls updateFailure, steps the queue and then calls updateClosed;
 * the wait calls that same update until the queue is empty. Reports and registration do nothing
 * when there is no collector.
 */
#include "engine/network/VxNetService.h"

#include "engine/network/VxNetSystem.h"
#include "platform/sys/Thread.h"

// One lock, the service's own, guards the service and its queue.
VxNetService::VxNetService() : mQueue(this, this) {}

// Without an owner, the queue's destructor, which runs after this body, makes no calls into a
// derived part that no longer exists.
VxNetService::~VxNetService() {
    // The derived destructor has already emptied the queue while whole.
    mQueue.mOwner = nullptr;
}

void VxNetService::updateFailure(VxNetObject* parent, s32 parentMissingCode) {
    if (parent) {
        // The first failure stays: a parent's record is taken over only while the service has none
        // of its own.
        if (parent->isFatal() && !isFatal()) {
            VxNetFatal record;
            parent->getFatal(&record);
            setFatal(&record);
        }
    } else if (!isFatal()) {
        setFatal(parentMissingCode, 0, kNoNative);
    }
    if (mFailState == 0 && isFatal()) mFailState = 1;
    if (mFailState == 1) {
        VxNetFatal record;
        getFatal(&record);
        reportServiceFailed(record);
        mFailState = 2;
    }
}

void VxNetService::updateClosed() {
    if (mFailState == 2 && !mQueue.isBusy()) {
        reportServiceClosed();
        mFailState = 3;
    }
}

s32 VxNetService::refuseWithServiceFailure(VxNetRequest* request) {
    VxNetFatal record;
    getFatal(&record);
    request->setFatal(&record);
    return -1;
}

void VxNetService::waitWhileBusy() {
    while (mQueue.isBusy()) {
        if (VxNetSystem* system = VxNetSystem::getInstance()) system->update();
        update();
        // Checked again so that a queue drained by this update does not cost another 17 ms sleep.
        if (!mQueue.isBusy()) break;
        platform::sleepMs(kDestroyWaitMs);
    }
}

void VxNetService::beginDestruction(s32 destroyedWhileBusyCode) {
    mIsDestroying = 1;
    if (mQueue.isBusy()) {
        setFatal(destroyedWhileBusyCode, 0, kNoNative);
        waitWhileBusy();
    }
}

void VxNetService::reportError(s32 severity, const VxNetFatal& record) {
    if (VxNetServiceError* collector = VxNetServiceError::getInstance()) collector->report(severity, &record, this);
}

void VxNetService::registerServiceError() {
    if (VxNetServiceError* collector = VxNetServiceError::getInstance()) collector->addLink(this);
}

void VxNetService::unregisterServiceError() {
    if (VxNetServiceError* collector = VxNetServiceError::getInstance()) collector->removeLink(this);
}
