/*
 * Turns the events of one service object into state: operation ids fall to 0, done flags go up and
 * the first error is kept. A close is made at once through close, or requested through
 * mCloseRequested and made by update once no operation runs. A service closed without a running
 * operation moves into a free parked slot, and update deletes it when both busy flags are clear.
 */
#include "engine/network/Storage.h"

#include <cstring>

#include "engine/core/VxPropertyList.h"

namespace nNetwork {

VX_DTI_DEFINE_NAMED(Storage, "nNetwork::Storage", VxObject, 0);

void Storage::copyEntry(ResultEntry* to, const ResultEntry& from) {
    std::memcpy(to->mBlock, from.mBlock, kBlockSize);
    to->mValue[0] = from.mValue[0];
    to->mValue[1] = from.mValue[1];
    const u32 length = from.mId.mDataLength;
    // When the id is skipped, the destination keeps the id it held before, beside the new block
    // and values.
    if (from.mId.isValid() && length > 0 && length <= to->mId.mBufferSize) to->mId.copyFrom(from.mId);
}

Storage::Storage() = default;

Storage::~Storage() {
    deleteService();
    // Each parked service has its slot as listener, and the slots die with this storage, so even a
    // busy one is deleted here.
    for (ParkedListener& slot : mParked) {
        if (!slot.mpService) continue;
        slot.mpService->clearListener();
        delete slot.mpService;
        slot.mpService = nullptr;
    }
}

void Storage::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpStorage", &mpStorage);
    list->addMember<VX_TYPE_U32>(this, "mUserIndex", &mUserIndex);
    list->addMember<VX_TYPE_S32>(this, "mService", &mService);
    list->addMember<VX_TYPE_S32>(this, "mOption", &mOption);
    list->addMember<VX_TYPE_S32>(this, "mState", &mState);
    list->addEvent<&Storage::close>(this, "close");
    list->addEvent<&Storage::abort>(this, "abort");
}

void Storage::attach(VxNetPeerChannelBase* service, ResultList* results) {
    if (service != mpStorage) {
        deleteService();
        mpStorage = service;
        if (mpStorage) mpStorage->setListener(&mListener);
    }
    mpResults = results;
}

void Storage::deleteService() {
    if (!mpStorage) return;
    mpStorage->clearListener();
    delete mpStorage;
    mpStorage = nullptr;
}

void Storage::update() {
    // Cleared before the service is updated, so a flag raised during that call stays readable
    // until the next update or a close.
    for (bool& done : mDone) done = false;
    mClosed = false;
    if (mpStorage) mpStorage->update();
    if (mCloseRequested && mOperation == 0) close();
    // Runs after the close above, so a service just parked with both busy flags clear is updated
    // once more and deleted in this same call.
    for (ParkedListener& slot : mParked) {
        if (!slot.mpService) continue;
        slot.mpService->update();
        if (slot.mBusyA || slot.mBusyB) continue;
        slot.mpService->clearListener();
        delete slot.mpService;
        slot.mpService = nullptr;
        slot.mHandle = 0;
    }
}

void Storage::close() {
    if (!mpStorage) return;
    // ParkedListener does not handle the events that end an operation, so a service with one
    // running is deleted, not parked. A requested close waits in update instead.
    if (mOperation != 0) {
        deleteService();
    } else {
        ParkedListener* free = nullptr;
        for (ParkedListener& slot : mParked) {
            if (!slot.mpService) {
                free = &slot;
                break;
            }
        }
        if (free) {
            free->mpService = mpStorage;
            free->mHandle = mHandle;
            free->mBusyA = mBusyA;
            free->mBusyB = mBusyB;
            // The slot must be the listener before the request below is queued, so that an event
            // from it changes the slot's busy flags and not this storage's.
            mpStorage->setListener(free);
            if (mBusyB) {
                u32 sequence = 0;
                mpStorage->queueStorageRequest(&sequence);
            }
            mpStorage = nullptr;
        } else {
            deleteService();
        }
    }
    mHandle = 0;
    mOperation = 0;
    mSecondOperation = 0;
    mBusyA = mBusyB = false;
    mCloseRequested = false;
    for (bool& done : mDone) done = false;
    mClosed = true;
    mState = 0;
}

void Storage::abort() {
    if (!mpStorage) return;
    if (mOperation) mpStorage->abort(mOperation);
    if (mSecondOperation) mpStorage->abort(mSecondOperation);
}

// Can be asked repeatedly: the open handle requests the close, update moves it into a slot, and
// the answer turns true once that slot is emptied. A handle held nowhere counts as released.
bool Storage::isReleased(u32 handle) {
    if (mpStorage && handle == mHandle) {
        mCloseRequested = true;
        return false;
    }
    for (const ParkedListener& slot : mParked)
        if (slot.mpService && slot.mHandle == handle) return false;
    return true;
}

void Storage::record(const VxNetFatal& error) {
    if (mError.mNo == 0) mError = error;
}

// ---- The service's events ----

void Storage::OwnListener::onEvent2(const VxNetFatal& error) {
    s.record(error);
    s.mBusyA = true;
    s.mBusyB = false;
    s.mCloseRequested = true;
}

void Storage::OwnListener::onEvent3(const ResultList* results) {
    s.mOperation = 0;
    if (results && s.mpResults) {
        s.mpResults->mCount = results->mCount;
        // Copies all 64 entries whatever mCount says, so the source must be a complete ResultList.
        for (s32 i = 0; i < kResults; ++i) copyEntry(&s.mpResults->mEntries[i], results->mEntries[i]);
    }
    s.mDone[DONE_2] = true;
    s.mState = 0;
}

// Raises the same done flag as onEvent3, so isDone alone does not tell success from failure.
void Storage::OwnListener::onEvent4(const VxNetFatal& error) {
    s.record(error);
    s.mOperation = 0;
    s.mDone[DONE_2] = true;
    s.mState = 0;
}

void Storage::OwnListener::onEvent5() {
    s.mOperation = 0;
    s.mDone[DONE_1] = true;
    s.mState = 0;
}

void Storage::OwnListener::onEvent6(const VxNetFatal& error) {
    s.record(error);
    onEvent5();
}

void Storage::OwnListener::onEvent8(const VxNetFatal& error) {
    s.record(error);
    s.mSecondOperation = 0;
}

void Storage::OwnListener::onEvent10() {
    s.mOperation = 0;
    s.mDone[DONE_4] = true;
    s.mState = 1;
}

// Unlike onEvent4, this leaves mState alone and requests a close, which sets it to 0; mOperation
// is already 0, so update need not wait.
void Storage::OwnListener::onEvent11(const VxNetFatal& error) {
    s.record(error);
    s.mOperation = 0;
    s.mDone[DONE_4] = true;
    s.mCloseRequested = true;
}

void Storage::OwnListener::onEvent12(u32 value) {
    s.mOperation = 0;
    s.mValue = value;
    s.mDone[DONE_3] = true;
    s.mState = 1;
}

void Storage::OwnListener::onEvent13(const VxNetFatal& error) {
    s.record(error);
    s.mOperation = 0;
    s.mDone[DONE_3] = true;
    s.mCloseRequested = true;
}

}  // namespace nNetwork
