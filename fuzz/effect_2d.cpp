// The 2D effect loader over arbitrary bytes (no resource manager, so every
// path resolves to nothing). Whatever loads has its entries and parameter
// blocks walked the way the 2D unit reads them, and is saved again.

#include <stddef.h>
#include <stdint.h>

#include "engine/base/VxBytes.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/effect/rEffect2D.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xffffffffu) return 0;
    VxMemoryStream stream(const_cast<uint8_t*>(data), static_cast<u32>(size), VxMemoryStream::FLAG_READ);
    rEffect2D fx;
    if (!fx.load(&stream)) return 0;
    volatile u32 sink = 0;
    const u8* d = fx.getData();
    for (u32 i = 0; i < fx.getEntryCount(); ++i) {
        sink = sink + fx.getEntries()[i].mMissingFlags;
        const u32 kind = readLE32(d + rEffect2D::kSettingsSize + rEffect2D::kEntrySize * i + 4);
        if (kind < 256) continue;
        const u8* block = d + (kind >> 8);
        if ((kind & 0xFF) == 1 || (kind & 0xFF) == 2) sink = sink + block[368] + block[369];
        if ((kind & 0xFF) == 4) sink = sink + readLE32(block + 280);
    }
    VxMemoryStream out(0x1000, VxMemoryStream::FLAG_WRITE | VxMemoryStream::FLAG_GROW);
    fx.save(&out);
    return 0;
}
