/*
 * Gives streams a do-nothing base and shared helpers. readFull and skip are built on the virtual
 * read and seek, so a derived stream gets both by overriding those. For its own seek, seekTarget
 * finds the 64-bit landing place and clampSeek brings it into range.
 */
#include "engine/core/VxStream.h"

VX_DTI_DEFINE(VxStream, VxObject, 0);

u32 VxStream::read(void*, u32) { return 0; }

bool VxStream::readFull(void* buffer, u32 count) {
    u8* out = static_cast<u8*>(buffer);
    u32 done = 0;
    while (done < count) {
        const u32 n = read(out + done, count - done);
        if (n == 0) break;
        done += n;
    }
    return done == count;
}

u32 VxStream::readAsync(void*, u32) { return 0; }

u32 VxStream::write(const void*, u32) { return 0; }

void VxStream::resize(u32) {}

u32 VxStream::seek(s64, s32) { return 0; }

bool VxStream::seekTarget(s64 offset, s32 origin, u32 position, u32 size, s64* target) {
    switch (origin) {
        case ORIGIN_BEGIN: *target = offset; return true;
        case ORIGIN_CURRENT: *target = static_cast<s64>(position) + offset; return true;
        // With size 100, an offset of 10 lands at 90.
        case ORIGIN_END: *target = static_cast<s64>(size) - offset; return true;
        default: return false;
    }
}

u32 VxStream::clampSeek(s64 target, u64 limit) {
    // This must precede the cast below, where a negative target would become huge and land on
    // limit instead of 0.
    if (target < 0) return 0;
    if (static_cast<u64>(target) > limit) target = static_cast<s64>(limit);
    return static_cast<u32>(target);
}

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
