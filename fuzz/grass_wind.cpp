// The grass wind animation loader over arbitrary bytes; what loads is
// saved again and its tracks evaluated.

#include <stddef.h>
#include <stdint.h>

#include "engine/core/VxMemoryStream.h"
#include "engine/scene/rGrassWind.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xffffffffu) return 0;
    VxMemoryStream stream(const_cast<uint8_t*>(data), static_cast<u32>(size), VxMemoryStream::FLAG_READ);
    rGrassWind wind;
    if (!wind.load(&stream)) return 0;
    for (u32 i = 0; i < wind.getParamSetNum(); ++i) wind.getParamSet(i)->evaluate(7.5f);
    VxMemoryStream out(0x1000, VxMemoryStream::FLAG_WRITE | VxMemoryStream::FLAG_GROW);
    wind.save(&out);
    return 0;
}
