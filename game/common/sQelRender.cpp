#include "game/common/sQelRender.h"

#include <stdio.h>
#include <string.h>

#include "platform/gpu/Device.h"

VX_DTI_DEFINE(sQelRender, sRender, 0);

sQelRender::sQelRender() : sQelRender(2, 0x200000, 0x200000, 0x400000, 0x100000, 2, 0, 574) {}

sQelRender::sQelRender(u32 flags, u32 commandMemory, u32 size, u32 vertexMemory, u32 indexMemory, u32 valueA,
                       u32 valueB, u32 valueC)
    : sRender(flags) {
    const u32 values[8] = {flags, commandMemory, size, vertexMemory, indexMemory, valueA, valueB, valueC};
    memcpy(mCreationValues, values, sizeof values);
    mWindowWidth = mScreenSize.w;
    mWindowHeight = mScreenSize.h;
    setVsyncInterval(1);
    requestFullScreen(true);
}

sQelRender::~sQelRender() { setSwapChain(nullptr); }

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
    mWindowWidth = width;
    mWindowHeight = height;
    mScreenSize = Size{width, height};
    if (mWindowedOnly) fullScreen = false;
    if (fullScreen != mFullScreen || force) {
        mFullScreen = fullScreen;
        switchFullScreen();
    }
}

void sQelRender::requestFullScreen(bool on) {
    if (mWindowedOnly) return;
    setScreenSize(on, mWindowWidth, mWindowHeight, false);
}

void sQelRender::setSwapChain(platform::gpu::SwapChain* chain) {
    if (chain) chain->addRef();
    if (mpSwapChain) mpSwapChain->release();
    mpSwapChain = chain;
}

void sQelRender::switchFullScreen() {
    if (mpSwapChain) mpSwapChain->setFullscreenState(mFullScreen, nullptr);
}

void sQelRender::checkFullScreen() {
    if (!mFullScreen || !mpSwapChain) return;
    bool state = false;
    if (!platform::gpu::succeeded(mpSwapChain->getFullscreenState(&state, nullptr))) return;
    if (!state) setScreenSize(true, mWindowWidth, mWindowHeight, true);
}

void sQelRender::setVsyncInterval(s32 interval) { mVsyncInterval = (interval >= 0 && interval <= 3) ? interval : 0; }
