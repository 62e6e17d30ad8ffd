// The shader cache file loader over arbitrary bytes, against a running
// shader system. A file it accepts has programs inside it and a key record
// that its system validates; its description formats.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "engine/render/shader/rShaderCache.h"
#include "fuzz/shader_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sShader2* system = shaderworld::start();
    if (size > 1u << 22) return 0;
    rShaderCache cache;
    if (!cache.loadFromMemory(data, static_cast<uint32_t>(size))) return 0;
    volatile uint32_t sink = 0;
    for (uint32_t s = 0; s < sShader2::kStageNum; ++s) {
        const sShader2::Blob& b = cache.getBlobs()[s];
        for (uint32_t i = 0; b.mpCode && i < b.mSize; ++i) sink = sink + b.mpCode[i];
    }
    if (!system->validateKeyRecord(cache.getKeyRecord())) abort();
    sink = sink + static_cast<uint32_t>(system->describeKeyRecord("fuzz", cache.getKeyRecord()).size());
    return 0;
}
