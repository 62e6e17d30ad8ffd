// The grass field loaders over arbitrary bytes, on the null device: the
// first byte picks the first-generation field, the second-generation field
// or the setting list, the rest is the file. What loads is saved again.

#include <stddef.h>
#include <stdint.h>

#include "engine/core/VxMemoryStream.h"
#include "engine/world/rGrass.h"
#include "engine/world/rGrass2.h"
#include "engine/world/rGrass2Setting.h"
#include "fuzz/texture_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sRender* render = textureworld::start();
    if (size < 1 || size > 1u << 24) return 0;
    const uint8_t kind = data[0];
    VxMemoryStream stream(const_cast<uint8_t*>(data + 1), static_cast<u32>(size - 1), VxMemoryStream::FLAG_READ);
    VxMemoryStream out(0x1000, VxMemoryStream::FLAG_WRITE | VxMemoryStream::FLAG_GROW);
    switch (kind % 3) {
        case 0: {
            rGrass grass;
            if (grass.load(&stream)) {
                for (u32 i = 0; i < grass.getClusterNum(); ++i) grass.getCluster(i);
                grass.save(&out);
            }
            break;
        }
        case 1: {
            rGrass2 grass;
            if (grass.load(&stream)) grass.write(&out, 0);
            break;
        }
        default: {
            rGrass2Setting setting;
            if (setting.load(&stream)) setting.save(&out);
            break;
        }
    }
    render->flushDeferredDeletes();
    return 0;
}
