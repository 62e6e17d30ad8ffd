#include "engine/render/scene/SceneHooks.h"

namespace nSceneHooks {

// Function-local, so that the registrations of other sources find them made
// whatever the order the engine's sources are initialised in.
Units& units() {
    static Units hooks;
    return hooks;
}
TreeUnits& lightTreeUnits() {
    static TreeUnits hooks;
    return hooks;
}
TreeUnits& windTreeUnits() {
    static TreeUnits hooks;
    return hooks;
}
Trees& trees() {
    static Trees hooks;
    return hooks;
}
Lights& lights() {
    static Lights hooks;
    return hooks;
}
Winds& winds() {
    static Winds hooks;
    return hooks;
}
ToneMaps& toneMaps() {
    static ToneMaps hooks;
    return hooks;
}
Fogs& fogs() {
    static Fogs hooks;
    return hooks;
}
Shadows& shadows() {
    static Shadows hooks;
    return hooks;
}

}  // namespace nSceneHooks
