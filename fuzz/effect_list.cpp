// The effect list loader over arbitrary bytes (no resource manager, so
// every named resource resolves to nothing). Whatever loads is read the way
// the effect units read it: every complete entry's blocks and joint block,
// the option block with its culling and chain records, and the unit joint
// block; then it is saved again.

#include <stddef.h>
#include <stdint.h>

#include "engine/base/VxBytes.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/effect/rEffectList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xffffffffu) return 0;
    VxMemoryStream stream(const_cast<uint8_t*>(data), static_cast<u32>(size), VxMemoryStream::FLAG_READ);
    rEffectList list;
    if (!list.load(&stream)) return 0;
    volatile u32 sink = 0;
    for (u32 i = 0; i < list.getListNum(); ++i) {
        const rEffectList::EntryResources* e = list.getEntry(i);
        if (!e->isComplete()) continue;
        if (const u8* emitter = list.getEntryBlock(i, 0, rEffectList::kEmitterBlockSize)) {
            sink = sink + readLE32(emitter) + readLE32(emitter + 4) + readLE16(emitter + 188);
            const u8* joint = list.getJointBlock(list.getEntryWord(i, 0) & 0xFF);
            if (joint) sink = sink + readLE32(joint + 92);
        }
        if (const u8* move = list.getEntryBlock(i, 3, 8)) sink = sink + readLE16(move + 6);
    }
    if (const u8* option = list.getOptionBlock()) sink = sink + readLE32(option + 4);
    if (const u8* culling = list.getCullingRecord()) sink = sink + readLE32(culling + 36);
    if (const u8* chain = list.getChainRecord()) sink = sink + readLE32(chain + 76);
    if (const u8* joint = list.getUnitJointBlock()) sink = sink + readLE32(joint + 92);
    VxMemoryStream out(0x1000, VxMemoryStream::FLAG_WRITE | VxMemoryStream::FLAG_GROW);
    list.save(&out);
    return 0;
}
