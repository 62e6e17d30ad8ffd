#pragma once
// What the renderer asks of the systems above it, which it never includes:
// the unit system's draw-command cache and its draw, the camera system's
// viewports and screen rectangle, the GUI's note of a device reset, the
// occluder system's volumes of a view, the shadow system's maps of one and
// the area system's current area.
// Each of those systems' sources fills its hooks once, while the engine
// loads; a hook looks its system up itself and does nothing while none
// exists, and a hook left empty does nothing either. Filled before main,
// read on the frame thread.

#include "engine/base/VxTypes.h"
#include "engine/math/VxVector.h"

class cDraw;
namespace nDraw {
class Scene;
}

namespace nRenderHooks {

struct Units {
    void (*updateDrawCommandCache)() = nullptr;
    void (*flushDrawCommandCache)() = nullptr;
    void (*draw)(cDraw* context) = nullptr;
};
struct Cameras {
    void (*drawViewports)(cDraw* draw, nDraw::Scene* scene, u32 display) = nullptr;
    void (*clearOutsideViewports)(cDraw* draw, const s32 rect[4]) = nullptr;
    void (*refreshScreenRect)() = nullptr;
    // The camera system's pause, and its blend of the previous frame's
    // palette (0 without a camera system).
    bool (*paused)() = nullptr;
    f32 (*prevFrameBlend)() = nullptr;
};
struct Gui {
    void (*onDeviceReset)() = nullptr;
};
// The planes of one occluder volume.
constexpr u32 kOccluderPlanes = 5;
struct Occluders {
    // Forgets the infos of the frame (before a display's viewports).
    void (*reset)() = nullptr;
    // The info of a view of the given section kinds (0: none).
    u32 (*addInfo)(u32 drawModeAny, const VxMatrix& viewProjection, const VxMatrix& inverse) = nullptr;
    // The planes of an info, kOccluderPlanes a volume, and the number of
    // volumes in *count; null for none.
    const VxVector4* (*planes)(u32 info, u32* count) = nullptr;
};

Units& units();
Cameras& cameras();
Gui& gui();
Occluders& occluders();
struct Shadows {
    // Lends the managed shadows their maps for the view set on the context.
    void (*prepareView)(cDraw* draw) = nullptr;
};
Shadows& shadows();
struct Areas {
    // The name of the current area once it has started; null without one.
    const char* (*currentAreaName)() = nullptr;
};
Areas& areas();

}  // namespace nRenderHooks
