// A render system on the null device and a scene system for the texture
// loader fuzz targets, made once per process, with a small screen so that
// screen-relative targets stay small.
#pragma once

#include "engine/render/device/sRender.h"
#include "engine/render/scene/sScene.h"
#include "platform/gpu/NullDevice.h"

namespace textureworld {

inline sRender* start() {
    static sRender* render = [] {
        platform::gpu::NullDevice* device = nullptr;
        platform::gpu::Context* context = nullptr;
        platform::gpu::NullDevice::create(platform::gpu::defaultNullConfig(), nullptr, 0, nullptr, &device, &context,
                                          nullptr);
        sRender* r = new sRender(sRender::kRegistriesOnly);
        r->setDevice(device, context);
        r->mScreenSize = sRender::Size{320, 180};
        new sScene();
        return r;
    }();
    return render;
}

}  // namespace textureworld
