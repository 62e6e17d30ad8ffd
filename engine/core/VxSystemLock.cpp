/*
 * Wraps a recursive mutex that is taken or skipped according to two atomic flags read at the
 * moment of the call.
 */
#include "engine/core/VxSystemLock.h"

std::atomic<bool> gParallelSection{false};
std::atomic<bool> gParallelHeaps{false};

void setParallelSection(bool on) {
    gParallelSection.store(on, std::memory_order_release);
    gParallelHeaps.store(on, std::memory_order_release);
}

bool VxSystemLock::isActive() const { return isLockAlways() || isParallelSection(); }

void VxSystemLock::lock() {
    if (isActive()) mLock.lock();
}

void VxSystemLock::unlock() {
    if (isActive()) mLock.unlock();
}

// A null mpTaken makes the destructor skip unlocking even if a flag has turned on since.
VxSystemLock::Guard::Guard(VxSystemLock& lock) : mpTaken(lock.isActive() ? &lock.mLock : nullptr) {
    if (mpTaken) mpTaken->lock();
}

VxSystemLock::Guard::~Guard() {
    if (mpTaken) mpTaken->unlock();
}
