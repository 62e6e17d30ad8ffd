// The material loader over arbitrary bytes, both steps, against a small
// shader package; whatever loads is looked up, cloned and given back.

#include <stddef.h>
#include <stdint.h>

#include "engine/core/VxMemoryStream.h"
#include "engine/render/material/Material.h"
#include "engine/render/material/rMaterial.h"
#include "fuzz/shader_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xffffffffu) return 0;
    shaderworld::start();
    VxMemoryStream stream(const_cast<uint8_t*>(data), static_cast<u32>(size), VxMemoryStream::FLAG_READ);
    rMaterial materials;
    if (materials.load(&stream) && materials.postLoad()) {
        for (u32 i = 0; i < materials.getMaterialCount(); ++i) {
            nDraw::Material* m = materials.getMaterial(i);
            f32 colour[4];
            m->getBaseColor(colour);
            const u32 selector = 0x3FFu << 12 | 0xF00u;
            const f32 words[16] = {};
            m->setMatrix(0x6C8011FCu, selector, words);
            if (nDraw::Material* copy = m->clone()) copy->release();
        }
        (void)materials.findMaterial("a");
    }
    materials.unload();
    return 0;
}
