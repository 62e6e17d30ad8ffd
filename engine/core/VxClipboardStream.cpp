/*
 * Gives the clipboard a stream interface, with one buffer pointer serving two kinds of memory. In
 * reading mode it points at the clipboard's own locked block, which is unlocked but not freed; in
 * writing mode it is a zero-filled block from the temporary allocator, which the stream owns.
 * Written bytes reach the clipboard only in close(), which needs the clipboard still open from
 * open().
 */
#include "engine/core/VxClipboardStream.h"

#include <cstring>

#include "engine/core/VxAllocator.h"
#include "engine/core/VxMemory.h"
#include "platform/clipboard/Clipboard.h"

VX_DTI_DEFINE(VxClipboardStream, VxStream, 0);

namespace {

constexpr u32 kClipboardStreamTemporaryCategory = 5;

VxAllocator* clipboardStreamTemporaryAllocator() { return getCategoryAllocator(kClipboardStreamTemporaryCategory); }

}  // namespace

// Destroying a stream that is still open for writing therefore also publishes its bytes.
VxClipboardStream::~VxClipboardStream() { VxClipboardStream::close(); }

bool VxClipboardStream::open(u32 format, u32 mode) {
    close();
    if (mode != MODE_READ && mode != MODE_WRITE) return false;
    if (!platform::clipboard::open()) return false;
    mFormat = format;
    if (mode == MODE_READ) {
        size_t size = 0;
        const void* data = platform::clipboard::lock(format, &size);
        if (!data || size > 0xFFFFFFFFu) {
            if (data) platform::clipboard::unlock(format);
            platform::clipboard::close();
            return false;
        }
        // The locked block is only read from.
        mpBuffer = static_cast<u8*>(const_cast<void*>(data));
        mSize = static_cast<u32>(size);
        mLocked = true;
    } else if (!grow(kInitialCapacity)) {
        platform::clipboard::close();
        return false;
    }
    // Set only once everything has succeeded; after a failed open() the mode is still MODE_NONE,
    // so close() leaves the clipboard alone.
    mMode = mode;
    mPosition = 0;
    return true;
}

// Never shrinks: a capacity within the current size changes nothing. The new block is cleared
// before the old bytes are copied in, so whatever follows them reads as zero.
bool VxClipboardStream::grow(u64 capacity) {
    if (capacity > 0xFFFFFFFFull) return false;
    if (mpBuffer && capacity <= mSize) return true;
    u8* block = static_cast<u8*>(clipboardStreamTemporaryAllocator()->alloc(static_cast<u32>(capacity), 16));
    if (!block) return false;
    std::memset(block, 0, static_cast<size_t>(capacity));
    if (mpBuffer) {
        std::memcpy(block, mpBuffer, mSize);
        clipboardStreamTemporaryAllocator()->free(mpBuffer);
    }
    mpBuffer = block;
    mSize = static_cast<u32>(capacity);
    return true;
}

u32 VxClipboardStream::read(void* buffer, u32 count) {
    // A relative seek can put the position past the size, where the subtraction below would wrap.
    if (!isReadable() || mPosition >= mSize) return 0;
    const u32 left = mSize - mPosition;
    const u32 n = count < left ? count : left;
    std::memcpy(buffer, mpBuffer + mPosition, n);
    mPosition += n;
    return n;
}

u32 VxClipboardStream::write(const void* buffer, u32 count) {
    if (!isWritable()) return 0;
    // Room for the bytes and the one after them.
    const u64 need = static_cast<u64>(mPosition) + count;
    // Equality also grows the buffer, to keep the extra byte: at position 1000, writing 24 bytes
    // needs 1024, so a 1024-byte buffer doubles to 2048. The 64-bit sum cannot wrap, and grow()
    // refuses a capacity beyond 32 bits before anything is copied.
    if (need >= mSize) {
        u64 capacity = mSize;
        while (capacity <= need) capacity *= 2;
        if (!grow(capacity)) return 0;
    }
    if (count != 0) std::memcpy(mpBuffer + mPosition, buffer, count);
    mPosition += count;
    return count;
}

void VxClipboardStream::resize(u32 size) {
    if (mMode == MODE_WRITE && mpBuffer) grow(size);
}

u32 VxClipboardStream::seek(s64 offset, s32 origin) {
    s64 target;
    if (!seekTarget(offset, origin, mPosition, mSize, &target)) return 0;
    // Forward from the current position a write may go past the size (the
    // buffer grows); otherwise the size bounds the seek.
    mPosition = clampSeek(target, origin == ORIGIN_CURRENT ? 0xFFFFFFFEull : mSize);
    return mPosition;
}

void VxClipboardStream::close() {
    if (mMode == MODE_WRITE) {
        platform::clipboard::empty();
        // The written bytes and the byte after them; past the buffer, zeros.
        const u64 length = static_cast<u64>(mPosition) + 1;
        if (grow(length)) platform::clipboard::setData(mFormat, mpBuffer, static_cast<size_t>(length));
        platform::clipboard::close();
        if (mpBuffer) clipboardStreamTemporaryAllocator()->free(mpBuffer);
    } else if (mMode == MODE_READ) {
        if (mLocked) platform::clipboard::unlock(mFormat);
        platform::clipboard::close();
    }
    mpBuffer = nullptr;
    mLocked = false;
    mPosition = 0;
    mSize = 0;
    mMode = MODE_NONE;
}
