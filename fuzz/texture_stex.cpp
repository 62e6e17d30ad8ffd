// The scene-texture loader over arbitrary bytes. The object file is read
// once without making anything, so that only scenes small enough for the
// fuzzer's memory are made; a file the loader accepts gives a scene whose
// post target is the resource's texture.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <cmath>

#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxSerializer.h"
#include "engine/render/device/Scene.h"
#include "engine/render/texture/rSceneTexture.h"
#include "fuzz/texture_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sRender* render = textureworld::start();
    if (size > 1u << 20) return 0;
    {
        rSceneTexture probe;
        VxSerializer serializer;
        serializer.setObjectCapacity(rSceneTexture::kObjectCapacity);
        VxMemoryStream in(const_cast<uint8_t*>(data), static_cast<u32>(size), VxMemoryStream::FLAG_READ);
        if (serializer.loadBinary(&in, rSceneTexture::kFormatId, &probe, VxSerializer::MODE_ALL)) {
            // Rates that are no finite number go on: the loader refuses them.
            const bool relative = (probe.mAttributes & nDraw::Scene::FLAG_SCREEN_RELATIVE) != 0;
            const bool large = relative ? (std::isfinite(probe.mWidthRate) && probe.mWidthRate >= 4.0f) ||
                    (std::isfinite(probe.mHeightRate) && probe.mHeightRate >= 4.0f)
                                        : probe.mWidth > 1024 || probe.mHeight > 1024;
            if (large) return 0;
        }
    }
    rSceneTexture tex;
    VxMemoryStream in(const_cast<uint8_t*>(data), static_cast<u32>(size), VxMemoryStream::FLAG_READ);
    if (tex.load(&in) && (!tex.getScene() || tex.getScene()->mpPostTarget != tex.getTexture())) abort();
    tex.unload();
    render->flushDeferredDeletes();
    return 0;
}
