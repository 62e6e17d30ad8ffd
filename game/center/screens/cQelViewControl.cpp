/*
 * Maps the requested view to a viewport and makes that the one visible viewport, carrying the
 * center's camera. A request only stores a number; update compares it with the current view and
 * switches. start must run first, since it creates the camera and lays out the viewports. A mode
 * may put its own camera into the visible viewport with showCamera, and applyView takes the
 * viewport back.
 */
#include "game/center/screens/cQelViewControl.h"

#include "engine/app/sMain.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/sUnit.h"
#include "engine/scene/uOrthoCamera.h"

VX_DTI_DEFINE(cQelViewControl, VxObject, 0);

namespace {

// Indexed by view. Views 3 and 4 share viewport 2, so switching between them leaves the same
// viewport on screen.
constexpr u32 kViewportOfView[cQelViewControl::kViews] = {0, 4, 1, 2, 2, 3, 5};

constexpr u32 kCameraLine = 10;

// Shows one viewport with the camera, hides the others.
void enableOnly(u32 viewport, uCamera* view) {
    sCamera* camera = sCamera::getInstance();
    if (!camera) return;
    // All viewports lose their camera first, so none keeps a pointer to a mode's camera that may
    // since have gone.
    for (u32 i = 0; i < cQelViewControl::kViewports; ++i) {
        camera->getViewport(i).mVisible = false;
        camera->setViewportCamera(i, nullptr);
    }
    camera->getViewport(viewport).mVisible = true;
    camera->setViewportCamera(viewport, view);
}

}  // namespace

u32 cQelViewControl::viewportOf(u32 view) { return view < kViews ? kViewportOfView[view] : 0; }

void cQelViewControl::start() {
    // The link keeps the camera across calls, so a second start resets the viewports but creates
    // no second camera.
    if (!mCamera.get()) {
        // The center's one camera: orthographic, looking at the origin.
        auto* view = new uOrthoCamera();
        view->mCameraPos = {0.0f, 0.0f, 100.0f, 0.0f};
        view->mTargetPos = {0.0f, 0.0f, 0.0f, 0.0f};
        view->mNearPlane = 10.0f;
        view->mFarPlane = 100000.0f;
        view->mViewHeight = 165.0f;
        sUnit* units = sUnit::getInstance();
        // The link is set only once the unit system has taken the camera; otherwise it is deleted
        // here and getCamera returns null.
        if (units && units->addUnit(kCameraLine, view, 0))
            mCamera = view;
        else
            delete view;
    }
    if (sCamera* camera = sCamera::getInstance()) {
        camera->reset();
        camera->mBGColor = 0xFF000000u;
        for (u32 i = 0; i < kViewports; ++i) {
            camera->getViewport(i).mPriority = 0;
            camera->getViewport(i).mRegion = {0, 0, 1280, 720};
        }
        camera->getViewport(0).mMode = 0;
    }
    mView = 0;
    mRequestedView = 0;
    enableOnly(0, getCamera());
}

uCamera* cQelViewControl::getCamera() const { return static_cast<uCamera*>(mCamera.get()); }

void cQelViewControl::update() {
    // A request made during a pause is kept and taken by the first update after it.
    if (const sMain* main = sMain::getInstance(); main && main->isFramePaused()) return;
    if (mRequestedView == mView || mRequestedView >= kViews) return;
    mView = mRequestedView;
    applyView();
}

void cQelViewControl::applyView() { enableOnly(viewportOf(mView), getCamera()); }

void cQelViewControl::showCamera(uCamera* view) {
    sCamera* camera = sCamera::getInstance();
    if (!camera || !view) return;
    bool shown = false;
    for (u32 i = 0; i < kViewports; ++i)
        if (camera->getViewport(i).mVisible) {
            camera->setViewportCamera(i, view);
            shown = true;
        }
    if (!shown) camera->setViewportCamera(0, view);
}

// Only the numbers change: the viewports keep what they show until start or applyView runs.
void cQelViewControl::shutdown() {
    mView = 0;
    mRequestedView = 0;
}
