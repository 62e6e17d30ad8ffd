/*
 * Loading and saving move the same two pieces in the same order, an 8-byte head and then the
 * block.
 */
#include "game/common/QelPayoutFile.h"

#include <string.h>

#include <vector>

#include "engine/base/VxBytes.h"
#include "engine/core/VxStream.h"

namespace QelPayoutFile {

u32 readAll(VxStream* stream, u8* out, u32 count) {
    u32 done = 0;
    while (done < count) {
        const u32 n = stream->read(out + done, count - done);
        // A read may give fewer bytes than asked, so the loop goes on until one gives 0.
        if (n == 0) break;
        done += n;
    }
    return done;
}

bool load(VxStream* stream, u32 magic, u32 version, u8* block, u32 size) {
    if (!stream) return false;
    u8 head[8];
    if (readAll(stream, head, sizeof head) != sizeof head) return false;
    if (readLE32(head) != magic || readLE32(head + 4) != version) return false;
    // Read aside first, so that a stream ending midway cannot leave the caller's block half
    // overwritten.
    std::vector<u8> data(size);
    if (readAll(stream, data.data(), size) != size) return false;
    memcpy(block, data.data(), size);
    return true;
}

bool save(VxStream* stream, u32 magic, u32 version, const u8* block, u32 size) {
    if (!stream) return false;
    u8 head[8];
    writeLE32(head, magic);
    writeLE32(head + 4, version);
    // A short head write skips the block; bytes already written stay in the stream.
    return stream->write(head, sizeof head) == sizeof head && stream->write(block, size) == size;
}

}  // namespace QelPayoutFile
