// The RTX loader over arbitrary bytes, under two resource names (one that
// asks for a normal map). A description it accepts gives a target no larger
// than the device's largest.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "engine/core/VxMemoryStream.h"
#include "engine/render/device/Texture.h"
#include "engine/render/texture/rTexture.h"
#include "fuzz/texture_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sRender* render = textureworld::start();
    if (size > 4096) return 0;
    for (const char* path : {"rt\\plain", "rt\\wall_NM_01"}) {
        rRenderTargetTexture rt;
        rt.setPath(path);
        VxMemoryStream in(const_cast<uint8_t*>(data), static_cast<u32>(size), VxMemoryStream::FLAG_READ);
        if (!rt.load(&in)) continue;
        const nDraw::Texture* t = rt.getTexture();
        if (!t || t->getWidth() > rRenderTargetTexture::kMaxSize || t->getHeight() > rRenderTargetTexture::kMaxSize)
            abort();
        VxMemoryStream out(64, VxMemoryStream::FLAG_GROW);
        rt.save(&out);
    }
    render->flushDeferredDeletes();
    return 0;
}
