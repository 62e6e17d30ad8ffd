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
    if (getDisplayCount() > 0) loadDisplayModes(getDisplay(0).pOutput);
    setPresentInterval(1);
    setFullScreen(true);
}

sQelRender::~sQelRender() = default;

bool sQelRender::loadDisplayModes(platform::gpu::Output* output) {
    mModes.clear();
    if (!output) return false;
    const platform::gpu::Format format = platform::gpu::Format::Rgba8Unorm;
    uint32_t count = 0;
    if (!platform::gpu::succeeded(output->getDisplayModeList(format, &count, nullptr)) || count == 0) return false;
    if (count > kMaxDisplayModes) count = kMaxDisplayModes;
    std::vector<platform::gpu::ModeDesc> descs(count);
    if (!platform::gpu::succeeded(output->getDisplayModeList(format, &count, descs.data()))) return false;
    for (uint32_t i = 0; i < count && i < kMaxDisplayModes; ++i) {
        Mode mode{};
        snprintf(mode.mName, sizeof mode.mName, "%ux%u", descs[i].width, descs[i].height);
        mode.mDesc = descs[i];
        mModes.push_back(mode);
    }
    return !mModes.empty();
}

const char* sQelRender::getDisplayModeName(u32 index) const {
    return index < mModes.size() ? mModes[index].mName : nullptr;
}

bool sQelRender::applyDisplayMode(u32 index) {
    if (index >= mModes.size()) return false;
    setScreenSize(mFullScreen, mModes[index].mDesc.width, mModes[index].mDesc.height, false);
    return true;
}

bool sQelRender::selectDisplayMode(const char* name) {
    if (!name) return false;
    for (u32 i = 0; i < mModes.size(); ++i)
        if (strcmp(mModes[i].mName, name) == 0) return applyDisplayMode(i);
    return false;
}

void sQelRender::setScreenSize(bool fullScreen, u32 width, u32 height, bool force) {
    mBackBufferSize = Size{width, height};
    mScreenSize = Size{width, height};
    if (!isDisplayOptionsEnabled()) fullScreen = false;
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
    if (!state) setScreenSize(true, mBackBufferSize.w, mBackBufferSize.h, true);
}
