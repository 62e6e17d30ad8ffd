// The AI performance-settings loader over arbitrary bytes. Whatever loads has
// every record and level read through its properties.

#include <stddef.h>
#include <stdint.h>

#include "engine/ai/rAI.h"
#include "engine/core/VxMemoryStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xffffffffu) return 0;
    VxMemoryStream stream(const_cast<uint8_t*>(data), static_cast<u32>(size), VxMemoryStream::FLAG_READ);
    rAI resource;
    if (!resource.load(&stream)) return 0;
    for (u32 i = 0; i < resource.getInfoCount(); ++i) {
        auto* info = static_cast<rAI::TaskPerformanceInfo*>(resource.getInfo(i));
        if (!info) continue;
        (void)info->mDTIName.getLength();
        for (u32 k = 0; k < info->getLODCount(); ++k) (void)info->getLOD(k);
    }
    return 0;
}
