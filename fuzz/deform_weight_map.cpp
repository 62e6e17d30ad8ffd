// The deform weight map loader over arbitrary bytes, on the null device:
// what loads has its records read and is saved again.

#include <stddef.h>
#include <stdint.h>

#include "engine/animation/rDeformWeightMap.h"
#include "engine/core/VxMemoryStream.h"
#include "fuzz/texture_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sRender* render = textureworld::start();
    if (size > 1u << 24) return 0;
    {
        VxMemoryStream stream(const_cast<uint8_t*>(data), static_cast<u32>(size), VxMemoryStream::FLAG_READ);
        rDeformWeightMap map;
        if (map.load(&stream)) {
            for (u32 i = 0; i < map.getLodRecordNum(); ++i) map.getLod(i);
            for (u32 i = 0; i < 4; ++i) (void)(map.getPrimDeform(i) + map.getPrimOffset(i));
            VxMemoryStream out(0x1000, VxMemoryStream::FLAG_WRITE | VxMemoryStream::FLAG_GROW);
            map.save(&out);
        }
    }
    render->flushDeferredDeletes();
    return 0;
}
