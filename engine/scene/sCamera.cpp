#include "engine/scene/sCamera.h"

VX_DTI_DEFINE(sCamera, cSystem, 0);

std::atomic<sCamera*> sCamera::sInstance{nullptr};

sCamera::sCamera() { sInstance.store(this, std::memory_order_release); }

sCamera::~sCamera() {
    sCamera* self = this;
    sInstance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

void sCamera::drawViewports(cDraw* draw, nDraw::Scene*, u32 display) {
    if (!draw) return;
    for (u32 v = display * 6; v < display * 6 + 6 && v < kViewports; ++v) {
        if (!mViewportActive[v]) continue;
        // The view set-up of an active viewport and its scene passes come
        // with the camera's drawing work.
    }
}

void sCamera::clearOutsideViewports(cDraw* draw, const s32*) {
    if (!draw) return;
    // Clearing what active viewports leave uncovered comes with the camera's
    // drawing work; with no viewport active nothing is recorded.
}
