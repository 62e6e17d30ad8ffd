/*
 * Passes a message to the handler of its tag, at once or by way of a queue. deliver checks the
 * message and either calls the handler or stores two queue entries, a small record and the data;
 * update later takes such pairs out through deliverQueued. A buffered tag is called directly only
 * while its queue is empty, so that new messages do not overtake queued ones. mSelfLock guards the
 * queue of local messages and is let go while a handler runs.
 */
#include "engine/network/Callback.h"

#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/core/VxAllocator.h"
#include "engine/core/VxMemory.h"
#include "engine/core/VxNetObject.h"
#include "engine/core/VxPropertyList.h"

namespace nNetwork {

VX_DTI_DEFINE_NAMED(Callback, "nNetwork::Callback", VxObject, 0);
VX_DTI_DEFINE_NAMED(Callback::Entry, "nNetwork::Callback::Entry", VxObject, 0);
VX_DTI_DEFINE_NAMED(Callback::Queue, "nNetwork::Callback::Queue", BlockQueue, 0);

namespace {

// Queue records, little-endian: a route message's (tag, sender) and a local
// message's (tag, sender, send time).
constexpr u32 kRouteRecord = 8;
constexpr u32 kSelfRecord = 16;

u64 networkNow() { return VxNetClock::getInstance().getMilliseconds(); }

}  // namespace

void Callback::Entry::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addAccessor<VX_TYPE_CLASSREF, &Entry::getParent>(this, "Parent", VxProperty::ATTR_READONLY);
    list->addMember<VX_TYPE_BOOL>(this, "mBuffering", &mBuffering);
    list->addMember<VX_TYPE_BOOL>(this, "mRoute", &mRoute);
}

void Callback::Queue::registerProperties(VxPropertyList* list) {
    BlockQueue::registerProperties(list);
    list->addMember<VX_TYPE_F32>(this, "mRate", &mRate);
    list->addMember<VX_TYPE_F32>(this, "mCall", &mCall);
}

// Gives the queue its credit for smoothed delivery: each whole unit in mCall lets update hand over
// one message. With mRate 1 and 17 arrivals the new rate is (15 + 17) / 16 = 2; 16 waiting
// entries, which are 8 messages, add 1 more, so mCall grows by 3.
void Callback::Queue::account() {
    mRate = (15.0f * mRate + static_cast<f32>(mArrivals)) / 16.0f;
    // A rate that has decayed this far adds nothing to mCall any more (it
    // grows by sixteenths): it ends at 0 instead of sinking into the
    // subnormal floats, where the decay would stop at their least value
    // and every frame's arithmetic on it would run slow.
    if (mRate < kNegligibleRate) mRate = 0.0f;
    mArrivals = 0;
    mCall += static_cast<f32>(getCount()) / 16.0f + mRate;
}

bool Callback::Queue::attachOnce(BlockPool* pool) {
    // A failed attach leaves mAttached false, so the next message tries again.
    if (!mAttached) mAttached = attach(pool, kTableSize, mTable);
    return mAttached;
}

Callback::~Callback() {
    for (u32 tag = 0; tag < kTags; ++tag) removeHandler(tag);
}

void Callback::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_BOOL>(this, "mBuffering", &mBuffering);
    list->addMember<VX_TYPE_BOOL>(this, "mSmoothing", &mSmoothing);
    list->addMember<VX_TYPE_BOOL>(this, "mSelfBuffering", &mSelfBuffering);
    list->addMember<VX_TYPE_U32>(this, "mSelfDelay", &mSelfDelay);
    list->addMember<VX_TYPE_U32>(this, "mSelfBufferSize", &mSelfBufferSize);
}

bool Callback::setHandler(u32 tag, ReceiveHandler* handler, bool buffered, bool byRoute) {
    if (tag >= kTags) return false;
    // Taken before the old reference is released, so that setting the same handler again cannot
    // delete it in between.
    if (handler) handler->addRef();
    Entry& e = mEntry[tag];
    // The reference on the handler replaced goes with it.
    if (e.mpHandler) e.mpHandler->release();
    e.mpHandler = handler;
    e.mBuffering = buffered;
    e.mRoute = byRoute;
    return true;
}

void Callback::removeHandler(u32 tag) {
    if (tag >= kTags) return;
    Entry& e = mEntry[tag];
    if (e.mpHandler) e.mpHandler->release();
    e.mpHandler = nullptr;
    e.mBuffering = false;
    e.mRoute = false;
}

void Callback::call(u32 tag, s32 sender, const void* data, u32 length) {
    if (tag >= kTags || !mEntry[tag].mpHandler) return;
    ReceiveHandler* handler = mEntry[tag].mpHandler;
    // The handler may remove itself while it runs.
    handler->addRef();
    handler->receive(sender, data, length);
    handler->release();
}

bool Callback::deliver(u32 tag, s32 route, s32 member, const void* data, u32 length) {
    if (tag >= kTags || route < -1 || route >= static_cast<s32>(kRoutes) || (length > 0 && !data)) return false;
    const Entry& e = mEntry[tag];
    if (!e.mpHandler) return true;
    // A local message has route -1, so a handler registered by route gets -1 as its sender.
    const s32 sender = e.mRoute ? route : member;
    if (route < 0) {
        platform::ScopedLock guard(mSelfLock);
        if ((!e.mBuffering || ((!mSelfBuffering && mSelfDelay == 0) && mSelfQueue.getCount() == 0))) {
            // The handler runs without the self queue's lock, as queued
            // messages do: it sends and takes the session's locks.
            mSelfLock.unlock();
            call(tag, sender, data, length);
            // The guard unlocks once more at the end of the scope, so the lock has to be held
            // again by then.
            mSelfLock.lock();
            return true;
        }
        if (!mSelfAttached) mSelfAttached = mSelfQueue.attach(mpPool, 0, nullptr);
        u8 record[kSelfRecord];
        writeLE32(record, tag);
        writeLE32(record + 4, static_cast<u32>(sender));
        const u64 now = networkNow();
        writeLE32(record + 8, static_cast<u32>(now));
        writeLE32(record + 12, static_cast<u32>(now >> 32));
        // The sum is made in 64 bits: a length near the 32-bit limit would otherwise wrap to a
        // small size and too little would be reserved.
        if (!mSelfAttached || !mSelfQueue.reserveEntries(u64{kSelfRecord} + length, 2)) return false;
        return mSelfQueue.push(record, kSelfRecord) && mSelfQueue.push(data, length);
    }
    Queue& q = mQueue[route];
    if (!e.mBuffering || ((!mBuffering && !mSmoothing) && q.getCount() == 0)) {
        call(tag, sender, data, length);
        return true;
    }
    if (!q.attachOnce(mpPool)) return false;
    q.mArrivals += 1;
    u8 record[kRouteRecord];
    writeLE32(record, tag);
    writeLE32(record + 4, static_cast<u32>(sender));
    // Room for both entries first, so a message is never half queued.
    if (!q.reserveEntries(u64{kRouteRecord} + length, 2)) return false;
    return q.push(record, kRouteRecord) && q.push(data, length);
}

bool Callback::deliverQueued(BlockQueue& queue, bool selfQueue) {
    if (queue.getCount() < 2) return false;
    u8 record[kSelfRecord] = {};
    const u32 recordSize = selfQueue ? kSelfRecord : kRouteRecord;
    if (queue.seek(0) != static_cast<s32>(recordSize)) return false;
    queue.peek(record, recordSize);
    if (selfQueue) {
        const u64 sent = readLE32(record + 8) | (static_cast<u64>(readLE32(record + 12)) << 32);
        // A message sent at 1000 with a delay of 50 stays queued until 1050. Those behind it wait
        // as well, since only the front is looked at.
        if (networkNow() < sent + mSelfDelay) return false;
    }
    const s32 length = queue.seek(1);
    if (length < 0) return false;
    VxAllocator* heap = getDefaultAllocator();
    // An empty message still asks for one byte, so that a null buffer means only that no memory
    // was had.
    void* buffer = heap ? heap->alloc(length ? static_cast<u32>(length) : 1u, 16) : nullptr;
    if (!buffer) return false;
    queue.peek(buffer, static_cast<u32>(length));
    // Both entries leave the queue before the call and the handler reads the copy, so it may queue
    // or clear messages while it runs.
    queue.drop();
    queue.drop();
    if (selfQueue) mSelfLock.unlock();
    call(readLE32(record), static_cast<s32>(readLE32(record + 4)), buffer, static_cast<u32>(length));
    if (selfQueue) mSelfLock.lock();
    heap->free(buffer);
    return true;
}

void Callback::update() {
    // While mBuffering is set the route queues only fill up; local messages are still handed over
    // below.
    if (!mBuffering) {
        for (Queue& q : mQueue) {
            if (!q.mAttached) continue;
            if (mSmoothing) {
                while (q.mCall >= 1.0f) {
                    if (q.isEmpty()) {
                        // Credit is not saved up over an idle time, or the next burst would pass
                        // through all at once.
                        q.mCall = 0;
                        break;
                    }
                    if (!deliverQueued(q, false)) break;
                    // With mCall at 2.5 two messages go out and 0.5 stays for the next frame.
                    q.mCall -= 1.0f;
                }
            } else {
                while (deliverQueued(q, false)) {}
            }
        }
    }
    platform::ScopedLock guard(mSelfLock);
    if (mSelfAttached) {
        while (deliverQueued(mSelfQueue, true)) {}
    }
    if (mSelfBuffering || mSelfDelay != 0) {
        if (!mSelfAttached) mSelfAttached = mSelfQueue.attach(mpPool, 0, nullptr);
        const u32 length = mSelfQueue.getLength();
        // What is queued already counts towards mSelfBufferSize: with 512 wanted and 200 queued,
        // 312 more are reserved.
        if (mSelfAttached && mSelfBufferSize > length) mSelfQueue.reserve(mSelfBufferSize - length);
    } else if (mSelfAttached) {
        mSelfQueue.reserve(0);
    }
}

void Callback::clearQueue(s32 route) {
    if (route < 0 || route >= static_cast<s32>(kRoutes)) return;
    Queue& q = mQueue[route];
    if (q.mAttached) q.clear();
    q.mArrivals = 0;
}

}  // namespace nNetwork
