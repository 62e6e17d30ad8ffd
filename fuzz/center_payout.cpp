// The center's payout resources over arbitrary file bytes: the roulette
// payout data ("rpd") and the common payout table ("pomc") loaders. The
// first byte picks the loader. A table that loads saves to the same bytes
// and loads again to the same block; the payout system takes the roulette
// tables and draws from them.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "game/center/roulette/sQelPayoutCenter.h"
#include "game/common/rQelPayoutCenterRoulette.h"
#include "game/common/rQelPayoutMinigameCommon.h"

namespace {

template <class R>
void roundTrip(R* resource, const uint8_t* data, size_t size, u32 blockSize) {
    std::vector<u8> bytes(data, data + size);
    VxMemoryStream in(bytes.data(), u32(bytes.size()), VxMemoryStream::FLAG_READ);
    if (!resource->load(&in)) return;
    VxMemoryStream out;
    if (!resource->save(&out)) __builtin_trap();
    if (out.tell() != 8 + blockSize || memcmp(out.getBuffer(), data, 8 + blockSize) != 0) __builtin_trap();
    R* again = new R();
    VxMemoryStream back(out.getBuffer(), out.tell(), VxMemoryStream::FLAG_READ);
    if (!again->load(&back) || memcmp(again->getBlock(), resource->getBlock(), blockSize) != 0) __builtin_trap();
    delete again;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool common = data[0] & 1;
    ++data;
    --size;
    if (common) {
        auto* table = new rQelPayoutMinigameCommon();
        roundTrip(table, data, size, rQelPayoutMinigameCommon::kBlockSize);
        delete table;
        return 0;
    }
    auto* roulette = new rQelPayoutCenterRoulette();
    roundTrip(roulette, data, size, rQelPayoutCenterRoulette::kBlockSize);
    auto* payout = new sQelPayoutCenter();
    payout->seed(size);
    const s32 units[5] = {1, 2, 3, 4, 5};
    payout->loadFrom(*roulette, units, 0.0f);
    s32 out[18];
    for (int i = 0; i < 8; ++i) {
        payout->drawNormalRoulette(out);
        payout->drawLuckyRoulette(out);
        payout->drawBossEffect();
        payout->drawBossRoulette(out);
        payout->drawStagingEffect();
        payout->drawInGameEffectCount();
        payout->changePockets(out, out);
    }
    delete payout;
    delete roulette;
    return 0;
}
