#pragma once
// The camera system: binds camera units to the twelve viewports (0-11).
// The viewports' cameras and active flags are kept so far; the system that
// draws them grows around this.

#include <atomic>

#include "engine/core/cSystem.h"

class uCamera;
class cDraw;

namespace nDraw {
class Scene;
}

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

    // Viewports 0-5 show on display 0, 6-11 on display 1.
    bool isViewportActive(u32 viewport) const { return viewport < kViewports && mViewportActive[viewport]; }
    void setViewportActive(u32 viewport, bool on) {
        if (viewport < kViewports) mViewportActive[viewport] = on;
    }

    // Records the scene passes of every active viewport of the display.
    // Nothing is recorded while no viewport of it is active.
    void drawViewports(cDraw* draw, nDraw::Scene* scene, u32 display);
    // Records a clear of every part of the rectangle {left, top, right,
    // bottom} that no active viewport covers; nothing while no viewport is
    // active.
    void clearOutsideViewports(cDraw* draw, const s32 rect[4]);

private:
    static std::atomic<sCamera*> sInstance;

    uCamera* mpCamera[kViewports] = {};
    bool mViewportActive[kViewports] = {};
};
