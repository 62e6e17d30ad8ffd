#pragma once
// The one checked reader the effect resources share: the whole file in one
// temporary block of the default allocator, and the bounds checks every
// loader makes before it keeps anything. A loader reads the image, checks
// the header and every offset it will follow, and only then replaces its
// contents, so a refused file leaves the resource as it was. Any thread.

#include "engine/base/VxTypes.h"

class VxStream;

namespace nEffectFile {

// Size of a path field in the effect files.
constexpr u32 kPathSize = 64;

// The bytes of one file; freed with the object.
class Image {
public:
    Image() = default;
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Reads the whole stream. False for an empty stream, a failed
    // allocation or a short read (the image is then empty).
    bool read(VxStream* stream);
    // The header is there and starts with the magic and the 32-bit version.
    bool hasHeader(u32 magic, u32 version, u32 headerSize) const;
    // A file of a header and a block whose size is the u32 at offset 8:
    // read, the header checked, the size not 0 and the block inside the
    // bytes read. A block that does not fit is refused with a message
    // naming the kind of file and its path.
    bool readSized(VxStream* stream, u32 magic, u32 version, u32 headerSize, const char* kind, const char* path);
    // After readSized: the block and its size.
    const u8* block() const { return mpData + mHeaderSize; }
    u32 blockSize() const { return mBlockSize; }

    const u8* data() const { return mpData; }
    u32 size() const { return mSize; }

private:
    u8* mpData = nullptr;
    u32 mSize = 0;
    u32 mHeaderSize = 0;
    u32 mBlockSize = 0;
};

// [offset, offset + length) lies inside a block of `size` bytes.
inline bool fits(u32 size, u64 offset, u64 length) { return offset <= size && length <= size - offset; }

// A NUL-terminated text starts at `offset` and ends inside the block and
// within `limit` bytes (the terminator included).
bool isTerminated(const u8* block, u32 size, u64 offset, u32 limit);

// A block of the class's allocator (16-byte aligned), zero-filled; null
// for 0 bytes or on exhaustion.
u8* allocZeroed(const void* dti, u32 size);
// A zero-filled block of n bytes of the class's allocator in place of
// *block (freed); false for 0 bytes or on exhaustion, the old block kept.
bool replaceBlock(const void* dti, u8** block, u32* size, u32 n);

// Writes the header and the body as one image in one stream write; true
// when the stream took every byte.
bool writeImage(VxStream* stream, const u8* header, u32 headerSize, const u8* body, u32 bodySize);

// Writes "<kind> <path>: <what>" to the error output.
void refuse(const char* kind, const char* path, const char* what);

}  // namespace nEffectFile
