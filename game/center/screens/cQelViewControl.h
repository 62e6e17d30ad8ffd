#pragma once
// Chooses the viewport of the center screen: each view of the game
// controls shows through one of the camera system's viewports 0-5 with the
// center's one orthographic camera. A view requested takes effect at the
// next update (not while the main system is paused). Frame thread.

#include "engine/core/VxObject.h"
#include "engine/scene/UnitLink.h"
#include "game/center/state/QelCenterNames.h"

class uCamera;

namespace nQelCenter {

class cQelViewControl : public VxObject {
    VX_DTI_DECLARE(cQelViewControl)

public:
    static constexpr u32 kViews = 7;
    static constexpr u32 kViewports = 6;

    cQelViewControl() = default;
    ~cQelViewControl() override = default;

    // The viewport of a view (0 for a view outside 0-6).
    static u32 viewportOf(u32 view);

    void requestView0() { mRequestedView = 0; }
    void requestView2() { mRequestedView = 2; }
    void requestView3() { mRequestedView = 3; }
    void requestView4() { mRequestedView = 4; }
    void requestView5() { mRequestedView = 5; }
    void requestView6() { mRequestedView = 6; }
    bool isView2() const { return mView == 2; }
    bool isView5() const { return mView == 5; }
    u32 getView() const { return mView; }

    // Makes the camera (once), resets the camera system: black background,
    // viewports 0-5 of priority 0 over the whole screen, only 0 shown.
    void start();
    uCamera* getCamera() const;
    // Takes a requested view that differs from the current one.
    void update();
    // Shows the current view's viewport with the camera again, alone (a
    // mode's own camera may have taken a viewport meanwhile).
    void applyView();
    // Shows the camera through the viewports that show now (the current
    // view's), or through viewport 0 while none shows: a mode's own camera
    // takes the screen of its view until the view is applied again.
    static void showCamera(uCamera* camera);
    // The view returns to 0.
    void shutdown();

    u32 mView = 0;
    u32 mRequestedView = 0;

private:
    UnitLink mCamera;
};

}  // namespace nQelCenter
