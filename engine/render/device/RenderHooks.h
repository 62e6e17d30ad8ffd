#pragma once
// What the renderer asks of the systems above it, which it never includes:
// the unit system's draw-command cache and its draw, the camera system's
// viewports and screen rectangle, the GUI's note of a device reset, the
// occluder system's volumes of a view, the shadow system's maps of one and
// the area system's current area.
// Each of those systems' sources fills its hooks once, in a static
// initialiser (a `const bool k...Hooks = [] {...}()` at the top of the
// source named at each slot below), while the program loads and before
// main; nothing in the programs changes them later. A hook looks its system up
// itself (getInstance) and does nothing while none exists, that is before
// the main system makes it and after it deletes it; a hook left empty does
// nothing either. Read on the frame thread.

#include "engine/base/VxTypes.h"
#include "engine/math/VxVector.h"

class cDraw;
namespace nDraw {
class Scene;
}

namespace nRenderHooks {

// Filled by engine/scene/sUnit.cpp (sUnit).
struct Units {
    // Read by sRender::update before the frame's recording.
    void (*updateDrawCommandCache)() = nullptr;
    // Read by sRender's screen-size change (sRenderDisplay.cpp) and
    // sShader2::dropModelDrawCaches.
    void (*flushDrawCommandCache)() = nullptr;
    // Read by sRender::update: the common and the overlay section.
    void (*draw)(cDraw* context) = nullptr;
};
// Filled by engine/scene/sCamera.cpp (sCamera).
struct Cameras {
    // Read by sRender::update: every display's viewports.
    void (*drawViewports)(cDraw* draw, nDraw::Scene* scene, u32 display) = nullptr;
    // Read by sRender::update before the overlay.
    void (*clearOutsideViewports)(cDraw* draw, const s32 rect[4]) = nullptr;
    // Read by sRender's screen-size change (sRenderDisplay.cpp).
    void (*refreshScreenRect)() = nullptr;
    // The camera system's pause, and its blend of the previous frame's
    // palette (0 without a camera system). Read by the scene's palette
    // frame (sScenePalette.cpp).
    bool (*paused)() = nullptr;
    f32 (*prevFrameBlend)() = nullptr;
};
// Filled by engine/gui/sGUI.cpp (sGUI).
struct Gui {
    // Read at the end of sRender's device reset (sRenderDisplay.cpp).
    void (*onDeviceReset)() = nullptr;
};
// The planes of one occluder volume.
constexpr u32 kOccluderPlanes = 5;
// Filled by engine/world/sOccluder.cpp (sOccluder).
struct Occluders {
    // Forgets the infos of the frame (before a display's viewports). Read
    // by sCamera::drawViewports.
    void (*reset)() = nullptr;
    // The info of a view of the given section kinds (0: none). Read by
    // cDraw::setOccluderView (cDrawView.cpp).
    u32 (*addInfo)(u32 drawModeAny, const VxMatrix& viewProjection, const VxMatrix& inverse) = nullptr;
    // The planes of an info, kOccluderPlanes a volume, and the number of
    // volumes in *count; null for none. Read by cDraw::occluderPlanes.
    const VxVector4* (*planes)(u32 info, u32* count) = nullptr;
};

Units& units();
Cameras& cameras();
Gui& gui();
Occluders& occluders();
// Filled by engine/shadow/sShadow.cpp (sShadow).
struct Shadows {
    // Lends the managed shadows their maps for the view set on the context.
    // Read by sCamera::drawViewports for each view.
    void (*prepareView)(cDraw* draw) = nullptr;
};
Shadows& shadows();
// Filled by engine/scene/sArea.cpp (sArea).
struct Areas {
    // The name of the current area once it has started; null without one.
    // Read by sShader2::currentAreaName (the caches' names).
    const char* (*currentAreaName)() = nullptr;
};
Areas& areas();

}  // namespace nRenderHooks
