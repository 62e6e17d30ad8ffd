// The zone file over arbitrary bytes. What loads is queried through its
// lookup table, saved, loaded again and saved to the same bytes.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "engine/core/VxMemoryStream.h"
#include "engine/zone/rZone.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xffffffffu) return 0;
    VxMemoryStream in(const_cast<uint8_t*>(data), static_cast<u32>(size), VxMemoryStream::FLAG_READ);
    rZone* zone = new rZone();
    if (zone->load(&in)) {
        // Runs two indices past the end, so 3 elements are asked for as 0 to 4 and the
        // out-of-range path is used too.
        for (u32 i = 0; i < zone->getElementCount() + 2; ++i) zone->getElement(i);
        for (u32 r = 0; r < static_cast<u32>(zone->mLookup.size()) + 2; ++r) zone->lookupElement(r);
        // The largest index would show a bounds check that wraps when it adds to the index.
        zone->lookupElement(0xFFFFFFFFu);
        VxMemoryStream saved(0x1000, VxMemoryStream::FLAG_WRITE | VxMemoryStream::FLAG_GROW);
        if (!zone->save(&saved)) __builtin_trap();
        rZone* again = new rZone();
        VxMemoryStream back(saved.getBuffer(), saved.tell(), VxMemoryStream::FLAG_READ);
        if (!again->load(&back)) __builtin_trap();
        VxMemoryStream resaved(0x1000, VxMemoryStream::FLAG_WRITE | VxMemoryStream::FLAG_GROW);
        if (!again->save(&resaved)) __builtin_trap();
        // The first save is the reference, not the input, which may differ from what save writes.
        // Lengths are compared first so that memcmp stays inside both buffers.
        if (resaved.tell() != saved.tell() || memcmp(resaved.getBuffer(), saved.getBuffer(), saved.tell()) != 0)
            __builtin_trap();
        again->release();
    }
    zone->release();
    return 0;
}
