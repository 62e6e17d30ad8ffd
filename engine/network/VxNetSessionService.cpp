/*
 * Turns each operation of the session layer into a request on mQueue and decides which requests
 * may run together. An operation passes plain numbers as argument words and copies what its
 * pointers refer to into a payload, so nothing is carried out inside the call itself. canStart
 * then holds a request back while a conflicting one runs. endDestruction takes the service apart
 * again: listener, parent, queue.
 */
#include "engine/network/VxNetSessionService.h"

#include <cstring>

#include "engine/network/VxNetPlayerContext.h"
#include "engine/network/VxNetSessionPayload.h"

VxNetSessionServiceBase::VxNetSessionServiceBase(VxNetPlayerContextBase* parent) : mpParent(parent) {
    if (mpParent) mpParent->addChild(this);
    registerServiceError();
}

VxNetSessionServiceBase::~VxNetSessionServiceBase() = default;

void VxNetSessionServiceBase::createSession(u32* outSequence, const u8* info, const VxNetSessionAttributes* attributes,
                                            s32 maxMembers, s32 privateSlots) {
    // A null argument is not refused here: it is queued with its mHas flag false, which tells it
    // apart from a record that is all zeros.
    VxNetCreatePayload payload = {};
    payload.mHasInfo = info != nullptr;
    payload.mHasAttributes = attributes != nullptr;
    // Reads kInfoSize bytes whatever the caller holds, so info must point to at least that many.
    if (info) std::memcpy(payload.mInfo, info, sizeof payload.mInfo);
    if (attributes) payload.mAttributes = *attributes;
    // Going through u32 keeps a negative value to 32 bits: -1 travels as 0xffffffff and gives -1
    // again when cast back to s32.
    const uintptr_t arguments[2] = {static_cast<uintptr_t>(static_cast<u32>(maxMembers)),
                                    static_cast<uintptr_t>(static_cast<u32>(privateSlots))};
    mQueue.start(outSequence, REQUEST_CREATE, VxNetRequest::FLAG_NEED_ANSWER, 2, arguments, &payload, sizeof payload);
}

void VxNetSessionServiceBase::search(u32* outSequence, const VxNetLanSearchParams* params, s32 capacity, u32 options) {
    VxNetSearchPayload payload = {};
    payload.mHasParams = params != nullptr;
    if (params) payload.mParams = *params;
    const uintptr_t arguments[2] = {static_cast<uintptr_t>(static_cast<u32>(capacity)), options};
    mQueue.start(outSequence, REQUEST_SEARCH, VxNetRequest::FLAG_NEED_ANSWER, 2, arguments, &payload, sizeof payload);
}

void VxNetSessionServiceBase::join(u32* outSequence, const VxNetLanSessionRecord* result) {
    VxNetJoinPayload payload = {};
    payload.mHasRecord = result != nullptr;
    if (result) payload.mRecord = *result;
    mQueue.start(outSequence, REQUEST_JOIN, VxNetRequest::FLAG_NEED_ANSWER, 0, nullptr, &payload, sizeof payload);
}

void VxNetSessionServiceBase::leave(u32* outSequence) {
    mQueue.start(outSequence, REQUEST_LEAVE, VxNetRequest::FLAG_NEED_ANSWER | VxNetRequest::FLAG_FINALIZE, 0, nullptr);
}

void VxNetSessionServiceBase::setLocked(u32* outSequence, bool locked) {
    const uintptr_t arguments[1] = {locked ? 1u : 0u};
    mQueue.start(outSequence, REQUEST_LOCK, VxNetRequest::FLAG_NEED_ANSWER, 1, arguments);
}

void VxNetSessionServiceBase::setListener(VxNetSessionServiceListener* listener) {
    Guard guard(*this);
    mpListener = listener;
}

void VxNetSessionServiceBase::clearListener() {
    Guard guard(*this);
    mpListener = nullptr;
}

void VxNetSessionServiceBase::onParentGone() {
    Guard guard(*this);
    // With the pointer cleared, endDestruction no longer calls removeChild on a parent that has
    // gone.
    mpParent = nullptr;
}

// Create, search and join exclude one another, and a lock may run beside them. Leave excludes
// everything, in both directions.
bool VxNetSessionServiceBase::canStart(VxNetRequest* request) {
    auto running = [this](s32 code) { return mQueue.isRunning(code); };
    switch (request->mId) {
        case REQUEST_CREATE: return !running(REQUEST_LEAVE) && !running(REQUEST_SEARCH) && !running(REQUEST_JOIN);
        case REQUEST_SEARCH: return !running(REQUEST_LEAVE) && !running(REQUEST_CREATE) && !running(REQUEST_JOIN);
        case REQUEST_JOIN: return !running(REQUEST_LEAVE) && !running(REQUEST_CREATE) && !running(REQUEST_SEARCH);
        case REQUEST_LEAVE:
            // The scan covers 0x301 to 0x308, so it also takes in the codes after REQUEST_LOCK.
            for (s32 code = REQUEST_CREATE; code <= REQUEST_LAST; ++code)
                if (code != REQUEST_LEAVE && running(code)) return false;
            return true;
        case REQUEST_LOCK: return !running(REQUEST_LEAVE);
        default: return true;
    }
}

void VxNetSessionServiceBase::endDestruction() {
    {
        // The guard ends with this block, so the parent is called below without it.
        Guard guard(*this);
        if (mpListener) mpListener->onServiceDestroyed();
    }
    if (mpParent) mpParent->removeChild(this);
    mQueue.destroyAll();
}
