#include "engine/core/VxStream.h"

VX_DTI_DEFINE(VxStream, VxObject, 0);

u32 VxStream::read(void*, u32) { return 0; }

u32 VxStream::readAsync(void*, u32) { return 0; }

u32 VxStream::write(const void*, u32) { return 0; }

void VxStream::resize(u32) {}

u32 VxStream::seek(s64, s32) { return 0; }

void VxStream::skip(s64 count) {
    if (count <= 0) return;
    if (isSeekable()) {
        seek(count, ORIGIN_CURRENT);
        return;
    }
    u8 scratch[kSkipChunk];
    while (count > 0) {
        const u32 piece = count < kSkipChunk ? static_cast<u32>(count) : kSkipChunk;
        const u32 got = read(scratch, piece);
        if (got == 0) break;  // the end of the data
        count -= got;
    }
}
