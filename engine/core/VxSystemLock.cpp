#include "engine/core/VxSystemLock.h"

#include "engine/core/cSystem.h"

bool VxSystemLock::isActive() const { return isMultithread() || cSystem::isMultithread(); }

void VxSystemLock::lock() {
    if (isActive()) mLock.lock();
}

void VxSystemLock::unlock() {
    if (isActive()) mLock.unlock();
}

VxSystemLock::Guard::Guard(VxSystemLock& lock) : mpTaken(lock.isActive() ? &lock.mLock : nullptr) {
    if (mpTaken) mpTaken->lock();
}

VxSystemLock::Guard::~Guard() {
    if (mpTaken) mpTaken->unlock();
}
