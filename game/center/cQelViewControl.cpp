/*
 * Shows one of several viewports at a time: update() compares the requested view with the current
 * one and, if it is new and in range, maps it to a viewport and shows that one alone.
 */
#include "game/center/cQelViewControl.h"

#include "engine/scene/sCamera.h"

VX_DTI_DEFINE(cQelViewControl, VxObject, 0);

namespace {

constexpr u32 kViewportOfView[cQelViewControl::kViews] = {0, 4, 1, 2, 2, 3, 5};

void enableOnly(u32 viewport) {
    sCamera* camera = sCamera::getInstance();
    if (!camera) return;
    for (u32 i = 0; i < cQelViewControl::kViewports; ++i) {
        camera->getViewport(i).mVisible = false;
        // The viewport about to be shown loses its camera as well, so a camera set before the
        // switch does not carry over.
        camera->setViewportCamera(i, nullptr);
    }
    camera->getViewport(viewport).mVisible = true;
}

}  // namespace

u32 cQelViewControl::viewportOf(u32 view) { return view < kViews ? kViewportOfView[view] : 0; }

void cQelViewControl::start() {
    if (sCamera* camera = sCamera::getInstance()) {
        camera->mBGColor = 0xFF000000u;
        for (u32 i = 0; i < kViewports; ++i) camera->getViewport(i).mRegion = {0, 0, 1280, 720};
    }
    mView = 0;
    mRequestedView = 0;
    enableOnly(0);
}

void cQelViewControl::update() {
    if (mRequestedView == mView || mRequestedView >= kViews) return;
    mView = mRequestedView;
    enableOnly(viewportOf(mView));
}

void cQelViewControl::shutdown() {
    mView = 0;
    mRequestedView = 0;
}
