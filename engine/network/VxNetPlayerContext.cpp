/*
 * Queues the start and stop of one user's root service, links up to four child services to it and
 * takes it down in order. Start and stop only place requests in mQueue; the derived class carries
 * them out when its update steps the queue. The child slots, listener and queue share the
 * service's own lock, while an id list uses its own. endDestruction has to run from a derived
 * destructor, because its wait calls the virtual update.
 */
#include "engine/network/VxNetPlayerContext.h"

#include "engine/network/VxNetSystem.h"

// ---- VxNetUniqueIdList ----

void VxNetUniqueIdList::clear() {
    Guard guard(*this);
    mCount = 0;
    mWord = 0;
    for (VxNetUniqueId& id : mIds) {
        id.clear();
        id.mDataLength = 0;
    }
}

s32 VxNetUniqueIdList::copyValid(VxNetBuffer* buffers, s32 n) {
    Guard guard(*this);
    // Clamped so that the index stays inside mIds: a count of 130 walks 100 entries, a count of -1
    // walks none.
    const s32 count = mCount < 0 ? 0 : (mCount > kCapacity ? kCapacity : mCount);
    s32 next = 0;
    for (s32 i = 0; i < count; ++i) {
        if (!mIds[i].isValid()) continue;
        while (buffers && next < n && (!buffers[next].mData || buffers[next].mBufferSize < VxNetUniqueId::kSize))
            ++next;
        // The result does not depend on the buffers: with 5 entries and n = 2, at most two ids are
        // copied and 5 is returned.
        if (!buffers || next >= n) continue;
        buffers[next].setData(mIds[i].getBytes(), VxNetUniqueId::kSize);
        ++next;
    }
    return count;
}

// ---- VxNetPlayerContextBase ----

VxNetPlayerContextBase::VxNetPlayerContextBase(s32 userIndex) : mUserIndex(userIndex) {
    if (VxNetSystem* system = VxNetSystem::getInstance()) system->addPlayerContext(this);
    registerServiceError();
}

VxNetPlayerContextBase::~VxNetPlayerContextBase() = default;

void VxNetPlayerContextBase::start(u32* outSequence, s32 mode) {
    // Passing through u32 keeps a negative mode from being sign-extended: -1 travels as 0xFFFFFFFF
    // on a 64-bit machine too.
    const uintptr_t arguments[1] = {static_cast<uintptr_t>(static_cast<u32>(mode))};
    mQueue.start(outSequence, REQUEST_START, VxNetRequest::FLAG_NEED_ANSWER, 1, arguments);
}

void VxNetPlayerContextBase::stop(u32* outSequence) {
    unregisterServiceError();
    mQueue.start(outSequence, REQUEST_STOP, VxNetRequest::FLAG_NEED_ANSWER | VxNetRequest::FLAG_FINALIZE, 0, nullptr);
}

void VxNetPlayerContextBase::setListener(VxNetPlayerContextListener* listener) {
    Guard guard(*this);
    mpListener = listener;
}

void VxNetPlayerContextBase::clearListener() {
    Guard guard(*this);
    mpListener = nullptr;
}

void VxNetPlayerContextBase::addChild(VxNetService* child) {
    if (!child) return;
    Guard guard(*this);
    for (VxNetService*& slot : mChildren) {
        if (!slot) {
            slot = child;
            return;
        }
    }
}

void VxNetPlayerContextBase::removeChild(VxNetService* child) {
    if (!child) return;
    Guard guard(*this);
    for (VxNetService*& slot : mChildren)
        if (slot == child) slot = nullptr;
}

void VxNetPlayerContextBase::endDestruction() {
    unregisterServiceError();
    if (mStarted) {
        mQueue.start(nullptr, REQUEST_STOP, VxNetRequest::FLAG_FINALIZE, 0, nullptr);
        waitWhileBusy();
    }
    {
        Guard guard(*this);
        if (mpListener) mpListener->onServiceDestroyed();
        for (VxNetService*& child : mChildren) {
            // A child drops its parent pointer here, so its own later destructor does not call
            // removeChild on a context that is gone.
            if (child) child->onParentGone();
            child = nullptr;
        }
    }
    if (VxNetSystem* system = VxNetSystem::getInstance()) system->removePlayerContext(this);
    mQueue.destroyAll();
}
