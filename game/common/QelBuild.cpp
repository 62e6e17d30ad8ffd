/*
 * Keeps the pointer to the program's build record and writes that record's display defaults into
 * the settings registry.
 */
#include "game/common/QelBuild.h"

#include <atomic>

#include "engine/core/VxRegistry.h"

namespace {
// Does not own the record, which must outlive every use of get().
std::atomic<const QelBuild*> sBuild{nullptr};
}

// The acquire pairs with the release in set(), so a thread that sees the pointer also sees the
// record as filled in before it was registered.
const QelBuild* QelBuild::get() { return sBuild.load(std::memory_order_acquire); }

void QelBuild::set(const QelBuild* build) { sBuild.store(build, std::memory_order_release); }

void QelBuild::writeDisplayDefaults(bool debuggerAttached) const {
    VxRegistry& registry = VxRegistry::getInstance();
    registry.writeString("DISPLAY", "Resolution", mResolution);
    registry.writeString("GRAPHICS", "AntiAlias", "NONE");
    if (!debuggerAttached) {
        registry.writeString("DISPLAY", "FullScreen", mFullScreen);
        registry.writeString("Window", "MainX", "0");
        registry.writeString("Window", "MainY", "0");
        if (mWriteSubPosition) {
            registry.writeString("Window", "SubX", "1280");
            registry.writeString("Window", "SubY", "0");
        }
    }
    registry.writeString("DISPLAY", "VSYNC", "ON");
}
