#pragma once
// Reading and writing the GUI's text resource files (fonts, messages): the
// whole stream taken into memory, then read field by field, little-endian,
// every read checked against the bytes that are there.

#include <initializer_list>
#include <vector>

#include "engine/base/VxTypes.h"

class VxStream;

namespace nGUI {

// Reads a stream to its end into `out`; false when it holds more than
// `limit` bytes or cannot be read.
bool readWholeStream(VxStream* stream, u32 limit, std::vector<u8>* out);

// A bounds-checked read position in a byte block. A read past the end
// fails, takes nothing and leaves the cursor failed.
class ByteCursor {
public:
    ByteCursor(const u8* data, u32 size) : mpData(data), mSize(size) {}
    bool u32le(u32* out);
    bool u64le(u64* out);
    bool f32le(f32* out);
    // `count` bytes in place; null when they are not all there.
    const u8* take(u64 count);
    u32 left() const { return mFailed ? 0 : mSize - mPos; }
    // Whether `count` items of `itemSize` bytes are all there.
    bool has(u64 count, u64 itemSize) const { return !mFailed && count * itemSize <= mSize - mPos; }
    bool failed() const { return mFailed; }

private:
    const u8* mpData;
    u32 mSize;
    u32 mPos = 0;
    bool mFailed = false;
};

// Appends little-endian words, and bytes, to a byte vector; a name as its
// length, its characters and a terminator.
void put32(std::vector<u8>* out, std::initializer_list<u32> words);
void putName(std::vector<u8>* out, const char* name);
void putBytes(std::vector<u8>* out, const void* data, u32 size);

}  // namespace nGUI
