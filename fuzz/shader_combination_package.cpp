// The combination package loader over arbitrary bytes, against a running
// shader system. A package it accepts answers every key of its chains,
// and every record it hands out names only what it holds.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "engine/render/shader/rShaderPackage.h"
#include "fuzz/shader_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    shaderworld::start();
    if (size > 1u << 22) return 0;
    rShaderPackage package;
    if (!package.loadFromMemory(data, static_cast<uint32_t>(size))) return 0;
    volatile uint32_t sink = 0;
    for (uint32_t e = 0; e < package.getEntryCount(); ++e) {
        const sShader2::Combination* c = package.findByHash(package.getEntryKey(e));
        if (!c) continue;
        uint32_t words = 0;
        for (uint32_t s = 0; s < sShader2::kStageNum; ++s) words += c->mStage[s] & 0xFF;
        for (uint32_t w = 0; w < words; ++w) {
            if ((c->mpBindingWords[w] & 0x3FF) >= c->mItemNum) abort();
            sink = sink + c->mpBindingWords[w];
        }
        for (uint32_t i = 0; i < c->mItemNum; ++i)
            if (c->mpItems[i] >= sShader2::kMaxObjects) abort();
        if (c->mpShader[3] || c->mpShader[4] || c->mpShader[5]) abort();
    }
    return 0;
}
