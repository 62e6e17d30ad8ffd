#pragma once
// The one lock around the immediate device context. Every thread that calls
// on the context (the rendering thread, the frame thread, loaders, job
// workers) takes it around each single call and leaves it right after:
//
//     ImmediateContextGuard lock;
//     if (platform::gpu::Context* context = lock.lock()) context->unmap(resource, 0);
//     lock.unlock();
//
// Locks are never nested. A guard leaves the lock it holds when it goes out
// of scope.

namespace platform::gpu {
class Context;
}

class ImmediateContextGuard {
public:
    ImmediateContextGuard() = default;
    ~ImmediateContextGuard() { unlock(); }
    ImmediateContextGuard(const ImmediateContextGuard&) = delete;
    ImmediateContextGuard& operator=(const ImmediateContextGuard&) = delete;

    // Takes the lock and answers the render system's immediate context (null
    // when there is no render system or no device yet).
    platform::gpu::Context* lock();
    // Leaves the lock if this guard holds it.
    void unlock();

private:
    bool mLocked = false;
    platform::gpu::Context* mpContext = nullptr;
};
