// The collision object loader over arbitrary bytes. Whatever loads has its
// parts, shapes and records read and is written back; the written bytes
// must load again.

#include <stddef.h>
#include <stdint.h>

#include <cstdlib>
#include <vector>

#include "engine/collision/VxGeometry.h"
#include "engine/collision/rCollisionObj.h"
#include "engine/core/VxMemoryStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xffffffffu) return 0;
    VxMemoryStream stream(const_cast<uint8_t*>(data), static_cast<u32>(size), VxMemoryStream::FLAG_READ);
    rCollisionObj obj;
    if (!obj.load(&stream)) return 0;
    u32 kinds = 0;
    for (u32 i = 0; i < obj.getPartsNum(); ++i) {
        const rCollisionObj::cPartsData* part = obj.getPart(i);
        for (u32 k = 0; k < part->getShapeNum(); ++k) kinds += part->getShape(k)->getType();
    }
    for (u32 i = 0; i < obj.getRecordCount(); ++i) kinds += obj.getRecord(i)[31];
    std::vector<u8> bytes;
    if (!obj.write(bytes)) std::abort();
    VxMemoryStream again(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    rCollisionObj copy;
    if (!copy.load(&again) || copy.getPartsNum() != obj.getPartsNum()) std::abort();
    return static_cast<int>(kinds & 0);
}
