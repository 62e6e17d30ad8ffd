// The sound bank's loader over arbitrary bytes. A bank it accepts must keep
// every group's waves inside its wave table, pick waves for any key and
// velocity without reading outside it, and write back to bytes that load
// to the same bank.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "engine/core/VxMemoryStream.h"
#include "engine/sound/rSoundBank.h"

namespace {

bool count(const rSoundBank::Wave*, void* n, uint32_t) {
    ++*static_cast<uint32_t*>(n);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    auto* bank = new rSoundBank;
    VxMemoryStream in(const_cast<uint8_t*>(data), static_cast<uint32_t>(size), VxMemoryStream::FLAG_READ);
    if (bank->load(&in)) {
        for (uint32_t g = 0; g < bank->getGroupCount(); ++g) {
            const rSoundBank::Group* group = bank->getGroup(g);
            if (group->mFirstWave + static_cast<uint64_t>(group->getWaveCount()) > bank->getWaveCount()) abort();
            // Picking takes the first group of that number.
            const uint32_t waves = bank->findGroup(group->mNumber)->getWaveCount();
            for (uint32_t key : {0u, 60u, 255u}) {
                uint32_t n = 0;
                const uint32_t picked = bank->pickWaves(&count, &n, group->mNumber, key, 64);
                if (picked != n || picked > waves * (waves + 1)) abort();
            }
        }
        VxMemoryStream out;
        if (!bank->save(&out)) abort();
        auto* again = new rSoundBank;
        VxMemoryStream back(out.getBuffer(), out.tell(), VxMemoryStream::FLAG_READ);
        if (!again->load(&back) || again->getWaveCount() != bank->getWaveCount() ||
            again->getGroupCount() != bank->getGroupCount())
            abort();
        for (uint32_t i = 0; i < bank->getWaveCount(); ++i)
            if (memcmp(again->getWave(i)->mRaw, bank->getWave(i)->mRaw, rSoundBank::kWaveBytes) != 0 ||
                strcmp(again->getWave(i)->mPath, bank->getWave(i)->mPath) != 0)
                abort();
        again->release();
    }
    bank->release();
    return 0;
}
