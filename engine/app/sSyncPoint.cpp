/*
 * Runs deferred calls at fixed points of the frame, from one pool divided into a ring per point.
 * Adding writes a call into the entry after the last one written; running takes calls out from the
 * read index until it meets a free entry. Both work under the system lock, while the calls
 * themselves are made outside it. The instance pointer is published by the constructor, before any
 * pool exists, and calls are refused until initPool has succeeded.
 */
#include "engine/app/sSyncPoint.h"

#include <new>

#include "engine/core/VxAllocator.h"
#include "engine/core/VxPropertyList.h"

VX_DTI_DEFINE(sSyncPoint, cSystem, 0);
VX_DTI_DEFINE_NAMED(sSyncPoint::syncPointElement, "sSyncPoint::syncPointElement", VxObject, 0);

std::atomic<sSyncPoint*> sSyncPoint::sInstance{nullptr};
u32 sSyncPoint::sPoolSize = 0;

void sSyncPoint::syncPointElement::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mCallbackWPtr", &mCallbackWPtr);
    list->addMember<VX_TYPE_U32>(this, "mCallbackRPtr", &mCallbackRPtr);
}

sSyncPoint::sSyncPoint() {
    setLockAlways(true);
    sInstance.store(this, std::memory_order_release);
}

sSyncPoint::~sSyncPoint() {
    freePool();
    sSyncPoint* self = this;
    // The pointer is cleared only if it still names this object, so a system constructed later
    // stays registered.
    sInstance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

sSyncPoint* sSyncPoint::createInstance(u32 poolBytes) {
    // An existing system is returned as it is; poolBytes is then ignored and its pool keeps its
    // size.
    if (sSyncPoint* existing = getInstance()) return existing;
    sSyncPoint* system = new sSyncPoint;
    if (!system->initPool(poolBytes)) {
        // The constructor has already published the pointer, and the destructor withdraws it
        // again.
        delete system;
        return nullptr;
    }
    return system;
}

void sSyncPoint::registerProperties(VxPropertyList* list) {
    cSystem::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "Pool size", &sPoolSize);
    list->addMemberArray<VX_TYPE_CLASS>(this, "mCallbackInfo", mCallbackInfo);
}

void sSyncPoint::freePool() {
    lock();
    Entry* pool = mpPool;
    VxAllocator* allocator = mpPoolAllocator;
    mpPool = nullptr;
    mpPoolAllocator = nullptr;
    mRingLength = 0;
    for (syncPointElement& e : mCallbackInfo) {
        e.mpCallback = nullptr;
        e.mCallbackWPtr = 0;
        e.mCallbackRPtr = 0;
    }
    // The count is shared by the process, so a system that never had a pool leaves it alone.
    if (pool) sPoolSize = 0;
    unlock();
    if (pool && allocator) allocator->free(pool);
}

bool sSyncPoint::initPool(u32 poolBytes) {
    const u32 entries = poolBytes / kEntryBytes;
    if (entries == 0) return false;
    u32 size = 1;
    while (size <= entries / 2) size <<= 1;  // the largest power of two not above entries
    // The division drops a remainder: 1024 entries give rings of 170, which use 1020 and leave the
    // last four idle.
    const u32 ring = size / kPointCount;
    if (ring == 0) return false;

    VxAllocator* allocator = DTI.getAllocator();
    if (!allocator) return false;
    // Computed in 64 bits because an Entry can be larger than kEntryBytes, so the product may not
    // fit the 32-bit size that alloc takes.
    const u64 bytes = u64{size} * sizeof(Entry);
    if (bytes > 0xFFFFFFFFu) return false;
    void* memory = allocator->alloc(static_cast<u32>(bytes), 16);
    if (!memory) return false;
    Entry* pool = static_cast<Entry*>(memory);
    for (u32 i = 0; i < size; ++i) ::new (&pool[i]) Entry();

    // The old pool goes only once the new one is ready, so the failures above leave it in use.
    // Calls still queued in it are dropped.
    freePool();
    lock();
    mpPool = pool;
    mpPoolAllocator = allocator;
    mRingLength = ring;
    sPoolSize = size;
    mCurrentPoint = -1;
    for (u32 i = 0; i < kPointCount; ++i) {
        syncPointElement& e = mCallbackInfo[i];
        e.mpCallback = pool + i * ring;
        // Starting on the last entry makes the first add land on entry 0, where the read index
        // waits: with a ring of 170, (169 + 1) % 170 = 0.
        e.mCallbackWPtr = ring - 1;
        e.mCallbackRPtr = 0;
    }
    unlock();
    return true;
}

bool sSyncPoint::addEntry(s32 point, const Entry& entry) {
    // An entry without a function would look free and end a run early, so it is refused here.
    if (point < 0 || point >= static_cast<s32>(kPointCount) || entry.isFree()) return false;
    lock();
    syncPointElement& e = mCallbackInfo[point];
    bool added = false;
    if (mRingLength != 0 && e.mpCallback) {
        // The write index names the entry written last; the next call goes
        // into the entry after it, which must be free.
        const u32 next = (e.mCallbackWPtr % mRingLength + 1) % mRingLength;
        Entry& slot = e.mpCallback[next];
        // In a full ring the next entry is the oldest call still waiting; it is kept and the new
        // call refused.
        if (slot.isFree()) {
            slot = entry;
            e.mCallbackWPtr = next;
            added = true;
        }
    }
    unlock();
    return added;
}

bool sSyncPoint::addCallback(s32 point, VxObject* object, MethodFunction function, uintptr_t argument) {
    // A null object would make runPoint take this for a plain call and drop it.
    if (!object) return false;
    Entry entry;
    entry.mpObject = object;
    entry.mpMethod = function;
    entry.mArgument = argument;
    return addEntry(point, entry);
}

bool sSyncPoint::addCallback(s32 point, PlainFunction function, uintptr_t argument) {
    Entry entry;
    entry.mpPlain = function;
    entry.mArgument = argument;
    return addEntry(point, entry);
}

void sSyncPoint::runPoint(s32 point) {
    if (point < 0 || point >= static_cast<s32>(kPointCount)) return;
    mCurrentPoint = point;
    syncPointElement& e = mCallbackInfo[point];
    // At most one lap of the ring, even when the calls queue new ones.
    for (u32 n = 0;; ++n) {
        // The lock is taken afresh for each entry, and the pool checked again, because the call
        // just made may have changed either ring or pool.
        lock();
        if (mRingLength == 0 || !e.mpCallback || n >= mRingLength) {
            unlock();
            return;
        }
        const u32 r = e.mCallbackRPtr % mRingLength;
        Entry& slot = e.mpCallback[r];
        if (slot.isFree()) {
            e.mCallbackRPtr = r;
            unlock();
            return;
        }
        const Entry call = slot;
        // The entry is freed and the read index moved on before the call is made, so the call can
        // itself queue at this point.
        slot = Entry{};
        e.mCallbackRPtr = (r + 1) % mRingLength;
        unlock();

        if (!call.mpObject) {
            if (call.mpPlain) call.mpPlain(call.mArgument);
        } else if (call.mpMethod && call.mpObject->isAlive()) {
            call.mpMethod(call.mpObject, call.mArgument);
        }
    }
}

FramePhaseHook::FramePhaseHook(s32 point) {
    if (sSyncPoint* system = sSyncPoint::getInstance()) system->runPoint(point);
}
