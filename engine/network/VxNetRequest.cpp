/*
 * Carries a service's requests through eight slots, from start to deletion. start fills a slot and
 * lets the owner's begin accept or refuse the request; step then runs accepted ones, reports
 * refused ones through onFailed, and deletes what has finished at the end of the pass. The owner's
 * callbacks from start, step and destroyAll run under the lock of mpLockOwner. Sequence numbers
 * come from one counter shared by every queue.
 */
#include "engine/network/VxNetRequest.h"

#include <atomic>
#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "engine/network/VxNetNew.h"

namespace {

// Atomic because queues with different locks draw from it at the same time.
std::atomic<u32> sSequence{0};

}  // namespace

// ---- VxNetRequest ----

VxNetRequest::~VxNetRequest() {
    // The payload came from vxObjectTryAlloc with the same DTI in start, so it goes back the same
    // way.
    if (mpPayload) vxObjectFree(&VxNetObject::DTI, mpPayload);
}

void VxNetRequest::registerProperties(VxPropertyList* list) {
    VxNetObject::registerProperties(list);
    list->addMember<VX_TYPE_S32>(this, "mId", &mId);
    list->addMember<VX_TYPE_U32>(this, "mSequence", &mSequence);
    list->addMember<VX_TYPE_S32>(this, "mStatus", &mStatus);
    list->addMember<VX_TYPE_S32>(this, "mArgumentNum", &mArgumentNum);
    list->addMember<VX_TYPE_S32>(this, "mPhase", &mPhase);
    list->addMember<VX_TYPE_U64>(this, "mStartTime", &mStartTime);
    list->addMember<VX_TYPE_U64>(this, "mLimitTime", &mLimitTime);
    list->addMember<VX_TYPE_BOOL>(this, "mIsAbort", &mIsAbort);
    list->addMember<VX_TYPE_BOOL>(this, "mIsNeedAnswer", &mIsNeedAnswer);
    list->addMember<VX_TYPE_BOOL>(this, "mIsFinalize", &mIsFinalize);
    list->addMember<VX_TYPE_BOOL>(this, "mIsReentrant", &mIsReentrant);
    list->addMember<VX_TYPE_BOOL>(this, "mIsMove", &mIsMove);
}

void VxNetRequest::setTimeLimit(u64 ms) {
    mStartTime = VxNetClock::getInstance().getMilliseconds();
    mLimitTime = ms;
}

bool VxNetRequest::isTimedOut() const {
    if (mLimitTime == 0) return false;
    // Strictly more than the limit: with a start at 1000 and a limit of 500, 1500 is still in time
    // and 1501 is not.
    return VxNetClock::getInstance().getMilliseconds() - mStartTime > mLimitTime;
}

// ---- VxNetRequestQueue ----

u32 VxNetRequestQueue::nextSequence() {
    u32 s;
    do {
        // fetch_add returns the old value, hence the + 1. After 0xFFFFFFFF the sum wraps to 0 and
        // the loop draws again, giving 1, because 0 tells callers that nothing was queued.
        s = sSequence.fetch_add(1, std::memory_order_relaxed) + 1;
    } while (s == 0);
    return s;
}

// For a service's queue the owner is already null here, so leftovers are deleted without
// onFinished. The lock is still usable, as the service's VxNetObject base is destroyed after its
// members.
VxNetRequestQueue::~VxNetRequestQueue() { destroyAll(); }

void VxNetRequestQueue::destroyAll() {
    Guard guard(*mpLockOwner);
    for (VxNetRequest*& request : mRequests) {
        if (!request) continue;
        finish(request);
        delete request;
        request = nullptr;
    }
}

void VxNetRequestQueue::start(u32* outSequence, s32 code, u32 flags, s32 argumentCount, const uintptr_t* arguments,
                              const void* payload, u32 payloadSize) {
    // Set first so that each early return below leaves 0, the sign that nothing was queued.
    if (outSequence) *outSequence = 0;
    VxNetRequest* request = vxNetNew<VxNetRequest>();
    if (!request) return;
    request->mId = code;
    request->mSequence = nextSequence();
    if (payload && payloadSize > 0) {
        request->mpPayload = vxObjectTryAlloc(&VxNetObject::DTI, payloadSize, 16);
        if (!request->mpPayload) {
            delete request;
            return;
        }
        std::memcpy(request->mpPayload, payload, payloadSize);
    }

    {
        Guard guard(*mpLockOwner);
        s32 slot = -1;
        for (s32 i = 0; i < kSlotCount; ++i) {
            if (!mRequests[i]) {
                slot = i;
                break;
            }
        }
        if (slot < 0) {
            delete request;
            return;
        }
        mRequests[slot] = request;

        if (argumentCount < 0) argumentCount = 0;
        // Ten arguments are stored as eight. With a null array the count is kept and the values
        // stay 0.
        if (argumentCount > VxNetRequest::kMaxArguments) argumentCount = VxNetRequest::kMaxArguments;
        request->mArgumentNum = argumentCount;
        for (s32 i = 0; i < argumentCount && arguments; ++i) request->mArguments[i] = arguments[i];
        request->mStatus = VxNetRequest::STATUS_QUEUED;
        request->mIsNeedAnswer = (flags & VxNetRequest::FLAG_NEED_ANSWER) != 0;
        request->mIsFinalize = (flags & VxNetRequest::FLAG_FINALIZE) != 0;
        request->mIsReentrant = (flags & VxNetRequest::FLAG_REENTRANT) != 0;

        // begin sees a filled-in request that already has its slot. A refused one keeps slot and
        // sequence number until the next step, so the caller is given the number and the failure
        // arrives through onFailed later.
        if (mOwner && mOwner->begin(request) < 0) request->mStatus = VxNetRequest::STATUS_REFUSED;
        // Read under the lock: once it is released, the frame thread's step
        // may finish and destroy the request.
        if (outSequence) *outSequence = request->mSequence;
    }
}

void VxNetRequestQueue::step() {
    Guard guard(*mpLockOwner);
    // Codes already met in this pass. A non-reentrant request waits behind an earlier one of the
    // same code: with 0x902 in slots 0 and 1, slot 1 is left for the next step even if slot 0
    // finishes now.
    s32 seen[kSlotCount];
    s32 seenNum = 0;
    for (s32 i = 0; i < kSlotCount; ++i) {
        VxNetRequest* request = mRequests[i];
        if (!request) continue;
        if (!request->mIsReentrant) {
            bool already = false;
            for (s32 k = 0; k < seenNum; ++k) already = already || seen[k] == request->mId;
            if (already) continue;
        }
        seen[seenNum++] = request->mId;

        if (request->mStatus == VxNetRequest::STATUS_QUEUED && mOwner && mOwner->canStart(request))
            request->mStatus = VxNetRequest::STATUS_RUNNING;
        // Tested afresh, so a request that has just left the queued state also runs in this pass.
        if (request->mStatus == VxNetRequest::STATUS_RUNNING) {
            const s32 done = mOwner ? mOwner->run(request) : 1;
            request->mIsMove = true;
            if (done != 0) finish(request);
        } else if (request->mStatus == VxNetRequest::STATUS_REFUSED) {
            if (mOwner) mOwner->onFailed(request);
            finish(request);
        }
    }

    // Closes the gaps without changing the order: A, B, C with B finished becomes A, C. start
    // takes the first free slot, so a new request lands behind the older ones.
    s32 kept = 0;
    for (s32 i = 0; i < kSlotCount; ++i) {
        VxNetRequest* request = mRequests[i];
        mRequests[i] = nullptr;
        if (!request) continue;
        if (request->mStatus == VxNetRequest::STATUS_FINISHED) {
            delete request;
            continue;
        }
        mRequests[kept++] = request;
    }
}

bool VxNetRequestQueue::isBusy() {
    Guard guard(*mpLockOwner);
    for (VxNetRequest* request : mRequests)
        if (request) return true;
    return false;
}

bool VxNetRequestQueue::isRunning(s32 code) { return findRunning(code) != nullptr; }

// The lock is released on return. The pointer stays good only until a step deletes the request, so
// a caller that uses it must hold the lock or be on the stepping thread.
VxNetRequest* VxNetRequestQueue::findRunning(s32 code) {
    Guard guard(*mpLockOwner);
    for (VxNetRequest* request : mRequests)
        if (request && request->mId == code && request->mStatus == VxNetRequest::STATUS_RUNNING) return request;
    return nullptr;
}

// Only raises the flag; the queue itself never reads it, so ending early is up to the owner's run.
void VxNetRequestQueue::abort(u32 sequence) {
    Guard guard(*mpLockOwner);
    for (VxNetRequest* request : mRequests)
        if (request && request->mSequence == sequence) request->mIsAbort = true;
}

void VxNetRequestQueue::finish(VxNetRequest* request) {
    if (!request) return;
    // Set before onFinished, so the owner sees the final status. The slot stays taken until step
    // or destroyAll deletes the request, and isBusy remains true until then.
    request->mStatus = VxNetRequest::STATUS_FINISHED;
    if (mOwner) mOwner->onFinished(request);
}
