/*
 * Keeps the process-wide tables that lead from a memory category to its allocator and record the
 * registered allocators. The default allocator fills the whole category table when it is
 * installed, and setCategoryAllocator() then repoints single entries. Category lookups are atomic
 * loads without a lock, while the slot table is read and changed under tableLock().
 * vxCategoryAlloc() and vxCategoryFree() are the route that callers such as VxMap take through the
 * category table.
 */
#include "engine/core/VxMemory.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

#include "engine/core/VxDefaultAllocator.h"
#include "engine/core/VxErrorHandler.h"
#include "platform/sys/Mutex.h"
#include "platform/vm/VirtualMemory.h"

namespace {
constexpr u32 kMaxSystemMemoryKind = 6;

constinit std::atomic<VxAllocator*> sCategoryTable[kVxCategoryCount] = {};
constinit char sCategoryNames[kVxCategoryCount][kVxCategoryNameLength + 1] = {
    "DEFAULT", "GLOBAL", "STRING", "ARRAY", "COLLISION", "TEMPORARY", "DEVELOP", "UI", "COLLADA", "UNDEFINED",
};
constinit std::atomic<u32> sCategoryCount{10};

constinit VxAllocator* sAllocatorSlots[kVxAllocatorSlots] = {};
constinit u32 sAllocatorCount = 0;

alignas(VxDefaultAllocator) unsigned char sDefaultStorage[sizeof(VxDefaultAllocator)];
constinit std::atomic<VxDefaultAllocator*> sDefault{nullptr};
constinit std::atomic<bool> sInstallingDefault{false};

// The allocator-table lock, created on first use so that it exists before
// any static initialiser can register an allocator.
platform::RecursiveMutex& tableLock() {
    // The mutex is never deleted, so it is still there for allocator calls made during program
    // exit.
    static platform::RecursiveMutex* lock = new (std::nothrow) platform::RecursiveMutex();
    return *lock;
}
}  // namespace

void installDefaultAllocator() {
    static std::once_flag once;
    std::call_once(once, [] {
        // registerAllocator() and getCategoryAllocator() test this flag. Without it, a call to
        // either from the constructor below would re-enter call_once on the same once_flag and
        // deadlock.
        sInstallingDefault.store(true);
        // Never destroyed: frees made by late exit handlers must still find it.
        VxDefaultAllocator* d = ::new (sDefaultStorage) VxDefaultAllocator();
        platform::ScopedLock lock(tableLock());
        // The table is filled before sDefault is set, so a thread that sees sDefault also finds
        // the categories filled.
        for (auto& entry : sCategoryTable) entry.store(d);
        sDefault.store(d);
        sInstallingDefault.store(false);
    });
}

// The default allocator exists from start-up on; anything that allocates
// earlier installs it on first use.
[[maybe_unused]] const bool sDefaultInstalledAtStartup = (installDefaultAllocator(), true);

VxAllocator* getDefaultAllocator() {
    if (!sDefault.load()) installDefaultAllocator();
    return sDefault.load();
}

VxAllocator* getCategoryAllocator(u32 category) {
    if (category >= kVxCategoryCount) return nullptr;
    if (!sDefault.load() && !sInstallingDefault.load()) installDefaultAllocator();
    return sCategoryTable[category].load(std::memory_order_acquire);
}

void setCategoryAllocator(u32 category, VxAllocator* allocator) {
    if (category >= kVxCategoryCount) return;
    // The default has to be installed first, or a later installation would overwrite this entry.
    // The release store pairs with the acquire load in getCategoryAllocator(), so a thread that
    // reads the pointer also sees the setup done before it was stored.
    getDefaultAllocator();
    sCategoryTable[category].store(allocator, std::memory_order_release);
}

void setAllocatorCategoryName(u32 number, const char* text) {
    if (number >= kVxCategoryCount) return;
    if (!text) text = "";
    size_t n = std::strlen(text);
    if (n > kVxCategoryNameLength) n = kVxCategoryNameLength;
    std::memcpy(sCategoryNames[number], text, n);
    sCategoryNames[number][n] = '\0';
}

const char* getAllocatorCategoryName(u32 number) { return number < kVxCategoryCount ? sCategoryNames[number] : ""; }

void setAllocatorCategoryCount(u32 count) { sCategoryCount.store(count > kVxCategoryCount ? kVxCategoryCount : count); }
u32 getAllocatorCategoryCount() { return sCategoryCount.load(); }

bool registerAllocator(VxAllocator* allocator) {
    if (!allocator) return false;
    if (!sDefault.load() && !sInstallingDefault.load()) installDefaultAllocator();
    platform::ScopedLock lock(tableLock());
    u32 slot = kVxAllocatorSlots;
    // Emptied slots are reused before the table grows: with a count of 4 and slot 2 empty, slot 2
    // is taken and the count stays 4. Slot 0 is skipped, so it goes only to a registration made
    // while the count is 0.
    for (u32 i = 1; i < sAllocatorCount; ++i) {
        if (!sAllocatorSlots[i]) {
            slot = i;
            break;
        }
    }
    if (slot == kVxAllocatorSlots) {
        if (sAllocatorCount >= kVxAllocatorSlots) return false;
        slot = sAllocatorCount++;
    }
    sAllocatorSlots[slot] = allocator;
    allocator->mAllocatorIndex = slot;
    return true;
}

void unregisterAllocator(VxAllocator* allocator) {
    if (!allocator) return;
    platform::ScopedLock lock(tableLock());
    u32 slot = allocator->mAllocatorIndex;
    // The comparison keeps a stale index from clearing another allocator's slot. The count is not
    // lowered, so a walk over the slots can meet null entries.
    if (slot < kVxAllocatorSlots && sAllocatorSlots[slot] == allocator) sAllocatorSlots[slot] = nullptr;
    allocator->mAllocatorIndex = VxAllocator::kNoSlot;
}

u32 getRegisteredAllocatorCount() {
    platform::ScopedLock lock(tableLock());
    return sAllocatorCount;
}

VxAllocator* getRegisteredAllocator(u32 slot) {
    platform::ScopedLock lock(tableLock());
    return slot < kVxAllocatorSlots ? sAllocatorSlots[slot] : nullptr;
}

void destroyAllAllocators() {
    getDefaultAllocator();
    for (u32 i = 1; i < kVxCategoryCount; ++i) sCategoryTable[i].store(nullptr);
    for (;;) {
        VxAllocator* victim = nullptr;
        {
            platform::ScopedLock lock(tableLock());
            for (u32 i = 1; i < sAllocatorCount && !victim; ++i) victim = sAllocatorSlots[i];
            if (!victim) {
                // Slot 0 keeps the default allocator, so the count never drops below it.
                sAllocatorCount = sAllocatorSlots[0] ? 1 : 0;
                return;
            }
        }
        // The loop ends only when the slots from 1 up are empty, so a destructor that left its
        // slot filled would have the same pointer picked and deleted again. Allocators in these
        // slots must have been created with new.
        delete victim;  // unregisters itself
    }
}

void* allocSystemMemory(u32 kind, size_t size) {
    if (kind > kMaxSystemMemoryKind || size == 0) return nullptr;
    platform::ScopedLock lock(tableLock());
    return platform::vm::reserveCommit(size);
}

void freeSystemMemory(u32 kind, void* memory) {
    if (kind > kMaxSystemMemoryKind || !memory) return;
    platform::ScopedLock lock(tableLock());
    platform::vm::release(memory);
}

void* vxCategoryAlloc(u32 category, size_t size, size_t align, u32 tag, const char* what) {
    VxAllocator* a = getCategoryAllocator(category);
    void* p = nullptr;
    // The limits are tested before the casts: a size of 0x100000010 narrowed to u32 would ask for
    // just 16 bytes. An oversized request, a category without an allocator and a failed alloc()
    // all lead to the fatal call.
    if (a && size <= 0xFFFFFFFFu && align <= 0x80000000u)
        p = a->alloc(static_cast<u32>(size), static_cast<u32>(align), tag);
    if (!p) VxErrorHandler::fatal("ERR08 : Memory overrun.(%s)", what ? what : "");
    return p;
}

void vxCategoryFree(u32 category, void* p) {
    if (!p) return;
    // The allocator is looked up afresh, so a block must be freed under a category that still
    // leads to the allocator it came from.
    if (VxAllocator* a = getCategoryAllocator(category)) a->free(p);
}
