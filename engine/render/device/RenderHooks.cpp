#include "engine/render/device/RenderHooks.h"

namespace nRenderHooks {

// Function-local, so that the registrations of other sources find them made
// whatever the order the engine's sources are initialised in.
Units& units() {
    static Units hooks;
    return hooks;
}
Cameras& cameras() {
    static Cameras hooks;
    return hooks;
}
Gui& gui() {
    static Gui hooks;
    return hooks;
}
Occluders& occluders() {
    static Occluders hooks;
    return hooks;
}
Shadows& shadows() {
    static Shadows hooks;
    return hooks;
}
Areas& areas() {
    static Areas hooks;
    return hooks;
}

}  // namespace nRenderHooks
