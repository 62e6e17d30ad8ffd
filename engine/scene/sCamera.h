#pragma once
// The camera system: binds camera units to the twelve viewports (0-11).
// Only the viewports' cameras are kept so far; the system that draws them
// grows around this.

#include <atomic>

#include "engine/core/cSystem.h"

class uCamera;

class sCamera : public cSystem {
    VX_DTI_DECLARE(sCamera)

public:
    static constexpr u32 kViewports = 12;

    sCamera();
    ~sCamera() override;

    // The camera system, or null while none exists.
    static sCamera* getInstance() { return sInstance.load(std::memory_order_acquire); }

    // The camera a viewport shows, or null (also for a number past 11).
    uCamera* getViewportCamera(u32 viewport) const { return viewport < kViewports ? mpCamera[viewport] : nullptr; }
    void setViewportCamera(u32 viewport, uCamera* camera) {
        if (viewport < kViewports) mpCamera[viewport] = camera;
    }

private:
    static std::atomic<sCamera*> sInstance;

    uCamera* mpCamera[kViewports] = {};
};
