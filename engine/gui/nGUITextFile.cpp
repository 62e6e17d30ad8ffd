/*
 * Takes a whole stream into a byte vector and appends words, names and raw bytes to one, with
 * words laid out low byte first whatever the host's order.
 */
#include "engine/gui/nGUITextFile.h"

#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/core/VxStream.h"

namespace nGUI {

bool readWholeStream(VxStream* stream, u32 limit, std::vector<u8>* out) {
    out->clear();
    if (!stream) return false;
    constexpr u32 kChunk = 65536;
    for (;;) {
        const size_t at = out->size();
        // Checked before growing, so an oversized stream stops the loop at most one chunk past the
        // limit.
        if (at > limit) return false;
        out->resize(at + kChunk);
        const u32 got = stream->read(out->data() + at, kChunk);
        out->resize(at + got);
        if (got == 0) break;
    }
    return out->size() <= limit;
}

void put32(std::vector<u8>* out, std::initializer_list<u32> words) {
    for (const u32 v : words) {
        const u8 b[4] = {static_cast<u8>(v), static_cast<u8>(v >> 8), static_cast<u8>(v >> 16),
                         static_cast<u8>(v >> 24)};
        out->insert(out->end(), b, b + 4);
    }
}

void putName(std::vector<u8>* out, const char* name) {
    const u32 length = name ? static_cast<u32>(std::strlen(name)) : 0;
    put32(out, {length});
    // The stored length leaves out the terminator: "abc" takes 4 + 4 bytes, a null name 4 + 1.
    putBytes(out, name ? name : "", length + 1);
}

void putBytes(std::vector<u8>* out, const void* data, u32 size) {
    if (size) out->insert(out->end(), static_cast<const u8*>(data), static_cast<const u8*>(data) + size);
}

}  // namespace nGUI
