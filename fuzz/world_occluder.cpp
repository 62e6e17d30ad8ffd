// The occluder resource loader over arbitrary bytes; what loads is saved
// again.

#include <stddef.h>
#include <stdint.h>

#include "engine/core/VxMemoryStream.h"
#include "engine/world/rOccluder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xffffffffu) return 0;
    VxMemoryStream stream(const_cast<uint8_t*>(data), static_cast<u32>(size), VxMemoryStream::FLAG_READ);
    rOccluder occluder;
    if (!occluder.load(&stream)) return 0;
    VxMemoryStream out(0x1000, VxMemoryStream::FLAG_WRITE | VxMemoryStream::FLAG_GROW);
    occluder.save(&out);
    return 0;
}
