#pragma once
// The value lists of the render system's shell options (Resolution,
// RefreshRate, AntiAlias), which the shell's option table points into.
// Frame thread only.

#include "engine/app/sApp.h"
#include "engine/render/device/sRender.h"

struct sRender::OptionLists {
    sApp::EnumValue mResolution[kResolutionListSize + 1] = {};
    char mResolutionNames[kResolutionListSize][24] = {};
    sApp::EnumValue mRefreshRate[kRefreshRateListSize + 1] = {};
    char mRefreshRateNames[kRefreshRateListSize][16] = {};
    sApp::EnumValue mAntiAlias[kAntiAliasListSize] = {};
};
