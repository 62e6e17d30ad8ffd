/*
 * Sets the screen size and full-screen state of the render system and restores full screen when
 * the swap chain has dropped out of it. Both the choice of a mode by name and the per-frame watch
 * end in setScreenSize(), which alone switches the swap chain.
 */
#include "game/common/sQelRender.h"

#include <stdio.h>
#include <string.h>

#include "platform/gpu/Device.h"

VX_DTI_DEFINE(sQelRender, sRender, 0);

sQelRender::sQelRender() : sQelRender(2, 0x200000, 0x200000, 0x400000, 0x100000, 2, 0, 574) {}

sQelRender::sQelRender(u32 flags, u32 commandMemory, u32 size, u32 vertexMemory, u32 indexMemory, u32 hdr,
                       u32 antiAlias, u32 sceneAttribute)
    : sRender(flags, commandMemory, size, vertexMemory, indexMemory, hdr, antiAlias, sceneAttribute) {
    const u32 values[8] = {flags, commandMemory, size, vertexMemory, indexMemory, hdr, antiAlias, sceneAttribute};
    memcpy(mCreationValues, values, sizeof values);
    setPresentInterval(1);
    setFullScreen(true);
}

sQelRender::~sQelRender() = default;

bool sQelRender::selectDisplayMode(const char* name) {
    if (!name) return false;
    for (u32 i = 0; i < getResolutionListCount(); ++i) {
        if (strcmp(getResolutionListName(i), name) != 0) continue;
        u32 width = 0, height = 0;
        char end = 0;
        // The extra %c catches trailing text: "1280x720" converts two values and passes,
        // "1280x720i" converts three and is refused, "1280" only one.
        if (sscanf(name, "%ux%u%c", &width, &height, &end) != 2 || width == 0 || height == 0) return false;
        setResolutionIndex(static_cast<s32>(i));
        setScreenSize(mFullScreen, width, height, false);
        return true;
    }
    return false;
}

void sQelRender::setScreenSize(bool fullScreen, u32 width, u32 height, bool force) {
    mBackBufferSize = Size{width, height};
    mScreenSize = Size{width, height};
    if (!isDisplayOptionsEnabled()) fullScreen = false;
    // The sizes are stored by now, so a change of size alone ends here without touching the swap
    // chain.
    if (fullScreen == mFullScreen && !force) return;
    setFullScreen(fullScreen);
    if (getDisplayCount() == 0) return;
    if (platform::gpu::SwapChain* chain = getDisplay(0).pSwapChain) chain->setFullscreenState(mFullScreen, nullptr);
}

void sQelRender::checkFullScreen() {
    if (!mFullScreen || getDisplayCount() == 0) return;
    platform::gpu::SwapChain* chain = getDisplay(0).pSwapChain;
    bool state = false;
    if (!chain || !platform::gpu::succeeded(chain->getFullscreenState(&state, nullptr))) return;
    // Force is needed: mFullScreen is already true, so without it setScreenSize() would see no
    // change and return early.
    if (!state) setScreenSize(true, mBackBufferSize.w, mBackBufferSize.h, true);
}
