#pragma once
// Reading and writing the GUI's text resource files (fonts, messages): the
// whole stream taken into memory, then read field by field, little-endian,
// every read checked against the bytes that are there.

#include <initializer_list>
#include <vector>

#include "engine/base/VxBytes.h"
#include "engine/base/VxTypes.h"

class VxStream;

namespace nGUI {

// Reads a stream to its end into `out`; false when it holds more than
// `limit` bytes or cannot be read.
bool readWholeStream(VxStream* stream, u32 limit, std::vector<u8>* out);

// A bounds-checked read position in a byte block (the engine's byte
// reader): a read past the end fails, takes nothing and leaves the cursor
// failed.
class ByteCursor {
public:
    ByteCursor(const u8* data, u32 size) : mReader(data, size) {}
    bool u32le(u32* out) {
        *out = mReader.u32v();
        return mReader.ok();
    }
    bool u64le(u64* out) {
        *out = mReader.u64v();
        return mReader.ok();
    }
    bool f32le(f32* out) {
        *out = mReader.f32v();
        return mReader.ok();
    }
    // `count` bytes in place; null when they are not all there.
    const u8* take(u64 count) { return mReader.take(static_cast<size_t>(count)); }
    u32 left() const { return mReader.ok() ? static_cast<u32>(mReader.left()) : 0; }
    // Whether `count` items of `itemSize` bytes are all there.
    bool has(u64 count, u64 itemSize) const { return mReader.fits(count, itemSize); }
    bool failed() const { return !mReader.ok(); }

private:
    VxByteReader mReader;
};

// Appends little-endian words, and bytes, to a byte vector; a name as its
// length, its characters and a terminator.
void put32(std::vector<u8>* out, std::initializer_list<u32> words);
void putName(std::vector<u8>* out, const char* name);
void putBytes(std::vector<u8>* out, const void* data, u32 size);

}  // namespace nGUI
