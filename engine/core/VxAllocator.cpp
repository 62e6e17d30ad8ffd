/*
 * Holds what allocators have in common: a place in the allocator table, the name and counters, the
 * property list and the scoped lock. A derived init calls initCommon first and then obtains its
 * memory; the destructor gives the table entry back.
 */
#include "engine/core/VxAllocator.h"

#include <cstring>

#include "engine/core/VxMemory.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/cSystem.h"
#include "platform/sys/Thread.h"

VX_DTI_DEFINE(VxAllocator, VxObject, VxDTI::ATTR_ABSTRACT);

VxAllocator::VxAllocator() = default;

VxAllocator::~VxAllocator() { unregisterAllocator(this); }

void VxAllocator::setName(const char* name) {
    if (!name) name = "";
    size_t n = std::strlen(name);
    // Longer names are cut to 31 characters, leaving room for the terminator.
    if (n > kNameCapacity - 1) n = kNameCapacity - 1;
    std::memcpy(mNameBuffer, name, n);
    mNameBuffer[n] = '\0';
    mName = mNameBuffer;
}

bool VxAllocator::initCommon(const char* name, u16 type, u16 attr) {
    // An allocator that already has a slot skips registration, so init can run again on the same
    // object without taking a second one.
    if (mAllocatorIndex == kNoSlot && !registerAllocator(this)) return false;
    setName(name);
    mType = type;
    mAttr = attr;
    mUsedSize = 0;
    mMaxUsedSize = 0;
    mTotalSize = 0;
    mOwnerThread = platform::currentThreadId();
    // Assumes the memory will be the allocator's own; a derived init that is handed outside memory
    // must clear this afterwards, as VxBlockAllocator does.
    mOwnsMemory = 1;
    return true;
}

bool VxAllocator::init(const char* name, u16 type, u32, u16 attr) { return initCommon(name, type, attr); }

void* VxAllocator::allocTop(u32, u32, u32, u32) { return nullptr; }

void VxAllocator::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    constexpr u32 kReadOnly = VxProperty::ATTR_READONLY;
    list->addMember<VX_TYPE_CSTRING>(this, "mName", &mName, kReadOnly | VxProperty::ATTR_NOSAVE);
    list->addMember<VX_TYPE_U16>(this, "mType", &mType, kReadOnly);
    list->addMember<VX_TYPE_U16>(this, "mAttr", &mAttr);
    list->addMember<VX_TYPE_U32>(this, "mTotalSize", &mTotalSize, kReadOnly);
    list->addMember<VX_TYPE_U32>(this, "mUsedSize", &mUsedSize, kReadOnly);
    list->addMember<VX_TYPE_U32>(this, "mMaxUsedSize", &mMaxUsedSize, kReadOnly);
    list->addAccessor<VX_TYPE_U64, &VxAllocator::getTotal>(this, "Total", kReadOnly);
    list->addAccessor<VX_TYPE_U64, &VxAllocator::getUsed>(this, "Used", kReadOnly);
    list->addAccessor<VX_TYPE_U64, &VxAllocator::getAvail>(this, "Avail", kReadOnly);
    list->addAccessor<VX_TYPE_U32, &VxAllocator::getMap, &VxAllocator::setMap>(this, "Map");
}

// The decision is made once and kept in mpLock. The attributes or the multithreading flag may
// change while the guard lives, and the destructor still unlocks only if this constructor locked.
VxAllocator::Guard::Guard(VxAllocator& a) : mpLock(nullptr) {
    if ((a.mAttr & ATTR_LOCK) || ((a.mAttr & ATTR_LOCK_MULTITHREAD) && isParallelHeaps())) {
        mpLock = &a.mLock;
        mpLock->lock();
    }
}

VxAllocator::Guard::~Guard() {
    if (mpLock) mpLock->unlock();
}
