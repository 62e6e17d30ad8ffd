// The vertices loader over arbitrary bytes; every vertex of what loads is
// read the way the simple effect places its particles.

#include <stddef.h>
#include <stdint.h>

#include "engine/base/VxBytes.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/effect/rVertices.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xffffffffu) return 0;
    VxMemoryStream stream(const_cast<uint8_t*>(data), static_cast<u32>(size), VxMemoryStream::FLAG_READ);
    rVertices vertices;
    if (!vertices.load(&stream)) return 0;
    volatile f32 sink = 0;
    for (u32 i = 0; i < vertices.getVertexNum(); ++i) {
        const u8* v = vertices.getData() + rVertices::kVertexSize * i;
        sink = sink + readLEF32(v) + readLEF32(v + 4) + readLEF32(v + 8);
    }
    VxMemoryStream out(0x1000, VxMemoryStream::FLAG_WRITE | VxMemoryStream::FLAG_GROW);
    vertices.save(&out);
    return 0;
}
