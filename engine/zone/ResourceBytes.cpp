/*
 * Drains a stream in chunks of up to 4096 bytes, testing the size limit before each append.
 */
#include "engine/zone/ResourceBytes.h"

#include "engine/core/VxStream.h"

bool readWholeStream(VxStream* stream, std::vector<u8>* out, u32 maxSize) {
    out->clear();
    if (!stream) return false;
    u8 chunk[4096];
    for (;;) {
        const u32 got = stream->read(chunk, sizeof(chunk));
        if (got == 0) return true;
        // Exactly maxSize bytes still pass; on failure `out` keeps the chunks already appended.
        if (out->size() + got > maxSize) return false;
        out->insert(out->end(), chunk, chunk + got);
    }
}
