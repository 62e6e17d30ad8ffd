#include "engine/render/device/ImmediateContextGuard.h"

#include "engine/render/device/sRender.h"
#include "platform/sys/Mutex.h"

namespace {

// Made on first use, before any device call, and never destroyed: the
// rendering thread may hold it while the process ends (an exit under running
// threads runs the static destructors), and a held mutex cannot be destroyed.
platform::RecursiveMutex& contextMutex() {
    static platform::RecursiveMutex* const mutex = new platform::RecursiveMutex();
    return *mutex;
}

}  // namespace

platform::gpu::Context* ImmediateContextGuard::lock() {
    if (!mLocked) {
        contextMutex().lock();
        mLocked = true;
    }
    sRender* render = sRender::getInstance();
    mpContext = render ? render->getDeviceContext() : nullptr;
    return mpContext;
}

void ImmediateContextGuard::unlock() {
    if (!mLocked) return;
    mLocked = false;
    mpContext = nullptr;
    contextMutex().unlock();
}
