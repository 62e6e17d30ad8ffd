#include "engine/core/VxAllocator.h"

#include <cstring>

#include "engine/core/VxMemory.h"
#include "engine/core/cSystem.h"
#include "platform/sys/Thread.h"

VX_DTI_DEFINE(VxAllocator, VxObject, VxDTI::ATTR_ABSTRACT);

VxAllocator::VxAllocator() = default;

VxAllocator::~VxAllocator() { unregisterAllocator(this); }

void VxAllocator::setName(const char* name) {
    if (!name) name = "";
    size_t n = std::strlen(name);
    if (n > kNameCapacity - 1) n = kNameCapacity - 1;
    std::memcpy(mNameBuffer, name, n);
    mNameBuffer[n] = '\0';
    mName = mNameBuffer;
}

bool VxAllocator::initCommon(const char* name, u16 type, u16 attr) {
    if (mAllocatorIndex == kNoSlot && !registerAllocator(this)) return false;
    setName(name);
    mType = type;
    mAttr = attr;
    mUsedSize = 0;
    mMaxUsedSize = 0;
    mTotalSize = 0;
    mOwnerThread = platform::currentThreadId();
    mOwnsMemory = 1;
    return true;
}

bool VxAllocator::init(const char* name, u16 type, u32, u16 attr) { return initCommon(name, type, attr); }

void* VxAllocator::allocTop(u32, u32, u32, u32) { return nullptr; }

VxAllocator::Guard::Guard(VxAllocator& a) : mpLock(nullptr) {
    if ((a.mAttr & ATTR_LOCK) || ((a.mAttr & ATTR_LOCK_MULTITHREAD) && cSystem::isMultithread())) {
        mpLock = &a.mLock;
        mpLock->lock();
    }
}

VxAllocator::Guard::~Guard() {
    if (mpLock) mpLock->unlock();
}
