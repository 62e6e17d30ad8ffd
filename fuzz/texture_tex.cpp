// The TEX loader over arbitrary bytes, at the lowest and the highest
// texture detail. A file it accepts gives a texture within the file's
// nominal size; one it refuses keeps the texture loaded before.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "engine/core/VxMemoryStream.h"
#include "engine/render/device/Texture.h"
#include "engine/render/texture/rTexture.h"
#include "fuzz/texture_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sRender* render = textureworld::start();
    if (size > 1u << 24) return 0;
    for (u32 detail : {0u, 4u}) {
        sScene::getInstance()->setTextureDetail(detail);
        sScene::getInstance()->setTextureMipLimite(detail ? 0 : 1);
        for (bool srgb : {true, false}) {
            render->mSRGBEnable = srgb;
            rTexture tex;
            VxMemoryStream in(const_cast<uint8_t*>(data), static_cast<u32>(size), VxMemoryStream::FLAG_READ);
            const bool ok = tex.load(&in);
            const nDraw::Texture* t = tex.getTexture();
            if (ok && (!t || t->getWidth() > tex.getWidth() || t->getHeight() > tex.getHeight())) abort();
        }
    }
    render->flushDeferredDeletes();
    return 0;
}
