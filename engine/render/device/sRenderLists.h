#pragma once
// The value lists of the render system's shell options (Resolution,
// RefreshRate, AntiAlias), which the shell's option table points into, and
// the display-mode table they are built from.
// Frame thread only.

#include <vector>

#include "engine/app/sApp.h"
#include "engine/render/device/sRender.h"

struct sRender::OptionLists {
    sApp::EnumValue mResolution[kResolutionListSize + 1] = {};
    char mResolutionNames[kResolutionListSize][24] = {};
    sApp::EnumValue mRefreshRate[kRefreshRateListSize + 1] = {};
    char mRefreshRateNames[kRefreshRateListSize][16] = {};
    sApp::EnumValue mAntiAlias[kAntiAliasListSize] = {};
    std::vector<DisplayMode> mModes;
};

#include "engine/app/RenderView.h"

// The render system as the shell and the input systems see it.
struct sRender::View final : RenderView {
    explicit View(sRender* render) : mpRender(render) {}
    void getDisplayRect(s32 rect[4]) const override;
    void getRenderSize(u32* width, u32* height) const override;
    bool isFullScreen() const override;
    void getScreenSize(u32* width, u32* height) const override;
    void setScreenSize(u32 width, u32 height, bool fullScreen, bool force) override;
    void resetDevice() override;

    sRender* mpRender;
};
