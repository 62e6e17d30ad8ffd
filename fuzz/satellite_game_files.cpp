// The satellite's game data files over arbitrary bytes: the dice board's
// course, node and camera files, minigame 1's and minigame 3's data, the
// emergency parameters and the start-position table. The first byte picks
// the reader, the rest is the file. What loads saves, loads again and saves
// to the same bytes.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "engine/core/VxMemoryStream.h"
#include "game/common/rQelEmergency.h"
#include "game/common/rQelMapInitialPosition.h"
#include "game/satellite/dice/rQelResourceCourse.h"
#include "game/satellite/minigames/rQelMiniGame3.h"
#include "game/satellite/minigames/rQelMinigame1.h"

namespace {

template <class R>
void roundTrip(const uint8_t* data, u32 size) {
    VxMemoryStream in(const_cast<uint8_t*>(data), size, VxMemoryStream::FLAG_READ);
    R* first = new R();
    if (first->load(&in)) {
        VxMemoryStream saved(0x1000, VxMemoryStream::FLAG_WRITE | VxMemoryStream::FLAG_GROW);
        if (!first->save(&saved)) __builtin_trap();
        R* second = new R();
        VxMemoryStream back(saved.getBuffer(), saved.tell(), VxMemoryStream::FLAG_READ);
        if (!second->load(&back)) __builtin_trap();
        VxMemoryStream again(0x1000, VxMemoryStream::FLAG_WRITE | VxMemoryStream::FLAG_GROW);
        if (!second->save(&again)) __builtin_trap();
        if (again.tell() != saved.tell() || memcmp(again.getBuffer(), saved.getBuffer(), saved.tell()) != 0)
            __builtin_trap();
        second->release();
    }
    first->release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 0xffffffffu) return 0;
    const u32 n = static_cast<u32>(size - 1);
    const uint8_t* file = data + 1;
    switch (data[0] % 7) {
        case 0: roundTrip<rQelResourceCourse>(file, n); break;
        case 1: roundTrip<rQelResourceNode>(file, n); break;
        case 2: roundTrip<rQelResourceCamera>(file, n); break;
        case 3: roundTrip<rQelMinigame1>(file, n); break;
        case 4: roundTrip<rQelMiniGame3>(file, n); break;
        case 5: roundTrip<rQelEmergency>(file, n); break;
        default: roundTrip<rQelMapInitialPosition>(file, n); break;
    }
    return 0;
}
